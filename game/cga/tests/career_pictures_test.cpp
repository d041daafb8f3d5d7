// The boxer screens' drawing on the CGA renderer, pixel by pixel against a
// plain picture and through the CGA frame builder: the selection screen's
// statistics bars of both sides and its no-boxer area, the training
// screen's gain bars after the attribute bars, the ranking screen's
// highlighted row and the edit screen's preview area and panel bars. The
// texts are the callees' own (faked here); the bars and areas are the
// renderer's fills.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;
using d = Cga::ds;

// Colour words: four pixels of one value each.
constexpr uint16_t BAR_WORD = 0xAAAA, GAIN_WORD = 0x5555, BAND_WORD = 0xFFFF;
constexpr int BAR = 2, GAIN = 1, BAND = 3;
constexpr uint16_t PROFILE = 136;

void fill(Image& p, int x, int y, int w, int h, int colour) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) p.set(i, j, colour);
}

// The attribute bars of a panel: rows from the bytes +32, +30, +31, +33,
// half the value long from x0 + 26, the field cleared to x0 + 154.
void bars(Image& p, int x0, const uint8_t (&a)[4]) {
    for (int row = 0; row < 4; row++) {
        const int y = 166 + 8 * row, half = a[row] / 2;
        fill(p, x0 + 26, y, half, 5, BAR);
        fill(p, x0 + 26 + half, y, 128 - half, 5, 0);
    }
}

struct Screen {
    M m;
    Screen() {
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        m.set_ds_word(d::ui_caret_colour, BAR_WORD);
        m.set_ds_word(d::gain_bar_colour, GAIN_WORD);
        m.set_ds_word(d::opponent_highlight_colour, BAND_WORD);
    }
    // Rows 0 to 3 of the side's bars.
    void attributes(uint16_t side, const uint8_t (&a)[4]) {
        const uint16_t rows[4] = {32, 30, 31, 33};
        for (int r = 0; r < 4; r++) m.poke(Cga::dgroup, uint16_t(d::side_profile + PROFILE * side + rows[r]), {a[r]});
    }
    void fake_all(std::initializer_list<Rid> ids) {
        for (Rid id : ids) m.fake(id);
    }
};

TEST(CgaCareerPictures, SelectionScreenBarsOfBothSides) {
    Screen s;
    const uint8_t left[4] = {0, 1, 255, 128}, right[4] = {60, 200, 17, 254};
    s.attributes(0, left);
    s.attributes(1, right);
    Image want = snapshot(s.m, SCREEN);
    bars(want, 0, left);
    bars(want, 160, right);
    ASSERT_TRUE(s.m.call(Rid::career_draw_boxer_panel, {0, 1}).returned);
    ASSERT_TRUE(s.m.call(Rid::career_draw_boxer_panel, {1, 1}).returned);
    expect_picture(s.m, want, "the two panels' bars", "career_selection_bars");
}

// With one career entry the selection screen has no boxer to show: the
// left panel's area is cleared for the text.
TEST(CgaCareerPictures, SelectionScreenNoBoxerArea) {
    Screen s;
    s.fake_all({Rid::gfx_set_text_colors, Rid::gfx_draw_text_alt});
    s.m.set_ds_word(d::career_buffer, 0), s.m.set_ds_word(d::career_buffer + 2, 0x6000);
    s.m.poke(0x6000, 0, {1, 0});
    Image want = snapshot(s.m, SCREEN);
    fill(want, 3, 140, 153, 56, 0);
    ASSERT_TRUE(s.m.call(Rid::career_show_boxer_right, {0, 1}).returned);
    expect_picture(s.m, want, "the no-boxer area", "career_no_boxer");
}

// The gain bars continue the attribute bars: G = weight x (255 - a) >> 10,
// G / 2 pixels from 26 + a / 2, the rest cleared to 154 - G.
TEST(CgaCareerPictures, TrainingScreenGainBars) {
    Screen s;
    const uint8_t a[4] = {60, 200, 0, 255}, w[4] = {85, 254, 255, 85};
    s.attributes(0, a);
    s.m.poke(Cga::dgroup, d::attribute_amounts, {w[0], w[1], w[2], w[3]});
    Image want = snapshot(s.m, SCREEN);
    bars(want, 0, a);
    for (int row = 0; row < 4; row++) {
        const int y = 166 + 8 * row, x = a[row] / 2, g = (w[row] * (255 - a[row])) >> 10;
        fill(want, x + 26, y, g / 2, 5, GAIN);
        fill(want, x + 26 + g / 2, y, 128 - (g + x) - g / 2, 5, 0);
    }
    ASSERT_TRUE(s.m.call(Rid::career_draw_boxer_panel, {0, 1}).returned);
    ASSERT_TRUE(s.m.call(Rid::career_draw_bar_pair).returned);
    for (int row = 0; row < 4; row++)
        EXPECT_EQ(s.m.byte(Cga::dgroup, uint16_t(d::attribute_gains + row)), (w[row] * (255 - a[row])) >> 10) << row;
    expect_picture(s.m, want, "attribute and gain bars", "career_training_bars");
}

// The highlighted ranking row: a band x 1 to 213 over y - 1 to y + 7.
TEST(CgaCareerPictures, RankingScreenHighlightedRow) {
    for (int16_t row : {0, 6}) {
        Screen s;
        s.fake_all({Rid::gfx_set_text_colors, Rid::rtl_itoa, Rid::rtl_strcat, Rid::gfx_draw_text, Rid::rtl_ltoa,
                    Rid::ui_draw_text_right_aligned});
        Image want = snapshot(s.m, SCREEN);
        const int y = 65 + 10 * row;
        fill(want, 1, y - 1, 213, 9, BAND);
        ASSERT_TRUE(s.m.call(Rid::career_draw_totals_panel, {row, 1, 1, 0}).returned);
        ASSERT_TRUE(s.m.call(Rid::career_draw_totals_panel, {int16_t(row == 0 ? 1 : 5), 0, 1, 0}).returned);
        expect_picture(s.m, want, "row " + std::to_string(row), row == 0 ? "career_ranking_row" : "");
        EXPECT_EQ(s.m.ds_dword(d::career_purse), row == 0 ? 1000000u : uint32_t((44 * 44) * 999000u / 2500u + 1000u));
    }
}

// The edit screen opens with its preview area in colour 0 and the new
// boxer's bars (attributes 60); Esc at once leaves it.
TEST(CgaCareerPictures, EditScreenPreviewAreaAndBars) {
    Screen s;
    s.fake_all({Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::surf_select_back_buffer, Rid::surf_free_back_buffer,
                Rid::front_load_picture, Rid::front_free_picture_slot, Rid::front_release_picture_slot,
                Rid::gfx_draw_rle_bitmap_clipped, Rid::mod_flip_shape_horizontal, Rid::gfx_draw_bitmap,
                Rid::gfx_set_text_colors, Rid::gfx_draw_text_alt, Rid::scene_set_scale, Rid::scene_set_object_params,
                Rid::scene_set_object_model, Rid::show_reveal_screen, Rid::ui_begin_screen, Rid::ui_end_screen,
                Rid::ui_set_widget_data_word8, Rid::ui_set_widget_min, Rid::ui_set_widget_max, Rid::ui_press_widget,
                Rid::ui_draw_text_in_field, Rid::rtl_itoa, Rid::rtl_strcat, Rid::career_format_weight,
                Rid::career_scan_table, Rid::draw3d_screen_frame, Rid::ui_event_loop, Rid::ui_draw_edit_field,
                Rid::ui_get_widget_value, Rid::ui_take_choice, Rid::career_set_fight_factors});
    s.m.fake(Rid::input_key_down).action = [] { cpu_regs.AX = 1; };
    Image want = snapshot(s.m, SCREEN);
    fill(want, 7, 6, 90, 124, 0);
    const uint8_t a[4] = {60, 60, 60, 60};
    bars(want, 0, a);
    CallResult r = s.m.call(Rid::career_edit_boxer_screen);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    expect_picture(s.m, want, "the edit screen", "career_edit_screen");
}

}  // namespace JABWELL_TEST_ID
