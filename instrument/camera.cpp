/*
 * Keeps a second, shadow run of the program beside the real one and hands out its picture and
 * palette. After a real frame the real state is snapshotted, the shadow's is loaded, the coroutine
 * is resumed once with the shadow's own keys, and the real state is put back. The fight state
 * copied by camera_before_frame is written into the shadow first, so both runs play the frame from
 * the same fight. camera_init has to come first; camera_before_frame and camera_after_frame then
 * bracket a real frame.
 */
#include "instrument/camera.h"

#include <cstdlib>
#include <cstring>

#include "dos/bios_services.h"
#include "game/vga/program.h"
#include "machine/cpu.h"
#include "machine/run.h"

namespace {

// The shadow run shares the program's fight state (Vga::ds::fight_state) with the real one.
constexpr uint8_t F1 = 0x3B;

uint8_t camera_on;
uint8_t camera_shadow_active;
uint8_t camera_picture_valid;
Snapshot camera_shadow;
Snapshot camera_real;
uint8_t camera_dgroup_copy[65536];
MouseDriverState camera_mouse_copy;
uint8_t camera_keys[64];
int32_t camera_keys_len;
uint8_t camera_pending[16];
int32_t camera_pending_len;
uint8_t camera_key_log[256];
int32_t camera_key_log_len;
// The last index pressed, kept after its release so that a new fork can press it again; -1 before
// the first press.
int32_t camera_held_key = -1;
int32_t camera_strikes;
uint64_t camera_state_size;
Coroutine* camera_coroutine;
uint8_t* camera_finished;
void (*camera_key_push)(uint8_t byte);
uint8_t camera_picture_buf[64000];
uint8_t camera_palette_buf[768];

uint32_t dgroup_base() { return uint32_t(cpu_data_segment) * 16; }

// The shadow's copy of the real snapshot just taken.
bool copy_real_to_shadow() {
    if (!camera_shadow.state) {
        camera_shadow.state = static_cast<uint8_t*>(std::malloc(size_t(camera_state_size)));
        if (!camera_shadow.state) return false;
        camera_shadow.state_size = camera_state_size;
    }
    std::memcpy(camera_shadow.state, camera_real.state, size_t(camera_state_size));
    if (camera_shadow.stack_capacity < camera_real.stack_len) {
        // Held in grown first: if realloc fails, the old block still belongs to the shadow and a
        // later fork can try again.
        auto* grown = static_cast<uint8_t*>(std::realloc(camera_shadow.stack_copy, size_t(camera_real.stack_len)));
        if (!grown) return false;
        camera_shadow.stack_copy = grown;
        camera_shadow.stack_capacity = camera_real.stack_len;
    }
    std::memcpy(camera_shadow.stack_copy, camera_real.stack_copy, size_t(camera_real.stack_len));
    camera_shadow.stack_len = camera_real.stack_len;
    camera_shadow.saved_sp = camera_real.saved_sp;
    return true;
}

// Makes the shadow a deep copy of the real run; its first picture comes a frame later. For a held
// index of 2 it queues 3D for the first shadow frame and holds BD back for the one after, so press
// and release fall in separate frames.
void fork_shadow() {
    if (!cpu_snapshot_take(&camera_real)) return;
    if (!copy_real_to_shadow()) return;
    camera_shadow_active = 1;
    camera_strikes = 0;
    camera_key_log_len = 0;
    if (camera_held_key >= 0 && camera_keys_len <= 63) {
        camera_keys[camera_keys_len++] = uint8_t(camera_held_key + F1);
        if (camera_pending_len <= 15) camera_pending[camera_pending_len++] = uint8_t((camera_held_key + F1) | 0x80);
    }
}

// Must run before the real state is restored: cpu_memory still holds the shadow's result and
// camera_real the real one. The snapshot's state is indexed by the same addresses as memory.
bool fight_state_matches() {
    uint32_t base = dgroup_base();
    for (const DataRange& r : Vga::ds::fight_state) {
        uint32_t at = base + r.offset;
        if (std::memcmp(&cpu_memory[at], &camera_real.state[at], r.bytes) != 0) return false;
    }
    return true;
}

void run_shadow_frame() {
    if (!cpu_snapshot_take(&camera_real)) return;
    cpu_snapshot_restore(&camera_shadow);
    uint32_t base = dgroup_base();
    for (const DataRange& r : Vga::ds::fight_state)
        std::memcpy(&cpu_memory[base + r.offset], &camera_dgroup_copy[r.offset], r.bytes);
    bios_mouse = camera_mouse_copy;
    for (int32_t k = 0; k < camera_key_log_len; ++k) camera_key_push(camera_key_log[k]);
    for (int32_t k = 0; k < camera_keys_len; ++k) camera_key_push(camera_keys[k]);
    camera_key_log_len = camera_keys_len = 0;

    cpu_shadow_run = 1;
    cpu_coro_resume(camera_coroutine);
    cpu_shadow_run = 0;

    // The shadow ran to its end: the flag is taken back and the shadow dropped, so the next
    // camera_after_frame forks a new one.
    if (*camera_finished) {
        *camera_finished = 0;
        camera_picture_valid = 0;
        camera_shadow_active = 0;
    } else {
        camera_picture_valid = 0;
        std::memcpy(camera_picture_buf, cpu_frame_picture(), sizeof camera_picture_buf);
        std::memcpy(camera_palette_buf, cpu_frame_palette(), sizeof camera_palette_buf);
        camera_picture_valid = 1;
        if (fight_state_matches()) {
            camera_strikes = 0;
            // A shadow whose state cannot be kept must not be loaded again.
            if (!cpu_snapshot_take(&camera_shadow)) camera_shadow_active = 0;
        } else if (++camera_strikes > 7) {
            // The eighth mismatch in a row drops the shadow; a match in between resets the count.
            // The last picture stays valid while a new shadow is forked.
            camera_shadow_active = 0;
        } else if (!cpu_snapshot_take(&camera_shadow)) {
            camera_shadow_active = 0;
        }
    }
    // Every path past the first snapshot has to reach this, or the program would go on from the
    // shadow's state.
    cpu_snapshot_restore(&camera_real);
    for (int32_t k = 0; k < camera_pending_len && camera_keys_len < 64; ++k)
        camera_keys[camera_keys_len++] = camera_pending[k];
    camera_pending_len = 0;
}

}  // namespace

void camera_init(Coroutine* coroutine, uint8_t* finished, void (*key_push)(uint8_t byte)) {
    camera_picture_valid = camera_shadow_active = 0;
    camera_pending_len = camera_keys_len = camera_key_log_len = 0;
    camera_coroutine = coroutine;
    camera_finished = finished;
    camera_key_push = key_push;
    if (camera_state_size == 0) camera_state_size = cpu_snapshot_size();
}

void camera_enable(uint8_t on) {
    camera_on = on;
    if (!on) camera_picture_valid = camera_shadow_active = 0;
}

uint8_t camera_enabled() { return camera_on; }

// Indices 0 to 9 give 3B to 44, with bit 7 set for a release: 9 is 44, then C4. Higher indices,
// and keys arriving while 64 are queued, are dropped.
void camera_key(uint32_t index, uint8_t pressed) {
    if (index > 9 || camera_keys_len >= 64) return;
    if (pressed) {
        camera_keys[camera_keys_len++] = uint8_t(index + F1);
        camera_held_key = int32_t(index);
    } else {
        camera_keys[camera_keys_len++] = uint8_t((index + F1) | 0x80);
    }
}

void camera_log_key(uint8_t byte) {
    if (!camera_shadow_active) return;
    if (camera_key_log_len < 256) camera_key_log[camera_key_log_len++] = byte;
}

void camera_before_frame() {
    if (!camera_shadow_active) return;
    std::memcpy(camera_dgroup_copy, &cpu_memory[dgroup_base()], sizeof camera_dgroup_copy);
    camera_mouse_copy = bios_mouse;
}

void camera_after_frame() {
    if (!camera_on || cpu_program_index() != 0) {
        // Queued keys are dropped with the shadow, but camera_held_key stays for the next fork.
        camera_picture_valid = camera_shadow_active = 0;
        camera_pending_len = camera_keys_len = 0;
        return;
    }
    if (!camera_shadow_active) {
        fork_shadow();
        return;
    }
    run_shadow_frame();
}

// Null while there is no valid picture; otherwise a static buffer that the next shadow frame
// overwrites.
const uint8_t* camera_picture() { return camera_on && camera_picture_valid ? camera_picture_buf : nullptr; }
const uint8_t* camera_palette() { return camera_on && camera_picture_valid ? camera_palette_buf : nullptr; }

CameraView camera_view() {
    return {camera_on,       camera_shadow_active, camera_picture_valid, camera_keys_len, camera_pending_len,
            camera_key_log_len, camera_held_key,   camera_strikes};
}
