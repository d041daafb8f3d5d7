// The EGA program's career drawings on the planar renderer with a synthetic
// font: a boxer's panel with its texts and bars on the page, in both units
// and both halves, and the career record window composed in a four-plane
// surface and put beside the view, and the management view's panel or its
// no-career text over the cleared panel area, checked through the frame
// builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/block_arena.h"
#include "game/common/career/tests/manage_view_fixture.h"
#include "game/common/career/tests/text_places.h"
#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t FONT = 0x9800, FILE_SEG = 0x9900;      // the test's own places, above the block arena
constexpr uint16_t TEXTS = 0x3200;                         // the game's texts as the test writes them
constexpr uint8_t INK = 11, BARS = 12, LABELS = 13, TITLE = 10;


// The text state: a font of full blocks (see planar_card.h), current.
void put_font(M& m) {
    write_block_font(m, FONT, 15, 0);
    m.set_ds_word(Ega::ds::text_state_seg, FONT);
}

using Texts = text_places::Texts<Ega>;

struct Screens : Bench {
    Screens() {
        block_arena::set_up(m);
        write_blit_tables(m, cs);
        put_font(m);
        m.set_ds_word(Ega::ds::gfx_context_segment, cs);
        paint_ground(0);
        select_page(0);
    }
};

void band(Picture& p, int x, int y, int w, int h, uint8_t c) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) p.at(i, j) = c;
}
// A text drawn in a field: its band, then the rest of the field in colour 0.
void field(Picture& p, int x, int y, int chars, int width) {
    band(p, x, y, 8 * chars, 8, INK);
    if (width > 8 * chars) band(p, x + 8 * chars, y, width - 8 * chars, 8, 0);
}

TEST(EgaCareerScreens, ABoxersPanelShowsItsTextsAndBars) {
    struct Case {
        uint16_t side, units;
        const char* height;  // as the panel builds it from 71 inches
        const char* weight;  // from 150 pounds
    };
    for (const Case& c : {Case{0, 1, "180c", "68k"}, Case{1, 0, "5f11i", "150p"}}) {
        Screens b;
        Texts t{b.m, TEXTS};
        b.m.set_ds_word(Ega::ds::option_weight_units, c.units);
        b.m.set_ds_word(Ega::ds::ui_text_colour, INK);
        b.m.set_ds_word(Ega::ds::ui_caret_colour, BARS);
        b.m.poke(Ega::dgroup, Ega::ds::weight_limits, {112, 126, 147, 175});
        const char* classes[5] = {"FLY", "LIGHT", "WELTER", "MID", "HEAVY"};
        for (uint16_t k = 0; k < 5; k++) b.m.set_ds_word(uint16_t(Ega::ds::class_texts + 2 * k), t.put(classes[k]));
        b.m.set_ds_word(Ega::ds::flip_texts, t.put("L")), b.m.set_ds_word(Ega::ds::flip_texts + 2, t.put("R"));
        b.m.poke_text(Ega::dgroup, Ega::ds::metric_height_unit, "c");
        b.m.poke_text(Ega::dgroup, Ega::ds::feet_mark, "f");
        b.m.poke_text(Ega::dgroup, Ega::ds::inch_mark, "i");
        b.m.poke_text(Ega::dgroup, Ega::ds::metric_weight_unit, "k");
        b.m.poke_text(Ega::dgroup, Ega::ds::pound_unit, "p");
        // The record: name, 71 inches, 150 pounds, rank 7, stance 1, the four statistics.
        const uint16_t rec = uint16_t(Ega::ds::side_profile + 136 * c.side);
        b.m.poke_text(Ega::dgroup, rec, "KO");
        b.m.poke(Ega::dgroup, uint16_t(rec + 25), {71, 90});
        b.m.poke(Ega::dgroup, uint16_t(rec + 29), {7, 201, 40, 255, 0});  // rank, rows 1, 2, 0, 3
        b.m.poke_word(Ega::dgroup, uint16_t(rec + 76), 1);
        ASSERT_TRUE(b.m.call(Rid::career_draw_boxer_panel, {c.side, uint16_t(0)}).returned);

        Picture want;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) want.at(x, y) = ground(x, y);
        const int x0 = c.side == 0 ? 0 : 160;
        const int stats[4] = {255, 201, 40, 0};  // rows 0 to 3
        for (int r = 0; r < 4; r++) {
            band(want, x0 + 26, 166 + 8 * r, stats[r] / 2, 5, BARS);
            band(want, x0 + 26 + stats[r] / 2, 166 + 8 * r, 128 - stats[r] / 2, 5, 0);
        }
        field(want, x0 + 29, 141, 2, 120);
        field(want, x0 + 34, 149, int(std::string(c.height).size()), 26);
        field(want, x0 + 92, 149, int(std::string(c.weight).size()), 31);
        field(want, x0 + 40, 157, 3, 42);  // 150 pounds: MID
        field(want, x0 + 149, 149, 1, 6);
        field(want, x0 + 106, 157, 1, 24);
        b.expect_page(0, want, "career_panel_" + std::to_string(c.side));
    }
}

TEST(EgaCareerScreens, TheRecordWindowIsComposedOffScreenAndPutBesideTheView) {
    Screens b;
    Texts t{b.m, TEXTS};
    b.m.set_ds_word(Ega::ds::bar_colour_endurance, LABELS);
    b.m.set_ds_word(Ega::ds::bout_colour_player, TITLE);
    b.m.set_ds_word(Ega::ds::ui_text_colour, INK);
    for (uint16_t r = 0; r < 10; r++) b.m.set_ds_word(uint16_t(Ega::ds::record_labels + 2 * r), t.put("L"));
    b.m.poke_text(Ega::dgroup, Ega::ds::record_title, "REC");
    // Entry 1 of a file of two: small numbers, a purse of 12345.
    b.m.set_ds_word(Ega::ds::career_buffer, 0x0010), b.m.set_ds_word(Ega::ds::career_buffer + 2, FILE_SEG);
    b.m.set_ds_word(Ega::ds::career_selection, 1);
    b.m.poke(FILE_SEG, 0x0010, {2, 0});
    const uint16_t e = 0x0012 + 208;
    const uint16_t fields[9] = {136, 138, 140, 142, 148, 150, 152, 154, 156};
    const uint16_t values[9] = {12, 9, 3, 0, 4, 2, 1, 1, 2};
    for (int i = 0; i < 9; i++) b.m.poke_word(FILE_SEG, uint16_t(e + fields[i]), values[i]);
    b.m.poke_word(FILE_SEG, uint16_t(e + 144), 12345), b.m.poke_word(FILE_SEG, uint16_t(e + 146), 0);
    const uint16_t top = b.m.word(b.cs, Ega::cs::surf_pool_top);
    ASSERT_TRUE(b.m.call(Rid::career_draw_record_window).returned);
    EXPECT_EQ(b.m.word(b.cs, Ega::cs::surf_pool_top), top) << "the window's surface given back";
    EXPECT_EQ(b.ctx(draw_ctx::target_segment), 0xA000) << "the page current again";

    Picture want;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) want.at(x, y) = ground(x, y);
    const int X = 224, Y = 4;
    band(want, X, Y, 88, 110, 0);
    for (int r = 0; r < 10; r++) band(want, X, Y + 10 + 10 * r, 8, 8, LABELS);
    band(want, X, Y, 24, 8, TITLE);
    const int xs[10] = {57, 22, 33, 30, 22, 28, 69, 69, 52, 37};
    const int digits[10] = {2, 1, 1, 1, 1, 1, 1, 1, 1, 5};
    for (int r = 0; r < 10; r++) band(want, X + xs[r], Y + 10 + 10 * r, 8 * digits[r], 8, INK);
    b.expect_page(0, want, "career_record_window");
}

// The management screen's one-boxer view with the pictures' drawing
// recorded: side 0's panel when the held file has two or more boxers (its
// count a signed byte), else the area under the panel cleared in colour 0
// and the no-career text drawn there, on the page.
TEST(EgaCareerScreens, TheManagementViewShowsThePanelOrTheNoCareerText) {
    using namespace manage_view_fixture;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        Screens b;
        const Recorded r = set_up(b.m, c, FILE_SEG, INK, "NONE");
        ASSERT_TRUE(b.m.call(Rid::career_draw_boxer_view).returned);
        expect_drawn(r, c);
        Picture want;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) want.at(x, y) = ground(x, y);
        if (!c.panel) {
            band(want, AREA_X, AREA_Y, AREA_W, AREA_H, 0);
            band(want, TEXT_X, TEXT_Y, 8 * 4, 8, INK);  // four block glyphs
        }
        b.expect_page(0, want, std::string("career_manage_view_") + (c.panel ? "panel" : "text"));
    }
}

}  // namespace JABWELL_TEST_ID
