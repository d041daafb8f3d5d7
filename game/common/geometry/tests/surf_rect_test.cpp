// Rectangles and the update list: the rectangle tests, the bands an overlap
// is cut into, and the list against a pixel-set model of the areas added.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfRect, Vga, Tandy, Ega, Cga);

using Rect = std::array<int16_t, 4>;  // x0, y0, x1, y1

constexpr uint16_t A = 0x2000, B = 0x2008, C = 0x2010;  // Rects the tests pass: the test's own places

template <class P>
void put(GameMachine<P>& m, uint16_t at, Rect r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), uint16_t(r[size_t(i)]));
}
template <class P>
Rect get(const GameMachine<P>& m, uint16_t at) {
    Rect r;
    for (int i = 0; i < 4; i++) r[size_t(i)] = int16_t(m.ds_word(uint16_t(at + 2 * i)));
    return r;
}
// The view: x 0..200, y 0..100 unless given.
template <class P>
void set_view(GameMachine<P>& m, Rect v = {0, 0, 200, 100}) {
    m.set_ds_word(P::ds::view_x, uint16_t(v[0]));
    m.set_ds_word(P::ds::view_y, uint16_t(v[1]));
    m.set_ds_word(P::ds::view_right, uint16_t(v[2]));
    m.set_ds_word(P::ds::view_bottom, uint16_t(v[3]));
    put(m, P::ds::view_rect, v);
}
template <class P>
std::vector<Rect> list(const GameMachine<P>& m) {
    std::vector<Rect> out;
    for (uint16_t i = 0; i < m.ds_word(P::ds::update_count); i++)
        out.push_back(get(m, uint16_t(P::ds::update_list + 8 * i)));
    return out;
}
template <class P>
void set_list(GameMachine<P>& m, const std::vector<Rect>& rs) {
    for (size_t i = 0; i < rs.size(); i++) put(m, uint16_t(P::ds::update_list + 8 * i), rs[i]);
    m.set_ds_word(P::ds::update_count, uint16_t(rs.size()));
    m.set_ds_word(P::ds::update_list_end, uint16_t(P::ds::update_list + 8 * rs.size()));
}
template <class P>
void add(GameMachine<P>& m, Rect r) {
    put(m, A, r);
    ASSERT_TRUE(m.call(P::Rid::surf_update_list_add, {A}).returned);
}
template <class P>
uint16_t ax_of(GameMachine<P>& m, typename P::Rid id, Rect a, Rect b) {
    put(m, A, a);
    put(m, B, b);
    CallResult r = m.call(id, {A, B});
    EXPECT_TRUE(r.returned);
    return r.regs.AX;
}

TYPED_TEST(SurfRect, ContainsAndOverlapAreSignedAndStrictAtTheEdges) {
    using P = TypeParam;
    GameMachine<P> m;
    struct Case {
        Rect a, b;
        uint16_t contains, overlaps;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 1, 1},     // equal Rects contain each other
        {{0, 0, 10, 10}, {2, 2, 8, 8}, 1, 1},
        {{2, 2, 8, 8}, {0, 0, 10, 10}, 0, 1},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, 0},    // side by side: touching only
        {{0, 0, 10, 10}, {10, 10, 20, 20}, 0, 0},   // corner
        {{0, 0, 10, 10}, {9, 9, 20, 20}, 0, 1},
        {{-20, -20, -5, -5}, {-10, -10, -6, -6}, 1, 1},  // signed
        {{-20, -20, -5, -5}, {-10, -10, 30000, -6}, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ax_of(m, P::Rid::surf_rect_contains, c.a, c.b), c.contains);
        EXPECT_EQ(ax_of(m, P::Rid::surf_rects_overlap, c.a, c.b), c.overlaps);
    }
}

TYPED_TEST(SurfRect, MergeOnlyAlongARowEdgeWithTheSameColumns) {
    using P = TypeParam;
    GameMachine<P> m;
    struct Case {
        Rect dst, src;
        uint16_t ax;
        Rect after;
    };
    const Case cases[] = {
        {{0, 0, 40, 10}, {0, 10, 40, 20}, 1, {0, 0, 40, 20}},   // below
        {{0, 10, 40, 20}, {0, 0, 40, 10}, 1, {0, 0, 40, 20}},   // above
        {{0, 0, 40, 10}, {0, 10, 41, 20}, 0, {0, 0, 40, 10}},   // other columns
        {{0, 0, 40, 10}, {40, 0, 80, 10}, 0, {0, 0, 40, 10}},   // side by side
        {{0, 0, 40, 0}, {0, 0, 40, 0}, 1, {0, 0, 40, 0}},       // empty rows: step 1 wins
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ax_of(m, P::Rid::surf_rect_try_merge, c.dst, c.src), c.ax);
        EXPECT_EQ(get(m, A), c.after);
    }
}

// The tests read their words in the order they compare them and no others:
// a merge looks at the rows that would meet before it reads any column.
TYPED_TEST(SurfRect, TheTestsReadTheWordsTheyCompareInTheirOrder) {
    using P = TypeParam;
    constexpr uint16_t X0 = 0, Y0 = 2, X1 = 4, Y1 = 6;
    struct Case {
        typename P::Rid id;
        Rect a, b;
        std::vector<uint16_t> reads;  // A + field or B + field
    };
    const Case cases[] = {
        {P::Rid::surf_rect_try_merge, {0, 0, 40, 10}, {50, 20, 60, 30}, {A + Y1, B + Y0, A + Y0, B + Y1}},
        {P::Rid::surf_rect_try_merge, {0, 0, 40, 10}, {0, 10, 40, 20},
         {A + Y1, B + Y0, A + X0, B + X0, A + X1, B + X1, B + Y1}},
        {P::Rid::surf_rect_try_merge, {0, 10, 40, 20}, {0, 0, 41, 10},
         {A + Y1, B + Y0, A + Y0, B + Y1, A + X0, B + X0, A + X1, B + X1}},
        {P::Rid::surf_rect_try_merge, {0, 0, 40, 10}, {5, 10, 40, 20}, {A + Y1, B + Y0, A + X0, B + X0}},
        {P::Rid::surf_rect_contains, {0, 0, 10, 10}, {2, 2, 8, 8},
         {A + X1, B + X1, A + X0, B + X0, A + Y0, B + Y0, A + Y1, B + Y1}},
        {P::Rid::surf_rects_overlap, {0, 0, 10, 10}, {2, 2, 8, 8},
         {A + X1, B + X0, B + X1, A + X0, A + Y0, B + Y1, A + Y1, B + Y0}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        put(m, A, c.a);
        put(m, B, c.b);
        const std::vector<uint16_t> all = data_segment_reads(P::dgroup, [&] {
            ASSERT_TRUE(m.call(c.id, {A, B}).returned);
        });
        std::vector<uint16_t> words;
        for (uint16_t off : all)
            if (off >= A && off < B + 8 && off % 2 == 0) words.push_back(off);
        EXPECT_EQ(words, c.reads) << "a = " << c.a[0] << ", " << c.a[1] << ", " << c.a[2] << ", " << c.a[3];
    }
}

// The bands read r's row once for both of its compares with e's (MOV AX,
// then CMP twice), e's at each compare; the append's way reads the end only
// after the count's test, and the widening not at all. Letters: 0-3 r's
// words x0, y0, x1, y1; a-d e's; n the count, E the end.
TYPED_TEST(SurfRect, TheBandsAndTheAppendReadEachWordAtItsStep) {
    using P = TypeParam;
    const uint16_t E = P::ds::update_list;
    auto letters = [&](const std::vector<ReadSeen>& seen, size_t from, size_t to) {
        std::string s;
        for (size_t i = from; i < to && i < seen.size(); i++)
            for (int f = 0; f < 4; f++) {
                if (seen[i].linear == cpu_linear(P::dgroup, uint16_t(A + 2 * f))) s += char('0' + f);
                if (seen[i].linear == cpu_linear(P::dgroup, uint16_t(E + 2 * f))) s += char('a' + f);
            }
        return s;
    };
    // The entry cut into bands, from M's copy of e to the removal's call.
    const struct {
        const char* why;
        Rect r, e;
        const char* reads;
    } bands[] = {
        {"r starts above and ends below", {10, 0, 30, 30}, {20, 10, 40, 20}, "abcd" "1bb" "0123b" "3dd" "0123d" "0a2c"},
        {"r starts inside, ends below", {10, 10, 30, 30}, {20, 0, 40, 20}, "abcd" "1babcd11" "3dd" "0123d" "0a2c"},
        {"the same rows", {10, 0, 30, 20}, {20, 0, 40, 20}, "abcd" "1bb" "3dd" "0a2c"},
    };
    for (const auto& c : bands) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        set_view(m);
        set_list(m, {c.e});
        put(m, A, c.r);
        ReadLog log;
        std::vector<size_t> overlaps;  // the log's length at each overlap test
        std::vector<ReadSeen> seen;
        Fake& overlap = m.fake(P::Rid::surf_rects_overlap);
        overlap.action = [&] {  // the view, and e until its removal
            const uint16_t a = overlap.calls.back().args[0];
            overlaps.push_back(log.all().size());
            cpu_regs.AX = a == P::ds::view_rect || (a == E && seen.empty()) ? 1 : 0;
        };
        Fake& remove = m.fake(P::Rid::surf_update_list_remove);
        remove.action = [&] {  // the list emptied, so the bands are appended
            if (seen.empty()) seen = log.all();
            cpu_write_word(cpu_regs.DS, P::ds::update_count, 0);
            cpu_write_word(cpu_regs.DS, P::ds::update_list_end, E);
        };
        ASSERT_TRUE(m.call(P::Rid::surf_update_list_add, {A}).returned);
        ASSERT_GE(overlaps.size(), 2u);
        EXPECT_EQ(letters(seen, overlaps[1], seen.size()), c.reads);
    }
    // After the merge walk's last test: the foot test's end, then the count
    // and, with room, the end for the copy and the count for its step.
    const struct {
        const char* why;
        int16_t entries;
        const char* reads;
    } appends[] = {{"room", 47, "EnEn"}, {"full", 48, "En"}};
    for (const auto& c : appends) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        set_view(m, {0, 0, 320, 200});
        std::vector<Rect> entries;
        for (int16_t i = 0; i < c.entries; i++) entries.push_back({int16_t(i * 6), 0, int16_t(i * 6 + 5), 10});
        set_list(m, entries);
        put(m, A, Rect{0, 100, 5, 110});
        ReadLog log;
        size_t last_merge = 0;
        m.fake(P::Rid::surf_rect_try_merge).action = [&] { last_merge = log.all().size(), cpu_regs.AX = 0; };
        ASSERT_TRUE(m.call(P::Rid::surf_update_list_add, {A}).returned);
        std::string s;
        for (size_t i = last_merge; i < log.all().size(); i++) {
            const uint32_t at = log.all()[i].linear;
            if (at == cpu_linear(P::dgroup, P::ds::update_count)) s += 'n';
            if (at == cpu_linear(P::dgroup, P::ds::update_list_end)) s += 'E';
        }
        EXPECT_EQ(s, c.reads);
    }
}

// The clamp's 50 bytes put each edge's MOV AX where the jump past the
// store before it lands (0Fh, 1Ah and 25h in) and POP BP at 30h: each run
// from there reports its offset; the stores, which the jumps skip, stand
// at the entry.
TYPED_TEST(SurfRect, ClampReportsWhereItsBytesPutEachEdge) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::surf_clamp_rect_to_view).off;
    const std::pair<Rect, std::vector<uint16_t>> cases[] = {
        {{20, 30, 100, 60}, {0, 0, 0x0F, 0x1A, 0x25, 0x30}},                 // inside: no store
        {{0, 0, 200, 100}, {0, 0, 0, 0x0F, 0, 0x1A, 0, 0x25, 0, 0x30}},      // every edge stored
        {{0, 30, 100, 100}, {0, 0, 0, 0x0F, 0x1A, 0x25, 0, 0x30}},           // x0 and y1 stored
    };
    for (const auto& [rect, want] : cases) {
        GameMachine<P> m;
        set_view(m, {10, 20, 110, 70});
        put(m, A, rect);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(P::Rid::surf_clamp_rect_to_view, {A}).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x32);
        EXPECT_EQ(ips, want) << rect[0] << ", " << rect[1] << ", " << rect[2] << ", " << rect[3];
    }
}

TYPED_TEST(SurfRect, ClampAndUnion) {
    using P = TypeParam;
    GameMachine<P> m;
    set_view(m, {10, 20, 110, 70});
    put(m, A, {0, 30, 200, 40});
    const uint64_t start = cpu_cycles;
    const CallResult clamped = m.call(P::Rid::surf_clamp_rect_to_view, {A});
    ASSERT_TRUE(clamped.returned);
    // Three instructions a test, one a store, the frame's four and the load of r.
    EXPECT_EQ(cpu_cycles - start, 3u + 4 * 3 + 2 + 2);
    EXPECT_EQ(clamped.regs.BX, A);
    EXPECT_EQ(clamped.regs.AX, 70) << "the view's bottom";
    EXPECT_EQ(clamped.regs.SF, 1) << "40 against 70";
    EXPECT_EQ(get(m, A), (Rect{10, 30, 110, 40}));
    EXPECT_EQ(m.writes(),
              (ByteRanges{{GameMachine<P>::lin(P::dgroup, A), 1}, {GameMachine<P>::lin(P::dgroup, A + 4), 1}}))
        << "only the fields that change are written";

    put(m, A, {9999, 9999, 0, 0});
    put(m, B, {-3, 5, 7, 9});
    ASSERT_TRUE(m.call(P::Rid::surf_rect_union, {A, B, A}).returned);
    EXPECT_EQ(get(m, A), (Rect{-3, 5, 7, 9}));
    put(m, C, {0, 0, 1, 20});
    ASSERT_TRUE(m.call(P::Rid::surf_rect_union, {A, C, C}).returned);
    EXPECT_EQ(get(m, C), (Rect{-3, 0, 7, 20}));
}

TYPED_TEST(SurfRect, RemoveMovesTheFollowingEntriesDown) {
    using P = TypeParam;
    GameMachine<P> m;
    set_list(m, {{1, 1, 2, 2}, {3, 3, 4, 4}, {5, 5, 6, 6}});
    ASSERT_TRUE(m.call(P::Rid::surf_update_list_remove, {uint16_t(P::ds::update_list + 8)}).returned);
    EXPECT_EQ(list(m), (std::vector<Rect>{{1, 1, 2, 2}, {5, 5, 6, 6}}));
    EXPECT_EQ(m.ds_word(P::ds::update_list_end), P::ds::update_list + 16);
    EXPECT_EQ(get(m, P::ds::update_list + 16), (Rect{5, 5, 6, 6})) << "slots past the end keep what they held";
    ASSERT_TRUE(m.call(P::Rid::surf_update_list_remove, {uint16_t(P::ds::update_list + 8)}).returned);
    EXPECT_EQ(list(m), (std::vector<Rect>{{1, 1, 2, 2}}));
    ASSERT_TRUE(m.call(P::Rid::surf_reset_update_list).returned);
    EXPECT_EQ(m.ds_word(P::ds::update_count), 0);
    EXPECT_EQ(m.ds_word(P::ds::update_list_end), P::ds::update_list);
}

TYPED_TEST(SurfRect, AddDropsClampsMergesAndCutsIntoBands) {
    using P = TypeParam;
    struct Case {
        const char* what;
        std::vector<Rect> before;
        Rect r;
        std::vector<Rect> after;
        Rect r_after;
    };
    const Case cases[] = {
        {"first entry", {}, {10, 10, 20, 20}, {{10, 10, 20, 20}}, {10, 10, 20, 20}},
        {"outside", {}, {300, 10, 320, 20}, {}, {300, 10, 320, 20}},
        {"touching the right edge", {}, {200, 10, 220, 20}, {}, {200, 10, 220, 20}},
        {"clamped", {}, {-5, 90, 20, 130}, {{0, 90, 20, 100}}, {0, 90, 20, 100}},
        {"inside an entry", {{0, 0, 50, 50}}, {10, 10, 20, 20}, {{0, 0, 50, 50}}, {10, 10, 20, 20}},
        {"merged below", {{0, 0, 40, 10}}, {0, 10, 40, 20}, {{0, 0, 40, 20}}, {0, 10, 40, 20}},
        {"side by side", {{40, 10, 80, 20}}, {0, 10, 40, 20}, {{40, 10, 80, 20}, {0, 10, 40, 20}}, {0, 10, 40, 20}},
        {"merged into the first only", {{0, 0, 40, 10}, {0, 20, 40, 30}}, {0, 10, 40, 20},
         {{0, 0, 40, 20}, {0, 20, 40, 30}}, {0, 10, 40, 20}},
        {"bands", {{20, 0, 40, 20}}, {10, 10, 30, 30},
         {{20, 0, 40, 10}, {10, 10, 40, 20}, {10, 20, 30, 30}}, {10, 10, 30, 30}},
        {"zero width", {}, {5, 5, 5, 9}, {{5, 5, 5, 9}}, {5, 5, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        set_view(m);
        set_list(m, c.before);
        add(m, c.r);
        EXPECT_EQ(list(m), c.after);
        EXPECT_EQ(m.ds_word(P::ds::update_list_end), P::ds::update_list + 8 * c.after.size());
        EXPECT_EQ(get(m, A), c.r_after);
    }
}

// Every pixel of the view covered by a set of Rects.
using Pixels = std::set<std::pair<int, int>>;
void cover(Pixels& p, Rect r, Rect view) {
    for (int y = std::max(r[1], view[1]); y < std::min(r[3], view[3]); y++)
        for (int x = std::max(r[0], view[0]); x < std::min(r[2], view[2]); x++) p.insert({x, y});
}

TYPED_TEST(SurfRect, ListIsDisjointInsideTheViewAndCoversExactlyWhatWasAdded) {
    using P = TypeParam;
    std::mt19937 rng(22);
    const Rect view{16, 8, 112, 72};
    for (int trial = 0; trial < 60; trial++) {
        SCOPED_TRACE(trial);
        GameMachine<P> m;
        set_view(m, view);
        ASSERT_TRUE(m.call(P::Rid::surf_reset_update_list).returned);
        Pixels added;
        const int n = 1 + int(rng() % 7);
        for (int i = 0; i < n; i++) {
            auto coord = [&](int lo, int hi) { return int16_t(lo + int(rng() % uint32_t(hi - lo))); };
            int16_t x0 = coord(0, 124), y0 = coord(0, 80);
            Rect r{x0, y0, int16_t(x0 + coord(0, 40)), int16_t(y0 + coord(0, 30))};
            cover(added, r, view);
            add(m, r);
            const std::vector<Rect> l = list(m);
            ASSERT_LE(l.size(), 48u);
            Pixels got;
            size_t area = 0;
            for (const Rect& e : l) {
                EXPECT_GE(e[0], view[0]);
                EXPECT_GE(e[1], view[1]);
                EXPECT_LE(e[2], view[2]);
                EXPECT_LE(e[3], view[3]);
                if (e[2] > e[0] && e[3] > e[1]) area += size_t((e[2] - e[0]) * (e[3] - e[1]));
                cover(got, e, view);
            }
            EXPECT_EQ(area, got.size()) << "entries overlap";
            EXPECT_EQ(got, added);
        }
    }
}

// A 49th entry widens the 48th: the words after the list are not written.
// An add keeps 30 bytes of locals with SI and DI saved below them; what it
// calls runs beneath them.
// Each way through the Rect tests and the list's routines charges its
// steps: the frame and the pointers, each comparison's MOV AX, CMP and
// jump, a merge's or a union's store (b's word loaded where it is taken;
// a merge below then jumps past the test of the edge above),
// a removal's string move and step a pass (the REP a word on top), an add's calls with their
// pushes, PUSH CS and ADD SP, each walk's start, its passes' tests and
// steps, the append and the widening of the 48th entry.
TYPED_TEST(SurfRect, EachWayThroughChargesItsSteps) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Whole {
        const char* what;
        Rid routine;
        Rect a, b;
        uint64_t want;
    };
    const Whole wholes[] = {
        {"merged below", Rid::surf_rect_try_merge, {0, 0, 10, 10}, {0, 10, 10, 20}, 9 + 6 + 2 + 1 + 5},
        {"below, x0 differs", Rid::surf_rect_try_merge, {0, 0, 10, 10}, {1, 10, 10, 20}, 9 + 3 + 5},
        {"below, x1 differs", Rid::surf_rect_try_merge, {0, 0, 10, 10}, {0, 10, 11, 20}, 9 + 6 + 5},
        {"merged above", Rid::surf_rect_try_merge, {0, 10, 10, 20}, {0, 0, 10, 10}, 9 + 3 + 6 + 2 + 5},
        {"apart", Rid::surf_rect_try_merge, {0, 0, 10, 10}, {0, 20, 10, 30}, 9 + 3 + 5},
        {"union of b's words", Rid::surf_rect_union, {5, 5, 6, 6}, {0, 0, 10, 10}, 7 + 4 * 5 + 4},
    };
    for (const Whole& c : wholes) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        put(m, A, c.a);
        put(m, B, c.b);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(c.routine, {A, B, A}).returned);
        EXPECT_EQ(cpu_cycles - start, c.want);
    }
    {  // the first of three removed: two passes move the others down
        GameMachine<P> m;
        set_list(m, {{1, 1, 2, 2}, {3, 3, 4, 4}, {5, 5, 6, 6}});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::surf_update_list_remove, {P::ds::update_list}).returned);
        EXPECT_EQ(cpu_cycles - start, 10u + 2 * (12 + 4) + 6);  // the REP a word on top
    }
    struct Add {
        const char* what;
        size_t entries;
        Rid answers;  // the walk whose routine answers 1 (surf_update_list_add: none)
        std::vector<uint64_t> want;  // the stretches to each call and to the return
    };
    const Add adds[] = {
        {"appended to an empty list", 0, Rid::surf_update_list_add, {11, 6, 1 + 3 * 4 + 2 + 8 + 4 + 5}},
        {"contained", 1, Rid::surf_rect_contains, {11, 6, 1 + 4 + 4, 3 + 5}},
        {"merged", 1, Rid::surf_rect_try_merge, {11, 6, 9, 3 + 3 + 4 + 4, 3 + 3 + 4 + 4, 3 + 5}},
        {"appended after one entry", 1, Rid::surf_update_list_add, {11, 6, 9, 14, 14, 3 + 3 + 2 + 8 + 4 + 5}},
    };
    for (const Add& c : adds) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        set_view(m);
        set_list(m, std::vector<Rect>(c.entries, Rect{100, 50, 110, 60}));
        put(m, A, {10, 10, 20, 20});
        std::vector<uint64_t> at;
        for (Rid id : {Rid::surf_rects_overlap, Rid::surf_clamp_rect_to_view, Rid::surf_rect_contains, Rid::surf_rect_try_merge})
            m.fake(id).action = [&at, &c, id] {
                at.push_back(cpu_cycles);
                // The view's test (the first call) lets the Rect in.
                cpu_regs.AX = (id == c.answers || (id == Rid::surf_rects_overlap && at.size() == 1)) ? 1 : 0;
            };
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::surf_update_list_add, {A}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> stretches;
        for (size_t i = 0; i < at.size(); i++) stretches.push_back(at[i] - (i == 0 ? start : at[i - 1]));
        EXPECT_EQ(stretches, c.want);
    }
    {  // the 48th entry widened to take r in: from the last merge test on
        GameMachine<P> m;
        set_view(m);
        set_list(m, std::vector<Rect>(48, Rect{0, 0, 100, 100}));
        put(m, A, {10, 10, 20, 20});
        uint64_t last = 0;
        int calls = 0;
        for (Rid id : {Rid::surf_rects_overlap, Rid::surf_clamp_rect_to_view, Rid::surf_rect_contains, Rid::surf_rect_try_merge})
            m.fake(id).action = [&] { last = cpu_cycles, cpu_regs.AX = ++calls == 1 ? 1 : 0; };
        ASSERT_TRUE(m.call(Rid::surf_update_list_add, {A}).returned);
        EXPECT_EQ(cpu_cycles - last, 3u + 3 + 2 + 4 * 4 + 1 + 5);
    }
}

// The removal's move and the add's three walks are each entered by a JMP
// to their test at the foot: each jump that test takes back into a pass is
// a poll, the first pass's included, and the test that fails polls no more.
TYPED_TEST(SurfRect, TheListsLoopsPollWhereTheirTestsJumpBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    auto offsets = [](const PollTrail& t, uint64_t start) {
        std::vector<uint64_t> v;
        for (const auto& p : t.polls) v.push_back(p.cycles - start);
        return v;
    };
    {  // the first of three removed: two passes, 12 and the REP's 4 each
        GameMachine<P> m;
        set_list(m, {{1, 1, 2, 2}, {3, 3, 4, 4}, {5, 5, 6, 6}});
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::surf_update_list_remove, {P::ds::update_list}).returned);
        EXPECT_EQ(offsets(trail, start), (std::vector<uint64_t>{10, 10 + 16}));
    }
    {  // appended after two entries: each walk's call 4 past its pass's poll
        GameMachine<P> m;
        set_view(m);
        set_list(m, std::vector<Rect>(2, Rect{100, 50, 110, 60}));
        put(m, A, {10, 10, 20, 20});
        std::vector<uint64_t> walked;
        int overlaps = 0;
        m.fake(Rid::surf_clamp_rect_to_view);
        m.fake(Rid::surf_rects_overlap).action = [&] {
            // The view's test (the first call) lets the Rect in.
            if (++overlaps > 1) walked.push_back(cpu_cycles);
            cpu_regs.AX = overlaps == 1 ? 1 : 0;
        };
        for (Rid id : {Rid::surf_rect_contains, Rid::surf_rect_try_merge})
            m.fake(id).action = [&] { walked.push_back(cpu_cycles), cpu_regs.AX = 0; };
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::surf_update_list_add, {A}).returned);
        std::vector<uint64_t> want;
        for (uint64_t c : walked) want.push_back(c - start - 4);
        ASSERT_EQ(want.size(), 6u);
        EXPECT_EQ(offsets(trail, start), want);
    }
}

TYPED_TEST(SurfRect, AnAddKeepsThirtyBytesOfLocals) {
    using P = TypeParam;
    constexpr uint16_t BP_AT = RoutineMachine::STACK_TOP - 2 - 4 - 2;  // one argument
    GameMachine<P> m;
    set_view(m);
    set_list(m, {});
    Fake& overlap = m.fake(P::Rid::surf_rects_overlap);
    put(m, A, {10, 10, 20, 20});
    ASSERT_TRUE(m.call(P::Rid::surf_update_list_add, {A}).returned);
    ASSERT_EQ(overlap.count(), 1u);
    EXPECT_EQ(overlap.calls[0].regs.SP, uint16_t(BP_AT - 30 - 4 - 4 - 4));
}

TYPED_TEST(SurfRect, AFortyNinthEntryWidensTheFortyEighth) {
    using P = TypeParam;
    GameMachine<P> m;
    set_view(m, {0, 0, 320, 200});
    std::vector<Rect> full;
    for (int16_t i = 0; i < 48; i++) full.push_back({int16_t(i * 6), 0, int16_t(i * 6 + 5), 10});
    set_list(m, full);
    add(m, {0, 100, 5, 110});
    EXPECT_EQ(m.ds_word(P::ds::update_count), 48);
    EXPECT_EQ(m.ds_word(P::ds::update_list_end), P::ds::update_list + 8 * 48);
    EXPECT_EQ(get(m, P::ds::update_list + 8 * 48), (Rect{0, 0, 0, 0})) << "the words after the list stay";
    EXPECT_EQ(get(m, P::ds::update_list + 8 * 47), (Rect{0, 0, 287, 110}));
}

}  // namespace
