// The bout's panel drawing on the Tandy screen through the real renderer:
// the panel band with its edges and rivets (none in the single-colour
// mode), the grid's highlight as two XOR outlines that a second call takes
// away, the joystick calibration's grid and marked cell, and the in-fight
// menu's band drawn again after a panel; each against a per-pixel reference
// through the host's frame builder, with a PNG.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/testing/call_log.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

// A line's colour byte: its high nibble on even columns, its low one on odd.
void line(Picture& p, int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) p.set(x, y, x & 1 ? c & 0x0F : c >> 4);
}

// The screen in mode 9, current for drawing.
struct Screen {
    M m;
    Screen() { prepare_screen(m); }
};

constexpr uint16_t PANEL = 0x1221;       // 1 2 on even rows, 2 1 on odd rows
constexpr uint8_t EDGE = 5, LIGHT = 14;  // palette indices

// The band's colour words, with or without the single-colour mode.
void band_colours(M& m, uint16_t single) {
    m.set_ds_word(ds::colour_panel, PANEL);
    m.set_ds_word(ds::bout_colour_panel_edge, EDGE);
    m.set_ds_word(ds::ui_text_colour, LIGHT);
    m.set_ds_word(ds::alt_colour_mode, single);
}
// The band without rivets: its fill and its top and left edges.
void band(Picture& want) {
    fill_word(want, 0, 160, 320, 40, PANEL);
    line(want, 0, 160, 319, 160, EDGE);
    line(want, 0, 160, 0, 199, EDGE);
}

TEST(TandyBoutBand, FillEdgesAndRivetsUnlessSingleColour) {
    for (uint16_t single : {0, 1}) {
        Screen s;
        band_colours(s.m, single);
        Picture want = snapshot(SCREEN);
        ASSERT_TRUE(s.m.call(Rid::bout_draw_bottom_panel).returned);
        band(want);
        if (single == 0) {
            for (auto [x, y] : {std::pair{3, 163}, {3, 194}, {313, 163}, {313, 194}}) {
                want.set(x, y, LIGHT), want.set(x + 1, y + 1, LIGHT);
                want.set(x + 1, y, EDGE), want.set(x, y + 1, EDGE);
            }
        }
        const std::string what = single ? "the band in one colour" : "the band with its rivets";
        expect_picture(want, what);
        save_frame_png(single ? "bout_band_single_colour" : "bout_band");
    }
}

// Cell 4 (column 1, row 1) framed two pixels wide just outside its 80 x 48
// pixels; the frame is XORed, so the same call again leaves the ground.
TEST(TandyBoutGrid, TheHighlightIsTwoXorOutlinesThatASecondCallTakesAway) {
    Screen s;
    constexpr uint8_t XOR = 0x0B;
    const int16_t xs[3] = {8, 120, 232}, ys[3] = {4, 56, 108};
    for (int i = 0; i < 3; i++) {
        s.m.set_ds_word(uint16_t(ds::bout_grid_x + 2 * i), uint16_t(xs[i]));
        s.m.set_ds_word(uint16_t(ds::bout_grid_y + 2 * i), uint16_t(ys[i]));
    }
    s.m.set_ds_word(ds::bout_colour_grid_frame, uint16_t(XOR * 0x1111));  // a pattern word
    s.m.set_ds_word(ds::bout_grid_mode, 1);
    s.m.set_ds_word(ds::bout_selected_camera, 4);
    const Picture ground = snapshot(SCREEN);
    Picture want = ground;
    auto outline = [&want](int x0, int y0, int x1, int y1) {
        for (int x = x0; x <= x1; x++) {
            want.set(x, y0, uint8_t(want.get(x, y0) ^ XOR));
            want.set(x, y1, uint8_t(want.get(x, y1) ^ XOR));
        }
        for (int y = y0 + 1; y < y1; y++) {
            want.set(x0, y, uint8_t(want.get(x0, y) ^ XOR));
            want.set(x1, y, uint8_t(want.get(x1, y) ^ XOR));
        }
    };
    const int x = xs[1], y = ys[1];
    outline(x - 1, y - 1, x + 80, y + 48);
    outline(x - 2, y - 2, x + 81, y + 49);
    ASSERT_TRUE(s.m.call(Rid::bout_toggle_cell_highlight).returned);
    expect_picture(want, "cell 4 framed");
    save_frame_png("bout_grid_highlight");
    ASSERT_TRUE(s.m.call(Rid::bout_toggle_cell_highlight).returned);
    expect_picture(ground, "the frame taken away");

    // Outside the grid nothing is drawn.
    s.m.set_ds_word(ds::bout_grid_mode, 0);
    ASSERT_TRUE(s.m.call(Rid::bout_toggle_cell_highlight).returned);
    expect_picture(ground, "no grid");
}

// The calibration's grid and the cell the stick points at (right, top),
// as the screen stands when Esc comes; leaving clears the lower part.
TEST(TandyCalibration, GridAndTheMarkedCellThenTheLowerPartCleared) {
    Screen s;
    constexpr uint8_t MARK = 12;
    s.m.set_ds_word(ds::calibration_colour, uint16_t(MARK * 0x1111));
    s.m.set_ds_word(ds::snd_music_on, 0);
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::input_joystick_button1, Rid::mod_joystick1_off,
                   Rid::gfx_set_text_colors_tandy, Rid::mod_draw_text_centred})
        s.m.fake(id);
    s.m.fake(Rid::input_joystick_read).action = [] { cpu_regs.AX = 0; };  // no button
    s.m.fake(Rid::input_joystick1_axis_x).action = [] { cpu_regs.AX = 31; };
    s.m.fake(Rid::input_joystick1_axis_y).action = [] { cpu_regs.AX = uint16_t(-31); };
    Picture at_esc = snapshot(SCREEN);
    int polls = 0;
    s.m.fake(Rid::input_call_poll_hook).action = [&] {
        cpu_regs.AX = ++polls < 3 ? 0 : 27;
        if (cpu_regs.AX == 27) at_esc = snapshot(SCREEN);
    };
    Picture want = snapshot(SCREEN);
    CallResult r = s.m.call(Rid::front_joystick_calibration, {1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 1);
    line(want, 127, 157, 193, 157, MARK * 0x11);
    line(want, 127, 171, 193, 171, MARK * 0x11);
    line(want, 149, 143, 149, 185, MARK * 0x11);
    line(want, 171, 143, 171, 185, MARK * 0x11);
    fill_word(want, 129 + 22 * 2, 145, 19, 11, uint16_t(MARK * 0x1111));
    save_png(at_esc, "calibration_marked");
    EXPECT_EQ(first_difference(at_esc, want), -1) << "the grid and column 2, row 0";
    fill_word(want, 0, 133, 320, 66, 0);
    expect_picture(want, "the lower part cleared");
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The in-fight menu after a panel (the scene panel, choice 5): the band is
// drawn again by the renderer, the menu's picture from the first entry of
// the panels' table, and the menu's screen begun again, the grid's own
// while the grid is on.
TEST(TandyInFightMenu, APanelsEndRebuildsTheBandAndTheMenu) {
    for (uint16_t grid : {0, 1}) {
        Screen s;
        band_colours(s.m, 1);
        s.m.set_ds_word(ds::bout_grid_mode, grid);
        s.m.set_ds_word(ds::bout_menu_picture, 0x0010), s.m.set_ds_word(ds::bout_menu_picture + 2, 0x6000);
        SharedCallLog log;
        for (Rid id : {Rid::ui_end_screen, Rid::bout_panel_scene}) watch(s.m, log, id, "");
        watch(s.m, log, Rid::ui_take_choice, "");
        log.answers["ui_take_choice"] = {5};
        watch(s.m, log, Rid::gfx_draw_bitmap_fast_tandy, "f");
        watch(s.m, log, Rid::ui_begin_screen, "wn");
        watch(s.m, log, Rid::ui_enable_widget, "nn");
        watch(s.m, log, Rid::bout_draw_panel_numbers, "nnn");
        Picture want = snapshot(SCREEN);
        CallResult r = s.m.call(Rid::bout_in_fight_menu);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 5);
        const std::string screen = grid ? "1166" : "10DC";
        const std::vector<std::string> calls = {
            "ui_take_choice()", "ui_end_screen()", "bout_panel_scene()", "gfx_draw_bitmap_fast(6000:0010)",
            "ui_begin_screen(" + screen + ",0)", "ui_enable_widget(4," + std::to_string(grid) + ")",
            "ui_enable_widget(5," + std::to_string(grid) + ")", "ui_enable_widget(6," + std::to_string(grid) + ")",
            "ui_enable_widget(3,1)", "ui_enable_widget(2,0)", "bout_draw_panel_numbers(5,165,1)"};
        EXPECT_EQ(log.lines, calls);
        band(want);
        expect_picture(want, grid ? "the band after a panel, grid on" : "the band after a panel");
    }
    save_frame_png("in_fight_menu_band");
}

}  // namespace JABWELL_TEST_ID
