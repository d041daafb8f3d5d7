// The header of the renderer's bitmaps (raw and run-length alike) and the
// set-up their drawing entries share: the frame with DS, SI and DI saved, the
// bitmap into DS:SI and its corner into the first two locals.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

namespace gfx_image {

// Header words; the pixels or the run-length stream follow at DATA.
constexpr uint16_t WIDTH = 0, HEIGHT = 2, ORIGIN_X = 4, ORIGIN_Y = 6, POS_X = 8, POS_Y = 10, DATA = 16;
// The locals the corner goes into.
constexpr int CORNER_X = -2, CORNER_Y = -4;

// How an entry finds the corner: its arguments less the bitmap's origin, its
// arguments as they stand, or the position kept in the header.
enum class At { Origin, Explicit, Header };

// x and y from the arguments; an origin entry takes x less the origin x,
// then y less the origin y, of the picture's header at DS:header.
inline void corner_from_args(const auto& R, At at, uint16_t header, uint16_t& x, uint16_t& y) {
    x = R.arg(2);
    if (at == At::Origin) x = uint16_t(x - R.word_at(cpu_regs.DS, uint16_t(header + ORIGIN_X)));
    y = R.arg(3);
    if (at == At::Origin) y = uint16_t(y - R.word_at(cpu_regs.DS, uint16_t(header + ORIGIN_Y)));
}

// BP, the locals, DS, SI and DI saved.
inline void open(const Routine& R, uint16_t locals) {
    R.enter(locals);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
}
// Which word of the bitmap pointer an entry loads first: most load SI (the
// offset) and then DS; a few load DS from BP+8 before SI from BP+6.
enum class Load { OffsetFirst, SegmentFirst };

// The bitmap (arguments 0 and 1) into DS:SI, the corner into BP-2 and BP-4.
inline void place(const Routine& R, At at, Load load = Load::OffsetFirst) {
    if (load == Load::SegmentFirst) {
        cpu_regs.DS = R.arg(1);
        cpu_regs.SI = R.arg(0);
    } else {
        cpu_regs.SI = R.arg(0);
        cpu_regs.DS = R.arg(1);
    }
    uint16_t x, y;
    if (at == At::Header) {
        x = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + POS_X));
        y = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + POS_Y));
    } else {
        corner_from_args(R, at, cpu_regs.SI, x, y);
    }
    R.set_local(CORNER_X, x);
    R.set_local(CORNER_Y, y);
}
// The common exit at `exit`: DI, SI and DS back, the frame left, RETF.
inline void pop_and_return(const Routine& R, uint16_t exit) {
    R.block(6, Ip{exit});
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace gfx_image
