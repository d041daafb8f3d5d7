// Joystick selection and Num Lock.
#include <gtest/gtest.h>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

// Runs the joystick and Num Lock routines of each listed program and checks what they leave
// behind: the joystick byte and zero flag, or the BIOS flag byte and the registers around a faked
// key poll.
JABWELL_PROGRAMS(ModInput, Vga, Ega, Cga, Tandy);

TYPED_TEST(ModInput, JoystickEntriesKeepOneBit) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    struct Case {
        uint8_t before;
        typename P::Rid entry;
        uint8_t after;
        bool zero;
    };
    // The upper bits go too: 0xFE & 1 is 0 and 0xFF & 2 is 2, with ZF following the byte stored.
    const Case cases[] = {{3, Rid::mod_joystick_keep_first, 1, false}, {3, Rid::mod_joystick_keep_second, 2, false},
                          {0, Rid::mod_joystick_keep_first, 0, true},  {0, Rid::mod_joystick_keep_second, 0, true},
                          {0xFE, Rid::mod_joystick_keep_first, 0, true}, {0xFF, Rid::mod_joystick_keep_second, 2, false}};
    for (const Case& c : cases) {
        M m;
        m.poke(P::dgroup, P::ds::joy_enabled, {c.before});
        ASSERT_TRUE(m.call(c.entry).returned);
        EXPECT_EQ(m.byte(P::dgroup, P::ds::joy_enabled), c.after) << int(c.before);
        EXPECT_EQ(cpu_regs.ZF != 0, c.zero) << int(c.before);
    }
    // One machine takes both calls, so the second works on the first's result: 3 & 1 = 1, then 1 &
    // 2 = 0.
    M m;
    m.poke(P::dgroup, P::ds::joy_enabled, {3});
    ASSERT_TRUE(m.call(Rid::mod_joystick_keep_first).returned);
    ASSERT_TRUE(m.call(Rid::mod_joystick_keep_second).returned);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::joy_enabled), 0) << "both in turn";
}

TYPED_TEST(ModInput, NumLockOffClearsOnlyItsBitAndPollsTheBiosOnce) {
    using P = TypeParam;
    using M = GameMachine<P>;
    using Rid = typename P::Rid;
    // Bit 0x20 starts both set and clear: 0x73 becomes 0x53, while 0xDF stays as it is.
    for (uint8_t flags : {0x00, 0x20, 0xFF, 0xDF, 0x73}) {
        M m;
        m.poke(0x0040, 0x0017, {flags});
        Fake& waiting = m.fake(Rid::input_bios_key_waiting);
        // This answer differs from the 0x0040 passed in, so the last check proves the poll's AX
        // reaches the caller.
        waiting.action = [] { cpu_regs.AX = 0x1C0D; };
        ASSERT_TRUE(m.call(Rid::mod_numlock_off).returned);
        EXPECT_EQ(m.byte(0x0040, 0x0017), flags & 0xDF) << int(flags);
        ASSERT_EQ(waiting.count(), 1u);
        EXPECT_EQ(waiting.calls[0].regs.AX, 0x0040) << "AX carried the segment into ES";
        EXPECT_EQ(waiting.calls[0].regs.ES, 0x0040);
        EXPECT_EQ(cpu_regs.AX, 0x1C0D);
    }
}

}  // namespace
