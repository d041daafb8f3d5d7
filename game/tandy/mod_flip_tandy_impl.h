// The Tandy program's flip module (see mod_flip_tandy.h). Included only by
// the module file that instantiates it.
#pragma once

#include <cstdint>

#include "game/common/pack_room.h"
#include "game/kit/routine.h"
#include "game/tandy/mod_flip_tandy.h"

namespace mod_flip_tandy_detail {

constexpr uint16_t ROW_BYTES = 0, ROWS = 2, HOT_X = 4, PIXELS = 16;

}  // namespace mod_flip_tandy_detail

// A shape whose rows would leave its memory block stops as a damaged file
// before anything is written (the DOS code takes its size as it is).
template <class P>
void mod_flip_shape_horizontal_tandy() {  // 33CB:000C
    using namespace mod_flip_tandy_detail;
    Here<P> R{P::Rid::mod_flip_shape_horizontal_tandy};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(10);
    const Far shape = R.arg_far(0);
    const uint16_t n = R.word_at(shape.seg, uint16_t(shape.off + ROW_BYTES));
    const int16_t rows = int16_t(R.word_at(shape.seg, uint16_t(shape.off + ROWS)));
    auto swap = [&](uint8_t b) { return R.ds_byte(uint16_t(P::ds::flip_swap_table + b)); };
    if (!pack_room::rewrite_inside(R, shape, PIXELS, rows > 0 ? uint32_t(n) * uint32_t(rows) : 0)) {
        R.pop_regs(Reg::DI, Reg::SI);
        return R.leave_ret_far();
    }
    for (int16_t r = 0; r < rows; r++) {
        R.block(6);
        const uint16_t row = uint16_t(shape.off + PIXELS + uint16_t(r) * n);
        // The swaps' LOOP jumps back, and polls, before every pair but the
        // row's first.
        for (uint16_t i = 0; i < (n >> 1); i++) {
            if (i != 0) R.poll();
            R.block(10);
            const uint16_t left = uint16_t(row + i), right = uint16_t(row + n - 1 - i);
            const uint8_t a = R.byte_at(shape.seg, left), b = R.byte_at(shape.seg, right);
            R.set_byte_at(shape.seg, left, swap(b));
            R.set_byte_at(shape.seg, right, swap(a));
        }
        // The odd width's TEST and jump, the middle byte's load, look-up
        // and store, then the row's advance, its count and the JMP back.
        R.block(2 + ((n & 1) ? 3 : 0) + 3);
        if (n & 1) {
            const uint16_t mid = uint16_t(row + (n >> 1));
            R.set_byte_at(shape.seg, mid, swap(R.byte_at(shape.seg, mid)));
        }
        R.poll();
    }
    // The rows' last test and its jump; the hot spot's load, doubling,
    // subtraction and store; POP DI, POP SI, POP BP and RETF.
    R.block(2 + 4 + 4);
    cpu_regs.AX = uint16_t(2 * n - R.word_at(shape.seg, uint16_t(shape.off + HOT_X)));
    R.set_word_at(shape.seg, uint16_t(shape.off + HOT_X), cpu_regs.AX);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}
