// Text of the CGA program (see cga_text.h). Included only by the module
// file that instantiates them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/cga/cga_text.h"
#include "game/common/gfx_cells.h"
#include "game/common/glyph_ink.h"
#include "game/common/glyph_room.h"
#include "game/common/swap_bytes.h"
#include "game/kit/alu.h"

namespace cga_text_detail {

// TextState words (in its own segment, DS while a body runs).
constexpr uint16_t FOREGROUND = 0, BACKGROUND = 2, MARGIN = 4, CURSOR_X = 8, CURSOR_Y = 10, ROW_BYTES = 12,
                   HEIGHT = 14, WIDTH = 16, LINE_STEP = 18, PROPORTIONAL = 20, GLYPHS = 22;
constexpr uint8_t CR = 0x0D, LF = 0x0A;
constexpr int STRING = 0, X = 1, Y = 2;
// Frame of both bodies: BP, 10 bytes, DS, SI, DI.
constexpr uint16_t LOCALS = 10;
constexpr int BACK = -2, FORE = -4, COLUMN = -6, ROWS = -8, ROW_ENTRY = -10;
constexpr int INK = -4;  // the transparent body's pattern word
constexpr uint16_t CHARACTER_LOOP = 0x532D;  // the opaque body's string loop head

// PUSH BP; MOV BP,SP; SUB SP,0Ah; PUSH DS; PUSH SI; PUSH DI.
inline void text_frame(const Routine& R) {
    R.block(6);
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
}
inline void text_exit(const Routine& R) {  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.block(6);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// What is known of the glyph being drawn.
struct Glyph {
    uint16_t shift;   // x AND 3
    uint16_t column;  // x >> 2, as stored at [BP-6]
    uint16_t entry;   // the first row's table entry, as stored at [BP-10]
};

// Steps 3 to 8 of the string loop: the next character, line breaks and
// missing glyphs; false at the string's end. On a glyph: SI at its rows,
// the column, the rows and the row pointer set. A character without a glyph
// jumps back to the loop's head, `head`, where each character's first
// block stands. Each path charges its steps: the
// character's load through SS and its test with 0 (the head, 6); INC of the
// pointer word, the code made a word index, the glyph offset's load and its
// test (7); without a glyph CMP AL,0Dh; JE; CMP AL,0Ah; JNE back to the
// head, a carriage return leaving after the first pair and any other code
// after both (2 or 4), with a line break its margin and line-step words and
// the JMP; with a glyph x's column (two SHR and the store) and shift (a MOV
// and an AND) and the proportional flag's CMP and JZ (6 and 2); the width
// byte read and widened, both words stored and (w + 7) >> 3 by ADD and
// three SHR (7); the rows and the row entry (6).
template <class P>
bool next_glyph(Here<P>& R, Glyph& g, Ip head) {
    for (;;) {
        R.block(6, head);
        const uint16_t at = R.arg(STRING);
        const uint8_t c = R.byte_at(cpu_regs.SS, at);
        if (c == 0) return false;
        R.set_arg(STRING, uint16_t(at + 1));
        const uint16_t glyph = R.ds_word(uint16_t(GLYPHS + 2 * c));
        if (glyph == 0) {
            R.block(c == CR ? 9 : 11);
            if (c == CR || c == LF) {
                R.block(6);
                R.set_ds_word(CURSOR_X, R.ds_word(MARGIN));
                const uint16_t y = R.ds_word(CURSOR_Y);
                R.set_ds_word(CURSOR_Y, uint16_t(y + R.ds_word(LINE_STEP)));
            }
            R.poll(head);
            continue;
        }
        R.block(13);
        cpu_regs.SI = glyph;
        const uint16_t x = R.ds_word(CURSOR_X);
        g.column = uint16_t(x >> 2);
        R.set_local(COLUMN, g.column);
        g.shift = uint16_t(x & 3);
        if (R.ds_byte(PROPORTIONAL) != 0) {
            R.block(7);
            const uint8_t w = R.ds_byte(cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            R.set_ds_word(WIDTH, w);
            R.set_ds_word(ROW_BYTES, uint16_t((w + 7) >> 3));
        }
        R.block(6);
        R.set_local(ROWS, R.ds_word(HEIGHT));
        // MOV BX,[cursor y]; SHL BX,1; then the row table's address added.
        const uint16_t y = R.ds_word(CURSOR_Y);
        g.entry = uint16_t(2 * y + gfx_cell<P>(R, draw_ctx::row_table));
        R.set_local(ROW_ENTRY, g.entry);
        return true;
    }
}

// Before a glyph's first write: each of its rows writes `span` bytes from
// its row entry plus the column. False after the stop for a glyph whose
// rows leave the target's block. Host guards: what they look at they take
// through the peek, which the program does not read.
template <class P>
uint16_t peek_font(uint16_t field) {
    return Here<P>::peek_word(cpu_regs.DS, field);
}
template <class P>
bool rows_fit(Here<P>& R, const Glyph& g, uint32_t span) {
    const uint16_t table = g.entry, column = g.column;
    return glyph_room::rows_inside(R, cpu_regs.ES, cpu_regs.DS, glyph_room::rows_above_one(peek_font<P>(HEIGHT)), span,
                                   [&](uint16_t k) {
                                       return uint16_t(Here<P>::peek_word(R.cs, uint16_t(table + 2 * k)) + column);
                                   });
}
// The same for the transparent drawer, which changes only the bytes of its
// ink: each row's glyph bytes from SI, four pixels a byte from the shift.
template <class P>
bool ink_fits(Here<P>& R, const Glyph& glyph) {
    const uint16_t table = glyph.entry, column = glyph.column;
    const glyph_ink::Glyph g{cpu_regs.DS, cpu_regs.SI, glyph_room::rows_above_one(peek_font<P>(HEIGHT)),
                             peek_font<P>(ROW_BYTES), glyph.shift, 4};
    return glyph_ink::ink_inside(R, cpu_regs.ES, g, [&](uint16_t k) {
        return uint16_t(Here<P>::peek_word(R.cs, uint16_t(table + 2 * k)) + column);
    });
}
// The bytes one opaque row writes for a width at shift s: two a glyph byte
// while pixels are left after it, then the last byte's own reach.
inline uint32_t opaque_span(uint16_t s, uint16_t width) {
    const int32_t r0 = int16_t(width);
    const int32_t full = r0 > 8 ? (r0 - 1) / 8 : 0, r = r0 - 8 * full;
    static constexpr int32_t first_at[4][3] = {{4, 8, 8}, {3, 8, 8}, {2, 6, 8}, {INT32_MIN, 5, 8}};
    int32_t last = 1;
    for (int32_t t : first_at[s & 3]) last += r >= t;
    return uint32_t(2 * full + std::min(last, s == 0 ? 2 : 3));
}

// The end of a glyph row: the next row entry, the rows counted down with
// DEC and JG; true while the count was above 1, so a height of 0 or less
// (8000h, whose decrement overflows, among them) draws one row.
inline bool next_row(const Routine& R) {
    R.block(5);
    R.set_local(ROW_ENTRY, uint16_t(R.local(ROW_ENTRY) + 2));
    const uint16_t rows = R.local(ROWS);
    R.set_local(ROWS, uint16_t(rows - 1));
    return int16_t(rows) > 1;
}

// A row's start: MOV BX,[BP-10]; MOV DI,CS:[BX]; ADD DI,[BP-6].
inline void row_start(const Routine& R) {
    const uint16_t entry = R.local(ROW_ENTRY);
    cpu_regs.DI = R.word_at(R.cs, entry);
    cpu_regs.DI = uint16_t(cpu_regs.DI + R.local(COLUMN));
}

inline void advance(const Routine& R) {
    R.block(4);
    const uint16_t x = R.ds_word(CURSOR_X);
    R.set_ds_word(CURSOR_X, uint16_t(x + R.ds_word(WIDTH)));
}

// ---- Transparent text: the ink pixels of each glyph byte in the pattern.

// A transparent glyph byte by its shift: the byte's LODSB, the index made
// (MOV BL,AL; XOR BH,BH; SHL BX,1) and the widened mask's load through SS;
// ink by a MOV and an AND with the pattern word; keep by a NOT; DI + 2 and
// the count's LOOP. At a shift of 0 both words' bytes swapped (two XCHG)
// and the screen word loaded, ANDed, ORed and stored. At shifts 1 to 3 the
// third byte cleared, both words shifted right into it a bit at a time
// (SHR and RCR each, 2s bits), the NOT of the third byte, and the AND and
// the OR into each of the three screen bytes.
constexpr uint32_t INK_BYTE[4] = {16, 26, 34, 42};

template <class P>
void ink_rows(Here<P>& R, uint16_t shift) {
    for (;;) {
        R.block(6);
        row_start(R);
        // A glyph of no bytes a row (+12 = 0) takes each row's entry and
        // stores nothing: the byte loop would otherwise count from 0
        // through 65536 across the target.
        for (uint16_t n = R.ds_word(ROW_BYTES); n != 0; n--) {
            R.block(INK_BYTE[shift & 3]);
            const uint8_t b = R.ds_byte(cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            const uint16_t m = R.word_at(cpu_regs.SS, uint16_t(P::ds::pixel_widen + 2 * b));
            const uint16_t ink = uint16_t(m & R.local(INK));  // MOV AX,[BP-4]; AND AX,BX
            if (shift == 0) {
                const uint16_t old = swap_bytes(R.word_at(cpu_regs.ES, cpu_regs.DI));
                R.set_word_at(cpu_regs.ES, cpu_regs.DI, swap_bytes(uint16_t((old & ~m) | ink)));
            } else {
                const int up = 8 - 2 * shift;
                const uint32_t ink24 = uint32_t(ink) << up, keep24 = ~(uint32_t(m) << up);
                for (int i = 0; i < 3; i++) {
                    const uint16_t at = uint16_t(cpu_regs.DI + i);
                    const int down = 16 - 8 * i;
                    R.set_byte_at(cpu_regs.ES, at, uint8_t(R.byte_at(cpu_regs.ES, at) & uint8_t(keep24 >> down)));
                    R.set_byte_at(cpu_regs.ES, at, uint8_t(R.byte_at(cpu_regs.ES, at) | uint8_t(ink24 >> down)));
                }
            }
            cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
            if (n != 1) R.poll();
        }
        if (!next_row(R)) return;
        R.poll();  // the row loop's back edge, taken while rows are left
    }
}

// From 4A0Bh, where the cursor entry's 13 bytes run on into it.
template <class P>
void ink_body(Here<P>& R) {
    R.block(8, Ip{0x4A0B});
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    R.set_local(INK, R.word_at(cpu_regs.SS, uint16_t(P::ds::text_patterns + 2 * R.ds_word(FOREGROUND))));
    Glyph g{};
    while (next_glyph(R, g, Ip{R.entry})) {
        if (!ink_fits(R, g)) return;
        ink_rows(R, g.shift);
        advance(R);
        R.poll();
    }
    text_exit(R);
}

// ---- Two-colour text: every pixel of the glyph's box.

// The byte at ES:DI takes the pixels of CS mask entry `at` from v.
inline void merge_masked(const Routine& R, uint16_t at, uint8_t v) {
    const uint8_t m = R.byte_at(R.cs, at);
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & ~m) | (v & m)));
}
// The byte at ES:DI keeps the pixels of `keep` and takes v's others.
inline void merge_kept(const Routine& R, uint8_t keep, uint8_t v) {
    R.set_byte_at(cpu_regs.ES, cpu_regs.DI, uint8_t((R.byte_at(cpu_regs.ES, cpu_regs.DI) & keep) | v));
}
inline void store(const Routine& R, uint8_t v) { R.set_byte_at(cpu_regs.ES, cpu_regs.DI, v); }

// 8 finished pixels of a glyph byte, pixel 0 in bits 15-14.
template <class P>
uint16_t coloured(const Routine& R, uint8_t b) {
    const uint16_t e = R.word_at(cpu_regs.SS, uint16_t(P::ds::pixel_widen + 2 * b));
    // MOV DX,AX; AND AX,[BP-4]; NOT DX; AND DX,[BP-2]; OR AX,DX
    const uint16_t fore = uint16_t(e & R.local(FORE));
    const uint16_t back = uint16_t(~e & R.local(BACK));
    return uint16_t(fore | back);
}

// One glyph byte W at shift s with r = CX pixels left in the row; false
// when the row ends with it. Each shift's path charges its own steps: the
// rest of W's colouring (AND, NOT, AND, OR), the split into bytes (DH from
// W's low bits or top two, AX shifted a bit at a time: CX holds the count),
// CMP CX and its JL before each partial byte, a store or an AND and OR
// with INC DI for each whole one, SUB CX,8 and JG after the last, and for
// a partial byte its merge: the mask's address from BX less CX, the mask,
// AND, NOT, the AND and OR into the screen byte and the JMP to the row's end.
template <class P>
bool opaque_byte(const Routine& R, uint16_t s, uint16_t w) {
    constexpr uint32_t COLOUR = 4, TEST = 2, MERGE = 8, LAST = 2;
    static constexpr uint32_t split[4] = {0, 6, 10, 7};
    const int16_t r = int16_t(cpu_regs.CX);
    const uint16_t base = P::cs::text_alt_masks;  // k left pixels: base - k
    uint32_t n = COLOUR + split[s & 3];
    auto partial = [&](uint16_t mask, uint8_t v) {
        R.block(n + TEST + MERGE);
        merge_masked(R, mask, v);
        return false;
    };
    switch (s) {
    case 0: {
        const uint8_t h = hi(w), l = lo(w);
        if (r < 4) return partial(uint16_t(base - r), h);
        n += TEST + 2;
        store(R, h);
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        if (r < 8) return partial(uint16_t(base + 4 - r), l);
        n += TEST + 2;
        store(R, l);
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        break;
    }
    case 1: {
        const uint16_t v = uint16_t(w >> 2);
        const uint8_t third = uint8_t((w & 3) << 6);
        if (r < 3) return partial(uint16_t(base - 8 - r), hi(v));
        n += TEST + 3;
        merge_kept(R, 0xC0, hi(v));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        if (r < 7) return partial(uint16_t(base + 3 - r), lo(v));
        n += TEST + 2;
        store(R, lo(v));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        n += TEST;
        if (r < 8) return R.block(n), false;  // the JL goes to the row's end
        n += 2;
        merge_kept(R, 0x3F, third);
        break;
    }
    case 2: {
        const uint16_t v = uint16_t(w >> 4);
        const uint8_t third = uint8_t((w & 0x0F) << 4);
        if (r < 2) return partial(uint16_t(base - 5 - r), hi(v));
        n += TEST + 3;
        merge_kept(R, 0xF0, hi(v));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        if (r < 6) return partial(uint16_t(base + 2 - r), lo(v));
        n += TEST + 2;
        store(R, lo(v));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        if (r < 8) return partial(uint16_t(base + 6 - r), third);
        n += TEST + 2;
        merge_kept(R, 0x0F, third);
        break;
    }
    default: {
        const uint8_t first = uint8_t(w >> 14);
        const uint16_t v = swap_bytes(uint16_t(w << 2));
        n += 3;
        merge_kept(R, 0xFC, first);
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        if (r < 5) return partial(uint16_t(base + 1 - r), lo(v));
        n += TEST + 2;
        store(R, lo(v));
        cpu_regs.DI = uint16_t(cpu_regs.DI + 1);
        if (r < 8) return partial(uint16_t(base + 5 - r), hi(v));
        n += TEST + 2;
        merge_kept(R, 0x03, hi(v));
        break;
    }
    }
    R.block(n + LAST);
    cpu_regs.CX = uint16_t(r - 8);
    return r - 8 > 0;
}

// Where the computed jump on the shift lands (53B6h for a shift of 0, its
// width tested there): the first row's set-up is charged from it.
constexpr uint16_t SHIFT_CODE[4] = {0x53B6, 0x5473, 0x550E, 0x55C8};
constexpr uint16_t WHOLE_ROW = 0x53BD;  // the whole-byte path's row start

template <class P>
void opaque_rows(Here<P>& R, uint16_t s) {
    for (bool first = true;; first = false) {
        R.block(6, Ip{first ? SHIFT_CODE[s] : R.entry});
        row_start(R);
        cpu_regs.CX = R.ds_word(WIDTH);
        for (;;) {
            R.block(6);
            const uint8_t b = R.ds_byte(cpu_regs.SI);
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            if (!opaque_byte<P>(R, s, coloured<P>(R, b))) break;
            R.poll();
        }
        if (!next_row(R)) return;
        R.poll();  // the row loop's back edge, taken while rows are left
    }
}

// The whole-byte path (s = 0, width a multiple of 8) from its byte loop
// (53CAh), or from 53E4h when `mid`: a word per glyph byte, +12 a row.
template <class P>
void whole_byte_rows(Here<P>& R, bool mid) {
    for (bool first = !mid;; first = false) {
        if (!mid) {
            // From 53B6h the width's TEST and JNZ, then the row's start (its
            // 13 bytes to 53CAh: MOV BX,[BP-10]; MOV DI,CS:[BX]; ADD DI,
            // [BP-6]; MOV CX,[12]), where the later rows come back to: 53BDh,
            // past the TEST (5) and the JNZ.
            R.block(first ? 6 : 4, Ip{first ? SHIFT_CODE[0] : WHOLE_ROW});
            row_start(R);
            cpu_regs.CX = R.ds_word(ROW_BYTES);
        }
        // A row of no glyph bytes (+12 = 0, a width of 0) takes its entry
        // and stores nothing: the byte loop's DEC/JNZ would otherwise count
        // from 0 through 65536 words across the target.
        if (mid || cpu_regs.CX != 0) for (;;) {
            if (!mid) {
                // The 26 bytes to 53E4h: MOV BL,[SI]; XOR BH,BH; SHL BX,1;
                // the widened word's load through SS; MOV DX,AX; AND AX with
                // the text colour word; NOT DX; AND DX with the background
                // word; OR AX,DX; XCHG AH,AL; STOSW.
                R.block(11, Ip{0x53CA});
                const uint16_t w = coloured<P>(R, R.ds_byte(cpu_regs.SI));
                R.set_word_at(cpu_regs.ES, cpu_regs.DI, swap_bytes(w));
                cpu_regs.DI = uint16_t(cpu_regs.DI + 2);
                R.pass_other(P::Rid::gfx_draw_text_alt_next_byte_cga);
            }
            mid = false;
            R.block(3, Ip{0x53E4});
            cpu_regs.SI = uint16_t(cpu_regs.SI + 1);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(Ip{0x53CA});
        }
        if (!next_row(R)) return;
        R.poll(Ip{WHOLE_ROW});
    }
}

template <class P>
void opaque_glyphs(Here<P>& R) {
    Glyph g{};
    while (next_glyph(R, g, Ip{CHARACTER_LOOP})) {
        R.block(3, Ip{0x53A9});
        // A glyph of no width still writes its first byte's pixels as the
        // shift's table has them (at shift 0 the whole-byte path's, whose
        // rows of no bytes only take their entries).
        const bool whole = g.shift == 0 && (R.ds_byte(WIDTH) & 7) == 0;
        if (!rows_fit(R, g, whole ? 2u * peek_font<P>(ROW_BYTES) : opaque_span(g.shift, peek_font<P>(WIDTH)))) return;
        if (whole) whole_byte_rows(R, false);
        else opaque_rows(R, g.shift);
        advance(R);
        R.poll(Ip{CHARACTER_LOOP});
    }
    text_exit(R);
}

// The set-up of the two-colour body (530Bh): both colour words.
template <class P>
void opaque_body(Here<P>& R) {
    R.block(10, Ip{0x530B});
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    auto colour = [&](uint16_t field) {
        return R.word_at(cpu_regs.SS, uint16_t(P::ds::text_alt_patterns + 2 * R.ds_word(field)));
    };
    R.set_local(FORE, colour(FOREGROUND));
    R.set_local(BACK, colour(BACKGROUND));
    opaque_glyphs(R);
}

// DS := the text state (MOV DS,[text_state_seg], through the caller's DS:
// the frame's nine bytes and its four fill the 13 from 49FEh and 52FEh to
// the body); the positioned entries set the cursor through AX (two MOVs a
// word) and jump to the body, the cursor entry runs on into it: 28 bytes
// from 49E2h and 52E2h.
template <class P>
void to_state(Here<P>& R, bool positioned) {
    R.block(1);
    cpu_regs.DS = R.ds_word(P::ds::text_state_seg);
    if (positioned) {
        R.block(5);
        R.set_ds_word(CURSOR_X, R.arg(X));
        R.set_ds_word(CURSOR_Y, R.arg(Y));
    }
}

}  // namespace cga_text_detail

template <class P>
void gfx_draw_text_cga() {  // 2ADC:49E2 (string, x, y)
    using namespace cga_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_cga};
    text_frame(R);
    to_state(R, true);
    ink_body(R);
}

template <class P>
void gfx_draw_text_at_cursor_cga() {  // 2ADC:49FE (string)
    using namespace cga_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_at_cursor_cga};
    text_frame(R);
    to_state(R, false);
    ink_body(R);
}

template <class P>
void gfx_draw_char_alt_cga() {  // 2ADC:52BA (character, x, y): through the one-character text
    using namespace cga_text_detail;
    Here<P> R{P::Rid::gfx_draw_char_alt_cga};
    text_frame(R);
    // MOV AL,[BP+6]; MOV [72E4h],AL; MOV AX,72E4h; MOV [BP+6],AX.
    R.block(4);
    R.set_ds_byte(P::ds::text_alt_char, R.arg_byte(STRING));
    R.set_arg(STRING, P::ds::text_alt_char);
    to_state(R, true);
    opaque_body(R);
}

template <class P>
void gfx_draw_text_alt_cga() {  // 2ADC:52E2 (string, x, y)
    using namespace cga_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_cga};
    text_frame(R);
    to_state(R, true);
    opaque_body(R);
}

template <class P>
void gfx_draw_text_alt_at_cursor_cga() {  // 2ADC:52FE (string)
    using namespace cga_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_at_cursor_cga};
    text_frame(R);
    to_state(R, false);
    opaque_body(R);
}

// 2ADC:53E4: the whole-byte path's step inside a running two-colour body,
// then the rest of that body.
template <class P>
void gfx_draw_text_alt_next_byte_cga() {
    using namespace cga_text_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_next_byte_cga};
    whole_byte_rows(R, true);
    advance(R);
    R.poll(Ip{CHARACTER_LOOP});  // back to the character loop
    opaque_glyphs(R);
}
