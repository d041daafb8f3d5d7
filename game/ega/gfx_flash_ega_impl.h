// The EGA program's palette flash request (see gfx_flash_ega.h).
#pragma once

#include "game/ega/gfx_flash_ega.h"
#include "game/kit/routine.h"

namespace gfx_flash_ega_detail {

constexpr uint16_t INTERVAL = 20;      // control polls from one step to the next
constexpr uint16_t FLASH_COLOUR = 15;  // the flash starts at this colour's palette value

}  // namespace gfx_flash_ega_detail

// The argument picks the side: non-zero the player's eye view, 0 the
// opponent's; steps and level are not taken.
template <class P>
void gfx_start_colour_fade_ega() {
    using namespace gfx_flash_ega_detail;
    Here<P> R{P::Rid::gfx_start_colour_fade_ega};
    R.enter(0);
    // PUSH BP; MOV BP,SP; the word compared with 0; the jump. Each early
    // way out ends in POP BP; RETF.
    R.block(4);
    if (R.ds_word(P::ds::head_tracking) == 0) {
        R.block(2);
        return R.leave_ret_far();
    }
    R.block(2);
    const uint16_t eye_view = R.ds_word(R.arg(0) != 0 ? P::ds::view_from_player : P::ds::view_from_opponent);
    R.block(3);
    if (eye_view != 0) {
        R.block(2);
        return R.leave_ret_far();
    }
    // The colour (MOV, PUSH), the background's word and the interval (MOV,
    // PUSH) pushed; 2AD6:004E is this segment's own: PUSH CS and the near
    // CALL.
    R.block(7);
    R.call_far(P::Rid::gfx_start_palette_fade_ega, INTERVAL, R.ds_word(P::ds::colour_background), FLASH_COLOUR);
    R.block(3);  // ADD SP,6; POP BP; RETF
    R.leave_ret_far();
}
