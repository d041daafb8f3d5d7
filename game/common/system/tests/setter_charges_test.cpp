// The store-only setters charge their frame with their body: PUSH BP, MOV
// BP,SP, the loads and stores the body takes, POP BP, RETF.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SetterCharges, Vga, Ega, Cga, Tandy);
JABWELL_PROGRAMS(SeedCharges, Ega, Cga, Tandy);

using Charges = std::vector<uint64_t>;

TYPED_TEST(SetterCharges, EachSetterChargesItsFrameAndBody) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::sys_mono_set_attribute, {0x1270}).returned);
        EXPECT_EQ(charge.charges(), Charges{6}) << "the word loaded, its low byte stored";
    }
    {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::input_set_poll_hook, {0x1039, 0x2AFC}).returned);
        EXPECT_EQ(charge.charges(), Charges{8}) << "each word loaded and stored";
        EXPECT_EQ(m.ds_word(P::ds::poll_hook), 0x1039);
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::poll_hook + 2)), 0x2AFC);
    }
    {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::timer_set_deadline, {500, 0}).returned);
        const Charges c = charge.charges();
        ASSERT_GE(c.size(), 2u);
        EXPECT_EQ(c.front(), 3u) << "PUSH BP, MOV BP,SP, the call";
        EXPECT_EQ(c.back(), 6u) << "ADD, ADC, two stores, POP BP, RETF";
    }
    // The thirty bytes from each stick's entry to the next: the OR of its
    // bit, four word stores of immediates, RETF.
    for (auto rid : {P::Rid::input_joystick_enable_a, P::Rid::input_joystick_enable_b}) {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(rid).returned);
        EXPECT_EQ(charge.charges(), Charges{6}) << P::addr[size_t(rid)].name;
    }
}

// The one-byte look-ups: PUSH BP, MOV BP,SP, the index into BX (its low
// four bits kept for the direction codes), the byte into AL, AH = 0, POP
// BP, RETF.
TYPED_TEST(SetterCharges, EachByteLookUpChargesItsFrameAndBody) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        EntryCharge charge;
        CallResult r = m.call(P::Rid::input_key_down, {0x1C});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.charges(), Charges{7});
        EXPECT_EQ(r.regs.BX, 0x1C);
    }
    {
        GameMachine<P> m;
        EntryCharge charge;
        CallResult r = m.call(P::Rid::input_nibble_lookup, {0x35});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.charges(), Charges{8});
        EXPECT_EQ(r.regs.BX, 0x05);
    }
}

// The callback removal leaves through POP BP, RETF, whether it found the
// routine or not.
TYPED_TEST(SetterCharges, TheCallbackRemovalChargesItsWayOut) {
    using P = TypeParam;
    for (bool held : {false, true}) {
        GameMachine<P> m;
        if (held) m.set_ds_word(P::ds::timer_callbacks, 0x1234), m.set_ds_word(uint16_t(P::ds::timer_callbacks + 2), 0x5678);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::timer_remove_callback, {0x1234, 0x5678}).returned);
        EXPECT_EQ(charge.charges().back(), 2u) << held;
        EXPECT_EQ(m.ds_word(uint16_t(P::ds::timer_callbacks + 2)), 0) << held;
    }
}

TYPED_TEST(SeedCharges, TheSeedSetterChargesItsFrameAndBody) {
    using P = TypeParam;
    GameMachine<P> m;
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::rtl_srand, {0xBEEF}).returned);
    EXPECT_EQ(charge.charges(), Charges{7}) << "the seed loaded, both words stored";
    EXPECT_EQ(m.ds_word(P::ds::rand_seed), 0xBEEF);
}

}  // namespace JABWELL_TEST_ID
