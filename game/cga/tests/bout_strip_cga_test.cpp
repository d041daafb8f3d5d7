// The bout's bottom panel, which the in-fight panels and the round-end and
// camera views panels stand on, drawn by the CGA program's own fill, line
// and pixel routines and checked pixel by pixel through the CGA frame
// builder against a plain model of each step; the camera views panel
// standing on it with its picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/cga/tests/bout_panel_model.h"
#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

// The screen with the panel's colours; `plain` the alternative drawing.
void prepare_panel(M& m, bool plain) {
    prepare(m, SCREEN, whole(SCREEN));
    paint_ground(m, SCREEN);
    set_panel_colours(m, plain);
}

TEST(CgaBoutStrip, TheBottomPanelOnTheScreenPixelByPixel) {
    for (const uint16_t alternative : {0, 1}) {
        M m;
        prepare_panel(m, alternative != 0);
        Image want = snapshot(m, SCREEN);
        model_bottom_panel(want, alternative != 0);

        ASSERT_TRUE(m.call(Rid::bout_draw_bottom_panel).returned);
        const std::string name = alternative ? "bout_bottom_panel_plain" : "bout_bottom_panel";
        expect_picture(m, want, name, name);
        save_png(want, name + "_expected");
    }
}

// The camera views panel: the bottom panel, then its picture at the
// picture's own place over it, byte for byte (the numbers and the widgets
// are the toolkit's, faked here); Esc closes it in its first pass.
TEST(CgaBoutStrip, TheCameraViewsPanelStandsOnTheBottomPanel) {
    constexpr uint16_t PICTURE_SEG = 0x6000, PICTURE = 0x0040;  // the test's picture
    constexpr int W = 18, H = 30, X = 84, Y = 166;              // bytes a row, rows, place
    auto picture_byte = [](int i, int j) { return uint8_t(i * 13 + j * 7 + (j >> 2) + 0x35); };
    M m;
    prepare_panel(m, false);
    const uint16_t header[8] = {W, H, 0, 0, X, Y, 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(PICTURE_SEG, uint16_t(PICTURE + 2 * i), header[i]);
    for (int j = 0; j < H; j++)
        for (int i = 0; i < W; i++) m.poke(PICTURE_SEG, uint16_t(PICTURE + 16 + j * W + i), {picture_byte(i, j)});
    m.set_ds_dword(Cga::ds::bout_views_picture, uint32_t(PICTURE_SEG) << 16 | PICTURE);
    for (Rid id : {Rid::ui_begin_screen, Rid::bout_draw_panel_numbers, Rid::bout_camera_keys, Rid::ui_event_loop,
                   Rid::bout_fight_frame, Rid::show_expire_message_line, Rid::ui_end_screen})
        m.fake(id);
    m.fake(Rid::input_key_down).action = [] { cpu_regs.AX = 1; };

    Image want = snapshot(m, SCREEN);
    model_bottom_panel(want, false);
    for (int j = 0; j < H; j++)
        for (int k = 0; k < 4 * W; k++) want.set(X + k, Y + j, (picture_byte(k / 4, j) >> (6 - 2 * (k & 3))) & 3);
    ASSERT_TRUE(m.call(Rid::bout_panel_camera_views).returned);
    expect_picture(m, want, "the camera views panel", "bout_camera_views_panel");
}

}  // namespace JABWELL_TEST_ID
