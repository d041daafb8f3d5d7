// Run-length bitmaps of the CGA program (see cga_rle.h). Included only by
// the module file that instantiates them.
#pragma once

#include "game/cga/cga_rle.h"
#include "game/common/gfx_cells.h"
#include "game/common/picture_rows.h"
#include "game/kit/alu.h"
#include "machine/cpu.h"

namespace cga_rle_detail {

constexpr uint16_t WIDTH = 0, HEIGHT = 2, ANCHOR_X = 4, ANCHOR_Y = 6, POS_X = 8, POS_Y = 10, STREAM = 16;
constexpr int BITMAP = 0, ARG_X = 2, ARG_Y = 3;
// The frame's locals (above the saved DS, SI and DI).
constexpr int COLUMN = -2, TOP = -4, ROW_WIDTH = -6, ROWS = -8, FIRST_SKIP = -0x0A, ROW_SKIP = -0x0C,
              STREAM_AT = -0x0E, CURSOR = -0x10;
constexpr uint16_t LOCALS = 0x10;

enum class Op { Store, And, Or };

inline void frame(const Routine& R) {
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    const Far bitmap = R.arg_far(BITMAP);
    cpu_regs.DS = bitmap.seg, cpu_regs.SI = bitmap.off;
}
// POP DI, SI, DS; MOV SP,BP; POP BP; RETF, at `at`: the clipped routine's
// three epilogues stand at 508Ch (its set-up's), 5148h (after the visible
// mode's control byte) and 51BBh (after the skip mode's).
inline void leave(const Routine& R, Ip at) {
    R.block(6, at);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
inline void leave(const Routine& R) { leave(R, Ip{R.entry}); }
constexpr uint16_t SETUP_EXIT = 0x508C, VISIBLE_EXIT = 0x5148, SKIP_EXIT = 0x51BB;
// A way out from code past the epilogue it leaves through: the jump back to
// it is a poll point.
inline void leave_back(const Routine& R, uint16_t at) {
    R.poll(Ip{at});
    leave(R, Ip{at});
}
inline uint16_t header(const Routine& R, uint16_t field) {
    return R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + field));
}

// Each entry charges its own instructions before the body, in one block:
// the frame's six (PUSH BP, MOV BP,SP, SUB SP,10h, the three pushes), DS
// and SI from the bitmap pointer, x and y through AX (MOV, SUB, MOV each
// with the anchor subtracted, MOV, MOV each without) and the jump to the
// body; the header's entry, its x and y through AX, runs on into the body.
enum class Place { Anchored, At, Header };
constexpr uint32_t entry_instructions(Place where) {
    return where == Place::Anchored ? 15 : where == Place::At ? 13 : 12;
}
inline void place(const Routine& R, Place where) {
    R.block(entry_instructions(where));
    switch (where) {
    case Place::Anchored: {
        const uint16_t x = R.arg(ARG_X);  // MOV AX,[BP+n], then SUB AX,[SI+m]
        R.set_local(COLUMN, uint16_t(x - header(R, ANCHOR_X)));
        const uint16_t y = R.arg(ARG_Y);
        R.set_local(TOP, uint16_t(y - header(R, ANCHOR_Y)));
        break;
    }
    case Place::At:
        R.set_local(COLUMN, R.arg(ARG_X));
        R.set_local(TOP, R.arg(ARG_Y));
        break;
    case Place::Header:
        R.set_local(COLUMN, header(R, POS_X));
        R.set_local(TOP, header(R, POS_Y));
        break;
    }
}

// One decoded byte v at ES:DI: stored, ANDed or ORed (the AND and OR read
// the destination first).
inline void put(const Routine& R, Op op, uint8_t v) {
    if (op == Op::Store) return R.set_byte_at(cpu_regs.ES, cpu_regs.DI, v);
    const uint8_t old = R.byte_at(cpu_regs.ES, cpu_regs.DI);
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, op == Op::And ? uint8_t(old & v) : uint8_t(old | v));
}

// A record's case set-up (its count into CX, a run's byte into AL), and the
// OR body's two cases, which its text places.
constexpr uint32_t RECORD_SET_UP = 3;
constexpr uint16_t OR_RUN = 0x5A82, OR_LITERAL = 0x5AA2;

// A decoded byte's instructions: the store body's STOSB (a run) or MOVSB (a
// literal), then DEC DX, the jump past the row step and LOOP; the AND and OR put a
// run's byte with AND/OR ES:[DI],AL and INC DI, and read a literal's first
// with LODSB. The OR body's cases, 5A82h-5AA1h and 5AA2h-5AC3h, hold just
// that with a five-instruction row step; the AND body (402Bh-40AFh) is as
// long, the store body (522Fh-52ACh) the seven bytes shorter its string
// moves make it.
constexpr uint32_t byte_instructions(Op op, bool run) { return op == Op::Store ? 4 : run ? 5 : 6; }
// The row step: ADD [BP-10h],2; MOV BX,[BP-10h]; MOV DI,CS:[BX];
// ADD DI,[BP-2]; MOV DX,[BP-6].
constexpr uint32_t ROW_STEP = 5;

// The control bytes' loop head, where each record's JMP comes back: past
// the row cursor's ten, whose 31 bytes (ES loaded through AX) the store
// body's 104 from 5245h to its end fix with its records' and epilogue's.
constexpr uint16_t STORE_CODES = 0x5264;
// The OR body's the same way, in the 45 bytes from past its nine to its run
// case (with the control byte's seven and the epilogue's seven); its cases'
// byte loops past their five- and six-byte set-ups, and the JMP back each
// loop's last pass falls into, ending its case. The AND body's 133 bytes
// (402Bh-40AFh) hold the OR's forms with AND for OR: its loop head is
// 4060h; its cases may lie in either order, and stand on the entry's.
constexpr uint16_t AND_CODES = 0x4060;
constexpr uint16_t OR_CODES = 0x5A74, OR_RUN_BYTES = 0x5A87, OR_RUN_JUMP = 0x5AA0, OR_LITERAL_BYTES = 0x5AA8,
                   OR_LITERAL_JUMP = 0x5AC2;

// From the row cursor on: the records until the end byte, rows advanced
// right after their last byte. Only the store body's row cursor has an
// offset of its own, the entry 5245h; the AND's and the OR's stand on
// their entry's.
template <class P>
void decode(Here<P>& R, Op op) {
    const uint16_t codes = op == Op::Store ? STORE_CODES : op == Op::Or ? OR_CODES : AND_CODES;
    if (op == Op::Store) R.block(10, Ip{0x5245});
    else R.block(10);
    cpu_regs.BX = uint16_t(2 * R.local(TOP));
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(CURSOR, cpu_regs.BX);
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.SI = R.local(STREAM_AT);
    cpu_regs.DX = R.local(ROW_WIDTH);
    // The rows follow the row table as far as the stream goes. On a buffer
    // of the memory manager's, a row past its table is the damaged-file
    // stop naming the bitmap's file, before the row's first byte.
    int row = int16_t(R.peek_word(cpu_regs.SS, R.local_addr(TOP)));
    const uint32_t held = picture_rows::table_rows(R, cpu_regs.ES);
    for (;;) {
        // LODSB, OR AL,AL and JG to a run (3); a literal's JL besides, and
        // the end's, which runs on into the epilogue (4).
        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        R.block(b != 0 && b < 0x80 ? 3 : 4, Ip{codes});
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        set_lo(cpu_regs.AX, b);
        if (b == 0) break;
        const bool run = b < 0x80;
        // The record's count into CX (and a run's byte into AL), at the
        // case's start: the OR body's 5A82h and 5AA2h.
        R.block(RECORD_SET_UP, Ip{op == Op::Or ? (run ? OR_RUN : OR_LITERAL) : R.entry});
        cpu_regs.CX = run ? b : uint8_t(-b);
        if (run) {
            set_lo(cpu_regs.AX, R.byte_at(cpu_regs.DS, cpu_regs.SI));
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        }
        const bool ored = op == Op::Or;
        const uint16_t bytes = ored ? (run ? OR_RUN_BYTES : OR_LITERAL_BYTES) : R.entry;
        const uint16_t jump = ored ? (run ? OR_RUN_JUMP : OR_LITERAL_JUMP) : R.entry;
        while (cpu_regs.CX != 0) {
            R.block(byte_instructions(op, run), Ip{bytes});
            if (row >= 0 && uint32_t(row) >= held) {
                const uint16_t stream = R.peek_word(cpu_regs.SS, R.local_addr(STREAM_AT));
                picture_rows::stop(R, cpu_regs.ES, Far{uint16_t(stream - STREAM), cpu_regs.DS});
                return leave(R);
            }
            if (run) {
                put(R, op, lo(cpu_regs.AX));
            } else {
                set_lo(cpu_regs.AX, R.byte_at(cpu_regs.DS, cpu_regs.SI));
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                put(R, op, lo(cpu_regs.AX));
            }
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            // The row ends when the decremented DX is 0 or negative: a row
            // length of 0 or below is a row a byte, 8000h goes on as 7FFFh.
            cpu_regs.DX = uint16_t(cpu_regs.DX - 1);
            if (int16_t(cpu_regs.DX) <= 0) {
                R.block(ROW_STEP);
                R.set_local(CURSOR, uint16_t(R.local(CURSOR) + 2));
                cpu_regs.BX = R.local(CURSOR);  // the cursor read again for the row entry
                cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
                cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
                cpu_regs.DX = R.local(ROW_WIDTH);
                row++;
            }
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX != 0) R.poll(Ip{bytes});  // the byte loop's back edge
        }
        R.block(1, Ip{jump});  // the case's JMP back to the next control byte
        R.poll(Ip{codes});
    }
    leave(R);
}

// The bodies' start (AND 402Bh, store 522Fh, OR 5A3Fh): the stream, the
// width, the byte column, then the rows.
constexpr uint16_t body_start(Op op) { return op == Op::And ? 0x402B : op == Op::Store ? 0x522F : 0x5A3F; }
template <class P>
void body(Here<P>& R, Op op) {
    // CLD; LEA AX,[SI+10h] and its store; the width through AX to [BP-6];
    // the column through AX, two SARs and its store: the 22 bytes from
    // 522Fh to 5245h hold these nine.
    R.block(9, Ip{body_start(op)});
    cpu_regs.DF = 0;
    R.set_local(STREAM_AT, uint16_t(cpu_regs.SI + STREAM));
    R.set_local(ROW_WIDTH, header(R, WIDTH));
    R.set_local(COLUMN, uint16_t(int16_t(R.local(COLUMN)) >> 2));
    if (op == Op::Store) R.pass(P::Rid::gfx_rle_decode_rows);
    decode(R, op);
}

// ---- The clipped decoder.

// The rest of a run or literal set against the stride skip at a row's end;
// true when the record goes on visibly with CX bytes, false when it ended
// (next control byte) or ended inside the skip (DX bytes still to skip).
struct Rest {
    bool visible_bytes;
    bool skipping;
};

// The clipped decoding's start and its two control-byte loops' heads.
constexpr uint16_t DECODE = 0x511B, VISIBLE_CODES = 0x5141, SKIP_CODES = 0x51B4;

// The rest n of a run or literal set against a skip (the stride at a row's
// end, or the skip still owed in skip mode), in the visible mode's code
// (514Fh-51B3h) that both modes share: a literal's ADD SI,DX; SUB CX,DX and
// JG; more bytes: MOV DX,[BP-6] and the JMP back to the byte loop; none:
// JZ, MOV DX,[BP-6] and the JMP back to the visible control bytes; ended
// inside the skip: JZ, a literal's ADD SI,CX, NEG CX, MOV DX,CX and the JMP
// on to the skip mode's control bytes at 51B4h.
constexpr uint32_t set_against(bool run, int16_t n) {
    return (run ? 0 : 1) + (n > 0 ? 4 : n == 0 ? 5 : 6 + (run ? 0 : 1));
}
// The 38 bytes from 511Bh to 5141h: MOV BX,[BP-4]; SHL BX,1; ADD BX,CS:
// the table; the cursor's store; DI from the table and the column; ES
// through AX; SI; DX the skip, OR DX,DX and JNZ to 51B4h (12); the visible
// start's MOV DX,[BP-6] besides (13).
template <class P>
void clipped_decode(Here<P>& R) {
    // The charge looks at the skip through the peek; its read is MOV DX's.
    R.block(R.peek_word(cpu_regs.SS, R.local_addr(FIRST_SKIP)) != 0 ? 12 : 13, Ip{DECODE});
    cpu_regs.BX = uint16_t(2 * R.local(TOP));
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(CURSOR, cpu_regs.BX);
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);  // MOV DI,CS:[BX], then the column's ADD
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.SI = R.local(STREAM_AT);
    cpu_regs.DX = R.local(FIRST_SKIP);
    bool skipping = cpu_regs.DX != 0;
    if (!skipping) cpu_regs.DX = R.local(ROW_WIDTH);
    for (;;) {
        // The control byte at its mode's loop head, in the seven bytes to
        // the epilogue just past it: LODSB, OR AL,AL and the JG a run takes
        // (3); a literal's JL besides, and the end's, which runs on into the
        // epilogue (4).
        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        R.block(b != 0 && b < 0x80 ? 3 : 4, Ip{skipping ? SKIP_CODES : VISIBLE_CODES});
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (b == 0) return leave(R, Ip{skipping ? SKIP_EXIT : VISIBLE_EXIT});
        const bool run = b < 0x80;
        R.block(RECORD_SET_UP);
        int16_t n = run ? int16_t(b) : int16_t(uint8_t(-b));
        if (run) {
            set_lo(cpu_regs.AX, R.byte_at(cpu_regs.DS, cpu_regs.SI));
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        }
        // In skip mode the record first pays the skip still owed (DX): the
        // skip mode's records (51C2h-51D1h, their set-ups and a JMP
        // each) jump back into that shared code, a poll point; a record that
        // ends inside the skip goes on forward to 51B4h.
        if (skipping) {
            R.block(1);
            R.poll();
            const int16_t d = int16_t(cpu_regs.DX);
            if (!run) cpu_regs.SI = uint16_t(cpu_regs.SI + d);
            n = int16_t(n - d);
            R.block(set_against(run, n));
            if (n == 0) {
                skipping = false, cpu_regs.DX = R.local(ROW_WIDTH);
                R.poll(Ip{VISIBLE_CODES});
                continue;
            }
            if (n < 0) {
                if (!run) cpu_regs.SI = uint16_t(cpu_regs.SI + n);
                cpu_regs.DX = uint16_t(-n);
                continue;
            }
            skipping = false, cpu_regs.DX = R.local(ROW_WIDTH);
            R.poll();  // the JMP back to the byte loop
        }
        // Visible bytes: n of this record.
        while (n > 0) {
            R.block(6);
            if (run) {
                R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
            } else {
                R.set_byte_at(cpu_regs.ES, cpu_regs.DI, R.byte_at(cpu_regs.DS, cpu_regs.SI));
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            }
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
            cpu_regs.DX = uint16_t(cpu_regs.DX - 1);
            n = int16_t(n - 1);
            if (int16_t(cpu_regs.DX) > 0) {
                if (n > 0) R.poll();  // the byte loop's back edge
                else R.block(1);      // the record used up: JMP to the control bytes
                continue;
            }
            // The row's visible part is full: DEC word [BP-8] and JZ.
            R.block(2);
            const uint16_t rows = uint16_t(R.local(ROWS) - 1);
            R.set_local(ROWS, rows);
            // The last row's end: the JZ back from the visible mode's code
            // to its epilogue.
            if (rows == 0) return leave_back(R, VISIBLE_EXIT);
            R.set_local(CURSOR, uint16_t(R.local(CURSOR) + 2));
            cpu_regs.BX = R.local(CURSOR);  // the cursor read again for the row's entry
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
            const int16_t d = int16_t(R.local(ROW_SKIP));
            if (!run) cpu_regs.SI = uint16_t(cpu_regs.SI + d);
            n = int16_t(n - d);
            // ADD word [BP-10h],2, MOV BX, DI from the row table and the
            // column, DEC CX, DX the stride; then the rest against it.
            R.block(6 + set_against(run, n));
            if (n < 0) {
                if (!run) cpu_regs.SI = uint16_t(cpu_regs.SI + n);
                cpu_regs.DX = uint16_t(-n);
                skipping = true;
                break;
            }
            cpu_regs.DX = R.local(ROW_WIDTH);
            if (n > 0) R.poll();
        }
        // Back to the visible control bytes; on to the skip mode's, forward.
        if (!skipping) R.poll(Ip{VISIBLE_CODES});
    }
}

constexpr uint16_t SETUP = 0x5055, FAR_JUMP = 0x5116;
// The set-up from the frame's x and y (5055h on): the clip, then either the
// clipped decoder or, with nothing clipped, on in 5245h without a return
// address. Its epilogue (508Ch) stands just after the bottom test of an
// uncut top, which runs on into it; the 55 bytes from 5055h hold no more, so
// the cut top's and the columns' ways out jump back to it.
template <class P>
void clipped(Here<P>& R) {
    R.block(12, Ip{SETUP});
    cpu_regs.DF = 0;
    R.set_local(STREAM_AT, uint16_t(cpu_regs.SI + STREAM));
    // Each word is read where its step takes it: the width before the
    // column's store, y and the height after it, each clip cell on the ways
    // that test it (a cut's MOV BX reads its minimum again).
    const uint16_t width = header(R, WIDTH);
    R.set_local(ROW_WIDTH, width);
    uint16_t column = uint16_t(int16_t(R.local(COLUMN)) >> 2);
    R.set_local(COLUMN, column);
    bool cut = false;
    uint16_t skip = 0;
    uint16_t y = R.local(TOP);
    const uint16_t height = header(R, HEIGHT);
    uint16_t rows = height;
    if (int16_t(y) >= int16_t(gfx_cell<P>(R, draw_ctx::clip_y_min))) {
        R.block(5);
        const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
        // Each cut's SUB and JLE or JG: the difference's true sign.
        const uint16_t over = uint16_t(y + height - y_max);
        if (!gfx_jle(uint16_t(y + height), y_max)) {
            R.block(3);  // MOV DI,1; SUB CX,AX; JLE
            cut = true;
            rows = uint16_t(height - over);
            if (gfx_jle(height, over)) return leave(R, Ip{SETUP_EXIT});
        }
    } else {
        // MOV DI,1; MOV BX,CS:[y min]; MOV AX,[BP-4]; ADD AX,CX; SUB AX,BX;
        // JLE back to the epilogue. Then the rows above the window's bytes
        // (SUB CX,AX; XCHG AX,CX; MUL; MOV DX,AX) and the bottom's MOV, ADD,
        // SUB and JLE.
        R.block(6);
        cut = true;
        const uint16_t y_min = gfx_cell<P>(R, draw_ctx::clip_y_min);
        const uint16_t visible = uint16_t(y + height - y_min);
        if (gfx_jle(uint16_t(y + height), y_min)) return leave_back(R, SETUP_EXIT);
        R.block(8);
        skip = uint16_t(uint32_t(uint16_t(height - visible)) * width);  // the product's low word
        y = y_min, rows = visible;
        const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
        const uint16_t over = uint16_t(y_min + rows - y_max);
        if (!gfx_jle(uint16_t(y_min + rows), y_max)) {
            R.block(2);  // SUB CX,AX; JLE
            const uint16_t left = rows;
            rows = uint16_t(rows - over);
            if (gfx_jle(left, over)) return leave_back(R, SETUP_EXIT);
        }
    }
    R.block(10);
    R.set_local(ROWS, rows);
    R.set_local(TOP, y);
    R.set_local(FIRST_SKIP, skip);
    uint16_t count = width, stride = 0;
    if (int16_t(column) >= int16_t(gfx_cell<P>(R, draw_ctx::clip_x_min))) {
        R.block(5);
        const uint16_t x_max = gfx_cell<P>(R, draw_ctx::clip_x_max);
        const uint16_t e = uint16_t(column + width - x_max);
        if (!gfx_jle(uint16_t(column + width), x_max)) {
            R.block(2);  // SUB CX,AX; JLE
            count = uint16_t(width - e);
            if (gfx_jle(width, e)) return leave_back(R, SETUP_EXIT);
            R.block(2);  // MOV DI,1; MOV DX,AX
            cut = true, stride = e;
        }
    } else {
        // MOV DI,1; MOV BX,CS:[x min]; ADD AX,CX; SUB AX,BX; JLE back to
        // the epilogue. Then the first row's left part (ADD and SUB into
        // [BP-0Ah]), the window's width against v (MOV, SUB, CMP, JL) and
        // the stride and count (MOV DX,CX; SUB DX,AX; MOV CX,AX).
        R.block(5);
        cut = true;
        const uint16_t x_min = gfx_cell<P>(R, draw_ctx::clip_x_min);
        uint16_t visible = uint16_t(column + width - x_min);
        if (gfx_jle(uint16_t(column + width), x_min)) return leave_back(R, SETUP_EXIT);
        R.block(9);
        R.set_local(FIRST_SKIP, uint16_t(R.local(FIRST_SKIP) + width - visible));
        // A bitmap wider than the window: v takes the window's width (MOV)
        // and the stride is worked out again from it (MOV DX,CX; SUB DX,AX).
        const uint16_t window = uint16_t(gfx_cell<P>(R, draw_ctx::clip_x_max) - x_min);
        if (!(int16_t(visible) < int16_t(window))) {
            R.block(3);
            visible = window;
        }
        stride = uint16_t(width - visible), count = visible;
        column = x_min;
    }
    R.block(6);
    R.set_local(ROW_WIDTH, count);
    R.set_local(ROW_SKIP, stride);
    R.set_local(COLUMN, column);
    if (!cut) {
        // On in the shared body at 22FF:5245, which returns from this frame.
        R.block(1, Ip{FAR_JUMP});
        const Far body = Here<P>::far_to(P::Rid::gfx_rle_decode_rows);
        cpu_far_call(body.seg, body.off);
        return;
    }
    clipped_decode(R);
}

}  // namespace cga_rle_detail

#define CGA_RLE_ENTRY(name, where, run)                \
    template <class P>                                 \
    void name() {                                      \
        using namespace cga_rle_detail;                \
        Here<P> R{P::Rid::name};                       \
        frame(R);                                      \
        place(R, Place::where);                        \
        run;                                           \
    }

CGA_RLE_ENTRY(gfx_and_rle_bitmap_anchored_cga, Anchored, body(R, Op::And))   // 2ADC:3FCE
CGA_RLE_ENTRY(gfx_and_rle_bitmap_at_cga, At, body(R, Op::And))               // 2ADC:3FF2
CGA_RLE_ENTRY(gfx_and_rle_bitmap_cga, Header, body(R, Op::And))              // 2ADC:4010
CGA_RLE_ENTRY(gfx_draw_rle_bitmap_anchored_cga, Anchored, body(R, Op::Store))  // 2ADC:51D2
CGA_RLE_ENTRY(gfx_draw_rle_bitmap_at_cga, At, body(R, Op::Store))              // 2ADC:51F6
CGA_RLE_ENTRY(gfx_draw_rle_bitmap_cga, Header, body(R, Op::Store))             // 2ADC:5214
CGA_RLE_ENTRY(gfx_or_rle_bitmap_anchored_cga, Anchored, body(R, Op::Or))     // 2ADC:59E2
CGA_RLE_ENTRY(gfx_or_rle_bitmap_at_cga, At, body(R, Op::Or))                 // 2ADC:5A06
CGA_RLE_ENTRY(gfx_or_rle_bitmap_cga, Header, body(R, Op::Or))                // 2ADC:5A24
CGA_RLE_ENTRY(gfx_draw_rle_bitmap_clipped_anchored_cga, Anchored, clipped(R))  // 2ADC:4FF8
CGA_RLE_ENTRY(gfx_draw_rle_bitmap_clipped_alt_cga, At, clipped(R))             // 2ADC:501C
CGA_RLE_ENTRY(gfx_draw_rle_bitmap_clipped_cga, Header, clipped(R))             // 2ADC:503A

#undef CGA_RLE_ENTRY

// 2ADC:5245: the store body from its row cursor, on the frame it finds.
template <class P>
void gfx_rle_decode_rows() {
    Here<P> R{P::Rid::gfx_rle_decode_rows};
    cga_rle_detail::decode(R, cga_rle_detail::Op::Store);
}

// 2ADC:502C: one byte inside an instruction of the 501Ch entry; no text
// gives the bytes from there as instructions and nothing calls it.
template <class P>
void gfx_rle_clipped_stray_cga() {
    Here<P> R{P::Rid::gfx_rle_clipped_stray_cga};
    cpu_ip = R.entry;
    cpu_untranslated_instruction();
}
