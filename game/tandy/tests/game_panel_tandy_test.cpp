// The statistics panel on the Tandy screen: the six bars by length in their
// colour words (short and middle lengths in their own colours, the
// alternative colour, values limited and endurance not), which values a
// later call redraws, and the distance gauge's rails, steps, limits and
// middle bar, against a per-pixel reference through the host's frame
// builder. The gauge's marker bitmaps are watched, not drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t PLAYER = 0x4444, OPPONENT = 0x2121, ENDURANCE = 0x5A5A, SHORT = 0x3333, MIDDLE = 0x6666,
                   ALTERNATIVE = 0x7777, RAIL = 0x8888, GAP = 0x9999;
constexpr int FIELD = 81;

// A bar as the panel draws it: w pixels in the colour, the rest of the field 0.
void bar(Picture& p, int x, int y, int w, uint16_t c) {
    fill_word(p, x, y, w, 3, c);
    if (w < FIELD) fill_word(p, x + w, y, FIELD - w, 3, 0);
}

struct Panel {
    M m;
    Fake& markers = m.fake(Rid::gfx_draw_bitmap_fast_at_tandy);
    Fake& text = m.fake(Rid::gfx_draw_text_alt_tandy);
    Panel() {
        tandy_card(m);
        write_tables(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
        m.fake(Rid::surf_select_screen);
        m.fake(Rid::bout_draw_panel_numbers);
        m.fake(Rid::surf_select_text_state);
        m.fake(Rid::gfx_set_text_colors_tandy);
        const std::pair<uint16_t, uint16_t> colours[] = {
            {ds::bout_colour_player, PLAYER},   {ds::bout_colour_opponent, OPPONENT},
            {ds::bar_colour_endurance, ENDURANCE}, {ds::bar_colour_short, SHORT},
            {ds::options_value_background, MIDDLE}, {ds::bar_colour_alt, ALTERNATIVE},
            {ds::ui_caret_colour, RAIL},          {ds::opponent_highlight_colour, GAP}};
        for (auto [at, c] : colours) m.set_ds_word(at, c);
        m.set_ds_word(ds::boxer_distance, 0);
    }
    void values(uint16_t ph, uint16_t oh, uint16_t ps, uint16_t os, uint16_t pe, uint16_t oe) {
        const uint16_t at[] = {ds::player_health,  ds::opponent_health,  ds::player_stamina,
                               ds::opponent_stamina, ds::player_endurance, ds::opponent_endurance};
        const uint16_t v[] = {ph, oh, ps, os, pe, oe};
        for (int i = 0; i < 6; i++) m.set_ds_word(at[i], v[i]);
    }
    void draw(uint16_t redraw) { ASSERT_TRUE(m.call(Rid::game_draw_stats_panel, {redraw}).returned); }
    std::vector<std::pair<int, int>> marker_places() const {
        std::vector<std::pair<int, int>> at;
        for (size_t k = 0; k < markers.count(); k++) at.push_back({int16_t(markers.arg(k, 2)), int16_t(markers.arg(k, 3))});
        return at;
    }
};

TEST(TandyPanel, BarsByLengthInTheirColourWords) {
    Panel p;
    Picture want = snapshot(SCREEN);
    // Full (and limited) health, 40 pixels, 9 pixels, 10 pixels, and an
    // endurance share of 0 that a fresh panel leaves undrawn.
    p.values(0x4000, 0x6000, 0x2000, 1821, 2023, 0);
    p.draw(1);
    bar(want, 12, 185, 81, PLAYER);
    bar(want, 219, 185, 81, OPPONENT);
    bar(want, 12, 190, 40, PLAYER);
    bar(want, 219, 190, 9, SHORT);
    bar(want, 12, 195, 10, MIDDLE);
    // The gauge at distance 0: markers at their limits 136 and 160, both
    // rails, the middle bar 8 pixels from 160.
    fill_word(want, 4, 164, 132, 4, RAIL);
    fill_word(want, 176, 164, 140, 4, RAIL);
    fill_word(want, 160, 164, 8, 4, GAP);
    expect_picture(want, "a fresh panel");
    save_frame_png("panel_fresh");
    EXPECT_EQ(p.marker_places(), (std::vector<std::pair<int, int>>{{136, 160}, {160, 160}}));
    EXPECT_EQ(p.text.count(), 0u);  // round 0 after a reset is not drawn
    EXPECT_EQ(p.m.ds_word(ds::panel_opponent_health), 0x4000);

    // Unchanged values are not drawn again; a value that differs from the
    // cache only before its limit is; an endurance share above full is not
    // limited and runs past the field.
    paint_ground(SCREEN);
    want = snapshot(SCREEN);
    p.values(0x4000, 0x4100, 0x2000, 1821, 0x5000, 0x1000);
    p.draw(0);
    bar(want, 219, 185, 81, OPPONENT);
    fill_word(want, 12, 195, 101, 3, ENDURANCE);
    bar(want, 219, 195, 20, MIDDLE);
    expect_picture(want, "a later call");
    EXPECT_EQ(p.m.ds_word(ds::panel_player_endurance), 0x5000);

    // Health below 0: an empty field, the cache 0.
    p.values(0x4000, uint16_t(-5), 0x2000, 1821, 0x5000, 0x1000);
    p.draw(0);
    bar(want, 219, 185, 0, OPPONENT);
    expect_picture(want, "health below 0");
    EXPECT_EQ(p.m.ds_word(ds::panel_opponent_health), 0);
}

TEST(TandyPanel, TheAlternativeColourGivesWayToTheShortColours) {
    Panel p;
    p.m.set_ds_word(ds::alt_colour_mode, 1);
    Picture want = snapshot(SCREEN);
    p.values(0x4000, 1821, 0x1000, 2023, 0, 0);
    p.draw(1);
    bar(want, 12, 185, 81, ALTERNATIVE);
    bar(want, 219, 185, 9, SHORT);
    bar(want, 12, 190, 20, MIDDLE);
    bar(want, 219, 190, 10, MIDDLE);
    fill_word(want, 4, 164, 132, 4, RAIL);
    fill_word(want, 176, 164, 140, 4, RAIL);
    fill_word(want, 160, 164, 8, 4, GAP);
    expect_picture(want, "the alternative colour");
}

// The markers step at most 8 pixels out and 3 in per call; once the left
// one stands at 118 or less the middle bar last drawn is erased.
TEST(TandyPanel, TheGaugeStepsTowardsTheDistanceWithinItsLimits) {
    Panel p;
    p.values(0, 0, 0, 0, 0, 0);
    p.draw(1);
    Picture want = snapshot(SCREEN);
    struct Step {
        int16_t distance;
        int left, right;
        int gap_x, gap_w;  // the middle bar drawn, or erased when the width is negative
    };
    const Step steps[] = {
        {900, 128, 168, 152, 24},  // wanted 96 and 192
        {900, 120, 176, 144, 40},
        {900, 112, 184, 144, -40},  // at 112 the last bar goes
        {900, 104, 192, 144, -40},
        {900, 96, 192, 144, -40},  // the right one arrived
        {0, 99, 189, 144, -40},    // back in by 3
    };
    for (const Step& s : steps) {
        p.markers.calls.clear();
        p.m.set_ds_word(ds::boxer_distance, uint16_t(s.distance));
        p.draw(0);
        if (s.gap_w > 0) fill_word(want, s.gap_x, 164, s.gap_w, 4, GAP);
        else fill_word(want, s.gap_x, 164, -s.gap_w, 4, 0);
        expect_picture(want, "distance " + std::to_string(s.distance) + " left " + std::to_string(s.left));
        EXPECT_EQ(p.marker_places(), (std::vector<std::pair<int, int>>{{s.left, 160}, {s.right, 160}}));
    }
    save_frame_png("panel_gauge");
    // Nothing moves: nothing is drawn.
    p.markers.calls.clear();
    p.m.set_ds_word(ds::boxer_distance, uint16_t(int16_t((146 - 99) * 18)));
    p.m.set_ds_word(ds::gauge_right, uint16_t(142 + 47));
    p.draw(0);
    EXPECT_EQ(p.markers.count(), 0u);
    expect_picture(want, "no movement");
}

}  // namespace JABWELL_TEST_ID
