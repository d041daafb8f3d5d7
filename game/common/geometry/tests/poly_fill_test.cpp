// The polygon fills against per-pixel references: rectangles in and across
// a window, a polygon and its mirror image, a general, a concave and a
// patterned polygon against pictures computed here, and the hook calls of
// one-vertex, flat and rejected outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/tests/poly_reference.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "machine/cpu.h"
#include "machine/links.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

// Its pixels are read through the MCGA/VGA renderer's surface.
JABWELL_PROGRAMS(PolyFill, Vga);

using namespace gfx_test;

constexpr uint16_t VERTICES = 0x9000;  // the test's own place
constexpr uint8_t COLOUR = 0x2C;

using V = poly_reference::V;

template <class P>
void ready(GameMachine<P>& m, Clip c) {
    select(m, SCREEN, c);
    m.poke_word(GameMachine<P>::far_to(P::Rid::poly_fill).seg, P::cs::geo_slope_limit, 0);
    // the hooks' segment words, from the program's data
    m.set_ds_word(P::ds::poly_draw_hook + 2, GameMachine<P>::far_to(P::Rid::gfx_fill_spans).seg);
    m.set_ds_word(P::ds::poly_line_hook + 2, GameMachine<P>::far_to(P::Rid::poly_draw_line).seg);
}

template <class P>
void put_vertices(GameMachine<P>& m, const std::vector<V>& vs) {
    for (size_t i = 0; i < vs.size(); i++) {
        m.set_ds_word(uint16_t(VERTICES + 4 * i), uint16_t(vs[i].x));
        m.set_ds_word(uint16_t(VERTICES + 4 * i + 2), uint16_t(vs[i].y));
    }
}

template <class P>
CallResult fill(GameMachine<P>& m, typename P::Rid id, const std::vector<V>& vs, uint16_t colour = 0x112C) {
    put_vertices(m, vs);
    return m.call(id, {colour, int16_t(vs.size()), VERTICES});
}

void fill_rect(Picture& p, int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) p.at(x, y) = c;
}

// What the fills draw of the rectangle (x0, y0)-(x1, y1) given corner by
// corner: nothing when wholly outside or when its leftmost column is the
// window's last; a line when flat; nothing when one row is in the window.
void reference_rect(Picture& p, Clip w, int x0, int y0, int x1, int y1) {
    if (x1 < w.x0 || x0 >= w.x1 - 1 || y1 < w.y0 || y0 >= w.y1) return;
    const int left = std::max<int>(x0, w.x0), right = std::min<int>(x1, w.x1 - 1);
    const int top = std::max<int>(y0, w.y0), bottom = std::min<int>(y1, w.y1 - 1);
    if (x0 != x1 && y0 != y1 && bottom - top <= 0) return;
    fill_rect(p, left, top, right, bottom, COLOUR);
}

TYPED_TEST(PolyFill, RectanglesInAndAcrossTheWindow) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    std::mt19937 rng(7);
    const Clip windows[] = {{0, 320, 0, 200}, {30, 290, 20, 180}};
    const Rid entries[] = {Rid::poly_fill, Rid::poly_fill_mode1};
    for (int n = 0; n < 160; n++) {
        const Clip w = windows[n % 2];
        int x0 = int(rng() % 400) - 40, x1 = int(rng() % 400) - 40, y0 = int(rng() % 260) - 30,
            y1 = int(rng() % 260) - 30;
        if (n % 2 == 0) {  // inside the screen for the whole-screen window
            x0 = std::clamp(x0, 0, 319), x1 = std::clamp(x1, 0, 319);
            y0 = std::clamp(y0, 0, 199), y1 = std::clamp(y1, 0, 199);
        }
        if (n % 16 == 5) y1 = y0;  // flat
        if (n % 16 == 9) x1 = x0;  // vertical
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        GameMachine<P> m;
        ready(m, w);
        Picture want = snapshot(m, SCREEN);
        reference_rect(want, w, x0, y0, x1, y1);
        const std::vector<V> vs = {{int16_t(x0), int16_t(y0)}, {int16_t(x1), int16_t(y0)},
                                   {int16_t(x1), int16_t(y1)}, {int16_t(x0), int16_t(y1)}};
        ASSERT_TRUE(fill(m, entries[(n / 2) % 2], vs).returned);
        ASSERT_EQ(first_difference(snapshot(m, SCREEN), want), -1)
            << "rectangle " << n << ": (" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
    }
}

TYPED_TEST(PolyFill, WindowEdgeCases) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Clip w{30, 290, 20, 180};
    struct Case {
        std::vector<V> vs;
        bool draws;
    };
    const Case cases[] = {
        {{{289, 50}, {300, 60}, {295, 90}}, false},  // leftmost vertex on the last usable column
        {{{280, 50}, {288, 60}, {284, 90}}, true},
        {{{10, 50}, {30, 60}, {20, 90}}, true},      // rightmost vertex on line clip x min
        {{{40, 0}, {60, 0}, {50, 20}}, false},       // largest y on clip y min
        {{{40, 179}, {60, 179}, {50, 220}}, false},  // smallest y on clip y max - 1
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m, w);
        Picture before = snapshot(m, SCREEN);
        ASSERT_TRUE(fill(m, Rid::poly_fill, c.vs).returned);
        EXPECT_EQ(first_difference(snapshot(m, SCREEN), before) != -1, c.draws) << c.vs[0].x << "," << c.vs[0].y;
    }
}

TYPED_TEST(PolyFill, OneVertexAndFlatOutlinesGoToTheLineHook) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        std::vector<V> vs;
        std::vector<uint16_t> line;
    };
    const Case cases[] = {
        {{{400, -7}}, {400, uint16_t(-7), 400, uint16_t(-7), 0x112C}},
        {{{50, 40}, {10, 40}, {30, 40}}, {10, 40, 50, 40, 0x112C}},
        {{{25, 90}, {25, 10}, {25, 60}}, {25, 10, 25, 90, 0x112C}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ready(m, Clip{0, 320, 0, 200});
        Fake& line = m.fake(Rid::poly_draw_line);
        Fake& spans = m.fake(Rid::gfx_fill_spans);
        ASSERT_TRUE(fill(m, Rid::poly_fill, c.vs).returned);
        ASSERT_EQ(line.count(), 1u);
        for (int i = 0; i < 5; i++) EXPECT_EQ(line.arg(0, i), c.line[size_t(i)]) << i;
        EXPECT_EQ(spans.count(), 0u);
        EXPECT_EQ(m.ds_word(P::ds::poly_draw_hook), GameMachine<P>::far_to(Rid::gfx_fill_spans).off);
        EXPECT_EQ(m.ds_word(P::ds::poly_line_hook), GameMachine<P>::far_to(Rid::poly_draw_line).off);
    }
}

TYPED_TEST(PolyFill, SquareMakesOneSpanCall) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    ready(m, Clip{0, 320, 0, 200});
    Fake& spans = m.fake(Rid::gfx_fill_spans);
    CallResult r = fill(m, Rid::poly_fill, {{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(spans.count(), 1u);
    EXPECT_EQ(spans.arg(0, 2), 10);
    EXPECT_EQ(spans.arg(0, 3), 11);
    EXPECT_EQ(spans.arg(0, 4), 0x112C);
    EXPECT_EQ(spans.arg(0, 1) - spans.arg(0, 0), 960);
}

// A routine run as it is, its call logged "name()" on the way in; its own
// charges and polls kept out of its caller's stretches.
template <class P, int K>
struct Through {
    static inline RoutineFn real = nullptr;
    static inline CallLog* log = nullptr;
    static inline std::string name;
    static void run() {
        log->lines.push_back(name + "()");
        const auto hook = cpu_insn_hook;
        const auto due = cpu_links.sb_irq_due;
        const uint64_t cycles = cpu_cycles;
        cpu_insn_hook = nullptr, cpu_links.sb_irq_due = nullptr;
        real();
        cpu_insn_hook = hook, cpu_links.sb_irq_due = due, cpu_cycles = cycles;
    }
};
template <class P, int K>
void through(GameMachine<P>& m, CallLog& log, typename P::Rid id) {
    Through<P, K>::real = P::fn[size_t(id)], Through<P, K>::log = &log, Through<P, K>::name = P::addr[size_t(id)].name;
    m.install(id, Through<P, K>::run);
}

// Between an edge's clipper (whose five words stay pushed while the edge
// runs) and its writer: the record's address into SI, DI kept, the CALL;
// every other stretch between the fill's calls charged too.
TYPED_TEST(PolyFill, EachEdgesWriterCallIsCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid id : {Rid::poly_fill, Rid::poly_fill_mode1}) {
        GameMachine<P> m;
        ready(m, Clip{0, 320, 0, 200});
        CallLog log;
        through<P, 0>(m, log, Rid::geo_clip_line);
        through<P, 1>(m, log, Rid::geo_clip_edge);
        through<P, 2>(m, log, Rid::poly_span_edge_forward);
        through<P, 3>(m, log, Rid::poly_span_edge_forward_mode1);
        through<P, 4>(m, log, Rid::poly_span_edge_backward);
        watch(m, log, Rid::gfx_fill_spans, "wwnnw");
        CallStretches stretches(log);
        ASSERT_TRUE(fill(m, id, {{10, 10}, {20, 12}, {16, 30}}).returned);
        ASSERT_GE(log.lines.size(), 7u) << P::addr[size_t(id)].name;
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << P::addr[size_t(id)].name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << P::addr[size_t(id)].name;
    }
}

// The picture of a fill of the outline: the reference rows in the colour,
// or under the pattern's ones.
template <class P>
Picture reference_polygon(const GameMachine<P>& m, const std::vector<V>& vs, bool pattern, uint16_t masks) {
    Picture p = snapshot(m, SCREEN);
    for (auto [y, lr] : poly_reference::rows(vs)) {
        const uint8_t mask = uint8_t(y % 2 == 0 ? masks >> 8 : masks);
        for (int x = lr.first; x <= lr.second; x++)
            if (!pattern || (mask >> (7 - x % 8)) & 1) p.at(x, y) = COLOUR;
    }
    return p;
}

using poly_reference::CONCAVE;
using poly_reference::GENERAL;

TYPED_TEST(PolyFill, GeneralAndConcavePolygonsMatchTheirPictures) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (Rid id : {Rid::poly_fill_mode1, Rid::poly_fill}) {
        for (const auto* vs : {&GENERAL, &CONCAVE}) {
            GameMachine<P> m;
            ready(m, Clip{0, 320, 0, 200});
            paint_ground(m, SCREEN);
            Picture want = reference_polygon(m, *vs, false, 0);
            ASSERT_TRUE(fill(m, id, *vs).returned);
            Picture got = snapshot(m, SCREEN);
            EXPECT_EQ(first_difference(got, want), -1) << (vs == &GENERAL ? "general" : "concave");
            if (id == Rid::poly_fill_mode1) save_png(got, vs == &GENERAL ? "poly_fill_general" : "poly_fill_concave");
        }
    }
}

TYPED_TEST(PolyFill, PatternPolygonMatchesItsPicture) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t pattern = 0xA5C3;  // even rows A5h, odd rows C3h
    for (int run = 0; run < 2; run++) {
        GameMachine<P> m;
        ready(m, Clip{0, 320, 0, 200});
        paint_ground(m, SCREEN);
        Picture want = reference_polygon(m, GENERAL, true, pattern);
        put_vertices(m, GENERAL);
        CallResult r = m.call(Rid::poly_fill_pattern, {pattern, 0x112C, int16_t(GENERAL.size()), VERTICES});
        ASSERT_TRUE(r.returned);
        if (run == 1) {  // a second call with the word as the first left it draws the same
            uint16_t left = m.ds_word(P::ds::poly_pattern);
            EXPECT_TRUE(left == pattern || left == uint16_t((pattern << 8) | (pattern >> 8)));
        }
        Picture got = snapshot(m, SCREEN);
        EXPECT_EQ(first_difference(got, want), -1);
        EXPECT_EQ(m.ds_word(P::ds::poly_draw_hook), GameMachine<P>::far_to(Rid::gfx_fill_spans_pattern).off);
        if (run == 0) save_png(got, "poly_fill_pattern");
    }
}

// The screen after one fill of the outline on a fresh machine.
template <class P>
Picture filled(const std::vector<V>& vs) {
    GameMachine<P> m;
    ready(m, Clip{0, 320, 0, 200});
    EXPECT_TRUE(fill(m, P::Rid::poly_fill, vs).returned);
    return snapshot(m, SCREEN);
}

TYPED_TEST(PolyFill, StackedVerticesDrawAsThePointedOnes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Picture want = filled<P>(GENERAL);
    GameMachine<P> b;
    ready(b, Clip{0, 320, 0, 200});
    ASSERT_TRUE(b.call(Rid::poly_fill_args,
                       {0x112C, 6, 101, 20, 230, 47, 262, 120, 181, 171, 64, 142, 40, 65})
                    .returned);
    EXPECT_EQ(first_difference(snapshot(b, SCREEN), want), -1);
}

TYPED_TEST(PolyFill, MirrorImageFillsTheMirroredPixels) {
    using P = TypeParam;
    std::vector<V> mirrored;
    for (V v : GENERAL) mirrored.push_back({int16_t(319 - v.x), v.y});
    Picture pa = filled<P>(GENERAL), pb = filled<P>(mirrored);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) ASSERT_EQ(pa.at(x, y), pb.at(319 - x, y)) << x << "," << y;
}

TYPED_TEST(PolyFill, RecordListFillsAsTheVertexList) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    // The records of GENERAL's edges, set up by the clipper, filled from the list.
    const Picture want = filled<P>(GENERAL);
    GameMachine<P> m;
    ready(m, Clip{0, 320, 0, 200});
    const size_t n = GENERAL.size();
    for (size_t i = 0; i < n; i++) {  // the records at 9400h: the test's own place
        V a = GENERAL[i], b = GENERAL[(i + 1) % n];
        ASSERT_TRUE(m.call(Rid::geo_clip_line, {a.x, a.y, b.x, b.y, int(0x9400 + 32 * i)}).returned);
    }
    ASSERT_TRUE(m.call(Rid::poly_fill_line_records,
                       {0x112C, int16_t(n), 0x9400, 0x9420, 0x9440, 0x9460, 0x9480, 0x94A0})
                    .returned);
    EXPECT_EQ(m.ds_word(P::ds::poly_line_hook), GameMachine<P>::far_to(Rid::gfx_draw_line).off);
    EXPECT_EQ(first_difference(snapshot(m, SCREEN), want), -1);
}

}  // namespace
