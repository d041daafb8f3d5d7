// Two synthetic boxers in the ring, drawn through the real draw list, the
// figure routines, the edge and face routines and the polygon fills into the
// 320 x 200 screen: the nearer boxer covers the farther one wherever both
// reach, the facing ropes lie over both, and a PNG of the frame is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/common/tests/ring_fixture.h"
#include "game/vga/tests/gfx_surface.h"
#include "game/vga/tests/ring_scene.h"

namespace JABWELL_TEST_ID {

// Its pixels are read through the MCGA/VGA renderer's surface.
JABWELL_PROGRAMS(RingScene, Vga);

using namespace gfx_test;
using namespace ring_scene;

template <class P>
void fake(GameMachine<P>& m, typename P::Rid r) { m.fake(r); }

template <class P>
void scene(GameMachine<P>& m, bool opponent_nearer, uint16_t only) {
    set_up(m, fake<P>, P3{-10, 0, 2600}, P3{10, 0, 2300}, opponent_nearer, only);
    m.budget = 100'000'000;
}

template <class P>
Picture figures_only(bool opponent_nearer, uint16_t only) {
    GameMachine<P> m;
    scene(m, opponent_nearer, only);
    EXPECT_TRUE(m.call(P::Rid::draw3d_select_draw_items).returned);
    EXPECT_TRUE(m.call(P::Rid::draw3d_figures).returned);
    return snapshot(m, SCREEN);
}

TYPED_TEST(RingScene, NearerBoxerCoversTheFartherWhereBothReach) {
    using P = TypeParam;
    const Picture player = figures_only<P>(true, 1), opponent = figures_only<P>(true, 2);
    for (bool opponent_nearer : {true, false}) {
        const Picture both = figures_only<P>(opponent_nearer, 0);
        int shared = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 320; x++) {
                const uint8_t p = const_cast<Picture&>(player).at(x, y), o = const_cast<Picture&>(opponent).at(x, y);
                const uint8_t got = const_cast<Picture&>(both).at(x, y);
                if (p == PLAYER && o == OPPONENT) {
                    shared++;
                    EXPECT_EQ(got, opponent_nearer ? OPPONENT : PLAYER) << x << "," << y;
                } else if (p == PLAYER || o == OPPONENT) {
                    EXPECT_EQ(got, p == PLAYER ? PLAYER : OPPONENT) << x << "," << y;
                } else {
                    EXPECT_EQ(got, 0) << x << "," << y;
                }
            }
        EXPECT_GT(shared, 100) << "the two boxers should overlap";
    }
}

TYPED_TEST(RingScene, FrameWithRingBehindAndRopesInFront) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    scene(m, true, 0);
    ASSERT_TRUE(m.call(Rid::draw3d_objects, {uint16_t(1)}).returned);
    ASSERT_TRUE(m.call(Rid::draw3d_select_draw_items).returned);
    ASSERT_TRUE(m.call(Rid::draw3d_figures).returned);
    Picture before = snapshot(m, SCREEN);
    ASSERT_TRUE(m.call(Rid::draw3d_overlay_objects).returned);
    Picture after = snapshot(m, SCREEN);
    save_png(after, "vga_ring_scene");
    EXPECT_EQ(m.ds_word(P::ds::draw3d_near_depth), 2);  // the near depth is 2 again after each ring pass
    int over_figures = 0, platform = 0, figures = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const uint8_t b = before.at(x, y), a = after.at(x, y);
            if (b != a) {
                EXPECT_TRUE(a == ROPE || a == POST) << x << "," << y;
                if (b == PLAYER || b == OPPONENT) over_figures++;
            }
            platform += a == TOP || a == SIDE;
            figures += a == PLAYER || a == OPPONENT;
        }
    EXPECT_GT(over_figures, 0) << "the facing ropes cross the boxers";
    EXPECT_GT(platform, 1000);
    EXPECT_GT(figures, 300);
    // The platform lies under the boxers' feet: the floor at a foot is the figure's.
    EXPECT_EQ(after.at(160 + 50 * 160 / 2300, 100 + 150 * 130 / 2300), OPPONENT);
}

// The same scene written by name into each program's data asks the same
// drawing of the renderer: the same calls with the same arguments and
// points, the same draw list order and the same dirty Rects.
struct Drawn {
    std::vector<std::vector<uint16_t>> calls;
    ring_fixture::Trace trace;
};

template <class P>
Drawn draw_scene(bool opponent_nearer) {
    using Rid = typename P::Rid;
    GameMachine<P> m;
    struct Leaf {
        Rid id;
        int words;        // the argument words the callee takes
        int points_at;    // the argument that points at points, -1 none
        int count_at;     // the argument with their count (-1: three)
        int record_words; // or the words of a record it points at
    };
    const Leaf leaves[] = {
        {Rid::gfx_fill_triangle, 3, 2, -1, 0},  {Rid::gfx_draw_line, 1, -1, -1, 14},
        {Rid::poly_fill, 3, 2, 1, 0},           {Rid::poly_fill_args, 8, -1, -1, 0},
        {Rid::poly_draw_line, 5, -1, -1, 0},    {Rid::poly_fill_circle, 4, -1, -1, 0},
        {Rid::mod_draw_rotated_quad, 6, -1, -1, 0}, {Rid::gfx_put_pixel_clipped, 3, -1, -1, 0},
        {Rid::ui_draw_band_lines, 1, -1, -1, 0},
    };
    Drawn d;
    for (uint16_t which = 0; which < std::size(leaves); which++) {
        const Leaf l = leaves[which];
        Fake& f = m.fake(l.id);
        f.action = [&m, &f, &d, l, which] {
            const auto& a = f.calls.back().args;
            std::vector<uint16_t> c{which};
            for (int i = 0; i < l.words; i++) c.push_back(a[size_t(i)]);
            if (l.points_at >= 0) {
                const int n = l.count_at >= 0 ? int16_t(a[size_t(l.count_at)]) : 3;
                for (int k = 0; k < 2 * n && k < 64; k++) c.push_back(m.ds_word(uint16_t(a[size_t(l.points_at)] + 2 * k)));
            }
            for (int k = 0; k < l.record_words; k++) c.push_back(m.ds_word(uint16_t(a[0] + 2 * k)));
            d.calls.push_back(c);
        };
    }
    ring_fixture::set_up(m, ring_fixture::Colours{10, 12, 20, 21, 30, 31}, ring_fixture::P3{-10, 0, 2600},
                         ring_fixture::P3{10, 0, 2300}, opponent_nearer, 0);
    ring_fixture::draw(m, true);
    d.trace = ring_fixture::trace(m);
    return d;
}

TEST(RingSceneAcrossPrograms, EgaAndCgaAskWhatVgaAsks) {
    for (bool opponent_nearer : {true, false}) {
        const Drawn vga = draw_scene<Vga>(opponent_nearer), ega = draw_scene<Ega>(opponent_nearer),
                    cga = draw_scene<Cga>(opponent_nearer);
        EXPECT_GT(vga.calls.size(), 20u);
        for (const Drawn* d : {&ega, &cga}) {
            const char* which = d == &ega ? "EGA" : "CGA";
            EXPECT_EQ(d->calls, vga.calls) << which << " " << opponent_nearer;
            EXPECT_EQ(d->trace.order, vga.trace.order) << which << " " << opponent_nearer;
            EXPECT_EQ(d->trace.objects, vga.trace.objects) << which << " " << opponent_nearer;
        }
        EXPECT_EQ(vga.trace.order.size(), 12u);
        EXPECT_NE(vga.trace.objects[3][4], 0) << "the player's pieces grow object 3";
        EXPECT_NE(vga.trace.objects[7][4], 0) << "the opponent's object 7";
    }
}

}  // namespace
