// Background pre-render (see scene_prerender.h). Included only by the file
// of each program that instantiates it.
#pragma once

#include "game/common/pushed_far.h"
#include "game/common/scene/scene_prerender.h"
#include "game/kit/routine.h"

namespace scene_prerender_detail {

constexpr uint16_t ARENA_DETAIL = 20;

// (on): when on differs from the buffer's presence, a non-zero on renders
// the background into the view buffer (made when missing) at the view's
// origin 0, 0, and 0 frees the buffer; either way the view has changed.
template <class P>
void body(Here<P>& R) {
    constexpr int KEPT_X = -2, KEPT_Y = -4;  // the view position, kept before anything else
    R.enter(4);
    R.block(10);  // the frame; the two positions' MOVs and stores; the argument's MOV, CMP and JNE
    R.set_local(KEPT_X, R.ds_word(P::ds::view_x));
    R.set_local(KEPT_Y, R.ds_word(P::ds::view_y));
    const uint16_t on = R.arg(0);
    if (on == R.ds_word(P::ds::view_surface_present)) {
        R.block(3);  // MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(3);  // OR, JE; CALL
    if (on != 0) {
        R.call_far(P::Rid::surf_create_view_buffer);
        R.block(3);  // the pointer's two PUSHes, its segment first; CALL
        R.call_far(P::Rid::surf_select_context, pushed_ds_far(R, P::ds::view_buffer));
        R.block(7);  // ADD SP,4; the height's PUSH, XOR and PUSH, the width's PUSH, PUSH; CALL
        const uint16_t height = R.ds_word(P::ds::view_height);
        const uint16_t width = R.ds_word(P::ds::view_width);
        R.call_far(P::Rid::gfx_set_clip_window, uint16_t(0), width, uint16_t(0), height);
        R.block(5);  // ADD SP,8; XOR, two PUSHes; CALL
        R.call_far(P::Rid::surf_set_view_position, uint16_t(0), uint16_t(0));
        R.block(2);  // ADD SP,4; CALL
        R.call_far(P::Rid::m3d_view_reset);
        R.block(3);  // MOV AX,20; PUSH AX; CALL
        R.call_far(P::Rid::arena_render_background, ARENA_DETAIL);
        R.block(4);  // ADD SP,2; the two kept words pushed; CALL
        const uint16_t kept_y = R.local(KEPT_Y);  // pushed first
        const uint16_t kept_x = R.local(KEPT_X);
        R.call_far(P::Rid::surf_set_view_position, kept_x, kept_y);
        R.block(2);  // ADD SP,4; CALL
        R.call_far(P::Rid::m3d_view_reset);
        R.block(2);  // the mode's store; JMP
        R.set_ds_word(P::ds::camera_mode, 1);
    } else {
        R.call_far(P::Rid::surf_free_view_buffer);
    }
    R.block(4);  // the flag's store; MOV SP,BP; POP BP; RETF
    R.set_ds_word(P::ds::view_dirty, 1);
    R.leave_ret_far();
}

}  // namespace scene_prerender_detail

template <class P>
void scene_prerender_background() {
    Here<P> R{P::Rid::scene_prerender_background};
    scene_prerender_detail::body(R);
}

// 1EB6:5806: the same bytes, entered under the fight module's segment.
template <class P>
void fight_prerender_alias() {
    Here<P> R{P::Rid::fight_prerender_alias};
    scene_prerender_detail::body(R);
}
