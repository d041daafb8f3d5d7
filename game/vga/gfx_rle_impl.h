// Run-length bitmap drawers (see gfx_rle.h). Included only by the module
// file that instantiates them.
#pragma once

#include "game/common/gfx_cells.h"
#include "game/vga/gfx_image.h"
#include "game/vga/gfx_rle.h"

namespace gfx_rle_detail {

using gfx_image::At, gfx_image::Load, gfx_image::open, gfx_image::place, gfx_image::pop_and_return;
using gfx_image::WIDTH, gfx_image::HEIGHT;
// The stream starts 16 bytes into the bitmap, so a header at DS:0100h has its first record at
// DS:0110h.
constexpr uint16_t STREAM = gfx_image::DATA;
// The frame every drawer builds.
constexpr int COL = gfx_image::CORNER_X, ROW = gfx_image::CORNER_Y, ROW_WIDTH = -6, ROWS_LEFT = -8, FIRST_SKIP = -10, ROW_SKIP = -12, STREAM_AT = -14,
              CURSOR = -16;

// Takes the byte at DS:SI into AL and steps SI on. AH is left alone, which the remapped drawer
// relies on, and STOSB later stores the AL set here. SI wraps at 64K without touching DS, so a
// stream has to lie within one segment.
inline uint8_t fetch(const Routine& R) {
    uint8_t b = R.byte_at(cpu_regs.DS, cpu_regs.SI);
    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    set_lo(cpu_regs.AX, b);
    return b;
}
// DEC DX and JG: true while the row has room (DX was above 1).
inline bool row_has_room() {
    // Called after a pixel is stored, with DX counting that pixel too. For a width of 3, DX goes 3
    // to 2 and 2 to 1 with room left, then 1 to 0 gives false and the caller changes rows.
    uint16_t old = cpu_regs.DX;
    cpu_regs.DX = uint16_t(old - 1);
    return int16_t(old) > 1;
}
// SUB DX,CX and JG: DX less the run, true while the run ends inside the row
// (DX was above CX, signed, whatever the subtraction's overflow).
inline bool run_ends_in_row() {
    // A run that fills the row exactly counts as not ending in it: DX 5 and CX 5 leave DX 0 and
    // give false. With CX 8, DX becomes -3, and callers use that negative value as the number of
    // pixels that belong to later rows.
    const uint16_t old = cpu_regs.DX;
    cpu_regs.DX = uint16_t(old - cpu_regs.CX);
    return int16_t(old) > int16_t(cpu_regs.CX);
}
// ADD DX,w and JG: true once DX is above 0 (signed, the sum as it stands
// before any overflow).
inline bool row_reached(uint16_t w) {
    // DX comes in at zero or below, as minus the pixels still owed to later rows. With DX -3 and a
    // width of 10 the sum is 7: the run ends in this row with 7 pixels of it left. With DX -13 it
    // is -3 and another row is needed.
    const int32_t sum = int32_t(int16_t(cpu_regs.DX)) + int16_t(w);
    cpu_regs.DX = uint16_t(sum);
    return sum > 0;
}
// The next row through the row-table cursor, DI at its left column: ADD
// [BP-16],2; MOV BX,[BP-16]; MOV DI,CS:[BX]; ADD DI,[BP-2].
inline void next_row(const Routine& R) {
    // The cursor is the address of a word in the row table, so adding 2 moves one row down. It
    // stays in the frame because callers use BX for other things, and BX is overwritten here.
    R.set_local(CURSOR, uint16_t(R.local(CURSOR) + 2));
    cpu_regs.BX = R.local(CURSOR);
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COL));
}
// Row-table cursor of the top row, DI at the left column, ES the target:
// the row, then the table, the row's word, then the column.
template <class P>
void first_row(const Routine& R) {
    const uint16_t row = R.local(ROW);
    // Table entries are words, hence the doubling: row 10 is found 20 bytes into the table. The
    // table is read through CS, so DS can stay on the bitmap.
    cpu_regs.BX = uint16_t(2 * row + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(CURSOR, cpu_regs.BX);
    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COL));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
}

// ------------------------------------------------------------- plain

// Steps 2 and 3 of the plain drawer (4A37h): stream and width into the frame.
inline void stream_and_width(const Routine& R) {
    // DF is cleared so that STOSB and MOVSB move upwards. Both values are taken while SI still
    // points at the header, since decoding moves SI to the stream.
    cpu_regs.DF = 0;
    R.set_local(STREAM_AT, uint16_t(cpu_regs.SI + STREAM));
    R.set_local(ROW_WIDTH, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + WIDTH)));
}

// From 4A43h on, the frame built: the rows through the table, every pixel
// stored as it stands, until the end byte.
template <class P>
void plain_decode(Here<P>& R) {
    // Everything is reloaded from the frame (ROW, COL, STREAM_AT and ROW_WIDTH), so only the
    // frame, BP and DS have to be right on entry. The header's height is not consulted: the end
    // byte alone stops the drawing.
    first_row<P>(R);
    cpu_regs.SI = R.local(STREAM_AT);
    cpu_regs.DX = R.local(ROW_WIDTH);
    // Runs may cross row ends, so the row is checked after each pixel. When the last pixel of the
    // bitmap fills its row, the cursor still moves one row further and that table entry is read,
    // but nothing is drawn there.
    auto row_step = [&R](uint16_t at) {
        if (!row_has_room()) {
            R.block(5, Ip{at});
            next_row(R);
            cpu_regs.DX = R.local(ROW_WIDTH);
        }
    };
    for (;;) {
        R.block(3, Ip{0x4A62});
        uint8_t c = fetch(R);
        // The signed test splits the control byte: 01h-7Fh are positive and repeat, while 00h and
        // 80h-FFh go to the other branch, where zero is tested apart.
        if (int8_t(c) > 0) {
            R.block(3, Ip{0x4A70});
            cpu_regs.CX = c;
            // The returned value is not needed: the call leaves the colour in AL, where each STOSB
            // below finds it.
            fetch(R);
            for (;;) {
                R.block(3, Ip{0x4A75});
                R.stosb();
                row_step(0x4A79);
                R.block(1, Ip{0x4A89});
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll(Ip{0x4A75});
            }
            R.block(1, Ip{0x4A8B});
        } else {
            R.block(1, Ip{0x4A67});
            if (c == 0) return pop_and_return(R, 0x4A69);
            R.block(3, Ip{0x4A8D});
            // The negation gives the count: FDh means 3 pixels and 80h means 128. It is never zero
            // here, which the loop needs because it tests CX only after a pixel is copied.
            cpu_regs.CX = uint8_t(-c);
            set_lo(cpu_regs.AX, uint8_t(-c));
            for (;;) {
                R.block(3, Ip{0x4A93});
                R.movsb();
                row_step(0x4A97);
                R.block(1, Ip{0x4AA7});
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll(Ip{0x4A93});
            }
            R.block(1, Ip{0x4AA9});
        }
        R.poll(Ip{0x4A62});
    }
}

// Builds the same 16-byte frame as the clipped drawer, though the two skip locals go unused here,
// so plain_decode can run on a frame from either. The entries differ only in where place finds the
// corner.
template <class P>
void plain_entry(typename P::Rid id, At at) {
    Here<P> R{id};
    open(R, 16);
    place(R, at);
    if (at == At::Header) {
        R.block(27, Ip{0x4A1C});
    } else {
        R.block(at == At::Origin ? 15 : 13, Ip{at == At::Origin ? uint16_t(0x49DA) : uint16_t(0x49FE)});
        R.block(15, Ip{0x4A37});
    }
    stream_and_width(R);
    R.pass(P::Rid::gfx_draw_rle_bitmap_tail);  // 4A43, inside the block entered above
    plain_decode(R);
}

// ----------------------------------------------------------- clipped

template <class P>
void clipped_body(Here<P>& R, At at) {
    // Used where the exit lies at a lower address than the test that gives up, hence the poll. The
    // first bottom cut runs forward into the same exit and calls pop_and_return directly.
    auto back = [&R] {  // 4B36, reached from a later block
        R.poll(Ip{0x4B36});
        pop_and_return(R, 0x4B36);
    };
    if (at != At::Header) R.block(12, Ip{0x4B09});
    const uint16_t hdr = cpu_regs.SI;
    cpu_regs.DF = 0;
    R.set_local(STREAM_AT, uint16_t(hdr + STREAM));
    // The width into the frame, then y and the height; each clip cell is
    // read where its test stands.
    R.set_local(ROW_WIDTH, R.word_at(cpu_regs.DS, uint16_t(hdr + WIDTH)));
    const uint16_t y = R.local(ROW);
    const uint16_t h = R.word_at(cpu_regs.DS, uint16_t(hdr + HEIGHT));
    // `clipped` counts the cuts made and is only ever tested for zero. `first_skip` is the number
    // of decoded pixels to drop before the first visible one, since the stream can't be entered at
    // a given row or column.
    uint16_t clipped = 0, first_skip = 0, row, rows;
    const uint16_t y_min = gfx_cell<P>(R, draw_ctx::clip_y_min);
    // Rows. Each difference is a SUB followed by JG or JLE, which go by the
    // true difference of the two words (gfx_jle), whatever its overflow.
    const uint16_t bottom = uint16_t(y + h);
    // The comparison is signed, so a bitmap may start at a negative row. Starting on the minimum
    // itself needs no top cut.
    if (int16_t(y) >= int16_t(y_min)) {
        R.block(3, Ip{0x4B28});
        const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
        uint16_t v = uint16_t(bottom - y_max);
        rows = h;
        // The maximum is one past the last visible row. With y 190, height 20 and a maximum of
        // 200, the bottom is 210, v is 10 and 10 rows remain; a bottom of exactly 200 is not cut.
        if (!gfx_jle(bottom, y_max)) {
            R.block(3, Ip{0x4B31});
            clipped++;
            rows = uint16_t(h - v);
            if (gfx_jle(h, v)) return pop_and_return(R, 0x4B36);
        }
        row = y;
    } else {
        // The top cut loads the row minimum into BX (MOV BX,CS:[...]) and
        // forms the rows above from the header's height and width (MUL [SI]).
        R.block(5, Ip{0x4B3D});
        clipped++;
        row = gfx_cell<P>(R, draw_ctx::clip_y_min);
        // With y -5, height 20 and a minimum of 0, the bottom is 15, so 15 rows remain and 5 lie
        // above. At width 32 that makes first_skip 160 pixels.
        rows = uint16_t(bottom - row);
        if (gfx_jle(bottom, row)) return back();
        R.block(8, Ip{0x4B49});
        const uint16_t above = uint16_t(R.word_at(cpu_regs.DS, uint16_t(hdr + HEIGHT)) - rows);
        // Only the low word of the product is kept, so the hidden pixels above the window have to
        // number fewer than 65536.
        first_skip = uint16_t(uint32_t(above) * R.word_at(cpu_regs.DS, uint16_t(hdr + WIDTH)));
        const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
        const uint16_t reach = uint16_t(row + rows), v = uint16_t(reach - y_max);
        // A bitmap taller than the window is cut at both ends. The bottom needs no skip count,
        // because decoding stops once ROWS_LEFT runs out.
        if (!gfx_jle(reach, y_max)) {
            R.block(2, Ip{0x4B5C});
            const uint16_t left = rows;
            rows = uint16_t(rows - v);
            if (gfx_jle(left, v)) return back();
        }
    }
    R.block(9, Ip{0x4B60});
    // ROW now holds the first visible row, which is where first_row will start the cursor.
    R.set_local(ROWS_LEFT, rows);
    R.set_local(ROW, row);
    R.set_local(FIRST_SKIP, first_skip);
    // Columns: x into BX, the width back into CX from the frame (CX held
    // the rows on both ways here).
    const uint16_t x = R.local(COL);
    const uint16_t w = R.local(ROW_WIDTH);
    const uint16_t x_min = gfx_cell<P>(R, draw_ctx::clip_x_min);
    uint16_t row_skip = 0, col = x, visible = w;
    const uint16_t right = uint16_t(x + w);
    if (int16_t(x) >= int16_t(x_min)) {
        R.block(3, Ip{0x4B7A});
        const uint16_t x_max = gfx_cell<P>(R, draw_ctx::clip_x_max);
        uint16_t v = uint16_t(right - x_max);
        // Right cut only: with x 300, width 40 and a maximum of 320, v is 20, so 20 pixels of each
        // row show and 20 are passed over before the next row's first pixel.
        if (!gfx_jle(right, x_max)) {
            R.block(2, Ip{0x4B83});
            visible = uint16_t(w - v);
            if (gfx_jle(w, v)) return back();
            R.block(3, Ip{0x4B87});
            clipped++;
            row_skip = v;
        }
    } else {
        // The left cut loads the column minimum into BX as the top cut does,
        // and the columns left of the window come from the frame's width.
        R.block(5, Ip{0x4B8D});
        clipped++;
        col = gfx_cell<P>(R, draw_ctx::clip_x_min);
        // `a` is the number of columns from the window's left edge to the bitmap's right edge.
        // With x -8, width 24 and a minimum of 0 it is 16.
        uint16_t a = uint16_t(right - col);
        if (gfx_jle(right, col)) return back();
        R.block(7, Ip{0x4B99});
        const uint16_t left_of = uint16_t(R.local(ROW_WIDTH) - a);
        // The hidden left part of the first visible row is added to the pixels of the rows above,
        // so one count covers all that precedes the first visible pixel.
        R.set_local(FIRST_SKIP, uint16_t(R.local(FIRST_SKIP) + left_of));
        const uint16_t x_max = gfx_cell<P>(R, draw_ctx::clip_x_max);
        uint16_t window = uint16_t(x_max - col);
        visible = a;
        // The bitmap may also pass the right edge, in which case the window's own width is the
        // limit.
        if (int16_t(window) < int16_t(a)) {
            R.block(1, Ip{0x4BAB});
            visible = window;
        }
        R.block(3, Ip{0x4BAD});
        if (int16_t(visible) <= 0) return back();  // the visible width tested as it stands
        // One skip covers the hidden right end of a row and the hidden left end of the next, as
        // they are adjacent in the stream. With width 24, x 8 left of the window and a window 10
        // wide, 10 pixels show and 14 are passed: 6 on the right, then 8 on the left.
        row_skip = uint16_t(w - visible);
    }
    R.block(5, Ip{0x4BB3});
    R.set_local(ROW_WIDTH, visible);
    R.set_local(ROW_SKIP, row_skip);
    R.set_local(COL, col);
    // With no cut, ROW, COL and ROW_WIDTH still hold the bitmap's own corner and width, so the
    // frame is just what plain_decode expects.
    if (clipped == 0) {
        // Nothing to clip: on in the plain drawer's tail, which returns
        // from this frame to this routine's caller.
        // The JMP back to 4A43 is a jump back, a poll point.
        R.block(1, Ip{0x4BC0});
        R.poll(Ip{0x4A43});
        Far tail = Here<P>::far_to(P::Rid::gfx_draw_rle_bitmap_tail);
        cpu_far_call(tail.seg, tail.off);
        return;
    }
    // Decoding with the pass-overs.
    R.block(12, Ip{0x4BC5});
    first_row<P>(R);
    cpu_regs.SI = R.local(STREAM_AT);
    cpu_regs.DX = R.local(FIRST_SKIP);
    // CX is what is left of the current record and DX what is left of the current stretch, visible
    // or hidden. FETCH, REPEAT and LITERAL draw; SKIP_FETCH and the two PASS states consume hidden
    // pixels. Records and stretches end independently, so a record may start hidden, be drawn in
    // part and go hidden again.
    enum { ROW_START, FETCH, REPEAT, LITERAL, PASS_REPEAT, PASS_LITERAL, SKIP_FETCH } state =
        cpu_regs.DX != 0 ? SKIP_FETCH : ROW_START;
    // Rows left - 1 after a full row; false when none is left.
    auto row_full = [&R](uint16_t at) {
        R.block(2, Ip{at});
        // Once the last visible row is full the drawing ends here, and the rest of the stream, end
        // byte included, is not read.
        uint16_t left = uint16_t(R.local(ROWS_LEFT) - 1);
        R.set_local(ROWS_LEFT, left);
        if (left == 0) return false;
        R.block(6, Ip{uint16_t(at + 5)});
        next_row(R);
        // Accounts for the pixel just stored, since a full row bypasses the usual decrement. CX
        // may become 0 here, and the PASS states allow for that.
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        cpu_regs.DX = R.local(ROW_SKIP);
        return true;
    };
    auto finish = [&R](bool poll) {
        if (poll) R.poll(Ip{0x4BF2});
        pop_and_return(R, 0x4BF2);
    };
    for (;;) {
        switch (state) {
            case ROW_START:
                R.block(1, Ip{0x4BE8});
                cpu_regs.DX = R.local(ROW_WIDTH);
                // FETCH does not reload DX: when a record ends in mid-row, the next one carries on
                // with the room still left.
                state = FETCH;
                break;
            case FETCH: {
                R.block(3, Ip{0x4BEB});
                uint8_t c = fetch(R);
                if (int8_t(c) > 0) {
                    R.block(3, Ip{0x4BF9});
                    cpu_regs.CX = c;
                    fetch(R);
                    state = REPEAT;
                } else {
                    R.block(1, Ip{0x4BF0});
                    if (c == 0) return finish(false);
                    R.block(3, Ip{0x4C27});
                    cpu_regs.CX = uint8_t(-c);
                    state = LITERAL;
                }
                break;
            }
            case REPEAT:
            case LITERAL: {
                bool repeat = state == REPEAT;
                const uint16_t pixel = repeat ? 0x4BFE : 0x4C2D;
                R.block(3, Ip{pixel});
                if (repeat) R.stosb();
                else R.movsb();
                // The row is tested before the record, so a record that ends exactly at the row's
                // end still goes through the PASS state with CX 0.
                if (!row_has_room()) {
                    if (!row_full(repeat ? 0x4C06 : 0x4C35)) return finish(true);
                    state = repeat ? PASS_REPEAT : PASS_LITERAL;
                    break;
                }
                R.block(1, Ip{uint16_t(pixel + 4)});
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX != 0) {
                    R.poll(Ip{pixel});
                    break;
                }
                R.block(1, Ip{uint16_t(pixel + 6)});
                R.poll(Ip{0x4BEB});
                state = FETCH;
                break;
            }
            case PASS_REPEAT:
            case PASS_LITERAL: {
                bool repeat = state == PASS_REPEAT;
                R.block(repeat ? 2 : 3, Ip{repeat ? uint16_t(0x4C1C) : uint16_t(0x4C4B)});
                // Hidden literal pixels have to be stepped over in the stream; a repeat record's
                // single byte has already been read. SI moves by the whole skip here, and is put
                // back below if the record is shorter than that.
                if (!repeat) cpu_regs.SI = uint16_t(cpu_regs.SI + cpu_regs.DX);
                int16_t cx = int16_t(cpu_regs.CX), dx = int16_t(cpu_regs.DX);
                cpu_regs.CX = uint16_t(cpu_regs.CX - cpu_regs.DX);
                // Record and skip end together, so a new visible stretch starts with a new record.
                // This also covers CX 0 with a ROW_SKIP of 0, as when only rows are cut.
                if (cx == dx) {
                    R.poll(Ip{0x4BE8});
                    state = ROW_START;
                    break;
                }
                R.block(1, Ip{repeat ? uint16_t(0x4C20) : uint16_t(0x4C51)});
                if (cx < dx) {
                    if (!repeat) {
                        R.block(1, Ip{0x4C58});
                        // CX is negative here, so this takes back the excess. With 3 literals left
                        // and 8 to skip, SI moved by 8, CX is -5 and SI ends 3 further on; the 5
                        // pixels still to skip go into DX.
                        cpu_regs.SI = uint16_t(cpu_regs.SI + cpu_regs.CX);
                    }
                    R.block(2, Ip{0x4C5A});
                    cpu_regs.CX = uint16_t(0 - cpu_regs.CX);
                    cpu_regs.DX = cpu_regs.CX;
                    state = SKIP_FETCH;
                    break;
                }
                R.block(2, Ip{repeat ? uint16_t(0x4C22) : uint16_t(0x4C53)});
                // The record outlasts the skip: with CX 10 and DX 4, the 6 pixels left are drawn,
                // starting on a full visible width.
                cpu_regs.DX = R.local(ROW_WIDTH);
                R.poll(Ip{repeat ? uint16_t(0x4BFE) : uint16_t(0x4C2D)});
                state = repeat ? REPEAT : LITERAL;
                break;
            }
            case SKIP_FETCH: {
                R.block(3, Ip{0x4C5E});
                uint8_t c = fetch(R);
                if (int8_t(c) > 0) {
                    R.block(4, Ip{0x4C6C});
                    cpu_regs.CX = c;
                    // The colour is read even though the record starts hidden, because part of the
                    // run may still be drawn from AL.
                    fetch(R);
                    R.poll(Ip{0x4C1C});
                    state = PASS_REPEAT;
                } else {
                    R.block(1, Ip{0x4C63});
                    // The stream may end while pixels are still being skipped, in which case
                    // nothing more is drawn.
                    if (c == 0) return pop_and_return(R, 0x4C65);
                    R.block(4, Ip{0x4C73});
                    cpu_regs.CX = uint8_t(-c);
                    R.poll(Ip{0x4C4B});
                    state = PASS_LITERAL;
                }
                break;
            }
        }
    }
}

// All eight words of the frame are used here: the corner, width and stream address, plus the rows
// left, the two skips and the cursor that clipped_body fills in.
template <class P>
void clipped_entry(typename P::Rid id, At at) {
    Here<P> R{id};
    open(R, 16);
    place(R, at);
    if (at == At::Header) R.block(24, Ip{0x4AEE});
    else R.block(at == At::Origin ? 15 : 13, Ip{at == At::Origin ? uint16_t(0x4AAC) : uint16_t(0x4AD0)});
    clipped_body(R, at);
}

// ---------------------------------------------------------- remapped

template <class P>
uint8_t remap(const Routine& R, uint8_t v) {
    // The table is read through CS and indexed by the whole byte, so it spans 256 entries.
    return R.byte_at(R.cs, uint16_t(P::cs::remap_table + v));
}

// Unlike the plain drawer, this one splits a run at row ends and handles each piece whole, so DX
// drops by a run's length at once and can go to zero or below.
template <class P>
void remapped_body(Here<P>& R, At at) {
    if (at != At::Header) R.block(16, Ip{0x50AB});
    cpu_regs.DF = 0;
    R.set_local(STREAM_AT, uint16_t(cpu_regs.SI + STREAM));
    R.set_local(ROW_WIDTH, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + WIDTH)));
    first_row<P>(R);
    cpu_regs.SI = R.local(STREAM_AT);
    // No register is free for the width while drawing: each use takes it
    // from the frame.
    cpu_regs.DX = R.local(ROW_WIDTH);
    // Clears AH, and since fetch and the remapping only write AL it stays clear. BX can then take
    // AX as a plain table index of 0 to 255.
    cpu_regs.AX = 0;
    auto new_row = [&R] {
        next_row(R);
        cpu_regs.DX = R.local(ROW_WIDTH);
    };
    for (;;) {
        R.block(3, Ip{0x50D8});
        uint8_t c = fetch(R);
        if (int8_t(c) > 0) {
            R.block(5, Ip{0x50E6});
            cpu_regs.CX = c;
            uint8_t v = fetch(R);
            // FFh is tested before the remapping and only as the colour of a repeat record. An FFh
            // among literal pixels is remapped and stored like any other.
            if (v == 0xFF) {
                // A skip run: the pixels under it stay.
                R.block(3, Ip{0x5118});
                cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.CX);
                // With width 10, 4 pixels left in the row and a skip of 17, DX becomes -13, then
                // -3, then 7 after two rows. DI is rebuilt as the row's left column + 10 - 7,
                // which is column 3. The header's width has to be above zero for the loop to end.
                if (!run_ends_in_row()) {
                    // ADD [BP-16],2; ADD DX,[BP-6]; JLE back.
                    for (;;) {
                        R.block(3, Ip{0x511E});
                        R.set_local(CURSOR, uint16_t(R.local(CURSOR) + 2));
                        if (row_reached(R.local(ROW_WIDTH))) break;
                        R.poll(Ip{0x511E});
                    }
                    // MOV BX,[BP-16]; MOV DI,CS:[BX]; ADD DI,[BP-2];
                    // ADD DI,[BP-6]; SUB DI,DX.
                    R.block(6, Ip{0x5127});
                    cpu_regs.BX = R.local(CURSOR);
                    cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
                    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COL));
                    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(ROW_WIDTH));
                    cpu_regs.DI = uint16_t(cpu_regs.DI - cpu_regs.DX);
                }
            } else {
                R.block(2, Ip{0x50EF});
                cpu_regs.BX = cpu_regs.AX;
                // The colour is remapped once for the whole run, and AL keeps it across the row
                // changes below.
                set_lo(cpu_regs.AX, remap<P>(R, v));
                for (;;) {
                    R.block(2, Ip{0x50F6});
                    if (run_ends_in_row()) {
                        R.block(2, Ip{0x50FA});
                        R.rep_stosb();
                        break;
                    }
                    R.block(10, Ip{0x50FE});
                    // Adding the negative DX back gives the room that was left in the row. With 4
                    // left and a run of 10, DX is -6, so 4 are stored now and 6 go to the next
                    // row.
                    cpu_regs.CX = uint16_t(cpu_regs.CX + cpu_regs.DX);
                    uint16_t rest = uint16_t(0 - cpu_regs.DX);
                    R.rep_stosb();
                    new_row();
                    // The rest may be 0 when the run filled the row exactly. One more pass then
                    // stores nothing, as REP STOSB with CX 0 does no work, and DX keeps the full
                    // width.
                    cpu_regs.CX = rest;
                    R.poll(Ip{0x50F6});
                }
            }
        } else {
            R.block(1, Ip{0x50DD});
            if (c == 0) return pop_and_return(R, 0x50DF);
            R.block(3, Ip{0x5137});
            cpu_regs.CX = uint8_t(-c);
            // Tests CX only after a pixel, so it must be entered with at least 1: a CX of 0 would
            // wrap and copy 65536 pixels.
            auto copy = [&R](uint16_t at) {
                for (;;) {
                    R.block(5, Ip{at});
                    uint8_t v = fetch(R);
                    cpu_regs.BX = cpu_regs.AX;
                    set_lo(cpu_regs.AX, remap<P>(R, v));
                    R.stosb();
                    cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                    if (cpu_regs.CX == 0) break;
                    R.poll(Ip{at});
                }
            };
            for (;;) {
                R.block(2, Ip{0x513D});
                if (run_ends_in_row()) {
                    copy(0x5141);
                    R.block(1, Ip{0x514C});
                    break;
                }
                R.block(2, Ip{0x514E});
                cpu_regs.CX = uint16_t(cpu_regs.CX + cpu_regs.DX);
                uint16_t rest = uint16_t(0 - cpu_regs.DX);
                copy(0x5152);
                R.block(8, Ip{0x515D});
                new_row();
                cpu_regs.CX = rest;
                // An exactly filled row has to stop here, because going round again would enter
                // copy with CX 0. The new row is already set up for the next record.
                if (rest == 0) {
                    R.block(1, Ip{0x5173});
                    break;
                }
                R.poll(Ip{0x513D});
            }
        }
        R.poll(Ip{0x50D8});
    }
}

// The corner modes match the other drawers; only the order in which place loads DS and SI differs.
template <class P>
void remapped_entry(typename P::Rid id, At at) {
    Here<P> R{id};
    open(R, 16);
    place(R, at, Load::SegmentFirst);
    if (at == At::Header) R.block(28, Ip{0x5090});
    else R.block(at == At::Origin ? 15 : 13, Ip{at == At::Origin ? uint16_t(0x504E) : uint16_t(0x5072)});
    remapped_body(R, at);
}

// ------------------------------------------------------- AND and OR

constexpr uint16_t OR_SHIFT = 0x0E12;  // the OR body lies this far above the AND body

// Follows plain_decode's scheme, with one body for both operations. As there, the height is not
// read, nothing is clipped and the end byte stops the drawing.
template <class P>
void combine_body(Here<P>& R, bool is_or, At at) {
    const uint16_t s = is_or ? OR_SHIFT : 0;
    auto ip = [s](uint16_t off) { return Ip{uint16_t(off + s)}; };
    if (at != At::Header) R.block(15, ip(0x411B));
    cpu_regs.DF = 0;
    R.set_local(STREAM_AT, uint16_t(cpu_regs.SI + STREAM));
    R.set_local(ROW_WIDTH, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + WIDTH)));
    first_row<P>(R);
    cpu_regs.SI = R.local(STREAM_AT);
    cpu_regs.DX = R.local(ROW_WIDTH);
    // Reads the target byte, combines it and writes it back, then steps DI by hand, since STOSB
    // and MOVSB would overwrite the target. An AND with FFh or an OR with 00h leaves the pixel as
    // it was.
    auto put = [&R, is_or](uint8_t v) {
        uint8_t t = R.byte_at(cpu_regs.ES, cpu_regs.DI);
        R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(is_or ? kit_or8(t, v) : kit_and8(t, v)));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
    };
    auto row_step = [&R](Ip at) {
        if (!row_has_room()) {
            R.block(5, at);
            next_row(R);
            cpu_regs.DX = R.local(ROW_WIDTH);
        }
    };
    for (;;) {
        R.block(3, ip(0x4146));
        uint8_t c = fetch(R);
        if (int8_t(c) > 0) {
            R.block(3, ip(0x4154));
            cpu_regs.CX = c;
            // The colour is held in `v` for the whole run, so the stream is read once per repeat
            // record.
            uint8_t v = fetch(R);
            for (;;) {
                R.block(4, ip(0x4159));
                put(v);
                row_step(ip(0x4160));
                R.block(1, ip(0x4170));
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll(ip(0x4159));
            }
            R.block(1, ip(0x4172));
        } else {
            R.block(1, ip(0x414B));
            if (c == 0) {
                set_lo(cpu_regs.AX, 0);
                return pop_and_return(R, uint16_t(0x414D + s));
            }
            R.block(3, ip(0x4174));
            cpu_regs.CX = uint8_t(-c);
            for (;;) {
                R.block(5, ip(0x417A));
                // Each literal advances SI through fetch before the target is touched; put then
                // advances DI, so the two stay in step as with MOVSB.
                put(fetch(R));
                row_step(ip(0x4182));
                R.block(1, ip(0x4192));
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll(ip(0x417A));
            }
            R.block(1, ip(0x4194));
        }
        R.poll(ip(0x4146));
    }
}

// The AND and OR entries share this set-up, and the OR addresses are the AND ones plus the shift:
// 40BEh + 0E12h = 4ED0h.
template <class P>
void combine_entry(typename P::Rid id, bool is_or, At at) {
    Here<P> R{id};
    open(R, 16);
    place(R, at);
    const uint16_t s = is_or ? OR_SHIFT : 0;
    if (at == At::Header) R.block(27, Ip{uint16_t(0x4100 + s)});
    else if (at == At::Origin) R.block(15, Ip{uint16_t(0x40BE + s)});
    else R.block(13, Ip{uint16_t(0x40E2 + s)});
    combine_body(R, is_or, at);
}

}  // namespace gfx_rle_detail

// The origin is taken off the arguments: x 100 with an origin x of 12 puts the left column at 88.
template <class P>
void gfx_draw_rle_bitmap_at_origin() {  // 2AFC:49DA
    gfx_rle_detail::plain_entry<P>(P::Rid::gfx_draw_rle_bitmap_at_origin, gfx_rle_detail::At::Origin);
}
template <class P>
void gfx_draw_rle_bitmap_at() {  // 2AFC:49FE
    gfx_rle_detail::plain_entry<P>(P::Rid::gfx_draw_rle_bitmap_at, gfx_rle_detail::At::Explicit);
}
// Takes only the bitmap pointer; the corner comes from the position words in the header.
template <class P>
void gfx_draw_rle_bitmap() {  // 2AFC:4A1C
    gfx_rle_detail::plain_entry<P>(P::Rid::gfx_draw_rle_bitmap, gfx_rle_detail::At::Header);
}
// Reached by the clipped drawer's jump, with its frame built and DS the
// bitmap's segment.
template <class P>
void gfx_draw_rle_bitmap_tail() {  // 2AFC:4A43
    // No frame is opened here: BP must already point at a 16-byte drawer frame with COL, ROW,
    // ROW_WIDTH and STREAM_AT filled in and DI, SI and DS pushed, as the exit pops them and
    // returns from that frame.
    Here<P> R{P::Rid::gfx_draw_rle_bitmap_tail};
    R.block(10, Ip{0x4A43});
    gfx_rle_detail::plain_decode(R);
}

// The origin is taken off before clipping, so a corner that becomes negative is cut like any
// other.
template <class P>
void gfx_draw_rle_bitmap_clipped_at_origin() {  // 2AFC:4AAC
    gfx_rle_detail::clipped_entry<P>(P::Rid::gfx_draw_rle_bitmap_clipped_at_origin, gfx_rle_detail::At::Origin);
}
template <class P>
void gfx_draw_rle_bitmap_clipped_alt() {  // 2AFC:4AD0
    gfx_rle_detail::clipped_entry<P>(P::Rid::gfx_draw_rle_bitmap_clipped_alt, gfx_rle_detail::At::Explicit);
}
template <class P>
void gfx_draw_rle_bitmap_clipped() {  // 2AFC:4AEE
    gfx_rle_detail::clipped_entry<P>(P::Rid::gfx_draw_rle_bitmap_clipped, gfx_rle_detail::At::Header);
}

template <class P>
void gfx_draw_rle_bitmap_remapped_at_origin() {  // 2AFC:504E
    gfx_rle_detail::remapped_entry<P>(P::Rid::gfx_draw_rle_bitmap_remapped_at_origin, gfx_rle_detail::At::Origin);
}
template <class P>
void gfx_draw_rle_bitmap_remapped_at() {  // 2AFC:5072
    gfx_rle_detail::remapped_entry<P>(P::Rid::gfx_draw_rle_bitmap_remapped_at, gfx_rle_detail::At::Explicit);
}
// As for every header entry, arguments 2 and 3 are not read.
template <class P>
void gfx_draw_rle_bitmap_remapped() {  // 2AFC:5090
    gfx_rle_detail::remapped_entry<P>(P::Rid::gfx_draw_rle_bitmap_remapped, gfx_rle_detail::At::Header);
}

template <class P>
void gfx_and_rle_bitmap_at_origin() {  // 2AFC:40BE
    gfx_rle_detail::combine_entry<P>(P::Rid::gfx_and_rle_bitmap_at_origin, false, gfx_rle_detail::At::Origin);
}
template <class P>
void gfx_and_rle_bitmap_at() {  // 2AFC:40E2
    gfx_rle_detail::combine_entry<P>(P::Rid::gfx_and_rle_bitmap_at, false, gfx_rle_detail::At::Explicit);
}
template <class P>
void gfx_and_rle_bitmap() {  // 2AFC:4100
    gfx_rle_detail::combine_entry<P>(P::Rid::gfx_and_rle_bitmap, false, gfx_rle_detail::At::Header);
}
// The three OR entries differ from the AND ones only in their identifiers and the flag, which
// picks both the operation and the address shift.
template <class P>
void gfx_or_rle_bitmap_at_origin() {  // 2AFC:4ED0
    gfx_rle_detail::combine_entry<P>(P::Rid::gfx_or_rle_bitmap_at_origin, true, gfx_rle_detail::At::Origin);
}
template <class P>
void gfx_or_rle_bitmap_at() {  // 2AFC:4EF4
    gfx_rle_detail::combine_entry<P>(P::Rid::gfx_or_rle_bitmap_at, true, gfx_rle_detail::At::Explicit);
}
template <class P>
void gfx_or_rle_bitmap() {  // 2AFC:4F12
    gfx_rle_detail::combine_entry<P>(P::Rid::gfx_or_rle_bitmap, true, gfx_rle_detail::At::Header);
}
