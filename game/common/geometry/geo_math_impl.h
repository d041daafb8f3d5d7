// Q14 arithmetic and angles (see geo_math.h). Included only by the file of
// each program that instantiates it.
//
// A Q14 word w stands for w / 4000h. The angles' routines are in
// geo_angles.h, which their callers run in line.
#pragma once

#include "game/common/geometry/geo_alu.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/common/geometry/geo_angles.h"
#include "game/common/geometry/geo_math.h"
#include "game/kit/routine.h"

// Seven instructions: PUSH BP, MOV BP,SP, MOV AX,[BP+6], MOV DX,[BP+8],
// DIV word [BP+0Ah] (9 bytes in), POP BP, RETF.
template <class P>
void geo_udiv32() {
    Here<P> R{P::Rid::geo_udiv32};
    R.enter(0);
    R.block(7);
    cpu_regs.AX = R.arg(0);
    cpu_regs.DX = R.arg(1);
    R.div16(R.arg(2), Ip{uint16_t(R.entry + 9)});
    R.leave_ret_far();
}

// DX:AX = v x the horizontal projection scale, unsigned. Six instructions:
// PUSH BP, MOV BP,SP, MOV AX with the scale, MUL word [BP+6], POP BP, RETF.
template <class P>
void geo_scale_by_focal_x() {
    Here<P> R{P::Rid::geo_scale_by_focal_x};
    R.enter(0);
    R.block(6);
    cpu_regs.AX = R.ds_word(P::ds::scale_x);
    R.mul16(R.arg(0));
    R.leave_ret_far();
}

// DX:AX = the vertical projection scale x v, unsigned; the same six
// instructions as geo_scale_by_focal_x.
template <class P>
void geo_scale_by_focal_y() {
    Here<P> R{P::Rid::geo_scale_by_focal_y};
    R.enter(0);
    R.block(6);
    cpu_regs.AX = R.ds_word(P::ds::scale_y);
    R.mul16(R.arg(0));
    R.leave_ret_far();
}

namespace geo_math_detail {

// (v, d): AX = scale x v / d, DX the remainder, unsigned. Seven
// instructions: PUSH BP, MOV BP,SP, MOV AX with the scale, MUL word [BP+6],
// DIV word [BP+8], POP BP, RETF. The DIV stands 9 bytes into the routine; a
// zero divisor or a quotient above FFFFh stops there with the divide error.
template <class P>
void scale_ratio(typename P::Rid self, uint16_t scale) {
    Here<P> R{self};
    R.enter(0);
    R.block(7);
    cpu_regs.AX = R.ds_word(scale);
    R.mul16(R.arg(0));
    R.div16(R.arg(1), Ip{uint16_t(R.entry + 9)});
    R.leave_ret_far();
}

}  // namespace geo_math_detail

// (v, d): the horizontal projection scale x v / d.
template <class P>
void geo_scale_ratio_x() {
    geo_math_detail::scale_ratio<P>(P::Rid::geo_scale_ratio_x, P::ds::scale_x);
}

// (v, d): the vertical projection scale x v / d.
template <class P>
void geo_scale_ratio_y() {
    geo_math_detail::scale_ratio<P>(P::Rid::geo_scale_ratio_y, P::ds::scale_y);
}
