// A roster boxer is neither weighed, posed nor shown while no roster is
// held: the selection alone is brought into range, and nothing is written
// through the 0:0 pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/common/fight/fight_record.h"
#include "game/common/tests/call_clock.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerViewMends, Vga, Ega, Cga, Tandy);

constexpr uint16_t ROSTER = 0x5000;  // the test's own segment

template <class P>
std::vector<uint8_t> low_memory(const GameMachine<P>& m) {
    std::vector<uint8_t> out;
    for (uint16_t i = 0; i < 0x2000; i++) out.push_back(m.byte(0, i));
    return out;
}

TYPED_TEST(CareerViewMends, NoRosterBoxerIsShownWithoutARoster) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (uint16_t side : {0, 1}) {
        for (uint16_t seg : {uint16_t(0), ROSTER}) {
            GameMachine<P> m;
            for (uint16_t i = 0; i < 0x2000; i++) m.poke(0, i, {uint8_t(i * 7)});
            const std::vector<uint8_t> before = low_memory(m);
            m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), seg);
            m.set_ds_word(uint16_t(P::ds::career_selection + 2 * side), 50);  // past the last: wraps to 0
            m.fake(Rid::career_scan_table).action = [] { cpu_regs.AX = 2; };
            Fake& random = m.fake(Rid::ui_random_below);
            Fake& pose = m.fake(Rid::career_set_preview_pose);
            Fake& panel = m.fake(Rid::career_draw_boxer_panel);
            ASSERT_TRUE(m.call(Rid::career_show_roster_boxer, {side}).returned);
            EXPECT_EQ(m.ds_word(uint16_t(P::ds::career_selection + 2 * side)), 0u);
            const size_t shown = seg ? 1 : 0;
            EXPECT_EQ(pose.count(), shown) << side;
            EXPECT_EQ(panel.count(), shown) << side;
            EXPECT_EQ(random.count(), side == 1 ? 50 * shown : 0u);
            if (seg) {
                EXPECT_EQ(pose.arg(0, 2), ROSTER);
            }
            EXPECT_EQ(low_memory(m), before) << "nothing written at 0:0";
        }
    }
}

// The roster boxer keeps the weights' class, record index and weight in its
// frame (SUB SP,6: the class at [BP-2], k at [BP-4], the weight at [BP-6]),
// where they outlive the draws' calls; every way out ends MOV SP,BP, POP BP,
// RETF. Each draw sees the three words as the record's pass has them.
TYPED_TEST(CareerViewMends, TheRosterWeightsLiveInTheFrame) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        const char* why;
        uint16_t side, seg, weight_class;
        std::vector<uint64_t> head, tail;  // the first and the last blocks' charges
    };
    const Case cases[] = {
        {"side 0", 0, ROSTER, 0, {7, 2, 2, 9, 14, 4}, {7, 2, 2, 9, 14, 4}},
        {"no roster", 0, 0, 0, {7, 2, 3}, {7, 2, 3}},
        {"side 1, class 2", 1, ROSTER, 2, {7, 2, 2, 5, 3, 3, 6}, {10, 11, 14, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::weight_limits, {120, 140, 160, 180});
        m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), c.seg);
        m.set_ds_word(P::ds::career_selection + 2 * c.side, 17);
        const uint16_t cls = c.weight_class;
        m.fake(Rid::career_scan_table).action = [cls] { cpu_regs.AX = cls; };
        std::vector<std::vector<uint16_t>> seen;
        m.fake(Rid::ui_random_below).action = [&m, &seen] {
            const uint16_t bp = cpu_regs.BP;
            seen.push_back({m.word(cpu_regs.SS, uint16_t(bp - 2)), m.word(cpu_regs.SS, uint16_t(bp - 4)),
                            m.word(cpu_regs.SS, uint16_t(bp - 6))});
            cpu_regs.AX = 1, cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xEEEE;
        };
        m.fake(Rid::career_set_preview_pose);
        m.fake(Rid::career_draw_boxer_panel);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::career_show_roster_boxer, {c.side}).returned);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), std::max(c.head.size(), c.tail.size()));
        EXPECT_EQ(std::vector<uint64_t>(all.begin(), all.begin() + long(c.head.size())), c.head);
        EXPECT_EQ(std::vector<uint64_t>(all.end() - long(c.tail.size()), all.end()), c.tail);
        if (c.weight_class == 2) {
            ASSERT_EQ(seen.size(), 50u);
            for (uint16_t k = 0; k < 50; k++)
                EXPECT_EQ(seen[k], (std::vector<uint16_t>{2, k, 140})) << "record " << k;
            EXPECT_EQ(m.byte(ROSTER, uint16_t(136 * 49 + 26)), 140 + 1 - 60);
        }
    }
}


// The roster boxer saves no register, so each use reads its word where
// the steps load it: the side (d) from the frame at each compare, index
// and push; the selection (s) by each wrap compare, again for the pose
// after the weighing and as a byte for the place; the roster's pointer
// (offset word O, segment word S) at each weighed record's LES and at the
// pose's push, while the guard only looks. The selection is written only
// where it wraps.
TYPED_TEST(CareerViewMends, TheRosterBoxerReadsEachWordAtItsUse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    std::string weighed;
    for (int k = 0; k < 50; k++) weighed += "OS";
    struct Case {
        uint16_t side;
        int16_t sel, shown;
        std::string want;
        bool written;
    };
    const Case cases[] = {
        {0, 17, 17, "dssdsOSdddsd", false},
        {1, 17, 17, "dssd" + weighed + "dsOSdddsd", false},
        {0, -1, 49, "dsdsOSdddsd", true},   // wrapped at the first compare
        {0, 50, 0, "dssdsOSdddsd", true},   // wrapped at the second
    };
    constexpr uint16_t SIDE = RoutineMachine::STACK_TOP - 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " selection " << c.sel);
        GameMachine<P> m;
        m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), ROSTER);
        const auto sel_at = uint16_t(P::ds::career_selection + 2 * c.side);
        m.set_ds_word(sel_at, uint16_t(c.sel));
        m.fake(Rid::career_scan_table).action = [] { cpu_regs.AX = 2; };
        m.fake(Rid::ui_random_below);
        Fake& pose = m.fake(Rid::career_set_preview_pose);
        m.fake(Rid::career_draw_boxer_panel);
        write_watch_detail::seen.clear();
        std::string seen;
        {
            ReadLog log;
            WriteWatch w(cpu_linear(P::dgroup, sel_at), [](uint32_t, uint16_t v) { write_watch_detail::seen.push_back(v); });
            ASSERT_TRUE(m.call(Rid::career_show_roster_boxer, {c.side}).returned);
            seen = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                {{P::ds::roster_buffer, 'O'}, {P::ds::roster_buffer + 2, 'S'}, {sel_at, 's'}, {SIDE, 'd'}});
        }
        EXPECT_EQ(seen, c.want);
        EXPECT_EQ(!write_watch_detail::seen.empty(), c.written);
        ASSERT_EQ(pose.count(), 1u);
        EXPECT_EQ((Far{pose.arg(0, 1), pose.arg(0, 2)}), (Far{uint16_t(136 * c.shown), ROSTER}));
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::side_profile + 136 * c.side + 29)), c.shown + 1);
    }
}


// Each weighing pass reads its frame words where its steps do: after the
// draw the weight (w) for the add and the class (c) for the compare with
// 4, then k for the record's product, the roster's pointer (O, S), the
// weight for the store, k again for the INC and for the compare with
// fifty, and the class for the next pass's test.
TYPED_TEST(CareerViewMends, EachWeighingPassReadsKAtItsProductIncAndCompare) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t BP = RoutineMachine::STACK_TOP - 8;  // the side's word at BP+6
    GameMachine<P> m;
    m.set_ds_word(P::ds::roster_buffer, 0), m.set_ds_word(uint16_t(P::ds::roster_buffer + 2), ROSTER);
    m.set_ds_word(uint16_t(P::ds::career_selection + 2), 17);
    m.fake(Rid::career_scan_table).action = [] { cpu_regs.AX = 2; };
    ReadLog log;
    std::vector<size_t> draws;  // the log's length at each draw
    m.fake(Rid::ui_random_below).action = [&] { draws.push_back(log.all().size()); };
    m.fake(Rid::career_set_preview_pose);
    m.fake(Rid::career_draw_boxer_panel);
    ASSERT_TRUE(m.call(Rid::career_show_roster_boxer, {uint16_t(1)}).returned);
    ASSERT_EQ(draws.size(), 50u);
    const std::vector<ReadSeen> pass(log.all().begin() + long(draws[1]), log.all().begin() + long(draws[2]));
    EXPECT_EQ(read_letters(pass, cpu_linear(P::dgroup, 0),
                           {{BP - 2, 'c'}, {BP - 4, 'k'}, {BP - 6, 'w'}, {P::ds::roster_buffer, 'O'},
                            {P::ds::roster_buffer + 2, 'S'}}),
              "wckOSwkkc");
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 4)), 50u) << "k left at fifty";
}

// The career boxer keeps the side (d) and the skip word (k) in the frame
// and the selection's address in SI: each test and push reads the side or
// the skip word there, each compare and product the selection (s); the
// buffer's pointer (O, S) is loaded for the count, tested, added for the
// pose and loaded for the flags. The selection is written only where it
// wraps.
TYPED_TEST(CareerViewMends, TheCareerBoxerReadsEachWordAtItsUse) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t HELD = 0x4800, SIDE = RoutineMachine::STACK_TOP - 4, SKIP = SIDE + 2;
    struct Case {
        uint16_t side, skip;
        int16_t sel;
        std::string want;
        bool written;
    };
    const Case cases[] = {
        {0, 0, 1, "OSdkssOSksOSdddsOS", false},
        {1, 0, 1, "OSdkssOSksOSddd", false},
        {0, 1, 0, "OSdksOSksOSdddsOS", true},     // side 0's selection below 1: n - 1
        {0, 0, 5, "OSdkssdkOSksOSdddsOS", true},  // past the last: the side and the skip word tested
        {1, 0, -1, "OSdksOSksOSddd", true},       // below 0: n - 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " skip " << c.skip << " selection " << c.sel);
        GameMachine<P> m;
        m.poke(HELD, 0, {3});
        for (uint16_t e = 0; e < 3; e++)
            m.poke_word(HELD, uint16_t(2 + 208 * e + 34 + fight::profile::speed), 21300);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        const auto sel_at = uint16_t(P::ds::career_selection + 2 * c.side);
        m.set_ds_word(sel_at, uint16_t(c.sel));
        m.fake(Rid::career_set_preview_pose);
        m.fake(Rid::career_draw_boxer_panel);
        write_watch_detail::seen.clear();
        std::string seen;
        {
            ReadLog log;
            WriteWatch w(cpu_linear(P::dgroup, sel_at), [](uint32_t, uint16_t v) { write_watch_detail::seen.push_back(v); });
            ASSERT_TRUE(m.call(Rid::career_show_career_boxer, {c.side, c.skip}).returned);
            seen = read_letters(log.all(), cpu_linear(P::dgroup, 0),
                                {{P::ds::career_buffer, 'O'}, {P::ds::career_buffer + 2, 'S'}, {sel_at, 's'},
                                 {SIDE, 'd'}, {SKIP, 'k'}});
        }
        EXPECT_EQ(seen, c.want);
        EXPECT_EQ(!write_watch_detail::seen.empty(), c.written);
    }
}
}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The host's look at the career entry about to be posed (can the game
// play him?) goes through the peek: no byte of his profile is read.
TYPED_TEST(CareerViewMends, TheCareerBoxersPlayableCheckReadsNothingOfTheEntry) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t HELD = 0x4800;
    for (uint16_t side : {0, 1}) {
        SCOPED_TRACE(side);
        GameMachine<P> m;
        m.poke(HELD, 0, {3});
        for (uint16_t e = 0; e < 3; e++) m.poke_word(HELD, uint16_t(2 + 208 * e + 34 + fight::profile::speed), 21300);
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), HELD);
        m.set_ds_word(uint16_t(P::ds::career_selection + 2 * side), 1);
        Fake& pose = m.fake(Rid::career_set_preview_pose);
        m.fake(Rid::career_draw_boxer_panel);
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::career_show_career_boxer, {side, uint16_t(0)}).returned);
        EXPECT_EQ(pose.count(), 1u);
        // Entry 1's profile, its first 136 bytes (the routine's own steps read past them).
        EXPECT_EQ(log.within(cpu_linear(HELD, 2 + 208), cpu_linear(HELD, 2 + 208 + 136)), std::vector<ReadSeen>{});
    }
}

// A career boxer on a side: from the entry to the first call (the pose, or
// the no-career text's fill) each way through the selection's wrap and the
// tests before the pose is charged: the frame with SI and DI (4), the count
// into DI (4), the selection's word (2); the skip word's test (2, with side
// 0's selection against 1: 4); the selection against 0 (2) and against n - 1
// (4); a wrap down's store of n - 1 (3), a wrap up's side and skip tests
// with its store and JMP (side 1: 4, side 0: 6); the buffer's test (3), the
// count's (2), the skip word's (2) and the count against 2 (2); the pose's
// offset and pushes (9), or the fill's five constants and call (11).
// Every exit pops DI and SI before BP.
TYPED_TEST(CareerViewMends, ACareerBoxersWaysToItsFirstCallAreCharged) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr uint16_t CAREER = 0x5800;
    struct Case {
        uint16_t side, skip;
        int16_t sel;
        uint8_t count;
        bool held;
        uint64_t first, last;  // to the first call; from the last one to the return
    };
    const Case cases[] = {
        {0, 0, 1, 3, true, 10 + 2 + 2 + 4 + 7 + 9, 1 + 2 + 10 + 50 * 4 + 5},  // in range
        {1, 0, -1, 3, true, 10 + 2 + 2 + 3 + 7 + 9, 1 + 2 + 4},               // below 0: n - 1
        {1, 0, 5, 3, true, 10 + 2 + 2 + 4 + 4 + 7 + 9, 1 + 2 + 4},            // above: 0
        {0, 1, 0, 3, true, 10 + 4 + 3 + 9 + 9, 1 + 2 + 10 + 50 * 4 + 5},     // side 0's below 1: n - 1
        {0, 1, 5, 3, true, 10 + 4 + 2 + 4 + 6 + 9 + 9, 1 + 2 + 10 + 50 * 4 + 5},  // above: 1
        {0, 0, 5, 3, true, 10 + 2 + 2 + 4 + 6 + 7 + 9, 1 + 2 + 10 + 50 * 4 + 5},  // above: 0
        {0, 1, 1, 1, true, 10 + 4 + 2 + 4 + 6 + 9 + 11, 1 + 4},  // one entry with skip: wrapped up, none
        {0, 0, 0, 0, true, 10 + 2 + 2 + 4 + 6 + 5 + 11, 1 + 4},  // none: above n - 1
        {0, 0, 0, 0, false, 10 + 2 + 2 + 4 + 6 + 3 + 11, 1 + 4},  // no buffer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " skip " << c.skip << " selection " << c.sel
                                        << " count " << int(c.count) << (c.held ? "" : " no buffer"));
        const auto before = call_clock::CallClock<P>::table();
        GameMachine<P> m;
        m.poke(CAREER, 0, {c.count, 0});
        for (uint16_t k = 0; k < 3; k++) {
            const uint16_t e = uint16_t(2 + 208 * k);
            m.poke(CAREER, uint16_t(e + 27), {1});           // a model the game has
            m.poke(CAREER, uint16_t(e + 48), {0x34, 0x53});  // a speed it plays
        }
        m.set_ds_word(P::ds::career_buffer, 0), m.set_ds_word(uint16_t(P::ds::career_buffer + 2), c.held ? CAREER : 0);
        m.set_ds_word(P::ds::career_selection, 2), m.set_ds_word(uint16_t(P::ds::career_selection + 2), 2);
        m.set_ds_word(uint16_t(P::ds::career_selection + 2 * c.side), uint16_t(c.sel));
        for (Rid id : {Rid::career_set_preview_pose, Rid::career_draw_boxer_panel, Rid::gfx_fill_rect,
                       Rid::gfx_set_text_colors, Rid::gfx_draw_text_alt})
            m.fake(id);
        call_clock::CallClock<P> clock(before);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::career_show_career_boxer, {c.side, c.skip}).returned);
        const std::vector<uint64_t> runs = call_clock::stretches(start);
        ASSERT_GE(runs.size(), 2u);
        EXPECT_EQ(runs.front(), c.first);
        EXPECT_EQ(runs.back(), c.last);
    }
}

}  // namespace JABWELL_TEST_ID
