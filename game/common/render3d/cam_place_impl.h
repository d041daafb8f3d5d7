// Camera placement (see cam_place.h). Included only by the file of each
// program that instantiates it.
//
// A FigureRecord holds the position (Vec3) at +0, the heading at +6 and
// the joints in the figure's own frame from +8 (joint 13 at +56h, joint 22
// at +8Ch). turn(v, -h) takes a joint to world directions.
#pragma once

#include "game/common/render3d/cam_place.h"
#include "game/common/geometry/geo_angles.h"
#include "game/common/geometry/geo_fixmul.h"
#include "game/kit/routine.h"

namespace cam_place_detail {

constexpr uint16_t HEADING = 6, JOINT13 = 0x56, JOINT22 = 0x8C;

template <class P>
void copy_vec(Here<P>& R, uint16_t dst, uint16_t src) {
    R.block(6);
    for (uint16_t c = 0; c < 6; c += 2) R.set_ds_word(uint16_t(dst + c), R.ds_word(uint16_t(src + c)));
}

// A copy of a vector routine's result: its pointer taken from AX into BX
// first (MOV BX,AX), then the three words.
template <class P>
void copy_result(Here<P>& R, uint16_t dst) {
    R.block(1);
    copy_vec(R, dst, cpu_regs.AX);
}

// The world point of a figure's joint at +j into the local v; AX its sum's
// offset. The sum takes the figure's position first, the turned joint second.
template <class P>
uint16_t joint_in_world(Here<P>& R, uint16_t fig, uint16_t j, uint16_t v) {
    copy_vec(R, v, uint16_t(fig + j));
    R.block(4);  // the heading's PUSH; LEA, PUSH; CALL
    R.call_far(P::Rid::m3d_rotate_y_neg, v, R.ds_word(uint16_t(fig + HEADING)));
    R.block(6);  // ADD SP,4; LEA, PUSH; the figure as MOV and PUSH; CALL
    R.call_far(P::Rid::m3d_vec_add, fig, v);
    return cpu_regs.AX;
}

// The eye view builds the viewer's turn before it takes the eye point
// where the program's own code does so.
template <class P>
constexpr bool eye_matrix_first() {
    if constexpr (requires { P::cam_eye_matrix_first; })
        return P::cam_eye_matrix_first;
    else
        return false;
}

inline uint16_t zone(int16_t c) { return c > 1000 ? 0 : c < -1000 ? 2 : 1; }

template <class P>
uint16_t atan2(Here<P>& R, uint16_t a, uint16_t b) {
    R.block(3);
    arctangent(R, a, b);
    return cpu_regs.AX;
}

inline int16_t wrapped_abs(uint16_t d) {
    int16_t v = int16_t(d);
    if (v > 512)
        v = int16_t(v - 1024);
    else if (v < -512)
        v = int16_t(v + 1024);
    return v < 0 ? int16_t(-v) : v;
}

}  // namespace cam_place_detail

template <class P>
void cam_place_eye() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_place_eye};
    R.enter(0);
    const uint16_t e = R.arg(0);
    R.block(3);  // PUSH BP; MOV BP,SP; the pointer into BX
    // Each word loaded, compared with the eye's and the jump on a
    // difference, up to the first that differs.
    uint32_t same = 0;
    while (same < 3) {
        const uint16_t w = R.ds_word(uint16_t(e + 2 * same));
        if (w != R.ds_word(uint16_t(P::ds::camera_position + 2 * same))) break;
        same++;
    }
    R.block(3 * (same < 3 ? same + 1 : 3));
    if (same == 3) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }
    // The three words copied (MOV and MOV each, from the point again), the
    // eye's x loaded (z is still in AX from its copy); each zone by its
    // CMPs and jumps to the store taken; the two flags.
    uint16_t z = 0;
    for (uint16_t c = 0; c < 6; c += 2) {
        z = R.ds_word(uint16_t(e + c));
        R.set_ds_word(uint16_t(P::ds::camera_position + c), z);
    }
    const uint16_t x = R.ds_word(P::ds::camera_position);
    auto zone_steps = [](int16_t c) -> uint32_t { return c > 1000 ? 4 : c < -1000 ? 6 : 5; };
    R.block(6 + 1 + zone_steps(s16(x)) + zone_steps(s16(z)) + 2);
    R.set_ds_word(P::ds::cam_zone_x, zone(s16(x)));
    R.set_ds_word(P::ds::cam_zone_z, zone(s16(z)));
    R.set_ds_word(P::ds::cam_moved, 1);
    R.set_ds_word(P::ds::view_dirty, 1);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void cam_aim_at_target() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_aim_at_target};
    R.enter(8);
    const uint16_t l = R.arg(0);
    // PUSH BP; MOV BP,SP; SUB SP,8; the pointer into BX; each difference
    // loaded, taken and kept in the frame (dx, dy, dz at BP-2, -4, -6, the
    // heading later at BP-8): the 93 bytes of the routine hold this form.
    R.block(13);
    // The point's word is loaded, the eye's taken from it.
    auto less_eye = [&R, l](uint16_t c) {
        const uint16_t point = R.ds_word(uint16_t(l + c));
        return uint16_t(point - R.ds_word(uint16_t(P::ds::camera_position + c)));
    };
    const uint16_t dx = less_eye(0);
    const uint16_t dy = less_eye(2);
    const uint16_t dz = less_eye(4);
    R.set_local(-2, dx);
    R.set_local(-4, dy);
    R.set_local(-6, dz);
    // Each arctangent is called with its first argument in AX, so that the
    // point straight above the eye has heading 0 and the eye itself pitch 0:
    // PUSH AX (dz still there from its store), MOV AX,[BP-2], PUSH AX. The
    // length pushes dz and dx from the frame, the pitch's arctangent pushes
    // the length from AX and loads dy, the view's call pushes the pitch from
    // AX and the heading from the frame.
    cpu_regs.AX = R.local(-2);
    const uint16_t heading = atan2(R, cpu_regs.AX, dz);
    R.set_local(-8, heading);
    R.block(5);  // ADD SP,4; the heading kept; the two pushes; CALL
    {
        const uint16_t z = R.local(-6);
        const uint16_t x = R.local(-2);
        vector_length(R, x, z);
    }
    const uint16_t len = cpu_regs.AX;
    R.block(1);  // ADD SP,4, before the arctangent's pushes and CALL
    cpu_regs.AX = R.local(-4);
    const uint16_t pitch = atan2(R, cpu_regs.AX, len);
    R.block(5);  // ADD SP,4; PUSH; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::cam_apply_view, R.local(-8), pitch);
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// One step out when a tracked point nears the picture's edge, one step in
// when both lie well inside.
template <class P>
void cam_auto_zoom() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_auto_zoom};
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; the grid word's test and its jump
    if (R.ds_word(P::ds::bout_grid_mode) != 0) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }
    uint16_t dh, dv;
    R.block(4);
    // After each arctangent: ADD SP,4, the head's word loaded, the angle
    // taken from it and the difference kept.
    // The arctangent of a joint's two words, the second pushed first.
    auto joint_angle = [&R](uint16_t first, uint16_t second) {
        const uint16_t b = R.ds_word(second);
        const uint16_t a = R.ds_word(first);
        return atan2(R, a, b);
    };
    auto difference = [&](uint16_t head, uint16_t angle) {
        R.block(4);
        return uint16_t(R.ds_word(head) - angle);
    };
    switch (R.ds_word(P::ds::cam_target)) {
    case 3:
        R.block(7);  // the two differences loaded, taken and kept; the jump to the tests
        dh = R.ds_word(P::ds::player_head_bearing);
        dh = uint16_t(dh - R.ds_word(P::ds::opponent_head_bearing));
        dv = R.ds_word(P::ds::player_head_elevation);
        dv = uint16_t(dv - R.ds_word(P::ds::opponent_head_elevation));
        break;
    case 1: {
        const uint16_t j5 = uint16_t(P::ds::draw3d_opponent_view_joints + 30);
        dh = difference(P::ds::opponent_head_bearing, joint_angle(j5, uint16_t(j5 + 4)));
        dv = difference(P::ds::opponent_head_elevation, joint_angle(uint16_t(j5 + 2), uint16_t(j5 + 4)));
        R.block(1);  // the jump to the tests
        break;
    }
    default: {
        const uint16_t j5 = uint16_t(P::ds::draw3d_player_view_joints + 30);
        dh = difference(P::ds::player_head_bearing, joint_angle(j5, uint16_t(j5 + 4)));
        dv = difference(P::ds::player_head_elevation, joint_angle(uint16_t(j5 + 2), uint16_t(j5 + 4)));
        break;
    }
    }
    // Each difference's two compares and its correction, and its magnitude.
    R.block(20);
    const int16_t h = wrapped_abs(dh), v = wrapped_abs(dv);
    // Each test loads its half angle, takes the margin, compares and jumps;
    // a half angle is read only when its test is reached.
    auto test = [&](uint16_t half, int16_t margin) {
        R.block(4);
        return int16_t(s16(R.ds_word(half)) - margin);
    };
    bool out = h > test(P::ds::projection_scale, 5);
    if (!out) out = v > test(P::ds::projection_scale_vertical, 5);
    if (out) {
        R.block(2);  // PUSH CS; CALL
        R.call_far(P::Rid::cam_zoom_out);
        R.block(1);  // the JMP past the zoom in's tests
    } else if (h < test(P::ds::projection_scale, 25) && v < test(P::ds::projection_scale_vertical, 20)) {
        R.block(2);  // PUSH CS; CALL
        R.call_far(P::Rid::cam_zoom_in);
    }
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// The eye between the joints 13 and 22 of P's figure, looking at Q's joint-22 height.
template <class P>
void cam_eye_view() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_eye_view};
    R.enter(18 + 6 + 6 + 6);
    const uint16_t matrix = R.local_addr(-18), m = R.local_addr(-24), r = R.local_addr(-30), l = R.local_addr(-36);
    // P and Q are read from the frame at each address made from them.
    auto midpoint = [&] {
        R.block(7);  // each joint's address from P by MOV, ADD and PUSH; CALL
        const uint16_t j13 = uint16_t(R.arg(0) + JOINT13);
        const uint16_t j22 = uint16_t(R.arg(0) + JOINT22);
        R.call_far(P::Rid::m3d_vec_midpoint, j22, j13);
        R.block(1);  // ADD SP,4
        copy_result(R, m);
    };
    auto turn = [&] {
        // P into BX, the heading loaded, negated and pushed; the matrix's
        // address made and pushed; the far call.
        R.block(7);
        R.call_far(P::Rid::mod_rot_matrix_y, matrix, uint16_t(0u - R.ds_word(uint16_t(R.arg(0) + HEADING))));
        R.block(1);  // ADD SP,4
    };
    R.block(3);  // PUSH BP; MOV BP,SP; SUB SP,36
    if constexpr (eye_matrix_first<P>()) {
        turn();
        midpoint();
    } else {
        midpoint();
        turn();
    }
    R.block(7);  // the three addresses made and pushed; the far call
    R.call_far(P::Rid::geo_mat3_mul_vec, m, matrix, r);
    R.block(5);  // ADD SP,6; the turned point's address and the figure pushed; the call
    R.call_far(P::Rid::m3d_vec_add, R.arg(0), r);
    R.block(4);  // ADD SP,4; PUSH AX; PUSH CS and the call
    R.call_far(P::Rid::cam_place_eye, cpu_regs.AX);
    // POP CX; Q into BX and the aim point's three words by MOV and store;
    // its address made and pushed, PUSH CS and the call.
    R.block(12);
    const uint16_t q = R.arg(1);
    R.set_ds_word(l, R.ds_word(q));
    R.set_ds_word(uint16_t(l + 2), R.ds_word(uint16_t(q + JOINT22 + 2)));
    R.set_ds_word(uint16_t(l + 4), R.ds_word(uint16_t(q + 4)));
    R.call_far(P::Rid::cam_aim_at_target, l);
    R.block(4);  // POP CX; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// The centre and the angle of the current target; false for none. The
// dispatch jumps back into the cases of the targets 1, 2 and 3, a poll.
// The target loaded and the JMP to the case search, a CMP and JE for each
// case up to the one met, or the three and the JMP out.
template <class P>
bool target_frame(Here<P>& R, uint16_t& k, uint16_t& a) {
    const uint16_t t = R.ds_word(P::ds::cam_target);
    R.block(2 + (t >= 1 && t <= 3 ? 2 * t : 7));
    switch (t) {
    case 1:
        R.poll();
        R.block(2);
        k = P::ds::opponent_figure;
        a = R.ds_word(uint16_t(k + cam_place_detail::HEADING));
        return true;
    case 2:
        R.poll();
        R.block(2);
        k = P::ds::player_figure;
        a = R.ds_word(uint16_t(k + cam_place_detail::HEADING));
        return true;
    case 3:
        R.poll();
        R.block(2);
        k = P::ds::boxers_midpoint;
        a = R.ds_word(P::ds::boxers_heading);
        return true;
    default:
        return false;
    }
}

// The subject's position is copied into the frame's vector at BP-6 and that
// copy goes to m3d_vec_sub (camera minus subject); the difference, copied
// back into the vector and turned there by minus the heading, is the offset.
template <class P>
void cam_capture_follow_offset() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_capture_follow_offset};
    R.enter(6);
    const uint16_t v = R.local_addr(-6);
    uint16_t k, a;
    R.block(3);  // PUSH BP; MOV BP,SP; SUB SP,6
    if (!target_frame(R, k, a)) {
        R.block(3);  // MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    copy_vec(R, v, k);
    R.block(5);  // the vector's address and the camera's pushed; the call
    R.call_far(P::Rid::m3d_vec_sub, P::ds::camera_position, v);
    R.block(1);  // ADD SP,4
    copy_result(R, v);
    R.block(6);  // the angle loaded, negated and pushed; the vector's address pushed; the far call
    R.call_far(P::Rid::m3d_rotate_y_neg, v, uint16_t(0u - a));
    R.block(1);  // ADD SP,4
    copy_vec(R, P::ds::cam_follow_offset, v);
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// A quarter of the way to G (each component truncated), or onto G on a snap.
// No call's words are taken back after it: MOV SP,BP at the shared exit
// takes them all, the difference's and the sum's under the eye's (the 106
// bytes hold no ADD SP or POP CX); the snap's way JMPs to that exit.
template <class P>
void cam_move_eye_toward() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_move_eye_toward};
    R.enter(6);
    const uint16_t d = R.local_addr(-6);
    R.block(5);  // PUSH BP; MOV BP,SP; SUB SP,6; the snap's CMP and JE
    if (R.ds_word(P::ds::cam_snap) != 0) {
        R.block(3);  // PUSH; PUSH CS; CALL
        R.push(R.arg(0));
        R.call_far(P::Rid::cam_place_eye);
        R.block(4);  // JMP; MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(4);  // MOV AX,n; PUSH AX; PUSH; CALL
    R.push(P::ds::camera_position);
    R.push(R.arg(0));
    R.call_far(P::Rid::m3d_vec_sub);
    copy_result(R, d);
    R.block(1);  // the divisor 4 into CX
    for (uint16_t c = 6; c != 0; c -= 2) {  // z, then y, then x: MOV, CWD, IDIV CX, the store
        R.block(4);
        const uint16_t w = uint16_t(d + c - 2);
        R.set_ds_word(w, uint16_t(s16(R.ds_word(w)) / 4));
    }
    R.block(5);  // MOV AX,n; PUSH AX; LEA; PUSH; CALL
    R.push(P::ds::camera_position);
    R.push(d);
    R.call_far(P::Rid::m3d_vec_add);
    R.block(3);  // PUSH AX; PUSH CS; CALL
    R.push(cpu_regs.AX);
    R.call_far(P::Rid::cam_place_eye);
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// AX = the offset of K + turn(cam_follow_offset, -a), the vector sum's record.
// The turn's two argument words stay on the stack under the sum's: MOV SP,BP
// at the exit takes all four off. These steps take 49 of the 50 bytes up
// to the next routine, a pad before its even entry: the turn returns 21h
// in, the sum 2Dh.
template <class P>
void cam_orbit_point() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_orbit_point};
    const Ip turned{uint16_t(R.entry + 0x21)}, summed{uint16_t(R.entry + 0x2D)};
    R.enter(0);
    R.block(2);  // PUSH BP; MOV BP,SP
    copy_vec(R, P::ds::cam_orbit_work, P::ds::cam_follow_offset);
    R.block(4);  // the angle's PUSH; the work vector as MOV and PUSH; CALL
    R.push(R.arg(0));
    R.push(P::ds::cam_orbit_work);
    R.call_far(turned, P::Rid::m3d_rotate_y_neg);
    R.block(4, turned);  // the point's PUSH; the work vector as MOV and PUSH; CALL
    R.push(R.arg(1));
    R.push(P::ds::cam_orbit_work);
    R.call_far(summed, P::Rid::m3d_vec_add);
    R.block(3, summed);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

template <class P>
void cam_build_view() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_build_view};
    R.enter(6);
    const uint16_t v = R.local_addr(-6);
    R.block(5);  // PUSH BP; MOV BP,SP; SUB SP,6; CMP; JE
    if (R.ds_word(P::ds::view_from_player) != 0) {
        R.block(6);  // the two addresses as MOV and PUSH; PUSH CS; CALL
        R.call_far(P::Rid::cam_eye_view, P::ds::player_figure, P::ds::opponent_figure);
        R.block(3);  // ADD SP,4; the turn word's MOV and store
        R.set_ds_word(P::ds::eye_boxer_move, R.ds_word(P::ds::player_turn));
        R.block(3);  // MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(3);
    if (R.ds_word(P::ds::view_from_opponent) != 0) {
        R.block(6);  // the two addresses as MOV and PUSH; PUSH CS; CALL
        R.call_far(P::Rid::cam_eye_view, P::ds::opponent_figure, P::ds::player_figure);
        R.block(3);  // ADD SP,4; the turn word's MOV and store
        R.set_ds_word(P::ds::eye_boxer_move, R.ds_word(P::ds::opponent_turn));
        R.block(3);  // MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(4);
    if (R.ds_word(P::ds::camera_mode) != 0 && R.ds_word(P::ds::cam_snap) == 0) {
        R.block(3);  // MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    const uint16_t target = R.ds_word(P::ds::cam_target);
    R.block(3);
    if (target == 0) {
        R.block(3);  // MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    // The dispatch jumps back into the cases of the targets 1, 2 and 3, a
    // poll: the JMP to the case search and a CMP and JE for each case up to
    // the one met, or the three and the JMP out past them.
    R.block(1 + (target >= 1 && target <= 3 ? 2 * target : 7));
    if (target == 1 || target == 2) {
        R.poll();
        const uint16_t fig = target == 1 ? P::ds::opponent_figure : P::ds::player_figure;
        R.block(3);
        if (R.ds_word(P::ds::cam_follow) != 0) {
            R.block(5);  // MOV AX,fig; PUSH AX; PUSH the heading; PUSH CS; CALL
            R.call_far(P::Rid::cam_orbit_point, R.ds_word(uint16_t(fig + HEADING)), fig);
            R.block(4);  // ADD SP,4; PUSH AX; PUSH CS; CALL
            R.call_far(P::Rid::cam_move_eye_toward, cpu_regs.AX);
            R.block(1);  // POP CX
        }
        const uint16_t at = joint_in_world(R, fig, JOINT22, v);
        R.block(4);  // ADD SP,4; PUSH AX; PUSH CS; CALL
        R.call_far(P::Rid::cam_aim_at_target, at);
        R.block(1);  // POP CX
    } else if (target == 3) {
        R.poll();
        R.block(3);
        if (R.ds_word(P::ds::cam_follow) != 0) {
            R.block(5);  // MOV AX,n; PUSH AX; PUSH the heading; PUSH CS; CALL
            R.call_far(P::Rid::cam_orbit_point, R.ds_word(P::ds::boxers_heading), P::ds::boxers_midpoint);
            R.block(4);  // ADD SP,4; PUSH AX; PUSH CS; CALL
            R.call_far(P::Rid::cam_move_eye_toward, cpu_regs.AX);
            R.block(1);  // POP CX
        }
        R.block(4);  // MOV AX,n; PUSH AX; PUSH CS; CALL
        R.call_far(P::Rid::cam_aim_at_target, P::ds::boxers_midpoint);
        R.block(1);  // POP CX
    }
    R.block(3);
    if (R.ds_word(P::ds::cam_auto_zoom_on) != 0) {
        R.block(2);  // PUSH CS; CALL
        R.call_far(P::Rid::cam_auto_zoom);
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// The camera between slots a and b at the fraction step / total, angles
// taken as plain numbers and at once. The frame holds the records'
// addresses at [BP-2] and [BP-4], the eye at [BP-10] (x, y, z) and the
// fraction at [BP-12]; the CGA program's inner entry finishes the blend in
// it, through the same epilogue. The pitch is blended before the heading.
template <class P>
void cam_blend_slots() {
    Here<P> R{P::Rid::cam_blend_slots};
    R.enter(12);
    // The frame (three), each record address by MOV AX,26, IMUL [BP+n], ADD
    // and its store (four each), the snap word's store: the 36 bytes up to
    // the fraction's pushes.
    R.block(12);
    R.set_local(-2, uint16_t(P::ds::camera_slots + 26 * R.arg(0)));
    R.set_local(-4, uint16_t(P::ds::camera_slots + 26 * R.arg(1)));
    R.set_ds_word(P::ds::cam_snap, 1);
    R.block(3);  // PUSH; PUSH; CALL
    const uint16_t total = R.arg(2);  // pushed first
    const uint16_t step = R.arg(3);
    R.call_far(P::Rid::m3d_div_q14, step, total);
    R.block(2);  // ADD SP,4; MOV [BP-12],AX
    R.set_local(-12, cpu_regs.AX);
    // Each blend pushes the fraction, the second record's word and the
    // first's (each record address loaded into BX first) and calls: six,
    // the y blend's ending at the ADD SP the CGA program's inner entry
    // starts one byte inside (95 bytes after the entry): the y blend
    // returns there. The other returns are left open by the bytes. Those
    // 95 bytes hold the x blend with PUSH AX for the fraction its store
    // left there (the steps' other forms, PUSH [BP-12] among them, take
    // 97); every later blend pushes it from the frame.
    const Ip y_blended{uint16_t(R.entry + 0x5F)};
    const uint16_t fraction = cpu_regs.AX;
    auto lerp = [&](uint16_t off, Ip ret) {
        R.block(6);
        const uint16_t t = off == 0 ? fraction : R.local(-12);
        const uint16_t second = R.ds_word(uint16_t(R.local(-4) + off));
        const uint16_t first = R.ds_word(uint16_t(R.local(-2) + off));
        R.call_far(ret, P::Rid::m3d_lerp_q14, first, second, t);
        return cpu_regs.AX;
    };
    for (uint16_t c = 0; c < 6; c += 2) {
        const Ip ret{c == 2 ? y_blended : Ip{R.entry}};
        const uint16_t v = lerp(c, ret);
        R.block(2, ret);  // ADD SP,6; MOV [BP-n],AX
        R.set_local(-10 + c, v);
    }
    R.block(4);  // LEA; PUSH; PUSH CS; CALL
    R.call_far(P::Rid::cam_place_eye, R.local_addr(-10));
    R.block(1);  // POP CX
    const uint16_t p = lerp(8, Ip{R.entry});
    R.block(2);  // ADD SP,6; PUSH AX
    const uint16_t h = lerp(6, Ip{R.entry});
    R.block(4);  // ADD SP,6; PUSH AX; PUSH CS; CALL
    R.call_far(P::Rid::cam_apply_view, h, p);
    R.block(1);  // ADD SP,4
    const uint16_t a = lerp(0x0A, Ip{R.entry});
    R.block(4);  // ADD SP,6; PUSH AX; PUSH CS; CALL
    R.call_far(P::Rid::cam_set_projection, a);
    R.block(1);  // POP CX
    R.block(3);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// E limited to the arena and raised above the minimum eye height, then the eye.
template <class P>
void cam_clamp_position() {
    using namespace cam_place_detail;
    Here<P> R{P::Rid::cam_clamp_position};
    R.enter(0);
    const uint16_t e = R.arg(0);
    R.block(3);  // PUSH BP; MOV BP,SP; the pointer into BX
    for (uint16_t c = 0; c < 6; c += 2) {
        R.block(6);
        const int16_t v = s16(R.ds_word(uint16_t(e + c)));
        if (v > 12000) R.set_ds_word(uint16_t(e + c), 12000);
        if (v < -12000) R.set_ds_word(uint16_t(e + c), uint16_t(-12000));
    }
    R.block(12);
    const int16_t x = s16(R.ds_word(e)), z = s16(R.ds_word(uint16_t(e + 4)));
    const int16_t ex = int16_t((x < 0 ? -x : x) - 1000), ez = int16_t((z < 0 ? -z : z) - 1000);
    int16_t lift = 0;
    R.block(ex > 0 ? 2 : 4);  // CMP and JG on ex; where it fails, CMP and JLE on ez
    if (!(ex > 0 || ez > 0)) R.block(1);  // the lift's 0
    if (ex > 0 || ez > 0) {
        // Each product pushes the slope from its word: PUSH [slope].
        R.block(3);  // the slope and ex pushed; the far call
        fixmul(R, uint16_t(ex), R.ds_word(P::ds::cam_min_height_slope));
        const int16_t lx = s16(cpu_regs.AX);
        R.block(5);  // ADD SP,4; the product kept; the slope and ez pushed; the far call
        fixmul(R, uint16_t(ez), R.ds_word(P::ds::cam_min_height_slope));
        const int16_t lz = s16(cpu_regs.AX);
        R.block(4);
        lift = lx > lz ? lx : lz;
    }
    R.block(4);
    const int16_t floor = int16_t(lift + 300);
    if (s16(R.ds_word(uint16_t(e + 2))) < floor) R.set_ds_word(uint16_t(e + 2), uint16_t(floor));
    R.block(3);  // PUSH; PUSH CS; CALL
    R.call_far(P::Rid::cam_place_eye, e);
    R.block(3);  // POP CX; POP BP; RETF
    R.leave_ret_far();
}
