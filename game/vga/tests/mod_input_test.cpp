// Joystick selection and Num Lock.
#include <gtest/gtest.h>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;

// Each entry masks the byte at 6F2Eh with its own bit, 1 or 2, and leaves ZF telling whether
// anything remains: FEh keeps nothing for the first, FFh keeps 2 for the second.
TEST(ModInput, JoystickEntriesKeepOneBit) {
    struct Case {
        uint8_t before;
        Rid entry;
        uint8_t after;
        bool zero;
    };
    const Case cases[] = {{3, Rid::mod_joystick_keep_first, 1, false}, {3, Rid::mod_joystick_keep_second, 2, false},
                          {0, Rid::mod_joystick_keep_first, 0, true},  {0, Rid::mod_joystick_keep_second, 0, true},
                          {0xFE, Rid::mod_joystick_keep_first, 0, true}, {0xFF, Rid::mod_joystick_keep_second, 2, false}};
    for (const Case& c : cases) {
        M m;
        m.poke(0x3173, 0x6F2E, {c.before});
        ASSERT_TRUE(m.call(c.entry).returned);
        EXPECT_EQ(m.byte(0x3173, 0x6F2E), c.after) << int(c.before);
        EXPECT_EQ(cpu_regs.ZF != 0, c.zero) << int(c.before);
    }
    M m;
    m.poke(0x3173, 0x6F2E, {3});
    // The masks share no bit: 3 becomes 1, then 1 & 2 gives 0.
    ASSERT_TRUE(m.call(Rid::mod_joystick_keep_first).returned);
    ASSERT_TRUE(m.call(Rid::mod_joystick_keep_second).returned);
    EXPECT_EQ(m.byte(0x3173, 0x6F2E), 0) << "both in turn";
}

// Bit 20h of the BIOS keyboard flags at 0040:0017 is Num Lock; the other seven must survive, as
// when 73h becomes 53h.
TEST(ModInput, NumLockOffClearsOnlyItsBitAndPollsTheBiosOnce) {
    for (uint8_t flags : {0x00, 0x20, 0xFF, 0xDF, 0x73}) {
        M m;
        m.poke(0x0040, 0x0017, {flags});
        Fake& waiting = m.fake(Rid::input_bios_key_waiting);
        // A recognisable AX shows that the entry returns with the register as the key check left
        // it.
        waiting.action = [] { cpu_regs.AX = 0x1C0D; };
        ASSERT_TRUE(m.call(Rid::mod_numlock_off).returned);
        EXPECT_EQ(m.byte(0x0040, 0x0017), flags & 0xDF) << int(flags);
        EXPECT_EQ(waiting.count(), 1u);
        EXPECT_EQ(cpu_regs.AX, 0x1C0D);
    }
}

}  // namespace
