// Camera keys and the camera editor's flight (see cam_keys.h). Included only
// by the file of each program that instantiates it.
#pragma once

#include <initializer_list>

#include "game/common/render3d/cam_keys.h"
#include "game/kit/routine.h"

namespace cam_keys_detail {

constexpr uint16_t KEY_ESC = 0x01, KEY_SPACE = 0x39, KEY_F1 = 0x3B;
constexpr uint16_t CODE_FARTHER = 0x3300, CODE_NEARER = 0x001F;

// F2 to F10 and their cameras, in the order they are tested.
constexpr uint16_t CAMERA_KEYS[9][2] = {{0x3C, 1}, {0x3D, 2}, {0x3E, 3}, {0x3F, 4}, {0x40, 5},
                                        {0x41, 6}, {0x42, 7}, {0x43, 16}, {0x44, 17}};

template <class P>
bool down(Here<P>& R, uint16_t scan) {
    R.block(3);  // MOV AX,scan; PUSH AX; CALL
    R.call_far(P::Rid::input_key_down, scan);
    R.block(3);  // POP CX; OR AX,AX; JZ
    return cpu_regs.AX != 0;
}

constexpr int16_t ACCEL = 20, EASE = 10, LIMIT = 500, REACH = 200;


// The instructions of rule E on a speed word: CMP and JLE, then SUB and JMP
// above 10; CMP and JGE, then ADD and JMP below -10; MOV 0 between.
inline uint32_t ease_cost(int16_t v) { return v > EASE ? 4 : v < -EASE ? 6 : 5; }
// The limit's: CMP and JLE, MOV and JMP above 500; CMP and JGE, MOV below
// -500; within, the four compares and jumps alone.
inline uint32_t limit_cost(int16_t v) { return v > LIMIT ? 4 : v < -LIMIT ? 5 : 4; }
// One speed's direction compares (CMP and Jcc each) down to the first that
// holds, then its ADD or SUB and the JMP past the rest; none holding, every
// compare and the easing.
inline uint32_t driven_cost(std::initializer_list<uint16_t> ds, uint16_t d, int16_t v) {
    uint32_t n = 0;
    for (uint16_t t : ds) {
        n += 2;
        if (t == d) return n + 2;
    }
    return n + ease_cost(v);
}

}  // namespace cam_keys_detail

// AX = 1 when Esc is down (nothing else acts then), else 0. The frame's one
// local (BP-2) keeps the poll hook's key word.
template <class P>
void cam_select_keys() {
    using namespace cam_keys_detail;
    Here<P> R{P::Rid::cam_select_keys};
    R.enter(2);
    R.block(4);  // PUSH BP; MOV BP,SP; SUB SP,2; CALL
    R.call_far(P::Rid::input_call_poll_hook);
    R.block(1);  // MOV [BP-2],AX
    R.set_local(-2, cpu_regs.AX);
    if (down(R, KEY_ESC)) {
        R.block(5);  // MOV AX,1; JMP; MOV SP,BP; POP BP; RETF
        cpu_regs.AX = 1;
        return R.leave_ret_far();
    }
    if (down(R, KEY_SPACE)) {
        R.block(1);  // CALL
        R.call_far(P::Rid::cam_reset_free);
    }
    for (const auto& k : CAMERA_KEYS)
        if (down(R, k[0])) {
            R.block(3);  // MOV AX,n; PUSH AX; CALL
            R.call_far(P::Rid::cam_render_view, k[1]);
            R.block(1);  // POP CX
        }
    if (down(R, KEY_F1)) {
        R.block(3);  // MOV AX,10; PUSH AX; CALL
        R.call_far(P::Rid::cam_render_view, uint16_t(10));
        R.block(2);  // POP CX; CALL
        R.call_far(P::Rid::ui_load_overlay_picture);
    }
    // MOV AX,[BP-2]; CMP AX,3300h; JE; where that fails, CMP AX,1Fh; JNE.
    const uint16_t code = R.local(-2);
    R.block(code == CODE_FARTHER ? 3 : 5);
    if (code == CODE_FARTHER || code == CODE_NEARER) {
        R.block(3);  // MOV AX,n; PUSH AX; CALL
        R.call_far(P::Rid::scene_set_view_distance, uint16_t(code == CODE_FARTHER ? 1 : 0));
        R.block(1);  // POP CX
    }
    R.block(4);  // XOR AX,AX; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = 0;
    R.leave_ret_far();
}

// Flies the eye with the controls' direction bits while the toolkit keeps
// reporting a choice. The frame's 54 bytes of locals, then DI and SI saved:
// BP-2 the saved follow word, BP-4, -6, -8 the speeds x, y, z in view
// space, BP-10 the pass's direction bits, BP-16 the step vector (first a
// copy of the portrait camera's point, replaced before its first use),
// BP-34 the transposed view matrix, BP-40 the step in world space, BP-46
// the candidate, BP-52 a boxer's turned point and BP-54 the bump word.
template <class P>
void cam_edit_loop() {
    using namespace cam_keys_detail;
    Here<P> R{P::Rid::cam_edit_loop};
    R.enter(54);
    R.push_regs(Reg::DI, Reg::SI);
    constexpr int16_t SAVED = -2, SPEED = -4, DIRECTION = -10, BUMPED = -54;
    const uint16_t step = R.local_addr(-16), mat = R.local_addr(-34), w = R.local_addr(-40), p = R.local_addr(-46),
                   q = R.local_addr(-52);
    // The frame, DI and SI; the follow word saved and cleared; the copy's
    // three words; the three speeds cleared; the jump to the loop's test.
    R.block(18);
    R.set_local(SAVED, R.ds_word(P::ds::cam_follow));
    R.set_ds_word(P::ds::cam_follow, 0);
    for (uint16_t c = 0; c < 6; c += 2)
        R.set_ds_word(uint16_t(step + c), R.ds_word(uint16_t(P::ds::draw3d_portrait_camera + c)));
    for (int i = 0; i < 3; i++) R.set_local(int16_t(SPEED - 2 * i), 0);
    auto v = [&R](int i) { return int16_t(R.local(int16_t(SPEED - 2 * i))); };
    auto set_v = [&R](int i, int16_t x) { R.set_local(int16_t(SPEED - 2 * i), uint16_t(x)); };
    // The charges look at a speed through the peek; the steps work on the
    // word in the frame: ADD or SUB WORD [v],20 when driven; else CMP
    // [v],10 (SUB [v],10 above), CMP [v],-10 (ADD [v],10 below), MOV [v],0.
    auto seen = [&R](int i) { return int16_t(R.peek_word(cpu_regs.SS, R.local_addr(int16_t(SPEED - 2 * i)))); };
    auto step_v = [&](int i, int16_t by) { set_v(i, int16_t(v(i) + by)); };
    auto ease_v = [&](int i) {  // towards rest by 10, to 0 from within 10
        if (v(i) > EASE) return step_v(i, int16_t(-EASE));
        if (v(i) < -EASE) return step_v(i, EASE);
        set_v(i, 0);
    };
    auto limit_v = [&](int i) {  // CMP [v],500 (MOV [v],500 above); CMP [v],-500 (MOV [v],-500 below)
        if (v(i) > LIMIT) return set_v(i, LIMIT);
        if (v(i) < -LIMIT) set_v(i, int16_t(-LIMIT));
    };
    for (;;) {
        R.block(1);  // CALL
        R.call_far(P::Rid::ui_take_choice);
        R.block(2);  // OR AX,AX; JZ
        if (cpu_regs.AX == 0) break;
        R.poll();  // the loop test's jump back into the pass
        R.block(1);  // CALL
        R.call_far(P::Rid::ui_event_loop);
        R.block(3);  // XOR AX,AX; PUSH AX; CALL
        R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
        R.block(2);  // POP CX; CALL
        R.call_far(P::Rid::ui_read_joystick_axis);
        R.block(2);  // AND AX,0Fh; MOV [BP-10],AX
        R.set_local(DIRECTION, uint16_t(cpu_regs.AX & 0x0F));
        // The charges look at the direction through the peek; each compare
        // is a CMP WORD [BP-10],n and reads the word.
        const uint16_t d = R.peek_word(cpu_regs.SS, R.local_addr(DIRECTION));
        R.block(driven_cost({9, 5, 10, 6}, d, seen(1)) + driven_cost({1, 2}, d, seen(2)) + driven_cost({8, 4}, d, seen(0)));
        auto is = [&R](uint16_t t) { return R.local(DIRECTION) == t; };
        if (is(9) || is(5)) step_v(1, ACCEL);
        else if (is(10) || is(6)) step_v(1, int16_t(-ACCEL));
        else ease_v(1);
        if (is(1)) step_v(2, ACCEL);
        else if (is(2)) step_v(2, int16_t(-ACCEL));
        else ease_v(2);
        if (is(8)) step_v(0, int16_t(-ACCEL));
        else if (is(4)) step_v(0, ACCEL);
        else ease_v(0);
        R.block(limit_cost(seen(0)) + limit_cost(seen(1)) + limit_cost(seen(2)));
        for (int i = 0; i < 3; i++) limit_v(i);
        R.block(6);
        for (int i = 0; i < 3; i++) R.set_ds_word(uint16_t(step + 2 * i), uint16_t(v(i)));
        R.block(5);  // LEA; PUSH; MOV AX,n; PUSH AX; CALL
        R.call_far(P::Rid::geo_mat3_transpose, P::ds::view_matrix, mat);
        R.block(8);  // ADD SP,4; three LEA and PUSH; CALL
        R.call_far(P::Rid::geo_mat3_mul_vec, step, mat, w);
        R.block(6);  // ADD SP,6; LEA; PUSH; MOV AX,n; PUSH AX; CALL
        R.call_far(P::Rid::m3d_vec_add, P::ds::camera_position, w);
        R.block(8);  // ADD SP,4; MOV BX,AX; the three words by MOV and store
        const uint16_t sum = cpu_regs.AX;
        for (uint16_t c = 0; c < 6; c += 2) R.set_ds_word(uint16_t(p + c), R.ds_word(uint16_t(sum + c)));
        R.block(3);
        R.set_local(BUMPED, 0);
        if (R.ds_word(P::ds::cam_target) == 3) {
            R.block(7);  // two MOV AX,n and PUSH AX; LEA; PUSH; CALL
            R.call_far(P::Rid::m3d_aim_vector, p, P::ds::boxers_midpoint, uint16_t(REACH));
            R.block(2);  // ADD SP,6; OR [BP-54],AX
            R.set_local(BUMPED, uint16_t(R.local(BUMPED) | cpu_regs.AX));
        }
        for (uint16_t fig : {P::ds::player_figure, P::ds::opponent_figure}) {
            R.block(6);
            for (uint16_t c = 0; c < 6; c += 2) R.set_ds_word(uint16_t(q + c), R.ds_word(uint16_t(fig + 0x8C + c)));
            R.block(4);  // PUSH the heading; LEA; PUSH; CALL
            R.call_far(P::Rid::m3d_rotate_y_neg, q, R.ds_word(uint16_t(fig + 6)));
            R.block(6);  // ADD SP,4; LEA; PUSH; MOV AX,n; PUSH AX; CALL
            R.call_far(P::Rid::m3d_vec_add, fig, q);  // the figure's position, then the turned point
            R.block(7);  // ADD SP,4; MOV DX,n; PUSH DX; PUSH AX; LEA; PUSH; CALL
            R.call_far(P::Rid::m3d_aim_vector, p, cpu_regs.AX, uint16_t(REACH));
            R.block(2);  // ADD SP,6; OR [BP-54],AX
            R.set_local(BUMPED, uint16_t(R.local(BUMPED) | cpu_regs.AX));
        }
        // CMP [BP-54],0 and JZ; CMP vz,0 and JLE; MOV vz,0.
        R.block(2);
        if (R.local(BUMPED) != 0) {
            R.block(2);
            if (v(2) > 0) {
                R.block(1);
                set_v(2, 0);
            }
        }
        R.block(4);  // LEA; PUSH; PUSH CS; CALL
        R.call_far(P::Rid::cam_clamp_position, p);
        R.block(3);  // POP CX; the store
        R.set_ds_word(P::ds::cam_snap, 1);
    }
    R.block(4);
    const uint16_t follow = R.local(SAVED);
    R.set_ds_word(P::ds::cam_follow, follow);
    if (follow != 0) {
        R.block(2);  // PUSH CS; CALL
        R.call_far(P::Rid::cam_capture_follow_offset);
    }
    R.block(5);  // POP SI; POP DI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}
