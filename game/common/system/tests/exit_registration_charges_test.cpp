// The installers that register an exit handler charge the frame and pushes
// before their call (the handler's far address: PUSH CS, its offset by MOV
// and PUSH; then PUSH CS and the near call of the segment's own register)
// and, after it, the removal of its two words with the pops and the far
// return their texts give; the vector work between charges each load, store
// and segment move it needs.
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
    {   // The keyboard: the five before the call; ADD SP,4, POP DI, RETF after.
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::input_install_keyboard).returned);
        const std::vector<uint64_t> c = charge.charges();
        ASSERT_GE(c.size(), 2u);
        EXPECT_EQ(c[c.size() - 2], 90u + 5) << "the key table's REP STOSB, each byte, comes with it";
        EXPECT_EQ(c.back(), 3u);
    }
    {   // The divide guard, which has no frame: DS put back and the five
        // before the call; ADD SP,4, RETF after.
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        m.on_int(0x21, [] { cpu_regs.ES = 0x1234, cpu_regs.BX = 0x5678; });
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::sys_install_divide_handler).returned);
        const std::vector<uint64_t> c = charge.charges();
        ASSERT_GE(c.size(), 2u);
        ASSERT_GE(c.size(), 3u);
        EXPECT_EQ(c[c.size() - 3], 5u) << "PUSH CS, POP DS, MOV DX, MOV AX, INT 21h";
        EXPECT_EQ(c[c.size() - 2], 7u) << "PUSH SS, POP DS and the five";
        EXPECT_EQ(c.back(), 2u);
    }
    {   // The critical-error guard: PUSH BP, MOV BP,SP, PUSH DS, then the
        // five.
        GameMachine<P> m;
        m.fake(P::Rid::sys_add_exit_handler);
        m.on_int(0x21, [] {});
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::sys_install_critical_handler, {0x0010, 0x3000}).returned);
        const std::vector<uint64_t> c = charge.charges();
        ASSERT_EQ(c.size(), 3u);
        EXPECT_EQ(c[0], 8u);
        // ADD SP,4; the handler's two words (4); ES = 0 (2), MOV BX; the
        // vector's two words (4); DS = CS (2); MOV DX, MOV AX, INT 21h.
        EXPECT_EQ(c[1], 17u);
        EXPECT_EQ(c[2], 3u) << "POP DS, POP BP, RETF";
    }
}

}  // namespace JABWELL_TEST_ID
