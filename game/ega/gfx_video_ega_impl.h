// The EGA program's small video module (see gfx_video_ega.h).
#pragma once

#include "game/common/palette_fade_step.h"
#include "game/ega/gfx_video_ega.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_video_ega_detail {

constexpr uint16_t PREVIEW_COLOUR = 6;  // every preview model's colour
constexpr uint16_t PATTERN = 0x55AA;    // the two-colour fills' checkerboard
constexpr uint16_t TRIANGLE_SECOND_COLOUR = 8;
// Shape record fields.
constexpr uint16_t COLOUR = 5, SECOND_COLOUR = 6, POINT_COUNT = 11, POINT_INDEX = 12;
constexpr uint8_t PLAIN = 0x10;         // second colours from here on: a plain fill
constexpr int16_t NEAREST_DEPTH = 2;    // a point nearer than this drops the shape

template <class P>
void leave_shapes(Here<P>& R) {
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace gfx_video_ega_detail

template <class P>
void gfx_palette_fade_step_ega() {
    // The 78 bytes to 004E hold the frame and the listed steps exactly, with
    // the pad before the next entry; the SUB arm comes first.
    palette_fade_step<P>(P::Rid::gfx_palette_fade_step_ega, P::Rid::gfx_set_palette_register_ega,
                         {P::ds::palette_fade_register, P::ds::palette_fade_value, P::ds::palette_fade_target,
                          P::ds::palette_fade_interval, false});
}

template <class P>
void gfx_start_palette_fade_ega() {
    Here<P> R{P::Rid::gfx_start_palette_fade_ega};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; the search word compared with 0; the jump
    if (R.ds_word(P::ds::replay_searching) != 0) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(14);
    R.set_ds_word(P::ds::palette_fade_interval, R.arg(0));
    R.set_ds_word(P::ds::palette_fade_register, R.arg(1));
    R.set_ds_word(P::ds::fade_countdown, 0);
    R.set_ds_byte(P::ds::palette_fade_target, R.ds_byte(uint16_t(P::ds::ega_palette_values + R.arg(1))));
    R.set_ds_byte(P::ds::palette_fade_value, R.ds_byte(uint16_t(P::ds::ega_palette_values + R.arg(2))));
    R.set_ds_word(P::ds::fade_active, 1);
    R.leave_ret_far();
}

template <class P>
void gfx_select_palette_colour_ega() {
    using namespace gfx_video_ega_detail;
    Here<P> R{P::Rid::gfx_select_palette_colour_ega};
    R.enter(0);
    // PUSH BP; MOV BP,SP; CMP [BP+6],0; JNE; the store (and for side 0 its
    // JMP past the other store); POP BP; RETF. Its 26 bytes (25 and a pad)
    // put the exit 17h in, at 011F, with either store laid out first; where
    // the second store starts depends on which.
    R.block(4);
    const bool first = R.arg(0) == 0;  // the one CMP reads the side once
    R.block(first ? 2 : 1);
    R.set_ds_word(first ? P::ds::preview_colour_0 : P::ds::colour_r_opponent, PREVIEW_COLOUR);
    R.block(2, Ip{uint16_t(R.entry + 0x17)});
    R.leave_ret_far();
}

template <class P>
void gfx_fill_triangle_ega() {
    using namespace gfx_video_ega_detail;
    Here<P> R{P::Rid::gfx_fill_triangle_ega};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; the flag compared; the jump
    if (R.arg(0) == 0) {
        // The vertices, 3 (MOV, PUSH) and the colour pushed, the CALL;
        // then ADD SP,6 and the jump to the exit.
        R.block(5);
        {
            // Pushed last first: the vertices' word, then the colour's.
            const uint16_t vertices = R.arg(2);
            const uint16_t colour = R.arg(1);
            R.call_far(P::Rid::poly_fill, colour, uint16_t(3), vertices);
        }
        R.block(2);
    } else {
        // Five words pushed, the three constants by MOV and PUSH; the
        // CALL; then ADD SP,10.
        R.block(9);
        {
            const uint16_t vertices = R.arg(2);
            const uint16_t colour = R.arg(1);
            R.call_far(P::Rid::poly_fill_dither_ega, PATTERN, colour, TRIANGLE_SECOND_COLOUR, uint16_t(3), vertices);
        }
        R.block(1);
    }
    // POP BP; RETF, 37h into the 58 bytes (57 and a pad) whichever way
    // comes first: the first way's JMP lands there.
    R.block(2, Ip{uint16_t(R.entry + 0x37)});
    R.leave_ret_far();
}

template <class P>
void gfx_draw_point_shapes_ega() {
    using namespace gfx_video_ega_detail;
    Here<P> R{P::Rid::gfx_draw_point_shapes_ega};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(10);
    // The shape's points gathered from the projected points, unless one lies too near.
    cpu_regs.DI = P::ds::shape_points;
    cpu_regs.SI = uint16_t(R.arg(2) + POINT_INDEX);
    // The loop's test sits below its body: its jump back is the poll point.
    // Each pass takes its pointers from the frame where it uses them: the
    // record's for the count byte at the test, the depth table's after the
    // index byte, the screen table's after the index byte's second read.
    for (int16_t i = 0;; i = int16_t(i + 1)) {
        R.block(5);
        const uint16_t shape = R.arg(2);
        if (!(i < int16_t(int8_t(R.ds_byte(uint16_t(shape + POINT_COUNT)))))) break;
        R.poll();
        R.block(10);
        const int16_t p = int8_t(R.ds_byte(cpu_regs.SI));
        const uint16_t depths = R.arg(1);
        if (int16_t(R.ds_word(uint16_t(depths + 6 * p + 4))) < NEAREST_DEPTH) {
            R.block(1);
            return leave_shapes(R);
        }
        R.block(15);
        // The copy reads the index byte again as it steps past it.
        const int16_t q = int8_t(R.ds_byte(cpu_regs.SI));
        const uint16_t screen = R.arg(0);
        R.set_ds_word(cpu_regs.DI, R.ds_word(uint16_t(screen + 4 * q)));
        R.set_ds_word(uint16_t(cpu_regs.DI + 2), R.ds_word(uint16_t(screen + 4 * q + 2)));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 4);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    }
    R.block(2);
    if (R.arg(3) == 0) {  // the facing test on the first three points
        R.block(3);
        R.call_far(P::Rid::scene_sort_depth, P::ds::shape_points);
        R.block(3);
        if (cpu_regs.AX == 0) return leave_shapes(R);
    }
    // The record's pointer again (MOV BX,[BP+0Ah]) and the one-point test
    // on its count byte; each way then loads every byte it pushes, widened,
    // at its push, and tests the second colour's byte where it picks.
    R.block(3);
    const uint16_t record = R.arg(2);
    auto widened = [&](uint16_t field) { return uint16_t(int16_t(int8_t(R.ds_byte(uint16_t(record + field))))); };
    if (int8_t(R.ds_byte(uint16_t(record + POINT_COUNT))) == 1) {
        R.block(7);
        {
            // Pushed last first: the colour, the disc's width, then the
            // point's y and x.
            const uint16_t colour = widened(COLOUR);
            const uint16_t width = R.ds_word(P::ds::point_disc_width);
            const uint16_t y = R.ds_word(uint16_t(P::ds::shape_points + 2));
            const uint16_t x = R.ds_word(P::ds::shape_points);
            R.call_far(P::Rid::poly_fill_circle, x, y, width, colour);
        }
    } else if (R.ds_byte(uint16_t(record + SECOND_COLOUR)) < PLAIN) {
        // The second colour's test and jump (2); the list (MOV, PUSH); the
        // count and the two colours, each byte of the record loaded,
        // widened and pushed (3 each); the pattern (MOV, PUSH); the CALL.
        R.block(16);
        const uint16_t n = widened(POINT_COUNT);
        const uint16_t second = widened(SECOND_COLOUR);
        const uint16_t colour = widened(COLOUR);
        R.call_far(P::Rid::poly_fill_dither_ega, PATTERN, colour, second, n, P::ds::shape_points);
    } else {
        // The second colour's test and jump (2); the list (MOV, PUSH); the
        // count and the colour, each loaded, widened and pushed; the CALL.
        R.block(11);
        const uint16_t n = widened(POINT_COUNT);
        const uint16_t colour = widened(COLOUR);
        R.call_far(P::Rid::poly_fill, colour, n, P::ds::shape_points);
    }
    R.block(1);  // the call's arguments released
    leave_shapes(R);
}
