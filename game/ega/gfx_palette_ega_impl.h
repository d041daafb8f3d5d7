// The EGA program's palette module (see gfx_palette_ega.h).
#pragma once

#include "game/ega/gfx_palette_ega.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_palette_ega_detail {

constexpr int8_t STEP = 0x10;           // a flash step: one intensity level
constexpr uint16_t PREVIEW_COLOUR = 6;  // every preview model's colour

}  // namespace gfx_palette_ega_detail

// Sends the current value to the register before testing it, so the target itself reaches the
// hardware on the pass that clears the active word. From 3Fh to a target of 07h, successive calls
// send 3Fh, 2Fh, 1Fh, 0Fh and 07h.
template <class P>
void gfx_palette_fade_step_ega() {
    using namespace gfx_palette_ega_detail;
    Here<P> R{P::Rid::gfx_palette_fade_step_ega};
    R.block(1);
    R.call_far(P::Rid::sys_wait_retrace);
    R.block(6);
    const int8_t value = int8_t(R.ds_byte(P::ds::palette_fade_value));
    // The sign extension has no effect on the result: the register write keeps only the low byte
    // of each argument.
    R.call_far(P::Rid::gfx_set_palette_register_ega, R.ds_word(P::ds::palette_fade_register), uint16_t(int16_t(value)));
    R.block(4);
    const uint8_t now = R.ds_byte(P::ds::palette_fade_value);
    if (now == R.ds_byte(P::ds::palette_fade_target)) {
        R.block(2);
        R.set_ds_word(P::ds::palette_fade_active, 0);
        return R.ret_far();
    }
    R.block(5);
    // The comparison is signed: 10h or less, or a byte of 80h and up, goes straight to the target,
    // so the subtraction never wraps.
    R.set_ds_byte(P::ds::palette_fade_value,
                  int8_t(now) > STEP ? uint8_t(now - STEP) : R.ds_byte(P::ds::palette_fade_target));
    R.set_ds_word(P::ds::palette_fade_countdown, R.ds_word(P::ds::palette_fade_interval));
    R.ret_far();
}

template <class P>
void gfx_start_palette_fade_ega() {
    Here<P> R{P::Rid::gfx_start_palette_fade_ega};
    R.enter(0);
    R.block(3);
    // A non-zero lock drops the request and leaves a running fade's state untouched.
    if (R.ds_word(P::ds::palette_fade_locked) != 0) return R.leave_ret_far();
    R.block(14);
    R.set_ds_word(P::ds::palette_fade_interval, R.arg(0));
    R.set_ds_word(P::ds::palette_fade_register, R.arg(1));
    R.set_ds_word(P::ds::palette_fade_countdown, 0);
    R.set_ds_byte(P::ds::palette_fade_target, R.ds_byte(uint16_t(P::ds::ega_palette_values + R.arg(1))));
    // Argument 2 is an index into the same value table as the register number, not a colour value.
    R.set_ds_byte(P::ds::palette_fade_value, R.ds_byte(uint16_t(P::ds::ega_palette_values + R.arg(2))));
    R.set_ds_word(P::ds::palette_fade_active, 1);
    R.leave_ret_far();
}

template <class P>
void gfx_select_palette_colour_ega() {
    using namespace gfx_palette_ega_detail;
    Here<P> R{P::Rid::gfx_select_palette_colour_ega};
    R.enter(0);
    R.block(5);
    // Any non-zero argument selects the second word.
    R.set_ds_word(R.arg(0) == 0 ? P::ds::preview_colour_0 : P::ds::colour_r_opponent, PREVIEW_COLOUR);
    R.leave_ret_far();
}
