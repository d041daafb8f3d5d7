// The Tandy bitmap blitters (see gfx_blit_tandy.h). Included only by the
// module file that instantiates them.
#pragma once

#include <cstdint>

#include "game/common/dec_jg.h"
#include "game/common/gfx_cells.h"
#include "game/common/held_steps.h"
#include "game/common/picture_rows.h"
#include "game/kit/alu.h"
#include "game/tandy/gfx_blit_tandy.h"

namespace gfx_blit_tandy_detail {

// BitmapHeader fields.
constexpr uint16_t ROW_BYTES = 0, ROWS = 2, ANCHOR_X = 4, ANCHOR_Y = 6, POS_X = 8, POS_Y = 10, PIXELS = 16;
// Arguments: the bitmap (offset, segment), x, y.
constexpr int X = 2, Y = 3;
// The clipped bodies' frame: DS, SI, DI saved, then 16 bytes of locals.
constexpr uint16_t CLIPPED_LOCALS = 16, PLAIN_LOCALS = 8;
constexpr int L_X = -8, L_Y = -10, L_COUNT = -12, L_SKIP = -14, L_ROWS = -16, L_SOURCE = -18, L_EDGES = -20, L_ODD = -22;
// The unclipped bodies' rows left (odd path).
constexpr int L_LEFT = -14;
constexpr uint8_t LEFT_INSIDE = 2, RIGHT_INSIDE = 1;

constexpr uint16_t SCREEN = 0xB800;

// Every row loop closes with DEC and JG (dec_jg.h).

// A byte of an AND or OR row at an even start: LODSB, the AND (OR) into
// ES:DI, INC DI, LOOP. The copy's rows are one REP MOVSB.
constexpr uint32_t EVEN_BYTE = 4;
// A byte at an odd start: AH = 0, LODSB, four RORs of AX by one (CX holds
// the count, so no shift by CL): AL the byte's left pixel, AH its right one
// moved up; OR AL,DH; MOV DH,AH; the store or combine; INC DI; LOOP. Only
// this form leaves room in the 62 bytes from 2AEC:3DEA for the rest of the
// clipped AND's row.
constexpr uint32_t ODD_BYTE = 11;

enum class Op { copy, and_, or_ };

// A whole source byte into the destination byte.
inline void combine(const auto& R, Op op, uint16_t at, uint8_t b) {
    const uint8_t old = op == Op::copy ? 0 : R.byte_at(cpu_regs.ES, at);
    R.set_byte_at(cpu_regs.ES, at, op == Op::copy ? b : op == Op::and_ ? uint8_t(old & b) : uint8_t(old | b));
}
// The carried nibble a row starts with when its left edge is inside: the
// destination's left pixel kept.
inline uint8_t row_carry(const auto& R, Op op, uint16_t at) {
    return op == Op::copy ? uint8_t(R.byte_at(cpu_regs.ES, at) & 0xF0) : op == Op::and_ ? 0xF0 : 0x00;
}
// A shifted byte: DH the carried high nibble, b the source byte.
inline void shifted(const auto& R, Op op, uint16_t at, uint8_t b) {
    const uint8_t v = uint8_t(hi(cpu_regs.DX) | b >> 4);
    if (op == Op::copy) R.set_byte_at(cpu_regs.ES, at, v);
    else combine(R, op, at, v);
    set_hi(cpu_regs.DX, uint8_t(b << 4));
}
// The byte after the row: the carried nibble into its high nibble.
inline void tail(const auto& R, Op op, uint16_t at) {
    const uint8_t old = R.byte_at(cpu_regs.ES, at), c = hi(cpu_regs.DX);
    R.set_byte_at(cpu_regs.ES, at,
                  op == Op::copy ? uint8_t((old & 0x0F) | c) : op == Op::and_ ? uint8_t(old & (c | 0x0F)) : uint8_t(old | c));
}

template <class P>
uint16_t row_offset(const auto& R, uint16_t ptr) {
    return R.word_at(R.cs, ptr);
}

// The clipped bodies' epilogue: ADD SP,16; POP DI, SI, DS, BP; RETF. It
// lies just after the bottom test of an uncut top, which runs on into it;
// every later way out jumps back to it, a poll point (`jumped_back`), but
// the AND's odd rows, which close on a copy of it. The
// copy's is at 4BA6, the OR's at 53AE; the AND's place is not known.
inline void clipped_exit(const auto& R, Op op, bool jumped_back = true) {
    const Ip at{op == Op::copy ? uint16_t(0x4BA6) : op == Op::or_ ? uint16_t(0x53AE) : R.entry};
    if (jumped_back) R.poll(at);
    held_steps::drop_ds_tail(R, CLIPPED_LOCALS, at);
}

// The passes of a byte loop that closes with LOOP and has no test of its
// count before it: a count of 0 runs it 65536 times.
constexpr uint32_t loop_passes(uint16_t count) { return count == 0 ? 0x10000u : count; }

// The trailing byte's instructions: the AND's OR DH,0Fh and AND ES:[DI],DH;
// the copy's MOV AL,ES:[DI], AND AL,0Fh, OR AL,DH and STOSB; the OR's
// OR ES:[DI],DH and INC DI.
constexpr uint32_t clipped_tail_instructions(Op op) { return op == Op::copy ? 4 : 2; }

// The clipped odd rows, DL the edge mode, BX the row's table entry, DS:SI
// the row's first drawn source byte. Each row: MOV DI,CS:[BX];
// ADD DI,[BP-8]; MOV CX,[BP-12]; TEST DL,2; JZ; with the left edge inside
// the carry (the copy's MOV DH,ES:[DI] and AND DH,F0h, the AND's
// MOV DH,F0h, the OR's MOV DH,0) and a JMP to the byte loop; with it
// clipped MOV DH,[SI-1] (the AND's 3DEA follows it), the copy's and the
// OR's AND DH,0Fh, four SHL DH,1 (CX holds the count) and JCXZ straight to
// the trailing byte. After the bytes TEST DL,1 and JZ, the trailing byte
// where the right edge is inside, then ADD SI,[BP-14]; ADD BX,2;
// DEC WORD [BP-16]; JG, and past the last row the JMP back to the
// epilogue (the AND's an epilogue of its own, see below). `at_shift`:
// entered at the AND's 3DEA, DH just loaded.
template <class P>
void clipped_odd_rows(Here<P>& R, Op op, bool at_shift) {
    // The AND's 62 bytes from 3DEA hold the shifts and JCXZ (ten), the byte
    // loop (21) and the rest: its loop's head is at 3DF4, the TEST DL,1 the
    // loop's last pass runs into at 3E09. The copy's and the OR's places are
    // not known.
    const Ip byte_loop{op == Op::and_ ? uint16_t(0x3DF4) : R.entry};
    const Ip after_bytes{op == Op::and_ ? uint16_t(0x3E09) : R.entry};
    for (;;) {
        bool left_clipped = true;
        if (!at_shift) {
            R.block(5);
            cpu_regs.DI = row_offset<P>(R, cpu_regs.BX);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(L_X));
            cpu_regs.CX = R.local(L_COUNT);
            if (lo(cpu_regs.DX) & LEFT_INSIDE) {
                left_clipped = false;
                R.block(op == Op::copy ? 3 : 2);
                set_hi(cpu_regs.DX, row_carry(R, op, cpu_regs.DI));
            } else {
                R.block(1);
                set_hi(cpu_regs.DX, R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI - 1)));
                if (op == Op::and_) R.pass_other(P::Rid::gfx_and_bitmap_clipped_odd_rows_tandy);
            }
        }
        at_shift = false;
        bool straight_to_tail = false;
        if (left_clipped) {
            R.block(op == Op::and_ ? 5 : 6);
            set_hi(cpu_regs.DX, uint8_t(hi(cpu_regs.DX) << 4));
            straight_to_tail = cpu_regs.CX == 0;
        }
        // The byte loop closes with LOOP: with the left edge inside no JCXZ
        // stands before it, and a count of 0 runs it 65536 times.
        if (!straight_to_tail) {
            for (;;) {
                const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                shifted(R, op, cpu_regs.DI, b);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                R.charge(ODD_BYTE);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll(byte_loop);  // the byte loop's back edge
            }
            R.block(2, after_bytes);
        }
        if ((lo(cpu_regs.DX) & RIGHT_INSIDE) || straight_to_tail) {
            R.block(clipped_tail_instructions(op));
            tail(R, op, cpu_regs.DI);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        }
        R.block(4);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(L_SKIP));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        if (!dec_jg_local(R, L_ROWS)) {
            // The AND's 62 bytes from 3DEA to the next entry at 3E28 hold
            // the rest of the row (53) and an epilogue of its own (8), where
            // a JMP back would leave six bytes over: its odd rows close there
            // without a jump.
            if (op == Op::and_) return clipped_exit(R, op, false);
            R.block(1);
            return clipped_exit(R, op);
        }
        R.poll();
    }
}

// The clipped body from the vertical clipping on: the corner at [BP-8],
// [BP-10], DS:SI the header. Each family's entries join it at its start,
// the AND's at 3CDB, the copy's at 4B87, the OR's at 538F. The 31 bytes
// from the copy's start to its epilogue at 4BA6 (the OR's 538F to 53AE) hold
// the uncut top's way: MOV BX,[BP-10]; MOV CX,[SI+2]; LEA DX,[SI+10h];
// CMP BX,CS:[8062]; JL; MOV AX,BX; ADD AX,CX; SUB AX,CS:[8064]; JLE;
// SUB CX,AX; JG, falling into the epilogue when no row is left. The cut
// top's code lies past the epilogue and jumps back to the bottom's test.
template <class P>
void clipped_body(Here<P>& R, Op op) {
    R.block(5, Ip{op == Op::and_ ? uint16_t(0x3CDB) : op == Op::copy ? uint16_t(0x4B87) : uint16_t(0x538F)});
    const uint16_t header = cpu_regs.SI;
    int16_t y = int16_t(R.local(L_Y));
    int16_t rows = int16_t(R.word_at(cpu_regs.DS, uint16_t(header + ROWS)));
    uint16_t source = uint16_t(header + PIXELS);
    const bool top_cut = y < gfx_signed_cell<P>(R, draw_ctx::clip_y_min);
    // The bottom's test, 16 bytes into the body (the copy's 4B97, the OR's
    // 539F); the AND's place is not known, its entry stands for it.
    const Ip bottom_test{op == Op::copy ? uint16_t(0x4B97) : op == Op::or_ ? uint16_t(0x539F) : R.entry};
    if (top_cut) {
        // MOV AX,BX; ADD AX,CX; SUB AX,CS:[8062]; JLE back to the
        // epilogue; then SUB CX,AX; XCHG AX,CX; MUL BYTE [SI]; ADD DX,AX;
        // MOV BX,CS:[8062]; JMP back to the bottom's test, a poll point.
        R.block(4);
        // Each cut's SUB and signed jump take the difference's true sign.
        const int16_t ymin = gfx_signed_cell<P>(R, draw_ctx::clip_y_min);
        const int16_t visible = int16_t(y + rows - ymin);
        if (gfx_jle(uint16_t(y + rows), uint16_t(ymin))) return clipped_exit(R, op);
        R.block(6);
        const uint16_t skipped = uint16_t(rows - visible);
        const uint8_t n = R.byte_at(cpu_regs.DS, uint16_t(header + ROW_BYTES));
        source = uint16_t(source + uint16_t((skipped & 0xFF) * n));
        y = gfx_signed_cell<P>(R, draw_ctx::clip_y_min), rows = visible;
        R.poll(bottom_test);
    }
    R.block(4, bottom_test);  // MOV AX,BX; ADD AX,CX; SUB AX,CS:[8064]; JLE
    const int16_t ymax = gfx_signed_cell<P>(R, draw_ctx::clip_y_max);
    const int16_t excess = int16_t(y + rows - ymax);
    if (!gfx_jle(uint16_t(y + rows), uint16_t(ymax))) {
        R.block(2);  // SUB CX,AX; JG, falling into the epilogue
        rows = int16_t(rows - excess);
        if (rows <= 0) return clipped_exit(R, op, false);
    }
    R.set_local(L_SOURCE, source), R.set_local(L_ROWS, uint16_t(rows)), R.set_local(L_Y, uint16_t(y));

    // The edge mode lives in the frame from here on: 3, then each change as
    // the columns are clipped. The width is read once the rows are known.
    R.block(14);
    uint8_t edges = LEFT_INSIDE | RIGHT_INSIDE;
    R.set_local_byte(L_EDGES, edges);
    int16_t count = int16_t(R.word_at(cpu_regs.DS, uint16_t(header + ROW_BYTES)));
    uint16_t skip = 0;
    const int16_t x = int16_t(R.local(L_X));
    R.set_local(L_ODD, uint16_t(x & 1));
    int16_t column = int16_t(x >> 1);
    int16_t xmax = 0;
    if (column >= gfx_signed_cell<P>(R, draw_ctx::clip_x_min)) {
        // MOV AX,BX; ADD AX,CX; SUB AX,CS:[8060], then the AND's JL past the
        // cut, the copy's and the OR's JLE: the AND cuts a row whose last
        // byte lies in the window's last column, the others leave its right
        // edge inside, so that an odd start writes the byte past the bound.
        R.block(4);
        xmax = gfx_signed_cell<P>(R, draw_ctx::clip_x_max);
        const int16_t reach = int16_t(column + count);
        const int16_t over = int16_t(reach - xmax);
        if (op == Op::and_ ? reach >= xmax : reach > xmax) {
            // MOV BYTE [BP-20],2; SUB CX,AX; JLE back to the epilogue;
            // then MOV DX,AX and the JMP past the left edge's code.
            R.block(3);
            edges = LEFT_INSIDE;
            R.set_local_byte(L_EDGES, edges);
            count = int16_t(count - over);
            if (count <= 0) return clipped_exit(R, op);
            R.block(2);
            skip = uint16_t(over);
        }
    } else {
        // MOV AX,BX; ADD AX,CX; SUB AX,CS:[805E]; JL back to the epilogue.
        R.block(4);
        const int16_t left = gfx_signed_cell<P>(R, draw_ctx::clip_x_min);
        int16_t visible = int16_t(column + count - left);
        if (int16_t(column + count) < left) return clipped_exit(R, op);
        // ADD [BP-18],CX; SUB [BP-18],AX; MOV BYTE [BP-20],1;
        // MOV BX,CS:[805E]; MOV DX,CS:[8060]; SUB DX,BX; CMP AX,DX; JL.
        R.block(8);
        R.set_local(L_SOURCE, uint16_t(R.local(L_SOURCE) + count));
        R.set_local(L_SOURCE, uint16_t(R.local(L_SOURCE) - visible));
        edges = RIGHT_INSIDE;
        R.set_local_byte(L_EDGES, edges);
        const int16_t xmin = gfx_signed_cell<P>(R, draw_ctx::clip_x_min);
        xmax = gfx_signed_cell<P>(R, draw_ctx::clip_x_max);
        if (visible >= int16_t(xmax - xmin)) {
            R.block(2);  // MOV AX,DX; MOV BYTE [BP-20],0
            visible = int16_t(xmax - xmin), edges = 0;
            R.set_local_byte(L_EDGES, edges);
        }
        R.block(3);  // MOV DX,CX; SUB DX,AX; MOV CX,AX
        skip = uint16_t(count - visible);
        count = visible;
        column = xmin;
    }
    // MOV [BP-12],CX; MOV [BP-14],DX; MOV [BP-8],BX; CLD;
    // MOV ES,CS:[8054]; MOV BX,[BP-10]; SHL BX,1; ADD BX,CS:[805C];
    // MOV SI,[BP-18]; CMP WORD [BP-22],0; JNZ to the odd start.
    R.block(11);
    R.set_local(L_COUNT, uint16_t(count)), R.set_local(L_SKIP, skip), R.set_local(L_X, uint16_t(column));
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    const uint16_t first_row = R.local(L_Y);
    cpu_regs.BX = uint16_t(2 * first_row + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.SI = R.local(L_SOURCE);
    // The byte loops take the count's 16 bits, as CX: a row length whose sum
    // with the column passes 7FFFh escapes the right bound, and a window
    // whose right bound lies left of its left leaves a count below 0, run
    // 65536 - n times. Rows the window does not bound that would leave the
    // buffer's block are the damaged picture's stop, which looks at the row
    // table and the frame through the host's peek.
    const uint16_t bytes = uint16_t(count);
    const bool odd = R.local(L_ODD) != 0;
    const bool tail_too = odd && ((edges & RIGHT_INSIDE) || (!(edges & LEFT_INSIDE) && bytes == 0));
    // An odd start's LOOP with the left edge inside takes a count of 0 as 65536.
    const uint32_t passes = odd && (edges & LEFT_INSIDE) ? loop_passes(bytes) : bytes;
    const uint32_t len = passes + (tail_too ? 1 : 0);
    const uint16_t rows_at = cpu_regs.BX;
    auto row_start = [&](uint16_t k) { return uint16_t(Here<P>::peek_word(R.cs, uint16_t(rows_at + 2 * k)) + column); };
    if (int32_t(column) + int32_t(len) > int32_t(xmax)) {
        const uint16_t drawn = Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + L_ROWS));
        if (!picture_rows::spans_fit(R, cpu_regs.ES, Far{header, cpu_regs.DS}, picture_rows::rows_while_above_one(drawn), len,
                                     row_start))
            return clipped_exit(R, op);
    }
    if (!odd) {
        // MOV DX,[BP-16]; CMP WORD [BP-12],0; JZ. The epilogue lies some
        // 180 bytes back, out of a short jump's reach: the JZ lands on the
        // JMP back that closes the even rows.
        R.block(3);
        cpu_regs.DX = R.local(L_ROWS);
        if (R.local(L_COUNT) == 0) {
            R.block(1);
            return clipped_exit(R, op);
        }
        for (;;) {
            // MOV DI,CS:[BX]; ADD DI,[BP-8]; MOV CX,[BP-12]; the copy's REP
            // MOVSB; ADD SI,[BP-14]; ADD BX,2; DEC DX; JG. The copy moves the
            // row as one string; AND and OR loop over its bytes (LODSB, the
            // AND or OR into ES:[DI], INC DI, LOOP), and their loop's back
            // edge polls.
            R.block(op == Op::copy ? 8 : 3);
            const uint16_t row = row_offset<P>(R, cpu_regs.BX);
            // SI, DI and CX move in host values, stored where a poll can see
            // them (and taken back after it) and at the row's end, CX left 0
            // as the string move and LOOP leave it.
            uint16_t di = uint16_t(row + R.local(L_X));
            uint16_t left = R.local(L_COUNT);
            uint16_t si = cpu_regs.SI;
            while (left != 0) {
                combine(R, op, di, R.byte_at(cpu_regs.DS, si));
                si = uint16_t(si + 1), di = uint16_t(di + 1);
                R.charge(op == Op::copy ? 1 : EVEN_BYTE);
                left = uint16_t(left - 1);
                if (op != Op::copy && left != 0) {
                    cpu_regs.SI = si, cpu_regs.DI = di, cpu_regs.CX = left;
                    R.poll();
                    si = cpu_regs.SI, di = cpu_regs.DI, left = cpu_regs.CX;
                }
            }
            cpu_regs.SI = si, cpu_regs.DI = di, cpu_regs.CX = 0;
            if (op != Op::copy) R.block(4);
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(L_SKIP));
            cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
            if (!dec_jg(cpu_regs.DX)) break;
            R.poll();
        }
        R.block(1);  // the JMP back to the epilogue
        return clipped_exit(R, op);
    }
    // The odd start: MOV DL,[BP-20], then the rows.
    R.block(1);
    set_lo(cpu_regs.DX, R.local_byte(L_EDGES));
    clipped_odd_rows(R, op, false);
}

// The clipped entries: the frame, DS:SI the bitmap, the corner, the body.
// An entry's charge is its own instructions: the frame's six, the bitmap's
// two loads, the corner's stores (through AX: three each with an anchor
// subtracted, two each without) and, but for the header's entry, which
// runs on into the body, the jump there.
enum class Place { anchored, at, header };
constexpr uint32_t entry_instructions(Place place) {
    return place == Place::anchored ? 15 : place == Place::at ? 13 : 12;
}
// MOV DS,[BP+8]; MOV SI,[BP+6]: the bitmap's segment first.
inline Far load_bitmap(const auto& R) {
    cpu_regs.DS = R.arg(1);
    cpu_regs.SI = R.arg(0);
    return Far{cpu_regs.SI, cpu_regs.DS};
}
// The corner through AX: x loaded (less its anchor, or from the header,
// there losing bit 0 when `even`) and stored at [BP-8], then y at [BP-10].
void store_corner(const auto& R, Place place, Far bm, bool even = false) {
    auto one = [&](int arg, uint16_t anchor, uint16_t pos, int local, bool clear) {
        if (place == Place::header) {
            cpu_regs.AX = R.word_at(bm.seg, uint16_t(bm.off + pos));
            if (clear) cpu_regs.AX = uint16_t(cpu_regs.AX & 0xFFFE);
        } else {
            cpu_regs.AX = R.arg(arg);
            if (place == Place::anchored) cpu_regs.AX = uint16_t(cpu_regs.AX - R.word_at(bm.seg, uint16_t(bm.off + anchor)));
        }
        R.set_local(local, cpu_regs.AX);
    };
    one(X, ANCHOR_X, POS_X, L_X, even);
    one(Y, ANCHOR_Y, POS_Y, L_Y, false);
}

template <class P>
void clipped_entry(Here<P>& R, Op op, Place place) {
    R.enter_saving(CLIPPED_LOCALS, Reg::DS, Reg::SI, Reg::DI);
    R.block(entry_instructions(place));
    store_corner(R, place, load_bitmap(R));
}

// The unclipped bodies' epilogue: ADD SP,8; POP DI, SI, DS, BP; RETF, at
// `at`.
inline void plain_exit(const auto& R, Ip at) { held_steps::drop_ds_tail(R, PLAIN_LOCALS, at); }

// The places the unclipped AND's and OR's 130 bytes fix (see
// plain_from_column): the halving of x, the even and the odd start, each
// row loop's head (the JG's target), the even row's run after its MOV DI,
// each byte loop's head, the run its last pass falls into, and the
// epilogue each row loop's last pass falls into. The copy's rows leave
// bytes over: its places are not known and stand at the entry (0).
struct PlainPlaces {
    uint16_t column, even_start, odd_start;
    uint16_t even_row, even_bytes, even_byte, even_after, even_exit, odd_row, odd_byte, odd_after, odd_exit;
};
constexpr PlainPlaces plain_places(Op op) {
    return op == Op::and_ ? PlainPlaces{0x3EA0, 0x3EA7, 0x3ECB, 0x3EAD, 0x3EB0, 0x3EB6, 0x3EBD,
                                        0x3EC3, 0x3ED4, 0x3EDF, 0x3EF4, 0x3F02}
           : op == Op::or_ ? PlainPlaces{0x5552, 0x5559, 0x557C, 0x555F, 0x5562, 0x5568, 0x556F,
                                         0x5574, 0x5585, 0x5590, 0x55A5, 0x55B0}
                           : PlainPlaces{};
}

// The unclipped even rows from a row's start (DI its table word): DX rows
// left with this one, DS:SI the source, BX the row's table entry.
template <class P>
void plain_even_rows_from(Here<P>& R, Op op) {
    // The row loop comes back to 2AEC:3EB0: reported as that entry's, but
    // not when the routine was entered there.
    const bool report = op == Op::and_ && R.entry != Here<P>::at(P::Rid::gfx_and_bitmap_even_rows_tandy).off;
    const PlainPlaces at = plain_places(op);
    // Each row: ADD DI,[BP-8]; MOV CX,[BP-12]; the copy's REP MOVSB, the
    // others' byte loop (LODSB, the AND or OR into ES:[DI], INC DI, LOOP);
    // ADD BX,2 (the OR's INC BX twice); DEC DX; JG back to the next row's
    // MOV DI,CS:[BX].
    for (;;) {
        R.block(op == Op::copy ? 3 : 2, R.at_or_entry(at.even_bytes));
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(L_X));
        const uint16_t n = R.local(L_COUNT);  // each row's MOV CX,[BP-12]
        if (op == Op::copy) {
            // The copy moves the row as one string.
            cpu_regs.CX = n;
            R.rep_movsb();
        } else {
            const uint32_t passes = loop_passes(n);
            for (uint32_t k = 0; k < passes; k++) {
                combine(R, op, cpu_regs.DI, R.byte_at(cpu_regs.DS, cpu_regs.SI));
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1), cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                R.charge(EVEN_BYTE);
                if (k + 1 < passes) R.poll(R.at_or_entry(at.even_byte));  // the byte loop's back edge
            }
        }
        R.block(op == Op::or_ ? 4 : 3, R.at_or_entry(at.even_after));  // the OR's INC BX twice
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        if (!dec_jg(cpu_regs.DX)) break;
        R.poll(R.at_or_entry(at.even_row));
        R.block(1, R.at_or_entry(at.even_row));
        cpu_regs.DI = row_offset<P>(R, cpu_regs.BX);
        if (report) R.pass(P::Rid::gfx_and_bitmap_even_rows_tandy);
    }
    plain_exit(R, R.at_or_entry(at.even_exit));
}

// From the halving of x (AX): the byte column, then the rows by parity.
// The AND's places fix its stretches: 3EA0 to 3EB0 is SAR AX,1, its store,
// the JC to the odd start, then the even start's row count, source and row
// offset, three each; its odd start's count and source take three more.
// The OR's body is the same code: its 58 bytes from 553A to its epilogue at
// 5574 hold the AND's 24 and 16 and an even row of 18 (ADD DI,[BP-8];
// MOV CX,[BP-12]; LODSB; OR ES:[DI],AL; INC DI; LOOP; INC BX; INC BX;
// DEC DX; JG), which runs on into the epilogue; its odd start lies past it.
// The three bodies are 130 bytes each (to 3F0A, 4DB4 and 55B8): the AND's
// and the OR's are filled exactly with their odd rows closing on an
// epilogue of their own, and the copy's rows differ from the AND's by a
// few bytes only, so the copy's set-up is the same. So the AND's even row
// is 3EB0 to its epilogue at 3EC3 (the byte loop from 3EB6, ADD BX,2 at
// 3EBD), its odd start at 3ECB and rows from 3ED4 (MOV DI, ADD DI, MOV CX,
// MOV DH,F0h; the byte loop of 21 from 3EDF; OR DH,0Fh and AND at 3EF4;
// ADD BX,2, DEC, JG) to the epilogue at 3F02; the OR's odd start at 557C,
// its rows from 5585 (XOR DH,DH), the byte loop from 5590, the trailing
// OR and the close from 55A5, the epilogue at 55B0.
template <class P>
void plain_from_column(Here<P>& R, Op op) {
    const PlainPlaces at = plain_places(op);
    R.block(3, R.at_or_entry(at.column));
    const uint16_t x = cpu_regs.AX;
    R.set_local(L_X, uint16_t(int16_t(x) >> 1));
    const uint16_t header = cpu_regs.SI;
    cpu_regs.SI = uint16_t(header + PIXELS);
    if ((x & 1) == 0) {
        R.block(3, R.at_or_entry(at.even_start));
        cpu_regs.DX = R.word_at(cpu_regs.DS, uint16_t(header + ROWS));
        cpu_regs.DI = row_offset<P>(R, cpu_regs.BX);
        if (op == Op::and_) R.pass(P::Rid::gfx_and_bitmap_even_rows_tandy);
        return plain_even_rows_from(R, op);
    }
    R.block(3, R.at_or_entry(at.odd_start));
    R.set_local(L_LEFT, R.word_at(cpu_regs.DS, uint16_t(header + ROWS)));
    // Each row: MOV DI,CS:[BX]; ADD DI,[BP-8]; MOV CX,[BP-12]; the carry
    // (the copy's MOV DH,ES:[DI] and AND DH,F0h, the AND's MOV DH,F0h, the
    // OR's XOR DH,DH); the bytes; the trailing byte (the copy's
    // MOV AL,ES:[DI], AND AL,0Fh, OR AL,DH and STOSB, the AND's OR DH,0Fh
    // and AND ES:[DI],DH, the OR's OR ES:[DI],DH); ADD BX,2;
    // DEC WORD [BP-14]; JG.
    for (;;) {
        R.block(op == Op::copy ? 5 : 4, R.at_or_entry(at.odd_row));
        cpu_regs.DI = row_offset<P>(R, cpu_regs.BX);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(L_X));
        const uint32_t passes = loop_passes(R.local(L_COUNT));
        set_hi(cpu_regs.DX, row_carry(R, op, cpu_regs.DI));
        for (uint32_t k = 0; k < passes; k++) {
            shifted(R, op, cpu_regs.DI, R.byte_at(cpu_regs.DS, cpu_regs.SI));
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1), cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            R.charge(ODD_BYTE);
            if (k + 1 < passes) R.poll(R.at_or_entry(at.odd_byte));  // the byte loop's back edge
        }
        R.block((op == Op::copy ? 4 : op == Op::and_ ? 2 : 1) + 3, R.at_or_entry(at.odd_after));
        tail(R, op, cpu_regs.DI);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        if (!dec_jg_local(R, L_LEFT)) break;
        R.poll(R.at_or_entry(at.odd_row));
    }
    plain_exit(R, R.at_or_entry(at.odd_exit));
}

// From the row table's pointer on (the corner at [BP-8], [BP-10]): the body
// each family's three entries join, the AND's at 3E88, the copy's at 4D32,
// the OR's at 553A. The AND's 24 bytes up to 3EA0 are eight instructions:
// the row-table pointer's three, the row length's two, ES, CLD, AX = x; the
// OR's and the copy's up to their halving are the same (see
// plain_from_column).
template <class P>
void plain_body(Here<P>& R, Op op) {
    const Ip body{op == Op::and_ ? uint16_t(0x3E88) : op == Op::copy ? uint16_t(0x4D32) : uint16_t(0x553A)};
    // Rows that would leave the buffer's table: a damaged picture's file,
    // looked at through the host's peek.
    using H = Here<P>;
    const uint16_t target = H::peek_word(R.cs, uint16_t(P::cs::ctx_current + draw_ctx::target_segment));
    const uint16_t top = H::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + L_Y));
    const uint16_t rows = H::peek_word(cpu_regs.DS, uint16_t(cpu_regs.SI + ROWS));
    if (!picture_rows::rows_fit(R, target, Far{cpu_regs.SI, cpu_regs.DS}, top, picture_rows::rows_while_above_one(rows)))
        return plain_exit(R, Ip{op == Op::or_ ? uint16_t(0x5574) : R.entry});
    // A row length of 0 runs the rows' LOOPs 65536 times (the even copy's
    // string move not at all), and the odd start's trailing byte after
    // them: rows that leave the buffer's block are the same stop.
    const uint16_t x = H::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + L_X));
    const bool odd = (x & 1) != 0;
    if (H::peek_word(cpu_regs.DS, uint16_t(cpu_regs.SI + ROW_BYTES)) == 0 && (op != Op::copy || odd)) {
        const uint16_t table = uint16_t(2 * top + H::peek_word(R.cs, uint16_t(P::cs::ctx_current + draw_ctx::row_table)));
        const uint16_t column = uint16_t(int16_t(x) >> 1);
        const auto start = [&](uint16_t k) { return uint16_t(H::peek_word(R.cs, uint16_t(table + 2 * k)) + column); };
        if (!picture_rows::spans_fit(R, target, Far{cpu_regs.SI, cpu_regs.DS}, picture_rows::rows_while_above_one(rows),
                                     loop_passes(0) + (odd ? 1 : 0), start))
            return plain_exit(R, Ip{op == Op::or_ ? uint16_t(0x5574) : R.entry});
    }
    R.block(8, body);
    // MOV BX,[BP-10]; SHL BX,1; ADD BX,CS:[805C].
    const uint16_t y = R.local(L_Y);
    cpu_regs.BX = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(-12, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + ROW_BYTES)));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DF = 0;
    cpu_regs.AX = R.local(L_X);
    if (op == Op::and_) R.pass(P::Rid::gfx_and_bitmap_column_tandy);
    plain_from_column(R, op);
}

// The unclipped entries: the frame, DS:SI the bitmap, the corner; the
// header's x loses its bit 0 (`even`). An entry's charge is its own
// instructions, as the clipped entries': the header's entry has the AND of
// x in place of the jump, running on into the body.
template <class P>
void plain_entry(Here<P>& R, Place place, bool even) {
    R.enter_saving(PLAIN_LOCALS, Reg::DS, Reg::SI, Reg::DI);
    R.block(place == Place::header ? 13 : entry_instructions(place));
    store_corner(R, place, load_bitmap(R), even);
}

// The grab: the surface's bytes under the bitmap's area into its rows. Its
// frame: x (then the byte column), y, the row table's pointer, the row
// length and the row count.
constexpr int G_X = -2, G_Y = -4, G_ROW = -6, G_BYTES = -8, G_ROWS = -10;
template <class P>
void grab(Here<P>& R, Place place) {
    // The entries' places fix their instructions: the frame's six, DS and
    // DI loaded, x and y through AX (the point's also into the header) and
    // the jump to 5729, into which the header's entry runs on.
    R.enter(10);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(place == Place::header ? 12 : 15);
    // MOV DS,[BP+8]; MOV DI,[BP+6]: the segment first.
    cpu_regs.DS = R.arg(1);
    cpu_regs.DI = R.arg(0);
    const Far bm{cpu_regs.DI, cpu_regs.DS};
    // x, then y, each through AX: loaded (less its anchor), then stored.
    auto corner = [&](int arg, uint16_t anchor, uint16_t pos, int local) {
        if (place == Place::header) {
            cpu_regs.AX = R.word_at(bm.seg, uint16_t(bm.off + pos));
        } else {
            cpu_regs.AX = R.arg(arg);
            if (place == Place::anchored) cpu_regs.AX = uint16_t(cpu_regs.AX - R.word_at(bm.seg, uint16_t(bm.off + anchor)));
            else R.set_word_at(bm.seg, uint16_t(bm.off + pos), cpu_regs.AX);
        }
        R.set_local(local, cpu_regs.AX);
    };
    corner(X, ANCHOR_X, POS_X, G_X);
    corner(Y, ANCHOR_Y, POS_Y, G_Y);
    // 5729 to 5768: the set-up's fourteen in 42 bytes, then eight a row in
    // the 21 before the epilogue (MOV BX,[BP-6]; MOV SI,CS:[BX];
    // ADD SI,[BP-2]; MOV CX,[BP-8]; REP MOVSB; ADD WORD [BP-6],2; DEC DX;
    // JG), whose head, where each row starts and the JG comes back to, is at
    // 5753.
    const Ip row_loop{0x5753};
    R.block(14, Ip{0x5729});
    R.set_local(G_BYTES, R.word_at(bm.seg, uint16_t(bm.off + ROW_BYTES)));
    R.set_local(G_ROWS, R.word_at(bm.seg, uint16_t(bm.off + ROWS)));
    const uint16_t y = R.local(G_Y);
    R.set_local(G_ROW, uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table)));
    cpu_regs.DS = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.ES = R.arg(1);
    cpu_regs.DF = 0;
    cpu_regs.DI = uint16_t(cpu_regs.DI + PIXELS);
    R.set_local(G_X, uint16_t(int16_t(R.local(G_X)) >> 1));
    cpu_regs.DX = R.local(G_ROWS);
    for (;;) {
        R.block(8, row_loop);
        cpu_regs.BX = R.local(G_ROW);
        cpu_regs.SI = R.word_at(R.cs, cpu_regs.BX);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(G_X));
        cpu_regs.CX = R.local(G_BYTES);
        R.rep_movsb();
        R.set_local(G_ROW, uint16_t(R.local(G_ROW) + 2));
        if (!dec_jg(cpu_regs.DX)) break;
        R.poll(row_loop);
    }
    R.block(6, Ip{0x5768});  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace gfx_blit_tandy_detail

// The clipped AND: the anchor on the point, the corner on the point, the
// header's position; then the body (2AEC:3CDB) and its odd rows (3DEA).
template <class P>
void gfx_and_bitmap_clipped_anchored_tandy() {  // 2AEC:3C7E
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_clipped_anchored_tandy};
    clipped_entry(R, Op::and_, Place::anchored);
    R.pass(P::Rid::gfx_and_bitmap_clipped_body_tandy);
    clipped_body(R, Op::and_);
}

template <class P>
void gfx_and_bitmap_clipped_at_tandy() {  // 2AEC:3CA2
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_clipped_at_tandy};
    clipped_entry(R, Op::and_, Place::at);
    R.pass(P::Rid::gfx_and_bitmap_clipped_body_tandy);
    clipped_body(R, Op::and_);
}

template <class P>
void gfx_and_bitmap_clipped_tandy() {  // 2AEC:3CC0
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_clipped_tandy};
    clipped_entry(R, Op::and_, Place::header);
    R.pass(P::Rid::gfx_and_bitmap_clipped_body_tandy);
    clipped_body(R, Op::and_);
}

template <class P>
void gfx_and_bitmap_clipped_body_tandy() {  // 2AEC:3CDB
    Here<P> R{P::Rid::gfx_and_bitmap_clipped_body_tandy};
    gfx_blit_tandy_detail::clipped_body(R, gfx_blit_tandy_detail::Op::and_);
}

// Inside the odd rows, DH just loaded with the byte before the row: its
// shift, the test of CX, then the rest of the routine.
template <class P>
void gfx_and_bitmap_clipped_odd_rows_tandy() {  // 2AEC:3DEA
    Here<P> R{P::Rid::gfx_and_bitmap_clipped_odd_rows_tandy};
    gfx_blit_tandy_detail::clipped_odd_rows(R, gfx_blit_tandy_detail::Op::and_, true);
}

template <class P>
void gfx_and_bitmap_at_hotspot_tandy() {  // 2AEC:3E28
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_at_hotspot_tandy};
    plain_entry(R, Place::anchored, false);
    plain_body(R, Op::and_);
}

// Inside the load of DS at 2AEC:3E31: POP SI and an OR of CL into
// SS:[BP+DI+0676h], then the anchored entry's own x and the body on the
// frame the caller happens to have.
template <class P>
void gfx_and_bitmap_stray_entry_tandy() {  // 2AEC:3E32
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_stray_entry_tandy};
    R.block(2);
    cpu_regs.SI = R.pop();
    const uint16_t at = uint16_t(cpu_regs.BP + cpu_regs.DI + 0x0676);
    R.set_byte_at(cpu_regs.SS, at, uint8_t(kit_or8(R.byte_at(cpu_regs.SS, at), lo(cpu_regs.CX))));
    // The anchored entry's x and y through AX, and its jump to the body.
    R.block(7, Ip{0x3E37});
    store_corner(R, Place::anchored, Far{cpu_regs.SI, cpu_regs.DS});
    plain_body(R, Op::and_);
}

namespace gfx_blit_tandy_detail {

// 2AEC:3E64 on: y from AX into the frame and the jump to the body.
template <class P>
void and_store_y(Here<P>& R) {
    R.block(2, Ip{0x3E64});
    R.set_local(L_Y, cpu_regs.AX);
    plain_body(R, Op::and_);
}

}  // namespace gfx_blit_tandy_detail

// The frame's six instructions, the bitmap's two loads, x through AX into
// the frame and AX = y, then on into 2AEC:3E64.
template <class P>
void gfx_and_bitmap_at_tandy() {  // 2AEC:3E4C
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_at_tandy};
    R.enter_saving(PLAIN_LOCALS, Reg::DS, Reg::SI, Reg::DI);
    R.block(11);
    load_bitmap(R);
    R.set_local(L_X, R.arg(X));
    cpu_regs.AX = R.arg(Y);
    R.pass(P::Rid::gfx_and_bitmap_store_y_tandy);
    and_store_y(R);
}

template <class P>
void gfx_and_bitmap_store_y_tandy() {  // 2AEC:3E64
    Here<P> R{P::Rid::gfx_and_bitmap_store_y_tandy};
    gfx_blit_tandy_detail::and_store_y(R);
}

template <class P>
void gfx_and_bitmap_tandy() {  // 2AEC:3E6A
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_and_bitmap_tandy};
    plain_entry(R, Place::header, true);
    plain_body(R, Op::and_);
}

template <class P>
void gfx_and_bitmap_column_tandy() {  // 2AEC:3EA0
    Here<P> R{P::Rid::gfx_and_bitmap_column_tandy};
    gfx_blit_tandy_detail::plain_from_column(R, gfx_blit_tandy_detail::Op::and_);
}

template <class P>
void gfx_and_bitmap_even_rows_tandy() {  // 2AEC:3EB0
    Here<P> R{P::Rid::gfx_and_bitmap_even_rows_tandy};
    gfx_blit_tandy_detail::plain_even_rows_from(R, gfx_blit_tandy_detail::Op::and_);
}

template <class P>
void gfx_draw_bitmap_anchored_tandy() {  // 2AEC:4B2A
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_anchored_tandy};
    clipped_entry(R, Op::copy, Place::anchored);
    clipped_body(R, Op::copy);
}

namespace gfx_blit_tandy_detail {

// 2AEC:4B60 on: x from AX and y from [BP+12] into the frame (three moves)
// and the jump to the body.
template <class P>
void copy_at_inner(Here<P>& R) {
    R.block(4, Ip{0x4B60});
    R.set_local(L_X, cpu_regs.AX);
    R.set_local(L_Y, R.arg(Y));
    clipped_body(R, Op::copy);
}

}  // namespace gfx_blit_tandy_detail

// The frame's six instructions, the bitmap's two loads and AX = x, then on
// into 2AEC:4B60.
template <class P>
void gfx_draw_bitmap_at_tandy() {  // 2AEC:4B4E
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_at_tandy};
    R.enter_saving(CLIPPED_LOCALS, Reg::DS, Reg::SI, Reg::DI);
    R.block(9);
    load_bitmap(R);
    cpu_regs.AX = R.arg(X);
    R.pass(P::Rid::gfx_draw_bitmap_at_inner_tandy);
    copy_at_inner(R);
}

// Just behind the prologue of gfx_draw_bitmap_at_tandy: AX = x, y from [BP+12].
template <class P>
void gfx_draw_bitmap_at_inner_tandy() {  // 2AEC:4B60
    Here<P> R{P::Rid::gfx_draw_bitmap_at_inner_tandy};
    gfx_blit_tandy_detail::copy_at_inner(R);
}

template <class P>
void gfx_draw_bitmap_tandy() {  // 2AEC:4B6C
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_tandy};
    clipped_entry(R, Op::copy, Place::header);
    clipped_body(R, Op::copy);
}

template <class P>
void gfx_draw_bitmap_fast_anchored_tandy() {  // 2AEC:4CD2
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_fast_anchored_tandy};
    plain_entry(R, Place::anchored, false);
    plain_body(R, Op::copy);
}

template <class P>
void gfx_draw_bitmap_fast_at_tandy() {  // 2AEC:4CF6
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_fast_at_tandy};
    plain_entry(R, Place::at, false);
    plain_body(R, Op::copy);
}

template <class P>
void gfx_draw_bitmap_fast_tandy() {  // 2AEC:4D14
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_bitmap_fast_tandy};
    plain_entry(R, Place::header, true);
    plain_body(R, Op::copy);
}

template <class P>
void gfx_or_bitmap_clipped_anchored_tandy() {  // 2AEC:5332
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_clipped_anchored_tandy};
    clipped_entry(R, Op::or_, Place::anchored);
    clipped_body(R, Op::or_);
}

template <class P>
void gfx_or_bitmap_clipped_at_tandy() {  // 2AEC:5356
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_clipped_at_tandy};
    clipped_entry(R, Op::or_, Place::at);
    clipped_body(R, Op::or_);
}

template <class P>
void gfx_or_bitmap_clipped_tandy() {  // 2AEC:5374
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_clipped_tandy};
    clipped_entry(R, Op::or_, Place::header);
    clipped_body(R, Op::or_);
}

template <class P>
void gfx_or_bitmap_at_hotspot_tandy() {  // 2AEC:54DA
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_at_hotspot_tandy};
    plain_entry(R, Place::anchored, false);
    plain_body(R, Op::or_);
}

template <class P>
void gfx_or_bitmap_at_tandy() {  // 2AEC:54FE
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_at_tandy};
    plain_entry(R, Place::at, false);
    plain_body(R, Op::or_);
}

template <class P>
void gfx_or_bitmap_tandy() {  // 2AEC:551C
    using namespace gfx_blit_tandy_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_tandy};
    plain_entry(R, Place::header, true);
    plain_body(R, Op::or_);
}

template <class P>
void gfx_draw_bitmap_variant_b_tandy() {  // 2AEC:56C6
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_b_tandy};
    gfx_blit_tandy_detail::grab(R, gfx_blit_tandy_detail::Place::anchored);
}

// The grab at (x, y), the position recorded in the header as given.
template <class P>
void gfx_draw_bitmap_variant_a_tandy() {  // 2AEC:56EA
    Here<P> R{P::Rid::gfx_draw_bitmap_variant_a_tandy};
    gfx_blit_tandy_detail::grab(R, gfx_blit_tandy_detail::Place::at);
}

template <class P>
void gfx_capture_bitmap_tandy() {  // 2AEC:570E
    Here<P> R{P::Rid::gfx_capture_bitmap_tandy};
    gfx_blit_tandy_detail::grab(R, gfx_blit_tandy_detail::Place::header);
}

// Whole bytes from the screen, through the default context's rows, into the
// current surface; the byte columns replace x1 and x2 in their stack words.
template <class P>
void gfx_copy_screen_rect_tandy() {  // 2AEC:7FDE
    Here<P> R{P::Rid::gfx_copy_screen_rect_tandy};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(24);
    const uint16_t bytes = uint16_t(R.arg(4) >> 1);
    // Each row pointer: the table's address, then twice the row.
    uint16_t from = R.word_at(R.cs, uint16_t(P::cs::ctx_default + draw_ctx::row_table));
    from = uint16_t(from + 2 * R.arg(1));
    uint16_t to = gfx_cell<P>(R, draw_ctx::row_table);
    to = uint16_t(to + 2 * R.arg(3));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DS = gfx_blit_tandy_detail::SCREEN;
    cpu_regs.DF = 0;
    R.set_arg(0, uint16_t(int16_t(R.arg(0)) >> 1));
    R.set_arg(2, uint16_t(int16_t(R.arg(2)) >> 1));
    cpu_regs.DX = R.arg(5);
    // Each row: two table words through base registers, BX one pointer and
    // the other moved into DI first (MOV SI,CS:[BX]; ADD SI,[BP+6];
    // MOV DI,AX; MOV DI,CS:[DI]; ADD DI,[BP+10]), the count into CX,
    // REP MOVSB, both pointers' ADDs, DEC DX, JG: eleven.
    for (;;) {
        R.block(11);
        cpu_regs.SI = R.word_at(R.cs, from);
        cpu_regs.SI = uint16_t(cpu_regs.SI + R.arg(0));
        cpu_regs.DI = R.word_at(R.cs, to);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.arg(2));
        cpu_regs.CX = bytes;
        R.rep_movsb();
        from = uint16_t(from + 2), to = uint16_t(to + 2);
        // DEC DX and JG: another row while DX was above 1, so a height of
        // 0 or less (8000h, whose decrement overflows, among them) copies
        // one row.
        const uint16_t rows = cpu_regs.DX;
        cpu_regs.DX = uint16_t(rows - 1);
        if (int16_t(rows) <= 1) break;
        R.poll();
    }
    R.block(5);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
