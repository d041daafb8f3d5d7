// The facing test (see scene_facing.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/scene/scene_facing.h"
#include "game/kit/routine.h"

// AX = 1 when P0, P1, P2 (six words at the argument) run clockwise on the
// screen, else 0. The work words keep P0 - P1, P1 and P2 - P1 afterwards.
// Points on one vertical or one horizontal line answer 0 without the two
// long multiplies.
template <class P>
void scene_sort_depth() {
    Here<P> R{P::Rid::scene_sort_depth};
    R.enter(0);
    R.block(3);  // PUSH BP; MOV BP,SP; MOV BX,[BP+6]
    const uint16_t pts = R.arg(0), w = P::ds::facing_scratch;
    for (uint16_t i = 0; i < 12; i += 2) {  // six word moves in a row: no poll point
        R.block(2);                         // MOV AX,[BX+i]; MOV [w+i],AX
        R.set_ds_word(uint16_t(w + i), R.ds_word(uint16_t(pts + i)));
    }
    R.block(8);
    const uint16_t x1 = R.ds_word(uint16_t(w + 4)), y1 = R.ds_word(uint16_t(w + 6));
    const uint16_t ax = uint16_t(R.ds_word(w) - x1), ay = uint16_t(R.ds_word(uint16_t(w + 2)) - y1);
    const uint16_t bx = uint16_t(R.ds_word(uint16_t(w + 8)) - x1), by = uint16_t(R.ds_word(uint16_t(w + 10)) - y1);
    R.set_ds_word(w, ax);
    R.set_ds_word(uint16_t(w + 2), ay);
    R.set_ds_word(uint16_t(w + 8), bx);
    R.set_ds_word(uint16_t(w + 10), by);
    // Each early answer: a pair of CMP and JNE per word tested, then
    // XOR AX,AX; JMP to the shared POP BP; RETF.
    const uint16_t pairs[2][2] = {{ax, bx}, {ay, by}};
    for (const auto& pair : pairs) {
        R.block(2);
        if (pair[0] != 0) continue;
        R.block(2);
        if (pair[1] != 0) continue;
        R.block(4);
        cpu_regs.AX = 0;
        return R.leave_ret_far();
    }
    auto wide = [](uint16_t v) { return uint32_t(int32_t(int16_t(v))); };
    R.block(9);  // each factor's MOV, CWD, PUSH DX, PUSH AX; CALL FAR
    R.call_far_callee_pops(P::Rid::rtl_lmul, wide(ax), wide(by));
    const uint32_t first = dx_ax();
    R.block(11);  // the product's PUSH DX, PUSH AX; the factors as before; CALL FAR
    R.call_far_callee_pops(P::Rid::rtl_lmul, wide(bx), wide(ay));
    const int32_t d = int32_t(dx_ax() - first);
    // POP BX; POP CX; SUB AX,BX; SBB DX,CX; then OR DX,DX; JL; JG, and
    // for a high word of 0 OR AX,AX; JZ
    const uint16_t high = uint16_t(uint32_t(d) >> 16);
    R.block(4 + (int16_t(high) < 0 ? 2 : high != 0 ? 3 : 5));
    R.block(4);  // MOV AX,1 or XOR AX,AX; JMP; POP BP; RETF
    cpu_regs.AX = d > 0 ? 1 : 0;
    R.leave_ret_far();
}
