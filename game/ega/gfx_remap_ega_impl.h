// The EGA program's remapped run-length bitmap (see gfx_remap_ega.h).
#pragma once

#include <utility>

#include "game/common/geometry/draw_context.h"
#include "game/ega/gfx_remap_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_remap_ega_detail {

using namespace ega_planar;

constexpr uint16_t LOCALS = 0x1A;
constexpr int COLUMN = -2, Y = -4, WIDTH = -8, REST = -10, ROW_AT = -12, POS = -14, FIRST_POS = -16, PHASE = -18,
              STREAM = -20, LEFT_OVER = -22;
constexpr uint16_t H_WIDTH = 0, H_HOT_X = 4, H_HOT_Y = 6, H_X = 8, H_Y = 10, H_DATA = 16;
constexpr uint16_t PHASE_BIT = 0x10;
constexpr uint8_t TRANSPARENT = 0xFF;
constexpr uint16_t BODY = 0x82BF;         // the shared body, where the entries join
constexpr uint16_t DECODE_LOOP = 0x8325;  // the decoding loop's head, one code a pass

// An entry's own code, one block charged before its frame: the frame's
// six instructions (PUSH BP; MOV BP,SP; SUB SP,1Ah; PUSH DS, SI, DI), the
// two loads of DS:SI, the position's stores (`position`: three each with
// the hot spot subtracted, two each without) and, but for the header's
// entry, which runs on into 82BF, the jump there.
template <class P>
void open(Here<P>& R, uint32_t position, bool jumps) {
    R.block(6 + 2 + position + (jumps ? 1 : 0));
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = R.arg(1);
    cpu_regs.SI = R.arg(0);
}

// The mask of k pixels from position p inside one byte (p + k < 8), from
// the data segment's triangular table; 02h for one pixel at position 6.
template <class P>
uint8_t part_mask(const Here<P>& R, int p, int k) {
    if (p == 6) return 0x02;
    const uint16_t row_start = uint16_t(P::ds::gfx_remap_part_masks + 8 * p - p * (p - 1) / 2);
    return R.byte_at(cpu_regs.SS, uint16_t(row_start + k));
}

// A run byte's charge, split at its Bit Mask OUTs: up to the first, up to
// the second (two colours), and after the last.
struct Runs {
    uint32_t before, between, after;
};

// One byte of a run under mask m at ES:DI: one colour (BL), or two (BL on
// the even pixels, BH on the odd ones), each write after a latch read
// unless a whole one-colour byte.
template <class P>
void run_byte(Here<P>& R, uint8_t m, bool two, bool whole, Runs runs) {
    const uint8_t c0 = lo(cpu_regs.BX), c1 = hi(cpu_regs.BX);
    R.block(runs.before);
    if (!two) {
        reg(R, GC, GC_BIT_MASK, m);
        R.block(runs.after);
        if (whole) {
            cpu_write_byte(cpu_regs.ES, cpu_regs.DI, c0);
        } else {
            latch_write(cpu_regs.ES, cpu_regs.DI, c0);
        }
        return;
    }
    reg(R, GC, GC_BIT_MASK, uint8_t(m & 0xAA));
    R.block(runs.between);
    latch_write(cpu_regs.ES, cpu_regs.DI, c0);
    reg(R, GC, GC_BIT_MASK, uint8_t(m & 0x55));
    R.block(runs.after);
    latch_write(cpu_regs.ES, cpu_regs.DI, c1);
}

// A run's part of k pixels from position p; DI is left on the byte of the
// pixel after it. Charges:
// - a first byte that reaches the byte's end (p > 0): CMP CX,8-p and its
//   JB; the mask (MOV AH), OUT, the latch read and the write, twice for two
//   colours (with the AND of the mask); INC DI; SUB CX,8-p and the jump on:
//   9 for one colour, 14 for two;
// - a part that ends inside its first byte: CMP and JB, the mask from the
//   table (MOV SI,CX; MOV AH or CL), OUT, read and write (for two colours
//   the mask kept and ANDed before each of the two), the JMP out: 8, 15
//   for two colours (at p = 6 the mask 02h is a constant: 14 kept);
// - the shared code: CMP CX,8 and its JB at its head, the whole bytes (9
//   and 14 a byte, the texts' counts), JCXZ, then a last byte's mask from
//   the table, OUT, read and write: the head, the JCXZ and a last byte of
//   one colour 8 together, of two colours 15; the head and a JCXZ that
//   finds nothing left 3.
// Each byte's run ends at its OUTs: the tests, the mask's loads and the
// first OUT; the read, the write, the second mask and OUT; the rest.
template <class P>
void run_part(Here<P>& R, int k, int p) {
    const bool two = lo(cpu_regs.BX) != hi(cpu_regs.BX);
    if (p > 0) {
        if (k >= 8 - p) {
            run_byte(R, uint8_t(0xFF >> p), two, false, two ? Runs{4, 4, 6} : Runs{4, 0, 5});
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            k -= 8 - p;
            if (k == 0) return;
            R.poll();  // the first-byte step's jump back into the shared code
        } else {
            run_byte(R, part_mask(R, p, k), two, false, !two ? Runs{5, 0, 3} : p == 6 ? Runs{7, 4, 3} : Runs{7, 5, 3});
            return;
        }
    }
    const bool whole_bytes = k >= 8;
    while (k >= 8) {
        run_byte(R, 0xFF, two, true, two ? Runs{3, 5, 6} : Runs{2, 0, 7});
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        k -= 8;
        if (k >= 8) R.poll();
    }
    if (k > 0) {
        run_byte(R, part_mask(R, 0, k), two, false, two ? Runs{8, 5, 2} : Runs{6, 0, 2});
    } else if (whole_bytes) {
        R.block(3);
    }
}

// The next row: its row-table word (ADD [BP-0Ch],2), the phase flipped
// (XOR), DI from the row table and the column (MOV SI, MOV DI, ADD), the
// row's first position and all of its width (two MOVs each): 9.
template <class P>
void next_row(Here<P>& R) {
    R.block(9);
    R.set_local(ROW_AT, uint16_t(R.local(ROW_AT) + 2));
    R.set_local(PHASE, uint16_t(R.local(PHASE) ^ PHASE_BIT));
    cpu_regs.DI = R.word_at(R.cs, R.local(ROW_AT));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
    R.set_local(POS, R.local(FIRST_POS));
    R.set_local(REST, R.local(WIDTH));
}

// The part of n pixels that fits the row: k, with the rest of the row and
// the position after it, or what is left over for the next row. A part as
// long as the rest is inside the row (only a longer one leaves the rest
// over), runs and literal strings alike.
// The compare with the rest and its jump, then either arm's stores (about
// six instructions): 8 charged on both. The rest is read first, then the
// position, which the part's handler starts from: `p` takes it.
template <class P>
int split(Here<P>& R, uint16_t n, int& p) {
    R.block(8);
    const uint16_t rest = R.local(REST);
    p = R.local(POS) / 2;
    if (n <= rest) {
        R.set_local(LEFT_OVER, 0);
        R.set_local(REST, uint16_t(rest - n));
        R.set_local(POS, uint16_t(2 * ((p + n) & 7)));
        return n;
    }
    R.set_local(LEFT_OVER, uint16_t(n - rest));
    R.set_local(REST, 0);
    return rest;
}

// The shared body (82BF on).
template <class P>
void body(Here<P>& R) {
    // The width into BP-8 and BP-0Ah (3); the phase: the word at +0Ah XOR
    // BP-2, AND 1, times 10h by MOV CL,4 and SHL, stored (6); the byte column
    // by MOV CL,3 and SAR, x AND 7 doubled into BP-10h and BP-0Eh (9); the
    // stream start, CLD (3); the row pointer and the destination, ES (7);
    // the Map Mask and the Mode by MOV DX / MOV AX / OUT (6): 34 instructions
    // of the 102 bytes up to the decoding loop.
    // The run ends at each of the two word OUTs: 31 to the first, then MOV
    // DX,3CEh; MOV AX,0205h; OUT DX,AX.
    R.block(31, Ip{BODY});
    const uint16_t bitmap = cpu_regs.SI;
    const uint16_t width = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_WIDTH));
    R.set_local(WIDTH, width);
    R.set_local(REST, width);
    // MOV AX,[SI+0Ah]; XOR AX,[BP-2]: the header's y, then x.
    const uint16_t header_y = R.word_at(cpu_regs.DS, uint16_t(bitmap + H_Y));
    const uint16_t phase_x = R.local(COLUMN);
    R.set_local(PHASE, ((header_y ^ phase_x) & 1) ? PHASE_BIT : 0);
    // AX holds the phase: the column's steps load x again.
    const uint16_t x = R.local(COLUMN);
    R.set_local(COLUMN, uint16_t(s16(x) >> 3));
    R.set_local(FIRST_POS, uint16_t(2 * (x & 7)));
    R.set_local(POS, uint16_t(2 * (x & 7)));
    R.set_local(STREAM, uint16_t(bitmap + H_DATA));
    cpu_regs.SI = R.local(STREAM);
    cpu_regs.DF = 0;
    const uint16_t table = ctx(R, draw_ctx::row_table);  // the table's offset, then y
    R.set_local(ROW_AT, uint16_t(table + 2 * R.local(Y)));
    cpu_regs.DI = R.word_at(R.cs, R.local(ROW_AT));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
    cpu_regs.ES = ctx(R, draw_ctx::target_segment);
    reg(R, SEQ, SEQ_MAP_MASK, 0x0F);
    R.block(3);
    reg(R, GC, GC_MODE, WRITE_MODE_2);
    cpu_regs.DX = GC;
    for (;;) {
        R.block(3, Ip{DECODE_LOOP});
        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (b == 0) break;
        R.block(1);  // JS to the literal
        if (b < 0x80) {
            // n into CX (CBW; MOV CX,AX); LODSB; CMP AL,0FFh; JE.
            R.block(5);
            uint16_t n = b;
            const uint8_t v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            if (v == TRANSPARENT) {
                // Passed over: the position moves on, across rows if need
                // be. The rest less n loaded, stored and its JLE (4).
                R.block(4);
                int16_t left = int16_t(s16(R.local(REST)) - n);
                R.set_local(REST, uint16_t(left));
                if (left > 0) {
                    // q from the position (MOV, SHR, ADD), its low three
                    // bits doubled and stored (MOV, AND, SHL, MOV), DI by
                    // q >> 3 (MOV CL,3; SHR; ADD) and the JMP (11).
                    R.block(11);
                    const int q = R.local(POS) / 2 + n;
                    R.set_local(POS, uint16_t(2 * (q & 7)));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + (q >> 3));
                } else {
                    // Tested at its foot: the jump back, a poll, only
                    // while the rest is still 0 or below. Each row's four
                    // (ADD [BP-0Ch],2; XOR [BP-12h],10h; ADD AX,[BP-8];
                    // JLE) leave no register for the width: each row adds
                    // it from the frame.
                    for (;;) {
                        R.block(4);
                        R.set_local(ROW_AT, uint16_t(R.local(ROW_AT) + 2));
                        R.set_local(PHASE, uint16_t(R.local(PHASE) ^ PHASE_BIT));
                        left = int16_t(left + R.local(WIDTH));
                        if (left > 0) break;
                        R.poll();
                    }
                    // The rest stored; DI from the row table and the column
                    // (MOV BX, MOV DI, ADD); q from the width, the rest and
                    // the first position (MOV, SUB, MOV, SHR, ADD), its low
                    // three bits doubled and stored (MOV, AND, SHL, MOV), DI
                    // by q >> 3 (MOV CL,3; SHR; ADD) and the JMP (17). The
                    // width's MOV takes AX, so the SUB reads the rest back
                    // from the frame.
                    R.block(17);
                    R.set_local(REST, uint16_t(left));
                    cpu_regs.DI = R.word_at(R.cs, R.local(ROW_AT));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
                    uint16_t past = R.local(WIDTH);
                    past = uint16_t(past - R.local(REST));
                    const uint16_t q = uint16_t(R.local(FIRST_POS) / 2 + past);
                    R.set_local(POS, uint16_t(2 * (q & 7)));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + (q >> 3));
                }
                R.poll(Ip{DECODE_LOOP});
                continue;
            }
            // The stream position kept; BX from the value (XOR AH,AH; MOV
            // BX,AX), the two colours read and moved into BX; the phase
            // compared and its JNE (8), and XCHG BL,BH in phase 10h (9).
            // The charge looks ahead at the phase through the peek.
            R.block(Here<P>::peek_word(cpu_regs.SS, R.local_addr(PHASE)) == PHASE_BIT ? 9 : 8);
            R.set_local(STREAM, cpu_regs.SI);
            // BL the first colour (8318h + v), then BH the second (8428h + v).
            const uint8_t first = R.byte_at(cpu_regs.SS, uint16_t(P::ds::dither_table_high + v));
            cpu_regs.BX = uint16_t(R.byte_at(cpu_regs.SS, uint16_t(P::ds::dither_table_low + v)) << 8 | first);
            if (R.local(PHASE) == PHASE_BIT) cpu_regs.BX = uint16_t(cpu_regs.BX << 8 | cpu_regs.BX >> 8);
            for (;;) {
                int p = 0;
                const int k = split(R, n, p);
                // The handler's index from 2p, 10h more for two colours (the
                // compare of BL with BH and its jump), and the jump through
                // the table.
                R.block(lo(cpu_regs.BX) != hi(cpu_regs.BX) ? 5 : 4);
                run_part(R, k, p);
                R.block(2);  // the rest tested
                if (R.local(REST) != 0) break;
                next_row(R);
                cpu_regs.BX = uint16_t(cpu_regs.BX << 8 | cpu_regs.BX >> 8);
                R.block(3);  // XCHG BL,BH; MOV CX,[BP-16h]; JCXZ
                n = R.local(LEFT_OVER);
                if (n == 0) break;
                R.block(1);  // the JMP back to the split
                R.poll();
            }
            R.block(2);  // the stream position back, the jump to the loop's head
            cpu_regs.SI = R.local(STREAM);
        } else {
            R.block(3);  // n = 256 - b into CX: MOV CL,AL; XOR CH,CH; NEG CL
            uint16_t n = uint16_t(256 - b);
            for (;;) {
                int p = 0;
                const int k = split(R, n, p);
                R.block(3);  // the index 2p plus the phase's 10h, the jump through the table
                const int f = R.local(PHASE) / PHASE_BIT;
                // The unrolled steps: 9 a pixel, 10 at position 7, 11 when
                // the loop then wraps to position 0 (a poll point).
                for (int i = 0; i < k; i++) {
                    const bool wraps = p == 7 && i + 1 < k;
                    // The run ends at the Bit Mask's OUT: LODSB, the mask and
                    // the OUT (3); then the read, the colour, the write and
                    // the count's test, with INC DI at position 7 and the
                    // JMP of the wrap.
                    R.block(3);
                    const uint8_t v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                    reg(R, GC, GC_BIT_MASK, uint8_t(0x80 >> p));
                    R.block(p != 7 ? 6 : wraps ? 8 : 7);
                    // The destination's read (the latches), then the colour.
                    const uint16_t table = ((p + f) & 1) ? P::ds::dither_table_low : P::ds::dither_table_high;
                    latch_move(cpu_regs.ES, cpu_regs.DI, cpu_regs.SS, uint16_t(table + v));
                    if (p == 7) {
                        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        p = 0;
                    } else {
                        p++;
                    }
                    if (wraps) R.poll();
                }
                R.block(2);  // the rest tested
                if (R.local(REST) != 0) break;
                next_row(R);
                R.block(2);  // MOV CX,[BP-16h]; JCXZ
                n = R.local(LEFT_OVER);
                if (n == 0) break;
                R.block(1);  // the JMP back to the split
                R.poll();  // the string goes on in the next row
            }
            R.block(1);  // the jump to the loop's head
        }
        R.poll(Ip{DECODE_LOOP});
    }
    // Code 00h: MOV AX,0FF08h; OUT DX,AX; MOV AX,0005h; OUT DX,AX, then
    // POP DI, SI, DS; MOV SP,BP; POP BP; RETF.
    // The run ends at each OUT: 2, 2, then the six of the way out.
    R.block(2);
    reg(R, GC, GC_BIT_MASK, 0xFF);
    R.block(2);
    reg(R, GC, GC_MODE, 0);
    R.block(6);
    cpu_regs.AX = 0x0005;
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace gfx_remap_ega_detail

template <class P>
void gfx_draw_rle_bitmap_remapped_anchored_ega() {
    using namespace gfx_remap_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_anchored_ega};
    open(R, 6, true);
    const uint16_t x = R.arg(2);
    R.set_local(COLUMN, uint16_t(x - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HOT_X))));
    const uint16_t y = R.arg(3);
    R.set_local(Y, uint16_t(y - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_HOT_Y))));
    body(R);
}

template <class P>
void gfx_draw_rle_bitmap_remapped_at_ega() {
    using namespace gfx_remap_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_at_ega};
    open(R, 4, true);
    R.set_local(COLUMN, R.arg(2));
    R.set_local(Y, R.arg(3));
    body(R);
}

template <class P>
void gfx_draw_rle_bitmap_remapped_ega() {
    using namespace gfx_remap_ega_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_ega};
    open(R, 4, false);
    R.set_local(COLUMN, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_X)));
    R.set_local(Y, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + H_Y)));
    body(R);
}

// The 46 bytes from B5F0 to B61E hold the frame, the map's offset and
// segment loaded apart, CLD, BX and CX set (8 instructions, 16 bytes with
// XOR BX,BX), a pass of 12 (the byte's load, MOV AH,AL and four shifts, the
// AND, the two stores, the steps of SI and BX and the count's loop: 27
// bytes) and the exit's three: the pass's head stands at B600, the exit
// its last LOOP falls into at B61B.
template <class P>
void gfx_set_dither_tables_ega() {
    Here<P> R{P::Rid::gfx_set_dither_tables_ega};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(8);
    cpu_regs.SI = R.arg(0);
    cpu_regs.ES = R.arg(1);
    cpu_regs.DF = 0;
    cpu_regs.BX = 0;
    cpu_regs.CX = 256;
    constexpr Ip PASS{0xB600}, EXIT{0xB61B};
    for (;;) {
        R.block(12, PASS);
        const uint8_t b = R.byte_at(cpu_regs.ES, cpu_regs.SI);
        cpu_regs.AX = uint16_t((b >> 4) << 8 | (b & 0x0F));
        R.set_ds_byte(uint16_t(P::ds::dither_table_high + cpu_regs.BX), hi(cpu_regs.AX));
        R.set_ds_byte(uint16_t(P::ds::dither_table_low + cpu_regs.BX), lo(cpu_regs.AX));
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(PASS);
    }
    R.block(3, EXIT);  // POP SI; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}
