// The sine and cosine (geo_sin, geo_cos) as their callers use them: their
// steps inside the frame, shared by the routines and by the in-line leaf
// call (Here<P>::call_far_leaf) that runs them while no instrument looks on.
// They live here so that every module calling them in line can name them.
#pragma once

#include <cstdint>

#include "game/common/geo_math.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace geo_sine_detail {

// An angle counts 1024 steps a turn; the sine table holds the first
// quadrant, entries 0 to 256.
constexpr uint16_t QUARTER = 256;

// The body of the sine from the instruction after the argument's load
// (6 bytes past the sine entry): the quadrant folds the step into the table
// and the sign. R is the routine's context or the leaf call's.
template <class P, class Ctx>
KIT_INLINE void sine_of(const Ctx& R, uint16_t angle) {
    R.block(9);
    uint16_t step = angle & 0xFF, quadrant = (angle >> 8) & 3;
    uint16_t index = (quadrant & 1) ? uint16_t(QUARTER - step) : step;
    cpu_regs.BX = uint16_t(2 * index);
    uint16_t v = R.ds_word(uint16_t(P::ds::geo_sine_table + cpu_regs.BX));
    if (quadrant >= 2) {
        R.block(1);
        v = uint16_t(kit_neg16(v));
    }
    cpu_regs.AX = v;
}

// The sine's steps and the cosine's, which is the sine a quarter turn on
// through the sine's own body; the angle is read after the first block.
template <class P>
struct Sin {
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        R.block(1);
        sine_of<P>(R, arg(0));
    }
};
template <class P>
struct Cos {
    template <class Ctx, class Arg>
    KIT_INLINE void operator()(const Ctx& R, Arg arg) const {
        R.block(3);
        sine_of<P>(R, uint16_t(arg(0) + QUARTER));
    }
};

}  // namespace geo_sine_detail

template <class P>
void geo_sin() {
    Here<P> R{P::Rid::geo_sin};
    R.enter(0);
    geo_sine_detail::Sin<P>{}(R, [&R](int i) { return R.arg(i); });
    R.leave_ret_far();
}

template <class P>
void geo_cos() {
    Here<P> R{P::Rid::geo_cos};
    R.enter(0);
    geo_sine_detail::Cos<P>{}(R, [&R](int i) { return R.arg(i); });
    R.leave_ret_far();
}

// CALL FAR geo_sin (geo_cos) with the angle pushed; AX is the sine (the
// cosine), BX twice the table index. In line at every caller, the leaf
// call's long way out of line.
template <class P>
KIT_INLINE uint16_t sine(const Here<P>& R, uint16_t angle) {
    R.call_far_leaf(Ip{R.entry}, P::Rid::geo_sin, &geo_sin<P>, geo_sine_detail::Sin<P>{}, angle);
    return cpu_regs.AX;
}
template <class P>
KIT_INLINE uint16_t cosine(const Here<P>& R, uint16_t angle) {
    R.call_far_leaf(Ip{R.entry}, P::Rid::geo_cos, &geo_cos<P>, geo_sine_detail::Cos<P>{}, angle);
    return cpu_regs.AX;
}
