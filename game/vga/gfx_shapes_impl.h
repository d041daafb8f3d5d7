// Triangles and point shapes (see gfx_shapes.h). Included only by the module
// file that instantiates them.
#pragma once

#include <cstdint>

#include "game/vga/gfx_shapes.h"
#include "game/kit/routine.h"

namespace gfx_shapes_detail {

// PointShape fields.
constexpr uint16_t COLOUR = 7, POINT_COUNT = 11, POINT_INDEX = 12;
constexpr int16_t NEAREST_DEPTH = 2;  // a point nearer than this drops the shape

inline void leave_shapes(const Routine& R) {
    R.block(4, Ip{0x024D});
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace gfx_shapes_detail

// The first argument is not read.
template <class P>
void gfx_fill_triangle() {  // 2AD7:0150
    Here<P> R{P::Rid::gfx_fill_triangle};
    R.enter(0);
    R.block(7, Ip{0x0150});
    // PUSH [BP+10]; MOV AX,3; PUSH AX; PUSH [BP+8]: the vertices read first.
    const uint16_t vertices = R.arg(2);
    const uint16_t colour = R.arg(1);
    R.call_far(Ip{0x0162}, P::Rid::poly_fill, colour, uint16_t(3), vertices);
    R.block(3, Ip{0x0162});
    R.leave_ret_far();
}

template <class P>
void gfx_draw_point_shapes() {  // 2AD7:018E
    using namespace gfx_shapes_detail;
    Here<P> R{P::Rid::gfx_draw_point_shapes};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(10, Ip{0x018E});
    // The shape's pointer is loaded once; no register is left for the two
    // point tables', so each pass loads them from their argument words.
    const uint16_t shape = R.arg(2);
    // The point count is read from the shape at every test of it.
    const auto count = [&] { return int16_t(int8_t(R.ds_byte(uint16_t(shape + POINT_COUNT)))); };
    const auto colour = [&] { return uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(shape + COLOUR))))); };
    // The shape's points gathered from the screen points, unless one lies too near.
    cpu_regs.DI = P::ds::shape_points;
    cpu_regs.SI = uint16_t(shape + POINT_INDEX);
    // The loop's test sits below its body: its jump back is the poll point.
    for (int16_t i = 0;; i = int16_t(i + 1)) {
        R.block(5, Ip{0x01EA});
        if (!(i < count())) break;
        R.poll(Ip{0x01AA});
        R.block(10, Ip{0x01AA});
        const int16_t p = int8_t(R.ds_byte(cpu_regs.SI));
        const uint16_t depths = R.arg(1);
        if (int16_t(R.ds_word(uint16_t(depths + 6 * p + 4))) < NEAREST_DEPTH) {
            R.block(1, Ip{0x01C1});
            return leave_shapes(R);
        }
        R.block(15, Ip{0x01C4});
        const uint16_t screen = R.arg(0);
        R.set_ds_word(cpu_regs.DI, R.ds_word(uint16_t(screen + 4 * p)));
        R.set_ds_word(uint16_t(cpu_regs.DI + 2), R.ds_word(uint16_t(screen + 4 * p + 2)));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 4);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    }
    R.block(2, Ip{0x01F6});
    if (R.arg(3) == 0) {  // the facing test on the list's first three points
        R.block(3, Ip{0x01FC});
        R.call_far(Ip{0x0205}, P::Rid::scene_sort_depth, P::ds::shape_points);
        R.block(3, Ip{0x0205});
        if (cpu_regs.AX == 0) return leave_shapes(R);
    }
    R.block(3, Ip{0x020C});
    if (count() == 1) {
        R.block(7, Ip{0x0215});
        // Pushed last first: the colour, the width, then y and x.
        const uint16_t c = colour();
        const uint16_t width = R.ds_word(P::ds::point_disc_width);
        const uint16_t y = R.ds_word(uint16_t(P::ds::shape_points + 2));
        const uint16_t x = R.ds_word(P::ds::shape_points);
        R.call_far(Ip{0x022B}, P::Rid::poly_fill_circle, x, y, width, c);
        R.block(5, Ip{0x022B});
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave();
        return R.ret_far();
    }
    R.block(10, Ip{0x0234});
    const uint16_t n = uint16_t(count());
    R.call_far(Ip{0x024A}, P::Rid::poly_fill, colour(), n, P::ds::shape_points);
    R.block(1, Ip{0x024A});
    leave_shapes(R);
}
