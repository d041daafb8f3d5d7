// Model edges, faces and discs: near-plane clipping of edges and faces, the
// widths handed on, the tapered quadrilateral's corners and the disc radius.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/testing/read_log.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/geo_tables.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/return_words.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModelEdges, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ModelFaces, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(ModelDiscs, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(FacingSector, Vga, Ega, Cga, Tandy);

constexpr uint16_t VIEW = 0x9000, SCREEN = 0x9100, LIST = 0x9200;  // the test's own place

struct Pt {
    int16_t x, y, z;
};

template <class P>
void put(GameMachine<P>& m, const std::vector<Pt>& pts) {
    for (size_t i = 0; i < pts.size(); i++) {
        m.set_ds_word(uint16_t(VIEW + 6 * i + 4), uint16_t(pts[i].z));
        m.set_ds_word(uint16_t(SCREEN + 4 * i), uint16_t(pts[i].x));
        m.set_ds_word(uint16_t(SCREEN + 4 * i + 2), uint16_t(pts[i].y));
    }
}

// The crossing is recorded and projects to (-77, -88).
template <class P>
struct ClipFakes {
    Fake& seg;
    Fake& project;
    explicit ClipFakes(GameMachine<P>& m)
        : seg(m.fake(P::Rid::geo_segment_at_depth)), project(m.fake(P::Rid::geo_project_point)) {
        project.action = [&m, this] {
            const uint16_t out = project.calls.back().args[1];
            m.set_ds_word(out, uint16_t(-77));
            m.set_ds_word(uint16_t(out + 2), uint16_t(-88));
        };
    }
};

// The disc's 55 bytes and pad put the fill's return 1Eh in and the box's
// 31h; each call pushes its own, the run after it reports there.
TYPED_TEST(ModelDiscs, ReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::draw3d_disc).off;
    GameMachine<P> m;
    std::vector<uint16_t> returns;
    const auto note = return_note(m, returns, entry);
    m.fake(P::Rid::poly_fill_circle).action = note;
    m.fake(P::Rid::surf_dirty_add_box).action = note;
    BlockStamps blocks;
    ASSERT_TRUE(m.call(P::Rid::draw3d_disc, {uint16_t(100), uint16_t(80), uint16_t(8), uint16_t(3)}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x38);
    EXPECT_EQ(returns, (std::vector<uint16_t>{0x1E, 0x31}));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 0x1E, 0x31}));
}

// The disc loads its size first, then pushes its colour, y and x from the
// frame; after the fill it pushes y and x from the frame again, then the
// object. X, Y, S, C the four arguments, O the object; a fill that changes
// the place moves the box.
TYPED_TEST(ModelDiscs, PushTheirPlaceFromTheFrameAtEachCall) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::poly_fill_circle).action = [&m] { m.poke_word(P::dgroup, RoutineMachine::STACK_TOP - 8, 55); };
    Fake& box = m.fake(P::Rid::surf_dirty_add_box);
    const uint32_t ds = uint32_t(P::dgroup) * 16, args = ds + RoutineMachine::STACK_TOP - 8;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::draw3d_disc, {uint16_t(100), uint16_t(80), uint16_t(8), uint16_t(3)}).returned);
        for (const ReadSeen& r : log.all()) {
            const char* names = "XYSC";
            if (r.linear >= args && r.linear < args + 8 && r.linear % 2 == args % 2) got += names[(r.linear - args) / 2];
            if (r.linear == ds + P::ds::draw3d_dirty_object) got += 'O';
        }
    }
    EXPECT_EQ(got, "SCYXYXO");
    ASSERT_EQ(box.count(), 1u);
    EXPECT_EQ(box.arg(0, 1), 55);
}

TYPED_TEST(ModelEdges, ClipAtTheNearDepthAndHandTheWidthOn) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t zi, zj, width;
        int drawn;                 // 0 nothing, 1 band, 2 line
        int clipped;               // 0 none, 1 first end replaced, 2 second end
    };
    const Case cases[] = {
        {50, 60, 4, 1, 0}, {50, 60, 0, 2, 0}, {50, 60, -3, 2, 0},
        {10, 60, 4, 1, 1},  // first end behind: the crossing takes its place
        {50, 10, 4, 1, 2},  // second end behind
        {10, 10, 4, 0, 0},  // both behind: nothing drawn or reported
        {20, 20, 4, 1, 0},  // at the near depth counts as in front
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        m.set_ds_word(P::ds::draw3d_dirty_object, 5);
        put(m, {{1, 2, c.zi}, {30, 40, c.zj}});
        ClipFakes<P> clip(m);
        Fake& quad = m.fake(Rid::mod_draw_rotated_quad);
        Fake& line = m.fake(Rid::poly_draw_line);
        Fake& box = m.fake(Rid::surf_dirty_add_box);
        ASSERT_TRUE(m.call(Rid::draw3d_model_shape, {VIEW, SCREEN, uint16_t(0), uint16_t(1), uint16_t(9), c.width}).returned);
        EXPECT_EQ(quad.count(), c.drawn == 1 ? 1u : 0u) << c.zi << " " << c.zj;
        EXPECT_EQ(line.count(), c.drawn == 2 ? 1u : 0u);
        EXPECT_EQ(box.count(), c.drawn ? 2u : 0u);
        if (!c.drawn) continue;
        Fake& used = c.drawn == 1 ? quad : line;
        const int16_t ax = c.clipped == 1 ? -77 : 1, ay = c.clipped == 1 ? -88 : 2;
        const int16_t bx = c.clipped == 2 ? -77 : 30, by = c.clipped == 2 ? -88 : 40;
        EXPECT_EQ(int16_t(used.arg(0, 0)), ax);
        EXPECT_EQ(int16_t(used.arg(0, 1)), ay);
        EXPECT_EQ(int16_t(used.arg(0, 2)), bx);
        EXPECT_EQ(int16_t(used.arg(0, 3)), by);
        EXPECT_EQ(used.arg(0, 4), 9);
        EXPECT_EQ(box.arg(0, 0), 5);
        EXPECT_EQ(int16_t(box.arg(0, 3)), int16_t(c.width / 2));
        if (c.clipped) {
            ASSERT_EQ(clip.seg.count(), 1u);
            // The end in front is the first argument, the depth the last.
            const uint16_t front = c.clipped == 1 ? uint16_t(VIEW + 6) : VIEW;
            EXPECT_EQ(clip.seg.arg(0, 0), front);
            EXPECT_EQ(clip.seg.arg(0, 3), 20);
        } else {
            EXPECT_EQ(clip.seg.count(), 0u);
        }
    }
}

// Each end's depth is loaded and then compared with the near depth, the
// second end's first; each call pushes its words last first: the ends as
// b's y and x, then a's; a dirty box its point's y, x, then the object.
TYPED_TEST(ModelEdges, DepthTestsAndPushesTakeTheirWordsInOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t near = P::ds::draw3d_near_depth, object = P::ds::draw3d_dirty_object;
    const uint16_t z0 = VIEW + 4, z1 = VIEW + 10, ax = SCREEN, ay = SCREEN + 2, bx = SCREEN + 4, by = SCREEN + 6;
    const struct {
        const char* name;
        Rid id;
        uint16_t width;
        std::vector<uint16_t> want;
    } cases[] = {
        // The dirty boxes of a and b (each y, x, then the object), then the line.
        {"a thin shape", Rid::draw3d_model_shape, 0,
         {z1, near, z0, near, ay, ax, object, by, bx, object, by, bx, ay, ax}},
        {"a part", Rid::draw3d_model_part, 0, {z1, near, z0, near, by, bx, ay, ax, object}},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(near, 20);
        m.set_ds_word(object, 5);
        put(m, {{1, 2, 50}, {30, 40, 60}});
        m.fake(Rid::mod_draw_rotated_quad);
        m.fake(Rid::poly_draw_line);
        m.fake(Rid::surf_dirty_add_box);
        m.fake(Rid::surf_dirty_add_rect);
        m.fake(Rid::gfx_draw_line);
        m.fake(Rid::geo_clip_line);  // leaves AX 0: drawn
        const uint32_t base = uint32_t(P::dgroup) * 16;
        std::vector<uint16_t> got;
        {
            ReadLog log;
            cpu_regs.AX = 0;
            ASSERT_TRUE(m.call(c.id, {VIEW, SCREEN, uint16_t(0), uint16_t(1), uint16_t(9), c.width}).returned);
            for (const ReadSeen& r : log.all())
                for (uint16_t w : {z0, z1, near, ax, ay, bx, by, object})
                    if (r.linear == base + w && r.width == 2) got.push_back(w);
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// The three edges read their first four argument words from the frame at
// each step that loads them: j and the view array for Q's depth test, i and
// the view array for P's, then for each end used as it is its index and the
// screen array, A's before B's. V, S, I, J the four words.
TYPED_TEST(ModelEdges, ClipReadsItsArraysAndEndsFromTheFrameAtEachStep) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid id;
        int words;
    } edges[] = {{Rid::draw3d_model_part, 5}, {Rid::draw3d_model_shape, 6}, {Rid::draw3d_tapered_edge, 7}};
    const struct {
        int16_t zi, zj;
        const char* want;
    } cases[] = {
        {50, 60, "JVIVISJS"}, {50, 5, "JVIVIS"}, {5, 60, "JVIVJS"}, {5, 5, "JVIV"},
    };
    for (const auto& e : edges)
        for (const auto& c : cases) {
            GameMachine<P> m;
            m.set_ds_word(P::ds::draw3d_near_depth, 20);
            put(m, {{0, 0, c.zi}, {10, 0, c.zj}});
            ClipFakes<P> clip(m);
            for (Rid r : {Rid::surf_dirty_add_box, Rid::surf_dirty_add_rect, Rid::mod_draw_rotated_quad, Rid::poly_draw_line,
                          Rid::draw3d_projected_edge, Rid::gfx_draw_line, Rid::geo_clip_line})
                m.fake(r);
            const uint16_t i = 0, j = 1, colour = 7, w = 2;
            const auto run = [&] {
                if (e.words == 5) return m.call(e.id, {VIEW, SCREEN, i, j, colour});
                if (e.words == 6) return m.call(e.id, {VIEW, SCREEN, i, j, colour, w});
                return m.call(e.id, {VIEW, SCREEN, i, j, colour, w, w});
            };
            const uint32_t at = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 2 * e.words;
            std::string got;
            {
                ReadLog log;
                cpu_regs.AX = 1;  // the screen line clipped away: its record goes unused
                ASSERT_TRUE(run().returned);
                got = read_letters(log.all(), at, {{0, 'V'}, {2, 'S'}, {4, 'I'}, {6, 'J'}});
            }
            EXPECT_EQ(got, c.want) << e.words << " " << c.zi << "," << c.zj;
        }
}

// The figure drawing keeps a value in SI across the model shapes: SI and DI
// come back as they went in, whatever the drawing calls did to them, on
// the band, the line and the clipped ways alike.
TYPED_TEST(ModelEdges, ModelShapeKeepsSiAndDi) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t zi, width;
    };
    for (const Case c : {Case{50, 4}, Case{50, 0}, Case{10, 4}}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        put(m, {{1, 2, c.zi}, {30, 40, 60}});
        ClipFakes<P> clip(m);
        auto clobber = [] { cpu_regs.SI = 0xDEAD, cpu_regs.DI = 0xBEEF; };
        m.fake(Rid::mod_draw_rotated_quad).action = clobber;
        m.fake(Rid::poly_draw_line).action = clobber;
        m.fake(Rid::surf_dirty_add_box).action = clobber;
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222;
        CallResult r = m.call(Rid::draw3d_model_shape, {VIEW, SCREEN, uint16_t(0), uint16_t(1), uint16_t(9), uint16_t(c.width)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.SI, 0x1111) << c.zi << " " << c.width;
        EXPECT_EQ(r.regs.DI, 0x2222) << c.zi << " " << c.width;
    }
}

// The edges' stretches between their calls, to the instruction: the frame
// (and the shape's PUSH SI and PUSH DI), each end's depth test (its view
// point's address by MOV, MOV, IMUL, ADD and MOV BX, the depth loaded and
// compared, the jump) and each end's screen address kept where it is used
// unclipped (MOV, two SHLs, ADD); each call's pushes and CALL and the ADD SP
// after it, a clip point's LEAs, and each width's halving (load, CWD, SUB,
// SAR) ahead of its dirty box; the shape halves its one width once for both
// boxes. The tapered edge, which saves no SI or DI, loads each end's pointer
// back into BX after a call before it pushes the end's words. The callees
// stand in.
TYPED_TEST(ModelEdges, EachStretchChargesItsPushesCallsAndHalves) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::geo_segment_at_depth, Rid::geo_project_point, Rid::surf_dirty_add_box,
                           Rid::poly_draw_line,       Rid::geo_clip_line,     Rid::surf_dirty_add_rect,
                           Rid::gfx_draw_line,        Rid::mod_draw_rotated_quad};
    struct Case {
        Rid routine;
        std::vector<uint16_t> args;
        std::vector<uint64_t> stretches;  // entry to the first call, call to call, the last call to the return
        const char* way;
    };
    // Points 0 and 1 in front, 2 behind.
    const Case cases[] = {
        {Rid::draw3d_model_shape, {VIEW, SCREEN, 0, 2, 9, 4}, {31, 6, 11, 6, 11, 7}, "band, second end clipped"},
        {Rid::draw3d_model_shape, {VIEW, SCREEN, 2, 1, 9, 0}, {31, 6, 11, 6, 10, 6}, "line, first end clipped"},
        {Rid::draw3d_tapered_edge, {VIEW, SCREEN, 0, 1, 9, 0, 0}, {36, 11, 13, 5}, "tapered line"},
        {Rid::draw3d_model_part, {VIEW, SCREEN, 0, 2, 9}, {29, 6, 9, 13, 6, 4}, "part clipped and drawn"},
        {Rid::draw3d_model_part, {VIEW, SCREEN, 0, 1, 9}, {34, 13, 6, 4}, "part drawn whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        put(m, {{1, 2, 50}, {30, 40, 60}, {5, 6, 5}});
        std::vector<uint64_t> at;
        for (Rid id : callees)
            m.fake(id).action = [&at, id] {
                at.push_back(cpu_cycles);
                if (id == Rid::geo_clip_line) cpu_regs.AX = 0;
            };
        uint16_t a[7] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> got;
        for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(got, c.stretches);
    }
}

// The tapered edge with a width, the quadrilateral it hands on and the disc:
// each stretch charges at least the pushes of its call's arguments and the
// CALL, and after a call with arguments its ADD SP.
TYPED_TEST(ModelEdges, WideEdgesAndDiscsChargeTheirPushesCallsAndAddSp) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        std::vector<uint16_t> args;
        const char* way;
    };
    const Case cases[] = {
        {Rid::draw3d_tapered_edge, {VIEW, SCREEN, 0, 1, 9, 4, 2}, "a tapered band"},
        {Rid::draw3d_projected_edge, {10, 20, 60, 80, 9, 4, 2}, "the band's corners"},
        {Rid::draw3d_disc, {30, 40, 8, 6}, "a disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        put(m, {{1, 2, 50}, {30, 40, 60}, {5, 6, 5}});
        CallLog log;
        watch(m, log, Rid::surf_dirty_add_box, "nnnn");
        if (c.routine != Rid::draw3d_projected_edge) watch(m, log, Rid::draw3d_projected_edge, "nnnnnnn");
        watch(m, log, Rid::poly_fill_args, "nnnnnnnn");  // the log keeps eight words
        watch(m, log, Rid::poly_fill_circle, "nnnn");
        CallStretches stretches(log);
        uint16_t a[7] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

// Corners of the tapered quadrilateral through the real angle and Q14 code.
TYPED_TEST(ModelEdges, ProjectedEdgeCornersFollowThePerpendicular) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        int16_t x2, y2, w;
        std::vector<int16_t> corners;
    };
    const Case cases[] = {
        // Vertical: 3 to the left and 2 to the right of each end.
        {100, 140, 5, {97, 100, 97, 140, 102, 140, 102, 100}},
        // Horizontal: oy = 8 - 2 = 6, split 3 and 3.
        {140, 100, 8, {100, 103, 140, 103, 140, 97, 100, 97}},
        // Both ends on one point: angle 0, horizontal offsets, whatever AX
        // the caller left.
        {100, 100, 5, {97, 100, 97, 100, 102, 100, 102, 100}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        Fake& fill = m.fake(Rid::poly_fill_args);
        std::vector<int16_t> got;
        fill.action = [&m, &got] {
            for (int i = 0; i < 8; i++) got.push_back(int16_t(m.word(P::dgroup, uint16_t(cpu_regs.SP + 4 + 2 * (2 + i)))));
        };
        cpu_regs.AX = 0x0100;  // a stale angle from the calls before
        ASSERT_TRUE(m.call(Rid::draw3d_projected_edge,
                           {uint16_t(100), uint16_t(100), c.x2, c.y2, uint16_t(4), c.w, c.w})
                        .returned);
        ASSERT_EQ(fill.count(), 1u);
        EXPECT_EQ(fill.arg(0, 0), 4);
        EXPECT_EQ(fill.arg(0, 1), 4);
        EXPECT_EQ(got, c.corners) << c.x2 << "," << c.y2;
    }
}

// Each end's offsets are the products (width, -cos) and (width, sin), the
// width the first argument: a vertical edge has cos 1 and sin 0.
TYPED_TEST(ModelEdges, ProjectedEdgeOffsetsTakeTheWidthFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.fake(Rid::poly_fill_args);
    Fake& mul = m.fake(P::Rid::geo_fixmul);
    ASSERT_TRUE(m.call(Rid::draw3d_projected_edge, {uint16_t(100), uint16_t(100), uint16_t(100), uint16_t(140),
                                                    uint16_t(4), uint16_t(5), uint16_t(7)})
                    .returned);
    ASSERT_EQ(mul.count(), 4u);
    const uint16_t want[4][2] = {{5, 0xC000}, {5, 0}, {7, 0xC000}, {7, 0}};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(mul.arg(i, 0), want[i][0]) << i;
        EXPECT_EQ(mul.arg(i, 1), want[i][1]) << i;
    }
}

TYPED_TEST(ModelFaces, ClipsTheOutlineAndSkipsFacesOfTwoPointsOrFewer) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::vector<Pt> pts;
        int16_t outline;
        size_t points;  // after clipping; 0 when nothing is drawn
        size_t lines;
    };
    const Case cases[] = {
        {{{0, 0, 50}, {10, 0, 50}, {10, 10, 50}, {0, 10, 50}}, 3, 4, 4},
        {{{0, 0, 50}, {10, 0, 50}, {10, 10, 50}, {0, 10, 50}}, 0, 4, 0},
        {{{0, 0, 50}, {10, 0, 5}, {10, 10, 5}}, -1, 3, 0},  // one point and two crossings
        {{{0, 0, 5}, {10, 0, 5}, {10, 10, 5}}, 3, 0, 0},    // all behind
        {{{0, 0, 50}, {10, 0, 50}}, 3, 0, 0},               // two points in front: two kept
        {{{0, 0, 50}, {10, 0, -5}, {10, 10, -5}}, -1, 3, 0}, // depths below 0 are behind
        {{}, 3, 0, 0},                                        // no index
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        put(m, c.pts);
        for (size_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(LIST + 2 * i), uint16_t(i));
        ClipFakes<P> clip(m);
        Fake& fill = m.fake(Rid::poly_fill);
        Fake& line = m.fake(Rid::poly_draw_line);
        Fake& dirty = m.fake(Rid::surf_dirty_add_points);
        ASSERT_TRUE(m.call(Rid::draw3d_face, {VIEW, SCREEN, LIST, uint16_t(c.pts.size()), uint16_t(7), c.outline}).returned);
        EXPECT_EQ(fill.count(), c.points ? 1u : 0u) << c.pts.size();
        EXPECT_EQ(dirty.count(), c.points ? 1u : 0u);
        EXPECT_EQ(line.count(), c.lines);
        if (!c.points) continue;
        EXPECT_EQ(fill.arg(0, 1), c.points);
        // The buffer runs list[0], list[n-1], ..., list[1].
        const uint16_t buf = fill.arg(0, 2);
        EXPECT_EQ(int16_t(m.ds_word(buf)), c.pts[0].x);
        if (c.pts[1].z < 20) {
            // After point 0 come the crossing towards point 2, then towards point 1.
            EXPECT_EQ(int16_t(m.ds_word(uint16_t(buf + 4))), -77);
            EXPECT_EQ(clip.seg.arg(0, 0), VIEW);
            EXPECT_EQ(clip.seg.arg(0, 1), VIEW + 12);
            EXPECT_EQ(clip.seg.arg(1, 1), VIEW + 6);
        } else {
            EXPECT_EQ(int16_t(m.ds_word(uint16_t(buf + 4))), c.pts[3].x);
        }
    }
}

// The outline buffer holds ten points: nine indices fit even with a
// crossing, ten never do, and a nine-point face crossing the near plane
// back and forth would need thirteen.
// A face reads its arguments from the frame where each step loads them:
// the length at its test and again for the counter, the list's pointer for
// the first index and for each pass's, the view points' pointer at each
// depth test, the screen points' at each point appended, the fill colour
// at its push, the outline colour at its test and at each line's push. V,
// S, L, N, F, O the six arguments in their order; the room check is the
// host's and reads nothing.
TYPED_TEST(ModelFaces, ReadTheirArgumentsWhereEachStepLoadsThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.set_ds_word(P::ds::draw3d_near_depth, 20);
    put(m, std::vector<Pt>{{0, 0, 50}, {10, 0, 50}, {10, 10, 50}});
    for (size_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(LIST + 2 * i), uint16_t(i));
    for (Rid r : {Rid::poly_fill, Rid::poly_draw_line, Rid::surf_dirty_add_points}) m.fake(r);
    const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 12;
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::draw3d_face, {VIEW, SCREEN, LIST, uint16_t(3), uint16_t(7), uint16_t(3)}).returned);
        for (const ReadSeen& r : log.all())
            if (r.linear >= args && r.linear < args + 12 && r.linear % 2 == args % 2) got += "VSLNFO"[(r.linear - args) / 2];
    }
    EXPECT_EQ(got, "NLNLVVSLVVSLVVSFOOOO");
}

// A band reads its width from the frame at its halving, its test and its
// push, and its colour at its push (the line's too). C the colour, W the width.
TYPED_TEST(ModelEdges, ABandReadsItsWidthAndColourAtEachUse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t width : {uint16_t(4), uint16_t(0)}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        put(m, std::vector<Pt>{{0, 0, 50}, {10, 0, 50}});
        for (Rid r : {Rid::surf_dirty_add_box, Rid::mod_draw_rotated_quad, Rid::poly_draw_line}) m.fake(r);
        const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 12;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::draw3d_model_shape, {VIEW, SCREEN, uint16_t(0), uint16_t(1), uint16_t(7), width}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == args + 8) got += 'C';
                if (r.linear == args + 10) got += 'W';
            }
        }
        EXPECT_EQ(got, width ? "WWWC" : "WWC") << width;
    }
}

// A tapered edge keeps nothing across its calls: each width is read from
// the frame at its halving, its test (the second only when the first is not
// positive) and its push, the second pushed first, then the colour. A and B
// the widths, C the colour.
TYPED_TEST(ModelEdges, ATaperedEdgeReadsItsWidthsAndColourAtEachUse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        uint16_t w1, w2;
        const char* want;
    } cases[] = {{4, 2, "ABABAC"}, {0, 0, "ABABC"}, {0, 3, "ABABBAC"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        put(m, std::vector<Pt>{{0, 0, 50}, {10, 0, 50}});
        for (Rid r : {Rid::surf_dirty_add_box, Rid::draw3d_projected_edge, Rid::poly_draw_line}) m.fake(r);
        const uint32_t args = uint32_t(P::dgroup) * 16 + RoutineMachine::STACK_TOP - 14;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::draw3d_tapered_edge, {VIEW, SCREEN, uint16_t(0), uint16_t(1), uint16_t(7), c.w1, c.w2})
                            .returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == args + 8) got += 'C';
                if (r.linear == args + 10) got += 'A';
                if (r.linear == args + 12) got += 'B';
            }
        }
        EXPECT_EQ(got, c.want) << c.w1 << "," << c.w2;
    }
}

TYPED_TEST(ModelFaces, AnOutlineThatWouldOutgrowItsTenPointsIsNotDrawn) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        std::vector<int16_t> depths;
        size_t points;  // 0: not drawn
    };
    const Case cases[] = {
        {"nine in front", {50, 50, 50, 50, 50, 50, 50, 50, 50}, 9},
        {"nine, one behind: ten", {50, 50, 50, 50, 5, 50, 50, 50, 50}, 10},
        {"ten in front", {50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 0},
        {"nine in and out", {50, 5, 50, 5, 50, 5, 50, 5, 50}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        std::vector<Pt> pts;
        for (size_t i = 0; i < c.depths.size(); i++) pts.push_back({int16_t(10 * i), int16_t(i), c.depths[i]});
        put(m, pts);
        for (size_t i = 0; i < pts.size(); i++) m.set_ds_word(uint16_t(LIST + 2 * i), uint16_t(i));
        ClipFakes<P> clip(m);
        Fake& fill = m.fake(Rid::poly_fill);
        Fake& dirty = m.fake(Rid::surf_dirty_add_points);
        Fake& line = m.fake(Rid::poly_draw_line);
        ASSERT_TRUE(m.call(Rid::draw3d_face, {VIEW, SCREEN, LIST, uint16_t(pts.size()), uint16_t(7), uint16_t(3)}).returned);
        EXPECT_EQ(fill.count(), c.points ? 1u : 0u);
        EXPECT_EQ(dirty.count(), c.points ? 1u : 0u);
        EXPECT_EQ(line.count(), c.points);
        if (c.points) {
            EXPECT_EQ(fill.arg(0, 1), c.points);
        }
    }
}

// Every stretch of the edges, faces and discs is charged: from the entry to
// the first call, between each two calls (the ADD SP after one and the
// pushes and CALL of the next at least) and from the last call to the
// return, on every way out. The drawing callees are stood in for.
TYPED_TEST(ModelFaces, EveryStretchBetweenItsCallsIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Rid callees[] = {Rid::geo_segment_at_depth, Rid::geo_project_point, Rid::surf_dirty_add_box,
                           Rid::poly_draw_line,       Rid::geo_clip_line,     Rid::surf_dirty_add_rect,
                           Rid::gfx_draw_line,        Rid::mod_draw_rotated_quad, Rid::draw3d_projected_edge,
                           Rid::poly_fill_args,       Rid::surf_dirty_add_points, Rid::poly_fill,
                           Rid::poly_fill_circle};
    struct Case {
        Rid routine;
        std::vector<uint16_t> args;
        uint16_t clip_ax;  // what the line clipper answers
        size_t calls;
        const char* way;
    };
    const uint16_t FRONT = 0, BACK = 2, CROSS = 3;  // point indices: two in front, one behind
    const Case cases[] = {
        {Rid::draw3d_model_part, {VIEW, SCREEN, BACK, BACK, 9}, 0, 0, "part behind"},
        {Rid::draw3d_model_part, {VIEW, SCREEN, FRONT, CROSS, 9}, 1, 3, "part clipped away"},
        {Rid::draw3d_model_part, {VIEW, SCREEN, FRONT, CROSS, 9}, 0, 5, "part drawn"},
        {Rid::draw3d_model_shape, {VIEW, SCREEN, BACK, BACK, 9, 4}, 0, 0, "shape behind"},
        {Rid::draw3d_model_shape, {VIEW, SCREEN, FRONT, 1, 9, 4}, 0, 3, "band"},
        {Rid::draw3d_model_shape, {VIEW, SCREEN, FRONT, 1, 9, 0}, 0, 3, "shape line"},
        {Rid::draw3d_tapered_edge, {VIEW, SCREEN, BACK, BACK, 9, 4, 6}, 0, 0, "tapered behind"},
        {Rid::draw3d_tapered_edge, {VIEW, SCREEN, FRONT, 1, 9, 4, 6}, 0, 3, "tapered"},
        {Rid::draw3d_tapered_edge, {VIEW, SCREEN, FRONT, 1, 9, 0, 0}, 0, 3, "tapered line"},
        {Rid::draw3d_projected_edge, {1, 2, 30, 40, 9, 4, 6}, 0, 1, "projected"},
        {Rid::draw3d_face, {VIEW, SCREEN, LIST, 10, 7, 3}, 0, 0, "too many points"},
        {Rid::draw3d_face, {VIEW, SCREEN, LIST, 2, 7, 3}, 0, 0, "two points"},
        {Rid::draw3d_face, {VIEW, SCREEN, LIST, 3, 7, 3}, 0, 5, "outlined"},
        {Rid::draw3d_face, {VIEW, SCREEN, LIST, 3, 7, 0}, 0, 2, "filled"},
        {Rid::draw3d_disc, {10, 20, 8, 7}, 0, 2, "disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(P::ds::draw3d_near_depth, 20);
        put(m, {{1, 2, 50}, {30, 40, 60}, {5, 6, 5}, {7, 8, 10}});
        for (uint16_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(LIST + 2 * i), i == 2 ? 1 : i);
        std::vector<uint64_t> at;  // the cycles at the entry, at each call and at the return
        for (Rid id : callees)
            if (id != c.routine)
                m.fake(id).action = [&at, &c, id] {
                    at.push_back(cpu_cycles);
                    if (id == Rid::geo_clip_line) cpu_regs.AX = c.clip_ax;
                };
        uint16_t a[7] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        at.push_back(cpu_cycles);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3], a[4], a[5], a[6]}).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), c.calls + 2);
        for (size_t i = 1; i < at.size(); i++) EXPECT_GT(at[i], at[i - 1]) << "the stretch before stop " << i;
    }
}

TYPED_TEST(ModelDiscs, RadiusIsThreeQuartersOfTheSize) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const int16_t sizes[][2] = {{8, 6}, {5, 4}, {1, 1}, {0, 0}, {-4, -3}, {7, 6}, {6, 5}};
    for (const auto& s : sizes) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::draw3d_dirty_object, 2);
        Fake& circle = m.fake(Rid::poly_fill_circle);
        Fake& box = m.fake(Rid::surf_dirty_add_box);
        ASSERT_TRUE(m.call(Rid::draw3d_disc, {uint16_t(30), uint16_t(40), s[0], uint16_t(6)}).returned);
        EXPECT_EQ(int16_t(circle.arg(0, 2)), s[1]) << s[0];
        EXPECT_EQ(circle.arg(0, 3), 6);
        EXPECT_EQ(box.arg(0, 0), 2);
        EXPECT_EQ(int16_t(box.arg(0, 3)), s[1]);
    }
}

// The disc keeps its radius in SI across the fill: the frame and PUSH SI,
// the radius (MOV, MOV, two SARs, SUB), the four pushes and CALL (13);
// ADD SP, the box's four pushes and CALL (6); ADD SP, POP SI, POP BP, RETF.
// The caller's SI lies under BP and comes back.
TYPED_TEST(ModelDiscs, TheRadiusIsKeptAcrossTheFill) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    std::vector<uint64_t> at;
    uint16_t saved = 0;
    constexpr uint16_t entry_sp = RoutineMachine::STACK_TOP - 8 - 4;  // four arguments, RETF's two words
    Fake& fill = m.fake(Rid::poly_fill_circle);
    fill.action = [&] {
        at.push_back(cpu_cycles);
        saved = m.word(cpu_regs.SS, uint16_t(entry_sp - 4));
    };
    Fake& box = m.fake(Rid::surf_dirty_add_box);
    box.action = [&at] { at.push_back(cpu_cycles); };
    cpu_regs.SI = 0x7A7A;
    at.push_back(cpu_cycles);
    const CallResult r = m.call(Rid::draw3d_disc, {uint16_t(30), uint16_t(40), uint16_t(8), uint16_t(6)});
    ASSERT_TRUE(r.returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> got;
    for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(got, (std::vector<uint64_t>{13, 6, 4}));
    EXPECT_EQ(saved, 0x7A7A);
    EXPECT_EQ(fill.calls[0].regs.SI, 6);
    EXPECT_EQ(fill.calls[0].regs.SP, uint16_t(entry_sp - 2 - 2 - 8 - 4));
    EXPECT_EQ(box.calls[0].regs.SI, 6);
    EXPECT_EQ(r.regs.SI, 0x7A7A);
}

TYPED_TEST(FacingSector, LimitsAndSteepCameras) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const int16_t cases[][3] = {
        {0, 128, -1},   {0, 129, 0},    {-1, 0, -1},  {167, 0, -1}, {168, 0, -2}, {383, 0, -2}, {384, 0, 1},
        {639, 0, 1},    {640, 0, 2},    {855, 0, 2},  {856, 0, -1}, {1024, 0, -1}, {-1025, 0, -1}, {-200, 0, 2},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        ASSERT_TRUE(m.call(Rid::draw3d_facing_sector, {c[0], c[1]}).returned);
        EXPECT_EQ(int16_t(cpu_regs.AX), c[2]) << c[0] << " " << c[1];
    }
}

// The pitch is tested first; the heading is read only past that test, by its
// sign test and once more for the limits after the join (after the raise's
// byte). P the pitch, H the heading's word, B its high byte.
TYPED_TEST(FacingSector, ThePitchIsTestedBeforeTheHeadingIsRead) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        int16_t heading, pitch;
        const char* reads;
    } cases[] = {{5, 129, "P"}, {-1, 129, "P"}, {5, 0, "PHH"}, {-1, 0, "PHBH"}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::draw3d_facing_sector, {c.heading, c.pitch}).returned);
            got = read_letters(log.all(), uint32_t(cpu_regs.SS) * 16 + RoutineMachine::STACK_TOP,
                               {{-4, 'H'}, {-3, 'B'}, {-2, 'P'}});
        }
        EXPECT_EQ(got, c.reads) << c.heading << " " << c.pitch;
    }
}

// A negative heading is raised by a full turn in its own argument word; a
// steep camera or a heading from 0 up leaves the word as it came.
TYPED_TEST(FacingSector, ANegativeHeadingIsRaisedInItsArgumentWord) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const int16_t cases[][3] = {{-1, 0, 1023}, {-200, 0, 824}, {-1025, 0, -1}, {-1, 129, -1}, {5, 0, 5}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        ASSERT_TRUE(m.call(Rid::draw3d_facing_sector, {c[0], c[1]}).returned);
        EXPECT_EQ(int16_t(m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 4))), c[2]) << c[0] << " " << c[1];
        EXPECT_EQ(int16_t(m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2))), c[1]);
    }
}

// The raise adds 4 to the argument's high byte alone, as ADD BYTE PTR does:
// the only write the routine makes to the heading is that byte's. The watch
// is armed as the routine is entered, after the call's pushes.
struct HeadingWrites {
    static inline uint32_t high = 0;
    static inline std::vector<std::pair<uint32_t, uint16_t>> seen;
    static inline void (*trace_before)(uint32_t) = nullptr;
    static void arm(uint32_t id) {
        if (cpu_write_watch_addr != high) cpu_set_write_watch(high);
        trace_before(id);
    }
};

TYPED_TEST(FacingSector, TheRaiseWritesTheHighByteAlone) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const int16_t cases[][2] = {{-1, 0}, {-200, 0}, {int16_t(-0x8000), 0}, {-1, 129}, {5, 0}};
    for (const auto& c : cases) {
        GameMachine<P> m;
        const uint16_t at = uint16_t(RoutineMachine::STACK_TOP - 4);
        HeadingWrites::high = RoutineMachine::lin(cpu_regs.SS, uint16_t(at + 1));
        HeadingWrites::seen.clear();
        HeadingWrites::trace_before = cpu_trace_hook, cpu_trace_hook = HeadingWrites::arm;
        cpu_write_watch_hook = [](uint32_t a, uint16_t v) { HeadingWrites::seen.push_back({a, v}); };
        const bool returned = m.call(Rid::draw3d_facing_sector, {c[0], c[1]}).returned;
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr, cpu_trace_hook = HeadingWrites::trace_before;
        ASSERT_TRUE(returned);
        std::vector<std::pair<uint32_t, uint16_t>> want;
        if (c[0] < 0 && c[1] <= 128) want.push_back({HeadingWrites::high, uint8_t((uint16_t(c[0]) >> 8) + 4)});
        EXPECT_EQ(HeadingWrites::seen, want) << c[0] << " " << c[1];
    }
}

// The sector by the path taken: the frame and the pitch's CMP and JLE; on
// a steep camera the result, POP BP and RETF; otherwise the sign test
// (and the raise), the heading's load, a CMP and jump for each limit up
// to the first the heading is below (all four past the last), and the
// same way out.
TYPED_TEST(FacingSector, EachPathChargesItsTests) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const int16_t cases[][3] = {
        {0, 129, 7},   {0, 128, 12},  {167, 0, 12}, {168, 0, 14},  {384, 0, 16},
        {640, 0, 18},  {856, 0, 18},  {-200, 0, 19}, {-1, 0, 19},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::draw3d_facing_sector, {c[0], c[1]}).returned);
        EXPECT_EQ(cpu_cycles - before, uint64_t(c[2])) << c[0] << " " << c[1];
    }
}

// The band's corners, stretch by stretch: the frame, dx, dy and its
// quarter with the arctangent's pushes; the angle kept and pushed for the
// cosine; the cosine negated and kept and the angle pushed for the sine;
// for each end the width's two products, each after the last call's ADD SP
// and its result kept, and the three quarters, halves and rests, each part
// stored in the frame; the corners' words, each made from its end's
// coordinate and its part's word, and their pushes; the way out. The
// callees stand in.
TYPED_TEST(ModelEdges, ProjectedEdgeChargesEachStretch) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    std::vector<uint64_t> at;
    for (Rid id : {Rid::geo_atan2, Rid::geo_cos, Rid::geo_sin, Rid::geo_fixmul, Rid::poly_fill_args})
        m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
    at.push_back(cpu_cycles);
    ASSERT_TRUE(m.call(Rid::draw3d_projected_edge, {uint16_t(10), uint16_t(20), uint16_t(60), uint16_t(80), uint16_t(9),
                                                    uint16_t(4), uint16_t(2)})
                    .returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> got;
    for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(got, (std::vector<uint64_t>{14, 4, 5, 5, 5, 19, 5, 44, 4}));
}

// The products leave only BX and CX, so what the band keeps across them is
// in its frame: at the second product an end's x offset in its x half's
// word, at the second end's products the first end's four parts (x half at
// BP-2, y half, x rest, y rest), the second end's 8 below; the corners are
// made from those words.
TYPED_TEST(ModelEdges, ProjectedEdgeKeepsItsPartsInItsFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.fake(Rid::geo_atan2), m.fake(Rid::geo_cos), m.fake(Rid::geo_sin);
    constexpr int16_t products[4] = {10, 20, -7, 13};  // ox1, oy1, ox2, oy2
    struct Seen {
        uint16_t depth;              // BP - SP at the call, the arguments and the return pushed
        std::array<int16_t, 5> words;  // BP-2, BP-4, BP-6, BP-8, BP-10
    };
    std::vector<Seen> seen;
    m.fake(Rid::geo_fixmul).action = [&m, &seen, &products] {
        Seen s{uint16_t(cpu_regs.BP - cpu_regs.SP), {}};
        for (int i = 0; i < 5; i++) s.words[size_t(i)] = int16_t(m.word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2 - 2 * i)));
        cpu_regs.AX = cpu_regs.DX = uint16_t(products[seen.size() % 4]);
        seen.push_back(s);
    };
    Fake& fill = m.fake(Rid::poly_fill_args);
    std::vector<int16_t> corners;
    fill.action = [&m, &corners] {
        for (int i = 0; i < 8; i++) corners.push_back(int16_t(m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 8 + 2 * i))));
    };
    ASSERT_TRUE(m.call(Rid::draw3d_projected_edge, {uint16_t(100), uint16_t(50), uint16_t(140), uint16_t(90), uint16_t(9),
                                                    uint16_t(4), uint16_t(6)})
                    .returned);
    ASSERT_EQ(seen.size(), 4u);
    for (const Seen& s : seen) EXPECT_EQ(s.depth, 16 + 4 + 4);  // the frame's 16 bytes, two words, the far return
    EXPECT_EQ(seen[1].words[0], 10);                           // ox1 waits in its x half's word
    // oy1 = 20 - 5 = 15: y half 7, y rest 8; ox1 = 10: x half 5, x rest 5.
    for (size_t k : {size_t(2), size_t(3)})
        EXPECT_EQ((std::array<int16_t, 4>{seen[k].words[0], seen[k].words[1], seen[k].words[2], seen[k].words[3]}),
                  (std::array<int16_t, 4>{5, 7, 5, 8}))
            << k;
    EXPECT_EQ(seen[3].words[4], -7);  // ox2 in the second end's x half
    // ox2 = -7: x half -4, rest -3; oy2 = 13 - 3 = 10: y half 5, rest 5.
    EXPECT_EQ(corners, (std::vector<int16_t>{105, 57, 136, 95, 143, 85, 95, 42}));
}

// The band loads its ends' coordinates where each is used: x2 then x1 for
// dx, y2 then y1 for dy, and at each corner word the end's coordinate
// before its part's word, the last vertex first. Letters: x y X Y the four
// coordinate words, 1 to 8 the frame words BP-2 to BP-16.
TYPED_TEST(ModelEdges, ProjectedEdgeLoadsEachCoordinateAtItsUse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 7 - 4 - 2);
    GameMachine<P> m;
    for (Rid id : {Rid::geo_atan2, Rid::geo_cos, Rid::geo_sin, Rid::geo_fixmul, Rid::poly_fill_args}) m.fake(id);
    std::vector<std::pair<int, char>> names = {{6, 'x'}, {8, 'y'}, {10, 'X'}, {12, 'Y'}};
    for (int k = 1; k <= 8; k++) names.push_back({-2 * k, char('0' + k)});
    std::string letters;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::draw3d_projected_edge, {uint16_t(10), uint16_t(20), uint16_t(60), uint16_t(80),
                                                        uint16_t(9), uint16_t(4), uint16_t(2)})
                        .returned);
        for (const ReadSeen& r : log.all())
            for (const auto& [d, k] : names)
                if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(BP + d))) letters += k;
    }
    EXPECT_EQ(letters, "XxYy" "1" "5" "y4x3" "Y8X7" "Y6X5" "y2x1");
}

// A face crossing the near plane twice: each clip point is projected into
// the buffer's next entry, whose address is made from the count (MOV, two
// SHLs, LEA of the buffer, ADD) and pushed with M's LEA and PUSH after the
// crossing's ADD SP, then the CALL: 10 from the crossing to the projection.
TYPED_TEST(ModelFaces, AClipPointsEntryIsMadeFromTheCount) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.set_ds_word(P::ds::draw3d_near_depth, 20);
    put(m, {{1, 2, 50}, {30, 40, 5}, {7, 9, 60}});
    for (uint16_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(LIST + 2 * i), i);
    std::vector<uint64_t> at;
    for (Rid id : {Rid::surf_dirty_add_points, Rid::poly_fill, Rid::geo_segment_at_depth, Rid::geo_project_point})
        m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
    at.push_back(cpu_cycles);
    ASSERT_TRUE(m.call(Rid::draw3d_face, {VIEW, SCREEN, LIST, uint16_t(3), uint16_t(9), uint16_t(0)}).returned);
    at.push_back(cpu_cycles);
    ASSERT_EQ(at.size(), 8u);  // two crossings, two projections, the dirty points and the fill
    EXPECT_EQ(at[2] - at[1], 10u);
    EXPECT_EQ(at[4] - at[3], 10u);
}

// A face of four points in front, filled and outlined, stretch by stretch:
// the frame, the count's store, the length's test and the first index; the
// loop's start and its first test; each pass's two indices, both depth
// tests (as an edge's), the screen point appended (its address, the
// buffer's entry, two words and the count's INC) and the counter's step;
// the count's test; the dirty points' and the fill's pushes; each outline line's two buffer
// entries (MOV, two SHLs each) and pushes, and the loop's DEC and JNZ; the
// way out. The loops poll where they jump back: the points' loop, entered
// by a JMP to its test at the foot, before every pass (its JGE jumps back
// into each), the outline's after each pass but the last. The callees
// stand in.
TYPED_TEST(ModelFaces, EachStretchChargesItsSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    m.set_ds_word(P::ds::draw3d_near_depth, 20);
    put(m, {{1, 2, 50}, {30, 40, 60}, {5, 6, 55}, {7, 9, 70}});
    for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(LIST + 2 * i), i);
    std::vector<uint64_t> at;
    for (Rid id : {Rid::surf_dirty_add_points, Rid::poly_fill, Rid::poly_draw_line, Rid::geo_segment_at_depth,
                   Rid::geo_project_point})
        m.fake(id).action = [&at] { at.push_back(cpu_cycles); };
    PollTrail trail(m.traces);
    at.push_back(cpu_cycles);
    ASSERT_TRUE(m.call(Rid::draw3d_face, {VIEW, SCREEN, LIST, uint16_t(4), uint16_t(9), uint16_t(3)}).returned);
    at.push_back(cpu_cycles);
    std::vector<uint64_t> got;
    for (size_t i = 1; i < at.size(); i++) got.push_back(at[i] - at[i - 1]);
    EXPECT_EQ(got, (std::vector<uint64_t>{9 + 6 + 4 * (23 + 13 + 3) + 3 + 5, 6, 3 + 12, 1 + 12, 1 + 2 + 12, 1 + 2 + 12,
                                          1 + 2 + 3}));
    EXPECT_EQ(trail.polls.size(), 4u + 2u);
}

}  // namespace
