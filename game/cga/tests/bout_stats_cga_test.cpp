// The statistics panel on the CGA screen, printed by the real outlined and
// centred printing, text width and the CGA program's transparent text with
// the reference's fixed font, against the reference's picture, checked
// through the CGA frame builder; and the round-end panel made of it and
// the bottom panel.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/cga/tests/bout_panel_model.h"
#include "game/cga/tests/cga_screen.h"
#include "game/common/bouts/tests/bout_stats_reference.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using d = Cga::ds;

constexpr uint16_t FONT = 0x7000;                            // the text state's segment
constexpr uint16_t HEADING_TEXTS = 0x3000, ROW_TEXTS = 0x3100;  // the texts' places
using bout_stats_reference::ADVANCE, bout_stats_reference::ROWS, bout_stats_reference::glyph_row;
using bout_stats_reference::HEADINGS, bout_stats_reference::LABELS;
// Colour words index the text's four patterns, uniform here: colour n is pixel value n.
constexpr int C_TEXT = 3, C_PLAYER = 1, C_OPPONENT = 2, C_HEADING = 1;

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
    bout_stats_reference::draw([&want](int x, int y, int ink) { want.set(x, y, ink); }, C_TEXT, C_PLAYER, C_OPPONENT,
                               C_HEADING);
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
