// Camera slots and rendering from a camera (see cam_view.h). Included only
// by the file of each program that instantiates it.
//
// A CameraSlot is 26 bytes: eye x, y, z, heading, pitch, view half angle,
// auto zoom, target, follow flag, follow offset x, y, z and a spare word.
#pragma once

#include "game/common/render3d/cam_view.h"
#include "game/common/geometry/geo_angles.h"
#include "game/kit/routine.h"

namespace cam_view_detail {

constexpr uint16_t SLOT_BYTES = 26;
constexpr uint16_t EYE_FIRST = 16;  // cameras 16 and above have no slot

// A program whose pre-fight camera keeps the camera it replaced.
template <class P>
constexpr bool preset_keeps_camera() {
    if constexpr (requires { P::cam_preset_keeps_camera; })
        return P::cam_preset_keeps_camera;
    else
        return false;
}

// The words a camera's load and switch leave for no reader, where the
// program's layout names them.
template <class P>
constexpr bool marks_loads() {
    return requires { P::ds::camera_load_mark; };
}
template <class P>
constexpr bool marks_switches() {
    return requires { P::ds::camera_switch_frame; };
}

// One eased angle: the gap normalised once into -512..512, nothing within 5
// units, else a quarter (a half while following) of it. True when moved.
// The gap's difference, its two compares and correction, its magnitude and
// the test against 5 are about 14 instructions; the divisor's choice, CWD
// and IDIV, the add into the angle, its compares and correction there,
// and the two flags' stores about 18 more: the 330 bytes of the routine hold
// two of these bodies.
template <class P>
bool ease(Here<P>& R, uint16_t at, uint16_t goal) {
    R.block(14);
    int16_t d = int16_t(goal - R.ds_word(at));
    if (d > 512)
        d = int16_t(d - 1024);
    else if (d < -512)
        d = int16_t(d + 1024);
    if ((d < 0 ? -d : d) <= 5) return false;
    R.block(18);
    d = int16_t(d / (R.ds_word(P::ds::cam_follow) == 0 ? 4 : 2));
    // The step is added into the angle in place and the angle wrapped there
    // (ADD [m],AX; CMP [m],200h; SUB [m],400h; then CMP [m],FE00h; ADD byte
    // [m+1],4): each compare reads the word as it stands, each correction
    // reads what it changes and writes it back.
    const uint16_t old = R.ds_word(at);
    R.set_ds_word(at, uint16_t(old + d));
    if (s16(R.ds_word(at)) > 512) {
        const uint16_t above = R.ds_word(at);
        R.set_ds_word(at, uint16_t(above - 1024));
    }
    if (s16(R.ds_word(at)) < -512) {
        const uint8_t high = R.ds_byte(uint16_t(at + 1));
        R.set_ds_byte(uint16_t(at + 1), uint8_t(high + 4));
    }
    R.set_ds_word(P::ds::cam_turned, 1);
    R.set_ds_word(P::ds::view_dirty, 1);
    return true;
}

}  // namespace cam_view_detail

template <class P>
void cam_apply_view() {
    Here<P> R{P::Rid::cam_apply_view};
    R.enter(0);
    R.block(5);  // PUSH BP; MOV BP,SP; the 0 loaded and pushed; the far call
    R.call_far(P::Rid::scene_prerender_background, uint16_t(0));
    // Each angle is loaded from the frame where its step takes it.
    R.block(3);  // the argument's removal; the test of cam_snap and its jump
    if (R.ds_word(P::ds::cam_snap) != 0) {
        // Both angles loaded and stored, the three flags' stores, the jump
        // to the exit, POP BP and RETF.
        R.block(10);
        R.set_ds_word(P::ds::cam_heading, R.arg(0));
        R.set_ds_word(P::ds::cam_pitch, R.arg(1));
        R.set_ds_word(P::ds::cam_snap, 0);
        R.set_ds_word(P::ds::cam_turned, 1);
        R.set_ds_word(P::ds::view_dirty, 1);
        return R.leave_ret_far();
    }
    R.block(3);  // MOV AX,[BP+6]; CMP AX,[heading]; JE
    const uint16_t h = R.arg(0);
    if (h != R.ds_word(P::ds::cam_heading)) cam_view_detail::ease(R, P::ds::cam_heading, h);
    R.block(3);  // the same for the pitch
    const uint16_t p = R.arg(1);
    if (p != R.ds_word(P::ds::cam_pitch)) cam_view_detail::ease(R, P::ds::cam_pitch, p);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Places and aims a tracking camera at once, even a held one. The mode is
// kept in the frame's one local word (by way of AX, which returns holding it)
// and put back from there; the exit is MOV SP,BP; POP BP; RETF.
template <class P>
void cam_reset_free() {
    Here<P> R{P::Rid::cam_reset_free};
    constexpr int KEPT = -2;
    R.enter(2);
    // Some programs keep the mode before the eye-view test, on both paths.
    constexpr bool kept_first = requires { requires P::cam_reset_keeps_mode_first; };
    auto keep = [&R] {
        R.block(2);  // MOV AX,[mode]; MOV [BP-2],AX
        cpu_regs.AX = R.ds_word(P::ds::camera_mode);
        R.set_local(KEPT, cpu_regs.AX);
    };
    R.block(3);  // PUSH BP; MOV BP,SP; SUB SP,2
    if constexpr (kept_first) keep();
    R.block(2);  // CMP; JNE
    if (R.ds_word(P::ds::head_tracking) == 0) {
        if constexpr (!kept_first) keep();
        R.block(4);  // the two stores; PUSH CS before the near call
        R.set_ds_word(P::ds::camera_mode, 0);
        R.set_ds_word(P::ds::cam_snap, 1);
        R.call_far(P::Rid::cam_build_view);
        R.block(2);  // MOV AX,[BP-2]; MOV [mode],AX
        cpu_regs.AX = R.local(KEPT);
        R.set_ds_word(P::ds::camera_mode, cpu_regs.AX);
    }
    R.block(3);
    R.leave_ret_far();
}

// Cameras 16 and above (signed) have no record: angle 140, no zoom, no target.
template <class P>
void cam_load_view() {
    using namespace cam_view_detail;
    Here<P> R{P::Rid::cam_load_view};
    R.enter(0);
    R.push_regs(Reg::SI);
    // The number is read from the frame at each step that loads or tests it.
    // PUSH BP; MOV BP,SP; PUSH SI; the record's address first, on every
    // path (MOV AX,n; MOV DX,26; IMUL DX; ADD; MOV SI,AX); the snap's
    // store; the number's CMP and JL.
    R.block(11);
    const uint16_t r = uint16_t(P::ds::camera_slots + SLOT_BYTES * R.arg(0));
    R.set_ds_word(P::ds::cam_snap, 1);
    if (s16(R.arg(0)) >= int16_t(EYE_FIRST)) {
        R.block(4);  // MOV AX,140; PUSH AX; PUSH CS; CALL
        R.call_far(P::Rid::cam_set_projection, uint16_t(140));
        // POP CX; the stores of 0 (and the load's mark); the JMP to the end.
        R.block(marks_loads<P>() ? 5 : 4);
        if constexpr (marks_loads<P>()) R.set_ds_word(P::ds::camera_load_mark, 6);
        R.set_ds_word(P::ds::cam_auto_zoom_on, 0);
        R.set_ds_word(P::ds::cam_target, 0);
    } else {
        R.block(3);  // PUSH SI; PUSH CS; CALL
        R.call_far(P::Rid::cam_place_eye, r);
        // POP CX; a CMP and JE for 0, then 10, then 11 up to the one met.
        int tests = 1;
        bool angles = R.arg(0) == 0;
        if (!angles) tests++, angles = R.arg(0) == 10;
        if (!angles) tests++, angles = R.arg(0) == 11;
        R.block(1 + 2 * uint32_t(tests));
        if (angles) {
            R.block(4);  // the pitch's and heading's PUSHes; PUSH CS; CALL
            const uint16_t pitch = R.ds_word(uint16_t(r + 8));
            const uint16_t heading = R.ds_word(uint16_t(r + 6));
            R.call_far(P::Rid::cam_apply_view, heading, pitch);
        }
        R.block(angles ? 4 : 3);  // (ADD SP,4;) the angle's PUSH; PUSH CS; CALL
        R.call_far(P::Rid::cam_set_projection, R.ds_word(uint16_t(r + 0x0A)));
        if constexpr (marks_loads<P>()) {
            R.block(4);
            const uint16_t z = R.ds_word(uint16_t(P::ds::camera_position + 4));  // pushed first
            const uint16_t x = R.ds_word(P::ds::camera_position);
            vector_length(R, x, z);
            R.block(3);  // ADD SP,4; the distance's store; the mark's
            R.set_ds_word(P::ds::camera_distance, cpu_regs.AX);
            R.set_ds_word(P::ds::camera_load_mark, 32);
        } else {
            R.block(1);  // POP CX
        }
        R.block(12);
        R.set_ds_word(P::ds::cam_auto_zoom_on, R.ds_word(uint16_t(r + 0x0C)));
        R.set_ds_word(P::ds::cam_target, R.ds_word(uint16_t(r + 0x0E)));
        R.set_ds_word(P::ds::cam_follow, R.ds_word(uint16_t(r + 0x10)));
        for (uint16_t c = 0; c < 6; c += 2)
            R.set_ds_word(uint16_t(P::ds::cam_follow_offset + c), R.ds_word(uint16_t(r + 0x12 + c)));
    }
    R.block(2);  // MOV AX,[BP+6]; the store
    R.set_ds_word(P::ds::current_camera, R.arg(0));
    R.block(3);  // POP SI; POP BP; RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// Only the tracking cameras 1 to 8 keep their live state: a number of 0 or
// below (signed) leaves at the first test, 9 and above at the second.
template <class P>
void cam_store_view() {
    Here<P> R{P::Rid::cam_store_view};
    R.enter(0);
    // PUSH BP; MOV BP,SP; the record's address first, on every path (MOV,
    // MOV, IMUL, ADD, MOV BX); the test of n against 0 and its jump; each
    // test reads n from the frame.
    R.block(9);
    const uint16_t r = uint16_t(P::ds::camera_slots + cam_view_detail::SLOT_BYTES * R.arg(0));
    bool kept = s16(R.arg(0)) > 0;
    if (kept) {
        R.block(2);  // the test against 9 and its jump
        kept = s16(R.arg(0)) < 9;
    }
    if (kept) {
        // Each of the twelve words by MOV AX and its store.
        R.block(24);
        for (uint16_t c = 0; c < 6; c += 2) R.set_ds_word(uint16_t(r + c), R.ds_word(uint16_t(P::ds::camera_position + c)));
        R.set_ds_word(uint16_t(r + 6), R.ds_word(P::ds::cam_heading));
        R.set_ds_word(uint16_t(r + 8), R.ds_word(P::ds::cam_pitch));
        R.set_ds_word(uint16_t(r + 0x0A), R.ds_word(P::ds::projection_scale));
        R.set_ds_word(uint16_t(r + 0x0C), R.ds_word(P::ds::cam_auto_zoom_on));
        R.set_ds_word(uint16_t(r + 0x0E), R.ds_word(P::ds::cam_target));
        R.set_ds_word(uint16_t(r + 0x10), R.ds_word(P::ds::cam_follow));
        for (uint16_t c = 0; c < 6; c += 2)
            R.set_ds_word(uint16_t(r + 0x12 + c), R.ds_word(uint16_t(P::ds::cam_follow_offset + c)));
    }
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// Camera 12 redraws from the current camera without switching.
template <class P>
void cam_render_view() {
    Here<P> R{P::Rid::cam_render_view};
    R.enter(0);
    const uint16_t n = R.arg(0);
    R.block(5);  // PUSH BP; MOV BP,SP; the number loaded; CMP with the current; JNE
    if (n == R.ds_word(P::ds::current_camera)) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }
    R.block(2);
    if (n != 12) {
        R.block(3);  // PUSH CS with the call
        R.call_far(P::Rid::cam_store_view, R.ds_word(P::ds::current_camera));
        R.block(4);  // POP CX; the camera's PUSH; PUSH CS; CALL
        R.call_far(P::Rid::cam_load_view, R.arg(0));
        // POP CX; each eye-view flag by CMP of the frame's number, its jump
        // and the value made and stored; the either word tests the stored
        // player flag, and the opponent's only when that one is 0, each by
        // CMP and its jump, then its value made and stored; the switch's
        // tick copied where the program keeps it.
        R.block(13 + (cam_view_detail::marks_switches<P>() ? 2 : 0));
        R.set_ds_word(P::ds::view_from_player, R.arg(0) == 16 ? 1 : 0);
        R.set_ds_word(P::ds::view_from_opponent, R.arg(0) == 17 ? 1 : 0);
        bool either = R.ds_word(P::ds::view_from_player) != 0;
        if (!either) {
            R.block(2);  // CMP and JE of the opponent flag
            either = R.ds_word(P::ds::view_from_opponent) != 0;
        }
        R.set_ds_word(P::ds::head_tracking, either ? 1 : 0);
        if constexpr (cam_view_detail::marks_switches<P>()) R.set_ds_word(P::ds::camera_switch_frame, R.ds_word(P::ds::tick_stamp));
    }
    R.block(1);  // CALL
    R.call_far(P::Rid::draw3d_select_draw_items);
    R.block(1);  // CALL
    R.call_far(P::Rid::draw3d_set_view_params);
    R.block(2);  // PUSH CS; CALL
    R.call_far(P::Rid::cam_build_view);
    R.block(3);
    if (R.ds_word(P::ds::head_tracking) != 0) {
        R.block(1);  // CALL
        R.call_far(P::Rid::m3d_view_setup);
    }
    R.block(2);
    R.set_ds_word(P::ds::view_dirty, 1);
    R.block(2);  // POP BP; RETF
    R.leave_ret_far();
}

// No frame: its 36 bytes hold the fourteen instructions below (34 bytes)
// and not PUSH BP, MOV BP,SP and POP BP besides, so the callees' arguments
// and return addresses lie right below its own return address.
template <class P>
void cam_init() {
    Here<P> R{P::Rid::cam_init};
    R.block(5);  // the store of 16; XOR AX,AX; PUSH AX; PUSH CS; CALL
    R.set_ds_word(P::ds::current_camera, 16);
    R.call_far(P::Rid::cam_render_view, uint16_t(0));
    R.block(6);  // POP CX; MOV AX,500; PUSH AX; MOV AX,120; PUSH AX; CALL
    R.call_far(P::Rid::m3d_div_q14, uint16_t(120), uint16_t(500));
    R.block(3);  // ADD SP,4; the slope's store; RETF
    R.set_ds_word(P::ds::cam_min_height_slope, cpu_regs.AX);
    R.ret_far();
}

namespace cam_view_detail {

// The setters that store their argument through AX, which keeps it on
// return. Six instructions: PUSH BP, MOV BP,SP, MOV AX,[BP+6], the store,
// POP BP, RETF.
template <class P>
void store_through_ax(typename P::Rid id, uint16_t at) {
    Here<P> R{id};
    R.enter(0);
    R.block(6);
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(at, cpu_regs.AX);
    R.leave_ret_far();
}

}  // namespace cam_view_detail

// (mode): the camera mode, stored through AX.
template <class P>
void cam_set_mode() {
    cam_view_detail::store_through_ax<P>(P::Rid::cam_set_mode, P::ds::camera_mode);
}

// (on): the auto-zoom switch, stored through AX.
template <class P>
void cam_set_auto_zoom() {
    cam_view_detail::store_through_ax<P>(P::Rid::cam_set_auto_zoom, P::ds::cam_auto_zoom_on);
}

// (flag): the view flag, stored as the other setters store theirs, its
// frame and body the same six instructions.
template <class P>
void cam_set_view_flag() {
    cam_view_detail::store_through_ax<P>(P::Rid::cam_set_view_flag, P::ds::cam_view_flag);
}

// (v): the follow switch; a non-zero one captures the offset. PUSH BP, MOV
// BP,SP, v loaded and stored, its test and jump, POP BP, RETF; the call
// when v is not 0.
template <class P>
void cam_set_follow_offset() {
    Here<P> R{P::Rid::cam_set_follow_offset};
    R.enter(0);
    R.block(6);
    R.set_ds_word(P::ds::cam_follow, R.arg(0));
    if (R.arg(0) != 0) {
        R.block(2);  // PUSH CS with the call
        R.call_far(P::Rid::cam_capture_follow_offset);
    }
    R.block(2);
    R.leave_ret_far();
}

// A held camera jumps to its new subject at the next build, a moving one eases.
template <class P>
void cam_set_follow_target() {
    Here<P> R{P::Rid::cam_set_follow_target};
    R.enter(0);
    // PUSH BP, MOV BP,SP, the target and the mode each loaded and stored,
    // the follow word's test and jump; while following, PUSH CS and the
    // near call (a far CALL would not fit before the next routine); the
    // redraw word's store, POP BP, RETF. These fill the 34 bytes exactly
    // (the test as CMP WORD [follow],0), so the call returns 1Ah bytes in,
    // at the store, where the test's jump lands too.
    const Ip stored{uint16_t(R.entry + 0x1A)};
    R.block(8);
    R.set_ds_word(P::ds::cam_target, R.arg(0));
    R.set_ds_word(P::ds::cam_snap, R.ds_word(P::ds::camera_mode));
    if (R.ds_word(P::ds::cam_follow) != 0) {
        R.block(2);
        R.call_far(stored, P::Rid::cam_capture_follow_offset);
    }
    R.block(3, stored);
    R.set_ds_word(P::ds::view_dirty, 1);
    R.leave_ret_far();
}

template <class P>
void cam_render_preset() {
    Here<P> R{P::Rid::cam_render_preset};
    R.enter(0);
    R.block(2);  // PUSH BP; MOV BP,SP
    if constexpr (cam_view_detail::preset_keeps_camera<P>()) {
        R.block(2);  // CMP WORD [saved camera],11; JZ
        if (R.ds_word(P::ds::preset_saved_camera) != 11) {
            R.block(4);  // each word's MOV AX and store
            R.set_ds_word(P::ds::preset_saved_camera, R.ds_word(P::ds::current_camera));
            R.set_ds_word(P::ds::preset_saved_mode, R.ds_word(P::ds::camera_mode));
        }
    }
    R.block(4);  // MOV AX,11; PUSH AX; PUSH CS; CALL
    R.call_far(P::Rid::cam_render_view, uint16_t(11));
    R.block(4);  // POP CX; MOV WORD [camera mode],1; POP BP; RETF
    R.set_ds_word(P::ds::camera_mode, 1);
    R.leave_ret_far();
}
