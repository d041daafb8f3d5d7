// The statistics panel on the CGA screen, printed by the real outlined and
// centred printing, text width and the CGA program's transparent text with
// a fixed font made here (every code its own 8 x 5 glyph, advance 6),
// against a reference that draws each text in colour 0 at the eight
// neighbours of (x + 1, y + 1) and then in its colour there, checked
// through the CGA frame builder; and the round-end panel made of it and
// the bottom panel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/cga/tests/bout_panel_model.h"
#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using d = Cga::ds;

constexpr uint16_t FONT = 0x7000;                            // the text state's segment
constexpr uint16_t HEADING_TEXTS = 0x3000, ROW_TEXTS = 0x3100;  // the texts' places
const char* const HEADINGS[2] = {"H0", "H1"};
const char* const LABELS[7] = {"L0", "L1", "L2", "L3", "L4", "L5", "L6"};
// Colour words index the text's four patterns, uniform here: colour n is pixel value n.
constexpr int C_TEXT = 3, C_PLAYER = 1, C_OPPONENT = 2, C_HEADING = 1;
constexpr int ADVANCE = 6, ROWS = 5;

uint8_t glyph_row(int code, int r) { return uint8_t((code * 29 + r * 53) | 0x81); }

// Thrown and landed this round, this fight, knockdowns suffered this round.
void stats(M& m, uint16_t base, int16_t tr, int16_t lr, int16_t tf, int16_t lf, int16_t kd) {
    const int16_t words[6] = {tr, lr, 0, tf, lf, kd};
    for (int i = 0; i < 6; i++)
        if (i != 2) m.set_ds_word(uint16_t(base + 2 * i), uint16_t(words[i]));
}

// The panel's texts, numbers, font and colours written, the pause, mouse
// and view callees faked; returns the screen with the panel as it should
// be printed.
Image prepare_stats(M& m) {
    prepare(m, SCREEN, whole(SCREEN));
    paint_ground(m, SCREEN);
    m.set_ds_word(d::text_state_seg, FONT);
    m.set_ds_word(d::ui_text_colour, C_TEXT);
    m.set_ds_word(d::bout_colour_player, C_PLAYER);
    m.set_ds_word(d::bout_colour_opponent, C_OPPONENT);
    m.set_ds_word(d::bout_colour_heading, C_HEADING);
    m.set_ds_word(d::bout_view_inset_y, 6);
    m.set_ds_word(d::round_counter, 3), m.set_ds_word(d::rounds_per_bout, 12);
    m.poke_text(Cga::dgroup, d::bout_stats_title_a, "Round ");
    m.poke_text(Cga::dgroup, d::bout_stats_title_b, " of ");
    m.poke_text(Cga::dgroup, d::side_profile, "Ann");
    m.poke_text(Cga::dgroup, d::side_profile + 136, "Bo");
    for (uint16_t h = 0; h < 2; h++) {
        m.set_ds_word(uint16_t(d::bout_stats_heading_texts + 2 * h), uint16_t(HEADING_TEXTS + 8 * h));
        m.poke_text(Cga::dgroup, uint16_t(HEADING_TEXTS + 8 * h), HEADINGS[h]);
    }
    for (uint16_t i = 0; i < 7; i++) {
        m.set_ds_word(uint16_t(d::bout_stats_row_texts + 2 * i), uint16_t(ROW_TEXTS + 8 * i));
        m.poke_text(Cga::dgroup, uint16_t(ROW_TEXTS + 8 * i), LABELS[i]);
    }
    stats(m, d::player_stats, 40, 30, 120, 61, 1);
    stats(m, d::opponent_stats, 7, 2, 9, 3, 0);
    // The text state: colours, margin, cursor, 1 byte a row, 5 rows, advance 6, fixed width.
    const uint16_t state[11] = {0, 0, 0, 0, 0, 0, 1, ROWS, ADVANCE, 8, 0x0100};
    for (uint16_t i = 0; i < 11; i++) m.poke_word(FONT, uint16_t(2 * i), state[i]);
    uint16_t at = 0x300;
    m.poke_word(FONT, 22, 0);
    for (int c = 1; c < 256; c++) {
        m.poke_word(FONT, uint16_t(22 + 2 * c), at);
        for (int r = 0; r < ROWS; r++) m.poke(FONT, at++, {glyph_row(c, r)});
    }
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::fight_pause_off, Rid::fight_pause_on,
                   Rid::bout_draw_view_border, Rid::surf_set_redraw_flags, Rid::draw3d_screen_frame,
                   Rid::bout_frame_view_a})
        m.fake(id);
    m.fake(Rid::ui_fire_pressed).action = [] { ADD_FAILURE() << "no wait"; };

    Image want = snapshot(m, SCREEN);
    auto text = [&want](const std::string& t, int x, int y, int ink) {
        for (size_t i = 0; i < t.size(); i++)
            for (int r = 0; r < ROWS; r++)
                for (int b = 0; b < 8; b++)
                    if (glyph_row((unsigned char)t[i], r) & (0x80 >> b)) want.set(x + int(i) * ADVANCE + b, y + r, ink);
    };
    auto outlined = [&text](const std::string& t, int x, int y, int ink) {
        const int around[8][2] = {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {0, 2}, {2, 2}};
        for (const auto& a : around) text(t, x + a[0], y + a[1], 0);
        text(t, x + 1, y + 1, ink);
    };
    const std::string title = "Round 3 of 12";
    outlined(title, (320 - ADVANCE * int(title.size())) / 2, 16, C_TEXT);
    outlined("Ann", 18, 26, C_PLAYER);
    outlined("Bo", 194, 26, C_OPPONENT);
    for (int h = 0; h < 2; h++)
        for (int x : {18, 194}) outlined(HEADINGS[h], x, h == 0 ? 40 : 100, C_HEADING);
    for (int i = 0; i < 7; i++)
        for (int x : {18, 194}) outlined(LABELS[i], x, 6 + 40 + 10 * i + (i > 3 ? 20 : 0), C_TEXT);
    const struct {
        const char* text;
        int x, y;
    } numbers[] = {{"40", 95, 46},  {"7", 271, 46},  {"30", 92, 56},  {"2", 268, 56},   {"75", 100, 66},
                   {"28", 276, 66}, {"0", 74, 76},   {"1", 250, 76},  {"120", 82, 106}, {"9", 258, 106},
                   {"61", 79, 116}, {"3", 255, 116}, {"50", 100, 126}, {"33", 276, 126}};
    for (const auto& n : numbers) outlined(n.text, n.x, n.y, C_TEXT);
    return want;
}

TEST(CgaBoutStats, ThePanelOnTheScreenPixelByPixel) {
    M m;
    const Image want = prepare_stats(m);
    ASSERT_TRUE(m.call(Rid::bout_statistics_panel, {uint16_t(0)}).returned);
    expect_picture(m, want, "the statistics panel", "bout_statistics_panel");
    save_png(want, "bout_statistics_panel_expected");
}

// The round-end panel: the statistics without the wait, then the bottom
// panel under them (its studs in the text colour); the widgets are the
// toolkit's, faked here. Esc in an ordinary bout closes it with FFFFh.
TEST(CgaBoutStats, TheRoundEndPanelIsTheStatisticsOverTheBottomPanel) {
    M m;
    Image want = prepare_stats(m);
    set_panel_colours(m, false);
    model_bottom_panel(want, false);
    for (Rid id : {Rid::ui_begin_screen, Rid::timer_set_deadline, Rid::bout_camera_keys, Rid::ui_event_loop,
                   Rid::ui_take_choice, Rid::ui_end_screen})
        m.fake(id);
    m.fake(Rid::input_key_down).action = [] { cpu_regs.AX = 1; };
    m.set_ds_word(d::session_state, 0);
    const CallResult r = m.call(Rid::bout_final_panel);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0xFFFF);
    expect_picture(m, want, "the round-end panel", "bout_round_end_panel");
}

}  // namespace JABWELL_TEST_ID
