// Attribute balance through the order table, on a side profile and on the
// career amounts, and the three fight factors in the profile and the live
// fight block.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(CareerBalance, Vga, Ega, Cga, Tandy);

TYPED_TEST(CareerBalance, MovesTwoAttributesThenTheLastOne) {
    using P = TypeParam;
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
        GameMachine<P> m;
        // Entry 1 of the order table: F is the second attribute (+30), A the
        // third (+31), B the first (+32).
        m.poke(P::dgroup, P::ds::balance_order + 3, {1, 2, 0});
        const uint16_t side1 = P::ds::side_profile + 136;
        m.poke(P::dgroup, side1 + 30, {c.f, c.a, c.b, c.level});
        ASSERT_TRUE(m.call(P::Rid::career_balance_attributes, {1, 1, 0}).returned);
        EXPECT_EQ(m.byte(P::dgroup, side1 + 30), c.want_f);
        EXPECT_EQ(m.byte(P::dgroup, side1 + 31), c.want_a);
        EXPECT_EQ(m.byte(P::dgroup, side1 + 32), c.want_b);
        EXPECT_EQ(m.byte(P::dgroup, side1 + 33), c.level);
    }
}

// The entry's three bytes point into the work copy: one byte named twice
// moves twice a pass, and F takes the rest on the byte as A left it.
TYPED_TEST(CareerBalance, AnEntryNamingOneByteTwiceWorksOnThatByte) {
    using P = TypeParam;
    struct Case {
        uint8_t entry[3];
        uint8_t w[4];  // +32, +30, +31, +33
        uint8_t want[3];
    };
    const Case cases[] = {
        // A and B both the third attribute: d = 180 - 60 - 100 = 20, two steps a pass.
        {{1, 2, 2}, {0, 60, 50, 60}, {0, 60, 70}},
        // F and A both the second attribute: it climbs to 255, then F adds the
        // remaining 5 to that same byte.
        {{1, 1, 2}, {9, 250, 255, 255}, {9, 4, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.entry[1] * 16 + c.entry[2]));
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::balance_order + 3, {c.entry[0], c.entry[1], c.entry[2]});
        const uint16_t side0 = P::ds::side_profile;
        m.poke(P::dgroup, side0 + 30, {c.w[1], c.w[2], c.w[0], c.w[3]});
        ASSERT_TRUE(m.call(P::Rid::career_balance_attributes, {0, 1, 0}).returned);
        EXPECT_EQ(m.byte(P::dgroup, side0 + 32), c.want[0]);
        EXPECT_EQ(m.byte(P::dgroup, side0 + 30), c.want[1]);
        EXPECT_EQ(m.byte(P::dgroup, side0 + 31), c.want[2]);
    }
}

TYPED_TEST(CareerBalance, WorksOnTheCareerAmountsWhenAsked) {
    using P = TypeParam;
    GameMachine<P> m;
    m.poke(P::dgroup, P::ds::balance_order, {0, 1, 2});
    m.poke(P::dgroup, P::ds::attribute_amounts, {90, 60, 60, 60});
    m.poke(P::dgroup, P::ds::side_profile + 30, {7, 7, 7, 7});
    ASSERT_TRUE(m.call(P::Rid::career_balance_attributes, {0, 0, 1}).returned);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::attribute_amounts), 90);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::attribute_amounts + 1), 45);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::attribute_amounts + 2), 45);
    EXPECT_EQ(m.byte(P::dgroup, P::ds::side_profile + 30), 7) << "the profile is not touched";
}

// The charge by path over the routine's 366 bytes: the frame, the copies
// in and out of either source, the pointers and the difference, and each
// pass's tests and moves (a byte at its bound charges its tests only).
TYPED_TEST(CareerBalance, EachPathAndPassIsChargedWhole) {
    using P = TypeParam;
    struct Case {
        uint16_t source;
        uint8_t f, a, b, level;
        uint64_t charged;
    };
    const Case cases[] = {
        {0, 60, 60, 60, 60, 64},             // no pass
        {1, 60, 60, 60, 60, 55},             // no pass, on the career amounts
        {0, 90, 60, 60, 60, 64 + 15 * 23},   // 15 passes, each moving A and B
        {0, 200, 0, 0, 60, 64 + 1 + 6 + 6 + 2 + 3},  // A and B at 0: F takes the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " f " << int(c.f));
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::balance_order + 3, {1, 2, 0});
        const uint16_t at = c.source == 0 ? uint16_t(P::ds::side_profile + 30) : uint16_t(P::ds::attribute_amounts);
        if (c.source == 0)
            m.poke(P::dgroup, at, {c.f, c.a, c.b, c.level});  // +30, +31, +32, +33
        else
            m.poke(P::dgroup, at, {c.b, c.f, c.a, c.level});
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_balance_attributes, {0, 1, c.source}).returned);
        EXPECT_EQ(cpu_cycles - start, c.charged);
    }
}

TYPED_TEST(CareerBalance, FactorsGoToTheProfileAndTheLiveBlock) {
    using P = TypeParam;
    struct Case {
        uint8_t first, second, third;
        uint16_t f1, f2, f3;
    };
    const Case cases[] = {{0, 0, 0, 21300, 11468, 11468}, {60, 60, 60, 19020, 13748, 13748},
                          {255, 255, 255, 11610, 21158, 21158}, {10, 20, 30, 20920, 12228, 12608}};
    for (const Case& c : cases) {
        GameMachine<P> m;
        m.poke(P::dgroup, P::ds::side_profile + 30, {c.second, c.third, c.first});
        // The factors at +30h, +32h and +36h of the profile, +0Eh, +10h and
        // +14h of the live fight block.
        const uint16_t profile = P::ds::side_profile, block = P::ds::profiles;
        m.set_ds_word(profile + 0x34, 0x1234);
        m.set_ds_word(block + 0x12, 0x5678);
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(P::Rid::career_set_fight_factors).returned);
        // Three products by 38 with AL loaded, each added or subtracted and
        // stored (13), three copies read back (6), the RETF.
        EXPECT_EQ(cpu_cycles - start, 13u + 6 + 1);
        EXPECT_EQ(m.ds_word(profile + 0x30), c.f1);
        EXPECT_EQ(m.ds_word(profile + 0x32), c.f2);
        EXPECT_EQ(m.ds_word(profile + 0x36), c.f3);
        EXPECT_EQ(m.ds_word(block + 0x0E), c.f1);
        EXPECT_EQ(m.ds_word(block + 0x10), c.f2);
        EXPECT_EQ(m.ds_word(block + 0x14), c.f3);
        EXPECT_EQ(m.ds_word(profile + 0x34), 0x1234) << "block +12h lies between them";
        EXPECT_EQ(m.ds_word(block + 0x12), 0x5678);
    }
}

}  // namespace
