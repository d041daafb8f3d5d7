// A shape table's entry: the count is read through the whole far pointer,
// the entry's offset and the data from the pointer's segment alone.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfShapeReadings, Vga, Ega, Tandy, Cga);

TYPED_TEST(SurfShapeReadings, AnEntryIsAddressedFromTheTablesSegment) {
    using P = TypeParam;
    GameMachine<P> m;
    // A table of two entries at 5000:0000, passed as 4FF0:0100: the count
    // at 5000:0004 either way.
    m.poke_word(0x5000, 4, 2);
    m.poke_word(0x4FF0, 6 + 8, 0x0100);  // entry 0's offset, read from 4FF0:0000 on
    m.poke_word(0x4FF0, 6 + 8 + 2, 0);
    m.poke_word(0x4FF0, 6 + 8 + 4, 0x2345);  // entry 1's
    m.poke_word(0x4FF0, 6 + 8 + 6, 0x0001);
    m.poke_word(0x5000, 6 + 8, 0x7777);      // what the whole pointer would find
    m.poke_word(0x5000, 6 + 8 + 4, 0x7777);
    const uint32_t base = 0x4FF00 + 6 + 8 * 2;
    for (uint16_t i : {uint16_t(0), uint16_t(1)}) {
        CallResult r = m.call(P::Rid::surf_shape_table_entry, {Far{0x0100, 0x4FF0}, i});
        ASSERT_TRUE(r.returned);
        EXPECT_LT(r.regs.AX, 16);
        EXPECT_EQ(r.regs.BX, r.regs.AX);
        EXPECT_EQ(r.regs.CX, 0xFF00) << "the segment x 16, in 16 bits";
        EXPECT_EQ(r.regs.ES, 0x4FF0);
        EXPECT_EQ(uint32_t(r.regs.DX) * 16 + r.regs.AX, base + (i ? 0x12345u : 0x100u)) << i;
    }
}

}  // namespace JABWELL_TEST_ID
