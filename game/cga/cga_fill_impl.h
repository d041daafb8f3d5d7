// Pixels, clears, rectangle fills and XORs of the CGA program (see
// cga_fill.h). Included only by the module file that instantiates them.
#pragma once

#include <utility>

#include "game/cga/cga_fill.h"
#include "game/common/gfx_cells.h"
#include "game/common/held_steps.h"
#include "game/common/swap_bytes.h"
#include "game/kit/alu.h"
#include "machine/cpu.h"

namespace cga_fill_detail {

constexpr uint16_t SCREEN = 0xB800, ODD_BANK = 0x2000;
constexpr uint16_t BANK_WORDS = 4000;  // the 100 rows of one bank

// Arguments of the pixels and of the rectangles.
constexpr int X = 0, Y = 1, COLOUR = 2;
constexpr int RX = 0, RY = 1, RW = 2, RH = 3, RP = 4;
// Locals of the rectangle bodies, below the saved SI and DI.
constexpr int LEFT_KEEP = -5, RIGHT_KEEP = -6, LEFT_PAT = -8, RIGHT_PAT = -10, COUNT = -12, HALF = -14,
              FIRST_COLUMN = -16;
constexpr uint16_t LOCALS = 12;
// The stray entry 47DAh's first instruction: ADD [BP+DI-07AAh],CL.
constexpr uint16_t STRAY_DISPLACEMENT = 0x07AA;

// The row loops' heads: whole bytes only (case 4) for a count of 1, an odd
// count of 3 or more and an even count; whole bytes and the right edge
// (case 6), the left edge and whole bytes (12), both edges around whole
// bytes (14) and side by side (14 without a whole byte).
struct RowHeads {
    uint16_t one, odd, even, right, left, both, side_by_side;
};

// Where the jump table's cases begin: 2, 4, 6, 10, 12 and 14 (case 8's
// loads are `left_column` below), case 14's rows past its count test and
// its side-by-side rows.
struct Cases {
    uint16_t right_column, whole, right, both_in_one, left, both, both_rows, side_by_side;
};

// What sets the fill apart from the XOR: its mask tables, its byte writes
// and its places.
struct Kind {
    bool is_xor;
    uint16_t left_masks, right_masks;
    uint16_t body;  // the body the entries share
    uint16_t exit;  // the common exit
    uint16_t jump;  // the computed jump on the case word, its table just past it
    RowHeads rows;
    Cases cases;
    // The clip's jump to the exit (the body's size tests jump back to it),
    // the column loop (after case 8's loads) and its jump to the exit, case
    // 8's loads, the side-by-side rows' jump back to the exit (the fill's
    // where its rows' 45 bytes put it, before the row-order table).
    uint16_t clip_jump, column, column_jump, left_column, side_jump;
    uint8_t left_column_loads;  // case 8: DX, and the fill's keep mask in AH
    // The places the bytes between the named ones fix: the column's row
    // loop; the JMPs to the exit after the whole-byte rows (one, odd and
    // even counts; 0 where two layouts of the fill's odd rows disagree) and
    // after the right-edge and left-edge rows; the run each of the XOR's
    // word and byte loops falls into on its last pass (odd and even whole
    // rows; right, left and both edges).
    uint16_t column_rows;
    uint16_t whole_jumps[3], edged_jumps[2];
    uint16_t whole_after[2], edged_after[3];
    // The clipped entry's left cut, 24 bytes in (the frame's eight, the left
    // bound's sixteen), and the right bound past the cut's eight, where the
    // left bound's jump past the cut lands too.
    uint16_t left_cut, right_bound;
};
template <class P>
constexpr Kind FILL{false, P::ds::fill_left_masks, P::ds::fill_right_masks, 0x4672, 0x489D, 0x46E1,
                    {0x473D, 0x474F, 0x4729, 0x4783, 0x4813, 0x4866, 0x48C7},
                    {0x46F6, 0x46FF, 0x4766, 0x47DB, 0x47F1, 0x483C, 0x4841, 0x48A4},
                    0x4667, 0x47B1, 0x47D8, 0x47AB, 0x48F4, 2,
                    0x47C6, {0x474B, 0, 0x473A}, {0x47A8, 0x4839}, {0, 0}, {0, 0, 0},
                    0x461C, 0x4624};
template <class P>
constexpr Kind XOR{true, P::ds::xor_left_masks, P::ds::xor_right_masks, 0x8B28, 0x8D57, 0x8B97,
                   {0x8BF8, 0x8C0A, 0x8BDF, 0x8C43, 0x8CCE, 0x8D22, 0x8D81},
                   {0x8BAC, 0x8BB5, 0x8C26, 0x8C96, 0x8CAC, 0x8CF8, 0x8CFD, 0x8D5E},
                   0x8B1D, 0x8C6F, 0x8C93, 0x8C6C, 0x8DA8, 1,
                   0x8C84, {0x8C07, 0x8C23, 0x8BF5}, {0x8C69, 0x8CF5}, {0x8C1A, 0x8BEF}, {0x8C52, 0x8CEC, 0x8D40},
                   0x8AD2, 0x8ADA};

// The common exit: ADD SP,0Ch (the locals dropped, its flags left), DI, SI
// and BP back, RETF.
inline void rect_exit(const Routine& R, const Kind& k) { held_steps::drop12_tail(R, Ip{k.exit}); }
// A JMP at `at` to the exit, then the exit: the clip's and the body's
// test's (4667h, 8B1Dh), the column loop's (47D8h, 8C93h), and the row
// loops' past the code after them (where the rows' bytes put them).
inline void jump_to_exit(const Routine& R, const Kind& k, Ip at) {
    R.block(1, at);
    rect_exit(R, k);
}

// The row's first byte: DI = row word at CS:BX + the first byte column.
inline void row_start(const Routine& R) {
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(FIRST_COLUMN));
}

// A partial byte at ES:DI with the edge pattern in its local, which is then
// exchanged in place: fill (byte AND keep) OR pattern, or XOR.
inline void edge_byte(const Routine& R, const Kind& k, int pattern, int keep) {
    const uint16_t pat = R.local(pattern);
    const uint8_t old = R.byte_at(cpu_regs.ES, cpu_regs.DI);
    const uint8_t v = k.is_xor ? uint8_t(old ^ lo(pat)) : uint8_t((old & R.local_byte(keep)) | lo(pat));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, v);
    R.set_local(pattern, swap_bytes(pat));
}

// An edge byte's instructions in a row: MOV DX with the pattern, the keep
// mask into a byte register, the fill's AND ES:[DI] with it and OR
// ES:[DI],DL (the XOR's one XOR ES:[DI],DL, its keep load kept), XCHG DL,DH
// and the pattern's store: the fill's 17 bytes, the XOR's 14.
inline uint32_t edge_instructions(const Kind& k) { return k.is_xor ? 5 : 6; }

// The rows' and the column's set-ups: TEST byte [BP+8],1 and JNZ, on an
// even row the exchanges (XCHG of a register's bytes one each, a pattern
// local's MOV, XCHG and MOV three), then BX from the row table (MOV, SHL,
// ADD) and any count.
inline uint32_t parity_set_up(bool even, uint32_t base, uint32_t exchanges) { return base + (even ? exchanges : 0); }
// The TEST byte [BP+8],1 of those set-ups: true on an even row.
inline bool even_row(const Routine& R) { return !(R.arg_byte(RY) & 1); }

// The XOR's loop heads: the byte loops of cases 6, 12 and 14, and case 4's
// word loops for an odd and an even byte count.
constexpr uint16_t XOR_BYTES_RIGHT = 0x8C4C, XOR_BYTES_LEFT = 0x8CE6, XOR_BYTES_BOTH = 0x8D3A, XOR_WORDS_ODD = 0x8C13,
                   XOR_WORDS_EVEN = 0x8BE8;

// CX whole bytes of AL from ES:DI up: a string store, or byte XORs looping
// back to `loop` (XOR ES:[DI],AL; INC DI; LOOP).
inline void whole_bytes(const Routine& R, const Kind& k, Ip loop) {
    if (!k.is_xor) return R.rep_stosb();
    while (cpu_regs.CX != 0) {
        R.block(3, loop);
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) ^ lo(cpu_regs.AX)));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX != 0) R.poll(loop);
    }
}

// The column fill (47B1h; the XOR's 8C6Fh) with DX the edge pattern and AH
// its keep mask, then the exit.
template <class P>
void column(Here<P>& R, const Kind& k);

// The fill's cases 2, 8 and 10 reach the column fill at 47B1h, an entry
// of its own, and report it there; the XOR's column is no entry.
template <class P>
void column_from_case(Here<P>& R, const Kind& k) {
    if (!k.is_xor) R.pass(P::Rid::gfx_fill_column_cga);
    column(R, k);
}

template <class P>
void column(Here<P>& R, const Kind& k) {
    // TEST, JNZ, XCHG DH,DL on an even row, BX (three), MOV CX: the 21
    // bytes from the column's start to its row loop.
    const bool even = even_row(R);
    R.block(parity_set_up(even, 6, 1), Ip{k.column});
    if (even) cpu_regs.DX = swap_bytes(cpu_regs.DX);
    cpu_regs.BX = uint16_t(2 * R.arg(RY));  // MOV BX,[y], SHL BX,1, then the row table's address added
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.CX = R.arg(RH);
    // A row: MOV DI,CS:[BX], ADD DI,[BP-10h], the fill's AND and OR of
    // ES:[DI] (the XOR's one XOR), XCHG DH,DL, INC BX twice and LOOP: the
    // fill's 18 bytes to its jump at 47D8h, the XOR's 15 to 8C93h. The LOOP
    // tests the count after the row: a count of 0 (only the entry at 47B1h
    // can bring one) takes 65536 rows, its writes within ES.
    const uint32_t per_row = k.is_xor ? 7 : 8;
    const Ip rows{k.column_rows};
    for (;;) {
        R.block(per_row, rows);
        row_start(R);
        const uint8_t old = R.byte_at(cpu_regs.ES, cpu_regs.DI);
        const uint8_t v = k.is_xor ? uint8_t(old ^ lo(cpu_regs.DX)) : uint8_t((old & hi(cpu_regs.AX)) | lo(cpu_regs.DX));
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, v);
        cpu_regs.DX = swap_bytes(cpu_regs.DX);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(rows);
    }
    jump_to_exit(R, k, Ip{k.column_jump});
}

// Case 10's combine: both edge patterns under both masks (AL = NOT AH
// takes a MOV and a NOT).
template <class P>
void both_edges(Here<P>& R, const Kind& k) {
    R.block(9, Ip{k.cases.both_in_one});
    cpu_regs.DX = R.local(LEFT_PAT);
    cpu_regs.DX = uint16_t(cpu_regs.DX | R.local(RIGHT_PAT));
    set_hi(cpu_regs.AX, R.local_byte(LEFT_KEEP));
    set_hi(cpu_regs.AX, uint8_t(hi(cpu_regs.AX) | R.local_byte(RIGHT_KEEP)));
    const uint8_t both = uint8_t(~hi(cpu_regs.AX));
    set_lo(cpu_regs.AX, both);
    cpu_regs.DX = uint16_t(cpu_regs.DX & (both * 0x0101));
    R.poll(Ip{k.column});  // the jump back to the column loop
    column_from_case(R, k);
}

// Rows of whole bytes only (case 4): AX the first row's byte, DX the
// second's, in both halves.
template <class P>
void whole_rows(Here<P>& R, const Kind& k) {
    // MOV AX,[BP+0Eh]; TEST byte [BP+8],1; JNZ; XCHG AL,AH on an even row;
    // MOV DL,AH; MOV DH,AH; MOV AH,AL; MOV SI,[BP+0Ch]; BX (MOV, SHL, ADD);
    // MOV CX,[BP-0Ch]; SHR CX,1; MOV [BP-0Eh],CX; JZ to the one-byte rows
    // and, past it, JC to the odd ones: the 42 bytes up to the even rows.
    // The charge looks at the row and the count through the peek; each is
    // read where its instruction stands.
    const bool odd_row = (R.peek_word(cpu_regs.SS, R.arg_off(RY)) & 1) != 0;
    const uint16_t counted = R.peek_word(cpu_regs.SS, R.local_addr(COUNT));
    R.block(14 + (odd_row ? 0 : 1) + (counted == 1 ? 0 : 1), Ip{k.cases.whole});
    uint16_t pat = R.arg(RP);
    if (even_row(R)) pat = swap_bytes(pat);
    cpu_regs.DX = uint16_t(hi(pat) * 0x0101);
    cpu_regs.AX = uint16_t(lo(pat) * 0x0101);
    cpu_regs.SI = R.arg(RH);
    cpu_regs.BX = uint16_t(2 * R.arg(RY));  // MOV BX,[y], SHL BX,1, then the row table's address added
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    const uint16_t count = R.local(COUNT);
    R.set_local(HALF, uint16_t(count >> 1));
    // A row's instructions (the XOR's word loop apart): MOV DI,CS:[BX] and
    // ADD DI,[BP-10h], the half count into CX but for a count of 1, the
    // fill's REP STOSW and its byte or the XOR's byte, XCHG AX,DX, the row
    // pointer's step, DEC SI and JG. The bytes between the loops' heads fix
    // the step as INC BX twice: the fill's one-byte rows (473Dh-474Eh, the
    // byte as MOV ES:[DI],AL) and even rows (4729h-473Ch), with the JMP to
    // the exit each, and all three of the XOR's (8BDFh-8C25h, its word loop
    // XOR ES:[DI],AX, INC DI twice and LOOP); the fill's odd rows' 23 bytes
    // before the even 4766h also hold ADD BX,2 and STOSB with a pad byte.
    const bool one = count == 1, odd = (count & 1) != 0;
    const uint32_t per_row = k.is_xor ? (one || !odd ? 8 : 9) : (one ? 8 : 9);
    // The XOR's word loop splits its rows: the row's DI and MOV CX before
    // it, the rest where its last pass runs on.
    const bool word_loop = k.is_xor && !one;
    const int shape = one ? 0 : odd ? 1 : 2;
    const Ip head{count == 1 ? k.rows.one : (count & 1) ? k.rows.odd : k.rows.even};
    const Ip words{odd ? XOR_WORDS_ODD : XOR_WORDS_EVEN};
    for (;;) {
        R.block(word_loop ? 3 : per_row, head);
        row_start(R);
        cpu_regs.CX = R.local(HALF);
        if (k.is_xor) {
            while (cpu_regs.CX != 0) {
                R.block(4, words);
                R.set_word_at(cpu_regs.ES, cpu_regs.DI, uint16_t(R.word_at(cpu_regs.ES, cpu_regs.DI) ^ cpu_regs.AX));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX != 0) R.poll(words);
            }
            if (word_loop) R.block(per_row - 3, Ip{k.whole_after[odd ? 0 : 1]});
            if (count & 1)
                R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(R.byte_at(cpu_regs.ES, cpu_regs.DI) ^ lo(cpu_regs.AX)));
        } else {
            R.rep_stosw();
            if (count & 1) R.stosb();
        }
        std::swap(cpu_regs.AX, cpu_regs.DX);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        cpu_regs.SI = uint16_t(cpu_regs.SI - 1);
        if (int16_t(cpu_regs.SI) <= 0) break;
        R.poll(head);
    }
    jump_to_exit(R, k, R.at_or_entry(k.whole_jumps[shape]));
}

// Rows of an optional left edge byte, COUNT whole bytes and an optional
// right edge byte (cases 6, 12 and 14), the height word counted down. The
// set-up's block at `at`: case 6's and case 14's own places, case 12's
// just past its count test.
template <class P>
void edged_rows(Here<P>& R, const Kind& k, bool left, bool right, Ip at) {
    // MOV AX,[BP+0Eh], TEST, JNZ, on an even row XCHG AL,AH and each edge
    // pattern's exchange in place, BX (three): the 29 bytes of cases 6 and
    // 12 (one pattern), the 37 of case 14 (both).
    // The charge looks at the row through the peek; the pattern is read
    // before the row's test.
    R.block(parity_set_up(!(R.peek_word(cpu_regs.SS, R.arg_off(RY)) & 1), 6,
                          1 + 3 * ((left ? 1 : 0) + (right ? 1 : 0))),
            at);
    cpu_regs.AX = R.arg(RP);
    if (even_row(R)) {
        cpu_regs.AX = swap_bytes(cpu_regs.AX);
        if (left) R.set_local(LEFT_PAT, swap_bytes(R.local(LEFT_PAT)));
        if (right) R.set_local(RIGHT_PAT, swap_bytes(R.local(RIGHT_PAT)));
    }
    cpu_regs.BX = uint16_t(2 * R.arg(RY));  // MOV BX,[y], SHL BX,1, then the row table's address added
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    // A row: its DI (two), MOV CX, the fill's REP STOSB (the XOR's byte
    // loop apart), XCHG AL,AH, INC BX twice, the height word's DEC and JG:
    // the fill's nine, the XOR's eight; each edge byte its own, the left
    // one's INC DI. The bytes fix them: the fill's case 6 rows 40 to 47ABh,
    // case 12's 41, case 14's 55 up to the exit; the XOR's 8CCEh-8CE5h and
    // 8D22h-8D56h.
    const uint32_t edge = edge_instructions(k);
    const uint32_t per_row = (k.is_xor ? 8 : 9) + (left ? edge + 1 : 0) + (right ? edge : 0);
    // The XOR's byte loop splits its rows: the row's DI, the left edge and
    // MOV CX before it, the rest where its last pass runs on.
    const uint32_t before_bytes = 3 + (left ? edge + 1 : 0);
    const int shape = !left ? 0 : right ? 2 : 1;
    const Ip head{!left ? k.rows.right : right ? k.rows.both : k.rows.left};
    for (;;) {
        R.block(k.is_xor ? before_bytes : per_row, head);
        row_start(R);
        if (left) {
            edge_byte(R, k, LEFT_PAT, LEFT_KEEP);
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        }
        cpu_regs.CX = R.local(COUNT);
        whole_bytes(R, k, Ip{!left ? XOR_BYTES_RIGHT : right ? XOR_BYTES_BOTH : XOR_BYTES_LEFT});
        if (k.is_xor) R.block(per_row - before_bytes, Ip{k.edged_after[shape]});
        cpu_regs.AX = swap_bytes(cpu_regs.AX);
        if (right) edge_byte(R, k, RIGHT_PAT, RIGHT_KEEP);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        const uint16_t h = uint16_t(R.arg(RH) - 1);
        R.set_arg(RH, h);
        if (int16_t(h) <= 0) break;
        R.poll(head);
    }
    // Both edges around whole bytes run on into the exit; the other two
    // cases lie before them.
    if (left && right) return rect_exit(R, k);
    jump_to_exit(R, k, Ip{k.edged_jumps[shape]});
}

// Two edge bytes side by side, no whole byte (case 14 with one byte).
template <class P>
void side_by_side(Here<P>& R, const Kind& k) {
    // TEST, JNZ, the two patterns' exchanges on an even row, MOV CX, BX
    // (three): the 35 bytes to the rows (48C7h, 8D81h).
    const bool even = even_row(R);
    R.block(parity_set_up(even, 6, 6), Ip{k.cases.side_by_side});
    if (even) {
        R.set_local(LEFT_PAT, swap_bytes(R.local(LEFT_PAT)));
        R.set_local(RIGHT_PAT, swap_bytes(R.local(RIGHT_PAT)));
    }
    cpu_regs.CX = R.arg(RH);
    cpu_regs.BX = uint16_t(2 * R.arg(RY));  // MOV BX,[y], SHL BX,1, then the row table's address added
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    // A row: its DI (two), the two edge bytes as the edged rows merge them
    // with INC DI between, INC BX twice and LOOP: the fill's 18 in the 45
    // bytes before its jump back to the exit, the XOR's 16 in its 39.
    const uint32_t per_row = 6 + 2 * edge_instructions(k);
    for (;;) {
        R.block(per_row, Ip{k.rows.side_by_side});
        row_start(R);
        edge_byte(R, k, LEFT_PAT, LEFT_KEEP);
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        edge_byte(R, k, RIGHT_PAT, RIGHT_KEEP);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{k.rows.side_by_side});
    }
    // These rows lie past the exit: a jump back to it, the fill's a short
    // one in the two bytes before the row-order table at 48F6h.
    const Ip jump{k.side_jump};
    R.block(1, jump);
    R.poll(Ip{k.exit});
    rect_exit(R, k);
}

// Case 8's loads (47ABh, 8C6Ch), on into the column loop.
template <class P>
void left_column(Here<P>& R, const Kind& k) {
    R.block(k.left_column_loads, Ip{k.left_column});
    cpu_regs.DX = R.local(LEFT_PAT);
    if (!k.is_xor) set_hi(cpu_regs.AX, R.local_byte(LEFT_KEEP));
    column_from_case(R, k);
}

// The body (fill 4672h, XOR 8B28h) on the frame's (clipped) arguments.
template <class P>
void body(Here<P>& R, const Kind& k) {
    cpu_regs.DF = 0;
    // CLD, then CMP and JLE for the width and for the height. The exit lies
    // past a short jump's reach: each JLE jumps back to the clip's jump to it.
    R.block(3, Ip{k.body});
    bool empty = int16_t(R.arg(RW)) <= 0;
    if (!empty) {
        R.block(2);
        empty = int16_t(R.arg(RH)) <= 0;
    }
    if (empty) {
        R.poll(Ip{k.clip_jump});
        return jump_to_exit(R, k, Ip{k.clip_jump});
    }
    R.block(10);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    uint16_t shape = 0;
    const uint16_t x = R.arg(RX), pattern = R.arg(RP);
    const uint16_t first = uint16_t(int16_t(x) >> 2);
    R.set_local(FIRST_COLUMN, first);
    if (x & 3) {
        R.block(9);
        shape |= 8;
        const uint8_t m = R.ds_byte(uint16_t(k.left_masks + (x & 3)));
        R.set_local(LEFT_PAT, uint16_t(pattern & (m * 0x0101)));
        R.set_local_byte(LEFT_KEEP, uint8_t(~m));
    }
    R.block(6);
    const uint16_t end = uint16_t(x + R.arg(RW));
    const uint16_t count = uint16_t((int16_t(end) >> 2) - first);
    if (count != 0) {
        R.block(2);
        shape |= 4;
        R.set_local(COUNT, count);
    }
    // The end's low bits: its copy kept through the shifts, AND and JZ.
    R.block(3);
    if (end & 3) {
        R.block(9);
        shape |= 2;
        const uint8_t m = R.ds_byte(uint16_t(k.right_masks + (end & 3)));
        R.set_local(RIGHT_PAT, uint16_t(pattern & (m * 0x0101)));
        R.set_local_byte(RIGHT_KEEP, uint8_t(~m));
    }
    // The case word's two instructions to the jump, then the JMP itself.
    R.block(2);
    cpu_regs.CX = shape;
    R.block(1, Ip{k.jump});
    switch (shape) {
    case 0: return rect_exit(R, k);
    case 2:  // MOV DX,[BP-0Ah]; MOV AH,[BP-6]; JMP to the column loop
        R.block(3, Ip{k.cases.right_column});
        cpu_regs.DX = R.local(RIGHT_PAT);
        set_hi(cpu_regs.AX, R.local_byte(RIGHT_KEEP));
        return column_from_case(R, k);
    case 4: return whole_rows(R, k);
    case 6: return edged_rows(R, k, false, true, Ip{k.cases.right});
    case 8: return left_column(R, k);
    case 10: return both_edges(R, k);
    case 12:
    case 14: {
        // DEC word [BP-0Ch] and the JZ.
        R.block(2, Ip{shape == 14 ? k.cases.both : k.cases.left});
        const uint16_t n = uint16_t(R.local(COUNT) - 1);
        R.set_local(COUNT, n);
        if (shape == 14) return n != 0 ? edged_rows(R, k, true, true, Ip{k.cases.both_rows}) : side_by_side(R, k);
        // Case 12's rows past DEC word [BP-0Ch] (3) and JZ (2).
        if (n != 0) return edged_rows(R, k, true, false, Ip{uint16_t(k.cases.left + 5)});
        R.poll(Ip{k.left_column});  // the jump back to case 8
        return left_column(R, k);
    }
    default: R.jump_table_out_of_range(shape, Ip{k.jump});
    }
}

// The frame of both clipped and unclipped entries: BP, SI, DI, 12 bytes.
inline void rect_frame(const Routine& R) {
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - LOCALS);
}

// The clip from the right edge on; false when nothing is left.
template <class P>
bool clip_from_right(const Routine& R, const Kind& k) {
    // The right bound: clip x max, SHL twice, x and the width taken from
    // it (or it from their sum) and the jump: six at the least.
    R.block(6, Ip{k.right_bound});
    const uint16_t right = uint16_t(gfx_cell<P>(R, draw_ctx::clip_x_max) << 2);
    const uint16_t rx = R.arg(RX);
    const uint16_t end = uint16_t(rx + R.arg(RW));
    if (!gfx_jle(end, right)) {
        R.block(3);
        const uint16_t e = uint16_t(end - right), w = R.arg(RW);
        R.set_arg(RW, uint16_t(w - e));
        if (gfx_jle(w, e)) return false;
    }
    R.block(4);
    // One SUB of y from the bound gives the test and the rows cut off.
    const uint16_t y_min = gfx_cell<P>(R, draw_ctx::clip_y_min);
    const uint16_t y = R.arg(RY);
    if (!gfx_jle(y_min, y)) {
        R.block(4);
        const uint16_t d = uint16_t(y_min - y), h = R.arg(RH);
        R.set_arg(RY, y_min);
        R.set_arg(RH, uint16_t(h - d));
        if (gfx_jle(h, d)) return false;
    }
    // The bottom: y + height - clip y max, the bound subtracted from the sum.
    R.block(5);
    const uint16_t ry = R.arg(RY);
    const uint16_t bottom = uint16_t(ry + R.arg(RH));
    const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
    if (!gfx_jle(bottom, y_max)) {
        R.block(3);
        const uint16_t e = uint16_t(bottom - y_max), h = R.arg(RH);
        R.set_arg(RH, uint16_t(h - e));
        if (gfx_jle(h, e)) return false;
    }
    return true;
}

// The left cut with DX = the new x and AX = the pixels cut off (461Ch), then the rest.
template <class P>
bool clip_from_left_cut(const Routine& R, const Kind& k) {
    // MOV [BP+6],DX; SUB [BP+0Ah],AX; JLE: eight bytes.
    R.block(3, Ip{k.left_cut});
    R.set_arg(RX, cpu_regs.DX);
    const uint16_t w = R.arg(RW);
    R.set_arg(RW, uint16_t(w - cpu_regs.AX));
    if (gfx_jle(w, cpu_regs.AX)) return false;
    return clip_from_right<P>(R, k);
}

// PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP,0Ch: eight bytes, as from
// 466Ah to the body at 4672h.
constexpr uint32_t FRAME_INSTRUCTIONS = 5;

// The frame and the left bound (4604h to 461Ch): MOV DX,CS:[86E4h], SHL DX
// twice, MOV AX,DX, SUB AX,[BP+6] and the jump past the cut.
template <class P>
void clipped(Here<P>& R, const Kind& k, typename P::Rid resume) {
    rect_frame(R);
    R.block(FRAME_INSTRUCTIONS + 6);
    const uint16_t left = uint16_t(gfx_cell<P>(R, draw_ctx::clip_x_min) << 2);
    const uint16_t x = R.arg(RX);
    bool inside;
    if (!gfx_jle(left, x)) {
        cpu_regs.DX = left;
        cpu_regs.AX = uint16_t(left - x);
        if (!k.is_xor) R.pass(resume);
        inside = clip_from_left_cut<P>(R, k);
    } else {
        inside = clip_from_right<P>(R, k);
    }
    if (!inside) return jump_to_exit(R, k, Ip{k.clip_jump});
    body(R, k);
}

// SHL r/m8, CL on a count from the pixel shift table: the count taken to
// its low five bits as the kit's shifts take it, so 8 to 31 leave 0 and
// the bits moved past bit 7 are lost.
inline uint8_t shl_byte(uint8_t v, uint8_t count) { return uint8_t(uint32_t(v) << (count & 0x1Fu)); }

}  // namespace cga_fill_detail

// The unclipped pixel's body, which the clipped pixel's last test lands in,
// its reads in the order it makes them: x for the pixel in its byte, x
// again for the byte column; y, the row table and the row's word; the
// target segment; the colour, then its shift; the keep mask, then the byte.
template <class P>
void put_pixel_body(Here<P>& R) {
    using namespace cga_fill_detail;
    cpu_regs.BX = uint16_t(R.arg(X) & 3);
    cpu_regs.DI = uint16_t(R.arg(X) >> 2);
    const uint16_t y = R.arg(Y);
    cpu_regs.SI = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.word_at(R.cs, cpu_regs.SI));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    const uint8_t colour = R.arg_byte(COLOUR);  // MOV AL,[BP+0Ah]
    set_lo(cpu_regs.CX, R.ds_byte(uint16_t(P::ds::pixel_shifts + cpu_regs.BX)));
    cpu_regs.AX = shl_byte(colour, lo(cpu_regs.CX));
    set_lo(cpu_regs.DX, R.ds_byte(uint16_t(P::ds::pixel_keep_masks + cpu_regs.BX)));
    set_lo(cpu_regs.DX, uint8_t(lo(cpu_regs.DX) & R.byte_at(cpu_regs.ES, cpu_regs.DI)));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(lo(cpu_regs.AX) | lo(cpu_regs.DX)));
}

template <class P>
void gfx_put_pixel_cga() {  // 2ADC:6F7D: no clip; the colour's low byte shifted into place, unmasked
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_put_pixel_cga};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // The frame's four; BX = x AND 3 (two); DI = x and two SHR by 1
    // (three); SI = y doubled plus the row table, DI plus its row (four);
    // ES (one); AL, CL and the shift (three); DL, its AND, the OR and the
    // store (four); POP DI, SI, BP and RETF.
    R.block(4 + 17 + 4);
    put_pixel_body(R);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_put_pixel_clipped_cga() {  // 2ADC:6F4E: clipped on byte columns and rows
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_put_pixel_clipped_cga};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // The frame's four; MOV AX,[BP+6], two SARs, CMP AX,CS:[86E4h] and JL;
    // CMP with clip x max and JGE; MOV CX,[BP+8], CMP and JL; CMP with clip
    // y max and JL into the unclipped pixel's body past its frame: the 43
    // bytes before the exit's four (POP DI, SI, BP, RETF) at 6F79h. Each
    // test after the first runs past its jump where these bytes put it
    // (6F61h, 6F68h, 6F72h); the JL lands at 6F82h, past the unclipped
    // pixel's five bytes of frame from 6F7Dh, whose body's 52 bytes put
    // its exit at 6FB6h, four before the next routine at 6FBAh.
    R.block(4 + 5);
    const int16_t column = int16_t(int16_t(R.arg(X)) >> 2);
    bool inside = false;
    if (column >= gfx_signed_cell<P>(R, draw_ctx::clip_x_min)) {
        R.block(2, Ip{0x6F61});
        if (column < gfx_signed_cell<P>(R, draw_ctx::clip_x_max)) {
            R.block(3, Ip{0x6F68});
            const uint16_t y = R.arg(Y);  // read only once both column tests pass
            if (int16_t(y) >= gfx_signed_cell<P>(R, draw_ctx::clip_y_min)) {
                R.block(2, Ip{0x6F72});
                inside = int16_t(y) < gfx_signed_cell<P>(R, draw_ctx::clip_y_max);
            }
        }
    }
    if (inside) {
        // The unclipped pixel's body (its seventeen) and its exit.
        R.block(17, Ip{0x6F82});
        put_pixel_body(R);
    }
    R.block(4, Ip{inside ? uint16_t(0x6FB6) : uint16_t(0x6F79)});
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_clear_screen_cga() {  // 2ADC:42FE: both banks' 100 rows, the word's bytes alternating
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_clear_screen_cga};
    // PUSH BP, MOV BP,SP, PUSH DI; ES through AX (two), AX, DI and CX;
    // REP STOSW. Then DI and CX again and REP STOSW; POP DI, POP BP, RETF:
    // fifteen instructions in 31 of the 32 bytes to 431Eh (DI cleared by
    // MOV DI,0: an XOR DI,DI would leave two), the last byte the pad. The
    // second bank's DI starts at 4312h, past the first REP STOSW, and POP DI
    // at 431Ah.
    R.enter(0);
    R.push(cpu_regs.DI);
    R.block(9);
    cpu_regs.ES = SCREEN;
    cpu_regs.AX = R.arg(0);
    cpu_regs.DI = 0;
    cpu_regs.CX = BANK_WORDS;
    R.rep_stosw();
    R.block(3, Ip{0x4312});
    cpu_regs.DI = ODD_BANK;
    cpu_regs.CX = BANK_WORDS;
    R.rep_stosw();
    R.block(3, Ip{0x431A});
    cpu_regs.DI = R.pop();
    R.leave_ret_far();
}

template <class P>
void gfx_clear_clip_window_cga() {  // 2ADC:431E: the byte window, rows by parity
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_clear_clip_window_cga};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // The frame's four; ES, the colour, the row count's maximum, the first
    // row (its minimum) and their subtraction, bit 0 tested and the JNZ past XCHG AL,AH, the row's
    // doubling, the table's address and its sum, the byte count's load and
    // subtraction: the 76 bytes to 436Ah hold these with the row loop, the
    // exit and the pad. An even first row runs the exchange.
    // Each read stands at its instruction: the row pointer into SI (the
    // first row doubled plus the table's address) before the byte count.
    R.block(16);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.AX = R.arg(0);
    // rows = clip y max - clip y min: the maximum loaded, then the minimum
    // taken off it, which stays the first row.
    cpu_regs.DX = gfx_cell<P>(R, draw_ctx::clip_y_max);
    const uint16_t y = gfx_cell<P>(R, draw_ctx::clip_y_min);
    cpu_regs.DX = uint16_t(cpu_regs.DX - y);
    const bool even = !(y & 1);
    if (even) R.block(1);
    cpu_regs.SI = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.BX = gfx_cell<P>(R, draw_ctx::clip_x_max);
    cpu_regs.BX = uint16_t(cpu_regs.BX - gfx_cell<P>(R, draw_ctx::clip_x_min));
    // A maximum below the minimum would wrap the count over the whole
    // segment: such a window is left alone.
    if (int16_t(cpu_regs.BX) >= 0) {
        if (even) cpu_regs.AX = swap_bytes(cpu_regs.AX);
        for (;;) {
            // MOV DI,CS:[SI] from the row pointer, ADD DI with the first
            // column (no register is left for it: CS:[86E4h] again), MOV
            // CX,BX, REP STOSB, the pointer's step, XCHG AL,AH, DEC DX and
            // JG.
            R.block(8);
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.SI);
            cpu_regs.DI = uint16_t(cpu_regs.DI + gfx_cell<P>(R, draw_ctx::clip_x_min));
            cpu_regs.CX = cpu_regs.BX;
            R.rep_stosb();
            cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
            cpu_regs.AX = swap_bytes(cpu_regs.AX);
            // DEC DX and JG: another row while DX was above 1, so a window
            // of 0 rows or fewer (8000h, whose decrement overflows, among
            // them) fills one row.
            const uint16_t rows = cpu_regs.DX;
            cpu_regs.DX = uint16_t(rows - 1);
            if (int16_t(rows) <= 1) break;
            R.poll();
        }
    }
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void gfx_fill_rect_clipped_cga() {  // 2ADC:4604: the clip window's x bounds at whole bytes
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_fill_rect_clipped_cga};
    clipped(R, FILL<P>, P::Rid::gfx_fill_rect_clipped_resume_cga);
}

// 2ADC:461C, inside the clipped fill's frame: DX = the new x, AX = the pixels cut off.
template <class P>
void gfx_fill_rect_clipped_resume_cga() {
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_fill_rect_clipped_resume_cga};
    if (!clip_from_left_cut<P>(R, FILL<P>)) return jump_to_exit(R, FILL<P>, Ip{FILL<P>.clip_jump});
    body(R, FILL<P>);
}

template <class P>
void gfx_fill_rect_cga() {  // 2ADC:466A
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_fill_rect_cga};
    rect_frame(R);
    R.block(FRAME_INSTRUCTIONS);
    body(R, FILL<P>);
}

// 2ADC:471A: the second byte of an instruction, which no translation decodes.
template <class P>
void gfx_fill_stray_stop_cga() {
    Here<P> R{P::Rid::gfx_fill_stray_stop_cga};
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}

// 2ADC:47B1: the column fill inside a fill frame, DX and AH as found.
template <class P>
void gfx_fill_column_cga() {
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_fill_column_cga};
    column(R, FILL<P>);
}

// 2ADC:47DA: the last byte of a jump, decoded as ADD [BP+DI-07AAh],CL, then
// case 10's combine without its load of DX.
template <class P>
void gfx_fill_column_stray_cga() {
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_fill_column_stray_cga};
    R.block(9);
    const uint16_t at = uint16_t(cpu_regs.BP + cpu_regs.DI - STRAY_DISPLACEMENT);
    R.set_byte_at(cpu_regs.SS, at, uint8_t(kit_add8(R.byte_at(cpu_regs.SS, at), lo(cpu_regs.CX))));
    set_hi(cpu_regs.AX, R.local_byte(LEFT_KEEP));
    cpu_regs.DX = uint16_t(cpu_regs.DX | R.local(RIGHT_PAT));
    set_hi(cpu_regs.AX, uint8_t(hi(cpu_regs.AX) | R.local_byte(RIGHT_KEEP)));
    const uint8_t both = uint8_t(~hi(cpu_regs.AX));
    set_lo(cpu_regs.AX, both);
    cpu_regs.DX = uint16_t(cpu_regs.DX & (both * 0x0101));
    R.poll(Ip{0x47B1});  // the jump back to the column loop
    R.pass(P::Rid::gfx_fill_column_cga);
    column(R, FILL<P>);
}

template <class P>
void gfx_xor_rect_clipped_cga() {  // 2ADC:8ABA
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_xor_rect_clipped_cga};
    clipped(R, XOR<P>, P::Rid::gfx_xor_rect_clipped_cga);
}

template <class P>
void gfx_xor_rect_cga() {  // 2ADC:8B20
    using namespace cga_fill_detail;
    Here<P> R{P::Rid::gfx_xor_rect_cga};
    rect_frame(R);
    R.block(FRAME_INSTRUCTIONS);
    body(R, XOR<P>);
}
