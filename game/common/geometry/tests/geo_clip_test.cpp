// The line clipper over each program's context: random lines clipped to a
// window with odd edges, every point of the clipped record inside the
// window and on the record of the whole line, and the edge entry's record of
// the whole line; points walked from the records by their meaning.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/common/tests/saved_si_di.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(GeoClip, Vga, Ega, Tandy, Cga);

constexpr uint16_t REC = 0x9000;  // the test's own place

struct Window {
    int16_t x0, x1, y0, y1;  // x1, y1 exclusive
};

template <class P>
void window(GameMachine<P>& m, Window w) {
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::geo_clip_line).seg;
    auto cell = [&](uint16_t f, uint16_t v) { m.poke_word(cs, uint16_t(P::cs::ctx_current + f), v); };
    cell(draw_ctx::clip_y_min, uint16_t(w.y0)), cell(draw_ctx::clip_y_max, uint16_t(w.y1));
    cell(draw_ctx::line_clip_x_min, uint16_t(w.x0)), cell(draw_ctx::line_clip_x_max, uint16_t(w.x1));
    m.poke_word(cs, P::cs::geo_slope_limit, 0);  // every slope by division
}

using Points = std::set<std::pair<int, int>>;

// The points a record describes: rows or columns from its start, a 16.16
// coordinate stepped by the slope and rounded half up.
template <class P>
Points points(const GameMachine<P>& m) {
    auto w = [&](uint16_t f) { return m.ds_word(uint16_t(REC + f)); };
    using namespace line_rec;
    const int sx = int16_t(w(start_x)), sy = int16_t(w(start_y)), n = int16_t(w(count));
    const int dir = m.byte(P::dgroup, uint16_t(REC + direction));
    const int64_t fx = int64_t(sx) * 65536 + w(frac_x), fy = int64_t(sy) * 65536 + w(frac_y), s = w(slope);
    Points p;
    for (int i = 0; i < n; i++) {
        switch (dir) {
        case 0:
        case 1: p.insert({sx + i, sy}); break;
        case 2: p.insert({sx, sy + i}); break;
        case 3: p.insert({sx - i, sy + i}); break;
        case 4: p.insert({sx + i, sy + i}); break;
        case 5: p.insert({int((fx - s * i + 0x8000) >> 16), sy + i}); break;
        case 6: p.insert({int((fx + s * i + 0x8000) >> 16), sy + i}); break;
        case 7: p.insert({sx - i, int((fy + s * i + 0x8000) >> 16)}); break;
        case 8: p.insert({sx + i, int((fy + s * i + 0x8000) >> 16)}); break;
        case 9: p.insert({sx, sy}); break;
        default: ADD_FAILURE() << "direction " << dir;
        }
    }
    return p;
}

template <class P>
CallResult clip(GameMachine<P>& m, typename P::Rid id, int x1, int y1, int x2, int y2) {
    return m.call(id, {int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), REC});
}

TYPED_TEST(GeoClip, ClippedLinesStayInsideAndOnTheWholeLine) {
    using P = TypeParam;
    std::mt19937 rng(87);
    const Window win{41, 279, 31, 171};
    int drawn = 0;
    for (int n = 0; n < 300; n++) {
        const int x1 = int(rng() % 400) - 40, y1 = int(rng() % 260) - 30, x2 = int(rng() % 400) - 40,
                  y2 = int(rng() % 260) - 30;
        GameMachine<P> m;
        window(m, win);
        ASSERT_TRUE(clip(m, P::Rid::geo_clip_edge, x1, y1, x2, y2).returned);
        const Points whole = points(m);
        ASSERT_TRUE(whole.count({x1, y1}) && whole.count({x2, y2})) << "line " << n << ": the ends";
        CallResult r = clip(m, P::Rid::geo_clip_line, x1, y1, x2, y2);
        ASSERT_TRUE(r.returned);
        const Points part = r.regs.AX == 0 ? points(m) : Points{};
        if (r.regs.AX != 0) {
            EXPECT_LE(int16_t(m.ds_word(REC + line_rec::count)), 0) << "line " << n;
        }
        for (auto [x, y] : part) {
            ASSERT_TRUE(x >= win.x0 && x < win.x1 && y >= win.y0 && y < win.y1)
                << "line " << n << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ") point " << x << "," << y;
            ASSERT_TRUE(whole.count({x, y})) << "line " << n << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                                             << ") point " << x << "," << y;
        }
        // a line whose ends both lie inside keeps all of its points
        auto inside = [&](int x, int y) { return x >= win.x0 && x < win.x1 && y >= win.y0 && y < win.y1; };
        if (inside(x1, y1) && inside(x2, y2)) {
            EXPECT_EQ(part, whole) << "line " << n;
        }
        drawn += !part.empty();
    }
    EXPECT_GT(drawn, 100);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Lines toward each edge, of each kind, that end on the window's last
// column (or row), one past it, start on it or one beyond it: the clipped
// record keeps exactly the whole line's points inside the window.
TYPED_TEST(GeoClip, LinesAtEachEdgeKeepExactlyTheirPointsInside) {
    using P = TypeParam;
    const Window win{41, 279, 31, 171};
    auto inside = [&](int x, int y) { return x >= win.x0 && x < win.x1 && y >= win.y0 && y < win.y1; };
    struct Edge {
        int x, y;    // the last column or row inside, at the side's middle
        int dx, dy;  // outwards
    };
    const Edge edges[] = {{win.x1 - 1, 100, 1, 0}, {win.x0, 100, -1, 0}, {160, win.y1 - 1, 0, 1}, {160, win.y0, 0, -1}};
    // Directions of approach, as steps along the edge's normal (n) and along
    // it (t). A line nearer to the edge's direction than 45 degrees is cut
    // where it meets the edge's line, by its own rounding, and may lose a
    // point that the whole line rounds inside: not among these.
    const std::pair<int, int> kinds[] = {{1, 0}, {1, 1}, {1, -1}, {3, 1}, {2, -1}, {5, -2}};
    int n = 0;
    for (const Edge& e : edges)
        for (auto [kn, kt] : kinds)
            for (int shift : {0, 1}) {       // ending on the edge's line, or one past it
                for (bool outwards : {true, false}) {  // from inside towards it, or from it outwards
                    const int len = 12;
                    // t runs along the edge: x for the top and bottom, y for the sides.
                    const int tx = e.dx == 0 ? 1 : 0, ty = e.dx == 0 ? 0 : 1;
                    const int ex = e.x + e.dx * shift, ey = e.y + e.dy * shift;
                    const int ox = ex - (e.dx * kn + tx * kt) * len, oy = ey - (e.dy * kn + ty * kt) * len;
                    int x1 = ox, y1 = oy, x2 = ex, y2 = ey;
                    if (!outwards) x1 = ex, y1 = ey, x2 = ex + (e.dx * kn + tx * kt) * len, y2 = ey + (e.dy * kn + ty * kt) * len;
                    GameMachine<P> m;
                    window(m, win);
                    ASSERT_TRUE(clip(m, P::Rid::geo_clip_edge, x1, y1, x2, y2).returned);
                    Points want;
                    for (auto [x, y] : points(m))
                        if (inside(x, y)) want.insert({x, y});
                    CallResult r = clip(m, P::Rid::geo_clip_line, x1, y1, x2, y2);
                    ASSERT_TRUE(r.returned);
                    const Points part = r.regs.AX == 0 ? points(m) : Points{};
                    EXPECT_EQ(part, want) << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
                    n++;
                }
            }
    EXPECT_EQ(n, 4 * 6 * 2 * 2);
}

// Both entries save SI, then DI, below their four bytes of frame and give
// them back; the record pointer is SI throughout.
TYPED_TEST(GeoClip, TheEntriesSaveSiThenDi) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 5 - 4 - 2);
    for (typename P::Rid id : {P::Rid::geo_clip_line, P::Rid::geo_clip_edge}) {
        SCOPED_TRACE(routine_name<P>(id));
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        mark_si_di();
        CallResult r = m.call(id, {10, 20, 30, 60, REC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        expect_si_di_kept(r, uint16_t(BP - 6), uint16_t(BP - 8));
    }
}


// The set-up's stores into the record, in their order, before any other:
// the word 00FFh at +18 (one word store), then the fractions and the four
// cut counts cleared, then the ends ordered by y. Each watch sees, at the
// first write to one field, the field the set-up writes just before or after
// it: a record built elsewhere and stored whole at the end shows the order
// of that one store instead.
TYPED_TEST(GeoClip, TheSetUpStoresTheRecordInItsOrder) {
    using P = TypeParam;
    using namespace line_rec;
    constexpr uint16_t MARK = 0x5A5A;
    struct Case {
        const char* what;
        uint16_t watched, seen, want;
    };
    const Case cases[] = {
        {"+18 one word, the ends not yet", direction, start_x, MARK},
        {"+18 one word: its high byte with the low", reject_bits, direction, MARK},
        {"+0 after +18", frac_x, direction, 0x00FF},
        {"the cuts before the ends", start_x, cut_right_after, 0},
        {"the start's y before the end's x", end_x, start_y, 20},
    };
    for (typename P::Rid id : {P::Rid::geo_clip_line, P::Rid::geo_clip_edge})
        for (const Case& c : cases) {
            SCOPED_TRACE(routine_name<P>(id) + ": " + c.what);
            GameMachine<P> m;
            window(m, {0, 320, 0, 200});
            for (uint16_t i = 0; i < line_rec::BYTES; i += 2) m.set_ds_word(uint16_t(REC + i), MARK);
            const auto seen = words_seen_at_writes(RoutineMachine::lin(P::dgroup, uint16_t(REC + c.watched)),
                                                   RoutineMachine::lin(P::dgroup, uint16_t(REC + c.seen)),
                                                   [&] { ASSERT_TRUE(clip(m, id, 30, 60, 10, 20).returned); });
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), c.want);
        }
}

// A horizontal line's path stores each field as its step sets it: the code
// 1 and then 0 over it (right to left) after the set-up's word; a line left
// of the window has its count stored, then its end row and cut, then the
// rejection byte and the count cleared. Each watch gives, at every write to
// its word, what the word (or the one named) held just before.
TYPED_TEST(GeoClip, AHorizontalLineStoresEachFieldAtItsStep) {
    using P = TypeParam;
    using namespace line_rec;
    constexpr uint16_t MARK = 0x5A5A;
    struct Case {
        const char* what;
        int x1, x2;
        uint16_t watched, seen;
        std::vector<uint16_t> want;
    };
    const Case cases[] = {
        {"the code, then 0 over it", 40, 10, direction, direction, {MARK, 0x00FF, 0x0001}},
        {"the count, then 0", -20, -10, count, count, {MARK, 11}},
        {"the cut before the rejection byte", -20, -10, reject_bits, cut_left_after, {MARK, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        for (uint16_t i = 0; i < line_rec::BYTES; i += 2) m.set_ds_word(uint16_t(REC + i), MARK);
        const auto seen = words_seen_at_writes(
            RoutineMachine::lin(P::dgroup, uint16_t(REC + c.watched)), RoutineMachine::lin(P::dgroup, uint16_t(REC + c.seen)),
            [&] { ASSERT_TRUE(clip(m, P::Rid::geo_clip_line, c.x1, 50, c.x2, 50).returned); });
        EXPECT_EQ(seen, c.want);
    }
}

// A sloped or vertical line's path stores each field at its step, and no
// whole record at its way out: each watch gives, at every write to its
// word, what the word named (or the watched one) held just before. The CGA
// and Tandy programs store a vertical line's count before its code and a
// steep line's kept count before the cut its end leaves.
TYPED_TEST(GeoClip, ASlopedLineStoresEachFieldAtItsStep) {
    using P = TypeParam;
    using namespace line_rec;
    constexpr uint16_t MARK = 0x5A5A;
    constexpr bool count_first = requires { requires P::clip_count_stored_first; };
    struct Case {
        const char* what;
        Window win;
        bool edge;
        int x1, y1, x2, y2;
        uint16_t watched, seen;
        std::vector<uint16_t> want, want_count_first;
    };
    const Case cases[] = {
        {"the ends stored once, by the set-up", {0, 320, 0, 200}, false, 100, 10, 100, 50, start_x, start_x, {MARK}, {MARK}},
        {"a vertical line's code and count", {0, 320, 0, 200}, false, 100, 10, 100, 50, count, direction, {0x0002}, {0x00FF}},
        {"a steep end cut on the left: the end row after the cut", {50, 320, 0, 200}, false, 100, 10, 40, 100, end_y,
         cut_left_after, {0, 15}, {0, 15}},
        {"a steep end cut on the left: the cut and the count", {50, 320, 0, 200}, false, 100, 10, 40, 100,
         cut_left_after, count, {MARK, 91}, {MARK, 76}},
        {"a steep end cut on the right: the cut and the count", {0, 50, 0, 200}, false, 10, 10, 70, 100,
         cut_right_after, count, {MARK, 91}, {MARK, 59}},
        {"the top row, the old row back, then the 16.16 row", {0, 320, 0, 200}, false, 10, -10, 300, 20, start_y,
         start_y, {MARK, 0xFFF6, 0x0000, 0xFFF6}, {MARK, 0xFFF6, 0x0000, 0xFFF6}},
        {"the bottom row, then the count before the end column", {0, 320, 0, 200}, false, 10, 10, 20, 300, end_x,
         count, {MARK, 190}, {MARK, 190}},
        {"a rejection: its byte before the count", {0, 320, 0, 200}, false, -20, 10, -10, 100, count, direction,
         {0x02FF}, {0x02FF}},
        {"a reduction: the start's row before its column", {0, 320, 0, 200}, true, 100, -20000, 100, 20000, start_x,
         start_y, {MARK, 0xD8F0}, {MARK, 0xD8F0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        window(m, c.win);
        for (uint16_t i = 0; i < line_rec::BYTES; i += 2) m.set_ds_word(uint16_t(REC + i), MARK);
        const auto id = c.edge ? P::Rid::geo_clip_edge : P::Rid::geo_clip_line;
        const auto seen = words_seen_at_writes(
            RoutineMachine::lin(P::dgroup, uint16_t(REC + c.watched)), RoutineMachine::lin(P::dgroup, uint16_t(REC + c.seen)),
            [&] { ASSERT_TRUE(clip(m, id, c.x1, c.y1, c.x2, c.y2).returned); });
        EXPECT_EQ(seen, count_first ? c.want_count_first : c.want);
    }
}

// Each entry's own instructions before the shared body: the frame's five,
// the mode byte, and for the edge's entry the jump to the body.
TYPED_TEST(GeoClip, EachEntryChargesItsOwnInstructions) {
    using P = TypeParam;
    for (auto [id, want] : {std::pair{P::Rid::geo_clip_edge, 7u}, std::pair{P::Rid::geo_clip_line, 6u}}) {
        SCOPED_TRACE(routine_name<P>(id));
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        EntryCharge charge;
        ASSERT_TRUE(m.call(id, {10, 20, 30, 60, REC}).returned);
        EXPECT_EQ(charge.cycles(), want);
    }
}

// The accepted line leaves through XOR AX,AX and the epilogue (POP DI, POP
// SI, MOV SP,BP, POP BP, RETF), a run of six that returns with the XOR's
// flags; the rejected line through its code's load into AX and the same
// five.
TYPED_TEST(GeoClip, TheExitsChargeTheirInstructions) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        int16_t x1, y1, x2, y2;
        bool accepted;
        const char* why;
    };
    const Case cases[] = {
        {P::Rid::geo_clip_line, 10, 20, 30, 60, true, "inside"},
        {P::Rid::geo_clip_line, -40, 20, 400, 60, true, "cut at both sides"},
        {P::Rid::geo_clip_line, 10, 30, 90, 30, true, "horizontal"},
        {P::Rid::geo_clip_edge, -40, 20, 400, 60, true, "an edge"},
        {P::Rid::geo_clip_line, -40, 20, -10, 60, false, "left of the window"},
        {P::Rid::geo_clip_line, 10, 250, 30, 260, false, "below the window"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        EntryCharge charge;
        const CallResult r = m.call(c.id, {c.x1, c.y1, c.x2, c.y2, REC});
        ASSERT_TRUE(r.returned) << c.why;
        ASSERT_FALSE(charge.charges().empty()) << c.why;
        EXPECT_EQ(charge.charges().back(), 6u) << c.why;
        if (c.accepted) {
            EXPECT_EQ(r.regs.AX, 0) << c.why;
            EXPECT_TRUE(r.regs.ZF && r.regs.PF) << c.why;
            EXPECT_FALSE(r.regs.CF || r.regs.SF || r.regs.OF) << c.why;
        } else {
            EXPECT_NE(r.regs.AX, 0) << c.why;
        }
    }
}

// The rejection's own steps before that exit: the code stored at +19 and
// the count cleared (with the test of the above bit), then the rows' fix-up
// of its side (above 6, below 7 with the below bit's test, beside the
// window 26 with the rows' count and its side's add), each a stretch of its
// own, from every road into it.
TYPED_TEST(GeoClip, TheRejectionChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        int16_t x1, y1, x2, y2;
        uint16_t ax;
        uint64_t fix_up;
        const char* why;
    };
    const Case cases[] = {
        {10, -50, 30, -10, 4, 6, "above, by the region test"},
        {10, 250, 30, 260, 8, 7, "below, by the region test"},
        {-40, 20, -10, 60, 2, 26, "left, by the region test"},
        {5, -30, -30, 20, 2, 26, "left, by the re-check after the top pass"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        EntryCharge charge;
        const CallResult r = m.call(P::Rid::geo_clip_line, {c.x1, c.y1, c.x2, c.y2, REC});
        ASSERT_TRUE(r.returned) << c.why;
        EXPECT_EQ(r.regs.AX, c.ax) << c.why;
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), 3u) << c.why;
        EXPECT_EQ(std::vector<uint64_t>(all.end() - 3, all.end()), (std::vector<uint64_t>{4, c.fix_up, 6})) << c.why;
    }
}

// The bottom pass charges its own stretches between the dispatch and the
// x re-check: the rows below and the direction loaded, the index doubled
// with the jump through the table (7 and 2), then the direction's case (for 7 and 8
// the difference and its test before the divide, its rounding and the
// stores after, 7's with its jump over its zero steps, which 8 has not),
// each direction by a line that ends below the window and nowhere else
// outside it; the re-check with nothing left to clip is 18.
TYPED_TEST(GeoClip, TheBottomPassChargesItsJumpAndEachCase) {
    using P = TypeParam;
    struct Case {
        int16_t x1, y1, x2, y2;
        uint8_t direction;
        std::vector<uint64_t> pass;  // the bottom pass's blocks
    };
    const Case cases[] = {
        {100, 10, 100, 250, 2, {2}},     {200, 150, 100, 250, 3, {3}}, {100, 150, 200, 250, 4, {3}},
        {150, 100, 100, 300, 5, {12}},   {100, 100, 150, 300, 6, {12}},
        {300, 150, 100, 250, 7, {4, 13}}, {20, 150, 220, 250, 8, {4, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        EntryCharge charge;
        const CallResult r = m.call(P::Rid::geo_clip_line, {c.x1, c.y1, c.x2, c.y2, REC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(REC + line_rec::direction)), c.direction);
        // The pass's start and its jump: two stretches where the jump is a
        // point of its own (the Tandy program's), else one.
        std::vector<uint64_t> want = std::is_same_v<P, Tandy> ? std::vector<uint64_t>{7, 2} : std::vector<uint64_t>{9};
        want.insert(want.end(), c.pass.begin(), c.pass.end());
        want.insert(want.end(), {18, 6});  // the re-check and the exit
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), want.size());
        EXPECT_EQ(std::vector<uint64_t>(all.end() - std::ptrdiff_t(want.size()), all.end()), want);
    }
}

// The line routine's ways out: a drawn line removes the drawer's word (ADD
// SP,2, whose flags it returns with) and leaves by MOV SP,BP, POP BP and
// RETF, a run of four; a line it does not draw takes the last three.
TYPED_TEST(GeoClip, TheLineRoutinesWaysOutChargeTheirInstructions) {
    using P = TypeParam;
    struct Case {
        int16_t x1, y1, x2, y2;
        bool drawn;
        const char* why;
    };
    const Case cases[] = {
        {10, 20, 30, 60, true, "inside"},
        {-40, 20, 400, 60, true, "cut at both sides"},
        {-40, 20, -10, 60, false, "left of the window"},
        {10, 250, 30, 260, false, "below the window"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        Fake& draw = m.fake(P::Rid::gfx_draw_line);
        draw.action = [] { cpu_regs.CF = cpu_regs.ZF = cpu_regs.OF = cpu_regs.AF = 1, cpu_regs.SF = cpu_regs.PF = 0; };
        EntryCharge charge;
        const CallResult r = m.call(P::Rid::poly_draw_line, {c.x1, c.y1, c.x2, c.y2, uint16_t(7)});
        ASSERT_TRUE(r.returned) << c.why;
        ASSERT_EQ(draw.count(), c.drawn ? 1u : 0u) << c.why;
        ASSERT_FALSE(charge.charges().empty()) << c.why;
        EXPECT_EQ(charge.charges().back(), c.drawn ? 4u : 3u) << c.why;
        if (!c.drawn) continue;
        // The record lies at BP-28, FED4h: the ADD's result.
        EXPECT_EQ(draw.arg(0, 0), 0xFED4) << c.why;
        EXPECT_TRUE(r.regs.SF && r.regs.PF) << c.why;
        EXPECT_FALSE(r.regs.CF || r.regs.ZF || r.regs.OF || r.regs.AF) << c.why;
    }
}

// The line routine's steps after the clipper, by path: ADD SP,10, the test
// of AX and its jump (a rejected line leaves there, with the test's flags);
// the test of the count and its jump (a count of 0 or less leaves there,
// with the comparison's flags); then LEA, PUSH, PUSH CS and the drawer's
// near call. The entry's thirteen: the frame, the colour's store, the
// record's address and the four words pushed, PUSH CS and the near call.
TYPED_TEST(GeoClip, TheLineRoutineChargesEachTestOnlyOnItsPath) {
    using P = TypeParam;
    struct Case {
        uint16_t ax, count;
        std::vector<uint64_t> after;  // the charges after the entry's thirteen
        bool zf, sf;                  // the flags a line not drawn returns with
        const char* why;
    };
    const Case cases[] = {
        {0x0001, 5, {3, 3}, false, false, "rejected"},
        {0x8004, 5, {3, 3}, false, true, "rejected, top bit"},
        {0x0000, 0, {3, 2, 3}, true, false, "count 0"},
        {0x0000, 0xFFFE, {3, 2, 3}, false, true, "count below 0"},
        {0x0000, 3, {3, 2, 4, 4}, false, false, "drawn"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& clip = m.fake(P::Rid::geo_clip_line);
        clip.action = [&c] {
            const uint16_t rec = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 12));
            cpu_write_word(cpu_regs.SS, uint16_t(rec + line_rec::count), c.count);
            cpu_regs.AX = c.ax;
            cpu_regs.ZF = !c.zf, cpu_regs.SF = !c.sf, cpu_regs.CF = cpu_regs.OF = 1;
        };
        Fake& draw = m.fake(P::Rid::gfx_draw_line);
        EntryCharge charge;
        const CallResult r = m.call(P::Rid::poly_draw_line, {int16_t(10), int16_t(20), int16_t(30), int16_t(60), uint16_t(7)});
        ASSERT_TRUE(r.returned) << c.why;
        ASSERT_EQ(clip.count(), 1u) << c.why;
        const bool drawn = c.after.size() == 4;
        EXPECT_EQ(draw.count(), drawn ? 1u : 0u) << c.why;
        std::vector<uint64_t> want{13};
        want.insert(want.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(charge.charges(), want) << c.why;
        if (drawn) continue;
        EXPECT_EQ(bool(r.regs.ZF), c.zf) << c.why;
        EXPECT_EQ(bool(r.regs.SF), c.sf) << c.why;
        EXPECT_FALSE(r.regs.CF || r.regs.OF) << c.why;
    }
}

// The shared body's set-up stands where the program places it (the
// MCGA/VGA and CGA programs), else at the entry it was reached from.
TYPED_TEST(GeoClip, TheSetUpStandsAtItsProgramsPlace) {
    using P = TypeParam;
    for (auto id : {P::Rid::geo_clip_edge, P::Rid::geo_clip_line}) {
        SCOPED_TRACE(routine_name<P>(id));
        uint16_t want = GameMachine<P>::far_to(id).off;
        if constexpr (std::is_same_v<P, Vga>) want = 0x0186;
        if constexpr (std::is_same_v<P, Cga>) want = 0x01B0;
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        EntryCharge charge;
        ASSERT_TRUE(m.call(id, {10, 20, 30, 60, REC}).returned);
        ASSERT_GE(charge.offsets().size(), 2u);
        EXPECT_EQ(charge.offsets()[1], want);
        EXPECT_EQ(charge.charges()[1], 20u);
    }
}

// Each road through the clipper charges each of its stretches the steps it
// takes: the set-up, the region test (more for each bit set), the
// classification by its kind (every slope here by the division), the
// dispatch, the passes with their cases, the re-check, the reduction's
// quarters, tests and moves, and the exit.
TYPED_TEST(GeoClip, EachRoadChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* what;
        typename P::Rid id;
        int16_t x1, y1, x2, y2;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {
        {"steep, inside", P::Rid::geo_clip_line, 10, 20, 30, 60, {6, 20, 28, 26, 3, 6}},
        {"horizontal, inside", P::Rid::geo_clip_line, 10, 30, 90, 30, {6, 21, 5, 20, 6}},
        {"an edge, shallow", P::Rid::geo_clip_edge, -40, 20, 400, 60, {7, 20, 6, 28, 3, 6}},
        {"vertical, from above", P::Rid::geo_clip_line, 100, -10, 100, 50, {6, 20, 29, 11, 4, 8, 2, 2, 18, 6}},
        {"diagonal, from the left", P::Rid::geo_clip_line, -10, 10, 10, 30, {6, 20, 29, 15, 4, 3, 8, 3, 6}},
        {"shallow, to the right", P::Rid::geo_clip_line, 300, 10, 400, 50, {6, 20, 29, 28, 4, 4, 17, 6}},
        {"above", P::Rid::geo_clip_line, 10, -50, 30, -10, {6, 20, 14, 4, 6, 6}},
        {"far rows",
         P::Rid::geo_clip_line,
         0,
         -20000,
         0,
         20000,
         {6, 20, 30, 4, 14, 2, 8, 4, 9, 13, 30, 11, 4, 8, 2, 2, 9, 2, 18, 6}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        if (std::is_same_v<P, Tandy> && c.want.size() > 16) {  // the bottom pass's point splits its start
            c.want[16] = 7;
            c.want.insert(c.want.begin() + 17, 2);
        }
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        EntryCharge charge;
        ASSERT_TRUE(clip(m, c.id, c.x1, c.y1, c.x2, c.y2).returned);
        EXPECT_EQ(charge.charges(), c.want);
    }
}

// The body lays out the dispatch, the accepting exit, the passes (top,
// bottom, left, the rejection, right) and then the re-check and the
// horizontal path: each jump to a place laid out before it is a poll point
// there. The passes', the re-check's and the horizontal path's ways to the
// exit; the right pass's and the re-check's to the rejection; the
// re-check's back to the dispatch (at the entry: no text names it); the
// bottom pass's direction 8 with no steps, back into direction 7's zero
// steps (at the entry). The region test's and the horizontal path's own
// rejections, the dispatch's jump on an empty union and a pass's way into
// the next run forward, with no poll. The top pass's direction 8 jumps back
// into direction 7's ways on (at the entry) whether the count is left above
// 0 or not.
TYPED_TEST(GeoClip, EachJumpBackPollsWhereItLands) {
    using P = TypeParam;
    enum Where { ENTRY, EXIT, REJECT };
    struct Case {
        const char* what;
        typename P::Rid id;
        Window w;
        int16_t x1, y1, x2, y2;
        uint16_t ax;
        std::vector<Where> polls;
    };
    const Window full{0, 320, 0, 200}, row{0, 320, 0, 1};
    const Case cases[] = {
        {"inside", P::Rid::geo_clip_line, full, 10, 20, 30, 60, 0, {}},
        {"an edge", P::Rid::geo_clip_edge, full, -40, 20, 400, 60, 0, {}},
        {"rejected by the region test", P::Rid::geo_clip_line, full, -40, 20, -10, 60, 2, {}},
        {"the right pass's way out", P::Rid::geo_clip_line, full, 300, 10, 400, 50, 0, {EXIT}},
        {"the left pass's way out", P::Rid::geo_clip_line, full, -10, 10, 10, 30, 0, {EXIT}},
        {"the left pass, then the right", P::Rid::geo_clip_line, full, -40, 20, 400, 60, 0, {EXIT}},
        {"the re-check's way out", P::Rid::geo_clip_line, full, 100, -10, 100, 50, 0, {EXIT}},
        {"the re-check's rejection", P::Rid::geo_clip_line, full, 5, -30, -30, 20, 2, {REJECT}},
        {"the re-check back to the dispatch, the left pass", P::Rid::geo_clip_line, full, -30, -10, 10, 90, 0,
         {ENTRY, EXIT}},
        // Its top cut leaves start x 319 and 4/65536: inside by the rounded
        // test, past the last column by the right pass's difference.
        {"the re-check back to the dispatch, the right pass's rejection", P::Rid::geo_clip_line, full, 318, -10,
         329, 100, 1, {ENTRY, REJECT}},
        {"a horizontal line's way out", P::Rid::geo_clip_line, full, 10, 30, 90, 30, 0, {EXIT}},
        {"a horizontal edge's way out", P::Rid::geo_clip_edge, full, 10, -5, 100, -5, 0, {EXIT}},
        {"a horizontal line beside the window", P::Rid::geo_clip_line, full, -30, 50, -10, 50, 2, {}},
        // The top cut (its own jump back) leaves start y 0 and 14/65536,
        // below the last row 0.
        {"direction 8 with no steps below", P::Rid::geo_clip_line, row, 0, -1, 300, 1, 0, {ENTRY, ENTRY, EXIT}},
        {"direction 7 with no steps below", P::Rid::geo_clip_line, row, 300, -1, 0, 1, 0, {EXIT}},
        {"direction 8 from above", P::Rid::geo_clip_line, full, 0, -10, 300, 100, 0, {ENTRY, EXIT}},
        {"direction 7 from above", P::Rid::geo_clip_line, full, 300, -10, 0, 100, 0, {EXIT}},
        // The top cut's steps take the whole count: one point at the end.
        {"direction 8 from above, cut to a point", P::Rid::geo_clip_line, {-1000, 1000, 0, 200}, 100, -1, 376, 0, 0,
         {ENTRY, EXIT}},
        {"direction 8 from above, cut to a point past the window", P::Rid::geo_clip_line, full, 100, -1, 376, 0, 1,
         {ENTRY, REJECT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint16_t entry = GameMachine<P>::far_to(c.id).off;
        uint16_t exit = entry, reject = entry;
        if constexpr (std::is_same_v<P, Tandy>) {
            exit = GameMachine<P>::far_to(P::Rid::geo_clip_return_zero_tandy).off;
            reject = GameMachine<P>::far_to(P::Rid::geo_clip_reject_tandy).off;
        }
        std::vector<uint16_t> want;
        for (Where p : c.polls) want.push_back(p == ENTRY ? entry : p == EXIT ? exit : reject);
        GameMachine<P> m;
        window(m, c.w);
        std::vector<uint16_t> seen;
        {
            PollTrail trail(m.traces);
            const CallResult r = clip(m, c.id, c.x1, c.y1, c.x2, c.y2);
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(r.regs.AX, c.ax);
            for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.target);
        }
        EXPECT_EQ(seen, want);
    }
}

// The union of the ends' region bits is the frame word below BP: the edge
// entry stores its 0 too; the line entry keeps the first union when the
// pass after the rows leaves none to store.
TYPED_TEST(GeoClip, TheUnionWordOfTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 5 - 4 - 2);
    struct Case {
        const char* what;
        typename P::Rid id;
        int y1;
        uint16_t want;
    };
    const Case cases[] = {
        {"an edge", P::Rid::geo_clip_edge, -20, 0},
        {"a line inside", P::Rid::geo_clip_line, 20, 0},
        {"a line from above", P::Rid::geo_clip_line, -20, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        m.poke_word(cpu_regs.SS, uint16_t(BP - 2), 0xBEEF);
        CallResult r = clip(m, c.id, 10, c.y1, 30, 60);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 2)), c.want);
    }
}

// The far-coordinate reduction can leave an edge whose end row lies above
// its start row: the extents then compare as unsigned words, so the edge is
// steep with the row extent as its major length, taken from the slope rows.
TYPED_TEST(GeoClip, AnEdgeReducedToClimbingRowsIsSteep) {
    using P = TypeParam;
    GameMachine<P> m;
    window(m, {0, 320, 0, 200});
    CallResult r = clip(m, P::Rid::geo_clip_edge, -32561, 13997, 10634, 25337);
    ASSERT_TRUE(r.returned) << "no division of the row extent by the column extent";
    using namespace line_rec;
    auto w = [&](uint16_t f) { return int16_t(m.ds_word(uint16_t(REC + f))); };
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(REC + direction)), 6);
    EXPECT_EQ(w(start_x), -10963);
    EXPECT_EQ(w(start_y), 19667);
    EXPECT_EQ(w(end_x), 11376);
    EXPECT_EQ(w(end_y), 8327);
    EXPECT_EQ(w(count), int16_t(8327 - 19667 + 1));
}


// A division that cannot be done is the divide-error stop at the division's
// own place where the program's texts give one (the MCGA/VGA, the Tandy and
// the CGA programs), else at the entry the clipper was called at. A slope of
// 0 from the slope rows makes every pass's division by the slope a division
// by 0.
TYPED_TEST(GeoClip, ADivisionByAZeroSlopeStopsAtItsPlace) {
    using P = TypeParam;
    constexpr uint16_t ZERO_ROW = 0xF000;  // the test's own row of slopes, all 0
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        uint16_t place, cga;  // where the programs' texts give it: the MCGA/VGA's and the Tandy's, the CGA's
    };
    const Case cases[] = {
        {"top, x falling", 100, -10, 50, 10, 0x0370, 0x039A},
        {"top, x rising", 50, -10, 100, 10, 0x03AC, 0x03D6},
        {"bottom, x falling", 100, 190, 50, 210, 0x045B, 0x0485},
        {"bottom, x rising", 50, 190, 100, 210, 0x0484, 0x04AE},
        {"left, steep falling", 10, 50, -10, 100, 0x04FE, 0x0528},
        {"left, steep rising", -10, 50, 10, 100, 0x0533, 0x055D},
        {"right, steep falling", 330, 50, 310, 100, 0x06A8, 0x06D2},
        {"right, steep rising", 310, 50, 330, 100, 0x06DC, 0x0706},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        const uint16_t cs = GameMachine<P>::far_to(P::Rid::geo_clip_line).seg;
        m.poke_word(cs, P::cs::geo_slope_limit, 0x7FFF);
        m.poke_word(cs, uint16_t(P::cs::geo_slope_rows + 2 * 50), ZERO_ROW);  // major 50, minor 20
        m.poke_word(cs, uint16_t(ZERO_ROW + 2 * 20), 0);
        uint16_t place = std::is_same_v<P, Ega> ? Here<P>::at(P::Rid::geo_clip_line).off : c.place;
        if constexpr (std::is_same_v<P, Cga>) place = c.cga;
        char want[48];
        std::snprintf(want, sizeof want, "rekode: divide error at %04X:%04X\n", cs, place);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(clip(m, P::Rid::geo_clip_line, c.x1, c.y1, c.x2, c.y2).stopped);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The edge entry makes no region test before the far-coordinate reduction.
// A far coordinate whose quarter step is 0 never comes in: the MCGA/VGA,
// EGA and CGA programs refuse the edge as the line entry's region test
// rejects it, with the same record; the Tandy program keeps moving it,
// polling, as the DOS code did. Beside them, far edges that do come in, by
// their steps or by wrapping round the word's range.
template <class P>
GameMachine<P>* endless_machine;
template <class P>
CallResult endless_result;

TYPED_TEST(GeoClip, AnEdgeTheReductionCannotBringInIsRefused) {
    using P = TypeParam;
    if constexpr (std::is_same_v<P, Tandy>) {
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        m.budget = 200'000;
        cpu_countdown = 1'000'000'000;
        endless_machine<P> = &m;
        EXPECT_NONFATAL_FAILURE(endless_result<P> = clip(*endless_machine<P>, P::Rid::geo_clip_edge, -17000, -20000,
                                                         -17000, 20000),
                                "budget");
        EXPECT_TRUE(endless_result<P>.hung);
        EXPECT_GT(1'000'000'000 - cpu_countdown, 1000) << "the loop polls";
        return;
    }
    using namespace line_rec;
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        uint16_t ax;
        bool as_line;  // the record is the line entry's for the same line
    };
    const Case refused[] = {
        {"left, no column step", -17000, -20000, -17000, 20000, 2, true},
        {"left, on the bound", -16000, -20000, -16000, 20000, 2, true},
        {"right, no column step", 17000, -20000, 17000, 20000, 1, true},
        {"above, no row step", -20000, -20000, 20000, -19999, 4, true},
        {"below, no row step", -20000, 19999, 20000, 20000, 8, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        CallResult r = clip(m, P::Rid::geo_clip_edge, c.x1, c.y1, c.x2, c.y2);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(m.ds_word(REC + count), 0);
        EXPECT_EQ(m.byte(P::dgroup, REC + reject_bits), c.ax);
        if (!c.as_line) continue;
        GameMachine<P> line;
        window(line, {0, 320, 0, 200});
        ASSERT_EQ(clip(line, P::Rid::geo_clip_line, c.x1, c.y1, c.x2, c.y2).regs.AX, c.ax);
        for (uint16_t f = 0; f < BYTES; f += 2)
            EXPECT_EQ(m.ds_word(uint16_t(REC + f)), line.ds_word(uint16_t(REC + f))) << "record +" << f;
    }
    struct Kept {
        const char* what;
        int x1, y1, x2, y2;
        int direction, sx, sy, ex, ey, n, cut_lb;
    };
    const Kept kept[] = {
        {"just inside the bound", -15999, -20000, -15999, 20000, 2, -15999, -10000, -15999, 10000, 20001, 0},
        {"brought in by its column steps", -17000, -20000, -15000, 20000, 2, -15500, 10000, -15500, 10000, 1, 200},
        {"the start brought in round the range", -17000, -20000, -17010, 20000, 7, 15995, -12080, -15999, -7664, 31995, 29328},
    };
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.what);
        GameMachine<P> m;
        window(m, {0, 320, 0, 200});
        CallResult r = clip(m, P::Rid::geo_clip_edge, k.x1, k.y1, k.x2, k.y2);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0);
        auto w = [&](uint16_t f) { return int(int16_t(m.ds_word(uint16_t(REC + f)))); };
        EXPECT_EQ(m.byte(P::dgroup, REC + direction), k.direction);
        const int got[] = {w(start_x), w(start_y), w(end_x), w(end_y), w(count), w(cut_left_before)};
        const int want[] = {k.sx, k.sy, k.ex, k.ey, k.n, k.cut_lb};
        for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], want[i]) << "field " << i;
    }
}

// The window's cells are read from the code segment where each step compares
// or loads them, after the set-up's stores, and the slope table's limit only
// where a steep or shallow line is compared with it: an edge reads no cell,
// and each way out reads only what its own steps reach. Letters: a clip y
// min, b clip y max, l and r the line clip x range, L the limit.
TYPED_TEST(GeoClip, TheWindowIsReadAtEachStepThatUsesIt) {
    using P = TypeParam;
    struct Case {
        const char* what;
        bool edge;
        int x1, y1, x2, y2;
        const char* reads;
    };
    const Case cases[] = {
        {"an upright edge", true, 10, 5, 10, 20, ""},
        {"a steep edge", true, 10, 5, 12, 20, "L"},
        {"a flat edge", true, 10, 1, 20, 1, ""},
        {"a steep line inside", false, 10, 5, 12, 20, "baablrlrL"},
        {"a line below", false, 10, 195, 12, 199, "bb"},
        {"a line above", false, 10, 0, 12, 2, "baaa"},
        {"a flat line inside", false, 10, 50, 20, 50, "ablrlr"},
        {"a flat line above", false, 10, 1, 20, 1, "aa"},
        {"a diagonal across the left bound", false, 0, 10, 10, 20, "baablrlrl"},
        {"an upright line across the top", false, 10, 0, 10, 20, "baablrlralrlr"},
    };
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::geo_clip_line).seg;
    const uint32_t ctx = cpu_linear(cs, P::cs::ctx_current);
    const int limit = int(P::cs::geo_slope_limit) - int(P::cs::ctx_current);
    for (const Case& c : cases) {
        GameMachine<P> m;
        window(m, {4, 300, 3, 190});
        std::string reads;
        {
            ReadLog log;
            ASSERT_TRUE(clip(m, c.edge ? P::Rid::geo_clip_edge : P::Rid::geo_clip_line, c.x1, c.y1, c.x2, c.y2)
                            .returned)
                << c.what;
            reads = read_letters(log.all(), ctx,
                                 {{draw_ctx::clip_y_min, 'a'}, {draw_ctx::clip_y_max, 'b'},
                                  {draw_ctx::line_clip_x_min, 'l'}, {draw_ctx::line_clip_x_max, 'r'}, {limit, 'L'}});
        }
        EXPECT_EQ(reads, c.reads) << c.what;
    }
}

// The set-up loads the record's pointer, stores the code word at +18 and
// then loads the four coordinates: the rows are read once each, after that
// store, whatever the line (the charge's pick between a flat line and the
// rest looks through the peek). Letters: R the pointer, x y X Y the
// coordinates, | the store at +18.
TYPED_TEST(GeoClip, TheSetUpLoadsTheCoordinatesAfterItsFirstStore) {
    using P = TypeParam;
    constexpr uint32_t STORE = 0xFFFFFFFFu;  // marks the +18 store among the reads
    for (typename P::Rid id : {P::Rid::geo_clip_line, P::Rid::geo_clip_edge})
        for (int y2 : {20, 60}) {
            GameMachine<P> m;
            window(m, {0, 320, 0, 200});
            const uint32_t slots = cpu_linear(P::dgroup, uint16_t(RoutineMachine::STACK_TOP - 10));
            std::vector<ReadSeen> seen;
            {
                ReadLog log;
                WriteWatch w(cpu_linear(P::dgroup, uint16_t(REC + line_rec::direction)),
                             [](uint32_t, uint16_t) { read_log_detail::seen.push_back({STORE, 0}); });
                ASSERT_TRUE(clip(m, id, 30, 60, 10, y2).returned);
                seen = log.all();
            }
            std::string order;
            for (const ReadSeen& r : seen) {
                if (r.linear == STORE && order.find('|') == std::string::npos) order += '|';
                for (const auto& [d, letter] : {std::pair{0, 'x'}, {2, 'y'}, {4, 'X'}, {6, 'Y'}, {8, 'R'}})
                    if (r.linear == slots + uint32_t(d)) order += letter;
            }
            EXPECT_EQ(order, "R|xyXY") << routine_name<P>(id) << " y2 " << y2;
        }
}

}  // namespace JABWELL_TEST_ID
