// The cosmetic camera: the player picks the ring's camera views on F1 to F10
// (F4 excepted) without the game's real run seeing those keys. After every
// real frame a second run of the same program, the shadow run, kept in a
// snapshot, is given the real run's fight state and inputs of that frame
// plus the camera keys, runs one frame silently, and its picture is shown.
// The real run is put back exactly as it was after its own frame.
#pragma once

#include <cstdint>

#include "platform/coro.h"

void camera_init(Coroutine* coroutine, uint8_t* finished, void (*key_push)(uint8_t byte));
void camera_enable(uint8_t on);
uint8_t camera_enabled();
// index 0 to 9: F1 to F10.
void camera_key(uint32_t index, uint8_t pressed);
// Every byte the real run's key ring was given.
void camera_log_key(uint8_t byte);
void camera_before_frame();
void camera_after_frame();
// The shadow's last picture (320 x 200, a palette index a pixel) and its
// palette (768 six-bit values) while there is one to show, else null.
const uint8_t* camera_picture();
const uint8_t* camera_palette();

// State a test looks at.
struct CameraView {
    uint8_t on, shadow_active, picture_valid;
    int32_t keys_len, pending_len, key_log_len, held_key, strikes;
};
CameraView camera_view();
