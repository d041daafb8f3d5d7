// Projection and zoom (see cam_projection.h). Included only by the file of
// each program that instantiates it.
//
// A numerator is a source word times the horizontal projection scale,
// unsigned, stored low word first.
#pragma once

#include "game/common/render3d/cam_projection.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/kit/routine.h"

namespace cam_projection_detail {

// The numerator from the word at DS:src into DS:dst.
template <class P>
void numerator(Here<P>& R, uint16_t dst, uint16_t src) {
    R.block(4);
    R.call_far(P::Rid::geo_scale_by_focal_x, R.ds_word(src));
    R.block(3);  // POP CX; the two words' stores
    R.set_ds_word(dst, cpu_regs.AX);
    R.set_ds_word(uint16_t(dst + 2), cpu_regs.DX);
}

// The numerator of a constant.
template <class P>
void numerator_of(Here<P>& R, uint16_t dst, uint16_t v) {
    R.block(3);
    R.call_far(P::Rid::geo_scale_by_focal_x, v);
    R.block(3);  // POP CX; the two words' stores
    R.set_ds_word(dst, cpu_regs.AX);
    R.set_ds_word(uint16_t(dst + 2), cpu_regs.DX);
}

}  // namespace cam_projection_detail

template <class P>
void cam_projection_tables() {
    using namespace cam_projection_detail;
    Here<P> R{P::Rid::cam_projection_tables};
    R.enter(0);
    R.block(4);
    // Each eye-view test reads its flag where it stands.
    const auto from_player = [&] { return R.ds_word(P::ds::view_from_player) != 0; };
    const auto from_opponent = [&] { return R.ds_word(P::ds::view_from_opponent) != 0; };
    if (R.ds_word(P::ds::head_detail) == 2) {
        R.block(2);  // the player's eye-view test and its jump
        if (!from_player()) numerator(R, P::ds::size_object_player, P::ds::source_object_player);
        R.block(2);
        if (!from_opponent()) {
            numerator(R, P::ds::size_object_opponent, P::ds::source_object_opponent);
            R.block(1);  // JMP past the constant's (the opponent's eye-view test jumps there itself)
        }
    } else {
        numerator_of(R, P::ds::size_object_fixed, 7);
    }
    R.block(3);
    if (R.ds_word(P::ds::draw3d_toe_discs) == 1) {
        numerator(R, P::ds::size_toe_player, P::ds::source_toe_player);
        numerator(R, P::ds::size_toe_opponent, P::ds::source_toe_opponent);
    }
    const uint16_t detail = R.ds_word(P::ds::draw3d_body_detail);
    R.block(detail == 4 ? 3 : 5);  // MOV; CMP 4; JNE; where it fails, CMP 1 and JE
    if (detail == 4) {
        numerator(R, P::ds::size_ankle_player, P::ds::source_ankle_player);
        numerator(R, P::ds::size_ankle_opponent, P::ds::source_ankle_opponent);
        numerator(R, P::ds::size_knee_player, P::ds::source_knee_player);
        numerator(R, P::ds::size_knee_opponent, P::ds::source_knee_opponent);
        numerator(R, P::ds::size_c6f4_player, P::ds::source_c6f4_player);
        numerator(R, P::ds::size_c6f4_opponent, P::ds::source_c6f4_opponent);
        R.block(2);
        if (!from_player()) {
            numerator(R, P::ds::size_b06e_player, P::ds::source_b06e_player);
            numerator(R, P::ds::size_arm_player, P::ds::source_arm_player);
            numerator(R, P::ds::size_hand_player, P::ds::source_hand_player);
            numerator(R, P::ds::size_base_player, P::ds::source_base_player);
        }
        R.block(2);
        if (!from_opponent()) {
            numerator(R, P::ds::size_b06e_opponent, P::ds::source_b06e_opponent);
            numerator(R, P::ds::size_arm_opponent, P::ds::source_arm_opponent);
            numerator(R, P::ds::size_hand_opponent, P::ds::source_hand_opponent);
            numerator(R, P::ds::size_base_opponent, P::ds::source_base_opponent);
            R.block(1);  // JMP past the other details' arm
        }
    } else if (detail != 1) {
        numerator(R, P::ds::size_thigh_player, P::ds::source_thigh_player);
        numerator(R, P::ds::size_thigh_opponent, P::ds::source_thigh_opponent);
        R.block(2);
        if (!from_player()) numerator(R, P::ds::size_base_player, P::ds::source_base_player);
        R.block(2);
        if (!from_opponent()) numerator(R, P::ds::size_base_opponent, P::ds::source_base_opponent);
    }
    numerator_of(R, P::ds::draw3d_post_width_scale, 60);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Sets the view half angle and everything derived from it; a pre-rendered
// background no longer fits and is given up first.
template <class P>
void cam_set_projection() {
    Here<P> R{P::Rid::cam_set_projection};
    R.enter(0);
    R.block(5);  // PUSH BP; MOV BP,SP; XOR AX,AX; PUSH AX; CALL
    R.call_far(P::Rid::scene_prerender_background, uint16_t(0));
    const uint16_t a = R.arg(0);
    R.block(6);  // POP CX; the angle's MOV and store; the ratio's PUSH, PUSH AX; CALL
    R.set_ds_word(P::ds::projection_scale, a);
    fixmul(R, a, R.ds_word(P::ds::view_aspect));
    R.block(2);
    R.set_ds_word(P::ds::projection_scale_vertical, cpu_regs.AX);
    // The height's and width's PUSHes, XOR and PUSH, the angle's PUSH from
    // the word just stored; CALL.
    R.block(6);
    const uint16_t height = R.ds_word(P::ds::view_height);
    const uint16_t width = R.ds_word(P::ds::view_width);
    const uint16_t angle = R.ds_word(P::ds::projection_scale);
    R.call_far(P::Rid::geo_set_projection, angle, uint16_t(0), width, height);
    R.block(3);  // ADD SP,8; PUSH CS; CALL
    R.call_far(P::Rid::cam_projection_tables);
    R.block(2);
    R.set_ds_word(P::ds::view_dirty, 1);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// The zoom steps have no frame of their own: the angle loaded, compared
// and the jump past the step (three), the step, its push, the call and the
// argument dropped (four more) where the angle moves, and the RETF: what
// the 20 and 22 bytes up to the next entries hold.
template <class P>
void cam_zoom_in() {
    Here<P> R{P::Rid::cam_zoom_in};
    R.block(3);
    const int16_t a = int16_t(R.ds_word(P::ds::projection_scale));
    if (a > 20) {
        R.block(4);  // the step, PUSH AX, PUSH CS; CALL
        R.call_far(P::Rid::cam_set_projection, uint16_t(a - 1));
        R.block(1);  // POP CX
    }
    R.block(1);
    R.ret_far();
}

template <class P>
void cam_zoom_out() {
    Here<P> R{P::Rid::cam_zoom_out};
    R.block(3);
    const int16_t a = int16_t(R.ds_word(P::ds::projection_scale));
    if (a < 140) {
        R.block(4);  // the step, PUSH AX, PUSH CS; CALL
        R.call_far(P::Rid::cam_set_projection, uint16_t(a + 1));
        R.block(1);  // POP CX
    }
    R.block(1);
    R.ret_far();
}
