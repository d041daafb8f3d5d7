// The joystick calibration screen on the CGA screen: the grid and the
// stick's block drawn by the program's own line and fill routines, the old
// block cleared when the stick moves, and the lower part cleared at the end,
// pixel by pixel through the CGA frame builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/cga/tests/cga_screen.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t GRID = 0xAAAA;

void fill(Image& p, int x0, int y0, int w, int h, uint16_t pattern) {
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            const uint8_t b = (y & 1) ? uint8_t(pattern) : uint8_t(pattern >> 8);
            p.set(x, y, (b >> (6 - 2 * (x & 3))) & 3);
        }
}

TEST(CgaCalibration, TheGridAndTheSticksBlockOnTheScreenPixelByPixel) {
    M m;
    CallLog log;
    prepare(m, SCREEN, whole(SCREEN));
    m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
    paint_ground(m, SCREEN);
    m.set_ds_word(Cga::ds::calibration_colour, GRID);
    m.poke(Cga::dgroup, uint16_t(Cga::ds::stick_button_shifts + 2), {0});  // stick 1's buttons in the low byte
    for (Rid id : {Rid::ui_mouse_hide, Rid::ui_mouse_show, Rid::input_joystick_button1, Rid::gfx_set_text_colors,
                   Rid::mod_draw_text_centred, Rid::snd_music_disable, Rid::input_call_poll_hook})
        watch(m, log, id, "");
    WATCH_SHARED(m, log, Rid, input_joystick_x1, "");
    WATCH_SHARED(m, log, Rid, input_joystick_y1, "");
    log.answers["input_joystick_x1"] = {40, uint16_t(-31)};  // columns 2, then 0
    log.answers["input_joystick_y1"] = {0, 100};             // rows 1, then 2
    Image shown = snapshot(m, SCREEN);
    int reads = 0;
    m.fake(Rid::input_joystick_read).action = [&] {
        // Released, two passes without a button, then button 1 held.
        if (++reads == 4) shown = snapshot(m, SCREEN);
        cpu_regs.AX = reads == 4 ? 0x10 : 0;
    };

    Image want = snapshot(m, SCREEN);
    for (int y : {157, 171})
        for (int x = 127; x <= 193; x++) want.set(x, y, 2);
    for (int x : {149, 171})
        for (int y = 143; y <= 185; y++) want.set(x, y, (uint8_t(GRID) >> (6 - 2 * (x & 3))) & 3);
    fill(want, 129 + 22 * 2, 145 + 14 * 1, 19, 11, 0);  // the first block, cleared
    fill(want, 129, 145 + 14 * 2, 19, 11, GRID);       // the block where the stick is
    Image after = want;
    fill(after, 0, 133, 320, 66, 0);

    const CallResult r = m.call(Rid::front_joystick_calibration, {1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);  // accepted with a button
    EXPECT_EQ(first_difference(shown, want), -1);
    save_png(shown, "calibration_grid");
    save_png(want, "calibration_grid_expected");
    expect_picture(m, after, "after the calibration", "calibration_cleared");
}

}  // namespace JABWELL_TEST_ID
