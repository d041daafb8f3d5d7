// The host around the game: start-up and shut-down (host_main) and the work
// done after every emulated frame (picture, sound, input, menu, pacing).
#pragma once

#include <csignal>
#include <cstdint>

#include "instrument/cheats.h"
#include "frontend/host_mix.h"
#include "frontend/settings.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct _SDL_Joystick;
struct _SDL_GameController;

// The cosmetic camera's controls, filled in where the camera exists; null:
// there is no camera and the F-keys go to the game.
struct HostCameraLinks {
    void (*enable)(bool on);
    bool (*enabled)();
    void (*key)(int32_t index, bool pressed);
};
extern HostCameraLinks host_camera;

// The copy of the cheats (cheat_flags, read by the cheats' hook) made at
// start that the menu edits and host_apply_settings copies back.
extern CheatFlags host_cheats_at_start;

extern Settings host_settings;
extern SDL_Window* host_window;
extern SDL_Renderer* host_renderer;
extern uint32_t host_audio_device;  // 0: none
extern _SDL_Joystick* host_joystick;
extern _SDL_GameController* host_controller;
extern HostPacing host_pacing;
extern HostDisplay host_display;
extern uint64_t host_frame_number;  // the frame count of the last call (menu frames included)
extern bool host_stop;              // a window close asked the run to end
extern bool host_frames_ended;      // JABWELL_FRAMES asked the run to end
// The signal (SIGINT: Ctrl+C, or SIGTERM) that asked the run to end, 0 for
// none. The run ends at the next frame as at a window close (the recording
// finished, SDL closed), and the process with 128 + the signal's number, the
// code a shell gives a command that the signal ended.
extern volatile std::sig_atomic_t host_signal;
extern bool host_no_display;        // SDL runs without a display: no window can be seen
extern int32_t host_program_row;    // the running program's row of the program table, -1 for another
// Called, where set, once the program is loaded and before the host reads
// the names of its saves from its data (the test fixture puts them there).
extern void (*host_loaded_hook)();
extern uint8_t host_key_state[256];  // index code + 128 x extended: down for the game

// The program's entry: start-up, the game's run, shut-down; the exit code.
int32_t host_main(int argc, char** argv);

// The launch record's frame callback: true to go on.
bool host_frame(void* user, uint64_t frame);
// The launch record's MIDI sink.
void host_midi_out_to_mt32(void* user, uint8_t byte, uint64_t pit_time);

void host_present_frame();
void host_rebuild_textures();
void host_apply_settings(int32_t flags);
void host_open_joystick(int32_t device_index);
void host_close_joystick();
void host_mouse_to_int33(int32_t window_x, int32_t window_y);
void host_apply_key_taps(uint64_t frame);

// Shows in a window a message that came while the game ran (a save that
// failed); between frames, never inside one.
void host_show_pending_message();

// Ends the process from inside a frame (QUIT GAME, a window close in the
// menu): closes the menu, finishes the recording, closes the audio and SDL.
[[noreturn]] void host_exit_now(int32_t code);

// The current performance counter in microseconds.
int64_t host_now_us();

// The ARGB frame last presented (320 x 200).
extern uint32_t host_argb[64000];
// Widens the 6-bit palette and fills host_argb from a 320 x 200 picture.
void host_build_argb(const uint8_t* picture, const uint8_t* palette, uint32_t* argb);
