// The polygon span fill (see gfx_spans.h). Included only by the module file
// that instantiates it.
#pragma once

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
        uint8_t mask = uint8_t(R.ds_word(P::ds::poly_pattern));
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

}  // namespace gfx_spans_detail

template <class P>
void gfx_fill_spans() {  // 2AFC:73DA
    using namespace gfx_spans_detail;
    Here<P> R{P::Rid::gfx_fill_spans};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(7, Ip{0x73DA});
    int16_t count = int16_t(R.arg(COUNT));
    if (count <= 0) return leave_spans(R, 5, Ip{0x742A});
    R.block(8, Ip{0x73E8});
    cpu_regs.DF = 0;
    const uint16_t table = gfx_cell<P>(R, draw_ctx::row_table);  // the row table, then 2 x the first row added
    uint16_t row = uint16_t(table + 2 * R.arg(FIRST_ROW));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.AX = gfx_double(R.arg(COLOUR));
    uint16_t left_at = R.arg(LEFT), right_at = R.arg(RIGHT);
    for (;;) {
        R.block(7, Ip{0x73FE});
        uint16_t left = R.ds_word(left_at), right = R.ds_word(right_at);
        int16_t width = int16_t(right - left + 1);
        if (width > 0) {
            R.block(4, Ip{0x740D});
            cpu_regs.DI = uint16_t(R.word_at(R.cs, row) + left);
            cpu_regs.CX = uint16_t(width);
            if (width < WORD_STORES_FROM) {
                R.block(1, Ip{0x7418});
                R.rep_stosb();
            } else {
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
                R.poll(Ip{0x741A});
            }
        }
        R.block(5, Ip{0x741A});
        left_at = uint16_t(left_at + 2), right_at = uint16_t(right_at + 2), row = uint16_t(row + 2);
        count = int16_t(count - 1);
        if (count <= 0) break;
        R.poll(Ip{0x73FE});
    }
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
