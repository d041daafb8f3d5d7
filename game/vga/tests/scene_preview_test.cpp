// The preview figure's scales and parameter words.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;

// The addresses of the ten dimension words of each side, in the same order as BASE.
constexpr uint16_t SIDE0[10] = {0xCE6E, 0x96D4, 0xA476, 0xD214, 0xCD32, 0xA230, 0x92FE, 0xCF78, 0x9342, 0xCF94};
constexpr uint16_t SIDE1[10] = {0xCE72, 0x96D6, 0xA47C, 0xD218, 0xCD4E, 0xA262, 0x9300, 0xCF96, 0x93D2, 0xCF9A};
// The dimensions at scale 4000h, which stands for 1.0 (14 fraction bits).
constexpr int16_t BASE[10] = {80, 50, 30, 50, 35, 20, 45, 60, 50, 30};

TEST(ScenePreview, ScalesAndTheDimensionsOfOneSide) {
    struct Case {
        uint16_t side, f2;
        int16_t dims[10];
    };
    // The scale is signed: C000h is -1.0 and turns every dimension negative. At 2000h, 35 becomes
    // (35 * 8192 + 8192) >> 14 = 18.
    const Case cases[] = {
        {0, 0x4000, {80, 50, 30, 50, 35, 20, 45, 60, 50, 30}},
        {1, 0x2000, {40, 25, 15, 25, 18, 10, 23, 30, 25, 15}},  // halves round up
        {0, 0xC000, {-80, -50, -30, -50, -35, -20, -45, -60, -50, -30}},
        {5, 0x6000, {120, 75, 45, 75, 53, 30, 68, 90, 75, 45}},  // any non-zero side is the second
    };
    for (const Case& c : cases) {
        M m;
        ASSERT_TRUE(m.call(Vga::Rid::scene_set_scale, {c.side, 0x1111, c.f2, 0x3333}).returned);
        // The profile is found by the side's full value, 102 bytes apart: side 5 writes at 5E0Ch +
        // 510 = 600Ah, though its dimensions go to the words of side 1.
        const uint16_t profile = uint16_t(0x5E0C + 102 * c.side);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x16)), 0x1111);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x18)), c.f2);
        EXPECT_EQ(m.ds_word(uint16_t(profile + 0x1A)), 0x3333);
        const uint16_t* mine = c.side ? SIDE1 : SIDE0;
        const uint16_t* other = c.side ? SIDE0 : SIDE1;
        for (int i = 0; i < 10; i++) {
            EXPECT_EQ(int16_t(m.ds_word(mine[i])), c.dims[i]) << c.side << " " << i;
            // Checks the table of cases against the formula. Without the int16_t cast C000h would
            // count as 3.0.
            EXPECT_EQ(int16_t((BASE[i] * int32_t(int16_t(c.f2)) + 0x2000) >> 14), c.dims[i]);
            // The other side's words must stay as the new machine has them.
            EXPECT_EQ(m.ds_word(other[i]), 0);
        }
    }
}

TEST(ScenePreview, ParameterWordsFromTheTable) {
    struct Case {
        uint16_t side, a, b;
        int ia, ib, ic;
    };
    // In these rows the third index is (a + 1) & 7, moved on by one if that equals b: a = 2, b = 3
    // gives 3, then 4. With a = 9 it wraps to 2, although the first index stays 9.
    const Case cases[] = {
        {0, 7, 3, 7, 3, 0},
        {1, 2, 3, 2, 3, 4},
        {0, 5, 5, 5, 5, 6},
        {1, 0x1706, 0xFF07, 6, 7, 0},  // low bytes only: c = 7 = b, so 0
        {0, 9, 1, 9, 1, 2},            // past the table: the words that follow it
    };
    for (const Case& c : cases) {
        M m;
        // Each word holds 100h plus its own index, so a result shows which entry was read. Twelve
        // words are filled so that index 9 has a known value too.
        for (int k = 0; k < 12; k++) m.set_ds_word(uint16_t(0x6846 + 2 * k), uint16_t(0x100 + k));
        ASSERT_TRUE(m.call(Vga::Rid::scene_set_object_params, {c.side, c.a, c.b}).returned);
        const uint16_t first = c.side ? 0xCBE0 : 0xC8FC, second = c.side ? 0xCD2E : 0xCD2C,
                       third = c.side ? 0xA2AC : 0xA29E;
        EXPECT_EQ(m.ds_word(first), 0x100 + c.ia);
        EXPECT_EQ(m.ds_word(second), 0x100 + c.ib);
        EXPECT_EQ(m.ds_word(third), 0x100 + c.ic);
        // The three words checked above are all the call may write.
        EXPECT_EQ(m.writes().size(), 3u);
    }
}

}  // namespace
