// The main module's text printing and the interface's text drawing on the
// Tandy renderer: the outline's eight neighbours and its rows of y, the
// centring, the field's fill, the cut to a width and the caption box, each
// against a per-pixel reference, on the screen also through the host's Tandy
// frame builder, with a PNG of each picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/tandy/tests/gfx_tandy.h"
#include "game/tandy/tests/text_reference.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;
using namespace tandy_text_test;

constexpr uint16_t TEXT = 0x0600;                 // the test's own place for a text
constexpr uint16_t FILL = 5;
constexpr uint16_t FILL_WORD = 0x5555;  // a fill's colour word: a byte a row, a nibble a pixel

// The right and bottom edges are exclusive: x 110 with w 102 paints columns 110 to 211. A width or
// height of zero or less paints nothing.
void reference_fill(Picture& p, int x, int y, int w, int h, uint8_t colour) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) p.set(i, j, colour);
}

// Each case takes a fresh one, because a call can leave the font block's colours changed: a drawn
// outline leaves word 1 at 0, and a later case on the same machine would no longer start from FORE
// and BACK.
struct Machine {
    M m;
    Machine() {
        tandy_card(m);
        write_tables(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
        build_font(m);
    }
    // Words 0 and 1 are the colours that build_font sets to FORE (9) and BACK (12), so a reading
    // after a call shows what the call left there.
    uint16_t colour(int k) const { return m.word(FONT, uint16_t(2 * k)); }
};

std::string wide(int n) { return std::string(size_t(n), char(WIDE)); }

TEST(TandyTextPrint, OutlineDrawsOnlyOnRowsOneTo192AndKeepsTheFirstColour) {
    struct Case {
        int16_t y;
        bool draws;
    };
    // The limits belong to the routine and are not clipping at the screen's edge: with five-row
    // glyphs the outline at y 193 would end on row 193 + 2 + 4 = 199, still visible, yet nothing
    // may be drawn.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{192, true}, Case{193, false}, Case{-1, false}}) {
        Machine t;
        // Taken before the call, so a case that draws nothing expects the untouched ground.
        Picture want = snapshot(SCREEN);
        const std::string text = wide(2) + char(NARROW);
        if (c.draws) reference_outlined(want, text, 41, c.y, FORE);
        t.m.poke_text(Tandy::dgroup, TEXT, text.c_str());
        ASSERT_TRUE(t.m.call(Rid::game_print_outlined, {TEXT, 41, c.y}).returned);
        const std::string what = "y " + std::to_string(c.y);
        expect_picture(want, what);
        EXPECT_EQ(t.colour(0), FORE) << what;
        // Word 1 tells the two outcomes apart: 0 after drawing, still 12 when the row was refused.
        EXPECT_EQ(t.colour(1), c.draws ? 0 : BACK) << what;
        if (c.y == 1) save_png(want, "print_outlined");
    }
}

TEST(TandyTextPrint, CentringDividesTheRestOfTheLineTowardZero) {
    struct Case {
        std::string text;
        int x;  // the outline's left column
    };
    // Text widths 0, 100 and 101 give 320 / 2 = 160, 220 / 2 = 110 and 219 / 2 = 109, the half
    // pixel dropped.
    const Case cases[] = {{"", 160}, {wide(10), 110}, {wide(10) + char(NARROW), 109}};
    for (const Case& c : cases) {
        Machine t;
        Picture want = snapshot(SCREEN);
        reference_outlined(want, c.text, c.x, 50, 7);
        t.m.poke_text(Tandy::dgroup, TEXT, c.text.c_str());
        // The high byte 01h must have no effect: the colour word has to read 7 afterwards, not
        // 0107h.
        ASSERT_TRUE(t.m.call(Rid::game_print_centered, {TEXT, 50, 0x0107}).returned);
        const std::string what = "width " + std::to_string(c.text.size());
        expect_picture(want, what);
        EXPECT_EQ(t.colour(0), 7) << what << ": the low byte of the colour";
        EXPECT_EQ(t.colour(1), 0) << what;
        if (c.x == 109) save_png(want, "print_centered");
    }
    // Without outline and without a colour change.
    Machine t;
    Picture want = snapshot(SCREEN);
    // With no outline the glyphs start at column 110 itself, not one pixel in.
    reference_text(want, wide(10), 110, 60, FORE);
    t.m.poke_text(Tandy::dgroup, TEXT, wide(10).c_str());
    ASSERT_TRUE(t.m.call(Rid::game_print_measured, {TEXT, 60}).returned);
    expect_picture(want, "measured");
    EXPECT_EQ(t.colour(0), FORE);
    EXPECT_EQ(t.colour(1), BACK);
}

TEST(TandyTextPrint, RightAlignedTextsEndAtX) {
    for (bool outlined : {false, true}) {
        Machine t;
        Picture want = snapshot(SCREEN);
        // Three wide glyphs take 30 pixels, so both forms start at 170. For the outlined form that
        // is the outline's left column and the text proper starts at 171; the outline's two extra
        // columns are not subtracted.
        if (outlined) reference_outlined(want, wide(3), 200 - 30, 80, FORE);
        else reference_text(want, wide(3), 200 - 30, 80, FORE);
        t.m.poke_text(Tandy::dgroup, TEXT, wide(3).c_str());
        const Rid id = outlined ? Rid::ui_print_right_aligned : Rid::ui_draw_text_right_aligned;
        ASSERT_TRUE(t.m.call(id, {TEXT, 200, 80}).returned);
        expect_picture(want, outlined ? "outlined" : "plain");
    }
}

TEST(TandyTextPrint, FieldIsFilledAfterItsTextOnEightRows) {
    struct Case {
        int chars;
        int16_t field;
    };
    // Texts of 30, 50 and 60 pixels against a field of 50: the first leaves 20 to fill, the other
    // two leave none, and the longest is drawn whole.
    for (const Case& c : {Case{3, 50}, Case{5, 50}, Case{6, 50}}) {
        Machine t;
        Picture want = snapshot(SCREEN);
        reference_text(want, wide(c.chars), 60, 100, FORE, BACK);
        const int w = 10 * c.chars;
        // The fill has to follow the text. At even x an opaque ten-pixel glyph paints both its
        // bytes, so the third one, at 80, covers columns 80 to 95, and the fill from 90 overwrites
        // the last six. It is also taller than the five-row glyphs.
        if (c.field > w) reference_fill(want, 60 + w, 100, c.field - w, 8, FILL);
        t.m.poke_text(Tandy::dgroup, TEXT, wide(c.chars).c_str());
        ASSERT_TRUE(t.m.call(Rid::ui_draw_text_in_field, {TEXT, 60, 100, c.field, FILL_WORD}).returned);
        expect_picture(want, "text " + std::to_string(w) + " in a field of " + std::to_string(c.field));
        if (c.chars == 3) save_png(want, "text_in_field");
    }
}

TEST(TandyTextPrint, FittingDropsCharactersFromTheEnd) {
    struct Case {
        Rid id;
        std::string text;
        int16_t limit;
        std::string drawn;
        bool opaque;
    };
    // One pixel a character, so here the limit in pixels is also a count of characters.
    const std::string long_text = std::string(45, char(NARROW));
    // In 35 pixels three wide glyphs (30) fit and four (40) do not; a text exactly as wide as its
    // limit is kept whole.
    const Case cases[] = {
        {Rid::ui_draw_text_fitted, wide(5), 35, wide(3), false},
        {Rid::ui_draw_text_fitted, wide(5), 50, wide(5), false},
        {Rid::ui_draw_text_fitted_alt, long_text, 45, long_text, true},            // fits: all 45
        {Rid::ui_draw_text_fitted_alt, long_text, 44, std::string(39, char(NARROW)), true},  // cut to 39 first
    };
    for (const Case& c : cases) {
        Machine t;
        Picture want = snapshot(SCREEN);
        reference_text(want, c.drawn, 20, 120, FORE, c.opaque ? BACK : -1);
        t.m.poke_text(Tandy::dgroup, TEXT, c.text.c_str());
        ASSERT_TRUE(t.m.call(c.id, {TEXT, 20, 120, c.limit}).returned);
        const std::string what = std::to_string(c.text.size()) + " characters to " + std::to_string(c.limit);
        expect_picture(want, what);
        EXPECT_EQ(t.m.byte(Tandy::dgroup, uint16_t(TEXT + c.text.size())), 0) << what << ": the source stays";
    }
}

TEST(TandyTextPrint, CaptionBoxIsCentredAtTheFootInItsColours) {
    Machine t;
    // The routine takes no arguments: text and colours come from the data segment and must be set
    // before the call.
    t.m.set_ds_word(ds::ui_text_colour, 14);
    t.m.set_ds_word(ds::ui_caption_frame_colour, 3);
    t.m.poke_text(Tandy::dgroup, ds::ui_caption, wide(10).c_str());
    // The frame is faked, so its pixels are missing from the expected picture and its colour is
    // checked only as an argument.
    Fake& frame = t.m.fake(Rid::mod_draw_frame);
    Picture want = snapshot(SCREEN);
    // The box starts at (320 - 100) / 2 = 110 and is two pixels wider than the text, which sits
    // two columns and two rows in.
    reference_fill(want, 110, 170, 102, 12, 0);
    reference_text(want, wide(10), 112, 172, 14);
    ASSERT_TRUE(t.m.call(Rid::ui_draw_caption_box).returned);
    expect_picture(want, "caption");
    save_png(want, "caption_box");
    ASSERT_EQ(frame.count(), 1u);
    // The corners passed are inclusive: 110 + 102 - 1 = 211 and 170 + 12 - 1 = 181.
    EXPECT_EQ((std::vector<uint16_t>{frame.arg(0, 0), frame.arg(0, 1), frame.arg(0, 2), frame.arg(0, 3), frame.arg(0, 4)}),
              (std::vector<uint16_t>{110, 170, 211, 181, 3}));
    EXPECT_EQ(t.colour(0), 14) << "the caption's colours stay";
    EXPECT_EQ(t.colour(1), 0);
}

}  // namespace JABWELL_TEST_ID
