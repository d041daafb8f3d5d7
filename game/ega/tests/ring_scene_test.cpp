// Two synthetic boxers in the ring, drawn through the real draw list, the
// figure routines, the edge and face routines and the EGA program's polygon,
// triangle and line drawing onto the planar screen: the nearer boxer covers
// the farther one wherever both reach, the facing ropes lie over both, and
// the frame through the planar frame builder goes to a PNG.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/common/tests/ring_fixture.h"
#include "game/ega/tests/ring_screen.h"

namespace JABWELL_TEST_ID {

using ring_fixture::P3;
using planar_test::M;
using planar_test::Picture;
using planar_test::Rid;

constexpr uint8_t PLAYER = 10, OPPONENT = 12, TOP = 2, SIDE = 3, POST = 14, ROPE = 15;
constexpr ring_fixture::Colours COLOURS{0x11 * PLAYER, 0x11 * OPPONENT, 0x11 * TOP, 0x11 * SIDE, 0x11 * POST, 0x11 * ROPE};

using Screen = ega_test::RingScreen;

void scene(M& m, bool opponent_nearer, uint16_t only) {
    ring_fixture::set_up(m, COLOURS, P3{-10, 0, 2600}, P3{10, 0, 2300}, opponent_nearer, only);
}

Picture figures_only(bool opponent_nearer, uint16_t only) {
    Screen s;
    scene(s.m, opponent_nearer, only);
    ring_fixture::draw(s.m, false);
    return s.picture();
}

uint8_t at(const Picture& p, int x, int y) { return p[size_t(y * planar_test::W + x)]; }

TEST(EgaRingScene, NearerBoxerCoversTheFartherWhereBothReach) {
    const Picture player = figures_only(true, 1), opponent = figures_only(true, 2);
    for (bool opponent_nearer : {true, false}) {
        const Picture both = figures_only(opponent_nearer, 0);
        int shared = 0, wrong = 0;
        for (int y = 0; y < planar_test::H; y++)
            for (int x = 0; x < planar_test::W; x++) {
                const uint8_t p = at(player, x, y), o = at(opponent, x, y), got = at(both, x, y);
                uint8_t want = p ? p : o;
                if (p && o) shared++, want = opponent_nearer ? o : p;
                if (got != want && wrong++ < 5) ADD_FAILURE() << x << "," << y << " is " << int(got) << ", wants " << int(want);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(shared, 100) << "the two boxers should overlap";
    }
}

TEST(EgaRingScene, FrameWithRingBehindAndRopesInFront) {
    Screen s;
    scene(s.m, true, 0);
    ASSERT_TRUE(s.m.call(Rid::draw3d_objects, {uint16_t(1)}).returned);
    ASSERT_TRUE(s.m.call(Rid::draw3d_select_draw_items).returned);
    ASSERT_TRUE(s.m.call(Rid::draw3d_figures).returned);
    const Picture before = s.picture();
    ASSERT_TRUE(s.m.call(Rid::draw3d_overlay_objects).returned);
    const Picture after = s.picture();
    planar_test::save_png(after, "ega_ring_scene");
    EXPECT_EQ(s.m.ds_word(Ega::ds::draw3d_near_depth), 2);  // the near depth is 2 again after each ring pass
    int over_figures = 0, platform = 0, figures = 0, wrong = 0;
    for (int y = 0; y < planar_test::H; y++)
        for (int x = 0; x < planar_test::W; x++) {
            const uint8_t b = at(before, x, y), a = at(after, x, y);
            if (b != a) {
                if (a != ROPE && a != POST && wrong++ < 5) ADD_FAILURE() << x << "," << y << " became " << int(a);
                if (b == PLAYER || b == OPPONENT) over_figures++;
            }
            platform += a == TOP || a == SIDE;
            figures += a == PLAYER || a == OPPONENT;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(over_figures, 0) << "the facing ropes cross the boxers";
    EXPECT_GT(platform, 1000);
    EXPECT_GT(figures, 300);
    EXPECT_EQ(at(after, 160 + 50 * 160 / 2300, 100 + 150 * 130 / 2300), OPPONENT);  // the floor at a foot
}

}  // namespace JABWELL_TEST_ID
