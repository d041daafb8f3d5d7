// Figure and head view build (see m3d_figures.h). Included only by the
// file of each program that instantiates it.
#pragma once

#include <initializer_list>

#include "game/common/geometry/geo_angles.h"
#include "game/common/scene/scene_object_record.h"
#include "game/common/scene/m3d_figures.h"
#include "game/kit/routine.h"

namespace m3d_figures_detail {

constexpr uint16_t VEC = 6, SCREEN = 4, MATRIX = 18;
constexpr uint16_t FIGURE_POINTS = 8;  // FigureRecord: point k at +8 + 6k
constexpr uint16_t EXTRA_POINT = 23, EYE_FIRST = 12;
constexpr uint16_t HEAD_DETAIL_OBJECT = 3, FIGURE_DETAIL_EXTRA = 5;
constexpr uint16_t IN_VIEW_MARGIN = 10;
constexpr int16_t TARGET_DISTANCE = 70;

inline uint16_t point(uint16_t list, uint16_t k) { return uint16_t(list + VEC * k); }
inline uint16_t half_sum(uint16_t a, uint16_t b) { return uint16_t(int16_t(uint16_t(a + b)) / 2); }

// One figure's words for the view build.
struct Side {
    uint16_t figure, eye_view, figure_off, matrix, origin, view_points, screen_points, centre, bearing, elevation,
        in_view, depth[4], head_mirrored, head_object, head_view_points, head_screen_points, pitch, heading;
};

template <class P>
Side side(bool opponent) {
    using d = typename P::ds;
    if (opponent)
        return {d::opponent_figure,
                d::view_from_opponent,
                d::opponent_figure_off,
                d::opponent_figure_matrix,
                d::opponent_view_origin,
                d::draw3d_opponent_view_joints,
                d::opponent_screen_points,
                d::opponent_head_centre,
                d::opponent_head_bearing,
                d::opponent_head_elevation,
                d::opponent_head_in_view,
                {d::opponent_depth_19_20, d::opponent_depth_15_16, d::opponent_depth_19_18, d::opponent_depth_15_14},
                d::opponent_head_mirrored,
                d::opponent_head_object,
                d::opponent_head_view_points,
                d::opponent_head_screen_points,
                d::opponent_head_pitch,
                d::opponent_head_heading};
    return {d::player_figure,
            d::view_from_player,
            d::player_figure_off,
            d::player_figure_matrix,
            d::player_view_origin,
            d::draw3d_player_view_joints,
            d::player_screen_points,
            d::player_head_centre,
            d::player_head_bearing,
            d::player_head_elevation,
            d::player_head_in_view,
            {d::player_depth_19_20, d::player_depth_15_16, d::player_depth_19_18, d::player_depth_15_14},
            d::player_head_mirrored,
            d::player_head_object,
            d::player_head_view_points,
            d::player_head_screen_points,
            d::player_head_pitch,
            d::player_head_heading};
}

template <class P>
void copy_vec(Here<P>& R, uint16_t to, uint16_t from) {
    for (uint16_t c = 0; c < VEC; c += 2) {
        R.block(2);
        R.set_ds_word(uint16_t(to + c), R.ds_word(uint16_t(from + c)));
    }
}

// A static result copied from the offset a call left in AX: MOV BX,AX,
// then each word's load and store.
template <class P>
void copy_result(Here<P>& R, uint16_t to) {
    const uint16_t from = cpu_regs.AX;
    R.block(1);
    cpu_regs.BX = from;
    copy_vec(R, to, from);
}

// The head's pitch and heading from figure points 22 and 13, the heading
// measured after the pitch is turned out of both points.
// Frame: point 22's copy at BP-12, point 13's at BP-6, DI saved below,
// then SI; the copies go through ES := SS, which stays.
template <class P>
void head_angles(Here<P>& R, const Side& s) {
    R.enter(2 * VEC);
    R.push_regs(Reg::DI, Reg::SI);
    const uint16_t q = R.local_addr(-int(2 * VEC)), r = R.local_addr(-int(VEC));
    const uint16_t points = uint16_t(s.figure + FIGURE_POINTS);
    R.block(7);  // the frame, ES := SS
    cpu_regs.ES = cpu_regs.SS;
    copy_vec(R, q, point(points, 22));
    copy_vec(R, r, point(points, 13));
    R.block(6);  // two LEAs and PUSHes, PUSH CS; CALL
    R.call_far(P::Rid::m3d_angle_yz, q, r);
    R.block(5);  // ADD SP; the SUB and store; the eye view's CMP and jump
    const uint16_t pitch = uint16_t(cpu_regs.AX - R.ds_word(P::ds::head_rest_pitch));
    R.set_ds_word(s.pitch, pitch);
    uint16_t heading = 0;
    if (R.ds_word(s.eye_view) == 0) {
        // Each turn negates the stored pitch word, read again for it.
        R.block(7);  // MOV, NEG, PUSH; LEA, PUSH; PUSH CS; CALL
        R.call_far(P::Rid::m3d_rotate_x_neg, q, uint16_t(0u - R.ds_word(s.pitch)));
        R.block(1 + 7);  // PUSH CS with the call
        R.call_far(P::Rid::m3d_rotate_x_neg, r, uint16_t(0u - R.ds_word(s.pitch)));
        R.block(1 + 6);  // ADD SP; two LEAs and PUSHes, PUSH CS; CALL
        R.call_far(P::Rid::m3d_heading_xz, q, r);
        R.block(2);  // ADD SP; SUB
        heading = uint16_t(cpu_regs.AX - R.ds_word(P::ds::head_rest_heading));
    } else {
        R.block(2);  // XOR AX,AX and the JMP past the turns to the store
    }
    R.block(6);  // the store; POP SI, POP DI, MOV SP,BP, POP BP, RETF
    R.set_ds_word(s.heading, heading);
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// Steps 2 of the build for one figure: camera and screen points, head
// centre, bearing, elevation, the in-view flag and the depth words.
template <class P>
void figure_points(Here<P>& R, const Side& s, uint16_t n) {
    R.block(2);
    if (R.ds_word(s.figure_off) != 0) return;
    const uint16_t points = uint16_t(s.figure + FIGURE_POINTS);
    R.block(2);
    if (R.ds_word(s.eye_view) == 0) {
        R.block(13);  // the count's PUSH, five addresses as MOV and PUSH, PUSH CS; CALL
        R.call_far(P::Rid::m3d_build_view_matrix, n, s.matrix, s.origin, points, s.view_points, s.screen_points);
        R.block(2);  // ADD SP, JMP
    } else {
        R.block(15);  // the count's MOV, SUB and PUSH, five addresses as MOV and PUSH, PUSH CS; CALL
        R.call_far(P::Rid::m3d_build_view_matrix, uint16_t(n - EYE_FIRST), s.matrix, s.origin,
                   point(points, EYE_FIRST), point(s.view_points, EYE_FIRST),
                   uint16_t(s.screen_points + SCREEN * EYE_FIRST));
        R.block(1);  // ADD SP
    }
    R.block(6);  // two addresses as MOV and PUSH, PUSH CS; CALL
    R.call_far(P::Rid::m3d_vec_midpoint, point(s.view_points, 22), point(s.view_points, 13));
    R.block(1);  // ADD SP
    copy_result(R, s.centre);
    R.block(4);  // MOV AX, PUSH z, PUSH AX, CALL
    // The angles' first arguments are in AX at their calls: a centre on the
    // view axis (x and z, or y and z, both 0) gives 0.
    cpu_regs.AX = R.ds_word(s.centre);
    arctangent(R, cpu_regs.AX, R.ds_word(uint16_t(s.centre + 4)));
    R.block(6);  // ADD SP; the store; MOV AX, PUSH z, PUSH AX, CALL
    R.set_ds_word(s.bearing, cpu_regs.AX);
    cpu_regs.AX = R.ds_word(uint16_t(s.centre + 2));
    arctangent(R, cpu_regs.AX, R.ds_word(uint16_t(s.centre + 4)));
    R.block(2);  // ADD SP; the store
    R.set_ds_word(s.elevation, cpu_regs.AX);
    // Each angle's magnitude: MOV AX, OR AX,AX, JGE and NEG for a negative
    // one (|-32768| stays negative, as NEG leaves it); the limit's MOV DX,
    // ADD DX,10, CMP AX,DX and JGE out. The elevation is tested only when
    // the bearing passes. Then MOV AX,1 and JMP, or XOR AX,AX; the store.
    auto within = [&R](uint16_t angle, uint16_t limit) {
        const uint16_t a = R.ds_word(angle);
        R.block(3 + (int16_t(a) < 0 ? 1 : 0) + 4);
        const int16_t m = int16_t(int16_t(a) < 0 ? uint16_t(0u - a) : a);
        return m < int16_t(uint16_t(R.ds_word(limit) + IN_VIEW_MARGIN));
    };
    const bool in_view = within(s.bearing, P::ds::projection_scale) && within(s.elevation, P::ds::projection_scale_vertical);
    R.block(in_view ? 2 + 1 : 1 + 1);
    R.set_ds_word(s.in_view, in_view ? 1 : 0);
    const uint16_t pairs[4][2] = {{19, 20}, {15, 16}, {19, 18}, {15, 14}};
    for (int i = 0; i < 4; i++) {
        R.block(6);  // MOV, ADD, CWD, SUB, SAR, MOV
        const uint16_t z1 = R.ds_word(uint16_t(point(s.view_points, pairs[i][0]) + 4));
        const uint16_t z2 = R.ds_word(uint16_t(point(s.view_points, pairs[i][1]) + 4));
        R.set_ds_word(s.depth[i], half_sum(z1, z2));
    }
}

// Step 7 of the build for one head: its orientation from figure points 12,
// 13 and 22, the view cell's flags and the needed vertices carried over.
template <class P>
void head_object(Here<P>& R, const Side& s, uint16_t list, uint16_t t, uint16_t v, uint16_t w, uint16_t d) {
    namespace o = scene_object;
    // The eye view's, the figure's and the in-view word's tests in turn, a
    // CMP and its jump past the head each: the first that fails leaves.
    R.block(2);
    if (R.ds_word(s.eye_view) != 0) return;
    R.block(2);
    if (R.ds_word(s.figure_off) != 0) return;
    R.block(2);
    if (R.ds_word(s.in_view) == 0) return;
    const uint16_t points = uint16_t(s.figure + FIGURE_POINTS);
    copy_vec(R, list, point(points, 12));
    copy_vec(R, uint16_t(list + VEC), point(points, 13));
    copy_vec(R, uint16_t(list + 2 * VEC), point(points, 22));
    R.block(4);  // LEA, PUSH, PUSH CS; CALL
    R.call_far(P::Rid::m3d_orient_to_vector, list);
    // ADD SP; the result kept; the mirror's CMP and jump; the base's MOV,
    // and for the mirrored one the JMP past the other's; three pushes, CALL
    const uint16_t orientation = cpu_regs.AX;
    const bool mirrored = R.ds_word(s.head_mirrored) != 0;
    R.block(mirrored ? 12 : 11);
    const uint16_t base = mirrored ? P::ds::head_base_matrix_mirrored : P::ds::head_base_matrix;
    R.call_far(P::Rid::geo_mat3_mul, base, orientation, t);
    R.block(1 + 7);  // ADD SP; three addresses as LEA or MOV and PUSH, CALL
    R.call_far(P::Rid::geo_mat3_mul, t, s.matrix, v);
    R.block(1 + 5);
    R.call_far(P::Rid::geo_mat3_transpose, v, w);
    R.block(1 + 7);
    R.call_far(P::Rid::geo_mat3_mul_vec, s.centre, w, d);
    R.block(1 + 6);  // PUSH CS with the call
    R.call_far(P::Rid::m3d_view_clip, s.head_object, d);
    R.block(1 + 15);  // ADD SP; the count's PUSH, six addresses as MOV and PUSH, PUSH CS; CALL
    const uint16_t obj = s.head_object;
    R.call_far(P::Rid::m3d_path_step, R.ds_word(uint16_t(obj + o::vertex_count)), v, s.centre,
               uint16_t(obj + o::vertices), s.head_view_points, s.head_screen_points, uint16_t(obj + o::vertex_needed));
    R.block(1);  // ADD SP
}

}  // namespace m3d_figures_detail

template <class P>
void m3d_view_angle_a() {  // the player's head
    Here<P> R{P::Rid::m3d_view_angle_a};
    m3d_figures_detail::head_angles(R, m3d_figures_detail::side<P>(false));
}

template <class P>
void m3d_view_angle_b() {  // the opponent's head
    Here<P> R{P::Rid::m3d_view_angle_b};
    m3d_figures_detail::head_angles(R, m3d_figures_detail::side<P>(true));
}

// (obj, dir): the object's per-view flags picked from its masks by the
// view cell of dir: cells 0 to 15 in the masks' high words, 16 to 31 in the
// low words, each by its bit of the table. Frame: the cell at BP-2 (less
// 16 when above 15), the bit at BP-4, the word chosen (1 high, 0 low) at
// BP-6, in 16 bytes; SI saved below.
template <class P>
void m3d_view_clip() {
    namespace o = scene_object;
    Here<P> R{P::Rid::m3d_view_clip};
    R.enter(16);
    R.push_regs(Reg::SI);
    R.block(7);  // the frame; MOV SI, PUSH dir, CALL
    const uint16_t obj = R.arg(0);
    R.call_far(P::Rid::m3d_bounds32, R.arg(1));
    R.block(10);  // ADD SP; the cell's store, test and fold; the word's flag; the bit's load and store
    R.set_local(-2, cpu_regs.AX);
    if (int16_t(R.local(-2)) > 15) {
        R.set_local(-2, uint16_t(R.local(-2) - 16));
        R.set_local(-6, 0);
    } else {
        R.set_local(-6, 1);
    }
    R.set_local(-4, R.ds_word(uint16_t(P::ds::view_clip_masks + 2 * R.local(-2))));
    uint16_t w = 0, bit = 0;  // the chosen word's byte offset (DI less SI), the bit (DX)
    auto flag = [&](uint16_t masks, uint16_t i) {
        return uint8_t((R.ds_word(uint16_t(obj + masks + 4 * i + w)) & bit) != 0 ? 1 : 0);
    };
    // Each count is tested for non-zero before a pass and counted down, so
    // one of 8000h or more runs as many passes as its unsigned value. Each
    // loop: the count loaded into CX, BX on the flags and DI on the chosen
    // mask words (the word flag at BP-6 doubled and added), the bit in DX;
    // a pass is JCXZ out, DEC CX, for each flag the mask word read, ANDed
    // with DX, turned into 1 or 0 by NEG/SBB/NEG and stored (6), INC BX,
    // ADD DI,4 and the JMP back; the JCXZ that leaves runs into what
    // follows. A
    // count whose last flag would lie past the record stops the run before
    // its loop writes: the record is built from the program's own tables,
    // so no file is there to name.
    R.block(6);  // MOV CX; MOV BX,SI; MOV DI,[BP-6], SHL, ADD DI,SI; MOV DX,[BP-4]
    const uint16_t faces = R.ds_word(uint16_t(obj + o::face_count));
    w = uint16_t(R.local(-6) << 1);
    bit = R.local(-4);
    if (faces > uint16_t(o::RECORD - o::face_front_all))
        R.index_past_table("an object record", "face", uint16_t(faces - 1), uint16_t(o::RECORD - o::face_front_all));
    for (uint16_t i = 0; i != faces; i++) {
        R.block(2 + 6 + 6 + 3);
        R.set_ds_byte(uint16_t(obj + o::face_front_any + i), flag(o::face_any_mask, i));
        R.set_ds_byte(uint16_t(obj + o::face_front_all + i), flag(o::face_all_mask, i));
        R.poll();
    }
    R.block(1 + 5);  // the faces' last JCXZ; the vertices' CX, BX and DI as the faces'
    const uint16_t vertices = R.ds_word(uint16_t(obj + o::vertex_count));
    w = uint16_t(R.local(-6) << 1);
    if (vertices > uint16_t(o::RECORD - o::vertex_needed))
        R.index_past_table("an object record", "vertex", uint16_t(vertices - 1), uint16_t(o::RECORD - o::vertex_needed));
    for (uint16_t j = 0; j != vertices; j++) {
        R.block(2 + 6 + 3);
        R.set_ds_byte(uint16_t(obj + o::vertex_needed + j), flag(o::vertex_any_mask, j));
        R.poll();
    }
    R.block(5);  // the last test; POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// (a, b, c): AX = a point 70 units from b, away from a and toward c's side
// (c - a scaled to the length of b - a, minus b - a), or c itself when that
// difference is zero.
// Frame (24 bytes, DI saved below, then SI): b - a at BP-14, c - a at BP-8,
// the length ratio at BP-2, their difference at BP-20, its length at
// BP-24, the factor 70 / length at BP-22.
template <class P>
void m3d_view_target_step() {
    using namespace m3d_figures_detail;
    Here<P> R{P::Rid::m3d_view_target_step};
    R.enter(24);
    R.push_regs(Reg::DI, Reg::SI);
    auto done = [&] {
        R.block(5);  // POP SI; POP DI; MOV SP,BP; POP BP; RETF
        R.pop_regs(Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    const uint16_t v1 = R.local_addr(-14), v2 = R.local_addr(-8), v3 = R.local_addr(-20);
    R.block(9);  // the frame; PUSH a, PUSH b, PUSH CS; CALL
    // The three points are pushed (or loaded) from the frame at each use.
    {
        const uint16_t a = R.arg(0);
        const uint16_t b = R.arg(1);
        R.call_far(P::Rid::m3d_vec_sub, b, a);
    }
    R.block(1);  // ADD SP
    copy_result(R, v1);
    R.block(4);  // PUSH; PUSH; PUSH CS; CALL
    {
        const uint16_t a = R.arg(0);
        const uint16_t c = R.arg(2);
        R.call_far(P::Rid::m3d_vec_sub, c, a);
    }
    R.block(1);
    copy_result(R, v2);
    R.block(4);  // LEA; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::m3d_vec_length, v1);
    R.block(6);  // ADD SP; the length kept; LEA, PUSH, PUSH CS; CALL
    const uint16_t l1 = cpu_regs.AX;
    R.call_far(P::Rid::m3d_vec_length, v2);
    R.block(5);  // ADD SP; PUSH AX, PUSH the first, PUSH CS; CALL
    R.call_far(P::Rid::m3d_div_q14, l1, cpu_regs.AX);
    R.set_local(-2, cpu_regs.AX);
    R.block(7);  // ADD SP; the store; PUSH it, LEA, PUSH, PUSH CS; CALL
    R.call_far(P::Rid::m3d_blend_q14_b, v2, R.local(-2));
    R.block(7);  // ADD SP; two LEAs and PUSHes, PUSH CS; CALL
    R.call_far(P::Rid::m3d_vec_sub, v2, v1);
    R.block(1);
    copy_result(R, v3);
    R.block(4);  // LEA; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::m3d_vec_length, v3);
    R.set_local(-24, cpu_regs.AX);
    R.block(4);  // ADD SP; the store; CMP, JNE
    const int16_t l = int16_t(R.local(-24));
    if (l == 0) {
        R.block(2);  // MOV AX,c; JMP
        cpu_regs.AX = R.arg(2);
        return done();
    }
    // MOV AX,70; CWD; IDIV; the store: no register holds the length past
    // the CMP, so the division takes it from the frame again.
    R.block(4);
    R.set_local(-22, uint16_t(int16_t(TARGET_DISTANCE / int16_t(R.local(-24)))));
    // Each product overwrites DX:AX, and nothing loaded the quotient into
    // another register: each component's product takes it from the frame.
    for (uint16_t k = 0; k < VEC; k += 2) {
        R.block(4);
        const uint16_t at = uint16_t(v3 + k);
        const int16_t x = int16_t(R.ds_word(at));
        R.set_ds_word(at, uint16_t(int32_t(x) * int16_t(R.local(-22))));
    }
    R.block(4);  // LEA; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::m3d_vec_length, v3);
    R.block(6);  // ADD SP; PUSH AX; MOV AX,70 and PUSH; PUSH CS; CALL
    R.call_far(P::Rid::m3d_div_q14, uint16_t(TARGET_DISTANCE), cpu_regs.AX);
    R.set_local(-2, cpu_regs.AX);
    R.block(7);  // ADD SP; the store; PUSH it, LEA, PUSH, PUSH CS; CALL
    R.call_far(P::Rid::m3d_blend_q14_b, v3, R.local(-2));
    R.block(6);  // ADD SP; LEA, PUSH, PUSH b, PUSH CS; CALL
    R.call_far(P::Rid::m3d_vec_add, R.arg(1), v3);
    R.block(1);  // ADD SP
    done();
}

// The figures into camera coordinates and onto the screen, their heads'
// angles, and at head detail 3 the head objects for this view.
// Frame: the point count at BP-8, the head's three points at BP-62, its
// matrices at BP-26 (the head's turn, then the transpose of the view's)
// and BP-44 (the head's view), the head centre in its own axes at BP-6;
// DI saved below, then SI.
template <class P>
void m3d_view_build() {
    using namespace m3d_figures_detail;
    Here<P> R{P::Rid::m3d_view_build};
    R.enter(62);
    R.push_regs(Reg::DI, Reg::SI);
    auto done = [&] {
        R.block(5);  // POP SI; POP DI; MOV SP,BP; POP BP; RETF
        R.pop_regs(Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    const uint16_t list = R.local_addr(-62), t = R.local_addr(-26), v = R.local_addr(-44), w = t;
    const uint16_t d = R.local_addr(-6);
    R.block(8);  // the frame; the count's store; the detail's CMP and jump
    uint16_t n = EXTRA_POINT;
    R.set_local(-8, n);
    if (R.ds_word(P::ds::draw3d_trunk_style) == FIGURE_DETAIL_EXTRA) {
        for (bool opponent : {false, true}) {
            const Side s = side<P>(opponent);
            R.block(3);
            if (R.ds_word(s.eye_view) != 0) continue;
            const uint16_t points = uint16_t(s.figure + FIGURE_POINTS);
            R.block(8);  // the three addresses as MOV and PUSH; PUSH CS; CALL
            R.call_far(P::Rid::m3d_view_target_step, point(points, 5), point(points, 11), point(points, 12));
            R.block(1);  // ADD SP
            copy_result(R, point(points, EXTRA_POINT));
        }
        R.block(1);  // the count's store
        n = EXTRA_POINT + 1;
        R.set_local(-8, n);
    }
    figure_points(R, side<P>(false), R.local(-8));
    figure_points(R, side<P>(true), R.local(-8));
    // The detail word is read only when no figure camera is current: the
    // camera word's CMP and the jump past the detail's CMP and jump.
    R.block(2);
    if (R.ds_word(P::ds::head_tracking) == 0) {
        R.block(2);
        if (R.ds_word(P::ds::head_detail) != HEAD_DETAIL_OBJECT) return done();
    }
    R.block(2);  // PUSH CS; CALL
    R.call_far(P::Rid::m3d_view_angle_a);
    R.block(2);  // PUSH CS; CALL
    R.call_far(P::Rid::m3d_view_angle_b);
    R.block(3);
    if (R.ds_word(P::ds::head_detail) != HEAD_DETAIL_OBJECT) return done();
    head_object(R, side<P>(false), list, t, v, w, d);
    head_object(R, side<P>(true), list, t, v, w, d);
    R.block(1);
    done();
}
