// The bout's lower panel, view rectangle and the joystick calibration's
// grid drawn by the EGA renderer onto the planar screen: each picture read
// back through the machine's frame builder and the test's own card and
// compared pixel by pixel with a plain reference; a PNG of each goes to the
// build folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint8_t PANEL = 6, EDGE = 9, ACCENT = 14, MARK = 12;  // the colour words' values

// The ground with the clip window the whole screen, the panel colours set.
void set_up(Bench& b) {
    b.paint_ground(0);
    ASSERT_TRUE(b.m.call(Rid::front_clip_full_screen).returned);
    b.m.set_ds_word(Ega::ds::colour_panel, PANEL);
    b.m.set_ds_word(Ega::ds::bout_colour_panel_edge, EDGE);
    b.m.set_ds_word(Ega::ds::ui_text_colour, ACCENT);
    b.m.outs.clear();
}

Picture ground_picture() {
    Picture p;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) p.at(x, y) = ground(x, y);
    return p;
}

// The lower panel: rows 160 to 199 in the panel colour, its top and left
// edges, and a stud in each corner unless the plain drawing is on.
TEST(EgaBoutPanels, LowerPanelWithItsStudsUnlessPlain) {
    for (uint16_t plain : {0, 1}) {
        SCOPED_TRACE(plain);
        Bench b;
        set_up(b);
        b.m.set_ds_word(Ega::ds::alt_colour_mode, plain);
        ASSERT_TRUE(b.m.call(Rid::bout_draw_bottom_panel).returned);

        Picture want = ground_picture();
        for (int y = 160; y < 200; y++)
            for (int x = 0; x < W; x++) want.at(x, y) = (y == 160 || x == 0) ? EDGE : PANEL;
        if (plain == 0)
            for (const auto& s : {std::pair{3, 163}, {3, 194}, {313, 163}, {313, 194}}) {
                want.at(s.first, s.second) = want.at(s.first + 1, s.second + 1) = ACCENT;
                want.at(s.first + 1, s.second) = want.at(s.first, s.second + 1) = EDGE;
            }
        b.expect_page(0, want, plain ? "bout_lower_panel_plain" : "bout_lower_panel");
        b.expect_baseline("the lower panel");
    }
}

// The view rectangle of each frame blanked in colour 0: 320 less twice the
// inset wide, 159 less twice the inset high; nothing while it is covered.
TEST(EgaBoutPanels, ViewRectangleBlanksUnlessCovered) {
    struct Case {
        uint16_t inset_x, inset_y, covered;
        const char* name;
    };
    for (const Case& c : {Case{0, 0, 0, "bout_view_blank_full"}, Case{24, 15, 0, "bout_view_blank_inset"},
                          Case{24, 15, 1, "bout_view_blank_covered"}}) {
        SCOPED_TRACE(c.name);
        Bench b;
        set_up(b);
        b.m.set_ds_word(Ega::ds::bout_view_inset_x, c.inset_x);
        b.m.set_ds_word(Ega::ds::bout_view_inset_y, c.inset_y);
        b.m.set_ds_word(Ega::ds::bout_grid_mode, c.covered);
        ASSERT_TRUE(b.m.call(Rid::bout_clear_view_area).returned);

        Picture want = ground_picture();
        if (!c.covered)
            for (int y = c.inset_y; y < 159 - c.inset_y; y++)
                for (int x = c.inset_x; x < W - c.inset_x; x++) want.at(x, y) = 0;
        b.expect_page(0, want, c.name);
    }
}

// The calibration's grid and the marker of the centre cell as they stand
// when the stick's button is pressed, and rows 133 to 198 cleared after.
TEST(EgaBoutPanels, CalibrationGridAndMarkerThenTheClearedBand) {
    Bench b;
    set_up(b);
    b.m.set_ds_word(Ega::ds::calibration_colour, MARK);
    b.m.poke(Ega::dgroup, Ega::ds::snd_music_on, {0});
    b.m.set_ds_word(uint16_t(Ega::ds::stick_button_shifts + 2), 0);  // stick 1: the buttons at bits 4 and 5
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::input_joystick_button1, Rid::gfx_set_text_colors_ega,
                   Rid::mod_draw_text_centred, Rid::input_call_poll_hook, Rid::input_joystick_x1,
                   Rid::input_joystick_y1})
        b.m.fake(id);
    // Buttons up, one pass at the centre, then the button while the grid shows.
    int reads = 0;
    Picture shown;
    b.m.fake(Rid::input_joystick_read).action = [&] {
        ++reads;
        cpu_regs.AX = 0;
        if (reads == 3) {
            shown = b.frame(0);
            cpu_regs.AX = 0x10;
        }
    };
    CallResult r = b.m.call(Rid::front_joystick_calibration, {uint16_t(1)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0) << "confirmed with the button";
    EXPECT_EQ(reads, 4);

    Picture want = ground_picture();
    for (int x = 127; x <= 193; x++) want.at(x, 157) = want.at(x, 171) = MARK;
    for (int y = 143; y <= 185; y++) want.at(149, y) = want.at(171, y) = MARK;
    for (int y = 159; y < 159 + 11; y++)
        for (int x = 151; x < 151 + 19; x++) want.at(x, y) = MARK;
    save_png(shown, "calibration_grid");
    EXPECT_EQ(difference(shown, want), "") << "the grid with the centre's marker";

    Picture after = ground_picture();
    for (int y = 133; y < 199; y++)
        for (int x = 0; x < W; x++) after.at(x, y) = 0;
    b.expect_page(0, after, "calibration_cleared");
}

}  // namespace JABWELL_TEST_ID
