// The command sources: live and recorded commands, the computer's choice
// going through the same path, a full stream, the command budget, the
// timer callback's sampling and the reset of streams and clocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightCommands, Vga, Cga, Tandy, Ega);

using namespace fight_test;
constexpr uint16_t BUF = 0x3000;  // segment of both stream buffers (the test's own place)

// Streams at BUF:0000 and BUF:1000, capacity `cap`, recording on, reset.
template <class P>
void streams(GameMachine<P>& m, uint16_t cap) {
    m.set_ds_word(P::ds::stream_bases, 0x0000), m.set_ds_word(P::ds::stream_bases + 2, BUF);
    m.set_ds_word(P::ds::stream_bases + 4, 0x1000), m.set_ds_word(P::ds::stream_bases + 6, BUF);
    m.set_ds_word(P::ds::stream_capacity, cap);
    m.set_ds_word(P::ds::command_period, 100);
    m.set_ds_dword(P::ds::record_span, 200000);
    ASSERT_TRUE(m.call(P::Rid::ctl_reset_streams).returned);
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);  // the reset holds the clock
    m.set_ds_word(P::ds::clock_hold, 0);
    m.set_ds_word(P::ds::recording_flag, 1);
}

TYPED_TEST(FightCommands, AComputerBoxersChoiceIsRecordedAndTakenInTheSameCall) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::computer_flags + 2, 1);  // boxer 1 computer-driven
    m.set_ds_word(P::ds::command_period, 100);
    Fake& ai = m.fake(P::Rid::ai_choose_command);
    ai.action = [] { cpu_regs.AX = 0xFF25; };  // AL only counts
    CallResult r = m.call(P::Rid::ctl_next_command, {1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX & 0xFF, 0x25);
    EXPECT_EQ(ai.arg(0, 0), 1);
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::live_commands + 1)), 0x25);
    EXPECT_EQ(m.ds_word(P::ds::command_cursors + 8 + 6), 100);  // budget raised by the period
    // The same while recording: the byte goes through the stream.
    streams(m, 2000);
    r = m.call(P::Rid::ctl_next_command, {1});
    EXPECT_EQ(r.regs.AX & 0xFF, 0x25);
    EXPECT_EQ(m.byte(BUF, 0x1000), 0x25);
    EXPECT_EQ(m.ds_word(P::ds::stream_ends + 4), 0x1001);  // write position
    EXPECT_EQ(m.ds_word(P::ds::command_cursors + 8), 0x1001);  // cursor
    EXPECT_EQ(m.ds_word(P::ds::command_cursors + 8 + 4), 1);   // count
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 0);           // the reader did not catch up before its read
    // In a replay the computer is not asked.
    m.set_ds_word(P::ds::replay_flag, 1);
    m.call(P::Rid::ctl_next_command, {1});
    EXPECT_EQ(ai.count(), 2u);
}

// The command step's budget is raised by the period loaded first and added
// in place (MOV AX,[period]; ADD [budget],AX).
TYPED_TEST(FightCommands, TheBudgetsRaiseTakesThePeriodBeforeTheBudget) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::command_period, 100);
    const uint16_t budget = uint16_t(P::ds::command_cursors + 8 + 6);  // boxer 1's
    m.set_ds_word(budget, 0xFFF0);
    m.fake(P::Rid::ai_choose_command);
    const auto at = [](uint16_t off) { return ReadSeen{uint32_t(P::dgroup) * 16 + off, 2}; };
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_next_command, {1}).returned);
        for (const ReadSeen& r : log.all())
            if (r == at(P::ds::command_period) || r == at(budget)) seen.push_back(r);
    }
    EXPECT_EQ(seen, (std::vector<ReadSeen>{at(P::ds::command_period), at(budget)}));
    EXPECT_EQ(m.ds_word(budget), 84);
}

// The side is loaded from its argument word at each place and push; the
// stream's test loads only the cursor's offset, and the byte is taken by
// an LES of the cursor after the resync's call, whose offset is then
// stepped in place.
TYPED_TEST(FightCommands, TheNextCommandTakesTheSideAndTheCursorAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t SIDE = RoutineMachine::STACK_TOP - 2;
    const uint16_t cur = P::ds::command_cursors;  // boxer 0's
    struct Case {
        const char* name;
        uint16_t replay, computer;
        const char* order;
    };
    const Case cases[] = {
        {"the stream", 1, 0, "iioeinogio"},
        {"live", 0, 0, "iii"},
        {"the computer's", 0, 1, "iiiii"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.fake(P::Rid::ai_choose_command);
        m.fake(P::Rid::ctl_record_command);
        m.fake(P::Rid::ctl_request_resync);
        m.set_ds_word(P::ds::replay_flag, c.replay);
        m.set_ds_word(P::ds::computer_flags, c.computer);
        m.set_ds_word(cur, 0x0100), m.set_ds_word(uint16_t(cur + 2), P::dgroup);
        m.set_ds_word(P::ds::stream_ends, 0x0200);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::ctl_next_command, {uint16_t(0)}).returned) << c.name;
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{SIDE, 'i'}, {cur, 'o'}, {cur + 2, 'g'}, {cur + 4, 'n'}, {P::ds::stream_ends, 'e'}});
        }
        EXPECT_EQ(got, c.order) << c.name;
        if (c.replay) {
            EXPECT_EQ(m.ds_word(cur), 0x0101) << c.name;
        }
    }
}

TYPED_TEST(FightCommands, RecordedCommandsComeBackOldestFirstAndTheReaderWaitsForItsWriter) {
    using P = TypeParam;
    GameMachine<P> m;
    streams(m, 2000);
    for (uint16_t c : {0x01, 0x12, 0x28}) ASSERT_TRUE(m.call(P::Rid::ctl_record_command, {0, c}).returned);
    EXPECT_EQ(m.ds_word(P::ds::stream_counts), 3);
    for (uint16_t c : {0x01, 0x12, 0x28}) {
        CallResult r = m.call(P::Rid::ctl_next_command, {0});
        EXPECT_EQ(r.regs.AX & 0xFF, c);
        EXPECT_EQ(m.ds_word(P::ds::clock_hold), 0);
    }
    // At the write position the clock is held; the byte there is still taken.
    m.poke(BUF, 0x0003, {0x77});
    CallResult r = m.call(P::Rid::ctl_next_command, {0});
    EXPECT_EQ(r.regs.AX & 0xFF, 0x77);
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);
    EXPECT_EQ(m.ds_word(P::ds::command_cursors + 4), 4);
    // Boxer index 5 records for boxer 1; only the low byte is kept.
    m.call(P::Rid::ctl_record_command, {5, 0x100 | 0x04});
    EXPECT_EQ(m.byte(BUF, 0x1000), 0x04);
}

// Each way through the recorder charges its instructions: the index by
// side, the flag's test, the live byte's store, or the count's compare and
// the append or the recording's end, and the exit.
TYPED_TEST(FightCommands, EachWayThroughTheRecorderChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t index, recording, capacity;
        uint64_t charged;
    } cases[] = {
        {"live, boxer 0", 0, 0, 2000, 12}, {"live, boxer 1", 5, 0, 2000, 13}, {"appended, boxer 0", 0, 1, 2000, 22},
        {"appended, boxer 1", 1, 1, 2000, 23}, {"a full stream", 0, 1, 0, 16},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        streams(m, c.capacity);
        m.set_ds_word(P::ds::recording_flag, c.recording);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_record_command, {c.index, 7}).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// The command's low byte is loaded alone (MOV DL), once, on every way; the
// index is a word.
TYPED_TEST(FightCommands, TheRecorderLoadsTheCommandAsAByte) {
    using P = TypeParam;
    constexpr uint16_t INDEX_ARG = RoutineMachine::STACK_TOP - 4, COMMAND_ARG = RoutineMachine::STACK_TOP - 2;
    for (uint16_t recording : {0, 1}) {
        GameMachine<P> m;
        streams(m, 2000);
        m.set_ds_word(P::ds::recording_flag, recording);
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_record_command, {1, 0x0107}).returned);
        const uint32_t index_at = RoutineMachine::lin(cpu_regs.SS, INDEX_ARG);
        const uint32_t command_at = RoutineMachine::lin(cpu_regs.SS, COMMAND_ARG);
        EXPECT_EQ(log.within(command_at, command_at + 2), (std::vector<ReadSeen>{{command_at, 1}})) << recording;
        EXPECT_EQ(log.within(index_at, index_at + 1), (std::vector<ReadSeen>{{index_at, 2}})) << recording;
    }
}

TYPED_TEST(FightCommands, AFullStreamEndsTheRecordingAndLosesTheCommandThatFoundItFull) {
    using P = TypeParam;
    GameMachine<P> m;
    streams(m, 2);
    m.call(P::Rid::ctl_record_command, {0, 1});
    m.call(P::Rid::ctl_record_command, {0, 2});
    m.poke(BUF, 0x0002, {0xAA});
    m.call(P::Rid::ctl_record_command, {0, 3});
    EXPECT_EQ(m.ds_word(P::ds::recording_flag), 0);
    EXPECT_EQ(m.byte(BUF, 0x0002), 0xAA);
    EXPECT_EQ(m.ds_word(P::ds::stream_counts), 2);
    // The next command of either boxer is live.
    m.call(P::Rid::ctl_record_command, {1, 9});
    EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::live_commands + 1)), 9);
    CallResult r = m.call(P::Rid::ctl_next_command, {1});
    EXPECT_EQ(r.regs.AX & 0xFF, 9);
}

TYPED_TEST(FightCommands, EveryReadMovesTheCursorOnEvenPastTheWritePosition) {
    using P = TypeParam;
    GameMachine<P> m;
    streams(m, 2);
    m.call(P::Rid::ctl_record_command, {0, 1});
    m.call(P::Rid::ctl_record_command, {0, 2});
    m.poke(BUF, 0x0002, {0x85, 0x06, 0x07});
    const uint16_t want[] = {0x0001, 0x0002, 0xFF85, 0x0006, 0x0007};  // a stream byte sign-extended
    for (uint16_t k = 0; k < 5; k++) {
        m.set_ds_word(P::ds::clock_hold, 0);
        CallResult r = m.call(P::Rid::ctl_next_command, {0});
        EXPECT_EQ(r.regs.AX, want[k]) << k;
        EXPECT_EQ(m.ds_word(P::ds::command_cursors), uint16_t(k + 1)) << k;
        EXPECT_EQ(m.ds_word(P::ds::clock_hold), k >= 2 ? 1 : 0) << k;  // at or past the write position
    }
    EXPECT_EQ(m.ds_word(P::ds::command_cursors + 4), 5);
}

TYPED_TEST(FightCommands, ALiveByteComesBackZeroExtended) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(P::dgroup, P::ds::live_commands, {0x9A});
    m.fake(P::Rid::ai_choose_command);
    cpu_regs.AX = 0xFFFF;
    EXPECT_EQ(m.call(P::Rid::ctl_next_command, {0}).regs.AX, 0x009A);
}

TYPED_TEST(FightCommands, TheBudgetGoesNegativeOnlyPastItsTicks) {
    using P = TypeParam;
    GameMachine<P> m;
    streams(m, 2000);
    // 14 instructions when the budget goes negative (MOV AX,1 and JMP), 13
    // when it does not (XOR AX,AX).
    uint64_t before = cpu_cycles;
    EXPECT_EQ(m.call(P::Rid::ctl_advance_cursor, {0, 100}).regs.AX, 0);
    EXPECT_EQ(cpu_cycles - before, 13u);
    before = cpu_cycles;
    EXPECT_EQ(m.call(P::Rid::ctl_advance_cursor, {0, 1}).regs.AX, 1);
    EXPECT_EQ(cpu_cycles - before, 14u);
    EXPECT_EQ(m.ds_word(P::ds::command_cursors + 6), 0xFFFF);
    EXPECT_EQ(m.ds_word(P::ds::command_cursors + 8 + 6), 100);  // the other boxer's is its own
}

TYPED_TEST(FightCommands, SettersKeepTheirRules) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::time_step, 10);
    for (int bad : {0, -5}) {
        m.call(P::Rid::ctl_set_step, {bad});
        EXPECT_EQ(m.ds_word(P::ds::time_step), 10);
    }
    m.call(P::Rid::ctl_set_step, {20});
    EXPECT_EQ(m.ds_word(P::ds::time_step), 20);

    m.set_ds_word(P::ds::replay_flag, 1);
    m.call(P::Rid::ctl_set_stream_step, {1});
    EXPECT_EQ(m.ds_word(P::ds::recording_flag), 0);
    EXPECT_EQ(m.ds_word(P::ds::saved_recording_flag), 1);
    m.set_ds_word(P::ds::replay_flag, 0);
    m.call(P::Rid::ctl_set_stream_step, {1});
    EXPECT_EQ(m.ds_word(P::ds::recording_flag), 1);

    // The human-control word follows the two flags alone, the replay aside.
    m.set_ds_word(P::ds::human_control, 7);
    m.call(P::Rid::ctl_set_computer, {0, 1});
    EXPECT_EQ(m.ds_word(P::ds::no_human_flag), 0);
    EXPECT_EQ(m.ds_word(P::ds::human_control), 1);
    m.call(P::Rid::ctl_set_computer, {1, 1});
    EXPECT_EQ(m.ds_word(P::ds::no_human_flag), 1);
    EXPECT_EQ(m.ds_word(P::ds::human_control), 0);
    m.call(P::Rid::ctl_set_computer, {1, 0});
    EXPECT_EQ(m.ds_word(P::ds::no_human_flag), 0);
    EXPECT_EQ(m.ds_word(P::ds::human_control), 1);
    m.set_ds_word(P::ds::replay_flag, 1);  // a replay: no human either
    m.call(P::Rid::ctl_set_computer, {1, 0});
    EXPECT_EQ(m.ds_word(P::ds::no_human_flag), 1);
    EXPECT_EQ(m.ds_word(P::ds::human_control), 1);

    m.call(P::Rid::ctl_set_demo, {7});
    EXPECT_EQ(m.ds_word(P::ds::demo_flag), 7);
}

// The computer flags' setter charges the compares its way runs: each flag
// tested as far as the first that is 0, then the replay flag, each store's
// MOV (and JMP), for both words it sets.
TYPED_TEST(FightCommands, TheComputerFlagsSetterChargesTheComparesOfItsWay) {
    using P = TypeParam;
    struct Case {
        uint16_t index, flag, other, replay;
        uint64_t charged;
    } cases[] = {{0, 0, 0, 0, 16}, {0, 1, 0, 0, 20}, {0, 1, 1, 0, 20}, {0, 0, 1, 0, 16}, {0, 0, 0, 1, 17}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(uint16_t(P::ds::computer_flags + 2), c.other);
        m.set_ds_word(P::ds::replay_flag, c.replay);
        const uint64_t before = cpu_cycles;
        m.call(P::Rid::ctl_set_computer, {c.index, c.flag});
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.flag << " " << c.other << " " << c.replay;
    }
}

// The setter's index word is read before the flag it stores (MOV BX,[BP+6];
// SHL BX,1; MOV AX,[BP+8]; the store).
TYPED_TEST(FightCommands, TheComputerFlagsSetterReadsItsIndexBeforeItsFlag) {
    using P = TypeParam;
    GameMachine<P> m;
    std::string order;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::ctl_set_computer, {1, 1}).returned);
        order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, RoutineMachine::STACK_TOP - 4),
                             {{0, 'i'}, {2, 'f'}});
    }
    EXPECT_EQ(order, "if");
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::computer_flags + 2)), 1);
}

template <class P>
struct Poll {
    using B = Boxers<P>;
    GameMachine<P> m;
    Fake& stack = m.fake(P::Rid::sys_stack_is_dgroup);
    Fake& read = m.fake(P::Rid::ctl_read_joystick);
    Fake& fade = m.fake(P::Rid::gfx_palette_fade_step);
    Poll() {
        stack.action = [] { cpu_regs.AX = 1; };
        m.set_ds_word(P::ds::time_step, 30);
        m.set_ds_word(P::ds::command_period, 100);
    }
};

TYPED_TEST(FightCommands, TheTimerCallbackSamplesOncePerPeriodOfGatheredTime) {
    using P = TypeParam;
    Poll<P> p;
    int samples = 0;
    for (int k = 0; k < 10; k++) {
        ASSERT_TRUE(p.m.call(P::Rid::ctl_poll_controls).returned);
        samples = int(p.read.count());
    }
    // 300 ticks: samples at the first interrupt (0 - 30 < 0), then at 100,
    // 200 ... of gathered time.
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(p.m.ds_word(P::ds::pending_ticks), 300);
    EXPECT_EQ(p.m.ds_word(P::ds::tick_stamp), 10);
    EXPECT_EQ(p.m.ds_word(P::ds::poll_busy), 0);
    // A step above the period still samples once per interrupt.
    p.m.set_ds_word(P::ds::time_step, 250);
    p.m.call(P::Rid::ctl_poll_controls);
    EXPECT_EQ(p.read.count(), 4u);
}

TYPED_TEST(FightCommands, AHeldClockStillStampsAndFadesButGathersNothing) {
    using P = TypeParam;
    Poll<P> p;
    p.m.set_ds_word(P::ds::clock_hold, 1);
    p.m.set_ds_word(P::ds::fade_active, 1);
    p.m.set_ds_word(P::ds::fade_countdown, 1);
    p.m.call(P::Rid::ctl_poll_controls);
    EXPECT_EQ(p.fade.count(), 0u);  // the delay read was 1
    p.m.call(P::Rid::ctl_poll_controls);
    EXPECT_EQ(p.fade.count(), 1u);  // read 0: one fade step
    EXPECT_EQ(p.m.ds_word(P::ds::tick_stamp), 2);
    EXPECT_EQ(p.m.ds_word(P::ds::pending_ticks), 0);
    EXPECT_EQ(p.read.count(), 0u);
}

TYPED_TEST(FightCommands, TheCallbackDoesNothingOnAForeignStackOrInsideItself) {
    using P = TypeParam;
    for (int busy : {0, 1}) {
        Poll<P> p;
        if (busy) p.m.set_ds_word(P::ds::poll_busy, 1);
        else p.stack.action = [] { cpu_regs.AX = 0; };
        p.m.call(P::Rid::ctl_poll_controls);
        EXPECT_EQ(p.m.ds_word(P::ds::tick_stamp), 0);
        EXPECT_EQ(p.m.ds_word(P::ds::pending_ticks), 0);
        EXPECT_EQ(p.m.ds_word(P::ds::poll_busy), busy);
    }
    // Without a human boxer nothing is sampled.
    for (uint16_t flag : {P::ds::no_human_flag, P::ds::demo_flag, P::ds::replay_flag}) {
        Poll<P> p;
        p.m.set_ds_word(flag, 1);
        p.m.call(P::Rid::ctl_poll_controls);
        EXPECT_EQ(p.read.count(), 0u);
        EXPECT_EQ(p.m.ds_word(P::ds::pending_ticks), 30);
    }
}

// Each way through the timer callback charges its steps: PUSH BP, MOV
// BP,SP and the stack test's CALL, OR and JZ (a foreign stack leaves by
// POP BP and RETF); the busy word's CMP and JNZ (busy: POP BP, RETF); its
// store and the fade word's test; a running fade's MOV, DEC, OR and JNZ
// with the CALL at a delay of 0; the stamp's INC and the hold's test; the
// pending time's MOV and ADD and the three flags ORed with their JNZ; the
// budget's MOV, SUB and JNS; a sample's MOV, ADD, PUSH CS and CALL; the
// busy word's clear, POP BP and RETF. The callees charge nothing.
TYPED_TEST(FightCommands, EachWayThroughTheTimerCallbackChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t stack, busy, hold, fade, delay, demo, budget;
        uint64_t charged;
    };
    const Case cases[] = {
        {"a foreign stack", 0, 0, 0, 0, 0, 0, 0, 3 + 2 + 2},
        {"inside itself", 1, 1, 0, 0, 0, 0, 0, 3 + 2 + 2 + 2},
        {"held", 1, 0, 1, 0, 0, 0, 0, 3 + 2 + 2 + 3 + 3 + 3},
        {"held, a fade's delay running", 1, 0, 1, 1, 5, 0, 0, 3 + 2 + 2 + 3 + 4 + 3 + 3},
        {"held, a fade's step", 1, 0, 1, 1, 0, 0, 0, 3 + 2 + 2 + 3 + 4 + 1 + 3 + 3},
        {"a demonstration", 1, 0, 0, 0, 0, 1, 0, 3 + 2 + 2 + 3 + 3 + 6 + 3},
        {"no sample due", 1, 0, 0, 0, 0, 0, 100, 3 + 2 + 2 + 3 + 3 + 6 + 3 + 3},
        {"a sample", 1, 0, 0, 0, 0, 0, 0, 3 + 2 + 2 + 3 + 3 + 6 + 3 + 4 + 3},
    };
    for (const Case& c : cases) {
        Poll<P> p;
        const uint16_t stack = c.stack;
        p.stack.action = [stack] { cpu_regs.AX = stack; };
        p.m.set_ds_word(P::ds::poll_busy, c.busy);
        p.m.set_ds_word(P::ds::clock_hold, c.hold);
        p.m.set_ds_word(P::ds::fade_active, c.fade);
        p.m.set_ds_word(P::ds::fade_countdown, c.delay);
        p.m.set_ds_word(P::ds::demo_flag, c.demo);
        p.m.set_ds_word(P::ds::sample_countdown, c.budget);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(p.m.call(P::Rid::ctl_poll_controls).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// The callback reads its words where its steps load them: the fade's delay
// taken and then decremented in place, the step loaded again for the
// budget's SUB (AX held the flags), the budget read again by the period's
// ADD in place.
TYPED_TEST(FightCommands, TheTimerCallbackReadsEachWordAtEachOfItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t hold, fade, budget;
        const char* order;
    };
    const Case cases[] = {
        {"a fade and a sample", 0, 1, 0, "baffshtpndrtcPc"},
        {"no sample due", 0, 0, 100, "bashtpndrtc"},
        {"held, a fade", 1, 1, 0, "baffsh"},
    };
    for (const Case& c : cases) {
        Poll<P> p;
        p.m.set_ds_word(P::ds::clock_hold, c.hold);
        p.m.set_ds_word(P::ds::fade_active, c.fade);
        p.m.set_ds_word(P::ds::fade_countdown, 5);
        p.m.set_ds_word(P::ds::sample_countdown, c.budget);
        std::string order;
        {
            ReadLog log;
            ASSERT_TRUE(p.m.call(P::Rid::ctl_poll_controls).returned) << c.name;
            order = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                                 {{P::ds::poll_busy, 'b'}, {P::ds::fade_active, 'a'}, {P::ds::fade_countdown, 'f'},
                                  {P::ds::tick_stamp, 's'}, {P::ds::clock_hold, 'h'}, {P::ds::time_step, 't'},
                                  {P::ds::pending_ticks, 'p'}, {P::ds::no_human_flag, 'n'}, {P::ds::demo_flag, 'd'},
                                  {P::ds::replay_flag, 'r'}, {P::ds::sample_countdown, 'c'},
                                  {P::ds::command_period, 'P'}});
        }
        EXPECT_EQ(order, c.order) << c.name;
        EXPECT_EQ(p.m.ds_word(P::ds::fade_countdown), c.fade ? 4 : 5) << c.name;
        EXPECT_EQ(p.m.ds_word(P::ds::sample_countdown), c.hold ? 0 : 70) << c.name;  // 0 - 30 + 100, or 100 - 30
    }
}

TYPED_TEST(FightCommands, EachHumanBoxerRecordsFromItsSelectedDevice) {
    using P = TypeParam;
    struct Case {
        uint16_t sel0, sel1, computer0;
        uint8_t want0, want1;
    } cases[] = {
        {1, 2, 0, 0x11, 0x22},  // sticks: low and high byte
        {3, 4, 0, 0x33, 0x44},  // the two key clusters
        {2, 2, 0, 0x22, 0x22},  // both on one device
        {1, 3, 1, 0xEE, 0x33},  // a computer boxer is skipped
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::joystick_in_use, 1);
        m.set_ds_word(P::ds::control_selectors, c.sel0), m.set_ds_word(P::ds::control_selector_1, c.sel1);
        m.set_ds_word(P::ds::computer_flags, c.computer0);
        m.poke(P::dgroup, P::ds::live_commands, {0xEE, 0xEE});
        m.fake(P::Rid::input_joystick_read).action = [] { cpu_regs.AX = 0x2211; };
        m.fake(P::Rid::input_keys_left_cluster).action = [] { cpu_regs.AX = 0x0033; };
        m.fake(P::Rid::input_keys_keypad).action = [] { cpu_regs.AX = 0x0044; };
        ASSERT_TRUE(m.call(P::Rid::ctl_read_joystick).returned);
        EXPECT_EQ(m.byte(P::dgroup, P::ds::live_commands), c.want0) << c.sel0 << c.sel1;
        EXPECT_EQ(m.byte(P::dgroup, uint16_t(P::ds::live_commands + 1)), c.want1) << c.sel0 << c.sel1;
    }
    // The port is read only while a joystick is in use.
    GameMachine<P> m;
    Fake& joy = m.fake(P::Rid::input_joystick_read);
    m.set_ds_word(P::ds::control_selectors, 3), m.set_ds_word(P::ds::control_selector_1, 3);
    m.fake(P::Rid::input_keys_left_cluster);
    m.call(P::Rid::ctl_read_joystick);
    EXPECT_EQ(joy.count(), 0u);
}

// The sample's and the computer's calls are charged their pushes and
// CALL before them, and each recording call its ADD SP after.
TYPED_TEST(FightCommands, EachCallsPushesAndAddSpAreCharged) {
    using P = TypeParam;
    for (const uint16_t sel : {uint16_t(1), uint16_t(3)}) {
        GameMachine<P> m;
        CallLog log;
        for (typename P::Rid id : {P::Rid::input_joystick_read, P::Rid::input_keys_left_cluster}) watch(m, log, id, "");
        watch(m, log, P::Rid::ctl_record_command, "nn");
        m.set_ds_word(P::ds::joystick_in_use, 1);
        m.set_ds_word(P::ds::control_selectors, sel), m.set_ds_word(P::ds::control_selector_1, sel);
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(P::Rid::ctl_read_joystick).returned);
        EXPECT_EQ(log.lines.size(), sel == 1 ? 3u : 5u);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{}) << sel;
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{}) << sel;
    }
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::ai_choose_command, "n");
    watch(m, log, P::Rid::ctl_record_command, "nn");
    m.set_ds_word(P::ds::computer_flags + 2, 1);
    m.set_ds_word(P::ds::command_period, 100);
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(P::Rid::ctl_next_command, {1}).returned);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ai_choose_command(1)", "ctl_record_command(1,0)"}));
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

// A call by name into the control code's own segment is PUSH CS and a near
// CALL: the block just before it charges both, on the recording of a
// sample, the callback's sample, a computer's choice and the read that
// reaches the write position (and only there).
TYPED_TEST(FightCommands, EachCallIntoItsOwnSegmentChargesPushCs) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        CallLog log;
        EntryCharge charge;
        std::vector<size_t> at;
        watch(m, log, P::Rid::input_joystick_read, "");
        watch_marked(m, log, P::Rid::ctl_record_command, "nn", charge, at);
        m.set_ds_word(P::ds::joystick_in_use, 1);
        m.set_ds_word(P::ds::control_selectors, 1), m.set_ds_word(P::ds::control_selector_1, 1);
        ASSERT_TRUE(m.call(P::Rid::ctl_read_joystick).returned);
        EXPECT_EQ(blocks_before(charge, at), (std::vector<uint64_t>{4, 4})) << "the samples recorded";
    }
    {
        Poll<P> p;
        EntryCharge charge;
        std::vector<size_t> at;
        p.read.action = [&charge, &at] { at.push_back(charge.charges().size()); };
        ASSERT_TRUE(p.m.call(P::Rid::ctl_poll_controls).returned);
        EXPECT_EQ(blocks_before(charge, at), std::vector<uint64_t>{4}) << "the callback's sample";
    }
    {
        GameMachine<P> m;
        CallLog log;
        EntryCharge charge;
        std::vector<size_t> at;
        watch(m, log, P::Rid::ai_choose_command, "n");
        watch_marked(m, log, P::Rid::ctl_record_command, "nn", charge, at);
        m.set_ds_word(P::ds::computer_flags + 2, 1);
        m.set_ds_word(P::ds::command_period, 100);
        ASSERT_TRUE(m.call(P::Rid::ctl_next_command, {1}).returned);
        EXPECT_EQ(blocks_before(charge, at), std::vector<uint64_t>{6}) << "the computer's choice recorded";
    }
    for (const uint16_t recorded : {0, 1}) {
        GameMachine<P> m;
        streams(m, 2000);
        if (recorded) {
            ASSERT_TRUE(m.call(P::Rid::ctl_record_command, {0, 0x12}).returned);
        }
        CallLog log;
        watch(m, log, P::Rid::ctl_request_resync, "");
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_next_command, {0}).returned);
        EXPECT_EQ(log.lines.size(), recorded ? 0u : 1u);
        // The entry with the budget's add 7, the replay, computer and demo
        // flags' tests 8, the recording flag's 2, the cursor's compare with
        // the end 8, PUSH CS and the CALL at the write position, then the
        // read's 13 with the exit.
        EXPECT_EQ(cpu_cycles - before, 7u + 8u + 2u + 8u + (recorded ? 0u : 2u) + 13u) << recorded;
    }
}

// Each way to the next command charges its steps: the entry with the
// cursor's place and the budget's add (7); the replay flag's test, then the
// computer flag's with the side's index and the demo flag's; the
// computer's call (PUSH, CALL), the recording call's POP CX, MOV AH, three
// pushes and CALL, its ADD SP; the recording and replay flags' tests; the
// live byte with its side, MOV AH,0, JMP and the exit; or the stream's
// compare of the cursor with the end (8) and its read with the exit (13).
TYPED_TEST(FightCommands, EachWayToTheNextCommandChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t computer, demo, replay;
        uint64_t charged;
    };
    const Case cases[] = {
        {"a human boxer's live byte", 0, 0, 0, 7 + 2 + 4 + 2 + 2 + 2 + 6},
        {"the computer's choice, live", 1, 0, 0, 7 + 2 + 4 + 9 + 2 + 2 + 6},
        {"the demonstration's choice, live", 0, 1, 0, 7 + 2 + 4 + 2 + 9 + 2 + 2 + 6},
        {"a replay's stream byte", 1, 1, 1, 7 + 2 + 2 + 2 + 8 + 13},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        streams(m, 2000);
        ASSERT_TRUE(m.call(P::Rid::ctl_record_command, {0, 0x12}).returned);
        m.set_ds_word(P::ds::recording_flag, 0);
        m.set_ds_word(P::ds::computer_flags, c.computer);
        m.set_ds_word(P::ds::demo_flag, c.demo);
        m.set_ds_word(P::ds::replay_flag, c.replay);
        m.fake(P::Rid::ai_choose_command);
        m.fake(P::Rid::ctl_record_command);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_next_command, {0}).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// Each way through the sample charges its steps: the frame with its two
// words, the port's test (with its CALL and the result's MOV), the side's 0
// and JMP to the test at the bottom, each test's CMP and JL (three: into
// boxer 0, into boxer 1, out), each boxer's flag test with the side loaded
// again for its index (MOV BX, SHL BX,1, CMP, JNZ), a computer boxer's
// jump to the side's INC, a human boxer's arm, the record's pushes and
// CALL, ADD SP and INC; MOV SP,BP, POP BP and RETF. The callees charge
// nothing.
TYPED_TEST(FightCommands, EachWayThroughTheSampleChargesItsSteps) {
    using P = TypeParam;
    struct Case {
        const char* name;
        uint16_t joystick, sel0, computer0, computer1;
        uint64_t charged;
    };
    constexpr uint64_t AROUND = 3 + 3 + 2 + 3 * 2 + 3, COMPUTER = 4 + 1;
    const Case cases[] = {
        {"both computer-driven", 0, 1, 1, 1, AROUND + 2 * COMPUTER},
        {"both on the first stick", 1, 1, 0, 0, AROUND + 2 + 2 * (4 + 4 + 4 + 2)},
        {"the keypad and a computer boxer", 0, 4, 0, 1, AROUND + (4 + 9 + 4 + 2) + COMPUTER},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (typename P::Rid id : {P::Rid::input_joystick_read, P::Rid::input_keys_left_cluster, P::Rid::input_keys_keypad,
                                   P::Rid::ctl_record_command})
            m.fake(id);
        m.set_ds_word(P::ds::joystick_in_use, c.joystick);
        m.set_ds_word(P::ds::control_selectors, c.sel0), m.set_ds_word(P::ds::control_selector_1, 1);
        m.set_ds_word(P::ds::computer_flags, c.computer0), m.set_ds_word(P::ds::computer_flags + 2, c.computer1);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::ctl_read_joystick).returned) << c.name;
        EXPECT_EQ(cpu_cycles - before, c.charged) << c.name;
    }
}

// The sticks' word and the side are kept across the key clusters' and the
// recording's calls in the frame's two words: [BP-2] the sticks (0 when the
// port is not read), [BP-4] the side, as each call finds them; the frame's
// SUB SP and MOV SP,BP are charged at the entry and the exit.
TYPED_TEST(FightCommands, TheSticksAndTheSideLiveInTheFrame) {
    using P = TypeParam;
    struct Case {
        const char* why;
        uint16_t joystick, sel0, sel1, computer0;
        std::vector<std::vector<uint16_t>> seen;  // each call's name, [BP-2], [BP-4]
    };
    enum : uint16_t { KEYS = 1, RECORD = 2 };
    const Case cases[] = {
        {"the keys, then the second stick", 1, 3, 2, 0, {{KEYS, 0x2211, 0}, {RECORD, 0x2211, 0}, {RECORD, 0x2211, 1}}},
        {"no port read, the keys for boxer 1", 0, 1, 3, 1, {{KEYS, 0, 1}, {RECORD, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        std::vector<std::vector<uint16_t>> seen;
        auto look = [&m, &seen](uint16_t what) {
            return [&m, &seen, what] {
                const uint16_t bp = cpu_regs.BP;
                seen.push_back({what, m.word(cpu_regs.SS, uint16_t(bp - 2)), m.word(cpu_regs.SS, uint16_t(bp - 4))});
                cpu_regs.AX = 0x0033, cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xEEEE;
            };
        };
        m.fake(P::Rid::input_joystick_read).action = [] { cpu_regs.AX = 0x2211, cpu_regs.BX = cpu_regs.CX = cpu_regs.DX = 0xEEEE; };
        m.fake(P::Rid::input_keys_left_cluster).action = look(KEYS);
        m.fake(P::Rid::ctl_record_command).action = look(RECORD);
        m.set_ds_word(P::ds::joystick_in_use, c.joystick);
        m.set_ds_word(P::ds::control_selectors, c.sel0), m.set_ds_word(P::ds::control_selector_1, c.sel1);
        m.set_ds_word(P::ds::computer_flags, c.computer0);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::ctl_read_joystick).returned);
        EXPECT_EQ(seen, c.seen);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), 3u);
        EXPECT_EQ(all.back(), 3u);
    }
}

// The side is taken from its frame word at each step: the loop's test, the
// flag's index, the recording call's push and each INC in place.
TYPED_TEST(FightCommands, EachPassTakesTheSideFromTheFrameAtEachStep) {
    using P = TypeParam;
    constexpr uint16_t SIDE = RoutineMachine::STACK_TOP - 4 - 2 - 4;  // [BP-4] below CS:IP and BP
    for (auto [computer0, order] : {std::pair<uint16_t, const char*>{0, "sssssssss"}, {1, "ssssssss"}}) {
        GameMachine<P> m;
        m.fake(P::Rid::ctl_record_command);
        m.set_ds_word(P::ds::control_selectors, 1), m.set_ds_word(P::ds::control_selector_1, 2);
        m.set_ds_word(P::ds::computer_flags, computer0);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::ctl_read_joystick).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0), {{SIDE, 's'}});
        }
        EXPECT_EQ(got, order) << computer0;
    }
}

// The selector is compared with 1, 2, 3 and 4 in turn: each later source
// runs two more instructions (CMP, JZ) before its arm, and a selector that is
// none of them runs all four compares and the JMP past the arms.
TYPED_TEST(FightCommands, EachSelectorRunsItsComparesAndItsArm) {
    using P = TypeParam;
    auto cost = [](uint16_t sel, uint16_t joystick = 1) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::joystick_in_use, joystick);
        m.set_ds_word(P::ds::control_selectors, sel);
        m.set_ds_word(P::ds::computer_flags + 2, 1);
        m.fake(P::Rid::input_joystick_read).action = [] { cpu_regs.AX = 0x2211; };
        m.fake(P::Rid::input_keys_left_cluster);
        m.fake(P::Rid::input_keys_keypad);
        m.fake(P::Rid::ctl_record_command);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(P::Rid::ctl_read_joystick).returned);
        return cpu_cycles - before;
    };
    const uint64_t first = cost(1);
    struct Case {
        uint16_t sel;
        uint64_t more;
    } cases[] = {{2, 2}, {3, 4}, {4, 5}, {0, 5}, {5, 5}, {0x8001, 5}};
    for (const Case& c : cases) EXPECT_EQ(cost(c.sel), first + c.more) << "selector " << c.sel;
    // The port's reading: its CALL and the result's MOV.
    EXPECT_EQ(cost(3, 1), cost(3, 0) + 2);
}

// The selector's word is read at each of its compares: once for the first
// stick, four times for the keypad and for a selector that is none of the
// four; a computer boxer's is not read at all.
TYPED_TEST(FightCommands, TheSelectorIsReadAtEachCompare) {
    using P = TypeParam;
    struct Case {
        uint16_t sel0, computer0;
        const char* order;  // boxer 0's selector 'a', boxer 1's 'b' (on the second stick)
    } cases[] = {
        {1, 0, "abb"}, {2, 0, "aabb"}, {3, 0, "aaabb"}, {4, 0, "aaaabb"}, {0, 0, "aaaabb"}, {7, 0, "aaaabb"}, {4, 1, "bb"},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        for (typename P::Rid id : {P::Rid::input_keys_left_cluster, P::Rid::input_keys_keypad, P::Rid::ctl_record_command})
            m.fake(id);
        m.set_ds_word(P::ds::control_selectors, c.sel0), m.set_ds_word(P::ds::control_selector_1, 2);
        m.set_ds_word(P::ds::computer_flags, c.computer0);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(P::Rid::ctl_read_joystick).returned);
            got = read_letters(log.all(), RoutineMachine::lin(P::dgroup, 0),
                               {{P::ds::control_selectors, 'a'}, {P::ds::control_selector_1, 'b'}});
        }
        EXPECT_EQ(got, c.order) << "selector " << c.sel0 << ", computer " << c.computer0;
    }
}

TYPED_TEST(FightCommands, ResetEmptiesStreamsAndRestartsTheClocks) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::stream_bases, 0x0010), m.set_ds_word(P::ds::stream_bases + 2, BUF);
    m.set_ds_word(P::ds::stream_bases + 4, 0x1010), m.set_ds_word(P::ds::stream_bases + 6, BUF);
    m.set_ds_dword(P::ds::record_span, 200000);
    m.set_ds_word(P::ds::stream_counts, 7), m.set_ds_word(P::ds::slot_index, 5);
    m.set_ds_word(P::ds::pending_ticks, 99), m.set_ds_word(P::ds::sample_countdown, 40);
    m.set_ds_dword(P::ds::control_time, 12345), m.set_ds_dword(P::ds::record_end, 5);
    m.poke(BUF, 0x0010, {0x5A});
    ASSERT_TRUE(m.call(P::Rid::ctl_reset_streams).returned);
    EXPECT_EQ(m.ds_word(P::ds::clock_hold), 1);
    EXPECT_EQ(m.ds_far(P::ds::command_cursors + 8), (Far{0x1010, BUF}));
    EXPECT_EQ(m.ds_word(P::ds::command_cursors + 6), 100);
    EXPECT_EQ(m.ds_far(P::ds::stream_ends), (Far{0x0010, BUF}));
    EXPECT_EQ(m.ds_word(P::ds::stream_counts), 0);
    EXPECT_EQ(m.ds_dword(P::ds::slot_countdown), 0xFFFFFFFFu);
    EXPECT_EQ(m.ds_word(P::ds::slot_index), 0);
    EXPECT_EQ(m.ds_word(P::ds::pending_ticks), 0);
    EXPECT_EQ(m.ds_dword(P::ds::control_time), 0u);
    EXPECT_EQ(m.ds_dword(P::ds::record_end), 200000u);
    EXPECT_EQ(m.ds_word(P::ds::sample_countdown), 0);
    EXPECT_EQ(m.byte(BUF, 0x0010), 0x5A);  // old bytes stay
}

// The reset charges the stretch up to its call of the hold (PUSH BP, MOV
// BP,SP, then the module's own far call: PUSH CS and a near CALL), each
// boxer's stores and the clocks' stores, all at its entry. The two boxers'
// stores are straight runs, not a loop: nothing polls.
TYPED_TEST(FightCommands, TheResetChargesEachStretchAroundItsCall) {
    using P = TypeParam;
    GameMachine<P> m;
    PollTrail trail(m.traces);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::ctl_reset_streams).returned);
    EXPECT_EQ(trail.polls.size(), 0u);
    const std::vector<uint16_t> at = charge.offsets();
    const std::vector<uint64_t> cost = charge.charges();
    std::vector<uint64_t> own;
    for (size_t i = 0; i < at.size(); i++)
        if (at[i] == P::addr[size_t(P::Rid::ctl_reset_streams)].off) own.push_back(cost[i]);
    EXPECT_EQ(own, (std::vector<uint64_t>{4, 10, 10, 13}));
}

// The control clock is cleared high word first: when its high word is
// written the low word still holds its old value.
uint16_t clock_low_seen;
uint32_t clock_low_at;

TYPED_TEST(FightCommands, TheResetClearsTheControlClockHighWordFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_dword(P::ds::control_time, 0x00021234);
    clock_low_at = RoutineMachine::lin(P::dgroup, P::ds::control_time);
    clock_low_seen = 0xFFFF;
    cpu_write_watch_hook = [](uint32_t, uint16_t) {
        clock_low_seen = uint16_t(cpu_memory[clock_low_at] | cpu_memory[clock_low_at + 1] << 8);
    };
    cpu_set_write_watch(RoutineMachine::lin(P::dgroup, uint16_t(P::ds::control_time + 2)));
    const bool returned = m.call(P::Rid::ctl_reset_streams).returned;
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(returned);
    EXPECT_EQ(clock_low_seen, 0x1234);
    EXPECT_EQ(m.ds_dword(P::ds::control_time), 0u);
}

}  // namespace
