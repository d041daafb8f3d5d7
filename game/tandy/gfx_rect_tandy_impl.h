// The Tandy renderer's whole-byte writers (see gfx_rect_tandy.h). Included
// only by the module file that instantiates them.
#pragma once

#include <cstdint>

#include "game/common/dec_jg.h"
#include "game/common/gfx_cells.h"
#include "game/common/held_steps.h"
#include "game/common/swap_bytes.h"
#include "game/kit/alu.h"
#include "game/tandy/gfx_rect_tandy.h"

namespace gfx_rect_tandy_detail {

constexpr uint16_t SCREEN = 0xB800;
constexpr uint16_t BANK = 0x2000, BANK_WORDS = 4000;  // each bank's rows: 8000 bytes
constexpr uint16_t BIOS_DATA = 0x0040, EQUIPMENT_WORD = 0x0010;
constexpr uint16_t VIDEO_BITS = 0xFFCF, COLOUR_40 = 0x0010;
constexpr uint16_t MODE_9 = 0x0009, SET_BORDER = 0x0B00;

// Arguments of the rectangle routines and the pixel plotters.
constexpr int X = 0, Y = 1, W = 2, H = 3, C = 4, V = 2;
// The rectangle frame below the saved SI and DI.
constexpr uint16_t LOCALS = 12;
constexpr int COL0 = -16, WORDS = -14, N = -12, RIGHT_C = -10, LEFT_C = -8, RIGHT_KEEP = -6, LEFT_KEEP = -5;
// The case flags of the computed jump.
constexpr uint16_t LEFT_EDGE = 8, MIDDLE = 4, RIGHT_EDGE = 2;

inline uint16_t both(uint8_t b) { return uint16_t(b * 0x0101); }

// What tells the fill from the XOR: the edge tables, the offsets the
// description gives, the exit's identity and the byte operation.
template <class P, bool XOR>
struct Rect {
    static constexpr uint16_t left_masks = XOR ? P::ds::xor_left_masks : P::ds::fill_left_masks;
    static constexpr uint16_t right_masks = XOR ? P::ds::xor_right_masks : P::ds::fill_right_masks;
    static constexpr typename P::Rid exit_id = XOR ? P::Rid::sys_tail_drop12 : P::Rid::gfx_tail_drop12;
    static constexpr uint16_t body = XOR ? 0x84E4 : 0x4596;       // behind the unclipped prologue
    static constexpr uint16_t clip_exit = XOR ? 0x84D9 : 0x458B;  // the clip's jump to the exit
    static constexpr uint16_t exit = XOR ? 0x870F : 0x47BD;
    static constexpr uint16_t column = XOR ? 0x8627 : 0x46D1;
    // The column path's swap of DH and DL (the fill's own entry there) and
    // the row pointer's set-up behind it, where both ways meet (the fill's
    // two-byte XCHG puts it at 46DC); the XOR's column path has no offset
    // inside it, so its start stands in.
    static constexpr uint16_t column_swap = XOR ? 0x8627 : 0x46DA;
    static constexpr uint16_t column_rows = XOR ? 0x8627 : 0x46DC;
    // Case 2's start: the fill's load of DX, three bytes before the load of
    // AH at 4619 whose second byte is the entry 461A; the XOR's is unknown.
    static constexpr uint16_t right_column = XOR ? 0 : 0x4616;

    // An edge byte: the fill keeps the pixel outside, the XOR changes it by 0.
    static void edge(const auto& R, uint16_t at, uint8_t keep, uint8_t colour) {
        const uint8_t old = R.byte_at(cpu_regs.ES, at);
        R.set_byte_at(cpu_regs.ES, at, XOR ? uint8_t(old ^ colour) : uint8_t((old & keep) | colour));
    }
    static void full(const auto& R, uint16_t at, uint8_t colour) {
        R.set_byte_at(cpu_regs.ES, at, XOR ? uint8_t(R.byte_at(cpu_regs.ES, at) ^ colour) : colour);
    }
    static void full_word(const auto& R, uint16_t at, uint16_t colour) {
        R.set_word_at(cpu_regs.ES, at, XOR ? uint16_t(R.word_at(cpu_regs.ES, at) ^ colour) : colour);
    }
    static void xor_loop(const auto& R, uint16_t count, uint16_t step, const auto& one) {
        for (uint16_t k = 0; k < count; k++) {
            R.block(4);
            one(cpu_regs.DI);
            cpu_regs.DI = uint16_t(cpu_regs.DI + step);
            if (k + 1u < count) R.poll();
        }
    }
    // count whole bytes (words) from at up, DI past them after. The fill's
    // are one repeated store, its repetitions charged; the XOR's are a loop
    // of their own (the XOR, the step and the count a pass), whose back
    // edge polls with DI on the next byte (word).
    static void full_bytes(const auto& R, uint16_t at, uint8_t colour, uint16_t count) {
        cpu_regs.DI = at;
        if constexpr (XOR) {
            xor_loop(R, count, 1, [&](uint16_t d) { full(R, d, colour); });
        } else {
            R.fill_bytes_at(cpu_regs.ES, at, colour, count);
            cpu_regs.DI = uint16_t(at + count);
            R.charge(count);
        }
    }
    static void full_words(const auto& R, uint16_t at, uint16_t colour, uint16_t count) {
        cpu_regs.DI = at;
        if constexpr (XOR) {
            xor_loop(R, count, 2, [&](uint16_t d) { full_word(R, d, colour); });
        } else {
            R.fill_words_at(cpu_regs.ES, at, colour, count);
            cpu_regs.DI = uint16_t(at + 2 * count);
            R.charge(count);
        }
    }
};

// The shared exit: SP past the locals (ADD SP,0Ch, its flags left), DI, SI
// and BP back, RETF.
template <class P, bool XOR>
void rect_exit(Here<P>& R) {
    static_assert(LOCALS == 0x0C);
    R.pass(Rect<P, XOR>::exit_id);
    held_steps::drop12_tail(R, Ip{Rect<P, XOR>::exit});
}

// The row's byte of a colour word after k swaps: the low byte is the row's.
inline uint8_t row_byte(uint16_t word, unsigned swaps) { return uint8_t(swaps & 1 ? word >> 8 : word); }

// The row pointer of row y: its place in the row table, whose address is
// read once, at the rows' set-up.
template <class P>
uint16_t row_pointer(const auto& R, uint16_t y) {
    return uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
}
// Offset of the pointer's row's byte column col0 in the target: the table
// word, then col0 from the frame; the pointer on to the next row.
inline uint16_t row_at(const auto& R, uint16_t& ptr) {
    const uint16_t row = R.word_at(R.cs, ptr);
    ptr = uint16_t(ptr + 2);
    return uint16_t(row + R.local(COL0));
}

// The column path: one edge byte a row at col0, AH the keep mask (fill), DX
// the masked colour word; BX the first row, swapped first when even. The row
// pointer's set-up stands where both ways meet; the rows' loop has no head
// the bytes place, so its passes and its back edge report the entry.
template <class P, bool XOR>
void column_from_c3(Here<P>& R) {
    using K = Rect<P, XOR>;
    R.block(6, Ip{K::column_rows});
    uint16_t ptr = uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * cpu_regs.BX);
    cpu_regs.CX = R.arg(H);
    for (;;) {
        R.block(9);
        cpu_regs.DI = R.word_at(R.cs, ptr);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COL0));
        K::edge(R, cpu_regs.DI, hi(cpu_regs.AX), lo(cpu_regs.DX));
        cpu_regs.DX = swap_bytes(cpu_regs.DX);
        ptr = uint16_t(ptr + 2);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
    cpu_regs.SI = ptr;
    rect_exit<P, XOR>(R);
}

template <class P, bool XOR>
void column_from_c2(Here<P>& R) {
    using K = Rect<P, XOR>;
    if (!XOR) R.pass(P::Rid::gfx_fill_rect_column_swap_tandy);
    R.block(1, Ip{K::column_swap});
    cpu_regs.DX = swap_bytes(cpu_regs.DX);
    column_from_c3<P, XOR>(R);
}

template <class P, bool XOR>
void column_path(Here<P>& R) {
    using K = Rect<P, XOR>;
    if (!XOR) R.pass(P::Rid::gfx_fill_rect_column_tandy);
    R.block(3, Ip{K::column});
    cpu_regs.BX = R.arg(Y);
    if ((cpu_regs.BX & 1) == 0) return column_from_c2<P, XOR>(R);
    column_from_c3<P, XOR>(R);
}

// An edge byte's steps: the fill's read, AND with the keep mask, OR and
// store; the XOR's XOR of the masked colour byte and the step past it.
template <bool XOR>
constexpr uint32_t EDGE_STEPS = XOR ? 2 : 4;
// The row pointer's set-up (the row doubled plus the row table's address),
// the test of the first row's bit 0 and its jump.
constexpr uint32_t ROWS_SETUP = 3, PARITY_TEST = 2;
// A row's end: the pointer's step, the count's decrement and the jump back.
constexpr uint32_t ROW_END = 3;

// The edge colour words stay in the frame: a swap loads one, exchanges its
// bytes and stores it back (MOV DX,[BP-8]; XCHG DH,DL; MOV [BP-8],DX, as
// the XOR's bytes from 8675 hold it), and each row's edge byte takes the
// low byte there.
inline void swap_local(const auto& R, int at) { R.set_local(at, swap_bytes(R.local(at))); }

// The edges' words in use swapped, the left one first.
inline void swap_edges(const auto& R, bool left, bool right) {
    if (left) swap_local(R, LEFT_C);
    if (right) swap_local(R, RIGHT_C);
}

// DEC WORD [BP-12]: n read back, lowered and written; the new n.
inline uint16_t dec_n(const auto& R) {
    const uint16_t n = uint16_t(R.local(N) - 1);
    R.set_local(N, n);
    return n;
}

// Rows of a case with middle bytes: the left edge (when there is one), n
// bytes, the right edge (when there is one); `swapped` tells whether the
// words were swapped before the first row. `loop` is the rows' head: the
// routine's entry where no head of their own is known. `setup` is what the
// way here has not charged of the rows' set-up: the row pointer, the parity
// test and the swaps of an even first row, each word in use once; it stands
// at `setup_at`. `swap_first` makes those swaps here (the XOR's case 12
// has made them on its own way).
template <class P, bool XOR>
void middle_rows(Here<P>& R, bool left, bool right, bool swapped, Ip loop, uint32_t setup,
                 Ip setup_at, bool swap_first = true) {
    using K = Rect<P, XOR>;
    // The colour, then the keep masks this case uses: the XOR's edges take
    // none.
    const uint16_t c = R.arg(C);
    const uint8_t lk = left && !XOR ? R.local_byte(LEFT_KEEP) : 0;
    const uint8_t rk = right && !XOR ? R.local_byte(RIGHT_KEEP) : 0;
    const uint16_t y = R.arg(Y);
    const uint32_t words = 1u + left + right;
    R.block(setup, setup_at);
    if (swapped && swap_first) {
        swap_edges(R, left, right);
    }
    uint16_t ptr = row_pointer<P>(R, y);
    for (uint16_t i = 0;; i++) {
        // The row's first byte from the table and col0, the left edge, the
        // whole bytes' count (the fill's row byte and its repeated store).
        R.block(2 + (left ? EDGE_STEPS<XOR> : 0) + (XOR ? 1 : 3), loop);
        const unsigned swaps = unsigned(swapped) + i;
        cpu_regs.DI = row_at(R, ptr);
        if (left) {
            K::edge(R, cpu_regs.DI, lk, R.local_byte(LEFT_C));
            cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        }
        // The count from the frame: the repeated store (the XOR's loop)
        // takes CX down.
        K::full_bytes(R, cpu_regs.DI, row_byte(c, swaps), R.local(N));
        // The right edge, each word's swap and the row's end.
        R.block((right ? EDGE_STEPS<XOR> : 0) + words + ROW_END, loop);
        if (right) K::edge(R, cpu_regs.DI, rk, R.local_byte(RIGHT_C));
        swap_edges(R, left, right);
        // Rows are counted on the height argument: DEC WORD [BP+0Ch], its
        // JNZ on the result.
        const uint16_t rows_left = uint16_t(R.arg(H) - 1);
        R.set_arg(H, rows_left);
        if (rows_left == 0) break;
        R.poll(loop);
    }
    rect_exit<P, XOR>(R);
}
template <class P, bool XOR>
void middle_rows(Here<P>& R, bool left, bool right, Ip loop) {
    const bool swapped = (R.arg(Y) & 1) == 0;
    const uint32_t words = 1u + left + right;
    middle_rows<P, XOR>(R, left, right, swapped, loop, ROWS_SETUP + PARITY_TEST + (swapped ? words : 0), loop);
}

// Case 4: words holding the row byte twice, an odd byte last; rows in SI.
template <class P, bool XOR>
void word_rows(Here<P>& R, uint16_t n) {
    using K = Rect<P, XOR>;
    // The word count halved and stored; the two rows' bytes doubled from
    // the colour word (three moves), the first row's parity tested and its
    // jump, the exchange on one way; the row pointer; the rows into SI.
    R.block(3 + 4 + PARITY_TEST + 1 + ROWS_SETUP + 1);
    R.set_local(WORDS, uint16_t(n >> 1));
    const uint16_t c = R.arg(C), y = R.arg(Y);
    const bool swapped = (y & 1) == 0;
    uint16_t ptr = row_pointer<P>(R, y);
    cpu_regs.SI = R.arg(H);
    for (uint16_t i = 0;; i++) {
        // The row's first byte, the words' count and their repeated store
        // (the XOR's test for no word).
        R.block(4);
        const uint8_t b = row_byte(c, unsigned(swapped) + i);
        cpu_regs.DI = row_at(R, ptr);
        K::full_words(R, cpu_regs.DI, both(b), R.local(WORDS));
        // The odd byte's store, the exchange of AX and DX and the row's end.
        R.block((n & 1) + 1 + ROW_END);
        if (n & 1) K::full(R, cpu_regs.DI, b);
        cpu_regs.SI = uint16_t(cpu_regs.SI - 1);
        if (cpu_regs.SI == 0) break;
        R.poll();
    }
    // The fill's case 4 lies below its column path at 46D1, the exit at 47BD
    // beyond a short jump: a JMP after the last row. (The XOR's word loop,
    // charged above its steps, holds that JMP.)
    if constexpr (!XOR) R.block(1);
    rect_exit<P, XOR>(R);
}

// Case 14 with no middle byte: the two edge bytes, rows counted in CX.
template <class P, bool XOR>
void two_edge_rows(Here<P>& R) {
    using K = Rect<P, XOR>;
    const uint16_t y = R.arg(Y);
    const uint8_t lk = XOR ? 0 : R.local_byte(LEFT_KEEP), rk = XOR ? 0 : R.local_byte(RIGHT_KEEP);
    const bool swapped = (y & 1) == 0;
    // The rows into CX, the row pointer, the parity test, the two words'
    // swaps for an even first row.
    R.block(1 + ROWS_SETUP + PARITY_TEST + (swapped ? 2 : 0));
    cpu_regs.CX = R.arg(H);
    if (swapped) swap_edges(R, true, true);
    uint16_t ptr = row_pointer<P>(R, y);
    for (;;) {
        // The row's first byte, the two edges, the two swaps, the pointer's
        // step and the LOOP.
        R.block(2 + 2 * EDGE_STEPS<XOR> + 2 + 2);
        cpu_regs.DI = row_at(R, ptr);
        K::edge(R, cpu_regs.DI, lk, R.local_byte(LEFT_C));
        K::edge(R, uint16_t(cpu_regs.DI + 1), rk, R.local_byte(RIGHT_C));
        swap_edges(R, true, true);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
    }
    rect_exit<P, XOR>(R);
}

// Case 12 of the XOR from its row-parity jump (2AEC:8673): even rows on
// (ZF set by the test of the row's bit 0) swap the words first, in the ten
// bytes from 8675 (the colour's XCHG AH,AL; the left colour's load, XCHG and
// store), and run on into 867F, where an odd first row's jump lands. From
// 867F the row pointer's set-up; the rows' head lies past it at no offset
// the bytes fix, so their passes and back edges report the entry.
template <class P>
void xor_case12_from_jump(Here<P>& R) {
    const bool even = cpu_regs.ZF != 0;
    R.block(1, Ip{0x8673});
    if (even) {
        R.block(4, Ip{0x8675});
        swap_local(R, LEFT_C);
    }
    middle_rows<P, true>(R, true, false, even, Ip{R.entry}, ROWS_SETUP, Ip{0x867F}, false);
}

// From 2AEC:866C: BX the row, its bit 0 tested, then the jump.
template <class P>
void xor_case12_from_test(Here<P>& R) {
    R.block(2, Ip{0x866C});
    cpu_regs.BX = R.arg(Y);
    kit_and16(cpu_regs.BX, 1);
    R.pass(P::Rid::gfx_xor_rect_inner_entry_b_tandy);
    xor_case12_from_jump(R);
}

// The body from the computed jump's set-up on (F1 to F6).
template <class P, bool XOR>
void rect_body(Here<P>& R) {
    using K = Rect<P, XOR>;
    // CLD, the width's compare and jump; the height's. The exit lies out of
    // a short jump's reach: an empty rectangle's JLE goes back to the clip's
    // JMP to the exit, a poll point, and that JMP is one instruction more.
    auto empty = [&] {
        R.poll(Ip{K::clip_exit});
        R.block(1, Ip{K::clip_exit});
        rect_exit<P, XOR>(R);
    };
    R.block(3, Ip{K::body});
    cpu_regs.DF = 0;
    const int16_t w = int16_t(R.arg(W));
    if (w <= 0) return empty();
    R.block(2);
    if (int16_t(R.arg(H)) <= 0) return empty();
    // x is read for the byte column, after both tests.
    R.block(11);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    const int16_t x = int16_t(R.arg(X));
    uint16_t flags = 0;
    const uint16_t col0 = uint16_t(x >> 1);
    R.set_local(COL0, col0);
    // Each partial edge loads the colour word for its own masked word.
    if (x & 1) {
        R.block(8);
        flags |= LEFT_EDGE;
        const uint8_t m = R.ds_byte(uint16_t(K::left_masks + 1));
        R.set_local(LEFT_C, uint16_t(R.arg(C) & both(m)));
        R.set_local_byte(LEFT_KEEP, uint8_t(~m));
    }
    // n's load and add: x and the width from their argument words again;
    // col0 still in the register its SAR left it in.
    const uint16_t x_again = R.arg(X);
    const int16_t end = int16_t(x_again + R.arg(W));
    uint16_t n = uint16_t((end >> 1) - int16_t(col0));
    R.block(4);
    if (n != 0) {
        R.block(2);  // the flag's OR and n's store
        flags |= MIDDLE;
        R.set_local(N, n);
    }
    if (end & 1) {
        R.block(8);
        flags |= RIGHT_EDGE;
        const uint8_t m = R.ds_byte(uint16_t(K::right_masks + 1));
        R.set_local(RIGHT_C, uint16_t(R.arg(C) & both(m)));
        R.set_local_byte(RIGHT_KEEP, uint8_t(~m));
    }
    R.block(3);
    cpu_regs.CX = flags;
    switch (flags) {
    case 0:
        return rect_exit<P, XOR>(R);
    case LEFT_EDGE:
    case LEFT_EDGE | RIGHT_EDGE:
        return column_path<P, XOR>(R);
    case RIGHT_EDGE:
        // MOV DX,[BP-10] at 4616, then MOV AH,[BP-6] at 4619; the XOR's
        // column path takes the colour word alone.
        R.block(XOR ? 2 : 3, R.at_or_entry(K::right_column));
        cpu_regs.DX = R.local(RIGHT_C);
        if constexpr (!XOR) set_hi(cpu_regs.AX, R.local_byte(RIGHT_KEEP));
        return column_path<P, XOR>(R);
    case MIDDLE:
        return word_rows<P, XOR>(R, n);
    case MIDDLE | RIGHT_EDGE:
        R.block(2);
        return middle_rows<P, XOR>(R, false, true, Ip{R.entry});
    case LEFT_EDGE | MIDDLE:
        if constexpr (XOR) {
            // DEC word [BP-12] at 2AEC:8664; the JZ at 8667 runs whole (its
            // displacement byte is an entry) and lands, when no middle byte
            // is left, on the left colour's load at 8624, the three bytes
            // before the column path. Past it MOV AX,[BP+0Eh] at 8669.
            R.block(1, Ip{0x8664});
            n = dec_n(R);
            R.block(1, Ip{0x8667});
            if (n == 0) {
                R.block(1, Ip{0x8624});
                cpu_regs.DX = R.local(LEFT_C);
                return column_path<P, XOR>(R);
            }
            R.block(1, Ip{0x8669});
            return xor_case12_from_test(R);
        } else {
            // DEC WORD [BP-12]: the word read back and written.
            R.block(3);
            n = dec_n(R);
            if (n == 0) {
                // The column path with the left colour word and keep mask,
                // loaded in that order as case 2 loads the right ones.
                cpu_regs.DX = R.local(LEFT_C);
                set_hi(cpu_regs.AX, R.local_byte(LEFT_KEEP));
                return column_path<P, XOR>(R);
            }
            return middle_rows<P, XOR>(R, true, false, Ip{R.entry});
        }
    case LEFT_EDGE | MIDDLE | RIGHT_EDGE:
        R.block(3);
        n = dec_n(R);  // DEC WORD [BP-12]
        if (n == 0) return two_edge_rows<P, XOR>(R);
        return middle_rows<P, XOR>(R, true, true, Ip{R.entry});
    default:
        R.jump_table_out_of_range(flags);
    }
}

// The clip against the current window, the clipped values written back.
// Every test is a signed comparison of two 16-bit values, as a subtraction
// and a signed branch make it: the far edges compare the sums x + width and
// y + height with the window's, and a cut leaves nothing when the size is
// not above what it cuts. So a rectangle of negative size is never cut into
// a positive one.
template <class P, bool XOR>
void rect_clipped(Here<P>& R) {
    using K = Rect<P, XOR>;
    R.enter_saving(LOCALS, Reg::SI, Reg::DI);
    // The prologue's five; the left edge's load, doubling, subtraction and
    // jump.
    R.block(9);
    auto leave = [&] {
        R.block(1, Ip{K::clip_exit});
        rect_exit<P, XOR>(R);
    };
    auto cut = [&](int size, uint16_t by) {
        const uint16_t n = R.arg(size);
        R.set_arg(size, uint16_t(n - by));
        return int16_t(n) > int16_t(by);
    };
    const int16_t xmin = int16_t(2 * gfx_cell<P>(R, draw_ctx::clip_x_min));
    if (xmin > int16_t(R.arg(X))) {
        R.block(4);
        const uint16_t by = uint16_t(xmin - R.arg(X));
        R.set_arg(X, uint16_t(xmin));
        if (!cut(W, by)) return leave();
    }
    R.block(6);
    const int16_t xmax = int16_t(2 * gfx_cell<P>(R, draw_ctx::clip_x_max));
    const uint16_t left = R.arg(X);
    const int16_t right = int16_t(left + R.arg(W));
    if (right > xmax) {
        R.block(2);
        if (!cut(W, uint16_t(right - xmax))) return leave();
    }
    R.block(4);
    const int16_t ymin = gfx_signed_cell<P>(R, draw_ctx::clip_y_min);
    if (ymin > int16_t(R.arg(Y))) {
        R.block(4);
        const uint16_t by = uint16_t(ymin - R.arg(Y));
        R.set_arg(Y, uint16_t(ymin));
        if (!cut(H, by)) return leave();
    }
    R.block(6);
    // d = y + height - clip y max: the sum first, the window's bottom after
    // it (the right edge took xmax, twice its cell, as a value of its own).
    const uint16_t top = R.arg(Y);
    const int16_t bottom = int16_t(top + R.arg(H));
    const int16_t ymax = gfx_signed_cell<P>(R, draw_ctx::clip_y_max);
    if (bottom > ymax) {
        R.block(2);
        if (!cut(H, uint16_t(bottom - ymax))) return leave();
    }
    R.block(1);
    rect_body<P, XOR>(R);
}

// The pixel body behind the plotters' register saves (2AEC:69DA).
template <class P>
void pixel_body(Here<P>& R) {
    R.block(18, Ip{0x69DA});
    const uint16_t x = R.arg(X), p = x & 1;
    cpu_regs.DI = uint16_t(gfx_row<P>(R, R.arg(Y)) + (x >> 1));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    const uint8_t keep = R.ds_byte(uint16_t(P::ds::pixel_keep_masks + p));
    const uint8_t shift = R.ds_byte(uint16_t(P::ds::pixel_shifts + p));
    const uint8_t v = uint8_t(uint8_t(R.arg(V)) << (shift & 0x1F));
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & keep) | v));
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

}  // namespace gfx_rect_tandy_detail

template <class P>
void gfx_init_video_tandy() {  // 2AEC:4AF8
    using namespace gfx_rect_tandy_detail;
    Here<P> R{P::Rid::gfx_init_video_tandy};
    R.block(5);  // AX = 0, pushed twice; PUSH CS and the near CALL
    cpu_regs.AX = 0;
    R.call_far(P::Rid::gfx_clear_screen_tandy, uint16_t(0), uint16_t(0));
    R.block(3);  // ADD SP,4; PUSH CS and the near CALL
    R.call_far(P::Rid::gfx_save_video_mode);
    R.block(10);
    cpu_regs.ES = BIOS_DATA;
    cpu_regs.AX = uint16_t((R.word_at(BIOS_DATA, EQUIPMENT_WORD) & VIDEO_BITS) | COLOUR_40);
    R.set_word_at(BIOS_DATA, EQUIPMENT_WORD, cpu_regs.AX);
    cpu_regs.AX = MODE_9;
    R.intr(0x10);
    R.block(3);
    cpu_regs.AX = SET_BORDER;
    cpu_regs.BX = 0;
    R.intr(0x10);
    R.block(1);
    R.ret_far();
}

template <class P>
void gfx_clear_screen_tandy() {  // 2AEC:4228
    using namespace gfx_rect_tandy_detail;
    Here<P> R{P::Rid::gfx_clear_screen_tandy};
    R.enter(0);
    R.push(cpu_regs.DI);
    R.block(6);
    cpu_regs.ES = SCREEN;
    cpu_regs.AX = R.arg(0);
    // Four runs written out one after another: no loop, so no back edge.
    for (uint16_t bank = 0; bank < 4; bank++) {
        R.block(3);
        cpu_regs.DI = uint16_t(bank * BANK);
        cpu_regs.CX = BANK_WORDS;
        R.rep_stosw();
    }
    R.block(3);
    cpu_regs.DI = R.pop();
    R.leave_ret_far();
}

template <class P>
void gfx_clear_clip_window_tandy() {  // 2AEC:4258
    Here<P> R{P::Rid::gfx_clear_clip_window_tandy};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    // The five of the prologue; the bottom and the top loaded and the row
    // count subtracted (the top kept as the first row), the right and the
    // left loaded and the byte count subtracted (the left kept as the
    // column), the colour, ES, the first row's bit 0 tested and the jump,
    // the row pointer's doubling and the table's address added.
    R.block(17);
    const uint16_t bottom = gfx_cell<P>(R, draw_ctx::clip_y_max);
    const uint16_t first = gfx_cell<P>(R, draw_ctx::clip_y_min);
    uint16_t rows = uint16_t(bottom - first);
    const uint16_t right = gfx_cell<P>(R, draw_ctx::clip_x_max);
    const uint16_t col = gfx_cell<P>(R, draw_ctx::clip_x_min);
    const uint16_t bytes = uint16_t(right - col);
    const uint16_t c = R.arg(0);
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    if ((first & 1) == 0) R.block(1);  // an even first row swaps the colour's bytes
    cpu_regs.AX = first & 1 ? c : swap_bytes(c);
    cpu_regs.SI = uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * first);
    for (;;) {
        // The row's offset and column, the count, the repeated store, the
        // swap, the pointer's step, DEC and JG.
        R.block(8);
        cpu_regs.DI = uint16_t(R.word_at(R.cs, cpu_regs.SI) + col);
        cpu_regs.CX = bytes;
        R.rep_stosb();
        cpu_regs.AX = swap_bytes(cpu_regs.AX);
        cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
        if (!dec_jg(rows)) break;
        R.poll();
    }
    R.block(5);  // POP DI, POP SI, POP DS, POP BP, RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

template <class P>
void gfx_fill_rect_clipped_tandy() {  // 2AEC:452C
    Here<P> R{P::Rid::gfx_fill_rect_clipped_tandy};
    gfx_rect_tandy_detail::rect_clipped<P, false>(R);
}

template <class P>
void gfx_fill_rect_tandy() {  // 2AEC:458E
    Here<P> R{P::Rid::gfx_fill_rect_tandy};
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP,12: up to the body.
    R.enter_saving(gfx_rect_tandy_detail::LOCALS, Reg::SI, Reg::DI);
    R.block(5);
    gfx_rect_tandy_detail::rect_body<P, false>(R);
}

// Inside the load of AH in case 2: read from here, an operand-size prefix
// on CLI, then the jump to the column path.
template <class P>
void gfx_fill_rect_column_cli_tandy() {  // 2AEC:461A
    Here<P> R{P::Rid::gfx_fill_rect_column_cli_tandy};
    R.block(2);
    R.cli();
    gfx_rect_tandy_detail::column_path<P, false>(R);
}

template <class P>
void gfx_fill_rect_column_tandy() {  // 2AEC:46D1
    Here<P> R{P::Rid::gfx_fill_rect_column_tandy};
    R.block(3);
    cpu_regs.BX = R.arg(gfx_rect_tandy_detail::Y);
    if ((cpu_regs.BX & 1) == 0) return gfx_rect_tandy_detail::column_from_c2<P, false>(R);
    gfx_rect_tandy_detail::column_from_c3<P, false>(R);
}

template <class P>
void gfx_fill_rect_column_swap_tandy() {  // 2AEC:46DA
    Here<P> R{P::Rid::gfx_fill_rect_column_swap_tandy};
    R.block(1);
    cpu_regs.DX = swap_bytes(cpu_regs.DX);
    gfx_rect_tandy_detail::column_from_c3<P, false>(R);
}

template <class P>
void gfx_put_pixel_clipped_tandy() {  // 2AEC:69A8
    using namespace gfx_rect_tandy_detail;
    Here<P> R{P::Rid::gfx_put_pixel_clipped_tandy};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // The four of the prologue; x's load, SAR, compare and jump; then each
    // compare and its jump, y loaded before its first. The last is a JL into
    // the plotter's body at 69DA, the exit after it: the 45 bytes to 69D5
    // hold no JMP, so the exit the other jumps land on stands at 69D1, and
    // the second compare, y's load and the fourth compare at 69B9, 69C0
    // and 69CA.
    R.block(8);
    const int16_t col = int16_t(int16_t(R.arg(X)) >> 1);
    auto out = [&] {
        R.block(4, Ip{0x69D1});  // POP DI, POP SI, POP BP, RETF
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    if (col < gfx_signed_cell<P>(R, draw_ctx::clip_x_min)) return out();
    R.block(2, Ip{0x69B9});
    if (col >= gfx_signed_cell<P>(R, draw_ctx::clip_x_max)) return out();
    R.block(3, Ip{0x69C0});
    const int16_t y = int16_t(R.arg(Y));
    if (y < gfx_signed_cell<P>(R, draw_ctx::clip_y_min)) return out();
    R.block(2, Ip{0x69CA});
    if (y >= gfx_signed_cell<P>(R, draw_ctx::clip_y_max)) return out();
    pixel_body(R);  // behind the plotter's saves, past its entry: no identity of its own
}

template <class P>
void gfx_put_pixel_tandy() {  // 2AEC:69D5
    Here<P> R{P::Rid::gfx_put_pixel_tandy};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(4);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI: the five bytes up to 69DA
    gfx_rect_tandy_detail::pixel_body(R);
}

template <class P>
void gfx_xor_rect_clipped_tandy() {  // 2AEC:847A
    Here<P> R{P::Rid::gfx_xor_rect_clipped_tandy};
    gfx_rect_tandy_detail::rect_clipped<P, true>(R);
}

template <class P>
void gfx_xor_rect_tandy() {  // 2AEC:84DC
    Here<P> R{P::Rid::gfx_xor_rect_tandy};
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP,12: up to the body.
    R.enter_saving(gfx_rect_tandy_detail::LOCALS, Reg::SI, Reg::DI);
    R.block(5);
    gfx_rect_tandy_detail::rect_body<P, true>(R);
}

// The displacement byte of the jump at 2AEC:8667, read as MOV BX,468Bh and
// PUSH CS, then case 12 from 2AEC:866C on.
template <class P>
void gfx_xor_rect_inner_entry_a_tandy() {  // 2AEC:8668
    Here<P> R{P::Rid::gfx_xor_rect_inner_entry_a_tandy};
    R.block(2);
    cpu_regs.BX = 0x468B;
    R.push(R.cs);
    gfx_rect_tandy_detail::xor_case12_from_test(R);
}

template <class P>
void gfx_xor_rect_inner_entry_b_tandy() {  // 2AEC:8673
    Here<P> R{P::Rid::gfx_xor_rect_inner_entry_b_tandy};
    gfx_rect_tandy_detail::xor_case12_from_jump(R);
}
