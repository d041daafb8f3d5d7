// Ring platform, posts and ropes (see draw3d_ring.h). Included only by the
// file of each program that instantiates it.
//
// The ring is drawn with the near depth 100 and leaves it at 2. The flag of
// side s for the camera's zones is the word at [zone x][zone z][s]: zero
// when the side faces the camera.
//
// The loops over sides, ropes and edges keep their counter in SI across
// their calls; every routine here keeps SI for its caller, so those that
// loop save it after the frame and restore it on each way out.
#pragma once

#include "game/common/render3d/draw3d_ring.h"
#include "game/kit/routine.h"

namespace draw3d_ring_detail {

constexpr uint16_t RING_NEAR = 100, OTHER_NEAR = 2;

// The flag's word: zone x times 24 by MOV, MOV and IMUL; zone z times 8 by
// MOV, MOV CL and SHL; the side's word offset by MOV and SHL; the two ADDs;
// the CMP with 0 and its jump.
template <class P>
uint16_t far_side(Here<P>& R, uint16_t s) {
    R.block(12);
    const uint16_t zone_x = R.ds_word(P::ds::cam_zone_x);
    const uint16_t zone_z = R.ds_word(P::ds::cam_zone_z);
    return R.ds_word(uint16_t(P::ds::draw3d_ring_far_sides + 24 * zone_x + 8 * zone_z + 2 * s));
}

template <class P>
void near_depth(Here<P>& R, uint16_t v) {
    R.block(1);
    R.set_ds_word(P::ds::draw3d_near_depth, v);
}

template <class P>
void part(Here<P>& R, uint16_t i, uint16_t j, uint16_t colour) {
    R.block(9);  // the colour's, j's and i's PUSHes, the two lists as MOV and PUSH, PUSH CS; CALL
    R.call_far(P::Rid::draw3d_model_part, P::ds::draw3d_ring_view_points, P::ds::draw3d_ring_screen_points, i, j,
               colour);
    R.block(1);  // ADD SP,10
}

}  // namespace draw3d_ring_detail

// A post 60 world units thick: (60 x the horizontal scale) / its distance.
// The pair's words are read where they are used: the first point's index
// for the distance, then both again for the band's pushes.
template <class P>
void draw3d_ring_post() {
    Here<P> R{P::Rid::draw3d_ring_post};
    R.enter(0);
    R.block(5);
    uint16_t width = 0;  // a post without width while the ring's detail is 0
    if (R.ds_word(P::ds::object_detail) != 0) {
        // The pair's pointer and the point's index; its address by MOV DX,6,
        // IMUL and ADD; PUSH; CALL.
        R.block(7);
        const uint16_t first = R.ds_word(R.arg(0));
        R.call_far(P::Rid::m3d_vec_length, uint16_t(P::ds::draw3d_ring_view_points + 6 * first));
        const uint16_t d = cpu_regs.AX;
        R.block(5);  // ADD SP,2; PUSH AX; the scale's two PUSHes, its high word first; CALL
        const uint16_t high = R.ds_word(uint16_t(P::ds::draw3d_post_width_scale + 2));
        const uint16_t low = R.ds_word(P::ds::draw3d_post_width_scale);
        R.call_far(P::Rid::geo_udiv32, low, high, d);
        R.block(3);  // ADD SP,6; the width kept; the JMP past the width's 0
        width = cpu_regs.AX;
    } else {
        R.block(1);  // the width's 0
    }
    // The pair's pointer into BX; the width's, colour's, j's and i's PUSHes,
    // the two lists as MOV and PUSH, PUSH CS; CALL.
    R.block(11);
    const uint16_t pair = R.arg(0);
    const uint16_t colour = R.arg(1);
    const uint16_t j = R.ds_word(pair);
    const uint16_t i = R.ds_word(uint16_t(pair + 2));
    R.call_far(P::Rid::draw3d_model_shape, P::ds::draw3d_ring_view_points, P::ds::draw3d_ring_screen_points, i, j,
               colour, width);
    R.block(3);  // ADD SP,12; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void draw3d_ring_ropes() {
    Here<P> R{P::Rid::draw3d_ring_ropes};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(4);  // PUSH BP; MOV BP,SP; PUSH SI; XOR SI,SI
    for (uint16_t m = 0; m < 3; m++) {
        R.block(6);
        // Pushed from memory, the colour first, then j and i; the list's
        // pointer loaded from the frame again, as only SI outlives a call.
        const uint16_t colour = R.ds_word(uint16_t(P::ds::draw3d_rope_colours + 2 * m));
        const uint16_t pairs = R.arg(0);
        const uint16_t j = R.ds_word(uint16_t(pairs + 4 * m));
        const uint16_t i = R.ds_word(uint16_t(pairs + 4 * m + 2));
        draw3d_ring_detail::part(R, i, j, colour);
        R.block(3);  // INC, CMP, JL
        if (m + 1 < 3) R.poll();
    }
    R.block(3);  // POP SI; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

template <class P>
void draw3d_ring_platform() {
    using namespace draw3d_ring_detail;
    Here<P> R{P::Rid::draw3d_ring_platform};
    R.enter(0);
    // Each call pushes its colour words from memory, the outline (the last
    // argument) first: the solid face's reads come after the far-side test,
    // and the outline alone reads only the side colour.
    auto face = [&](uint16_t f, uint16_t fill_at, uint16_t outline_at) {
        const uint16_t outline = R.ds_word(outline_at);
        const uint16_t fill = R.ds_word(fill_at);
        R.call_far(P::Rid::draw3d_face, P::ds::draw3d_ring_view_points, P::ds::draw3d_ring_screen_points, f,
                   uint16_t(4), fill, outline);
    };
    R.push_regs(Reg::SI);
    R.block(5);  // PUSH BP; MOV BP,SP; PUSH SI; CMP; JZ
    if (R.arg(0) != 0) {
        R.block(12);  // the six words as pushes, the constants by MOV; PUSH CS; CALL
        face(P::ds::draw3d_ring_top_face, P::ds::draw3d_ring_top_colour, P::ds::draw3d_ring_side_colour);
        R.block(2);  // ADD SP,12; XOR SI,SI
        for (uint16_t s = 0; s < 4; s++) {
            if (far_side(R, s) == 0) {
                R.block(12);  // the face's address made and pushed, the other words as above; PUSH CS; CALL
                face(uint16_t(P::ds::draw3d_ring_side_faces + 8 * s), P::ds::draw3d_ring_side_colour,
                     P::ds::draw3d_ring_top_colour);
                R.block(1);  // ADD SP,12
            }
            R.block(3);  // INC, CMP, JL
            if (s + 1 < 4) R.poll();
        }
    } else {
        R.block(1);  // XOR SI,SI
        for (uint16_t e = 0; e < 4; e++) {
            R.block(4);
            R.set_ds_word(P::ds::draw3d_dirty_object, 0);
            const uint16_t edge = uint16_t(P::ds::draw3d_ring_outline_edges + 4 * e);
            const uint16_t colour = R.ds_word(P::ds::draw3d_ring_side_colour);
            const uint16_t j = R.ds_word(edge);
            const uint16_t i = R.ds_word(uint16_t(edge + 2));
            part(R, i, j, colour);
            R.block(3);  // INC, CMP, JL
            if (e + 1 < 4) R.poll();
        }
    }
    R.block(3);  // POP SI; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// The post, then the ropes. Its 44 bytes end in POP CX, POP BP and RETF,
// so the ropes' near call returns 29h bytes in. Before it the steps fill
// the bytes with the store of 0 as XOR AX,AX and MOV [m],AX and the post's
// arguments removed by ADD SP,4 (as this code removes four bytes
// elsewhere; two POP CX with MOV WORD [m],0 would fill them too): the
// post's call returns 19h in.
template <class P>
void draw3d_side_rigging() {
    Here<P> R{P::Rid::draw3d_side_rigging};
    const Ip posted{uint16_t(R.entry + 0x19)}, roped{uint16_t(R.entry + 0x29)};
    R.enter(0);
    R.block(10);  // PUSH BP, MOV BP,SP, XOR, MOV, MOV BX, SHL, the two PUSHes, PUSH CS with the call
    R.zero_ax();
    R.set_ds_word(P::ds::draw3d_dirty_object, cpu_regs.AX);
    // The side's word offset from its argument, after the store and again
    // after the post's call, which leaves BX its own.
    const uint16_t side = R.arg(0);
    const uint16_t colour = R.ds_word(uint16_t(P::ds::draw3d_post_colours + 2 * side));
    const uint16_t points = R.ds_word(uint16_t(P::ds::draw3d_post_points + 2 * side));
    R.call_far(posted, P::Rid::draw3d_ring_post, points, colour);
    R.block(6, posted);  // ADD SP,4; the side's word offset by MOV BX and SHL; PUSH; PUSH CS; CALL
    const uint16_t again = R.arg(0);
    R.call_far(roped, P::Rid::draw3d_ring_ropes, R.ds_word(uint16_t(P::ds::draw3d_rope_pairs + 2 * again)));
    R.block(3, roped);  // POP CX; POP BP; RETF
    R.leave_ret_far();
}

// The platform and the posts and ropes of the sides turned away.
template <class P>
void draw3d_objects() {
    using namespace draw3d_ring_detail;
    Here<P> R{P::Rid::draw3d_objects};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(5);  // PUSH BP; MOV BP,SP; PUSH SI; CMP; JZ
    if (R.ds_word(P::ds::object_detail) == 0) {
        R.block(3);  // POP SI; POP BP; RETF
        R.pop_regs(Reg::SI);
        return R.leave_ret_far();
    }
    R.block(1);  // CALL
    R.call_far(P::Rid::surf_clip_to_view_inner);
    near_depth(R, RING_NEAR);
    R.block(3);  // PUSH; PUSH CS; CALL
    R.call_far(P::Rid::draw3d_ring_platform, R.arg(0));
    R.block(2);  // POP CX; XOR SI,SI
    for (uint16_t s = 0; s < 4; s++) {
        if (far_side(R, s) != 0) {
            R.block(3);  // PUSH; PUSH CS; CALL
            R.call_far(P::Rid::draw3d_side_rigging, s);
            R.block(1);  // POP CX
        }
        R.block(3);  // INC; CMP; JL
        if (s + 1 < 4) R.poll();
    }
    near_depth(R, OTHER_NEAR);
    R.block(1);  // CALL
    R.call_far(P::Rid::surf_clip_to_view);
    R.block(3);  // POP SI; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// The posts and ropes facing the camera, or the band lines while an
// overlay picture is held.
template <class P>
void draw3d_overlay_objects() {
    using namespace draw3d_ring_detail;
    Here<P> R{P::Rid::draw3d_overlay_objects};
    R.enter(0);
    R.push_regs(Reg::SI);
    R.block(4);  // PUSH BP; MOV BP,SP; PUSH SI; CALL
    R.call_far(P::Rid::surf_clip_to_view_inner);
    R.block(3);
    if (R.ds_word(P::ds::draw3d_overlay_picture) != 0) {
        R.block(1);  // CALL
        R.call_far(P::Rid::ui_draw_band_lines);
        R.block(4);  // JMP; POP SI; POP BP; RETF
        R.pop_regs(Reg::SI);
        return R.leave_ret_far();
    }
    R.block(3);
    if (R.ds_word(P::ds::object_detail) == 0) {
        R.block(3);  // POP SI; POP BP; RETF
        R.pop_regs(Reg::SI);
        return R.leave_ret_far();
    }
    near_depth(R, RING_NEAR);
    R.block(1);  // XOR SI,SI
    for (uint16_t s = 0; s < 4; s++) {
        if (far_side(R, s) == 0) {
            R.block(3);  // PUSH; PUSH CS; CALL
            R.call_far(P::Rid::draw3d_side_rigging, s);
            R.block(1);  // POP CX
        }
        R.block(3);  // INC; CMP; JL
        if (s + 1 < 4) R.poll();
    }
    near_depth(R, OTHER_NEAR);
    R.block(1);  // CALL
    R.call_far(P::Rid::surf_clip_to_view);
    R.block(3);  // POP SI; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}
