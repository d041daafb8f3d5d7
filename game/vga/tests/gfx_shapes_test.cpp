// Triangles and point shapes: the calls into the polygon fill and the disc,
// the depth and facing tests that drop a shape.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/point_shapes_time.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;

constexpr uint16_t SCREEN_POINTS = 0x9400, DEPTHS = 0x9500, SHAPE = 0x9600, LIST = 0x9112, DISC_WIDTH = 0xCF34;

struct Point {
    int16_t x, y, depth;
};

void put_points(M& m, const std::vector<Point>& pts) {
    for (size_t i = 0; i < pts.size(); i++) {
        m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i), uint16_t(pts[i].x));
        m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i + 2), uint16_t(pts[i].y));
        m.set_ds_word(uint16_t(DEPTHS + 6 * i + 4), uint16_t(pts[i].depth));
    }
}

void put_shape(M& m, int8_t colour, int8_t count, std::vector<uint8_t> indices) {
    m.poke(Vga::dgroup, SHAPE + 7, {uint8_t(colour)});
    m.poke(Vga::dgroup, SHAPE + 11, {uint8_t(count)});
    for (size_t i = 0; i < indices.size(); i++) m.poke(Vga::dgroup, uint16_t(SHAPE + 12 + i), {indices[i]});
}

// The facing test as the scene module computes it, on the list's first three points.
void facing_test(M& m, Fake& f) {
    f.action = [&m, &f] {
        const uint16_t at = f.calls.back().args[0];
        auto c = [&](int i) { return int32_t(int16_t(m.ds_word(uint16_t(at + 2 * i)))); };
        const int32_t v = (c(1) - c(3)) * (c(4) - c(2)) - (c(0) - c(2)) * (c(5) - c(3));
        cpu_regs.AX = v > 0 ? 1 : 0;
    };
}

TEST(VgaPointShapes, FacingAndDepthDecideWhetherAPolygonIsDrawn) {
    struct Case {
        std::vector<Point> pts;
        int16_t facing;
        bool drawn;
    };
    const Case cases[] = {
        {{{0, 0, 5}, {10, 0, 5}, {10, 10, 5}}, 0, true},    // 100: facing
        {{{0, 0, 5}, {0, 10, 5}, {10, 10, 5}}, 0, false},   // -100
        {{{0, 0, 5}, {5, 5, 5}, {10, 10, 5}}, 0, false},    // on one line
        {{{0, 0, 5}, {0, 10, 5}, {10, 10, 5}}, -1, true},   // no test asked
        {{{0, 0, 5}, {10, 0, 5}, {10, 10, 1}}, 1, false},   // third point too near
        {{{0, 0, 5}, {10, 0, 5}, {10, 10, 2}}, 1, true},
    };
    for (const Case& c : cases) {
        M m;
        put_points(m, c.pts);
        put_shape(m, -3, 3, {2, 0, 1});
        Fake& fill = m.fake(Rid::poly_fill);
        Fake& facing = m.fake(Rid::scene_sort_depth);
        facing_test(m, facing);
        // The list in shape order: point 2 first.
        std::vector<Point> order = {c.pts[2], c.pts[0], c.pts[1]};
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes, {SCREEN_POINTS, DEPTHS, SHAPE, c.facing}).returned);
        EXPECT_EQ(fill.count(), c.drawn ? 1u : 0u) << c.pts[1].x << " " << c.facing;
        if (c.drawn) {
            EXPECT_EQ(fill.arg(0, 0), 0xFFFD);
            EXPECT_EQ(fill.arg(0, 1), 3);
            EXPECT_EQ(fill.arg(0, 2), LIST);
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(int16_t(m.ds_word(uint16_t(LIST + 4 * i))), order[size_t(i)].x);
                EXPECT_EQ(int16_t(m.ds_word(uint16_t(LIST + 4 * i + 2))), order[size_t(i)].y);
            }
        }
    }
}

TEST(VgaPointShapes, FacingTriangleOrderAsGiven) {
    // (0, 0), (10, 0), (10, 10) in list order passes; its reverse does not.
    for (bool reversed : {false, true}) {
        M m;
        put_points(m, {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}});
        put_shape(m, 4, 3, reversed ? std::vector<uint8_t>{2, 1, 0} : std::vector<uint8_t>{0, 1, 2});
        Fake& fill = m.fake(Rid::poly_fill);
        facing_test(m, m.fake(Rid::scene_sort_depth));
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes, {SCREEN_POINTS, DEPTHS, SHAPE, 0}).returned);
        EXPECT_EQ(fill.count(), reversed ? 0u : 1u);
    }
}

TEST(VgaPointShapes, OnePointIsADiscOfTheDataWidth) {
    for (int16_t facing : {1, 0}) {
        M m;
        put_points(m, {{7, 8, 3}, {40, 50, 3}});
        put_shape(m, 12, 1, {1});
        m.set_ds_word(DISC_WIDTH, 24);
        // The list's second and third entries are left from an earlier shape.
        const uint16_t earlier[4] = {10, 0, 10, 10};
        for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(LIST + 4 + 2 * i), earlier[i]);
        Fake& disc = m.fake(Rid::poly_fill_circle);
        Fake& fill = m.fake(Rid::poly_fill);
        Fake& facing_fake = m.fake(Rid::scene_sort_depth);
        facing_test(m, facing_fake);
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes, {SCREEN_POINTS, DEPTHS, SHAPE, facing}).returned);
        EXPECT_EQ(facing_fake.count(), facing == 0 ? 1u : 0u);
        EXPECT_EQ(fill.count(), 0u);
        // (40, 50), (10, 0), (10, 10): (50 - 0) x 0 - 30 x 10 < 0 faces away.
        ASSERT_EQ(disc.count(), facing == 0 ? 0u : 1u);
        if (facing != 0) {
            EXPECT_EQ(disc.arg(0, 0), 40);
            EXPECT_EQ(disc.arg(0, 1), 50);
            EXPECT_EQ(disc.arg(0, 2), 24);
            EXPECT_EQ(disc.arg(0, 3), 12);
        }
    }
}

// The point count is read from the shape at every loop test, at the disc
// test and once more for the polygon's vertex count.
TEST(VgaPointShapes, ThePointCountIsReadAtEachTest) {
    struct Case {
        int8_t count;
        int16_t near_depth;  // the second point's depth
        size_t reads;
    };
    const Case cases[] = {
        {3, 5, 6},  // four loop tests, the disc test, the polygon's count
        {3, 1, 2},  // dropped at the second point
        {1, 5, 3},  // two loop tests and the disc test
    };
    for (const Case& c : cases) {
        M m;
        put_points(m, {{0, 0, 5}, {10, 0, c.near_depth}, {10, 10, 5}});
        put_shape(m, 4, c.count, c.count == 1 ? std::vector<uint8_t>{1} : std::vector<uint8_t>{0, 1, 2});
        m.fake(Rid::poly_fill);
        m.fake(Rid::poly_fill_circle);
        const std::vector<uint16_t> reads = data_segment_reads(Vga::dgroup, [&] {
            ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes, {SCREEN_POINTS, DEPTHS, SHAPE, 1}).returned);
        });
        size_t n = 0;
        for (uint16_t at : reads) n += at == SHAPE + 11;
        EXPECT_EQ(n, c.reads) << int(c.count) << " " << c.near_depth;
    }
}

// No register keeps the two point tables' pointers: each pass loads the
// transformed points' pointer for the depth test and the screen points'
// for the copy from their argument words; the shape's is loaded once.
TEST(VgaPointShapes, EachPassLoadsThePointTablesFromTheFrame) {
    M m;
    put_points(m, {{0, 0, 5}, {10, 0, 5}});
    put_shape(m, 4, 2, {1, 0});
    m.fake(Rid::poly_fill);
    const uint32_t args = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8));
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes, {SCREEN_POINTS, DEPTHS, SHAPE, 1}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear >= args && r.linear < args + 8) seen += char('0' + (r.linear - args) / 2);
            else if (r.linear == cpu_linear(Vga::dgroup, SHAPE + 12) || r.linear == cpu_linear(Vga::dgroup, SHAPE + 13)) seen += 'p';
            else if (r.linear == cpu_linear(Vga::dgroup, DEPTHS + 4) || r.linear == cpu_linear(Vga::dgroup, DEPTHS + 10)) seen += 'z';
            else if (r.linear >= cpu_linear(Vga::dgroup, SCREEN_POINTS) && r.linear < cpu_linear(Vga::dgroup, SCREEN_POINTS + 8)) seen += 's';
        }
    }
    EXPECT_EQ(seen, "2" "p1z0ss" "p1z0ss" "3");
}

TEST(VgaTriangle, FirstArgumentIsNotRead) {
    for (uint16_t first : {0, 1}) {
        M m;
        Fake& fill = m.fake(Rid::poly_fill);
        ASSERT_TRUE(m.call(Rid::gfx_fill_triangle, {first, 0x0033, 0x9200}).returned);
        ASSERT_EQ(fill.count(), 1u);
        EXPECT_EQ(fill.arg(0, 0), 0x0033);
        EXPECT_EQ(fill.arg(0, 1), 3);
        EXPECT_EQ(fill.arg(0, 2), 0x9200);
    }
}

// Each call returns to the block that follows it: the triangle's fill to
// 0162, the facing test to 0205, the disc to 022B, the polygon to 024A.
TEST(VgaPointShapes, CallsReturnToTheBlocksAfterThem) {
    struct Case {
        Rid routine;
        int8_t count;
        std::vector<uint16_t> returns;  // facing test first, then the fill
    };
    const Case cases[] = {
        {Rid::gfx_fill_triangle, 0, {0x0162}},
        {Rid::gfx_draw_point_shapes, 3, {0x0205, 0x024A}},
        {Rid::gfx_draw_point_shapes, 1, {0x0205, 0x022B}},
    };
    for (const Case& c : cases) {
        M m;
        put_points(m, {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}});
        put_shape(m, 4, c.count, c.count == 1 ? std::vector<uint8_t>{0} : std::vector<uint8_t>{0, 1, 2});
        std::vector<uint16_t> returns;
        for (Rid id : {Rid::scene_sort_depth, Rid::poly_fill, Rid::poly_fill_circle}) {
            Fake& f = m.fake(id);
            f.action = [&returns] {
                returns.push_back(Routine::word_at(cpu_regs.SS, cpu_regs.SP));
                cpu_regs.AX = 1;
            };
        }
        const CallResult r = c.routine == Rid::gfx_draw_point_shapes
                                 ? m.call(c.routine, {SCREEN_POINTS, DEPTHS, SHAPE, 0})
                                 : m.call(c.routine, {0, 4, SCREEN_POINTS});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(returns, c.returns) << int(c.count);
    }
}

// The cycles and polls of drawn, dropped and turned-away shapes, each poll
// going back to 01AA.
TEST(VgaPointShapes, PointShapesTakeTheirTimeAndPollOnEachPassIntoTheLoop) { point_shapes_time::check<Vga>(0x01AA); }

}  // namespace
