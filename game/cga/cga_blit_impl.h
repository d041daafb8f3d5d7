// Bitmap blits of the CGA program (see cga_blit.h). Included only by the
// module file that instantiates them.
#pragma once

#include "game/cga/cga_bitmap.h"
#include "game/cga/cga_blit.h"
#include "game/common/dec_jg.h"
#include "game/common/gfx_cells.h"
#include "game/common/held_steps.h"
#include "game/common/picture_rows.h"
#include "game/kit/alu.h"

namespace cga_blit_detail {

using namespace cga_bitmap;

// Keep masks by shift in pixels: the destination's leftmost p pixels, its
// rightmost 4 - p.
constexpr uint8_t LEFT_KEPT[4] = {0, 0xC0, 0xF0, 0xFC}, RIGHT_KEPT[4] = {0, 0x3F, 0x0F, 0x03};

// The frame of every entry: BP, DS, SI, DI, then `locals` bytes; DS:SI from
// the bitmap pointer, its offset word first (MOV SI,[BP+6]; MOV DS,[BP+8])
// or, where the entry loads DS first, its segment word.
inline void frame(const Routine& R, uint16_t locals, bool segment_first = false) {
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - locals);
    if (segment_first) {
        cpu_regs.DS = R.arg(BITMAP + 1);
        cpu_regs.SI = R.arg(BITMAP);
        return;
    }
    const Far bitmap = R.arg_far(BITMAP);
    cpu_regs.DS = bitmap.seg, cpu_regs.SI = bitmap.off;
}
inline void leave(const Routine& R, uint16_t locals, Ip at) { held_steps::drop_ds_tail(R, locals, at); }

// A source byte shifted right by b bits into AL with the carry in DH, its
// low bits moved up into AH and on into DH as the next carry.
inline uint8_t shift_in(uint8_t src, int b) {
    cpu_regs.AX = uint16_t(uint8_t(src << (8 - b)) << 8 | uint8_t((src >> b) | hi(cpu_regs.DX)));
    set_hi(cpu_regs.DX, hi(cpu_regs.AX));
    return lo(cpu_regs.AX);
}

// The source byte at DS:SI shifted in; SI advances.
inline uint8_t shifted(const Routine& R, int b) {
    const uint8_t src = R.byte_at(cpu_regs.DS, cpu_regs.SI);
    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    return shift_in(src, b);
}

// ---- The clipped copy (its body from 4CB1h on; its rows from 4D74h).

constexpr uint16_t CLIPPED_EXIT = 0x4CD0;

// The clipped body's ways out from past its exit: jumps back to it, poll points.
inline void leave_clipped_from_behind(const Routine& R) {
    R.poll(Ip{CLIPPED_EXIT});
    leave(R, LOCALS, Ip{CLIPPED_EXIT});
}
// From the row stage, past the reach of a conditional jump: a JMP.
inline void leave_clipped_from_rows(const Routine& R) {
    R.block(1);
    leave_clipped_from_behind(R);
}

// A shifted byte of the unclipped copy's rows and of the clipped copy's:
// LODSB, MOV AH,0, the shift's rotation of AX (two RORs for one pixel,
// four for two, two ROLs and XCHG AH,AL for three), OR AL,DH, MOV DH,AH,
// STOSB and LOOP.
constexpr uint32_t COPY_BYTE[4] = {0, 8, 10, 9};

// The clipped copy's shifted rows: a row's MOV DI,CS:[BX], ADD DI,[BP-8],
// MOV CX,[BP-0Ch], TEST DL,2 and JZ to the cut left, with the one-pixel
// rows' MOV DH,ES:[DI] before the test; with the left edge inside, the
// others' MOV DH,ES:[DI], every shift's AND DH,imm and the JMP over the cut
// left; cut at the left, DH from the byte before the first as the AND's and
// OR's bodies take it (MOV DH,[SI-1], AND DH,03h, ROR DH,1 twice, OR CX,CX
// and JZ; MOV DH,[SI-1], AND DH,0Fh, MOV CL,4, SHL DH,CL, MOV CX,[BP-0Ch]
// and JCXZ; MOV DH,[SI-1], SHL DH,1 twice, OR CX,CX and JZ); the spill
// byte's TEST DL,1 and JZ, and inside MOV AL,ES:[DI], AND AL,imm, OR AL,DH
// and STOSB; the row step's ADD SI,[BP-0Eh], INC BX twice, DEC word
// [BP-10h] and JG, and at the end the JMP back to the exit. With the
// aligned code (MOV DX,[BP-10h], CMP word [BP-0Ch],0, JNZ over the JMP to
// the exit; the rows' MOV DI, ADD DI, MOV CX, REP MOVSB, ADD SI, INC BX
// twice, DEC DX, JG; the JMP) these fill the 275 bytes from the table's end
// at 4D93h to the next routine at 4EA6h.
constexpr uint32_t CLIPPED_ROW_HEAD[4] = {0, 6, 5, 5}, CLIPPED_LEFT_INSIDE[4] = {0, 2, 3, 3},
                   CLIPPED_LEFT_CUT[4] = {0, 6, 6, 5};
constexpr uint32_t CLIPPED_SPILL_TEST = 2, CLIPPED_SPILL = 4, CLIPPED_ROW_STEP = 5;

template <class P>
void clipped_rows(Here<P>& R) {
    // The 18 bytes from 4D74h to the computed jump at 4D86h: MOV BX,[BP-0Ah],
    // SHL BX,1, ADD BX,CS:[86E2h], MOV SI,[BP-12h], MOV DI,[BP-16h] and SHL
    // DI,1; then the jump.
    R.block(7, Ip{0x4D74});
    cpu_regs.BX = uint16_t(2 * R.local(TOP));
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.SI = R.local(SOURCE);
    cpu_regs.DI = uint16_t(2 * R.local(SHIFT));
    const uint16_t index = cpu_regs.DI;
    if (index == 0) {
        // MOV DX,[BP-10h], CMP word [BP-0Ch],0 and the jump on it; a count
        // of 0 leaves by the JMP back to the exit.
        R.block(3);
        cpu_regs.DX = R.local(ROWS);
        if (R.local(COUNT) == 0) return leave_clipped_from_rows(R);
        for (;;) {
            // MOV DI,CS:[BX], ADD DI,[BP-8], MOV CX,[BP-0Ch], REP MOVSB,
            // ADD SI,[BP-0Eh], INC BX twice, DEC DX and JG: nine, the
            // 19 bytes the row stage's 275 leave them.
            R.block(9);
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
            cpu_regs.CX = R.local(COUNT);
            R.rep_movsb();
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
            cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
            if (!dec_jg(cpu_regs.DX)) break;
            R.poll();
        }
        return leave_clipped_from_rows(R);
    }
    if (index != 2 && index != 4 && index != 6) R.jump_table_out_of_range(index, Ip{0x4D86});
    const int p = index / 2, b = 2 * p;
    R.block(1);  // MOV DL,[BP-14h]
    set_lo(cpu_regs.DX, R.local_byte(EDGES));
    for (;;) {
        R.block(CLIPPED_ROW_HEAD[p]);
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
        cpu_regs.CX = R.local(COUNT);
        // The one-pixel case reads the first destination byte at every row
        // start, before the edge test; the others only with the left edge inside.
        uint8_t first = 0;
        if (p == 1) first = R.byte_at(cpu_regs.ES, cpu_regs.DI);
        bool bytes = true;
        if (lo(cpu_regs.DX) & LEFT_INSIDE) {
            R.block(CLIPPED_LEFT_INSIDE[p]);
            if (p != 1) first = R.byte_at(cpu_regs.ES, cpu_regs.DI);
            set_hi(cpu_regs.DX, uint8_t(first & LEFT_KEPT[p]));
        } else {
            R.block(CLIPPED_LEFT_CUT[p]);
            left_cut_carry_in(R, p, b);
            bytes = cpu_regs.CX != 0;
        }
        // A count of 0 with the left edge inside is outside the domain: no byte.
        while (bytes && cpu_regs.CX != 0) {
            R.block(COPY_BYTE[p]);
            R.set_byte_at(cpu_regs.ES, cpu_regs.DI, shifted(R, b));
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX != 0) R.poll();
        }
        R.block(CLIPPED_SPILL_TEST);
        if (lo(cpu_regs.DX) & SPILL_INSIDE) {
            R.block(CLIPPED_SPILL);
            R.set_byte_at(cpu_regs.ES, cpu_regs.DI,
                          uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & RIGHT_KEPT[p]) | hi(cpu_regs.DX)));
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        }
        R.block(CLIPPED_ROW_STEP);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        if (!dec_jg_local(R, ROWS)) break;
        R.poll();
    }
    leave_clipped_from_rows(R);
}

// From 4CB1h: the clip, then the rows. A width of 0 inside the window goes
// on to the rows, which draw nothing.
template <class P>
void clipped(Here<P>& R) {
    bool behind;
    if (!clip<P>(R, behind, ClipAt{0x4CB1, 0x4CD8, 0x4CF9, 0x4D2B, 0x4D38})) return behind ? leave_clipped_from_behind(R) : leave(R, LOCALS, Ip{CLIPPED_EXIT});
    R.pass(P::Rid::gfx_draw_bitmap_rows_cga);
    clipped_rows(R);
}

// 4C60h's part: x and y less the anchor, DS as found.
template <class P>
void anchored_noframe(Here<P>& R) {
    R.block(8, Ip{0x4C60});
    cpu_regs.SI = R.arg(BITMAP);
    const uint16_t x = R.arg(ARG_X);  // MOV AX,[BP+n], then SUB AX,[SI+m]
    R.set_local(COLUMN, uint16_t(x - header(R, ANCHOR_X)));
    const uint16_t y = R.arg(ARG_Y);
    R.set_local(TOP, uint16_t(y - header(R, ANCHOR_Y)));
    clipped(R);
}

// ---- The unclipped copy (its body from 4F06h on).

constexpr int FAST_COLUMN = -8, FAST_TOP = -0x0A, FAST_WIDTH = -0x0C, FAST_ROWS = -0x0E;
constexpr uint16_t FAST_LOCALS = 8;
constexpr uint16_t FAST_EXIT = 0x4F43;

// The bitmap at DS:SI laid from the frame's top row: false after the
// damaged-file stop of a picture whose rows would leave the buffer's table.
// A host guard: its words through the peek, which the program does not read.
template <class P>
bool rows_fit(Here<P>& R) {
    const uint16_t target = Here<P>::peek_word(R.cs, uint16_t(P::cs::ctx_current + draw_ctx::target_segment));
    const uint16_t top = Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + FAST_TOP));
    const uint16_t height = Here<P>::peek_word(cpu_regs.DS, uint16_t(cpu_regs.SI + HEIGHT));
    return picture_rows::rows_fit(R, target, Far{cpu_regs.SI, cpu_regs.DS}, top, picture_rows::rows_while_above_one(height));
}

template <class P>
void fast_body(Here<P>& R) {
    if (!rows_fit(R)) return leave(R, FAST_LOCALS, Ip{FAST_EXIT});
    R.block(14, Ip{0x4F06});
    cpu_regs.BX = uint16_t(2 * R.local(FAST_TOP));  // y, then the row table's address added
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(FAST_WIDTH, header(R, WIDTH));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DF = 0;
    const uint16_t x = R.local(FAST_COLUMN);
    cpu_regs.DI = x;
    R.set_local(FAST_COLUMN, uint16_t(int16_t(x) >> 2));
    const uint16_t bitmap = cpu_regs.SI;
    if ((x & 3) == 0) {
        // The 22 bytes from 4F2Dh to the epilogue: MOV DX,[SI+2] and ADD
        // SI,10h, then each row's MOV DI,CS:[BX], ADD DI,[BP-8], MOV
        // CX,[BP-0Ch], REP MOVSB, INC BX twice, DEC DX and JG.
        R.block(2, Ip{0x4F2D});
        cpu_regs.DX = header(R, HEIGHT);
        cpu_regs.SI = uint16_t(bitmap + PIXELS);
        for (;;) {
            R.block(8, Ip{0x4F33});  // the rows' 16 bytes up to the epilogue
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(FAST_COLUMN));
            cpu_regs.CX = R.local(FAST_WIDTH);
            R.rep_movsb();
            cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
            if (!dec_jg(cpu_regs.DX)) break;
            R.poll(Ip{0x4F33});
        }
        return leave(R, FAST_LOCALS, Ip{FAST_EXIT});
    }
    R.block(6, Ip{0x4F4B});
    R.set_local(FAST_ROWS, header(R, HEIGHT));
    cpu_regs.SI = uint16_t(bitmap + PIXELS);
    const int p = x & 3, b = 2 * p;
    // Each shift's row loop, its byte loop, its spill byte and its jump back
    // to the exit, where the bytes below put them.
    static constexpr uint16_t ROWS_AT[4] = {0, 0x4F66, 0x4F94, 0x4FC7}, BYTES_AT[4] = {0, 0x4F75, 0x4FA3, 0x4FD6},
                              SPILL_AT[4] = {0, 0x4F83, 0x4FB5, 0x4FE6}, OUT_AT[4] = {0, 0x4F92, 0x4FC4, 0x4FF5};
    cpu_regs.DI = uint16_t(2 * p);
    // A width of 0 at an unaligned x is outside the domain: no row. The
    // host's look, through the peek.
    if (Here<P>::peek_word(cpu_regs.SS, R.local_addr(FAST_WIDTH)) == 0) return leave(R, FAST_LOCALS, Ip{FAST_EXIT});
    // Each row: MOV DI,CS:[BX], ADD DI,[BP-8], MOV CX,[BP-0Ch], MOV
    // DH,ES:[DI] and AND DH,imm (15 bytes); each byte LODSB, MOV AH,0, the
    // shift's rotation (two RORs, four, or two ROLs and XCHG AH,AL), OR
    // AL,DH, MOV DH,AH, STOSB and LOOP; the spill byte MOV AL,ES:[DI], AND
    // AL,imm, OR AL,DH, STOSB, INC BX twice, DEC [BP-0Eh] and JG, then the
    // jump back to the exit: 46 bytes from 4F66h with a short jump, 51 from
    // 4F94h and 49 from 4FC7h up to the next routine at 4FF8h with a near
    // one, out of a short jump's reach. So each row's bytes start 15 bytes
    // in, its spill byte 14, 18 or 16 further, its jump 15 past that.
    for (;;) {
        R.block(5, Ip{ROWS_AT[p]});  // where the computed jump lands, each row's start
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(FAST_COLUMN));
        cpu_regs.CX = R.local(FAST_WIDTH);
        set_hi(cpu_regs.DX, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) & LEFT_KEPT[p]));
        while (cpu_regs.CX != 0) {
            R.block(COPY_BYTE[p], Ip{BYTES_AT[p]});
            R.set_byte_at(cpu_regs.ES, cpu_regs.DI, shifted(R, b));
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX != 0) R.poll(Ip{BYTES_AT[p]});
        }
        R.block(8, Ip{SPILL_AT[p]});
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI,
                      uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & RIGHT_KEPT[p]) | hi(cpu_regs.DX)));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        if (!dec_jg_local(R, FAST_ROWS)) break;
        R.poll(Ip{ROWS_AT[p]});
    }
    // The epilogue lies between the aligned copy and the shifted loops: their
    // way out is a jump back to it.
    R.block(1, Ip{OUT_AT[p]});
    R.poll(Ip{FAST_EXIT});
    leave(R, FAST_LOCALS, Ip{FAST_EXIT});
}

// ---- The unclipped AND (3EE0h on) and OR (58FCh on).

constexpr int ROWS_LEFT = -0x0E;

// The body's labels; 0 where none is known, the entry's offset standing
// in: the row pointer from y (3EE0h, 58FCh), the rest from the width on
// (3EEAh), the aligned and shifted paths (3F07h, 5923h; 3F2Ah, 5947h), the
// aligned rows' head (3F0Dh) and each shift's row head (3F45h, 3F70h,
// 3F9Fh), where the rows' back edges go; and the shifted path's computed
// jump (3F38h, 5955h). Then, by shift (0 for the aligned rows), the places
// the rows' bytes fix: the byte loop's head, the right edge's OR, the spill
// byte and the JMP to the exit (the AND's from the row heads on: the head's
// 9 or 11 bytes, a byte's 17, 21 or 19 or the aligned byte's and step's 17,
// the edge's 3, the spill's 12 with its JMP or 11; the OR's aligned rows,
// 22 bytes from 5929h to the exit: their head's 9, a byte's 7, the step's 6).
struct Combine {
    bool is_or;
    uint16_t exit;
    bool exit_before_shifts;  // the shifted rows jump back to the exit
    uint16_t from_y, width, aligned, shifted, aligned_rows;
    uint16_t shifted_rows[4];  // by shift, 1 to 3
    uint16_t jump;
    uint16_t bytes_at[4], edge_at[4], spill_at[4], out_at[4];
};
constexpr Combine AND{false,
                      0x3FCB,
                      false,
                      0x3EE0,
                      0x3EEA,
                      0x3F07,
                      0x3F2A,
                      0x3F0D,
                      {0, 0x3F45, 0x3F70, 0x3F9F},
                      0x3F38,
                      {0x3F16, 0x3F50, 0x3F7B, 0x3FAA},
                      {0, 0x3F61, 0x3F90, 0x3FBD},
                      {0, 0x3F64, 0x3F93, 0x3FC0},
                      {0x3F27, 0x3F6E, 0x3F9D, 0}},
                  OR{true,   0x593F, true, 0x58FC, 0, 0x5923, 0x5947, 0x5929, {0, 0, 0, 0}, 0x5955,
                     {0x5932, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
inline void combine(const Routine& R, const Combine& k, uint8_t v) {
    const uint8_t old = R.byte_at(cpu_regs.ES, cpu_regs.DI);
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, k.is_or ? uint8_t(old | v) : uint8_t(old & v));
}

// Where a shifted AND row loop starts: its head, its head with the first
// row offset read through DS (3FA0h), or its spill byte (3F64h).
enum class From { Row, RowThroughDs, Spill };

// A shifted row's byte: AH = 0, LODSB, the rotation, OR AL,DH, MOV DH,AH,
// the AND (OR) into ES:DI, INC DI and LOOP. The rotation is ROR AX,1 twice
// for one pixel and four times for two (the AND's rows fill their 31 and 47
// bytes from 3F45h and 3F70h with these); for three, ROL AX,1 twice and
// XCHG AH,AL, which fits the 44 bytes from 3F9Fh where six RORs do not.
constexpr uint32_t SHIFTED_BYTE[4] = {0, 9, 11, 10};

// A shifted row's head: MOV DI,CS:[BX], ADD DI,[BP-8], MOV CX,[BP-0Ch]
// and DH's first carry (MOV DH,imm). The AND's rows from 3F45h, 3F70h and
// 3F9Fh hold it in their first 11 bytes; 3FA0h, one byte in, past the CS
// override, still runs all four.
constexpr uint32_t SHIFTED_HEAD = 4;
// After a row's bytes: the AND's right edge (OR DH,imm, one instruction),
// then the spill byte's combine into ES:[DI], BX += 2, DEC word [BP-0Eh]
// and JG back to the head. The AND's one- and two-pixel rows have 12 bytes
// from their spill byte to the next shift's head (3F64h..3F70h and the
// last 12 of 3F70h..3F9Fh's 47), which hold the jump to the exit as well:
// only INC BX twice fits there (five before the JMP). The three-pixel
// rows' 11 bytes before the exit at 3FCBh hold ADD BX,2 (four). The OR's
// rows have no edge step. Its computed jump at 5955h and its table leave
// 128 bytes from 5962h to the next routine at 59E2h for the three row
// loops: heads of 11 bytes, bytes of 17, 21 and 19, each spill's OR
// ES:[DI],DH, DEC word [BP-0Eh] and JG (eight bytes) with its BX step, and
// the jumps back to the exit at 593Fh (two short ones and, out of a short
// jump's reach, a near one from the three-pixel rows): 127 bytes with INC
// BX twice in every spill and a pad byte before the even entry. An ADD
// BX,2 in each would need 130, so the OR's spills are five as well.
constexpr uint32_t AND_EDGE = 1;
constexpr uint32_t SPILL_INC_BX_TWICE = 5, SPILL_ADD_BX = 4;

// The shifted rows of shift p. The one-pixel AND rows report 3F64h as they
// reach their spill byte, except in the host function of that entry.
template <class P>
void combine_shifted(Here<P>& R, const Combine& k, int p, From from) {
    const int b = 2 * p;
    const bool report_tail = !k.is_or && p == 1 && from != From::Spill;
    const uint32_t spill = k.is_or || p != 3 ? SPILL_INC_BX_TWICE : SPILL_ADD_BX;
    for (;;) {
        if (from != From::Spill) {
            // The three-pixel rows' entry starts inside their head.
            if (from == From::RowThroughDs) R.block(SHIFTED_HEAD);
            else R.block(SHIFTED_HEAD, R.at_or_entry(k.shifted_rows[p]));
            const uint16_t seg = from == From::RowThroughDs ? cpu_regs.DS : R.cs;
            cpu_regs.DI = R.word_at(seg, cpu_regs.BX);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(FAST_COLUMN));
            cpu_regs.CX = R.local(FAST_WIDTH);
            set_hi(cpu_regs.DX, k.is_or ? 0 : LEFT_KEPT[p]);
            // A width of 0 is outside the domain: no byte.
            while (cpu_regs.CX != 0) {
                R.block(SHIFTED_BYTE[p], R.at_or_entry(k.bytes_at[p]));
                // A string load: the body clears the direction flag, the
                // spill and three-pixel row entries run with it as found.
                R.lodsb();
                combine(R, k, shift_in(lo(cpu_regs.AX), b));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX != 0) R.poll(R.at_or_entry(k.bytes_at[p]));
            }
            if (!k.is_or) {
                R.block(AND_EDGE, R.at_or_entry(k.edge_at[p]));
                set_hi(cpu_regs.DX, uint8_t(hi(cpu_regs.DX) | RIGHT_KEPT[p]));
            }
            if (report_tail) R.pass(P::Rid::gfx_and_bitmap_shift1_tail_cga);
        }
        // The spill byte: the one-pixel AND rows' is 3F64h.
        R.block(spill, R.at_or_entry(k.spill_at[p]));
        combine(R, k, hi(cpu_regs.DX));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        if (!dec_jg_local(R, ROWS_LEFT)) break;
        R.poll(R.at_or_entry(k.shifted_rows[p]));
        from = From::Row;
    }
    // The AND's three-pixel rows run on into its exit; its one- and
    // two-pixel rows stand before the next shift's and jump to it, and the
    // OR's shifted rows, past their exit, jump back to it.
    if (k.exit_before_shifts || p != 3) R.block(1, R.at_or_entry(k.out_at[p]));
    if (k.exit_before_shifts) R.poll(Ip{k.exit});
    leave(R, FAST_LOCALS, Ip{k.exit});
}

// The 29 bytes from the width (3EEAh, 5906h) to the aligned path (3F07h,
// 5923h): MOV AX,[SI] and MOV [BP-0Ch],AX; MOV ES,CS:[86DAh]; CLD; MOV
// DI,[BP-8]; the shift through AX (MOV AX,DI, SAR AX,1 twice, MOV
// [BP-8],AX); TEST DI,3 and JNZ to the shifted path. Shifting [BP-8] in
// place leaves bytes over, as does any layout of ten; the copy's body
// fills the same 39 bytes from its row pointer at 4F06h alike.
constexpr uint32_t COMBINE_WIDTH_ON = 11;

// From the row pointer on (3EEAh, 5906h): BX set, [BP-8] = x.
template <class P>
void combine_body(Here<P>& R, const Combine& k) {
    if (!rows_fit(R)) return leave(R, FAST_LOCALS, Ip{k.exit});
    R.block(COMBINE_WIDTH_ON, R.at_or_entry(k.width));
    R.set_local(FAST_WIDTH, header(R, WIDTH));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DF = 0;
    const uint16_t x = R.local(FAST_COLUMN);
    cpu_regs.DI = x;
    R.set_local(FAST_COLUMN, uint16_t(int16_t(x) >> 2));
    const uint16_t bitmap = cpu_regs.SI;
    if ((x & 3) == 0) {
        // MOV DX,[SI+2]; ADD SI,10h: the six bytes from 3F07h to 3F0Dh.
        R.block(2, R.at_or_entry(k.aligned));
        cpu_regs.DX = header(R, HEIGHT);
        cpu_regs.SI = uint16_t(bitmap + PIXELS);
        for (;;) {
            R.block(6, R.at_or_entry(k.aligned_rows));
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(FAST_COLUMN));
            for (cpu_regs.CX = R.local(FAST_WIDTH); cpu_regs.CX != 0;) {
                // The OR's byte is LODSB, OR ES:[DI],AL, INC DI and LOOP,
                // its rows the 22 bytes from 5929h to the exit. The AND's
                // rows from 3F0Dh have 29 bytes up to 3F2Ah with their JMP
                // to the exit: past the head's nine and the JMP's three, 17
                // for the byte and the row step, which a byte of four or
                // five does not fill. Its byte reads, ANDs and writes back
                // apart: MOV AL,[SI], INC SI, MOV AH,ES:[DI], AND AL,AH,
                // STOSB and LOOP (11 bytes) with ADD BX,2, the head and the
                // row step six as the OR's; or LODSB, MOV AH,ES:[DI], AND
                // AH,AL, MOV ES:[DI],AH, INC DI and LOOP (12) with INC BX
                // twice. Either way six a byte.
                R.block(k.is_or ? 4 : 6, R.at_or_entry(k.bytes_at[0]));
                set_lo(cpu_regs.AX, R.byte_at(cpu_regs.DS, cpu_regs.SI));
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                combine(R, k, lo(cpu_regs.AX));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX != 0) R.poll(R.at_or_entry(k.bytes_at[0]));
            }
            cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
            if (!dec_jg(cpu_regs.DX)) break;
            R.poll(R.at_or_entry(k.aligned_rows));
        }
        // The AND's exit ends its body, past the shifted rows: the aligned
        // rows jump there. The OR's aligned rows run on into theirs.
        if (!k.exit_before_shifts) R.block(1, R.at_or_entry(k.out_at[0]));
        return leave(R, FAST_LOCALS, Ip{k.exit});
    }
    // MOV AX,[SI+2], MOV [BP-0Eh],AX, ADD SI,10h, AND DI,3 and SHL DI,1:
    // the 14 bytes to the computed jump.
    R.block(5, R.at_or_entry(k.shifted));
    R.set_local(ROWS_LEFT, header(R, HEIGHT));
    cpu_regs.SI = uint16_t(bitmap + PIXELS);
    cpu_regs.DI = uint16_t(2 * (x & 3));
    R.block(1, Ip{k.jump});
    combine_shifted(R, k, x & 3, From::Row);
}

// From 3EE0h (58FCh): the row pointer from y, then the body.
template <class P>
void combine_from_y(Here<P>& R, const Combine& k) {
    R.block(3, R.at_or_entry(k.from_y));
    cpu_regs.BX = uint16_t(2 * R.local(FAST_TOP));
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    if (!k.is_or) R.pass(P::Rid::gfx_and_bitmap_body_cga);
    combine_body(R, k);
}

// The three positions of the unclipped entries; `instructions`, the
// entry's charge up to the body.
enum class Place { Anchored, At, Header };
template <class P>
void place(Here<P>& R, Place where, uint32_t instructions, bool segment_first = false) {
    frame(R, FAST_LOCALS, segment_first);
    R.block(instructions);
    switch (where) {
    case Place::Anchored: {
        // MOV AX,[BP+n]; SUB AX,[SI+m]; MOV [BP-k],AX: the argument, then the header word.
        const uint16_t x = R.arg(ARG_X);
        R.set_local(FAST_COLUMN, uint16_t(x - header(R, ANCHOR_X)));
        const uint16_t y = R.arg(ARG_Y);
        R.set_local(FAST_TOP, uint16_t(y - header(R, ANCHOR_Y)));
        break;
    }
    case Place::At:
        R.set_local(FAST_COLUMN, R.arg(ARG_X));
        R.set_local(FAST_TOP, R.arg(ARG_Y));
        break;
    case Place::Header:
        R.set_local(FAST_COLUMN, uint16_t(header(R, POS_X) & 0xFFFC));
        R.set_local(FAST_TOP, header(R, POS_Y));
        break;
    }
}

// The AND's and OR's entries charge their own instructions up to the body
// at 3EE0 (58FC): the frame's six (PUSH BP, MOV BP,SP, the three pushes,
// SUB SP,8), DS and SI from the bitmap pointer; then the origin entry's x
// and y less the origin through AX (MOV, SUB, MOV each) and its jump, the
// at entry's x and y through AX (MOV, MOV each) and its jump; the header
// entry's x through AX with its low two bits cleared (MOV, AND, MOV), y
// through AX (MOV, MOV), and on into the body with no jump.
constexpr uint32_t COMBINE_ORIGIN_ENTRY = 15, COMBINE_AT_ENTRY = 13, COMBINE_HEADER_ENTRY = 13;

// The unclipped copy's entries charge their own instructions: the frame's
// six (PUSH BP, MOV BP,SP, the three pushes, SUB SP,8), DS and SI from the
// bitmap pointer; then the anchored entry's x and y less the anchor, each
// through AX (MOV, SUB, MOV), and its jump to 4F06; the at entry's x and
// y, each through AX (MOV, MOV), and its jump. The header entry's are
// these eight and AX = header +8, on into 4EFA.
constexpr uint32_t FAST_ANCHORED_ENTRY = 15, FAST_AT_ENTRY = 13, FAST_HEADER_ENTRY = 9;

// The clipped copy's at and header entries, up to the body at 4CB1: the
// frame's six (SUB SP,10h), MOV SI,[BP+6] and MOV DS,[BP+8]; then x and y
// through AX (MOV, MOV each) and the at entry's jump, 30 and 27 bytes.
constexpr uint32_t CLIPPED_AT_ENTRY = 13, CLIPPED_HEADER_ENTRY = 12;

}  // namespace cga_blit_detail

// ---- The clipped copy.

template <class P>
void gfx_draw_bitmap_anchored_cga() {  // 2ADC:4C54 (bitmap, x, y): the anchor on (x, y)
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_anchored_cga};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - LOCALS);
    // The 12 bytes up to 4C60h: PUSH BP, MOV BP,SP, the three pushes, SUB
    // SP,10h and MOV DS,[BP+8].
    R.block(7);
    cpu_regs.DS = R.arg(BITMAP + 1);
    R.pass(P::Rid::gfx_draw_bitmap_anchored_noframe_cga);
    anchored_noframe(R);
}

// 2ADC:4C60: behind the anchored entry's frame set-up, on the BP and DS it finds.
template <class P>
void gfx_draw_bitmap_anchored_noframe_cga() {
    Here<P> R{P::Rid::gfx_draw_bitmap_anchored_noframe_cga};
    cga_blit_detail::anchored_noframe(R);
}

template <class P>
void gfx_draw_bitmap_at_cga() {  // 2ADC:4C78 (bitmap, x, y)
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_at_cga};
    frame(R, LOCALS);
    R.block(CLIPPED_AT_ENTRY);
    R.set_local(COLUMN, R.arg(ARG_X));
    R.set_local(TOP, R.arg(ARG_Y));
    clipped(R);
}

template <class P>
void gfx_draw_bitmap_cga() {  // 2ADC:4C96 (bitmap): at its header position
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_cga};
    frame(R, LOCALS);
    R.block(CLIPPED_HEADER_ENTRY);
    R.set_local(COLUMN, header(R, POS_X));
    R.set_local(TOP, header(R, POS_Y));
    clipped(R);
}

// 2ADC:4D74: the row stage alone, on the frame it finds.
template <class P>
void gfx_draw_bitmap_rows_cga() {
    Here<P> R{P::Rid::gfx_draw_bitmap_rows_cga};
    cga_blit_detail::clipped_rows(R);
}

// ---- The unclipped copy.

template <class P>
void gfx_draw_bitmap_fast_anchored_cga() {  // 2ADC:4EA6 (bitmap, x, y): the anchor on (x, y)
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_fast_anchored_cga};
    place(R, Place::Anchored, FAST_ANCHORED_ENTRY);
    fast_body(R);
}

// 2ADC:4EC6, the last byte of the anchored entry's store: IMUL BL, then
// CMP AX,5590h, whose last byte is the at entry's PUSH BP; then the at
// entry's twelve instructions from 4ECB (MOV BP,SP, the three pushes, SUB
// SP,8, DS, SI, x and y, each by way of a register, and its jump to the
// body).
template <class P>
void gfx_draw_bitmap_fast_stray_cga() {
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_fast_stray_cga};
    R.block(2);
    cpu_regs.AX = uint16_t(int16_t(int8_t(lo(cpu_regs.AX))) * int16_t(int8_t(lo(cpu_regs.BX))));
    kit_sub16(cpu_regs.AX, 0x5590);
    R.block(12, Ip{0x4ECB});
    cpu_regs.BP = cpu_regs.SP;
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - FAST_LOCALS);
    cpu_regs.DS = R.arg(BITMAP + 1);
    cpu_regs.SI = R.arg(BITMAP);
    R.set_local(FAST_COLUMN, R.arg(ARG_X));
    R.set_local(FAST_TOP, R.arg(ARG_Y));
    fast_body(R);
}

template <class P>
void gfx_draw_bitmap_fast_at_cga() {  // 2ADC:4ECA (bitmap, x, y)
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_fast_at_cga};
    place(R, Place::At, FAST_AT_ENTRY, true);  // MOV DS,[BP+8] before MOV SI,[BP+6], as 4EC6 runs them
    fast_body(R);
}

template <class P>
void gfx_draw_bitmap_fast_cga() {  // 2ADC:4EE8 (bitmap): at its header position, x at a byte
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_fast_cga};
    frame(R, FAST_LOCALS);
    R.block(FAST_HEADER_ENTRY);
    cpu_regs.AX = header(R, POS_X);
    R.pass(P::Rid::gfx_draw_bitmap_fast_tail_cga);
    R.block(4, Ip{0x4EFA});
    cpu_regs.AX = uint16_t(cpu_regs.AX & 0xFFFC);
    R.set_local(FAST_COLUMN, cpu_regs.AX);
    R.set_local(FAST_TOP, header(R, POS_Y));
    fast_body(R);
}

// 2ADC:4EFA: the header-position entry's rest, AX = its x.
template <class P>
void gfx_draw_bitmap_fast_tail_cga() {
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_fast_tail_cga};
    R.block(4);
    cpu_regs.AX = uint16_t(cpu_regs.AX & 0xFFFC);
    R.set_local(FAST_COLUMN, cpu_regs.AX);
    R.set_local(FAST_TOP, header(R, POS_Y));
    fast_body(R);
}

// ---- The unclipped AND.

template <class P>
void gfx_and_bitmap_at_origin_cga() {  // 2ADC:3E80 (bitmap, x, y): less the origin offsets
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_at_origin_cga};
    place(R, Place::Anchored, COMBINE_ORIGIN_ENTRY);
    combine_from_y(R, AND);
}

template <class P>
void gfx_and_bitmap_at_cga() {  // 2ADC:3EA4 (bitmap, x, y)
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_at_cga};
    place(R, Place::At, COMBINE_AT_ENTRY);
    combine_from_y(R, AND);
}

template <class P>
void gfx_and_bitmap_cga() {  // 2ADC:3EC2 (bitmap): at its header position, x at a byte
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_cga};
    place(R, Place::Header, COMBINE_HEADER_ENTRY);
    combine_from_y(R, AND);
}

// 2ADC:3EEA: the body from its width on, with the BX, DS:SI and frame it finds.
template <class P>
void gfx_and_bitmap_body_cga() {
    Here<P> R{P::Rid::gfx_and_bitmap_body_cga};
    cga_blit_detail::combine_body(R, cga_blit_detail::AND);
}

// 2ADC:3F64: the one-pixel rows' spill byte with DH as found, then the rows.
template <class P>
void gfx_and_bitmap_shift1_tail_cga() {
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_shift1_tail_cga};
    combine_shifted(R, AND, 1, From::Spill);
}

// 2ADC:3FA0: one byte into the three-pixel row head, past its CS override.
template <class P>
void gfx_and_bitmap_shift3_rows_cga() {
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_shift3_rows_cga};
    combine_shifted(R, AND, 3, From::RowThroughDs);
}

// ---- The unclipped OR.

template <class P>
void gfx_or_bitmap_at_origin_cga() {  // 2ADC:589C (bitmap, x, y): less the origin offsets
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_at_origin_cga};
    place(R, Place::Anchored, COMBINE_ORIGIN_ENTRY);
    combine_from_y(R, OR);
}

template <class P>
void gfx_or_bitmap_at_cga() {  // 2ADC:58C0 (bitmap, x, y)
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_at_cga};
    place(R, Place::At, COMBINE_AT_ENTRY);
    combine_from_y(R, OR);
}

template <class P>
void gfx_or_bitmap_cga() {  // 2ADC:58DE (bitmap): at its header position, x at a byte
    using namespace cga_blit_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_cga};
    place(R, Place::Header, COMBINE_HEADER_ENTRY);
    combine_from_y(R, OR);
}
