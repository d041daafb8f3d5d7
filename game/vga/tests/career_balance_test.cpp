// Attribute balance through the order table, on a side profile and on the
// career amounts, and the three fight factors in the profile and the live
// fight block.
#include <gtest/gtest.h>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;

TEST(CareerBalance, MovesTwoAttributesThenTheLastOne) {
    struct Case {
        uint8_t level, f, a, b;
        uint8_t want_f, want_a, want_b;
    };
    const Case cases[] = {
        {60, 60, 60, 60, 60, 60, 60},     {60, 90, 60, 60, 90, 45, 45},  {60, 91, 60, 60, 91, 44, 45},
        {60, 180, 60, 60, 180, 0, 0},     {60, 200, 0, 0, 180, 0, 0},    {200, 0, 255, 255, 90, 255, 255},
        {0, 255, 255, 255, 0, 0, 0},  // d = -765: A and B reach 0, F adds the low byte of -255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.f));
        M m;
        // Entry 1 of the order table: F is the second attribute (+30), A the
        // third (+31), B the first (+32).
        m.poke(Vga::dgroup, 0x0E8F, {1, 2, 0});
        const uint16_t side1 = 0xA38C;
        m.poke(Vga::dgroup, side1 + 30, {c.f, c.a, c.b, c.level});
        ASSERT_TRUE(m.call(Rid::career_balance_attributes, {1, 1, 0}).returned);
        EXPECT_EQ(m.byte(Vga::dgroup, side1 + 30), c.want_f);
        EXPECT_EQ(m.byte(Vga::dgroup, side1 + 31), c.want_a);
        EXPECT_EQ(m.byte(Vga::dgroup, side1 + 32), c.want_b);
        EXPECT_EQ(m.byte(Vga::dgroup, side1 + 33), c.level);
    }
}

TEST(CareerBalance, WorksOnTheCareerAmountsWhenAsked) {
    M m;
    m.poke(Vga::dgroup, 0x0E8C, {0, 1, 2});
    m.poke(Vga::dgroup, 0x8750, {90, 60, 60, 60});
    m.poke(Vga::dgroup, 0xA304 + 30, {7, 7, 7, 7});
    ASSERT_TRUE(m.call(Rid::career_balance_attributes, {0, 0, 1}).returned);
    EXPECT_EQ(m.byte(Vga::dgroup, 0x8750), 90);
    EXPECT_EQ(m.byte(Vga::dgroup, 0x8751), 45);
    EXPECT_EQ(m.byte(Vga::dgroup, 0x8752), 45);
    EXPECT_EQ(m.byte(Vga::dgroup, 0xA304 + 30), 7) << "the profile is not touched";
}

TEST(CareerBalance, FactorsGoToTheProfileAndTheLiveBlock) {
    struct Case {
        uint8_t first, second, third;
        uint16_t f1, f2, f3;
    };
    const Case cases[] = {{0, 0, 0, 21300, 11468, 11468}, {60, 60, 60, 19020, 13748, 13748},
                          {255, 255, 255, 11610, 21158, 21158}, {10, 20, 30, 20920, 12228, 12608}};
    for (const Case& c : cases) {
        M m;
        m.poke(Vga::dgroup, 0xA304 + 30, {c.second, c.third, c.first});
        m.set_ds_word(0xA338, 0x1234);
        m.set_ds_word(0x5E1E, 0x5678);
        ASSERT_TRUE(m.call(Rid::career_set_fight_factors).returned);
        EXPECT_EQ(m.ds_word(0xA334), c.f1);
        EXPECT_EQ(m.ds_word(0xA336), c.f2);
        EXPECT_EQ(m.ds_word(0xA33A), c.f3);
        EXPECT_EQ(m.ds_word(0x5E1A), c.f1);
        EXPECT_EQ(m.ds_word(0x5E1C), c.f2);
        EXPECT_EQ(m.ds_word(0x5E20), c.f3);
        EXPECT_EQ(m.ds_word(0xA338), 0x1234) << "block +12h lies between them";
        EXPECT_EQ(m.ds_word(0x5E1E), 0x5678);
    }
}

}  // namespace
