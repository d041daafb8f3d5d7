// Text drawing (see gfx_text.h). Included only by the module file that
// instantiates it.
//
// The transparent and the opaque routine are one body written twice; they
// differ in the bit loop, the charges and the poll offsets.
#pragma once

#include "game/common/gfx_cells.h"
#include "game/common/glyph_ink.h"
#include "game/common/glyph_room.h"
#include "game/vga/gfx_text.h"

namespace gfx_text_detail {

// FontBlock: the TextState words, then the glyph offset table.
constexpr uint16_t INK = 0, PAPER = 2, MARGIN = 4, CURSOR_X = 8, CURSOR_Y = 10, ROW_BYTES = 12, HEIGHT = 14,
                   ADVANCE = 16, LINE_HEIGHT = 18, PROPORTIONAL = 20, GLYPHS = 22;
// Frame locals.
constexpr int LEFT = -2, ROWS_LEFT = -4;

// The character loop's head (where the read's block starts, on the first
// pass too), the loop heads the jumps back reach, and where the glyph's
// set-up starts (0: at the entry).
struct Body {
    bool opaque;
    uint16_t char_poll, row_poll, byte_poll, bit_poll, glyph;
};
constexpr Body TRANSPARENT{false, 0x45D7, 0x464D, 0x4657, 0x465C, 0};
constexpr Body OPAQUE{true, 0x4705, 0x477A, 0x4784, 0x4789, 0x4740};
constexpr uint16_t ROW_CLOSE_POLL = 0x4795;  // the opaque row that ends on a clear bit

// The bytes a glyph row draws for the bytes-a-row byte, a signed byte: the
// byte loop runs once, then DEC DH and JG go on while DH was above 1, so 1
// to 7Fh draw as many bytes and any other value (80h, whose decrement
// overflows, among them) one.
inline uint32_t row_bytes_of(uint8_t b) { return int8_t(b) >= 1 ? b : 1; }

inline uint16_t font(const Routine& R, uint16_t field) { return R.word_at(cpu_regs.DS, field); }
inline void set_font(const Routine& R, uint16_t field, uint16_t v) { R.set_word_at(cpu_regs.DS, field, v); }

inline void open(const Routine& R) {
    R.enter(4);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
}
template <class P>
void select_font(const Routine& R) {
    cpu_regs.DS = R.word_at(cpu_regs.DS, P::ds::text_state_seg);
}
inline void set_cursor(const Routine& R) {
    set_font(R, CURSOR_X, R.arg(1));
    set_font(R, CURSOR_Y, R.arg(2));
}

// Steps 5 to 7 for the glyph at DS:SI: set-up, rows, the cursor's advance.
// False after the stop for a glyph whose rows leave the target's block.
template <class P>
bool draw_glyph(Here<P>& R, const Body& b) {
    uint16_t g = cpu_regs.SI;
    R.block(4, R.at_or_entry(b.glyph));
    R.set_local(LEFT, font(R, CURSOR_X));
    if (R.byte_at(cpu_regs.DS, PROPORTIONAL) != 0) {  // CMP BYTE [+20],0
        R.block(9);
        uint8_t w = R.byte_at(cpu_regs.DS, g);
        g = uint16_t(g + 1);
        set_font(R, ADVANCE, w);
        R.set_byte_at(cpu_regs.DS, ROW_BYTES, uint8_t((w + 7) >> 3));
    }
    R.block(7);
    set_lo(cpu_regs.AX, R.byte_at(cpu_regs.DS, INK));  // MOV AL,[+0]; MOV AH,[+2]
    set_hi(cpu_regs.AX, R.byte_at(cpu_regs.DS, PAPER));
    R.set_local(ROWS_LEFT, font(R, HEIGHT));
    cpu_regs.BX = uint16_t(2 * font(R, CURSOR_Y));
    cpu_regs.BX = uint16_t(cpu_regs.BX + gfx_cell<P>(R, draw_ctx::row_table));
    cpu_regs.SI = g;
    // The room check is the host's: it looks through the peek.
    using H = Here<P>;
    const uint8_t row_bytes = H::peek_byte(cpu_regs.DS, ROW_BYTES);
    const uint16_t table = cpu_regs.BX, left = H::peek_word(cpu_regs.SS, R.local_addr(LEFT));
    const auto row_at = [&](uint16_t k) { return uint16_t(H::peek_word(R.cs, uint16_t(table + 2 * k)) + left); };
    const uint16_t rows = glyph_room::rows_above_one(H::peek_word(cpu_regs.DS, HEIGHT));
    // The opaque drawer writes every pixel of its rows, the transparent one
    // only those of set bits, a byte each.
    if (b.opaque ? !glyph_room::rows_inside(R, cpu_regs.ES, cpu_regs.DS, rows, 8u * row_bytes_of(row_bytes), row_at)
                 : !glyph_ink::ink_inside(R, cpu_regs.ES, {cpu_regs.DS, g, rows, row_bytes_of(row_bytes), 0, 1}, row_at))
        return false;
    for (;;) {
        R.block(3, Ip{b.row_poll});
        cpu_regs.DI = R.word_at(R.cs, cpu_regs.BX);
        cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(LEFT));
        set_hi(cpu_regs.DX, R.byte_at(cpu_regs.DS, ROW_BYTES));
        for (;;) {
            R.block(2, Ip{b.byte_poll});
            set_lo(cpu_regs.DX, R.byte_at(cpu_regs.DS, cpu_regs.SI));
            cpu_regs.CX = 8;
            bool last_set = false;
            for (;;) {
                R.block(2, Ip{b.bit_poll});
                uint8_t dl = lo(cpu_regs.DX);
                last_set = (dl & 0x80) != 0;
                set_lo(cpu_regs.DX, uint8_t(dl << 1));
                if (last_set) {
                    R.block(b.opaque ? 2 : 1);
                    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, lo(cpu_regs.AX));
                    if (!b.opaque) R.block(2);
                } else {
                    if (b.opaque) R.set_byte_at(cpu_regs.ES, cpu_regs.DI, hi(cpu_regs.AX));
                    R.block(b.opaque ? 3 : 2);
                }
                cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
                cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
                if (cpu_regs.CX == 0) break;
                R.poll(Ip{b.bit_poll});
            }
            R.block(3);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            // DEC DH and JG: another byte while DH was above 1 (signed).
            const uint8_t dh = hi(cpu_regs.DX);
            set_hi(cpu_regs.DX, uint8_t(dh - 1));
            if (int8_t(dh) <= 1) {
                if (b.opaque && !last_set) {
                    R.block(1);
                    R.poll(Ip{ROW_CLOSE_POLL});
                }
                break;
            }
            R.poll(Ip{b.byte_poll});
        }
        R.block(4);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 2);
        // DEC and JG: another row while the count was above 1, so a height
        // of 0 or less (8000h, whose decrement overflows, among them) draws
        // one row.
        const uint16_t left = R.local(ROWS_LEFT);
        R.set_local(ROWS_LEFT, uint16_t(left - 1));
        if (int16_t(left) <= 1) break;
        R.poll(Ip{b.row_poll});
    }
    // MOV AX,[advance]; ADD [cursor x],AX; the JMP back: AX is left at the
    // advance.
    R.block(3);
    cpu_regs.AX = font(R, ADVANCE);
    set_font(R, CURSOR_X, uint16_t(font(R, CURSOR_X) + cpu_regs.AX));
    return true;
}

// The character loop from step 2 to the return. `at_read` starts at the
// reading of the byte at SS:SI with SI as it stands.
template <class P>
void char_loop(Here<P>& R, const Body& b, bool at_read) {
    for (;;) {
        // Entered at the read itself, the entry's own block is the read's.
        if (!at_read) {
            R.block(4, Ip{b.char_poll});
            cpu_regs.SI = R.arg(0);
            if (!b.opaque) R.pass_other(P::Rid::gfx_draw_text_next_char);
        }
        at_read = false;
        uint8_t c = R.byte_at(cpu_regs.SS, cpu_regs.SI);
        set_lo(cpu_regs.AX, c);
        if (c == 0) break;
        R.block(8);
        R.set_arg(0, uint16_t(R.arg(0) + 1));
        uint16_t g = R.word_at(cpu_regs.DS, uint16_t(GLYPHS + 2 * c));
        if (g == 0) {
            R.block(2);
            bool brk = c == 0x0D;
            if (!brk) {
                R.block(2);
                brk = c == 0x0A;
            }
            if (brk) {
                R.block(5);
                // MOV AX,[margin]; MOV [cursor x],AX; MOV AX,[line height];
                // ADD [cursor y],AX: AX is left at the line height.
                set_font(R, CURSOR_X, font(R, MARGIN));
                cpu_regs.AX = font(R, LINE_HEIGHT);
                set_font(R, CURSOR_Y, uint16_t(font(R, CURSOR_Y) + cpu_regs.AX));
            }
        } else {
            cpu_regs.SI = g;
            if (b.opaque) R.pass_other(P::Rid::gfx_draw_text_alt_glyph);
            if (!draw_glyph(R, b)) return;
        }
        R.poll(Ip{b.char_poll});
    }
    R.block(6);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// The common start: DF clear, ES the target.
template <class P>
void start(Here<P>& R) {
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
}

}  // namespace gfx_text_detail

template <class P>
void gfx_draw_text() {  // 2AFC:45A8
    using namespace gfx_text_detail;
    Here<P> R{P::Rid::gfx_draw_text};
    open(R);
    R.block(12);
    select_font<P>(R);
    set_cursor(R);
    R.block(2);
    start(R);
    char_loop(R, TRANSPARENT, false);
}
template <class P>
void gfx_draw_text_at_cursor() {  // 2AFC:45C4
    using namespace gfx_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_at_cursor};
    open(R);
    R.block(9);
    select_font<P>(R);
    start(R);
    char_loop(R, TRANSPARENT, false);
}
// Inside the character loop: the frame, DS, ES and SI as the loop holds them.
template <class P>
void gfx_draw_text_next_char() {  // 2AFC:45DA
    using namespace gfx_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_next_char};
    R.block(3);
    char_loop(R, TRANSPARENT, true);
}

// One character through the one-character text in DGROUP.
template <class P>
void gfx_draw_char_alt() {  // 2AFC:46AE
    using namespace gfx_text_detail;
    Here<P> R{P::Rid::gfx_draw_char_alt};
    open(R);
    R.block(16);
    R.set_ds_byte(P::ds::char_text, R.arg_byte(0));
    R.set_arg(0, P::ds::char_text);
    select_font<P>(R);
    set_cursor(R);
    R.block(2);
    start(R);
    char_loop(R, OPAQUE, false);
}
template <class P>
void gfx_draw_text_alt() {  // 2AFC:46D6
    using namespace gfx_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt};
    open(R);
    R.block(12);
    select_font<P>(R);
    set_cursor(R);
    R.block(2);
    start(R);
    char_loop(R, OPAQUE, false);
}
template <class P>
void gfx_draw_text_alt_at_cursor() {  // 2AFC:46F2
    using namespace gfx_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_at_cursor};
    open(R);
    R.block(9);
    select_font<P>(R);
    start(R);
    char_loop(R, OPAQUE, false);
}
// Inside the loop: the glyph at DS:SI set up and drawn, then the loop goes on.
template <class P>
void gfx_draw_text_alt_glyph() {  // 2AFC:4740
    using namespace gfx_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_glyph};
    if (!draw_glyph(R, OPAQUE)) return;
    R.poll(Ip{OPAQUE.char_poll});
    char_loop(R, OPAQUE, false);
}
