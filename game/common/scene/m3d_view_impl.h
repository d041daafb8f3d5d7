// View set-up (see m3d_view.h). Included only by the file of each program
// that instantiates it.
//
// Matrices apply to row vectors; A x B applies A first. Only what changed
// is rebuilt: the view matrices when the camera turned or a head is
// tracked, a figure's matrix when the camera turned or its heading changed,
// its origin when it moved or the view changed.
#pragma once

#include <initializer_list>

#include "game/common/scene/m3d_view.h"
#include "game/kit/routine.h"

namespace m3d_view_detail {

constexpr uint16_t VEC = 6, SCREEN = 4;
constexpr uint16_t BACKGROUND_POINTS = 28;
constexpr uint16_t FAR_DEPTH = 100, NEAR_DEPTH = 2;
constexpr uint16_t FIGURE_HEADING = 6;

// One figure's side of the set-up: the matrix and origin words it uses.
struct Side {
    uint16_t figure, view_heading, work, matrix, origin, off, moved, heading_changed;
};

template <class P>
Side side(bool opponent) {
    using d = typename P::ds;
    if (opponent)
        return {d::opponent_figure,      d::opponent_view_heading, d::opponent_heading_matrix, d::opponent_figure_matrix,
                d::opponent_view_origin, d::opponent_figure_off,   d::opponent_figure_moved,   d::opponent_heading_changed};
    return {d::player_figure,      d::player_view_heading, d::player_heading_matrix, d::player_figure_matrix,
            d::player_view_origin, d::player_figure_off,   d::player_figure_moved,   d::player_heading_changed};
}

// A word flag's test and jump, CMP and Jcc, one pair for each flag tested:
// `a && (b || c)` or `a && b && c` tests as few as decide it.
template <class P>
void flag_tests(Here<P>& R, uint32_t tested) {
    R.block(2 * tested);
}

// The list routines' arguments (n, M, offset, src, dst, screen[, flags]),
// which they count down (n to FFFFh) and move on in place; the offset is
// copied into the frame with x at BP-2, y at BP-4, z at BP-6.
enum ListArg { N, MATRIX, OFFSET, SRC, DST, SCR, FLAGS };

template <class P>
void copy_offset(Here<P>& R) {
    R.block(1 + 6);  // the offset's pointer into BX; each word's load and store
    const uint16_t off = R.arg(OFFSET);
    for (uint16_t c = 0; c < VEC; c += 2) R.set_local(-2 - int(c), R.ds_word(uint16_t(off + c)));
}

// dst += the frame's offset, x, y and z.
template <class P>
void add_offset(Here<P>& R, uint16_t dst) {
    for (uint16_t c = 0; c < VEC; c += 2) {
        const uint16_t offset = R.local(-2 - int(c));  // MOV AX,[BP-n]; ADD [BX+c],AX
        R.set_ds_word(uint16_t(dst + c), uint16_t(R.ds_word(uint16_t(dst + c)) + offset));
    }
}

// The count word read into AX, then lowered in its slot (DEC WORD [BP+6],
// which reads it again): true while the value read was not 0. The last
// read leaves AX = 0 for the way out.
template <class P>
bool count_down(Here<P>& R) {
    cpu_regs.AX = R.arg(N);
    const uint16_t n = R.arg(N);
    R.set_arg(N, uint16_t(n - 1));
    return cpu_regs.AX != 0;
}

template <class P>
void step_arg(Here<P>& R, ListArg a, uint16_t by) {
    R.set_arg(a, uint16_t(R.arg(a) + by));
}

}  // namespace m3d_view_detail

// The view of this frame, then the figures' view build. Frame: the
// player's offset from the eye at BP-6, the opponent's at BP-12, DI saved
// below them, then SI.
template <class P>
void m3d_view_setup() {
    using namespace m3d_view_detail;
    Here<P> R{P::Rid::m3d_view_setup};
    R.enter(2 * VEC);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(7);  // PUSH BP; MOV BP,SP; SUB SP,12; PUSH DI; PUSH SI; PUSH CS; CALL
    R.call_far(P::Rid::m3d_view_start);
    R.block(6);  // each view heading by MOV AX,[figure's]; ADD AX,[camera's]; the store
    for (bool opponent : {false, true}) {
        const Side s = side<P>(opponent);
        const uint16_t own = R.ds_word(uint16_t(s.figure + FIGURE_HEADING));
        const uint16_t heading = R.ds_word(P::ds::cam_heading);
        R.set_ds_word(s.view_heading, uint16_t(own + heading));
    }
    for (bool opponent : {false, true}) {
        const Side s = side<P>(opponent);
        const bool off = R.ds_word(s.off) != 0;
        const bool turned = !off && R.ds_word(P::ds::cam_turned) != 0;
        flag_tests(R, off ? 1 : turned ? 2 : 3);
        if (!off && (turned || R.ds_word(s.heading_changed) != 0)) {
            R.block(6);  // MOV, NEG, PUSH; the matrix as MOV and PUSH; CALL
            R.call_far(P::Rid::mod_rot_matrix_y, s.work, uint16_t(0u - R.ds_word(s.view_heading)));
            R.block(1 + 7);  // ADD SP,4; three addresses as MOV and PUSH; CALL
            R.call_far(P::Rid::geo_mat3_mul, s.work, P::ds::view_pitch_matrix, s.matrix);
            R.block(1);  // ADD SP,6
        }
    }
    R.block(7);  // three addresses as MOV and PUSH; CALL
    R.call_far(P::Rid::geo_mat3_mul_vec, P::ds::camera_position, P::ds::view_matrix, P::ds::camera_view_position);
    R.block(1);  // ADD SP,6
    for (bool opponent : {false, true}) {
        const Side s = side<P>(opponent);
        const bool off = R.ds_word(s.off) != 0;
        const bool moved = !off && R.ds_word(s.moved) != 0;
        flag_tests(R, off ? 1 : moved ? 2 : 3);
        if (!off && (moved || R.ds_word(P::ds::view_dirty) != 0)) {
            const uint16_t d = R.local_addr(opponent ? -int(2 * VEC) : -int(VEC));
            R.block(6);  // the two addresses as MOV and PUSH; PUSH CS; CALL
            R.call_far(P::Rid::m3d_vec_sub, s.figure, P::ds::camera_position);
            const uint16_t diff = cpu_regs.AX;
            R.block(1);  // MOV BX,AX
            for (uint16_t c = 0; c < VEC; c += 2) {
                R.block(2);
                R.set_ds_word(uint16_t(d + c), R.ds_word(uint16_t(diff + c)));
            }
            R.block(1 + 7);  // ADD SP,4; the three addresses as MOV or LEA and PUSH; CALL
            R.call_far(P::Rid::geo_mat3_mul_vec, d, P::ds::view_matrix, s.origin);
            R.block(1);  // ADD SP,6
        }
    }
    const bool dirty = R.ds_word(P::ds::view_dirty) != 0;
    const bool opponent_off = dirty && R.ds_word(P::ds::opponent_figure_off) != 0;
    flag_tests(R, !dirty ? 1 : opponent_off ? 2 : 3);
    if (dirty && !opponent_off && R.ds_word(P::ds::player_figure_off) == 0) {
        R.block(2);  // PUSH CS; CALL
        R.call_far(P::Rid::m3d_view_reset);
    }
    R.block(2);  // PUSH CS with the call
    R.call_far(P::Rid::m3d_view_build);
    R.block(5);  // POP SI; POP DI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// The view matrices: yaw about Y, pitch about X, and their product; a
// tracked head turns and tilts the view by its angles (halved when its
// boxer is not in a move), taken into the frame: the heading term at BP-4,
// the pitch term at BP-2.
template <class P>
void m3d_view_start() {
    Here<P> R{P::Rid::m3d_view_start};
    R.enter(4);
    R.block(7);  // the frame; the turn's and the tracking's CMP and jump
    const uint16_t tracking = R.ds_word(P::ds::head_tracking);
    if (R.ds_word(P::ds::cam_turned) == 0 && tracking == 0) {
        R.block(3);  // MOV SP,BP; POP BP; RETF
        return R.leave_ret_far();
    }
    // The heading is loaded where each way makes its turn.
    uint16_t pitch_angle;
    if (tracking != 0) {
        // The viewer's CMP and jump; its four loads and stores, and for the
        // player's head the JMP past the opponent's; the move's CMP and jump.
        const bool player = R.ds_word(P::ds::view_from_player) != 0;
        R.block(player ? 9 : 8);
        R.set_local(-4, R.ds_word(player ? P::ds::player_head_heading : P::ds::opponent_head_heading));
        R.set_local(-2, R.ds_word(player ? P::ds::player_head_pitch : P::ds::opponent_head_pitch));
        if (R.ds_word(P::ds::eye_boxer_move) == 0) {
            R.block(10);  // each term's load, halving toward zero and store
            R.set_local(-4, uint16_t(int16_t(R.local(-4)) / 2));
            R.set_local(-2, uint16_t(int16_t(R.local(-2)) / 2));
        }
        R.block(6);  // MOV, SUB, PUSH; the matrix as MOV and PUSH; CALL
        const uint16_t yaw = R.local(-4);
        const uint16_t heading = R.ds_word(P::ds::cam_heading);
        R.call_far(P::Rid::mod_rot_matrix_y, P::ds::view_yaw_matrix, uint16_t(yaw - heading));
        R.block(1 + 3 + 1);  // ADD SP,4; MOV, SUB, PUSH; the JMP past the camera's own turn
        const uint16_t pitch = R.ds_word(P::ds::cam_pitch);
        pitch_angle = uint16_t(pitch - R.local(-2));
    } else {
        R.block(6);  // MOV, NEG, PUSH; the matrix as MOV and PUSH; CALL
        R.call_far(P::Rid::mod_rot_matrix_y, P::ds::view_yaw_matrix, uint16_t(0u - R.ds_word(P::ds::cam_heading)));
        R.block(1 + 1);  // ADD SP,4; PUSH the pitch
        pitch_angle = R.ds_word(P::ds::cam_pitch);
    }
    R.block(3);  // the matrix as MOV and PUSH; CALL
    R.call_far(P::Rid::mod_rot_matrix_x, P::ds::view_pitch_matrix, pitch_angle);
    R.block(1 + 7);  // ADD SP,4; three addresses as MOV and PUSH; CALL
    R.call_far(P::Rid::geo_mat3_mul, P::ds::view_yaw_matrix, P::ds::view_pitch_matrix, P::ds::view_matrix);
    R.block(4);  // ADD SP,6; MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}

// The 28 background points into camera coordinates; only those at depth
// 100 or more are projected. The frame (6 bytes), the three negated words
// (8 each), the depth's store (6), the six words pushed (24) and PUSH CS
// with the CALL (4) put the list's return 40h bytes in; the store, MOV
// SP,BP, POP BP and RETF after it end the 74 bytes.
template <class P>
void m3d_view_reset() {
    using namespace m3d_view_detail;
    Here<P> R{P::Rid::m3d_view_reset};
    const Ip listed{uint16_t(R.entry + 0x40)};
    R.enter(VEC);
    const uint16_t off = R.local_addr(-int(VEC));
    R.block(3);  // PUSH BP; MOV BP,SP; SUB SP,6
    for (uint16_t c = 0; c < VEC; c += 2) {
        R.block(3);  // MOV, NEG, MOV
        R.set_ds_word(uint16_t(off + c), uint16_t(0u - R.ds_word(uint16_t(P::ds::camera_view_position + c))));
    }
    R.block(1 + 14);  // the depth's store; the count and five addresses as MOV or LEA and PUSH; PUSH CS; CALL
    R.set_ds_word(P::ds::near_depth, FAR_DEPTH);
    R.call_far(listed, P::Rid::m3d_build_view_matrix, BACKGROUND_POINTS, P::ds::view_matrix, off,
               P::ds::background_points, P::ds::draw3d_ring_view_points, P::ds::draw3d_ring_screen_points);
    // The depth's store; MOV SP,BP, which drops the call's twelve bytes
    // (no ADD SP: the 74 bytes hold no room for one); POP BP; RETF.
    R.block(4, listed);
    R.set_ds_word(P::ds::near_depth, NEAR_DEPTH);
    R.leave_ret_far();
}

// Every point of the list: dst = src x M + offset, projected from the near
// depth on; the screen slot advances either way. dst is kept in SI; AX = 0
// from the count's last read.
//
// The steps in their shortest forms (the depth's test as MOV AX,[near];
// CMP [SI+4],AX; JL) fill the 110 bytes to the next routine, so they fix
// every place: the frame, MOV SI and the offset's copy (30 bytes) put the
// loop's head 1Eh bytes in, the product returns 34h in, the projection
// 5Dh, its ADD SP,4 ends at 60h, where the depth's jump lands, and the JMP
// back ends at 69h, where the count's JE lands.
template <class P>
void m3d_build_view_matrix() {
    using namespace m3d_view_detail;
    Here<P> R{P::Rid::m3d_build_view_matrix};
    const Ip head{uint16_t(R.entry + 0x1E)}, turned{uint16_t(R.entry + 0x34)}, projected{uint16_t(R.entry + 0x5D)};
    const Ip joined{uint16_t(R.entry + 0x60)}, out{uint16_t(R.entry + 0x69)};
    R.enter(8);
    R.push_regs(Reg::SI);
    R.block(5);  // PUSH BP; MOV BP,SP; SUB SP,8; PUSH SI; MOV SI,dst
    copy_offset(R);
    cpu_regs.SI = R.arg(DST);
    for (;;) {
        R.block(4, head);  // the count's MOV, DEC, test and jump
        if (!count_down(R)) break;
        R.block(4);  // PUSH SI, PUSH M, PUSH src, CALL
        const uint16_t matrix = R.arg(MATRIX);
        const uint16_t src = R.arg(SRC);
        R.call_far(turned, P::Rid::geo_mat3_mul_vec, src, matrix, cpu_regs.SI);
        step_arg(R, SRC, VEC);
        R.block(11, turned);  // ADD SP,6; src's ADD; the offset's three MOV and ADD; the depth's MOV, CMP and jump
        add_offset(R, cpu_regs.SI);
        const int16_t near = s16(R.ds_word(P::ds::near_depth));  // MOV AX,[near]; CMP [SI+4],AX
        if (s16(R.ds_word(uint16_t(cpu_regs.SI + 4))) >= near) {
            R.block(3);  // PUSH scr, PUSH SI, CALL
            R.call_far(projected, P::Rid::geo_project_point, cpu_regs.SI, R.arg(SCR));
            R.block(1, projected);  // ADD SP,4
        }
        R.block(3, joined);  // ADD SI,6; the screen's ADD; JMP
        cpu_regs.SI = uint16_t(cpu_regs.SI + VEC);
        step_arg(R, SCR, SCREEN);
        R.poll(head);
    }
    // No room for an XOR AX,AX at the way out.
    R.block(4, out);  // POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// The flagged points of the list, each kept at depth 2 or more and projected;
// AX = 0 from the count's last read.
//
// The steps in their shortest forms (dst pushed for the projection from
// BX, where the depth's test left it) take 125 of the 126 bytes up to the
// next routine at 0928, a pad byte before the even entry. So they fix
// every place: the frame and the offset's copy put the loop's head 1Ah
// bytes in, the product returns 3Dh in, the projection's pushes start at
// 5Fh, where the depth's jump lands, it returns 68h in, its ADD SP,4 ends
// at 6Bh, where the flag's jump lands, and the JMP back ends at 79h, where
// the count's JE lands.
template <class P>
void m3d_path_step() {
    using namespace m3d_view_detail;
    Here<P> R{P::Rid::m3d_path_step};
    const Ip head{uint16_t(R.entry + 0x1A)}, turned{uint16_t(R.entry + 0x3D)}, kept{uint16_t(R.entry + 0x5F)};
    const Ip projected{uint16_t(R.entry + 0x68)}, joined{uint16_t(R.entry + 0x6B)}, out{uint16_t(R.entry + 0x79)};
    R.enter(VEC);
    R.block(3);  // PUSH BP; MOV BP,SP; SUB SP,6
    copy_offset(R);
    for (;;) {
        R.block(4, head);  // the count's MOV, DEC, test and jump
        if (!count_down(R)) break;
        R.block(4);  // the flag's MOV, INC, CMP and jump
        const uint16_t flags = R.arg(FLAGS);
        step_arg(R, FLAGS, 1);
        const uint8_t flag = R.ds_byte(flags);
        if (flag != 0) {
            R.block(4);  // PUSH dst, PUSH M, PUSH src, CALL
            {
                const uint16_t pushed = R.arg(DST);
                const uint16_t matrix = R.arg(MATRIX);
                const uint16_t src = R.arg(SRC);
                R.call_far(turned, P::Rid::geo_mat3_mul_vec, src, matrix, pushed);
            }
            R.block(10, turned);  // ADD SP,6; MOV BX,dst; the offset's three MOV and ADD; the depth's CMP and jump
            const uint16_t dst = R.arg(DST);  // the call keeps no BX
            add_offset(R, dst);
            if (s16(R.ds_word(uint16_t(dst + 4))) < int16_t(NEAR_DEPTH)) {
                R.block(1);
                R.set_ds_word(uint16_t(dst + 4), NEAR_DEPTH);
            }
            R.block(3, kept);  // PUSH scr, PUSH BX, CALL
            R.call_far(projected, P::Rid::geo_project_point, dst, R.arg(SCR));
            R.block(1, projected);  // ADD SP,4
        }
        R.block(4, joined);  // the three ADDs, JMP
        step_arg(R, SRC, VEC);
        step_arg(R, DST, VEC);
        step_arg(R, SCR, SCREEN);
        R.poll(head);
    }
    // No room for an XOR AX,AX at the way out.
    R.block(3, out);  // MOV SP,BP; POP BP; RETF
    R.leave_ret_far();
}
