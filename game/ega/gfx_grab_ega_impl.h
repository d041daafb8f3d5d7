// The EGA program's grab of a surface area (see gfx_grab_ega.h).
#pragma once

#include "game/common/dec_jg.h"
#include "game/common/geometry/draw_context.h"
#include "game/ega/gfx_grab_ega.h"
#include "game/ega/planar.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace gfx_grab_ega_detail {

using namespace ega_planar;

constexpr uint16_t LOCALS = 18;
constexpr int COLUMN = -2, Y = -4, WIDTH = -6, HEIGHT = -8, SOURCE = -10, STEP = -12, PASSES = -14, PASS_BYTE = -16,
              GAP = -18;
constexpr uint16_t H_WIDTH = 0, H_HEIGHT = 2, H_HOT_X = 4, H_HOT_Y = 6, H_X = 8, H_Y = 10, H_PASSES = 12, H_GAP = 15,
                   H_DATA = 16;
constexpr uint16_t BYTE_X = 0xFFF8;
constexpr uint16_t BODY = 0x80EE;  // where the three entries join

// The frame, DS:DI the bitmap: PUSH BP; MOV BP,SP; SUB SP,18; PUSH DS, SI,
// DI; MOV DI,[BP+6]; MOV DS,[BP+8]. Each entry's steps after it fill the
// bytes up to the next entry (8088, 80AC, 80D0, 80EE): the two that jump to
// the body six and the JMP, the last five running into it.
template <class P>
void open(Here<P>& R) {
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(8);
    cpu_regs.DI = R.arg(0);
    cpu_regs.DS = R.arg(1);
}

// The set-up's instructions from 80EE, in their shortest forms: the width
// and height words into the frame (4), MOV CL,3 and SAR [BP-2],CL (2); y
// loaded, tested and its JL (3); for y >= 0 its row table word (MOV BX,AX,
// SHL BX,1, the table's offset, the CS read) and the JMP over the other way
// (5), for y < 0 the IMUL by the stride, the table's offset and the ADD of
// row 0's word (3); the source's ADD and store (2), the stride's load, SUB
// and store (3), the pass byte's LEA and store (2), the gap's byte, MOV
// CL,4, SHR, MOV AH,0 and store (5), ADD DI,16, ES by PUSH DS and POP ES,
// the pass count's store, CLD (5), the plane 0 word's compare and its JNE
// (2); on the screen DS = A000h by MOV AX and MOV DS (2).
constexpr uint16_t set_up_cost(bool y_above, bool screen) { return uint16_t(9 + (y_above ? 5 : 3) + 19 + (screen ? 2 : 0)); }

// The shared body (80EE on): the rows of each pass's plane into the
// bitmap's data, the gap after every pass. The row and pass loops close by
// a decrement and a signed test: a height of 0 or less (8000h among them)
// copies one row.
template <class P>
void body(Here<P>& R) {
    // The charge looks ahead at y and the target through the peek: the
    // steps read them further on.
    const bool y_above_peek = s16(Here<P>::peek_word(cpu_regs.SS, R.local_addr(Y))) >= 0;
    R.block(set_up_cost(y_above_peek, ctx_peek(R, draw_ctx::target_segment) == SCREEN), Ip{BODY});
    const uint16_t bitmap = cpu_regs.DI, seg = cpu_regs.DS;
    R.set_local(WIDTH, R.word_at(seg, uint16_t(bitmap + H_WIDTH)));
    R.set_local(HEIGHT, R.word_at(seg, uint16_t(bitmap + H_HEIGHT)));
    R.set_local(COLUMN, uint16_t(s16(R.local(COLUMN)) >> 3));
    const int16_t y = s16(R.local(Y));
    uint16_t row_offset;
    if (y >= 0) {
        row_offset = row(R, uint16_t(y));
    } else {
        // IMUL word CS:[stride], then row 0's word added.
        const uint16_t below = uint16_t(y * s16(ctx(R, draw_ctx::row_stride)));
        row_offset = uint16_t(row(R, 0) + below);
    }
    R.set_local(SOURCE, uint16_t(row_offset + R.local(COLUMN)));
    // The stride loaded again, less the width.
    const uint16_t stride = ctx(R, draw_ctx::row_stride);
    R.set_local(STEP, uint16_t(stride - R.local(WIDTH)));
    R.set_local(PASS_BYTE, uint16_t(bitmap + H_PASSES));
    R.set_local(GAP, uint16_t(R.byte_at(seg, uint16_t(bitmap + H_GAP)) >> 4));
    cpu_regs.DI = uint16_t(bitmap + H_DATA);
    cpu_regs.ES = seg;
    R.set_local(PASSES, 4);
    cpu_regs.DF = 0;
    const bool screen = on_screen(R);
    if (screen) cpu_regs.DS = SCREEN;
    for (;;) {
        // The pass's head: MOV BX,[BP-16], the word at ES:BX, AND AX,0Fh and
        // the JZ to the pass's end.
        R.block(4);
        const uint8_t m = uint8_t(R.word_at(cpu_regs.ES, R.local(PASS_BYTE)) & 0x0F);
        if (m != 0) {
            const uint8_t p = R.byte_at(R.cs, uint16_t(P::cs::gfx_grab_plane_of_mask + m));
            uint16_t from = SCREEN;
            if (screen) {
                // MOV BX,AX; MOV AH,CS:[BX+8078h]; MOV DX,3CEh; MOV AL,4;
                // OUT; INC DX; MOV AL,AH; OUT; then SI and the row count:
                // the run ends at each write, 5 up to the first, 3 up to
                // the second, then the last two.
                R.block(5);
                R.out8(GC, GC_READ_MAP);
                R.block(3);
                R.out8(GC + 1, p);
                R.block(2);
            } else {
                // MOV BX,AX; MOV BL,CS:[BX+8078h]; SHL BX,1; the segment word
                // at CS:[BX+BF8Ch], OR AX,AX and the JZ to the pass's end.
                R.block(6);
                from = ctx(R, plane_segment(p));
                if (from != 0) R.block(3);  // MOV DS,AX, then SI and the row count
            }
            if (from != 0) {
                cpu_regs.DS = from;
                cpu_regs.SI = R.local(SOURCE);
                uint16_t rows = R.local(HEIGHT);
                for (;;) {
                    R.block(5);
                    cpu_regs.CX = R.local(WIDTH);
                    R.rep_movsb(from);
                    cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(STEP));
                    if (!dec_jg(rows)) break;
                    R.poll();
                }
            }
        }
        R.block(5);
        R.set_local(PASS_BYTE, uint16_t(R.local(PASS_BYTE) + 1));
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(GAP));
        if (!dec_jg_local(R, PASSES)) break;
        R.poll();
    }
    R.block(6);  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace gfx_grab_ega_detail

template <class P>
void gfx_save_bitmap_area_hotspot_ega() {
    using namespace gfx_grab_ega_detail;
    Here<P> R{P::Rid::gfx_save_bitmap_area_hotspot_ega};
    open(R);
    R.block(7);
    const uint16_t x = R.arg(2);
    R.set_local(COLUMN, uint16_t(x - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + H_HOT_X))));
    const uint16_t y = R.arg(3);
    R.set_local(Y, uint16_t(y - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + H_HOT_Y))));
    body(R);
}

template <class P>
void gfx_draw_bitmap_variant_a_ega() {
    using namespace gfx_grab_ega_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_a_ega};
    open(R);
    // x through AX into the header and the frame, then y (MOV AX,[BP+n];
    // MOV [DI+m],AX; MOV [BP-k],AX each) and the JMP: the 21 bytes from the
    // frame to 80D0 hold each argument's one load, not a second.
    R.block(7);
    const uint16_t x = R.arg(2);
    R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + H_X), x);
    R.set_local(COLUMN, x);
    const uint16_t y = R.arg(3);
    R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + H_Y), y);
    R.set_local(Y, y);
    body(R);
}

template <class P>
void gfx_save_bitmap_area_ega() {
    using namespace gfx_grab_ega_detail;
    Here<P> R{P::Rid::gfx_save_bitmap_area_ega};
    open(R);
    R.block(5);
    R.set_local(COLUMN, uint16_t(R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + H_X)) & BYTE_X));
    R.set_local(Y, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + H_Y)));
    body(R);
}
