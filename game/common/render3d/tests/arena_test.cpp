// The arena background: the crowd detail thresholds, what the background
// keeps and leaves, the side order, and the exact number of random draws of
// a crowd render against a reference walk of the same rows and seats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/runtime/rtl_rand_impl.h"
#include "game/common/tests/geo_tables.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/kit/testing/call_log.h"
#include "game/common/tests/call_stretches.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ArenaBackground, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ArenaCrowd, Vga, Ega, Cga, Tandy);

TYPED_TEST(ArenaBackground, CrowdDetailFromTheSmallerRingWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t a, b;
        uint16_t lowest;
        uint16_t detail;
    };
    const Case cases[] = {
        {9472, 20000, 0, 1}, {20000, 9473, 0, 0}, {5376, 9000, 0, 2}, {5377, 5377, 0, 1},
        {-1, 30000, 0, 2},   {30000, 30000, 1, 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::player_health, uint16_t(c.a));
        m.set_ds_word(P::ds::opponent_health, uint16_t(c.b));
        m.set_ds_word(P::ds::crowd_lowest_detail, c.lowest);
        m.set_ds_word(P::ds::draw3d_trunk_style, 5);
        m.set_ds_word(P::ds::draw3d_body_detail, 4);
        m.set_ds_word(P::ds::colour_background, 33);
        std::vector<int> order;
        Fake& clear = m.fake(Rid::gfx_clear_clip_window);
        clear.action = [&order] { order.push_back(0); };
        m.fake(Rid::arena_prepare_sides).action = [&order] { order.push_back(1); };
        Fake& scenery = m.fake(Rid::arena_draw_scenery);
        scenery.action = [&order] { order.push_back(2); };
        Fake& crowd = m.fake(Rid::arena_draw_crowd);
        crowd.action = [&m, &order] {
            order.push_back(3);
            // Crowd figures are drawn with the single-triangle trunk and constant limbs.
            EXPECT_EQ(m.ds_word(P::ds::draw3d_trunk_style), 3);
            EXPECT_EQ(m.ds_word(P::ds::draw3d_body_detail), 3);
        };
        Fake& ring = m.fake(Rid::draw3d_objects);
        ring.action = [&order] { order.push_back(4); };
        ASSERT_TRUE(m.call(Rid::arena_render_background, {uint16_t(20)}).returned);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 2, 3}));
        EXPECT_EQ(clear.arg(0, 0), 33);
        for (size_t i = 0; i < 2; i++) {
            EXPECT_EQ(crowd.arg(i, 0), 20);
            EXPECT_EQ(crowd.arg(i, 1), i == 0 ? 1 : 0);
            EXPECT_EQ(crowd.arg(i, 2), 3);
            EXPECT_EQ(crowd.arg(i, 3), c.detail) << c.a << " " << c.b << " " << c.lowest;
            EXPECT_EQ(scenery.arg(i, 1), i == 0 ? 1 : 0);
        }
        EXPECT_EQ(ring.arg(0, 0), 1);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_trunk_style), 5);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_body_detail), 4);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_dirty_object), 0x0B14);
    }
}

// The two detail words are set in the order trunk, body and put back in
// the same order: at each write of the trunk style the body detail still
// holds its value from before.
TYPED_TEST(ArenaBackground, DetailWordsArePutBackTrunkFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.set_ds_word(P::ds::draw3d_trunk_style, 5);
    m.set_ds_word(P::ds::draw3d_body_detail, 4);
    for (Rid id : {Rid::gfx_clear_clip_window, Rid::arena_prepare_sides, Rid::arena_draw_scenery, Rid::arena_draw_crowd,
                   Rid::draw3d_objects})
        m.fake(id);
    const std::vector<uint16_t> body_at_trunk_writes =
        words_seen_at_writes(RoutineMachine::lin(P::dgroup, P::ds::draw3d_trunk_style),
                             RoutineMachine::lin(P::dgroup, P::ds::draw3d_body_detail),
                             [&m] { ASSERT_TRUE(m.call(Rid::arena_render_background, {uint16_t(20)}).returned); });
    EXPECT_EQ(body_at_trunk_writes, (std::vector<uint16_t>{4, 3}));
    EXPECT_EQ(m.ds_word(P::ds::draw3d_trunk_style), 5);
    EXPECT_EQ(m.ds_word(P::ds::draw3d_body_detail), 4);
}

// Every stretch of the background's frame and of the sides' preparation is
// charged: from the entry to the first call, between each two calls (the
// ADD SP after one, the pushes and CALL of the next) and from the last
// call to the return. The callees are stood in for.
TYPED_TEST(ArenaBackground, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid routine : {Rid::arena_render_background, Rid::arena_prepare_sides}) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : {Rid::gfx_clear_clip_window, Rid::arena_prepare_sides, Rid::arena_draw_scenery,
                       Rid::arena_draw_crowd, Rid::draw3d_objects, Rid::m3d_heading_xz, Rid::mod_shell_sort,
                       Rid::geo_mat3_mul_vec, Rid::geo_project_point, Rid::m3d_vec_sub})
            if (id != routine) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(routine, {uint16_t(20)}).returned);
        at.push_back(cpu_cycles);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << int(routine) << ": the stretch before stop " << i;
        EXPECT_GT(at.size(), 6u) << int(routine);
    }
}

// The scenery's and the crowd's stretches between their calls are charged
// too: the ADD SP after each call, the pushes and CALL of the next, and
// the loop steps and the way out after the last call. The callees are
// stood in for; every point is seen (AX = 1), so every seat is drawn: the
// nearest tier (15000 out, 27 rows from the back) as heads alone, the
// others as whole figures.
TYPED_TEST(ArenaBackground, SceneryAndCrowdChargeEveryStretchBetweenTheirCalls) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        uint16_t args[4];  // the scenery reads the first two
    };
    const Case cases[] = {{Rid::arena_draw_scenery, {0, 0, 0, 0}},
                          {Rid::arena_draw_scenery, {2, 1, 0, 0}},
                          {Rid::arena_draw_crowd, {27, 0, 100, 0}}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        for (uint16_t s = 0; s < 4; s++) m.set_ds_word(uint16_t(P::ds::arena_side_from_back + 2 * s), 1);
        m.set_ds_word(P::ds::arena_crowd_colour_count, 1);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : {Rid::m3d_transform_about, Rid::m3d_vec_midpoint, Rid::draw3d_model_part, Rid::poly_fill,
                       Rid::geo_scale_by_focal_x, Rid::m3d_distance, Rid::m3d_rotate_y_neg, Rid::m3d_vec_add,
                       Rid::geo_udiv32, Rid::poly_fill_circle, Rid::m3d_rotate_points_y, Rid::draw3d_figure,
                       Rid::draw3d_model_shape})
            m.fake(id).action = [&at] {
                at.push_back(cpu_cycles);
                cpu_regs.AX = 1;
            };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {c.args[0], c.args[1], c.args[2], c.args[3]}).returned);
        at.push_back(cpu_cycles);
        for (size_t i = 1; i < at.size(); i++)
            EXPECT_GT(at[i], at[i - 1]) << int(c.routine) << " pass " << c.args[1] << ": the stretch before stop " << i;
        EXPECT_GT(at.size(), 20u) << int(c.routine);
    }
}

// Each stretch between the sides', the scenery's and the crowd's calls
// charges at least the pushes of its call's arguments and the CALL, and
// after a call with arguments its ADD SP; thinned rows and remapped heads
// take their own calls.
TYPED_TEST(ArenaBackground, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        uint16_t args[4];
        uint16_t remap;
    };
    const Case cases[] = {{Rid::arena_prepare_sides, {0, 0, 0, 0}, 0},
                          {Rid::arena_draw_scenery, {2, 1, 0, 0}, 0},
                          {Rid::arena_draw_scenery, {1, 0, 0, 0}, 0},
                          {Rid::arena_draw_crowd, {27, 0, 100, 0}, 0},
                          {Rid::arena_draw_crowd, {3, 0, 0, 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.routine));
        GameMachine<P> m;
        geo_tables::write<P>(m);
        for (uint16_t s = 0; s < 4; s++) m.set_ds_word(uint16_t(P::ds::arena_side_from_back + 2 * s), 1);
        m.set_ds_word(P::ds::arena_crowd_colour_count, 1);
        m.set_ds_word(P::ds::sprite_remap_flag, c.remap);
        m.set_ds_word(P::ds::arena_side_x, 1), m.set_ds_word(uint16_t(P::ds::arena_side_z + 2), 1);
        m.set_ds_word(P::ds::view_x, uint16_t(-32768)), m.set_ds_word(P::ds::view_right, 32767);
        m.set_ds_word(P::ds::view_y, uint16_t(-32768));
        CallLog log;
        const auto seen = [] { cpu_regs.AX = 1; };
        watch(m, log, Rid::m3d_transform_about, "www", seen);
        watch(m, log, Rid::m3d_heading_xz, "ww");
        watch(m, log, Rid::mod_shell_sort, "nww");
        watch(m, log, Rid::m3d_vec_midpoint, "ww", seen);
        watch(m, log, Rid::draw3d_model_part, "wwnnn");
        watch(m, log, Rid::poly_fill, "nnw");
        watch(m, log, Rid::geo_scale_by_focal_x, "n");
        watch(m, log, Rid::m3d_div_q14, "nn");
        watch(m, log, Rid::ai_random, "", [] { cpu_regs.AX = 0; });
        watch(m, log, Rid::m3d_distance, "ww", seen);
        watch(m, log, Rid::m3d_rotate_y_neg, "ww");
        watch(m, log, Rid::m3d_vec_add, "ww", seen);
        watch(m, log, Rid::geo_udiv32, "nnn", seen);
        watch(m, log, Rid::poly_fill_circle, "nnnn");
        watch(m, log, Rid::m3d_rotate_points_y, "wwn");
        watch(m, log, Rid::draw3d_figure, "wwnnnn");
        watch(m, log, Rid::draw3d_model_shape, "wwnnnn");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {c.args[0], c.args[1], c.args[2], c.args[3]}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_GT(log.lines.size(), 4u);
    }
}

// An eye at the origin looking along +z with the identity view matrix.
template <class P>
void straight_view(GameMachine<P>& m) {
    geo_tables::write<P>(m);
    for (int i = 0; i < 9; i++) m.set_ds_word(uint16_t(P::ds::view_matrix + 2 * i), i % 4 == 0 ? 0x4000 : 0);
    for (int i = 0; i < 3; i++) m.set_ds_word(uint16_t(P::ds::camera_position + 2 * i), 0);
    m.set_ds_word(P::ds::scale_x, 160);
    m.set_ds_word(P::ds::scale_y, 130);
    m.set_ds_word(P::ds::centre_x, 160);
    m.set_ds_word(P::ds::centre_y, 100);
}

// Sides: 0 along +z (x 0, z 1), 1 along +x, 2 along -z, 3 along -x.
template <class P>
void four_sides(GameMachine<P>& m) {
    const int16_t xs[4] = {0, 1, 0, -1}, zs[4] = {1, 0, -1, 0};
    for (int i = 0; i < 4; i++) {
        m.set_ds_word(uint16_t(P::ds::arena_side_x + 2 * i), uint16_t(xs[i]));
        m.set_ds_word(uint16_t(P::ds::arena_side_z + 2 * i), uint16_t(zs[i]));
    }
    m.set_ds_word(P::ds::draw3d_portrait_camera, 0);
    m.set_ds_word(P::ds::draw3d_portrait_camera + 2, 0);
    m.set_ds_word(P::ds::draw3d_portrait_camera + 4, 0);
}

// A side's depth tests by way, from its third transform to its heading's
// call: the ADD SP, the tests at least as their steps need on the way taken
// (the front depth's MOV, XOR, CMP, JGE, INC where it is behind the back's,
// the store; the sweep's XOR, CMP, JGE, INC where the along point is
// nearer; the inversion's CMP x and JL, then CMP z and JLE, and the XOR
// where it inverts; three stores with the order's MOV), never below the 16
// of the shortest ways, then the heading's pushes and CALL (5).
TYPED_TEST(ArenaBackground, ASidesDepthTestsChargeTheirWay) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t x, z, front, back, along;
        uint64_t tests;
    };
    const Case cases[] = {
        {0, 1, 10, 20, 5, 12 + 1 + 1 + 5},   // behind, nearer, z > 0 inverts
        {0, 1, 30, 20, 40, 12 + 5},          // neither
        {1, 0, 10, 20, 5, 12 + 1 + 1 + 4},   // x > 0, z 0: no inversion
        {1, 0, 30, 20, 40, 16},              // the shortest way keeps 16
        {-1, 0, 10, 20, 5, 12 + 1 + 1 + 3},  // x < 0 inverts at once
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        four_sides(m);
        m.set_ds_word(P::ds::arena_side_x, uint16_t(c.x));
        m.set_ds_word(P::ds::arena_side_z, uint16_t(c.z));
        std::vector<uint64_t> at;
        int n = 0;
        Fake& transform = m.fake(Rid::m3d_transform_about);
        transform.action = [&] {
            const int16_t z[3] = {c.front, c.back, c.along};
            m.set_ds_word(uint16_t(transform.calls.back().args[1] + 4), uint16_t(z[n++ % 3]));
            at.push_back(cpu_cycles);
        };
        m.fake(Rid::m3d_heading_xz).action = [&at] { at.push_back(cpu_cycles); };
        m.fake(Rid::mod_shell_sort);
        ASSERT_TRUE(m.call(Rid::arena_prepare_sides).returned);
        ASSERT_GE(at.size(), 4u);
        EXPECT_EQ(at[3] - at[2], 1 + c.tests + 5) << c.x << " " << c.z << " " << c.front;
        EXPECT_EQ(m.ds_word(P::ds::arena_side_from_back), c.front < c.back ? 1 : 0);
    }
}

// A side reads its direction words at each product, at the along point's
// test and at the inversion's tests (z only when x is not negative); it
// stores its first flag from the front and back depths before it reads the
// along point's. X and Z side 0's direction words, F, K and E the three
// view depths, W the first flag's store; up to side 0's heading.
TYPED_TEST(ArenaBackground, ASideReadsItsWordsAtEachStepAndStoresItsFirstFlagFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        int16_t x, z;
        const char* want;
    } cases[] = {
        {0, 1, "XZXZXZZFKWEXZ"},
        {1, 0, "XZXZXXXFKWEXZ"},
        {-1, 0, "XZXZXXXFKWEX"},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        four_sides(m);
        m.set_ds_word(P::ds::arena_side_x, uint16_t(c.x));
        m.set_ds_word(P::ds::arena_side_z, uint16_t(c.z));
        std::vector<uint32_t> depths;  // the view points' third words, as the transforms are handed them
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        Fake& transform = m.fake(Rid::m3d_transform_about);
        transform.action = [&] { depths.push_back(ds + uint16_t(transform.calls.back().args[1] + 4)); };
        m.fake(Rid::m3d_heading_xz).action = [] { read_log_detail::seen.push_back({0, 3}); };
        m.fake(Rid::mod_shell_sort);
        std::string got;
        {
            ReadLog log;
            WriteWatch store(ds + P::ds::arena_side_from_back,
                             [](uint32_t at, uint16_t) { read_log_detail::seen.push_back({at, 0}); });
            ASSERT_TRUE(m.call(Rid::arena_prepare_sides).returned);
            ASSERT_GE(depths.size(), 3u);
            for (const ReadSeen& r : log.all()) {
                if (r.width == 3) break;
                if (r.width == 0) got += 'W';
                else if (r.linear == ds + P::ds::arena_side_x) got += 'X';
                else if (r.linear == ds + P::ds::arena_side_z) got += 'Z';
                else if (r.linear == depths[0]) got += 'F';
                else if (r.linear == depths[1]) got += 'K';
                else if (r.linear == depths[2]) got += 'E';
            }
        }
        EXPECT_EQ(got, c.want) << c.x << "," << c.z;
    }
}

TYPED_TEST(ArenaBackground, SidesOrderedFarthestFrontFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    straight_view(m);
    four_sides(m);
    ASSERT_TRUE(m.call(Rid::arena_prepare_sides).returned);
    // Front depths: side 0 1500, sides 1 and 3 0, side 2 -1500; ties keep their order.
    const uint16_t order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; i++) EXPECT_EQ(m.ds_word(uint16_t(P::ds::arena_side_order + 2 * i)), order[i]);
    // Side 0 climbs away from the eye: walked from the back; side 2 the other way.
    EXPECT_EQ(m.ds_word(P::ds::arena_side_from_back), 1);
    EXPECT_EQ(m.ds_word(P::ds::arena_side_from_back + 2 * 2), 0);
    // Side 0 (z > 0): Q lies no nearer than F, so the inverted result is 1.
    EXPECT_EQ(m.ds_word(P::ds::arena_side_sweep), 1);
}

// The side loop tests at the bottom (INC, CMP, JGE out, the near JMP back)
// and polls only on its three jumps back, not after the fourth side.
TYPED_TEST(ArenaBackground, SidesPollOnlyWhereTheLoopGoesBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    straight_view(m);
    four_sides(m);
    for (Rid id : {Rid::m3d_transform_about, Rid::m3d_heading_xz, Rid::mod_shell_sort}) m.fake(id);
    cpu_countdown = 100000;
    ASSERT_TRUE(m.call(Rid::arena_prepare_sides).returned);
    EXPECT_EQ(100000 - cpu_countdown, 3);
}

// Each side's three points are built in three places of the frame before
// any is transformed (front, back, along, in that order), and the heading
// is taken from the front point where it was built.
TYPED_TEST(ArenaBackground, ASidesThreePointsAreBuiltThenTransformed) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    four_sides(m);
    std::vector<uint16_t> points, headings;
    std::vector<std::vector<uint16_t>> built;  // at side 1's first transform: what side 0's back and along places hold
    auto vec = [&m](uint16_t at) {
        return std::vector<uint16_t>{m.ds_word(at), m.ds_word(uint16_t(at + 2)), m.ds_word(uint16_t(at + 4))};
    };
    Fake& transform = m.fake(Rid::m3d_transform_about);
    transform.action = [&] {
        points.push_back(transform.calls.back().args[0]);
        if (points.size() == 4) built = {vec(points[1]), vec(points[2])};
    };
    Fake& heading = m.fake(Rid::m3d_heading_xz);
    heading.action = [&] { headings.push_back(heading.calls.back().args[0]); };
    m.fake(Rid::mod_shell_sort);
    ASSERT_TRUE(m.call(Rid::arena_prepare_sides).returned);
    ASSERT_EQ(points.size(), 12u);
    ASSERT_EQ(headings.size(), 4u);
    EXPECT_NE(points[0], points[1]);
    EXPECT_NE(points[1], points[2]);
    EXPECT_NE(points[0], points[2]);
    for (int i = 0; i < 4; i++) EXPECT_EQ(headings[size_t(i)], points[0]) << i;
    // Side 1 (x 1, z 0): back (6500, 600, 0), along (1500, -600, 1000).
    EXPECT_EQ(built, (std::vector<std::vector<uint16_t>>{{6500, 600, 0}, {1500, uint16_t(-600), 1000}}));
}

// The scenery of one stand row (rows 0) in either pass, every transform in
// front: the row's edges where the side's zone word equals the pass, the
// panels (three positions a side) only in the first pass and only where the
// word is non-zero, the rafters (seven a side) only in the first pass. The
// panel positions are walked in both passes, in the second pass as in the
// first. The side loops test at the bottom and poll only where they go
// back: 3 of a row's 4 sides in both its side loops (the edges' points and
// their drawing) and the row's own poll, 3 of a panel position's sides, 3
// of a rafter's. The panel and rafter loops are entered by a JMP to their
// test at the foot: each polls where that test jumps back into a pass, the
// first included, so all 3 positions and all 7 rafters.
TYPED_TEST(ArenaBackground, SceneryWalksThePanelPositionsInBothPasses) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t pass, zone;
        size_t lines, fills;
        int polls;
    };
    const Case cases[] = {
        {0, 1, 0, 0, 7 + 12},           {0, 0, 12, 0, 7 + 12},
        {1, 0, 28, 0, 7 + 12 + 28},     {1, 1, 12 + 28, 12, 7 + 12 + 28},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        four_sides(m);
        m.set_ds_word(P::ds::cam_zone_x, 0);
        m.set_ds_word(P::ds::cam_zone_z, 0);
        for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * i), c.zone);
        m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
        m.fake(Rid::m3d_vec_midpoint).action = [] { cpu_regs.AX = P::ds::camera_position; };
        Fake& line = m.fake(Rid::draw3d_model_part);
        Fake& fill = m.fake(Rid::poly_fill);
        cpu_countdown = 100000;
        ASSERT_TRUE(m.call(Rid::arena_draw_scenery, {uint16_t(0), c.pass}).returned);
        EXPECT_EQ(100000 - cpu_countdown, c.polls) << c.pass << " " << c.zone;
        EXPECT_EQ(line.count(), c.lines) << c.pass << " " << c.zone;
        EXPECT_EQ(fill.count(), c.fills) << c.pass << " " << c.zone;
    }
}

// Each side's zone word is found from the camera's zone x, then its zone z,
// read afresh for each side, then the word itself. X and Z the zones, F a
// side's zone word.
TYPED_TEST(ArenaBackground, TheSceneryReadsTheZonesThenEachSidesWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    four_sides(m);
    m.set_ds_word(P::ds::cam_zone_x, 1), m.set_ds_word(P::ds::cam_zone_z, 1);
    m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
    m.fake(Rid::m3d_vec_midpoint).action = [] { cpu_regs.AX = P::ds::camera_position; };
    m.fake(Rid::draw3d_model_part);
    m.fake(Rid::poly_fill);
    const uint32_t ds = uint32_t(P::dgroup) * 16, flags = ds + P::ds::draw3d_ring_far_sides;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::arena_draw_scenery, {uint16_t(0), uint16_t(1)}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == ds + P::ds::cam_zone_x) got += 'X';
            if (r.linear == ds + P::ds::cam_zone_z) got += 'Z';
            if (r.linear >= flags && r.linear < flags + 72) got += 'F';
        }
    }
    ASSERT_GE(got.size(), 3u);
    std::string want;
    while (want.size() < got.size()) want += "XZF";
    EXPECT_EQ(got, want);
}

// The four sides in the middle zone, every far side flagged, the transform
// answering 1 and the midpoint answering the camera's place.
template <class P>
void scenery_from_the_middle(GameMachine<P>& m) {
    using Rid = typename P::Rid;
    four_sides(m);
    m.set_ds_word(P::ds::cam_zone_x, 0), m.set_ds_word(P::ds::cam_zone_z, 0);
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * i), 1);
    m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
    m.fake(Rid::m3d_vec_midpoint).action = [] { cpu_regs.AX = P::ds::camera_position; };
}

// The scenery reads its row count at each row's test, its pass at each
// side's zone test, each panel side's test and the way out, and the line
// colour at each call that pushes it: one read for each line and fill.
TYPED_TEST(ArenaBackground, TheSceneryReadsItsCountPassAndColourAtEachUse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    scenery_from_the_middle(m);
    Fake& line = m.fake(Rid::draw3d_model_part);
    Fake& fill = m.fake(Rid::poly_fill);
    const uint32_t ds = uint32_t(P::dgroup) * 16, args = ds + RoutineMachine::STACK_TOP - 4;
    size_t rows = 0, passes = 0, colours = 0;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::arena_draw_scenery, {uint16_t(0), uint16_t(1)}).returned);
        for (const ReadSeen& r : log.all()) {
            rows += r.linear == args;
            passes += r.linear == args + 2;
            colours += r.linear == ds + P::ds::arena_line_colour;
        }
    }
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(passes, 4u + 12 + 1);
    ASSERT_GT(line.count() + fill.count(), 0u);
    EXPECT_EQ(colours, line.count() + fill.count());
}

// The background pushes its row count from the frame at each of its four
// calls (the two passes of the scenery and of the crowd).
TYPED_TEST(ArenaBackground, TheRowCountIsPushedFromTheFrameAtEachCall) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    for (Rid r : {Rid::gfx_clear_clip_window, Rid::arena_prepare_sides, Rid::arena_draw_scenery, Rid::arena_draw_crowd,
                  Rid::draw3d_objects})
        m.fake(r);
    const uint32_t arg = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 2;
    size_t reads = 0;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::arena_render_background, {uint16_t(3)}).returned);
        for (const ReadSeen& r : log.all()) reads += r.linear == arg;
    }
    EXPECT_EQ(reads, 4u);
}

// The smaller health: MOV AX,a; CMP AX,b; JL, and MOV AX,b where b is not
// above a, so b is read a second time then; the lowest-detail word after.
TYPED_TEST(ArenaBackground, TheSmallerHealthReadsTheSecondWordAgainWhereItIsTaken) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t a, b;
        const char* reads;
    };
    const Case cases[] = {{100, 200, "abL"}, {200, 100, "abbL"}, {150, 150, "abbL"}, {-5, 3, "abL"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (Rid r : {Rid::gfx_clear_clip_window, Rid::arena_prepare_sides, Rid::arena_draw_scenery,
                      Rid::arena_draw_crowd, Rid::draw3d_objects})
            m.fake(r);
        m.set_ds_word(P::ds::player_health, uint16_t(c.a));
        m.set_ds_word(P::ds::opponent_health, uint16_t(c.b));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::arena_render_background, {uint16_t(20)}).returned);
            seen = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                                {{P::ds::player_health, 'a'},
                                 {P::ds::opponent_health, 'b'},
                                 {P::ds::crowd_lowest_detail, 'L'}});
        }
        EXPECT_EQ(seen, c.reads) << c.a << " against " << c.b;
    }
}

// The scenery's stretches between its calls, one stand row (rows 0) in the
// first pass, every zone word 1 and every transform in front. The calls come
// as a row's four sides (A, B, midpoint, M, two halves, the next side's A,
// its corner: 8 calls a side), three panel positions of four sides (four
// corners, the fill) and seven rafters of four sides (two ends, the line).
// Charges: the frame with SI saved and the running values (8); the row test
// (4) and the last row's test and raise (4); the edges' points, each side's
// index, test, factor and edge index (8), a point's products, NEG and height
// (8 or 9), the JMP past the other way, the side's step (3); the drawing
// loop's start, the zone word (10) and its test (2), the edge index (5), the
// three addresses and the CALL (7). Between a panel's corners the ADD SP,
// the result's test and the next transform's pushes; a rafter's points
// carry their products, NEGs and heights (9 each).
TYPED_TEST(ArenaBackground, SceneryChargesEachStretchsSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    four_sides(m);
    m.set_ds_word(P::ds::cam_zone_x, 0);
    m.set_ds_word(P::ds::cam_zone_z, 0);
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * i), 1);
    std::vector<uint64_t> at;
    // Side 0 (x 0, z 1) at the first panel position c = 250 - 1500, r 2000,
    // wall top 520: its four corners stand in the frame before the first
    // corner's transform.
    std::vector<int16_t> corners;
    Fake& transform = m.fake(Rid::m3d_transform_about);
    transform.action = [&] {
        if (at.size() == 32) {
            const uint16_t point = transform.calls.back().args[0];
            for (uint16_t w = 0; w < 12; w++) corners.push_back(s16(m.ds_word(uint16_t(point + 2 * w))));
        }
        at.push_back(cpu_cycles), cpu_regs.AX = 1;
    };
    m.fake(Rid::m3d_vec_midpoint).action = [&at] { at.push_back(cpu_cycles), cpu_regs.AX = P::ds::camera_position; };
    m.fake(Rid::draw3d_model_part).action = [&at] { at.push_back(cpu_cycles); };
    m.fake(Rid::poly_fill).action = [&at] { at.push_back(cpu_cycles); };
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::arena_draw_scenery, {uint16_t(0), uint16_t(1)}).returned);
    const uint64_t end = cpu_cycles;
    ASSERT_EQ(at.size(), 32u + 3 * 4 * 5 + 7 * 4 * 3);
    struct Case {
        const char* what;
        uint64_t from, to, charge;
    };
    const Case cases[] = {
        {"the entry to side 0's A", start, at[0], 8 + 4 + 4 + 1 + 4 * (8 + 17 + 3) + 2 + 1 + 10 + 2 + 5 + 7},
        {"side 0's second half to side 1's A", at[5], at[6], 1 + 7 + 7},
        {"side 0's corner line to side 1's A", at[7], at[8], 1 + 3 + 10 + 2 + 5 + 7},
        {"the last row to the first panel's first corner",
         at[31], at[32], 1 + 3 + 5 + 4 + 12 + 3 + 1 + 10 + 2 + 2 + 19 + 7},
        {"a panel's corner to the next", at[32], at[33], 1 + 2 + 7},
        {"a panel's last corner to the fill", at[35], at[36], 1 + 2 + 6},
        {"a rafter on side 0 to side 1's", at[94], at[95], 1 + 3 + 3 + 9 + 9 + 1 + 7},
        {"the last rafter to the return", at.back(), end, 1 + 3 + 4 + 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.to - c.from, c.charge) << c.what;
    EXPECT_EQ(corners, (std::vector<int16_t>{-1250, 320, 2000, -1250, -280, 2000, -750, -280, 2000, -750, 320, 2000}));
}

// The stand rows run while the row is below rows + 1, a signed 16-bit sum:
// rows + 1 rows for 0 to 7FFEh, none for a negative count, and none for
// 7FFFh, whose sum wraps to -8000h. In pass 0 with every zone word 0 each
// row draws three lines a side and nothing else is drawn.
TYPED_TEST(ArenaBackground, SceneryRowsEndAtTheWrappedSum) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<uint16_t, size_t> cases[] = {{20, 21}, {0, 1}, {0xFFFF, 0}, {0x8000, 0}, {0x7FFF, 0}};
    for (const auto& [rows, drawn] : cases) {
        GameMachine<P> m;
        four_sides(m);
        m.set_ds_word(P::ds::cam_zone_x, 0);
        m.set_ds_word(P::ds::cam_zone_z, 0);
        for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * i), 0);
        m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
        m.fake(Rid::m3d_vec_midpoint).action = [] { cpu_regs.AX = P::ds::camera_position; };
        Fake& line = m.fake(Rid::draw3d_model_part);
        ASSERT_TRUE(m.call(Rid::arena_draw_scenery, {rows, uint16_t(0)}).returned) << std::hex << rows;
        EXPECT_EQ(line.count(), 12 * drawn) << std::hex << rows;
    }
}

// The scenery's running words stand in its frame, each read where a step
// names it: one row (rows 0) and the first pass, every side drawn, three
// panel places (c -1250, -250, 750 against l 1500) and seven rafters (c
// -1500 to 1500 by 500). j: the row's two tests and INC, the last head
// test; h: the last row's ADD, each edge point's height (8), the row's
// ADD, the corners' two heights, each rise (7) and each rafter's first
// point (28); r: each edge point's r product (8), the row's ADD, each
// panel (12) and each rafter's first point (28); l: each edge point's l
// product (8), the row's ADD, the panels' start and four tests, the
// rafters' start and eight tests, each rise and each rafter's second
// point; c: the panels' four tests, two products a panel, three ADDs, the
// rafters' eight tests, seven rises, two products a rafter and seven
// ADDs; the rise at each rafter's second point.
TYPED_TEST(ArenaBackground, TheSceneryReadsItsRunningWordsFromTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr int BP = RoutineMachine::STACK_TOP - 4 - 4 - 2;  // two arguments, the far return, BP
    GameMachine<P> m;
    scenery_from_the_middle(m);
    m.fake(Rid::draw3d_model_part);
    m.fake(Rid::poly_fill);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::arena_draw_scenery, {uint16_t(0), uint16_t(1)}).returned);
        got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                           {{BP - 120, 'h'}, {BP - 122, 'r'}, {BP - 124, 'l'}, {BP - 126, 'j'}, {BP - 128, 'c'},
                            {BP - 130, 's'}});
    }
    const struct {
        char word;
        size_t reads;
    } want[] = {{'j', 4},
                {'h', 1 + 8 + 1 + 2 + 7 + 28},
                {'r', 8 + 1 + 12 + 28},
                {'l', 8 + 1 + 1 + 4 + 1 + 8 + 7 + 28},
                {'c', 4 + 24 + 3 + 8 + 7 + 56 + 7},
                {'s', 28}};
    for (const auto& w : want) EXPECT_EQ(size_t(std::count(got.begin(), got.end(), w.word)), w.reads) << w.word;
}

// The crowd's four sides in their order, side `far` alone on the far side:
// the first along z, the others along x.
template <class P>
void crowd_sides_one_far(GameMachine<P>& m, int far = 0) {
    for (int i = 0; i < 4; i++) {
        m.set_ds_word(uint16_t(P::ds::arena_side_x + 2 * i), uint16_t(i == 0 ? 0 : 1));
        m.set_ds_word(uint16_t(P::ds::arena_side_z + 2 * i), uint16_t(i == 0 ? 1 : 0));
        m.set_ds_word(uint16_t(P::ds::arena_side_order + 2 * i), uint16_t(i));
        m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * i), i == far ? 1 : 0);
    }
}

// The run-time library's generator where the program's table has no row
// for it yet (another area's): the shared routine stands in.
template <class P>
void with_rand(GameMachine<P>& m) {
    if (!P::fn[size_t(P::Rid::rtl_rand)]) m.install(P::Rid::rtl_rand, rtl_rand<P>);
}

// The side direction words are read where the steps test or multiply by
// them: each side's CMP of its x word, then the factor (its x word on an x
// side, its z word on a z side) for a row's edges, a panel and a crowd
// row; each rafter product loads its own word (x's point: x, x, z, x; z's:
// z, z, z, x); each crowd seat tests the x word again. A B C D the sides'
// x words, a b c d their z words (sides 0 and 2 along z, 1 and 3 along x).
TYPED_TEST(ArenaBackground, TheSideWordsAreReadAtEachTestAndProduct) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    std::string rows_and_panels, rafters;
    for (int k = 0; k < 4; k++) rows_and_panels += "AaBBCcDD";  // one row, three panel places
    for (int k = 0; k < 7; k++) rafters += "AaaaABBBbBCcccCDDDdD";
    const struct {
        Rid routine;
        int far;  // the one side on the far side, or -1 for all four
        uint16_t rows;
        std::string want;
    } cases[] = {{Rid::arena_draw_scenery, -1, 0, rows_and_panels + rafters},
                 {Rid::arena_draw_crowd, 0, 1, "AaAAAA"},
                 {Rid::arena_draw_crowd, 1, 1, "BBBBBB"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        four_sides(m);
        for (int i = 0; i < 4; i++) {
            m.set_ds_word(uint16_t(ds::arena_side_order + 2 * i), uint16_t(i));
            m.set_ds_word(uint16_t(ds::draw3d_ring_far_sides + 2 * i), c.far < 0 || i == c.far ? 1 : 0);
        }
        m.set_ds_word(ds::cam_zone_x, 0), m.set_ds_word(ds::cam_zone_z, 0);
        m.set_ds_word(ds::arena_crowd_colour_count, 1);
        m.set_ds_word(ds::view_x, uint16_t(-32768)), m.set_ds_word(ds::view_right, 32767);
        m.set_ds_word(ds::view_y, uint16_t(-32768));
        with_rand(m);
        m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
        m.fake(Rid::m3d_vec_midpoint).action = [] { cpu_regs.AX = P::ds::camera_position; };
        m.fake(Rid::m3d_distance).action = [] { cpu_regs.AX = 1000; };
        m.fake(Rid::m3d_vec_add).action = [] { cpu_regs.AX = 0x9000; };
        for (Rid r : {Rid::draw3d_model_part, Rid::poly_fill, Rid::ai_random, Rid::m3d_rotate_points_y,
                      Rid::m3d_rotate_y_neg, Rid::draw3d_figure, Rid::draw3d_model_shape, Rid::poly_fill_circle,
                      Rid::geo_udiv32})
            m.fake(r);
        m.budget = 200'000'000;
        const uint32_t base = uint32_t(P::dgroup) * 16;
        const int x = ds::arena_side_x, z = ds::arena_side_z;
        std::string got;
        {
            ReadLog log;
            if (c.routine == Rid::arena_draw_scenery)
                ASSERT_TRUE(m.call(c.routine, {c.rows, uint16_t(1)}).returned);
            else
                ASSERT_TRUE(m.call(c.routine, {c.rows, uint16_t(1), uint16_t(3), uint16_t(1)}).returned);
            got = read_letters(log.all(), base,
                               {{x, 'A'}, {x + 2, 'B'}, {x + 4, 'C'}, {x + 6, 'D'}, {z, 'a'}, {z + 2, 'b'}, {z + 4, 'c'},
                                {z + 6, 'd'}});
        }
        EXPECT_EQ(got, c.want) << P::addr[size_t(c.routine)].name << " " << c.far;
    }
}

// The run-time library's generator, as the reference counts it.
struct Rand {
    uint32_t seed;
    int draws = 0;
    uint16_t next() {
        seed = seed * 214013u + 2531011u;
        draws++;
        return uint16_t((seed >> 16) & 0x7FFF);
    }
};

// The rows and seats of one side walked front to back, as the crowd's rule
// gives them: one draw for the row's start, one per seat of a thinned row,
// then model, head colour and three colours per drawn crowd figure.
void reference_side(Rand& r, int rows, int first, bool remap) {
    for (int j = 0, m = 1; j < rows; j++, m++) {
        if (m > first + 6) continue;
        const bool thinned = m >= first;
        const uint16_t q = uint16_t(((first + 6 - m) << 14) / 6);
        const int n = (2 * (1000 + 500 * j) + 1) / 500;
        r.next();
        for (int s = 0; s < n; s++) {
            if (thinned && q < uint16_t(r.next() >> 1)) continue;
            r.next();
            if (remap) r.next();
            for (int c = 0; c < 3; c++) r.next();
        }
    }
}

TYPED_TEST(ArenaCrowd, RandomDrawsFollowTheRowsSeatsAndFigures) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (bool remap : {false, true}) {
        GameMachine<P> m;
        straight_view(m);
        four_sides(m);
        // Only side 0 (straight ahead) belongs to pass 1, walked front to back.
        for (int s = 0; s < 4; s++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * s), s == 0 ? 1 : 0);
        m.set_ds_word(P::ds::cam_zone_x, 0);
        m.set_ds_word(P::ds::cam_zone_z, 0);
        for (int k = 0; k < 4; k++) m.set_ds_word(uint16_t(P::ds::arena_side_order + 2 * k), uint16_t(k));
        m.set_ds_word(P::ds::arena_side_from_back, 0);
        m.set_ds_word(P::ds::arena_side_sweep, 0);
        m.set_ds_word(P::ds::view_x, uint16_t(-32768));  // every seat on the screen
        m.set_ds_word(P::ds::view_right, 32767);
        m.set_ds_word(P::ds::view_y, uint16_t(-32768));
        m.set_ds_word(P::ds::sprite_remap_flag, remap ? 1 : 0);
        for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(P::ds::arena_crowd_colours + 2 * i), uint16_t(40 + i));
        m.set_ds_word(P::ds::arena_crowd_colour_count, 4);
        for (uint16_t at : {P::ds::crowd_models, P::ds::crowd_model_1, P::ds::crowd_model_2, P::ds::crowd_model_3,
                            P::ds::crowd_model_4}) {
            m.set_ds_word(at, 0);
            m.set_ds_word(uint16_t(at + 2), 0x6000);
        }
        m.set_ds_dword(P::ds::rand_seed, 12345);
        with_rand(m);
        Fake& ai = m.fake(Rid::ai_random);
        ai.action = [&m] {
            const uint32_t s = m.ds_dword(P::ds::rand_seed) * 214013u + 2531011u;
            m.set_ds_dword(P::ds::rand_seed, s);
            cpu_regs.AX = uint16_t(((s >> 16) & 0x7FFF) >> 1);
        };
        Fake& figure = m.fake(Rid::draw3d_figure);
        m.fake(Rid::draw3d_model_shape);
        Fake& head = m.fake(Rid::poly_fill_circle);
        m.budget = 200'000'000;
        ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(20), uint16_t(1), uint16_t(3), uint16_t(2)}).returned);
        Rand ref{12345};
        reference_side(ref, 20, 3, remap);
        EXPECT_EQ(m.ds_dword(P::ds::rand_seed), ref.seed) << remap;
        EXPECT_GT(figure.count(), 0u);
        EXPECT_EQ(figure.count(), head.count());
        for (size_t i = 0; i < figure.count(); i++) {
            EXPECT_EQ(figure.arg(i, 0), 0x25BA);
            EXPECT_EQ(figure.arg(i, 1), 0x0BE2);
            if (remap) {
                EXPECT_GE(head.arg(i, 3), 48);
                EXPECT_LE(head.arg(i, 3), 63);
            }
        }
        // Pass 0: side 0 is not part of it and no other side is drawn: no draw.
        const uint32_t before = m.ds_dword(P::ds::rand_seed);
        for (int s = 1; s < 4; s++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * s), 1);
        ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(20), uint16_t(0), uint16_t(3), uint16_t(2)}).returned);
        EXPECT_EQ(m.ds_dword(P::ds::rand_seed), before);
    }
}

// One full row of one side, seat by seat: where the seat stands, which
// model the detail allows, which colours of the table its figure wears, and
// the head colour when no colour mode chooses one (the same every run,
// whatever the stack held).
TYPED_TEST(ArenaCrowd, EachSeatOfARowGetsItsPlaceModelAndColours) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    struct Case {
        const char* why;
        uint16_t side, from_back, sweep, detail;
        int16_t r, h, start;  // the row's distance and height, the first seat before its random shift
        int16_t step;
        int seats;
    };
    const Case cases[] = {
        {"along +z, front to back, downwards, detail 0", 0, 0, 0, 0, 1500, -600, 500, -500, 4},
        {"along +x, back to front, upwards, detail 2", 1, 1, 1, 2, 2000, -480, -2000, 500, 6},
        {"along -x, front to back, upwards, detail 1", 3, 0, 1, 1, -1500, -600, -1500, 500, 4},
    };
    const int16_t xs[4] = {0, 1, 0, -1}, zs[4] = {1, 0, -1, 0};
    const uint16_t colours[5] = {0x0141, 0x0242, 0x0343, 0x0444, 0x0545};
    const uint16_t models[5] = {ds::crowd_models, ds::crowd_model_1, ds::crowd_model_2, ds::crowd_model_3,
                                ds::crowd_model_4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        for (int i = 0; i < 4; i++) {
            m.set_ds_word(uint16_t(ds::arena_side_x + 2 * i), uint16_t(xs[i]));
            m.set_ds_word(uint16_t(ds::arena_side_z + 2 * i), uint16_t(zs[i]));
            m.set_ds_word(uint16_t(ds::arena_side_order + 2 * i), uint16_t(i));
            m.set_ds_word(uint16_t(ds::draw3d_ring_far_sides + 2 * i), i == c.side ? 1 : 0);
        }
        m.set_ds_word(uint16_t(ds::arena_side_from_back + 2 * c.side), c.from_back);
        m.set_ds_word(uint16_t(ds::arena_side_sweep + 2 * c.side), c.sweep);
        for (int i = 0; i < 5; i++) m.set_ds_word(uint16_t(ds::arena_crowd_colours + 2 * i), colours[i]);
        m.set_ds_word(ds::arena_crowd_colour_count, 5);
        for (uint16_t v = 0; v < 5; v++) {
            m.set_ds_word(models[v], uint16_t(0x100 * v));
            m.set_ds_word(uint16_t(models[v] + 2), 0x6000);
            m.poke_word(0x6000, uint16_t(0x100 * v), uint16_t(0xAB00 + v));  // joint 0's x marks the model
        }
        m.set_ds_dword(P::ds::rand_seed, 4711);
        with_rand(m);
        for (uint16_t at = 0xFD00; at < 0xFF00; at += 2) m.poke_word(P::dgroup, at, 0x5A5A);  // the stack's leftovers
        // Every seat lies in front and on the screen.
        m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
        m.set_ds_word(ds::view_x, uint16_t(-32768));
        m.set_ds_word(ds::view_right, 32767);
        m.set_ds_word(ds::view_y, uint16_t(-32768));
        struct Seat {
            int16_t x, y, z;
            uint16_t model;
        };
        std::vector<Seat> seats;
        Fake& distance = m.fake(Rid::m3d_distance);
        distance.action = [&m, &seats, &distance] {
            const uint16_t v = distance.calls.back().args[1];
            seats.push_back({int16_t(m.ds_word(v)), int16_t(m.ds_word(uint16_t(v + 2))),
                             int16_t(m.ds_word(uint16_t(v + 4))), 0});
            cpu_regs.AX = 1000;
        };
        Fake& turn = m.fake(Rid::m3d_rotate_points_y);
        turn.action = [&m, &seats, &turn] { seats.back().model = m.ds_word(turn.calls.back().args[0]); };
        Fake& figure = m.fake(Rid::draw3d_figure);
        m.fake(Rid::draw3d_model_shape);
        Fake& head = m.fake(Rid::poly_fill_circle);
        ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(1), uint16_t(1), uint16_t(3), c.detail}).returned);

        Rand ref{4711};
        int16_t x = int16_t(c.start + ref.next() % 500);
        ASSERT_EQ(seats.size(), size_t(c.seats));
        ASSERT_EQ(figure.count(), size_t(c.seats));
        for (int i = 0; i < c.seats; i++, x = int16_t(x + c.step)) {
            SCOPED_TRACE(i);
            const Seat want = xs[c.side] != 0 ? Seat{c.r, c.h, x, 0} : Seat{x, c.h, c.r, 0};
            EXPECT_EQ(seats[i].x, want.x);
            EXPECT_EQ(seats[i].y, want.y);
            EXPECT_EQ(seats[i].z, want.z);
            EXPECT_EQ(seats[i].model, 0xAB00 + ref.next() % 3 + c.detail);
            for (size_t k = 0; k < 3; k++) EXPECT_EQ(figure.arg(size_t(i), 2 + k), colours[ref.next() % 5]);
            EXPECT_EQ(figure.arg(size_t(i), 5), 48);
            EXPECT_EQ(head.arg(size_t(i), 3), 48);
        }
        EXPECT_EQ(m.ds_dword(P::ds::rand_seed), ref.seed);
    }
}

// The four sides in their order 0 to 3, side 0 the far one, walked from
// the back or not, without a sweep; the camera in zone 0, 0.
template <class P>
void far_side_zero(GameMachine<P>& m, uint16_t from_back) {
    using ds = typename P::ds;
    four_sides(m);
    for (int i = 0; i < 4; i++) {
        m.set_ds_word(uint16_t(ds::arena_side_order + 2 * i), uint16_t(i));
        m.set_ds_word(uint16_t(ds::draw3d_ring_far_sides + 2 * i), i == 0 ? 1 : 0);
    }
    m.set_ds_word(ds::cam_zone_x, 0), m.set_ds_word(ds::cam_zone_z, 0);
    m.set_ds_word(ds::arena_side_from_back, from_back);
    m.set_ds_word(ds::arena_side_sweep, 0);
}

// The crowd's arguments stay in its frame: the row count is read at each of
// the back-to-front walk's three products and m's load and at each row's
// test, the pass at each side's test, the first thinned row at each row's
// skip and thinning tests and at each thinned row's quotient, the detail at
// each seat's model choice. Five rows from the first thinned row 3: walked
// from the back, m runs 4 down to 0 (two rows thinned); from the front,
// 1 to 5 (three thinned).
TYPED_TEST(ArenaCrowd, TheArgumentsAreReadAtEachUse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    const struct {
        uint16_t from_back;
        size_t rows, firsts;
    } cases[] = {{1, 4 + 6, 5 + 5 + 2}, {0, 6, 5 + 5 + 3}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        far_side_zero(m, c.from_back);
        m.set_ds_word(ds::arena_crowd_colour_count, 1);
        m.set_ds_word(ds::view_x, uint16_t(-32768)), m.set_ds_word(ds::view_right, 32767);
        m.set_ds_word(ds::view_y, uint16_t(-32768));
        with_rand(m);
        m.fake(Rid::ai_random).action = [] { cpu_regs.AX = 0; };  // every thinned seat taken
        m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
        Fake& seats = m.fake(Rid::m3d_distance);
        seats.action = [] { cpu_regs.AX = 1000; };
        for (Rid r : {Rid::m3d_rotate_points_y, Rid::m3d_rotate_y_neg, Rid::m3d_vec_add, Rid::draw3d_figure,
                      Rid::draw3d_model_shape, Rid::poly_fill_circle})
            m.fake(r);
        m.budget = 200'000'000;
        const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 8;
        size_t reads[4] = {};
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(5), uint16_t(1), uint16_t(3), uint16_t(1)}).returned);
            for (const ReadSeen& r : log.all())
                if (r.linear >= args && r.linear < args + 8 && (r.linear - args) % 2 == 0) reads[(r.linear - args) / 2]++;
        }
        ASSERT_GT(seats.count(), 0u);
        EXPECT_EQ(reads[0], c.rows) << c.from_back;
        EXPECT_EQ(reads[1], 4u) << c.from_back;
        EXPECT_EQ(reads[2], c.firsts) << c.from_back;
        EXPECT_EQ(reads[3], seats.count()) << c.from_back;
    }
}

// A figure's three colours each divide a draw by the table's count, loaded
// after the draw (CALL; CWD; IDIV WORD [count]). R a draw, N a read of the
// count, interleaved as they come; one row of whole figures, each drawing
// its model, then its three colours, after the row's start.
TYPED_TEST(ArenaCrowd, EachColourReadsTheCountAfterItsDraw) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    GameMachine<P> m;
    far_side_zero(m, 0);
    m.set_ds_word(ds::arena_crowd_colour_count, 3);
    m.set_ds_word(ds::view_x, uint16_t(-32768)), m.set_ds_word(ds::view_right, 32767);
    m.set_ds_word(ds::view_y, uint16_t(-32768));
    m.fake(Rid::ai_random).action = [] { cpu_regs.AX = 0; };
    m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
    m.fake(Rid::m3d_distance).action = [] { cpu_regs.AX = 1000; };
    Fake& figure = m.fake(Rid::draw3d_figure);
    for (Rid r : {Rid::m3d_rotate_points_y, Rid::m3d_rotate_y_neg, Rid::m3d_vec_add, Rid::draw3d_model_shape,
                  Rid::poly_fill_circle})
        m.fake(r);
    const uint32_t count_at = uint32_t(P::dgroup) * 16 + ds::arena_crowd_colour_count;
    std::string got;
    size_t seen = 0;
    ReadLog log;
    auto counts = [&] {
        for (; seen < log.all().size(); seen++)
            if (log.all()[seen].linear == count_at) got += 'N';
    };
    m.fake(Rid::rtl_rand).action = [&] {
        counts();
        got += 'R';
        cpu_regs.AX = 7;
    };
    m.budget = 200'000'000;
    ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(1), uint16_t(1), uint16_t(3), uint16_t(1)}).returned);
    counts();
    ASSERT_GT(figure.count(), 0u);
    std::string want = "R";
    for (size_t k = 0; k < figure.count(); k++) want += "RRNRNRN";
    EXPECT_EQ(got, want);
}

// A spectator's words live in the frame and are read where they are
// pushed or loaded: the model pointer (p P) by the LDS of the joints' copy
// or the far head's LES, the distance (d) and a numerator's high and low
// words (F f for 100, G g for 40) at each division's pushes, the colours
// (1 2 3) and the head colour (h) at the figure's pushes, the first colour
// again at each leg's. One row of near seats (four), then 27 rows walked
// from the back, whose first two tiers are far.
TYPED_TEST(ArenaCrowd, ASpectatorsWordsAreReadFromTheFrameAtEachPush) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    constexpr int BP = RoutineMachine::STACK_TOP - 8 - 4 - 2;  // four arguments, the far return, BP
    const std::string near_seat = "pPdGgh321111111dFfh", far_seat = "pPdFfh";
    for (uint16_t rows : {1, 27}) {
        GameMachine<P> m;
        far_side_zero(m, rows == 1 ? 0 : 1);
        m.set_ds_word(ds::arena_crowd_colour_count, 1);
        m.set_ds_word(ds::view_x, uint16_t(-32768)), m.set_ds_word(ds::view_right, 32767);
        m.set_ds_word(ds::view_y, uint16_t(-32768));
        with_rand(m);
        m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
        m.fake(Rid::m3d_distance).action = [] { cpu_regs.AX = 1000; };
        m.fake(Rid::m3d_vec_add).action = [] { cpu_regs.AX = 0x9000; };
        Fake& figure = m.fake(Rid::draw3d_figure);
        Fake& head_alone = m.fake(Rid::m3d_rotate_y_neg);
        for (Rid r : {Rid::ai_random, Rid::m3d_rotate_points_y, Rid::draw3d_model_shape, Rid::poly_fill_circle,
                      Rid::geo_udiv32})
            m.fake(r);
        m.budget = 400'000'000;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {rows, uint16_t(1), uint16_t(rows), uint16_t(1)}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{BP - 258, 'f'}, {BP - 256, 'F'}, {BP - 262, 'g'}, {BP - 260, 'G'}, {BP - 266, 'p'},
                                {BP - 264, 'P'}, {BP - 268, 'd'}, {BP - 274, '1'}, {BP - 272, '2'}, {BP - 270, '3'},
                                {BP - 248, 'h'}});
        }
        ASSERT_GT(figure.count(), 0u);
        ASSERT_EQ(head_alone.count() > 0, rows == 27);
        std::string want;
        for (size_t k = 0; k < head_alone.count(); k++) want += far_seat;
        for (size_t k = 0; k < figure.count(); k++) want += near_seat;
        EXPECT_EQ(got, want) << rows;
    }
}

// A row's words live in the frame and are read at each use: the row
// number's step (j k) and its three tests, the thinned row's quotient
// (k), the half length for the count (l), the height for the seat (h), the
// radius for its product (r), the half length's step and the half length
// for the first place (m l), the count at the seats' test (n); each seat
// the threshold where the row is thinned (q), its place (u), the radius at
// the far-tier test (r), the seat step and the place and count at its foot
// (v u n); the three steps at the row's end (e r, i h, m l). The second
// case walks from the back with the seats the other way (NEG of the half
// length and its step first) and its one row thinned.
TYPED_TEST(ArenaCrowd, ARowsWordsAreReadFromTheFrameAtEachUse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    constexpr int BP = RoutineMachine::STACK_TOP - 8 - 4 - 2;
    auto times = [](const char* s, int n) {
        std::string r;
        for (int k = 0; k < n; k++) r += s;
        return r;
    };
    const struct {
        uint16_t from_back, first;
        std::string want;
    } cases[] = {{0, 3, "jkkklhrmln" + times("urvun", 4) + "erihml"},
                 {1, 0, "lmjkkkklhrmln" + times("qurvun", 6) + "erihml"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        far_side_zero(m, c.from_back);
        m.set_ds_word(ds::arena_side_sweep, c.from_back);
        m.set_ds_word(ds::arena_crowd_colour_count, 1);
        m.set_ds_word(ds::view_x, uint16_t(-32768)), m.set_ds_word(ds::view_right, 32767);
        m.set_ds_word(ds::view_y, uint16_t(-32768));
        with_rand(m);
        m.fake(Rid::ai_random).action = [] { cpu_regs.AX = 0; };  // every thinned seat taken
        m.fake(Rid::m3d_div_q14).action = [] { cpu_regs.AX = 0x4000; };
        m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
        m.fake(Rid::m3d_distance).action = [] { cpu_regs.AX = 1000; };
        m.fake(Rid::m3d_vec_add).action = [] { cpu_regs.AX = 0x9000; };
        for (Rid r : {Rid::m3d_rotate_points_y, Rid::m3d_rotate_y_neg, Rid::draw3d_figure, Rid::draw3d_model_shape,
                      Rid::poly_fill_circle, Rid::geo_udiv32})
            m.fake(r);
        m.budget = 200'000'000;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(1), uint16_t(1), c.first, uint16_t(1)}).returned);
            got = read_letters(log.all(), uint32_t(P::dgroup) * 16,
                               {{BP - 276, 'r'}, {BP - 278, 'e'}, {BP - 280, 'h'}, {BP - 282, 'i'}, {BP - 284, 'l'},
                                {BP - 286, 'm'}, {BP - 288, 'k'}, {BP - 290, 'j'}, {BP - 292, 'v'}, {BP - 294, 'n'},
                                {BP - 296, 'q'}, {BP - 298, 'u'}});
        }
        EXPECT_EQ(got, c.want) << c.from_back;
    }
}

// Seats on a tier 15000 or more from the ring's centre line get a head
// alone: the model's head point turned by the side's heading and moved to
// the seat, one model draw and no colours; nearer tiers the whole figure.
// Twenty-eight tiers walked inwards put the first two rows out there.
TYPED_TEST(ArenaCrowd, FarTiersDrawTheHeadAlone) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    GameMachine<P> m;
    crowd_sides_one_far(m);
    m.set_ds_word(ds::arena_side_from_back, 1);
    m.set_ds_word(ds::arena_side_sweep, 0);
    m.set_ds_word(ds::arena_side_heading, 0x0123);
    m.set_ds_word(ds::arena_crowd_colours, 0x41);
    m.set_ds_word(ds::arena_crowd_colour_count, 1);
    for (uint16_t at : {ds::crowd_models, ds::crowd_model_1, ds::crowd_model_2, ds::crowd_model_3, ds::crowd_model_4})
        m.set_ds_word(at, 0), m.set_ds_word(uint16_t(at + 2), 0x6000);
    for (uint16_t c = 0; c < 3; c++) m.poke_word(0x6000, uint16_t(78 + 2 * c), uint16_t(0x1301 + c));  // point 13
    m.set_ds_word(ds::alt_buffer_mode, 1);  // heads in colour 8
    m.set_ds_word(ds::sprite_remap_flag, 0);
    m.set_ds_dword(ds::rand_seed, 4711);
    with_rand(m);
    m.set_ds_word(ds::view_x, uint16_t(-32768));
    m.set_ds_word(ds::view_right, 32767);
    m.set_ds_word(ds::view_y, uint16_t(-32768));
    // Every seat in front; a transform writes the screen point (z, 77).
    Fake& transform = m.fake(Rid::m3d_transform_about);
    transform.action = [&m, &transform] {
        const auto& a = transform.calls.back().args;
        m.set_ds_word(a[2], m.ds_word(uint16_t(a[0] + 4)));
        m.set_ds_word(uint16_t(a[2] + 2), 77);
        cpu_regs.AX = 1;
    };
    m.fake(Rid::m3d_distance).action = [] { cpu_regs.AX = 1000; };
    std::vector<int16_t> tiers;  // the seat's distance out at each head-alone turn
    Fake& turn = m.fake(Rid::m3d_rotate_y_neg);
    turn.action = [&m, &turn, &tiers] {
        const uint16_t h = turn.calls.back().args[0];
        EXPECT_EQ(m.ds_word(h), 0x1301);
        EXPECT_EQ(m.ds_word(uint16_t(h + 2)), 0x1302);
        EXPECT_EQ(m.ds_word(uint16_t(h + 4)), 0x1303);
        EXPECT_EQ(turn.calls.back().args[1], 0x0123);
        tiers.push_back(0);
    };
    Fake& add = m.fake(Rid::m3d_vec_add);
    add.action = [&m, &add, &tiers] {
        const uint16_t seat = add.calls.back().args[1];
        if (!tiers.empty() && tiers.back() == 0) tiers.back() = int16_t(m.ds_word(uint16_t(seat + 4)));
        cpu_regs.AX = seat;
    };
    m.fake(Rid::m3d_rotate_points_y);
    m.fake(Rid::geo_udiv32).action = [] { cpu_regs.AX = 5; };
    Fake& figure = m.fake(Rid::draw3d_figure);
    m.fake(Rid::draw3d_model_shape);
    Fake& head = m.fake(Rid::poly_fill_circle);
    m.budget = 400'000'000;
    ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(28), uint16_t(1), uint16_t(28), uint16_t(0)}).returned);

    // Tiers 15500 (60 seats) and 15000 (58) are far; 26 nearer tiers follow.
    int near = 0;
    for (int j = 2; j < 28; j++) near += (2 * (15000 - 500 * j) + 1) / 500;
    ASSERT_EQ(tiers.size(), 118u);
    for (size_t i = 0; i < tiers.size(); i++) EXPECT_EQ(tiers[i], i < 60 ? 15500 : 15000) << i;
    EXPECT_EQ(figure.count(), size_t(near));
    ASSERT_EQ(head.count(), size_t(118 + near));
    for (size_t i = 0; i < 118; i++) {
        EXPECT_EQ(head.arg(i, 0), tiers[i]);  // the moved head's screen point
        EXPECT_EQ(head.arg(i, 1), 77);
        EXPECT_EQ(head.arg(i, 2), 5);
        EXPECT_EQ(head.arg(i, 3), 8);
    }
    // Draws: a row start per tier, a model per seat, colours only near.
    Rand ref{4711};
    for (int j = 0; j < 28; j++) {
        ref.next();
        const int n = (2 * (15000 - 500 * j) + 1) / 500;
        for (int s = 0; s < n; s++) {
            ref.next();
            if (j >= 2)
                for (int c = 0; c < 3; c++) ref.next();
        }
    }
    EXPECT_EQ(m.ds_dword(ds::rand_seed), ref.seed);
}

// The head colour by the display flag words, the first set one deciding:
// the page mode's 8, the patterns' 8888h, the other colour mode's FFFFh;
// none of them costs a random draw.
TYPED_TEST(ArenaCrowd, HeadColourFollowsTheDisplayFlags) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using ds = typename P::ds;
    struct Case {
        uint16_t page, patterns, colours;
        uint16_t want;
    };
    const Case cases[] = {
        {1, 0, 0, 8}, {0, 1, 0, 0x8888}, {0, 0, 1, 0xFFFF}, {1, 1, 1, 8}, {0, 1, 1, 0x8888},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        crowd_sides_one_far(m);
        m.set_ds_word(ds::arena_crowd_colours, 0x41);
        m.set_ds_word(ds::arena_crowd_colour_count, 1);
        for (uint16_t at : {ds::crowd_models, ds::crowd_model_1, ds::crowd_model_2, ds::crowd_model_3, ds::crowd_model_4})
            m.set_ds_word(at, 0), m.set_ds_word(uint16_t(at + 2), 0x6000);
        m.set_ds_word(ds::alt_buffer_mode, c.page);
        m.set_ds_word(ds::face_patterns_on, c.patterns);
        m.set_ds_word(ds::alt_colour_mode, c.colours);
        m.set_ds_word(ds::sprite_remap_flag, 0);
        m.set_ds_dword(ds::rand_seed, 4711);
        with_rand(m);
        m.fake(Rid::m3d_transform_about).action = [] { cpu_regs.AX = 1; };
        m.set_ds_word(ds::view_x, uint16_t(-32768));
        m.set_ds_word(ds::view_right, 32767);
        m.set_ds_word(ds::view_y, uint16_t(-32768));
        m.fake(Rid::m3d_distance).action = [] { cpu_regs.AX = 1000; };
        m.fake(Rid::m3d_rotate_points_y);
        Fake& figure = m.fake(Rid::draw3d_figure);
        m.fake(Rid::draw3d_model_shape);
        Fake& head = m.fake(Rid::poly_fill_circle);
        ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(1), uint16_t(1), uint16_t(3), uint16_t(0)}).returned);
        ASSERT_EQ(head.count(), 4u);
        for (size_t i = 0; i < head.count(); i++) {
            EXPECT_EQ(head.arg(i, 3), c.want) << i;
            EXPECT_EQ(figure.arg(i, 5), c.want) << i;
        }
        Rand ref{4711};
        for (int draws = 0; draws < 1 + 4 * 4; draws++) ref.next();  // the row's start; model and colours a seat
        EXPECT_EQ(m.ds_dword(ds::rand_seed), ref.seed);
    }
}

// The crowd detail's charge by way, up to the clearing call: the saves and
// stores (8), the smaller word's MOV, CMP and JL (and its MOV where b is the
// smaller), the lowest-detail test, each threshold's CMP and JLE and the
// detail's MOV with its JMP, then the colour's PUSH and CALL. The sides'
// first stretch: the frame and i, the side's index, the front and back
// points' two products and constant height each, the side's test and the
// along point, and the first transform's LEAs and CALL; side 1 (x non-zero)
// takes the JMP past the other along point.
TYPED_TEST(ArenaBackground, TheDetailAndTheSidesChargeTheirSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t a, b;
        uint16_t lowest;
        uint64_t cycles;
    };
    const Case cases[] = {
        {9472, 20000, 0, 8 + (3 + 2 + 6) + 2},
        {20000, 9473, 0, 8 + (3 + 1 + 2 + 4) + 2},
        {5376, 9000, 0, 8 + (3 + 2 + 5) + 2},
        {30000, 30000, 1, 8 + (3 + 1 + 2 + 2) + 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::player_health, uint16_t(c.a));
        m.set_ds_word(P::ds::opponent_health, uint16_t(c.b));
        m.set_ds_word(P::ds::crowd_lowest_detail, c.lowest);
        uint64_t at = 0;
        m.fake(Rid::gfx_clear_clip_window).action = [&at] { at = cpu_cycles; };
        for (Rid id : {Rid::arena_prepare_sides, Rid::arena_draw_scenery, Rid::arena_draw_crowd, Rid::draw3d_objects}) m.fake(id);
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::arena_render_background, {uint16_t(20)}).returned);
        EXPECT_EQ(at - c0, c.cycles) << c.a << " " << c.b << " " << c.lowest;
    }
    GameMachine<P> m;
    four_sides(m);
    std::vector<uint64_t> at;
    for (Rid id : {Rid::m3d_transform_about, Rid::m3d_heading_xz}) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
    m.fake(Rid::mod_shell_sort).action = [&at] { at.push_back(cpu_cycles); };
    const uint64_t c0 = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::arena_prepare_sides).returned);
    ASSERT_EQ(at.size(), 17u);
    EXPECT_EQ(at[0] - c0, 4u + 2 + 7 + 7 + 2 + 7 + 7);
    // The side's body is too long for a short jump back: after the heading
    // INC, CMP and JGE out, then the near JMP back to the next side (1);
    // after the fourth side the JGE leaves for the sort's pushes and CALL.
    EXPECT_EQ(at[4] - at[3], 6u + 1 + 2 + 7 + 7 + 2 + 8 + 7) << "side 1 after side 0's heading";
    EXPECT_EQ(at[16] - at[15], 6u + 7) << "the sort after side 3's heading";
}

// The crowd's first stretches, the callees stood in for (rand answering 0):
// after the second scale the head colour's tests by mode, the side counter's
// start, the first side's order and far-side look-up (the zone's 24 x and 8 x products: 10), the walk's and the sweep's set-up by way, the
// row loop's set-up, m's step and skip test, the thinning test, the seat
// count and the seat's place, then rand's CALL; after rand the seat start,
// the seat loop's set-up, the thinning word's test, x's store and the
// transform's pushes.
TYPED_TEST(ArenaCrowd, TheSetUpRowAndSeatChargeTheirSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t mode;  // 0 none, else the word set: 1 buffer, 2 patterns, 3 colour
        uint16_t from_back, sweep;
        uint64_t chain, walk, turn;
    };
    const Case cases[] = {
        {0, 0, 0, 6, 9, 2}, {1, 0, 0, 4, 9, 2}, {2, 0, 0, 6, 9, 2}, {3, 0, 0, 8, 9, 2}, {0, 1, 0, 6, 18, 2}, {0, 0, 1, 6, 9, 3},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        four_sides(m);
        for (int s = 0; s < 4; s++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * s), s == 0 ? 1 : 0);
        m.set_ds_word(P::ds::cam_zone_x, 0);
        m.set_ds_word(P::ds::cam_zone_z, 0);
        for (int k = 0; k < 4; k++) m.set_ds_word(uint16_t(P::ds::arena_side_order + 2 * k), uint16_t(k));
        m.set_ds_word(P::ds::arena_side_from_back, c.from_back);
        m.set_ds_word(P::ds::arena_side_sweep, c.sweep);
        m.set_ds_word(P::ds::alt_buffer_mode, c.mode == 1);
        m.set_ds_word(P::ds::face_patterns_on, c.mode == 2);
        m.set_ds_word(P::ds::alt_colour_mode, c.mode == 3);
        std::vector<std::pair<Rid, uint64_t>> at;
        for (Rid id : {Rid::geo_scale_by_focal_x, Rid::rtl_rand, Rid::m3d_transform_about})
            m.fake(id).action = [&at, id] {
                at.push_back({id, cpu_cycles});
                cpu_regs.AX = 0, cpu_regs.DX = 0;
            };
        for (Rid id : {Rid::geo_udiv32, Rid::m3d_div_q14, Rid::m3d_distance, Rid::m3d_rotate_points_y, Rid::m3d_vec_add,
                       Rid::ai_random, Rid::draw3d_figure, Rid::draw3d_model_shape, Rid::poly_fill_circle})
            m.fake(id);
        ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(1), uint16_t(1), uint16_t(3), uint16_t(0)}).returned);
        ASSERT_GE(at.size(), 4u);
        ASSERT_EQ(at[2].first, Rid::rtl_rand);
        ASSERT_EQ(at[3].first, Rid::m3d_transform_about);
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.from_back << " " << c.sweep);
        EXPECT_EQ(at[2].second - at[1].second, 3 + c.chain + 1 + (4 + 10 + 2) + (4 + c.walk) + (2 + c.turn) + 4 + 6 + 3 + 17 + 2);
        EXPECT_EQ(at[3].second - at[2].second, 3u + 6 + 2 + 2 + 5 + 7);
    }
}

// The crowd's loop ends: a seat not in front tests the transform's answer
// (OR AX,AX; JE: 2), steps x and its counter (5)
// before the next seat's test, store and transform; the row's three steps
// and its counter (9) before the next row; a drawn spectator's joint copy
// takes its string set-up (7) with its 69 words, after its model's pick
// (the index and far pointer: 13 with the distance's pushes); a far tier's head steps x
// and the counter (6) after its disc.
TYPED_TEST(ArenaCrowd, TheLoopEndsChargeTheirSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t rows, first, from_back, in_front;
    };
    for (const Case& c : {Case{2, 3, 0, 0}, Case{1, 3, 0, 1}, Case{27, 30, 1, 1}}) {
        SCOPED_TRACE(c.rows);
        GameMachine<P> m;
        four_sides(m);
        for (int s = 0; s < 4; s++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * s), s == 0 ? 1 : 0);
        m.set_ds_word(P::ds::cam_zone_x, 0);
        m.set_ds_word(P::ds::cam_zone_z, 0);
        for (int k = 0; k < 4; k++) m.set_ds_word(uint16_t(P::ds::arena_side_order + 2 * k), uint16_t(k));
        m.set_ds_word(P::ds::arena_side_from_back, c.from_back);
        m.set_ds_word(P::ds::arena_side_sweep, 0);
        m.set_ds_word(P::ds::view_x, uint16_t(-32768));
        m.set_ds_word(P::ds::view_right, 32767);
        m.set_ds_word(P::ds::view_y, uint16_t(-32768));
        m.set_ds_word(P::ds::arena_crowd_colour_count, 1);
        std::vector<std::pair<Rid, uint64_t>> at;
        for (Rid id : {Rid::rtl_rand, Rid::m3d_transform_about, Rid::m3d_distance, Rid::m3d_rotate_points_y,
                       Rid::poly_fill_circle})
            m.fake(id).action = [&at, id, &c] {
                at.push_back({id, cpu_cycles});
                cpu_regs.AX = id == Rid::m3d_transform_about ? c.in_front : 0, cpu_regs.DX = 0;
            };
        for (Rid id : {Rid::geo_scale_by_focal_x, Rid::geo_udiv32, Rid::m3d_div_q14, Rid::m3d_vec_add,
                       Rid::m3d_rotate_y_neg, Rid::ai_random, Rid::draw3d_figure, Rid::draw3d_model_shape})
            m.fake(id);
        m.budget = 50'000'000;
        ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {c.rows, uint16_t(1), c.first, uint16_t(0)}).returned);
        auto after = [&at](Rid a, Rid b) {  // the cycles from the first a to the b after it
            size_t i = 0;
            while (i < at.size() && at[i].first != a) i++;
            size_t j = i + 1;
            while (j < at.size() && at[j].first != b) j++;
            return j < at.size() ? at[j].second - at[i].second : 0;
        };
        if (c.in_front == 0) {
            ASSERT_GE(at.size(), 6u);  // rand, four seats' transforms, the next row's rand
            ASSERT_EQ(at[2].first, Rid::m3d_transform_about);
            EXPECT_EQ(at[2].second - at[1].second, 1u + 2 + 5 + 2 + 5 + 7) << "the next seat";
            ASSERT_EQ(at[4].first, Rid::m3d_transform_about);
            ASSERT_EQ(at[5].first, Rid::rtl_rand);
            EXPECT_EQ(at[5].second - at[4].second, 1u + 2 + 5 + 9 + 6 + 3 + 17 + 2) << "the next row";
        } else if (c.rows == 1) {
            EXPECT_EQ(after(Rid::m3d_distance, Rid::m3d_rotate_points_y), 4u + 2 + 7 + 69 + 8) << "the joint copy";
            // ADD SP,6; the answer's OR and JE; the bounds (8); rand's CALL and
            // remainder; the model's pick and the distance's pushes
            EXPECT_EQ(after(Rid::m3d_transform_about, Rid::m3d_distance), 1u + 2 + 8 + 2 + 3 + 13) << "the model";
        } else {
            EXPECT_EQ(after(Rid::poly_fill_circle, Rid::m3d_transform_about), 6u + 2 + 5 + 7) << "a far head's end";
        }
    }
}

// The crowd's loops poll only where they jump back: the sides loop on its
// three jumps, the rows and seats loops (entered by a jump to their test) at
// that first JL into pass 0 and at each jump after a pass but the last, the
// joints loop on its 22 jumps. A side of the other pass still runs its
// compare with the pass and the loop step.
TYPED_TEST(ArenaCrowd, LoopsPollOnlyWhereTheyJumpBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t drawn, rows, first, in_front;
        int polls;
        const char* way;
    };
    const Case cases[] = {
        {0, 2, 3, 0, 3, "no side of the pass"},
        {1, 0, 3, 0, 3, "no rows"},
        {1, 2, uint16_t(-10), 0, 3 + 2, "two skipped rows"},
        {1, 1, 3, 0, 3 + 1 + 4, "four seats, none in front"},
        {1, 1, 3, 1, 3 + 1 + 4 + 4 * 22, "four spectators"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        four_sides(m);
        for (int s = 0; s < 4; s++)
            m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * s), s == 0 && c.drawn ? 1 : 0);
        m.set_ds_word(P::ds::cam_zone_x, 0);
        m.set_ds_word(P::ds::cam_zone_z, 0);
        for (int k = 0; k < 4; k++) m.set_ds_word(uint16_t(P::ds::arena_side_order + 2 * k), uint16_t(k));
        m.set_ds_word(P::ds::arena_side_from_back, 0);
        m.set_ds_word(P::ds::arena_side_sweep, 0);
        m.set_ds_word(P::ds::view_x, uint16_t(-32768));
        m.set_ds_word(P::ds::view_right, 32767);
        m.set_ds_word(P::ds::view_y, uint16_t(-32768));
        m.set_ds_word(P::ds::arena_crowd_colour_count, 1);
        m.fake(Rid::m3d_transform_about).action = [&c] { cpu_regs.AX = c.in_front; };
        for (Rid id : {Rid::geo_scale_by_focal_x, Rid::rtl_rand, Rid::geo_udiv32, Rid::m3d_div_q14, Rid::m3d_distance,
                       Rid::m3d_rotate_points_y, Rid::m3d_vec_add, Rid::m3d_rotate_y_neg, Rid::ai_random,
                       Rid::draw3d_figure, Rid::draw3d_model_shape, Rid::poly_fill_circle})
            m.fake(id).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0; };
        cpu_countdown = 100000;
        ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {c.rows, uint16_t(1), c.first, uint16_t(0)}).returned);
        EXPECT_EQ(100000 - cpu_countdown, c.polls);
    }
}

// Four sides of the other pass: each charges its order look-up (4), the zone
// look-up (10), the compare with the pass (2) and the loop step (3).
TYPED_TEST(ArenaCrowd, ASideOfTheOtherPassChargesItsCompareAndLoopStep) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    four_sides(m);
    for (int s = 0; s < 4; s++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * s), 0);
    m.set_ds_word(P::ds::cam_zone_x, 0);
    m.set_ds_word(P::ds::cam_zone_z, 0);
    std::vector<uint64_t> at;
    m.fake(Rid::geo_scale_by_focal_x).action = [&at] { at.push_back(cpu_cycles); };
    ASSERT_TRUE(m.call(Rid::arena_draw_crowd, {uint16_t(2), uint16_t(1), uint16_t(3), uint16_t(0)}).returned);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(cpu_cycles - at[1], 3u + 6 + 1 + 4 * (4 + 10 + 2 + 3) + 5)
        << "the chain of three modes, k := 0, four sides, the exit";
}

}  // namespace
