// Span fills and the filled circle of the CGA program (see cga_spans.h).
// Included only by the module file that instantiates them.
#pragma once

#include "game/cga/cga_spans.h"
#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"

namespace cga_spans_detail {

constexpr int LEFT_AT = 0, RIGHT_AT = 1, FIRST_ROW = 2, ROWS = 3, PATTERN = 4, STIPPLE = 5;
constexpr int ROW_ENTRY = -2;  // the pattern spans' row-table pointer

inline uint16_t swap_bytes(uint16_t w) { return uint16_t(w << 8 | w >> 8); }

// The byte at ES:DI takes the pixels of mask m from the pattern byte c: one
// read and one write.
inline void merge(const Routine& R, uint8_t m, uint8_t c) {
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & ~m) | (c & m)));
}

// The pattern spans' paint: AND with NOT M, then OR with the colour under M,
// two read-modify-writes.
inline void paint(const Routine& R, uint8_t m) {
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) & ~m));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) | (lo(cpu_regs.DX) & m)));
}

// The stipple byte for the parity of DI's offset.
template <class P>
uint8_t stipple(const Routine& R) {
    return R.ds_byte(uint16_t(P::ds::pspan_row_stipple + (cpu_regs.DI & 1)));
}

// The pattern span body (88BDh on) in its frame; the stipple word in DS:7F82h.
template <class P>
void pattern_body(Here<P>& R) {
    R.block(12, Ip{0x88BD});
    cpu_regs.DF = 0;
    const uint16_t y = R.arg(FIRST_ROW);
    cpu_regs.SI = y;
    cpu_regs.DX = R.arg(PATTERN);
    cpu_regs.CX = R.ds_word(P::ds::poly_pattern);
    auto widened = [&](uint8_t k) { return swap_bytes(R.ds_word(uint16_t(P::ds::pixel_widen + 2 * k))); };
    R.set_ds_word(P::ds::pspan_row_stipple, widened(hi(cpu_regs.CX)));
    R.set_ds_word(P::ds::pspan_next_stipple, widened(lo(cpu_regs.CX)));
    auto exchange_stipples = [&] {
        const uint16_t a = R.ds_word(P::ds::pspan_row_stipple), b = R.ds_word(P::ds::pspan_next_stipple);
        R.set_ds_word(P::ds::pspan_row_stipple, b);
        R.set_ds_word(P::ds::pspan_next_stipple, a);
    };
    if (!(y & 1)) {
        R.block(4);
        cpu_regs.DX = swap_bytes(cpu_regs.DX);
        exchange_stipples();
    }
    R.block(6);
    R.set_local(ROW_ENTRY, uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * y));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    // A count below 1 is outside the routine's domain: no row is drawn.
    if (int16_t(R.arg(ROWS)) < 1) return;
    for (;;) {
        R.block(10, Ip{0x890C});
        const int16_t right = int16_t(R.ds_word(R.arg(RIGHT_AT))), left = int16_t(R.ds_word(R.arg(LEFT_AT)));
        int16_t n = int16_t(right - left + 1);
        if (n > 0) {
            R.block(12);
            cpu_regs.DI = uint16_t(R.word_at(R.cs, R.local(ROW_ENTRY)) + (left >> 2));
            const uint16_t p = uint16_t(left & 3);
            n = int16_t(n - R.ds_byte(uint16_t(P::ds::pspan_first_counts + p)));
            const uint8_t lm = R.ds_byte(uint16_t(P::ds::pspan_left_masks + p));
            if (n < 0) {
                const uint8_t rm = R.ds_byte(uint16_t(P::ds::pspan_right_masks + n + 3));
                paint(R, uint8_t(lm & rm & stipple<P>(R)));
            } else if (n == 0) {
                paint(R, uint8_t(lm & stipple<P>(R)));
            } else {
                paint(R, uint8_t(lm & stipple<P>(R)));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                for (int i = n >> 2; i > 0;) {
                    R.block(6);
                    paint(R, stipple<P>(R));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    if (--i > 0) R.poll();
                }
                if (const int r = n & 3) {
                    R.block(6);
                    paint(R, uint8_t(R.ds_byte(uint16_t(P::ds::pspan_right_masks - 1 + r)) & stipple<P>(R)));
                }
            }
        }
        R.block(12, Ip{0x89C9});
        R.set_local(ROW_ENTRY, uint16_t(R.local(ROW_ENTRY) + 2));
        R.set_arg(LEFT_AT, uint16_t(R.arg(LEFT_AT) + 2));
        R.set_arg(RIGHT_AT, uint16_t(R.arg(RIGHT_AT) + 2));
        cpu_regs.DX = swap_bytes(cpu_regs.DX);
        exchange_stipples();
        const uint16_t rows = uint16_t(R.arg(ROWS) - 1);
        R.set_arg(ROWS, rows);
        if (int16_t(rows) <= 0) break;
        R.poll(Ip{0x890C});
    }
}

// The frame of both pattern entries: BP, a word, SI, DI.
inline void pattern_frame(const Routine& R) {
    R.enter(2);
    R.push_regs(Reg::SI, Reg::DI);
}
inline void pattern_exit(const Routine& R) {
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Locals of the circle: two span tables of 480 words and its working words.
constexpr int XLAST = -2, XMIN = -4, HEIGHT = -6, POINTS = -18, TOP = -20, NEXT_BYTE = -22, MIRROR = -24,
              COUNT = -26, LEFT = -986, RIGHT = -1946;
constexpr uint16_t FRAME = 1946, TABLES = 1920;
constexpr int CX_ = 0, CY_ = 1, SIZE = 2, FILL = 3;

inline void leave_circle(const Routine& R) {
    R.block(5);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace cga_spans_detail

template <class P>
void gfx_fill_spans_cga() {  // 2ADC:8590 (left table, right table, first row, rows, pattern word)
    using namespace cga_spans_detail;
    Here<P> R{P::Rid::gfx_fill_spans_cga};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(12);
    cpu_regs.DF = 0;
    const uint16_t y = R.arg(FIRST_ROW);
    cpu_regs.DX = R.arg(PATTERN);
    if (!(y & 1)) cpu_regs.DX = swap_bytes(cpu_regs.DX);
    cpu_regs.BX = uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * y);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    uint16_t left_at = R.arg(LEFT_AT), right_at = R.arg(RIGHT_AT);
    int16_t rows = int16_t(R.arg(ROWS));
    while (rows > 0) {
        R.block(10);
        const int16_t l = int16_t(R.ds_word(left_at)), r = int16_t(R.ds_word(right_at));
        const int16_t n = int16_t(r - l + 1);
        const uint8_t c = lo(cpu_regs.DX);
        if (n > 0) {
            R.block(10);
            const uint16_t p = uint16_t(l & 3);
            cpu_regs.DI = uint16_t(R.word_at(R.cs, cpu_regs.BX) + (l >> 2));
            const uint8_t lm = R.ds_byte(uint16_t(P::ds::span_left_masks + p));
            const int16_t rest = int16_t(n - R.ds_byte(uint16_t(P::ds::span_first_counts + p)));
            if (rest < 0) {
                merge(R, uint8_t(lm & R.ds_byte(uint16_t(P::ds::span_right_masks + n + p - 1))), c);
            } else {
                merge(R, lm, c);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                if (rest > 0) {
                    cpu_regs.CX = uint16_t(rest >> 2);
                    cpu_regs.AX = c;
                    R.rep_stosb();
                    if (rest & 3) {
                        R.block(4);
                        merge(R, R.ds_byte(uint16_t(P::ds::span_right_masks + (rest & 3) - 1)), c);
                    }
                }
            }
        }
        left_at = uint16_t(left_at + 2), right_at = uint16_t(right_at + 2);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        cpu_regs.DX = swap_bytes(cpu_regs.DX);
        rows = int16_t(rows - 1);
        if (rows > 0) R.poll();
    }
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_fill_spans_pattern_cga() {  // 2ADC:88B5: the stipple word already in DS:7F82h
    using namespace cga_spans_detail;
    Here<P> R{P::Rid::gfx_fill_spans_pattern_cga};
    pattern_frame(R);
    pattern_body(R);
    pattern_exit(R);
}

template <class P>
void gfx_fill_spans_with_pattern_cga() {  // 2ADC:88A4: the stipple word as a sixth argument
    using namespace cga_spans_detail;
    Here<P> R{P::Rid::gfx_fill_spans_with_pattern_cga};
    pattern_frame(R);
    R.block(2);
    cpu_regs.AX = R.arg(STIPPLE);
    R.set_ds_word(P::ds::poly_pattern, cpu_regs.AX);
    pattern_body(R);
    pattern_exit(R);
}

template <class P>
void poly_fill_circle() {  // 2ADC:40B0 (x, y, width, pattern word): 13/16 as high as wide
    using namespace cga_spans_detail;
    Here<P> R{P::Rid::poly_fill_circle};
    R.enter(FRAME);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(8);
    const uint16_t d = R.arg(SIZE);
    const int16_t h = int16_t(d - (d >> 2) + (d >> 4));
    if (h <= 0) return leave_circle(R);
    R.set_local(HEIGHT, uint16_t(h));
    const int16_t x = int16_t(R.arg(CX_)), y = int16_t(R.arg(CY_));
    const uint16_t fill = R.arg(FILL);
    if (h == 1) {
        R.block(8);
        const uint8_t row_byte = (y & 1) ? lo(fill) : hi(fill);
        const uint16_t c = uint16_t((row_byte >> (6 - 2 * (x & 3))) & 3);
        R.call_far(P::Rid::gfx_put_pixel_clipped_cga, uint16_t(x), uint16_t(y), c);
        return leave_circle(R);
    }
    R.block(12);
    const int16_t a = int16_t(h >> 1), b = int16_t(h - a);
    R.set_local(XMIN, gfx_cell<P>(R, draw_ctx::line_clip_x_min));
    R.set_local(XLAST, uint16_t(gfx_cell<P>(R, draw_ctx::line_clip_x_max) - 1));
    const int16_t xmin = int16_t(R.local(XMIN)), xlast = int16_t(R.local(XLAST));
    int16_t top = int16_t(y - a);
    if (top >= gfx_signed_cell<P>(R, draw_ctx::clip_y_max)) return leave_circle(R);
    R.block(4);
    if (int16_t(y + b) <= gfx_signed_cell<P>(R, draw_ctx::clip_y_min)) return leave_circle(R);
    R.block(8);
    const int16_t w = int16_t(b + (b >> 2));
    if (int16_t(x - w) > xlast || int16_t(x + w) < xmin) return leave_circle(R);
    R.block(3);
    if (b >= int16_t(R.ds_word(P::ds::poly_circle_table_count))) {
        // Too large for the tables: a polygon from the centre and the two half axes.
        R.block(20);
        const uint16_t pts[6] = {uint16_t(x), uint16_t(y), uint16_t(x), uint16_t(y + a), uint16_t(x + (d >> 1)),
                                 uint16_t(y)};
        for (int i = 0; i < 6; i++) R.set_local(POINTS + 2 * i, pts[i]);
        // The callee's stack lies over the tables and may reach the saved SI
        // and DI below them: they are kept and put back for the return.
        const uint16_t saved_di = R.word_at(cpu_regs.SS, cpu_regs.SP);
        const uint16_t saved_si = R.word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 2));
        cpu_regs.SP = uint16_t(cpu_regs.SP + TABLES);
        R.call_far(P::Rid::mod_draw_shape_polygon, R.local_addr(POINTS), fill);
        cpu_regs.SP = uint16_t(cpu_regs.SP - TABLES);
        R.set_word_at(cpu_regs.SS, cpu_regs.SP, saved_di);
        R.set_word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 2), saved_si);
        return leave_circle(R);
    }
    R.block(10);
    R.set_local(NEXT_BYTE, R.ds_word(uint16_t(P::ds::poly_circle_row_tables + 2 * b)));
    int16_t count = h, mirror = int16_t(2 * (h - 1));
    uint16_t i = 0;
    for (;;) {
        R.block(9);
        const uint16_t at = R.local(NEXT_BYTE);
        const int16_t hw = R.ds_byte(at);
        R.set_local(NEXT_BYTE, uint16_t(at + 1));
        const uint16_t t1 = uint16_t(R.local_addr(LEFT) + 2 * i), t2 = uint16_t(R.local_addr(RIGHT) + 2 * i);
        bool kept = false;
        int16_t l = int16_t(x - hw);
        if (l <= xlast) {
            R.block(6);
            if (l < xmin) l = xmin;
            R.set_ds_word(t1, uint16_t(l));
            R.set_ds_word(uint16_t(t1 + mirror), uint16_t(l));
            int16_t r = int16_t(x + hw);
            if (r >= xmin) {
                R.block(6);
                if (r > xlast) r = xlast;
                R.set_ds_word(t2, uint16_t(r));
                R.set_ds_word(uint16_t(t2 + mirror), uint16_t(r));
                i = uint16_t(i + 1);
                kept = true;
            }
        }
        if (!kept) {  // beside the columns: the row and its mirror leave the count
            R.block(4);
            top = int16_t(top + 1);
            count = int16_t(count - 2);
        }
        mirror = int16_t(mirror - 4);
        if (mirror < 0) {
            if (!kept) return leave_circle(R);
            break;
        }
        R.poll();
    }
    R.block(6);
    uint16_t skip = 0;
    const int16_t above = int16_t(gfx_signed_cell<P>(R, draw_ctx::clip_y_min) - top);
    if (above > 0) {
        count = int16_t(count - above);
        skip = uint16_t(2 * above);
        top = gfx_signed_cell<P>(R, draw_ctx::clip_y_min);
    }
    const int16_t below = int16_t(top + count - gfx_signed_cell<P>(R, draw_ctx::clip_y_max));
    if (below > 0) count = int16_t(count - below);
    R.set_local(TOP, uint16_t(top));
    R.set_local(COUNT, uint16_t(count));
    R.set_local(MIRROR, uint16_t(mirror));
    // No row left: no call (the span routine's domain starts at one row).
    if (count <= 0) return leave_circle(R);
    R.block(10);
    R.call_far(P::Rid::gfx_fill_spans_cga, uint16_t(R.local_addr(LEFT) + skip), uint16_t(R.local_addr(RIGHT) + skip),
               uint16_t(top), uint16_t(count), fill);
    leave_circle(R);
}
