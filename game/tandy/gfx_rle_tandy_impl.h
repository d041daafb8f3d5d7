// The Tandy run-length decoders (see gfx_rle_tandy.h). Included only by the
// module file that instantiates them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "game/common/gfx_cells.h"
#include "game/common/pack_room.h"
#include "game/tandy/gfx_rle_tandy.h"

namespace gfx_rle_tandy_detail {

// BitmapHeader fields.
constexpr uint16_t ROW_BYTES = 0, ROWS = 2, ANCHOR_X = 4, ANCHOR_Y = 6, POS_X = 8, POS_Y = 10, STREAM = 16;
// Arguments: the bitmap, x, y.
constexpr int X = 2, Y = 3;
// The frame: 16 bytes of locals, then DS, SI and DI.
constexpr uint16_t LOCALS = 16;
constexpr int L_X = -2, L_Y = -4, L_N = -6, L_ROWS = -8, L_SKIP_FIRST = -10, L_SKIP = -12, L_STREAM = -14, L_ROW_AT = -16;
constexpr uint16_t BODY = 0x4FF2;  // the unclipped body, entered by the clipped decoder
constexpr uint16_t CLIPPED_BODY = 0x4E11;  // the clipped decoder's body, which its four entries share
constexpr uint16_t HOTSPOT_BODY = 0x4DC6;  // the clipped hot-spot entry's inner entry, x in AX

enum class Op { store, and_, or_ };
// Where the position comes from: the arguments less the hot spot, the
// arguments, the header; or (the clipped hot-spot entry) x left in AX for
// its inner entry to take the hot spot off.
enum class Place { anchored, at, header, x_in_ax };

// From the clipped hot-spot entry's inner entry on: AX = x, DS:SI the
// bitmap, y in its argument slot. Its block (the anchor off x and y, both
// stored, the jump to the body) is told at 4DC6 whichever way it came in.
template <class P>
void store_hotspot_position(Here<P>& R) {
    R.block(6, Ip{HOTSPOT_BODY});
    R.set_local(L_X, uint16_t(cpu_regs.AX - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + ANCHOR_X))));
    const uint16_t y = R.arg(Y);
    R.set_local(L_Y, uint16_t(y - R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + ANCHOR_Y))));
}

// An entry's own instructions, which the places of the entries and joins
// fix: the frame's six (nine bytes), the bitmap's two loads, the position
// through AX into the frame (MOV, SUB, MOV each with the anchor off, MOV,
// MOV each without) and the jump to the join, but for the header's entry,
// which runs on into it; the clipped hot-spot entry stops after x's load.
constexpr uint32_t entry_instructions(Place place) {
    return place == Place::anchored ? 15 : place == Place::at ? 13 : place == Place::header ? 12 : 9;
}

template <class P>
void enter_rle(Here<P>& R, Place place) {
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(entry_instructions(place));
    const Far bm = R.arg_far(0);
    cpu_regs.DS = bm.seg, cpu_regs.SI = bm.off;
    if (place == Place::x_in_ax) {
        cpu_regs.AX = R.arg(X);
        return;
    }
    uint16_t x, y;
    if (place == Place::anchored) {
        x = R.arg(X);
        x = uint16_t(x - R.word_at(bm.seg, uint16_t(bm.off + ANCHOR_X)));
        y = R.arg(Y);
        y = uint16_t(y - R.word_at(bm.seg, uint16_t(bm.off + ANCHOR_Y)));
    } else if (place == Place::at) {
        x = R.arg(X), y = R.arg(Y);
    } else {
        x = R.word_at(bm.seg, uint16_t(bm.off + POS_X)), y = R.word_at(bm.seg, uint16_t(bm.off + POS_Y));
    }
    R.set_local(L_X, x), R.set_local(L_Y, y);
}

inline void leave_rle(const auto& R) {  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.block(6);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// A picture the decoder cannot finish, at DS:header: the damaged picture's
// stop, naming its block, then the routine's exit.
template <class P>
void damaged_picture(Here<P>& R, uint16_t header) {
    const Far picture{header, cpu_regs.DS};
    pack_room::note_damaged(cpu_linear(picture.seg, picture.off));
    pack_room::damaged_stop(R, pack_room::block_of<P>(picture).descriptor);
    leave_rle(R);
}

// A group's set-up: its count into CX (a literal's negated), a run's byte.
constexpr uint32_t RECORD_SET_UP = 3;

// A decoded byte's instructions: the store decoder's STOSB (a run) or MOVSB
// (a literal), then DEC DX, its jump past the row step and LOOP; the AND and OR
// decoders put a run's byte with AND/OR ES:[DI],AL and INC DI, and read a
// literal's first with LODSB. Their bodies from the join, 3F67h-3FE5h and
// 5615h-5693h, hold just that; the store's (4FE3h-505Ch) is the shorter
// its string moves make it.
constexpr uint32_t byte_instructions(Op op, bool literal) { return op == Op::store ? 4 : literal ? 6 : 5; }
// The row step: ADD [BP-16],2; MOV BX,[BP-16]; MOV DI,CS:[BX];
// ADD DI,[BP-2]; MOV DX,[BP-6].
constexpr uint32_t ROW_STEP = 5;

// The decoding from the row set-up on (2AEC:4FF2 in the plain decoder): the
// frame holds the byte column, the row, the bytes a row and the stream. The
// AND and OR decoders are bodies of their own with the store decoder's
// layout (their entries and joins stand as far apart as its own), so their
// row set-ups stand 15 bytes past their joins as 4FF2 past 4FE3: at 3F76
// and 5624.
template <class P>
void decode_rows(Here<P>& R, Op op) {
    R.block(10, Ip{op == Op::store ? BODY : op == Op::and_ ? uint16_t(0x3F76) : uint16_t(0x5624)});
    // y, the row table's cell, R stored; the row's entry, then the column;
    // the target segment, then the stream and the row length: the store
    // decoder loads the stream first, the AND and OR decoders the row length.
    const uint16_t y = R.local(L_Y);
    cpu_regs.BX = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(L_ROW_AT, cpu_regs.BX);
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(L_X));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    if (op == Op::store) {
        cpu_regs.SI = R.local(L_STREAM);
        cpu_regs.DX = R.local(L_N);
    } else {
        cpu_regs.DX = R.local(L_N);
        cpu_regs.SI = R.local(L_STREAM);
    }
    auto put = [&](uint8_t v) {
        const uint8_t old = op == Op::store ? 0 : R.byte_at(cpu_regs.ES, cpu_regs.DI);
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, op == Op::store ? v : op == Op::and_ ? uint8_t(old & v) : uint8_t(old | v));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        // DX less the byte put: the next row starts when it is then 0 or
        // negative (signed), so a row length of 0 or less moves on after
        // every byte; 8000h leaves 7FFFh and stays in the row.
        cpu_regs.DX = uint16_t(cpu_regs.DX - 1);
        if (int16_t(cpu_regs.DX) <= 0) {
            R.block(ROW_STEP);
            R.set_local(L_ROW_AT, uint16_t(R.local(L_ROW_AT) + 2));
            cpu_regs.BX = R.local(L_ROW_AT);
            cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
            cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(L_X));
            cpu_regs.DX = R.local(L_N);
        }
    };
    for (;;) {
        R.block(4);
        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (b == 0) break;
        // A run or a literal group: its count into CX (and a run's byte
        // read), the group's set-up.
        R.block(RECORD_SET_UP);
        const bool literal = b >= 0x80;
        uint8_t v = 0;
        if (!literal) {
            v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        }
        auto one = [&] {
            if (literal) {
                v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            }
            put(v);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        };
        cpu_regs.CX = literal ? uint16_t(256 - b) : b;
        // The byte loop, `per_byte` cycles a byte, its back edge (CX - 1
        // times) a poll point. Where nothing looks on and no tick inside the
        // group would have anything to do (the countdown outlasts it, or
        // every tick in it is a quiet one), the bytes run on and their
        // cycles and polls are counted after, leaving the countdown, the
        // tick count and cpu_ip as one by one they would.
        const uint32_t per_byte = byte_instructions(op, literal);
        const uint16_t count = cpu_regs.CX, edges = uint16_t(count - 1);
        if (kit_no_instruments() && kit_polls_may_wait(edges, uint64_t(per_byte + ROW_STEP) * count)) [[likely]] {
            do one();
            while (cpu_regs.CX != 0);
            R.block(per_byte * count);
            kit_count_waited_polls(edges, R.entry);
        } else {
            for (;;) {
                R.block(per_byte);
                one();
                if (cpu_regs.CX == 0) break;
                R.poll();
            }
        }
        R.block(1);  // the group's JMP back to the next control byte
        R.poll();
    }
    leave_rle(R);
}

// Where each decoder's entries join its body, once the position is known:
// the store decoder at 2AEC:4FE3, the AND at 3F67, the OR at 5615.
constexpr Ip joined_at(Op op) { return op == Op::store ? Ip{0x4FE3} : op == Op::and_ ? Ip{0x3F67} : Ip{0x5615}; }

// From the join: up to 4FF2 the store decoder's 15 bytes hold CLD,
// LEA AX,[SI+16] and its store, the row length's load and store and SAR of
// x in the frame. The AND and OR decoders' joins hold the same six in
// another order: CLD, x to its byte column, the row length, the stream.
template <class P>
void decode(Here<P>& R, Op op) {
    R.block(6, joined_at(op));
    cpu_regs.DF = 0;
    if (op == Op::store) {
        R.set_local(L_STREAM, uint16_t(cpu_regs.SI + STREAM));
        R.set_local(L_N, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + ROW_BYTES)));
        R.set_local(L_X, uint16_t(int16_t(R.local(L_X)) >> 1));
    } else {
        R.set_local(L_X, uint16_t(int16_t(R.local(L_X)) >> 1));
        R.set_local(L_N, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + ROW_BYTES)));
        R.set_local(L_STREAM, uint16_t(cpu_regs.SI + STREAM));
    }
    if (op == Op::store) R.pass(P::Rid::gfx_draw_rle_stream);
    decode_rows(R, op);
}

// The clipped decoder's body from 2AEC:4E11: the window, then either the
// unclipped body or the clipped decoding.
// A cut at the bottom: the rows left to the window's end (MOV, SUB, the
// store) and their test, the edge counted (INC) in the uncut top's; a cut
// at the right: the bytes left (MOV, SUB, the store) and their test, the
// edge counted, the gap (MOV, ADD, SUB, the store).
constexpr uint32_t BOTTOM_CUT = 5, RIGHT_CUT = 9;
// The clipped decoder's steps where no text lists them, as the least 8086
// forms of what they do: from 4E11 the CLD, the stream's LEA and store, n's
// load and store, x's SAR, the edge count cleared, h's load and y's load,
// compare with the window's top and jump.
constexpr uint32_t CLIP_SET_UP = 11;
// y inside at the top: S cleared, the bottom's ADD, SUB and jump.
constexpr uint32_t TOP_INSIDE = 4;
// y above the top: the edge counted, the rows left (MOV, ADD, SUB) and their
// jump; then the first row, S = (Y0 - y) x n (MOV, SUB, MUL, the store), R
// and the bottom's MOV, ADD, SUB and jump.
constexpr uint32_t TOP_CUT = 5, TOP_CUT_ROWS = 11;
// The columns: x's load, compare with the window's left and jump; from the
// left edge inside, G cleared and the right's ADD, SUB and jump; from a cut
// at the left, the edge counted, the bytes left (MOV, ADD, SUB) and their
// jump, the first column, S's MOV, SUB and ADD, V as the smaller (the
// window's width by MOV and SUB, the compare, the jump and the move), its
// test and jump, G = n - V (MOV, SUB, the store).
constexpr uint32_t COLUMN_TEST = 3, LEFT_INSIDE = 4, LEFT_CUT = 5, LEFT_CUT_BYTES = 13;
// The six stores of R, the first row, S, V, G and the first column, the edge
// count's test and its jump.
constexpr uint32_t CLIP_STORES = 8;
// A row's end in the clipped decoding: the rows' DEC and jump; the next
// row's pointer step, its load, the table word, the column added, the
// bytes a row and the pass-over count G.
constexpr uint32_t ROWS_TEST = 2, CLIPPED_ROW_STEP = 6;

template <class P>
void clipped_body(Here<P>& R) {
    R.block(CLIP_SET_UP, Ip{CLIPPED_BODY});
    cpu_regs.DF = 0;
    const uint16_t header = cpu_regs.SI;
    R.set_local(L_STREAM, uint16_t(header + STREAM));
    const int16_t n = int16_t(R.word_at(cpu_regs.DS, uint16_t(header + ROW_BYTES)));
    R.set_local(L_N, uint16_t(n));  // n, then the bytes drawn a row
    // SAR WORD [BP-2],1: x becomes its byte column in the frame, where the
    // columns' test loads it again.
    R.set_local(L_X, uint16_t(int16_t(R.local(L_X)) >> 1));
    const int16_t h = int16_t(R.word_at(cpu_regs.DS, uint16_t(header + ROWS)));
    const int16_t y = int16_t(R.local(L_Y));
    // Each window word is read at the step that takes it: the top at the
    // first compare, the bottom at the bottom's SUB, and again wherever a
    // cut's MOV or SUB loads it; then the left and the right likewise.
    const auto window = [&](uint16_t field) { return gfx_signed_cell<P>(R, field); };
    int clipped = 0;
    int16_t first_row = y, rows = h;
    uint16_t skip_first = 0;
    // Each cut's SUB and signed jump take the difference's true sign.
    if (y >= window(draw_ctx::clip_y_min)) {
        R.block(TOP_INSIDE);
        if (!gfx_jle(uint16_t(y + h), uint16_t(window(draw_ctx::clip_y_max)))) {
            R.block(BOTTOM_CUT);
            clipped++;
            rows = int16_t(window(draw_ctx::clip_y_max) - y);
            if (rows <= 0) return leave_rle(R);
        }
    } else {
        R.block(TOP_CUT);
        clipped++;
        const int16_t y0 = window(draw_ctx::clip_y_min);
        const int16_t visible = int16_t(y + h - y0);
        if (gfx_jle(uint16_t(y + h), uint16_t(y0))) return leave_rle(R);
        R.block(TOP_CUT_ROWS);
        first_row = window(draw_ctx::clip_y_min);
        skip_first = uint16_t(uint32_t(uint16_t(window(draw_ctx::clip_y_min) - y)) * uint16_t(n));  // the product's low word
        rows = visible;
        const int16_t top = window(draw_ctx::clip_y_min);
        if (!gfx_jle(uint16_t(top + rows), uint16_t(window(draw_ctx::clip_y_max)))) {
            R.block(BOTTOM_CUT);
            const int16_t bottom = window(draw_ctx::clip_y_max);
            rows = int16_t(bottom - window(draw_ctx::clip_y_min));
            if (rows <= 0) return leave_rle(R);
        }
    }
    R.block(COLUMN_TEST);
    const int16_t c = int16_t(R.local(L_X));
    int16_t first_col = c, visible = n, gap = 0;
    if (c >= window(draw_ctx::clip_x_min)) {
        R.block(LEFT_INSIDE);
        if (!gfx_jle(uint16_t(c + n), uint16_t(window(draw_ctx::clip_x_max)))) {
            R.block(RIGHT_CUT);
            visible = int16_t(window(draw_ctx::clip_x_max) - c);
            if (visible <= 0) return leave_rle(R);
            clipped++;
            gap = int16_t(c + n - window(draw_ctx::clip_x_max));
        }
    } else {
        R.block(LEFT_CUT);
        clipped++;
        const int16_t x0 = window(draw_ctx::clip_x_min);
        const int16_t right = int16_t(c + n - x0);
        if (gfx_jle(uint16_t(c + n), uint16_t(x0))) return leave_rle(R);
        R.block(LEFT_CUT_BYTES);
        first_col = window(draw_ctx::clip_x_min);
        skip_first = uint16_t(skip_first + (window(draw_ctx::clip_x_min) - c));
        const int16_t x1 = window(draw_ctx::clip_x_max);
        const int16_t width = int16_t(x1 - window(draw_ctx::clip_x_min));
        visible = right < width ? right : width;
        if (visible <= 0) return leave_rle(R);
        gap = int16_t(n - visible);
    }
    R.set_local(L_ROWS, uint16_t(rows)), R.set_local(L_Y, uint16_t(first_row)), R.set_local(L_SKIP_FIRST, skip_first);
    R.set_local(L_N, uint16_t(visible)), R.set_local(L_SKIP, uint16_t(gap)), R.set_local(L_X, uint16_t(first_col));
    R.block(CLIP_STORES);
    if (clipped == 0) {
        // On in the unclipped body through the dispatcher, nothing pushed:
        // its far return goes to this routine's caller.
        R.block(1);
        cpu_far_call(R.cs, BODY);
        return;
    }
    // The clipped decoding: S bytes passed over, then V bytes a row with G
    // passed over between rows, until the last row or an end byte.
    R.block(10);
    const uint16_t row_at = uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * first_row);
    R.set_local(L_ROW_AT, row_at);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DI = uint16_t(R.word_at(R.cs, row_at) + uint16_t(first_col));
    cpu_regs.SI = R.local(L_STREAM);
    uint16_t pass = skip_first, left = uint16_t(visible), rows_left = uint16_t(rows);
    // false once the last row is done. A byte passed over is the stream
    // pointer moved on; a byte written is a pass of the byte loop.
    auto take = [&](uint8_t v) {
        if (pass != 0) {
            pass--;
            return true;
        }
        R.block(4);
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, v);
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        if (--left != 0) return true;
        R.block(ROWS_TEST);
        if (--rows_left == 0) return false;
        // ADD [BP-10h],2; MOV BX,[BP-10h]; MOV DI,CS:[BX]; ADD DI,[BP-2];
        // then the bytes a row and G, each from the frame again.
        R.block(CLIPPED_ROW_STEP);
        R.set_local(L_ROW_AT, uint16_t(R.local(L_ROW_AT) + 2));
        cpu_regs.BX = R.local(L_ROW_AT);
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(L_X));
        left = R.local(L_N);
        pass = R.local(L_SKIP);
        return true;
    };
    for (;;) {
        R.block(4);
        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (b == 0) break;
        // A row length of 0 that no cut shortened (the picture cut at the
        // top or bottom only): each row's count starts at 0 and its count
        // down after each byte written never reaches 0 within the row.
        // Such a picture is the damaged picture's stop, naming its block,
        // at its first group.
        if (visible == 0) [[unlikely]] {
            return damaged_picture(R, header);
        }
        R.block(RECORD_SET_UP);
        bool more = true;
        const bool literal = b >= 0x80;
        const uint16_t count = literal ? uint16_t(256 - b) : b;
        uint8_t v = 0;
        if (!literal) {
            v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        }
        if (pass != 0) R.block(4);  // a part passed over: the counts and the stream pointer moved
        // The byte loop's back edges: polled one by one, or, where nothing
        // looks on and the countdown outlasts the group, counted after.
        const bool quiet = kit_no_instruments() && cpu_countdown > int32_t(count);
        uint32_t edges = 0;
        for (uint16_t k = 0; k < count && more; k++) {
            if (literal && pass != 0) {
                // The bytes to drop, up to the group's end: the stream
                // pointer moved past them unread.
                const uint16_t drop = std::min<uint16_t>(pass, uint16_t(count - k));
                cpu_regs.SI = uint16_t(cpu_regs.SI + drop);
                pass = uint16_t(pass - drop);
                k = uint16_t(k + drop - 1);
                continue;
            }
            if (literal) {
                v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            }
            const bool written = pass == 0;
            more = take(v);
            if (written && more && k + 1 < count) {
                if (quiet) edges++;
                else R.poll();
                // A row's end that leaves the group's rest in a pass-over:
                // that part's counts and the stream pointer, as at a
                // group's start.
                if (pass != 0) R.block(4);
            }
        }
        kit_count_waited_polls(edges, R.entry);
        if (!more) break;
        R.block(1);  // the group's JMP back to the next control byte
        R.poll();
    }
    leave_rle(R);
}

// The byte-a-pixel decoder's frame: 26 bytes of locals below BP, then DS,
// SI and DI. The byte column, the row, the width, the pixels left in the
// row, the row's table entry, the next pixel's nibble (0 high, 2 low), each
// row's first nibble, the row phase (0 or 4), the stream pointer kept over
// a coloured run and the pixels a run still owes the following rows.
constexpr uint16_t DITHER_LOCALS = 26;
constexpr int D_COL = -2, D_Y = -4, D_WIDTH = -6, D_LEFT = -0x0A, D_ROW_AT = -0x0C, D_NIBBLE = -0x0E, D_FIRST = -0x10,
              D_PHASE = -0x12, D_STREAM = -0x14, D_EXCESS = -0x16;

// The byte-a-pixel decoder's steps, none listed by a text, as the least 8086
// forms of what they do. From 584B: CLD; the width's load and two stores;
// x's load, copy, SAR and store, the parity's AND, doubling and two stores;
// the phase's test, clear and jump (its set on the odd way); the row entry
// (load, doubling, the table's address, the store), DI from its word and
// col, ES; SI past the header.
constexpr uint32_t REMAP_SET_UP = 23;
// A run's count kept (CBW, the exchange), its colour read, compared with FFh
// and the jump.
constexpr uint32_t RUN_READ = 5;
// A skipped run: left's SUB and jump; within the row, q from the nibble
// (MOV, SHR, ADD); past it, DI from the row entry (three) and q from the
// first nibble and the width less left (four); then the nibble from q's bit
// 0 and DI moved by q SHR 1 (five) and the JMP back.
constexpr uint32_t SKIP_TEST = 2, SKIP_IN_ROW = 3, SKIP_PAST_ROW = 7, SKIP_END = 6;
// A coloured run: SI saved, the colour as an index (two), the four table
// loads, the phase's compare and jump (the exchange on phase 4), BX = CX.
constexpr uint32_t COLOUR_SET_UP = 10;
// A part (R1, L1): the nibble's load, the compare with left and its jump;
// a part that fills the row: count, excess (two), left cleared, the JMP over
// the other way; one that ends in it: excess cleared, left's SUB and the
// next nibble (MOV, doubling, ADD, AND, the store).
constexpr uint32_t PART_TEST = 3, PART_FILLS = 5, PART_ENDS = 7;
// A coloured part's test of its starting nibble and the jump.
constexpr uint32_t NIBBLE_TEST = 2;
// A literal group's count negated and kept; its pixel loop chosen by the
// nibble plus the phase (MOV, ADD, the range's CMP and JA, the JMP through
// the table).
constexpr uint32_t LITERAL_COUNT = 2, LITERAL_DISPATCH = 5;
// After a part: left's compare and jump; the rest of the row's way (a
// coloured run's SI restored) and the JMP to the next control byte; after a
// row change, the exchange of DX and BX (coloured), excess's compare and
// jump, then its load into n and the JMP back to the part.
constexpr uint32_t LEFT_TEST = 2, EXCESS_TEST = 2, EXCESS_AGAIN = 2;
// The row change: the entry's ADD, the phase's XOR, DI from the entry (three),
// the next nibble and left from their sources (MOV and store each).
constexpr uint32_t REMAP_ROW_CHANGE = 9;

// The byte-a-pixel decoder from 2AEC:584B: each colour index through the
// nibble maps of its row's phase and its pixel's parity; FFh runs pass over.
// The entries leave x at [BP-2] and y at [BP-4].
template <class P>
void remapped_body(Here<P>& R) {
    const uint16_t header = cpu_regs.SI;
    R.block(REMAP_SET_UP, Ip{0x584B});
    cpu_regs.DF = 0;
    const uint16_t width = R.word_at(cpu_regs.DS, uint16_t(header + ROW_BYTES));
    R.set_local(D_WIDTH, width);
    R.set_local(D_LEFT, width);
    // x's load and copy: its byte column back in its place, its parity
    // doubled into both nibble words.
    const uint16_t x = R.local(D_COL);
    R.set_local(D_COL, uint16_t(int16_t(x) >> 1));
    const uint16_t first = uint16_t((x & 1) * 2);
    R.set_local(D_FIRST, first);
    R.set_local(D_NIBBLE, first);
    const bool odd_phase = R.byte_at(cpu_regs.DS, uint16_t(header + POS_Y)) & 1;
    if (odd_phase) R.block(1);  // the phase's set
    R.set_local(D_PHASE, odd_phase ? 4 : 0);
    const uint16_t y_row = R.local(D_Y);
    // The row entry's address in BX, stored and used from there.
    cpu_regs.BX = uint16_t(2 * y_row + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(D_ROW_AT, cpu_regs.BX);
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(D_COL));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.SI = uint16_t(header + STREAM);
    auto map = [&](uint16_t which, uint8_t c) { return R.byte_at(cpu_regs.SS, uint16_t(P::ds::nibble_maps + 0x100 * which + c)); };
    auto next_row = [&] {
        R.block(REMAP_ROW_CHANGE);
        R.set_local(D_ROW_AT, uint16_t(R.local(D_ROW_AT) + 2));
        R.set_local(D_PHASE, uint16_t(R.local(D_PHASE) ^ 4));
        cpu_regs.DI = R.word_at(R.cs, R.local(D_ROW_AT));
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(D_COL));
        R.set_local(D_NIBBLE, R.local(D_FIRST));
        R.set_local(D_LEFT, R.local(D_WIDTH));
    };
    // A part of a run within the row, from the next nibble s: the pixels
    // drawn in this row, the rest owed to the next rows (`inclusive`: a
    // part that fills the row exactly leaves nothing owed, either way).
    auto part = [&](int16_t n, bool inclusive) {
        const uint16_t s = R.local(D_NIBBLE);
        const int16_t left = int16_t(R.local(D_LEFT));
        int16_t count;
        R.block(PART_TEST);
        if (inclusive ? n >= left : n > left) {
            R.block(PART_FILLS);
            count = int16_t(R.local(D_LEFT));  // MOV CX,[BP-0Ah]
            R.set_local(D_EXCESS, uint16_t(n - left));
            R.set_local(D_LEFT, 0);
        } else {
            R.block(PART_ENDS);
            count = n;
            R.set_local(D_EXCESS, 0);
            R.set_local(D_LEFT, uint16_t(R.local(D_LEFT) - n));  // left's SUB, in place
            R.set_local(D_NIBBLE, uint16_t((s + 2 * n) & 3));
        }
        return std::pair{s, count};
    };
    auto low = [&](uint8_t v) {
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & 0xF0) | v));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
    };
    auto high = [&](uint8_t v) {
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & 0x0F) | v));
    };
    for (;;) {
        R.block(4);
        const uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
        if (b == 0) break;
        // With a width of 0 every group's pixels are owed to the next row
        // and each row adds 0 to left: the DOS code never ends. Such a
        // picture is the damaged picture's stop, naming its block, at its
        // first group.
        if (width == 0) [[unlikely]] {
            return damaged_picture(R, header);
        }
        if (b < 0x80) {
            int16_t n = b;
            R.block(RUN_READ);
            const uint8_t c = R.byte_at(cpu_regs.DS, cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            if (c == 0xFF) {
                // SUB [left],AX and its jump on the SUB's flags.
                R.block(SKIP_TEST);
                const uint16_t was_left = R.local(D_LEFT);
                R.set_local(D_LEFT, uint16_t(was_left - n));
                uint16_t q;
                if (!gfx_jle(was_left, uint16_t(n))) {
                    R.block(SKIP_IN_ROW);
                    q = uint16_t(R.local(D_NIBBLE) / 2 + n);
                } else {
                    // Rows passed over until the run ends inside one; the
                    // loop's back edge is taken while it has not. A pass:
                    // the row entry's ADD, the phase's XOR, the width
                    // through AX added to left, the JLE back.
                    for (;;) {
                        R.block(5);
                        R.set_local(D_ROW_AT, uint16_t(R.local(D_ROW_AT) + 2));
                        R.set_local(D_PHASE, uint16_t(R.local(D_PHASE) ^ 4));
                        // MOV AX,[width]; ADD [left],AX; JLE on the ADD's
                        // flags: the true sum's sign.
                        const uint16_t width = R.local(D_WIDTH);
                        const uint16_t was_left = R.local(D_LEFT);
                        R.set_local(D_LEFT, uint16_t(was_left + width));
                        if (int32_t(int16_t(was_left)) + int16_t(width) > 0) break;
                        R.poll();
                    }
                    // DI from the row entry (BX, the table word, col's
                    // ADD); q from the first nibble and width less left.
                    R.block(SKIP_PAST_ROW);
                    cpu_regs.DI = R.word_at(R.cs, R.local(D_ROW_AT));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(D_COL));
                    q = uint16_t(R.local(D_FIRST) / 2);
                    const uint16_t width = R.local(D_WIDTH);
                    q = uint16_t(q + (width - R.local(D_LEFT)));
                }
                R.block(SKIP_END);
                R.set_local(D_NIBBLE, uint16_t((q & 1) * 2));
                cpu_regs.DI = uint16_t(cpu_regs.DI + (q >> 1));
                R.poll();
                continue;
            }
            R.block(COLOUR_SET_UP);
            R.set_local(D_STREAM, cpu_regs.SI);
            // DH, DL, CH, CL from the four maps in their order, then the
            // phase's compare.
            const uint8_t dh = map(0, c);
            const uint8_t dl = map(1, c);
            const uint8_t ch = map(2, c);
            const uint8_t cl = map(3, c);
            cpu_regs.DX = uint16_t(dh << 8 | dl);
            cpu_regs.CX = uint16_t(ch << 8 | cl);
            if (R.local(D_PHASE) == 4) {
                R.block(1);  // the exchange
                std::swap(cpu_regs.DX, cpu_regs.CX);
            }
            cpu_regs.BX = cpu_regs.CX;
            for (;;) {
                auto [s, count] = part(n, true);
                R.block(NIBBLE_TEST);
                // From a low nibble: the byte read, AND, OR with DL, the
                // store and INC DI, count's DEC and its JLE.
                if (s == 2 && count > 0) {
                    R.block(6);
                    low(lo(cpu_regs.DX));
                    count = int16_t(count - 1);
                }
                if (count > 0) {
                    // CMP and JL on two pixels; the whole bytes' CX (MOV,
                    // SHR), AL = DH OR DL and the REP STOSB; TEST and JZ on
                    // an odd pixel, its read, AND, OR and store.
                    R.block(2);
                    if (count >= 2) {
                        R.block(5);
                        for (int16_t k = 0; k < count / 2; k++) {
                            R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(hi(cpu_regs.DX) | lo(cpu_regs.DX)));
                            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                        }
                        R.charge(uint16_t(count / 2));
                    }
                    R.block(2);
                    if (count & 1) {
                        R.block(4);
                        high(hi(cpu_regs.DX));
                    }
                }
                R.block(LEFT_TEST);
                if (R.local(D_LEFT) != 0) {
                    R.block(2);  // SI restored, the JMP
                    break;
                }
                next_row();
                R.block(1 + EXCESS_TEST);
                std::swap(cpu_regs.DX, cpu_regs.BX);
                if (R.local(D_EXCESS) == 0) {
                    R.block(2);  // SI restored, the JMP
                    break;
                }
                R.block(EXCESS_AGAIN);
                n = int16_t(R.local(D_EXCESS));
                R.poll();
            }
            cpu_regs.SI = R.local(D_STREAM);
        } else {
            int16_t n = int16_t(256 - b);
            R.block(LITERAL_COUNT);
            for (;;) {
                const auto [s, count] = part(n, false);
                const uint16_t phase = R.local(D_PHASE);
                const uint16_t index = uint16_t(s + phase);
                R.block(LITERAL_DISPATCH);
                if (index > 6) R.jump_table_out_of_range(index);
                const uint16_t maps = phase ? 2 : 0;
                bool at_high = s == 0;
                // The pixel loop of each index draws its first nibble's pixel
                // and then the other's, one count test after each; it goes
                // back to its head after the second, so its back edge is
                // taken once every two pixels while pixels are left.
                for (int16_t k = 0; k < count; k++) {
                    // A pixel: LODSB, the index, the table's byte, the AND and
                    // OR into the destination, the LOOP; a low nibble steps DI.
                    R.block(at_high ? 6 : 7);
                    const uint8_t c = R.byte_at(cpu_regs.DS, cpu_regs.SI);
                    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
                    if (at_high) high(map(maps, c));
                    else low(map(uint16_t(maps + 1), c));
                    at_high = !at_high;
                    if ((k & 1) != 0 && k + 1 < count) R.poll();  // the pixel loop's back edge
                }
                R.block(LEFT_TEST);
                if (R.local(D_LEFT) != 0) {
                    R.block(1);  // the JMP
                    break;
                }
                next_row();
                R.block(EXCESS_TEST);
                if (R.local(D_EXCESS) == 0) {
                    R.block(1);  // the JMP
                    break;
                }
                R.block(EXCESS_AGAIN);
                n = int16_t(R.local(D_EXCESS));
                R.poll();
            }
        }
        R.poll();
    }
    leave_rle(R);
}

}  // namespace gfx_rle_tandy_detail

template <class P>
void gfx_and_rle_bitmap_at_hotspot_tandy() {  // 2AEC:3F0A
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_and_rle_bitmap_at_hotspot_tandy};
    enter_rle(R, Place::anchored);
    decode(R, Op::and_);
}

template <class P>
void gfx_and_rle_bitmap_at_tandy() {  // 2AEC:3F2E
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_and_rle_bitmap_at_tandy};
    enter_rle(R, Place::at);
    decode(R, Op::and_);
}

template <class P>
void gfx_and_rle_bitmap_tandy() {  // 2AEC:3F4C
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_and_rle_bitmap_tandy};
    enter_rle(R, Place::header);
    decode(R, Op::and_);
}

template <class P>
void gfx_draw_rle_bitmap_clipped_at_hotspot_tandy() {  // 2AEC:4DB4
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy};
    enter_rle(R, Place::x_in_ax);
    R.pass(P::Rid::gfx_draw_rle_bitmap_clipped_hotspot_body_tandy);
    store_hotspot_position(R);
    clipped_body(R);
}

// Inside the hot-spot entry: its frame built, DS:SI the bitmap, AX = x.
template <class P>
void gfx_draw_rle_bitmap_clipped_hotspot_body_tandy() {  // 2AEC:4DC6
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_clipped_hotspot_body_tandy};
    store_hotspot_position(R);
    clipped_body(R);
}

template <class P>
void gfx_draw_rle_bitmap_clipped_alt_tandy() {  // 2AEC:4DD8
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_clipped_alt_tandy};
    enter_rle(R, Place::at);
    clipped_body(R);
}

template <class P>
void gfx_draw_rle_bitmap_clipped_tandy() {  // 2AEC:4DF6
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_clipped_tandy};
    enter_rle(R, Place::header);
    clipped_body(R);
}

template <class P>
void gfx_draw_rle_bitmap_anchored_tandy() {  // 2AEC:4F86
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_anchored_tandy};
    enter_rle(R, Place::anchored);
    decode(R, Op::store);
}

// The last byte of the anchored entry's store of y, read as CLD; then the
// decoder on the frame that is current.
template <class P>
void gfx_draw_rle_bitmap_resume_tandy() {  // 2AEC:4FA6
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_resume_tandy};
    R.block(2);
    cpu_regs.DF = 0;
    gfx_rle_tandy_detail::decode(R, gfx_rle_tandy_detail::Op::store);
}

template <class P>
void gfx_draw_rle_bitmap_at_tandy() {  // 2AEC:4FAA
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_at_tandy};
    enter_rle(R, Place::at);
    decode(R, Op::store);
}

template <class P>
void gfx_draw_rle_bitmap_tandy() {  // 2AEC:4FC8
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_tandy};
    enter_rle(R, Place::header);
    decode(R, Op::store);
}

// The unclipped body on the frame its callers build (the byte column, the
// row, the bytes a row, the stream's offset; DS the bitmap's segment).
template <class P>
void gfx_draw_rle_stream() {  // 2AEC:4FF2
    Here<P> R{P::Rid::gfx_draw_rle_stream};
    gfx_rle_tandy_detail::decode_rows(R, gfx_rle_tandy_detail::Op::store);
}

template <class P>
void gfx_or_rle_bitmap_at_hotspot_tandy() {  // 2AEC:55B8
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_or_rle_bitmap_at_hotspot_tandy};
    enter_rle(R, Place::anchored);
    decode(R, Op::or_);
}

template <class P>
void gfx_or_rle_bitmap_at_tandy() {  // 2AEC:55DC
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_or_rle_bitmap_at_tandy};
    enter_rle(R, Place::at);
    decode(R, Op::or_);
}

template <class P>
void gfx_or_rle_bitmap_tandy() {  // 2AEC:55FA
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_or_rle_bitmap_tandy};
    enter_rle(R, Place::header);
    decode(R, Op::or_);
}

template <class P>
void gfx_draw_rle_bitmap_remapped_anchored_tandy() {  // 2AEC:57EE
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_anchored_tandy};
    R.enter(DITHER_LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(entry_instructions(Place::anchored));
    const Far bm = R.arg_far(0);
    cpu_regs.DS = bm.seg, cpu_regs.SI = bm.off;
    // x, then y, each the argument less its anchor, into the frame.
    const uint16_t x = R.arg(X);
    R.set_local(D_COL, uint16_t(x - R.word_at(bm.seg, uint16_t(bm.off + ANCHOR_X))));
    const uint16_t y = R.arg(Y);
    R.set_local(D_Y, uint16_t(y - R.word_at(bm.seg, uint16_t(bm.off + ANCHOR_Y))));
    remapped_body(R);
}

template <class P>
void gfx_draw_rle_bitmap_remapped_at_tandy() {  // 2AEC:5812
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_at_tandy};
    R.enter(DITHER_LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(entry_instructions(Place::at));
    const Far bm = R.arg_far(0);
    cpu_regs.DS = bm.seg, cpu_regs.SI = bm.off;
    R.set_local(D_COL, R.arg(X));
    R.set_local(D_Y, R.arg(Y));
    remapped_body(R);
}

template <class P>
void gfx_draw_rle_bitmap_remapped_tandy() {  // 2AEC:5830
    using namespace gfx_rle_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_remapped_tandy};
    R.enter(DITHER_LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(entry_instructions(Place::header));
    const Far bm = R.arg_far(0);
    cpu_regs.DS = bm.seg, cpu_regs.SI = bm.off;
    R.set_local(D_COL, R.word_at(bm.seg, uint16_t(bm.off + POS_X)));
    R.set_local(D_Y, R.word_at(bm.seg, uint16_t(bm.off + POS_Y)));
    remapped_body(R);
}

// The four maps from a colour map of 256 Tandy bytes: each colour's two
// nibbles, in place and exchanged. Its 68 bytes up to 2AEC:7DD8 hold the
// frame and set-up (PUSH BP, MOV BP,SP, PUSH SI, the map's offset and
// segment, CLD, BX cleared, CX = 256: 16 bytes), a pass (the map byte
// through ES, kept in AH; AND F0h and its store; AND 0Fh and its store;
// four SHL AL,1 and the store; the byte back, four SHR AL,1 and the store;
// INC BX and LOOP: 48 bytes) and POP SI, POP BP, RETF, with a pad byte
// before the next entry: no shorter pass fits them. So the pass starts at
// 7DA4, where the LOOP jumps back, and the last pass falls into 7DD4.
namespace gfx_rle_tandy_detail {
constexpr uint32_t NIBBLE_MAPS_PASS = 20;
}  // namespace gfx_rle_tandy_detail

template <class P>
void surf_build_nibble_maps_tandy() {  // 2AEC:7D94
    Here<P> R{P::Rid::surf_build_nibble_maps_tandy};
    R.enter(0);
    R.push(cpu_regs.SI);
    R.block(8);
    const Far map = R.arg_far(0);
    cpu_regs.ES = map.seg;
    cpu_regs.DF = 0;
    cpu_regs.BX = 0;
    for (cpu_regs.CX = 256; cpu_regs.CX != 0; cpu_regs.CX = uint16_t(cpu_regs.CX - 1)) {
        R.block(gfx_rle_tandy_detail::NIBBLE_MAPS_PASS, Ip{0x7DA4});
        const uint8_t m = R.byte_at(map.seg, uint16_t(map.off + cpu_regs.BX));
        R.set_ds_byte(uint16_t(P::ds::nibble_maps + cpu_regs.BX), uint8_t(m & 0xF0));
        R.set_ds_byte(uint16_t(P::ds::nibble_maps + 0x100 + cpu_regs.BX), uint8_t(m & 0x0F));
        R.set_ds_byte(uint16_t(P::ds::nibble_maps + 0x200 + cpu_regs.BX), uint8_t((m & 0x0F) << 4));
        R.set_ds_byte(uint16_t(P::ds::nibble_maps + 0x300 + cpu_regs.BX), uint8_t(m >> 4));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
        if (cpu_regs.CX != 1) R.poll(Ip{0x7DA4});  // the LOOP taken back, not after the last pass
    }
    R.block(3, Ip{0x7DD4});  // POP SI; POP BP; RETF
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}
