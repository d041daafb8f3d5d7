// The preview figure's scales and parameter words.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

// Two calls run in a new machine for each case, and the data words they leave are compared with
// tables worked out by hand. The first scales ten lengths for one side from a fixed-point factor;
// the second picks three words out of a table by index.
JABWELL_PROGRAMS(ScenePreview, Vga);

// The order matches BASE and Case::dims, index for index, so an entry moved here must move in
// SIDE1 and in both of those too.
template <class P>
constexpr uint16_t SIDE0[10] = {P::ds::source_object_player, P::ds::source_toe_player,  P::ds::source_thigh_player,
                                P::ds::source_base_player,   P::ds::source_knee_player, P::ds::source_ankle_player,
                                P::ds::source_c6f4_player,   P::ds::source_b06e_player, P::ds::source_arm_player,
                                P::ds::source_hand_player};
template <class P>
constexpr uint16_t SIDE1[10] = {P::ds::source_object_opponent, P::ds::source_toe_opponent,  P::ds::source_thigh_opponent,
                                P::ds::source_base_opponent,   P::ds::source_knee_opponent, P::ds::source_ankle_opponent,
                                P::ds::source_c6f4_opponent,   P::ds::source_b06e_opponent, P::ds::source_arm_opponent,
                                P::ds::source_hand_opponent};
constexpr int16_t BASE[10] = {80, 50, 30, 50, 35, 20, 45, 60, 50, 30};

TYPED_TEST(ScenePreview, ScalesAndTheDimensionsOfOneSide) {
    using P = TypeParam;
    struct Case {
        uint16_t side, f2;
        int16_t dims[10];
    };
    // The factor f2 is signed with 14 fraction bits: 4000h is 1, C000h is -1, 6000h is 1.5.
    const Case cases[] = {
        {0, 0x4000, {80, 50, 30, 50, 35, 20, 45, 60, 50, 30}},
        {1, 0x2000, {40, 25, 15, 25, 18, 10, 23, 30, 25, 15}},  // halves round up
        {0, 0xC000, {-80, -50, -30, -50, -35, -20, -45, -60, -50, -30}},
        {5, 0x6000, {120, 75, 45, 75, 53, 30, 68, 90, 75, 45}},  // any non-zero side is the second
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        ASSERT_TRUE(m.call(P::Rid::scene_set_scale, {c.side, 0x1111, c.f2, 0x3333}).returned);
        // The profile is indexed by the side as passed, so side 5 lands 510 bytes in, although its
        // lengths go to the second side's words.
        const uint16_t profile = uint16_t(P::ds::profiles + 102 * c.side);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x16)), 0x1111);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x18)), c.f2);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x1A)), 0x3333);
        const uint16_t* mine = c.side ? SIDE1<P> : SIDE0<P>;
        const uint16_t* other = c.side ? SIDE0<P> : SIDE1<P>;
        for (int i = 0; i < 10; i++) {
            EXPECT_EQ(int16_t(m.ds_word(mine[i])), c.dims[i]) << c.side << " " << i;
            // Checks the expected table itself: 35 at 2000h is (286720 + 8192) >> 14 = 18.
            EXPECT_EQ(int16_t((BASE[i] * int32_t(int16_t(c.f2)) + 0x2000) >> 14), c.dims[i]);
            EXPECT_EQ(m.ds_word(other[i]), 0);
        }
    }
}

TYPED_TEST(ScenePreview, ParameterWordsFromTheTable) {
    using P = TypeParam;
    struct Case {
        uint16_t side, a, b;
        int ia, ib, ic;
    };
    // The third index fits (a + 1) mod 8, stepped once more when that equals b: a = 2, b = 3 gives
    // 3, then 4. The first two indices are not wrapped, so 9 stays 9.
    const Case cases[] = {
        {0, 7, 3, 7, 3, 0},
        {1, 2, 3, 2, 3, 4},
        {0, 5, 5, 5, 5, 6},
        {1, 0x1706, 0xFF07, 6, 7, 0},  // low bytes only: c = 7 = b, so 0
        {0, 9, 1, 9, 1, 2},            // past the table: the words that follow it
    };
    for (const Case& c : cases) {
        GameMachine<P> m;
        // Twelve words, each telling its own index, so that index 9 also reads a known value.
        for (int k = 0; k < 12; k++) m.set_ds_word(uint16_t(P::ds::figure_param_table + 2 * k), uint16_t(0x100 + k));
        ASSERT_TRUE(m.call(P::Rid::scene_set_object_params, {c.side, c.a, c.b}).returned);
        using d = typename P::ds;
        const uint16_t first = c.side ? d::trunk_colour_opponent : d::trunk_colour_player,
                       second = c.side ? d::colour_p_opponent : d::colour_p_player,
                       third = c.side ? d::object_param_opponent : d::object_param_player;
        EXPECT_EQ(m.ds_word(first), 0x100 + c.ia);
        EXPECT_EQ(m.ds_word(second), 0x100 + c.ib);
        EXPECT_EQ(m.ds_word(third), 0x100 + c.ic);
        // The three words above are all the routine may write.
        EXPECT_EQ(m.writes().size(), 3u);
    }
}

}  // namespace
