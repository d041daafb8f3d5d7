// The fight's clock and tape: periodic snapshots, the ends of a recording
// and of a replay, seeking, the switch to a replay and back, and the block
// copies under them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/return_words.h"
#include "game/kit/testing/write_watch.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightReplay, Vga, Cga, Tandy, Ega);

using namespace fight_test;
constexpr uint16_t TAPE = 0x4000;  // tape segment
constexpr uint16_t BLOCK = 0x2000, BLOCK_SIZE = 6;  // the test's own place

// One registered block of 6 bytes, a tape of `slots` slots, recording.
template <class P>
void tape(GameMachine<P>& m, uint16_t slots = 22) {
    m.set_ds_word(P::ds::snapshot_ring, 0x0100), m.set_ds_word(P::ds::snapshot_ring + 2, TAPE);
    m.set_ds_word(P::ds::snapshot_slots, slots);
    m.set_ds_word(P::ds::snapshot_interval, 10000);
    m.set_ds_dword(P::ds::record_span, 200000);
    ASSERT_TRUE(m.call(P::Rid::ctl_register_block, {BLOCK, BLOCK_SIZE}).returned);
    m.set_ds_dword(P::ds::slot_countdown, 0xFFFFFFFFu);
    m.set_ds_dword(P::ds::record_end, 200000);
    m.set_ds_word(P::ds::recording_flag, 1);
}

template <class P>
uint16_t frame(GameMachine<P>& m, uint16_t ticks) {
    m.set_ds_word(P::ds::pending_ticks, ticks);
    CallResult r = m.call(P::Rid::ctl_frame_sync);
    EXPECT_TRUE(r.returned);
    return r.regs.AX;
}

// The frame's ends are compared with the clock where it stands in memory:
// the clock's high word (C) against the end's (E) or the length's (L), the
// low words (c; e or l) only when the high words are equal; the length is
// read only in a replay, and past it the overshoot takes the clock's low
// word again before the length is stored into the clock.
TYPED_TEST(FightReplay, TheFramesEndsAreComparedWithTheClockInMemory) {
    using P = TypeParam;
    struct Case {
        uint16_t recording, replay;
        uint32_t clock;
        const char* want;
    } cases[] = {
        {1, 0, 100, "cCCE"},                     // recording, far from its end
        {0, 1, 0x10005, "cCCLclcllL"},           // a replay past its length: the overshoot
        {0, 1, 0x00005, "cCCL"},                 // a replay short of its length
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::ctl_request_resync);
        m.set_ds_dword(P::ds::slot_countdown, 5000);
        m.set_ds_word(P::ds::recording_flag, c.recording);
        m.set_ds_word(P::ds::replay_flag, c.replay);
        m.set_ds_dword(P::ds::control_time, c.clock);
        m.set_ds_dword(P::ds::record_end, 200000);
        m.set_ds_dword(P::ds::recorded_length, 0x10000);
        m.set_ds_word(P::ds::pending_ticks, 40);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_frame_sync).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::control_time, 'c'},
                                {P::ds::control_time + 2, 'C'},
                                {P::ds::record_end, 'e'},
                                {P::ds::record_end + 2, 'E'},
                                {P::ds::recorded_length, 'l'},
                                {P::ds::recorded_length + 2, 'L'}}),
                  c.want)
            << c.clock;
    }
}

// The countdown's test reads its high word (D) first and its low word (d)
// only when the high word is 0; a due snapshot adds the interval into both
// words in place. The slot index (i) is loaded in the arm that takes it:
// the recording's at its push, the replay's at its compare with the parked
// index (x), after the flags' tests (r, p); the INC, after the call or (in
// the programs that move the index on first) before it, steps the word in
// place and reads it again. The frame's later steps read the countdown
// (its SUB and SBB) and the flags.
TYPED_TEST(FightReplay, TheDueSnapshotsTestsReadTheCountdownHighWordFirstAndTheSlotInItsArm) {
    using P = TypeParam;
    struct Case {
        uint32_t countdown;
        uint16_t recording, replay;
        const char* want;
    } cases[] = {
        {5000, 1, 0, "DddDrp"},           // not due
        {0x10000, 1, 0, "DdDrp"},         // not due by the high word
        {0xFFFFFFFFu, 1, 0, "DdDriidDrp"},  // due, recording
        {0, 0, 1, "DddDrpixidDrp"},       // due, replaying
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::ctl_snapshot_save);
        m.fake(P::Rid::ctl_snapshot_load);
        m.fake(P::Rid::ctl_request_resync);
        m.set_ds_dword(P::ds::slot_countdown, c.countdown);
        m.set_ds_word(P::ds::snapshot_interval, 10000);
        m.set_ds_word(P::ds::recording_flag, c.recording);
        m.set_ds_word(P::ds::replay_flag, c.replay);
        m.set_ds_word(P::ds::saved_slot_index, 2);
        m.set_ds_dword(P::ds::record_end, 200000);
        m.set_ds_dword(P::ds::recorded_length, 200000);
        m.set_ds_word(P::ds::pending_ticks, 40);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_frame_sync).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::slot_countdown, 'd'},
                                {P::ds::slot_countdown + 2, 'D'},
                                {P::ds::recording_flag, 'r'},
                                {P::ds::replay_flag, 'p'},
                                {P::ds::slot_index, 'i'},
                                {P::ds::saved_slot_index, 'x'}}),
                  c.want)
            << std::hex << c.countdown;
        EXPECT_EQ(m.ds_word(P::ds::slot_index), c.countdown == 5000 || c.countdown == 0x10000 ? 0 : 1);
    }
}

// A due countdown takes the interval by ADD [low],AX and ADC [high],DX: the
// low word is read (d) and written (W) before the high word is read (D).
TYPED_TEST(FightReplay, TheIntervalIsAddedToTheLowWordBeforeTheHighWordIsRead) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::ctl_snapshot_save);
    m.fake(P::Rid::ctl_request_resync);
    m.set_ds_dword(P::ds::slot_countdown, 0xFFFFFFFFu);
    m.set_ds_word(P::ds::snapshot_interval, 10000);
    m.set_ds_word(P::ds::recording_flag, 1);
    m.set_ds_dword(P::ds::record_end, 200000);
    m.set_ds_dword(P::ds::recorded_length, 200000);
    const uint32_t low = cpu_linear(P::dgroup, P::ds::slot_countdown);
    std::string seen;
    {
        ReadLog log;
        WriteWatch w(low, [](uint32_t at, uint16_t) { read_log_detail::seen.push_back({at, 0}); });
        ASSERT_TRUE(m.call(P::Rid::ctl_frame_sync).returned);
        for (const ReadSeen& r : log.all())
            if (r.linear == low) seen += r.width ? 'd' : 'W';
            else if (r.linear == low + 2) seen += 'D';
    }
    EXPECT_EQ(seen.substr(0, 4), "DdWD");
    EXPECT_EQ(m.ds_dword(P::ds::slot_countdown), 9999u);
}

TYPED_TEST(FightReplay, TheFirstRecordedFrameTakesSnapshotZero) {
    using P = TypeParam;
    GameMachine<P> m;
    tape(m);
    m.set_ds_word(BLOCK, 0x1234);
    m.set_ds_word(P::ds::command_cursors, 0xABCD);  // a cursor word
    EXPECT_EQ(frame(m, 40), 40);
    EXPECT_EQ(m.word(TAPE, 0x0100), 0x1234);
    EXPECT_EQ(m.ds_dword(P::ds::slot_clocks), 0u);          // its clock
    EXPECT_EQ(m.ds_dword(P::ds::slot_countdowns), 9999u);       // its countdown
    EXPECT_EQ(m.ds_word(P::ds::slot_cursors), 0xABCD);       // its cursors
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 1);
    EXPECT_EQ(m.ds_dword(P::ds::slot_countdown), 9999u - 40);
    EXPECT_EQ(m.ds_dword(P::ds::control_time), 40u);
    EXPECT_EQ(m.ds_word(P::ds::pending_ticks), 0);
    EXPECT_EQ(m.ds_word(P::ds::frame_ticks), 40);
    // The next snapshot comes at the first frame after 9999 ticks.
    frame(m, 9958);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 1);
    frame(m, 1);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 1);
    frame(m, 5);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 2);
    EXPECT_EQ(m.ds_dword(P::ds::slot_clocks + 4), 9999u);
}

// A due snapshot tests the recording flag, then the replay flag and the slot
// against the parked index: each test runs, and a slot saved or loaded runs
// its push, PUSH CS, CALL, POP and INC (a save then its JMP past the
// replay's arm). A set flag also runs its clock compare after the ticks
// (the clock 5 against 200000: the high words' MOV, CMP and JL).
TYPED_TEST(FightReplay, EachWayThroughTheDueSnapshotRunsItsTests) {
    using P = TypeParam;
    auto cost = [](uint16_t recording, uint16_t replay, uint16_t parked) {
        GameMachine<P> m;
        m.fake(P::Rid::ctl_snapshot_save);
        m.fake(P::Rid::ctl_snapshot_load);
        m.set_ds_word(P::ds::snapshot_interval, 10000);
        m.set_ds_dword(P::ds::slot_countdown, 0);
        m.set_ds_dword(P::ds::record_end, 200000);
        m.set_ds_dword(P::ds::recorded_length, 200000);
        m.set_ds_word(P::ds::recording_flag, recording);
        m.set_ds_word(P::ds::replay_flag, replay);
        m.set_ds_word(P::ds::slot_index, 2);
        m.set_ds_word(P::ds::saved_slot_index, parked);
        m.set_ds_word(P::ds::pending_ticks, 5);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::ctl_frame_sync).returned);
        return int64_t(cpu_cycles - before);
    };
    const int64_t live = cost(0, 0, 0);
    struct Case {
        uint16_t recording, replay, parked;
        int64_t more;
        const char* what;
    } cases[] = {
        {1, 0, 0, -2 + 3 + 5 + 1 + 3, "saved: the clock against the recording's end, no replay test"},
        {0, 1, 3, 3 + 5 + 3, "loaded below the parked index"},
        {0, 1, 2, 3 + 3, "at the parked index"},
        {0, 1, 0xFFFF, 3 + 3, "a parked index below 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(cost(c.recording, c.replay, c.parked) - live, c.more) << c.what;
}

// Each way through a frame charges its steps: the countdown's test by its
// high word (2 below 0, 3 above, 5 at 0); a due snapshot's interval and
// flag tests; the ticks taken between the two calls (1 + 4); the two 32-bit
// steps with the recording flag's test (8); a set flag's clock compare by
// its jumps (3, 4 or 7) and, past the end, the hold's PUSH CS and CALL
// with the ticks' 0 or the overshoot's cut (2 + 7); the replay flag's test
// and the exit (2 + 2). The callees charge nothing.
TYPED_TEST(FightReplay, EachWayThroughAFrameChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint32_t countdown, clock;
        uint16_t recording, replay;
        uint64_t charged;
    };
    constexpr uint64_t TICKS = 1 + 4 + 8, END = 2 + 2;
    const Case cases[] = {
        {"live, a countdown above 0", 0x00010000, 0, 0, 0, 3 + TICKS + END},
        {"live, a countdown of 1", 1, 0, 0, 0, 5 + TICKS + END},
        {"live, due", 0, 0, 0, 0, 5 + 4 + 2 + 2 + TICKS + END},
        {"recording, under the end", 0x00010000, 100, 1, 0, 3 + TICKS + 3 + END},
        {"recording, past the end", 0x00010000, 0x00030D40, 1, 0, 3 + TICKS + 7 + 3 + END},
        {"a replay, under its length", 0xFFFF0000, 100, 0, 1, 2 + 4 + 2 + 2 + 3 + TICKS + END + 3},
        {"a replay, past its length", 0x00010000, 0x00040000, 0, 1, 3 + TICKS + END + 4 + 2 + 7},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (typename P::Rid id : {P::Rid::ctl_snapshot_save, P::Rid::ctl_snapshot_load, P::Rid::ctl_request_resync,
                                   P::Rid::rtl_disable_interrupts, P::Rid::rtl_enable_interrupts})
            m.fake(id);
        m.set_ds_word(P::ds::snapshot_interval, 10000);
        m.set_ds_dword(P::ds::slot_countdown, c.countdown);
        m.set_ds_dword(P::ds::control_time, c.clock);
        m.set_ds_dword(P::ds::record_end, 200000);
        m.set_ds_dword(P::ds::recorded_length, 200000);
        m.set_ds_word(P::ds::recording_flag, c.recording);
        m.set_ds_word(P::ds::replay_flag, c.replay);
        m.set_ds_word(P::ds::slot_index, 2), m.set_ds_word(P::ds::saved_slot_index, 2);
        m.set_ds_word(P::ds::pending_ticks, 1);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_frame_sync).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

TYPED_TEST(FightReplay, PassingTheRecordingsEndHoldsTheClockAndKeepsTheOvershoot) {
    using P = TypeParam;
    GameMachine<P> m;
    tape(m);
    m.set_ds_dword(P::ds::slot_countdown, 5000);
    m.set_ds_dword(P::ds::control_time, 199990);
    EXPECT_EQ(frame(m, 20), 0);
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);
    EXPECT_EQ(m.ds_dword(P::ds::control_time), 200010u);
    // No periodic snapshot past the end: the tape has no room there.
    m.set_ds_dword(P::ds::slot_countdown, 0);
    m.set_ds_word(P::ds::slot_index, 21);
    frame(m, 0);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 21);
}

TYPED_TEST(FightReplay, AReplayFrameStopsAtTheRecordedLength) {
    using P = TypeParam;
    GameMachine<P> m;
    tape(m);
    m.set_ds_word(P::ds::recording_flag, 0);
    m.set_ds_word(P::ds::replay_flag, 1);
    m.set_ds_dword(P::ds::slot_countdown, 5000);
    m.set_ds_dword(P::ds::recorded_length, 50000);
    m.set_ds_dword(P::ds::control_time, 49950);
    EXPECT_EQ(frame(m, 80), 50);
    EXPECT_EQ(m.ds_dword(P::ds::control_time), 50000u);
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);
}

TYPED_TEST(FightReplay, TheTicksAreTakenWithInterruptsOff) {
    using P = TypeParam;
    GameMachine<P> m;
    tape(m);
    m.set_ds_dword(P::ds::slot_countdown, 5000);
    bool off = false;
    m.fake(P::Rid::rtl_disable_interrupts).action = [&] { off = true; };
    m.fake(P::Rid::rtl_enable_interrupts).action = [&] {
        EXPECT_TRUE(off);
        EXPECT_EQ(m.ds_word(P::ds::pending_ticks), 0);
        EXPECT_EQ(m.ds_word(P::ds::frame_ticks), 7);
        m.set_ds_word(P::ds::pending_ticks, 30);  // an interrupt delivered at the enable
    };
    EXPECT_EQ(frame(m, 7), 7);
    EXPECT_EQ(m.ds_word(P::ds::pending_ticks), 30);  // kept for the next frame
}

TYPED_TEST(FightReplay, TheHoldIsReleasedExceptAtTheEndOfAReplay) {
    using P = TypeParam;
    // The instructions of each way through the 42 bytes: the flag's test,
    // the high words' compare with its two jumps, the low words', the two
    // stores of a release, the RETF.
    struct Case {
        uint16_t replay;
        uint32_t clock;
        bool released;
        uint64_t charged;
    } cases[] = {{1, 50000, false, 10}, {1, 49999, true, 12}, {0, 50000, true, 5},  {0, 60000, true, 5},
                 {1, 60000, false, 10}, {1, 0x20000, false, 7}, {1, 0xFFFF0000, true, 8}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::replay_flag, c.replay);
        m.set_ds_dword(P::ds::recorded_length, 50000);
        m.set_ds_dword(P::ds::control_time, c.clock);
        m.set_ds_word(P::ds::clock_hold, 1), m.set_ds_word(P::ds::replay_searching, 1);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_check_replay_end).returned);
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.replay << " " << c.clock;
        EXPECT_EQ(m.ds_word(P::ds::clock_hold), c.released ? 0 : 1) << c.replay << " " << c.clock;
        EXPECT_EQ(m.ds_word(P::ds::replay_searching), c.released ? 0 : 1);
    }
}

// The end is lowered only to a time below the span (signed 32-bit), and each
// way through the 38 bytes charges its instructions: the span's loads, the
// high words' compare and jumps, the low words', the time's four moves.
TYPED_TEST(FightReplay, TheReplayEndIsLoweredBelowTheSpanOnly) {
    using P = TypeParam;
    struct Case {
        uint32_t time;
        bool stored;
        uint64_t charged;
    } cases[] = {{49999, true, 15}, {50000, false, 11}, {0x20000, false, 8}, {0xFFFFFFFF, true, 13}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::record_span, 50000);
        m.set_ds_dword(P::ds::record_end, 50000);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_end, {int(c.time & 0xFFFF), int(c.time >> 16)}).returned);
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.time;
        EXPECT_EQ(m.ds_dword(P::ds::record_end), c.stored ? c.time : 50000u) << c.time;
    }
}

// A replay with `n` snapshots at 0, 10000, 20000 ... whose block holds the
// slot's number.
template <class P>
void recorded(GameMachine<P>& m, uint16_t n) {
    tape(m);
    m.set_ds_word(P::ds::recording_flag, 0);
    m.set_ds_word(P::ds::replay_flag, 1);
    m.set_ds_word(P::ds::saved_slot_index, n);
    m.set_ds_dword(P::ds::recorded_length, 10000u * n);
    for (uint16_t k = 0; k < n; k++) {
        m.set_ds_dword(uint16_t(P::ds::slot_clocks + 4 * k), 10000u * k);
        m.poke_word(TAPE, uint16_t(0x0100 + BLOCK_SIZE * k), k);
    }
}

// Lowering the replay end loads the span's two words (s, S) first, then
// compares the time's high word (T) and only on equal high words its low
// word (t); a time below the span is loaded again, both words, for the
// store.
TYPED_TEST(FightReplay, TheReplayEndReadsTheTimeAtItsCompareAndAgainForItsStore) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 4;
    struct Case {
        uint32_t t, span;
        const char* want;
        uint32_t end;
    } cases[] = {
        {0x30000, 0x20000, "sST", 0x50000},        // above by the high words: kept
        {0x10000, 0x20000, "sSTtT", 0x10000},      // below by the high words: stored
        {0x20005, 0x20010, "sSTttT", 0x20005},     // equal high words, below
        {0x20010, 0x20010, "sSTt", 0x50000},       // equal: kept
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::record_span, c.span);
        m.set_ds_dword(P::ds::record_end, 0x50000);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_end, {int(uint16_t(c.t)), int(uint16_t(c.t >> 16))}).returned);
        EXPECT_EQ(read_letters(log.all(), 0,
                               {{int(cpu_linear(P::dgroup, P::ds::record_span)), 's'},
                                {int(cpu_linear(P::dgroup, P::ds::record_span + 2)), 'S'},
                                {int(cpu_linear(P::dgroup, ARGS)), 't'},
                                {int(cpu_linear(P::dgroup, ARGS + 2)), 'T'}}),
                  c.want)
            << std::hex << c.t;
        EXPECT_EQ(m.ds_dword(P::ds::record_end), c.end) << std::hex << c.t;
    }
}

// The replay's end test loads the clock's high word (C) and compares it with
// the length's (L); only on equal high words the low words (c, l), the
// clock's first. Outside a replay neither is read.
TYPED_TEST(FightReplay, TheReplayEndsTestComparesTheHighWordsFirst) {
    using P = TypeParam;
    struct Case {
        uint16_t replay;
        uint32_t clock, length;
        const char* want;
        uint16_t hold;
    } cases[] = {
        {1, 0x10000, 0x20000, "CL", 0},      // below by the high words: released
        {1, 0x30000, 0x20000, "CL", 1},      // past it: held
        {1, 0x20010, 0x20010, "CLcl", 1},    // at it: held
        {1, 0x20005, 0x20010, "CLcl", 0},    // just below: released
        {0, 0x30000, 0x20000, "", 0},        // live: released
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::replay_flag, c.replay);
        m.set_ds_dword(P::ds::control_time, c.clock);
        m.set_ds_dword(P::ds::recorded_length, c.length);
        m.set_ds_word(P::ds::clock_hold, 1);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_check_replay_end).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::control_time, 'c'},
                                {P::ds::control_time + 2, 'C'},
                                {P::ds::recorded_length, 'l'},
                                {P::ds::recorded_length + 2, 'L'}}),
                  c.want)
            << std::hex << c.clock;
        EXPECT_EQ(m.ds_word(P::ds::clock_hold), c.hold) << std::hex << c.clock;
    }
}

TYPED_TEST(FightReplay, ASeekLoadsTheLastSnapshotAtOrBeforeItsTime) {
    using P = TypeParam;
    struct Case {
        int32_t t;
        uint16_t n, slot, pending;
    } cases[] = {
        {25000, 4, 2, 5000}, {20000, 4, 2, 0}, {19999, 4, 1, 9999}, {-7, 4, 0, 0},
        {90000, 4, 3, 10000},  // past the recorded length (40000): clamped
        {35000, 1, 0, 10000},  // one snapshot: always slot 0 (length 10000)
        {30000, 5, 3, 0},      // exactly a later snapshot's clock: that snapshot, nothing pending
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        recorded(m, c.n);
        m.set_ds_word(P::ds::demo_flag, 1);
        ASSERT_TRUE(m.call(P::Rid::ctl_seek, {int(uint16_t(c.t)), int(uint16_t(uint32_t(c.t) >> 16))}).returned);
        EXPECT_EQ(m.ds_word(BLOCK), c.slot) << c.t;
        EXPECT_EQ(m.ds_word(P::ds::slot_index), c.slot + 1) << c.t;
        EXPECT_EQ(m.ds_word(P::ds::pending_ticks), c.pending) << c.t;
        EXPECT_EQ(m.ds_word(P::ds::demo_flag), 0);
        EXPECT_EQ(m.ds_word(P::ds::replay_searching), 1);
        EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);
    }
    // Outside a replay a seek only holds the clock.
    GameMachine<P> m;
    recorded(m, 4);
    m.set_ds_word(P::ds::replay_flag, 0);
    m.call(P::Rid::ctl_seek, {25000, 0});
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);
    EXPECT_EQ(m.ds_word(P::ds::replay_searching), 0);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 0);
}

// The seek searches on the slot index itself, from 0, and sets the slot
// after the one it loads before it loads it: the load is entered with the
// slot index already moved on.
TYPED_TEST(FightReplay, ASeekMovesTheSlotIndexOnBeforeItLoads) {
    using P = TypeParam;
    GameMachine<P> m;
    recorded(m, 4);
    m.set_ds_word(P::ds::slot_index, 7);
    Fake& load = m.fake(P::Rid::ctl_snapshot_load);
    uint16_t seen = 0;
    load.action = [&m, &seen] { seen = m.ds_word(P::ds::slot_index); };
    static std::vector<uint16_t> written;
    written.clear();
    cpu_write_watch_hook = [](uint32_t, uint16_t v) { written.push_back(v); };
    cpu_set_write_watch(RoutineMachine::lin(P::dgroup, P::ds::slot_index));
    const bool returned = m.call(P::Rid::ctl_seek, {25000, 0}).returned;
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(returned);
    EXPECT_EQ(written, (std::vector<uint16_t>{0, 1, 2, 3}));
    ASSERT_EQ(load.count(), 1u);
    EXPECT_EQ(load.arg(0, 0), 2);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 3);
}

// The frame's periodic snapshot, recording and replaying: the CGA and Tandy
// programs move the slot index on before the slot is saved or loaded, the
// MCGA/VGA and EGA programs after it.
TYPED_TEST(FightReplay, TheFramesSnapshotMovesTheSlotIndexOnInTheProgramsOrder) {
    using P = TypeParam;
    constexpr bool first = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy>;
    for (bool replaying : {false, true}) {
        SCOPED_TRACE(replaying ? "replay" : "recording");
        GameMachine<P> m;
        tape(m);
        if (replaying) {
            m.set_ds_word(P::ds::recording_flag, 0);
            m.set_ds_word(P::ds::replay_flag, 1);
            m.set_ds_word(P::ds::saved_slot_index, 5);
        }
        m.set_ds_word(P::ds::slot_index, 2);
        m.set_ds_dword(P::ds::control_time, 20000);
        m.set_ds_dword(P::ds::slot_countdown, 0);
        Fake& snapshot = m.fake(replaying ? P::Rid::ctl_snapshot_load : P::Rid::ctl_snapshot_save);
        uint16_t seen = 0;
        snapshot.action = [&m, &seen] { seen = m.ds_word(P::ds::slot_index); };
        frame(m, 10);
        ASSERT_EQ(snapshot.count(), 1u);
        EXPECT_EQ(snapshot.arg(0, 0), 2);
        EXPECT_EQ(seen, first ? 3 : 2);
        EXPECT_EQ(m.ds_word(P::ds::slot_index), 3);
    }
}

// The seek's clamp reads the length's high word (L) at its compare, the
// low word (l) only on equal high words, and both again when the time is
// above it; a negative time reads neither. The search loads the parked
// count (x) at each test before the index (i), which a test that passes
// loads again for the next slot's place, steps the index in memory (i), and
// the load's MOV and INC read it twice: here slot 1's clock is 0 and slot
// 2's the latest, so every case passes once and stops at slot 2. The ticks
// left take the clock's low word (c) alone, never its high word (C). The
// target lives in its argument words (t, T), where the clamp stores it: its
// high word is read at the sign test, the clamp's compare and each clock's
// compare, its low word on equal high words and for the ticks left.
TYPED_TEST(FightReplay, ASeeksClampAndSearchReadTheirWordsAtTheirSteps) {
    using P = TypeParam;
    struct Case {
        uint32_t t, length;
        const char* want;
        uint32_t clamped;
    } cases[] = {
        {0xFFFFFFFBu, 0x10000, "TxiiTtixiiTiitc", 0},             // negative: 0
        {0x00005, 0x10000, "TTLxiiTtixiiTiitc", 0x00005},         // below by the high words
        {0x20000, 0x10000, "TTLlLxiiTixiiTiitc", 0x10000},        // above by the high words
        {0x10005, 0x10010, "TTLtlxiiTixiiTiitc", 0x10005},        // equal high words, below
        {0x10020, 0x10010, "TTLtllLxiiTixiiTiitc", 0x10010},      // equal high words, above
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::ctl_request_resync);
        m.fake(P::Rid::ctl_snapshot_load);
        m.set_ds_word(P::ds::replay_flag, 1);
        m.set_ds_word(P::ds::saved_slot_index, 3);
        m.set_ds_dword(P::ds::recorded_length, c.length);
        m.set_ds_dword(uint16_t(P::ds::slot_clocks + 4), 0);
        m.set_ds_dword(uint16_t(P::ds::slot_clocks + 8), 0x7FFFFFFFu);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_seek, {int(uint16_t(c.t)), int(uint16_t(c.t >> 16))}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{P::ds::recorded_length, 'l'},
                                {P::ds::recorded_length + 2, 'L'},
                                {P::ds::saved_slot_index, 'x'},
                                {P::ds::slot_index, 'i'},
                                {P::ds::control_time, 'c'},
                                {P::ds::control_time + 2, 'C'},
                                {RoutineMachine::STACK_TOP - 4, 't'},
                                {RoutineMachine::STACK_TOP - 2, 'T'}}),
                  c.want)
            << std::hex << c.t;
        EXPECT_EQ(m.ds_word(P::ds::slot_index), 2) << std::hex << c.t;
        EXPECT_EQ(m.dword(cpu_regs.SS, RoutineMachine::STACK_TOP - 4), c.clamped) << std::hex << c.t;
    }
}

// Each way through the seek charges its steps (four snapshots at 0, 10000,
// 20000 and 30000): the frame and the hold's PUSH CS and CALL, the flag's
// test; the
// clamp by path (the sign's test, a negative time's stores and JMP, the
// 32-bit compare with the length by the jumps taken, the length's copy);
// the index's 0 and JMP; each test of the parked count (4) and of the next
// slot's clock (7 below, 8 above, 10 with equal high words), each pass's
// INC; the load's MOV, INC, pushes and CALL, and the 8 after it.
TYPED_TEST(FightReplay, EachWayThroughTheSeekChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        int32_t t;
        uint32_t length;
        uint64_t charged;
    };
    constexpr uint64_t AROUND = 4 + 2 + 2 + 5 + 8;  // entry, flag, the index's 0 and JMP, the load, the end
    const Case cases[] = {
        {"between two snapshots", 25000, 40000, AROUND + (2 + 7) + 2 * (4 + 10 + 1) + (4 + 10)},
        {"a negative time", -7, 40000, AROUND + (2 + 3) + (4 + 10)},
        {"past the length", 90000, 40000, AROUND + (2 + 4 + 4) + 3 * (4 + 10 + 1) + 4},
        {"a high word above the clocks'", 0x18000, 0x20000, AROUND + (2 + 3) + 3 * (4 + 7 + 1) + 4},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        recorded(m, 4);
        m.set_ds_dword(P::ds::recorded_length, c.length);
        m.fake(P::Rid::ctl_request_resync);
        m.fake(P::Rid::ctl_snapshot_load);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_seek, {int(uint16_t(c.t)), int(uint16_t(uint32_t(c.t) >> 16))}).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// The frame's snapshot, the seek's load and the switches to a replay and
// back: each call's pushes, PUSH CS where the callee lies in this segment,
// and CALL are charged before it, its POP CX after, and the stretch to the
// return runs the exit.
TYPED_TEST(FightReplay, EachCallsPushesAndPopAreCharged) {
    using P = TypeParam;
    enum Run { RECORDING, REPLAYING, SEEK, ENTER, LEAVE };
    for (const Run run : {RECORDING, REPLAYING, SEEK, ENTER, LEAVE}) {
        GameMachine<P> m;
        CallLog log;
        if (run == SEEK || run == REPLAYING) recorded(m, 4);
        else tape(m);
        EntryCharge charge;
        std::vector<size_t> at;  // the calls into the segment's own routines
        for (typename P::Rid id : {P::Rid::ctl_snapshot_save, P::Rid::ctl_snapshot_load})
            watch_marked(m, log, id, "n", charge, at);
        for (typename P::Rid id : {P::Rid::rtl_disable_interrupts, P::Rid::rtl_enable_interrupts}) watch(m, log, id, "");
        for (typename P::Rid id : {P::Rid::ctl_request_resync, P::Rid::ctl_save_context, P::Rid::ctl_restore_context})
            watch_marked(m, log, id, "", charge, at);
        m.set_ds_word(P::ds::slot_index, 1);
        m.set_ds_dword(P::ds::slot_countdown, 0);
        if (run == LEAVE) m.set_ds_word(P::ds::replay_flag, 1);
        CallStretches stretches(log);
        switch (run) {
        case RECORDING: case REPLAYING: frame(m, 10); break;
        case SEEK: ASSERT_TRUE(m.call(P::Rid::ctl_seek, {25000, 0}).returned); break;
        case ENTER: ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_mode, {1}).returned); break;
        case LEAVE: ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_mode, {0}).returned); break;
        }
        EXPECT_EQ(log.lines.size(), run == RECORDING || run == REPLAYING ? 3u : 2u) << int(run);
        // The block before each of those calls ends with PUSH CS and the
        // near CALL; the CGA and Tandy frames step the slot index first, in
        // the block of the snapshot's call.
        constexpr uint64_t snap = std::is_same_v<P, Cga> || std::is_same_v<P, Tandy> ? 4 : 3;
        const std::vector<std::vector<uint64_t>> before = {{snap}, {snap}, {4, 5}, {4, 5}, {4, 2}};
        EXPECT_EQ(blocks_before(charge, at), before[size_t(run)]) << int(run);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << int(run);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << int(run);
    }
}

TYPED_TEST(FightReplay, AReplayFeedsTheLaterSnapshotsUpToTheLastPeriodicOne) {
    using P = TypeParam;
    GameMachine<P> m;
    recorded(m, 3);
    m.set_ds_word(P::ds::slot_index, 1);
    m.set_ds_dword(P::ds::slot_countdown, 0);
    frame(m, 10);
    EXPECT_EQ(m.ds_word(BLOCK), 1);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 2);
    m.set_ds_word(P::ds::slot_index, 3);
    m.set_ds_word(BLOCK, 0x55);
    m.set_ds_dword(P::ds::slot_countdown, 0);
    frame(m, 10);
    EXPECT_EQ(m.ds_word(BLOCK), 0x55);
}

TYPED_TEST(FightReplay, EnteringAndLeavingAReplayBringsTheLiveMomentBack) {
    using P = TypeParam;
    GameMachine<P> m;
    tape(m);
    m.set_ds_word(P::ds::slot_index, 3);
    m.set_ds_dword(P::ds::control_time, 31234);
    m.set_ds_word(P::ds::pending_ticks, 17), m.set_ds_word(P::ds::sample_countdown, 44), m.set_ds_word(P::ds::demo_flag, 1);
    m.set_ds_word(BLOCK, 0x0BAD);
    ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_mode, {1}).returned);
    EXPECT_EQ(m.ds_word(P::ds::replay_flag), 1);
    EXPECT_EQ(m.word(TAPE, 0x0100 + 4 * BLOCK_SIZE), 0x0BAD);  // slot 3 + 1
    EXPECT_EQ(m.ds_dword(P::ds::recorded_length), 31234u);
    EXPECT_EQ(m.ds_word(P::ds::saved_slot_index), 3);
    EXPECT_EQ(m.ds_word(P::ds::saved_recording_flag), 1);
    EXPECT_EQ(m.ds_word(P::ds::recording_flag), 0);
    EXPECT_EQ(m.ds_word(P::ds::demo_flag), 0);
    EXPECT_EQ(m.ds_word(P::ds::saved_demo_flag), 1);
    // Asking again only holds the clock.
    m.set_ds_word(P::ds::clock_hold, 0);
    m.call(P::Rid::ctl_set_replay_mode, {1});
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);
    EXPECT_EQ(m.ds_word(P::ds::saved_slot_index), 3);
    // The replay moves things; leaving restores them.
    m.set_ds_word(BLOCK, 0), m.set_ds_word(P::ds::slot_index, 1), m.set_ds_dword(P::ds::control_time, 5);
    m.set_ds_word(P::ds::pending_ticks, 0), m.set_ds_word(P::ds::sample_countdown, 0);
    ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_mode, {0}).returned);
    EXPECT_EQ(m.ds_word(BLOCK), 0x0BAD);
    EXPECT_EQ(m.ds_dword(P::ds::control_time), 31234u);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 3);
    EXPECT_EQ(m.ds_word(P::ds::pending_ticks), 17);
    EXPECT_EQ(m.ds_word(P::ds::sample_countdown), 44);
    EXPECT_EQ(m.ds_word(P::ds::recording_flag), 1);
    EXPECT_EQ(m.ds_word(P::ds::demo_flag), 1);
}

// Each way through the mode switch charges its steps: the frame and the
// hold's PUSH CS and CALL, the mode's MOV, CMP and JNZ (the same mode
// leaves by a JMP to POP BP and RETF); the mode's store from AX, its OR and JZ; entering a replay the
// demo flag's MOV and two stores with the context call and the JMP past
// the other arm; leaving it the context call and the demo flag's MOV and
// store; POP BP and RETF. The callees charge nothing.
TYPED_TEST(FightReplay, EachWayThroughTheModeSwitchChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t flag, mode;
        uint64_t charged;
    };
    const Case cases[] = {
        {"the same mode", 1, 1, 4 + 3 + 3},
        {"entering a replay", 0, 1, 4 + 3 + 3 + 5 + 1 + 2},
        {"leaving it", 1, 0, 4 + 3 + 3 + 2 + 2 + 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (typename P::Rid id : {P::Rid::ctl_request_resync, P::Rid::ctl_save_context, P::Rid::ctl_restore_context}) m.fake(id);
        m.set_ds_word(P::ds::replay_flag, c.flag);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_mode, {c.mode}).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// A block's registration is straight code: its 36 bytes to the next
// entry hold 13 instructions (the size read twice), on every call.
TYPED_TEST(FightReplay, ARegistrationChargesItsThirteenInstructions) {
    using P = TypeParam;
    GameMachine<P> m;
    for (uint16_t k = 0; k < 2; k++) {
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_register_block, {uint16_t(BLOCK + 0x10 * k), 4}).returned);
        EXPECT_EQ(cpu_cycles - before, 13u) << k;
    }
    EXPECT_EQ(m.ds_word(P::ds::block_count), 2);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_slot_size), 8);
}

// The clock is parked and brought back word by word, low word first: the
// high word is read only after the low word has been stored, so a change
// to it made at that store (here by the watch) is what the copy takes.
TYPED_TEST(FightReplay, TheClockIsParkedAndBroughtBackOneWordAfterTheOther) {
    using P = TypeParam;
    struct Case {
        const char* what;
        uint16_t from, to, mode;
    } cases[] = {{"parked", P::ds::control_time, P::ds::recorded_length, 1},
                 {"brought back", P::ds::recorded_length, P::ds::control_time, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMachine<P> m;
        m.fake(P::Rid::ctl_snapshot_save);
        m.fake(P::Rid::ctl_snapshot_load);  // it would set the clock again
        m.set_ds_word(P::ds::replay_flag, uint16_t(1 - c.mode));
        m.set_ds_dword(c.from, 0x00023456);
        m.set_ds_dword(c.to, 0);
        static uint32_t high;  // the linear address of the source's high word
        high = RoutineMachine::lin(P::dgroup, uint16_t(c.from + 2));
        {
            WriteWatch w(RoutineMachine::lin(P::dgroup, c.to), [](uint32_t, uint16_t) { cpu_memory[high] = 0x07; });
            ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_mode, {c.mode}).returned);
        }
        EXPECT_EQ(m.ds_dword(c.to), 0x00073456u);
    }
}

// The game's own tape (both boxers and the bout's first 48 bytes, sized by
// the set-up) through a recording that runs its whole span: the replay
// parks the live moment beside the last periodic snapshot, inside the
// block, and leaving the replay brings it back whole.
TYPED_TEST(FightReplay, LeavingAReplayAfterAFullSpanRecordingBringsTheLiveFightBack) {
    using P = TypeParam;
    using ds = typename P::ds;
    constexpr uint16_t RING = 0x5000;
    GameMachine<P> m;
    Fake& alloc = m.fake(P::Rid::mem_alloc);
    alloc.action = [] { cpu_regs.AX = 0, cpu_regs.DX = RING; };
    m.fake(P::Rid::timer_add_callback);
    ASSERT_TRUE(m.call(P::Rid::ctl_register_block, {ds::player_boxer, 488}).returned);
    ASSERT_TRUE(m.call(P::Rid::ctl_register_block, {ds::fight_clock, 48}).returned);
    ASSERT_TRUE(m.call(P::Rid::ctl_alloc_snapshots, {200, 100, 10}).returned);
    // Nothing is written past the ring's block, live or in the replay.
    static int past_the_block;
    past_the_block = 0;
    cpu_write_watch_hook = [](uint32_t, uint16_t) { past_the_block++; };
    cpu_set_write_watch(uint32_t(RING) * 16 + uint32_t(alloc.arg(0, 1)) * 16);
    // A recording from its start to past its end.
    m.set_ds_word(ds::recording_flag, 1);
    m.set_ds_dword(ds::slot_countdown, 0xFFFFFFFFu);
    m.set_ds_dword(ds::record_end, m.ds_dword(ds::record_span));
    for (int f = 0; f < 100; f++) {
        m.set_ds_word(ds::player_boxer, uint16_t(f));
        frame(m, 2500);
    }
    ASSERT_EQ(m.ds_word(ds::slot_index), 21);  // every periodic snapshot of the span
    const uint32_t live_clock = m.ds_dword(ds::control_time);
    m.set_ds_word(ds::player_boxer, 0x1111);
    m.set_ds_word(uint16_t(ds::fight_clock + 46), 0x2222);  // the last word of the slot
    ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_mode, {1}).returned);
    EXPECT_LE(uint32_t(m.ds_word(ds::saved_slot_index) + 2) * 536, uint32_t(alloc.arg(0, 1)) * 16);
    ASSERT_TRUE(m.call(P::Rid::ctl_seek, {5000, 0}).returned);
    EXPECT_EQ(m.ds_word(ds::player_boxer), 0);  // the recording's first moment
    frame(m, 300);
    m.set_ds_word(uint16_t(ds::fight_clock + 46), 0);
    ASSERT_TRUE(m.call(P::Rid::ctl_set_replay_mode, {0}).returned);
    EXPECT_EQ(m.ds_word(ds::player_boxer), 0x1111);
    EXPECT_EQ(m.ds_word(uint16_t(ds::fight_clock + 46)), 0x2222);
    EXPECT_EQ(m.ds_dword(ds::control_time), live_clock);
    EXPECT_EQ(m.ds_word(ds::slot_index), 21);
    EXPECT_EQ(m.ds_word(ds::recording_flag), 1);
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    EXPECT_EQ(past_the_block, 0);
}

// The last slot of the ring is saved and loaded; the game's callers never
// go past it, and an index past the ring or the 40-entry side tables stops
// the run there, naming the slot and the room, before anything is written.
TYPED_TEST(FightReplay, SnapshotsStopPastTheTapeOrItsTables) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        tape(m, 4);
        m.set_ds_word(BLOCK, 0x7777);
        m.set_ds_dword(P::ds::control_time, 0x12345);
        ASSERT_TRUE(m.call(P::Rid::ctl_snapshot_save, {3}).returned);
        EXPECT_EQ(m.word(TAPE, 0x0100 + 3 * BLOCK_SIZE), 0x7777);
        EXPECT_EQ(m.ds_dword(P::ds::slot_clocks + 4 * 3), 0x12345u);
        m.set_ds_word(BLOCK, 0);
        m.set_ds_dword(P::ds::control_time, 0);
        ASSERT_TRUE(m.call(P::Rid::ctl_snapshot_load, {3}).returned);
        EXPECT_EQ(m.ds_word(BLOCK), 0x7777);
        EXPECT_EQ(m.ds_dword(P::ds::control_time), 0x12345u);
    }
    struct Case {
        uint16_t slots, k, room;
    };
    for (Case c : {Case{4, 4, 4}, Case{4, 0xFFFF, 4}, Case{41, 40, 40}}) {
        for (auto id : {P::Rid::ctl_snapshot_save, P::Rid::ctl_snapshot_load}) {
            GameMachine<P> m;
            tape(m, c.slots);
            testing::internal::CaptureStderr();
            CallResult r = m.call(id, {c.k});
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_TRUE(r.stopped) << c.k;
            char want[96];
            std::snprintf(want, sizeof want, ":%04X took slot %u of the snapshot ring, which has %u\n",
                          GameMachine<P>::far_to(id).off, unsigned(c.k), unsigned(c.room));
            EXPECT_NE(said.find(want), std::string::npos) << said;
            EXPECT_EQ(m.writes(), ByteRanges{}) << c.k;
        }
    }
}

// A snapshot's timing, with the block copies stood in for: each block's pass
// charges its pushes, PUSH CS, CALL, ADD SP and the offset's step and polls once at
// its jump back; the cursors' 16 bytes go as one string move of eight words
// with no poll inside, and arrive whole.
TYPED_TEST(FightReplay, ASnapshotPollsOnceABlockAndMovesTheCursorsInOne) {
    using P = TypeParam;
    for (auto id : {P::Rid::ctl_snapshot_save, P::Rid::ctl_snapshot_load}) {
        const bool save = id == P::Rid::ctl_snapshot_save;
        GameMachine<P> m;
        tape(m, 4);
        ASSERT_TRUE(m.call(P::Rid::ctl_register_block, {BLOCK + 0x10, 4}).returned);
        const uint16_t slot = uint16_t(P::ds::slot_cursors + 16 * 3);
        const uint16_t from = save ? uint16_t(P::ds::command_cursors) : slot;
        const uint16_t to = save ? slot : uint16_t(P::ds::command_cursors);
        for (uint16_t w = 0; w < 16; w += 2) m.set_ds_word(uint16_t(from + w), uint16_t(0x1100 + w));
        std::vector<uint64_t> copies;
        m.fake(P::Rid::ctl_far_copy).action = [&copies] { copies.push_back(cpu_cycles); };
        PollTrail trail(m.traces);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(id, {3}).returned);
        const uint64_t spent = cpu_cycles - before;
        ASSERT_EQ(copies.size(), 2u);
        // The entry: PUSH BP, MOV BP,SP; the slot's offset (the index
        // loaded, MUL, ADD, kept); the block index cleared, the head's
        // compare and jump; then the first pass's pushes and CALL.
        EXPECT_EQ(copies[0] - before, 9u + 9u) << save;
        EXPECT_EQ(copies[1] - copies[0], 9u + 6u) << save;  // one pass, from CALL to CALL
        EXPECT_EQ(trail.polls.size(), 2u) << save;
        // The entry, two passes, the clock and countdown, the string move's
        // nine with its eight repetitions, POP BP and RETF.
        EXPECT_EQ(spent, 9u + 2 * 15u + 12u + 9u + 8u + 2u) << save;
        for (uint16_t w = 0; w < 16; w += 2) EXPECT_EQ(m.ds_word(uint16_t(to + w)), 0x1100 + w) << save << " " << w;
    }
}

// A snapshot's slot offset takes the slot index (k) and the slot size (z)
// before the ring's offset (o); each head's test compares with the count
// in memory (n), the last one's too; a pass reads the size (s) for its
// first push, then pushes the two far pointers in the copy's order: the
// save the block's pointer (p) before the ring's segment (g), the load the
// segment before the pointer. The size is read again after the call to
// step the slot's offset. After the copies the index is loaded again for
// the clock and countdown, and again for the cursors; the ring's slot
// count (r) is never the routine's read. Both ways, two blocks.
TYPED_TEST(FightReplay, ASnapshotsLoopReadsTheCountAtEachTestAndTheSizeAgainAfterTheCopy) {
    using P = TypeParam;
    for (auto id : {P::Rid::ctl_snapshot_save, P::Rid::ctl_snapshot_load}) {
        GameMachine<P> m;
        tape(m, 4);
        ASSERT_TRUE(m.call(P::Rid::ctl_register_block, {BLOCK + 0x10, 4}).returned);
        m.fake(P::Rid::ctl_far_copy);
        ReadLog log;
        ASSERT_TRUE(m.call(id, {1}).returned);
        EXPECT_EQ(read_letters(log.all(), cpu_linear(P::dgroup, 0),
                               {{RoutineMachine::STACK_TOP - 2, 'k'},
                                {P::ds::snapshot_slots, 'r'},
                                {P::ds::snapshot_slot_size, 'z'},
                                {P::ds::snapshot_ring, 'o'},
                                {P::ds::snapshot_ring + 2, 'g'},
                                {P::ds::block_count, 'n'},
                                {P::ds::block_sizes, 's'},
                                {P::ds::block_sizes + 2, 's'},
                                {P::ds::block_pointers, 'p'},
                                {P::ds::block_pointers + 2, 'p'}}),
                  id == P::Rid::ctl_snapshot_save ? "kzonspgsnspgsnkk" : "kzonsgpsnsgpsnkk")
            << (id == P::Rid::ctl_snapshot_save);
    }
}

TYPED_TEST(FightReplay, BlocksCopiesAndTheReplayEnd) {
    using P = TypeParam;
    GameMachine<P> m;
    for (int k = 0; k < 10; k++) m.call(P::Rid::ctl_register_block, {0x1000 + 16 * k, 16});
    EXPECT_EQ(m.ds_word(P::ds::block_count), 10);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_slot_size), 160);
    EXPECT_EQ(m.ds_word(P::ds::block_pointers + 18), 0x1090);
    EXPECT_EQ(m.ds_word(P::ds::block_sizes + 18), 16);
    // The count is not tested: an eleventh block's size lands on the first
    // offset (the offsets follow the sizes) and its offset past the tables.
    ASSERT_EQ(P::ds::block_pointers, P::ds::block_sizes + 20);
    m.call(P::Rid::ctl_register_block, {0x10A0, 24});
    EXPECT_EQ(m.ds_word(P::ds::block_count), 11);
    EXPECT_EQ(m.ds_word(P::ds::snapshot_slot_size), 184);
    EXPECT_EQ(m.ds_word(P::ds::block_pointers), 24);
    EXPECT_EQ(m.ds_word(P::ds::block_pointers + 20), 0x10A0);

    // Copies go upward, and the offsets wrap within their segments.
    m.poke(0x5000, 0xFFFF, {0xA1});
    m.poke(0x5000, 0x0000, {0xB2});
    ASSERT_TRUE(m.call(P::Rid::ctl_far_copy, {0xFFFF, 0x6000, 0xFFFF, 0x5000, 2}).returned);
    EXPECT_EQ(m.byte(0x6000, 0xFFFF), 0xA1);
    EXPECT_EQ(m.byte(0x6000, 0x0000), 0xB2);
    m.call(P::Rid::ctl_far_copy, {0x0000, 0x7000, 0x0000, 0x5000, 0});
    EXPECT_EQ(m.writes(), ByteRanges{});
    // The entry after PUSH BP reads every argument a word lower: the first
    // word pushed is never read and the count comes from above the rest.
    // (Entered by hand: its stack comes back a word off, which the fixture's
    // call refuses.)
    m.poke(0x5000, 0x0040, {0xC3});
    cpu_regs.SP = 0xF000;
    for (uint16_t w : {1, 0x5000, 0x0040, 0x6000, 0x0020, 0x1111, 0x1234, 0x5678}) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
    }
    P::fn[size_t(P::Rid::ctl_far_copy_unframed)]();
    EXPECT_EQ(m.byte(0x6000, 0x0020), 0xC3);
    EXPECT_EQ(cpu_regs.BP, 0x5678);             // POP BP took the return offset
    EXPECT_EQ(cpu_regs.SP, 0xF000 - 16 + 6);    // and the far return two words above it

    m.set_ds_dword(P::ds::record_span, 200000);
    m.set_ds_dword(P::ds::record_end, 200000);
    m.call(P::Rid::ctl_set_replay_end, {int(200000 & 0xFFFF), 3});
    EXPECT_EQ(m.ds_dword(P::ds::record_end), 200000u);
    m.call(P::Rid::ctl_set_replay_end, {int(150000 & 0xFFFF), 2});
    EXPECT_EQ(m.ds_dword(P::ds::record_end), 150000u);
}

// Registering a block: the count loaded (c), the two arguments stored
// (p, s), the count's INC in memory (c), the size loaded again (s) and
// added into the slot size (z).
TYPED_TEST(FightReplay, RegisteringABlockReadsInItsStepsOrder) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 4;
    GameMachine<P> m;
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::ctl_register_block, {0x10A0, 24}).returned);
    EXPECT_EQ(read_letters(log.all(), 0,
                           {{int(cpu_linear(P::dgroup, P::ds::block_count)), 'c'},
                            {int(cpu_linear(P::dgroup, ARGS)), 'p'},
                            {int(cpu_linear(P::dgroup, ARGS + 2)), 's'},
                            {int(cpu_linear(P::dgroup, P::ds::snapshot_slot_size)), 'z'}}),
              "cpscsz");
}

// The byte copy works through its argument words: each test loads the
// count and decrements it in place (two reads), each pass loads the source
// and the destination pointer (offset word first) and steps both offset
// words in the frame, which the caller finds advanced.
TYPED_TEST(FightReplay, TheByteCopyWorksThroughItsArgumentWords) {
    using P = TypeParam;
    constexpr uint16_t ARGS = RoutineMachine::STACK_TOP - 10;  // five words
    GameMachine<P> m;
    m.poke(0x5000, 0x0040, {0xC3, 0xD4});
    ReadLog log;
    ASSERT_TRUE(m.call(P::Rid::ctl_far_copy, {0x0020, 0x6000, 0x0040, 0x5000, 2}).returned);
    const std::string pass = "sSbdDds";
    EXPECT_EQ(read_letters(log.all(), 0,
                           {{int(cpu_linear(P::dgroup, ARGS)), 'd'}, {int(cpu_linear(P::dgroup, ARGS + 2)), 'D'},
                            {int(cpu_linear(P::dgroup, ARGS + 4)), 's'}, {int(cpu_linear(P::dgroup, ARGS + 6)), 'S'},
                            {int(cpu_linear(P::dgroup, ARGS + 8)), 'n'}, {int(cpu_linear(0x5000, 0x0040)), 'b'},
                            {int(cpu_linear(0x5000, 0x0041)), 'b'}}),
              "nn" + pass + "nn" + pass + "nn");
    EXPECT_EQ(m.word(P::dgroup, ARGS), 0x0022);
    EXPECT_EQ(m.word(P::dgroup, ARGS + 4), 0x0042);
    EXPECT_EQ(m.word(P::dgroup, ARGS + 8), 0xFFFF);
    EXPECT_EQ(m.byte(0x6000, 0x0021), 0xD4);
}

// The byte copy's 35 bytes to the next entry hold its frame and the JMP to
// the count's test at the foot, the six of a byte's copy through the
// argument words, the test's four and POP BP, RETF: each JNZ taken back
// into a pass polls, ten apart, and the last test runs into the exit.
// Entered one byte in, only the MOV BP,SP of the frame runs.
TYPED_TEST(FightReplay, TheByteCopyChargesItsFrameTestAndCopyByPass) {
    using P = TypeParam;
    struct Case {
        bool unframed;
        uint16_t count;
        std::vector<uint64_t> polls;  // cycles from the entry
        uint64_t spent;
    } cases[] = {
        {false, 0, {}, 3 + 4 + 2},
        {false, 1, {3 + 4}, 7 + 6 + 4 + 2},
        {false, 3, {7, 17, 27}, 27 + 6 + 4 + 2},
        {true, 0, {}, 2 + 4 + 2},
        {true, 2, {2 + 4, 16}, 16 + 6 + 4 + 2},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        PollTrail trail(m.traces);
        const uint64_t before = cpu_cycles;
        if (c.unframed) {
            // The arguments one word lower: a word pushed below them takes
            // the place of the saved BP.
            cpu_regs.SP = 0xF000;
            for (uint16_t w : {c.count, uint16_t(0x5000), uint16_t(0x0040), uint16_t(0x6000), uint16_t(0x0020),
                               uint16_t(0x1111), uint16_t(0x1234), uint16_t(0x5678)}) {
                cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
                cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
            }
            P::fn[size_t(P::Rid::ctl_far_copy_unframed)]();
        } else {
            ASSERT_TRUE(m.call(P::Rid::ctl_far_copy, {0x0020, 0x6000, 0x0040, 0x5000, c.count}).returned);
        }
        const uint64_t spent = cpu_cycles - before;
        std::vector<uint64_t> polls;
        for (const auto& p : trail.polls) polls.push_back(p.cycles - before);
        EXPECT_EQ(polls, c.polls) << c.unframed << " " << c.count;
        EXPECT_EQ(spent, c.spent) << c.unframed << " " << c.count;
    }
}

// The byte copy's 35 bytes put its pass 5 bytes in, its test at the foot
// 17h in and its exit 21h in, whichever entry ran: the JMP lands on the
// test, each JNZ back polls at the pass, the last test runs into the exit.
TYPED_TEST(FightReplay, TheByteCopysPlacesStandWhereItsBytesPutThem) {
    using P = TypeParam;
    const uint16_t base = GameMachine<P>::far_to(P::Rid::ctl_far_copy).off;
    for (const bool unframed : {false, true}) {
        SCOPED_TRACE(unframed);
        GameMachine<P> m;
        PollTrail trail(m.traces);
        BlockStamps blocks;
        if (unframed) {
            cpu_regs.SP = 0xF000;
            for (uint16_t w : {uint16_t(2), uint16_t(0x5000), uint16_t(0x0040), uint16_t(0x6000), uint16_t(0x0020),
                               uint16_t(0x1111), uint16_t(0x1234), uint16_t(0x5678)}) {
                cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
                cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
            }
            P::fn[size_t(P::Rid::ctl_far_copy_unframed)]();
        } else {
            ASSERT_TRUE(m.call(P::Rid::ctl_far_copy, {0x0020, 0x6000, 0x0040, 0x5000, 2}).returned);
        }
        const std::vector<uint16_t> ips = blocks.offsets_in(base, 0x23);
        std::vector<uint16_t> targets;
        for (const auto& p : trail.polls) targets.push_back(uint16_t(p.target - base));
        const uint16_t first = unframed ? 1 : 0;
        EXPECT_EQ(ips, (std::vector<uint16_t>{first, 0x17, 0x05, 0x17, 0x05, 0x17, 0x21}));
        EXPECT_EQ(targets, (std::vector<uint16_t>{0x05, 0x05}));
    }
}

// The replay mode's switch fills its 56 bytes, so its calls return where
// they put them and the runs its jumps land on stand at their own places:
// the same mode's JMP runs at the entry, its exit at 35h. Offsets from the
// entry.
TYPED_TEST(FightReplay, TheReplayModesCallsReturnWhereItsBytesPutThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    struct Case {
        uint16_t flag, mode;
        std::vector<uint16_t> returns, ips;
    };
    const Case cases[] = {
        {0, 1, {0x07, 0x29}, {0, 0x07, 0x12, 0, 0x29, 0x35}},
        {1, 0, {0x07, 0x2F}, {0, 0x07, 0x12, 0x2B, 0x2F, 0x35}},
        {1, 1, {0x07}, {0, 0x07, 0, 0x35}},
    };
    const uint16_t entry = GameMachine<P>::far_to(Rid::ctl_set_replay_mode).off;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flag " << c.flag << " mode " << c.mode);
        GameMachine<P> m;
        m.set_ds_word(P::ds::replay_flag, c.flag);
        std::vector<uint16_t> returns;
        const auto note = return_note(m, returns, entry);
        for (Rid id : {Rid::ctl_request_resync, Rid::ctl_save_context, Rid::ctl_restore_context}) m.fake(id).action = note;
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Rid::ctl_set_replay_mode, {c.mode}).returned);
        const std::vector<uint16_t> ips = blocks.offsets_in(entry, 0x38);
        EXPECT_EQ(returns, c.returns);
        EXPECT_EQ(ips, c.ips);
    }
}

// The context switches build a BP frame around their one call: PUSH BP and
// MOV BP,SP first, POP BP before the RETF. The save charges the slot's MOV,
// INC, PUSH, PUSH CS and CALL before its call and POP CX, the six words'
// MOV and store, the flag's store and the exit after it; the restore the six
// words and the call's five before, POP CX and the exit after. The seek and
// the mode switch charge PUSH BP, MOV BP,SP, PUSH CS and CALL before the
// hold; with nothing to do they leave through POP BP and RETF after the
// flag's test, over a JMP (the seek's exit lies past a short jump's reach,
// the mode switch's bytes hold the JMP).
TYPED_TEST(FightReplay, TheContextSwitchesAndEarlyExitsChargeEachStretch) {
    using P = TypeParam;
    struct Case {
        typename P::Rid rid, callee;
        std::vector<uint16_t> args;
        uint16_t replay_flag;
        uint64_t before, after;
        bool frame_seen;  // the callee sees BP at the frame
    } cases[] = {
        {P::Rid::ctl_save_context, P::Rid::ctl_snapshot_save, {}, 0, 2 + 5, 1 + 12 + 1 + 2, true},
        {P::Rid::ctl_restore_context, P::Rid::ctl_snapshot_load, {}, 1, 2 + 12 + 5, 1 + 2, true},
        {P::Rid::ctl_seek, P::Rid::ctl_request_resync, {100, 0}, 0, 4, 2 + 1 + 2, false},
        {P::Rid::ctl_set_replay_mode, P::Rid::ctl_request_resync, {1}, 1, 4, 3 + 3, false},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::replay_flag, c.replay_flag);
        m.set_ds_word(P::ds::slot_index, 2);
        m.set_ds_word(P::ds::saved_slot_index, 2);
        uint64_t at = 0;
        Fake& callee = m.fake(c.callee);
        callee.action = [&at] { at = cpu_cycles; };
        const uint64_t start = cpu_cycles;
        bool returned = false;
        if (c.args.empty()) returned = m.call(c.rid).returned;
        else if (c.args.size() == 1) returned = m.call(c.rid, {c.args[0]}).returned;
        else returned = m.call(c.rid, {c.args[0], c.args[1]}).returned;
        ASSERT_TRUE(returned) << routine_name<P>(c.rid);
        ASSERT_EQ(callee.count(), 1u) << routine_name<P>(c.rid);
        EXPECT_EQ(at - start, c.before) << routine_name<P>(c.rid);
        EXPECT_EQ(cpu_cycles - at, c.after) << routine_name<P>(c.rid);
        if (c.frame_seen) {
            EXPECT_EQ(callee.arg(0, 0), 3) << routine_name<P>(c.rid) << ": the slot after the index";
            EXPECT_EQ(callee.calls[0].regs.BP, RoutineMachine::STACK_TOP - 4 - 2) << routine_name<P>(c.rid);
        }
    }
}

}  // namespace
