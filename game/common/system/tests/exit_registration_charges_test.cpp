// The installers that register an exit handler charge the frame and pushes
// before their call and, after it, the removal of its two words with the
// pops and the far return their texts give.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ExitRegistrationCharges, Vga, Ega, Cga, Tandy);

TYPED_TEST(ExitRegistrationCharges, EachInstallerChargesItsRegistration) {
    using P = TypeParam;
    {   // The keyboard: ADD SP,4, POP DI, RETF after the call.
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::input_install_keyboard).returned);
        EXPECT_EQ(charge.charges().back(), 3u);
    }
    {   // The divide guard, which has no frame: ADD SP,4, RETF.
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        m.on_int(0x21, [] { cpu_regs.ES = 0x1234, cpu_regs.BX = 0x5678; });
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::sys_install_divide_handler).returned);
        EXPECT_EQ(charge.charges().back(), 2u);
    }
    {   // The critical-error guard: PUSH BP, MOV BP,SP, PUSH DS, PUSH CS, the
        // offset, the call.
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        m.on_int(0x21, [] {});
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::sys_install_critical_handler, {0x0010, 0x3000}).returned);
        EXPECT_EQ(charge.charges().front(), 6u);
    }
}

}  // namespace JABWELL_TEST_ID
