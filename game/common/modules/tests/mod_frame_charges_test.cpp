// The small modules charge the frames their routines build with the rest of
// their instructions: the sort's and the ellipse's saved registers and
// locals, the fill's three calls' pushes, the rotated quad's and the
// matrices' epilogues and first calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(ModFrameCharges, Vga, Ega, Cga, Tandy);

using Charges = std::vector<uint64_t>;
constexpr uint16_t HERE = 0x2000, THERE = 0x3000;  // the test's own places

TYPED_TEST(ModFrameCharges, TheSortChargesItsFrameAndItsEpilogue) {
    using P = TypeParam;
    GameMachine<P> m;
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::mod_shell_sort, {uint16_t(0), HERE, THERE}).returned);
    // PUSH BP, MOV BP,SP, SUB SP,8, PUSH DI, PUSH SI and the first gap (MOV,
    // CWD, SUB, SAR, MOV); the gap's test, POP SI, POP DI, MOV SP,BP, POP
    // BP, RETF.
    EXPECT_EQ(charge.charges(), (Charges{5 + 5, 2 + 5}));
}

TYPED_TEST(ModFrameCharges, TheEllipseChargesItsCallsAndEpilogues) {
    using P = TypeParam;
    {
        GameMachine<P> m;
        m.fake(P::Rid::mod_ellipse_points);
        m.fake(P::Rid::poly_fill);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::mod_fill_ellipse, {HERE, uint16_t(5)}).returned);
        EXPECT_EQ(charge.charges(), (Charges{7, 7, 3})) << "frame and the first call; ADD SP,4 and the second; the end";
    }
    {
        GameMachine<P> m;
        m.fake(P::Rid::geo_fixmul);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::mod_ellipse_points, {HERE, THERE}).returned);
        const Charges c = charge.charges();
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c.back(), 5u) << "POP SI, POP DI, MOV SP,BP, POP BP, RETF";
    }
    {
        GameMachine<P> m;
        m.fake(P::Rid::poly_fill_args);
        EntryCharge charge;
        ASSERT_TRUE(m.call(P::Rid::mod_draw_rotated_quad, {uint16_t(10), uint16_t(20), uint16_t(50), uint16_t(60),
                                                            uint16_t(3), uint16_t(8)})
                        .returned);
        const Charges c = charge.charges();
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c.back(), 3u) << "MOV SP,BP, POP BP, RETF";
    }
}

// The rotated quad's stretches between its calls, its own blocks in order:
// the frame, dx, dy with its quarter and the two pushes with the CALL (14);
// the angle's removal and store with its push and the CALL (4); the
// cosine's removal and NEG (2) and the product's two pushes and CALL (3);
// its removal, px's store, the angle's push and the CALL (4); the sine's
// removal (1) and the product's pushes and CALL (3); the fill's 43: the
// product's removal, t's 13/16 (7), the four halves (7), the colour and the
// count (3), the eight corner words (24) and the CALL; the way out (3).
TYPED_TEST(ModFrameCharges, TheRotatedQuadChargesEachStretchItsSteps) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::poly_fill_args);
    EntryCharge charge;
    ASSERT_TRUE(m.call(P::Rid::mod_draw_rotated_quad,
                       {uint16_t(10), uint16_t(20), uint16_t(50), uint16_t(60), uint16_t(3), uint16_t(8)})
                    .returned);
    const std::vector<uint16_t> at = charge.offsets();
    const Charges cost = charge.charges();
    Charges own;
    for (size_t i = 0; i < at.size(); i++)
        if (at[i] == P::addr[size_t(P::Rid::mod_draw_rotated_quad)].off) own.push_back(cost[i]);
    EXPECT_EQ(own, (Charges{14, 4, 2, 3, 4, 1, 3, 43, 3}));
}

TYPED_TEST(ModFrameCharges, EachMatrixChargesItsFrameWithItsFirstCalls) {
    using P = TypeParam;
    for (auto rid : {P::Rid::mod_rot_matrix_x, P::Rid::mod_rot_matrix_y, P::Rid::mod_rot_matrix_z}) {
        GameMachine<P> m;
        m.fake(P::Rid::geo_cos).action = [] { cpu_regs.AX = 0x3000; };
        m.fake(P::Rid::geo_sin).action = [] { cpu_regs.AX = 0x1000; };
        EntryCharge charge;
        ASSERT_TRUE(m.call(rid, {HERE, uint16_t(100)}).returned);
        const Charges c = charge.charges();
        ASSERT_EQ(c.size(), 3u) << P::addr[size_t(rid)].name;
        EXPECT_EQ(c[0], 5u) << "PUSH BP, MOV BP,SP, SUB SP,4, the angle's PUSH, the call";
        EXPECT_EQ(c[1], 4u) << "the argument removed, the store, the PUSH, the call";
    }
}

}  // namespace JABWELL_TEST_ID
