// Raw bitmap blitters (see gfx_bitmap.h). Included only by the module file
// that instantiates them.
//
// The clipped copy, the clipped AND and the clipped OR are one body written
// three times: the same entries, clip and row set-up at offsets moved by a
// fixed amount, and their own row loops. The AND and OR bodies are the same
// instructions 0E12h apart, clipped and unclipped alike.
#pragma once

#include "game/vga/gfx_bitmap.h"
#include "game/common/gfx_cells.h"
#include "game/common/picture_rows.h"
#include "game/vga/gfx_image.h"

namespace gfx_bitmap_detail {

enum class Op { Copy, And, Or };

using gfx_image::At, gfx_image::Load, gfx_image::open, gfx_image::place, gfx_image::pop_and_return;
using gfx_image::WIDTH, gfx_image::HEIGHT;
constexpr uint16_t PIXELS = gfx_image::DATA;
// Frame locals of the clipped bodies.
constexpr int COL = gfx_image::CORNER_X, ROW = gfx_image::CORNER_Y, DRAWN = -6, SKIP = -8, ROWS = -10, FIRST = -12, WORDS = -14;

constexpr uint16_t OR_SHIFT = 0x0E12;  // the OR body lies this far above the AND body

// target := target op bitmap, for one byte at DS:SI (SI + 1) into ES:DI.
inline void combine_byte(const Routine& R, Op op) {
    uint8_t v = R.byte_at(cpu_regs.DS, cpu_regs.SI);
    cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
    set_lo(cpu_regs.AX, v);
    uint8_t t = R.byte_at(cpu_regs.ES, cpu_regs.DI);
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t(op == Op::And ? kit_and8(t, v) : kit_or8(t, v)));
}
inline void combine_word(const Routine& R, Op op) {
    uint16_t v = R.word_at(cpu_regs.DS, cpu_regs.SI);
    cpu_regs.SI = uint16_t(cpu_regs.SI + 2);
    cpu_regs.AX = v;
    uint16_t t = R.word_at(cpu_regs.ES, cpu_regs.DI);
    R.set_word_at(cpu_regs.ES, cpu_regs.DI, uint16_t(op == Op::And ? kit_and16(t, v) : kit_or16(t, v)));
    cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
}
// CX words combined; the loop's back edge polls.
inline void combine_words(const Routine& R, Op op, uint16_t at) {
    for (;;) {
        R.block(5, Ip{at});
        combine_word(R, op);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{at});
    }
}
// The picture at DS:SI laid from the frame's row: false after the
// damaged-file stop of a picture whose rows would leave the buffer's table.
// The host's look, through the peek.
template <class P>
bool rows_fit(Here<P>& R) {
    using H = Here<P>;
    const uint16_t height = H::peek_word(cpu_regs.DS, uint16_t(cpu_regs.SI + HEIGHT));
    const uint16_t target = H::peek_word(R.cs, uint16_t(P::cs::ctx_current + draw_ctx::target_segment));
    const uint16_t row = H::peek_word(cpu_regs.SS, R.local_addr(ROW));
    return picture_rows::rows_fit(R, target, Far{cpu_regs.SI, cpu_regs.DS}, row,
                                  picture_rows::rows_while_above_one(height));
}

// DEC DX and JG: DX counts the rows down, and another row follows while DX
// was above 1, so 0, 1 and every count with the top bit set (8000h, whose
// decrement overflows, among them) draw one row.
inline bool next_row() {
    const uint16_t old = cpu_regs.DX;
    cpu_regs.DX = uint16_t(old - 1);
    return int16_t(old) > 1;
}

// ------------------------------------------------------------ clipped

// Offsets of the clipped copy; the AND body's lie 94Ah lower, the OR body's
// 4C8h higher.
inline int clip_shift(Op op) { return op == Op::Copy ? 0 : op == Op::And ? -0x094A : 0x04C8; }

// The row loops of the clipped AND and OR (offsets of the AND body). Each
// row takes its count from the frame (MOV CX,[BP-6] or [BP-14]) and a row
// with a source skip adds the frame's skip word (ADD SI,[BP-8]).
inline void combine_rows(const Routine& R, Op op, uint16_t exit) {
    const uint16_t s = op == Op::Or ? OR_SHIFT : 0;
    auto at = [s](uint16_t off) { return Ip{uint16_t(off + s)}; };
    if (R.local(SKIP) != 0) {
        for (;;) {
            R.block(1, at(0x3F9D));
            cpu_regs.CX = R.local(DRAWN);
            for (;;) {
                R.block(4, at(0x3FA0));
                combine_byte(R, op);
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll(at(0x3FA0));
            }
            R.block(4, at(0x3FA7));
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
            if (!next_row()) break;
            R.poll(at(0x3F9D));
        }
        R.block(1, at(0x3FAF));
        R.poll(Ip{exit});
        return;
    }
    R.block(4, at(0x3FB2));
    const uint16_t drawn = R.local(DRAWN);
    const uint16_t words = uint16_t(drawn >> 1);
    R.set_local(WORDS, words);
    if (drawn & 1) {
        R.block(1, at(0x3FBC));
        if (words != 0) {
            R.block(1, at(0x3FBE));
            cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
            for (;;) {
                R.block(1, at(0x3FBF));
                cpu_regs.CX = R.local(WORDS);
                combine_words(R, op, uint16_t(0x3FC2 + s));
                R.block(5, at(0x3FCA));
                combine_byte(R, op);
                cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
                if (!next_row()) break;
                R.poll(at(0x3FBF));
            }
            R.block(1, at(0x3FD3));
        } else {
            R.block(1, at(0x3FE9));
            cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
            for (;;) {
                R.block(6, at(0x3FEA));
                combine_byte(R, op);
                cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
                if (!next_row()) break;
                R.poll(at(0x3FEA));
            }
            R.block(1, at(0x3FF4));
        }
    } else {
        for (;;) {
            R.block(1, at(0x3FD6));
            cpu_regs.CX = R.local(WORDS);
            combine_words(R, op, uint16_t(0x3FD9 + s));
            R.block(3, at(0x3FE1));
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
            if (!next_row()) break;
            R.poll(at(0x3FD6));
        }
        R.block(1, at(0x3FE6));
    }
    R.poll(Ip{exit});
}

// The row loops of the clipped copy, reading the frame's words as the AND's.
inline void copy_rows(const Routine& R, uint16_t exit) {
    if (R.local(SKIP) != 0) {
        for (;;) {
            R.block(6, Ip{0x48E7});
            cpu_regs.CX = R.local(DRAWN);
            R.rep_movsb();
            cpu_regs.SI = uint16_t(cpu_regs.SI + R.local(SKIP));
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
            if (!next_row()) break;
            R.poll(Ip{0x48E7});
        }
        R.block(1, Ip{0x48F4});
        R.poll(Ip{exit});
        return;
    }
    R.block(4, Ip{0x48F7});
    const uint16_t drawn = R.local(DRAWN);
    const uint16_t words = uint16_t(drawn >> 1);
    R.set_local(WORDS, words);
    uint16_t row_at, jump_at;
    if (!(drawn & 1)) {
        row_at = 0x4911, jump_at = 0x491B;
    } else {
        R.block(1, Ip{0x4901});
        if (words != 0) row_at = 0x4903, jump_at = 0x490E;
        else row_at = 0x491E, jump_at = 0x4925;
    }
    for (;;) {
        if (row_at == 0x491E) {
            R.block(5, Ip{row_at});
            R.movsb();
        } else {
            R.block(row_at == 0x4903 ? 6 : 5, Ip{row_at});
            cpu_regs.CX = R.local(WORDS);
            R.rep_movsw();
            if (row_at == 0x4903) R.movsb();
        }
        cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
        if (!next_row()) break;
        R.poll(Ip{row_at});
    }
    R.block(1, Ip{jump_at});
    R.poll(Ip{exit});
}

// The common part from 4811h (copy numbering) with the corner in the frame.
template <class P>
void clipped_body(Here<P>& R, Op op) {
    const int sh = clip_shift(op);
    auto at = [sh](uint16_t off) { return Ip{uint16_t(off + sh)}; };
    const uint16_t exit = uint16_t(0x4830 + sh);
    // The OR body's exit, one block of six, reports its third instruction's
    // identity on the way, after POP DI and POP SI.
    auto leave_body = [&R, op, exit] {
        if (op != Op::Or) return pop_and_return(R, exit);
        R.block(6, Ip{exit});
        R.pop_regs(Reg::DI, Reg::SI);
        R.pass(P::Rid::gfx_or_bitmap_clipped_exit);
        R.pop_regs(Reg::DS);
        R.leave_ret_far();
    };
    auto nothing = [&](bool poll) {
        if (poll) R.poll(Ip{exit});
        leave_body();
    };
    const uint16_t hdr = cpu_regs.SI;
    // Vertical clip.
    R.block(6, at(0x4811));
    uint16_t y = R.local(ROW), h = R.word_at(cpu_regs.DS, uint16_t(hdr + HEIGHT));
    uint16_t first = uint16_t(hdr + PIXELS);
    // Each window edge is read where its test stands: a way that returns
    // before a test does not read its edge.
    const uint16_t y_min = gfx_cell<P>(R, draw_ctx::clip_y_min);
    uint16_t rows, row;
    if (int16_t(y) >= int16_t(y_min)) {
        R.block(3, at(0x4823));
        const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
        uint16_t bottom = uint16_t(y + h);
        rows = h;
        if (int16_t(bottom) > int16_t(y_max)) {
            R.block(2, at(0x482C));
            uint16_t over = uint16_t(bottom - y_max);
            if (!(int16_t(h) > int16_t(over))) return nothing(false);
            rows = uint16_t(h - over);
        }
        row = y;
    } else {
        R.block(4, at(0x4837));
        uint16_t bottom = uint16_t(y + h);
        if (!(int16_t(bottom) > int16_t(y_min))) return nothing(true);
        // The pixel offset waits in the skip's word while the product is formed.
        R.block(10, at(0x4842));
        R.set_local(SKIP, first);
        uint16_t visible = uint16_t(bottom - y_min);
        uint16_t w = R.word_at(cpu_regs.DS, uint16_t(hdr + WIDTH));
        first = uint16_t(R.local(SKIP) + uint16_t(uint32_t(uint16_t(h - visible)) * w));
        row = y_min;
        rows = visible;
        const uint16_t y_max = gfx_cell<P>(R, draw_ctx::clip_y_max);
        uint16_t end = uint16_t(y_min + visible);
        if (int16_t(end) > int16_t(y_max)) {
            R.block(2, at(0x485A));
            uint16_t over = uint16_t(end - y_max);
            if (!(int16_t(visible) > int16_t(over))) return nothing(true);
            rows = uint16_t(visible - over);
        }
    }
    R.set_local(FIRST, first);
    R.set_local(ROWS, rows);
    R.set_local(ROW, row);
    // Horizontal clip.
    R.block(9, at(0x485E));
    uint16_t w = R.word_at(cpu_regs.DS, uint16_t(hdr + WIDTH)), x = R.local(COL);
    const uint16_t x_min = gfx_cell<P>(R, draw_ctx::clip_x_min);
    uint16_t drawn, skip, col;
    if (int16_t(x) >= int16_t(x_min)) {
        R.block(3, at(0x4877));
        const uint16_t x_max = gfx_cell<P>(R, draw_ctx::clip_x_max);
        uint16_t right = uint16_t(x + w);
        drawn = w, skip = 0;
        if (!(int16_t(right) < int16_t(x_max))) {
            R.block(2, at(0x4880));
            uint16_t over = uint16_t(right - x_max);
            if (!(int16_t(w) > int16_t(over))) return nothing(true);
            R.block(2, at(0x4884));
            drawn = uint16_t(w - over), skip = over;
        }
        col = x;
    } else {
        R.block(4, at(0x4889));
        uint16_t right = uint16_t(x + w);
        if (!(int16_t(right) > int16_t(x_min))) return nothing(true);
        R.block(6, at(0x4894));
        uint16_t visible = uint16_t(right - x_min);
        // The columns left of the window are added to the offset in its
        // frame word, which the add reads and writes back.
        first = uint16_t(R.local(FIRST) + uint16_t(w - visible));
        R.set_local(FIRST, first);
        const uint16_t x_max = gfx_cell<P>(R, draw_ctx::clip_x_max);
        if (!(int16_t(x_max) > int16_t(x_min))) return nothing(true);
        uint16_t window = uint16_t(x_max - x_min);
        R.block(2, at(0x48A4));
        drawn = visible;
        if (!(int16_t(visible) < int16_t(window))) {
            R.block(1, at(0x48A8));
            drawn = window;
        }
        R.block(3, at(0x48AA));
        skip = uint16_t(w - drawn);
        col = x_min;
    }
    R.block(2, at(0x48B0));
    if (!(int16_t(drawn) > 0)) return nothing(true);
    // Row set-up.
    R.block(16, at(0x48B4));
    R.set_local(DRAWN, drawn);
    R.set_local(SKIP, skip);
    R.set_local(COL, col);
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DI = uint16_t(gfx_row<P>(R, R.local(ROW)) + col);
    cpu_regs.SI = R.local(FIRST);
    cpu_regs.DX = R.local(ROWS);
    cpu_regs.BX = uint16_t(gfx_cell<P>(R, draw_ctx::row_stride) - drawn);
    if (op == Op::Copy) copy_rows(R, exit);
    else combine_rows(R, op, exit);
    leave_body();
}

template <class P>
void clipped_entry(typename P::Rid id, Op op, At at) {
    Here<P> R{id};
    open(R, 14);
    place(R, at);
    const int sh = clip_shift(op);
    if (at == At::Origin) R.block(15, Ip{uint16_t(0x47B4 + sh)});
    else if (at == At::Explicit) R.block(13, Ip{uint16_t(0x47D8 + sh)});
    else R.block(12, Ip{uint16_t(0x47F6 + sh)});
    clipped_body(R, op);
}

// ---------------------------------------------------------- unclipped

// The unclipped copy's common part (4985h).
template <class P>
void fast_body(Here<P>& R) {
    if (!rows_fit(R)) return pop_and_return(R, 0x49BE);
    R.block(15, Ip{0x4985});
    const uint16_t hdr = cpu_regs.SI;
    cpu_regs.DI = gfx_row<P>(R, R.local(ROW));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COL));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DF = 0;
    // the height, then the stride less the width: the width is read last
    cpu_regs.DX = R.word_at(cpu_regs.DS, uint16_t(hdr + HEIGHT));
    const uint16_t stride = gfx_cell<P>(R, draw_ctx::row_stride);
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(hdr + WIDTH));
    cpu_regs.BX = uint16_t(stride - w);
    cpu_regs.SI = uint16_t(hdr + PIXELS);
    uint16_t words = uint16_t(w >> 1);
    R.set_local(-6, words);
    uint16_t row_at;
    if (!(w & 1)) {
        row_at = 0x49C5;
    } else {
        R.block(1, Ip{0x49B1});
        row_at = words != 0 ? 0x49B3 : 0x49D1;
    }
    for (;;) {
        if (row_at == 0x49D1) {
            R.block(4, Ip{row_at});
            R.movsb();
        } else {
            R.block(row_at == 0x49B3 ? 6 : 5, Ip{row_at});
            cpu_regs.CX = R.local(-6);  // MOV CX,[BP-6], the word count
            R.rep_movsw();
            if (row_at == 0x49B3) R.movsb();
        }
        cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
        if (!next_row()) break;
        R.poll(Ip{row_at});
    }
    if (row_at != 0x49B3) {
        R.block(1, Ip{row_at == 0x49C5 ? uint16_t(0x49CF) : uint16_t(0x49D7)});
        R.poll(Ip{0x49BE});
    }
    pop_and_return(R, 0x49BE);
}

template <class P>
void fast_entry(typename P::Rid id, At at) {
    Here<P> R{id};
    open(R, 10);
    place(R, at);
    if (at == At::Origin) R.block(15, Ip{0x4928});
    else if (at == At::Explicit) R.block(13, Ip{0x494C});
    else R.block(12, Ip{0x496A});
    fast_body(R);
}

// The unclipped AND and OR (offsets of the AND body).
template <class P>
void combine_body(Here<P>& R, Op op, At at) {
    const uint16_t s = op == Op::Or ? OR_SHIFT : 0;
    auto ip = [s](uint16_t off) { return Ip{uint16_t(off + s)}; };
    const uint16_t exit = uint16_t(0x4098 + s);
    if (!rows_fit(R)) return pop_and_return(R, exit);
    if (at != At::Header) R.block(15, ip(0x4055));
    const uint16_t hdr = cpu_regs.SI;
    cpu_regs.DI = gfx_row<P>(R, R.local(ROW));
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COL));
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    cpu_regs.DF = 0;
    // the height, then the stride less the width: the width is read last
    cpu_regs.DX = R.word_at(cpu_regs.DS, uint16_t(hdr + HEIGHT));
    const uint16_t stride = gfx_cell<P>(R, draw_ctx::row_stride);
    const uint16_t w = R.word_at(cpu_regs.DS, uint16_t(hdr + WIDTH));
    cpu_regs.BX = uint16_t(stride - w);
    cpu_regs.SI = uint16_t(hdr + PIXELS);
    uint16_t pairs = uint16_t(w >> 1);
    R.set_local(-6, pairs);
    if (w & 1) {
        R.block(1, ip(0x4081));
        if (pairs != 0) {
            R.block(1, ip(0x4083));
            cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
            for (;;) {
                R.block(1, ip(0x4084));
                cpu_regs.CX = R.local(-6);  // MOV CX,[BP-6], the pair count
                combine_words(R, op, uint16_t(0x4087 + s));
                R.block(5, ip(0x408F));
                combine_byte(R, op);
                cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
                if (!next_row()) break;
                R.poll(ip(0x4084));
            }
            return pop_and_return(R, exit);
        }
        R.block(1, ip(0x40B1));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
        for (;;) {
            R.block(5, ip(0x40B2));
            combine_byte(R, op);
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
            if (!next_row()) break;
            R.poll(ip(0x40B2));
        }
        R.block(1, ip(0x40BB));
    } else {
        // A width of 0 gives a pair count of 0, which the pair loop, testing
        // after each pair, runs as 65536 pairs.
        for (;;) {
            R.block(1, ip(0x409F));
            cpu_regs.CX = R.local(-6);
            combine_words(R, op, uint16_t(0x40A2 + s));
            R.block(3, ip(0x40AA));
            cpu_regs.DI = uint16_t(cpu_regs.DI + cpu_regs.BX);
            if (!next_row()) break;
            R.poll(ip(0x409F));
        }
        R.block(1, ip(0x40AF));
    }
    R.poll(Ip{exit});
    pop_and_return(R, exit);
}

template <class P>
void combine_entry(typename P::Rid id, Op op, At at, uint16_t entry_off) {
    Here<P> R{id};
    open(R, 10);
    place(R, at, Load::SegmentFirst);
    R.block(at == At::Origin ? 15 : at == At::Explicit ? 13 : 27, Ip{entry_off});
    combine_body(R, op, at);
}

}  // namespace gfx_bitmap_detail

// Clipped copy.
template <class P>
void gfx_draw_bitmap_at_origin() {  // 2AFC:47B4
    using namespace gfx_bitmap_detail;
    clipped_entry<P>(P::Rid::gfx_draw_bitmap_at_origin, Op::Copy, At::Origin);
}
template <class P>
void gfx_draw_bitmap_at() {  // 2AFC:47D8
    using namespace gfx_bitmap_detail;
    clipped_entry<P>(P::Rid::gfx_draw_bitmap_at, Op::Copy, At::Explicit);
}
template <class P>
void gfx_draw_bitmap() {  // 2AFC:47F6
    using namespace gfx_bitmap_detail;
    clipped_entry<P>(P::Rid::gfx_draw_bitmap, Op::Copy, At::Header);
}

// Clipped AND.
template <class P>
void gfx_and_bitmap_clipped_at_origin() {  // 2AFC:3E6A
    using namespace gfx_bitmap_detail;
    clipped_entry<P>(P::Rid::gfx_and_bitmap_clipped_at_origin, Op::And, At::Origin);
}
template <class P>
void gfx_and_bitmap_clipped_at() {  // 2AFC:3E8E
    using namespace gfx_bitmap_detail;
    clipped_entry<P>(P::Rid::gfx_and_bitmap_clipped_at, Op::And, At::Explicit);
}
template <class P>
void gfx_and_bitmap_clipped() {  // 2AFC:3EAC
    using namespace gfx_bitmap_detail;
    clipped_entry<P>(P::Rid::gfx_and_bitmap_clipped, Op::And, At::Header);
}

// Clipped OR.
template <class P>
void gfx_or_bitmap_clipped_at_origin() {  // 2AFC:4C7C
    using namespace gfx_bitmap_detail;
    clipped_entry<P>(P::Rid::gfx_or_bitmap_clipped_at_origin, Op::Or, At::Origin);
}
template <class P>
void gfx_or_bitmap_clipped_at() {  // 2AFC:4CA0
    using namespace gfx_bitmap_detail;
    clipped_entry<P>(P::Rid::gfx_or_bitmap_clipped_at, Op::Or, At::Explicit);
}
// The header entry saves BP, the locals, DS and SI, and runs on through its
// inner identity (the push of DI) into 4CD9: one block of twelve from 4CBE.
template <class P>
void gfx_or_bitmap_clipped() {  // 2AFC:4CBE
    using namespace gfx_bitmap_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_clipped};
    R.block(12, Ip{0x4CBE});
    R.enter(14);
    R.push_regs(Reg::DS, Reg::SI);
    R.pass(P::Rid::gfx_or_bitmap_clipped_inner);
    R.push_regs(Reg::DI);
    place(R, At::Header);
    clipped_body(R, Op::Or);
}
// Entered with the frame, DS and SI already saved.
template <class P>
void gfx_or_bitmap_clipped_inner() {  // 2AFC:4CC6
    using namespace gfx_bitmap_detail;
    Here<P> R{P::Rid::gfx_or_bitmap_clipped_inner};
    R.push_regs(Reg::DI);
    place(R, At::Header);
    R.block(7, Ip{0x4CC6});
    clipped_body(R, Op::Or);
}

// The exit's third instruction, a dispatcher identity the game never calls:
// POP DS, MOV SP,BP, POP BP, RETF.
template <class P>
void gfx_or_bitmap_clipped_exit() {  // 2AFC:4CFA
    Here<P> R{P::Rid::gfx_or_bitmap_clipped_exit};
    R.block(4, Ip{0x4CFA});
    R.pop_regs(Reg::DS);
    R.leave_ret_far();
}

// Unclipped copy.
template <class P>
void gfx_draw_bitmap_fast_at_origin() {  // 2AFC:4928
    using namespace gfx_bitmap_detail;
    fast_entry<P>(P::Rid::gfx_draw_bitmap_fast_at_origin, At::Origin);
}
template <class P>
void gfx_draw_bitmap_fast_at() {  // 2AFC:494C
    using namespace gfx_bitmap_detail;
    fast_entry<P>(P::Rid::gfx_draw_bitmap_fast_at, At::Explicit);
}
template <class P>
void gfx_draw_bitmap_fast() {  // 2AFC:496A
    using namespace gfx_bitmap_detail;
    fast_entry<P>(P::Rid::gfx_draw_bitmap_fast, At::Header);
}

// Unclipped AND and OR.
template <class P>
void gfx_and_bitmap_at_origin() {  // 2AFC:3FF8
    using namespace gfx_bitmap_detail;
    combine_entry<P>(P::Rid::gfx_and_bitmap_at_origin, Op::And, At::Origin, 0x3FF8);
}
template <class P>
void gfx_and_bitmap_at() {  // 2AFC:401C
    using namespace gfx_bitmap_detail;
    combine_entry<P>(P::Rid::gfx_and_bitmap_at, Op::And, At::Explicit, 0x401C);
}
template <class P>
void gfx_and_bitmap() {  // 2AFC:403A
    using namespace gfx_bitmap_detail;
    combine_entry<P>(P::Rid::gfx_and_bitmap, Op::And, At::Header, 0x403A);
}
template <class P>
void gfx_or_bitmap_at_origin() {  // 2AFC:4E0A
    using namespace gfx_bitmap_detail;
    combine_entry<P>(P::Rid::gfx_or_bitmap_at_origin, Op::Or, At::Origin, 0x4E0A);
}
template <class P>
void gfx_or_bitmap_at() {  // 2AFC:4E2C
    using namespace gfx_bitmap_detail;
    combine_entry<P>(P::Rid::gfx_or_bitmap_at, Op::Or, At::Explicit, 0x4E2C);
}
template <class P>
void gfx_or_bitmap() {  // 2AFC:4E4C
    using namespace gfx_bitmap_detail;
    combine_entry<P>(P::Rid::gfx_or_bitmap, Op::Or, At::Header, 0x4E4C);
}
