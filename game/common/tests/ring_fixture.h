// Two synthetic boxers in a synthetic ring, written by name into any
// program's data for the draw list, the figure, edge and face routines and
// the ring: the same scene in every program, whose renderer then draws it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/common/tests/geo_tables.h"
#include "game/kit/fixture.h"

namespace ring_fixture {

struct P3 {
    int16_t x, y, z;
};

// The test's own places: the bias words the depth keys add and the ring's
// post and rope index lists.
constexpr uint16_t BIAS_WORDS = 0x0200, POINTERS = 0x0240;

struct Colours {
    uint16_t player, opponent, top, side, post, rope;
};

// A projection of 160 pixels per unit of x / z, 130 of y / z.
template <class P>
void put_point(GameMachine<P>& m, uint16_t view, uint16_t screen, int k, P3 p) {
    m.set_ds_word(uint16_t(view + 6 * k), uint16_t(p.x));
    m.set_ds_word(uint16_t(view + 6 * k + 2), uint16_t(p.y));
    m.set_ds_word(uint16_t(view + 6 * k + 4), uint16_t(p.z));
    m.set_ds_word(uint16_t(screen + 4 * k), uint16_t(160 + p.x * 160 / p.z));
    m.set_ds_word(uint16_t(screen + 4 * k + 2), uint16_t(100 - p.y * 130 / p.z));
}

// A boxer facing the eye, feet on the floor at y -200.
inline constexpr P3 FIGURE[24] = {
    {-70, 30, -90}, {-75, 40, -80}, {-80, 60, -60}, {-95, 120, -30}, {-60, 230, 0},
    {0, 240, 0},
    {60, 230, 0},   {95, 120, -30}, {80, 60, -60},  {75, 40, -80},   {70, 30, -90},
    {0, 120, 0},    {0, 0, 0},      {0, 290, 0},
    {-30, 0, 0},    {-40, -100, 0}, {-40, -190, 0}, {-40, -200, -30},
    {30, 0, 0},     {40, -100, 0},  {40, -190, 0},  {40, -200, -30},
    {0, 330, 0},    {0, 120, -5},
};

template <class P>
void put_figure(GameMachine<P>& m, uint16_t view, uint16_t screen, P3 base) {
    for (int k = 0; k < 24; k++)
        put_point(m, view, screen, k,
                  P3{int16_t(base.x + FIGURE[k].x), int16_t(base.y + FIGURE[k].y), int16_t(base.z + FIGURE[k].z)});
}

// The ring: platform corners 0..3, the front lower edge 4, 5, the front post
// 6, 7 and ropes 8..13, the back post 14, 15 and ropes 16..21. Side 0 faces
// the eye (its post and ropes go over the figures), 1..3 are turned away.
template <class P>
void put_ring(GameMachine<P>& m, const Colours& c) {
    using ds = typename P::ds;
    const P3 pts[22] = {
        {-1000, -200, 1500}, {1000, -200, 1500}, {1000, -200, 3500}, {-1000, -200, 3500}, {1000, -400, 1500},
        {-1000, -400, 1500}, {-1000, -200, 1500}, {-1000, 300, 1500}, {-1000, 0, 1500},   {1000, 0, 1500},
        {-1000, 100, 1500},  {1000, 100, 1500},  {-1000, 200, 1500},  {1000, 200, 1500},  {1000, -200, 3500},
        {1000, 300, 3500},   {-1000, 0, 3500},   {1000, 0, 3500},     {-1000, 100, 3500},  {1000, 100, 3500},
        {-1000, 200, 3500},  {1000, 200, 3500},
    };
    for (int k = 0; k < 22; k++) put_point(m, ds::draw3d_ring_view_points, ds::draw3d_ring_screen_points, k, pts[k]);
    const uint16_t top[4] = {0, 1, 2, 3}, front[4] = {1, 0, 5, 4};
    for (int i = 0; i < 4; i++) {
        m.set_ds_word(uint16_t(ds::draw3d_ring_top_face + 2 * i), top[i]);
        m.set_ds_word(uint16_t(ds::draw3d_ring_side_faces + 2 * i), front[i]);
    }
    const uint16_t pairs[2][8] = {{6, 7, 8, 9, 10, 11, 12, 13}, {14, 15, 16, 17, 18, 19, 20, 21}};
    for (int g = 0; g < 2; g++)
        for (int i = 0; i < 8; i++) m.set_ds_word(uint16_t(POINTERS + 16 * g + 2 * i), pairs[g][i]);
    m.set_ds_word(ds::cam_zone_x, 0), m.set_ds_word(ds::cam_zone_z, 0);
    for (int s = 0; s < 4; s++) {
        const uint16_t g = s == 0 ? 0 : 1;
        m.set_ds_word(uint16_t(ds::draw3d_ring_far_sides + 2 * s), g);
        m.set_ds_word(uint16_t(ds::draw3d_post_points + 2 * s), uint16_t(POINTERS + 16 * g));
        m.set_ds_word(uint16_t(ds::draw3d_rope_pairs + 2 * s), uint16_t(POINTERS + 16 * g + 4));
        m.set_ds_word(uint16_t(ds::draw3d_post_colours + 2 * s), c.post);
    }
    for (int i = 0; i < 3; i++) m.set_ds_word(uint16_t(ds::draw3d_rope_colours + 2 * i), c.rope);
    m.set_ds_word(ds::draw3d_ring_top_colour, c.top);
    m.set_ds_word(ds::draw3d_ring_side_colour, c.side);
    m.set_ds_dword(ds::draw3d_post_width_scale, 60 * 160);
}

// The scene on the current surface: body detail 3 (single-triangle trunk,
// no shoulders or toes), the boxers at their places with their widths and
// colours, the draw lists, which boxer is nearer (the bias words the depth
// keys add), `only` (1 or 2: just that boxer, else both) and the ring; the
// screen objects on, twelve of them, so that every one of them grows its Rect.
template <class P>
void set_up(GameMachine<P>& m, const Colours& c, P3 player, P3 opponent, bool opponent_nearer, uint16_t only) {
    using ds = typename P::ds;
    geo_tables::write<P>(m);
    m.fake(P::Rid::draw3d_set_view_params);
    m.set_ds_word(ds::draw3d_near_depth, 2);
    m.set_ds_word(ds::draw3d_body_detail, 3);
    m.set_ds_word(ds::draw3d_trunk_style, 3);
    m.set_ds_word(ds::draw3d_shoulders_off, 1);
    m.set_ds_word(ds::draw3d_toe_discs, 0);
    m.set_ds_word(ds::object_detail, 1);
    put_figure(m, ds::draw3d_player_view_joints, ds::player_screen_points, player);
    put_figure(m, ds::draw3d_opponent_view_joints, ds::opponent_screen_points, opponent);
    m.set_ds_dword(ds::size_base_player, 14 * 2600);  // base widths of about 14 pixels
    m.set_ds_dword(ds::size_base_opponent, 14 * 2300);
    m.set_ds_dword(ds::size_thigh_player, 10 * 2600);  // thighs of about 10
    m.set_ds_dword(ds::size_thigh_opponent, 10 * 2300);
    for (uint16_t at : {ds::trunk_colour_player, ds::colour_p_player, ds::figure_words_init, ds::preview_colour_0})
        m.set_ds_word(at, c.player);
    for (uint16_t at : {ds::trunk_colour_opponent, ds::colour_p_opponent, ds::colour_q_opponent, ds::colour_r_opponent})
        m.set_ds_word(at, c.opponent);
    for (int k = 0; k < 12; k++) {
        m.set_ds_word(uint16_t(ds::draw3d_items_both + 2 * k), uint16_t(k));
        m.set_ds_word(uint16_t(ds::draw3d_item_bias + 2 * k), uint16_t(BIAS_WORDS + (k >= 6 ? 2 : 0)));
    }
    for (int k = 0; k < 6; k++) {
        m.set_ds_word(uint16_t(ds::draw3d_items_player + 2 * k), uint16_t(k));
        m.set_ds_word(uint16_t(ds::draw3d_items_opponent + 2 * k), uint16_t(6 + k));
    }
    m.set_ds_word(BIAS_WORDS, opponent_nearer ? 2600 : 2300);
    m.set_ds_word(uint16_t(BIAS_WORDS + 2), opponent_nearer ? 2300 : 2600);
    for (uint16_t side : {0, 2}) {
        m.set_ds_word(uint16_t(ds::draw3d_leg1_object + side), 3);
        m.set_ds_word(uint16_t(ds::draw3d_leg0_object + side), 3);
    }
    m.set_ds_word(ds::opponent_figure_off, only == 1 ? 1 : 0);
    m.set_ds_word(ds::player_figure_off, only == 2 ? 1 : 0);
    put_ring(m, c);
    m.set_ds_word(ds::view_rect, 0), m.set_ds_word(ds::view_rect + 2, 0);
    m.set_ds_word(ds::view_rect + 4, 320), m.set_ds_word(ds::view_rect + 6, 200);
    m.set_ds_word(ds::dirty_union_valid, 0);
    m.budget = 100'000'000;
    EXPECT_TRUE(m.call(P::Rid::surf_init_objects, {uint16_t(12)}).returned);
}

// What the frame leaves beside its pixels: the draw list in its order and
// the current set's object Rects (x0, y0, x1, y1) with their flags.
struct Trace {
    std::vector<uint16_t> order;
    std::vector<std::array<int16_t, 5>> objects;
    bool operator==(const Trace&) const = default;
};

template <class P>
Trace trace(const GameMachine<P>& m) {
    using ds = typename P::ds;
    Trace t;
    const uint16_t list = m.ds_word(ds::draw3d_item_list);
    for (uint16_t k = 0; k < m.ds_word(ds::draw3d_item_count); k++) t.order.push_back(m.ds_word(uint16_t(list + 2 * k)));
    const uint16_t rects = m.ds_word(ds::cur_object_rects), flags = m.ds_word(ds::cur_object_flags);
    for (uint16_t i = 0; i < 12; i++) {
        std::array<int16_t, 5> o;
        for (int w = 0; w < 4; w++) o[size_t(w)] = int16_t(m.ds_word(uint16_t(rects + 8 * i + 2 * w)));
        o[4] = int16_t(m.ds_word(uint16_t(flags + 2 * i)));
        t.objects.push_back(o);
    }
    return t;
}

// The frame: the ring behind, the draw list and figures, the facing ropes.
template <class P>
void draw(GameMachine<P>& m, bool ring) {
    if (ring) {
        EXPECT_TRUE(m.call(P::Rid::draw3d_objects, {uint16_t(1)}).returned);
    }
    EXPECT_TRUE(m.call(P::Rid::draw3d_select_draw_items).returned);
    EXPECT_TRUE(m.call(P::Rid::draw3d_figures).returned);
    if (ring) {
        EXPECT_TRUE(m.call(P::Rid::draw3d_overlay_objects).returned);
    }
}

// Each boxer drawn alone and both together on a ground of colour `ground`:
// where both reach, the nearer one shows; elsewhere whichever drew there.
template <class Picture>
void expect_nearer_covers(const Picture& player, const Picture& opponent, const Picture& both, bool opponent_nearer,
                          int ground) {
    int shared = 0, wrong = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int p = player.get(x, y), o = opponent.get(x, y), got = both.get(x, y);
            int want = p != ground ? p : o;
            if (p != ground && o != ground) shared++, want = opponent_nearer ? o : p;
            if (got != want && wrong++ < 5) ADD_FAILURE() << x << "," << y << " is " << got << ", wants " << want;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(shared, 100) << "the two boxers should overlap";
}

// The facing ropes drawn over the frame, between the pictures before and
// after (any picture type with get(x, y) of a 320 x 200 screen): every pixel
// they change takes the ring's colour, some of them over the boxers, and the
// ring and the boxers still show.
template <class Picture>
void expect_ropes_over_figures(const Picture& before, const Picture& after, int ring, int player, int opponent) {
    int over_figures = 0, ring_px = 0, figures = 0, wrong = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int b = before.get(x, y), a = after.get(x, y);
            if (b != a) {
                if (a != ring && wrong++ < 5) ADD_FAILURE() << x << "," << y << " became " << a;
                if (b == player || b == opponent) over_figures++;
            }
            ring_px += a == ring;
            figures += a == player || a == opponent;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(over_figures, 0) << "the facing ropes cross the boxers";
    EXPECT_GT(ring_px, 1000);
    EXPECT_GT(figures, 300);
    EXPECT_EQ(after.get(160 + 50 * 160 / 2300, 100 + 150 * 130 / 2300), opponent);  // the floor at a foot
}

}  // namespace ring_fixture
