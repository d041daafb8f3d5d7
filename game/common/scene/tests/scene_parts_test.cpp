// The head drawing: face depth keys, the sort of a head's faces (with the
// real Shell sort), and what each head detail draws (the drawing routines
// are recording fakes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/common/tests/written.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/planar_reads.h"
#include "game/vga/program.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SceneParts, Vga, Ega, Cga, Tandy);

constexpr uint16_t PTS = 0x2000, FACES = 0x2400;  // the test's own place

template <class P>
void put_z(GameMachine<P>& m, uint16_t list, int k, int16_t z) { m.set_ds_word(uint16_t(list + 6 * k + 4), uint16_t(z)); }
// Face i of the list at FACES: its vertex count and numbers.
template <class P>
void put_face(GameMachine<P>& m, int i, std::vector<uint8_t> vertices) {
    const uint16_t f = uint16_t(FACES + 18 * i);
    m.poke(P::dgroup, uint16_t(f + 0x0B), {uint8_t(vertices.size())});
    for (size_t k = 0; k < vertices.size(); k++) m.poke(P::dgroup, uint16_t(f + 0x0C + k), {vertices[k]});
}

TYPED_TEST(SceneParts, DepthKeyOfADiscAndOfAPolygon) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::vector<uint8_t> vertices;
        std::vector<int16_t> z;  // of vertices 0, 1, 2
        int16_t key;
    };
    const Case cases[] = {
        {{0}, {100}, 90},
        {{1}, {0, 40}, 30},
        {{0, 1}, {41, 42}, 41},
        {{0, 1}, {-3, 0}, -1},
        {{1, 0}, {5, 4}, 4},
        {{0, 1, 2}, {10, 20, 90}, 15},  // only the first two count
        {{0, 1}, {32767, 1}, -16384},   // the sum wraps
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (size_t k = 0; k < c.z.size(); k++) put_z(m, PTS, int(k), c.z[k]);
        put_face(m, 0, c.vertices);
        CallResult r = m.call(Rid::scene_part_vertex, {PTS, FACES});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), c.key) << c.z[0];
    }
    {   // Vertex numbers are signed bytes: FFh reaches the point before the list.
        GameMachine<P> m;
        put_z(m, PTS, -1, 77);
        put_face(m, 0, {0xFF});
        EXPECT_EQ(int16_t(m.call(Rid::scene_part_vertex, {PTS, FACES}).regs.AX), 67);
    }
}

// The first vertex number, then the vertex count, then the depth words:
// the count is tested before any point is read.
TYPED_TEST(SceneParts, TheDepthKeyTestsTheCountBeforeItReadsAPoint) {
    using P = TypeParam;
    for (const std::vector<uint8_t>& vertices : {std::vector<uint8_t>{2}, std::vector<uint8_t>{2, 1}}) {
        GameMachine<P> m;
        for (int k = 0; k < 3; k++) put_z(m, PTS, k, int16_t(10 * k));
        put_face(m, 0, vertices);
        bool returned = false;
        const std::vector<uint16_t> reads = data_segment_reads(P::dgroup, [&] {
            returned = m.call(P::Rid::scene_part_vertex, {PTS, FACES}).returned;
        });
        cpu_regs.DS = P::dgroup;
        ASSERT_TRUE(returned);
        std::vector<uint16_t> want = {uint16_t(FACES + 0x0C), uint16_t(FACES + 0x0B), uint16_t(PTS + 6 * 2 + 4),
                                      uint16_t(PTS + 6 * 2 + 5)};
        if (vertices.size() == 2)
            want = {uint16_t(FACES + 0x0C), uint16_t(FACES + 0x0B), uint16_t(FACES + 0x0D), uint16_t(PTS + 6 * 2 + 4),
                    uint16_t(PTS + 6 * 2 + 5), uint16_t(PTS + 6 * 1 + 4), uint16_t(PTS + 6 * 1 + 5)};
        std::vector<uint16_t> got;
        for (uint16_t at : reads)
            if ((at >= FACES && at < FACES + 18) || (at >= PTS && at < PTS + 18)) got.push_back(at);
        EXPECT_EQ(got, want) << vertices.size();
    }
}

// The face's word is read first; the points' word at each depth's ADD,
// after that depth's vertex number. F and P the two argument words, Z a
// depth word.
TYPED_TEST(SceneParts, TheDepthKeyAddsThePointsWordAtEachDepth) {
    using P = TypeParam;
    for (const std::vector<uint8_t>& vertices : {std::vector<uint8_t>{2}, std::vector<uint8_t>{2, 1}}) {
        GameMachine<P> m;
        put_face(m, 0, vertices);
        const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 4;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::scene_part_vertex, {PTS, FACES}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == args) got += 'P';
                if (r.linear == args + 2) got += 'F';
                if (r.linear == RoutineMachine::lin(P::dgroup, uint16_t(PTS + 6 * 2 + 4)) ||
                    r.linear == RoutineMachine::lin(P::dgroup, uint16_t(PTS + 6 * 1 + 4)))
                    got += 'Z';
            }
        }
        EXPECT_EQ(got, vertices.size() == 1 ? "FPZ" : "FPZPZ") << vertices.size();
    }
}

// A head object: four disc faces on vertices 0 to 3.
struct Head {
    uint16_t obj, points;
};
template <class P>
void four_discs(GameMachine<P>& m, Head h, const int16_t (&z)[4]) {
    m.set_ds_word(uint16_t(h.obj + 2), 4);
    m.set_ds_word(uint16_t(h.obj + 0x0E), FACES);
    for (int i = 0; i < 4; i++) {
        put_face(m, i, {uint8_t(i)});
        put_z(m, h.points, i, z[i]);
        m.set_ds_word(uint16_t(h.obj + 0x588 + 2 * i), uint16_t(i));
    }
}

TYPED_TEST(SceneParts, TransformsSortTheSeenFacesDeepestFirst) {
    using P = TypeParam;
    SKIP_UNLESS_GEOMETRY_WRITTEN(P, P::Rid::mod_shell_sort);
    using Rid = typename P::Rid;
    struct Case {
        Rid entry;
        Head head;
    };
    const Case cases[] = {{Rid::scene_part_transform_a, {P::ds::player_head_object, P::ds::player_head_view_points}},
                          {Rid::scene_part_transform_b, {P::ds::opponent_head_object, P::ds::opponent_head_view_points}}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        // Keys 1, 1, 3 and a fourth face not seen whose old key 0 stays.
        four_discs(m, c.head, {11, 11, 13, 500});
        m.poke(P::dgroup, uint16_t(c.head.obj + 0x470), {1, 1, 1, 0});
        m.set_ds_word(uint16_t(c.head.obj + 0x65A + 6), 0);
        ASSERT_TRUE(m.call(c.entry, {}).returned);
        // The gap-2 pass swaps positions 0 and 2; the equal keys stay.
        const uint16_t order[4] = {2, 1, 0, 3}, keys[4] = {3, 1, 1, 0};
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(m.ds_word(uint16_t(c.head.obj + 0x588 + 2 * k)), order[k]) << k;
            EXPECT_EQ(m.ds_word(uint16_t(c.head.obj + 0x65A + 2 * k)), keys[k]) << k;
        }
    }
}

// The transforms charge the frame and the SI, DI saves with the count's
// fetch (6), each pass's count test (3), its order and seen tests (6), a
// seen face's call (its address, pushes and CALL: 9; ADD SP and the key's
// store: 4) and its step (2); the sort's pushes and CALL (6) after the
// count's last test, and ADD SP, POP DI, POP SI, POP BP, RETF after it.
TYPED_TEST(SceneParts, TheTransformsChargeEachCallsWay) {
    using P = TypeParam;
    using Steps = std::vector<uint64_t>;
    const uint16_t obj = P::ds::player_head_object;
    const struct {
        uint16_t count;
        uint8_t seen;
        Steps steps;
    } cases[] = {
        {0, 0, {6 + 3 + 6, 5}},
        {1, 1, {6 + 3 + 6 + 9, 4 + 2 + 3 + 6, 5}},
        {1, 0, {6 + 3 + 6 + 2 + 3 + 6, 5}},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        std::vector<uint64_t> at;
        for (auto id : {P::Rid::mod_shell_sort, P::Rid::scene_part_vertex})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        m.set_ds_word(uint16_t(obj + 2), c.count);
        m.set_ds_word(uint16_t(obj + 0x588), 0);
        m.poke(P::dgroup, uint16_t(obj + 0x470), {c.seen});
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(P::Rid::scene_part_transform_a, {}).returned);
        at.push_back(cpu_cycles);
        Steps steps;
        for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(steps, c.steps) << c.count << " " << int(c.seen);
    }
}

// The remaining count (SI) and the position (DI) live in the registers the
// vertex routine keeps; the caller's SI and DI come back, and the saves sit
// under the saved BP while the sort runs.
TYPED_TEST(SceneParts, TheTransformsKeepCountAndPositionInSavedSiAndDi) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid entry;
        uint16_t obj;
    } cases[] = {{Rid::scene_part_transform_a, P::ds::player_head_object},
                 {Rid::scene_part_transform_b, P::ds::opponent_head_object}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(uint16_t(c.obj + 2), 3);
        for (int k = 0; k < 3; k++) m.set_ds_word(uint16_t(c.obj + 0x588 + 2 * k), uint16_t(k));
        m.poke(P::dgroup, uint16_t(c.obj + 0x470), {1, 0, 1});
        std::vector<std::pair<uint16_t, uint16_t>> at_calls;
        m.fake(Rid::scene_part_vertex).action = [&at_calls] {
            at_calls.push_back({cpu_regs.SI, cpu_regs.DI});
            cpu_regs.AX = cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xDEAD;
        };
        std::vector<uint16_t> saved;
        m.fake(Rid::mod_shell_sort).action = [&saved] {
            const uint16_t bp = cpu_regs.BP;  // the transform's frame
            saved = {cpu_read_word(cpu_regs.SS, uint16_t(bp - 2)), cpu_read_word(cpu_regs.SS, uint16_t(bp - 4))};
        };
        cpu_regs.SI = 0x1357;
        cpu_regs.DI = 0x2468;
        CallResult r = m.call(c.entry, {});
        ASSERT_TRUE(r.returned);
        const std::vector<std::pair<uint16_t, uint16_t>> want = {{2, 0}, {0, 2}};
        EXPECT_EQ(at_calls, want);
        EXPECT_EQ(saved, (std::vector<uint16_t>{0x1357, 0x2468}));
        EXPECT_EQ(r.regs.SI, 0x1357);
        EXPECT_EQ(r.regs.DI, 0x2468);
    }
}

// The key loop counts the face count down to zero: a count of 8000h or more
// is no negative number but that many passes (here over faces not seen,
// which keep their keys), each a poll point; 0 makes none.
TYPED_TEST(SceneParts, TheKeyLoopCountsTheFaceCountDown) {
    using P = TypeParam;
    for (uint16_t count : {uint16_t(0), uint16_t(3), uint16_t(0x8000)}) {
        GameMachine<P> m;
        const uint16_t obj = P::ds::player_head_object;
        m.set_ds_word(uint16_t(obj + 2), count);
        Fake& sort = m.fake(P::Rid::mod_shell_sort);
        Fake& key = m.fake(P::Rid::scene_part_vertex);
        m.budget = 50'000'000;
        cpu_countdown = 1'000'000;
        ASSERT_TRUE(m.call(P::Rid::scene_part_transform_a, {}).returned);
        EXPECT_EQ(1'000'000 - cpu_countdown, int(count)) << count;
        EXPECT_EQ(key.count(), 0u);
        ASSERT_EQ(sort.count(), 1u);
        EXPECT_EQ(sort.arg(0, 0), count);
    }
}

// The drawer with its drawing callees recorded.
template <class P>
struct Draw {
    using Rid = typename P::Rid;
    CallLog log;
    Draw(GameMachine<P>& m) {
        watch(m, log, Rid::draw3d_point_quad, "wwww");
        watch(m, log, Rid::mod_draw_rotated_quad, "wwwwww");
        watch(m, log, Rid::surf_dirty_add_rect, "wwwww");
        watch(m, log, Rid::gfx_draw_point_shapes, "wwww");
        watch(m, log, Rid::scene_part_transform_a, "");
        watch(m, log, Rid::scene_part_transform_b, "");
        m.set_ds_word(P::ds::draw3d_dirty_object, 5);
    }
};

// Screen points 13 and 22 of a figure: centre (-1, 20); point 12 at (7, 8).
template <class P>
void figure_points(GameMachine<P>& m, uint16_t screen) {
    m.set_ds_word(uint16_t(screen + 4 * 13), uint16_t(-3)), m.set_ds_word(uint16_t(screen + 4 * 13 + 2), 15);
    m.set_ds_word(uint16_t(screen + 4 * 22), 0), m.set_ds_word(uint16_t(screen + 4 * 22 + 2), 25);
    m.set_ds_word(uint16_t(screen + 4 * 12), 7), m.set_ds_word(uint16_t(screen + 4 * 12 + 2), 8);
}

TYPED_TEST(SceneParts, DiscAndBandByTheDetailWords) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t head_detail, draw_detail, detail_level, width;
        std::vector<std::string> calls;
    };
    const std::string disc = "draw3d_disc(FFFF,0014,0009,0033)";
    const Case cases[] = {
        {0, 3, 1, 5, {}},
        {4, 3, 1, 5, {}},
        {1, 3, 1, 5, {disc}},
        {2, 2, 1, 5, {"mod_draw_rotated_quad(0007,0008,FFFF,0014,0033,0002)", disc}},
        {2, 3, 1, 5, {"mod_draw_rotated_quad(0007,0008,FFFF,0014,0033,0005)", disc}},
        {2, 2, 1, 0xFFFE, {"mod_draw_rotated_quad(0007,0008,FFFF,0014,0033,FFFE)", disc}},  // signed test
        {2, 2, 0, 5, {disc}},
    };
    for (const Case& c : cases) {
        for (uint16_t who : {0, 1}) {
            GameMachine<P> m;
            Draw<P> d(m);
            figure_points(m, who ? P::ds::opponent_screen_points : P::ds::player_screen_points);
            m.set_ds_word(P::ds::head_detail, c.head_detail), m.set_ds_word(P::ds::draw3d_body_detail, c.draw_detail), m.set_ds_word(P::ds::detail_level, c.detail_level);
            ASSERT_TRUE(m.call(Rid::scene_draw_object_parts, {who, 9, c.width, 0x33}).returned);
            EXPECT_EQ(d.log.lines, c.calls) << "detail " << c.head_detail << " who " << who;
        }
    }
}

// The head reads its side once for its tables and again where it sorts the
// object's faces; the centre loads point 22's word and adds point 13's, x
// then y; each call pushes the colour (and the size) from the frame. W the
// side, S the size, C the colour; A and B points 22 and 13 x, Y and Z their y.
TYPED_TEST(SceneParts, TheHeadReadsItsArgumentsWhereItPushesAndTestsThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        uint16_t detail;
        const char* want;
    } cases[] = {{1, "WABYZCS"}, {2, "WABYZCCS"}, {3, "WABYZW"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        for (Rid id : {Rid::draw3d_point_quad, Rid::mod_draw_rotated_quad, Rid::scene_part_transform_a,
                       Rid::surf_dirty_add_rect, Rid::gfx_draw_point_shapes})
            m.fake(id);
        m.set_ds_word(P::ds::head_detail, c.detail);
        m.set_ds_word(P::ds::detail_level, 1);
        const uint32_t ds = uint32_t(P::dgroup) * 16, args = ds + RoutineMachine::STACK_TOP - 8;
        const uint32_t p13 = ds + P::ds::player_screen_points + 4 * 13, p22 = ds + P::ds::player_screen_points + 4 * 22;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::scene_draw_object_parts, {uint16_t(0), uint16_t(9), uint16_t(5), uint16_t(0x33)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == args) got += 'W';
                if (r.linear == args + 2) got += 'S';
                if (r.linear == args + 6) got += 'C';
                if (r.linear == p22) got += 'A';
                if (r.linear == p13) got += 'B';
                if (r.linear == p22 + 2) got += 'Y';
                if (r.linear == p13 + 2) got += 'Z';
            }
        }
        EXPECT_EQ(got, c.want) << "detail " << c.detail;
    }
}

// Every stretch of the head's drawing is charged on each way: from the entry
// to the first call, between each two calls (the ADD SP after one, the
// pushes and CALL of the next) and from the last call to the return.
TYPED_TEST(SceneParts, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t detail : {0, 1, 2, 3, 4}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::head_detail, detail);
        m.set_ds_word(P::ds::detail_level, 1);
        m.set_ds_word(P::ds::player_head_object, 1), m.set_ds_word(uint16_t(P::ds::player_head_object + 0x0E), 1);
        m.poke(P::dgroup, uint16_t(P::ds::player_head_object + 0x542), {1});
        m.poke(P::dgroup, uint16_t(P::ds::player_head_object + 0x470), {1});
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : {Rid::draw3d_point_quad, Rid::mod_draw_rotated_quad, Rid::scene_part_transform_a,
                       Rid::surf_dirty_add_rect, Rid::gfx_draw_point_shapes})
            m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(Rid::scene_draw_object_parts, {uint16_t(0), uint16_t(9), uint16_t(5), uint16_t(0x33)}).returned);
        at.push_back(cpu_cycles);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "detail " << detail << ": the stretch before stop " << i;
    }
}

TYPED_TEST(SceneParts, TheHeadObjectIsBoxedAndDrawnInOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Side {
        uint16_t who, obj, view, screen;
        const char* sort;
    };
    using d = typename P::ds;
    const Side sides[] = {
        {0, d::player_head_object, d::player_head_view_points, d::player_head_screen_points, "scene_part_transform_a()"},
        {1, d::opponent_head_object, d::opponent_head_view_points, d::opponent_head_screen_points,
         "scene_part_transform_b()"}};
    for (const Side& s : sides) {
        GameMachine<P> m;
        Draw<P> d(m);
        m.set_ds_word(P::ds::head_detail, 3);
        m.set_ds_word(s.obj, 3), m.set_ds_word(uint16_t(s.obj + 2), 3), m.set_ds_word(uint16_t(s.obj + 0x0E), FACES);
        // Vertices 0 and 2 are needed; vertex 1 far out is not.
        const int16_t xy[3][2] = {{10, -4}, {-9000, 9000}, {-2, 30}};
        for (int j = 0; j < 3; j++)
            m.set_ds_word(uint16_t(s.screen + 4 * j), uint16_t(xy[j][0])),
                m.set_ds_word(uint16_t(s.screen + 4 * j + 2), uint16_t(xy[j][1]));
        m.poke(P::dgroup, uint16_t(s.obj + 0x542), {1, 0, 1});
        // Order 2, 0, 1: face 0 not seen (its all-flag set all the same), face 2's all-flag FFh.
        for (int k = 0; k < 3; k++) m.set_ds_word(uint16_t(s.obj + 0x588 + 2 * k), uint16_t((k + 2) % 3));
        m.poke(P::dgroup, uint16_t(s.obj + 0x470), {0, 1, 1});
        m.poke(P::dgroup, uint16_t(s.obj + 0x4D9), {1, 0, 0xFF});
        ASSERT_TRUE(m.call(Rid::scene_draw_object_parts, {s.who, 9, 5, 0x33}).returned);
        char face[8], view[8], screen[8];
        std::snprintf(view, sizeof view, "%04X", s.view), std::snprintf(screen, sizeof screen, "%04X", s.screen);
        std::vector<std::string> want = {s.sort, "surf_dirty_add_rect(0005,FFFE,FFFC,000A,001E)"};
        for (int i : {2, 1}) {
            std::snprintf(face, sizeof face, "%04X", FACES + 18 * i);
            want.push_back(std::string(P::addr[size_t(P::Rid::gfx_draw_point_shapes)].name) + "(" + screen + "," + view + "," + face + "," +
                           (i == 2 ? "FFFF" : "0000") + ")");
        }
        EXPECT_EQ(d.log.lines, want);
    }
    {   // No vertex needed: the empty box goes out as it is.
        GameMachine<P> m;
        Draw<P> d(m);
        m.set_ds_word(P::ds::head_detail, 3);
        m.set_ds_word(P::ds::player_head_object, 3);
        ASSERT_TRUE(m.call(Rid::scene_draw_object_parts, {0, 9, 5, 0x33}).returned);
        EXPECT_EQ(d.log.lines, (std::vector<std::string>{"scene_part_transform_a()",
                                                          "surf_dirty_add_rect(0005,26F5,26F5,F611,F611)"}));
    }
}

// The head's parts with its faces drawn: each stretch charges at least the
// pushes of its call's arguments and the CALL, and after it the ADD SP.
TYPED_TEST(SceneParts, StretchesChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t detail : {1, 2, 3}) {
        GameMachine<P> m;
        Draw<P> d(m);
        figure_points(m, P::ds::player_screen_points);
        m.set_ds_word(P::ds::head_detail, detail);
        m.set_ds_word(P::ds::draw3d_body_detail, 3);
        m.set_ds_word(P::ds::detail_level, 1);
        m.set_ds_word(P::ds::player_head_object, 1), m.set_ds_word(uint16_t(P::ds::player_head_object + 0x0E), 1);
        m.set_ds_word(uint16_t(P::ds::player_head_object + 2), 1);
        m.poke(P::dgroup, uint16_t(P::ds::player_head_object + 0x542), {1});
        m.poke(P::dgroup, uint16_t(P::ds::player_head_object + 0x470), {1});
        CallStretches stretches(d.log);
        ASSERT_TRUE(m.call(Rid::scene_draw_object_parts, {uint16_t(0), uint16_t(9), uint16_t(5), uint16_t(0x33)}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << detail;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << detail;
        EXPECT_FALSE(d.log.lines.empty()) << detail;
    }
}

// The depth key's charge: the frame and the count's test (5), a disc's one
// depth and its exit (10), a polygon's two depths, their halved sum and the
// exit (21).
TYPED_TEST(SceneParts, TheDepthKeyChargesEachShape) {
    using P = TypeParam;
    for (int n : {1, 2, 3}) {
        GameMachine<P> m;
        put_face(m, 0, std::vector<uint8_t>(size_t(n), uint8_t(0)));
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::scene_part_vertex, {PTS, FACES}).returned);
        EXPECT_EQ(cpu_cycles - c0, n == 1 ? 5u + 10 : 5u + 21) << n;
    }
}

// The head's drawing charged by detail and side, the callees stood in for:
// the entry's test (4), the side's set (CMP, JE, a MOV for each of its four
// tables, the opponent's JMP past the player's) and the centre (12), each
// detail's CMP and JNE on the way to its own, the band's width clamped at
// the thin figure detail, the transform's side test, PUSH CS and CALL (4,
// the player's JMP past the other call after it), the box's set-up and its
// one needed vertex moving all four bounds, the faces' loop with none.
TYPED_TEST(SceneParts, TheHeadChargesEachDetailsWay) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    using Steps = std::vector<uint64_t>;
    for (uint16_t who : {0, 1}) {
        const uint64_t set = who ? 7 : 6, past = who ? 0 : 1;
        const Steps want[5] = {
            {4 + 2},
            {4 + set + 12 + 2 + 5, 4},
            {4 + set + 12 + 2 + 2 + 3 + 2 + 1 + 3 + 7, 1 + 5, 4},
            {4 + set + 12 + 2 + 2 + 2 + 4, past + 8 + (5 + 14 + 4) + 6, 5 + 3},
            {4 + set + 12 + 2 + 2 + 2 + 2},
        };
        const uint16_t obj = who ? P::ds::opponent_head_object : P::ds::player_head_object;
        for (uint16_t detail : {0, 1, 2, 3, 4}) {
            GameMachine<P> m;
            m.set_ds_word(P::ds::head_detail, detail);
            m.set_ds_word(P::ds::detail_level, 1);
            m.set_ds_word(P::ds::draw3d_body_detail, 2);
            m.set_ds_word(obj, 1);
            m.poke(P::dgroup, uint16_t(obj + 0x542), {1});
            std::vector<uint64_t> at;
            for (Rid id : {Rid::draw3d_point_quad, Rid::mod_draw_rotated_quad, Rid::scene_part_transform_a,
                           Rid::scene_part_transform_b, Rid::surf_dirty_add_rect, Rid::gfx_draw_point_shapes})
                m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
            at.push_back(cpu_cycles);
            ASSERT_TRUE(m.call(Rid::scene_draw_object_parts, {who, uint16_t(9), uint16_t(5), uint16_t(0x33)}).returned);
            at.push_back(cpu_cycles);
            Steps steps;
            for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
            EXPECT_EQ(steps, want[detail]) << "detail " << detail << " who " << who;
        }
    }
}

// The box's vertex loop and the faces' loop are entered by a JMP to their
// test at the foot: each polls where that JL jumps back into a pass, the
// first pass's included, and not after the last. Two seen faces: the face
// loop's polls come before each drawing; the box's one pass lies between
// its poll and the dirty rectangle's call.
TYPED_TEST(SceneParts, TheHeadsLoopsPollWhereTheirFootJumpsBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t who : {0, 1}) {
        GameMachine<P> m;
        const uint16_t obj = who ? P::ds::opponent_head_object : P::ds::player_head_object;
        m.set_ds_word(P::ds::head_detail, 3);
        m.set_ds_word(obj, 1), m.set_ds_word(uint16_t(obj + 2), 2), m.set_ds_word(uint16_t(obj + 0x0E), FACES);
        m.poke(P::dgroup, uint16_t(obj + 0x542), {1});
        m.set_ds_word(uint16_t(obj + 0x588), 0), m.set_ds_word(uint16_t(obj + 0x588 + 2), 1);
        m.poke(P::dgroup, uint16_t(obj + 0x470), {1, 1});
        uint64_t sorted = 0, dirtied = 0;
        Fake& dirty = m.fake(Rid::surf_dirty_add_rect);
        Fake& shapes = m.fake(Rid::gfx_draw_point_shapes);
        dirty.action = [&dirtied] { dirtied = cpu_cycles; };
        for (Rid id : {Rid::scene_part_transform_a, Rid::scene_part_transform_b})
            m.fake(id).action = [&sorted] { sorted = cpu_cycles; };
        PollTrail trail(m.traces, [&dirty, &shapes] { return long(100 * dirty.count() + shapes.count()); });
        ASSERT_TRUE(m.call(Rid::scene_draw_object_parts, {who, uint16_t(9), uint16_t(5), uint16_t(0x33)}).returned);
        std::vector<long> seen;
        for (const PollTrail::Poll& p : trail.polls) seen.push_back(p.seen);
        EXPECT_EQ(seen, (std::vector<long>{0, 100, 101})) << who;
        ASSERT_EQ(trail.polls.size(), 3u);
        EXPECT_LT(trail.polls[0].cycles - sorted, dirtied - trail.polls[0].cycles)
            << who << ": the box's pass runs after its poll";
    }
}

}  // namespace
