// The fight tick: scheduling of the two boxers' updates in time order, the
// figures and panel copies, the fight clock with the round's end, the
// count and the round clock; the boxer update's order of steps, the facing
// turn and the separation; the replay seek and exit.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/common/fight/fight_record.h"
#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/common/tests/geo_tables.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightTick, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightAdvanceClock, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightBoxerUpdate, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightBoxerTurn, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightMeasureDistance, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightRunUntil, Vga, Cga, Ega, Tandy);
JABWELL_PROGRAMS(FightLeaveReplay, Vga, Cga, Ega, Tandy);

constexpr uint16_t FRAME_SEG = 0x6000;

// A word as the call log shows it.
std::string hx(uint16_t w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", w);
    return buf;
}

template <class P>
uint16_t rec(int i) { return uint16_t(P::ds::player_boxer + 244 * i); }

// The tick with every callee faked; boxer updates add the step and log i.
template <class P>
struct Tick {
    GameMachine<P> m;
    CallLog log;
    explicit Tick(uint16_t ticks) {
        watch(m, log, P::Rid::ctl_frame_sync, "");
        log.answers["ctl_frame_sync"] = {ticks};
        watch(m, log, P::Rid::fight_advance_clock, "n");
        Fake& up = m.fake(P::Rid::fight_boxer_update);
        up.action = [this, &up] {
            uint16_t i = up.calls.back().args[0];
            log.lines.push_back("update(" + std::to_string(i) + ")");
            uint16_t r = rec<P>(i);
            m.poke_word(P::dgroup, uint16_t(r + 0x58), uint16_t(m.ds_word(uint16_t(r + 0x58)) + m.ds_word(uint16_t(r + 0x50))));
        };
        watch(m, log, P::Rid::fight_boxer_punch_step, "ww");
        watch(m, log, P::Rid::fight_set_speed_factors, "wwww");
        watch(m, log, P::Rid::fight_update_figures, "w");
        watch(m, log, P::Rid::m3d_div_q14_sat, "ww");
        watch(m, log, P::Rid::scene_update_preview_objects, "");
        for (int i = 0; i < 2; i++) {
            uint16_t r = rec<P>(i);
            m.set_ds_word(r, uint16_t(P::ds::profiles + 102 * i));           // profile
            m.set_ds_word(uint16_t(r + 0x4A), P::ds::arena_entries);              // word-format animation
            m.set_ds_dword(uint16_t(r + 0x4C), uint32_t(FRAME_SEG) << 16 | uint16_t(0x100 * i));
        }
    }
    std::vector<std::string> updates() const {
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.rfind("update", 0) == 0) out.push_back(l);
        return out;
    }
};

TYPED_TEST(FightTick, UpdatesTheBoxerFurtherBehindFirstUntilBothBudgetsAreCovered) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    struct Case {
        const char* name;
        int16_t budget0, budget1, step0, step1, ticks;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"nothing due", 0, 5, 40, 40, 0, {}},
        {"tie goes to the opponent", -1, -1, 40, 40, 0, {"update(1)", "update(0)"}},
        {"exactly 0 ends, -1 needs one more", 10, 9, 40, 40, 10, {"update(1)"}},
        {"a smaller step is updated more often", 0, 0, 20, 30, 60,
         {"update(1)", "update(0)", "update(0)", "update(1)", "update(0)"}},
    };
    for (const Case& c : cases) {
        Tick<P> t(uint16_t(c.ticks));
        t.m.set_ds_word(uint16_t(PLAYER + 0x58), uint16_t(c.budget0));
        t.m.set_ds_word(uint16_t(OPPONENT + 0x58), uint16_t(c.budget1));
        t.m.set_ds_word(uint16_t(PLAYER + 0x50), uint16_t(c.step0));
        t.m.set_ds_word(uint16_t(OPPONENT + 0x50), uint16_t(c.step1));
        CallStretches stretches(t.log);
        ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned) << c.name;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(t.updates(), c.order) << c.name;
        EXPECT_GE(int16_t(t.m.ds_word(uint16_t(PLAYER + 0x58))), 0) << c.name;
        EXPECT_GE(int16_t(t.m.ds_word(uint16_t(OPPONENT + 0x58))), 0) << c.name;
        EXPECT_EQ(t.m.ds_word(P::ds::fight_frame_ticks), uint16_t(c.ticks)) << c.name;
        EXPECT_EQ(t.log.lines.at(1), "fight_advance_clock(" + std::to_string(c.ticks) + ")") << c.name;
    }
}

// A step of 0 never covers the budget: the loop goes on polling, as on DOS.
template <class P>
Tick<P>* endless_tick;
CallResult endless_result;

TYPED_TEST(FightTick, AStepOfZeroKeepsPollingUntilTheBudgetRunsOut) {
    using P = TypeParam;
    Tick<P> t(5);
    t.m.budget = 200'000;
    endless_tick<P> = &t;
    EXPECT_NONFATAL_FAILURE(endless_result = endless_tick<P>->m.call(P::Rid::fight_tick), "budget");
    EXPECT_TRUE(endless_result.hung);
    EXPECT_GT(t.updates().size(), 100u);
}

// The position's and the heading's tests load one word and compare the
// other with it: the VGA and CGA programs load the figure's word, the EGA
// and Tandy programs the record's. The position takes x first and z only
// when x is the same; a changed position is copied from the record's three
// words, and a changed heading, loaded from the figure, is loaded again
// from the record for its copy.
TYPED_TEST(FightTick, ThePositionAndHeadingTestsLoadTheirWordsInTheProgramsOrder) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t PFIG = P::ds::player_figure;
    const std::string program = P::name;
    const bool record_first = program == "Ega" || program == "Tandy";
    const struct {
        const char* name;
        uint16_t x, heading;
        const char *figure_first, *record_first;
    } cases[] = {
        // The midpoint's x and z follow, from the figure.
        {"nothing changed", 0, 0, "frgsHhfg", "rfsghHfg"},
        {"x changed", 5, 0, "frrsHhfg", "rfrshHfg"},
        {"heading changed", 0, 0x1F0, "frgsHhhfg", "rfsghHfg"},
    };
    for (const auto& c : cases) {
        Tick<P> t(0);
        t.m.set_ds_word(uint16_t(PLAYER + 0x06), c.x);
        t.m.set_ds_word(uint16_t(PLAYER + 0x04), c.heading);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{PFIG, 'f'}, {PLAYER + 0x06, 'r'}, {PFIG + 4, 'g'}, {PLAYER + 0x0A, 's'},
                                {PFIG + 6, 'H'}, {PLAYER + 0x04, 'h'}});
        }
        const std::string want = record_first ? c.record_first : c.figure_first;
        EXPECT_EQ(got, want) << c.name;
    }
}

TYPED_TEST(FightTick, CopiesPositionsOnlyWhenXOrZChangedAndHeadingsWhenChanged) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t PFIG = P::ds::player_figure;
    constexpr uint16_t OFIG = P::ds::opponent_figure;
    Tick<P> t(0);
    t.m.set_ds_word(uint16_t(PLAYER + 0x08), 77);             // Y alone changed
    t.m.set_ds_word(uint16_t(OPPONENT + 0x06), 300);          // X changed
    t.m.set_ds_word(uint16_t(OPPONENT + 0x08), 12);
    t.m.set_ds_word(uint16_t(OPPONENT + 0x0A), uint16_t(-400));
    t.m.set_ds_word(uint16_t(PLAYER + 0x04), 0x1F0);
    ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned);
    EXPECT_EQ(t.m.ds_word(uint16_t(PFIG + 2)), 0);
    EXPECT_EQ(t.m.ds_word(P::ds::player_figure_moved), 0);
    EXPECT_EQ(t.m.ds_word(OFIG), 300);
    EXPECT_EQ(t.m.ds_word(uint16_t(OFIG + 2)), 12);
    EXPECT_EQ(t.m.ds_word(uint16_t(OFIG + 4)), uint16_t(-400));
    EXPECT_EQ(t.m.ds_word(P::ds::opponent_figure_moved), 1);
    EXPECT_EQ(t.m.ds_word(uint16_t(PFIG + 6)), 0x1F0);
    EXPECT_EQ(t.m.ds_word(P::ds::player_heading_changed), 1);
    EXPECT_EQ(t.m.ds_word(P::ds::opponent_heading_changed), 0);
    // The midpoint halves 16-bit sums toward zero: (0 + 300) / 2, (0 - 400) / 2.
    EXPECT_EQ(t.m.ds_word(P::ds::boxers_midpoint), 150);
    EXPECT_EQ(t.m.ds_word(P::ds::boxers_midpoint + 4), uint16_t(-200));
}

// The midpoint is written x, z, then y; the panel copies go word by word
// for both boxers: both healths and both staminas before the first
// endurance ratio is asked for, the moves after the second.
TYPED_TEST(FightTick, WritesTheMidpointAndThePanelCopiesInTheirOrder) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    Tick<P> t(0);
    t.m.set_ds_word(uint16_t(PLAYER + 0x10), 0x1111), t.m.set_ds_word(uint16_t(OPPONENT + 0x10), 0x2222);
    t.m.set_ds_word(uint16_t(PLAYER + 0x0E), 0x3333), t.m.set_ds_word(uint16_t(OPPONENT + 0x0E), 0x4444);
    t.m.set_ds_word(uint16_t(PLAYER + 0x5C), 5), t.m.set_ds_word(uint16_t(OPPONENT + 0x5C), 6);
    t.m.set_ds_word(uint16_t(P::ds::player_turn + 2), 0xAAAA);
    t.m.set_ds_word(uint16_t(OPPONENT + 0x0A), 40);  // the midpoint's z: 20
    std::vector<std::vector<uint16_t>> seen;
    Fake& ratio = t.m.fake(P::Rid::m3d_div_q14_sat);
    ratio.action = [&] {
        seen.push_back({t.m.ds_word(uint16_t(P::ds::player_health + 2)), t.m.ds_word(uint16_t(P::ds::player_stamina + 2)),
                        t.m.ds_word(uint16_t(P::ds::player_turn + 2))});
        cpu_regs.AX = 0;
    };
    t.m.set_ds_word(uint16_t(P::ds::boxers_midpoint + 4), 0xFFFF);
    bool returned = false;
    const std::vector<uint16_t> z_seen =
        words_seen_at_writes(RoutineMachine::lin(P::dgroup, uint16_t(P::ds::boxers_midpoint + 2)),
                             RoutineMachine::lin(P::dgroup, uint16_t(P::ds::boxers_midpoint + 4)),
                             [&] { returned = t.m.call(P::Rid::fight_tick).returned; });
    ASSERT_TRUE(returned);
    ASSERT_FALSE(z_seen.empty());
    EXPECT_EQ(z_seen.back(), 20);  // z already written when y is
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::vector<uint16_t>{0x2222, 0x4444, 0xAAAA}));
    EXPECT_EQ(t.m.ds_word(uint16_t(P::ds::player_turn + 2)), 6);
    EXPECT_EQ(t.m.ds_word(P::ds::player_turn), 5);
}

// Each midpoint word loads the player's figure word and adds the
// opponent's: the two reads before its store, in that order.
std::vector<ReadSeen> g_midpoint_reads;
TYPED_TEST(FightTick, EachMidpointWordLoadsThePlayersWordFirst) {
    using P = TypeParam;
    constexpr uint16_t Y = fight::figure::points + 22 * 6 + 2;  // point 22's height in a figure
    for (const auto& [word, field] : {std::pair<uint16_t, uint16_t>{0, 0}, {4, 4}, {2, Y}}) {
        Tick<P> t(0);
        t.m.fake(P::Rid::m3d_div_q14_sat);
        g_midpoint_reads.clear();
        {
            ReadLog log;
            WriteWatch w(cpu_linear(P::dgroup, uint16_t(P::ds::boxers_midpoint + word)), [](uint32_t, uint16_t) {
                const auto& seen = read_log_detail::seen;
                if (g_midpoint_reads.empty() && seen.size() >= 2) g_midpoint_reads = {seen[seen.size() - 2], seen.back()};
            });
            ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned);
        }
        EXPECT_EQ(g_midpoint_reads,
                  (std::vector<ReadSeen>{{cpu_linear(P::dgroup, uint16_t(P::ds::player_figure + field)), 2},
                                         {cpu_linear(P::dgroup, uint16_t(P::ds::opponent_figure + field)), 2}}))
            << word;
    }
}

TYPED_TEST(FightTick, CopiesTheFramePointsInBothFormatsAndHandsThemOn) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t PFIG = P::ds::player_figure;
    constexpr uint16_t OFIG = P::ds::opponent_figure;
    Tick<P> t(0);
    // Player: words with a displacement point first. Opponent: bytes with
    // bits 2 and 3 set (times 4, not 8), no displacement point.
    t.m.poke(P::dgroup, P::ds::arena_entries + 7, {0x02});
    t.m.set_ds_word(uint16_t(OPPONENT + 0x4A), P::ds::arena_entries + 8);
    t.m.poke(P::dgroup, P::ds::arena_entries + 8 + 7, {0x0D});
    for (int p = 0; p < 24; p++)
        for (int c = 0; c < 3; c++) t.m.poke_word(FRAME_SEG, uint16_t(6 * p + 2 * c), uint16_t(p * 10 + c));
    for (int p = 0; p < 23; p++)
        t.m.poke(FRAME_SEG, uint16_t(0x100 + 3 * p), {uint8_t(p), uint8_t(-p), uint8_t(3)});
    t.m.set_ds_word(uint16_t(OPPONENT + 0x72), 1);   // mirrored
    t.m.set_ds_word(uint16_t(PLAYER + 0x0C), 1);     // down: no punch step
    t.m.set_ds_word(P::ds::option_off_flag, 1);                      // no scaling
    ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned);
    for (int p = 0; p < 23; p++) {
        EXPECT_EQ(t.m.ds_word(uint16_t(PFIG + 8 + 6 * p)), uint16_t((p + 1) * 10));
        EXPECT_EQ(t.m.ds_word(uint16_t(OFIG + 8 + 6 * p)), uint16_t(4 * p));
        EXPECT_EQ(t.m.ds_word(uint16_t(OFIG + 8 + 6 * p + 2)), uint16_t(-4 * p));
    }
    EXPECT_EQ(t.log.count(routine_name<P>(P::Rid::fight_boxer_compose_pose) + "(" + hx(OPPONENT) + "," + hx(OFIG + 8) + ")"), 1u);
    EXPECT_EQ(t.log.count(routine_name<P>(P::Rid::fight_boxer_compose_pose) + "(" + hx(PLAYER) + "," + hx(PFIG + 8) + ")"), 0u);
    EXPECT_EQ(t.log.count(routine_name<P>(P::Rid::fight_update_figures) + "(" + hx(OFIG + 8) + ")"), 1u);
    EXPECT_EQ(t.log.names().back(), "scene_update_preview_objects");
}

// The 23 points of each shown figure are one loop tested at its foot: it
// polls where it jumps back, 22 times, not after the last point. With both
// budgets covered no update runs, so those are the tick's only polls; a
// hidden figure's loop does not run.
TYPED_TEST(FightTick, ThePointLoopPollsOnlyWhereItJumpsBack) {
    using P = TypeParam;
    for (const bool hidden : {false, true}) {
        Tick<P> t(0);
        t.m.set_ds_word(P::ds::opponent_figure_off, hidden ? 1 : 0);
        PollTrail trail(t.m.traces);
        ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned);
        EXPECT_EQ(trail.polls.size(), hidden ? 22u : 44u) << hidden;
    }
}

TYPED_TEST(FightTick, SkipsAHiddenFigureAndScalesTheOther) {
    using P = TypeParam;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    constexpr uint16_t PFIG = P::ds::player_figure;
    constexpr uint16_t OFIG = P::ds::opponent_figure;
    Tick<P> t(0);
    t.m.set_ds_word(P::ds::player_figure_off, 1);  // player's figure off
    t.m.set_ds_word(P::ds::profiles + 102 + 0x18, 0x4100);
    t.m.set_ds_word(P::ds::profiles + 102 + 0x16, 0x4200);
    t.m.set_ds_word(P::ds::profiles + 102 + 0x1A, 0x4300);
    t.m.set_ds_word(OPPONENT + 0x12, 50);
    t.m.set_ds_word(P::ds::profiles + 102 + 0x14, 100);
    t.m.set_ds_word(PFIG + 8, 0xABCD);
    CallStretches stretches(t.log);
    ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned);
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    EXPECT_EQ(t.m.ds_word(PFIG + 8), 0xABCD);
    EXPECT_EQ(t.log.count(routine_name<P>(P::Rid::fight_scale_pose) + "(" + hx(OFIG + 8) + ",4100,4200,4300)"), 1u);
    EXPECT_EQ(t.log.names().size() - t.updates().size(), 2u + 2u + 1u + 1u + 1u);
    EXPECT_EQ(t.log.count("m3d_div_q14_sat(0032,0064)"), 1u);
}

// A shown figure's calls: the compose's ADD SP, the option's test, the
// scales' pushes with the points' MOV and PUSH, PUSH CS and the CALL; its
// ADD SP, the mirror's test, the points' MOV and PUSH, PUSH CS and the CALL.
TYPED_TEST(FightTick, EachFiguresCallsAreChargedTheirPushesAndAddSp) {
    using P = TypeParam;
    Tick<P> t(0);
    std::vector<uint64_t> at;
    auto mark = [&at] { at.push_back(cpu_cycles); };
    watch(t.m, t.log, P::Rid::fight_boxer_punch_step, "ww", mark);
    watch(t.m, t.log, P::Rid::fight_set_speed_factors, "wwww", mark);
    watch(t.m, t.log, P::Rid::fight_update_figures, "w", mark);
    t.m.set_ds_word(P::ds::opponent_figure_off, 1);
    t.m.set_ds_word(uint16_t(P::ds::player_boxer + 0x72), 1);
    CallStretches stretches(t.log);
    ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned);
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ((std::vector<uint64_t>{at[1] - at[0], at[2] - at[1]}), (std::vector<uint64_t>{1 + 3 + 8, 1 + 3 + 4}));
}

// Every stretch of the tick between its calls, with the player moved and
// both figures shown (the opponent's mirrored), for each of the opponent's
// frame formats: the entry's PUSH BP, MOV BP,SP, PUSH SI, PUSH DI and CALL
// FAR (5); the ticks' store, push, PUSH CS and CALL (4); the subtractions,
// the budgets' tests, the positions' tests with the player's three words
// through AX and its flag (7), the headings' tests, the skip flag's test,
// the frame's set-up (8) and its points (word points 9 each; a byte
// coordinate its load, CBW and store, and the SHL of a shifted one, a byte
// point the count's step besides), the status test and the compose's
// pushes; after the last figure's call its POP CX, the midpoint's three
// halvings of a MOV, ADD, CWD, SUB AX,DX, SAR AX,1 and store (18), the
// health and stamina through AX (8) and the ratio's pushes and CALL FAR;
// after each ratio its ADD SP,4 and store (2); the moves' copies (4), the
// seek flag's clear and the CALL FAR (2); POP DI, POP SI, POP BP and RETF.
TYPED_TEST(FightTick, EveryStretchBetweenItsCallsIsChargedItsInstructions) {
    using P = TypeParam;
    const struct {
        uint8_t format;
        uint64_t points;  // the opponent's frame: its set-up and 23 points
    } cases[] = {
        {0x00, 8 + 23 * 9}, {0x02, 8 + 23 * 9}, {0x01, 8 + 23 * 10}, {0x03, 8 + 23 * 10},
        {0x05, 8 + 23 * 13}, {0x09, 8 + 23 * 13}, {0x0D, 8 + 23 * 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        Tick<P> t(0);
        std::vector<uint64_t> at;
        auto mark = [&at] { at.push_back(cpu_cycles); };
        watch(t.m, t.log, P::Rid::ctl_frame_sync, "", mark);
        t.log.answers["ctl_frame_sync"] = {0};
        watch(t.m, t.log, P::Rid::fight_advance_clock, "n", mark);
        watch(t.m, t.log, P::Rid::fight_boxer_punch_step, "ww", mark);
        watch(t.m, t.log, P::Rid::fight_set_speed_factors, "wwww", mark);
        watch(t.m, t.log, P::Rid::fight_update_figures, "w", mark);
        watch(t.m, t.log, P::Rid::m3d_div_q14_sat, "ww", mark);
        watch(t.m, t.log, P::Rid::scene_update_preview_objects, "", mark);
        t.m.poke(P::dgroup, P::ds::arena_entries + 7, {0x00});
        t.m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x4A), P::ds::arena_entries + 8);
        t.m.poke(P::dgroup, P::ds::arena_entries + 8 + 7, {c.format});
        t.m.set_ds_word(uint16_t(P::ds::player_boxer + 0x06), 5);  // the player moved
        t.m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x72), 1);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(t.m.call(P::Rid::fight_tick).returned);
        at.push_back(cpu_cycles);
        EXPECT_EQ(t.m.ds_word(P::ds::player_figure_moved), 1);
        // sync, clock, compose, scale, compose, scale, mirror, two ratios,
        // the preview and the return.
        ASSERT_EQ(at.size(), 11u);
        std::vector<uint64_t> stretches{at[0] - before};
        for (size_t i = 1; i < at.size(); i++) stretches.push_back(at[i] - at[i - 1]);
        const uint64_t to_player = 4 + 6 + (6 + 7) + 6 + 4 + 4 + 3 + (8 + 23 * 9) + 3 + 4;
        const uint64_t to_opponent = 1 + 3 + 3 + c.points + 3 + 4;
        EXPECT_EQ(stretches, (std::vector<uint64_t>{5, 4, to_player, 1 + 3 + 8, to_opponent, 1 + 3 + 8, 1 + 3 + 4,
                                                    1 + 18 + 8 + 4, 2 + 4, 2 + 4 + 2, 4}));
    }
}

// fight_advance_clock with the round's end, the count and the round clock faked.
template <class P>
struct Clock {
    GameMachine<P> m;
    CallLog log;
    Clock() {
        watch(m, log, P::Rid::fight_set_phase, "n");
        watch(m, log, P::Rid::fight_pause_off, "");
        watch(m, log, P::Rid::fight_round_clock, "");
        watch(m, log, P::Rid::fight_countdown_step, "", [this] {
            m.set_ds_word(P::ds::countdown, uint16_t(m.ds_word(P::ds::countdown) + 1000));
        });
        m.set_ds_dword(P::ds::round_time_limit, 180000);
    }
    void run(int16_t ticks) { ASSERT_TRUE(m.call(P::Rid::fight_advance_clock, {int(uint16_t(ticks))}).returned); }
};

// The ticks are taken after the two tests and again after the calls, for
// the round's ADD; the end is compared with the clock's words in memory
// (the high word, the low word only on equal high words); the round's
// ticks are added in place and compared in memory.
TYPED_TEST(FightAdvanceClock, TheClockReadsItsWordsAtItsSteps) {
    using P = TypeParam;
    constexpr uint16_t TICKS = RoutineMachine::STACK_TOP - 2;
    struct Case {
        const char* name;
        uint32_t clock;
        uint16_t still;
        const char* order;
    } cases[] = {
        {"running", 0, 0, "phacCCarr"},
        {"the round's end", 180995, 0, "phacCCcarr"},
        {"still", 0, 1, "p"},
    };
    for (const Case& c : cases) {
        Clock<P> k;
        k.m.set_ds_dword(P::ds::fight_clock, c.clock);
        k.m.set_ds_word(P::ds::phase_still, c.still);
        std::string got;
        {
            ReadLog log;
            k.run(10);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{P::ds::phase_still, 'p'}, {P::ds::action_halted, 'h'}, {TICKS, 'a'},
                                {P::ds::fight_clock, 'c'}, {P::ds::fight_clock + 2, 'C'}, {P::ds::round_ticks, 'r'}});
        }
        EXPECT_EQ(got, c.order) << c.name;
    }
}

// The clock's calls into its own segment, each PUSH CS and a near CALL in
// the block before it: the round's end with its phase pushed, a replayed
// round's resume and the round clock only where they are called (the jump
// over them charges no PUSH CS), the count's step in its loop.
TYPED_TEST(FightAdvanceClock, EachCallIntoItsOwnSegmentChargesPushCs) {
    using P = TypeParam;
    for (const uint16_t replay : {0, 1}) {
        GameMachine<P> m;
        CallLog log;
        EntryCharge charge;
        std::vector<size_t> at;
        fight_test::watch_marked(m, log, P::Rid::fight_set_phase, "n", charge, at);
        fight_test::watch_marked(m, log, P::Rid::fight_pause_off, "", charge, at);
        fight_test::watch_marked(m, log, P::Rid::fight_round_clock, "", charge, at);
        fight_test::watch_marked(m, log, P::Rid::fight_countdown_step, "", charge, at,
                     [&m] { m.set_ds_word(P::ds::countdown, uint16_t(m.ds_word(P::ds::countdown) + 1000)); });
        m.set_ds_dword(P::ds::round_time_limit, 180000);
        m.set_ds_dword(P::ds::fight_clock, 180995);
        m.set_ds_word(P::ds::replay_flag, replay);
        m.set_ds_word(P::ds::countdown_active, 1);
        m.set_ds_word(P::ds::countdown, uint16_t(-1));
        m.set_ds_word(P::ds::round_ticks, 1000);
        ASSERT_TRUE(m.call(P::Rid::fight_advance_clock, {10}).returned);
        EXPECT_EQ(log.names().size(), replay ? 4u : 3u);
        EXPECT_EQ(fight_test::blocks_before(charge, at), replay ? (std::vector<uint64_t>{8, 2, 4, 2}) : (std::vector<uint64_t>{8, 4, 2}))
            << replay;
    }
}

// Every way through charges its steps: the frame and the two tests (a way
// out at once its POP BP, RETF), the clock's sum, the end's sum and its
// compare by path (2, 3 or 5), the round's end, each count step's test,
// call, halt test and jump back and the last test, the round's ticks and
// their call, and the exit.
TYPED_TEST(FightAdvanceClock, ChargesEachWayThroughItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t still, halted, active, timer, round_ticks;
        uint32_t clock;
        uint64_t cycles;
    } cases[] = {
        {"still", 1, 0, 0, 0, 0, 100, 4 + 2},
        {"halted", 0, 1, 0, 0, 0, 100, 4 + 2 + 2},
        {"a plain frame", 0, 0, 0, 0, 0, 100, 6 + 8 + 3 + 2 + 4 + 2},
        {"the round clock's second", 0, 0, 0, 0, 995, 100, 6 + 8 + 3 + 2 + 4 + 2 + 2},
        {"three count steps", 0, 0, 1, uint16_t(-2500), 0, 100, 6 + 8 + 3 + 2 + 3 * 7 + 2 + 4 + 2},
        {"the round's end, equal high words", 0, 0, 0, 0, 0, 180995, 6 + 8 + 5 + 8 + 3 + 2 + 4 + 2},
        {"the round's end, a later high word", 0, 0, 0, 0, 0, 0x30000, 6 + 8 + 2 + 8 + 3 + 2 + 4 + 2},
    };
    for (const Case& k : cases) {
        Clock<P> c;
        c.m.set_ds_word(P::ds::phase_still, k.still);
        c.m.set_ds_word(P::ds::action_halted, k.halted);
        c.m.set_ds_word(P::ds::countdown_active, k.active);
        c.m.set_ds_word(P::ds::countdown, k.timer);
        c.m.set_ds_word(P::ds::round_ticks, k.round_ticks);
        c.m.set_ds_dword(P::ds::fight_clock, k.clock);
        const uint64_t before = cpu_cycles;
        c.run(10);
        EXPECT_EQ(cpu_cycles - before, k.cycles) << k.name;
    }
}

TYPED_TEST(FightAdvanceClock, EndsTheRoundAtTheLimitPlus1000WithTheClockSetBack) {
    using P = TypeParam;
    for (int32_t before : {180999 - 10, 181000 - 10}) {
        Clock<P> c;
        c.m.set_ds_dword(P::ds::fight_clock, uint32_t(before));
        c.m.set_ds_word(P::ds::replay_flag, 1);
        c.run(10);
        bool ends = before + 10 >= 181000;
        EXPECT_EQ(c.m.ds_dword(P::ds::fight_clock), uint32_t(ends ? 180000 : before + 10)) << before;
        EXPECT_EQ(c.log.count("fight_set_phase(3)"), ends ? 1u : 0u) << before;
        EXPECT_EQ(c.log.count(routine_name<P>(P::Rid::fight_hold_clock) + "()"), ends ? 1u : 0u) << before;
    }
}

// The sums wrap as 32-bit words: a limit within 1000 of the largest long
// makes the end a negative long, which any clock passes; a clock at the
// largest long wraps to a negative one, short of any limit; one just past it
// stepped back wraps to a large one, past the end.
TYPED_TEST(FightAdvanceClock, TheSumsWrapAsLongWords) {
    using P = TypeParam;
    struct Case {
        uint32_t limit, clock;
        int16_t ticks;
        bool ends;
    };
    const Case cases[] = {{0x7FFFFF00u, 0, 1, true}, {180000, 0x7FFFFFFFu, 1, false}, {180000, 0x80000005u, -10, true}};
    for (const Case& k : cases) {
        Clock<P> c;
        c.m.set_ds_dword(P::ds::round_time_limit, k.limit);
        c.m.set_ds_dword(P::ds::fight_clock, k.clock);
        c.run(k.ticks);
        EXPECT_EQ(c.log.count("fight_set_phase(3)"), k.ends ? 1u : 0u) << k.limit << " " << k.clock;
        EXPECT_EQ(c.m.ds_dword(P::ds::fight_clock), k.ends ? k.limit : uint32_t(k.clock + uint32_t(int32_t(k.ticks))));
    }
}

TYPED_TEST(FightAdvanceClock, RoundClockOnlyAbove1000AndNothingWhileHaltedOrStill) {
    using P = TypeParam;
    struct Case {
        uint16_t round_ticks, halted, still;
        int16_t ticks;
        uint16_t after;
        size_t round_clock;
    };
    const Case cases[] = {{990, 0, 0, 10, 1000, 0}, {991, 0, 0, 10, 1001, 1}, {991, 1, 0, 10, 991, 0},
                          {991, 0, 1, 10, 991, 0}, {500, 0, 0, -20, 480, 0}};
    for (const Case& k : cases) {
        Clock<P> c;
        c.m.set_ds_dword(P::ds::fight_clock, 100);
        c.m.set_ds_word(P::ds::round_ticks, k.round_ticks);
        c.m.set_ds_word(P::ds::action_halted, k.halted);
        c.m.set_ds_word(P::ds::phase_still, k.still);
        c.run(k.ticks);
        EXPECT_EQ(c.m.ds_word(P::ds::round_ticks), k.after);
        EXPECT_EQ(c.log.count("fight_round_clock()"), k.round_clock);
        EXPECT_EQ(c.m.ds_dword(P::ds::fight_clock), uint32_t(k.halted || k.still ? 100 : 100 + k.ticks));
    }
}

TYPED_TEST(FightAdvanceClock, CountStepsWhileTheTimerIsNegativeAndStopsWhenHalted) {
    using P = TypeParam;
    Clock<P> c;
    c.m.set_ds_word(P::ds::countdown_active, 1);
    c.m.set_ds_word(P::ds::countdown, uint16_t(-2500));
    c.run(1);
    EXPECT_EQ(c.log.count("fight_countdown_step()"), 3u);
    EXPECT_EQ(c.m.ds_word(P::ds::countdown), 500);

    Clock<P> h;
    h.m.set_ds_word(P::ds::countdown_active, 1);
    h.m.set_ds_word(P::ds::countdown, uint16_t(-2500));
    Fake& step = h.m.fake(P::Rid::fight_countdown_step);
    step.action = [&h] { h.m.set_ds_word(P::ds::action_halted, 1); };
    h.run(1);
    EXPECT_EQ(step.count(), 1u);
}

// The boxer update with every step faked, in the order they are called.
template <class P>
struct Update {
    GameMachine<P> m;
    CallLog log;
    Update() {
        watch(m, log, P::Rid::ctl_advance_cursor, "nn");
        watch(m, log, P::Rid::fight_choose_command, "n");
        watch(m, log, P::Rid::fight_boxer_turn, "w");
        watch(m, log, P::Rid::fight_boxer_collide, "ww");
        watch(m, log, P::Rid::fight_boxer_move, "w");
        watch(m, log, P::Rid::fight_boxer_recover, "w");
        watch(m, log, P::Rid::fight_boxer_move_step, "w");
        watch(m, log, P::Rid::fight_boxer_arm_step, "w");
        watch(m, log, P::Rid::fight_boxer_guard_step, "w");
        watch(m, log, P::Rid::fight_boxer_punch_update, "w");
        watch(m, log, P::Rid::m3d_distance_xz, "ww");
        watch(m, log, P::Rid::m3d_aim_vector, "www");
    }
    // The reads an update of `side` makes before it calls the turn.
    void reads_before_turn(uint16_t side, std::vector<ReadSeen>& before) {
        std::vector<ReadSeen> all;
        size_t first_call = 0;
        {
            ReadLog reads;
            Fake& turn = m.fake(P::Rid::fight_boxer_turn);
            turn.action = [&] { first_call = reads.all().size(); };
            ASSERT_TRUE(m.call(P::Rid::fight_boxer_update, {side}).returned);
            all = reads.all();
        }
        before.assign(all.begin(), all.begin() + std::ptrdiff_t(first_call));
    }
};

TYPED_TEST(FightBoxerUpdate, RunsItsStepsInOrderAndTakesCommandsOutsidePhase8) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    {
        Update<P> u;
        u.m.set_ds_word(OPPONENT + 0x50, 30);
        u.m.set_ds_word(OPPONENT + 0x58, uint16_t(-10));
        u.m.set_ds_word(OPPONENT + 0x1A, 20);     // recovery due
        u.m.set_ds_word(OPPONENT + 0x6C, 1);      // a sequence pending
        u.m.set_ds_word(OPPONENT + 0x26, 1);      // a punch held
        u.m.set_ds_word(P::ds::countdown, 100);
        u.log.answers["ctl_advance_cursor"] = {1};
        u.log.answers["m3d_distance_xz"] = {300};
        CallStretches stretches(u.log);
        ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {1}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_EQ(u.log.lines, (std::vector<std::string>{
                                   "ctl_advance_cursor(1,30)", "fight_choose_command(1)", "fight_boxer_turn(" + hx(OPPONENT) + ")",
                                   routine_name<P>(P::Rid::fight_boxer_stance_step) + "(" + hx(OPPONENT) + "," + hx(PLAYER) + ")", routine_name<P>(P::Rid::fight_boxer_move) + "(" + hx(OPPONENT) + ")", "fight_boxer_recover(" + hx(OPPONENT) + ")",
                                   "fight_boxer_move_step(" + hx(OPPONENT) + ")", "fight_boxer_arm_step(" + hx(OPPONENT) + ")",
                                   "fight_boxer_guard_step(" + hx(OPPONENT) + ")", "fight_boxer_punch_update(" + hx(OPPONENT) + ")",
                                   "m3d_distance_xz(" + hx(P::ds::opponent_position) + "," + hx(P::ds::player_position) + ")"}));
        EXPECT_EQ(u.m.ds_word(OPPONENT + 0x58), 20);
        EXPECT_EQ(u.m.ds_word(P::ds::countdown), 70);  // the count runs on the opponent's slices
        EXPECT_EQ(u.m.ds_word(P::ds::boxer_distance), 300);
        EXPECT_EQ(u.m.traces.front(), Here<P>::id_of(P::Rid::fight_boxer_update));
    }

    Update<P> p;
    p.m.set_ds_word(P::ds::fight_phase, 8);
    p.m.set_ds_word(PLAYER + 0x50, 30);
    p.m.set_ds_word(P::ds::countdown, 100);
    p.m.set_ds_word(PLAYER + 0x1A, 31);
    p.log.answers["m3d_distance_xz"] = {279};
    CallStretches shorter(p.log);
    ASSERT_TRUE(p.m.call(P::Rid::fight_boxer_update, {0}).returned);
    EXPECT_EQ(shorter.short_of_calls(), std::vector<std::string>{});
    EXPECT_EQ(p.log.names(), (std::vector<std::string>{"fight_boxer_turn", routine_name<P>(P::Rid::fight_boxer_stance_step), routine_name<P>(P::Rid::fight_boxer_move),
                                                        "fight_boxer_guard_step", "fight_boxer_punch_update",
                                                        "m3d_distance_xz", "m3d_aim_vector"}));
    EXPECT_EQ(p.log.lines.back(), "m3d_aim_vector(" + hx(P::ds::player_position) + "," + hx(P::ds::opponent_position) + ",0118)");
    EXPECT_EQ(p.m.ds_word(P::ds::countdown), 100);
    EXPECT_EQ(p.m.ds_word(P::ds::boxer_distance), 280);
}

// The side (s, the argument word) is pushed from its word after the step
// (t) to the cursor's advance and again to the command's choice; in phase 8
// neither call is made.
TYPED_TEST(FightBoxerUpdate, TheSidesPushesReadItsArgumentWord) {
    using P = TypeParam;
    constexpr uint16_t SIDE = GameMachine<P>::STACK_TOP - 2;  // [BP+6]
    struct Case {
        uint16_t phase, due;
        const char* want;  // from the first call on
    } cases[] = {
        {0, 1, "tss"},
        {0, 0, "ts"},
        {8, 1, ""},
    };
    for (const Case& c : cases) {
        Update<P> u;
        const uint16_t rec = P::ds::opponent_boxer;
        u.m.set_ds_word(P::ds::fight_phase, c.phase);
        u.m.set_ds_word(uint16_t(rec + 0x50), 30);
        u.log.answers["ctl_advance_cursor"] = {c.due};
        u.log.answers["m3d_distance_xz"] = {300};
        std::vector<ReadSeen> head;
        u.reads_before_turn(1, head);
        // the reads after the fading test, up to the turn's call
        size_t from = 0;
        for (size_t k = 0; k < head.size(); k++)
            if (head[k] == ReadSeen{cpu_linear(P::dgroup, uint16_t(rec + fight::rec::fading)), 2}) from = k + 1;
        const std::vector<ReadSeen> tail(head.begin() + std::ptrdiff_t(from), head.end());
        EXPECT_EQ(read_letters(tail, cpu_linear(P::dgroup, 0), {{SIDE, 's'}, {rec + fight::rec::step, 't'}}), c.want)
            << c.phase << " " << c.due;
    }
}

// At the entry the side (s) is read by the record's IMUL, by the other
// record's CMP and, after the step's sum into the budget (t, b), by the
// side's CMP: SI and DI hold the records, AX the product.
TYPED_TEST(FightBoxerUpdate, TheEntryReadsTheSideAtEachOfItsSteps) {
    using P = TypeParam;
    constexpr uint16_t SIDE = GameMachine<P>::STACK_TOP - 2;  // [BP+6]
    for (uint16_t side : {0, 1}) {
        Update<P> u;
        const uint16_t rec = side == 0 ? P::ds::player_boxer : P::ds::opponent_boxer;
        u.m.set_ds_word(P::ds::fight_phase, 8);
        u.log.answers["m3d_distance_xz"] = {300};
        std::vector<ReadSeen> head;
        u.reads_before_turn(side, head);
        EXPECT_EQ(read_letters(head, cpu_linear(P::dgroup, 0),
                               {{SIDE, 's'}, {rec + fight::rec::step, 't'}, {rec + fight::rec::tick_budget, 'b'}}),
                  "sstbs")
            << side;
    }
}

TYPED_TEST(FightBoxerUpdate, WrapsThePhaseAnglesAndFadesAReleasedPunch) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    Update<P> u;
    u.m.set_ds_word(PLAYER + 0x7A, 0x1F0);
    u.m.set_ds_word(PLAYER + 0x76, 0x20);
    u.m.set_ds_word(PLAYER + 0x80, uint16_t(-0x1F0));
    u.m.set_ds_word(PLAYER + 0x7C, 0x10);
    u.m.set_ds_word(PLAYER + 0x2A, 1);
    u.m.set_ds_word(PLAYER + 0x36, PLAYER + 0x8C);
    u.m.set_ds_word(PLAYER + 0x8C + 8, 0x900);
    u.log.answers["m3d_distance_xz"] = {400, 400};
    ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {0}).returned);
    EXPECT_EQ(u.m.ds_word(PLAYER + 0x7A), uint16_t(-0x1F0));
    EXPECT_EQ(u.m.ds_word(PLAYER + 0x80), uint16_t(-0x1E0));
    EXPECT_EQ(u.m.ds_word(PLAYER + 0x8C + 8), 0x100);
    EXPECT_EQ(u.m.ds_word(PLAYER + 0x2A), 1);
    u.m.set_ds_word(PLAYER + 0x8C + 8, 0x800);
    ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {0}).returned);
    EXPECT_EQ(u.m.ds_word(PLAYER + 0x8C + 8), 0x800);
    EXPECT_EQ(u.m.ds_word(PLAYER + 0x2A), 0);
}

// The update's straight way (phase 8, nothing due, the boxers apart):
// the frame, both records, the budget and the side's test (15), each
// phase's sum and wrap (6), the tests and calls of its steps, the distance's
// and the exit's POP DI, POP SI, POP BP, RETF.
TYPED_TEST(FightBoxerUpdate, ChargesItsFrameThePhasesWrapsAndItsExit) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    for (const int16_t phase : {int16_t(0x100), int16_t(0x1F0), int16_t(-0x1F0)}) {
        Update<P> u;
        u.m.set_ds_word(P::ds::fight_phase, 8);
        u.m.set_ds_word(PLAYER + 0x50, 30);
        u.m.set_ds_word(PLAYER + 0x1A, 31);
        u.m.set_ds_word(PLAYER + 0x7A, uint16_t(phase));
        u.m.set_ds_word(PLAYER + 0x76, 0x20);
        u.log.answers["m3d_distance_xz"] = {400};
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {0}).returned);
        // Above +512 the wrap is CMP, JLE, SUB, JMP (4), in range CMP, JLE,
        // CMP, JGE (4); the second phase stays at 0.
        EXPECT_EQ(cpu_cycles - before, 15u + (2 + 4) + (2 + 4) + 3 + 3 + 3 + 5 + 4 + 5 + 4 + 3 + 3 + 4 + 6 + 4 + 4) << phase;
    }
    Update<P> u;
    u.m.set_ds_word(P::ds::fight_phase, 8);
    u.m.set_ds_word(PLAYER + 0x50, 30);
    u.m.set_ds_word(PLAYER + 0x1A, 31);
    u.m.set_ds_word(PLAYER + 0x7A, uint16_t(-0x1F0));
    u.m.set_ds_word(PLAYER + 0x76, uint16_t(-0x20));
    u.log.answers["m3d_distance_xz"] = {400};
    const uint64_t before = cpu_cycles;
    ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {0}).returned);
    EXPECT_EQ(cpu_cycles - before, 15u + (2 + 5) + (2 + 4) + 3 + 3 + 3 + 5 + 4 + 5 + 4 + 3 + 3 + 4 + 6 + 4 + 4)
        << "below -512 the wrap's ADD to the high byte is its fifth";
}

// The fade's two ways on the straight way above: the slot's MOV, CMP and
// JLE, then above 800h the SUB and the JMP past the else (5), at 800h or
// below the flag's MOV (4); with no fade only the flag's test runs.
TYPED_TEST(FightBoxerUpdate, ChargesEachWayOfTheFade) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    const struct {
        uint16_t fading, strength;
        uint64_t fade;
    } cases[] = {{0, 0x900, 0}, {1, 0x900, 5}, {1, 0x800, 4}, {1, 0x7FF, 4}};
    for (const auto& c : cases) {
        Update<P> u;
        u.m.set_ds_word(P::ds::fight_phase, 8);
        u.m.set_ds_word(PLAYER + 0x50, 30);
        u.m.set_ds_word(PLAYER + 0x1A, 31);
        u.m.set_ds_word(PLAYER + 0x2A, c.fading);
        u.m.set_ds_word(PLAYER + 0x36, PLAYER + 0x8C);
        u.m.set_ds_word(PLAYER + 0x8C + 8, c.strength);
        u.log.answers["m3d_distance_xz"] = {400};
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {0}).returned);
        EXPECT_EQ(cpu_cycles - before,
                  15u + (2 + 4) + (2 + 4) + 3 + c.fade + 3 + 3 + 5 + 4 + 5 + 4 + 3 + 3 + 4 + 6 + 4 + 4)
            << c.fading << " " << c.strength;
    }
}

// The fade's CMP and its SUB both work on the strength word in memory: above
// 800h it is read by the CMP, read again by the SUB and then written (W);
// at 800h or below only the CMP reads it.
TYPED_TEST(FightBoxerUpdate, TheFadesSubReadsTheStrengthAgainBeforeItsWrite) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    const struct {
        uint16_t strength;
        const char* want;
    } cases[] = {{0x900, "rrW"}, {0x800, "r"}};
    for (const auto& c : cases) {
        Update<P> u;
        u.m.set_ds_word(P::ds::fight_phase, 8);
        u.m.set_ds_word(PLAYER + 0x50, 30);
        u.m.set_ds_word(PLAYER + 0x1A, 31);
        u.m.set_ds_word(PLAYER + 0x2A, 1);
        u.m.set_ds_word(PLAYER + 0x36, PLAYER + 0x8C);
        u.m.set_ds_word(PLAYER + 0x8C + 8, c.strength);
        u.log.answers["m3d_distance_xz"] = {400};
        const uint32_t strength = cpu_linear(P::dgroup, uint16_t(PLAYER + 0x8C + 8));
        std::string seen;
        {
            ReadLog log;
            WriteWatch w(strength, [](uint32_t at, uint16_t) { read_log_detail::seen.push_back({at, 0}); });
            ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {0}).returned);
            for (const ReadSeen& r : log.all())
                if (r.linear == strength) seen += r.width ? 'r' : 'W';
        }
        EXPECT_EQ(seen, c.want) << c.strength;
        EXPECT_EQ(u.m.ds_word(uint16_t(PLAYER + 0x8C + 8)), c.strength > 0x800 ? c.strength - 0x800 : c.strength);
    }
}

// A phase whose sum leaves -512..512 is stored first and brought into range
// in place: two writes, the first of the sum.
TYPED_TEST(FightBoxerUpdate, StoresAPhasesSumBeforeBringingItIntoRange) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    for (const auto& [phase, rate, wrapped] : {std::tuple<int16_t, int16_t, int16_t>{0x1F0, 0x20, -0x1F0},
                                               {-0x1F0, -0x20, 0x1F0}}) {
        Update<P> u;
        u.m.set_ds_word(P::ds::fight_phase, 8);
        u.m.set_ds_word(PLAYER + 0x7A, uint16_t(phase));
        u.m.set_ds_word(PLAYER + 0x76, uint16_t(rate));
        u.log.answers["m3d_distance_xz"] = {400};
        const uint32_t at = cpu_linear(P::dgroup, PLAYER + 0x7A);
        const std::vector<uint16_t> seen = words_seen_at_writes(at + (phase > 0 ? 0 : 1), at, [&] {
            ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {0}).returned);
        });
        EXPECT_EQ(seen, (std::vector<uint16_t>{uint16_t(phase), uint16_t(phase + rate)})) << phase;
        EXPECT_EQ(u.m.ds_word(PLAYER + 0x7A), uint16_t(wrapped)) << phase;
    }
}

// Each phase's sum is the rate's word added into the phase word, whose two
// compares each read it in place, the SUB above 512 once more; the recover
// timer is read before the step taken off it.
TYPED_TEST(FightBoxerUpdate, ReadsEachPhaseWordAtItsAddItsComparesAndItsSub) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    const std::vector<uint16_t> second = {0x7C, 0x80, 0x80, 0x80};
    const struct {
        int16_t phase, rate;
        std::vector<uint16_t> first;  // record offsets read of the first phase and its rate
    } cases[] = {
        {0, 1, {0x76, 0x7A, 0x7A, 0x7A}},             // ADD, both compares
        {0x1F0, 0x20, {0x76, 0x7A, 0x7A, 0x7A}},      // ADD, the first compare, SUB
        {-0x1F0, -0x20, {0x76, 0x7A, 0x7A, 0x7A, 0x7B}},  // ADD, both compares, the high byte
    };
    for (const auto& c : cases) {
        Update<P> u;
        u.m.set_ds_word(P::ds::fight_phase, 8);
        u.m.set_ds_word(PLAYER + 0x7A, uint16_t(c.phase));
        u.m.set_ds_word(PLAYER + 0x76, uint16_t(c.rate));
        u.log.answers["m3d_distance_xz"] = {400};
        std::vector<uint16_t> reads, timer;
        {
            ReadLog log;
            ASSERT_TRUE(u.m.call(P::Rid::fight_boxer_update, {0}).returned);
            const uint32_t rec = cpu_linear(P::dgroup, PLAYER);
            for (const ReadSeen& s : log.within(rec + 0x76, rec + 0x82))
                if (s.linear - rec != 0x78 && s.linear - rec != 0x7E) reads.push_back(uint16_t(s.linear - rec));
            for (const ReadSeen& s : log.all())
                if (s.linear == rec + 0x1A || s.linear == rec + 0x50) timer.push_back(uint16_t(s.linear - rec));
        }
        std::vector<uint16_t> want = c.first;
        want.insert(want.end(), second.begin(), second.end());
        EXPECT_EQ(reads, want) << c.phase;
        // the step into the budget and to the cursor; then the timer, then the step again
        ASSERT_GE(timer.size(), 3u) << c.phase;
        EXPECT_EQ(timer[timer.size() - 2], 0x1A) << c.phase;
        EXPECT_EQ(timer.back(), 0x50) << c.phase;
    }
}

// The facing turn on real headings: player at the origin, opponent on +X.
template <class P>
struct Turn {
    static constexpr uint16_t PLAYER = P::ds::player_boxer;
    static constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    GameMachine<P> m;
    Turn(int16_t ox, int16_t oz) {
        geo_tables::write<P>(m);
        m.set_ds_word(OPPONENT + 0x06, uint16_t(ox));
        m.set_ds_word(OPPONENT + 0x0A, uint16_t(oz));
        m.set_ds_word(PLAYER + 0x50, 40);
        m.set_ds_word(OPPONENT + 0x50, 40);
    }
    uint16_t turn(uint16_t r) {
        EXPECT_TRUE(m.call(P::Rid::fight_boxer_turn, {r}).returned);
        return m.ds_word(uint16_t(r + 4));
    }
};

// A facing step that carries the heading past 512 or below -512 adds the
// turn into the word first and brings it into range in place: two writes.
TYPED_TEST(FightBoxerTurn, AddsTheTurnIntoTheHeadingBeforeBringingItIntoRange) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    bool wrapped = false;
    for (int16_t ox : {-60, -37, -20, 20, 37, 60}) {
        for (int16_t start : {0x1F8, -0x1F8}) {
            Turn<P> t(ox, -500);  // the opponent nearly behind: the line's heading near +-512
            t.m.set_ds_word(PLAYER + 0x04, uint16_t(start));
            const uint16_t at = uint16_t(PLAYER + 0x04);
            const std::vector<uint16_t> seen =
                words_seen_at_writes(cpu_linear(P::dgroup, uint16_t(at + 1)), cpu_linear(P::dgroup, at), [&] { t.turn(PLAYER); });
            const int16_t h = int16_t(t.m.ds_word(at));
            EXPECT_LE(h, 0x200) << ox << "," << start;
            EXPECT_GE(h, -0x200) << ox << "," << start;
            if (seen.size() == 2) {
                wrapped = true;
                const int16_t raw = int16_t(seen[1]);
                EXPECT_TRUE(raw > 0x200 || raw < -0x200) << ox << "," << start;
                EXPECT_EQ(uint16_t(raw + (raw > 0 ? -0x400 : 0x400)), uint16_t(h)) << ox << "," << start;
            } else {
                EXPECT_LE(seen.size(), 1u) << ox << "," << start;
            }
        }
    }
    EXPECT_TRUE(wrapped) << "some turn crosses the +-512 seam";
}

TYPED_TEST(FightBoxerTurn, TurnsTowardTheOtherBoxerWithinTheLimitOncePer105Ticks) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    Turn<P> t(0, 500);  // the opponent straight ahead of +Z: the line's heading is 0
    t.m.set_ds_word(OPPONENT + 0x1C, 10);
    // Timer 10 - 40 < 0: the opponent turns to face back along the line,
    // heading -200h, a required turn of -200h taken at its sign and limited to 120.
    EXPECT_EQ(t.turn(OPPONENT), uint16_t(-120));
    EXPECT_EQ(t.m.ds_word(OPPONENT + 0x1C), uint16_t(10 - 40 + 105));
    EXPECT_EQ(t.m.ds_word(P::ds::boxers_heading), 0u);
    EXPECT_EQ(t.turn(OPPONENT), uint16_t(-120));  // timer 75 - 40 >= 0: no turn
    // Step state 3 raises the limit to 150; the player's target is the line itself.
    t.m.set_ds_word(PLAYER + 0x04, 0x100);
    t.m.set_ds_word(PLAYER + 0x22, 3);
    t.m.set_ds_word(PLAYER + 0x1C, 0);
    EXPECT_EQ(t.turn(PLAYER), uint16_t(0x100 - 150));
    // A boxer that is down does not turn, though its timer runs.
    t.m.set_ds_word(PLAYER + 0x0C, 1);
    t.m.set_ds_word(PLAYER + 0x1C, 0);
    EXPECT_EQ(t.turn(PLAYER), uint16_t(0x100 - 150));
    EXPECT_EQ(t.m.ds_word(PLAYER + 0x1C), uint16_t(65));
    // Up again in step state 1: the limit falls to 90, short of the line.
    t.m.set_ds_word(PLAYER + 0x0C, 0);
    t.m.set_ds_word(PLAYER + 0x22, 1);
    t.m.set_ds_word(PLAYER + 0x1C, 0);
    EXPECT_EQ(t.turn(PLAYER), uint16_t(0x100 - 150 - 90));
}

// The heading's call, along the line between the boxers or to a facing
// move's aim point, is charged its pushes and CALL, and its ADD SP after.
TYPED_TEST(FightBoxerTurn, TheHeadingsCallIsChargedItsPushesAndAddSp) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t MOVE = 0x6100;  // the test's own place
    for (const uint16_t running : {uint16_t(0), uint16_t(1)}) {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::m3d_heading_xz, "ww");
        log.answers["m3d_heading_xz"] = {0x40};
        m.set_ds_word(PLAYER + 0x50, 40);
        m.set_ds_word(PLAYER + 0x5C, running);
        m.set_ds_word(PLAYER + 0x68, MOVE);
        m.set_ds_word(MOVE + 0x02, 0x0002);  // a facing move
        std::vector<uint64_t> at;
        const uint64_t start = cpu_cycles;
        watch(m, log, P::Rid::m3d_heading_xz, "ww", [&at] { at.push_back(cpu_cycles); });
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_turn, {PLAYER}).returned);
        EXPECT_EQ(log.lines.size(), running ? 2u : 1u);
        // To the line's heading: the frame's 4 and the move's test (the
        // layer's and the turn's after it while a move runs), the timer's 3,
        // its reload and the move's test again (with the turn's), the facing
        // switch's 2, two offsets' MOV and PUSH and the CALL. To the aim
        // point's: ADD SP, the line's store, the record's test and the
        // limit's MOV, the move's test, its entry and the flags' TEST and
        // JNZ, TEST, JZ, the point's and the position's pushes and the CALL.
        ASSERT_EQ(at.size(), running ? 2u : 1u);
        EXPECT_EQ(at[0] - start, running ? 4u + 6u + 3u + 5u + 2u + 5u : 4u + 2u + 3u + 3u + 2u + 5u);
        if (running) {
            EXPECT_EQ(at[1] - at[0], 5u + 5u + 2u + 4u);
        }
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << running;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << running;
    }
}

// Every way through the turn charges its steps: the frame and the move's
// chain of tests as far as the first that fails, the timer's, the reload
// and the move's tests again, the facing switch, the line's call, the
// opponent's half turn and its wrap, the move's flags or the step state's
// tests, the turn's SUB and the status test, the turn's wrap, the limit's
// compares by path, the ADD and the heading's wrap, and the exit's three.
TYPED_TEST(FightBoxerTurn, ChargesEachWayThroughItsSteps) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    struct Case {
        const char* name;
        uint16_t rec, running, layer, turn, timer, facing_off, status, line;  // timer: after the step
        uint64_t cycles;
    } cases[] = {
        {"the move's own turn", PLAYER, 1, 0, 0x20, 0, 0, 0, 0, 4 + 6 + 2 + 3},
        {"the timer not yet due", PLAYER, 0, 0, 0, 100, 0, 0, 0, 4 + 2 + 3 + 3},
        {"a turning move with its layer", PLAYER, 1, 1, 5, 0xFFFF, 0, 0, 0, 4 + 4 + 3 + 5 + 3},
        {"facing switched off", PLAYER, 0, 0, 0, 0xFFFF, 1, 0, 0, 4 + 2 + 3 + 3 + 2 + 3},
        {"the player's turn within the limit", PLAYER, 0, 0, 0, 0xFFFF, 0, 0, 0x40,
         19 + 5 + 6 + 2 + 2 + (4 + 6 + 1 + 4) + 3},
        {"the opponent's turn at its limit", OPPONENT, 0, 0, 0, 0xFFFF, 0, 0, 0x40,
         19 + (5 + 1 + 4) + 6 + 2 + 2 + (4 + 7 + 1 + 4) + 3},
        {"nothing to turn", PLAYER, 0, 0, 0, 0xFFFF, 0, 0, 0, 19 + 5 + 6 + 2 + 3},
        {"down", PLAYER, 0, 0, 0, 0xFFFF, 0, 1, 0x40, 19 + 5 + 6 + 2 + 2 + 3},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::m3d_heading_xz, "ww");
        log.answers["m3d_heading_xz"] = {c.line};
        m.set_ds_word(uint16_t(c.rec + 0x50), 40);
        m.set_ds_word(uint16_t(c.rec + 0x1C), uint16_t(c.timer + 40));
        m.set_ds_word(uint16_t(c.rec + 0x5C), c.running);
        m.set_ds_word(uint16_t(c.rec + 0x6A), c.layer);
        m.set_ds_word(uint16_t(c.rec + 0x62), c.turn);
        m.set_ds_word(uint16_t(c.rec + 0x0C), c.status);
        m.set_ds_word(P::ds::facing_off, c.facing_off);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_boxer_turn, {c.rec}).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.cycles) << c.name;
    }
}

// Turned to rest, both boxers face each other: the same headings the
// distance measure gives them.
TYPED_TEST(FightBoxerTurn, BothBoxersComeToRestFacingEachOtherAsTheMeasureSetsThem) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    for (const auto& [ox, oz] : {std::pair<int16_t, int16_t>{0, 500}, {300, -400}, {-450, 20}}) {
        Turn<P> t(ox, oz);
        for (int n = 0; n < 12; n++) {
            for (uint16_t r : {PLAYER, OPPONENT}) {
                t.m.set_ds_word(uint16_t(r + 0x1C), 0);
                t.turn(r);
            }
        }
        const uint16_t player = t.m.ds_word(PLAYER + 4), opponent = t.m.ds_word(OPPONENT + 4);
        ASSERT_TRUE(t.m.call(P::Rid::fight_measure_distance).returned);
        EXPECT_EQ(player, t.m.ds_word(PLAYER + 4)) << ox << "," << oz;
        EXPECT_EQ(opponent, t.m.ds_word(OPPONENT + 4)) << ox << "," << oz;
    }
}

// The move's own turn applies while +6A is 0.
TYPED_TEST(FightBoxerTurn, ATurningMoveWithoutAPendingLayerTurnsByItsOwnAmountWithoutWrapping) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    Turn<P> t(0, 500);
    t.m.set_ds_word(PLAYER + 0x04, 0x1F0);
    t.m.set_ds_word(PLAYER + 0x5C, 1);
    t.m.set_ds_word(PLAYER + 0x6A, 0);
    t.m.set_ds_word(PLAYER + 0x62, 0x20);
    EXPECT_EQ(t.turn(PLAYER), 0x210u);
    EXPECT_EQ(t.m.ds_word(PLAYER + 0x1C), 0u);
}

TYPED_TEST(FightMeasureDistance, SetsTheDistanceAndBothHeadings) {
    using P = TypeParam;
    constexpr uint16_t PLAYER = P::ds::player_boxer;
    constexpr uint16_t OPPONENT = P::ds::opponent_boxer;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.set_ds_word(OPPONENT + 0x06, 300);
    m.set_ds_word(OPPONENT + 0x0A, 400);
    ASSERT_TRUE(m.call(P::Rid::fight_measure_distance).returned);
    EXPECT_NEAR(int16_t(m.ds_word(P::ds::boxer_distance)), 500, 1);
    const int16_t h = int16_t(m.ds_word(PLAYER + 4));
    EXPECT_LE(h, 0x200);
    EXPECT_GE(h, -0x200);
    int16_t o = int16_t(m.ds_word(OPPONENT + 4));
    EXPECT_EQ(uint16_t(o - h) & 0x3FF, 0x200u);
}

// The differences read the positions as they are formed: player x, then
// opponent x, then opponent z, then player z.
TYPED_TEST(FightMeasureDistance, ReadsThePositionsInTheDifferencesOrder) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x06), 300);
    m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x0A), 400);
    const std::vector<uint16_t> reads = data_segment_reads(P::dgroup, [&] {
        ASSERT_TRUE(m.call(P::Rid::fight_measure_distance).returned);
    });
    const uint16_t order[4] = {uint16_t(P::ds::player_boxer + 0x06), uint16_t(P::ds::opponent_boxer + 0x06),
                               uint16_t(P::ds::opponent_boxer + 0x0A), uint16_t(P::ds::player_boxer + 0x0A)};
    std::vector<std::ptrdiff_t> first;
    for (uint16_t off : order) first.push_back(std::find(reads.begin(), reads.end(), off) - reads.begin());
    for (size_t k = 0; k < 4; k++) ASSERT_LT(first[k], std::ptrdiff_t(reads.size())) << k;
    for (size_t k = 1; k < 4; k++) EXPECT_LT(first[k - 1], first[k]) << "read " << k;
}

// The differences (x at BP-2, z at BP-4) are taken for the length, and
// again from the frame for the heading's pushes, z first: the length is in
// AX by then.
TYPED_TEST(FightMeasureDistance, TheHeadingsPushesTakeTheDifferencesFromTheFrame) {
    using P = TypeParam;
    constexpr uint16_t BP = GameMachine<P>::STACK_TOP - 4 - 2;  // CS:IP, BP
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x06), 300);
    m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x0A), 400);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::fight_measure_distance).returned);
        got = read_letters(log.all(), cpu_linear(P::dgroup, 0), {{BP - 2, 'x'}, {BP - 4, 'z'}});
    }
    EXPECT_EQ(got, "xzzx");
}

// The opponent's heading is the player's word less 512, brought into
// -512..512 before its one store: a write watch on the word (its high byte
// takes the word's stores and the high byte's alike) sees a single write,
// of the value in range, in every direction, those below -512 included.
TYPED_TEST(FightMeasureDistance, StoresTheOpponentsHeadingOnceInRange) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    const uint16_t player = uint16_t(P::ds::player_boxer + 4), opponent = uint16_t(P::ds::opponent_boxer + 4);
    bool wrapped = false;
    for (const auto& [ox, oz] : {std::pair<int16_t, int16_t>{300, 400}, {-300, 400}, {300, -400}, {-300, -400},
                                 {0, 500}, {0, -500}, {500, 0}, {-500, 0}}) {
        m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x06), uint16_t(ox));
        m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x0A), uint16_t(oz));
        m.set_ds_word(opponent, 0x1234);
        const std::vector<uint16_t> seen =
            words_seen_at_writes(cpu_linear(P::dgroup, uint16_t(opponent + 1)), cpu_linear(P::dgroup, opponent), [&] {
                ASSERT_TRUE(m.call(P::Rid::fight_measure_distance).returned);
            });
        const uint16_t h = m.ds_word(player), o = m.ds_word(opponent);
        EXPECT_EQ(uint16_t(o - h) & 0x3FF, 0x200u) << ox << "," << oz;
        EXPECT_GE(int16_t(o), -0x200) << ox << "," << oz;
        EXPECT_LE(int16_t(o), 0x200) << ox << "," << oz;
        EXPECT_EQ(seen, std::vector<uint16_t>{0x1234}) << "one write: " << ox << "," << oz;
        wrapped |= int16_t(uint16_t(h - 0x200)) < -0x200;
    }
    EXPECT_TRUE(wrapped) << "some direction puts the opponent's heading below -512";
}

// Both headings from arctangents on either side of the seam: each word is
// written once, with the value already brought into range (above 512 less
// 1024, below -512 plus 1024, 512 and -512 kept), and the routine charges
// its 25 instructions and each wrap's 4, or 5 where the high byte's ADD runs.
TYPED_TEST(FightMeasureDistance, StoresEachHeadingOnceWrappedInTheRegister) {
    using P = TypeParam;
    struct Case {
        int16_t atan, player, opponent;
        uint64_t charged;
    } cases[] = {{0x2F0, -0x110, 0xF0, 34}, {-0x2F0, 0x110, -0xF0, 34}, {0x201, -0x1FF, 1, 34},
                 {0x200, 0x200, 0, 33},    {-0x200, -0x200, 0, 34},    {-0x201, 0x1FF, -1, 34},
                 {0x100, 0x100, -0x100, 33}};
    for (const Case& c : cases) {
        for (const uint16_t watched : {uint16_t(P::ds::player_boxer + 4), uint16_t(P::ds::opponent_boxer + 4)}) {
            GameMachine<P> m;
            CallLog log;
            watch(m, log, P::Rid::geo_vector_length, "ww");
            watch(m, log, P::Rid::geo_atan2, "ww", [&c] { cpu_regs.AX = uint16_t(c.atan); });
            m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x0A), 500);
            m.set_ds_word(watched, 0x5555);
            const uint64_t before = cpu_cycles;
            const std::vector<uint16_t> seen =
                words_seen_at_writes(cpu_linear(P::dgroup, uint16_t(watched + 1)), cpu_linear(P::dgroup, watched), [&] {
                    ASSERT_TRUE(m.call(P::Rid::fight_measure_distance).returned);
                });
            EXPECT_EQ(cpu_cycles - before, c.charged) << c.atan;
            EXPECT_EQ(seen, std::vector<uint16_t>{0x5555}) << "one write at " << hx(watched) << ": " << c.atan;
            EXPECT_EQ(m.ds_word(uint16_t(P::ds::player_boxer + 4)), uint16_t(c.player)) << c.atan;
            EXPECT_EQ(m.ds_word(uint16_t(P::ds::opponent_boxer + 4)), uint16_t(c.opponent)) << c.atan;
        }
    }
}

// Boxers on one point: the length and the heading see a zero vector and
// take the angle from AX, which holds the difference formed last (0), not
// what the caller left there (300h would fold to a cosine of 0, a divide
// by zero).
TYPED_TEST(FightMeasureDistance, BoxersOnOnePointAreZeroApartWhateverAxHeld) {
    using P = TypeParam;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    for (uint16_t r : {P::ds::player_boxer, P::ds::opponent_boxer}) {
        m.set_ds_word(uint16_t(r + 0x06), 120);
        m.set_ds_word(uint16_t(r + 0x0A), uint16_t(-40));
    }
    m.set_ds_word(P::ds::boxer_distance, 77);
    cpu_regs.AX = 0x0300;
    CallResult r = m.call(P::Rid::fight_measure_distance);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.ds_word(P::ds::boxer_distance), 0);
    EXPECT_EQ(m.ds_word(P::ds::player_boxer + 4), 0);
}

// Every stretch of the measure's 128 bytes is charged: 25 instructions of
// frame, differences, pushes, calls and stores, and each wrap's compares (4,
// or 5 where the heading falls below -512 and the high byte's ADD runs), on
// top of what the length and the arctangent charge themselves.
TYPED_TEST(FightMeasureDistance, ChargesEachStretchAndEachWrapsWay) {
    using P = TypeParam;
    struct Case {
        int16_t ox, oz;
        uint64_t charged;
    } cases[] = {{300, 400, 34}, {-300, 400, 33}, {300, -400, 34}, {0, 500, 33}};
    bool both = false;
    for (const Case& c : cases) {
        GameMachine<P> m;
        geo_tables::write<P>(m);
        m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x06), uint16_t(c.ox));
        m.set_ds_word(uint16_t(P::ds::opponent_boxer + 0x0A), uint16_t(c.oz));
        const uint16_t dx = uint16_t(-c.ox), dz = uint16_t(c.oz);
        uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::geo_vector_length, {dx, dz}).returned);
        ASSERT_TRUE(m.call(P::Rid::geo_atan2, {dx, dz}).returned);
        const uint64_t callees = cpu_cycles - before;
        before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_measure_distance).returned);
        EXPECT_EQ(cpu_cycles - before - callees, c.charged) << c.ox << "," << c.oz;
        both |= c.charged == 34;
    }
    EXPECT_TRUE(both);
}

// The two differences are the frame's two words: dx at [BP-2], dz at [BP-4].
TYPED_TEST(FightMeasureDistance, TheDifferencesLieInTheFrame) {
    using P = TypeParam;
    constexpr uint16_t ENTRY_SP = RoutineMachine::STACK_TOP - 4;
    GameMachine<P> m;
    geo_tables::write<P>(m);
    m.set_ds_word(P::ds::player_boxer + 0x06, 100), m.set_ds_word(P::ds::player_boxer + 0x0A, 50);
    m.set_ds_word(P::ds::opponent_boxer + 0x06, 400), m.set_ds_word(P::ds::opponent_boxer + 0x0A, 450);
    ASSERT_TRUE(m.call(P::Rid::fight_measure_distance).returned);
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 4)), uint16_t(-300));
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(ENTRY_SP - 6)), 400);
}

TYPED_TEST(FightRunUntil, SeeksNoLaterThanTheReplayEntryAndDoesNothingBeforeTheFirstRound) {
    using P = TypeParam;
    struct Case {
        uint16_t round;
        int32_t time;
        std::vector<std::string> calls;
        uint64_t instructions;  // 74 bytes from the entry to the next routine's, the tick's call PUSH CS and a near CALL
    };
    const Case cases[] = {
        {0, 100, {}, 4 + 2},
        {1, 100, {"ctl_seek(100)", "fight_tick()", routine_name<P>(P::Rid::draw3d_set_sprite_layers) + "(0)"}, 23},
        {1, 70000, {"ctl_seek(65536)", "fight_tick()", routine_name<P>(P::Rid::draw3d_set_sprite_layers) + "(0)"}, 25},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::ctl_seek, "d");
        watch(m, log, P::Rid::fight_tick, "");
        watch(m, log, P::Rid::draw3d_set_detail_limit, "n");
        m.set_ds_word(P::ds::round_counter, c.round);
        m.set_ds_dword(P::ds::replay_entry_time, 65536);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::fight_run_until, {int(uint16_t(c.time)), int(uint16_t(c.time >> 16))}).returned);
        EXPECT_EQ(cpu_cycles - before, c.instructions) << c.time;
        EXPECT_EQ(log.lines, c.calls);
    }
}

// The replay entry's time is compared by its high word (E) first, its low
// word (e) only on equal high words; a later time takes both words again.
TYPED_TEST(FightRunUntil, TheEntryIsComparedByItsHighWordFirst) {
    using P = TypeParam;
    struct Case {
        int32_t time;
        const char* want;
    } cases[] = {{100, "E"}, {70000, "EeeE"}, {0x20000, "EeE"}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (auto id : {P::Rid::ctl_seek, P::Rid::fight_tick, P::Rid::draw3d_set_detail_limit}) m.fake(id);
        m.set_ds_word(P::ds::round_counter, 1);
        m.set_ds_dword(P::ds::replay_entry_time, 65536);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(
                m.call(P::Rid::fight_run_until, {int(uint16_t(c.time)), int(uint16_t(c.time >> 16))}).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{P::ds::replay_entry_time, 'e'}, {P::ds::replay_entry_time + 2, 'E'}});
        }
        EXPECT_EQ(got, c.want) << c.time;
    }
}

TYPED_TEST(FightLeaveReplay, SwitchesBackAndEntersPhase4WhenHalted) {
    using P = TypeParam;
    for (uint16_t halted : {0, 1}) {
        GameMachine<P> m;
        CallLog log;
        watch(m, log, P::Rid::ctl_set_replay_mode, "n");
        watch(m, log, P::Rid::fight_set_phase, "n");
        ASSERT_TRUE(m.call(P::Rid::fight_leave_replay).returned);
        EXPECT_TRUE(log.lines.empty());
        m.set_ds_word(P::ds::replay_flag, 1);
        m.set_ds_word(P::ds::action_halted, halted);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::fight_leave_replay).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << halted;
        std::vector<std::string> want{"ctl_set_replay_mode(0)"};
        if (halted) want.push_back("fight_set_phase(4)");
        EXPECT_EQ(log.lines, want);
    }
}

}  // namespace

namespace JABWELL_TEST_ID {

TYPED_TEST(FightAdvanceClock, TheRoundEndsOnAnyClockFromTheLimitPlus1000On) {
    // One tick short of limit + 1000, on it and one past it; a clock past
    // it by a whole step still ends the round and is set back to the limit.
    using P = TypeParam;
    struct Case {
        int32_t after;
        bool ends;
    };
    for (const Case& k : {Case{180999, false}, Case{181000, true}, Case{181001, true}, Case{185000, true}}) {
        Clock<P> c;
        c.m.set_ds_dword(P::ds::fight_clock, uint32_t(k.after - 7));
        c.run(7);
        EXPECT_EQ(c.m.ds_dword(P::ds::fight_clock), uint32_t(k.ends ? 180000 : k.after)) << k.after;
        EXPECT_EQ(c.log.count("fight_set_phase(3)"), k.ends ? 1u : 0u) << k.after;
    }
}

}  // namespace JABWELL_TEST_ID
