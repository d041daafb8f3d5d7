// The small modules' loops end, and the routine leaves through what its
// frame needs: the result loaded, SI popped where it was saved, MOV SP,BP,
// POP BP, RETF.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModWaysOut, Vga, Tandy);
JABWELL_PROGRAMS(ModColourMapWayOut, Vga, Ega, Tandy);

constexpr uint16_t SEG = 0x6000;  // the test's own place

TYPED_TEST(ModWaysOut, EachRoutineChargesItsWayOut) {
    using P = TypeParam;
    {   // The run measure: MOV AX,[BP-2], MOV SP,BP, POP BP, RETF.
        GameMachine<P> m;
        m.poke(SEG, 0x0010, {7, 7, 7, 1});
        EntryCharge charge;
        CallResult r = m.call(P::Rid::mod_run_length, {uint16_t(0x0010), SEG});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 3);
        EXPECT_EQ(charge.charges().back(), 4u);
    }
    // The two sizes of an archive with no entries: the result into AX and
    // the frame's end.
    for (auto rid : {P::Rid::mod_largest_bitmap_paragraphs, P::Rid::mod_expanded_paragraphs}) {
        GameMachine<P> m;
        m.poke(SEG, 0x0000, {'A', 'R', 'C', 0, 0, 0});
        EntryCharge charge;
        ASSERT_TRUE(m.call(rid, {uint16_t(0), SEG}).returned) << P::addr[size_t(rid)].name;
        EXPECT_EQ(charge.charges().back(), 4u) << P::addr[size_t(rid)].name;
    }
}

TYPED_TEST(ModColourMapWayOut, TheMapCopyChargesItsWayOut) {
    using P = TypeParam;
    GameMachine<P> m;
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::mod_copy_block16, {uint16_t(0x0010), SEG}).returned);
    EXPECT_EQ(charge.charges().back(), 4u) << "POP SI, MOV SP,BP, POP BP, RETF";
}

}  // namespace JABWELL_TEST_ID
