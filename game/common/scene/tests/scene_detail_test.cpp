// The detail level: its words per level, the steps, and the adjustment from
// the measured frame times.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include <string>
#include <vector>

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SceneDetail, Vga, Ega, Cga, Tandy);

// head, figure, object, draw, enabled, shoulders off
template <class P>
constexpr uint16_t WORDS[6] = {P::ds::head_detail,        P::ds::draw3d_trunk_style, P::ds::object_detail,
                               P::ds::draw3d_body_detail, P::ds::draw3d_toe_discs,   P::ds::draw3d_shoulders_off};

// Each level's words, and the poll point where its case rejoins the code
// the cases share.
TYPED_TEST(SceneDetail, EachLevelSetsItsWords) {
    using P = TypeParam;
    const uint16_t rows[7][6] = {
        {2, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 1, 1}, {2, 3, 2, 2, 1, 1}, {2, 3, 2, 3, 1, 1},
        {2, 4, 2, 3, 1, 0}, {3, 5, 2, 3, 1, 0}, {3, 5, 2, 4, 1, 0},
    };
    for (uint16_t level = 0; level < 7; level++) {
        GameMachine<P> m;
        Fake& tables = m.fake(P::Rid::cam_projection_tables);
        m.set_ds_word(P::ds::draw3d_shoulders_off, 0x5555);
        cpu_countdown = 100000;
        ASSERT_TRUE(m.call(P::Rid::scene_set_projection, {level}).returned);
        EXPECT_EQ(m.ds_word(P::ds::detail_level), level);
        for (int i = 0; i < 6; i++) EXPECT_EQ(m.ds_word(WORDS<P>[i]), rows[level][i]) << level << " " << i;
        EXPECT_EQ(100000 - cpu_countdown, 1) << "the level's case jumps back to the shared code";
        EXPECT_EQ(tables.count(), 1u);
        EXPECT_EQ(m.ds_word(P::ds::screen_redraw), 1);
    }
}

// Above 6, unsigned: stored, words kept, tables recomputed, redrawn.
TYPED_TEST(SceneDetail, LevelsAbove6KeepTheWords) {
    using P = TypeParam;
    for (uint16_t level : {7, 0xFFFF}) {
        GameMachine<P> m;
        Fake& tables = m.fake(P::Rid::cam_projection_tables);
        for (uint16_t w : WORDS<P>) m.set_ds_word(w, 0x7777);
        cpu_countdown = 100000;
        ASSERT_TRUE(m.call(P::Rid::scene_set_projection, {level}).returned);
        EXPECT_EQ(m.ds_word(P::ds::detail_level), level);
        for (uint16_t w : WORDS<P>) EXPECT_EQ(m.ds_word(w), 0x7777);
        EXPECT_EQ(100000 - cpu_countdown, 0) << "no case runs";
        EXPECT_EQ(tables.count(), 1u);
        EXPECT_EQ(m.ds_word(P::ds::screen_redraw), 1);
    }
}

// Up to the tables' CALL FAR: the frame, the level's load and store, its
// CMP and JA, and for 0..6 the computed jump, the six stores and the JMP
// back; after it the redraw word's store, POP BP and RETF.
TYPED_TEST(SceneDetail, EachPathChargesItsTestCaseAndEnd) {
    using P = TypeParam;
    for (uint16_t level : {0, 6, 7, 0xFFFF}) {
        GameMachine<P> m;
        std::vector<uint64_t> at{cpu_cycles};
        m.fake(P::Rid::cam_projection_tables).action = [&at] { at.push_back(cpu_cycles); };
        ASSERT_TRUE(m.call(P::Rid::scene_set_projection, {level}).returned);
        at.push_back(cpu_cycles);
        ASSERT_EQ(at.size(), 3u);
        EXPECT_EQ(at[1] - at[0], level <= 6 ? 6u + 9u + 1u : 6u + 1u) << level;
        EXPECT_EQ(at[2] - at[1], 3u) << level;
    }
}

TYPED_TEST(SceneDetail, StepsUpAndDownStopAt6And0ByEquality) {
    using P = TypeParam;
    struct Case {
        uint16_t level, up;
        int calls;
        uint16_t after;
    };
    const Case cases[] = {{3, 1, 1, 4}, {3, 0, 1, 2}, {6, 1, 0, 6}, {0, 0, 0, 0}, {7, 1, 1, 8}, {0, 5, 1, 1}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        Fake& tables = m.fake(P::Rid::cam_projection_tables);
        m.set_ds_word(P::ds::detail_level, c.level);
        ASSERT_TRUE(m.call(P::Rid::scene_set_view_distance, {c.up}).returned);
        EXPECT_EQ(tables.count(), size_t(c.calls)) << c.level;
        EXPECT_EQ(m.ds_word(P::ds::detail_level), c.after);
        EXPECT_EQ(m.ds_word(P::ds::screen_redraw), c.calls);
    }
}

// The step's charge by way: the frame and the way's test (4), the level's
// load, compare and jump (3), then the step's INC or DEC, PUSH AX, PUSH CS
// and CALL (4) with POP CX (and the up way's JMP) after it; at a limit the
// load and compare still run before POP BP and RETF.
TYPED_TEST(SceneDetail, EachStepWayChargesItsLoadAndTest) {
    using P = TypeParam;
    struct Case {
        uint16_t level, up;
        std::vector<uint64_t> steps;
    };
    const Case cases[] = {
        {3, 1, {4 + 3 + 4, 2 + 2}},
        {3, 0, {4 + 3 + 4, 1 + 2}},
        {6, 1, {4 + 3 + 2}},
        {0, 0, {4 + 3 + 2}},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        std::vector<uint64_t> at{cpu_cycles};
        m.fake(P::Rid::scene_set_projection).action = [&at] { at.push_back(cpu_cycles); };
        m.set_ds_word(P::ds::detail_level, c.level);
        ASSERT_TRUE(m.call(P::Rid::scene_set_view_distance, {c.up}).returned);
        at.push_back(cpu_cycles);
        std::vector<uint64_t> steps;
        for (size_t i = 1; i < at.size(); i++) steps.push_back(at[i] - at[i - 1]);
        EXPECT_EQ(steps, c.steps) << c.level << " " << c.up;
    }
}

TYPED_TEST(SceneDetail, TheSwitchRestartsTheMeasurement) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_dword(P::ds::frame_time_clock, 0x12345);
    m.set_ds_word(P::ds::frame_time_index, 3);
    ASSERT_TRUE(m.call(P::Rid::scene_set_update, {0}).returned);
    EXPECT_EQ(m.ds_word(P::ds::auto_detail), 0);
    for (int i = 0; i < 5; i++) EXPECT_EQ(m.ds_word(uint16_t(P::ds::frame_times + 2 * i)), 160);
    EXPECT_EQ(m.ds_word(P::ds::frame_time_index), 0);
    EXPECT_EQ(m.ds_word(P::ds::frame_time_total), 800);
    EXPECT_EQ(m.ds_dword(P::ds::frame_time_clock), 0u);
    cpu_regs.AX = 0xEEEE;
    EXPECT_EQ(m.call(P::Rid::scene_set_update, {3}).regs.AX, 0);  // what the restart leaves
    EXPECT_EQ(m.ds_word(P::ds::auto_detail), 3);
    cpu_regs.AX = 0xEEEE;
    EXPECT_EQ(m.call(P::Rid::scene_refresh, {}).regs.AX, 0);
}

// Steps of the fight clock between calls after a restart: the totals seen,
// and where the level moves.
TYPED_TEST(SceneDetail, FastFramesRaiseAndSlowFramesLowerTheLevel) {
    using P = TypeParam;
    struct Case {
        uint16_t level, step;
        int durations;
        uint16_t total, after;
    };
    const Case cases[] = {
        {3, 100, 3, 620, 3},   // 740, 680, 620: not yet
        {3, 100, 4, 800, 4},   // 560: up, and a restart
        {3, 250, 2, 980, 3},   // 890, 980
        {3, 250, 3, 800, 2},   // 1070: down
        {6, 0, 6, 0, 6},       // at the top, nothing moves or restarts
        {0, 400, 6, 2000, 0},  // at the bottom likewise
        {3, 120, 6, 600, 3},   // exactly 600
        {3, 200, 6, 1000, 3},  // exactly 1000
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::cam_projection_tables);
        m.set_ds_word(P::ds::detail_level, c.level);
        m.call(P::Rid::scene_refresh, {});
        uint32_t clock = 0x0001FFA0;
        for (int i = 0; i <= c.durations; i++) {  // the first call only takes the clock
            m.set_ds_dword(P::ds::fight_clock, clock);
            ASSERT_TRUE(m.call(P::Rid::scene_update_all, {}).returned);
            clock += c.step;
        }
        EXPECT_EQ(m.ds_word(P::ds::frame_time_total), c.total) << c.level << " " << c.step;
        EXPECT_EQ(m.ds_word(P::ds::detail_level), c.after) << c.level << " " << c.step;
    }
}

// Each test reads its word where it compares it: a step its argument before
// the level; the frame's decision the level, the total only when the level
// is below 6, and both again on the way down. A the argument, L the level,
// T the total.
TYPED_TEST(SceneDetail, EachTestReadsItsWordWhereItCompares) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid routine;
        uint16_t level, total;
        const char* want;
    } cases[] = {
        {Rid::scene_set_view_distance, 3, 0, "AL"}, {Rid::scene_update_all, 6, 2000, "LLT"},
        {Rid::scene_update_all, 3, 100, "LT"},      {Rid::scene_update_all, 3, 800, "LTLT"},
        {Rid::scene_update_all, 0, 800, "LTL"},
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        for (Rid r : {Rid::scene_set_projection, Rid::scene_set_view_distance, Rid::scene_refresh})
            if (r != c.routine) m.fake(r);
        m.set_ds_word(P::ds::detail_level, c.level);
        m.set_ds_word(P::ds::frame_time_total, c.total);
        const uint32_t ds = uint32_t(P::dgroup) * 16;
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine, {uint16_t(1)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == ds + RoutineMachine::STACK_TOP - 2 && c.routine == Rid::scene_set_view_distance) got += 'A';
                if (r.linear == ds + P::ds::detail_level) got += 'L';
                if (r.linear == ds + P::ds::frame_time_total) got += 'T';
            }
        }
        EXPECT_EQ(got, c.want) << P::addr[size_t(c.routine)].name << " " << c.level << " " << c.total;
    }
}

TYPED_TEST(SceneDetail, DurationsUseTheClocksLowWord) {
    using P = TypeParam;
    GameMachine<P> m;
    // At the top level short frames change nothing (level changes and the
    // refresh after them are covered above): the durations alone are followed.
    m.set_ds_word(P::ds::detail_level, 6);
    m.call(P::Rid::scene_refresh, {});
    m.set_ds_dword(P::ds::fight_clock, 0x0000FFF0);
    m.call(P::Rid::scene_update_all, {});
    m.set_ds_dword(P::ds::fight_clock, 0x00010010);
    m.call(P::Rid::scene_update_all, {});
    EXPECT_EQ(m.ds_word(P::ds::frame_times), 32);
    EXPECT_EQ(m.ds_word(P::ds::frame_time_total), 800 - 160 + 32);
    m.set_ds_dword(P::ds::fight_clock, 0x00010008);  // backwards: 0
    m.call(P::Rid::scene_update_all, {});
    EXPECT_EQ(m.ds_word(P::ds::frame_times + 2), 0);
    EXPECT_EQ(m.ds_word(P::ds::frame_time_index), 2);
    // A clock of 0 is taken as no measurement.
    m.set_ds_dword(P::ds::fight_clock, 0);
    m.call(P::Rid::scene_update_all, {});
    m.set_ds_dword(P::ds::fight_clock, 500);
    uint16_t total = m.ds_word(P::ds::frame_time_total);
    m.call(P::Rid::scene_update_all, {});
    EXPECT_EQ(m.ds_word(P::ds::frame_time_total), total);
    EXPECT_EQ(m.ds_word(P::ds::frame_time_index), 3);
}

// The ring's index is stepped in place and wrapped there: from 4 the word is
// written 5, then 0; below 4 once, with the next slot.
TYPED_TEST(SceneDetail, TheIndexIsSteppedInPlaceThenWrapped) {
    using P = TypeParam;
    struct Case {
        uint16_t index;
        std::vector<uint16_t> written;
    };
    const Case cases[] = {{1, {2}}, {3, {4}}, {4, {5, 0}}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::detail_level, 3);
        m.set_ds_word(P::ds::frame_time_total, 800);
        m.set_ds_word(P::ds::frame_time_index, c.index);
        m.set_ds_dword(P::ds::frame_time_clock, 0x100);
        m.set_ds_dword(P::ds::fight_clock, 0x180);
        static std::vector<uint16_t> seen;
        seen.clear();
        {
            WriteWatch w(RoutineMachine::lin(P::dgroup, P::ds::frame_time_index),
                         [](uint32_t, uint16_t v) { seen.push_back(v); });
            ASSERT_TRUE(m.call(P::Rid::scene_update_all, {}).returned);
        }
        EXPECT_EQ(seen, c.written) << c.index;
    }
}

// The index is read where each instruction takes it from memory: the slot's
// load, the INC in place and the wrap's compare, on the measurement's step and
// on each pass of its restart; without a clock, never.
TYPED_TEST(SceneDetail, TheIndexIsReadAtTheSlotTheStepAndTheWrap) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const struct {
        Rid routine;
        uint16_t index;
        uint32_t clock;
        size_t reads;
    } cases[] = {
        {Rid::scene_update_all, 1, 0x100, 3},
        {Rid::scene_update_all, 4, 0x100, 3},
        {Rid::scene_update_all, 2, 0, 0},
        {Rid::scene_refresh, 2, 0, 15},  // each of the five passes
    };
    for (const auto& c : cases) {
        GameMachine<P> m;
        for (Rid r : {Rid::scene_set_view_distance, Rid::scene_refresh})
            if (r != c.routine) m.fake(r);
        m.set_ds_word(P::ds::detail_level, 3);
        m.set_ds_word(P::ds::frame_time_total, 800);
        m.set_ds_word(P::ds::frame_time_index, c.index);
        m.set_ds_dword(P::ds::frame_time_clock, c.clock);
        m.set_ds_dword(P::ds::fight_clock, 0x180);
        size_t got = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.routine, {}).returned);
            got = log.within(RoutineMachine::lin(P::dgroup, P::ds::frame_time_index),
                             RoutineMachine::lin(P::dgroup, P::ds::frame_time_index) + 2)
                      .size();
        }
        EXPECT_EQ(got, c.reads) << P::addr[size_t(c.routine)].name << " " << c.index;
    }
}

// The level's steps and the measurement's change of level: each stretch
// charges at least the pushes of its call's argument and the CALL, and after
// it the POP CX.
TYPED_TEST(SceneDetail, StretchesChargeTheirPushesCallsAndPopCx) {
    using P = TypeParam;
    struct Case {
        typename P::Rid routine;
        uint16_t arg, level, step;
        int before;  // the measurement's calls before the one that moves the level
        const char* way;
    };
    const Case cases[] = {
        {P::Rid::scene_set_view_distance, 1, 3, 0, 0, "a step up"},
        {P::Rid::scene_set_view_distance, 0, 3, 0, 0, "a step down"},
        {P::Rid::scene_update_all, 0, 3, 100, 4, "fast frames"},
        {P::Rid::scene_update_all, 0, 3, 250, 3, "slow frames"},
        {P::Rid::scene_set_update, 1, 3, 0, 0, "the switch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.fake(P::Rid::cam_projection_tables);
        m.set_ds_word(P::ds::detail_level, c.level);
        m.call(P::Rid::scene_refresh, {});
        uint32_t clock = 0x0001FFA0;
        for (int i = 0; i < c.before; i++) {  // the measurement up to the last frame
            m.set_ds_dword(P::ds::fight_clock, clock);
            ASSERT_TRUE(m.call(P::Rid::scene_update_all, {}).returned);
            clock += c.step;
        }
        m.set_ds_dword(P::ds::fight_clock, clock);
        CallLog log;
        watch(m, log, P::Rid::scene_set_projection, "n");
        if (c.routine != P::Rid::scene_set_view_distance) watch(m, log, P::Rid::scene_set_view_distance, "n");
        watch(m, log, P::Rid::scene_refresh, "");
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(c.routine, {c.arg}).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        EXPECT_FALSE(log.lines.empty());
    }
}

// The whole charge of each way through the restart, the switch and the
// measurement, the routines they call faked: the restart's five passes of
// six with four jumps back, and each test of the measurement on the way it
// is taken.
TYPED_TEST(SceneDetail, EachWayChargesItsInstructions) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        cpu_countdown = 100000;
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::scene_refresh, {}).returned);
        EXPECT_EQ(cpu_cycles - c0, 1u + 5 * 6 + 6) << "the restart";
        EXPECT_EQ(100000 - cpu_countdown, 4) << "no jump back after the last pass";
    }
    {
        GameMachine<P> m;
        m.fake(P::Rid::scene_refresh);
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::scene_set_update, {1}).returned);
        EXPECT_EQ(cpu_cycles - c0, 8u) << "the switch";
    }
    struct Case {
        uint16_t level, total, index, now, before;  // the clocks' low words
        uint64_t cycles;
        const char* way;
    };
    const Case cases[] = {
        {3, 800, 0, 0x100, 0, 4 + 4 + 4 + 2 + 2 + 1, "no clock yet, the total in the band"},
        {0, 800, 0, 0x100, 0, 4 + 4 + 4 + 2 + 1, "no clock yet, at level 0"},
        {3, 500, 0, 0x100, 0, 4 + 4 + 4 + 4 + 3 + 1 + 1, "no clock yet, a step up"},
        {3, 1200, 0, 0x100, 0, 4 + 4 + 4 + 2 + 2 + 4 + 3 + 1, "no clock yet, a step down"},
        {3, 800, 1, 0x180, 0x100, 4 + 14 + 4 + 4 + 2 + 2 + 1, "a duration"},
        {3, 800, 1, 0x080, 0x100, 4 + 14 + 1 + 4 + 4 + 2 + 2 + 1, "a clock set back"},
        {3, 800, 4, 0x180, 0x100, 4 + 14 + 1 + 4 + 4 + 2 + 2 + 1, "the ring's wrap"},
        {3, 800, 4, 0x080, 0x100, 4 + 14 + 2 + 4 + 4 + 2 + 2 + 1, "set back and wrapped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        GameMachine<P> m;
        m.fake(P::Rid::scene_set_view_distance);
        m.fake(P::Rid::scene_refresh);
        m.set_ds_word(P::ds::detail_level, c.level);
        m.set_ds_word(P::ds::frame_time_total, c.total);
        m.set_ds_word(P::ds::frame_time_index, c.index);
        m.set_ds_dword(P::ds::frame_time_clock, c.before);
        m.set_ds_dword(P::ds::fight_clock, c.now);
        const uint64_t c0 = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::scene_update_all, {}).returned);
        EXPECT_EQ(cpu_cycles - c0, c.cycles);
    }
}

// The measurement's restart fills its 50 bytes exactly: each pass runs
// from the loop's head 6 bytes in, where every back edge polls, and the
// last falls into the way out at 1Dh.
TYPED_TEST(SceneDetail, RefreshRunsWhereItsBytesPutIt) {
    using P = TypeParam;
    const uint16_t entry = GameMachine<P>::far_to(P::Rid::scene_refresh).off;
    GameMachine<P> m;
    BlockStamps blocks;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(P::Rid::scene_refresh, {}).returned);
    const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x32);
    std::vector<uint16_t> targets;
    for (const PollTrail::Poll& q : trail.polls) targets.push_back(uint16_t(q.target - entry));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0, 6, 6, 6, 6, 6, 0x1D}));
    EXPECT_EQ(targets, (std::vector<uint16_t>{6, 6, 6, 6}));
}

}  // namespace
