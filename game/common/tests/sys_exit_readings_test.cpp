// Running the exit routines keeps DI for its caller; SI is left as the
// routines leave it.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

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

}  // namespace JABWELL_TEST_ID
