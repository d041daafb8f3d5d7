// The ring passes, the 3D screen's layouts and frames, and the camera keys:
// which sides each pass draws, the post's width by distance, the layouts'
// rectangles and grid, the change words that let a frame draw, and which
// keys switch which camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/saved_si_di.h"
#include "game/common/tests/call_stretches.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RingPasses, Vga);
JABWELL_PROGRAMS(RingStretches, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ScreenLayouts, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ScreenFrame, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(CameraKeys, Vga, Ega, Cga, Tandy);

TYPED_TEST(RingPasses, SidesByTheirFlagsAndTheNearDepth) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t detail, overlay_picture;
        uint16_t flags[4];
        std::vector<uint16_t> behind, front;  // sides rigged in each pass
        bool band_lines;
    };
    const Case cases[] = {
        {1, 0, {0, 1, 0, 1}, {1, 3}, {0, 2}, false},
        {1, 0, {0, 0, 0, 0}, {}, {0, 1, 2, 3}, false},
        {1, 1, {0, 1, 0, 1}, {1, 3}, {}, true},  // an overlay picture: only the band lines
        {0, 0, {0, 1, 0, 1}, {}, {}, false},     // no ring
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_detail, c.detail);
        m.set_ds_word(P::ds::draw3d_overlay_picture, c.overlay_picture);
        m.set_ds_word(P::ds::cam_zone_x, 2);
        m.set_ds_word(P::ds::cam_zone_z, 1);
        for (int s = 0; s < 4; s++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 48 + 8 + 2 * s), c.flags[s]);
        m.set_ds_word(P::ds::draw3d_near_depth, 7);
        std::vector<uint16_t> rigged;
        Fake& rig = m.fake(Rid::draw3d_side_rigging);
        rig.action = [&m, &rig, &rigged] {
            EXPECT_EQ(m.ds_word(P::ds::draw3d_near_depth), 100);
            rigged.push_back(rig.calls.back().args[0]);
        };
        Fake& platform = m.fake(Rid::draw3d_ring_platform);
        Fake& bands = m.fake(Rid::ui_draw_band_lines);
        Fake& inner = m.fake(Rid::surf_clip_to_view_inner);
        Fake& view = m.fake(Rid::surf_clip_to_view);
        ASSERT_TRUE(m.call(Rid::draw3d_objects, {uint16_t(1)}).returned);
        EXPECT_EQ(rigged, c.behind);
        EXPECT_EQ(platform.count(), c.detail ? 1u : 0u);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_near_depth), c.detail ? 2 : 7);
        rigged.clear();
        m.set_ds_word(P::ds::draw3d_near_depth, 7);
        ASSERT_TRUE(m.call(Rid::draw3d_overlay_objects).returned);
        EXPECT_EQ(rigged, c.front);
        EXPECT_EQ(bands.count(), c.band_lines ? 1u : 0u);
        EXPECT_EQ(m.ds_word(P::ds::draw3d_near_depth), c.detail && !c.overlay_picture ? 2 : 7);
        // The inner clip window is set by each pass that starts; the view's
        // only after a ring was drawn.
        EXPECT_EQ(inner.count(), c.detail ? 2u : 1u);
        EXPECT_EQ(view.count(), c.detail ? (c.overlay_picture ? 1u : 2u) : 0u);
    }
}

constexpr uint16_t POST = 0x9000;  // the test's own place

// Every stretch of the ring's routines is charged: from the entry to the
// first call, between each two calls (the ADD SP or POP CX after one, the
// pushes and CALL of the next) and from the last call to the return, on
// every way out. The callees are stood in for; with the zones 0 the sides
// 1 and 3 are turned away.
TYPED_TEST(RingStretches, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::draw3d_model_part, Rid::m3d_vec_length,     Rid::geo_udiv32,
                           Rid::draw3d_model_shape, Rid::draw3d_face,       Rid::draw3d_ring_post,
                           Rid::draw3d_ring_ropes, Rid::draw3d_ring_platform, Rid::draw3d_side_rigging,
                           Rid::surf_clip_to_view_inner, Rid::surf_clip_to_view, Rid::ui_draw_band_lines};
    struct Case {
        Rid routine;
        uint16_t arg, detail, overlay;
        size_t calls;
        const char* way;
    };
    const Case cases[] = {
        {Rid::draw3d_ring_post, 0, 1, 0, 3, "a post"},
        {Rid::draw3d_ring_post, 0, 0, 0, 1, "a post of no width"},
        {Rid::draw3d_ring_ropes, 0, 1, 0, 3, "ropes"},
        {Rid::draw3d_ring_platform, 1, 1, 0, 3, "filled"},
        {Rid::draw3d_ring_platform, 0, 1, 0, 4, "outline"},
        {Rid::draw3d_side_rigging, 1, 1, 0, 2, "rigging"},
        {Rid::draw3d_objects, 1, 1, 0, 5, "the far sides"},
        {Rid::draw3d_objects, 1, 0, 0, 0, "no ring"},
        {Rid::draw3d_overlay_objects, 0, 1, 0, 4, "the near sides"},
        {Rid::draw3d_overlay_objects, 0, 1, 1, 2, "the band lines"},
        {Rid::draw3d_overlay_objects, 0, 0, 0, 1, "no ring in front"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_detail, c.detail);
        m.set_ds_word(P::ds::draw3d_overlay_picture, c.overlay);
        for (uint16_t side = 0; side < 4; side++) m.set_ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 2 * side), side & 1);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : callees)
            if (id != c.routine) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {c.arg, uint16_t(5)}).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), c.calls + 2);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}

TYPED_TEST(RingPasses, PostWidthFollowsDistance) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const int16_t cases[][2] = {{1200, 10}, {12000, 1}, {12001, 0}, {30000, 0}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_dword(P::ds::draw3d_post_width_scale, 60 * 200);
        m.set_ds_word(P::ds::object_detail, 1);  // the ring's detail: a post has no width while it is 0
        m.set_ds_word(POST, 5);  // the post's points: 5 (its first) and 6
        m.set_ds_word(POST + 2, 6);
        m.set_ds_word(uint16_t(P::ds::draw3d_ring_view_points + 30 + 4), uint16_t(c[0]));
        Fake& shape = m.fake(Rid::draw3d_model_shape);
        ASSERT_TRUE(m.call(Rid::draw3d_ring_post, {POST, uint16_t(44)}).returned);
        EXPECT_EQ(shape.arg(0, 2), 6);
        EXPECT_EQ(shape.arg(0, 3), 5);
        EXPECT_EQ(shape.arg(0, 4), 44);
        EXPECT_EQ(int16_t(shape.arg(0, 5)), c[1]) << c[0];
    }
}

// "name", "name a" or "name a b".
std::string entry(const char* name, int words, int a, int b) {
    char text[48];
    if (words == 0) std::snprintf(text, sizeof text, "%s", name);
    if (words == 1) std::snprintf(text, sizeof text, "%s %d", name, a);
    if (words == 2) std::snprintf(text, sizeof text, "%s %d %d", name, a, b);
    return text;
}

// The 3D screen's callees, each recording its name.
template <class P>
struct Screen {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    std::vector<std::string> log;
    std::vector<int32_t> countdown;  // the poll countdown at each entry of the log
    Screen() {
        const std::pair<Rid, const char*> callees[] = {
            {Rid::surf_set_view_position, "position"}, {Rid::surf_set_view_size, "size"},
            {Rid::cam_set_projection, "projection"},   {Rid::cam_render_view, "render"},
            {Rid::surf_init_objects, "objects"},       {Rid::surf_mark_object_static, "mark"},
            {Rid::cam_projection_tables, "tables"},    {Rid::fight_set_phase, "phase"},
            {Rid::scene_set_projection, "detail"},     {Rid::cam_build_view, "build"},
            {Rid::surf_select_back_buffer, "back"},    {Rid::draw3d_compose_scene, "compose"},
            {Rid::surf_redraw_objects, "redraw"},      {Rid::surf_select_screen, "screen"},
            {Rid::gfx_set_clip_window, "clip"},
        };
        for (const auto& [id, name] : callees) {
            Fake& f = m.fake(id);
            f.action = [this, &f, n = std::string(name)] {
                const int words = n == "position" || n == "size" ? 2 : n == "render" || n == "projection" ? 1 : 0;
                log.push_back(entry(n.c_str(), words, int16_t(f.calls.back().args[0]), int16_t(f.calls.back().args[1])));
                countdown.push_back(int32_t(cpu_countdown));
            };
        }
    }
};

TYPED_TEST(ScreenLayouts, EachLayoutPreparesItsView) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    // Polls: the grid's two loops of three jump back twice each, and
    // layouts 3 to 6 jump back to the shared end through one.
    struct Case {
        uint16_t from_mode, layout;
        std::vector<std::string> log;
        uint16_t mode;
        int polls;
    };
    const std::vector<std::string> portrait = {"render 9526", "size 88 112", "projection 33", "phase",
                                               "projection 100", "detail", "objects"};
    const Case cases[] = {
        {2, 1, {"position 5 6", "size 70 80", "projection 33", "render 1", "objects", "mark", "tables"}, 1, 0},
        {1, 1, {}, 1, 0},  // already the fight view: nothing at all
        {1, 2, {"mark", "tables"}, 2, 0},
        {1, 3, {"size 80 48", "projection 33", "objects"}, 3, 5},
        {1, 4, portrait, 4, 1},
        {1, 5, portrait, 5, 1},
        {1, 6, {"render 9526", "size 88 112", "projection 33", "phase", "projection 100", "detail", "mark", "tables"},
         6, 1},
        {1, 7, {"position 80 87", "size 160 102", "projection 33", "mark", "tables"}, 7, 0},
        {2, 7, {"mark", "tables"}, 7, 0},
        {1, 9, {"mark", "tables"}, 9, 0},
    };
    for (const Case& c : cases) {
        Screen<P> s;
        s.m.set_ds_word(P::ds::draw3d_frame_mode, c.from_mode);
        const uint16_t rect[4] = {5, 6, 70, 80};
        for (int i = 0; i < 4; i++) s.m.set_ds_word(uint16_t(P::ds::draw3d_view_rect + 2 * i), rect[i]);
        s.m.set_ds_word(P::ds::projection_scale, 33);
        cpu_countdown = 100000;
        ASSERT_TRUE(s.m.call(Rid::draw3d_set_view_layout, {c.layout}).returned);
        EXPECT_EQ(100000 - cpu_countdown, c.polls) << c.layout << " from " << c.from_mode;
        if (c.layout == 3) {
            EXPECT_EQ(s.countdown.at(0), 100000 - 4) << "the grid's loops come before the view size";
        }
        EXPECT_EQ(s.log, c.log) << c.layout << " from " << c.from_mode;
        EXPECT_EQ(s.m.ds_word(P::ds::draw3d_frame_mode), c.mode);
        if (c.layout == 3) {
            const uint16_t xs[3] = {32, 120, 208}, ys[3] = {2, 56, 110};
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(s.m.ds_word(uint16_t(P::ds::draw3d_grid_x + 2 * i)), xs[i]);
                EXPECT_EQ(s.m.ds_word(uint16_t(P::ds::draw3d_grid_y + 2 * i)), ys[i]);
            }
        }
        if (c.layout == 7) {
            EXPECT_EQ(s.m.ds_word(P::ds::draw3d_view_rect + 4), 160);
        }
    }
}

// Every stretch of the start-up, the view rectangle, the drawing
// parameters and the layouts is charged: from the entry to the first call,
// between each two calls (their pushes and CALL at least) and from the last
// call to the return, on every way each takes. Each routine is seen alone:
// the ones it calls of these are stood in for.
TYPED_TEST(ScreenLayouts, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::scene_set_projection, Rid::scene_init_geometry, Rid::fight_data_init,
                           Rid::cam_init, Rid::surf_set_view_position, Rid::surf_set_view_size,
                           Rid::cam_set_projection, Rid::surf_init_objects, Rid::surf_mark_object_static,
                           Rid::cam_projection_tables, Rid::cam_render_view, Rid::fight_set_phase};
    struct Case {
        Rid routine;
        uint16_t arg, mode, eye;  // eye: 1 the player's eye view, 2 the opponent's
        size_t calls;             // the way's calls, which shows it was taken
    };
    const Case cases[] = {
        {Rid::draw3d_init, 0, 1, 0, 4},
        {Rid::draw3d_set_viewport, 0, 1, 0, 3},       {Rid::draw3d_set_viewport, 0, 2, 0, 0},
        {Rid::draw3d_set_view_params, 0, 1, 1, 3},    {Rid::draw3d_set_view_params, 0, 1, 2, 3},
        {Rid::draw3d_set_view_params, 0, 1, 0, 3},    {Rid::draw3d_set_view_params, 0, 2, 0, 2},
        {Rid::draw3d_set_view_params, 0, 4, 0, 1},
        {Rid::draw3d_set_view_layout, 1, 2, 0, 5},    {Rid::draw3d_set_view_layout, 1, 1, 0, 0},
        {Rid::draw3d_set_view_layout, 2, 1, 0, 1},    {Rid::draw3d_set_view_layout, 3, 1, 0, 3},
        {Rid::draw3d_set_view_layout, 5, 1, 0, 7},    {Rid::draw3d_set_view_layout, 7, 1, 0, 2},
        {Rid::draw3d_set_view_layout, 9, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "routine " << int(c.routine) << " (" << c.arg << "), mode " << c.mode
                                        << ", eye " << c.eye);
        GameMachine<P> m;
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        auto note = [&at] { at.push_back(cpu_cycles); };
        for (Rid id : callees) m.fake(id).action = note;
        if (c.routine == Rid::draw3d_set_view_layout)
            for (Rid id : {Rid::draw3d_set_viewport, Rid::draw3d_set_view_params}) m.fake(id).action = note;
        m.set_ds_word(P::ds::draw3d_frame_mode, c.mode);
        m.set_ds_word(P::ds::view_from_player, c.eye == 1);
        m.set_ds_word(P::ds::view_from_opponent, c.eye == 2);
        at.push_back(cpu_cycles);
        const CallResult r = c.routine == Rid::draw3d_set_view_layout ? m.call(c.routine, {c.arg})
                             : c.routine == Rid::draw3d_set_viewport
                                 ? m.call(c.routine, {uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(4)})
                                 : m.call(c.routine);
        ASSERT_TRUE(r.returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), c.calls + 2);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}

TYPED_TEST(ScreenLayouts, ObjectNumbersFollowTheEyeViews) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t from_player, from_opponent;
        uint16_t words[8];  // leg1, leg0, attached, spare: player's then opponent's
    };
    const Case cases[] = {
        {1, 0, {1, 5, 2, 6, 99, 8, 99, 7}},
        {0, 1, {1, 5, 2, 6, 4, 99, 3, 99}},
        {0, 0, {3, 7, 3, 7, 3, 7, 3, 7}},
    };
    using d = typename P::ds;
    // The fourth pair only where the program keeps one.
    constexpr bool spare = requires { d::draw3d_spare_object; };
    uint16_t at[8] = {d::draw3d_leg1_object,     d::draw3d_leg1_object + 2, d::draw3d_leg0_object,
                      d::draw3d_leg0_object + 2, d::draw3d_attached_object, d::draw3d_attached_object + 2};
    if constexpr (spare) {
        at[6] = d::draw3d_spare_object;
        at[7] = d::draw3d_spare_object + 2;
    }
    const int n = spare ? 8 : 6;
    for (const Case& c : cases) {
        Screen<P> s;
        s.m.set_ds_word(P::ds::draw3d_frame_mode, 1);
        for (int i = 0; i < n; i++) s.m.set_ds_word(at[i], 99);
        s.m.set_ds_word(P::ds::view_from_player, c.from_player);
        s.m.set_ds_word(P::ds::view_from_opponent, c.from_opponent);
        ASSERT_TRUE(s.m.call(Rid::draw3d_set_view_params).returned);
        for (int i = 0; i < n; i++) EXPECT_EQ(s.m.ds_word(at[i]), c.words[i]) << i;
    }
}

// The eye views' numbers go in a fixed order, leg 0's word before leg 1's:
// a watch on each written word in turn counts the others already in place,
// which gives each word's place in the order.
TYPED_TEST(ScreenLayouts, ObjectNumbersAreStoredLegZeroFirst) {
    using P = TypeParam;
    using d = typename P::ds;
    constexpr bool spare = requires { d::draw3d_spare_object; };
    // 0 leg1, 2 leg0, 4 attached, 6 spare: the player's word, the opponent's after it.
    static uint16_t at[8];
    static int n, watched, before;
    static bool fired;
    at[0] = d::draw3d_leg1_object, at[2] = d::draw3d_leg0_object, at[4] = d::draw3d_attached_object;
    if constexpr (spare) at[6] = d::draw3d_spare_object;
    n = spare ? 8 : 6;
    for (int i = 0; i < n; i += 2) at[i + 1] = uint16_t(at[i] + 2);
    struct Case {
        uint16_t from_player, from_opponent;
        std::vector<int> order;  // the slots written, first to last
    };
    const Case cases[] = {
        {1, 0, {2, 0, 3, 1, 5, 7}},
        {0, 1, {3, 1, 2, 0, 4, 6}},
        {0, 0, {2, 0, 4, 6, 3, 1, 5, 7}},
    };
    for (const Case& c : cases) {
        std::vector<int> expected;
        for (int slot : c.order)
            if (slot < n) expected.push_back(slot);
        std::vector<std::pair<int, int>> placed;  // (others before it, slot)
        for (int slot : expected) {
            Screen<P> s;
            s.m.set_ds_word(d::draw3d_frame_mode, 1);
            for (int i = 0; i < n; i++) s.m.set_ds_word(at[i], 99);
            s.m.set_ds_word(d::view_from_player, c.from_player);
            s.m.set_ds_word(d::view_from_opponent, c.from_opponent);
            watched = slot, before = 0, fired = false;
            cpu_write_watch_hook = [](uint32_t, uint16_t) {
                if (fired) return;
                fired = true;
                for (int i = 0; i < n; i++)
                    if (i != watched && cpu_memory[RoutineMachine::lin(P::dgroup, at[i])] != 99) before++;
            };
            cpu_set_write_watch(RoutineMachine::lin(P::dgroup, at[slot]));
            const bool returned = s.m.call(P::Rid::draw3d_set_view_params).returned;
            cpu_set_write_watch(0xFFFFFFFFu);
            cpu_write_watch_hook = nullptr;
            ASSERT_TRUE(returned);
            ASSERT_TRUE(fired) << slot;
            placed.push_back({before, slot});
        }
        std::sort(placed.begin(), placed.end());
        std::vector<int> order;
        for (const auto& p : placed) order.push_back(p.second);
        EXPECT_EQ(order, expected) << c.from_player << c.from_opponent;
    }
}

// Start-up writes the player's numbers (leg 0, leg 1, attached, spare) and
// then the opponent's: a watch on one word sees which others are in place.
TYPED_TEST(ScreenLayouts, StartUpNumbersThePlayersObjectsBeforeTheOpponents) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using d = typename P::ds;
    constexpr bool spare = requires { d::draw3d_spare_object; };
    static std::vector<uint16_t> order;  // each player word's slot, then its opponent twin's: 1 leg0, 2 leg1, ...
    static uint16_t at[8];
    static int n, watched;
    static bool fired;
    n = 0;
    for (uint16_t w : {uint16_t(d::draw3d_leg0_object), uint16_t(d::draw3d_leg1_object), uint16_t(d::draw3d_attached_object)})
        at[n++] = w;
    if constexpr (spare) at[n++] = d::draw3d_spare_object;
    const int per_side = n;
    for (int i = 0; i < per_side; i++) at[n++] = uint16_t(at[i] + 2);
    struct Watch {
        int slot;
        std::vector<uint16_t> set;  // the words already written when it is
    };
    std::vector<Watch> watches = {{1, {2}}, {per_side, {2, 1, 4}}};  // player's leg 1; opponent's leg 0
    if constexpr (spare) watches[1].set.push_back(3);
    for (const Watch& w : watches) {
        Screen<P> s;
        for (Rid r : {Rid::scene_init_geometry, Rid::fight_data_init, Rid::cam_init}) s.m.fake(r);
        for (int i = 0; i < n; i++) s.m.set_ds_word(at[i], 99);
        order.clear();
        fired = false;
        watched = w.slot;
        cpu_write_watch_hook = [](uint32_t, uint16_t) {
            if (fired) return;
            fired = true;
            for (int i = 0; i < n; i++) {
                const uint8_t v = cpu_memory[RoutineMachine::lin(P::dgroup, at[i])];
                if (i != watched && v != 99) order.push_back(v);
            }
        };
        cpu_set_write_watch(RoutineMachine::lin(P::dgroup, at[w.slot]));
        const bool returned = s.m.call(Rid::draw3d_init).returned;
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(returned);
        EXPECT_EQ(order, w.set) << w.slot;
        for (int i = 0; i < per_side; i++) {
            EXPECT_EQ(s.m.ds_word(at[i]), (std::vector<uint16_t>{2, 1, 4, 3})[size_t(i)]) << i;
            EXPECT_EQ(s.m.ds_word(at[per_side + i]), (std::vector<uint16_t>{6, 5, 8, 7})[size_t(i)]) << i;
        }
    }
}

TYPED_TEST(ScreenFrame, DrawsOnlyWhenAChangeWordIsSet) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t words[] = {P::ds::pending_ticks, P::ds::view_dirty,  P::ds::replay_searching,
                              P::ds::screen_redraw, P::ds::frame_dirty, P::ds::view_geometry_changed};
    for (int which = -1; which < 6; which++) {
        Screen<P> s;
        s.m.set_ds_word(P::ds::draw3d_frame_mode, 1);
        if (which >= 0) s.m.set_ds_word(words[which], 1);
        ASSERT_TRUE(s.m.call(Rid::draw3d_screen_frame).returned);
        if (which < 0) {
            EXPECT_EQ(s.log, std::vector<std::string>{"build"});
            continue;
        }
        EXPECT_EQ(s.log, (std::vector<std::string>{"build", "back", "compose", "redraw", "screen", "clip"})) << which;
        EXPECT_EQ(s.m.ds_word(P::ds::screen_redraw), 0);
        EXPECT_EQ(s.m.ds_word(P::ds::view_geometry_changed), 0);
    }
}

TYPED_TEST(ScreenFrame, GridCellOfTheCurrentCamera) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t cases[][3] = {{4, 120, 56}, {8, 208, 110}, {0, 32, 2}};
    for (const auto& c : cases) {
        Screen<P> s;
        s.m.set_ds_word(P::ds::draw3d_frame_mode, 3);
        s.m.set_ds_word(P::ds::view_dirty, 1);
        const uint16_t xs[3] = {32, 120, 208}, ys[3] = {2, 56, 110};
        for (int i = 0; i < 3; i++) {
            s.m.set_ds_word(uint16_t(P::ds::draw3d_grid_x + 2 * i), xs[i]);
            s.m.set_ds_word(uint16_t(P::ds::draw3d_grid_y + 2 * i), ys[i]);
        }
        s.m.set_ds_word(P::ds::current_camera, c[0]);
        ASSERT_TRUE(s.m.call(Rid::draw3d_screen_frame).returned);
        EXPECT_EQ(s.log[1], entry("position", 2, c[1], c[2]));
        EXPECT_EQ(s.log[2], entry("render", 1, c[0], 0));
    }
}

// The grid's cell is pushed row word first, then the column word, each
// read from memory as it is pushed. Y the row's word, X the column's.
TYPED_TEST(ScreenFrame, TheGridCellReadsItsRowWordBeforeItsColumnWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Screen<P> s;
    s.m.set_ds_word(P::ds::draw3d_frame_mode, 3);
    s.m.set_ds_word(P::ds::view_dirty, 1);
    s.m.set_ds_word(P::ds::current_camera, 4);
    const uint32_t ds = uint32_t(P::dgroup) * 16;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(s.m.call(Rid::draw3d_screen_frame).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == ds + P::ds::draw3d_grid_y + 2) got += 'Y';
            if (r.linear == ds + P::ds::draw3d_grid_x + 2) got += 'X';
        }
    }
    EXPECT_EQ(got, "YX");
}

// The layout loads its argument for the dispatch and again for the mode's
// store at the end; the fight view pushes the stored view's words from
// memory, the last argument first: y, x, then the height and the width.
// A the argument, x y w h the view's words.
TYPED_TEST(ScreenLayouts, TheLayoutReadsItsArgumentAgainAndPushesTheViewsWordsLastFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        uint16_t layout;
        const char* reads;
    } cases[] = {{1, "AyxhwA"}, {2, "AA"}};
    for (const auto& c : cases) {
        Screen<P> s;
        s.m.set_ds_word(P::ds::draw3d_frame_mode, 2);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        const int rect = P::ds::draw3d_view_rect;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(s.m.call(Rid::draw3d_set_view_layout, {c.layout}).returned);
            got = read_letters(log.all(), ds,
                               {{RoutineMachine::STACK_TOP - 2, 'A'}, {rect, 'x'}, {rect + 2, 'y'}, {rect + 4, 'w'},
                                {rect + 6, 'h'}});
        }
        EXPECT_EQ(got, c.reads) << c.layout;
    }
}

// Every routine a frame can call, each watched by the stretch tests.
template <class P>
std::vector<typename P::Rid> frame_callees() {
    using Rid = typename P::Rid;
    return {Rid::cam_build_view, Rid::surf_select_back_buffer, Rid::draw3d_compose_scene,
            Rid::surf_redraw_objects, Rid::surf_set_view_position, Rid::cam_render_view,
            Rid::draw3d_select_draw_items, Rid::fight_tick, Rid::ui_event_loop,
            Rid::cam_clamp_position, Rid::cam_set_projection, Rid::cam_aim_at_target,
            Rid::m3d_view_setup, Rid::surf_restore_object_backgrounds, Rid::draw3d_figures,
            Rid::surf_select_screen, Rid::gfx_set_clip_window};
}

// Every stretch of a frame is charged: from the entry to the first call,
// between each two calls (their CALL at least) and from the last call to
// the return, on every mode's way and on the way out when nothing changed.
TYPED_TEST(ScreenFrame, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<Rid> callees = frame_callees<P>();
    struct Case {
        uint16_t mode;
        bool changed;
        uint16_t closeup;
        size_t calls;  // the way's calls, which shows it was taken
    };
    const Case cases[] = {
        {1, false, 0, 1}, {1, true, 0, 6},  {2, true, 0, 3},  {3, true, 0, 6},  {4, true, 0, 16},
        {5, true, 1, 16}, {6, true, 0, 29}, {6, true, 1, 29}, {7, true, 0, 6},  {9, true, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.changed ? "" : ", nothing changed") << ", close-up "
                                        << c.closeup);
        GameMachine<P> m;
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : callees) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::draw3d_frame_mode, c.mode);
        m.set_ds_word(P::ds::view_dirty, c.changed ? 1 : 0);
        m.set_ds_word(P::ds::draw3d_player_closeup, c.closeup);
        m.set_ds_word(P::ds::draw3d_opponent_closeup, c.closeup);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::draw3d_screen_frame).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), c.calls + 2);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}

// The frame's stretches that carry more than their calls: the tests up to
// view_dirty (2 each), the two clears, the table's dispatch (6); mode 3's
// divide by 3 and its two table words pushed with the CALL (11); the
// portrait's ADD SP, v from the camera through AX with v.y := 400 and its
// LEA, PUSH and CALL (11); then POP CX, v from the figure and the close-up's
// test (9) before the projection's MOV, PUSH and CALL.
TYPED_TEST(ScreenFrame, DispatchGridAndPortraitCameraStretches) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::vector<Rid> callees = frame_callees<P>();
    struct Case {
        uint16_t mode;
        std::vector<std::pair<size_t, uint64_t>> stretches;  // the stretch ending at call i
    };
    const Case cases[] = {
        {3, {{2, 2 * 2 + 4 + 6 + 11}}},
        {4, {{2, 2 * 2 + 4 + 6 + 4}, {6, 11}, {7, 9 + 3}}},
        {1, {{2, 2 * 2 + 4 + 6 + 1}}},
        {9, {{2, 2 * 2 + 4 + 4 + 1}}},  // past the table: straight to step 5
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (Rid id : callees) m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::draw3d_frame_mode, c.mode);
        m.set_ds_word(P::ds::view_dirty, 1);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::draw3d_screen_frame).returned);
        for (const auto& [i, n] : c.stretches) {
            ASSERT_LT(i, at.size());
            EXPECT_EQ(at[i] - at[i - 1], n) << "mode " << c.mode << ", the stretch before call " << i;
        }
    }
}

// The layouts' and the screen frame's stretches with their callees logged:
// each charges at least the pushes of its call's arguments and the CALL, and
// after a call with arguments its ADD SP or POP CX.
TYPED_TEST(ScreenFrame, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<Rid, const char*> callees[] = {
        {Rid::scene_set_projection, "n"}, {Rid::scene_init_geometry, ""},  {Rid::fight_data_init, ""},
        {Rid::cam_init, ""},              {Rid::surf_set_view_position, "nn"}, {Rid::surf_set_view_size, "nn"},
        {Rid::cam_set_projection, "n"},   {Rid::surf_init_objects, "n"},   {Rid::surf_mark_object_static, "n"},
        {Rid::cam_projection_tables, ""}, {Rid::cam_render_view, "n"},     {Rid::fight_set_phase, "n"},
        {Rid::draw3d_set_viewport, "nnnn"}, {Rid::draw3d_set_view_params, ""}, {Rid::cam_build_view, ""},
        {Rid::surf_select_back_buffer, ""}, {Rid::draw3d_compose_scene, ""}, {Rid::surf_redraw_objects, ""},
        {Rid::draw3d_select_draw_items, ""}, {Rid::fight_tick, ""},        {Rid::ui_event_loop, ""},
        {Rid::cam_clamp_position, "w"},   {Rid::cam_aim_at_target, "w"},   {Rid::m3d_view_setup, ""},
        {Rid::surf_restore_object_backgrounds, "n"}, {Rid::draw3d_figures, ""}, {Rid::surf_select_screen, ""},
        {Rid::gfx_set_clip_window, "nnnn"}};
    struct Case {
        Rid routine;
        uint16_t arg, mode, closeup;
    };
    std::vector<Case> cases = {{Rid::draw3d_init, 0, 1, 0}, {Rid::draw3d_set_viewport, 0, 1, 0},
                               {Rid::draw3d_set_view_params, 0, 1, 0}};
    for (uint16_t layout : {1, 2, 3, 4, 5, 6, 7, 9}) cases.push_back({Rid::draw3d_set_view_layout, layout, 2, 0});
    for (uint16_t mode : {1, 2, 3, 4, 5, 6, 7, 9}) cases.push_back({Rid::draw3d_screen_frame, 0, mode, mode == 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "routine " << int(c.routine) << " (" << c.arg << "), mode " << c.mode);
        GameMachine<P> m;
        CallLog log;
        for (const auto& [id, format] : callees)
            if (id != c.routine) watch(m, log, id, format);
        m.set_ds_word(P::ds::draw3d_frame_mode, c.mode);
        m.set_ds_word(P::ds::view_dirty, 1);
        m.set_ds_word(P::ds::draw3d_player_closeup, c.closeup);
        m.set_ds_word(P::ds::draw3d_opponent_closeup, c.closeup);
        CallStretches stretches(log);
        const CallResult r = c.routine == Rid::draw3d_set_view_layout ? m.call(c.routine, {c.arg})
                             : c.routine == Rid::draw3d_set_viewport
                                 ? m.call(c.routine, {uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(4)})
                                 : m.call(c.routine);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    }
}

TYPED_TEST(CameraKeys, KeysInTheirOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::vector<uint16_t> held;
        uint16_t code;
        uint16_t result;
        std::vector<uint16_t> cameras;
        size_t resets, pictures, farther, nearer;
    };
    const Case cases[] = {
        {{0x01, 0x3C}, 0x3300, 1, {}, 0, 0, 0, 0},       // Esc wins over everything
        {{0x3C, 0x3D}, 0, 0, {1, 2}, 0, 0, 0, 0},         // F2 and F3: the last wins
        {{0x3B}, 0x001F, 0, {10}, 0, 1, 0, 1},            // F1 reloads the view picture
        {{0x39, 0x43, 0x44}, 0x3300, 0, {16, 17}, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(Rid::input_call_poll_hook).action = [&c] { cpu_regs.AX = c.code; };
        Fake& key = m.fake(Rid::input_key_down);
        std::vector<uint16_t> kept;  // the frame's key word at each key test
        key.action = [&key, &c, &m, &kept] {
            kept.push_back(m.ds_word(uint16_t(cpu_regs.BP - 2)));
            const uint16_t scan = key.calls.back().args[0];
            cpu_regs.AX = std::find(c.held.begin(), c.held.end(), scan) != c.held.end() ? 1 : 0;
        };
        Fake& render = m.fake(Rid::cam_render_view);
        Fake& reset = m.fake(Rid::cam_reset_free);
        Fake& picture = m.fake(Rid::ui_load_overlay_picture);
        Fake& distance = m.fake(Rid::scene_set_view_distance);
        ASSERT_TRUE(m.call(Rid::cam_select_keys).returned);
        EXPECT_EQ(cpu_regs.AX, c.result);
        std::vector<uint16_t> cams;
        for (size_t i = 0; i < render.count(); i++) cams.push_back(render.arg(i, 0));
        EXPECT_EQ(cams, c.cameras);
        EXPECT_EQ(reset.count(), c.resets);
        EXPECT_EQ(picture.count(), c.pictures);
        size_t farther = 0, nearer = 0;
        for (size_t i = 0; i < distance.count(); i++) (distance.arg(i, 0) ? farther : nearer)++;
        EXPECT_EQ(farther, c.farther);
        EXPECT_EQ(nearer, c.nearer);
        EXPECT_EQ(kept, std::vector<uint16_t>(kept.size(), c.code)) << "the key word lives at BP-2";
        EXPECT_EQ(key.calls.at(0).regs.BP, uint16_t(RoutineMachine::STACK_TOP - 4 - 2));
    }
}

// Every stretch of the keys' routine and of one pass of the flight is
// charged: from the entry to the first call, between each two calls (their
// pushes and CALL, the POP CX and the tests after) and from the last call
// to the return. The callees are stood in for; the flight's choice reports
// one pass, then none.
TYPED_TEST(CameraKeys, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::input_call_poll_hook, Rid::input_key_down, Rid::cam_reset_free,
                           Rid::cam_render_view, Rid::ui_load_overlay_picture, Rid::scene_set_view_distance,
                           Rid::ui_take_choice, Rid::ui_event_loop, Rid::bout_fight_frame,
                           Rid::ui_read_joystick_axis, Rid::geo_mat3_transpose, Rid::geo_mat3_mul_vec,
                           Rid::m3d_vec_add, Rid::m3d_aim_vector, Rid::m3d_rotate_y_neg,
                           Rid::cam_clamp_position, Rid::cam_capture_follow_offset};
    struct Case {
        Rid routine;
        uint16_t held, code;  // held: 1 every key down; code: the poll hook's word
        size_t calls;
        const char* way;
    };
    const Case cases[] = {
        {Rid::cam_select_keys, 0, 0, 13, "no key"},
        {Rid::cam_select_keys, 1, 0x3300, 26, "every key but Esc, farther"},
        {Rid::cam_edit_loop, 0, 0, 17, "one pass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.set_ds_word(P::ds::cam_follow, 1);
        m.set_ds_word(P::ds::cam_target, 3);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        int choices = 0;
        for (Rid id : callees) {
            Fake& f = m.fake(id);
            f.action = [&, id] {
                at.push_back(cpu_cycles);
                if (id == Rid::input_call_poll_hook) cpu_regs.AX = c.code;
                if (id == Rid::input_key_down) cpu_regs.AX = c.held && f.calls.back().args[0] != 1;
                if (id == Rid::ui_take_choice) cpu_regs.AX = choices++ == 0;
                if (id == Rid::m3d_vec_add || id == Rid::m3d_aim_vector) cpu_regs.AX = 0x6000;
            };
        }
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), c.calls + 2);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}

// The keys' end by the poll hook's word, after the last key's POP CX, OR and
// JZ: MOV from [BP-2], CMP with 3300h
// and JE; where that fails, CMP with 001Fh and JNE; the distance's MOV,
// PUSH and CALL where one is met and POP CX after it; then
// XOR AX,AX, MOV SP,BP, POP BP and RETF. The callees stand in; no key is down.
TYPED_TEST(CameraKeys, TheDistanceCodesChargeTheirCompares) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const std::pair<uint16_t, std::vector<uint64_t>> cases[] = {
        {0x3300, {3 + 3 + 3, 1 + 4}}, {0x001F, {3 + 5 + 3, 1 + 4}}, {0x1234, {3 + 5 + 4}}};
    for (const auto& [code, want] : cases) {
        SCOPED_TRACE(code);
        GameMachine<P> m;
        std::vector<uint64_t> at;
        m.fake(Rid::input_call_poll_hook).action = [code = code] { cpu_regs.AX = code; };
        Fake& key = m.fake(Rid::input_key_down);
        key.action = [&key, &at] {
            if (key.calls.back().args[0] == 0x3B) at.push_back(cpu_cycles);  // F1, the last key asked
            cpu_regs.AX = 0;
        };
        m.fake(Rid::scene_set_view_distance).action = [&at] { at.push_back(cpu_cycles); };
        ASSERT_TRUE(m.call(Rid::cam_select_keys).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> got;
        for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, want);
    }
}

// The flight's candidate is copied from the sum's pointer: after the sum,
// ADD SP,4, MOV BX,AX and the three words by MOV and store; then the bump
// word cleared and the target's CMP and JNE, and the midpoint's aim with
// its pushes and CALL (7).
TYPED_TEST(CameraKeys, TheCandidatesCopyChargesItsPointerAndWords) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.set_ds_word(P::ds::cam_target, 3);
    uint64_t added = 0, aimed = 0;
    int choices = 0;
    for (Rid id : {Rid::ui_event_loop, Rid::bout_fight_frame, Rid::ui_read_joystick_axis, Rid::geo_mat3_transpose,
                   Rid::geo_mat3_mul_vec, Rid::m3d_rotate_y_neg, Rid::cam_clamp_position})
        m.fake(id);
    m.fake(Rid::ui_take_choice).action = [&choices] { cpu_regs.AX = choices++ == 0; };
    m.fake(Rid::m3d_vec_add).action = [&added] {
        if (added == 0) added = cpu_cycles;
        cpu_regs.AX = 0x6000;
    };
    m.fake(Rid::m3d_aim_vector).action = [&aimed] {
        if (aimed == 0) aimed = cpu_cycles;
    };
    ASSERT_TRUE(m.call(Rid::cam_edit_loop).returned);
    EXPECT_EQ(aimed - added, 8u + 3u + 7u);
}

// Up held for 30 passes, then released: 20, 40, ... 500, held there, then
// down by 10 a pass. The identity view matrix makes z the world's z.
TYPED_TEST(CameraKeys, FlightAcceleratesToTheLimitAndCoasts) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    for (int i = 0; i < 9; i++) m.set_ds_word(uint16_t(P::ds::view_matrix + 2 * i), i % 4 == 0 ? 0x4000 : 0);
    m.set_ds_word(P::ds::cam_min_height_slope, 3932);
    m.set_ds_word(P::ds::cam_follow, 1);  // following at entry
    // The boxers far away, so that nothing bumps the eye.
    for (uint16_t fig : {P::ds::player_figure, P::ds::opponent_figure}) m.set_ds_word(fig, uint16_t(-9000));
    int pass = 0;
    const int passes = 30 + 52;
    m.fake(Rid::ui_take_choice).action = [&pass] { cpu_regs.AX = pass < passes ? 4 : 0; };
    m.fake(Rid::ui_event_loop);
    Fake& frame = m.fake(Rid::bout_fight_frame);
    std::vector<int16_t> z;
    frame.action = [&m, &z] { z.push_back(int16_t(m.ds_word(P::ds::camera_position + 4))); };
    m.fake(Rid::ui_read_joystick_axis).action = [&pass] { cpu_regs.AX = pass++ < 30 ? 1 : 0; };
    Fake& capture = m.fake(Rid::cam_capture_follow_offset);
    m.set_ds_word(P::ds::camera_position, 0);
    m.set_ds_word(P::ds::camera_position + 2, 1000);
    m.set_ds_word(P::ds::camera_position + 4, uint16_t(-11000));
    m.budget = 100'000'000;
    ASSERT_TRUE(m.call(Rid::cam_edit_loop).returned);
    // The step of each pass is the difference of the eye's z.
    std::vector<int16_t> steps;
    for (size_t i = 1; i < z.size(); i++) steps.push_back(int16_t(z[i] - z[i - 1]));
    steps.push_back(int16_t(int16_t(m.ds_word(P::ds::camera_position + 4)) - z.back()));
    ASSERT_EQ(steps.size(), size_t(passes));
    for (int i = 0; i < 30; i++) EXPECT_EQ(steps[size_t(i)], i < 25 ? 20 * (i + 1) : 500) << i;
    for (int i = 30; i < passes; i++) EXPECT_EQ(steps[size_t(i)], std::max(0, 500 - 10 * (i - 29))) << i;
    EXPECT_EQ(m.ds_word(P::ds::cam_follow), 1);
    EXPECT_EQ(capture.count(), 1u);
    EXPECT_EQ(m.ds_word(P::ds::cam_snap), 1);
}

// The flight's callees faked, one pass to a choice word of 4 or the number
// of passes given: the eye's sums and the polls can be seen alone.
template <class P>
struct FlightFakes {
    Fake& take;
    Fake& events;
    Fake& add;
    Fake& turn;
    int passes;
    explicit FlightFakes(GameMachine<P>& m, int n)
        : take(m.fake(P::Rid::ui_take_choice)), events(m.fake(P::Rid::ui_event_loop)),
          add(m.fake(P::Rid::m3d_vec_add)), turn(m.fake(P::Rid::m3d_rotate_y_neg)), passes(n) {
        take.action = [this] { cpu_regs.AX = int(take.count()) <= passes ? 4 : 0; };
        add.action = [] { cpu_regs.AX = P::ds::vec_add_result; };
        for (typename P::Rid id : {P::Rid::bout_fight_frame, P::Rid::ui_read_joystick_axis, P::Rid::geo_mat3_transpose,
                                   P::Rid::geo_mat3_mul_vec, P::Rid::m3d_aim_vector, P::Rid::cam_clamp_position})
            m.fake(id);
    }
};

// The speeds are worked on in the frame: a driven speed read once by its
// ADD or SUB, an easing one by each CMP that runs and its SUB or ADD (two
// reads above 10, two to clear it, three below -10), each limit by its one
// or two CMPs, and once more for the step's copy. The charges look through
// the peek; a bump tests z once more. Directions 9, 0, 10, 10, 0 walk y
// through 20, 10, -10, -30, -20; x and z stay at rest. Y, Z, X the speeds.
TYPED_TEST(CameraKeys, FlightReadsEachSpeedByTheStepsThatRun) {
    using P = TypeParam;
    GameMachine<P> m;
    const uint16_t dirs[] = {9, 0, 10, 10, 0};
    FlightFakes<P> f(m, 5);
    uint16_t bp = 0;
    f.events.action = [&bp] { bp = cpu_regs.BP; };
    Fake& axis = m.fake(P::Rid::ui_read_joystick_axis);
    axis.action = [&axis, &dirs] { cpu_regs.AX = dirs[axis.count() - 1]; };
    m.fake(P::Rid::m3d_aim_vector).action = [] { cpu_regs.AX = 1; };  // bumped: z's test after the aims
    std::vector<ReadSeen> reads;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::cam_edit_loop).returned);
        reads = log.all();
    }
    const std::string got = read_letters(reads, cpu_linear(P::dgroup, bp), {{-4, 'X'}, {-6, 'Y'}, {-8, 'Z'}});
    // Per pass: y's steps, z's, x's; the limits x, y, z; the copy x, y, z;
    // the bump's test of z.
    const std::string rest = "ZZXX", limits_copy = "XXYYZZXYZZ";
    const std::string want = "Y" + rest + limits_copy + "YY" + rest + limits_copy + "Y" + rest + limits_copy + "Y" + rest +
                             limits_copy + "YYY" + rest + limits_copy;
    EXPECT_EQ(got, want);
}

// Each direction compare is a CMP of the pass's direction word in the
// frame (BP-10): read once by every compare that runs, down to the one that
// holds in each speed's chain (y's four, z's two, x's two).
TYPED_TEST(CameraKeys, FlightComparesTheDirectionWordInTheFrame) {
    using P = TypeParam;
    const std::pair<uint16_t, size_t> cases[] = {{0, 8}, {9, 5}, {5, 6}, {10, 7}, {6, 8}, {1, 7}, {2, 8}, {8, 7}, {4, 8}};
    for (const auto& [d, reads] : cases) {
        SCOPED_TRACE(d);
        GameMachine<P> m;
        FlightFakes<P> f(m, 1);
        uint16_t bp = 0;
        f.events.action = [&bp] { bp = cpu_regs.BP; };
        m.fake(P::Rid::ui_read_joystick_axis).action = [d = d] { cpu_regs.AX = d; };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::cam_edit_loop).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, cpu_linear(P::dgroup, bp), {{-10, 'd'}}), std::string(reads, 'd'));
    }
}

// The eye's candidate is the camera's position plus the step; each boxer's
// point is the figure's position plus its turned point 22, the position
// pushed first.
TYPED_TEST(CameraKeys, FlightAddsThePositionsFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    FlightFakes<P> f(m, 1);
    ASSERT_TRUE(m.call(P::Rid::cam_edit_loop).returned);
    ASSERT_EQ(f.add.count(), 3u);
    ASSERT_EQ(f.turn.count(), 2u);
    EXPECT_EQ(f.add.arg(0, 0), P::ds::camera_position);
    const uint16_t figures[2] = {P::ds::player_figure, P::ds::opponent_figure};
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(f.add.arg(i + 1, 0), figures[i]) << i;
        EXPECT_EQ(f.add.arg(i + 1, 1), f.turn.arg(i, 0)) << "the turned point second, " << i;
    }
}

// The loop test's jump back into the pass is the poll point: one poll a
// pass, after a choice word and before the toolkit's pass; none after the
// test that ends the flight.
TYPED_TEST(CameraKeys, FlightPollsBetweenTheTestAndThePass) {
    using P = TypeParam;
    GameMachine<P> m;
    FlightFakes<P> f(m, 3);
    std::vector<int> at_test, at_events;
    auto take = f.take.action;
    f.take.action = [&at_test, take] { at_test.push_back(cpu_countdown); take(); };
    f.events.action = [&at_events] { at_events.push_back(cpu_countdown); };
    cpu_countdown = 100000;
    ASSERT_TRUE(m.call(P::Rid::cam_edit_loop).returned);
    ASSERT_EQ(at_test.size(), 4u);
    ASSERT_EQ(at_events.size(), 3u);
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(at_events[i], at_test[i] - 1) << i;
    EXPECT_EQ(100000 - cpu_countdown, 3);
}

// Each pass charges the way its speeds take: a speed's direction compares
// down to the one that holds and its step, or all of them and the easing;
// then each limit's compares. The stretch runs from the direction read to
// the transpose's call (AND and the store, the speeds, the step's three
// words, the transpose's pushes and CALL). The entry runs the frame, the
// follow word's save and clear, the step's copy, the speeds' clears and the
// jump to the loop's test before the first choice is taken.
TYPED_TEST(CameraKeys, FlightChargesEachSpeedsWay) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        std::vector<uint16_t> held;  // the direction bits of each pass
        uint64_t last;               // the last pass's stretch
    };
    const Case cases[] = {
        {"nothing held, at rest", {0}, 56},
        {"up-left, the first height compare", {9}, 47},
        {"down-right, the fourth", {6}, 53},
        {"up, forward's first", {1}, 51},
        {"down, forward's second", {2}, 53},
        {"left, sideways' first", {8}, 51},
        {"right, sideways' second", {4}, 53},
        {"right released, easing from 20", {4, 0}, 55},
        {"down released, easing from -20", {2, 0}, 57},
        {"down held past the limit", std::vector<uint16_t>(26, 2), 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        FlightFakes<P> f(m, int(c.held.size()));
        uint64_t entry = 0, first_take = 0, read = 0, last = 0;
        size_t pass = 0;
        auto take = f.take.action;
        f.take.action = [&, take] {
            if (first_take == 0) first_take = cpu_cycles;
            take();
        };
        m.fake(Rid::ui_read_joystick_axis).action = [&] {
            read = cpu_cycles;
            cpu_regs.AX = c.held.at(pass++);
        };
        m.fake(Rid::geo_mat3_transpose).action = [&] { last = cpu_cycles - read; };
        entry = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::cam_edit_loop).returned);
        ASSERT_EQ(pass, c.held.size());
        EXPECT_EQ(first_take - entry, 19u) << "the entry and the CALL";
        EXPECT_EQ(last, c.last);
    }
}

// The flight keeps its state in 54 bytes of locals with DI and SI saved
// below them: the saved follow word at BP-2, the speeds x, y, z at BP-4, -6,
// -8, the direction at BP-10, the step vector at BP-16 (the portrait
// camera's point until a pass writes it), the transposed matrix at BP-34,
// the world step at BP-40, the candidate at BP-46, a boxer's turned point at
// BP-52 and the bump word at BP-54.
TYPED_TEST(CameraKeys, FlightKeepsItsStateInItsFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 4 - 2);
    auto at = [](int d) { return uint16_t(BP + d); };
    auto frame = [&at](int d) { return cpu_read_word(cpu_regs.SS, at(d)); };
    GameMachine<P> m;
    FlightFakes<P> f(m, 1);
    for (int i = 0; i < 3; i++) m.set_ds_word(uint16_t(P::ds::draw3d_portrait_camera + 2 * i), uint16_t(0x1111 * (i + 1)));
    m.set_ds_word(P::ds::cam_follow, 0x0707);
    m.set_ds_word(P::ds::cam_target, 3);
    Fake& capture = m.fake(Rid::cam_capture_follow_offset);
    std::vector<std::vector<uint16_t>> at_test;  // saved follow word and the step, at each loop test
    auto take = f.take.action;
    f.take.action = [&, take] {
        at_test.push_back({frame(-2), frame(-16), frame(-14), frame(-12)});
        take();
    };
    m.fake(Rid::ui_read_joystick_axis).action = [] { cpu_regs.AX = 0xF4; };  // right, the buttons masked off
    Fake& mul = m.fake(Rid::geo_mat3_mul_vec);
    std::vector<uint16_t> at_mul;  // speeds, direction and step when the step is turned
    mul.action = [&] { at_mul = {frame(-4), frame(-6), frame(-8), frame(-10), frame(-16), frame(-14), frame(-12)}; };
    Fake& aim = m.fake(Rid::m3d_aim_vector);
    std::vector<uint16_t> bumps;  // the bump word at each keep-away test
    aim.action = [&] {
        bumps.push_back(frame(-54));
        cpu_regs.AX = aim.count() == 2 ? 1 : 0;
    };
    Fake& clamp = m.fake(Rid::cam_clamp_position);
    uint16_t bumped = 0;
    clamp.action = [&] { bumped = frame(-54); };
    mark_si_di();
    const CallResult r = m.call(Rid::cam_edit_loop);
    ASSERT_TRUE(r.returned);
    expect_si_di_kept(r, at(-58), at(-56));
    ASSERT_EQ(at_test.size(), 2u);
    EXPECT_EQ(at_test[0], (std::vector<uint16_t>{0x0707, 0x1111, 0x2222, 0x3333}));
    EXPECT_EQ(at_test[1], (std::vector<uint16_t>{0x0707, 20, 0, 0}));
    EXPECT_EQ(at_mul, (std::vector<uint16_t>{20, 0, 0, 4, 20, 0, 0}));
    EXPECT_EQ(f.take.calls.at(0).regs.SP, uint16_t(BP - 54 - 4 - 4)) << "the locals, DI, SI and the return";
    ASSERT_EQ(f.turn.count(), 2u);
    EXPECT_EQ(f.turn.arg(0, 0), at(-52));
    EXPECT_EQ(f.turn.arg(1, 0), at(-52));
    EXPECT_EQ(mul.arg(0, 0), at(-16));
    EXPECT_EQ(mul.arg(0, 1), at(-34));
    EXPECT_EQ(mul.arg(0, 2), at(-40));
    EXPECT_EQ(f.add.arg(0, 1), at(-40));
    ASSERT_EQ(aim.count(), 3u);
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(aim.arg(i, 0), at(-46)) << i;
    EXPECT_EQ(clamp.arg(0, 0), at(-46));
    EXPECT_EQ(bumps, (std::vector<uint16_t>{0, 0, 1}));
    EXPECT_EQ(bumped, 1);
    EXPECT_EQ(m.ds_word(P::ds::cam_follow), 0x0707);
    EXPECT_EQ(capture.count(), 1u);
}

// The camera grid's layout up to its view size: the frame and the layout's
// test (6), the table's dispatch (3), each row of three with its first
// value and index set (2) and three passes (5 each), then the size's call
// and what the table's case charges before it (12).
TYPED_TEST(ScreenLayouts, TheGridsRowsChargeTheirSetUpAndPasses) {
    using P = TypeParam;
    Screen<P> s;
    s.m.set_ds_word(P::ds::draw3d_frame_mode, 1);
    uint64_t at = 0;
    s.m.fake(P::Rid::surf_set_view_size).action = [&at] { at = cpu_cycles; };
    const uint64_t c0 = cpu_cycles;
    ASSERT_TRUE(s.m.call(P::Rid::draw3d_set_view_layout, {uint16_t(3)}).returned);
    EXPECT_EQ(at - c0, 6u + 3 + (2 + 3 * 5) + (2 + 3 * 5) + 12);
}

// The fight view's numbers charged by way: the mode's tests (modes 3 to 5,
// then mode 1: 6 + 2), each eye-view flag's CMP and JE on the way to its
// own, the way's stores (and an eye view's JMP past the rest), the list's
// call and the common end; a mode with no numbers goes by both mode tests
// to the common end alone.
TYPED_TEST(ScreenLayouts, TheFightViewsNumbersChargeEachEyeViewsTests) {
    using P = TypeParam;
    constexpr bool spare = requires { P::ds::draw3d_spare_object; };
    const uint64_t eye = spare ? 7 : 6, none = spare ? 8 : 6, end = 3 + 2 + 2, tail = 3 + 1 + end;
    struct Case {
        uint16_t mode, from_player, from_opponent;
        uint64_t cycles;
    };
    const Case cases[] = {{1, 1, 0, 6 + 2 + 2 + eye + tail},
                          {1, 0, 1, 6 + 2 + 2 + 2 + eye + tail},
                          {1, 0, 0, 6 + 2 + 2 + 2 + none + tail},
                          {2, 0, 0, 6 + 2 + end},
                          {7, 1, 0, 6 + 2 + end}};
    for (const Case& c : cases) {
        Screen<P> s;
        s.m.set_ds_word(P::ds::draw3d_frame_mode, c.mode);
        s.m.set_ds_word(P::ds::view_from_player, c.from_player);
        s.m.set_ds_word(P::ds::view_from_opponent, c.from_opponent);
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(s.m.call(P::Rid::draw3d_set_view_params).returned);
        EXPECT_EQ(cpu_cycles - c0, c.cycles) << c.mode << " " << c.from_player << c.from_opponent;
    }
}

}  // namespace
