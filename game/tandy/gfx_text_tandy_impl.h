// The Tandy text drawers (see gfx_text_tandy.h). Included only by the module
// file that instantiates them.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "game/common/gfx_cells.h"
#include "game/common/glyph_ink.h"
#include "game/common/glyph_room.h"
#include "game/tandy/gfx_text_tandy.h"

namespace gfx_text_tandy_detail {

// TextState fields, at offset 0 of the font's segment.
constexpr uint16_t FOREGROUND = 0, BACKGROUND = 2, MARGIN = 4, CURSOR_X = 8, CURSOR_Y = 10, ROW_BYTES = 12,
                   HEIGHT = 14, WIDTH = 16, LINE_HEIGHT = 18, PROPORTIONAL = 20, GLYPHS = 22;
constexpr uint8_t CR = 0x0D, LF = 0x0A;
// Arguments and the frame: 10 bytes of locals, then DS, SI and DI.
constexpr int TEXT = 0, X = 1, Y = 2;
constexpr uint16_t LOCALS = 10;
constexpr int BACK_PATTERN = -2, FORE_PATTERN = -4, COLUMN = -6, ROW_AT = -8, ROWS_LEFT = -10;

template <class P>
void enter_text(Here<P>& R) {
    R.enter(LOCALS);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
}
inline void leave_text(const auto& R) {  // POP DI, SI, DS; MOV SP,BP; POP BP; RETF
    R.block(6);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// The opaque drawer's pixel-exact row (an odd x or an odd width): glyph
// byte g with k pixels of the row left from it, its first byte at `at`.
// Each group of four pixels is its pattern word, whole bytes written where
// both nibbles change and a byte read back only for a single nibble. From
// an even x a group is its two bytes; the row's last group writes the
// bytes its pixels fill and the high nibble of the next for a third pixel.
// From an odd x a group's first pixel is the low nibble of one byte, its
// second and third the next byte, its fourth the high nibble of the byte
// after, which the next group's first pixel then shares.
template <class P>
void opaque_exact_byte(const auto& R, uint16_t at, bool odd, uint8_t g, int32_t k) {
    const uint16_t spread = R.word_at(cpu_regs.SS, uint16_t(P::ds::spread_table + 2 * g));
    auto high_nibble = [&](uint16_t to, uint8_t v) {
        R.set_byte_at(cpu_regs.ES, to, uint8_t((R.byte_at(cpu_regs.ES, to) & 0x0F) | (v & 0xF0)));
    };
    for (unsigned half = 0; half < 2; half++) {
        const int32_t r = k - 4 * int32_t(half);
        if (r <= 0) return;
        const uint8_t index = uint8_t(half == 0 ? spread >> 8 : spread);
        const uint16_t mask = R.word_at(cpu_regs.SS, uint16_t(P::ds::spread_table + 2 * index));
        // MOV AX,[BP-4]; AND AX,BX; NOT BX; AND BX,[BP-2]; OR AX,BX
        const uint16_t fore = R.local(FORE_PATTERN);
        const uint16_t back = R.local(BACK_PATTERN);
        const uint16_t group = uint16_t((fore & mask) | (back & ~mask));
        const uint8_t first = hi(group), second = lo(group);
        const uint16_t to = uint16_t(at + 2 * half);
        if (!odd) {
            if (r >= 4) {
                R.set_word_at(cpu_regs.ES, to, uint16_t(second << 8 | first));
                continue;
            }
            if (r == 1) return high_nibble(to, first);
            R.set_byte_at(cpu_regs.ES, to, first);
            if (r == 3) high_nibble(uint16_t(to + 1), second);
            return;
        }
        R.set_byte_at(cpu_regs.ES, to, uint8_t((R.byte_at(cpu_regs.ES, to) & 0xF0) | first >> 4));
        if (r == 2) high_nibble(uint16_t(to + 1), uint8_t(first << 4));
        if (r >= 3) R.set_byte_at(cpu_regs.ES, uint16_t(to + 1), uint8_t(first << 4 | second >> 4));
        if (r >= 4) high_nibble(uint16_t(to + 2), uint8_t(second << 4));
    }
}

// What one glyph byte's instructions are, by the path its row takes. Every
// path first reads the byte and its doubled word D (LODSB; MOV BL,AL;
// XOR BH,BH; SHL BX,1; MOV DX,SS:[BX+747Eh]) and, for each half it draws,
// the half's mask M (MOV BL,DH or DL; XOR BH,BH; SHL BX,1; MOV BX,SS:[BX+
// 747Eh]). On a byte boundary with whole bytes: the transparent half's ink
// (MOV AX,[BP-4]; AND AX,BX), NOT BX, both words' bytes swapped (two XCHG),
// AND and OR into the screen word and ADD DI,2; the opaque half's pattern
// (MOV AX,[BP-4]; AND AX,BX; NOT BX; AND BX,[BP-2]; OR AX,BX), XCHG AH,AL
// and STOSW; then LOOP. From an odd x the transparent half's ink and keep
// words turned by a nibble (PUSH CX; MOV CL,4; two ROR; POP CX), the middle
// byte's AND and OR, the first and the third byte's nibbles (OR/AND of each
// half of the pair, AND and OR into the screen, the pair saved and
// restored around the first) and ADD DI,2.
constexpr uint32_t BYTE_D = 5, HALF_M = 4;
constexpr uint32_t TRANSPARENT_EVEN = BYTE_D + 2 * (HALF_M + 8) + 1;
constexpr uint32_t TRANSPARENT_ODD = BYTE_D + 2 * (HALF_M + 3 + 5 + 2 + 8 + 4 + 1) + 1;
constexpr uint32_t OPAQUE_WHOLE = BYTE_D + 2 * (HALF_M + 5 + 2) + 1;
// The opaque drawer's exact row from an even x, by the pixels r left before
// a half: the pattern (5) and CMP CX,4 with its JL; four or more, XCHG AH,AL,
// STOSW and SUB CX,4; fewer, CMP CL,2 and its JL, then three: the first byte
// (MOV ES:[DI],AH), the JE past, the third pixel's nibble (AND AL; AND and
// OR into the next byte) and the JMP to the row's end; two: the first byte
// and the JE; one: CMP CL,1; JNE, the first pixel's nibble and the JMP;
// none: CMP CL,1; JNE. After a whole right half the JG back to the next
// byte.
constexpr uint32_t opaque_even_half(int32_t r) {
    return HALF_M + 5 + 2 + (r >= 4 ? 3 : r == 3 ? 8 : r == 2 ? 4 : r == 1 ? 8 : 4);
}
// From an odd x, by the pixels j (1 to 4) a half paints: the pattern (5)
// turned by a nibble (four ROR AX,1); the first pixel into the low nibble of
// its byte (MOV BL,AH; AND BL,0Fh; AND and OR into the screen) and CMP CL,1
// with its JE; from two on CMP CL,2 and its JE; two: the second pixel's
// nibble (four) and the JMP to the row's end; three on: the middle byte
// whole, CMP CL,3 and its JE; four: the fourth pixel's nibble (four),
// ADD DI,2, SUB CL,4 and JLE to the row's end. After a right half of four
// with pixels left, the JMP back to the next byte.
constexpr uint32_t opaque_odd_half(int32_t j) {
    return HALF_M + 5 + 4 + 4 + 2 + (j >= 2 ? 2 : 0) + (j == 2 ? 4 + 1 : 0) + (j >= 3 ? 1 + 2 : 0) + (j >= 4 ? 4 + 3 : 0);
}
inline uint32_t byte_steps(bool opaque, bool whole, bool odd, int32_t r) {
    if (!opaque) return odd ? TRANSPARENT_ODD : TRANSPARENT_EVEN;
    if (whole) return OPAQUE_WHOLE;
    if (!odd) return BYTE_D + opaque_even_half(r) + (r >= 4 ? opaque_even_half(r - 4) + (r >= 8 ? 1 : 0) : 0);
    return BYTE_D + opaque_odd_half(std::min<int32_t>(r, 4)) +
           (r > 4 ? opaque_odd_half(std::min<int32_t>(r - 4, 4)) + (r > 8 ? 1 : 0) : 0);
}

// One glyph at the cursor, rows from the record at `at` of the font (DS).
// False after the stop for a glyph whose rows leave the target's block.
template <class P>
bool draw_glyph(Here<P>& R, uint16_t at, bool opaque) {
    const uint16_t font = cpu_regs.DS;
    const uint16_t x = R.word_at(font, CURSOR_X);
    // x >> 1 into [BP-6] (MOV, SHR, MOV), the proportional flag's CMP and
    // JZ, the height into [BP-10] and the row pointer 2y + CS:[805Ch] into
    // [BP-8] through AX (2 and 4), then the path: x's bit 0 and its jump,
    // and from an even x the opaque drawer's test of the width's bit 0.
    R.block(11 + (opaque && (x & 1) == 0 ? 4 : 2));
    R.set_local(COLUMN, uint16_t(x >> 1));
    if (R.byte_at(font, PROPORTIONAL) != 0) {
        R.block(8);
        const uint8_t w = R.byte_at(font, at);
        R.set_word_at(font, WIDTH, w);
        R.set_word_at(font, ROW_BYTES, uint16_t((w + 7) >> 3));
        at = uint16_t(at + 1);
    }
    const uint16_t height = R.word_at(font, HEIGHT);
    R.set_local(ROWS_LEFT, height);
    const uint16_t y2 = uint16_t(2 * R.word_at(font, CURSOR_Y));
    const uint16_t first_entry = uint16_t(y2 + gfx_cell<P>(R, draw_ctx::row_table));
    R.set_local(ROW_AT, first_entry);
    // AX holds the row pointer by now and the CMP has taken the SHR's
    // carry: the path tests x's bit 0 on the cursor word itself (TEST
    // WORD [8],1).
    const bool odd = (R.word_at(font, CURSOR_X) & 1) != 0;
    // The opaque drawer paints exactly the width unless both x and the
    // width are even; only its even x tests the width here. Each row then
    // takes its count: the glyph bytes where it draws whole bytes, else the
    // width.
    const bool whole = !opaque || (!odd && (R.word_at(font, WIDTH) & 1) == 0);
    cpu_regs.SI = at;
    // Before the first row's first write, from its count: the bytes of a
    // row the pixels touch, two pixels a byte from x >> 1 on, each a byte
    // further from the row's start however far past 10000h the pixels run.
    const auto fits = [&](uint16_t bytes, uint32_t pixels) {
        const uint16_t first = uint16_t(x >> 1);
        const uint32_t span = pixels == 0 ? 0 : ((x + pixels - 1) >> 1) - first + 1;
        const uint16_t table = first_entry;
        const uint16_t rows = opaque ? glyph_room::rows_above_one(height) : height > 1 ? height : uint16_t(1);
        const auto row_at = [&](uint16_t k) { return uint16_t(Here<P>::peek_word(R.cs, uint16_t(table + 2 * k)) + first); };
        // The transparent drawer changes only the nibbles of set bits: its
        // rows are bound by their ink.
        return opaque ? glyph_room::rows_inside(R, cpu_regs.ES, font, rows, span, row_at)
                      : glyph_ink::ink_inside(R, cpu_regs.ES, {font, at, rows, bytes, uint32_t(odd), 2}, row_at);
    };
    for (bool first_row = true;; first_row = false) {
        // MOV BX,[BP-8]; MOV DI,CS:[BX]; ADD DI,[BP-6]; the row's count.
        R.block(4);
        const uint16_t row_entry = R.local(ROW_AT);
        const uint16_t row = R.word_at(R.cs, row_entry);
        const uint16_t column = R.local(COLUMN);
        // From an odd x the count is the width's low byte alone (MOV CL).
        const uint16_t count = whole ? R.word_at(font, ROW_BYTES) : odd ? R.byte_at(font, WIDTH) : R.word_at(font, WIDTH);
        // Pixels a row and glyph bytes a row.
        const uint16_t bytes = whole ? count : uint16_t((count + 7) >> 3);
        const uint32_t pixels = whole ? 8u * bytes : (odd ? uint32_t(count & 0x7F) : count);
        if (first_row && !fits(bytes, pixels)) return false;
        // Glyph byte by glyph byte, the loop's back edge a poll point. On a
        // byte boundary a byte's two groups of four pixels are two words of
        // the row, each read, merged and written (the opaque drawer writes
        // them without reading); the opaque drawer's exact row group by
        // group; the transparent one from an odd x three bytes a half.
        const uint32_t glyph_bytes = (pixels + 7) / 8;
        for (uint32_t j = 0; j < glyph_bytes; j++) {
            R.block(byte_steps(opaque, whole, odd, int32_t(pixels - 8 * j)));
            const uint8_t g = R.byte_at(font, uint16_t(cpu_regs.SI + j));
            if (whole && !odd) {
                const uint16_t spread = R.word_at(cpu_regs.SS, uint16_t(P::ds::spread_table + 2 * g));
                for (unsigned half = 0; half < 2; half++) {
                    const uint8_t index = uint8_t(half == 0 ? spread >> 8 : spread);
                    const uint16_t mask = R.word_at(cpu_regs.SS, uint16_t(P::ds::spread_table + 2 * index));
                    const uint16_t at = uint16_t(row + column + 4 * j + 2 * half);
                    // The half's pattern or ink from the frame: MOV AX,[BP-4]
                    // (and the opaque drawer's AND BX,[BP-2]).
                    const uint16_t fore = R.local(FORE_PATTERN);
                    uint16_t group;
                    if (opaque) {
                        const uint16_t back = R.local(BACK_PATTERN);
                        group = uint16_t((fore & mask) | (back & ~mask));
                    } else {
                        const uint16_t old = R.word_at(cpu_regs.ES, at);  // first pixel in the low byte's high nibble
                        group = uint16_t(((old << 8 | old >> 8) & ~mask) | (fore & mask));
                    }
                    R.set_word_at(cpu_regs.ES, at, uint16_t(group << 8 | group >> 8));
                }
            } else if (opaque) {
                opaque_exact_byte<P>(R, uint16_t(row + column + 4 * j), odd, g, int32_t(pixels - 8 * j));
            } else {
                // The transparent drawer from an odd x: the byte's doubled
                // word, then each half's mask and ink, both turned right by a
                // nibble (the group's fourth pixel in AH's high nibble, its
                // first in AH's low, its second and third AL), three bytes
                // from DI: the middle byte's AND and OR, the first byte's low
                // nibble, then the third byte's high nibble, each byte ANDed
                // with its keep and ORed with its ink in the screen.
                const uint16_t spread = R.word_at(cpu_regs.SS, uint16_t(P::ds::spread_table + 2 * g));
                for (unsigned half = 0; half < 2; half++) {
                    const uint8_t index = uint8_t(half == 0 ? spread >> 8 : spread);
                    const uint16_t mask = R.word_at(cpu_regs.SS, uint16_t(P::ds::spread_table + 2 * index));
                    const uint16_t ink = std::rotr(uint16_t(R.local(FORE_PATTERN) & mask), 4);
                    const uint16_t keep = std::rotr(uint16_t(~mask), 4);
                    const uint16_t at = uint16_t(row + column + 4 * j + 2 * half);
                    const auto merge = [&](uint16_t to, uint8_t k, uint8_t v) {
                        R.set_byte_at(cpu_regs.ES, to, uint8_t(R.byte_at(cpu_regs.ES, to) & k));
                        R.set_byte_at(cpu_regs.ES, to, uint8_t(R.byte_at(cpu_regs.ES, to) | v));
                    };
                    merge(uint16_t(at + 1), lo(keep), lo(ink));
                    merge(at, uint8_t(hi(keep) | 0xF0), uint8_t(hi(ink) & 0x0F));
                    merge(uint16_t(at + 2), uint8_t(hi(keep) | 0x0F), uint8_t(hi(ink) & 0xF0));
                }
            }
            if (j + 1 < glyph_bytes) R.poll();
        }
        // ADD WORD [BP-8],2; DEC WORD [BP-10]; JG.
        R.block(3);
        cpu_regs.SI = uint16_t(cpu_regs.SI + bytes);
        R.set_local(ROW_AT, uint16_t(R.local(ROW_AT) + 2));
        // The opaque body closes its rows with DEC and JG: another row while
        // the count was above 1 (signed), so a height of 0 or below (8000h,
        // whose decrement overflows, among them) draws one row. The
        // transparent body counts the height unsigned: rows 0 to height - 1,
        // and one where the height is 0.
        const uint16_t left = R.local(ROWS_LEFT);
        R.set_local(ROWS_LEFT, uint16_t(left - 1));
        if (opaque ? int16_t(left) <= 1 : left <= 1) break;
        R.poll();
    }
    return true;
}

// The string loop from the set-up on: the colours' patterns once, then each
// character at the cursor; the string's argument word moves on in place.
template <class P>
void draw_string(Here<P>& R, bool opaque) {
    const uint16_t font = cpu_regs.DS;
    // CLD, ES, then each pattern word looked up by its colour (MOV BX, SHL,
    // the table's word, its store): the opaque drawer's PF and PB, the
    // transparent drawer's P alone. The entries join the set-up 13 bytes
    // past the at-cursor entry, whose prologue runs on into it: at 50AE
    // (past 50A1) and 4927 (past 491A).
    R.block(opaque ? 10 : 6, Ip{opaque ? uint16_t(0x50AE) : uint16_t(0x4927)});
    cpu_regs.DF = 0;
    cpu_regs.ES = gfx_cell<P>(R, draw_ctx::target_segment);
    const uint16_t table = opaque ? P::ds::text_opaque_pattern_table : P::ds::text_pattern_table;
    R.set_local(FORE_PATTERN, R.word_at(cpu_regs.SS, uint16_t(table + 2 * R.word_at(font, FOREGROUND))));
    if (opaque) R.set_local(BACK_PATTERN, R.word_at(cpu_regs.SS, uint16_t(table + 2 * R.word_at(font, BACKGROUND))));
    for (;;) {
        // The character step: the pointer, the byte through SS, its test
        // and the JZ to the end; then INC WORD [BP+6], the code made a word
        // index (MOV BL,AL; XOR BH,BH; SHL BX,1), the table word, its test
        // and jump.
        R.block(4, Ip{opaque ? uint16_t(0x50D0) : R.entry});  // the opaque body's character step
        const uint8_t c = R.byte_at(cpu_regs.SS, R.arg(TEXT));
        if (c == 0) break;
        R.block(7);
        R.set_arg(TEXT, uint16_t(R.arg(TEXT) + 1));
        const uint16_t glyph = R.word_at(font, uint16_t(GLYPHS + 2 * c));
        if (glyph == 0) {
            // A character without a glyph: CMP AL,0Dh; JE; CMP AL,0Ah; JNE
            // back to the character step. A carriage return leaves after
            // the first pair, any other code after both.
            R.block(c == CR ? 2 : 4);
            if (c == CR || c == LF) {
                R.block(6);
                R.set_word_at(font, CURSOR_X, R.word_at(font, MARGIN));
                const uint16_t line_y = R.word_at(font, CURSOR_Y);
                R.set_word_at(font, CURSOR_Y, uint16_t(line_y + R.word_at(font, LINE_HEIGHT)));
            }
        } else {
            if (!draw_glyph(R, glyph, opaque)) return;
            R.block(3);
            const uint16_t cursor = R.word_at(font, CURSOR_X);
            R.set_word_at(font, CURSOR_X, uint16_t(cursor + R.word_at(font, WIDTH)));
        }
        // Back to the character step: the opaque body's at 50D0h.
        if (opaque) R.poll(Ip{0x50D0});
        else R.poll();
    }
    leave_text(R);
}

// An entry's own instructions before the shared set-up, in one block: the
// frame's six, the character's three (the character entry), the load of
// DS, the cursor's four and the jump (but for the cursor entries, which run
// on into the set-up).
constexpr uint32_t entry_instructions(bool character, bool at_cursor) {
    return 6 + (character ? 3 : 0) + 1 + (at_cursor ? 0 : 5);
}
// MOV DS,[7180h] reads the segment word through the DS the entry finds: its
// four bytes fill the at-cursor entries' room up to the set-up.
template <class P>
void font_and_cursor(Here<P>& R, bool at_cursor) {
    cpu_regs.DS = R.ds_word(P::ds::text_state_seg);
    if (at_cursor) return;
    R.set_word_at(cpu_regs.DS, CURSOR_X, R.arg(X));
    R.set_word_at(cpu_regs.DS, CURSOR_Y, R.arg(Y));
}

}  // namespace gfx_text_tandy_detail

template <class P>
void gfx_draw_text_tandy() {  // 2AEC:48FE
    using namespace gfx_text_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_text_tandy};
    enter_text(R);
    R.block(entry_instructions(false, false));
    font_and_cursor(R, false);
    draw_string(R, false);
}

template <class P>
void gfx_draw_text_at_cursor_tandy() {  // 2AEC:491A
    using namespace gfx_text_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_text_at_cursor_tandy};
    enter_text(R);
    R.block(entry_instructions(false, true));
    font_and_cursor(R, true);
    draw_string(R, false);
}

// The character into its one-byte string at DS:7326 (not the byte after
// it), the string's pointer in place of the character, then the string.
template <class P>
void gfx_draw_char_alt_tandy() {  // 2AEC:505D
    using namespace gfx_text_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_char_alt_tandy};
    enter_text(R);
    R.block(entry_instructions(true, false));
    R.set_ds_byte(P::ds::text_char_buffer, uint8_t(R.arg(TEXT)));
    R.set_arg(TEXT, P::ds::text_char_buffer);
    font_and_cursor(R, false);
    draw_string(R, true);
}

template <class P>
void gfx_draw_text_alt_tandy() {  // 2AEC:5085
    using namespace gfx_text_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_tandy};
    enter_text(R);
    R.block(entry_instructions(false, false));
    font_and_cursor(R, false);
    draw_string(R, true);
}

template <class P>
void gfx_draw_text_alt_at_cursor_tandy() {  // 2AEC:50A1
    using namespace gfx_text_tandy_detail;
    Here<P> R{P::Rid::gfx_draw_text_alt_at_cursor_tandy};
    enter_text(R);
    R.block(entry_instructions(false, true));
    font_and_cursor(R, true);
    draw_string(R, true);
}

// Both colours masked to the sixteen the pattern tables hold.
template <class P>
void gfx_set_text_colors_tandy() {  // 2AEC:5770
    Here<P> R{P::Rid::gfx_set_text_colors_tandy};
    R.enter(0);
    R.block(11);
    cpu_regs.ES = R.ds_word(P::ds::text_state_seg);
    R.set_word_at(cpu_regs.ES, 2, uint16_t(R.arg(1) & 0x0F));
    cpu_regs.AX = uint16_t(R.arg(0) & 0x0F);
    R.set_word_at(cpu_regs.ES, 0, cpu_regs.AX);
    R.leave_ret_far();
}
