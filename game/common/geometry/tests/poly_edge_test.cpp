// The polygon edge walkers on their own, in a fill's frame: the cut-off rows
// as markers or window bounds, the rows of vertical and shallow edges, and
// the backward walker's two ways of merging.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(PolyEdge, Vga, Ega, Cga, Tandy);

constexpr uint16_t BP = 0xE000, TABLE1 = BP - 1944, TABLE2 = TABLE1 + 960, REC = 0x9000;  // the test's own place
constexpr int XMIN = 20, XMAX = 300;

struct Edge {
    int16_t start_x, start_y, end_y, count;
    uint8_t direction;
    uint16_t slope;
    int16_t cut_lb, cut_la, cut_rb, cut_ra;
};

template <class P>
struct Walk {
    GameMachine<P> m;
    explicit Walk(uint8_t mode, uint8_t clip_flag) {
        // The walkers read the current context's line clip x range alone.
        const uint16_t cs = m.far_to(P::Rid::poly_span_edge_backward).seg;
        m.poke_word(cs, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_min), XMIN);
        m.poke_word(cs, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_max), XMAX);
        m.poke_word(P::dgroup, BP - 24, TABLE1);
        m.poke(P::dgroup, BP - 10, {mode});
        m.poke(P::dgroup, BP - 12, {clip_flag});
        for (int y = 0; y < 480; y++) set(y, 1000, -1000);
    }
    void set(int y, int16_t a, int16_t b) {
        m.poke_word(P::dgroup, uint16_t(TABLE1 + 2 * y), uint16_t(a));
        m.poke_word(P::dgroup, uint16_t(TABLE2 + 2 * y), uint16_t(b));
    }
    int16_t t1(int y) const { return int16_t(m.word(P::dgroup, uint16_t(TABLE1 + 2 * y))); }
    int16_t t2(int y) const { return int16_t(m.word(P::dgroup, uint16_t(TABLE2 + 2 * y))); }
    uint64_t cycles = 0;  // the last run's
    void run(typename P::Rid id, const Edge& e, uint16_t frac_x = 0, uint16_t frac_y = 0) {
        const uint16_t w[14] = {frac_x, uint16_t(e.start_x), frac_y, uint16_t(e.start_y), 0, uint16_t(e.end_y), e.slope,
                                uint16_t(e.count), 7, uint16_t(e.direction), uint16_t(e.cut_lb), uint16_t(e.cut_la),
                                uint16_t(e.cut_rb), uint16_t(e.cut_ra)};
        for (int i = 0; i < 14; i++) m.set_ds_word(uint16_t(REC + 2 * i), w[i]);
        cpu_regs.BP = BP;
        cpu_regs.SI = REC;
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(id);
        cycles = cpu_cycles - before;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.SI, REC);
        EXPECT_EQ(r.regs.BP, BP);
    }
};

TYPED_TEST(PolyEdge, RowsBesideTheWindowBecomeMarkersOrBounds) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    // A vertical edge from row 10 to row 30 wholly left of the window, as the clipper leaves it.
    const Edge left{-5, 10, 9, 0, 255, 0, 0, 21, 0, 0};
    Walk<P> f(0, 1);
    f.run(Rid::poly_span_edge_forward, left);
    for (int y = 0; y < 40; y++) {
        const bool cut = y >= 10 && y <= 30;
        EXPECT_EQ(f.t1(y), cut ? XMIN : 1000) << y;
        EXPECT_EQ(f.t2(y), cut ? XMIN - 1 : -1000) << y;
    }
    Walk<P> b(0, 1);
    b.run(Rid::poly_span_edge_backward, left);
    for (int y = 0; y < 40; y++) {
        EXPECT_EQ(b.t1(y), y >= 10 && y <= 30 ? XMIN : 1000) << y;
        EXPECT_EQ(b.t2(y), -1000) << y;
    }
    // Without the clip flag the backward walker leaves them; cut rows to the
    // right and before the start go to the other table and the other rows.
    Walk<P> quiet(0, 0);
    quiet.run(Rid::poly_span_edge_backward, left);
    EXPECT_EQ(quiet.t1(20), 1000);
    Walk<P> right(0, 1);
    right.run(Rid::poly_span_edge_forward, Edge{40, 10, 12, 3, 2, 0, 0, 0, 4, 2});
    EXPECT_EQ(right.t1(5), 1000);
    for (int y : {6, 7, 8, 9, 13, 14}) EXPECT_EQ(right.t1(y), XMAX) << y;
    for (int y : {6, 7, 8, 9, 13, 14}) EXPECT_EQ(right.t2(y), XMAX - 1) << y;
    EXPECT_EQ(right.t1(15), 1000);
}

// The mode-1 entry takes the count first and nothing more when it is 0 or
// less; then table 1, the start row and the direction, and only the fields
// its direction's case walks by; never the cut counters. A steep edge's
// rows and a shallow edge's pixels each take the slope from the record at
// their step.
TYPED_TEST(PolyEdge, ForwardModeOneTakesTheCountFirstAndOnlyTheFieldsItsCaseWalksBy) {
    using P = TypeParam;
    constexpr uint16_t FRAC_X = 0, START_X = 2, FRAC_Y = 4, START_Y = 6, SLOPE = 12, COUNT = 14, DIRECTION = 18;
    constexpr uint16_t TABLE_WORD = 0xFFFF;  // [BP-24]'s mark
    const struct {
        uint8_t direction;
        int16_t count;
        std::vector<uint16_t> want;
    } cases[] = {
        {2, 0, {COUNT}},
        {6, -1, {COUNT}},
        {0, 1, {COUNT, TABLE_WORD, START_Y, DIRECTION}},
        {2, 3, {COUNT, TABLE_WORD, START_Y, DIRECTION, START_X}},
        {4, 2, {COUNT, TABLE_WORD, START_Y, DIRECTION, START_X}},
        {5, 2, {COUNT, TABLE_WORD, START_Y, DIRECTION, START_X, FRAC_X, SLOPE, SLOPE}},
        {6, 3, {COUNT, TABLE_WORD, START_Y, DIRECTION, START_X, FRAC_X, SLOPE, SLOPE, SLOPE}},
        {8, 2, {COUNT, TABLE_WORD, START_Y, DIRECTION, START_X, FRAC_Y, SLOPE, SLOPE}},
        {7, 3, {COUNT, TABLE_WORD, START_Y, DIRECTION, START_X, FRAC_Y, SLOPE, SLOPE, SLOPE}},
    };
    for (const auto& c : cases) {
        Walk<P> w(0, 0);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        std::vector<uint16_t> got;
        {
            ReadLog log;
            w.run(P::Rid::poly_span_edge_forward_mode1, Edge{40, 5, 10, c.count, c.direction, 0x4000, 3, 3, 3, 3});
            for (const ReadSeen& r : log.all()) {
                if (r.linear >= ds + REC && r.linear < ds + REC + 28) got.push_back(uint16_t(r.linear - ds - REC));
                if (r.linear == ds + BP - 24) got.push_back(TABLE_WORD);
            }
        }
        EXPECT_EQ(got, c.want) << "direction " << int(c.direction) << ", count " << c.count;
    }
}

// Each cut-off run takes its counter and, only when it is above 0, the rows'
// address (start row, its fraction and the table before the edge; end row
// and the table after it), then the window's column; the forward entry then
// runs on into the count. The backward walker takes the count, the table,
// the start row, the mode byte and the direction, and the clip flag only on
// the ways that reach the cut-off runs.
TYPED_TEST(PolyEdge, EntriesTakeEachCutRunsFieldsOnlyWhenItsCounterIsAboveZero) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t FRAC_X = 0, START_X = 2, FRAC_Y = 4, START_Y = 6, END_Y = 10, SLOPE = 12, COUNT = 14, DIRECTION = 18;
    constexpr uint16_t LB = 20, LA = 22, RB = 24, RA = 26;
    constexpr uint16_t TABLE = 0xFFFF, MODE = 0xFFF6, CLIP = 0xFFF4, X_MIN = 0xFF00, X_MAX = 0xFF01;  // marks
    const struct {
        const char* name;
        Rid id;
        uint8_t mode, clip_flag;
        Edge e;
        std::vector<uint16_t> want;
    } cases[] = {
        {"forward, no cuts", Rid::poly_span_edge_forward, 0, 0, Edge{40, 10, 12, 0, 2, 0, 0, 0, 0, 0},
         {LB, RB, LA, RA, COUNT}},
        {"forward, left before and right after", Rid::poly_span_edge_forward, 0, 0,
         Edge{40, 10, 12, 0, 2, 0, 3, 0, 0, 2},
         {LB, START_Y, FRAC_Y, TABLE, X_MIN, RB, LA, RA, END_Y, TABLE, X_MAX, COUNT}},
        {"forward, right before and left after", Rid::poly_span_edge_forward, 0, 0,
         Edge{40, 10, 12, 0, 2, 0, 0, 1, 2, 0},
         {LB, RB, START_Y, FRAC_Y, TABLE, X_MAX, LA, END_Y, TABLE, X_MIN, RA, COUNT}},
        {"backward, count 0", Rid::poly_span_edge_backward, 1, 0, Edge{40, 10, 12, 0, 2, 0, 3, 0, 0, 0},
         {COUNT, CLIP}},
        {"backward, a point", Rid::poly_span_edge_backward, 1, 1, Edge{40, 10, 10, 2, 0, 0, 3, 0, 0, 0},
         {COUNT, TABLE, START_Y, MODE, DIRECTION}},
        {"backward, vertical, cut", Rid::poly_span_edge_backward, 0, 1, Edge{40, 10, 11, 2, 2, 0, 2, 0, 0, 1},
         {COUNT, TABLE, START_Y, MODE, DIRECTION, START_X, CLIP, LB, START_Y, FRAC_Y, TABLE, X_MIN, RB, LA, RA,
          END_Y, TABLE, X_MAX}},
        // The slope at each steep row and each shallow pixel, on both ways of merging.
        {"backward, steep, widening", Rid::poly_span_edge_backward, 1, 0, Edge{40, 10, 11, 2, 6, 0x4000, 0, 0, 0, 0},
         {COUNT, TABLE, START_Y, MODE, DIRECTION, START_X, FRAC_X, SLOPE, SLOPE, CLIP}},
        {"backward, steep, side fill", Rid::poly_span_edge_backward, 0, 0, Edge{40, 10, 11, 2, 5, 0x4000, 0, 0, 0, 0},
         {COUNT, TABLE, START_Y, MODE, DIRECTION, START_X, FRAC_X, SLOPE, SLOPE, CLIP}},
        {"backward, shallow, widening", Rid::poly_span_edge_backward, 1, 0, Edge{40, 10, 11, 3, 8, 0x8000, 0, 0, 0, 0},
         {COUNT, TABLE, START_Y, MODE, DIRECTION, START_X, FRAC_Y, SLOPE, SLOPE, SLOPE, CLIP}},
        {"backward, shallow, side fill", Rid::poly_span_edge_backward, 0, 0, Edge{40, 10, 11, 3, 7, 0x8000, 0, 0, 0, 0},
         {COUNT, TABLE, START_Y, MODE, DIRECTION, START_X, FRAC_Y, SLOPE, SLOPE, SLOPE, CLIP}},
    };
    for (const auto& c : cases) {
        Walk<P> w(c.mode, c.clip_flag);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        const uint32_t cells = uint32_t(w.m.far_to(Rid::poly_span_edge_backward).seg) * 16 + P::cs::ctx_current;
        std::vector<uint16_t> got;
        {
            ReadLog log;
            w.run(c.id, c.e);
            for (const ReadSeen& r : log.all()) {
                if (r.linear >= ds + REC && r.linear < ds + REC + 28) got.push_back(uint16_t(r.linear - ds - REC));
                if (r.linear == ds + BP - 24) got.push_back(TABLE);
                if (r.linear == ds + BP - 10) got.push_back(MODE);
                if (r.linear == ds + BP - 12) got.push_back(CLIP);
                if (r.linear == cells + draw_ctx::line_clip_x_min) got.push_back(X_MIN);
                if (r.linear == cells + draw_ctx::line_clip_x_max) got.push_back(X_MAX);
            }
        }
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TYPED_TEST(PolyEdge, ForwardRowsOfVerticalAndShallowEdges) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    Walk<P> v(0, 0);
    v.run(Rid::poly_span_edge_forward_mode1, Edge{40, 5, 10, 6, 2, 0, 0, 0, 0, 0});
    for (int y = 4; y <= 11; y++) {
        EXPECT_EQ(v.t1(y), y >= 5 && y <= 10 ? 40 : 1000) << y;
        EXPECT_EQ(v.t2(y), y >= 5 && y <= 10 ? 40 : -1000) << y;
    }
    // (0, 0) to (9, 2): rows 0, 1 and 2 get (0, 2), (3, 6) and (7, 9).
    Walk<P> s(0, 0);
    s.run(Rid::poly_span_edge_forward_mode1, Edge{0, 0, 2, 10, 8, 14564, 0, 0, 0, 0});
    EXPECT_EQ(s.t1(0), 0);
    EXPECT_EQ(s.t2(0), 2);
    EXPECT_EQ(s.t1(1), 3);
    EXPECT_EQ(s.t2(1), 6);
    EXPECT_EQ(s.t1(2), 7);
    EXPECT_EQ(s.t2(2), 9);
    EXPECT_EQ(s.t1(3), 1000);
    // The same edge from right to left: each row's leftmost and rightmost x.
    Walk<P> l(0, 0);
    l.run(Rid::poly_span_edge_forward_mode1, Edge{9, 0, 2, 10, 7, 14564, 0, 0, 0, 0});
    EXPECT_EQ(l.t1(0), 7);
    EXPECT_EQ(l.t2(0), 9);
    EXPECT_EQ(l.t1(2), 0);
    EXPECT_EQ(l.t2(2), 2);
    // Horizontal edges and points add no rows.
    for (uint8_t d : {0, 1, 9}) {
        Walk<P> h(0, 0);
        h.run(Rid::poly_span_edge_forward_mode1, Edge{40, 5, 5, 6, d, 0, 0, 0, 0, 0});
        EXPECT_EQ(h.t1(5), 1000);
    }
}

// A shallow edge's row takes the entry of its first pixel when the walk
// reaches that pixel and the other when the row ends: x falling writes the
// right table first, x rising the left, in the forward trace and in the
// backward widening alike (the value in the other table when the row's
// left entry is written tells which came first).
TYPED_TEST(PolyEdge, ShallowRowsWriteTheirFirstPixelsEntryFirst) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        typename P::Rid entry;
        uint8_t mode, direction;
        int16_t start_x;
        int16_t right_before;  // the row's right entry when its left one is written
    };
    const Case cases[] = {
        {"forward, x falling", Rid::poly_span_edge_forward_mode1, 0, 7, 9, 9},
        {"forward, x rising", Rid::poly_span_edge_forward_mode1, 0, 8, 0, -1000},
        {"backward widening, x falling", Rid::poly_span_edge_backward, 1, 7, 9, 9},
        {"backward widening, x rising", Rid::poly_span_edge_backward, 1, 8, 0, -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Walk<P> w(c.mode, 0);
        // (0, 0) to (9, 2), from either end: row 0 holds three pixels.
        const auto seen = words_seen_at_writes(RoutineMachine::lin(P::dgroup, TABLE1), RoutineMachine::lin(P::dgroup, TABLE2),
                                               [&] { w.run(c.entry, Edge{c.start_x, 0, 2, 10, c.direction, 14564, 0, 0, 0, 0}); });
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(int16_t(seen[0]), c.right_before);
        EXPECT_EQ(w.t1(0), c.direction == 7 ? 7 : 0);
        EXPECT_EQ(w.t2(0), c.direction == 7 ? 9 : 2);
    }
}

// A fraction of exactly one half rounds to the next row or column: the first
// row of the cut-off rows, the row a shallow edge starts on, the column of a
// steep edge's first row.
TYPED_TEST(PolyEdge, HalvesRoundOnToTheNextRowOrColumn) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        Edge e;
        uint16_t frac_x, frac_y;
        int row;
        int16_t t1, t2;
    };
    const Edge vertical{40, 10, 12, 3, 2, 0, 2, 0, 0, 0}, shallow{0, 0, 2, 10, 8, 14564, 0, 0, 0, 0},
               steep{40, 5, 7, 3, 6, 0x4000, 0, 0, 0, 0};
    const Case cases[] = {
        {"cut rows above row 11", vertical, 0, 0x8000, 8, 1000, -1000},
        {"cut rows above row 10", vertical, 0, 0x7FFF, 8, XMIN, XMIN - 1},
        {"shallow from row 1", shallow, 0, 0x8000, 0, 1000, -1000},
        {"shallow from row 0", shallow, 0, 0x7FFF, 0, 0, 0},
        {"steep from column 41", steep, 0x8000, 0, 5, 41, 41},
        {"steep from column 40", steep, 0x7FFF, 0, 5, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Walk<P> w(0, 0);
        w.run(Rid::poly_span_edge_forward, c.e, c.frac_x, c.frac_y);
        EXPECT_EQ(w.t1(c.row), c.t1);
        EXPECT_EQ(w.t2(c.row), c.t2);
    }
}

TYPED_TEST(PolyEdge, BackwardMergeInBothModes) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint8_t mode : {0, 1}) {
        Walk<P> outside(mode, 0);
        for (int y = 0; y < 20; y++) outside.set(y, 10, 20);
        outside.run(Rid::poly_span_edge_backward, Edge{50, 2, 8, 7, 2, 0, 0, 0, 0, 0});
        for (int y = 2; y <= 8; y++) EXPECT_EQ(outside.t2(y), 50) << int(mode) << " " << y;
        for (int y = 2; y <= 8; y++) EXPECT_EQ(outside.t1(y), 10) << int(mode) << " " << y;
        EXPECT_EQ(outside.t2(9), 20);

        Walk<P> within(mode, 0);
        for (int y = 0; y < 20; y++) within.set(y, 10, 60);
        within.run(Rid::poly_span_edge_backward, Edge{50, 2, 8, 7, 2, 0, 0, 0, 0, 0});
        for (int y = 0; y < 20; y++) EXPECT_TRUE(within.t1(y) == 10 && within.t2(y) == 60) << y;
    }
    // Side-fill commits once: a diagonal that leaves the range to the left
    // writes table 1 on every later row, even where the range would hold it.
    Walk<P> side(0, 0);
    for (int y = 0; y < 20; y++) side.set(y, 30, 60);
    side.set(5, 10, 60);
    side.run(Rid::poly_span_edge_backward, Edge{31, 2, 8, 7, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(side.t1(2), 30);  // x 31 within
    EXPECT_EQ(side.t1(3), 30);  // x 30 within
    EXPECT_EQ(side.t1(4), 29);  // left: committed
    EXPECT_EQ(side.t1(5), 28);  // written although 28 > 10
    EXPECT_EQ(side.t1(8), 25);
    Walk<P> widen(1, 0);
    for (int y = 0; y < 20; y++) widen.set(y, 30, 60);
    widen.set(5, 10, 60);
    widen.run(Rid::poly_span_edge_backward, Edge{31, 2, 8, 7, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(widen.t1(5), 10);
    EXPECT_EQ(widen.t1(8), 25);
}

// A shallow edge's last row ends when its pixels run out, not with a step on
// to the next row. Deciding its side, the backward walker holds such a row
// against the side of its first pixel only; a row that ended with a step,
// and the widening way, test both ends. Rows 0 to 2 of (0, 0)-(9, 2) hold
// (0, 2), (3, 6), (7, 9); with 7 pixels row 1 ends with a step.
TYPED_TEST(PolyEdge, ShallowEdgesLastRowDecidesOnItsFirstPixelsSideOnly) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        uint8_t mode;
        Edge e;
        int row;
        int16_t t1, t2, want_t1, want_t2;
    };
    const Edge rising{0, 0, 2, 10, 8, 14564, 0, 0, 0, 0}, falling{9, 0, 2, 10, 7, 14564, 0, 0, 0, 0},
               rising_short{0, 0, 1, 7, 8, 14564, 0, 0, 0, 0};
    const Case cases[] = {
        {"x rising, the last row's right end past table 2: untested", 0, rising, 2, 0, 8, 0, 8},
        {"x falling, the last row's left end before table 1: untested", 0, falling, 2, 1, 9, 1, 9},
        {"x rising, a row that ended with a step: its right end commits", 0, rising_short, 1, 0, 5, 0, 6},
        {"x falling, the first pixel's side still decides on the last row", 0, falling, 2, 0, 1, 0, 2},
        {"widening: both ends of the last row", 1, rising, 2, 0, 8, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Walk<P> w(c.mode, 0);
        for (int y = 0; y < 4; y++) w.set(y, 0, 9);
        w.set(c.row, c.t1, c.t2);
        w.run(Rid::poly_span_edge_backward, c.e);
        EXPECT_EQ(w.t1(c.row), c.want_t1);
        EXPECT_EQ(w.t2(c.row), c.want_t2);
        EXPECT_EQ(w.t2(3), 9);  // nothing below the edge's rows
    }
}

// Side-fill of an x-rising shallow edge whose last pixel ends its row
// (0, 0)-(6, 1): rows 0 and 1 hold (0, 2) and (3, 6), and row 1's right end
// leaves the range (0, 5). The right fill writes that x into row 1 and no
// row outside the edge, though the last pixel's step carried into row 2;
// the widening way neither.
TYPED_TEST(PolyEdge, RisingRightFillEndingOnACarry) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint8_t mode : {0, 1}) {
        SCOPED_TRACE(int(mode));
        Walk<P> w(mode, 0);
        for (int y = 0; y < 4; y++) w.set(y, 0, 5);
        w.run(Rid::poly_span_edge_backward, Edge{0, 0, 1, 7, 8, 14564, 0, 0, 0, 0});
        EXPECT_EQ(w.t2(1), 6);
        EXPECT_EQ(w.t2(2), 5);
        EXPECT_EQ(w.t1(2), 0);
        EXPECT_EQ(w.t2(3), 5);
    }
}

// Side-fill of a shallow edge reads the table on its first pixel's side (1
// when x rises, 2 when it falls) at every pixel and the other at each pixel
// that ends its row, up to the first that commits the edge; a last row cut
// short is not held against the other side. Rows 0 to 2 of (0, 0)-(9, 2)
// hold 3, 4 and 3 pixels, the last row cut short. Letters: l and r a read
// of table 1 or 2, each with its row.
TYPED_TEST(PolyEdge, ShallowSideFillComparesAtEveryPixel) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const Edge rising{0, 0, 2, 10, 8, 14564, 0, 0, 0, 0}, falling{9, 0, 2, 10, 7, 14564, 0, 0, 0, 0};
    const struct {
        const char* what;
        Edge e;
        int row;
        int16_t t1, t2;
        const char* letters;
    } cases[] = {
        {"x rising, inside", rising, 0, -100, 1000, "l0l0l0r0" "l1l1l1l1r1" "l2l2l2"},
        {"x falling, inside", falling, 0, -100, 1000, "r0r0r0l0" "r1r1r1r1l1" "r2r2r2"},
        {"x rising, left at the first pixel", rising, 0, 5, 1000, "l0"},
        {"x falling, right at the first pixel", falling, 0, -100, 5, "r0"},
        {"x rising, right at row 1's end", rising, 1, -100, 5, "l0l0l0r0" "l1l1l1l1r1"},
        {"x falling, left at row 1's end", falling, 1, 4, 1000, "r0r0r0l0" "r1r1r1r1l1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Walk<P> w(0, 0);
        for (int y = 0; y < 4; y++) w.set(y, -100, 1000);
        w.set(c.row, c.t1, c.t2);
        ReadLog log;
        w.run(Rid::poly_span_edge_backward, c.e);
        std::string letters;
        for (const ReadSeen& r : log.all())
            for (int y = 0; y < 4; y++) {
                if (r.linear == cpu_linear(P::dgroup, uint16_t(TABLE1 + 2 * y))) letters += "l" + std::to_string(y);
                if (r.linear == cpu_linear(P::dgroup, uint16_t(TABLE2 + 2 * y))) letters += "r" + std::to_string(y);
            }
        EXPECT_EQ(letters, c.letters);
    }
    // Each compare is a CMP and its jump on top of the pixel's 6: one more
    // pixel on the edge's one row costs 8 until the edge commits, 6 after.
    for (uint8_t direction : {7, 8})
        for (bool committed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "direction " << int(direction) << (committed ? " committed" : " inside"));
            uint64_t cost[2] = {};
            for (int more = 0; more < 2; more++) {
                Walk<P> w(0, 0);
                if (!committed)
                    for (int y = 0; y < 20; y++) w.set(y, -100, 1000);
                w.run(Rid::poly_span_edge_backward, Edge{200, 2, 2, int16_t(2 + more), direction, 0x1000, 0, 0, 0, 0});
                cost[more] = w.cycles;
            }
            EXPECT_EQ(cost[1] - cost[0], committed ? 6u : 8u);
        }
}

// Side-fill of one x a row: a compared row costs 2 + 2 and its step (2 for a
// vertical edge, 3 for x - 1 or x + 1, 4 for a 32-bit x); a filled row 3 or
// 4, a vertical edge's filled rows one each (one REP STOSW).
TYPED_TEST(PolyEdge, SideFillChargesPerRow) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint8_t direction;
        uint64_t compared, filled;
    };
    const Case cases[] = {{2, 6, 1}, {3, 7, 3}, {4, 7, 3}, {5, 8, 4}, {6, 8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        uint64_t cost[2][2] = {};  // [filled][one more row]
        for (int filled = 0; filled < 2; filled++)
            for (int more = 0; more < 2; more++) {
                Walk<P> w(0, 0);
                // Wide rows keep the edge inside; the fixture's empty rows
                // (1000, -1000) commit it to the left at its first row.
                if (!filled)
                    for (int y = 0; y < 20; y++) w.set(y, -100, 1000);
                w.run(Rid::poly_span_edge_backward, Edge{200, 2, int16_t(6 + more), int16_t(5 + more), c.direction,
                                                         0x1000, 0, 0, 0, 0});
                cost[filled][more] = w.cycles;
                if (filled) {
                    EXPECT_LT(w.t1(2 + 5 + more - 1), 1000);
                }
            }
        EXPECT_EQ(cost[0][1] - cost[0][0], c.compared);
        EXPECT_EQ(cost[1][1] - cost[1][0], c.filled);
    }
}

// The widening way compares each row with the tables: x with table 2 (a
// CMP and its jump), on a store there the MOV and the JMP past table 1,
// else x with table 1 and on a store the MOV, on top of the walk's row.
// Shallow edges hold the row's two ends against both tables at its end.
TYPED_TEST(PolyEdge, TheWideningWayChargesItsComparisons) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        uint8_t direction;
        int16_t t1, t2;   // the tables on every row
        uint64_t per_row;  // one row more (directions 2 to 6)
    } rows[] = {
        {2, -100, 1000, 4 + 2 + 2}, {2, 10, 20, 4 + 2 + 2}, {2, 500, 1000, 4 + 2 + 2 + 1},
        {3, 500, 1000, 4 + 2 + 2 + 1}, {4, 10, 20, 4 + 2 + 2}, {5, -100, 1000, 6 + 2 + 2}, {6, 500, 1000, 6 + 2 + 2 + 1},
    };
    for (const auto& c : rows) {
        SCOPED_TRACE(testing::Message() << "direction " << int(c.direction) << " tables " << c.t1 << ", " << c.t2);
        uint64_t cost[2] = {};
        for (int more = 0; more < 2; more++) {
            Walk<P> w(1, 0);
            for (int y = 0; y < 20; y++) w.set(y, c.t1, c.t2);
            w.run(Rid::poly_span_edge_backward, Edge{200, 2, int16_t(6 + more), int16_t(5 + more), c.direction,
                                                     0x1000, 0, 0, 0, 0});
            cost[more] = w.cycles;
        }
        EXPECT_EQ(cost[1] - cost[0], c.per_row);
    }
    // One pixel of a shallow edge: the entry's 4, the start and the jump 7,
    // the loads 4, the pixel 6, the row's end 4, both ends compared 2 + 2
    // (and stored 1 + 1 into empty tables), the clip flag's test 3, RET.
    for (uint8_t direction : {7, 8})
        for (bool empty : {false, true}) {
            SCOPED_TRACE(testing::Message() << "direction " << int(direction) << (empty ? " empty" : " wide"));
            Walk<P> w(1, 0);
            if (!empty)
                for (int y = 0; y < 20; y++) w.set(y, -100, 1000);
            w.run(Rid::poly_span_edge_backward, Edge{200, 2, 2, 1, direction, 0x1000, 0, 0, 0, 0});
            EXPECT_EQ(w.cycles, 4u + 7 + 4 + 6 + 4 + 4 + (empty ? 2 : 0) + 3 + 1);
        }
}

// Each walk's stretches from its start: the mode-1 entry's count test (3),
// the start row's address with the jump on the direction (7), the case's
// loads (x 1; a rounded x 4; a shallow edge's x and row fraction 4, 5 where
// the walk starts a row lower), then its rows; the cut rows each a
// counter's test (3) and a fill of the address (a run before the edge: the
// start row rounded, n off, doubled, the table added, 6; a run after it: the
// end row plus 1, doubled, the table added, 4), value, count and REP STOSW;
// the forward walk's second table then from the first's start (2 + 3). The
// backward walk's row (the fixture's empty tables, widening) compares x with
// table 2 (2), stores it there (1) and jumps past table 1 (1).
TYPED_TEST(PolyEdge, EachWalkChargesItsStartAndItsCasesLoads) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* what;
        Rid id;
        Edge e;
        uint16_t frac_y;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {
        {"vertical", Rid::poly_span_edge_forward_mode1, {100, 10, 10, 1, 2, 0, 0, 0, 0, 0}, 0, {3, 7, 1, 4, 1}},
        {"steep", Rid::poly_span_edge_forward_mode1, {100, 10, 10, 1, 5, 0x4000, 0, 0, 0, 0}, 0, {3, 7, 4, 6, 1}},
        {"shallow", Rid::poly_span_edge_forward_mode1, {100, 10, 10, 1, 8, 0x4000, 0, 0, 0, 0}, 0, {3, 7, 4, 6, 4, 1}},
        {"shallow, a row lower",
         Rid::poly_span_edge_forward_mode1,
         {100, 10, 10, 1, 8, 0x4000, 0, 0, 0, 0},
         0x8000,
         {3, 7, 5, 6, 4, 1}},
        {"cut rows before",
         Rid::poly_span_edge_forward,
         {100, 10, 10, 1, 2, 0, 2, 0, 0, 0},
         0,
         {4, 3, 9, 2 + 5, 2 + 3, 3, 3, 3, 7, 1, 4, 1}},  // each STOSW repeat one more
        {"cut rows after",
         Rid::poly_span_edge_forward,
         {100, 10, 10, 1, 2, 0, 0, 0, 0, 2},
         0,
         {4, 3, 3, 3, 3, 7, 2 + 5, 2 + 3, 7, 1, 4, 1}},
        {"backward, cut rows before",
         Rid::poly_span_edge_backward,
         {100, 10, 10, 1, 2, 0, 0, 0, 2, 0},
         0,
         {4, 7, 1, 4, 2, 1, 1, 3, 3, 3, 9, 2 + 3, 3, 1}},
        {"backward, cut rows after",
         Rid::poly_span_edge_backward,
         {100, 10, 10, 1, 2, 0, 0, 2, 0, 0},
         0,
         {4, 7, 1, 4, 2, 1, 1, 3, 3, 3, 3, 7, 2 + 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Walk<P> w(1, 1);
        EntryCharge charge;
        w.run(c.id, c.e, 0, c.frac_y);
        EXPECT_EQ(charge.charges(), c.want);
    }
}

// The backward walk's cut-off rows: with the clip flag set, each of the four
// counters is loaded and tested, three instructions as in the forward walk,
// also when none of them fills a row.
TYPED_TEST(PolyEdge, BackwardCutCountersAreEachTested) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    uint64_t cost[2] = {};
    for (uint8_t flag : {0, 1}) {
        Walk<P> w(0, flag);
        w.run(Rid::poly_span_edge_backward, Edge{100, 10, 9, 0, 2, 0, 0, 0, 0, 0});
        cost[flag] = w.cycles;
    }
    EXPECT_EQ(cost[1] - cost[0], 12u);
}

// A direction above 9 is the jump-table stop in every walk: the forward
// walk from both its entries, the backward walk with either mode byte. Where
// the program places the direction jumps, the stop's line names them.
TYPED_TEST(PolyEdge, DirectionAboveNineStops) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid rid;
        uint8_t mode;
        uint16_t jump;  // 0: the program gives no place
    };
    uint16_t forward = 0, side = 0, merge = 0;
    if constexpr (requires { P::cs::edge_forward_jump; }) forward = P::cs::edge_forward_jump;
    if constexpr (requires { P::cs::edge_backward_merge_jump; })
        side = P::cs::edge_backward_side_jump, merge = P::cs::edge_backward_merge_jump;
    // The places each program's own texts give: EGA the forward walk's
    // alone, Tandy all three.
    if constexpr (std::is_same_v<P, Ega>) {
        EXPECT_EQ(forward, 0x2BA1);
    }
    if constexpr (std::is_same_v<P, Tandy>) {
        EXPECT_EQ(forward, 0x2BA5);
    }
    const Case cases[] = {{Rid::poly_span_edge_forward, 0, forward},
                          {Rid::poly_span_edge_forward_mode1, 0, forward},
                          {Rid::poly_span_edge_backward, 0, side},
                          {Rid::poly_span_edge_backward, 1, merge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(routine_name<P>(c.rid) + " mode " + std::to_string(c.mode));
        Walk<P> w(c.mode, 0);
        const uint16_t words[14] = {0, 40, 0, 5, 0, 9, 0, 5, 7, 12, 0, 0, 0, 0};
        for (int i = 0; i < 14; i++) w.m.set_ds_word(uint16_t(REC + 2 * i), words[i]);
        cpu_regs.BP = BP;
        cpu_regs.SI = REC;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(w.m.call(c.rid).stopped);
        const std::string line = testing::internal::GetCapturedStderr();
        if (c.jump != 0) {
            char want[96];
            std::snprintf(want, sizeof want,
                          "rekode: a jump table index out of range at %04X:%04X (Ghidra's segment): index 0018\n",
                          Here<P>::at(c.rid).seg, c.jump);
            EXPECT_EQ(line, want);
        }
    }
}

}  // namespace
