// The CGA program's own cases of the screen buffers (rectangles on its
// four-pixel byte grid) and a ring scene of two synthetic boxers drawn
// through the CGA renderer onto the screen at B800h, checked through the
// CGA frame builder.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/ring_fixture.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t RECT = 0x0600;  // the test's own place

TEST(CgaScreenBuffers, AlignAndAlignedRestoreOnTheByteGrid) {
    M m;
    m.set_ds_word(Cga::ds::align_shift, 2);
    const int16_t in[4] = {6, 5, 9, 10}, out[4] = {4, 4, 12, 12};
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(RECT + 2 * i), uint16_t(in[i]));
    m.set_ds_word(Cga::ds::align_target, RECT);
    ASSERT_TRUE(m.call(Rid::surf_align_rect).returned);
    for (int i = 0; i < 4; i++) EXPECT_EQ(int16_t(m.ds_word(uint16_t(RECT + 2 * i))), out[i]) << i;

    // A bitmap at x 4 with rows of 10 bytes: the sum is shifted, 4 to 56.
    Fake& clip = m.fake(Rid::gfx_set_clip_window_cga);
    Fake& clear = m.fake(Rid::gfx_clear_clip_window_cga);
    m.set_ds_word(Cga::ds::view_surface_present, 0);
    const uint16_t header[6] = {10, 8, 0, 0, 4, 30};
    for (int i = 0; i < 6; i++) m.poke_word(0x5000, uint16_t(0x10 + 2 * i), header[i]);
    ASSERT_TRUE(m.call(Rid::surf_restore_rect_aligned, {Far{0x10, 0x5000}}).returned);
    ASSERT_EQ(clip.count(), 1u);
    EXPECT_EQ((std::array<uint16_t, 4>{clip.arg(0, 0), clip.arg(0, 1), clip.arg(0, 2), clip.arg(0, 3)}),
              (std::array<uint16_t, 4>{4, 56, 30, 38}));
    EXPECT_EQ(clear.arg(0, 0), 3);
}

// Colours are fill pattern words: every pixel of a byte the same.
constexpr int PLAYER = 1, OPPONENT = 2, RING = 3;
constexpr uint16_t pattern(int c) { return uint16_t(0x5555 * c); }
constexpr ring_fixture::Colours COLOURS{pattern(PLAYER), pattern(OPPONENT), pattern(RING),
                                        pattern(RING),   pattern(RING),     pattern(RING)};

struct Screen {
    M m;
    explicit Screen(uint8_t ground = 0) {
        prepare(m, SCREEN, whole(SCREEN));
        for (uint32_t i = 0; i < SCREEN.span(); i++) m.poke(SCREEN.seg, uint16_t(i), {ground});
        m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
        m.set_ds_word(Cga::ds::poly_draw_hook + 2, code_seg());
        m.set_ds_word(Cga::ds::poly_line_hook + 2, code_seg());
    }
};

// The figures on a ground of colour 3, so that what a figure draws in
// colour 0 (its outlines) shows too.
constexpr int GROUND = 3;

Image figures_only(bool opponent_nearer, uint16_t only) {
    Screen s(0xFF);
    ring_fixture::set_up(s.m, COLOURS, ring_fixture::P3{-10, 0, 2600}, ring_fixture::P3{10, 0, 2300}, opponent_nearer,
                         only);
    ring_fixture::draw(s.m, false);
    return snapshot(s.m, SCREEN);
}

TEST(CgaRingScene, NearerBoxerCoversTheFartherWhereBothReach) {
    const Image player = figures_only(true, 1), opponent = figures_only(true, 2);
    for (bool opponent_nearer : {true, false}) {
        ring_fixture::expect_nearer_covers(player, opponent, figures_only(opponent_nearer, 0), opponent_nearer, GROUND);
    }
}

TEST(CgaRingScene, FrameWithRingBehindAndRopesInFront) {
    Screen s;
    ring_fixture::set_up(s.m, COLOURS, ring_fixture::P3{-10, 0, 2600}, ring_fixture::P3{10, 0, 2300}, true, 0);
    ASSERT_TRUE(s.m.call(Rid::draw3d_objects, {uint16_t(1)}).returned);
    ASSERT_TRUE(s.m.call(Rid::draw3d_select_draw_items).returned);
    ASSERT_TRUE(s.m.call(Rid::draw3d_figures).returned);
    const Image before = snapshot(s.m, SCREEN);
    ASSERT_TRUE(s.m.call(Rid::draw3d_overlay_objects).returned);
    const Image after = snapshot(s.m, SCREEN);
    expect_picture(s.m, after, "ring scene", "ring_scene");
    ring_fixture::expect_ropes_over_figures(before, after, RING, PLAYER, OPPONENT);
}

}  // namespace JABWELL_TEST_ID
