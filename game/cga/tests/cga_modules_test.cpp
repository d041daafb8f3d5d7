// The small modules' frames on the CGA screen, drawn through the program's
// own clipped fill and XOR, against a per-pixel model and the CGA frame
// builder; a filled ellipse against the ellipse's equation, strokes against
// the band around their segment; the four boxes over a painted screen, and
// the screen they give back byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/geo_tables.h"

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

// The ellipse's corners with the rounded Q14 product answered as its description
// gives it: the description's worked case, centre (160, 100), axes (40, 0) and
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

// A filled ellipse on the screen through the polygon filler and the CGA
// spans: every pixel well inside the ellipse (x/a)^2 + (y/b)^2 <= 1 takes
// the colour, and every pixel well outside keeps the painted ground.
TEST(CgaModules, AFilledEllipseCoversItsAreaOnTheScreen) {
    constexpr uint16_t AXES = 0x2000;  // the test's own place
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    paint_ground(m, SCREEN);
    const Image before = snapshot(m, SCREEN);
    m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
    m.set_ds_word(Cga::ds::poly_draw_hook + 2, code_seg());
    m.set_ds_word(Cga::ds::poly_line_hook + 2, code_seg());
    const int cx = 160, cy = 100, a = 60, b = 40;
    const uint16_t record[6] = {cx, cy, cx + a, cy, cx, cy + b};
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(AXES + 2 * i), record[i]);
    ASSERT_TRUE(m.call(Rid::mod_fill_ellipse, {AXES, uint16_t(0xFFFF)}).returned);
    const Image after = snapshot(m, SCREEN);
    int inside = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const double dx = double(x - cx) / a, dy = double(y - cy) / b, d = dx * dx + dy * dy;
            if (d <= 0.85) {
                ASSERT_EQ(after.get(x, y), 3) << x << "," << y << " inside";
                inside++;
            } else if (d >= 1.2) {
                ASSERT_EQ(after.get(x, y), before.get(x, y)) << x << "," << y << " outside";
            }
        }
    EXPECT_GT(inside, 6000);
    save_png(after, "module_ellipse");
}

// Strokes across and down the screen with the game's sine and arc tangent
// tables: the band of the stroke's width around the segment takes the
// colour (its core at least), and nothing well away from it changes.
TEST(CgaModules, StrokesPaintABandAroundTheirSegment) {
    struct Case {
        int16_t x1, y1, x2, y2;
        uint16_t width;
        bool across;
    };
    const Case cases[] = {{60, 50, 260, 50, 10, true}, {100, 20, 100, 180, 8, false}};
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        geo_tables::write<Cga>(m);
        const Image before = snapshot(m, SCREEN);
        m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
        m.set_ds_word(Cga::ds::poly_draw_hook + 2, code_seg());
        m.set_ds_word(Cga::ds::poly_line_hook + 2, code_seg());
        ASSERT_TRUE(m.call(Rid::mod_draw_rotated_quad, {c.x1, c.y1, c.x2, c.y2, uint16_t(0x5555), c.width}).returned);
        const Image after = snapshot(m, SCREEN);
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                // Along the stroke and off it, in pixels.
                const int along = c.across ? x : y, lo = c.across ? c.x1 : c.y1, hi = c.across ? c.x2 : c.y2;
                const int off = c.across ? y - c.y1 : x - c.x1;
                if (along >= lo + 2 && along <= hi - 2 && std::abs(off) <= 2) {
                    ASSERT_EQ(after.get(x, y), 1) << x << "," << y << " in the stroke";
                } else if (along < lo - 3 || along > hi + 3 || std::abs(off) > int(c.width) / 2 + 2) {
                    ASSERT_EQ(after.get(x, y), before.get(x, y)) << x << "," << y << " away from the stroke";
                }
            }
        if (c.across) save_png(after, "module_stroke");
    }
}

// Each box saves its area into a surface of the pool, clears it, frames it
// (AAAAh) and shows its lines (recorded here), waits, and draws the saved
// area back: while it waits the screen is the painted one with the box over
// it; afterwards it is the painted one again, every byte.
TEST(CgaModules, TheBoxesCoverTheirAreaAndGiveTheScreenBack) {
    constexpr uint16_t POOL = 0x6200, BUFFER_SEG = 0x7400;  // the test's own places
    struct Case {
        const char* name;
        Rid box;
        int x, y, w, h;
        bool framed;
        Frame frame;
    };
    const Case cases[] = {
        {"message", Rid::mod_message_box, 64, 85, 192, 34, true, {68, 89, 251, 115}},
        {"pause", Rid::mod_pause_box, 80, 88, 160, 24, true, {84, 92, 235, 108}},
        {"timed", Rid::mod_timed_message_box, 0, 190, 320, 10, false, {}},
        {"key", Rid::mod_key_message_box, 0, 88, 320, 24, true, {4, 92, 316, 108}},
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        const Image before = snapshot(m, SCREEN);
        m.poke_word(code_seg(), Cga::cs::surf_pool_top, POOL);
        // The surface's pixel block: the memory manager is another area's.
        m.fake(Rid::mem_alloc).action = [] { cpu_regs.AX = 0, cpu_regs.DX = BUFFER_SEG; };
        m.fake(Rid::mem_free);
        for (Rid r : {Rid::snd_pause, Rid::snd_resume, Rid::mod_draw_text_centred, Rid::surf_select_text_state}) m.fake(r);
        Image during = before;
        bool waited = false;
        auto look = [&m, &during, &waited] { during = snapshot(m, SCREEN), waited = true; };
        m.fake(Rid::timer_wait_isr_ticks).action = look;
        m.fake(Rid::input_bios_key_ready).action = [&look] { look(), cpu_regs.AX = 0x1C0D; };
        m.fake(Rid::mod_toupper).action = [] { cpu_regs.AX = 0x0D; };
        Fake& fatal = m.fake(Rid::sys_fatal_error);
        fatal.action = [] { cpu_exit_program(3); };
        const CallResult r = c.box == Rid::mod_timed_message_box ? m.call(c.box, {uint16_t(0x0500), uint32_t(50)}) : m.call(c.box);
        ASSERT_TRUE(r.returned) << c.name << " " << (fatal.count() ? fatal.arg(0, 0) : 0);
        ASSERT_TRUE(waited) << c.name;
        Image want = before;
        for (int y = c.y; y < c.y + c.h; y++)
            for (int x = c.x; x < c.x + c.w; x++) want.set(x, y, 0);
        if (c.framed) model_frame(want, c.frame, 0xAAAA, false);
        EXPECT_EQ(first_difference(during, want), -1) << c.name << ": the box while it waits";
        if (c.box == Rid::mod_message_box) save_png(during, "module_message_box");
        expect_picture(m, before, std::string(c.name) + ": the screen given back");
    }
}

}  // namespace JABWELL_TEST_ID
