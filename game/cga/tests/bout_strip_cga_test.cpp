// The bout's bottom panel, which the in-fight panels and the round-end and
// camera views panels stand on, drawn by the CGA program's own fill, line
// and pixel routines and checked pixel by pixel through the CGA frame
// builder against a plain model of each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t BAND = 0x5555, EDGE = 0xAAAA, STUD = 0x0003;

// A pattern's pixel at (x, y): the high byte on even rows.
int pattern_pixel(uint16_t pattern, int x, int y) {
    const uint8_t b = (y & 1) ? uint8_t(pattern) : uint8_t(pattern >> 8);
    return (b >> (6 - 2 * (x & 3))) & 3;
}
// A line's pixel: its colour byte as the pattern of the pixel's byte.
int line_pixel(uint16_t colour, int x) { return (uint8_t(colour) >> (6 - 2 * (x & 3))) & 3; }
// The pixel routine: the byte's other pixels kept, the colour's low byte
// shifted into place and ORed in unmasked.
void put_pixel(Image& p, int x, int y, uint16_t colour) {
    uint8_t& b = p.bytes.at(uint16_t(p.s.row(y) + (x >> 2)));
    const int shift = 6 - 2 * (x & 3);
    b = uint8_t((b & ~(3 << shift)) | uint8_t(uint8_t(colour) << shift));
}

TEST(CgaBoutStrip, TheBottomPanelOnTheScreenPixelByPixel) {
    for (const uint16_t alternative : {0, 1}) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
        paint_ground(m, SCREEN);
        m.set_ds_word(Cga::ds::colour_panel, BAND);
        m.set_ds_word(Cga::ds::bout_colour_panel_edge, EDGE);
        m.set_ds_word(Cga::ds::ui_text_colour, STUD);
        m.set_ds_word(Cga::ds::alt_colour_mode, alternative);

        Image want = snapshot(m, SCREEN);
        for (int y = 160; y < 200; y++)
            for (int x = 0; x < 320; x++) want.set(x, y, pattern_pixel(BAND, x, y));
        for (int x = 0; x < 320; x++) want.set(x, 160, line_pixel(EDGE, x));
        for (int y = 160; y < 200; y++) want.set(0, y, line_pixel(EDGE, 0));
        if (alternative == 0)
            for (auto [x, y] : {std::pair{3, 163}, {3, 194}, {313, 163}, {313, 194}}) {
                put_pixel(want, x, y, STUD), put_pixel(want, x + 1, y + 1, STUD);
                put_pixel(want, x + 1, y, EDGE), put_pixel(want, x, y + 1, EDGE);
            }

        ASSERT_TRUE(m.call(Rid::bout_draw_bottom_panel).returned);
        const std::string name = alternative ? "bout_bottom_panel_plain" : "bout_bottom_panel";
        expect_picture(m, want, name, name);
        save_png(want, name + "_expected");
    }
}

}  // namespace JABWELL_TEST_ID
