// Running the exit routines keeps DI for its caller; SI is left as the
// routines leave it; DI is the walk's place in the table, tested after
// each step.
#include <gtest/gtest.h>

#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SysExitReadings, Vga, Ega, Cga, Tandy);

TYPED_TEST(SysExitReadings, RunningTheExitRoutinesKeepsDi) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& handler = m.fake(P::Rid::timer_restore);
    handler.action = [] { cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222; };
    ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {m.far_to(P::Rid::timer_restore)}).returned);
    cpu_regs.SI = 0x4321, cpu_regs.DI = 0x8765;
    CallResult r = m.call(P::Rid::sys_run_exit_handlers);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(handler.count(), 1u);
    EXPECT_EQ(r.regs.DI, 0x8765);
    EXPECT_EQ(r.regs.SI, 0x1111);
}

// DI walks the table's offsets from the terminator slot down and is kept
// around each call: every routine is entered with DI = 4 x its slot, whatever
// the one before left in DI.
TYPED_TEST(SysExitReadings, EachExitRoutineIsEnteredWithDiOnItsSlot) {
    using P = TypeParam;
    GameMachine<P> m;
    Fake& first = m.fake(P::Rid::timer_restore);
    Fake& second = m.fake(P::Rid::input_remove_keyboard);
    second.action = [] { cpu_regs.DI = 0x2222; };
    for (auto id : {P::Rid::timer_restore, P::Rid::input_remove_keyboard})
        ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {m.far_to(id)}).returned);
    cpu_regs.DI = 0x8765;
    CallResult r = m.call(P::Rid::sys_run_exit_handlers);
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(second.count(), 1u);
    ASSERT_EQ(first.count(), 1u);
    EXPECT_EQ(second.calls[0].regs.DI, 4) << "slot 1";
    EXPECT_EQ(first.calls[0].regs.DI, 0) << "slot 0, after a routine that changed DI";
    EXPECT_EQ(second.arg(0, 0), 4) << "DI pushed above the return address";
    EXPECT_EQ(r.regs.DI, 0x8765);
}

// The walk jumps back after each of the eleven slots but the first, whose
// step leaves DI negative: ten back edges, with routines to run or without.
TYPED_TEST(SysExitReadings, TheWalkJumpsBackTenTimes) {
    using P = TypeParam;
    for (bool registered : {false, true}) {
        GameMachine<P> m;
        m.fake(P::Rid::timer_restore);
        if (registered) {
            ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {m.far_to(P::Rid::timer_restore)}).returned);
        }
        PollTrail trail(m.traces);
        CallResult r = m.call(P::Rid::sys_run_exit_handlers);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(trail.polls.size(), 10u) << registered;
    }
}

// Each pass tests the slot's segment word in memory (CMP word [DI+2],0) and
// only a used slot's CALL FAR [DI] takes its two words, offset then
// segment: a free slot's offset is never read, even where it is not 0.
TYPED_TEST(SysExitReadings, EachPassTestsTheSegmentWordAndOnlyTheCallReadsTheRoutine) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::timer_restore);
    ASSERT_TRUE(m.call(P::Rid::sys_add_exit_handler, {m.far_to(P::Rid::timer_restore)}).returned);
    m.set_ds_word(uint16_t(P::ds::exit_handlers + 4), 0x1234);  // slot 1: an offset, no segment
    const uint32_t table = RoutineMachine::lin(P::dgroup, P::ds::exit_handlers);
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(P::Rid::sys_run_exit_handlers).returned);
        seen = log.within(table, table + 44);
    }
    std::vector<ReadSeen> want;
    for (uint32_t slot = 10; slot >= 1; slot--) want.push_back({table + 4 * slot + 2, 2});
    want.push_back({table + 2, 2});
    want.push_back({table, 2});
    want.push_back({table + 2, 2});
    EXPECT_EQ(seen, want);
}

}  // namespace JABWELL_TEST_ID
