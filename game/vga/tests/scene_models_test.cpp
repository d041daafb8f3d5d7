// The table of loaded models: loads on demand, the faces' pattern words,
// all sixteen, and the release of every entry.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
// TABLE holds a 4-byte far pointer per entry; NAMES, FACE_TABLES and FACE_COUNTS hold a word per
// model. Model 3 is thus at TABLE + 12 and at + 6 in the others.
constexpr uint16_t TABLE = 0xC8A8, NAMES = 0x6062, FACE_TABLES = 0x5F5E, FACE_COUNTS = 0x5F9E, PATTERNS_ON = 0x681A;
// Where the tests lay out face records of 18 bytes: the two colours at +5 and +6, the pattern word
// at +8.
constexpr uint16_t FACES = 0x3000;

// Loads answer segment 1000h + 100h x (the name's offset - 400h) / 10h.
Fake& loader(M& m) {
    // The segment tells which name was asked for: model 3 has its name at 430h and gets 1000h +
    // 10h * 30h = 1300h. The action reads the newest recorded call, and its capture refers to the
    // machine's fake, so it stays good after this function returns.
    Fake& load = m.fake(Vga::Rid::res_load_raw3);
    load.action = [&load] {
        cpu_regs.AX = 0x0004;
        cpu_regs.DX = uint16_t(0x1000 + 0x10 * (load.calls.back().args[0] - 0x400));
    };
    for (uint16_t i = 0; i < 16; i++) m.set_ds_word(uint16_t(NAMES + 2 * i), uint16_t(0x400 + 0x10 * i));
    return load;
}

// A first load reads the file, stores its pointer and fills in the pattern words; a second call
// for the same model must do none of this.
TEST(SceneModels, LoadsOnceAndBuildsThePatternWords) {
    M m;
    Fake& load = loader(m);
    m.set_ds_word(PATTERNS_ON, 1);
    m.set_ds_word(FACE_TABLES + 6, FACES);
    m.set_ds_word(FACE_COUNTS + 6, 4);
    // Two colours below 16 are mixed as digits a b b a: 3 and 9 give 3993h. A second colour of 16
    // or more leaves the first alone, times 1111h and cut to 16 bits: 21h gives 3331h.
    const uint8_t colours[5][2] = {{3, 9}, {3, 16}, {12, 15}, {0x21, 0x22}, {7, 7}};  // the fifth lies past the count; 22h: one colour
    for (int j = 0; j < 5; j++) {
        m.poke(Vga::dgroup, uint16_t(FACES + 18 * j + 5), {colours[j][0], colours[j][1]});
        m.set_ds_word(uint16_t(FACES + 18 * j + 8), 0xEEEE);
    }
    ASSERT_TRUE(m.call(Vga::Rid::scene_load_model, {3}).returned);
    ASSERT_EQ(load.count(), 1u);
    EXPECT_EQ(load.arg(0, 0), 0x430);
    EXPECT_EQ(m.ds_far(TABLE + 12), (Far{0x0004, 0x1300}));
    const uint16_t want[5] = {0x3993, 0x3333, 0xCFFC, uint16_t(0x21 * 0x1111), 0xEEEE};
    for (int j = 0; j < 5; j++) EXPECT_EQ(m.ds_word(uint16_t(FACES + 18 * j + 8)), want[j]) << j;

    // Loaded: no second read, the pattern words left alone.
    m.set_ds_word(FACES + 8, 0x1234);
    ASSERT_TRUE(m.call(Vga::Rid::scene_load_model, {3}).returned);
    EXPECT_EQ(load.count(), 1u);
    EXPECT_EQ(m.ds_word(FACES + 8), 0x1234);
}

// Each pass has one reason to leave the faces alone: first the switch is off with two faces
// counted, then it is on with a count of FFFFh. The model's pointer is stored in both.
TEST(SceneModels, PatternsOffOrNoFacesTouchNoFace) {
    for (uint16_t on : {0, 1}) {
        M m;
        loader(m);
        m.set_ds_word(PATTERNS_ON, on);
        m.set_ds_word(FACE_TABLES, FACES);
        m.set_ds_word(FACE_COUNTS, on ? 0xFFFF : 2);  // a count of -1 does nothing
        m.poke(Vga::dgroup, FACES + 5, {3, 9});
        m.set_ds_word(FACES + 8, 0xEEEE);
        ASSERT_TRUE(m.call(Vga::Rid::scene_load_model, {0}).returned);
        EXPECT_EQ(m.ds_word(FACES + 8), 0xEEEE);
        EXPECT_EQ(m.ds_far(TABLE), (Far{0x0004, 0x1000}));
    }
}

// Models 5 and 7 take loads 0 and 1, so loading all adds 14 more in rising order, from model 0 at
// call 2 to model 15 at call 15.
TEST(SceneModels, AllSixteenKeepTheLoadedOnesAndTheReleaseEmptiesAll17) {
    M m;
    Fake& load = loader(m);
    Fake& free = m.fake(Vga::Rid::mem_free);
    m.call(Vga::Rid::scene_load_model, {5});
    m.call(Vga::Rid::scene_load_model, {7});
    ASSERT_TRUE(m.call(Vga::Rid::scene_load_all_models, {}).returned);
    ASSERT_EQ(load.count(), 16u);
    for (size_t k = 2; k < 16; k++) {
        EXPECT_NE(load.arg(k, 0), 0x450);
        EXPECT_NE(load.arg(k, 0), 0x470);
    }
    EXPECT_EQ(load.arg(2, 0), 0x400);
    EXPECT_EQ(load.arg(15, 0), 0x4F0);
    // Set by hand because loading all fills entries 0 to 15 only, while the release must cover
    // this one too. The low word is the offset, 000Ch, the high word the segment, 2222h.
    m.set_ds_dword(TABLE + 64, 0x2222000C);  // entry 16
    ASSERT_TRUE(m.call(Vga::Rid::scene_free_models, {}).returned);
    ASSERT_EQ(free.count(), 17u);
    EXPECT_EQ(free.arg(0, 1), 0x1000);
    EXPECT_EQ(free.arg(16, 0), 0x000C);
    EXPECT_EQ(free.arg(16, 1), 0x2222);
    for (int i = 0; i < 17; i++) EXPECT_EQ(m.ds_dword(uint16_t(TABLE + 4 * i)), 0u);
    // The entries are now zero, so a second release frees nothing.
    ASSERT_TRUE(m.call(Vga::Rid::scene_free_models, {}).returned);
    EXPECT_EQ(free.count(), 17u);
    // An emptied entry counts as not loaded: model 5 is read again.
    m.call(Vga::Rid::scene_load_model, {5});
    EXPECT_EQ(load.count(), 17u);
}

}  // namespace
