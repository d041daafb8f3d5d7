// The bout's lower panel, view rectangle and the joystick calibration's
// grid drawn by the EGA renderer onto the planar screen: each picture read
// back through the machine's frame builder and the test's own card and
// compared pixel by pixel with a plain reference; a PNG of each goes to the
// build folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/common/geometry/draw_context.h"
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

// The camera chooser over the view: the left half drawn at its header's
// place, mirrored in place and drawn again from x 160, the two outlines
// around the chosen camera's tile combined by exclusive-or, all in the back
// buffer (page 1 here) and copied to the screen (page 0) in one piece.
TEST(EgaBoutPanels, ChooserIsThePictureAndItsMirrorWithTheMarkedTile) {
    constexpr uint16_t PIC_SEG = 0x6000, PIC_OFF = 0x0010, WB = 20, PH = 150;  // 160 x 150 pixels
    constexpr uint8_t XOR = 0x0B;
    constexpr int16_t GX[3] = {8, 118, 228}, GY[3] = {6, 56, 106};
    Bench b;
    put_blit_tables(b);
    put_mirror_table(b.m);
    for (uint16_t i = 0; i < 3; i++) {
        b.m.set_ds_word(uint16_t(Ega::ds::bout_grid_x + 2 * i), uint16_t(GX[i]));
        b.m.set_ds_word(uint16_t(Ega::ds::bout_grid_y + 2 * i), uint16_t(GY[i]));
    }
    b.m.set_ds_word(Ega::ds::bout_colour_grid_frame, XOR);
    b.m.set_ds_word(Ega::ds::bout_selected_camera, 5), b.m.set_ds_word(Ega::ds::current_camera, 5);
    b.paint_ground(0);
    b.paint_ground(PAGE_1);

    // The picture's colours, one plane of bytes each; loading picture 5 writes it.
    auto colour = [](int x, int y) { return uint8_t((x * 5 + y * 3 + (x * y >> 5)) & 15); };
    b.m.fake(Rid::front_load_picture).action = [&] {
        const uint16_t header[6] = {WB, PH, 0, 0, 0, 0};
        for (int i = 0; i < 6; i++) b.m.poke_word(PIC_SEG, uint16_t(PIC_OFF + 2 * i), header[i]);
        b.m.poke(PIC_SEG, uint16_t(PIC_OFF + 12), {0x01, 0x02, 0x04, 0x08});
        for (int p = 0; p < 4; p++)
            for (int y = 0; y < PH; y++)
                for (int col = 0; col < WB; col++) {
                    uint8_t v = 0;
                    for (int k = 0; k < 8; k++) v = uint8_t(v | ((colour(col * 8 + k, y) >> p) & 1) << (7 - k));
                    b.m.poke(PIC_SEG, uint16_t(PIC_OFF + 16 + (p * PH + y) * WB + col), {v});
                }
        b.m.set_ds_dword(Ega::ds::bout_grid_frame_picture, uint32_t(PIC_SEG) << 16 | PIC_OFF);
    };
    for (Rid id : {Rid::surf_free_view_buffer, Rid::surf_free_back_buffer, Rid::draw3d_set_view_layout,
                   Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::front_free_picture_slot, Rid::surf_create_back_buffer})
        b.m.fake(id);
    // A page's context made current as the program's selection copies it.
    auto select = [&b](int n) {
        for (uint16_t i = 0; i < draw_ctx::WORDS; i++)
            b.m.poke_word(b.cs, uint16_t(Ega::cs::ctx_current + 2 * i), b.m.word(b.cs, uint16_t(b.page_context(n) + 2 * i)));
    };
    b.m.fake(Rid::surf_select_back_buffer).action = [&select] { select(1); };
    b.m.fake(Rid::surf_select_screen).action = [&select] { select(0); };
    Fake& copy = b.m.fake(Rid::surf_copy_back_buffer_rects);
    copy.action = [&b, &copy] {
        const auto& a = copy.calls.back().args;
        const Picture back = b.frame(PAGE_1);
        Picture shown = b.frame(0);
        for (int y = int16_t(a[2]); y < int16_t(a[3]); y++)
            for (int x = int16_t(a[0]); x < int16_t(a[1]); x++) shown.at(x, y) = back.at(x, y);
        b.paint(0, shown);
    };
    ASSERT_TRUE(b.m.call(Rid::bout_toggle_grid).returned);
    EXPECT_EQ(copy.count(), 1u);

    Picture want = ground_picture();
    for (int y = 0; y < PH; y++)
        for (int x = 0; x < 8 * WB; x++) {
            want.at(x, y) = colour(x, y);
            want.at(160 + x, y) = colour(8 * WB - 1 - x, y);
        }
    const int cx = GX[5 % 3], cy = GY[5 / 3];
    for (int d = 1; d <= 2; d++) {  // outlines from (cx - d, cy - d) to (cx + 79 + d, cy + 47 + d)
        const int x0 = cx - d, x1 = cx + 79 + d, y0 = cy - d, y1 = cy + 47 + d;
        auto flip = [&want](int x, int y) { want.at(x, y) = uint8_t(want.at(x, y) ^ XOR); };
        for (int x = x0; x <= x1; x++) flip(x, y0), flip(x, y1);
        for (int y = y0 + 1; y < y1; y++) flip(x0, y), flip(x1, y);
    }
    b.expect_page(0, want, "bout_chooser");
}

}  // namespace JABWELL_TEST_ID
