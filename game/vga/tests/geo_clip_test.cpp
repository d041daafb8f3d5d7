// The line clipper: the worked records, clipped lines against the drawer's
// unclipped line (inside the window and a subset of it), the slope table's
// limit, and the far-coordinate reduction.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>

#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

constexpr uint16_t REC = 0x9000;
constexpr uint16_t SLOPE_LIMIT = 0x61F8, SLOPE_ROWS = 0x61FA;

struct Rec {
    uint16_t frac_x;
    int16_t start_x;
    uint16_t frac_y;
    int16_t start_y, end_x, end_y;
    uint16_t slope;
    int16_t count;
    uint8_t direction, reject;
    int16_t cut_lb, cut_la, cut_rb, cut_ra;
};

Rec read(const M& m) {
    auto w = [&](int o) { return m.ds_word(uint16_t(REC + o)); };
    return Rec{w(0), int16_t(w(2)), w(4), int16_t(w(6)), int16_t(w(8)), int16_t(w(10)), w(12), int16_t(w(14)),
               m.byte(DS, REC + 18), m.byte(DS, REC + 19), int16_t(w(20)), int16_t(w(22)), int16_t(w(24)),
               int16_t(w(26))};
}

CallResult clip(M& m, Rid id, int x1, int y1, int x2, int y2) {
    return m.call(id, {int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), REC});
}

TEST(VgaClipLine, WorkedRecords) {
    struct Case {
        int x1, y1, x2, y2;
        uint16_t ax;
        uint8_t direction;
        int16_t start_x, start_y, end_x, end_y, count, cut_la;
    };
    // Window: columns 0 to 319, rows 0 to 199.
    const Case cases[] = {
        {30, 40, 30, 40, 0, 9, 30, 40, 30, 40, 1, 0},        // a point inside
        {320, 40, 320, 40, 1, 9, 320, 40, 320, 39, 0, 0},    // the same at x = xmax
        {50, 10, 20, 10, 0, 0, 20, 10, 50, 10, 31, 0},       // right to left, held left to right
        {20, 10, 50, 10, 0, 1, 20, 10, 50, 10, 31, 0},
        {5, 200, 9, 260, 8, 255, 5, 200, 9, 260, 0, 0},      // the upper point at ymax
        {5, -30, 9, -1, 4, 255, 5, 0, 9, -1, 0, 0},          // the lower point at ymin - 1
        {-5, 10, -5, 30, 2, 255, -5, 10, -5, 9, 0, 21},      // wholly left, rows 10 to 30
        {-10, 5, 10, 5, 0, 1, 0, 5, 10, 5, 11, 0},           // a row cut at the left
        {17, 10, -3, 20, 0, 7, 17, 10, 0, 19, 18, 1},        // cut at the left on row 18.5: rounds to 19
    };
    for (const Case& c : cases) {
        M m;
        select(m, SCREEN);
        m.poke_word(CS, SLOPE_LIMIT, 0);
        CallResult r = clip(m, Rid::geo_clip_line, c.x1, c.y1, c.x2, c.y2);
        ASSERT_TRUE(r.returned);
        Rec got = read(m);
        EXPECT_EQ(r.regs.AX, c.ax) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.reject, c.ax) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.direction, c.direction) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.start_x, c.start_x) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.start_y, c.start_y) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.end_x, c.end_x) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.end_y, c.end_y) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.count, c.count) << c.x1 << "," << c.y1;
        EXPECT_EQ(got.cut_la, c.cut_la) << c.x1 << "," << c.y1;
    }
}

TEST(VgaClipLine, SteepLineEnteringLeftCountsItsRowsBefore) {
    M m;
    select(m, SCREEN, Clip{20, 300, 0, 200});
    m.poke_word(CS, SLOPE_LIMIT, 0);
    // x rises by 1 every 4 rows: 20 rows lie left of column 20.
    ASSERT_TRUE(clip(m, Rid::geo_clip_line, 15, 10, 40, 110).returned);
    Rec r = read(m);
    EXPECT_EQ(r.direction, 6);
    EXPECT_EQ(r.start_y, 10 + r.cut_lb);
    EXPECT_EQ(r.cut_lb, 20);  // the rows until x reaches 20 exactly
    EXPECT_EQ(r.count, 101 - r.cut_lb);
}

TEST(VgaClipLine, ClipEdgeDescribesTheWholeLine) {
    M m;
    select(m, SCREEN, Clip{20, 100, 20, 100});
    m.poke_word(CS, SLOPE_LIMIT, 0);
    CallResult r = clip(m, Rid::geo_clip_edge, 0, 0, 150, 30);
    ASSERT_TRUE(r.returned);
    Rec got = read(m);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(got.direction, 8);
    EXPECT_EQ(got.count, 151);
    EXPECT_EQ(got.slope, uint16_t((30 * 65536 + 75) / 150));
    EXPECT_EQ(got.start_x, 0);
    EXPECT_EQ(got.end_x, 150);
}

// The slope table serves major extents below its limit; at the limit the division.
TEST(VgaClipLine, SlopeTableBelowItsLimit) {
    M m;
    select(m, SCREEN);
    m.poke_word(CS, SLOPE_LIMIT, 8);
    for (uint16_t major = 0; major < 8; major++) {
        m.poke_word(CS, uint16_t(SLOPE_ROWS + 2 * major), uint16_t(0x6300 + 16 * major));
        for (uint16_t minor = 0; minor < 8; minor++)
            m.poke_word(CS, uint16_t(0x6300 + 16 * major + 2 * minor), uint16_t(0x1000 * major + minor));
    }
    ASSERT_TRUE(clip(m, Rid::geo_clip_line, 10, 10, 17, 13).returned);
    EXPECT_EQ(read(m).slope, 0x7003);
    ASSERT_TRUE(clip(m, Rid::geo_clip_line, 10, 10, 18, 13).returned);
    EXPECT_EQ(read(m).slope, uint16_t((3 * 65536 + 4) / 8));
}

// The division path's slope rounds up only when the remainder is above half
// the major extent: a remainder of exactly half (major / 2, truncated) stays.
TEST(VgaClipLine, SlopeRoundsUpOnlyAboveHalf) {
    struct Case {
        int dx, dy;
        uint8_t direction;
        uint16_t slope;
    };
    const Case cases[] = {
        {7, 5, 8, 46811},     // 5 x 65536 = 46811 x 7 + 3: 3 is 7 / 2, not above it
        {7, 2, 8, 18725},     // remainder 4: up
        {2, 7, 6, 18725},     // the same on the steep side
        {-7, 5, 7, 46811},    // and leftward
        {150, 30, 8, 13107},  // remainder 30 of 150
    };
    for (const Case& c : cases) {
        M m;
        select(m, SCREEN);
        m.poke_word(CS, SLOPE_LIMIT, 0);
        ASSERT_TRUE(clip(m, Rid::geo_clip_line, 100, 50, 100 + c.dx, 50 + c.dy).returned);
        Rec got = read(m);
        EXPECT_EQ(got.direction, c.direction) << c.dx << "," << c.dy;
        EXPECT_EQ(got.slope, c.slope) << c.dx << "," << c.dy;
    }
}

// Pixels of a record drawn on a fresh screen.
std::set<std::pair<int, int>> drawn(M& m) {
    std::set<std::pair<int, int>> px;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            if (m.byte(0xA000, uint16_t(y * 320 + x)) != 0) px.insert({x, y});
    return px;
}

TEST(VgaClipLine, ClippedLinesStayInsideAndOnTheWholeLine) {
    std::mt19937 rng(20);
    const Clip window{40, 281, 30, 171};
    for (int n = 0; n < 300; n++) {
        const int x1 = int(rng() % 320), y1 = int(rng() % 200), x2 = int(rng() % 320), y2 = int(rng() % 200);
        // The whole line: set up without clipping, drawn on the whole screen.
        M whole;
        select(whole, SCREEN);
        whole.poke_word(CS, SLOPE_LIMIT, 0);
        ASSERT_TRUE(clip(whole, Rid::geo_clip_edge, x1, y1, x2, y2).returned);
        whole.poke(DS, REC + 16, {9});
        ASSERT_TRUE(whole.call(Rid::gfx_draw_line, {REC}).returned);
        const auto all = drawn(whole);

        M m;
        select(m, SCREEN, window);
        m.poke_word(CS, SLOPE_LIMIT, 0);
        ASSERT_TRUE(m.call(Rid::poly_draw_line, {int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), 0x0109}).returned);
        const auto part = drawn(m);
        for (auto [x, y] : part) {
            ASSERT_TRUE(x >= window.x0 && x < window.x1 && y >= window.y0 && y < window.y1)
                << "line " << n << " pixel " << x << "," << y;
            ASSERT_TRUE(all.count({x, y})) << "line " << n << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                                           << ") pixel " << x << "," << y;
        }
        if (n == 0) save_png(snapshot(m, SCREEN), "geo_clip_line_first");
    }
}

TEST(VgaClipLine, FarCoordinatesAreReducedBeforeClipping) {
    M m;
    select(m, SCREEN);
    m.poke_word(CS, SLOPE_LIMIT, 0);
    CallResult r = clip(m, Rid::geo_clip_line, -20000, 5, 20000, 100);
    ASSERT_TRUE(r.returned);
    Rec got = read(m);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(got.direction, 8);
    EXPECT_EQ(got.start_x, 0);
    EXPECT_EQ(got.end_x, 319);
    // Rows of the removed stretches inside the window, on the side of each.
    EXPECT_GE(got.cut_lb, 0);
    EXPECT_GE(got.cut_ra, 0);
    EXPECT_LE(got.start_y, 53);
    EXPECT_GE(got.end_y, 52);
}

}  // namespace
