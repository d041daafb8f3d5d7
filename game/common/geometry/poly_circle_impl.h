// The filled disc (see poly_circle.h). Included only by the module file that
// instantiates it.
#pragma once

#include <cstdint>

#include "game/common/gfx_cells.h"
#include "game/common/geometry/poly_circle.h"

namespace poly_circle_detail {

// A program whose one-pixel disc takes its colour from the fill pattern
// word (the CGA's): the bit pair a span would give that pixel.
template <class P>
concept CirclePixelFromPattern = requires { requires P::circle_pixel_from_pattern; };

// The inner points a program's table names: the body from the height, the
// drawing part, the large disc's polygon and the rows from the clip.
// A program whose disc returns before the span call when the clip leaves no
// row (the EGA's and the Tandy's); the others call the span routine with
// what is left, a count of 0 or below, which it takes as nothing to draw.
template <class P>
concept DiscSkipsSpanCallWithoutRows = requires { requires P::disc_skips_span_call_without_rows; };
template <class P>
concept HasCircleBody = requires { P::Rid::poly_fill_circle_body; };
template <class P>
concept HasCircleDraw = requires { P::Rid::poly_fill_circle_draw; };
template <class P>
concept HasCirclePolygon = requires { P::Rid::poly_fill_circle_polygon; };
template <class P>
concept HasCircleRows = requires { P::Rid::poly_fill_circle_rows; };

// The path a block lies on: the first part (to the height test), the
// drawing part, or the large disc's polygon after its points are built.
enum class Path { first_part, drawing, polygon };
// A program whose texts give every block of the disc by its offset (the
// MCGA/VGA program's).
template <class P>
concept CircleBlocksGiven = requires { requires P::circle_block_offsets_given; };
// A place in the disc's code, by its distance from the disc's entry where
// the program's texts give every block; elsewhere the nearest label its
// table names on that path (the drawing part, the polygon), or the entry.
template <class P>
Ip at(uint16_t distance, Path path) {
    const uint16_t entry = Here<P>::at(P::Rid::poly_fill_circle).off;
    if constexpr (CircleBlocksGiven<P>) {
        return Ip{uint16_t(entry + distance)};
    } else {
        if constexpr (HasCirclePolygon<P>)
            if (path == Path::polygon) return Ip{Here<P>::at(P::Rid::poly_fill_circle_polygon).off};
        if constexpr (HasCircleDraw<P>)
            if (path != Path::first_part) return Ip{Here<P>::at(P::Rid::poly_fill_circle_draw).off};
        return Ip{entry};
    }
}

// A call's return: the block after it where the program's texts give every
// block (that block begins where the call returns), else the entry that ran.
template <class P>
Ip return_at(const Here<P>& R, uint16_t distance) {
    if constexpr (CircleBlocksGiven<P>) return at<P>(distance, Path::drawing);
    else return Ip{R.entry};
}

constexpr uint16_t FRAME = 1946;
constexpr uint16_t TABLES = 0x780;  // the two tables, given back around the polygon call
constexpr int XLAST = -2, XMIN = -4, HEIGHT = -6, POINTS = -18, FIRST_ROW = -20, NEXT_BYTE = -22, MIRROR = -24,
              ROWS = -26, LEFT = -986, RIGHT = -1946;
constexpr int X = 0, Y = 1, SIZE = 2, COLOUR = 3;

inline void leave_circle(const auto& R, uint32_t charge, Ip where) {
    R.block(charge, where);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// From the top-row clip on (AX = clip y min, DX = 0): the rows
// above the window skipped, those below cut, the span routine called for
// what is left; where the program's disc tests the count first, not when no
// row is left (a span routine may draw a row for a count below 1).
template <class P>
void rows_from_clip(Here<P>& R) {
    const int16_t t = int16_t(cpu_regs.AX - R.local(FIRST_ROW));
    if (t > 0) {
        R.block(5, at<P>(0x159, Path::drawing));
        R.set_local(ROWS, uint16_t(R.local(ROWS) - t));
        cpu_regs.DX = uint16_t(2 * t);
        R.set_local(FIRST_ROW, cpu_regs.AX);
    }
    R.block(4, at<P>(0x167, Path::drawing));
    // first row + count - the window's bottom row, read in that order
    const uint16_t first = R.local(FIRST_ROW);
    const uint16_t count = R.local(ROWS);
    const int16_t b = int16_t(first + count - gfx_cell<P>(R, draw_ctx::clip_y_max));
    if (b > 0) {
        R.block(1, at<P>(0x174, Path::drawing));
        R.set_local(ROWS, uint16_t(R.local(ROWS) - b));
    }
    if constexpr (DiscSkipsSpanCallWithoutRows<P>) {
        if (int16_t(R.local(ROWS)) <= 0) return leave_circle(R, 5, at<P>(0x148, Path::drawing));
    }
    R.block(10, at<P>(0x177, Path::drawing));
    // pushed from the last argument: the colour, the count, the first row
    const uint16_t colour = R.arg(COLOUR);
    const uint16_t rows = R.local(ROWS);
    const uint16_t from = R.local(FIRST_ROW);
    R.call_far(return_at(R, 0x193), P::Rid::gfx_fill_spans, uint16_t(R.local_addr(LEFT) + cpu_regs.DX),
               uint16_t(R.local_addr(RIGHT) + cpu_regs.DX), from, rows, colour);
    leave_circle(R, 6, at<P>(0x193, Path::drawing));
}

// The large disc: a polygon from the centre and the two half axes at POINTS.
// The callee's stack lies over the tables and may reach the saved SI and DI
// below them: they are kept and put back for the return.
template <class P>
void polygon_tail(Here<P>& R) {
    // DX := the colour; AX := the points' address; SP raised; two pushes;
    // the far call: the rest of the block to the call.
    R.block(6, at<P>(0x92, Path::polygon));
    // the host's keep, not the routine's reads
    const uint16_t saved_di = R.peek_word(cpu_regs.SS, cpu_regs.SP);
    const uint16_t saved_si = R.peek_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2));
    cpu_regs.DX = R.arg(COLOUR);
    cpu_regs.AX = R.local_addr(POINTS);
    cpu_regs.SP = uint16_t(cpu_regs.SP + TABLES);
    R.call_far(return_at(R, 0xC9), P::Rid::mod_draw_shape_polygon, cpu_regs.AX, cpu_regs.DX);
    cpu_regs.SP = uint16_t(cpu_regs.SP - TABLES);
    R.set_word_at(cpu_regs.SS, cpu_regs.SP, saved_di);
    R.set_word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 2), saved_si);
    leave_circle(R, 7, at<P>(0xC9, Path::polygon));
}

template <class P>
void draw(Here<P>& R, int16_t h);

// The body from the height on: DX = the width, AX = half of it.
template <class P>
void body(Here<P>& R) {
    R.block(7, at<P>(0x10, Path::first_part));
    const uint16_t size = cpu_regs.DX;
    cpu_regs.AX = uint16_t(cpu_regs.AX >> 1);
    const int16_t h = int16_t(size - cpu_regs.AX + (size >> 4));
    if (h <= 0) return leave_circle(R, 5, at<P>(0x1E, Path::first_part));
    cpu_regs.DX = uint16_t(h);
    if constexpr (HasCircleDraw<P>) R.pass(P::Rid::poly_fill_circle_draw);
    draw(R, h);
}

// The drawing part, DX = the height (a positive count of rows).
template <class P>
void draw(Here<P>& R, int16_t h) {
    const uint16_t size = R.arg(SIZE);
    R.block(4, at<P>(0x24, Path::drawing));
    R.set_local(HEIGHT, uint16_t(h));
    const int16_t x = int16_t(R.arg(X)), y = int16_t(R.arg(Y));
    if (h < 2) {
        uint16_t colour = R.arg(COLOUR);
        if constexpr (CirclePixelFromPattern<P>) {
            R.block(8);
            const uint8_t row_byte = (y & 1) ? lo(colour) : hi(colour);
            colour = uint16_t((row_byte >> (6 - 2 * (x & 3))) & 3);
        }
        R.block(4, at<P>(0x2D, Path::drawing));
        R.call_far(return_at(R, 0x3B), P::Rid::gfx_put_pixel_clipped, uint16_t(x), uint16_t(y), colour);
        R.block(1, at<P>(0x3B, Path::drawing));
        return leave_circle(R, 5, at<P>(0x3E, Path::drawing));
    }
    R.block(11, at<P>(0x44, Path::drawing));
    const int16_t k = int16_t(h - (h >> 1));  // the centre row and those below
    R.set_local(XMIN, gfx_cell<P>(R, draw_ctx::line_clip_x_min));
    R.set_local(XLAST, uint16_t(gfx_cell<P>(R, draw_ctx::line_clip_x_max) - 1));
    const int16_t xmin = int16_t(R.local(XMIN)), xlast = int16_t(R.local(XLAST));
    const int16_t top = int16_t(y - (h >> 1));
    if (top >= gfx_signed_cell<P>(R, draw_ctx::clip_y_max)) return leave_circle(R, 5, at<P>(0x3E, Path::drawing));
    R.block(4, at<P>(0x63, Path::drawing));
    R.set_local(FIRST_ROW, uint16_t(top));
    if (int16_t(y + k) <= gfx_signed_cell<P>(R, draw_ctx::clip_y_min)) return leave_circle(R, 5, at<P>(0x3E, Path::drawing));
    R.block(10, at<P>(0x6F, Path::drawing));
    const int16_t w = int16_t(k + (k >> 2));  // an estimate of the half width, for the rejects only
    if (int16_t(x - w) > xlast) return leave_circle(R, 5, at<P>(0x3E, Path::drawing));
    R.block(3, at<P>(0x85, Path::drawing));
    if (int16_t(x + w) < xmin) return leave_circle(R, 5, at<P>(0x3E, Path::drawing));
    R.block(2, at<P>(0x8C, Path::drawing));
    if (k >= int16_t(R.ds_word(P::ds::poly_circle_table_count))) {
        // Too large for the tables: a polygon from the centre and the two half axes.
        R.block(14, at<P>(0x92, Path::drawing));
        const uint16_t pts[6] = {uint16_t(x), uint16_t(y), uint16_t(x), uint16_t(y + (h >> 1)),
                                 uint16_t(x + (size >> 1)), uint16_t(y)};
        for (int i = 0; i < 6; i++) R.set_local(POINTS + 2 * i, pts[i]);
        if constexpr (HasCirclePolygon<P>) R.pass(P::Rid::poly_fill_circle_polygon);
        return polygon_tail(R);
    }
    R.block(10, at<P>(0xD6, Path::drawing));
    R.set_local(NEXT_BYTE, R.ds_word(uint16_t(P::ds::poly_circle_row_tables + 2 * k)));
    R.set_local(ROWS, uint16_t(h));
    R.set_local(MIRROR, uint16_t(2 * (h - 1)));
    cpu_regs.SI = R.local_addr(LEFT);
    cpu_regs.DI = R.local_addr(RIGHT);
    // Row pairs from the outside in: a row and its mirror row together.
    for (;;) {
        R.block(9, at<P>(0xF3, Path::drawing));
        const uint16_t next = R.local(NEXT_BYTE);
        const int16_t d = R.ds_byte(next);
        R.set_local(NEXT_BYTE, uint16_t(next + 1));
        cpu_regs.BX = R.local(MIRROR);
        bool kept = false;
        int16_t left = int16_t(x - d);
        if (left <= xlast) {
            R.block(2, at<P>(0x10A, Path::drawing));
            if (left < xmin) {
                R.block(1, at<P>(0x10F, Path::drawing));
                left = xmin;
            }
            R.block(6, at<P>(0x112, Path::drawing));
            R.set_ds_word(cpu_regs.SI, uint16_t(left));
            R.set_ds_word(uint16_t(cpu_regs.SI + cpu_regs.BX), uint16_t(left));
            int16_t right = int16_t(x + d);
            if (right >= xmin) {
                R.block(2, at<P>(0x120, Path::drawing));
                if (right > xlast) {
                    R.block(1, at<P>(0x125, Path::drawing));
                    right = xlast;
                }
                R.block(6, at<P>(0x128, Path::drawing));
                R.set_ds_word(cpu_regs.DI, uint16_t(right));
                R.set_ds_word(uint16_t(cpu_regs.DI + cpu_regs.BX), uint16_t(right));
                cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
                kept = true;
            }
        }
        if (!kept) {  // wholly beside the columns: the pair leaves the count
            R.block(4, at<P>(0x13B, Path::drawing));
            R.set_local(FIRST_ROW, uint16_t(R.local(FIRST_ROW) + 1));
            R.set_local(ROWS, uint16_t(R.local(ROWS) - 2));
        }
        R.set_local(MIRROR, uint16_t(R.local(MIRROR) - 4));
        if (int16_t(R.local(MIRROR)) < 0) {
            if (!kept) return leave_circle(R, 5, at<P>(0x148, Path::drawing));
            break;
        }
        if (kept) R.block(1, at<P>(0x138, Path::drawing));
        R.poll(at<P>(0xF3, Path::drawing));
    }
    R.block(4, at<P>(0x14E, Path::drawing));
    cpu_regs.DX = 0;
    cpu_regs.AX = gfx_cell<P>(R, draw_ctx::clip_y_min);
    if constexpr (HasCircleRows<P>) R.pass(P::Rid::poly_fill_circle_rows);
    rows_from_clip(R);
}

}  // namespace poly_circle_detail

// Stores the depth of the near plane and returns: PUSH BP; MOV BP,SP;
// MOV AX,[BP+6]; MOV [depth],AX; POP BP; RETF. Where the program's four
// instructions run on into the disc's entry instead (which no caller reaches
// this way), the host returns after the four.
template <class P>
void geo_set_near_plane() {
    Here<P> R{P::Rid::geo_set_near_plane};
    R.enter(0);
    if constexpr (requires { requires P::near_plane_setter_runs_on; }) R.block(4);
    else R.block(6);
    cpu_regs.AX = R.arg(0);  // by way of AX, as the four instructions do
    R.set_ds_word(P::ds::geo_near_plane_depth, cpu_regs.AX);
    R.leave_ret_far();
}

template <class P>
void poly_fill_circle() {
    Here<P> R{P::Rid::poly_fill_circle};
    R.enter(poly_circle_detail::FRAME);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; SUB SP,79Ah; PUSH SI; PUSH DI; MOV DX with the
    // width; MOV AX,DX; SHR AX,1: the sixteen bytes up to the second shift.
    R.block(8, poly_circle_detail::at<P>(0x00, poly_circle_detail::Path::first_part));
    cpu_regs.DX = R.arg(poly_circle_detail::SIZE);
    cpu_regs.AX = uint16_t(cpu_regs.DX >> 1);
    if constexpr (poly_circle_detail::HasCircleBody<P>) R.pass(P::Rid::poly_fill_circle_body);
    poly_circle_detail::body(R);
}

template <class P>
void poly_fill_circle_body() {
    Here<P> R{P::Rid::poly_fill_circle_body};
    poly_circle_detail::body(R);
}

// AX = clip y min, DX = 0, the frame with the tables filled.
template <class P>
void poly_fill_circle_rows() {
    Here<P> R{P::Rid::poly_fill_circle_rows};
    R.block(2, poly_circle_detail::at<P>(0x154, poly_circle_detail::Path::drawing));
    poly_circle_detail::rows_from_clip(R);
}

// The drawing part entered with the frame set and DX = the height.
template <class P>
void poly_fill_circle_draw() {
    Here<P> R{P::Rid::poly_fill_circle_draw};
    poly_circle_detail::draw(R, int16_t(cpu_regs.DX));
}

// The large disc's polygon entered with the frame set and its points in it.
template <class P>
void poly_fill_circle_polygon() {
    Here<P> R{P::Rid::poly_fill_circle_polygon};
    poly_circle_detail::polygon_tail(R);
}
