// The career screens' 3D preview of one boxer, in any program: a boxer's
// record made side 0's pose through the career routine, whose appearance
// byte picks the figure's three colour words from the game's colour table
// (the routine's own colour step runs; scale, model and stance set-up are
// faked), then the figure alone drawn by the draw list and figure routines
// of the program's renderer on the current surface.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/common/tests/ring_fixture.h"

namespace preview_fixture {

// An appearance byte: colour numbers a (bits 3..7), b (bits 0..2) and the
// one after a, or the one after that where it would be b.
struct Case {
    uint8_t appearance;
    uint16_t a, b, c;
};
inline constexpr Case CASES[] = {
    {uint8_t(3 << 3 | 6), 3, 6, 4},
    {uint8_t(12 << 3 | 2), 12, 2, 5},  // 13 & 7
    {uint8_t(1 << 3 | 2), 1, 2, 3},    // a + 1 is b: the third moves on by one more
    {uint8_t(7 << 3 | 0), 7, 0, 1},    // 8 & 7 is b too
};
// The table's thirteen words: the words after it are the figures' own.
constexpr int TABLE_WORDS = 13;

// The test's own colours of the arms (Q) and legs (R), and the second
// colour of the trunk's checkerboard, which the programs' triangle fill
// gives a figure.
constexpr int Q = 2, R = 5, TRUNK_SECOND = 8;

// The colour table's entry k as a colour number: none of the colours
// above, one of its own for each entry the cases choose (8 to 11 are the
// ropes' colours and share one), so that 14 and 15 are free for a ground.
inline uint8_t table_colour(int k) {
    constexpr uint8_t COLOURS[13] = {1, 3, 4, 6, 7, 9, 10, 11, 12, 12, 12, 12, 13};
    return COLOURS[k];
}

// The boxer stands 1300 deep in the middle of the view: 130 pixels a unit
// of y / z, so the figure spans about x 140-180, y 62-126.
inline constexpr ring_fixture::P3 AT{0, 0, 1300};
inline constexpr int TRUNK_X = 160, TRUNK_Y = 100 - 120 * 130 / 1300;  // joint 11, inside the trunk's triangle
inline bool in_figure_box(int x, int y) { return x >= 136 && x < 184 && y >= 56 && y < 132; }

constexpr uint16_t RECORD_SEG = 0x7000;  // the test's own place of the record

template <class P, class Word>
void pose_and_draw(GameMachine<P>& m, uint8_t appearance, uint16_t q, uint16_t r, Word table_word) {
    using ds = typename P::ds;
    ring_fixture::set_up(m, ring_fixture::Colours{q, q, q, q, q, q}, AT, ring_fixture::P3{0, 0, 3000}, false, 1);
    m.set_ds_dword(ds::size_base_player, 6 * 1300);  // a base width of about 6 pixels
    m.set_ds_dword(ds::size_thigh_player, 4 * 1300);
    m.set_ds_word(ds::draw3d_shoulders_off, 0);    // the shoulders show the second colour
    for (int k = 0; k < TABLE_WORDS; k++) m.set_ds_word(uint16_t(ds::figure_param_table + 2 * k), table_word(k));
    m.set_ds_word(ds::figure_words_init, q);
    m.set_ds_word(ds::preview_colour_0, r);
    for (uint16_t w : {ds::trunk_colour_player, ds::colour_p_player, ds::object_param_player}) m.set_ds_word(w, 0);

    for (uint16_t i = 0; i < 136; i++) m.poke(RECORD_SEG, i, {0});
    m.poke_text(RECORD_SEG, 0, "PREVIEW");
    m.poke(RECORD_SEG, 25, {72, 85, 3, appearance});  // height, weight, model, appearance
    m.set_ds_word(ds::preview_model_cache, 0xFFFF);
    m.fake(P::Rid::scene_set_scale);
    Fake& model = m.fake(P::Rid::scene_set_object_model);
    m.fake(P::Rid::fight_preview_boxer_setup);
    ASSERT_TRUE(m.call(P::Rid::career_set_preview_pose, {uint16_t(0), Far{0, RECORD_SEG}}).returned);
    ASSERT_EQ(model.calls.size(), 1u);
    EXPECT_EQ(m.ds_text(ds::side_profile), "PREVIEW");
    ring_fixture::draw(m, false);
}

// The figure drawn, by its colours (`get` a picture's colour at x, y): all
// inside its box, in the trunk's checkerboard of the chosen first colour
// and the second, the shoulders' chosen second colour, the arms and legs;
// colour 0 as well where `outlines` (a ground of another colour shows them).
template <class Get>
void expect_figure(Get get, const Case& c, int ground, bool outlines) {
    const int trunk = table_colour(c.a), shoulders = table_colour(c.b);
    int counts[16] = {};
    int stray = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const int v = get(x, y);
            counts[v]++;
            if (v == ground) continue;
            const bool figure = v == trunk || v == TRUNK_SECOND || v == shoulders || v == Q || v == R || (outlines && v == 0);
            if ((!in_figure_box(x, y) || !figure) && stray++ < 5) ADD_FAILURE() << x << "," << y << " is " << v;
        }
    EXPECT_EQ(stray, 0);
    const int middle[2] = {get(TRUNK_X, TRUNK_Y), get(TRUNK_X + 1, TRUNK_Y)};
    EXPECT_TRUE((middle[0] == trunk && middle[1] == TRUNK_SECOND) || (middle[0] == TRUNK_SECOND && middle[1] == trunk))
        << "the trunk's middle: " << middle[0] << ", " << middle[1];
    EXPECT_GT(counts[trunk], 20);
    EXPECT_GT(counts[TRUNK_SECOND], 20);
    EXPECT_GT(counts[shoulders], 10);
    EXPECT_GT(counts[Q], 20);
    EXPECT_GT(counts[R], 20);
}

// The three colour words the pose chose.
template <class P, class Word>
void expect_params(const GameMachine<P>& m, const Case& c, Word table_word) {
    using ds = typename P::ds;
    EXPECT_EQ(m.ds_word(ds::trunk_colour_player), table_word(c.a));
    EXPECT_EQ(m.ds_word(ds::colour_p_player), table_word(c.b));
    EXPECT_EQ(m.ds_word(ds::object_param_player), table_word(c.c));
}

}  // namespace preview_fixture
