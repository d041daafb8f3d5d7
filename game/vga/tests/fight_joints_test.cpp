// Animation frames and joints: loading an entry, one joint with its
// posture offsets, slots and body proportions, the pose scaling and
// mirroring, and the presentation pose.
#include <gtest/gtest.h>

#include "game/common/tests/fight_fixture.h"

namespace JABWELL_TEST_ID {

using namespace fight_test;
constexpr uint16_t FRAMES = 0x3000;  // segment of the test's frames and tables
constexpr uint16_t ENTRY = 0x6000;

// Writes an 8-byte animation entry: far pointer to the frames, frame count, two bytes, flags. FEh
// is there to show sign extension, since loading must turn it into FFFEh at +54h.
void entry(M& m, uint16_t at, uint16_t off, uint8_t frames, uint8_t flags) {
    m.set_ds_word(at, off), m.set_ds_word(uint16_t(at + 2), FRAMES);
    m.poke(Vga::dgroup, uint16_t(at + 4), {frames, 0xFE, 3, flags});
}

TEST(FightJoints, LoadingAnEntryMakesItsFirstFrameCurrent) {
    struct Case {
        // Flag bit 0 packs a component into one byte instead of a word, and bit 1 adds a 24th
        // point to the 23 joints. So 03h gives 24 x 3 = 72 bytes and 00h gives 23 x 6 = 138.
        uint8_t flags;
        uint16_t size;
    } cases[] = {{0x03, 72}, {0x00, 138}, {0x01, 69}, {0x02, 144}};
    for (const Case& c : cases) {
        M m;
        entry(m, ENTRY, 0x0120, 10, c.flags);
        set(m, PLAYER, 0x4A, ENTRY);
        set(m, PLAYER, 0x56, 9);
        m.call(Vga::Rid::fight_boxer_load_frame, {PLAYER});
        EXPECT_EQ(m.ds_far(PLAYER + 0x4C), (Far{0x0120, FRAMES}));
        EXPECT_EQ(get(m, PLAYER, 0x52), 10);
        EXPECT_EQ(get(m, PLAYER, 0x54), 0xFFFE);
        EXPECT_EQ(get(m, PLAYER, 0x56), 0);
        EXPECT_EQ(get(m, PLAYER, 0x5A), c.size) << int(c.flags);
    }
}

// A player with every option off, no motion, no stance, all slots free,
// factors 1.0, and the current frame at FRAMES:0100.
struct Joint {
    M m;
    Joint(uint8_t flags) {
        link_profiles(m);
        // These words switch their option off when nonzero; the posture test clears 9750h to bring
        // its offsets into play.
        for (uint16_t w : {0x9750, 0xA302, 0xCC62, 0xC8A0}) m.set_ds_word(w, 1);
        // The five slots are 20 bytes apart from +8Ch, and a 1 at +12h marks a slot free, so none
        // adds to the joint until a test clears that byte.
        for (int k = 0; k < 5; k++) m.poke(Vga::dgroup, uint16_t(PLAYER + 0x8C + 20 * k + 0x12), {1});
        entry(m, ENTRY, 0x0100, 1, flags);
        set(m, PLAYER, 0x4A, ENTRY);
        // Sets the current frame directly, without fight_boxer_load_frame; the address has to
        // match the entry's 0100h, since the tests put their joint data there.
        m.set_ds_word(PLAYER + 0x4C, 0x0100), m.set_ds_word(PLAYER + 0x4E, FRAMES);
        factors(0x4000, 0x4000, 0x4000);
    }
    // The factors are 2.14 fixed point, 4000h being 1.0. In the profile y comes first, at +16h,
    // then x at +18h and z at +1Ah, unlike the argument order.
    void factors(uint16_t x, uint16_t y, uint16_t z) {
        m.set_ds_word(BASE0 + 0x18, x), m.set_ds_word(BASE0 + 0x16, y), m.set_ds_word(BASE0 + 0x1A, z);
    }
    // The routine returns the address of a fixed result triple at 89ECh, so the words are copied
    // out before another call can overwrite them.
    std::array<int16_t, 3> at(uint16_t j) {
        CallResult r = m.call(Vga::Rid::fight_boxer_pose_step, {PLAYER, j});
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0x89EC);
        return {int16_t(m.ds_word(0x89EC)), int16_t(m.ds_word(0x89EE)), int16_t(m.ds_word(0x89F0))};
    }
};

TEST(FightJoints, AJointFromItsFrameScaledByTheBody) {
    {
        Joint t(0x00);  // words
        t.m.poke_word(FRAMES, 0x0100 + 6 * 5, 1000);
        t.m.poke_word(FRAMES, 0x0100 + 6 * 5 + 2, uint16_t(-2000));
        t.m.poke_word(FRAMES, 0x0100 + 6 * 5 + 4, 300);
        // Factors 0.5, 1.5 and 1.0 turn 1000, -2000 and 300 into 500, -3000 and 300, so exchanged
        // axes would show.
        t.factors(0x2000, 0x6000, 0x4000);
        EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{500, -3000, 300}));
    }
    {
        Joint t(0x0F);  // packed, extra point, x4 (not x8)
        // The extra point comes first in the frame, which moves joint 5 to row 6. F6h is a signed
        // -10, and x4 makes it -40.
        t.m.poke(FRAMES, 0x0100 + 3 * 6, {10, 0xF6, 1});
        EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{40, -40, 4}));
    }
    {
        Joint t(0x05);  // packed, doubled
        t.m.poke(FRAMES, 0x0100 + 3 * 5, {10, 0xF6, 1});
        EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{20, -20, 2}));
    }
}

TEST(FightJoints, PostureOffsetsAddWholeRowsByJoint) {
    Joint t(0x00);
    // Condition level 2: joint 5's offset at table + 3 x (138 + 5) (it was
    // 138 + 15 before the reading the four programs share).
    t.m.set_ds_word(0x9750, 0);
    t.m.set_ds_word(0x88FE, 0x0800), t.m.set_ds_word(0x8900, FRAMES);
    // Rows are 69 three-byte entries long, so level 2 starts at entry 2 x 69 = 138. The frame
    // itself is zero here, which leaves the offset alone as the result; FFh reads as -1.
    t.m.poke(FRAMES, 0x0800 + 3 * (138 + 5), {3, 0xFF, 7});
    set(t.m, PLAYER, 0x82, 2);
    EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{3, -1, 7}));
    // The negative side table, row fixmul(88A0, 1000h).
    t.m.set_ds_word(0x88D4, 0x0A00), t.m.set_ds_word(0x88D6, FRAMES);
    // The row comes from the size of the negative value at +84h: (12 x 1000h + 2000h) >> 14 = 3.
    // Joint 5 is then entry 69 x 3 + 5, and its 1s add to the first table's 3, -1, 7.
    t.m.set_ds_word(0x88A0, 12);
    set(t.m, PLAYER, 0x84, uint16_t(-0x1000));
    t.m.poke(FRAMES, 0x0A00 + 3 * (69 * 3 + 5), {1, 1, 1});
    EXPECT_EQ(t.at(5), (std::array<int16_t, 3>{4, 0, 8}));
}

TEST(FightJoints, BusySlotsAddByTheirWeight) {
    Joint t(0x00);
    uint16_t s = PLAYER + 0x8C + 20 * 2;
    // Clearing +12h makes the third slot busy. Its own far pointer, at the start of the slot,
    // leads to the frame that is added to the boxer's, and the word at +8 is its weight.
    t.m.poke(Vga::dgroup, uint16_t(s + 0x12), {0});
    t.m.set_ds_word(s, 0x0200), t.m.set_ds_word(uint16_t(s + 2), FRAMES);
    t.m.poke(Vga::dgroup, uint16_t(s + 0x0C), {0x00, 0, 2});  // words, mode 2
    t.m.poke_word(FRAMES, 0x0200 + 6 * 4, 100);
    t.m.poke_word(FRAMES, 0x0200 + 6 * 4 + 2, 200);
    t.m.poke_word(FRAMES, 0x0200 + 6 * 4 + 4, 301);
    t.m.set_ds_word(uint16_t(s + 8), 0x4000);
    EXPECT_EQ(t.at(4), (std::array<int16_t, 3>{100, 200, 301}));
    // 301 is odd so that rounding shows: 301 x 0.5 = 150.5 becomes 151. Mode 8, below, weights all
    // three components.
    t.m.set_ds_word(uint16_t(s + 8), 0x2000);  // mode 2: the third component only
    EXPECT_EQ(t.at(4), (std::array<int16_t, 3>{100, 200, int16_t(q14(301, 0x2000))}));
    t.m.poke(Vga::dgroup, uint16_t(s + 0x0E), {8});
    EXPECT_EQ(t.at(4), (std::array<int16_t, 3>{50, 100, int16_t(q14(301, 0x2000))}));
}

TEST(FightJoints, ScalingAndMirroringAWholePose) {
    M m;
    constexpr uint16_t POSE = 0x6100;
    for (int j = 0; j < 23; j++)
        for (int c = 0; c < 3; c++) m.poke_word(Vga::dgroup, uint16_t(POSE + 6 * j + 2 * c), uint16_t(1000 + 10 * j + c));
    // The lowest 16-bit value must scale as signed: -32768 x 0.5 = -16384.
    m.poke_word(Vga::dgroup, POSE + 6 * 22, 0x8000);
    ASSERT_TRUE(m.call(Vga::Rid::fight_scale_pose, {POSE, 0x2000, 0x6000, 0x8000}).returned);
    EXPECT_EQ(m.ds_word(0xD1A2), 0x2000);
    EXPECT_EQ(m.ds_word(0xD1F4), 0x6000);
    EXPECT_EQ(m.ds_word(0xD20E), 0x8000);
    for (int j = 0; j < 23; j++) {
        uint16_t x = uint16_t(1000 + 10 * j), y = uint16_t(x + 1), z = uint16_t(x + 2);
        if (j == 22) x = 0x8000;
        // Joints 0 to 10 are scaled in y only, joints 11 to 22 in all three components. The z
        // factor 8000h is -2.0, so joint 11 goes from 1110, 1111, 1112 to 555, 1667, -2224.
        bool all = j >= 11;
        EXPECT_EQ(m.ds_word(uint16_t(POSE + 6 * j)), all ? q14(x, 0x2000) : x) << j;
        EXPECT_EQ(m.ds_word(uint16_t(POSE + 6 * j + 2)), q14(y, 0x6000)) << j;
        EXPECT_EQ(m.ds_word(uint16_t(POSE + 6 * j + 4)), all ? q14(z, 0x8000) : z) << j;
    }
    // Mirroring negates x only; twice restores it, -8000h stays.
    m.poke_word(Vga::dgroup, POSE + 6 * 3, 0x8000);
    m.poke_word(Vga::dgroup, POSE + 6 * 4, 0x0123);
    uint16_t y4 = m.ds_word(POSE + 6 * 4 + 2);
    m.call(Vga::Rid::fight_update_figures, {POSE});
    EXPECT_EQ(m.ds_word(POSE + 6 * 4), uint16_t(-0x123));
    EXPECT_EQ(m.ds_word(POSE + 6 * 4 + 2), y4);
    m.call(Vga::Rid::fight_update_figures, {POSE});
    EXPECT_EQ(m.ds_word(POSE + 6 * 4), 0x0123);
    // Negating 8000h in 16 bits gives 8000h again; a saturating negation would end at 8001h after
    // two calls.
    EXPECT_EQ(m.ds_word(POSE + 6 * 3), 0x8000);
}

TEST(FightJoints, ThePresentationPose) {
    M m;
    Fake& load = m.fake(Vga::Rid::fight_boxer_load_frame);
    Fake& seq = m.fake(Vga::Rid::fight_boxer_start_sequence);
    set(m, OPPONENT, 0x16, 3);
    m.call(Vga::Rid::fight_boxer_set_presentation_pose, {1});
    // Argument 1 picks the opponent's word, next to the player's at 895Ah, which the command
    // interpretation reads. In posture 3 setting it is the only write, while posture 10 also
    // resets the animation and posture and starts a sequence.
    EXPECT_EQ(m.ds_word(0x895A + 2), 1);
    EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(Vga::dgroup, 0x895C), 1}}));  // its low byte
    set(m, OPPONENT, 0x16, 10);
    m.call(Vga::Rid::fight_boxer_set_presentation_pose, {1});
    EXPECT_EQ(get(m, OPPONENT, 0x4A), 0x556E);
    EXPECT_EQ(load.arg(0, 0), OPPONENT);
    EXPECT_EQ(get(m, OPPONENT, 0x16), 1);
    EXPECT_EQ(seq.arg(0, 0), OPPONENT);
    EXPECT_EQ(seq.arg(0, 1), 0x5B20);
    EXPECT_EQ(seq.arg(0, 2), 1);
    EXPECT_EQ(get(m, OPPONENT, 0x10), 0x4000);
}

}  // namespace
