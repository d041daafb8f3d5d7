// The main module's text printing and the interface's text drawing on the
// CGA renderer: the outline's eight neighbours in their order and its rows
// of y, the centring of widths 0, 101, 321 and 323, the colours left after
// each routine, the field's fill, the cut to a width and the caption box at
// 110 and 109, and the small modules' centred text in its clip window, each
// against a per-pixel picture and the CGA frame builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t FONT = 0x7000;  // the test's font block
constexpr uint16_t TEXT = 0x8000;  // the test's text in DGROUP
constexpr uint16_t FORE = 2, BACK = 1, FILL = 3;
// A fill's colour word is its bytes: four pixels of a value each.
constexpr uint16_t FILL_WORD = 0xFFFF, FRAME_WORD = 0x5555;
constexpr int HEIGHT = 3;
// Glyph widths: 'A' ten pixels (two bytes a row), 'B' one.
constexpr uint8_t WIDE = 'A', NARROW = 'B';

int width_of(uint8_t c) { return c == WIDE ? 10 : 1; }
uint8_t glyph_bits(uint8_t c, int r, int k) { return uint8_t((c * 29 + r * 71 + k * 13) ^ 0x5A); }

void write_font(M& m) {
    m.set_ds_word(Cga::ds::text_state_off, 0);
    m.set_ds_word(Cga::ds::text_state_seg, FONT);
    const uint16_t words[] = {FORE, BACK, 5, 0, 0, 0, 1, HEIGHT, 8, 10};
    for (int i = 0; i < 10; i++) m.poke_word(FONT, uint16_t(2 * i), words[i]);
    m.poke(FONT, 20, {1, 0});  // proportional
    for (int c = 0; c < 256; c++) m.poke_word(FONT, uint16_t(22 + 2 * c), 0);
    uint16_t at = 0x300;
    for (uint8_t c : {WIDE, NARROW}) {
        m.poke_word(FONT, uint16_t(22 + 2 * c), at);
        m.poke(FONT, at++, {uint8_t(width_of(c))});
        for (int r = 0; r < HEIGHT; r++)
            for (int k = 0; k < (width_of(c) + 7) / 8; k++) m.poke(FONT, at++, {glyph_bits(c, r, k)});
    }
    for (uint16_t ptr : {Cga::ds::title_text_style, Cga::ds::bout_default_text_state}) {
        m.set_ds_word(ptr, 0);
        m.set_ds_word(uint16_t(ptr + 2), FONT);
    }
}

// Transparent text sets the ink of whole glyph bytes; two-colour text every
// pixel of the glyph's width. Colour c draws pixels of value c.
void text(Image& p, const std::string& s, int x, int y, int fore, int back = -1) {
    for (unsigned char c : s) {
        const int w = width_of(c), bytes = (w + 7) / 8;
        for (int r = 0; r < HEIGHT; r++)
            for (int i = 0; i < (back < 0 ? 8 * bytes : w); i++) {
                if (!p.inside(x + i, y + r)) continue;
                if (glyph_bits(c, r, i / 8) >> (7 - i % 8) & 1) p.set(x + i, y + r, fore);
                else if (back >= 0) p.set(x + i, y + r, back);
            }
        x += w;
    }
}
void outlined(Image& p, const std::string& s, int x, int y, int fore) {
    const int around[8][2] = {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {0, 2}, {2, 2}};
    for (const auto& d : around) text(p, s, x + d[0], y + d[1], 0);
    text(p, s, x + 1, y + 1, fore);
}
void fill(Image& p, int x, int y, int w, int h, int colour) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) p.set(i, j, colour);
}

struct Screen {
    M m;
    Screen() {
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_font(m);
    }
    void put(const std::string& s, uint16_t at = TEXT) { m.poke_text(Cga::dgroup, at, s.c_str()); }
    uint16_t colour(int k) const { return m.word(FONT, uint16_t(2 * k)); }
};

std::string wide(int n) { return std::string(size_t(n), char(WIDE)); }
std::string narrow(int n) { return std::string(size_t(n), char(NARROW)); }

TEST(CgaTextPrint, OutlineOnlyOnRowsOneTo192) {
    struct Case {
        int16_t y;
        bool draws;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{192, true}, Case{193, false}}) {
        Screen t;
        Image want = snapshot(t.m, SCREEN);
        if (c.draws) outlined(want, wide(2) + narrow(1), 41, c.y, FORE);
        t.put(wide(2) + narrow(1));
        ASSERT_TRUE(t.m.call(Rid::game_print_outlined, {TEXT, 41, c.y}).returned);
        const std::string what = "y " + std::to_string(c.y);
        expect_picture(t.m, want, what, c.y == 1 ? "print_outlined" : "");
        EXPECT_EQ(t.colour(0), FORE) << what;
        EXPECT_EQ(t.colour(1), c.draws ? 0 : BACK) << what << ": the second colour is left 0 once drawn";
    }
}

// The order shows where the copies overlap: a copy drawn later in the
// first colour would cover the outline; here each later copy is in 0 and
// the middle one in the first colour, so only the order of the last matters.
TEST(CgaTextPrint, OutlineDrawsTheNeighboursBeforeTheText) {
    Screen t;
    Fake& draws = t.m.fake(Rid::gfx_draw_text_cga);
    t.put(narrow(1));
    ASSERT_TRUE(t.m.call(Rid::game_print_outlined, {TEXT, 10, 20}).returned);
    ASSERT_EQ(draws.count(), 9u);
    const int want[9][2] = {{10, 20}, {11, 20}, {12, 21}, {11, 22}, {10, 21}, {12, 20}, {10, 22}, {12, 22}, {11, 21}};
    for (size_t i = 0; i < 9; i++)
        EXPECT_EQ((std::vector<int16_t>{int16_t(draws.arg(i, 1)), int16_t(draws.arg(i, 2))}),
                  (std::vector<int16_t>{int16_t(want[i][0]), int16_t(want[i][1])}))
            << "copy " << i;
}

TEST(CgaTextPrint, CentringDividesTowardZero) {
    struct Case {
        std::string s;
        int16_t x;  // the outline's left column
    };
    const Case cases[] = {{"", 160}, {wide(10) + narrow(1), 109}, {wide(32) + narrow(1), 0}, {wide(32) + narrow(3), -1}};
    for (const Case& c : cases) {
        Screen t;
        Fake& draws = t.m.fake(Rid::gfx_draw_text_cga);
        t.put(c.s);
        ASSERT_TRUE(t.m.call(Rid::game_print_centered, {TEXT, 50, 0x0103}).returned);
        const std::string what = "x " + std::to_string(c.x);
        ASSERT_EQ(draws.count(), 9u) << what;
        EXPECT_EQ(int16_t(draws.arg(0, 1)), c.x) << what;
        EXPECT_EQ(t.colour(0), 3) << what << ": the colour's low bits";
        EXPECT_EQ(t.colour(1), 0) << what;
    }
    // Width 101 drawn: the outline from 109, the glyphs from 110.
    Screen t;
    Image want = snapshot(t.m, SCREEN);
    outlined(want, wide(10) + narrow(1), 109, 50, 3);
    t.put(wide(10) + narrow(1));
    ASSERT_TRUE(t.m.call(Rid::game_print_centered, {TEXT, 50, 3}).returned);
    expect_picture(t.m, want, "centred", "print_centered");
    // The measured print draws in the current colours without an outline.
    Screen u;
    Image plain = snapshot(u.m, SCREEN);
    text(plain, wide(10), 110, 60, FORE);
    u.put(wide(10));
    ASSERT_TRUE(u.m.call(Rid::game_print_measured, {TEXT, 60}).returned);
    expect_picture(u.m, plain, "measured");
    EXPECT_EQ(u.colour(0), FORE);
    EXPECT_EQ(u.colour(1), BACK);
}

TEST(CgaTextPrint, FieldsRightAlignmentAndFitting) {
    {  // a field 50 wide: a text of 30 leaves 20 filled on 8 rows; 50 and 60 fill nothing
        for (int chars : {3, 5, 6}) {
            Screen t;
            Image want = snapshot(t.m, SCREEN);
            text(want, wide(chars), 60, 100, FORE, BACK);
            if (10 * chars < 50) fill(want, 60 + 10 * chars, 100, 50 - 10 * chars, 8, FILL);
            t.put(wide(chars));
            ASSERT_TRUE(t.m.call(Rid::ui_draw_text_in_field, {TEXT, 60, 100, 50, FILL_WORD}).returned);
            expect_picture(t.m, want, "field with " + std::to_string(chars), chars == 3 ? "text_in_field" : "");
        }
    }
    for (bool outline : {false, true}) {
        Screen t;
        Image want = snapshot(t.m, SCREEN);
        if (outline) outlined(want, wide(3), 170, 80, FORE);
        else text(want, wide(3), 170, 80, FORE);
        t.put(wide(3));
        ASSERT_TRUE(t.m.call(outline ? Rid::ui_print_right_aligned : Rid::ui_draw_text_right_aligned, {TEXT, 200, 80})
                        .returned);
        expect_picture(t.m, want, outline ? "right-aligned outlined" : "right-aligned");
    }
    struct Fit {
        Rid id;
        std::string s;
        int16_t limit;
        std::string drawn;
        bool two_colour;
    };
    const Fit fits[] = {
        {Rid::ui_draw_text_fitted, wide(5), 35, wide(3), false},
        {Rid::ui_draw_text_fitted, wide(5), 50, wide(5), false},
        {Rid::ui_draw_text_fitted_alt, narrow(45), 45, narrow(45), true},
        {Rid::ui_draw_text_fitted_alt, narrow(45), 44, narrow(39), true},  // 39, then one at a time
        {Rid::ui_draw_text_fitted_alt, narrow(45), 30, narrow(30), true},
    };
    for (const Fit& f : fits) {
        Screen t;
        Image want = snapshot(t.m, SCREEN);
        text(want, f.drawn, 20, 120, FORE, f.two_colour ? BACK : -1);
        t.put(f.s);
        ASSERT_TRUE(t.m.call(f.id, {TEXT, 20, 120, f.limit}).returned);
        expect_picture(t.m, want, std::to_string(f.s.size()) + " characters within " + std::to_string(f.limit));
    }
}

TEST(CgaTextPrint, CaptionBoxAtTheFoot) {
    struct Case {
        std::string s;
        int x0;
    };
    for (const Case& c : {Case{wide(10), 110}, Case{wide(10) + narrow(2), 109}}) {
        Screen t;
        const int w = int(c.s.size() == 10 ? 100 : 102);
        t.m.set_ds_word(Cga::ds::ui_text_colour, 3);
        t.m.set_ds_word(Cga::ds::ui_caption_frame_colour, FRAME_WORD);
        t.put(c.s, Cga::ds::ui_caption);
        Image want = snapshot(t.m, SCREEN);
        fill(want, c.x0, 170, w + 2, 12, 0);
        for (int x = c.x0; x <= c.x0 + w + 1; x++) want.set(x, 170, 1), want.set(x, 181, 1);
        for (int y = 170; y <= 181; y++) want.set(c.x0, y, 1), want.set(c.x0 + w + 1, y, 1);
        text(want, c.s, c.x0 + 2, 172, 3);
        ASSERT_TRUE(t.m.call(Rid::ui_draw_caption_box).returned);
        expect_picture(t.m, want, "caption from " + std::to_string(c.x0), c.x0 == 110 ? "caption_box" : "");
        EXPECT_EQ(t.colour(0), 3) << "the caption's colours stay";
        EXPECT_EQ(t.colour(1), 0);
    }
}

// The small modules' centred text: two-colour text at the clip window's
// left + (right - left - width) / 2 (toward zero) + 1, in the whole screen
// and in windows whose room is odd.
TEST(CgaTextPrint, CentredTextInTheClipWindow) {
    struct Case {
        Clip clip;
        std::string s;
    };
    const Case cases[] = {
        {{0, 320, 0, 200}, wide(3) + narrow(1)},  // 31 wide: x 1 + 289 / 2
        {{40, 201, 0, 200}, wide(2)},            // 161 - 20 = 141: x 40 + 70 + 1
        {{100, 163, 0, 200}, wide(5)},           // 13: x 100 + 6 + 1
    };
    for (const Case& c : cases) {
        Screen t;
        select(t.m, SCREEN, c.clip);
        t.m.set_ds_word(Cga::ds::gfx_context_segment, code_seg());  // where the renderer keeps its contexts
        Image want = snapshot(t.m, SCREEN);
        int w = 0;
        for (unsigned char ch : c.s) w += width_of(ch);
        const int x = c.clip.x0 + (c.clip.x1 - w - c.clip.x0) / 2 + 1;
        text(want, c.s, x, 60, FORE, BACK);
        t.put(c.s);
        ASSERT_TRUE(t.m.call(Rid::mod_draw_text_centred, {TEXT, uint16_t(60)}).returned);
        expect_picture(t.m, want, "centred in " + std::to_string(c.clip.x0) + "-" + std::to_string(c.clip.x1),
                       c.clip.x0 == 0 ? "module_text_centred" : "");
    }
}

}  // namespace JABWELL_TEST_ID
