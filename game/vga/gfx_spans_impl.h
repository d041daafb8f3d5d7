// The polygon span fill (see gfx_spans.h). Included only by the module file
// that instantiates it.
#pragma once

#include "game/common/dec_jg.h"
#include "game/common/gfx_cells.h"
#include "game/vga/gfx_spans.h"

namespace gfx_spans_detail {

constexpr int LEFT = 0, RIGHT = 1, FIRST_ROW = 2, COUNT = 3, COLOUR = 4, PATTERN = 5;
constexpr int16_t WORD_STORES_FROM = 32;  // narrower spans go byte by byte

inline void leave_spans(const Routine& R, uint32_t charge, Ip at) {
    R.block(charge, at);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// Swaps the two bytes of the pattern word: the other row's mask comes low.
template <class P>
void swap_pattern(const Routine& R) {
    uint16_t p = R.ds_word(P::ds::poly_pattern);
    R.set_ds_word(P::ds::poly_pattern, uint16_t((p << 8) | (p >> 8)));
}

// The pattern body from its parity test (2AFC:7467) on. The 7462 entry's
// frame and the test are one block; the word entry's store of its pattern
// ends its own, and the test follows.
template <class P>
void pattern_body(Here<P>& R, bool after_store) {
    if (after_store) R.block(4, Ip{0x7467});
    cpu_regs.DF = 0;
    uint16_t first = R.arg(FIRST_ROW);
    if (!(first & 1)) {
        R.block(3, Ip{0x7471});
        swap_pattern<P>(R);
    }
    R.block(6, Ip{0x7479});
    uint16_t row = uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * first);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    set_lo(cpu_regs.AX, R.arg_byte(COLOUR));  // the store byte: the colour's low byte alone
    uint16_t left_at = R.arg(LEFT), right_at = R.arg(RIGHT);
    int16_t count = int16_t(R.arg(COUNT));
    for (;;) {
        R.block(12, Ip{0x748C});
        uint16_t left = R.ds_word(left_at), right = R.ds_word(right_at);
        uint8_t mask = R.ds_byte(P::ds::poly_pattern);  // the low byte alone, into AH
        unsigned turn = left & 7;
        mask = uint8_t((mask << turn) | (mask >> ((8 - turn) & 7)));
        int16_t width = int16_t(right - left + 1);
        if (width > 0) {
            R.block(2, Ip{0x74A8});
            cpu_regs.DI = uint16_t(R.word_at(R.cs, row) + left);
            cpu_regs.CX = uint16_t(width);
            for (;;) {
                R.block(2, Ip{0x74AD});
                bool bit = mask & 0x80;
                mask = uint8_t((mask << 1) | (mask >> 7));
                R.block(2, bit ? Ip{0x74B1} : Ip{0x74D2});
                if (bit) R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) {
                    if (!bit) {
                        R.block(1, Ip{0x74D5});
                        R.poll(Ip{0x74B4});
                    }
                    break;
                }
                R.poll(Ip{0x74AD});
            }
        }
        R.block(8, Ip{0x74B4});
        left_at = uint16_t(left_at + 2), right_at = uint16_t(right_at + 2), row = uint16_t(row + 2);
        swap_pattern<P>(R);
        // DEC and JG: another row while the count was above 1, so a count
        // of 0 or below (8000h among them) paints one row.
        const int16_t was = count;
        count = int16_t(uint16_t(was) - 1);
        if (was <= 1) break;
        R.poll(Ip{0x748C});
    }
    leave_spans(R, 4, Ip{0x74CE});
}

// One row's span, from 740D on: DI from the row's word and the left x, CX
// already holding the width. `row_end` is the word paths' jump back to the
// row end (741A), a poll point.
template <class P, class RowEnd>
KIT_INLINE void plain_span(Here<P>& R, uint16_t row_word, uint16_t left, int16_t width, RowEnd&& row_end) {
    R.block(4, Ip{0x740D});
    cpu_regs.DI = uint16_t(R.word_at(R.cs, row_word) + left);
    if (width < WORD_STORES_FROM) {
        R.block(1, Ip{0x7418});
        R.rep_stosb();
        return;
    }
    // Aligned word stores; the first and last bytes keep the span exact.
    R.block(2, Ip{0x7430});
    bool odd_start = cpu_regs.DI & 1;
    R.block(2, odd_start ? Ip{0x7443} : Ip{0x7436});
    if (odd_start) {
        R.stosb();
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
    }
    bool last_byte = cpu_regs.CX & 1;
    if (odd_start)
        R.block(last_byte ? 5 : 3, last_byte ? Ip{0x7447} : Ip{0x744E});
    else
        R.block(last_byte ? 3 : 2, last_byte ? Ip{0x743E} : Ip{0x743A});
    cpu_regs.CX = uint16_t(cpu_regs.CX >> 1);
    R.rep_stosw();
    if (last_byte) R.stosb();
    row_end();
}

// No register is left for the plain fill's table pointers or its count: each
// row loads the pointers from their argument words (into SI, the left x into
// DX, the width into CX) and moves them and the count on in place (ADD WORD
// [BP+6],2; ADD WORD [BP+8],2; ADD BX,2; DEC WORD [BP+12]; JG), BX walking
// the row table. These are the rows so, from 73FE or from a row's end.
template <class P>
void plain_rows(Here<P>& R, uint16_t bx, bool at_row_end) {
    cpu_regs.BX = bx;
    for (;;) {
        if (!at_row_end) {
            R.block(7, Ip{0x73FE});
            cpu_regs.SI = R.arg(LEFT);
            const uint16_t left = R.ds_word(cpu_regs.SI);
            cpu_regs.DX = left;
            cpu_regs.SI = R.arg(RIGHT);
            const int16_t width = int16_t(R.ds_word(cpu_regs.SI) - left + 1);
            cpu_regs.CX = uint16_t(width);
            if (width > 0) plain_span(R, cpu_regs.BX, left, width, [&R] { R.poll(Ip{0x741A}); });
        }
        at_row_end = false;
        R.block(5, Ip{0x741A});
        R.set_arg(LEFT, uint16_t(R.arg(LEFT) + 2));
        R.set_arg(RIGHT, uint16_t(R.arg(RIGHT) + 2));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        // DEC and JG: another row while the count was above 1.
        const uint16_t was = R.arg(COUNT);
        R.set_arg(COUNT, uint16_t(was - 1));
        if (int16_t(was) <= 1) break;
        R.poll(Ip{0x73FE});
    }
}

// While nothing sees the rows, their argument words, SI, DX and BX are put
// in place before each tick and at the end.
template <class P>
KIT_INLINE void put_rows(const Here<P>& R, uint16_t left_at, uint16_t right_at, uint16_t count, uint16_t si,
                         uint16_t dx, uint16_t bx) {
    R.set_arg(LEFT, left_at);
    R.set_arg(RIGHT, right_at);
    R.set_arg(COUNT, count);
    cpu_regs.SI = si, cpu_regs.DX = dx, cpu_regs.BX = bx;
}

// After a tick: nothing was done (the words stand), something was (they are
// taken back from the frame and BX), or something now sees the rows.
enum class RowsTick { QUIET, BUSY, SEEN };

template <class P>
KIT_INLINE RowsTick rows_tick(const Here<P>& R, uint16_t left_at, uint16_t right_at, uint16_t count, uint16_t si,
                              uint16_t dx, uint16_t bx) {
    put_rows(R, left_at, right_at, count, si, dx, bx);
    if (!kit_tick_was_busy()) return RowsTick::QUIET;
    return kit_frame_unseen() ? RowsTick::BUSY : RowsTick::SEEN;
}

// The same rows where nothing sees them, their words in host values, so
// that a handler at a poll and the caller find them as plain_rows leaves
// them. False where a tick turned on something that sees them: the rows go
// on by plain_rows from where they stand (`at_row_end`: at 741A, else at
// 73FE).
template <class P>
KIT_INLINE bool plain_rows_unseen(Here<P>& R, uint16_t& bx, bool& at_row_end) {
    uint16_t left_at = R.arg(LEFT), right_at = R.arg(RIGHT), count = R.arg(COUNT), left;
    RowsTick t = RowsTick::QUIET;
    const auto tick = [&](uint16_t si) {
        t = rows_tick(R, left_at, right_at, count, si, left, bx);
        if (t == RowsTick::BUSY) [[unlikely]]
            left_at = R.arg(LEFT), right_at = R.arg(RIGHT), count = R.arg(COUNT), bx = cpu_regs.BX;
    };
    for (;;) {
        R.block(7, Ip{0x73FE});
        left = R.ds_word(left_at);
        const int16_t width = int16_t(R.ds_word(right_at) - left + 1);
        cpu_regs.CX = uint16_t(width);
        if (width > 0) {
            plain_span(R, bx, left, width, [&] {
                cpu_ip = 0x741A;
                if (kit_count_down()) [[unlikely]]
                    tick(right_at);
            });
            if (t == RowsTick::SEEN) [[unlikely]]
                return at_row_end = true, false;
        }
        R.block(5, Ip{0x741A});
        left_at = uint16_t(left_at + 2), right_at = uint16_t(right_at + 2), bx = uint16_t(bx + 2);
        if (!dec_jg(count)) break;
        cpu_ip = 0x73FE;
        if (kit_count_down()) [[unlikely]] {
            tick(uint16_t(right_at - 2));
            if (t == RowsTick::SEEN) [[unlikely]]
                return at_row_end = false, false;
        }
    }
    put_rows(R, left_at, right_at, count, uint16_t(right_at - 2), left, bx);
    return true;
}

}  // namespace gfx_spans_detail

template <class P>
void gfx_fill_spans() {  // 2AFC:73DA
    using namespace gfx_spans_detail;
    Here<P> R{P::Rid::gfx_fill_spans};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7, Ip{0x73DA});
    if (int16_t(R.arg(COUNT)) <= 0) return leave_spans(R, 5, Ip{0x742A});
    R.block(8, Ip{0x73E8});
    cpu_regs.DF = 0;
    uint16_t bx = gfx_cell<P>(R, draw_ctx::row_table);  // the row table, then 2 x the first row added
    bx = uint16_t(bx + 2 * R.arg(FIRST_ROW));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.AX = gfx_double(R.arg(COLOUR));
    bool at_row_end = false;
    if (!kit_frame_unseen() || !plain_rows_unseen(R, bx, at_row_end)) plain_rows(R, bx, at_row_end);
    leave_spans(R, 5, Ip{0x742A});
}

template <class P>
void gfx_fill_spans_pattern_word() {  // 2AFC:7454
    using namespace gfx_spans_detail;
    Here<P> R{P::Rid::gfx_fill_spans_pattern_word};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7, Ip{0x7454});
    R.set_ds_word(P::ds::poly_pattern, R.arg(PATTERN));
    pattern_body(R, true);
}

template <class P>
void gfx_fill_spans_pattern() {  // 2AFC:7462
    Here<P> R{P::Rid::gfx_fill_spans_pattern};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(8, Ip{0x7462});
    gfx_spans_detail::pattern_body(R, false);
}
