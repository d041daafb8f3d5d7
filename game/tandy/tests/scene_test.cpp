// The Tandy program's own cases of its 3D math and scene set-up: the
// difference record at DS:8DFA, the heading's quadrants, the third colour
// choice and the parts' colour patterns, as the program's texts give them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "game/kit/fixture.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;

constexpr uint16_t A = 0x2000, B = 0x2010;  // the test's own place

void put(M& m, uint16_t at, int16_t x, int16_t y, int16_t z) {
    m.set_ds_word(at, uint16_t(x)), m.set_ds_word(uint16_t(at + 2), uint16_t(y)), m.set_ds_word(uint16_t(at + 4), uint16_t(z));
}

// A vector minus itself is zero; the record passed back in as the first
// vector takes the next difference in place.
TEST(TandyScene, TheDifferenceRecordAt8DFA) {
    M m;
    put(m, A, 1000, -2000, 0x7FFF);
    put(m, B, -5, 7, -1);
    CallResult r = m.call(Rid::m3d_vec_sub, {A, A});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0x8DFA);
    for (int c = 0; c < 3; c++) EXPECT_EQ(m.ds_word(uint16_t(0x8DFA + 2 * c)), 0) << c;
    m.call(Rid::m3d_vec_sub, {A, B});
    r = m.call(Rid::m3d_vec_sub, {uint16_t(0x8DFA), B});
    EXPECT_EQ(r.regs.AX, 0x8DFA);
    EXPECT_EQ(int16_t(m.ds_word(0x8DFA)), 1010);
    EXPECT_EQ(int16_t(m.ds_word(0x8DFC)), -2014);
    EXPECT_EQ(m.ds_word(0x8DFE), uint16_t(0x7FFF + 2)) << "the sum wraps";
}

// The heading from p to q: 0 along +Z, 256 toward -X, -256 toward +X and
// 512 along -Z, on an arctangent of 1024 steps a turn.
TEST(TandyScene, HeadingQuadrants) {
    struct Case {
        int16_t dx, dz, heading;
    };
    const Case cases[] = {{0, 100, 0}, {-100, 0, 256}, {100, 0, -256}, {0, -100, 512}};
    for (const Case& c : cases) {
        M m;
        m.fake(Rid::geo_atan2).action = [] {
            auto arg = [](int i) { return double(int16_t(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)))); };
            cpu_regs.AX = uint16_t(std::lround(std::atan2(arg(0), arg(1)) * 512.0 / std::numbers::pi));
        };
        put(m, A, 30, 40, 50);
        put(m, B, int16_t(30 + c.dx), 99, int16_t(50 + c.dz));
        CallResult r = m.call(Rid::m3d_heading_xz, {A, B});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(int16_t(r.regs.AX), c.heading) << c.dx << "," << c.dz;
    }
}

// The third choice is the first plus one, eight choices round, moved on
// once more when it meets the second; each choice becomes its colour word.
TEST(TandyScene, TheThirdColourChoice) {
    struct Case {
        uint16_t side, a, b, c;
        uint16_t at[3];
    };
    const Case cases[] = {
        {1, 6, 7, 0, {0xD1B4, 0xD302, 0xA87C}},
        {0, 3, 4, 5, {0xCED0, 0xD300, 0xA86E}},
        {0, 7, 0, 1, {0xCED0, 0xD300, 0xA86E}},
        {1, 2, 3, 4, {0xD1B4, 0xD302, 0xA87C}},
    };
    for (const Case& c : cases) {
        M m;
        for (int k = 0; k < 8; k++) m.set_ds_word(uint16_t(0x683C + 2 * k), uint16_t(0xC000 + k));
        ASSERT_TRUE(m.call(Rid::scene_set_object_params, {c.side, c.a, c.b}).returned);
        EXPECT_EQ(m.ds_word(c.at[0]), 0xC000 + c.a);
        EXPECT_EQ(m.ds_word(c.at[1]), 0xC000 + c.b);
        EXPECT_EQ(m.ds_word(c.at[2]), 0xC000 + c.c) << c.a << " " << c.b;
    }
}

// With pattern_colour_mode (DS:6810) set every part of a newly loaded model
// gets its pattern: colour, second, second, colour by nibbles, or the one
// colour four times; clear, the parts keep their words.
TEST(TandyScene, PartsGetTheirPatternsWhenTheModeIsSet) {
    constexpr uint16_t PARTS = 0x2040;  // the test's own place
    struct Part {
        uint8_t a, b;
        uint16_t pattern;
    };
    const Part parts[] = {{3, 12, 0x3CC3}, {3, 16, 0x3333}, {3, 255, 0x3333}, {0, 0, 0x0000}, {15, 1, 0xF11F}};
    for (uint16_t mode : {0, 1}) {
        M m;
        m.fake(Rid::res_load_raw3).action = [] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000; };
        for (int j = 0; j < 5; j++) {
            m.poke(Tandy::dgroup, uint16_t(PARTS + 18 * j + 5), {parts[j].a, parts[j].b});
            m.set_ds_word(uint16_t(PARTS + 18 * j + 8), 0x5A5A);
        }
        m.set_ds_word(0x6810, mode);
        m.set_ds_word(uint16_t(0x5F5E + 2 * 2), PARTS);
        m.set_ds_word(uint16_t(0x5F9E + 2 * 2), 5);
        ASSERT_TRUE(m.call(Rid::scene_load_model, {uint16_t(2)}).returned);
        EXPECT_EQ(m.ds_word(uint16_t(0xCE7C + 4 * 2 + 2)), 0x6000);
        for (int j = 0; j < 5; j++)
            EXPECT_EQ(m.ds_word(uint16_t(PARTS + 18 * j + 8)), mode ? parts[j].pattern : 0x5A5A) << mode << " " << j;
    }
}

}  // namespace JABWELL_TEST_ID
