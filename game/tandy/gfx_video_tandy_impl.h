// The Tandy program's small video module and palette registers (see
// gfx_video_tandy.h). Included only by the module file that instantiates them.
#pragma once

#include <cstdint>

#include "game/common/palette_fade_step.h"
#include "game/kit/routine.h"
#include "game/tandy/gfx_video_tandy.h"

namespace gfx_video_tandy_detail {

constexpr uint16_t SET_PALETTE_REGISTER = 0x1000, SET_BORDER_COLOUR = 0x1001;
constexpr uint16_t REGISTERS = 16;
// The two-colour triangle: a checkerboard of the colour and colour 8.
constexpr uint16_t TRIANGLE_PATTERN = 0x55AA, TRIANGLE_SECOND = 0x8888;
constexpr uint16_t PREVIEW_COLOUR = 0x6666;
// PointShape fields.
constexpr uint16_t SHAPE_COLOUR = 8, POINT_COUNT = 11, POINT_INDEX = 12;
constexpr int16_t NEAREST_DEPTH = 2;  // a point nearer than this drops the shape

inline void leave_shapes(const auto& R) {
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace gfx_video_tandy_detail

template <class P>
void gfx_palette_fade_step_tandy() {  // 2AD1:000E
    // The 78 bytes to 005C hold the frame and the listed steps exactly, with
    // the pad before the next entry; the target's arm (16 or less) comes
    // first.
    palette_fade_step<P>(P::Rid::gfx_palette_fade_step_tandy, P::Rid::gfx_set_palette_register_tandy,
                         {P::ds::fade_register, P::ds::fade_value, P::ds::fade_target, P::ds::fade_interval, true});
}

template <class P>
void gfx_start_palette_fade_tandy() {  // 2AD1:005C
    Here<P> R{P::Rid::gfx_start_palette_fade_tandy};
    // PUSH BP, MOV BP,SP, the test of the seek word and its jump; then
    // POP BP and RETF, after the six stores' twelve moves when none runs.
    R.enter(0);
    R.block(4);
    if (R.ds_word(P::ds::replay_searching) != 0) {
        R.block(2);
        return R.leave_ret_far();
    }
    R.block(14);
    const uint16_t reg = R.arg(1);
    R.set_ds_word(P::ds::fade_register, reg);
    R.set_ds_word(P::ds::fade_interval, R.arg(0));
    R.set_ds_word(P::ds::fade_countdown, 0);
    R.set_ds_byte(P::ds::fade_target, R.ds_byte(uint16_t(P::ds::palette_values + reg)));
    R.set_ds_byte(P::ds::fade_value, R.ds_byte(uint16_t(P::ds::palette_values + R.arg(2))));
    R.set_ds_word(P::ds::fade_active, 1);
    R.leave_ret_far();
}

template <class P>
void gfx_fill_triangle_tandy() {  // 2AD1:009C
    using namespace gfx_video_tandy_detail;
    Here<P> R{P::Rid::gfx_fill_triangle_tandy};
    // Its 58 bytes up to the next entry: PUSH BP; MOV BP,SP; the flag
    // compared and the jump; each way's pushes (a constant MOV and PUSH)
    // and CALL, its ADD SP (the first way's jump to the exit); POP BP; RETF
    // and the pad. Whichever way is laid out first, the exit stands 37h in,
    // at 00D3: the first way's JMP lands there and the second runs into it.
    // Where each way and its call's return stand depends on which.
    R.enter(0);
    R.block(4);
    if (R.arg(0) == 0) {
        R.block(5);
        // The pushes, last argument first.
        const uint16_t points = R.arg(2);
        const uint16_t colour = R.arg(1);
        R.call_far(P::Rid::poly_fill, colour, uint16_t(3), points);
        R.block(2);
    } else {
        R.block(9);
        const uint16_t points = R.arg(2);
        const uint16_t colour = R.arg(1);
        R.call_far(P::Rid::poly_fill_dither_tandy, TRIANGLE_PATTERN, colour, TRIANGLE_SECOND, uint16_t(3), points);
        R.block(1);
    }
    R.block(2, Ip{0x00D3});
    R.leave_ret_far();
}

// The model index is not read: both preview objects take colour 6. The
// frame, the flag's test and jump, the store (the first way jumping over
// the other), POP BP and RETF: 25 of the 26 bytes to the next entry, with
// the pad. Whichever store is laid out first, the exit stands 17h in, at
// 00ED, where the first way's JMP lands; where the second store starts
// depends on which.
template <class P>
void gfx_select_palette_colour_tandy() {  // 2AD1:00D6
    using namespace gfx_video_tandy_detail;
    Here<P> R{P::Rid::gfx_select_palette_colour_tandy};
    R.enter(0);
    const bool first = R.arg(0) == 0;
    R.block(4);
    R.block(first ? 2 : 1);  // the store, and on the first way its JMP
    R.set_ds_word(first ? P::ds::preview_colour_0 : P::ds::colour_r_opponent, PREVIEW_COLOUR);
    R.block(2, Ip{0x00ED});
    R.leave_ret_far();
}

template <class P>
void gfx_draw_point_shapes_tandy() {  // 2AD1:00F0
    using namespace gfx_video_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_point_shapes_tandy};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(10);
    const uint16_t screen = R.arg(0), depths = R.arg(1), shape = R.arg(2);
    const int16_t count = int8_t(R.ds_byte(uint16_t(shape + POINT_COUNT)));
    // The shape's points gathered from the screen points, unless one lies too near.
    cpu_regs.DI = P::ds::shape_points;
    cpu_regs.SI = uint16_t(shape + POINT_INDEX);
    // The loop's test sits below its body: its jump back is the poll point.
    for (int16_t i = 0;; i = int16_t(i + 1)) {
        R.block(5);
        if (!(i < count)) break;
        R.poll();
        R.block(10);
        const int16_t p = int8_t(R.ds_byte(cpu_regs.SI));
        if (int16_t(R.ds_word(uint16_t(depths + 6 * p + 4))) < NEAREST_DEPTH) {
            R.block(1);
            return leave_shapes(R);
        }
        R.block(15);
        R.set_ds_word(cpu_regs.DI, R.ds_word(uint16_t(screen + 4 * p)));
        R.set_ds_word(uint16_t(cpu_regs.DI + 2), R.ds_word(uint16_t(screen + 4 * p + 2)));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 4);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    }
    R.block(2);
    if (R.arg(3) == 0) {  // the facing test on the list's first three points
        R.block(3);
        R.call_far(P::Rid::scene_sort_depth, P::ds::shape_points);
        R.block(3);
        if (cpu_regs.AX == 0) return leave_shapes(R);
    }
    // The shape's pointer again from the frame (the facing test keeps only
    // SI and BP), its colour word, its count byte again for the test.
    R.block(3);
    const uint16_t record = R.arg(2);
    const uint16_t colour = R.ds_word(uint16_t(record + SHAPE_COLOUR));
    if (R.ds_byte(uint16_t(record + POINT_COUNT)) == 1) {
        R.block(7);
        // The pushes, last argument first: the width, y, x.
        const uint16_t width = R.ds_word(P::ds::point_disc_width);
        const uint16_t y = R.ds_word(uint16_t(P::ds::shape_points + 2));
        const uint16_t x = R.ds_word(P::ds::shape_points);
        R.call_far(P::Rid::poly_fill_circle, x, y, width, colour);
    } else {
        // The pushes, last argument first: the list, the count byte loaded
        // again through the shape's pointer (CBW), the colour.
        R.block(10);
        const uint16_t n = uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(record + POINT_COUNT)))));
        R.call_far(P::Rid::poly_fill, colour, n, P::ds::shape_points);
    }
    R.block(1);  // the call's arguments released
    leave_shapes(R);
}

template <class P>
void gfx_rect_update_stub() {  // 2AD1:01B0
    Here<P> R{P::Rid::gfx_rect_update_stub};
    R.block(2);
    cpu_regs.AX = 8;
    R.ret_far();
}

template <class P>
void gfx_set_palette_registers_tandy() {  // 2AEC:5694
    using namespace gfx_video_tandy_detail;
    Here<P> R{P::Rid::gfx_set_palette_registers_tandy};
    R.enter(0);
    R.push(cpu_regs.SI);
    R.block(6);
    cpu_regs.SI = R.arg(0);
    cpu_regs.CX = REGISTERS;
    set_lo(cpu_regs.BX, 0);
    // The 33 bytes to 56B5h hold the set-up's 12, so the loop's head is
    // 56A0, its INT 10h returns to 56A8 and its last pass falls into 56AB,
    // whose INT 10h returns to 56B2.
    for (;;) {
        // MOV BH,[SI], INC SI, MOV AX,1000h, INT 10h; then INC BX and LOOP
        // after the call.
        R.block(4, Ip{0x56A0});
        set_hi(cpu_regs.BX, R.ds_byte(cpu_regs.SI));
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        cpu_regs.AX = SET_PALETTE_REGISTER;
        R.intr(0x10, Ip{0x56A8});
        R.block(2, Ip{0x56A8});
        set_lo(cpu_regs.BX, uint8_t(lo(cpu_regs.BX) + 1));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{0x56A0});
    }
    // MOV BH,[SI], MOV AX,1001h and INT 10h: the seven bytes between the
    // loop's LOOP and the exit's POP SI, POP BP and RETF (the 33 bytes to
    // 56B5h leave no room for more).
    R.block(3, Ip{0x56AB});
    set_hi(cpu_regs.BX, R.ds_byte(cpu_regs.SI));
    cpu_regs.AX = SET_BORDER_COLOUR;
    R.intr(0x10, Ip{0x56B2});
    R.block(3, Ip{0x56B2});
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

template <class P>
void gfx_set_palette_register_tandy() {  // 2AEC:56B5
    Here<P> R{P::Rid::gfx_set_palette_register_tandy};
    R.enter(0);
    R.block(6);
    // MOV BL,[BP+6]; MOV BH,[BP+8]: each argument's low byte alone.
    set_lo(cpu_regs.BX, R.arg_byte(0));
    set_hi(cpu_regs.BX, R.arg_byte(1));
    cpu_regs.AX = gfx_video_tandy_detail::SET_PALETTE_REGISTER;
    // The six instructions' 14 bytes put the service's return at 56C3.
    R.intr(0x10, Ip{0x56C3});
    R.block(2, Ip{0x56C3});  // POP BP, RETF
    R.leave_ret_far();
}
