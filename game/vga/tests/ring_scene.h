// Two synthetic boxers in a synthetic ring, written into the MCGA/VGA
// program's data for its draw list, figure, edge, face and polygon routines:
// the ring scene test draws it and checks the picture, the benchmark draws
// it frame after frame.
#pragma once

#include <cstdint>

#include "game/common/tests/geo_tables.h"
#include "game/vga/tests/gfx_surface.h"

namespace ring_scene {

using gfx_test::CS;  // the renderer's runtime code segment
using gfx_test::M;

constexpr uint8_t PLAYER = 10, OPPONENT = 12, TOP = 20, SIDE = 21, POST = 30, ROPE = 31;
constexpr uint16_t BIAS_WORDS = 0x9800, RING_VIEW = 0xA160, RING_SCREEN = 0x96D8, POINTERS = 0x9900;

struct P3 {
    int16_t x, y, z;
};

// A projection of 160 pixels per unit of x / z, 130 of y / z.
inline void put_point(M& m, uint16_t view, uint16_t screen, int k, P3 p) {
    m.set_ds_word(uint16_t(view + 6 * k), uint16_t(p.x));
    m.set_ds_word(uint16_t(view + 6 * k + 2), uint16_t(p.y));
    m.set_ds_word(uint16_t(view + 6 * k + 4), uint16_t(p.z));
    m.set_ds_word(uint16_t(screen + 4 * k), uint16_t(160 + p.x * 160 / p.z));
    m.set_ds_word(uint16_t(screen + 4 * k + 2), uint16_t(100 - p.y * 130 / p.z));
}

// A boxer facing the eye, feet on the floor at y -200.
inline constexpr P3 FIGURE[24] = {
    {-70, 30, -90}, {-75, 40, -80}, {-80, 60, -60}, {-95, 120, -30}, {-60, 230, 0},   // arm A, hand to shoulder
    {0, 240, 0},                                                                       // neck
    {60, 230, 0},   {95, 120, -30}, {80, 60, -60},  {75, 40, -80},   {70, 30, -90},   // arm B
    {0, 120, 0},    {0, 0, 0},      {0, 290, 0},                                       // spine, head
    {-30, 0, 0},    {-40, -100, 0}, {-40, -190, 0}, {-40, -200, -30},                  // leg 0
    {30, 0, 0},     {40, -100, 0},  {40, -190, 0},  {40, -200, -30},                   // leg 1
    {0, 330, 0},    {0, 120, -5},
};

inline void put_figure(M& m, uint16_t view, uint16_t screen, P3 base) {
    for (int k = 0; k < 24; k++)
        put_point(m, view, screen, k, P3{int16_t(base.x + FIGURE[k].x), int16_t(base.y + FIGURE[k].y),
                                        int16_t(base.z + FIGURE[k].z)});
}

// The two boxers' points where the figure routines read them.
inline void put_boxers(M& m, P3 player, P3 opponent) {
    put_figure(m, 0xBC66, 0xBC02, player);
    put_figure(m, 0xC660, 0xC5EE, opponent);
}

// The ring: platform corners 0..3, the front lower edge 4, 5, the front post
// 6, 7 and ropes 8..13, the back post 14, 15 and ropes 16..21.
inline void put_ring(M& m) {
    const P3 pts[22] = {
        {-1000, -200, 1500}, {1000, -200, 1500}, {1000, -200, 3500}, {-1000, -200, 3500}, {1000, -400, 1500},
        {-1000, -400, 1500}, {-1000, -200, 1500}, {-1000, 300, 1500}, {-1000, 0, 1500},   {1000, 0, 1500},
        {-1000, 100, 1500},  {1000, 100, 1500},  {-1000, 200, 1500},  {1000, 200, 1500},  {1000, -200, 3500},
        {1000, 300, 3500},   {-1000, 0, 3500},   {1000, 0, 3500},     {-1000, 100, 3500},  {1000, 100, 3500},
        {-1000, 200, 3500},  {1000, 200, 3500},
    };
    for (int k = 0; k < 22; k++) put_point(m, RING_VIEW, RING_SCREEN, k, pts[k]);
    const uint16_t top[4] = {0, 1, 2, 3}, front[4] = {1, 0, 5, 4};
    for (int i = 0; i < 4; i++) {
        m.set_ds_word(uint16_t(0x58A0 + 2 * i), top[i]);
        m.set_ds_word(uint16_t(0x58A8 + 2 * i), front[i]);
    }
    // Side 0 faces the eye (its post and ropes go over the figures), 1..3 turned away.
    const uint16_t pairs[2][8] = {{6, 7, 8, 9, 10, 11, 12, 13}, {14, 15, 16, 17, 18, 19, 20, 21}};
    for (int g = 0; g < 2; g++)
        for (int i = 0; i < 8; i++) m.set_ds_word(uint16_t(POINTERS + 16 * g + 2 * i), pairs[g][i]);
    for (int s = 0; s < 4; s++) {
        const uint16_t g = s == 0 ? 0 : 1;
        m.set_ds_word(uint16_t(0x5848 + 2 * s), g);
        m.set_ds_word(uint16_t(0x5A54 + 2 * s), uint16_t(POINTERS + 16 * g));
        m.set_ds_word(uint16_t(0x5A4C + 2 * s), uint16_t(POINTERS + 16 * g + 4));
        m.set_ds_word(uint16_t(0x687A + 2 * s), POST);
    }
    for (int i = 0; i < 3; i++) m.set_ds_word(uint16_t(0x6856 + 2 * i), ROPE);
    m.set_ds_word(0x686A, TOP);
    m.set_ds_word(0x6874, SIDE);
    m.set_ds_dword(0xABC8, 60 * 160);
}

// The whole scene on the screen surface: the renderer's neighbours that
// track dirty areas and clip to the view given to `stand_in` (a fake or a
// stub), body detail 3 (single-triangle trunk, no shoulders or toes), the
// boxers at their places with their widths and colours, the draw lists,
// which boxer is nearer (the bias words the depth keys add), `only` (1 or
// 2: just that boxer drawn, else both) and the ring.
inline void set_up(M& m, void (*stand_in)(M&, Vga::Rid), P3 player, P3 opponent, bool opponent_nearer,
                   uint16_t only) {
    using Rid = Vga::Rid;
    gfx_test::select(m, gfx_test::SCREEN);
    m.poke_word(CS, 0x61F8, 0);
    m.set_ds_word(0x7E2C, CS);
    m.set_ds_word(0x7E30, CS);
    geo_tables::write<Vga>(m);
    for (Rid r : {Rid::surf_dirty_add_point, Rid::surf_dirty_add_box, Rid::surf_dirty_add_points,
                  Rid::surf_dirty_add_rect, Rid::surf_clip_to_view_inner, Rid::surf_clip_to_view,
                  Rid::draw3d_set_view_params})
        stand_in(m, r);
    m.set_ds_word(0x5846, 2);
    m.set_ds_word(0xA896, 3);
    m.set_ds_word(0x5F38, 3);
    m.set_ds_word(0xC89E, 1);
    m.set_ds_word(0x5F3C, 0);
    m.set_ds_word(0x5F3A, 1);
    put_boxers(m, player, opponent);
    m.set_ds_dword(0x9326, 14 * 2600);  // base widths of about 14 pixels
    m.set_ds_dword(0x932C, 14 * 2300);
    m.set_ds_dword(0xA7A0, 10 * 2600);  // thighs of about 10
    m.set_ds_dword(0xA878, 10 * 2300);
    for (uint16_t at : {0xC8FC, 0xCD2C, 0x6860, 0xAD72}) m.set_ds_word(at, PLAYER);
    for (uint16_t at : {0xCBE0, 0xCD2E, 0x6862, 0xAD8C}) m.set_ds_word(at, OPPONENT);
    for (int c = 0; c < 12; c++) {
        const bool opp = c >= 6;
        m.set_ds_word(uint16_t(0x5A14 + 2 * c), uint16_t(c));
        m.set_ds_word(uint16_t(0x5A2C + 2 * c), uint16_t(BIAS_WORDS + (opp ? 2 : 0)));
    }
    for (int c = 0; c < 6; c++) {
        m.set_ds_word(uint16_t(0x5A08 + 2 * c), uint16_t(c));
        m.set_ds_word(uint16_t(0x59FC + 2 * c), uint16_t(6 + c));
    }
    m.set_ds_word(BIAS_WORDS, opponent_nearer ? 2600 : 2300);
    m.set_ds_word(uint16_t(BIAS_WORDS + 2), opponent_nearer ? 2300 : 2600);
    for (uint16_t at : {0xCEB6, 0xCEB8, 0xCEF8, 0xCEFA}) m.set_ds_word(at, 3);
    m.set_ds_word(0xC880, only == 1 ? 1 : 0);
    m.set_ds_word(0xC8FE, only == 2 ? 1 : 0);
    put_ring(m);
}

}  // namespace ring_scene
