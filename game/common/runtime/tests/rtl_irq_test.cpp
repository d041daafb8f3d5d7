// The run-time library's interrupt flag switches: each is its flag
// instruction and a far return, the two bytes between its entry and the
// next routine's.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RtlIrq, Vga, Ega, Cga, Tandy);

TYPED_TEST(RtlIrq, EachSwitchSetsItsFlagInTwoInstructions) {
    using P = TypeParam;
    struct Case {
        typename P::Rid id;
        uint8_t before, after;
    };
    const Case cases[] = {
        {P::Rid::rtl_disable_interrupts, 1, 0},
        {P::Rid::rtl_disable_interrupts, 0, 0},
        {P::Rid::rtl_enable_interrupts, 0, 1},
        {P::Rid::rtl_enable_interrupts, 1, 1},
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        cpu_regs.IF = c.before;
        const uint64_t start = cpu_cycles;
        CallResult r = m.call(c.id);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.IF, c.after);
        EXPECT_EQ(cpu_cycles - start, 2u) << "the flag instruction and RETF";
        EXPECT_EQ(r.regs.SP, GameMachine<P>::STACK_TOP) << "no arguments to remove";
    }
}

}  // namespace JABWELL_TEST_ID
