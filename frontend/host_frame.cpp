// The work after every emulated frame: scripted input, the picture, the
// sound, the window's events as PC input, the in-game menu, and pacing.
#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devices/opl.h"
#include "devices/pit.h"
#include "devices/psg.h"
#include "devices/sb.h"
#include "dos/bios_services.h"
#include "frontend/capture.h"
#include "frontend/host.h"
#include "frontend/host_disks.h"
#include "frontend/host_keys.h"
#include "frontend/host_startup.h"
#include "frontend/host_switches.h"
#include "frontend/menu/menu.h"
#include "frontend/menu/menu_items.h"
#include "frontend/mt32.h"
#include "machine/cpu.h"

HostCameraLinks host_camera;
CheatFlags host_cheats_at_start;
Settings host_settings;
SDL_Window* host_window;
SDL_Renderer* host_renderer;
uint32_t host_audio_device;
// When host_controller is set, this handle was taken from it and is closed through it; only a
// joystick opened without a controller is closed by itself.
SDL_Joystick* host_joystick;
SDL_GameController* host_controller;
HostPacing host_pacing;
HostDisplay host_display{0, -1};
bool host_no_display;
// The menu counts its own frames onto this, and the next host_frame sets it back to the game's
// number.
uint64_t host_frame_number;
bool host_stop;
bool host_frames_ended;
// At -1 no program's tables are read: host_running_sound then gives -1.
int32_t host_program_row = -1;
void (*host_loaded_hook)();
// Non-zero holds the signal's number. It is polled in the menu's loop and at the end of
// host_frame, so its effect waits for one of those.
volatile std::sig_atomic_t host_signal;
// Keys the game holds down, by scan code, with extended keys in the upper half: code 0x48 is entry
// 72, or entry 200 when extended.
uint8_t host_key_state[256];
// The 320x200 picture last built, menu overlay included; both the window and the screenshots take
// it from here.
uint32_t host_argb[64000];

namespace {

constexpr int32_t SOUND_BLOCK = 4410;  // samples: a tenth of a second at most
// One byte short of a full block (4410 samples of 2 bytes are 8820), so a queue that already holds
// a tenth of a second takes no more and the sound cannot lag further behind the picture.
constexpr uint32_t AUDIO_QUEUE_LIMIT = 8819;  // bytes still queued above which a frame is dropped

SDL_Texture* stream_texture;
SDL_Texture* target_texture;  // fuzzy scaling only
int16_t sound_block[SOUND_BLOCK];
// Left and right samples side by side, hence twice the mono block's size.
int16_t mt32_block[2 * SOUND_BLOCK];

// Both hooks may be unset. game_key calls host_camera.key without a test of its own once this is
// true, so whoever sets `enabled` must set `key` too.
bool camera_on() { return host_camera.enabled && host_camera.enabled(); }

bool is_function_key(int32_t sc) { return sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10; }

bool is_fullscreen_toggle(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN && (e.key.keysym.mod & KMOD_ALT) &&
           (e.key.keysym.scancode == SDL_SCANCODE_RETURN || e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER);
}

void toggle_fullscreen() {
    if (!host_window) return;
    // The window is asked, not a flag of our own, so a change made through the settings is seen
    // too. The desktop fullscreen flag contains this bit.
    if (SDL_GetWindowFlags(host_window) & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(host_window, 0);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_SetWindowFullscreen(host_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(SDL_DISABLE);
    }
}

void sleep_ms(int64_t ms) {
    if (ms > 0) SDL_Delay(uint32_t(ms));
}

// The game's key event for a key-down or key-up of the window; the game never
// gets a release without its press.
void game_key(const SDL_Event& e) {
    // The window system's auto-repeat is not passed on; the game gets one press for as long as the
    // key is held.
    if (e.key.repeat) return;
    int32_t sc = e.key.keysym.scancode;
    bool pressed = e.type == SDL_KEYDOWN;
    // With the camera on, F1 to F10 are its keys 0 to 9: both press and release go there, and
    // host_key_state is not changed.
    if (is_function_key(sc) && camera_on()) {
        host_camera.key(sc - SDL_SCANCODE_F1, pressed);
        return;
    }
    uint8_t code;
    bool ext;
    if (!host_map_key(sc, &code, &ext)) return;
    uint8_t& state = host_key_state[(code & 0x7F) + 128 * ext];
    if (pressed) {
        state = 1;
        cpu_key_event(code, ext, true);
    } else if (state) {
        state = 0;
        cpu_key_event(code, ext, false);
    }
}

// The pointer in window coordinates. A mouse event's own position has
// already been scaled to the logical size by the renderer, and
// host_mouse_to_int33 scales from the window.
void pointer_to_int33() {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    host_mouse_to_int33(x, y);
}

void game_mouse_button(const SDL_Event& e) {
    // Bit 0 is the left button and bit 1 the right. Another button gives 0, which changes no bit,
    // and only the position is refreshed.
    uint16_t bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2 : 0;
    if (e.type == SDL_MOUSEBUTTONDOWN) bios_mouse.buttons |= bit;
    else bios_mouse.buttons &= uint16_t(~bit);
    pointer_to_int33();
}

bool shot_due(uint64_t n) {
    const std::vector<uint64_t>& shots = host_switches.shots;
    return std::find(shots.begin(), shots.end(), n) != shots.end();
}

// Writes host_argb as it stands, so the frame must have been built before the call.
void take_shot(uint64_t n) {
    if (shot_due(n)) capture_write_screenshot(n, host_argb);
}

void debug_menu_line() {
    int32_t group, dialog;
    const char *item, *tab, *setting;
    menu_state_text(&group, &item, &tab, &setting, &dialog);
    std::fprintf(stderr, "menu frame %llu: page %d item %s sub %s setting %s dialog %d\n",
                 static_cast<unsigned long long>(host_frame_number), group, item, tab, setting, dialog);
}

// The in-game menu, run until it closes; no emulated time passes meanwhile.
void run_menu() {
    // The driver's number goes to the menu unconverted, so both sides must use the same value for
    // sound off.
    static_assert(HOST_SOUND_OFF == MENU_SOUND_OFF);
    menu_set_running_sound(host_running_sound(host_program_row));
    menu_open();
    int64_t t0 = host_now_us();
    if (host_audio_device) SDL_PauseAudioDevice(host_audio_device, 1);
    int64_t clock = t0;
    while (menu_is_open()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) host_exit_now(0);
            if (is_fullscreen_toggle(e)) {
                if (!e.key.repeat) toggle_fullscreen();
                continue;
            }
            // A key let go in the menu ends the game's press of it; the menu
            // sees the release too, so it does not hold the key back later.
            if (e.type == SDL_KEYUP) game_key(e);
            menu_collect_event(&e);
        }
        // A quit, a signal or the frame limit in here leaves the process directly, since the
        // emulated machine is stopped in the middle of host_frame. A signal ends with 128 plus its
        // number: 2 gives 130.
        if (menu_frame() == MENU_QUIT_PROGRAM) host_exit_now(0);
        if (host_signal) host_exit_now(128 + int32_t(host_signal));
        host_present_frame();
        ++host_frame_number;
        if (host_switches.menu_debug) debug_menu_line();
        // The taps go onto SDL's queue, so the poll at the top of the next pass reads them.
        host_apply_key_taps(host_frame_number);
        // Comes after host_present_frame, which built the picture with the menu in it, and before
        // the limit, so a shot asked for on the last menu frame is still written.
        take_shot(host_frame_number);
        if (host_switches.frames >= 0 && host_frame_number >= uint64_t(host_switches.frames)) {
            std::fprintf(stderr, "jabwell: %s\n", host_frames_ended_text(host_switches.frames).c_str());
            host_exit_now(HOST_EXIT_FRAMES_ENDED);
        }
        if (!host_switches.fast) sleep_ms(host_pace_menu(&clock, host_now_us()));
    }
    if (host_audio_device) SDL_PauseAudioDevice(host_audio_device, 0);
    // Keeps the whole stay in the menu apart for the pacing, as time in which the game did not
    // run.
    host_pacing.menu_us += host_now_us() - t0;
}

void mix_sound() {
    // The sources share this block, so it must start silent; the last block's samples would
    // otherwise sound again.
    std::memset(sound_block, 0, sizeof sound_block);
    uint64_t t = cpu_pit_time();
    // The sources are rendered up to the same PIT time. The largest count becomes the block's
    // length, so a source that gave fewer samples does not cut the others short.
    int32_t c = pit_speaker_render(t, 44100, sound_block, SOUND_BLOCK);
    c = std::max(c, opl_render(t, 44100, sound_block, SOUND_BLOCK));
    c = std::max(c, psg_render(t, 44100, sound_block, SOUND_BLOCK));
    c = std::max(c, sb_render(t, 44100, sound_block, SOUND_BLOCK));
    if (c <= 0) return;
    // Both blocks are sized for SOUND_BLOCK, so no count may reach past it in the steps below.
    c = std::min(c, SOUND_BLOCK);
    if (mt32_context) {
        mt32_api.render_bit16s(mt32_context, mt32_block, uint32_t(c));
        host_mix_stereo(sound_block, mt32_block, c);
    }
    host_apply_volume(sound_block, c, host_settings.volume);
    // Recorded after the volume is applied but before the queue is looked at: the recording
    // follows the volume setting, yet keeps the blocks that the device drops.
    capture_wav_append(sound_block, c);
    if (host_audio_device && SDL_GetQueuedAudioSize(host_audio_device) <= AUDIO_QUEUE_LIMIT)
        SDL_QueueAudio(host_audio_device, sound_block, uint32_t(c) * 2);
}

// Maps SDL's signed axis to the port's byte: -32768 gives 0, the centre 0 gives 128 and 32767
// gives 255.
uint8_t axis_byte(int32_t value) { return uint8_t((value + 32768) >> 8); }

// The joystick's state into the game port's A side.
void read_game_port() {
    // Without a joystick the port keeps its last values; cpu_joystick.present, set on opening and
    // closing, tells that none is there.
    if (!host_joystick) return;
    uint8_t x, y, buttons;
    bool left, right, up, down;
    if (host_controller) {
        x = axis_byte(SDL_GameControllerGetAxis(host_controller, SDL_CONTROLLER_AXIS_LEFTX));
        y = axis_byte(SDL_GameControllerGetAxis(host_controller, SDL_CONTROLLER_AXIS_LEFTY));
        left = SDL_GameControllerGetButton(host_controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        right = SDL_GameControllerGetButton(host_controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        up = SDL_GameControllerGetButton(host_controller, SDL_CONTROLLER_BUTTON_DPAD_UP);
        down = SDL_GameControllerGetButton(host_controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        buttons = uint8_t((SDL_GameControllerGetButton(host_controller, SDL_CONTROLLER_BUTTON_A) ? 2 : 0) |
                          (SDL_GameControllerGetButton(host_controller, SDL_CONTROLLER_BUTTON_B) ? 1 : 0));
    } else {
        x = axis_byte(SDL_JoystickGetAxis(host_joystick, 0));
        // A device with a single axis reads as centred on the other, since 128 is what axis_byte
        // gives for 0.
        y = SDL_JoystickNumAxes(host_joystick) < 2 ? 128 : axis_byte(SDL_JoystickGetAxis(host_joystick, 1));
        uint8_t hat = SDL_JoystickNumHats(host_joystick) > 0 ? SDL_JoystickGetHat(host_joystick, 0) : 0;
        left = hat & SDL_HAT_LEFT;
        right = hat & SDL_HAT_RIGHT;
        up = hat & SDL_HAT_UP;
        down = hat & SDL_HAT_DOWN;
        buttons = uint8_t((SDL_JoystickGetButton(host_joystick, 1) ? 2 : 0) |
                          (SDL_JoystickGetButton(host_joystick, 0) ? 1 : 0));
    }
    // The pad or hat overrides the stick with full deflection. Should opposite directions be held
    // together, the later test wins: right over left, down over up.
    if (left) x = 0;
    if (right) x = 255;
    if (up) y = 0;
    if (down) y = 255;
    cpu_joystick.a_x = x;
    cpu_joystick.a_y = y;
    // Only the two low bits belong to this joystick; bits 2 and 3 are kept as they were.
    cpu_joystick.buttons = uint8_t((cpu_joystick.buttons & 0x0C) | buttons);
}

}  // namespace

int64_t host_now_us() { return host_counter_us(SDL_GetPerformanceCounter(), SDL_GetPerformanceFrequency()); }

// `picture` holds 64000 palette indices, `palette` 256 entries of three bytes in the order red,
// green, blue, and `argb` has room for 64000 pixels.
void host_build_argb(const uint8_t* picture, const uint8_t* palette, uint32_t* argb) {
    // The 256 palette entries widened once, then one look-up a pixel.
    uint32_t table[256];
    for (int n = 0; n < 256; ++n) {
        const uint8_t* entry = palette + 3 * n;
        uint32_t rgb = 0;
        for (int k = 0; k < 3; ++k) {
            uint32_t c = entry[k] & 0x3F;
            // Widens a 6-bit level to 8 bits by repeating its top two bits below, so full
            // brightness stays full: 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130, and 0 stays
            // 0.
            rgb = rgb << 8 | (c << 2 | c >> 4);
        }
        table[n] = 0xFF000000u | rgb;
    }
    // Eight pixels a read: each index comes out of the word by a shift, which
    // is cheaper than the compiler's own vector form of the look-ups.
    for (int i = 0; i < 64000; i += 8) {
        uint64_t eight;
        // A copy, not a cast pointer, so `picture` needs no alignment. The 64000 pixels are
        // exactly 8000 such reads, with no rest to handle.
        std::memcpy(&eight, picture + i, 8);
        for (int k = 0; k < 8; ++k) {
            // Pixel 0 is the word's lowest byte on a little-endian host (shift 0) and its highest
            // on a big-endian one (shift 56).
            int shift = std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
            argb[i + k] = table[(eight >> shift) & 0xFF];
        }
    }
}

namespace {

int64_t show_due_us;  // unpaced: when the window is next shown

// The picture is rebuilt from the emulated frame each time and the overlay drawn on top, so no
// trace of an earlier overlay stays. The order cannot be swapped: the picture overwrites all of
// host_argb.
void build_frame() {
    host_build_argb(cpu_frame_picture(), cpu_frame_palette(), host_argb);
    menu_composite_overlay(host_argb);
}

// Shows host_argb as last built; a caller that wants the current frame calls build_frame first.
void show_frame() {
    if (!host_renderer || !stream_texture) return;
    SDL_UpdateTexture(stream_texture, nullptr, host_argb, 320 * 4);
    SDL_RenderClear(host_renderer);
    // Fuzzy scaling takes two steps: sharp doubling from 320x200 to 640x400, then a smooth stretch
    // to the window. The render target must be set back to null in between, or the second copy
    // would not reach the window.
    if (target_texture) {
        SDL_SetRenderTarget(host_renderer, target_texture);
        SDL_RenderCopy(host_renderer, stream_texture, nullptr, nullptr);
        SDL_SetRenderTarget(host_renderer, nullptr);
        SDL_RenderCopy(host_renderer, target_texture, nullptr, nullptr);
    } else {
        SDL_RenderCopy(host_renderer, stream_texture, nullptr, nullptr);
    }
    SDL_RenderPresent(host_renderer);
}

// The display's refresh as the pacing needs it: none without vsync; with
// vsync and a display that reports no rate, measured from the presents.
void read_display() {
    // Only the time of the last present survives the reset; the refresh and the measuring flag are
    // worked out afresh.
    const int64_t last = host_display.last_us;
    host_display = HostDisplay{0, last};
    if (!host_renderer || !host_window) return;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(host_renderer, &info) != 0 || !(info.flags & SDL_RENDERER_PRESENTVSYNC)) return;
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(host_window);
    // A reported 60 Hz gives 1000000 / 60 = 16666 microseconds.
    if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0)
        host_display.refresh_us = 1000000 / mode.refresh_rate;
    else
        host_display.measuring = true;
}

}  // namespace

// Builds and shows in one step, for the menu's loop and as the callback that host_present_and_pace
// gets.
void host_present_frame() {
    build_frame();
    show_frame();
}

void host_rebuild_textures() {
    if (!host_renderer) return;
    read_display();
    // The logical height of 240 stretches the 200 lines to a 4:3 picture. host_mouse_to_int33
    // undoes the same stretch, so the two must change together.
    SDL_RenderSetLogicalSize(host_renderer, 320, host_settings.use_correct_aspect_ratio ? 240 : 200);
    SDL_RenderSetIntegerScale(host_renderer, host_settings.use_integer_scaling ? SDL_TRUE : SDL_FALSE);
    if (stream_texture) SDL_DestroyTexture(stream_texture);
    if (target_texture) SDL_DestroyTexture(target_texture);
    stream_texture = target_texture = nullptr;
    // SDL reads this hint when a texture is created, so it is set before each creation: the fuzzy
    // mode's first texture is made sharp, its second smooth.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, host_settings.scaling_type == 2 ? "linear" : "nearest");
    stream_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (host_settings.scaling_type == 1) {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        target_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 640, 400);
        // The null pointer is enough to go on: show_frame then copies the sharp texture straight
        // to the window.
        if (!target_texture) std::fprintf(stderr, "jabwell: no render target (%s): sharp scaling\n", SDL_GetError());
    }
}

// `flags` is a set of bits: 8 puts the cheats back as they were at the start, 2 applies the
// fullscreen setting, 1 rebuilds the textures. Fullscreen goes first, so that the rebuild's
// read_display sees the window after the change.
void host_apply_settings(int32_t flags) {
    if (flags & 8) cheat_flags = host_cheats_at_start;
    if ((flags & 2) && host_window)
        SDL_SetWindowFullscreen(host_window, host_settings.start_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (flags & 1) host_rebuild_textures();
}

// `index` is SDL's device index, which differs from the instance id that a removal event carries.
// A failed open leaves the handles null and the joystick marked absent.
void host_open_joystick(int32_t index) {
    if (SDL_IsGameController(index)) {
        host_controller = SDL_GameControllerOpen(index);
        if (host_controller) host_joystick = SDL_GameControllerGetJoystick(host_controller);
    } else {
        host_joystick = SDL_JoystickOpen(index);
    }
    if (host_joystick) {
        const char* name = SDL_JoystickName(host_joystick);
        std::string shown = name ? name : "";
        // The name comes from the device, so it is cleaned before it reaches the terminal.
        cfg_sanitize_text(shown.data());
        std::fprintf(stderr, "jabwell: the joystick: %s\n", shown.c_str());
    }
    cpu_joystick.present = host_joystick ? 1 : 0;
}

void host_close_joystick() {
    // Closing the controller also ends the joystick handle got from it, so just one of the two is
    // closed.
    if (host_controller) SDL_GameControllerClose(host_controller);
    else if (host_joystick) SDL_JoystickClose(host_joystick);
    host_controller = nullptr;
    host_joystick = nullptr;
    cpu_joystick.present = 0;
}

void host_mouse_to_int33(int32_t wx, int32_t wy) {
    // Without a renderer there is no scaling to undo, and the window's coordinates stand as they
    // are.
    float lx = float(wx), ly = float(wy);
    if (host_renderer) SDL_RenderWindowToLogical(host_renderer, wx, wy, &lx, &ly);
    // The game's mouse space is 640x200, so x counts double: logical 160 becomes 320. With the
    // corrected aspect, y shrinks from 240 lines to 200: logical 120 becomes 100.
    int32_t x = int32_t(2.0f * lx);
    int32_t y = host_settings.use_correct_aspect_ratio ? int32_t(200.0f * ly / 240.0f) : int32_t(ly);
    // The pointer may be over the borders beside the picture, where the logical position is
    // negative or too large.
    x = std::clamp(x, 0, 639);
    y = std::clamp(y, 0, 199);
    // The motion adds up until something else resets it, and must be taken before x and y are
    // overwritten. Unsigned arithmetic lets the 16-bit sum wrap.
    bios_mouse.motion_x = int16_t(uint16_t(bios_mouse.motion_x) + uint16_t(x - bios_mouse.x));
    bios_mouse.motion_y = int16_t(uint16_t(bios_mouse.motion_y) + uint16_t(y - bios_mouse.y));
    bios_mouse.x = int16_t(x);
    bios_mouse.y = int16_t(y);
    bios_mouse_clamp();
}

// Pushes a press and a release as SDL events, so a tap passes the same filters as a real key and
// can open or steer the menu. The zeroed event has no repeat mark, so game_key does not drop it.
void host_apply_key_taps(uint64_t frame) {
    for (const HostTapScript& t : host_switches.taps) {
        if (t.frame != frame) continue;
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = host_window ? SDL_GetWindowID(host_window) : 0;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = SDL_Scancode(t.scancode);
        e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(t.scancode));
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    }
}

void host_midi_out_to_mt32(void*, uint8_t byte, uint64_t pit_time) {
    if (!mt32_context) return;
    // Turns PIT ticks into samples at the output rate: PIT_HZ ticks, one second, give 44100.
    // Stamped so, a byte sounds at its emulated time, not when the block happens to be rendered.
    uint64_t t = pit_time * 44100 / PIT_HZ;
    uint32_t synth_time = mt32_api.convert_output_to_synth_timestamp(mt32_context, uint32_t(t));
    mt32_api.parse_stream_at(mt32_context, &byte, 1, synth_time);
}

// Returns false when the run is to end: at the frame limit, on a closed window or on a signal.
// host_frames_ended marks the first case.
bool host_frame(void*, uint64_t n) {
    host_frame_number = n;
    host_show_pending_message();  // the pacing restarts after the time the box was up
    // Set anew on each frame, so a change of the setting in the menu takes hold on the next one.
    if (host_camera.enable) host_camera.enable(host_settings.cosmetic_camera != 0);
    // Scripted keys go straight to the emulated machine, past the menu and host_key_state. A code
    // above 0xFF is an extended key: 0x148 is sent as 0x48 with the extended mark.
    for (const HostKeyScript& k : host_switches.keys)
        if (k.frame == n) cpu_key_event(uint8_t(k.code), k.code > 0xFF, k.down);
    host_apply_key_taps(n);
    // Tested before the picture and the sound, so the frame that reaches the limit is neither
    // shown, captured nor heard.
    if (host_switches.frames >= 0 && n >= uint64_t(host_switches.frames)) {
        host_frames_ended = true;
        return false;
    }
    if (host_switches.fast) {
        // The picture is built only for the window and the screenshots;
        // a window no display shows is left as it is.
        const bool show = !host_no_display && host_show_due(&show_due_us, host_now_us());
        if (show || shot_due(n)) build_frame();
        if (show) show_frame();
    } else if (shot_due(n)) {
        build_frame();  // for the screenshot; the window gets the frame at the end, when it fits
    }
    take_shot(n);
    mix_sound();

    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            // Only noted here; the events left in the queue are still handled before the return
            // value ends the run.
            host_stop = true;
            continue;
        }
        if (is_fullscreen_toggle(e)) {
            if (!e.key.repeat) toggle_fullscreen();
            continue;
        }
        // The menu looks first: 1 opens it, 2 means it kept the event for itself, and other values
        // let the event through to the game.
        int32_t filter = menu_filter_game_event(&e);
        if (filter == 1) {
            // Runs within this poll loop until the menu closes; the game then gets the events
            // still waiting.
            run_menu();
            continue;
        }
        if (filter == 2) continue;
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: game_key(e); break;
        case SDL_MOUSEMOTION: pointer_to_int33(); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: game_mouse_button(e); break;
        case SDL_WINDOWEVENT: read_display(); break;  // moved to another display, perhaps
        case SDL_JOYDEVICEADDED:
            // A second device is ignored while one is open, as is any device when the setting is
            // off.
            if (!host_joystick && host_settings.enable_joystick) host_open_joystick(e.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            if (host_joystick && e.jdevice.which == SDL_JoystickInstanceID(host_joystick)) host_close_joystick();
            break;
        default: break;
        }
    }
    // Read after the events, so a joystick opened or closed among them already counts for this
    // frame.
    read_game_port();
    // The menu's frames moved the count on; the schedule is the game's own frame.
    if (!host_switches.fast) host_present_and_pace(&host_pacing, &host_display, n, {host_now_us, host_present_frame, sleep_ms});
    return !host_stop && !host_signal;
}
