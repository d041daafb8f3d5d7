// A ring scene of two synthetic boxers composed through the Tandy renderer
// onto the screen of mode 9, checked byte by byte and through the host's
// Tandy frame builder: each boxer alone and both together, the ring behind
// and its facing ropes over them, the screen objects' rectangles on the
// grid of two-pixel bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/common/tests/ring_fixture.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

// Colours are pattern words whose bytes hold one colour in both pixels.
constexpr int PLAYER = 1, OPPONENT = 2, RING = 3, GROUND = 6;
constexpr uint16_t pattern(int c) { return uint16_t(0x1111 * c); }
constexpr ring_fixture::Colours COLOURS{pattern(PLAYER), pattern(OPPONENT), pattern(RING),
                                        pattern(RING),   pattern(RING),     pattern(RING)};
constexpr ring_fixture::P3 PLAYER_AT{-10, 0, 2600}, OPPONENT_AT{10, 0, 2300};

// The figures on a ground of their own colour, so that what a figure draws
// in colour 0 (its outlines) shows too.
struct Screen {
    M m;
    Screen() { prepare_scene_screen(m, GROUND); }
};

Picture figures_only(bool opponent_nearer, uint16_t only) {
    Screen s;
    ring_fixture::set_up(s.m, COLOURS, PLAYER_AT, OPPONENT_AT, opponent_nearer, only);
    ring_fixture::draw(s.m, false);
    return snapshot(SCREEN);
}

TEST(TandyRingScene, NearerBoxerCoversTheFartherWhereBothReach) {
    const Picture player = figures_only(true, 1), opponent = figures_only(true, 2);
    for (bool opponent_nearer : {true, false}) {
        const Picture both = figures_only(opponent_nearer, 0);
        ring_fixture::expect_nearer_covers(player, opponent, both, opponent_nearer, GROUND);
        if (opponent_nearer) save_png(both, "ring_scene_boxers");
    }
}

TEST(TandyRingScene, FrameWithRingBehindAndRopesInFront) {
    Screen s;
    ring_fixture::set_up(s.m, COLOURS, PLAYER_AT, OPPONENT_AT, true, 0);
    const Picture ground = snapshot(SCREEN);
    ASSERT_TRUE(s.m.call(Rid::draw3d_objects, {uint16_t(1)}).returned);
    const Picture ring = snapshot(SCREEN);
    ASSERT_TRUE(s.m.call(Rid::draw3d_select_draw_items).returned);
    ASSERT_TRUE(s.m.call(Rid::draw3d_figures).returned);
    const Picture before = snapshot(SCREEN);
    ASSERT_TRUE(s.m.call(Rid::draw3d_overlay_objects).returned);
    const Picture after = snapshot(SCREEN);
    save_png(after, "ring_scene");
    EXPECT_EQ(frame_difference(after), -1) << "the card shows what the bytes hold";

    // The figures' screen object, aligned to whole bytes, holds every pixel they drew.
    const ring_fixture::Trace t = ring_fixture::trace(s.m);
    ASSERT_TRUE(
        s.m.call(Rid::surf_align_rect_list, {s.m.ds_word(ds::cur_object_rects), s.m.ds_word(ds::cur_object_flags)})
            .returned);
    const uint16_t rect = uint16_t(s.m.ds_word(ds::cur_object_rects) + 8 * 3);
    const int x0 = int16_t(s.m.ds_word(rect)), y0 = int16_t(s.m.ds_word(uint16_t(rect + 2)));
    const int x1 = int16_t(s.m.ds_word(uint16_t(rect + 4))), y1 = int16_t(s.m.ds_word(uint16_t(rect + 6)));
    EXPECT_NE(t.objects[3][4], 0) << "the figures' object is flagged";
    EXPECT_EQ(x0 % 2, 0);
    EXPECT_EQ(x1 % 2, 0);

    int wrong = 0, outside = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int g = ground.get(x, y), r = ring.get(x, y), b = before.get(x, y);
            if (r != g && r != RING && wrong++ < 5) ADD_FAILURE() << x << "," << y << " ring drew " << r;
            if (b != r && !(x >= x0 && x < x1 && y >= y0 && y < y1) && outside++ < 5)
                ADD_FAILURE() << x << "," << y << " drawn outside the object's rectangle";
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(outside, 0);
    ring_fixture::expect_ropes_over_figures(before, after, RING, PLAYER, OPPONENT);
}

}  // namespace JABWELL_TEST_ID
