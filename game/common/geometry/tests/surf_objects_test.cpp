// Screen objects: the grow routines, the selection of the Rect sets, the
// static marks and the collection into the update list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfObjects, Vga, Tandy, Ega, Cga);

using Rect = std::array<int16_t, 4>;

constexpr uint16_t POINTS = 0x2000, LIST = 0x2100;  // the test's own places: points or the update list, the flags

// The five arrays of 24 words the init clears: the four flag arrays and the static marks.
template <class P>
std::array<uint16_t, 5> flag_arrays() {
    return {P::ds::object_flags_0a, P::ds::object_flags_0b, P::ds::object_flags_1a, P::ds::object_flags_1b,
            P::ds::object_static};
}
template <class P>
Rect get(const GameMachine<P>& m, uint16_t at) {
    Rect r;
    for (int i = 0; i < 4; i++) r[size_t(i)] = int16_t(m.ds_word(uint16_t(at + 2 * i)));
    return r;
}
template <class P>
void put(GameMachine<P>& m, uint16_t at, Rect r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), uint16_t(r[size_t(i)]));
}

// Tracking on for n objects with set a of buffer 0 current and cleared.
template <class P>
void track(GameMachine<P>& m, uint16_t n) {
    m.set_ds_word(P::ds::objects_active, 1);
    m.set_ds_word(P::ds::object_count, n);
    m.set_ds_word(P::ds::cur_object_rects, P::ds::object_rects_0a);
    m.set_ds_word(P::ds::cur_object_flags, P::ds::object_flags_0a);
    for (uint16_t i = 0; i < 24; i++) m.set_ds_word(uint16_t(P::ds::object_flags_0a + 2 * i), 0);
}
template <class P>
Rect cur(const GameMachine<P>& m, uint16_t n) { return get(m, uint16_t(P::ds::object_rects_0a + 8 * n)); }
template <class P>
void grow(GameMachine<P>& m, typename P::Rid id, std::initializer_list<FixtureArg> args) {
    ASSERT_TRUE(m.call(id, args).returned);
}

TYPED_TEST(SurfObjects, FirstGrowReplacesLaterGrowsExtend) {
    using P = TypeParam;
    GameMachine<P> m;
    track(m, 3);
    grow(m, P::Rid::surf_dirty_add_rect, {1, 50, 40, 10, 20});
    EXPECT_EQ(cur(m, 1), (Rect{50, 40, 10, 20})) << "corners are not reordered";
    EXPECT_EQ(m.ds_word(P::ds::object_flags_0a + 2), 1);
    grow(m, P::Rid::surf_dirty_add_rect, {1, 45, 41, 12, 19});
    EXPECT_EQ(cur(m, 1), (Rect{45, 40, 12, 20}));

    m.set_ds_word(POINTS, 100), m.set_ds_word(POINTS + 2, 60);
    grow(m, P::Rid::surf_dirty_add_point, {2, POINTS});
    EXPECT_EQ(cur(m, 2), (Rect{100, 60, 100, 60}));
    m.set_ds_word(POINTS, 95);
    grow(m, P::Rid::surf_dirty_add_point, {2, POINTS});
    EXPECT_EQ(cur(m, 2), (Rect{95, 60, 100, 60})) << "only x0 moves";
    m.set_ds_word(POINTS, -200), m.set_ds_word(POINTS + 2, 70);
    grow(m, P::Rid::surf_dirty_add_point, {2, POINTS});
    EXPECT_EQ(cur(m, 2), (Rect{-200, 60, 100, 70})) << "signed";
}

// A whole grow's charge on each way: the frame and the tracking test (the
// way out when it is off), the number's two tests (the way out when one
// refuses it: a negative number at the first; the second loads the number
// into AX for the addresses), the two addresses, then the point's loads or the flag's test,
// the first grow's stores or each edge's tests with a store where an edge
// moves (a point's high edge after its second test), and the four of the
// way out.
TYPED_TEST(SurfObjects, EachGrowChargesItsWay) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        bool active;
        bool flagged;
        Rid id;
        std::vector<uint16_t> args;
        uint64_t cycles;
    };
    const Case cases[] = {
        {"point, tracking off", false, false, Rid::surf_dirty_add_point, {0, POINTS}, 10},
        {"point, number refused", true, false, Rid::surf_dirty_add_point, {5, POINTS}, 15},
        {"point, first", true, false, Rid::surf_dirty_add_point, {0, POINTS}, 33},
        {"point, inside", true, true, Rid::surf_dirty_add_point, {0, POINTS}, 35},
        {"point, high edges", true, true, Rid::surf_dirty_add_point, {1, POINTS}, 37},
        {"rect, tracking off", false, false, Rid::surf_dirty_add_rect, {0, 1, 2, 3, 4}, 10},
        {"rect, negative number refused at its first test", true, false, Rid::surf_dirty_add_rect, {0xFFFF, 1, 2, 3, 4}, 12},
        {"rect, number past the count refused", true, false, Rid::surf_dirty_add_rect, {2, 1, 2, 3, 4}, 15},
        {"rect, first", true, false, Rid::surf_dirty_add_rect, {0, 1, 2, 3, 4}, 34},
        {"rect, inside", true, true, Rid::surf_dirty_add_rect, {0, 100, 50, 100, 50}, 36},
        {"rect, two edges", true, true, Rid::surf_dirty_add_rect, {0, 10, 50, 100, 90}, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        track(m, 2);
        m.set_ds_word(P::ds::objects_active, c.active ? 1 : 0);
        put(m, P::ds::object_rects_0a, Rect{50, 40, 150, 80});  // object 0
        put(m, uint16_t(P::ds::object_rects_0a + 8), Rect{0, 0, 10, 10});  // object 1
        m.set_ds_word(P::ds::object_flags_0a, c.flagged ? 1 : 0);
        m.set_ds_word(uint16_t(P::ds::object_flags_0a + 2), c.flagged ? 1 : 0);
        m.set_ds_word(POINTS, 100), m.set_ds_word(POINTS + 2, 50);  // inside object 0, past object 1's high edges
        uint16_t a[5] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE((c.args.size() == 2 ? m.call(c.id, {a[0], a[1]}) : m.call(c.id, {a[0], a[1], a[2], a[3], a[4]})).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles);
    }
}

// The set swap, the static marks' redraw and tracking's end charge their
// frames and set-ups, each pass's count test, mark test (the full redraw's
// behind a set mark), clear and step, the last test and the way out.
TYPED_TEST(SurfObjects, TheSwapTheMarksAndTheEndChargeEachPass) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* way;
        Rid id;
        uint16_t count, toggle;
        uint64_t cycles;
        uint16_t parity = 0;
    };
    const Case cases[] = {
        {"swap, no objects", Rid::surf_swap_object_rects, 0, 0, 18 + 2 + 4},
        {"swap, toggled", Rid::surf_swap_object_rects, 0, 1, 20 + 2 + 4},
        // The odd buffer's arm, laid out first, ends in the JMP past the other.
        {"swap, the odd buffer", Rid::surf_swap_object_rects, 0, 0, 19 + 2 + 4, 1},
        {"swap, the odd buffer, toggled", Rid::surf_swap_object_rects, 0, 1, 21 + 2 + 4, 1},
        {"swap, a static and a moving object", Rid::surf_swap_object_rects, 2, 0, 18 + 11 + 10 + 2 + 4},
        {"marks, a static and a moving object", Rid::surf_mark_objects_for_redraw, 2, 0, 10 + 8 + 7 + 2 + 4},
        {"tracking's end", Rid::surf_init_objects, 0, 0, 6 + 1 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        track(m, c.count);
        m.set_ds_word(P::ds::rect_set_toggle, c.toggle);
        m.set_ds_word(P::ds::buffer_parity, c.parity);
        m.set_ds_word(P::ds::object_static, 1);  // object 0 static, object 1 not
        m.set_ds_word(uint16_t(P::ds::object_static + 2), 0);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE((c.id == Rid::surf_init_objects ? m.call(c.id, {0}) : m.call(c.id)).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles);
    }
}

// Each pass loop over the objects is entered by a JMP to its count test at
// the foot: each JL taken into a pass is its poll, the first pass's
// included, and the last test, not taken, polls no more. Two objects, the
// first static, no flag set; the callees faked.
TYPED_TEST(SurfObjects, ThePassLoopsPollWhereTheirTestJumpsBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* loop;
        Rid id;
        std::vector<uint64_t> polls;
    };
    const Case cases[] = {
        // the set-up 18, the test 2; the static pass 9, the test 2
        {"swap", Rid::surf_swap_object_rects, {18 + 2, 18 + 2 + 9 + 2}},
        // the set-up 9, the test 2; a pass with its flag clear 6, the test 2
        {"collect", Rid::surf_collect_dirty_rects, {9 + 2, 9 + 2 + 6 + 2}},
        // the set-up 15, the test 2; the five clears 10, the test 2
        {"init", Rid::surf_init_objects, {15 + 2, 15 + 2 + 10 + 2}},
        // the set-up 10, the test 2; the static pass 6, the test 2
        {"marks", Rid::surf_mark_objects_for_redraw, {10 + 2, 10 + 2 + 6 + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        GameMachine<P> m;
        track(m, 2);
        m.set_ds_word(P::ds::object_static, 1);
        m.set_ds_word(uint16_t(P::ds::object_static + 2), 0);
        for (uint16_t i = 0; i < 2; i++) m.set_ds_word(uint16_t(LIST + 2 * i), 0);
        m.fake(Rid::surf_set_redraw_flags);
        if (c.id == Rid::surf_init_objects) m.fake(Rid::surf_swap_object_rects);
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE((c.id == Rid::surf_init_objects         ? m.call(c.id, {2})
                     : c.id == Rid::surf_collect_dirty_rects ? m.call(c.id, {POINTS, LIST})
                                                             : m.call(c.id))
                        .returned);
        std::vector<uint64_t> polls;
        for (const auto& p : trail.polls) polls.push_back(p.cycles - start);
        EXPECT_EQ(polls, c.polls);
    }
}

// The box's whole charge on both ways, with its callee's own (a first
// point 33, a first Rect 34): its frame and the size's test, the point's
// words put in the frame with their address and n pushed, or the quarter
// and the four corners formed and pushed with n; the call; ADD SP, the
// jump and MOV SP,BP, or ADD SP and MOV SP,BP; the four of the way out.
TYPED_TEST(SurfObjects, TheBoxChargesBothWays) {
    using P = TypeParam;
    struct Case {
        uint16_t size;
        uint64_t cycles;
    };
    for (const Case& c : {Case{0, 7 + 9 + 33 + 3 + 4}, Case{4, 7 + 22 + 34 + 2 + 4}}) {
        GameMachine<P> m;
        track(m, 1);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::surf_dirty_add_box, {0, 100, 50, c.size}).returned);
        EXPECT_EQ(cpu_cycles - start, c.cycles) << "size " << c.size;
    }
}

// The point list's whole charge with its callee's first Rect (34): the
// acceptance test and the pointers (18), the first point (8); each further
// point its count step, pointer step and JMP back (4) and four a
// coordinate, five where it raises the high edge; the last count step with
// the five words, PUSH CS and the call (9); ADD SP,10 and the way out (5).
TYPED_TEST(SurfObjects, ThePointListChargesEachPointByItsWay) {
    using P = TypeParam;
    struct Case {
        const char* way;
        std::vector<int16_t> pts;
        uint64_t passes;
    };
    const Case cases[] = {
        {"one point", {10, 20}, 0},
        {"a second inside", {10, 20, 10, 20}, 12},
        {"a second lower on both", {10, 20, 5, 15}, 12},
        {"a second higher in x", {10, 20, 15, 20}, 13},
        {"a second higher on both", {10, 20, 15, 25}, 14},
        {"three points", {10, 20, 15, 25, 5, 30}, 14 + 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        track(m, 1);
        for (size_t i = 0; i < c.pts.size(); i++) m.set_ds_word(uint16_t(POINTS + 2 * i), uint16_t(c.pts[i]));
        const uint64_t start = cpu_cycles;
        grow(m, P::Rid::surf_dirty_add_points, {0, uint16_t(c.pts.size() / 2), POINTS});
        EXPECT_EQ(cpu_cycles - start, 18 + 8 + c.passes + 9 + 34 + 5);
    }
}

// Tracking's start with its two calls stood in for: the frame and the
// count's test (6), the stores with the first call (6), the toggle's store
// with the loop's set-up (3), 12 a pass, the last test with the swap's call
// (4) and the way out (4).
TYPED_TEST(SurfObjects, TheStartChargesItsSetUpAndEachPass) {
    using P = TypeParam;
    for (uint16_t n : {1, 3}) {
        GameMachine<P> m;
        m.fake(P::Rid::surf_set_redraw_flags);
        m.fake(P::Rid::surf_swap_object_rects);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::surf_init_objects, {n}).returned);
        EXPECT_EQ(cpu_cycles - start, 6 + 6 + 3 + 12u * n + 4 + 4) << n << " objects";
    }
}

TYPED_TEST(SurfObjects, OutOfRangeNumbersAndTrackingOffChangeNothing) {
    using P = TypeParam;
    for (int n : {3, -1, 24}) {
        GameMachine<P> m;
        track(m, 3);
        grow(m, P::Rid::surf_dirty_add_rect, {n, 1, 2, 3, 4});
        EXPECT_TRUE(m.writes().empty()) << n;
    }
    GameMachine<P> m;
    track(m, 3);
    m.set_ds_word(P::ds::objects_active, 0);
    m.set_ds_word(POINTS, 1);
    grow(m, P::Rid::surf_dirty_add_rect, {0, 1, 2, 3, 4});
    EXPECT_TRUE(m.writes().empty());
    grow(m, P::Rid::surf_dirty_add_point, {0, POINTS});
    EXPECT_TRUE(m.writes().empty());
    grow(m, P::Rid::surf_dirty_add_points, {0, 1, POINTS});
    EXPECT_TRUE(m.writes().empty());
    grow(m, P::Rid::surf_dirty_add_box, {0, 10, 10, 4});
    EXPECT_TRUE(m.writes().empty());
}

TYPED_TEST(SurfObjects, BoxesPointListsAndBitmaps) {
    using P = TypeParam;
    struct Case {
        uint16_t size;
        Rect want;
    };
    for (const Case& c : {Case{0, {100, 50, 100, 50}}, Case{1, {99, 50, 101, 50}}, Case{4, {96, 48, 104, 52}},
                          Case{8, {92, 45, 108, 55}}}) {
        GameMachine<P> m;
        track(m, 1);
        grow(m, P::Rid::surf_dirty_add_box, {0, 100, 50, c.size});
        EXPECT_EQ(cur(m, 0), c.want) << c.size;
    }

    {
        GameMachine<P> m;
        track(m, 2);
        const int16_t pts[] = {10, 20, 5, 25, 30, 15, 12, 18};
        for (int i = 0; i < 8; i++) m.set_ds_word(uint16_t(POINTS + 2 * i), uint16_t(pts[i]));
        grow(m, P::Rid::surf_dirty_add_points, {0, 4, POINTS});
        EXPECT_EQ(cur(m, 0), (Rect{5, 15, 30, 25}));
        grow(m, P::Rid::surf_dirty_add_points, {1, 1, POINTS + 4});
        EXPECT_EQ(cur(m, 1), (Rect{5, 25, 5, 25})) << "one point is the rect (x, y, x, y)";
    }
    {
        // The count is an unsigned word taken down before its test: 8002h
        // reads 32770 points, round the whole segment, and so meets the
        // point 4000h bytes on.
        GameMachine<P> m;
        track(m, 1);
        m.set_ds_word(POINTS, 10), m.set_ds_word(POINTS + 2, 20);
        m.set_ds_word(POINTS + 0x4000, uint16_t(-300)), m.set_ds_word(POINTS + 0x4002, 400);
        grow(m, P::Rid::surf_dirty_add_points, {0, 0x8002, POINTS});
        const Rect r = cur(m, 0);
        EXPECT_LE(r[0], -300);
        EXPECT_GE(r[3], 400);
    }

    // A bitmap header at 5000:0010 placed at (x, y): the shift applies to
    // x + width, where two pixels a byte make the header's width bytes.
    struct Bitmap {
        uint16_t width, height, x, y, shift;
        Rect want;
    };
    for (const Bitmap& c : {Bitmap{16, 8, 20, 30, 0, {20, 30, 36, 38}}, Bitmap{16, 8, 20, 30, 1, {20, 30, 72, 38}},
                            Bitmap{20, 10, 100, 50, 0, {100, 50, 120, 60}},
                            Bitmap{20, 10, 100, 50, 1, {100, 50, 240, 60}}}) {
        GameMachine<P> b;
        track(b, 2);
        b.set_ds_word(P::ds::align_shift, c.shift);
        b.poke_word(0x5000, 0x10, c.width), b.poke_word(0x5000, 0x12, c.height);
        b.poke_word(0x5000, 0x18, c.x), b.poke_word(0x5000, 0x1A, c.y);
        grow(b, P::Rid::surf_dirty_add_bitmap_at, {0, Far{0x10, 0x5000}, c.x, c.y});
        grow(b, P::Rid::surf_dirty_add_bitmap, {1, Far{0x10, 0x5000}});
        EXPECT_EQ(cur(b, 0), c.want) << c.width << " " << c.shift;
        EXPECT_EQ(cur(b, 1), c.want) << c.width << " " << c.shift;
    }
}

// Both bitmap entries charge their nineteen instructions, the call's
// pushes, PUSH CS and the arguments' removal among them, and hand the
// dirty-rect routine the header's corner and far edges. The right edge's
// shift count is a byte load (MOV CL,[align_shift]): one read of the low
// byte alone, the high byte not looked at.
TYPED_TEST(SurfObjects, TheBitmapEntriesChargeTheirCallsAndReturns) {
    using P = TypeParam;
    for (bool at : {false, true}) {
        SCOPED_TRACE(at);
        GameMachine<P> m;
        m.set_ds_word(P::ds::align_shift, 0x0301);
        m.poke_word(0x5000, 0x10, 16), m.poke_word(0x5000, 0x12, 8);
        m.poke_word(0x5000, 0x18, 20), m.poke_word(0x5000, 0x1A, 30);
        Fake& add = m.fake(P::Rid::surf_dirty_add_rect);
        const uint32_t shift = RoutineMachine::lin(P::dgroup, P::ds::align_shift);
        ReadLog log;
        const uint64_t start = cpu_cycles;
        const CallResult r = at ? m.call(P::Rid::surf_dirty_add_bitmap_at, {3, Far{0x10, 0x5000}, 20, 30})
                                : m.call(P::Rid::surf_dirty_add_bitmap, {3, Far{0x10, 0x5000}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, 19u) << at;
        EXPECT_EQ(log.within(shift, shift + 2), (std::vector<ReadSeen>{{shift, 1}}));
        ASSERT_EQ(add.count(), 1u);
        EXPECT_EQ(add.arg(0, 0), 3);
        EXPECT_EQ(add.arg(0, 3), 72);
        EXPECT_EQ(add.arg(0, 4), 38);
        EXPECT_EQ(r.regs.ES, 0x5000);
        EXPECT_EQ(r.regs.BX, 0x10);
    }
}

// The bitmap entries' 49 and 45 bytes (each padded to an even end) put the
// near call's return five bytes before the end, 2Ch and 28h in: the call
// pushes it and the run after it reports there.
TYPED_TEST(SurfObjects, TheBitmapEntriesReturnWhereTheirBytesPutThem) {
    using P = TypeParam;
    for (const bool at : {false, true}) {
        SCOPED_TRACE(at);
        const auto id = at ? P::Rid::surf_dirty_add_bitmap_at : P::Rid::surf_dirty_add_bitmap;
        const uint16_t entry = GameMachine<P>::far_to(id).off, grown = at ? 0x28 : 0x2C;
        GameMachine<P> m;
        m.poke_word(0x5000, 0x10, 16), m.poke_word(0x5000, 0x12, 8);
        std::vector<uint16_t> returns;
        m.fake(P::Rid::surf_dirty_add_rect).action = [&m, &returns, entry] {
            returns.push_back(uint16_t(m.word(cpu_regs.SS, cpu_regs.SP) - entry));
        };
        BlockStamps blocks;
        const CallResult r = at ? m.call(id, {3, Far{0x10, 0x5000}, 20, 30}) : m.call(id, {3, Far{0x10, 0x5000}});
        ASSERT_TRUE(r.returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x32);
        EXPECT_EQ(returns, std::vector<uint16_t>{grown});
        EXPECT_EQ(ips, (std::vector<uint16_t>{0, grown}));
    }
}

// The box and the point list reach the module's own routines by PUSH CS
// and a near call: each stretch up to that call charges its pushes, PUSH
// CS and the CALL.
TYPED_TEST(SurfObjects, TheBoxAndThePointListChargeTheirNearCalls) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        Rid routine;
        std::vector<uint16_t> args;
        const char* way;
    };
    const Case cases[] = {
        {Rid::surf_dirty_add_box, {0, 100, 50, 0}, "a point"},
        {Rid::surf_dirty_add_box, {0, 100, 50, 4}, "a box"},
        {Rid::surf_dirty_add_points, {0, 2, POINTS}, "two points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        track(m, 1);
        m.set_ds_word(POINTS, 10), m.set_ds_word(POINTS + 2, 20);
        m.set_ds_word(POINTS + 4, 30), m.set_ds_word(POINTS + 6, 5);
        CallLog log;
        watch(m, log, Rid::surf_dirty_add_rect, "nnnnn");
        watch(m, log, Rid::surf_dirty_add_point, "nw");
        uint16_t a[4] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {a[0], a[1], a[2], a[3]}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

TYPED_TEST(SurfObjects, SwapPicksTheSetsByParityAndToggleAndKeepsStaticFlags) {
    using P = TypeParam;
    struct Case {
        uint16_t parity, toggle, cur_rects, cur_flags, old_rects, old_flags;
    };
    const Case cases[] = {
        {0, 0, P::ds::object_rects_0a, P::ds::object_flags_0a, P::ds::object_rects_0b, P::ds::object_flags_0b},
        {0, 1, P::ds::object_rects_0b, P::ds::object_flags_0b, P::ds::object_rects_0a, P::ds::object_flags_0a},
        {2, 0, P::ds::object_rects_1a, P::ds::object_flags_1a, P::ds::object_rects_1b, P::ds::object_flags_1b},
        {1, 5, P::ds::object_rects_1b, P::ds::object_flags_1b, P::ds::object_rects_1a, P::ds::object_flags_1a}};
    for (const Case& c : cases) {
        for (uint16_t full : {0, 1}) {
            GameMachine<P> m;
            m.set_ds_word(P::ds::object_count, 3);
            m.set_ds_word(P::ds::buffer_parity, c.parity);
            m.set_ds_word(P::ds::rect_set_toggle, c.toggle);
            m.set_ds_word(uint16_t(P::ds::full_redraw + 2 * c.parity), full);
            for (uint16_t i = 0; i < 4; i++) m.set_ds_word(uint16_t(c.cur_flags + 2 * i), 1);
            m.set_ds_word(P::ds::object_static + 2, 1);
            ASSERT_TRUE(m.call(P::Rid::surf_swap_object_rects).returned);
            EXPECT_EQ(m.ds_word(P::ds::cur_object_rects), c.cur_rects);
            EXPECT_EQ(m.ds_word(P::ds::cur_object_flags), c.cur_flags);
            EXPECT_EQ(m.ds_word(P::ds::old_object_rects), c.old_rects);
            EXPECT_EQ(m.ds_word(P::ds::old_object_flags), c.old_flags);
            EXPECT_EQ(m.ds_word(c.cur_flags), 0);
            EXPECT_EQ(m.ds_word(c.cur_flags + 2), full ? 0 : 1) << "static object " << full;
            EXPECT_EQ(m.ds_word(c.cur_flags + 4), 0);
            EXPECT_EQ(m.ds_word(c.cur_flags + 6), 1) << "past object_count";
        }
    }
}

// The swap reads the buffer's full_redraw in the pass of each static
// object: a full redraw asked for while the flags are cleared reaches the
// static objects after that point.
uint16_t full_redraw_at = 0;

TYPED_TEST(SurfObjects, SwapReadsTheFullRedrawWordInEachStaticPass) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::object_count, 2);
    m.set_ds_word(P::ds::buffer_parity, 0), m.set_ds_word(P::ds::rect_set_toggle, 0);
    m.set_ds_word(P::ds::full_redraw, 0);
    m.set_ds_word(P::ds::object_flags_0a, 1), m.set_ds_word(P::ds::object_flags_0a + 2, 1);
    m.set_ds_word(P::ds::object_static, 0), m.set_ds_word(P::ds::object_static + 2, 1);
    full_redraw_at = P::ds::full_redraw;
    cpu_write_watch_hook = [](uint32_t, uint16_t) { cpu_write_word(P::dgroup, full_redraw_at, 1); };
    cpu_set_write_watch(uint32_t(P::dgroup) * 16 + P::ds::object_flags_0a);  // object 0's flag cleared
    const CallResult r = m.call(P::Rid::surf_swap_object_rects);
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.ds_word(P::ds::object_flags_0a), 0);
    EXPECT_EQ(m.ds_word(P::ds::object_flags_0a + 2), 0) << "the static object's pass saw the full redraw";
}

TYPED_TEST(SurfObjects, InitClearsFlagsAndMarksAndStartsOnSetA) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::buffer_parity, 0);
    m.set_ds_word(P::ds::rect_set_toggle, 1);
    for (uint16_t base : flag_arrays<P>())
        for (uint16_t i = 0; i < 24; i++) m.set_ds_word(uint16_t(base + 2 * i), 7);
    put(m, P::ds::object_rects_0a, {1, 2, 3, 4});
    ASSERT_TRUE(m.call(P::Rid::surf_init_objects, {10}).returned);
    EXPECT_EQ(m.ds_word(P::ds::objects_active), 1);
    EXPECT_EQ(m.ds_word(P::ds::object_count), 10);
    EXPECT_EQ(m.ds_word(P::ds::rect_set_toggle), 0);
    EXPECT_EQ(m.ds_word(P::ds::full_redraw), 1);
    EXPECT_EQ(m.ds_word(P::ds::full_redraw + 2), 1);
    EXPECT_EQ(m.ds_word(P::ds::frame_dirty), 1);
    EXPECT_EQ(m.ds_word(P::ds::cur_object_rects), P::ds::object_rects_0a);
    for (uint16_t base : flag_arrays<P>()) {
        EXPECT_EQ(m.ds_word(uint16_t(base + 18)), 0);
        EXPECT_EQ(m.ds_word(uint16_t(base + 20)), 7) << "object 10 is not touched";
    }
    EXPECT_EQ(get(m, P::ds::object_rects_0a), (Rect{1, 2, 3, 4})) << "the Rects are not cleared";

    ASSERT_TRUE(m.call(P::Rid::surf_init_objects, {0}).returned);
    EXPECT_EQ(m.ds_word(P::ds::objects_active), 0);
    EXPECT_EQ(m.ds_word(P::ds::object_count), 10);
}

// More than 24 objects: the count is kept as given and the clear loop runs
// its passes to it, but stores only into the arrays' 24 words.
TYPED_TEST(SurfObjects, InitClearsNoWordPastTheTwentyFourObjects) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::surf_set_redraw_flags);
    m.fake(P::Rid::surf_swap_object_rects);
    const auto arrays = flag_arrays<P>();
    for (uint16_t base : arrays)
        for (uint16_t i = 0; i < 25; i++) m.set_ds_word(uint16_t(base + 2 * i), 5);
    ASSERT_TRUE(m.call(P::Rid::surf_init_objects, {25}).returned);
    EXPECT_EQ(m.ds_word(P::ds::object_count), 25);
    for (uint16_t base : arrays) {
        EXPECT_EQ(m.ds_word(uint16_t(base + 2 * 23)), 0) << std::hex << base << " object 23";
        EXPECT_EQ(m.ds_word(uint16_t(base + 2 * 24)), 5) << std::hex << base << " the word after the array";
    }
}

// The static mark's seven instructions, the frame among them, leave the
// doubled number in BX. It stores into the 24 words only; a number outside
// 0 to 23 stores nothing, with the same seven instructions and BX = 2n.
TYPED_TEST(SurfObjects, TheStaticMarkStoresOnlyIntoItsTwentyFourWords) {
    using P = TypeParam;
    for (const uint16_t n : {uint16_t(3), uint16_t(23), uint16_t(24), uint16_t(0xFFFF), uint16_t(0x8000)}) {
        SCOPED_TRACE(n);
        GameMachine<P> m;
        for (int i = -2; i < 26; i++) m.set_ds_word(uint16_t(P::ds::object_static + 2 * i), 7);
        const uint64_t start = cpu_cycles;
        const CallResult r = m.call(P::Rid::surf_mark_object_static, {n});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - start, 7u);
        EXPECT_EQ(r.regs.BX, uint16_t(2 * n));
        for (int i = -2; i < 26; i++)
            EXPECT_EQ(m.ds_word(uint16_t(P::ds::object_static + 2 * i)), n < 24 && i == int(n) ? 1 : 7) << "word " << i;
    }
}

// The clear loop compares its index with the count word at every step: a
// count changed while the loop runs (here by a watch on the last store of
// step 1) ends the loop at the new count, above or below the argument.
uint32_t count_at = 0;
uint16_t count_to = 0;
void change_count(uint32_t, uint16_t) { cpu_memory[count_at] = uint8_t(count_to), cpu_memory[count_at + 1] = 0; }

TYPED_TEST(SurfObjects, InitReadsTheCountWordAtEveryStep) {
    using P = TypeParam;
    struct Case {
        uint16_t n, changed_to, cleared;
    };
    for (const Case c : {Case{6, 2, 2}, Case{2, 4, 4}}) {
        SCOPED_TRACE(c.n);
        GameMachine<P> m;
        m.fake(P::Rid::surf_set_redraw_flags);
        m.fake(P::Rid::surf_swap_object_rects);
        const auto arrays = flag_arrays<P>();
        for (uint16_t base : arrays)
            for (uint16_t i = 0; i < 8; i++) m.set_ds_word(uint16_t(base + 2 * i), 7);
        count_at = RoutineMachine::lin(P::dgroup, P::ds::object_count), count_to = c.changed_to;
        cpu_write_watch_hook = change_count;
        cpu_set_write_watch(RoutineMachine::lin(P::dgroup, uint16_t(P::ds::object_static + 2)));
        const bool returned = m.call(P::Rid::surf_init_objects, {c.n}).returned;
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(returned);
        EXPECT_EQ(m.ds_word(P::ds::object_count), c.changed_to);
        for (uint16_t base : arrays)
            for (uint16_t i = 0; i < 8; i++)
                EXPECT_EQ(m.ds_word(uint16_t(base + 2 * i)), i < c.cleared ? 0 : 7) << std::hex << base << " " << i;
    }
}

TYPED_TEST(SurfObjects, StaticObjectsAreCollectedOnlyWhileTheirRedrawIsAsked) {
    using P = TypeParam;
    GameMachine<P> m;
    track(m, 3);
    m.set_ds_word(P::ds::buffer_parity, 1);
    Fake& add = m.fake(P::Rid::surf_update_list_add);
    for (uint16_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(LIST + 2 * i), i == 1 ? 0 : 1);
    m.set_ds_word(P::ds::object_static + 4, 1);  // object 2
    ASSERT_TRUE(m.call(P::Rid::surf_collect_dirty_rects, {POINTS, LIST}).returned);
    ASSERT_EQ(add.count(), 1u);
    EXPECT_EQ(add.arg(0, 0), POINTS);

    m.set_ds_word(P::ds::object_flags_0a + 4, 1);
    ASSERT_TRUE(m.call(P::Rid::surf_mark_objects_for_redraw).returned);
    EXPECT_EQ(m.ds_word(P::ds::objects_redraw + 2), 1) << "buffer 1's word";
    EXPECT_EQ(m.ds_word(P::ds::objects_redraw), 0);
    EXPECT_EQ(m.ds_word(P::ds::object_flags_0a + 4), 0) << "the static object starts a fresh Rect";
    ASSERT_TRUE(m.call(P::Rid::surf_collect_dirty_rects, {POINTS, LIST}).returned);
    ASSERT_EQ(add.count(), 3u);
    EXPECT_EQ(add.arg(1, 0), POINTS);
    EXPECT_EQ(add.arg(2, 0), POINTS + 0x10);
}

// A box of size 0 is the point put into the routine's own two words, x
// then y, whose address goes to surf_dirty_add_point.
TYPED_TEST(SurfObjects, ABoxOfSizeZeroPassesAPointInItsFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 2 * 4 - 4 - 2);
    GameMachine<P> m;
    track(m, 1);
    Fake& point = m.fake(P::Rid::surf_dirty_add_point);
    grow(m, P::Rid::surf_dirty_add_box, {0, 100, 50, 0});
    ASSERT_EQ(point.count(), 1u);
    EXPECT_EQ(point.arg(0, 0), 0);
    EXPECT_EQ(point.arg(0, 1), uint16_t(BP - 4));
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 4)), 100);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 2)), 50);
}

// The growers read tracking's switch before the number, the number twice
// (its sign tested in place, then loaded for the count), then the count
// and the set's two bases; the rect's values only after its flag, each
// where it is stored or, growing, before the edge it is compared with; the
// points' grower its number again where it pushes it. Letters: A the
// switch, N the number [BP+6], C the count, r and f the set's bases, F the
// object's flag, 1-4 x0, y0, x1, y1 of the call, p q s t the Rect's x0, y0,
// x1, y1.
TYPED_TEST(SurfObjects, TheGrowersReadTheirWordsWhereTheirStepsUseThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        const char* why;
        Rid id;
        std::vector<uint16_t> args;
        bool active, flagged;
        const char* letters;
    } cases[] = {
        {"rect, tracking off", Rid::surf_dirty_add_rect, {0, 1, 2, 3, 4}, false, false, "A"},
        {"rect, negative", Rid::surf_dirty_add_rect, {0xFFFF, 1, 2, 3, 4}, true, false, "AN"},
        {"rect, past the count", Rid::surf_dirty_add_rect, {2, 1, 2, 3, 4}, true, false, "ANNC"},
        {"rect, first", Rid::surf_dirty_add_rect, {0, 1, 2, 3, 4}, true, false, "ANNCrfF1234"},
        {"rect, grown", Rid::surf_dirty_add_rect, {0, 10, 50, 100, 90}, true, true, "ANNCrfF1p3s2q4t"},
        {"point", Rid::surf_dirty_add_point, {0, POINTS}, true, true, "ANNCrfFpsqt"},
        {"points", Rid::surf_dirty_add_points, {0, 2, POINTS}, true, true, "ANNCrfN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        track(m, 2);
        m.set_ds_word(P::ds::objects_active, c.active ? 1 : 0);
        put(m, P::ds::object_rects_0a, Rect{50, 40, 150, 80});
        m.set_ds_word(P::ds::object_flags_0a, c.flagged ? 1 : 0);
        m.set_ds_word(POINTS, 100), m.set_ds_word(POINTS + 2, 50), m.set_ds_word(POINTS + 4, 0), m.set_ds_word(POINTS + 6, 0);
        if (c.id == Rid::surf_dirty_add_points) m.fake(Rid::surf_dirty_add_rect);
        const uint16_t words = uint16_t(c.args.size());
        const uint16_t at = uint16_t(RoutineMachine::STACK_TOP - 2 * words);  // the first argument word
        std::vector<std::pair<uint32_t, char>> names = {
            {cpu_linear(P::dgroup, P::ds::objects_active), 'A'},  {cpu_linear(P::dgroup, P::ds::object_count), 'C'},
            {cpu_linear(P::dgroup, P::ds::cur_object_rects), 'r'}, {cpu_linear(P::dgroup, P::ds::cur_object_flags), 'f'},
            {cpu_linear(P::dgroup, P::ds::object_flags_0a), 'F'},  {cpu_linear(P::dgroup, at), 'N'}};
        for (int i = 0; i < 4; i++) {
            names.push_back({cpu_linear(P::dgroup, uint16_t(P::ds::object_rects_0a + 2 * i)), "pqst"[i]});
            if (c.id == Rid::surf_dirty_add_rect) names.push_back({cpu_linear(P::dgroup, uint16_t(at + 2 + 2 * i)), "1234"[i]});
        }
        uint16_t a[5] = {};
        std::copy(c.args.begin(), c.args.end(), a);
        ReadLog log;
        const CallResult r = words == 2   ? m.call(c.id, {a[0], a[1]})
                             : words == 3 ? m.call(c.id, {a[0], a[1], a[2]})
                                          : m.call(c.id, {a[0], a[1], a[2], a[3], a[4]});
        ASSERT_TRUE(r.returned);
        std::string letters;
        for (const ReadSeen& s : log.all())
            for (const auto& [l, k] : names)
                if (s.linear == l) letters += k;
        EXPECT_EQ(letters, c.letters);
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

// The box reads each argument from the frame where its step takes it: the
// size for its test; x and y for the point's words and the number for its
// push; or the size for the quarter and again for the row half-size, then
// each corner's words as it is formed and pushed, last first, and the
// number. Letters: n, x, y, s the four arguments.
TYPED_TEST(SurfObjects, TheBoxReadsItsArgumentsAtEachStep) {
    using P = TypeParam;
    for (const auto& [size, want] : {std::pair{uint16_t(0), "sxyn"}, std::pair{uint16_t(4), "sssyxsyxsn"}}) {
        GameMachine<P> m;
        track(m, 1);
        m.fake(P::Rid::surf_dirty_add_point);
        m.fake(P::Rid::surf_dirty_add_rect);
        const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::surf_dirty_add_box, {0, 100, 50, size}).returned);
        EXPECT_EQ(read_letters(log.all(), top, {{-8, 'n'}, {-6, 'x'}, {-4, 'y'}, {-2, 's'}}), want) << "size " << size;
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

// Both bitmap entries load the pointer (LES: offset word, then segment
// word), then read y for the bottom and the height, x for the right edge
// and the width, the shift, and y, x and the number again as they are
// pushed; the placed entry takes x and y from its frame, never from the
// header. Letters: o g the pointer's words, X Y W H the header's x, y,
// width, height, x y the frame's, S the shift, n the number.
TYPED_TEST(SurfObjects, TheBitmapGrowersReadXAndYForEachStepThatTakesThem) {
    using P = TypeParam;
    constexpr uint16_t SEG = 0x6000, OFF = 0x0010;  // the test's own bitmap
    for (bool placed : {false, true}) {
        SCOPED_TRACE(placed ? "placed" : "at its header position");
        GameMachine<P> m;
        track(m, 1);
        m.fake(P::Rid::surf_dirty_add_rect);
        for (const auto& [d, v] : {std::pair{0, 30}, {2, 20}, {8, 100}, {10, 50}}) m.poke_word(SEG, uint16_t(OFF + d), uint16_t(v));
        const uint32_t top = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP), bm = cpu_linear(SEG, OFF);
        const int args = placed ? 5 : 3;
        std::vector<std::pair<uint32_t, char>> names = {
            {bm, 'W'}, {bm + 2, 'H'}, {bm + 8, 'X'}, {bm + 10, 'Y'}, {cpu_linear(P::dgroup, P::ds::align_shift), 'S'},
            {top - 2 * args, 'n'}, {top - 2 * args + 2, 'o'}, {top - 2 * args + 4, 'g'}};
        if (placed) names.insert(names.end(), {{top - 4, 'x'}, {top - 2, 'y'}});
        ReadLog log;
        const CallResult r = placed ? m.call(P::Rid::surf_dirty_add_bitmap_at, {0, Far{OFF, SEG}, 7, 9})
                                    : m.call(P::Rid::surf_dirty_add_bitmap, {0, Far{OFF, SEG}});
        ASSERT_TRUE(r.returned);
        std::string letters;
        for (const ReadSeen& s : log.all())
            for (const auto& [l, k] : names)
                if (s.linear == l) letters += k;
        EXPECT_EQ(letters, placed ? "ogyHxWSyxn" : "ogYHXWSYXn");
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

// The swap tests the parity before the toggle, as its pairs of sets are
// laid out: the parity's compare picks the page's pair, then the toggle's
// compare exchanges them. Letters: p the parity, t the toggle.
TYPED_TEST(SurfObjects, SwapReadsTheParityBeforeTheToggle) {
    using P = TypeParam;
    for (uint16_t parity : {0, 1}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_count, 0);
        m.set_ds_word(P::ds::buffer_parity, parity), m.set_ds_word(P::ds::rect_set_toggle, 1);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::surf_swap_object_rects).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::buffer_parity, 'p'}, {P::ds::rect_set_toggle, 't'}}),
                  "pt")
            << "parity " << parity;
    }
}

}  // namespace
