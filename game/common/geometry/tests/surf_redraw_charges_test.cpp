// The frame's restore, redraw and collection charge every stretch between
// their calls: the pushes and the CALL, the ADD SP after it, each test and
// its jump, the loops' set-ups and last tests and the frames' ends. Every
// callee is a stand-in that charges nothing, so a path's total is the
// routine's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfRedrawCharges, Vga, Ega, Cga, Tandy);

using Charges = std::vector<uint64_t>;
constexpr uint16_t RECTS = 0x2000, FLAGS = 0x2100;  // the test's own places

// The programs whose redraw tests the two outline words: each test is two
// instructions more on every way it is passed.
template <class P>
constexpr uint64_t outline_tests() {
    if constexpr (requires { P::ds::outline_updates; }) return 2;
    else return 0;
}

template <class P>
uint64_t cycles_of(GameMachine<P>& m, typename P::Rid id, std::initializer_list<FixtureArg> args = {}) {
    const uint64_t start = cpu_cycles;
    EXPECT_TRUE(m.call(id, args).returned);
    return cpu_cycles - start;
}

// The list's alignment with surf_align_rect stood in for: its frame,
// align_target's store, the index's clear and the jump to the test (7);
// each object's count test and flag test (5), the PUSH CS and CALL where it
// is flagged (2) and the three steps (3); the last test and the way out (5).
TYPED_TEST(SurfRedrawCharges, TheRectListChargesItsSetUpAndEachCall) {
    using P = TypeParam;
    struct Case {
        std::vector<uint16_t> flags;
        uint64_t to_first_call, total;
    };
    const Case cases[] = {
        {{1}, 7 + 5 + 2, 7 + 10 + 5},
        {{0, 1}, 7 + 8 + 5 + 2, 7 + 8 + 10 + 5},
        {{0, 0}, 0, 7 + 8 + 8 + 5},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::object_count, uint16_t(c.flags.size()));
        for (size_t i = 0; i < c.flags.size(); i++) m.set_ds_word(uint16_t(FLAGS + 2 * i), c.flags[i]);
        uint64_t first = 0;
        const uint64_t start = cpu_cycles;
        m.fake(P::Rid::surf_align_rect).action = [&] {
            if (!first) first = cpu_cycles - start;
        };
        EXPECT_EQ(cycles_of(m, P::Rid::surf_align_rect_list, {RECTS, FLAGS}), c.total) << c.flags.size();
        EXPECT_EQ(first, c.to_first_call) << c.flags.size();
    }
}

// The list's test stands at its foot: each JL taken into a pass is its
// poll, before that pass's call, and the last test polls no more.
TYPED_TEST(SurfRedrawCharges, TheRectListPollsWhereItsTestJumpsBack) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::object_count, 2);
    m.set_ds_word(FLAGS, 1);
    m.set_ds_word(uint16_t(FLAGS + 2), 1);
    std::vector<uint64_t> calls;
    m.fake(P::Rid::surf_align_rect).action = [&] { calls.push_back(cpu_cycles); };
    PollTrail trail(m.traces);
    const uint64_t start = cpu_cycles;
    ASSERT_TRUE(m.call(P::Rid::surf_align_rect_list, {RECTS, FLAGS}).returned);
    std::vector<uint64_t> polls;
    for (const auto& p : trail.polls) polls.push_back(p.cycles - start);
    for (uint64_t& c : calls) c -= start;
    // 7 and the test 2; the flag's 3 and the call's 2; its steps 3, the test 2.
    EXPECT_EQ(polls, (std::vector<uint64_t>{7 + 2, 7 + 2 + 3 + 2 + 3 + 2}));
    EXPECT_EQ(calls, (std::vector<uint64_t>{7 + 2 + 3 + 2, 7 + 2 + 3 + 2 + 3 + 2 + 3 + 2}));
}

TYPED_TEST(SurfRedrawCharges, TheRestoreChargesEachWay) {
    using P = TypeParam;
    struct Case {
        uint16_t full_redraw, count, entries, surface;
        uint64_t instructions;
        const char* what;
    };
    // The entry (6), the view's clip with ADD SP and the two tests (4 + 7);
    // the last clip, ADD SP and the epilogue (4 + 5).
    constexpr uint64_t ENDS = 6 + 4 + 7 + 4 + 5;
    const Case cases[] = {
        // The reset (2); the collection's pushes and call (4); ADD SP and the
        // loop's set-up (4); each entry 7 + 3 (its PUSH CS and near call); the
        // last test and the jump (3).
        {0, 2, 0, 0, ENDS + 2 + 4 + 4 + 3, "no entry"},
        {0, 2, 3, 0, ENDS + 2 + 4 + 4 + 3 * 10 + 3, "three entries"},
        // The surface's test (2); its pointer pushed and the call (6); ADD SP and the jump (2).
        {1, 2, 0, 1, ENDS + 2 + 6 + 2, "the view's bitmap"},
        {0, 0, 0, 1, ENDS + 2 + 6 + 2, "the view's bitmap, no objects"},
        // The surface's test (2); the colour pushed and the call (2); ADD SP (1).
        {1, 2, 0, 0, ENDS + 2 + 2 + 1, "the clear"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (auto id : {P::Rid::surf_select_back_buffer, P::Rid::surf_clip_to_rect, P::Rid::surf_reset_update_list,
                        P::Rid::surf_collect_dirty_rects, P::Rid::surf_restore_rect, P::Rid::gfx_draw_bitmap,
                        P::Rid::gfx_clear_clip_window})
            m.fake(id);
        m.set_ds_word(P::ds::buffer_parity, 0);
        m.set_ds_word(P::ds::full_redraw, c.full_redraw);
        m.set_ds_word(P::ds::object_count, c.count);
        m.set_ds_word(P::ds::update_count, c.entries);
        m.set_ds_word(P::ds::view_surface_present, c.surface);
        EXPECT_EQ(cycles_of(m, P::Rid::surf_restore_object_backgrounds, {uint16_t(3)}), c.instructions) << c.what;
    }
}

TYPED_TEST(SurfRedrawCharges, TheRedrawChargesEachWay) {
    using P = TypeParam;
    constexpr uint64_t O = outline_tests<P>();
    struct Case {
        uint16_t flip, parity, full_redraw, count, entries;
        uint64_t instructions;
        const char* what;
    };
    // The entry (9) with outline_updates' test; the list's alignment with
    // ADD SP and flip_present's test (4 + 3). The end: outline_objects'
    // test, the swap's call (2) and the epilogue (5).
    constexpr uint64_t START = 9 + O + 4 + 3, END = O + 2 + 5;
    // The copy by entries: the two tests (6); the collection (4); ADD SP and
    // the counter's set-up (3); each key 13 (the count's test, the index's
    // and the key's stores, the counter's step); the last test with the
    // sort's pushes and call (9); the union's set-up (9); each entry 12 (the
    // count's test, the entry's address, its push, the copy's PUSH CS and
    // near call), 7, 1, its outline test and 2; the last test with the alignment (6); the clamp
    // (4); ADD SP with the valid word (2); the flags' clear and the toggle (8).
    auto by_entries = [&](uint64_t n) { return 6 + 4 + 3 + 13 * n + 9 + 9 + n * (22 + O) + 6 + 4 + 2 + 8; };
    const Case cases[] = {
        // The show's call (1), the flags and the parity (10), the toggle (5), the jump (1).
        {1, 0, 0, 2, 0, START + 1 + 10 + 5 + 1 + END, "the flip to parity 1"},
        {1, 1, 0, 2, 0, START + 1 + 10 + 1 + END, "the flip to parity 0"},
        // The two tests (6); the view's copy (4); ADD SP and the jump (2); the flags' clear (8).
        {0, 0, 1, 2, 0, START + 6 + 4 + 2 + 8 + END, "the whole view"},
        {0, 0, 0, 0, 0, START + 6 + 4 + 2 + 8 + END, "the whole view, no objects"},
        {0, 0, 0, 2, 0, START + by_entries(0) + END, "no entry"},
        {0, 0, 0, 2, 3, START + by_entries(3) + END, "three entries"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (auto id : {P::Rid::surf_select_screen, P::Rid::surf_align_rect_list, P::Rid::mod_show_backbuffer,
                        P::Rid::surf_copy_back_buffer_rect, P::Rid::surf_collect_dirty_rects, P::Rid::mod_shell_sort,
                        P::Rid::surf_rect_union, P::Rid::surf_align_rect, P::Rid::surf_clamp_rect_to_view,
                        P::Rid::surf_swap_object_rects})
            m.fake(id);
        m.set_ds_word(P::ds::flip_present, c.flip);
        m.set_ds_word(P::ds::buffer_parity, c.parity);
        m.set_ds_word(uint16_t(P::ds::full_redraw + 2 * c.parity), c.full_redraw);
        m.set_ds_word(P::ds::object_count, c.count);
        m.set_ds_word(P::ds::update_count, c.entries);
        EXPECT_EQ(cycles_of(m, P::Rid::surf_redraw_objects), c.instructions) << c.what;
    }
}

// The restore's and the redraw's loops are each entered by a JMP to their
// count test at the foot: each JL taken into a pass is its poll, before
// that pass's call, the first pass's included; the last test polls no more.
TYPED_TEST(SurfRedrawCharges, TheLoopsPollWhereTheirTestsJumpBack) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    std::vector<uint64_t> calls;
    auto at = [&](uint64_t start) {
        std::vector<uint64_t> v;
        for (uint64_t c : calls) v.push_back(c - start);
        calls.clear();
        return v;
    };
    auto offsets = [](const PollTrail& t, uint64_t start) {
        std::vector<uint64_t> v;
        for (const auto& p : t.polls) v.push_back(p.cycles - start);
        return v;
    };
    {
        SCOPED_TRACE("the restore's entries");
        GameMachine<P> m;
        for (auto id : {Rid::surf_select_back_buffer, Rid::surf_clip_to_rect, Rid::surf_reset_update_list,
                        Rid::surf_collect_dirty_rects, Rid::gfx_clear_clip_window})
            m.fake(id);
        m.fake(Rid::surf_restore_rect).action = [&] { calls.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::object_count, 2);
        m.set_ds_word(P::ds::update_count, 2);
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::surf_restore_object_backgrounds, {uint16_t(3)}).returned);
        const std::vector<uint64_t> polls = offsets(trail, start), restores = at(start);
        ASSERT_EQ(polls.size(), 2u);
        // The test 2; the pushes and call 5; ADD SP and the steps 3, the test 2.
        EXPECT_EQ(restores, (std::vector<uint64_t>{polls[0] + 5, polls[0] + 5 + 3 + 2 + 5}));
        EXPECT_EQ(polls[1], polls[0] + 5 + 3 + 2);
    }
    {
        SCOPED_TRACE("the redraw's keys, copies and outlines");
        GameMachine<P> m;
        for (auto id : {Rid::surf_select_screen, Rid::surf_align_rect_list, Rid::surf_collect_dirty_rects,
                        Rid::surf_rect_union, Rid::surf_align_rect, Rid::surf_clamp_rect_to_view,
                        Rid::surf_swap_object_rects})
            m.fake(id);
        std::vector<uint64_t> sorts, copies;
        m.fake(Rid::mod_shell_sort).action = [&] { sorts.push_back(cpu_cycles); };
        m.fake(Rid::surf_copy_back_buffer_rect).action = [&] { copies.push_back(cpu_cycles); };
        m.fake(Rid::surf_draw_object_box).action = [&] { calls.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::object_count, 2);
        m.set_ds_word(P::ds::update_count, 2);
        m.set_ds_word(P::ds::cur_object_rects, RECTS);
        m.set_ds_word(P::ds::cur_object_flags, FLAGS);
        m.set_ds_word(FLAGS, 0), m.set_ds_word(FLAGS + 2, 1);
        constexpr bool outlines = outline_tests<P>() != 0;
        if constexpr (outlines) m.set_ds_word(P::ds::outline_objects, 1);
        PollTrail trail(m.traces);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::surf_redraw_objects).returned);
        const std::vector<uint64_t> polls = offsets(trail, start), boxes = at(start);
        ASSERT_EQ(polls.size(), outlines ? 6u : 4u);
        // The keys: the test 3, a key's 10, the test 3; the sort's pushes 6.
        EXPECT_EQ(polls[1], polls[0] + 10 + 3);
        ASSERT_EQ(sorts.size(), 1u);
        EXPECT_EQ(sorts[0] - start, polls[1] + 10 + 3 + 6);
        // The copies: each pass's call 9 past its poll.
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[0] - start, polls[2] + 9);
        EXPECT_EQ(copies[1] - start, polls[3] + 9);
        if constexpr (outlines) {
            // The objects: an unflagged pass 4 and its step 1, the test 2;
            // the flagged one's box 4 and 8 past its poll.
            EXPECT_EQ(polls[5], polls[4] + 4 + 1 + 2);
            EXPECT_EQ(boxes, (std::vector<uint64_t>{polls[5] + 4 + 8}));
        }
    }
}

// The outlines the two words ask for: each box's pushes and call, ADD SP
// after it; the objects' loop its set-up, each pass's test, step and last test.
TYPED_TEST(SurfRedrawCharges, TheOutlinesChargeTheirCalls) {
    using P = TypeParam;
    if constexpr (outline_tests<P>() == 0) {
        GTEST_SKIP() << "this program's redraw draws no outlines";
    } else {
        GameMachine<P> m;
        for (auto id : {P::Rid::surf_select_screen, P::Rid::surf_align_rect_list, P::Rid::surf_copy_back_buffer_rect,
                        P::Rid::surf_collect_dirty_rects, P::Rid::mod_shell_sort, P::Rid::surf_rect_union,
                        P::Rid::surf_align_rect, P::Rid::surf_clamp_rect_to_view, P::Rid::surf_swap_object_rects,
                        P::Rid::surf_draw_object_box})
            m.fake(id);
        m.set_ds_word(P::ds::object_count, 2);
        m.set_ds_word(P::ds::update_count, 1);
        m.set_ds_word(P::ds::cur_object_rects, RECTS);
        m.set_ds_word(P::ds::cur_object_flags, FLAGS);
        m.set_ds_word(FLAGS, 0), m.set_ds_word(FLAGS + 2, 1);
        const uint64_t quiet = cycles_of(m, P::Rid::surf_redraw_objects);
        m.set_ds_word(P::ds::outline_updates, 1);
        m.set_ds_word(P::ds::outline_objects, 1);
        m.set_ds_word(P::ds::dirty_union_valid, 0);
        m.set_ds_word(P::ds::update_count, 1);
        m.set_ds_word(P::ds::cur_object_rects, RECTS);
        m.set_ds_word(P::ds::cur_object_flags, FLAGS);
        m.set_ds_word(FLAGS, 0), m.set_ds_word(FLAGS + 2, 1);
        // The union's box (6 + 1) and the entry's (6 + 1); the objects' set-up
        // (2), each pass 6 and 1, the flagged one's box 8 + 1, the last test (2).
        EXPECT_EQ(cycles_of(m, P::Rid::surf_redraw_objects), quiet + 7 + 7 + 2 + 2 * 7 + 9 + 2);
    }
}

TYPED_TEST(SurfRedrawCharges, TheCollectionChargesEachObjectsTests) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::surf_update_list_add);
    m.set_ds_word(P::ds::buffer_parity, 0);
    m.set_ds_word(P::ds::objects_redraw, 0);
    m.set_ds_word(P::ds::object_count, 3);
    // Object 0 unflagged; 1 flagged and moving; 2 flagged and static.
    m.set_ds_word(FLAGS, 0), m.set_ds_word(FLAGS + 2, 1), m.set_ds_word(FLAGS + 4, 1);
    m.set_ds_word(uint16_t(P::ds::object_static + 4), 1);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::surf_collect_dirty_rects, {RECTS, FLAGS}).returned);
    // The entry (9); each pass's count test (2), its poll between it and
    // the flag's test (5), the static mark's test (3), the kept word's (2),
    // the Rect pushed and the call (7), ADD SP (1), the step (1); the last
    // test (2) and POP DI, POP SI, POP BP, RETF.
    EXPECT_EQ(charge.charges(), (Charges{9, 2, 5, 1, 2, 5, 3, 7, 1, 1, 2, 5, 3, 2, 1, 2, 4}));
}

}  // namespace
