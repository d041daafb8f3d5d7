// The small modules' frames on the CGA screen, drawn through the program's
// own clipped fill and XOR, against a per-pixel model and the CGA frame
// builder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

// The pixel a colour word gives at (x, y): the high byte on even rows.
int colour_pixel(uint16_t colour, int x, int y) {
    const uint8_t b = (y & 1) ? uint8_t(colour) : uint8_t(colour >> 8);
    return (b >> (6 - 2 * (x & 3))) & 3;
}

struct Frame {
    int16_t x1, y1, x2, y2;
};

// A bar of the outline, cut to the screen; XOR bars invert.
void bar(Image& p, int x, int y, int w, int h, uint16_t colour, bool is_xor) {
    for (int yy = y; yy < y + h; yy++)
        for (int xx = x; xx < x + w; xx++) {
            if (!p.inside(xx, yy)) continue;
            const int v = colour_pixel(colour, xx, yy);
            p.set(xx, yy, is_xor ? p.get(xx, yy) ^ v : v);
        }
}

// The outline as the frame routines build it: top and bottom bars when the
// width is positive, then the two sides (rows y1 to y2 - 1 filled; y1 + 1 to
// y2 - 1 by XOR).
void model_frame(Image& p, Frame f, uint16_t colour, bool is_xor) {
    const int w = f.x2 - f.x1 + 1, h = is_xor ? f.y2 - f.y1 - 1 : f.y2 - f.y1;
    const int side_y = is_xor ? f.y1 + 1 : f.y1;
    if (w > 0) {
        bar(p, f.x1, f.y1, w, 1, colour, is_xor);
        bar(p, f.x1, f.y2, w, 1, colour, is_xor);
    }
    if (h > 0) {
        bar(p, f.x1, side_y, 1, h, colour, is_xor);
        bar(p, f.x2, side_y, 1, h, colour, is_xor);
    }
}

std::string describe(Frame f) {
    return std::to_string(f.x1) + "," + std::to_string(f.y1) + "-" + std::to_string(f.x2) + "," + std::to_string(f.y2);
}

// Corners at every pixel phase, a one-pixel frame, a frame with no width
// (sides only), one row tall, and one running off the screen's right and
// bottom edges.
constexpr Frame FRAMES[] = {{68, 89, 251, 115}, {5, 6, 14, 17}, {10, 20, 10, 20}, {10, 20, 9, 40},
                            {7, 30, 30, 31},    {9, 40, 30, 40}, {300, 180, 330, 210}};

TEST(CgaModules, OpaqueFramesMatchTheModel) {
    for (uint16_t colour : {uint16_t(0xAAAA), uint16_t(0x1BE4)})
        for (const Frame& f : FRAMES) {
            M m;
            prepare(m, SCREEN, whole(SCREEN));
            paint_ground(m, SCREEN);
            Image want = snapshot(m, SCREEN);
            model_frame(want, f, colour, false);
            ASSERT_TRUE(m.call(Rid::mod_draw_frame, {f.x1, f.y1, f.x2, f.y2, colour}).returned) << describe(f);
            const bool png = colour == 0xAAAA && f.x1 == 68;
            expect_picture(m, want, "frame " + describe(f), png ? "module_frame" : "");
        }
}

TEST(CgaModules, XorFramesMatchTheModelAndTwiceRestore) {
    for (const Frame& f : FRAMES) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        const Image ground = snapshot(m, SCREEN);
        Image want = ground;
        model_frame(want, f, 0xFFFF, true);
        ASSERT_TRUE(m.call(Rid::mod_draw_frame2, {f.x1, f.y1, f.x2, f.y2, 0xFFFF}).returned) << describe(f);
        expect_picture(m, want, "xor frame " + describe(f), f.x1 == 68 ? "module_xor_frame" : "");
        ASSERT_TRUE(m.call(Rid::mod_draw_frame2, {f.x1, f.y1, f.x2, f.y2, 0xFFFF}).returned) << describe(f);
        expect_picture(m, ground, "xor frame twice " + describe(f));
    }
}

// The ellipse's corners with the rounded Q14 product answered as its Part
// gives it: the Part's worked case, centre (160, 100), axes (40, 0) and
// (0, 30).
TEST(CgaModules, EllipseCornersOfTheWorkedCase) {
    constexpr uint16_t AXES = 0x2000, LIST = 0x3000;  // the test's own places
    M m;
    const uint16_t record[6] = {160, 100, 200, 100, 160, 130};
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(AXES + 2 * i), record[i]);
    Fake& fixmul = m.fake(Rid::geo_fixmul);
    fixmul.action = [&fixmul] {
        const auto& a = fixmul.calls.back().args;
        cpu_regs.AX = cpu_regs.DX = uint16_t((int32_t(int16_t(a[0])) * int16_t(a[1]) + 0x2000) >> 14);
    };
    ASSERT_TRUE(m.call(Rid::mod_ellipse_points, {AXES, LIST}).returned);
    auto point = [&m](int k) { return std::pair<int, int>(int16_t(m.ds_word(uint16_t(LIST + 4 * k))), int16_t(m.ds_word(uint16_t(LIST + 4 * k + 2)))); };
    EXPECT_EQ(point(0), (std::pair<int, int>(200, 100)));
    EXPECT_EQ(point(8), (std::pair<int, int>(160, 130)));
    EXPECT_EQ(point(16), (std::pair<int, int>(120, 100)));
    EXPECT_EQ(point(24), (std::pair<int, int>(160, 70)));
    EXPECT_EQ(point(4), (std::pair<int, int>(160 + 28, 100 + 21)));
    EXPECT_EQ(point(20), (std::pair<int, int>(160 - 28, 100 - 21)));
    EXPECT_EQ(fixmul.count(), 28u);
}

}  // namespace JABWELL_TEST_ID
