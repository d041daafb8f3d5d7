// Span fills and the filled circle of the CGA program (see cga_spans.h).
// Included only by the module file that instantiates them.
#pragma once

#include "game/cga/cga_spans.h"
#include "game/common/dec_jg.h"
#include "game/common/gfx_cells.h"
#include "game/common/swap_bytes.h"
#include "game/kit/alu.h"

namespace cga_spans_detail {

constexpr int LEFT_AT = 0, RIGHT_AT = 1, FIRST_ROW = 2, ROWS = 3, PATTERN = 4, STIPPLE = 5;
constexpr int ROW_ENTRY = -2;  // the pattern spans' row-table pointer
// The plain spans' merge of one byte under a mask, with its one read and
// one write: MOV AL,ES:[DI]; MOV BL,AL; XOR AL with the pattern byte; AND
// AL with the mask; XOR AL,BL; MOV ES:[DI],AL.
constexpr uint32_t MERGE = 6;
// The pattern spans' paint of one byte: the stipple byte of DI's parity
// ANDed into the mask (MOV BX,DI; AND BX,1; AND AH,[BX+8842h]), then the
// byte merged in its one read and one write.
constexpr uint32_t PAINT = 3 + MERGE;

// The byte at ES:DI takes the pixels of mask m from the pattern byte c: one
// read and one write.
KIT_INLINE void merge(const Routine& R, uint8_t m, uint8_t c) {
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & ~m) | (c & m)));
}

// The pattern spans' paint: the pixels of M take the row's pattern byte.
inline void paint(const Routine& R, uint8_t m) { merge(R, m, lo(cpu_regs.DX)); }

// The stipple byte for the parity of DI's offset.
template <class P>
uint8_t stipple(const Routine& R) {
    return R.ds_byte(uint16_t(P::ds::pspan_row_stipple + (cpu_regs.DI & 1)));
}

// The pattern span body (88BDh on) in its frame; the stipple word in DS:7F82h.
template <class P>
void pattern_body(Here<P>& R) {
    // CLD; the row, the colour word and the index word into SI, DX and CX;
    // each stipple word: the index byte into BX (MOV, MOV BH,0), doubled,
    // the table word, its bytes exchanged and stored; the row's parity
    // tested and the jump.
    R.block(18, Ip{0x88BD});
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
    // The count is tested after each row: one of 0 or below (8000h, whose
    // decrement overflows, among them) draws the first row (no caller
    // passes one).
    for (;;) {
        R.block(10, Ip{0x890C});
        // The right x through its pointer in the frame, then the left x.
        const int16_t right = int16_t(R.ds_word(R.arg(RIGHT_AT)));
        const int16_t left = int16_t(R.ds_word(R.arg(LEFT_AT)));
        int16_t n = int16_t(right - left + 1);
        if (n > 0) {
            R.block(12);
            cpu_regs.DI = uint16_t(R.word_at(R.cs, R.local(ROW_ENTRY)) + (left >> 2));
            const uint16_t p = uint16_t(left & 3);
            n = int16_t(n - R.ds_byte(uint16_t(P::ds::pspan_first_counts + p)));
            const uint8_t lm = R.ds_byte(uint16_t(P::ds::pspan_left_masks + p));
            // Each case charges its masks, the paint and its way out:
            // the one-byte cases' JMP to the row's end, the first byte's INC.
            if (n < 0) {
                R.block(2 + PAINT + 1);  // both edge masks
                const uint8_t rm = R.ds_byte(uint16_t(P::ds::pspan_right_masks + n + 3));
                paint(R, uint8_t(lm & rm & stipple<P>(R)));
            } else if (n == 0) {
                R.block(1 + PAINT + 1);
                paint(R, uint8_t(lm & stipple<P>(R)));
            } else {
                R.block(1 + PAINT + 1);
                paint(R, uint8_t(lm & stipple<P>(R)));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                R.block(4);  // the whole bytes' count into CX and its test
                // A whole byte: the paint through its column's stipple byte
                // alone, INC DI and the LOOP.
                for (int i = n >> 2; i > 0;) {
                    R.block(PAINT + 2);
                    paint(R, stipple<P>(R));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                    if (--i > 0) R.poll();
                }
                R.block(3);  // the last byte's count and its test
                if (const int r = n & 3) {
                    R.block(2 + PAINT);  // the last byte's mask (index, load), the paint
                    const uint8_t rm = R.ds_byte(uint16_t(P::ds::pspan_right_masks - 1 + r));
                    paint(R, uint8_t(rm & stipple<P>(R)));
                }
            }
        }
        R.block(12, Ip{0x89C9});
        R.set_local(ROW_ENTRY, uint16_t(R.local(ROW_ENTRY) + 2));
        R.set_arg(LEFT_AT, uint16_t(R.arg(LEFT_AT) + 2));
        R.set_arg(RIGHT_AT, uint16_t(R.arg(RIGHT_AT) + 2));
        cpu_regs.DX = swap_bytes(cpu_regs.DX);
        exchange_stipples();
        // DEC on the count word and JG: another row while it was above 1.
        const uint16_t rows = R.arg(ROWS);
        R.set_arg(ROWS, uint16_t(rows - 1));
        if (int16_t(rows) <= 1) break;
        R.poll(Ip{0x890C});
    }
}

// One row's span from l, n > 0 pixels long, in the pattern byte c, at the
// row BX's table word gives.
template <class P>
KIT_INLINE void plain_span(Here<P>& R, int16_t l, int16_t n, uint8_t c) {
    R.block(10);
    const uint16_t p = uint16_t(l & 3);
    cpu_regs.DI = uint16_t(R.word_at(R.cs, cpu_regs.BX) + (l >> 2));
    const int16_t rest = int16_t(n - R.ds_byte(uint16_t(P::ds::span_first_counts + p)));
    const uint8_t lm = R.ds_byte(uint16_t(P::ds::span_left_masks + p));
    // Each case charges its masks, the merge and its way out: the
    // one-byte cases' jump to the row's end, the first byte's INC.
    if (rest < 0) {
        R.block(2 + MERGE + 1);  // both edge masks
        merge(R, uint8_t(lm & R.ds_byte(uint16_t(P::ds::span_right_masks + n + p - 1))), c);
    } else if (rest == 0) {
        R.block(1 + MERGE + 1);
        merge(R, lm, c);
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
    } else {
        R.block(1 + MERGE + 1);
        merge(R, lm, c);
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        // The whole bytes' count into CX (two shifts), the pattern
        // byte into AL, the repeated store; then the last byte's
        // count and its test.
        R.block(5);
        cpu_regs.CX = uint16_t(rest >> 2);
        cpu_regs.AX = c;
        R.rep_stosb();
        R.block(3);
        if (rest & 3) {
            R.block(2 + MERGE);  // the mask's index and load, the merge
            merge(R, R.ds_byte(uint16_t(P::ds::span_right_masks + (rest & 3) - 1)), c);
        }
    }
}

// No register is left for the plain fill's table pointers or its count:
// each row loads the pointers from their argument words into SI (the left
// x through the first, then the right x through the second), and the row's
// end moves them and the count on in place (ADD WORD [BP+6],2; ADD WORD
// [BP+8],2; ADD BX,2; XCHG DH,DL; DEC WORD [BP+0Ch]; JG), BX walking the
// row table. These are the rows so, from the row's head.
template <class P>
void plain_rows(Here<P>& R) {
    for (;;) {
        R.block(10);
        cpu_regs.SI = R.arg(LEFT_AT);
        const int16_t l = int16_t(R.ds_word(cpu_regs.SI));
        cpu_regs.SI = R.arg(RIGHT_AT);
        const int16_t r = int16_t(R.ds_word(cpu_regs.SI));
        const int16_t n = int16_t(r - l + 1);
        if (n > 0) plain_span(R, l, n, lo(cpu_regs.DX));
        R.block(6);
        R.set_arg(LEFT_AT, uint16_t(R.arg(LEFT_AT) + 2));
        R.set_arg(RIGHT_AT, uint16_t(R.arg(RIGHT_AT) + 2));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        cpu_regs.DX = swap_bytes(cpu_regs.DX);
        uint16_t rows = R.arg(ROWS);
        const bool more = dec_jg(rows);
        R.set_arg(ROWS, rows);
        if (!more) break;
        R.poll();
    }
}

// While nothing sees the rows, their argument words and SI are put in
// place before each tick and at the end (BX and DX move in the registers).
template <class P>
KIT_INLINE void put_rows(const Here<P>& R, uint16_t left_at, uint16_t right_at, uint16_t rows) {
    R.set_arg(LEFT_AT, left_at);
    R.set_arg(RIGHT_AT, right_at);
    R.set_arg(ROWS, rows);
    cpu_regs.SI = uint16_t(right_at - 2);  // the last row's right pointer
}

// The same rows where nothing sees them, their words in host values, so
// that a handler at the poll and the caller find the frame and registers
// as plain_rows leaves them (`rows`: the count the head tested). False
// where a tick turned on something that sees them: the rows go on by
// plain_rows from the next row's head.
template <class P>
KIT_INLINE bool plain_rows_unseen(Here<P>& R, uint16_t rows) {
    uint16_t left_at = R.arg(LEFT_AT), right_at = R.arg(RIGHT_AT);
    for (;;) {
        R.block(10);
        const int16_t l = int16_t(R.ds_word(left_at));
        const int16_t r = int16_t(R.ds_word(right_at));
        const int16_t n = int16_t(r - l + 1);
        if (n > 0) plain_span(R, l, n, lo(cpu_regs.DX));
        R.block(6);
        left_at = uint16_t(left_at + 2), right_at = uint16_t(right_at + 2);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        cpu_regs.DX = swap_bytes(cpu_regs.DX);
        if (!dec_jg(rows)) break;
        cpu_ip = R.entry;
        if (kit_count_down()) [[unlikely]] {
            put_rows(R, left_at, right_at, rows);
            if (kit_tick_was_busy()) {
                if (!kit_frame_unseen()) return false;
                left_at = R.arg(LEFT_AT), right_at = R.arg(RIGHT_AT), rows = R.arg(ROWS);
            }
        }
    }
    put_rows(R, left_at, right_at, rows);
    return true;
}

// The frame of both pattern entries: BP, a word, SI, DI. PUSH BP, MOV
// BP,SP, SUB SP,2, PUSH SI, PUSH DI: the eight bytes from 88B5h to 88BDh.
inline void pattern_frame(const Routine& R) {
    R.block(5);
    R.enter(2);
    R.push_regs(Reg::SI, Reg::DI);
}
inline void pattern_exit(const Routine& R) {  // POP DI; POP SI; MOV SP,BP; POP BP; RETF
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
    // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; CLD; the colour word into DX;
    // the row's parity tested and the jump (an even row's XCHG DH,DL); the
    // row's table entry (MOV, SHL, ADD CS:) and the segment into ES; the
    // count's test and its jump past the rows. The charge looks at the row
    // through the peek; it is read after the colour word.
    R.block(!(R.peek_word(cpu_regs.SS, R.arg_off(FIRST_ROW)) & 1) ? 15 : 14);
    cpu_regs.DF = 0;
    cpu_regs.DX = R.arg(PATTERN);
    const uint16_t y = R.arg(FIRST_ROW);
    if (!(y & 1)) cpu_regs.DX = swap_bytes(cpu_regs.DX);
    cpu_regs.BX = uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * y);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    // The count is tested for 0 before the rows, and by DEC and JG after
    // each: a count below 0 draws the first row alone.
    const uint16_t rows = R.arg(ROWS);
    if (rows != 0 && (!kit_frame_unseen() || !plain_rows_unseen(R, rows))) plain_rows(R);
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
    // MOV AX,[BP+10h]; MOV [7F82h],AX; the jump to the body at 88BDh.
    R.block(3);
    cpu_regs.AX = R.arg(STIPPLE);
    R.set_ds_word(P::ds::poly_pattern, cpu_regs.AX);
    pattern_body(R);
    pattern_exit(R);
}

