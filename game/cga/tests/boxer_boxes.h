// The boxer boxes of the CGA 3D screen (the career screens' previews): the
// player's box at the left and the opponent's at the right, and the camera
// and projection faked by a view set-up that puts both boxers' points in
// the middle of the box being drawn, the hidden one four pixels to the
// right, so that only the hiding of the other boxer keeps it out.
#pragma once

#include <cstdint>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/ring_fixture.h"

namespace cga_test {

struct Box {
    int x, y, w, h;
};
constexpr Box PLAYER_BOX{8, 6, 88, 112}, OPPONENT_BOX{224, 6, 88, 112};

inline bool inside(Box b, int x, int y) { return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h; }

// A boxer centred on the box's middle, dx pixels to the right, at depth
// 1300 (160 pixels a unit of x / z, 130 of y / z about (160, 100)); the
// figure reaches 33 pixels above its base and 20 below.
inline ring_fixture::P3 base_for(Box b, int dx) {
    constexpr int Z = 1300;
    const int cx = b.x + b.w / 2 + dx, cy = b.y + b.h / 2 + 6;
    return ring_fixture::P3{int16_t((cx - 160) * Z / 160), int16_t((100 - cy) * Z / 130), Z};
}

// The camera, the projection and the fight's phase and clock faked; the
// view set-up projects both boxers into the box the frame draws (the
// player's while the opponent's figure is off).
inline void fake_the_view(M& m) {
    for (Rid id : {Rid::cam_build_view, Rid::cam_clamp_position, Rid::cam_aim_at_target, Rid::cam_set_projection,
                   Rid::cam_render_view, Rid::fight_set_phase, Rid::scene_set_projection, Rid::fight_tick})
        m.fake(id);
    m.fake(Rid::m3d_view_setup).action = [&m] {
        using d = Cga::ds;
        const bool players = m.ds_word(d::opponent_figure_off) != 0;
        const Box b = players ? PLAYER_BOX : OPPONENT_BOX;
        ring_fixture::put_figure(m, d::draw3d_player_view_joints, d::player_screen_points,
                                 base_for(b, players ? 0 : 4));
        ring_fixture::put_figure(m, d::draw3d_opponent_view_joints, d::opponent_screen_points,
                                 base_for(b, players ? 4 : 0));
    };
}

}  // namespace cga_test
