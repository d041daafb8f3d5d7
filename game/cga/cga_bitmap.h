// What the CGA program's bitmap routines share: the BitmapHeader words
// they read, the frame of the clipped bodies (its locals below the three
// saved registers) and their clip to the current window, whole rows and
// whole byte columns.
#pragma once

#include <cstdint>

#include "game/common/gfx_cells.h"
#include "game/kit/alu.h"

namespace cga_bitmap {

// The BitmapHeader words these routines read.
constexpr uint16_t WIDTH = 0, HEIGHT = 2, ANCHOR_X = 4, ANCHOR_Y = 6, POS_X = 8, POS_Y = 10, PIXELS = 16;
// Arguments and the clipped frame's locals (below the three saved registers).
constexpr int BITMAP = 0, ARG_X = 2, ARG_Y = 3;
constexpr int COLUMN = -8, TOP = -0x0A, COUNT = -0x0C, SKIP = -0x0E, ROWS = -0x10, SOURCE = -0x12, EDGES = -0x14,
              SHIFT = -0x16;
constexpr uint16_t LOCALS = 0x10;  // the clipped bodies' locals
constexpr uint8_t LEFT_INSIDE = 2, SPILL_INSIDE = 1;

inline uint16_t header(const Routine& R, uint16_t field) {
    return R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + field));
}

// Where a body's clip code lies: its start, the cut top's code, the column
// clip's start (the frame stores of the rows found are its first
// instructions), the cut right's and the cut left's code. The count's
// stores, where the right edge's test and the cut right jump, and the cut
// left's count past its narrowing stand on the entry: the 60 bytes from the
// cut left to the row stage hold them as listed below, or with XCHG AX,CX
// for the count and skip and ES loaded through AX, a byte apart.
struct ClipAt {
    uint16_t body, top_cut, columns, right_cut, left_cut;
};

// The clip of the clipped bodies; false when nothing is left. Leaves the frame's
// locals set and DS:SI at the bitmap. The bodies' exit lies just after the
// bottom test of an uncut top, which runs on into it; every later test that
// finds nothing jumps back to it (`behind`), a poll point.
//
// Each body's places fix each stretch's instructions by their bytes (the
// copy's, the AND's and the OR's bodies have the same bytes from their
// starts, and each reports the same places from its own): the 31
// bytes from the start to the exit hold MOV BX,[BP-0Ah], MOV CX,[SI+2],
// LEA DX,[SI+10h], MOV AX,BX, CMP AX,CS:[y min], JL to the cut top, then
// ADD AX,CX, SUB AX,CS:[y max], JLE to the columns, SUB CX,AX and JG to
// them; the cut top's 33 MOV BX,CS:[y min], ADD AX,CX, SUB AX,BX, JLE back
// to the exit, XCHG AX,CX, SUB AX,CX, MUL byte [SI], ADD DX,AX, MOV AX,BX,
// ADD AX,CX, SUB AX,CS:[y max], JLE to the columns, SUB CX,AX and JLE back
// to the exit; the columns' 50 the four stores, MOV CX,[SI], XOR DX,DX, MOV
// BX,[BP-8], MOV AX,BX, AND AX,3, MOV [BP-16h],AX, SAR BX,1 twice, MOV
// AX,BX, CMP AX,CS:[x min], JL to the cut left, ADD AX,CX, SUB AX,CS:[x
// max] and JL to the stores of the count; the cut right's 13 MOV byte
// [BP-14h],2, SUB CX,AX, JLE back to the exit, MOV DX,AX and JMP to them;
// the cut left's 60 up to the rows MOV BX,CS:[x min], ADD AX,CX, SUB AX,BX,
// JL back to the exit, MOV DX,CX, SUB DX,AX, ADD [BP-12h],DX, MOV byte
// [BP-14h],1, MOV DX,CS:[x max], SUB DX,BX, CMP AX,DX, JL past MOV AX,DX
// and MOV byte [BP-14h],0, then MOV DX,CX, SUB DX,AX and MOV CX,AX; and
// the count's MOV [BP-0Ch],CX, MOV [BP-0Eh],DX, MOV [BP-8],BX, CLD and MOV
// ES,CS:[86DAh].
template <class P>
bool clip(const Routine& R, bool& behind, const ClipAt& at) {
    behind = true;
    R.block(6, Ip{at.body});
    // Each word is read where its instruction stands: y and the height, a
    // clip cell at each compare or MOV that names it (a cut's minimum again
    // in its MOV BX), the width's low byte in the cut top's MUL, the width
    // word after the rows' stores, then x.
    uint16_t y = R.local(TOP);
    uint16_t rows = header(R, HEIGHT);
    uint16_t source = uint16_t(cpu_regs.SI + PIXELS);
    const bool top_cut = int16_t(y) < int16_t(gfx_cell<P>(R, draw_ctx::clip_y_min));
    if (top_cut) {
        R.block(4, Ip{at.top_cut});
        const uint16_t y_min = gfx_cell<P>(R, draw_ctx::clip_y_min);
        // SUB AX,BX; JLE: the difference's true sign.
        const uint16_t visible = uint16_t(y + rows - y_min);
        if (gfx_jle(uint16_t(y + rows), y_min)) return false;
        R.block(8);
        const uint16_t skipped = uint16_t(rows - visible);
        source = uint16_t(source + uint16_t(lo(skipped) * R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI + WIDTH))));
        y = y_min, rows = visible;
    } else {
        R.block(3);
    }
    const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
    const uint16_t over = uint16_t(y + rows - y_max);
    if (!gfx_jle(uint16_t(y + rows), y_max)) {
        R.block(2);
        const uint16_t left = rows;
        rows = uint16_t(rows - over);
        if (gfx_jle(left, over)) {
            behind = top_cut;
            return false;
        }
    }
    // The rows found go into the frame before the columns are clipped: four
    // stores, then the column clip's first eleven instructions.
    R.block(15, Ip{at.columns});
    R.set_local(SOURCE, source);
    R.set_local(ROWS, rows);
    R.set_local(TOP, y);
    R.set_local_byte(EDGES, LEFT_INSIDE | SPILL_INSIDE);
    const uint16_t width = header(R, WIDTH);
    const uint16_t x = R.local(COLUMN);
    R.set_local(SHIFT, uint16_t(x & 3));
    uint16_t column = uint16_t(int16_t(x) >> 2), count = width, skip = 0;
    if (int16_t(column) < int16_t(gfx_cell<P>(R, draw_ctx::clip_x_min))) {
        R.block(4, Ip{at.left_cut});
        const uint16_t x_min = gfx_cell<P>(R, draw_ctx::clip_x_min);
        uint16_t visible = uint16_t(column + width - x_min);
        if (int16_t(uint16_t(column + width)) < int16_t(x_min)) return false;
        R.block(8);
        // ADD [BP-12h],DX: the first source byte read and moved on.
        source = uint16_t(R.local(SOURCE) + width - visible);
        R.set_local(SOURCE, source);
        R.set_local_byte(EDGES, SPILL_INSIDE);
        column = x_min;
        const uint16_t window = uint16_t(gfx_cell<P>(R, draw_ctx::clip_x_max) - x_min);
        if (!(int16_t(visible) < int16_t(window))) {
            R.block(2);
            visible = window;
            R.set_local_byte(EDGES, 0);
        }
        R.block(3);
        count = visible;
        skip = uint16_t(width - visible);
    } else {
        R.block(3);
        const uint16_t x_max = gfx_cell<P>(R, draw_ctx::clip_x_max);
        const uint16_t e = uint16_t(column + width - x_max);
        if (!(int16_t(uint16_t(column + width)) < int16_t(x_max))) {
            R.block(3, Ip{at.right_cut});
            R.set_local_byte(EDGES, LEFT_INSIDE);
            count = uint16_t(width - e);
            if (gfx_jle(width, e)) return false;
            R.block(2);
            skip = e;
        }
    }
    R.block(5);
    R.set_local(COUNT, count);
    R.set_local(SKIP, skip);
    R.set_local(COLUMN, column);
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    return true;
}

// The cut left's carry-in at b = 2p bits: DH from the byte at [SI-1]
// shifted left by 8 - b. For two pixels MOV CL,4 takes CL for the shift,
// so the count is loaded again from the frame before its test.
inline void left_cut_carry_in(const Routine& R, int p, int b) {
    set_hi(cpu_regs.DX, uint8_t(R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI - 1)) << (8 - b)));
    if (p == 2) cpu_regs.CX = R.local(COUNT);
}

}  // namespace cga_bitmap
