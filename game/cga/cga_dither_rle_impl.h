// Dithered run-length bitmaps of the CGA program (see cga_dither_rle.h).
// Included only by the module file that instantiates them.
#pragma once

#include <utility>

#include "game/cga/cga_dither_rle.h"
#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"

namespace cga_dither_rle_detail {

constexpr uint16_t WIDTH = 0, ANCHOR_X = 4, ANCHOR_Y = 6, POS_X = 8, POS_Y = 10, STREAM = 16;
constexpr int BITMAP = 0, ARG_X = 2, ARG_Y = 3;
constexpr int COLUMN = -2, TOP = -4, ROW_WIDTH = -6, FREE = -10, CURSOR = -12, SHIFT = -14, FIRST_SHIFT = -16,
              PHASE = -18, SAVED_SI = -20, LEFT = -22;
constexpr uint16_t LOCALS = 26;
constexpr uint16_t ODD_ROWS = 16;      // the row phase of the odd-row tables
constexpr uint16_t TABLE = 0x100;      // one dither table
constexpr uint8_t TRANSPARENT = 0xFF;  // the colour of a run that leaves its pixels
// Where a row share's loops jump back to: a coloured run's whole-byte step,
// a literal's pixel 0 handler of either row phase.
constexpr uint16_t WHOLE_BYTES = 0x5D75, EVEN_PIXEL0 = 0x5E72, ODD_PIXEL0 = 0x5F68;
// The run and literal loops' heads, where a record that goes on into the
// next row jumps back to.
constexpr uint16_t RUN_LOOP = 0x5D37, LITERAL_LOOP = 0x5E16;
// The records: a run's count and colour, then the transparent or the
// coloured run; a literal's count.
constexpr uint16_t RUN = 0x5CFB, TRANSPARENT_RUN = 0x5CCE, COLOURED_RUN = 0x5D05, LITERAL = 0x5E0F;
// A coloured run's pixel handlers (pixel 0 first, 12h bytes apart) and
// what follows its share of a row; a literal's handlers of the even-row phase
// (the odd-row ones from ODD_PIXEL0, 18h bytes apart) and what follows.
constexpr uint16_t RUN_PIXEL0 = 0x5D8E, RUN_PIXEL_STEP = 0x12, AFTER_RUN_ROW = 0x5DD9;
// Past 5DD9h's test and JNZ: a run's next row and its way out.
constexpr uint16_t RUN_NEXT_ROW = 0x5DDF, RUN_WAY_OUT = 0x5E09;
constexpr uint16_t LITERAL_PIXEL_STEP = 0x18, AFTER_LITERAL_ROW = 0x5ED3;

inline void frame(const Routine& R) {
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    const Far bitmap = R.arg_far(BITMAP);
    cpu_regs.DS = bitmap.seg, cpu_regs.SI = bitmap.off;
}
inline void leave(const Routine& R) {  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.block(6);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
inline uint16_t header(const Routine& R, uint16_t field) {
    return R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + field));
}

// The byte at ES:DI takes pixel p from v: a read and a write.
inline void pixel(const Routine& R, int p, uint8_t v) {
    const uint8_t field = uint8_t(0xC0 >> (2 * p));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & ~field) | (v & field)));
}

// The next row: ADD word [BP-12],2; XOR word [BP-18],10h; BX, DI and its
// column's ADD; the first shift's MOV and store; the width's MOV and store
// (nine), a run's XCHG of its two pairs besides (the 54 bytes from 5DD9h
// to the literal at 5E0Fh hold these with the tests and jumps around
// them), past the share's test and its JNZ: a run's at 5DDFh, a
// literal's at the entry (no room after 5ED3h fixes it).
// `more`: the instructions after it to the next jump (the test of the
// pixels left over and its way on); `at`, where it stands.
template <class P>
void next_row(Here<P>& R, bool run, uint32_t more, Ip at) {
    R.block((run ? 10 : 9) + more, at);
    R.set_local(CURSOR, uint16_t(R.local(CURSOR) + 2));
    R.set_local(PHASE, uint16_t(R.local(PHASE) ^ ODD_ROWS));
    cpu_regs.BX = R.local(CURSOR);  // the cursor read again for the row's entry
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
    R.set_local(SHIFT, R.local(FIRST_SHIFT));
    R.set_local(FREE, R.local(ROW_WIDTH));
}

// A loop head's instructions (5D37h, 5E16h): the compare with [BP-10] and
// its jump; a stretch that ends inside the row: CX, [BP-22] = 0, the SUB
// from [BP-10], the shift's load, 2n added and ANDed with 7 and its store
// (SHL, ADD, AND, MOV), and the jump to the table's; one that reaches the
// row's end: CX, the left-over's SUB and store, [BP-10] = 0, the shift's
// load; then the computed JMP (a literal's index plus the row phase first).
inline uint32_t loop_head(const Routine& R, uint16_t n, bool up_to) {
    const uint16_t free = R.local(FREE);
    const bool inside = up_to ? int16_t(n) <= int16_t(free) : int16_t(n) < int16_t(free);
    // (The way to the row's end keeps the ten it had, above its eight or nine.)
    return inside ? 12 + (up_to ? 1 : 0) : 10;
}

// How many of n pixels go into this row (CX), the rest kept for the next;
// the shift the stretch starts from. `up_to` takes n equal to the room left
// into this row (the literals), else such a stretch fills the row (the runs).
inline uint16_t stretch(const Routine& R, uint16_t n, bool up_to) {
    const uint16_t free = R.local(FREE), from = R.local(SHIFT);
    if (up_to ? int16_t(n) <= int16_t(free) : int16_t(n) < int16_t(free)) {
        cpu_regs.CX = n;
        R.set_local(LEFT, 0);
        R.set_local(FREE, uint16_t(free - n));
        R.set_local(SHIFT, uint16_t((from + 2 * n) & 7));
    } else {
        cpu_regs.CX = free;
        R.set_local(LEFT, uint16_t(n - free));
        R.set_local(FREE, 0);
    }
    return from;
}

// A coloured run of n pixels with the row pair (even, odd) and the other row's pair.
template <class P>
void coloured_run(Here<P>& R, uint16_t n, uint8_t c) {
    // SI's store, the colour as an index (two), the four pattern bytes, the
    // row phase's TEST and JZ with the pairs' two exchanges on odd rows, the
    // mode's column bit (TEST, JZ), which the set-up never sets. The
    // charge looks at the phase through the peek; its one read is the TEST.
    R.block(R.peek_word(cpu_regs.SS, R.local_addr(PHASE)) == ODD_ROWS ? 13 : 11, Ip{COLOURED_RUN});
    R.set_local(SAVED_SI, cpu_regs.SI);
    auto table = [&](int k) { return R.byte_at(cpu_regs.SS, uint16_t(P::ds::dither_tables + k * TABLE + c)); };
    uint8_t even = table(0), odd = table(1), other_even = table(2), other_odd = table(3);
    if (R.local(PHASE) == ODD_ROWS) std::swap(even, other_even), std::swap(odd, other_odd);
    for (;;) {
        R.block(loop_head(R, n, false), Ip{RUN_LOOP});
        int p = stretch(R, n, false) / 2;
        while (cpu_regs.CX != 0) {
            if (p == 0 && cpu_regs.CX >= 4) {
                // CMP CX,4 and JB, the byte's store, INC DI, SUB CX,4, JNZ.
                R.block(6, Ip{WHOLE_BYTES});
                R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((even & 0xCC) | (odd & 0x33)));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 4);
                if (cpu_regs.CX != 0) R.poll(Ip{WHOLE_BYTES});
                continue;
            }
            // MOV BL from the pair's byte, AND BL with the field, AND
            // ES:[DI] with the kept mask, OR ES:[DI],BL, DEC CX, JNZ past a
            // JMP to 5DD9h when the share ends: the 18 bytes of pixels 0 to
            // 2; pixel 3's 21 add INC DI and the JMP back to 5D75h.
            // Pixel 0 is reached from 5D75h's CMP CX,4 and JB.
            const bool last = cpu_regs.CX == 1;
            R.block((p == 3 ? 8 : last ? 7 : 6) + (p == 0 ? 2 : 0), Ip{uint16_t(RUN_PIXEL0 + RUN_PIXEL_STEP * p)});
            pixel(R, p, (p & 1) ? odd : even);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (p == 3) {
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                if (cpu_regs.CX != 0) R.poll(Ip{WHOLE_BYTES});
            }
            p = (p + 1) & 3;
        }
        // CMP word [BP-10],0 and JNZ to the way out (MOV SI,[BP-20] and
        // the JMP back to the control bytes); past the next row, CMP word
        // [BP-22],0 and JZ to it, or the count's load and the JMP back to
        // the run loop. The 54 bytes up to the literal at 5E0Fh hold these
        // only with the pairs' exchange as XCHG AX,reg (one byte): the next
        // row at 5DDFh, past the JNZ, and the way out at 5E09h, which the
        // JNZ and the JZ land on.
        R.block(2, Ip{AFTER_RUN_ROW});
        if (R.local(FREE) != 0) {
            R.block(2, Ip{RUN_WAY_OUT});
            break;
        }
        // The charge looks at the pixels left through the peek; the CMP
        // after the next row reads them, and the count's load again.
        next_row(R, true, R.peek_word(cpu_regs.SS, R.local_addr(LEFT)) != 0 ? 4 : 2, Ip{RUN_NEXT_ROW});
        std::swap(even, other_even), std::swap(odd, other_odd);
        if (R.local(LEFT) == 0) {
            R.block(2, Ip{RUN_WAY_OUT});
            break;
        }
        n = R.local(LEFT);
        R.poll(Ip{RUN_LOOP});
    }
    cpu_regs.SI = R.local(SAVED_SI);
}

// n literal colour numbers, each through its row phase's and column's table.
template <class P>
void literals(Here<P>& R, uint16_t n) {
    for (;;) {
        R.block(loop_head(R, n, true), Ip{LITERAL_LOOP});
        int p = stretch(R, n, true) / 2;
        // The computed JMP adds the row phase to the shift once for the
        // share of the row; its handlers go on through their own phase's.
        const bool odd_rows = R.local(PHASE) == ODD_ROWS;
        while (cpu_regs.CX != 0) {
            // LODSB, MOV BL,AL, the table byte, its field's AND, the byte's
            // AND and OR, DEC CX and its jump; pixel 3's INC DI besides.
            // That is the shortest form's charge; the handler's 24 bytes
            // also hold the form that loads the byte before the table byte,
            // the order taken here.
            R.block(p == 3 ? 9 : 8, Ip{uint16_t((odd_rows ? ODD_PIXEL0 : EVEN_PIXEL0) + LITERAL_PIXEL_STEP * p)});
            const uint8_t c = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            const int k = (odd_rows ? 2 : 0) + (p & 1);
            const uint8_t field = uint8_t(0xC0 >> (2 * p));
            const uint8_t old = R.byte_at(cpu_regs.ES, cpu_regs.DI);
            const uint8_t v = R.byte_at(cpu_regs.SS, uint16_t(P::ds::dither_tables + k * TABLE + c));
            R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((old & ~field) | (v & field)));
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (p == 3) {
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                if (cpu_regs.CX != 0) R.poll(Ip{odd_rows ? ODD_PIXEL0 : EVEN_PIXEL0});
            }
            p = (p + 1) & 3;
        }
        // CMP word [BP-10],0 and JNZ to the JMP back to the control bytes;
        // past the next row, CMP word [BP-22],0 and JZ to it, or the count's
        // load and the JMP back to the literal loop.
        // The JMP and the next row, past the JNZ, stand at the entry.
        R.block(2, Ip{AFTER_LITERAL_ROW});
        if (R.local(FREE) != 0) return R.block(1);
        next_row(R, false, R.peek_word(cpu_regs.SS, R.local_addr(LEFT)) == 0 ? 3 : 4, Ip{R.entry});
        if (R.local(LEFT) == 0) return;
        n = R.local(LEFT);
        R.poll(Ip{LITERAL_LOOP});
    }
}

// k pixels skipped from shift s: q = s SHR 1 + k (MOV, SHR, ADD), the
// shift from q AND 3 (MOV, AND, SHL, its store), DI + q SHR 2 (two SHRs and
// the ADD); then the JMP back to the control bytes.
inline void skip(const Routine& R, uint16_t s, uint16_t k) {
    R.block(10 + 1);
    const uint16_t q = uint16_t(s / 2 + k);
    R.set_local(SHIFT, uint16_t(2 * (q & 3)));
    cpu_regs.DI = uint16_t(cpu_regs.DI + (q >> 2));
}

// A transparent run of n pixels: only the position moves. The room left is
// lowered by SUB and raised a row at a time by ADD, each followed by JG,
// which goes by the sum's true sign (SF = OF): with a row width of 8000h or
// more a sum that wraps does not stop the row steps.
// A row passed: ADD word [BP-12],2; XOR word [BP-18],10h; the width's ADD
// and its JG out of the loop, then the JMP back to the ADD at its top. The
// pass whose sum goes above 0 leaves by the JG: four, and no jump back.
template <class P>
void transparent_run(Here<P>& R, uint16_t n) {
    R.block(2, Ip{TRANSPARENT_RUN});  // SUB [BP-10],CX; JG
    int32_t sum = int32_t(int16_t(R.local(FREE))) - n;
    uint16_t v = uint16_t(sum);
    R.set_local(FREE, v);
    if (sum > 0) return skip(R, R.local(SHIFT), n);
    for (;;) {
        // The width is the ADD's memory operand: read on each pass, after
        // the cursor's and the phase's steps.
        R.set_local(CURSOR, uint16_t(R.local(CURSOR) + 2));
        R.set_local(PHASE, uint16_t(R.local(PHASE) ^ ODD_ROWS));
        sum = int16_t(v) + int32_t(int16_t(R.local(ROW_WIDTH)));
        v = uint16_t(sum);
        R.block(sum > 0 ? 4 : 5);
        if (sum > 0) break;
        R.poll();
    }
    // The value's store; DI from the row entry (BX, the table word, the
    // column's ADD); the pixels to skip, width less the value.
    R.block(6);
    R.set_local(FREE, v);
    cpu_regs.DI = R.word_at(R.cs, R.local(CURSOR));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
    const uint16_t k = uint16_t(R.local(ROW_WIDTH) - v);  // in CX before the skip takes the shift
    skip(R, R.local(FIRST_SHIFT), k);
}

// From 5C4Fh: the set-up, then the records until the end byte.
template <class P>
void body(Here<P>& R) {
    // CLD; the width into both words (3); 2(x AND 3) loaded, ANDed,
    // shifted, stored twice (5); x SAR 2 (2); the row phase from +10 (3);
    // the row cursor (4); DI (3); ES; SI += 16; and the test whether to add
    // 8 to the phase (TEST, JZ), which never adds it.
    R.block(25, Ip{0x5C4F});
    cpu_regs.DF = 0;
    const uint16_t width = header(R, WIDTH);
    R.set_local(ROW_WIDTH, width);
    R.set_local(FREE, width);
    const uint16_t x = R.local(COLUMN);
    R.set_local(FIRST_SHIFT, uint16_t(2 * (x & 3)));
    R.set_local(SHIFT, uint16_t(2 * (x & 3)));
    R.set_local(COLUMN, uint16_t(int16_t(x) >> 2));
    R.set_local(PHASE, (header(R, POS_Y) & 1) ? ODD_ROWS : 0);
    const uint16_t top = R.local(TOP);  // y, then the row table's address added
    R.set_local(CURSOR, uint16_t(2 * top + gfx_cell<P>(R, draw_ctx::row_table)));
    cpu_regs.DI = R.word_at(R.cs, R.local(CURSOR));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.SI = uint16_t(cpu_regs.SI + STREAM);
    // A width of 0 leaves no room in any row: nothing would ever end.
    if (width == 0) return leave(R);
    for (;;) {
        // LODSB, the test and the two jumps; a literal's case lies past a
        // short jump's reach (5E0Fh), a JMP besides.
        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        R.block(b >= 0x80 ? 5 : 4, Ip{0x5CA4});
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (b == 0) break;
        if (b < 0x80) {
            R.block(5, Ip{RUN});  // the count into CX (two), LODSB, the compare with FFh and its jump
            const uint8_t c = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            if (c == TRANSPARENT) transparent_run(R, b);
            else coloured_run(R, b, c);
        } else {
            R.block(3, Ip{LITERAL});  // the count, 256 less the control byte, into CX
            literals(R, uint8_t(-b));
        }
        R.poll(Ip{0x5CA4});
    }
    leave(R);
}

// Each entry's own instructions before the body at 5C4F: the frame's six
// (PUSH BP, MOV BP,SP, SUB SP,1Ah, the three pushes), DS and SI from the
// bitmap pointer, x and y through AX (MOV, SUB, MOV each with the anchor
// subtracted, MOV, MOV each without) and the jump; the header's entry, its
// x and y through AX, falls into the body.
constexpr uint32_t ANCHORED_ENTRY = 15, AT_ENTRY = 13, HEADER_ENTRY = 12;

}  // namespace cga_dither_rle_detail

template <class P>
void gfx_draw_rle_bitmap_remapped_anchored_cga() {  // 2ADC:5BF2 (bitmap, x, y): the anchor on (x, y)
    using namespace cga_dither_rle_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_anchored_cga};
    frame(R);
    R.block(ANCHORED_ENTRY);
    const uint16_t x = R.arg(ARG_X);  // MOV AX,[BP+n], then SUB AX,[SI+m]
    R.set_local(COLUMN, uint16_t(x - header(R, ANCHOR_X)));
    const uint16_t y = R.arg(ARG_Y);
    R.set_local(TOP, uint16_t(y - header(R, ANCHOR_Y)));
    body(R);
}

template <class P>
void gfx_draw_rle_bitmap_remapped_at_cga() {  // 2ADC:5C16 (bitmap, x, y)
    using namespace cga_dither_rle_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_at_cga};
    frame(R);
    R.block(AT_ENTRY);
    R.set_local(COLUMN, R.arg(ARG_X));
    R.set_local(TOP, R.arg(ARG_Y));
    body(R);
}

template <class P>
void gfx_draw_rle_bitmap_remapped_cga() {  // 2ADC:5C34 (bitmap): at its header position
    using namespace cga_dither_rle_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_cga};
    frame(R);
    R.block(HEADER_ENTRY);
    R.set_local(COLUMN, header(R, POS_X));
    R.set_local(TOP, header(R, POS_Y));
    body(R);
}
