// Q14 arithmetic and angles (see geo_math.h). Included only by the file of
// each program that instantiates it.
//
// A Q14 word w stands for w / 4000h. An angle counts 1024 steps a turn; the
// sine table holds the first quadrant, entries 0 to 256, and the arctangent
// table the angle (0 to 128) whose tangent is k / 256.
#pragma once

#include "game/common/geo_alu.h"
#include "game/common/geo_fixmul.h"
#include "game/common/geo_math.h"
#include "game/common/geo_sine.h"
#include "game/kit/routine.h"

namespace geo_math_detail {

using geo_sine_detail::QUARTER;
constexpr uint16_t HALF = 512;
constexpr uint16_t EIGHTH = 128;  // 45 degrees

inline uint16_t magnitude(uint16_t v) { return int16_t(v) < 0 ? uint16_t(0u - v) : v; }

}  // namespace geo_math_detail

// The angle of (y, x), -512..512, from the octant and the arctangent of the
// smaller magnitude over the larger. Equal magnitudes give the diagonal;
// the zero vector returns at once with AX as it came.
template <class P>
void geo_atan2() {
    using namespace geo_math_detail;
    Here<P> R{P::Rid::geo_atan2};
    R.enter(0);
    R.block(6);
    uint16_t code = 0;
    uint16_t y = R.arg(0), x = R.arg(1);
    if (int16_t(y) < 0) {
        R.block(2);
        code += 8;
        y = uint16_t(0u - y);
    }
    if (int16_t(x) < 0) {
        R.block(2);
        code += 4;
        x = uint16_t(0u - x);
    }
    R.block(2);
    uint16_t v;
    if (y == x) {
        if (y == 0) {
            R.block(1);
            R.leave_ret_far();
            return;
        }
        R.block(2);
        v = EIGHTH;
    } else {
        uint16_t s = y, l = x;
        if (int16_t(y) > int16_t(x)) {
            R.block(2);
            code += 2;
            s = x, l = y;
        }
        R.block(4);
        cpu_regs.DX = s;
        cpu_regs.AX = 0;
        R.div16(l, Ip{uint16_t(R.entry + 0x2B)});
        uint16_t r = cpu_regs.AX;
        uint16_t k = uint16_t((r >> 8) + ((r >> 7) & 1u));
        R.block(6);
        v = R.ds_byte(uint16_t(P::ds::geo_arctan_table + k));
    }
    cpu_regs.BX = code;  // the index into the eight jump targets
    R.block(3);
    uint16_t angle = 0;
    switch (code) {
    case 0: angle = v; break;
    case 2: angle = uint16_t(QUARTER - v); break;
    case 4: angle = uint16_t(HALF - v); break;
    case 6: angle = uint16_t(QUARTER + v); break;
    case 8: angle = uint16_t(0u - v); break;
    case 10: angle = uint16_t(v - QUARTER); break;
    case 12: angle = uint16_t(v - HALF); break;
    default: angle = uint16_t(0u - (QUARTER + v)); break;  // 14
    }
    cpu_regs.AX = angle;
    R.leave_ret_far();
}

// The length of (y, x): the coordinate along the nearer axis divided by the
// cosine of the angle between the vector and that axis. The zero vector has
// no angle and is answered 0 before any of it.
template <class P>
void geo_vector_length() {
    using namespace geo_math_detail;
    Here<P> R{P::Rid::geo_vector_length};
    R.enter(0);
    R.block(4);
    uint16_t y = R.arg(0), x = R.arg(1);
    if (y == 0 && x == 0) {
        R.block(2);
        cpu_regs.AX = cpu_regs.DX = 0;
        R.leave_ret_far();
        return;
    }
    R.call_far(P::Rid::geo_atan2, y, x);
    R.block(4);
    uint16_t f = magnitude(cpu_regs.AX);
    if (int16_t(f) >= int16_t(QUARTER)) {
        R.block(2);
        f = uint16_t(HALF - f);
    }
    R.block(2);
    uint16_t m;
    Ip at{uint16_t(R.entry + 0x44)};
    if (int16_t(f) <= int16_t(EIGHTH)) {
        cosine(R, f);
        m = magnitude(R.arg(1));
    } else {
        sine(R, f);
        m = magnitude(R.arg(0));
        at = Ip{uint16_t(R.entry + 0x66)};
    }
    // |coordinate| x 4000h as a signed value in DX:AX, divided unsigned.
    uint16_t divisor = cpu_regs.AX;
    R.block(8);
    cpu_regs.DX = uint16_t(int16_t(m) >> 2);
    cpu_regs.AX = uint16_t((m & 3u) << 14);
    R.div16(divisor, at);
    R.leave_ret_far();
}

template <class P>
void geo_udiv32() {
    Here<P> R{P::Rid::geo_udiv32};
    R.enter(0);
    R.block(4);
    cpu_regs.AX = R.arg(0);
    cpu_regs.DX = R.arg(1);
    R.div16(R.arg(2), Ip{uint16_t(R.entry + 9)});
    R.leave_ret_far();
}

// DX:AX = v x the horizontal projection scale, unsigned.
template <class P>
void geo_scale_by_focal_x() {
    Here<P> R{P::Rid::geo_scale_by_focal_x};
    R.enter(0);
    R.block(3);
    cpu_regs.AX = R.arg(0);
    R.mul16(R.ds_word(P::ds::scale_x));
    R.leave_ret_far();
}

// DX:AX = the vertical projection scale x v, unsigned.
template <class P>
void geo_scale_by_focal_y() {
    Here<P> R{P::Rid::geo_scale_by_focal_y};
    R.enter(0);
    R.block(4);
    cpu_regs.AX = R.ds_word(P::ds::scale_y);
    R.mul16(R.arg(0));
    R.leave_ret_far();
}

namespace geo_math_detail {

// (v, d): AX = scale x v / d, DX the remainder, unsigned. The DIV stands 9
// bytes into the routine; a zero divisor or a quotient above FFFFh stops
// there with the divide error.
template <class P>
void scale_ratio(typename P::Rid self, uint16_t scale) {
    Here<P> R{self};
    R.enter(0);
    R.block(5);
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
