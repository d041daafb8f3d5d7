// The small routines the CGA, EGA and Tandy dispatchers hold charge every
// instruction their frame and body take, up to the return offsets the
// tables give and on each way out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(HeldCharges, Ega, Cga, Tandy);
JABWELL_PROGRAMS(HeldScaleCharges, Vga, Ega, Cga, Tandy);

using Charges = std::vector<uint64_t>;

TYPED_TEST(HeldCharges, SettersAndTheHandOnChargeTheirFrameAndBody) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        m.set_ds_word(P::ds::text_state_seg, 0x5000);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::gfx_set_text_cursor, {10, 20}).returned);
        EXPECT_EQ(charge.charges(), Charges{9}) << "the cursor setter";
    }
    for (uint16_t p : {uint16_t(0), uint16_t(0x0102)}) {
        GameMachine<P> m;
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::rtl_free, {p}).returned);
        EXPECT_EQ(charge.charges(), p ? (Charges{5, 1, 2}) : (Charges{5, 2})) << "free of " << p;
    }
    {
        GameMachine<P> m;
        m.fake(P::Rid::ctl_set_computer);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::fight_set_computer_far, {1, 2}).returned);
        EXPECT_EQ(charge.charges(), (Charges{5, 3})) << "the hand-on to ctl_set_computer";
    }
}

TYPED_TEST(HeldScaleCharges, TheWordScalerChargesSixUpToItsCallAndFiveAfter) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t WORD = 0x3E10;  // a free place for the scaled word
    m.set_ds_word(WORD, 0x1000);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::fight_scale_word, {WORD, 0x2000}).returned);
    const Charges c = charge.charges();
    ASSERT_GE(c.size(), 2u);
    EXPECT_EQ(c.front(), 6u) << "PUSH BP, MOV BP,SP, two pushes, BX = p, the far call";
    EXPECT_EQ(c.back(), 5u) << "ADD SP,4, BX = p, the store, POP BP, RETF";
}

}  // namespace JABWELL_TEST_ID
