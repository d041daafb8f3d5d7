// Cameras: easing towards an aim, slots kept across switches, the zoom
// limits and projection numerators, clamping a free eye and the follow
// offset's round trip through the orbit point.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/vga/program.h"
#include "game/vga/tests/geo_tables.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Vga>;
using Rid = Vga::Rid;

// Data segment offsets. POSITION and OFFSET each start three consecutive words, x, y and z, so
// POSITION + 4 is the eye's z. SLOTS is the start of the per-camera records.
constexpr uint16_t HEADING = 0xCEF0, PITCH = 0xA79C, SNAP = 0xC768, TURNED = 0xAD98, DIRTY = 0xCF9C,
                   FOLLOW = 0x92D4, CURRENT = 0xBD08, POSITION = 0xA27E, HALF = 0xC704, SLOTS = 0x6082,
                   ZONE_X = 0xAEC2, ZONE_Z = 0xB0D6, SLOPE = 0x8A20, TARGET = 0xD1FE, OFFSET = 0xC87A;

// A full turn is 1024 units and angles are kept from -512 to 511. The gap is wrapped into that
// range first, so the camera turns the short way round, and only then divided. From 510 to -500
// the gap is -1010 + 1024 = 14, a quarter is 3, and 513 wraps to -511.
TEST(VgaCameraEasing, QuarterOrHalfOfTheGapAndNothingWithinFive) {
    struct Case {
        int16_t from, goal;
        uint16_t follow;
        int16_t to;
        bool turned;
    };
    const Case cases[] = {
        {500, -500, 0, 506, true},    // -1000 normalised to 24, a quarter is 6
        {510, -500, 0, -511, true},   // 513 wraps once
        {0, 100, 1, 50, true},        // following: a half
        {0, -5, 0, 0, false},         // within 5: unchanged
        {0, 6, 0, 1, true},
        {0, -103, 0, -25, true},      // truncated toward zero
    };
    for (const Case& c : cases) {
        M m;
        Fake& prerender = m.fake(Rid::scene_prerender_background);
        m.set_ds_word(HEADING, uint16_t(c.from));
        // The pitch already equals its goal, so TURNED and DIRTY can only come from the heading.
        m.set_ds_word(PITCH, 40);
        m.set_ds_word(FOLLOW, c.follow);
        ASSERT_TRUE(m.call(Rid::cam_apply_view, {c.goal, uint16_t(40)}).returned);
        EXPECT_EQ(int16_t(m.ds_word(HEADING)), c.to) << c.from << " -> " << c.goal;
        EXPECT_EQ(m.ds_word(TURNED), c.turned ? 1 : 0);
        EXPECT_EQ(m.ds_word(DIRTY), c.turned ? 1 : 0);
        // The background is prepared once with argument 0 even when the angle stays as it was.
        EXPECT_EQ(prerender.count(), 1u);
        EXPECT_EQ(prerender.arg(0, 0), 0);
    }
}

// Snapping skips both the easing and the wrapping, so 900 and -700 are stored although they lie
// outside the normal range. The flag clears itself, and the next call eases again from those
// values.
TEST(VgaCameraEasing, SnapTakesBothAnglesAsTheyAreOnce) {
    M m;
    m.fake(Rid::scene_prerender_background);
    m.set_ds_word(SNAP, 1);
    ASSERT_TRUE(m.call(Rid::cam_apply_view, {int16_t(900), int16_t(-700)}).returned);
    EXPECT_EQ(int16_t(m.ds_word(HEADING)), 900);
    EXPECT_EQ(int16_t(m.ds_word(PITCH)), -700);
    EXPECT_EQ(m.ds_word(SNAP), 0);
    EXPECT_EQ(m.ds_word(TURNED), 1);
    ASSERT_TRUE(m.call(Rid::cam_apply_view, {int16_t(900), int16_t(-600)}).returned);
    EXPECT_EQ(int16_t(m.ds_word(PITCH)), 349);  // eased now: -700 + 25 = -675, brought back once
}

// Leaving a tracking camera writes it back; the other cameras start from their records.
TEST(VgaCameraSlots, TrackingCamerasKeepTheirStateAcrossSwitches) {
    M m;
    // Only the switching of state is under test; the drawing and projection steps behind it are
    // faked.
    for (Rid r : {Rid::scene_prerender_background, Rid::draw3d_select_draw_items, Rid::draw3d_set_view_params,
                  Rid::cam_build_view, Rid::m3d_view_setup, Rid::geo_set_projection, Rid::cam_projection_tables})
        m.fake(r);
    // A record is 26 bytes, that is 13 words; this gives the offset of word w in camera n's
    // record.
    auto slot = [](int n, int w) { return uint16_t(SLOTS + 26 * n + 2 * w); };
    // Each word gets a value that names its origin: 705 can only be word 5 of camera 7's record.
    for (int n : {5, 7, 9})
        for (int w = 0; w < 13; w++) m.set_ds_word(slot(n, w), uint16_t(n * 100 + w));
    m.set_ds_word(CURRENT, 5);
    // The live state of camera 5, different from its record.
    m.set_ds_word(POSITION, 1111);
    m.set_ds_word(HALF, 77);
    m.set_ds_word(uint16_t(OFFSET + 4), 333);
    // Switching from 5 to 7 must store the live state before loading the new one, or camera 5's
    // values would be lost. Word 0 is the eye's x, word 5 the zoom, word 7 the target and word 11
    // the offset's z.
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(7)}).returned);
    EXPECT_EQ(m.ds_word(CURRENT), 7);
    EXPECT_EQ(m.ds_word(slot(5, 0)), 1111);
    EXPECT_EQ(m.ds_word(slot(5, 5)), 77);
    EXPECT_EQ(m.ds_word(slot(5, 11)), 333);
    EXPECT_EQ(m.ds_word(slot(5, 12)), 512);  // the spare word is never touched
    EXPECT_EQ(m.ds_word(POSITION), 700);
    EXPECT_EQ(m.ds_word(HALF), 705);
    EXPECT_EQ(m.ds_word(TARGET), 707);
    // Going back brings the stored live values (1111, 77, 333), not the ones the record was first
    // filled with.
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(5)}).returned);
    EXPECT_EQ(m.ds_word(POSITION), 1111);
    EXPECT_EQ(m.ds_word(HALF), 77);
    EXPECT_EQ(m.ds_word(uint16_t(OFFSET + 4)), 333);
    // Camera 9 is never written back.
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(9)}).returned);
    // The position is changed while camera 9 is current, so a write-back on leaving would turn its
    // record's 900 into 4242.
    m.set_ds_word(POSITION, 4242);
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(16)}).returned);
    EXPECT_EQ(m.ds_word(slot(9, 0)), 900);
    // Camera 16 has no record filled in here; it gets a fixed 140 and raises two flag words, of
    // which A2BE tells the projection code that the view is through the player's eyes.
    EXPECT_EQ(m.ds_word(HALF), 140);
    EXPECT_EQ(m.ds_word(0xA2BE), 1);
    EXPECT_EQ(m.ds_word(0xB0D8), 1);
    // The same camera again: nothing at all.
    m.set_ds_word(DIRTY, 0);
    ASSERT_TRUE(m.call(Rid::cam_render_view, {uint16_t(16)}).returned);
    EXPECT_EQ(m.ds_word(DIRTY), 0);
}

// Each row is the starting value, the direction (1 for out) and the expected value. Steps are 1
// wide, zooming in stops at 20 and out at 140. A value already past the upper limit is not pulled
// back: 150 stays 150 on zooming out, but goes to 149 on zooming in.
TEST(VgaCameraZoom, StepsStopAtTheLimitsWithoutGivingUpTheBackground) {
    const int16_t cases[][3] = {{20, 0, 20}, {21, 0, 20}, {150, 0, 149}, {140, 1, 140}, {139, 1, 140}, {150, 1, 150}};
    for (const auto& c : cases) {
        M m;
        Fake& prerender = m.fake(Rid::scene_prerender_background);
        m.fake(Rid::geo_set_projection);
        m.fake(Rid::cam_projection_tables);
        m.set_ds_word(HALF, uint16_t(c[0]));
        ASSERT_TRUE(m.call(c[1] ? Rid::cam_zoom_out : Rid::cam_zoom_in).returned);
        EXPECT_EQ(int16_t(m.ds_word(HALF)), c[2]) << c[0];
        // The background is prepared again only when the value really moved.
        EXPECT_EQ(prerender.count(), c[0] == c[2] ? 0u : 1u);
    }
}

TEST(VgaCameraProjection, NumeratorsFollowTheDetailAndTheEyeViews) {
    M m;
    m.set_ds_word(0x7156, 200);  // the horizontal projection scale
    m.set_ds_word(0x5F36, 2);
    m.set_ds_word(0x5F3C, 1);
    m.set_ds_word(0xA896, 4);
    m.set_ds_word(0xA2BE, 1);  // the player's eyes: the player's own entries are kept
    const uint16_t kept[] = {0xA6AE, 0xB06E, 0xC7A0, 0xB076, 0x9326};
    for (uint16_t k : kept) m.set_ds_word(k, 0x1234);
    m.set_ds_word(0xCE72, 1000);
    m.set_ds_word(0xD218, 400);
    m.set_ds_word(0xA230, 3);
    ASSERT_TRUE(m.call(Rid::cam_projection_tables).returned);
    for (uint16_t k : kept) EXPECT_EQ(m.ds_word(k), 0x1234) << std::hex << k;
    // The 32-bit entries hold products too large for a word: 200 * 1000 = 200000 here, and 200 *
    // 400 = 80000 in the next.
    EXPECT_EQ(m.ds_dword(0xA6BA), 200000u);
    EXPECT_EQ(m.ds_dword(0x932C), 80000u);
    EXPECT_EQ(m.ds_dword(0xCE34), 600u);
    EXPECT_EQ(m.ds_dword(0xABC8), 12000u);
    // Detail 1: only the width-detail, toe and post entries change.
    m.set_ds_word(0xA896, 1);
    m.set_ds_word(0xA230, 5);
    ASSERT_TRUE(m.call(Rid::cam_projection_tables).returned);
    // The word at A230 went from 3 to 5 in between, but at detail 1 this entry keeps its value
    // from the first call.
    EXPECT_EQ(m.ds_dword(0xCE34), 600u);
}

// x and z are limited to 12000 either side of the centre. The lowest height grows outwards: 300 at
// (500, 500), 2940 at the 12000 edge. The zone of an axis is 1 in the middle, 0 beyond it on the
// positive side and 2 on the negative side, so -1001 gives 2 while 1000 still gives 1.
TEST(VgaCameraPlacement, ClampKeepsTheEyeInsideAndAboveTheMinimumHeight) {
    struct Case {
        int16_t in[3], out[3];
        uint16_t zx, zz;
    };
    const Case cases[] = {
        {{12500, 0, -300}, {12000, 2940, -300}, 0, 1},
        {{500, 100, 500}, {500, 300, 500}, 1, 1},
        {{-1001, 5000, 1000}, {-1001, 5000, 1000}, 2, 1},
        {{0, -20000, -13000}, {0, 2940, -12000}, 1, 2},
    };
    for (const Case& c : cases) {
        M m;
        m.set_ds_word(SLOPE, 3932);
        const uint16_t e = 0x9000;
        for (int i = 0; i < 3; i++) m.set_ds_word(uint16_t(e + 2 * i), uint16_t(c.in[i]));
        ASSERT_TRUE(m.call(Rid::cam_clamp_position, {e}).returned);
        for (int i = 0; i < 3; i++) EXPECT_EQ(int16_t(m.ds_word(uint16_t(POSITION + 2 * i))), c.out[i]) << c.in[0];
        EXPECT_EQ(m.ds_word(ZONE_X), c.zx);
        EXPECT_EQ(m.ds_word(ZONE_Z), c.zz);
        EXPECT_EQ(m.ds_word(DIRTY), 1);
        // The same position again changes nothing.
        m.set_ds_word(DIRTY, 0);
        // The eye is placed from its own live words, so source and destination are the same and no
        // redraw may be requested.
        ASSERT_TRUE(m.call(Rid::cam_place_eye, {POSITION}).returned);
        EXPECT_EQ(m.ds_word(DIRTY), 0);
    }
}

// The captured offset brings the orbit point back onto the eye (up to the
// rounding of two Q14 turns), whatever the subject's heading.
TEST(VgaCameraPlacement, OrbitPointInvertsTheCapturedOffset) {
    for (int16_t heading : {0, 100, 300, -450}) {
        M m;
        geo_tables::write(m, Vga::dgroup);
        // The record begins with x, y, z and the heading, one word each. TARGET must be 1 below so
        // that the capture measures from this same figure.
        const uint16_t fig = 0x9638;  // the opponent's figure record
        m.set_ds_word(fig, 400);
        m.set_ds_word(uint16_t(fig + 2), 0);
        m.set_ds_word(uint16_t(fig + 4), -300);
        m.set_ds_word(uint16_t(fig + 6), uint16_t(heading));
        m.set_ds_word(POSITION, uint16_t(-1500));
        m.set_ds_word(uint16_t(POSITION + 2), 900);
        m.set_ds_word(uint16_t(POSITION + 4), 2200);
        m.set_ds_word(TARGET, 1);
        ASSERT_TRUE(m.call(Rid::cam_capture_follow_offset).returned);
        ASSERT_TRUE(m.call(Rid::cam_orbit_point, {heading, fig}).returned);
        // The result is a near pointer, in AX, to three words at a fixed place in the data
        // segment. The height is compared exactly because the turn is about the vertical axis and
        // leaves it alone.
        const uint16_t p = cpu_regs.AX;
        EXPECT_EQ(p, 0x881A);
        EXPECT_NEAR(int16_t(m.ds_word(p)), -1500, 4) << heading;
        EXPECT_EQ(int16_t(m.ds_word(uint16_t(p + 2))), 900);
        EXPECT_NEAR(int16_t(m.ds_word(uint16_t(p + 4))), 2200, 4) << heading;
    }
}

// The eye starts at 0, 0, 0. A quarter is cut toward zero: 103 gives 25, while 3 and -3 give 0, so
// a gap below 4 does not close by easing. With SNAP set the goal is taken exactly, small gaps
// included.
TEST(VgaCameraPlacement, FollowingEyeClosesAQuarterOfTheGap) {
    M m;
    const uint16_t g = 0x9000;
    m.set_ds_word(g, 103);
    m.set_ds_word(uint16_t(g + 2), 3);
    m.set_ds_word(uint16_t(g + 4), uint16_t(-3));
    ASSERT_TRUE(m.call(Rid::cam_move_eye_toward, {g}).returned);
    EXPECT_EQ(m.ds_word(POSITION), 25);
    EXPECT_EQ(m.ds_word(uint16_t(POSITION + 2)), 0);
    EXPECT_EQ(m.ds_word(uint16_t(POSITION + 4)), 0);
    m.set_ds_word(SNAP, 1);
    ASSERT_TRUE(m.call(Rid::cam_move_eye_toward, {g}).returned);
    EXPECT_EQ(m.ds_word(POSITION), 103);
    EXPECT_EQ(int16_t(m.ds_word(uint16_t(POSITION + 4))), -3);
}

}  // namespace
