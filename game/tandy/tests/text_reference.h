// A synthetic proportional font for the Tandy program's text drawing, and
// the per-pixel reference of what its drawers put on a picture: plain,
// opaque and outlined texts.
#pragma once

#include <cstdint>
#include <string>

#include "game/tandy/tests/gfx_tandy.h"

namespace tandy_text_test {

using gfx_tandy_test::M;
using gfx_tandy_test::Picture;
using gfx_tandy_test::ds;

constexpr uint16_t FONT = 0x6000;  // the font block's segment, the test's own
constexpr uint16_t FORE = 9, BACK = 12, HEIGHT = 5;
// Glyph widths: 'A' ten pixels (two bytes a row), 'B' one, the digit '2' six;
// the digits '0', '1', '5' and '6' four, three, five and seven, laid after
// the first three, so that numbers like the new boxer's 72 inches, 150
// pounds and rank 51 can be drawn.
constexpr uint8_t WIDE = 'A', NARROW = 'B', DIGIT = '2';
constexpr uint8_t FONT_GLYPHS[7] = {WIDE, NARROW, DIGIT, '0', '1', '5', '6'};

inline uint8_t width_of(uint8_t c) {
    switch (c) {
    case WIDE: return 10;
    case NARROW: return 1;
    case DIGIT: return 6;
    case '0': return 4;
    case '1': return 3;
    case '5': return 5;
    case '6': return 7;
    default: return 0;
    }
}
inline uint8_t glyph_bits(uint8_t c, int r, int k) { return uint8_t((c * 29 + r * 71 + k * 13) ^ 0x5A); }

// A set of glyphs: each character's width in pixels (0: the font has no
// glyph for it) and the bits of its rows, byte k of row r.
struct Glyphs {
    int (*width)(uint8_t c);
    uint8_t (*bits)(uint8_t c, int r, int k);
};
inline int standard_width(uint8_t c) { return width_of(c); }
inline constexpr Glyphs STANDARD{standard_width, glyph_bits};

// Glyph set g as the font's only glyphs, characters `chars` laid in their
// order from offset `at` of the font block.
template <size_t N>
void lay_glyphs(M& m, const Glyphs& g, const uint8_t (&chars)[N], uint16_t at) {
    for (uint16_t c = 0; c < 256; c++) m.poke_word(FONT, uint16_t(22 + 2 * c), 0);
    for (uint8_t c : chars) {
        const int w = g.width(c);
        m.poke_word(FONT, uint16_t(22 + 2 * c), at);
        m.poke(FONT, at++, {uint8_t(w)});
        for (int r = 0; r < HEIGHT; r++)
            for (int k = 0; k < (w + 7) / 8; k++) m.poke(FONT, at++, {g.bits(c, r, k)});
    }
}

// The font current, its colour patterns solid: a pixel drawn in colour c is c.
inline void build_font(M& m) {
    for (uint16_t off = 0; off < 22 + 512; off += 2) m.poke_word(FONT, off, 0);
    const uint16_t state[11] = {FORE, BACK, 4, 0, 0, 0, 1, HEIGHT, 8, 7, 1};
    for (int i = 0; i < 11; i++) m.poke_word(FONT, uint16_t(2 * i), state[i]);
    lay_glyphs(m, STANDARD, FONT_GLYPHS, 0x300);
    m.set_ds_word(ds::text_state_off, 0);
    m.set_ds_word(ds::text_state_seg, FONT);
    for (uint16_t c = 0; c < 16; c++) {
        m.set_ds_word(uint16_t(ds::text_pattern_table + 2 * c), uint16_t(c * 0x1111));
        m.set_ds_word(uint16_t(ds::text_opaque_pattern_table + 2 * c), uint16_t(c * 0x1111));
    }
    for (uint16_t at_ptr : {ds::title_text_style, ds::bout_default_text_state}) {
        m.set_ds_word(at_ptr, 0);
        m.set_ds_word(uint16_t(at_ptr + 2), FONT);
    }
}

inline int text_width(const std::string& s, const Glyphs& g = STANDARD) {
    int w = 0;
    for (unsigned char c : s) w += g.width(c);
    return w;
}

// The drawers' rule: a transparent glyph sets its bits over whole bytes, an
// opaque one paints the rest in the second colour.
inline void reference_text(Picture& p, const std::string& s, int x, int y, uint8_t fore, int back = -1,
                           const Glyphs& g = STANDARD) {
    for (unsigned char c : s) {
        const int w = g.width(c), bytes = (w + 7) / 8;
        const int pixels = back < 0 || (x % 2 == 0 && w % 2 == 0) ? 8 * bytes : w;
        for (int r = 0; r < HEIGHT; r++)
            for (int i = 0; i < pixels; i++) {
                if (x + i < 0 || x + i >= 320) continue;
                if (g.bits(c, r, i / 8) >> (7 - i % 8) & 1) p.set(x + i, y + r, fore);
                else if (back >= 0) p.set(x + i, y + r, uint8_t(back));
            }
        x += w;
    }
}
// The outline's eight neighbours in colour 0, then the text one pixel in.
inline void reference_outlined(Picture& p, const std::string& s, int x, int y, uint8_t fore) {
    const int around[8][2] = {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {0, 2}, {2, 2}};
    for (const auto& d : around) reference_text(p, s, x + d[0], y + d[1], 0);
    reference_text(p, s, x + 1, y + 1, fore);
}
// A text centred by game_print_centered: the outline's left column.
inline int centred_x(const std::string& s) { return (320 - text_width(s)) / 2; }

}  // namespace tandy_text_test
