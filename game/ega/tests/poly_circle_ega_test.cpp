// The EGA program's disc: one pixel, rows from the half-width profiles drawn
// through its plain span routine on the planar screen, and the polygon of a
// large disc, each against a reference written here, clipped on each side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/ega/tests/planar_surface.h"

namespace JABWELL_TEST_ID {

using namespace planar_test;

constexpr uint16_t PROFILES = 0xD900;  // the test's own place in DGROUP for the profile bytes
constexpr uint16_t PROFILE_COUNT = 14;  // lower halves 0 to 13 have a profile
constexpr uint8_t COLOUR = 0x0B;

// Profile h: the half-widths of rows from the top down to the centre row.
uint8_t half_width(int h, int k) {
    const double t = double(h - 1 - k) / h;
    return uint8_t(std::lround(1.23 * h * std::sqrt(1.0 - t * t)));
}

struct Disc {
    M m;
    Clip clip;
    Picture before;
    explicit Disc(Clip c) : clip(c) {
        attach(m);
        select(m, SCREEN, c);
        for (int i = 0; i < 8; i++) {
            m.poke(Ega::dgroup, uint16_t(Ega::ds::span_left_masks + i), {uint8_t(0xFF >> i)});
            m.poke(Ega::dgroup, uint16_t(Ega::ds::span_right_masks + i), {uint8_t((0xFF00 >> (i + 1)) & 0xFF)});
            m.poke(Ega::dgroup, uint16_t(Ega::ds::span_pixel_counts + i), {uint8_t(8 - i)});
        }
        m.set_ds_word(Ega::ds::poly_circle_table_count, PROFILE_COUNT);
        uint16_t at = PROFILES;
        for (int h = 0; h < PROFILE_COUNT; h++) {
            m.set_ds_word(uint16_t(Ega::ds::poly_circle_row_tables + 2 * h), at);
            for (int k = 0; k < h; k++) m.poke(Ega::dgroup, at++, {half_width(h, k)});
        }
        before = ground();
        paint(m, SCREEN, before);
    }
    ~Disc() { detach(); }
};

// The rows of a profile disc: each upper row and its mirror, cut to the
// window; a pair wholly beside the window is dropped.
Picture reference(const Picture& ground, Clip c, int x, int y, int d) {
    Picture p = ground;
    const int ry = d - (d >> 2) + (d >> 4), u = ry >> 1, h = ry - u, top = y - u;
    for (int k = 0; k < (ry + 1) / 2; k++) {
        const int w = half_width(h, k);
        int left = x - w, right = x + w;
        if (left > c.x1 - 1 || right < c.x0) continue;
        left = std::max<int>(left, c.x0), right = std::min<int>(right, c.x1 - 1);
        for (int row : {top + k, top + ry - 1 - k}) {
            if (row < c.y0 || row >= c.y1) continue;
            for (int px = left; px <= right; px++) p[size_t(row * W + px)] = COLOUR;
        }
    }
    return p;
}

TEST(EgaDisc, ProfileDiscsInAndAcrossTheWindow) {
    const Clip window{30, 290, 20, 180};
    struct Case {
        const char* what;
        int x, y, d;
    };
    const Case cases[] = {
        {"two rows", 100, 100, 2},        {"sixteen", 160, 100, 16},     {"largest profile", 160, 90, 32},
        {"cut left", 33, 100, 16},        {"cut right", 286, 100, 16},   {"cut top", 120, 22, 16},
        {"cut bottom", 200, 178, 16},     {"upper rows beside", 296, 60, 32},
        {"corner, nothing kept", 8, 8, 16}, {"centre left of the window", 20, 120, 16},
    };
    for (const Case& c : cases) {
        Disc s(window);
        ASSERT_TRUE(s.m.call(Rid::poly_fill_circle, {int16_t(c.x), int16_t(c.y), int16_t(c.d), 0x10 | COLOUR}).returned)
            << c.what;
        const Picture got = read(s.m, SCREEN);
        const Picture want = reference(s.before, window, c.x, c.y, c.d);
        EXPECT_EQ(first_difference(got, want), -1) << c.what << " at " << where(first_difference(got, want));
        save_png(got, std::string("ega_disc_") + c.what);
    }
}

TEST(EgaDisc, OnePixelAndThePolygonOfALargeDisc) {
    Disc a(WHOLE);
    Fake& pixel = a.m.fake(Rid::gfx_put_pixel_clipped_ega);
    ASSERT_TRUE(a.m.call(Rid::poly_fill_circle, {50, 60, 1, COLOUR}).returned);
    ASSERT_EQ(pixel.count(), 1u);
    EXPECT_EQ(pixel.arg(0, 0), 50);
    EXPECT_EQ(pixel.arg(0, 1), 60);
    EXPECT_EQ(pixel.arg(0, 2), COLOUR);
    ASSERT_TRUE(a.m.call(Rid::poly_fill_circle, {50, 60, 0, COLOUR}).returned);  // no rows
    EXPECT_EQ(pixel.count(), 1u);
    EXPECT_EQ(first_difference(read(a.m, SCREEN), a.before), -1);
    detach();

    // h = 14, the profile count: the three points of the outline, the colour
    Disc b(WHOLE);
    Fake& polygon = b.m.fake(Rid::mod_draw_shape_polygon);
    std::vector<uint16_t> points;
    polygon.action = [&] {
        const uint16_t at = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        for (int i = 0; i < 6; i++) points.push_back(cpu_read_word(cpu_regs.SS, uint16_t(at + 2 * i)));
    };
    b.m.traces.clear();
    cpu_regs.SI = 0x5A5A, cpu_regs.DI = 0xA5A5;
    CallResult r = b.m.call(Rid::poly_fill_circle, {160, 100, 35, COLOUR});  // ry 29, h 15
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(polygon.count(), 1u);
    EXPECT_EQ(polygon.arg(0, 1), COLOUR);
    EXPECT_EQ(points, (std::vector<uint16_t>{160, 100, 160, 114, 177, 100}));
    EXPECT_EQ(r.regs.SI, 0x5A5A);
    EXPECT_EQ(r.regs.DI, 0xA5A5);
    // the drawing part's and the polygon branch's trace points
    const uint32_t draw = Here<Ega>::id_of(Rid::poly_fill_circle_draw), poly = Here<Ega>::id_of(Rid::poly_fill_circle_polygon);
    EXPECT_NE(std::find(b.m.traces.begin(), b.m.traces.end(), draw), b.m.traces.end());
    EXPECT_NE(std::find(b.m.traces.begin(), b.m.traces.end(), poly), b.m.traces.end());
}

// The polygon branch from its trace point on: DX := the colour, AX := the
// points' address, SP raised over the tables, two pushes and the far call,
// six instructions; the points' block before it and the whole way keep the
// twenty instructions up to the call.
TEST(EgaDisc, ThePolygonBranchChargesItsSixInstructionsToTheCall) {
    Disc s(WHOLE);
    s.m.fake(Rid::mod_draw_shape_polygon);
    const uint16_t branch = Here<Ega>::at(Rid::poly_fill_circle_polygon).off;
    EntryCharge charge;
    ASSERT_TRUE(s.m.call(Rid::poly_fill_circle, {160, 100, 35, COLOUR}).returned);
    const std::vector<uint16_t> ips = charge.offsets();
    const std::vector<uint64_t> cycles = charge.charges();
    const auto at = std::find(ips.begin(), ips.end(), branch);
    ASSERT_NE(at, ips.end());
    ASSERT_NE(at, ips.begin());
    const size_t k = size_t(at - ips.begin());
    EXPECT_EQ(cycles[k], 6u);
    EXPECT_EQ(cycles[k - 1] + cycles[k], 20u);
}

}  // namespace JABWELL_TEST_ID
