// The replay control, camera views, scene and settings panels (see bout_panels.h). Included only
// by bout_panels.cpp. Both run the in-fight panel loop: each pass reads the
// camera keys and the toolkit, runs one fight frame and redraws the strip's
// figures, so the fight goes on behind the panel.
#pragma once

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/bout_calls.h"
#include "game/common/bouts/bout_panels.h"

namespace bout_panels_detail {

constexpr uint16_t ESC = 1;
constexpr uint16_t STRIP_X = 5, STRIP_Y = 165;

// Replay panel widgets.
constexpr uint16_t R_START = 1, R_REWIND = 2, R_PLAY = 3, R_STEP = 4, R_PAUSE = 5, R_SPEED = 6, R_FORWARD = 7,
                   R_END = 8, R_CLOSE = 9;
constexpr uint16_t FORWARD_STEP = 50;
constexpr uint32_t STEP_TICKS = 10;  // timer_set_deadline takes 32 bits
constexpr int32_t CREEP = 100;
constexpr int32_t JUMP = 10000;
constexpr uint16_t HOLD_BEFORE_JUMPS = 300, TICKS_BETWEEN_JUMPS = 100;

// Settings panel widgets.
constexpr uint16_t S_LOAD_A = 1, S_SAVE_A = 2, S_LOAD_B = 3, S_EFFECTS = 4, S_MUSIC = 5, S_CLOSE = 6;
constexpr uint16_t NO_SOUND = 6;

template <class P>
void numbers(Here<P>& R, uint16_t full) {
    R.block(8);
    R.call_far(P::Rid::bout_draw_panel_numbers, STRIP_X, STRIP_Y, full);
    R.block(1);  // ADD SP,6
}

// ADD SP, OR AX,AX / JZ after the call.
template <class P>
bool esc_held(Here<P>& R) {
    R.block(3);
    R.call_far(P::Rid::input_key_down, ESC);
    R.block(3);
    return cpu_regs.AX != 0;
}

// The choice, kept in its frame word first where `kept`.
template <class P>
uint16_t take_choice(Here<P>& R, bool kept = true) {
    R.block(1);
    R.call_far(P::Rid::ui_take_choice);
    R.block(kept ? 3 : 2);
    return cpu_regs.AX;
}

// Time left in the round, signed, and its test against 0: MOV / MOV / SUB /
// SBB, then CMP DX,0 / JG / JL and, where the high word is 0, CMP AX,0 / JBE.
template <class P>
int32_t time_left(Here<P>& R) {
    const uint32_t limit = R.ds_dword(P::ds::round_time_limit);
    const uint32_t clock = R.ds_dword(P::ds::fight_clock);
    const int32_t left = int32_t(limit - clock);
    R.block(4 + bout_calls::above_steps(left, 0));
    return left;
}

// "more than n ticks since stamp": stamp + n - now, read as a signed word, is negative.
template <class P>
bool ticks_passed(Here<P>& R, uint16_t stamp, uint16_t n) {
    R.block(4);
    return int16_t(uint16_t(stamp + n - R.ds_word(P::ds::tick_stamp))) < 0;
}

// The speed word limited to 1 to 20 (signed). Where the program says so it
// takes the widget's value first, then 1 when that is below 1, then 20 when
// the word is above 20; elsewhere it takes the limited value once.
template <class P>
constexpr bool speed_stored_then_limited = [] {
    if constexpr (requires { P::bout_replay_speed_stored_then_limited; })
        return P::bout_replay_speed_stored_then_limited;
    else
        return false;
}();

template <class P>
uint16_t limit_speed(Here<P>& R, uint16_t value) {
    const int16_t v = int16_t(value);
    if constexpr (speed_stored_then_limited<P>) {
        R.set_ds_word(P::ds::bout_replay_speed, value);
        if (v < 1) R.set_ds_word(P::ds::bout_replay_speed, 1);
        if (int16_t(R.ds_word(P::ds::bout_replay_speed)) > 20) R.set_ds_word(P::ds::bout_replay_speed, 20);
    } else {
        R.set_ds_word(P::ds::bout_replay_speed, uint16_t(v < 1 ? 1 : v > 20 ? 20 : v));
    }
    return R.ds_word(P::ds::bout_replay_speed);
}

// The stopped word's CMP / JZ, as a choice's tests reach it.
template <class P>
bool replay_stopped(Here<P>& R) {
    R.block(2);
    return R.ds_word(P::ds::bout_replay_stopped) != 0;
}

// A fight frame and the strip's figures, then the JMP back of the loop
// they end.
template <class P>
void frame_and_numbers(Here<P>& R) {
    R.block(4);
    R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
    R.block(1);  // ADD SP,2
    numbers(R, 0);
    R.block(1);  // JMP
}

// The replay panel's frame: the tick of the rewind's last jump (BP-2), the
// jump itself (32 bits at BP-6), the loop flag (BP-8), the rewind's target
// time (32 bits at BP-12), the choice word (BP-14), the play-allowed flag
// (BP-16) and the tick the rewind's hold began (BP-18). Only the loop flag
// is set at entry.
constexpr int RP_LAST_STEP = -2, RP_JUMP = -6, RP_RUNNING = -8, RP_TARGET = -12, RP_CHOSEN = -14, RP_CAN = -16,
              RP_HOLD = -18;
constexpr uint16_t RP_FRAME = 18;

// The play-allowed flag's CMP [BP-16],0 / JZ, read from the frame where a
// choice's tests reach it.
template <class P>
bool can_advance(Here<P>& R) {
    R.block(2);
    return R.local(RP_CAN) != 0;
}

// Widget 2 held: creep back 100 units a pass; after 300 ticks of holding,
// jump to the previous multiple of 10000 every 100 ticks.
template <class P>
void rewind_while_held(Here<P>& R) {
    R.block(1);
    R.call_far(P::Rid::fight_pause_off);
    R.block(4);
    R.set_local(RP_HOLD, R.ds_word(P::ds::tick_stamp));
    R.set_local(RP_LAST_STEP, R.local(RP_HOLD));
    R.set_local(RP_CAN, 1);
    while (take_choice(R, false) != 0) {
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        if (ticks_passed(R, R.local(RP_HOLD), HOLD_BEFORE_JUMPS)) {
            if (ticks_passed(R, R.local(RP_LAST_STEP), TICKS_BETWEEN_JUMPS)) {
                R.block(7);  // the two dwords' pushes and the CALL
                R.call_far_callee_pops(P::Rid::rtl_lrem, R.local_dword(RP_TARGET), uint32_t(JUMP));
                // The remainder's two stores, OR AX,DX / JNZ; 10000 stored in
                // its two words where the target stood on a whole 10000.
                R.set_local_dword(RP_JUMP, dx_ax());
                const bool whole = R.local_dword(RP_JUMP) == 0;
                R.block(whole ? 6 : 4);
                if (whole) R.set_local_dword(RP_JUMP, uint32_t(JUMP));
                // The target's two words loaded, less the jump (SUB / SBB),
                // stored, pushed, and the CALL.
                R.block(9);
                const uint32_t target = R.local_dword(RP_TARGET);
                const uint32_t jump = R.local_dword(RP_JUMP);
                R.set_local_dword(RP_TARGET, target - jump);
                R.call_far(P::Rid::fight_run_until, R.local_dword(RP_TARGET));
                R.block(4);  // ADD SP, the tick's MOV / MOV, the JMP past the creep
                R.set_local(RP_LAST_STEP, R.ds_word(P::ds::tick_stamp));
            }
        } else {
            R.block(7);  // the clock's two words less 100 (SUB / SBB), pushed, CALL
            R.call_far(P::Rid::fight_run_until, uint32_t(R.ds_dword(P::ds::fight_clock) - uint32_t(CREEP)));
            R.block(5);  // ADD SP, the clock's two words into the target
            R.set_local_dword(RP_TARGET, R.ds_dword(P::ds::fight_clock));
        }
        frame_and_numbers(R);
        R.poll();
    }
}

}  // namespace bout_panels_detail

template <class P>
void bout_replay_panel() {
    using namespace bout_panels_detail;
    Here<P> R{P::Rid::bout_replay_panel};
    R.enter(RP_FRAME);
    // Each call: the ADD SP of the one before, its words pushed (a constant
    // by MOV AX,n / PUSH AX, a word of memory by PUSH [mem]) and the CALL
    // (PUSH CS and a near CALL into this segment).
    R.block(6);
    R.set_local(RP_RUNNING, 1);
    R.call_far(P::Rid::bout_draw_button_row);
    R.block(5);
    R.call_far(P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_replay_picture));
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::bout_replay_screen, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::fight_enter_replay);
    numbers(R, 1);
    R.block(4);
    R.call_far(P::Rid::bout_draw_counter, uint16_t(1));
    R.block(5);
    R.call_far(P::Rid::ui_press_widget, R_SPEED, R.ds_word(P::ds::bout_replay_speed));
    R.block(3);
    R.call_far(P::Rid::ctl_set_step, R.ds_word(P::ds::bout_replay_speed));
    R.set_local(RP_CAN, 1);
    // The outer loop is entered at its test, which follows the body: the
    // jump back into the body is its poll.
    R.block(3);  // ADD SP,2, the flag's MOV, the JMP to the test
    for (;;) {
        R.block(2);  // CMP [BP-2],0 / JNZ
        if (R.local(RP_RUNNING) == 0) break;
        R.poll();
        R.block(3);
        if (R.ds_word(P::ds::bout_replay_stopped) != 0) {
            R.call_far(P::Rid::fight_pause_off);
            R.block(5);
            R.call_far(P::Rid::ui_press_widget, R_PAUSE, uint16_t(1));
            R.block(6);
            R.call_far(P::Rid::ui_press_widget, R_PLAY, uint16_t(0));
            R.block(1);  // the JMP past the other way's calls
        } else {
            R.block(1);
            R.call_far(P::Rid::fight_pause_on);
            R.block(5);
            R.call_far(P::Rid::ui_press_widget, R_PAUSE, uint16_t(0));
            R.block(6);
            R.call_far(P::Rid::ui_press_widget, R_PLAY, uint16_t(1));
        }
        R.block(1);  // ADD SP,4
        for (;;) {
            R.block(2);
            R.call_far(P::Rid::bout_camera_keys);
            R.block(1);
            R.call_far(P::Rid::ui_event_loop);
            R.block(4);
            R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
            R.block(1);  // ADD SP,2
            numbers(R, 0);
            R.block(3);
            R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
            R.block(1);  // ADD SP,2
            if (esc_held(R)) {
                R.block(2);  // the choice's MOV, the JMP out
                R.set_local(RP_CHOSEN, R_CLOSE);
                break;
            }
            R.block(4);
            if (R.ds_word(P::ds::clock_hold) != 0 && R.ds_word(P::ds::bout_replay_stopped) == 0) {
                // The end of the recording: held, and only going back lets it
                // run again. The choice word is carried out again as it
                // stands (before any choice, what the stack held there).
                R.block(3);  // two MOVs, the JMP out
                R.set_ds_word(P::ds::bout_replay_stopped, 1);
                R.set_local(RP_CAN, 0);
                break;
            }
            R.set_local(RP_CHOSEN, take_choice(R));
            if (R.local(RP_CHOSEN) != 0) break;
            R.poll();
        }
        const uint16_t chosen = R.local(RP_CHOSEN);  // MOV BX,[choice] once
        bout_calls::jump_table(R, chosen, R_CLOSE);
        switch (chosen) {
        case R_START:
            R.block(1);
            R.call_far(P::Rid::fight_pause_off);
            R.block(5);
            R.call_far(P::Rid::fight_run_until, uint32_t(0));
            R.block(4);  // ADD SP,4, two MOVs, the JMP out
            R.set_ds_word(P::ds::bout_replay_stopped, 1);
            R.set_local(RP_CAN, 1);
            break;
        case R_REWIND:
            rewind_while_held(R);
            R.block(2);
            R.set_ds_word(P::ds::bout_replay_stopped, 1);
            break;
        case R_PLAY:
            // Then the stopped word's and the flag's CMP / JZ each, as far as
            // the tests go.
            if (time_left(R) > 0 && replay_stopped(R) && can_advance(R)) {
                R.block(3);
                if (R.ds_dword(P::ds::fight_clock) == 0) {
                    R.block(6);
                    R.call_far(P::Rid::bout_timed_overlay, uint16_t(1), uint16_t(0));
                    R.block(1);
                }
                R.block(1);
                R.call_far(P::Rid::fight_pause_on);
                R.block(2);
                R.set_ds_word(P::ds::bout_replay_stopped, 0);
            }
            break;
        case R_STEP:
            if (time_left(R) > 0 && can_advance(R)) {
                R.block(6);  // the store, the 32-bit count's two MOV / PUSH pairs, CALL
                R.set_ds_word(P::ds::bout_replay_stopped, 1);
                R.call_far(P::Rid::timer_set_deadline, STEP_TICKS);
                R.block(2);
                R.call_far(P::Rid::fight_pause_on);
                for (;;) {
                    R.block(1);
                    R.call_far(P::Rid::timer_deadline_passed);
                    R.block(2);
                    if (cpu_regs.AX != 0) break;
                    frame_and_numbers(R);
                    R.poll();
                }
            }
            break;
        case R_PAUSE: {
            // The stopped word's and the flag's CMP / JZ as far as the tests
            // go; MOV [stopped],0 / JMP or MOV [stopped],1; the JMP out.
            const bool stop = time_left(R) <= 0 || !replay_stopped(R) || !can_advance(R);
            R.block(stop ? 2 : 3);
            R.set_ds_word(P::ds::bout_replay_stopped, stop ? 1 : 0);
            break;
        }
        case R_SPEED: {
            R.block(3);
            R.call_far(P::Rid::ui_get_widget_value, R_SPEED);
            // ADD SP, the limits' tests and stores, the figure times 10
            // stored, the word pushed from memory, CALL.
            R.block(speed_stored_then_limited<P> ? 14 : 13);
            const uint16_t v = limit_speed(R, cpu_regs.AX);
            R.set_ds_word(P::ds::bout_replay_speed_percent, uint16_t(10 * v));
            R.call_far(P::Rid::ctl_set_step, R.ds_word(P::ds::bout_replay_speed));
            R.block(5);
            R.call_far(P::Rid::bout_draw_counter, uint16_t(0));
            R.block(2);
            break;
        }
        case R_FORWARD:
            if (time_left(R) > 0 && can_advance(R)) {
                R.block(1);
                R.call_far(P::Rid::fight_pause_on);
                R.block(3);
                R.call_far(P::Rid::ctl_set_step, FORWARD_STEP);
                R.block(1);  // ADD SP,2
                while (take_choice(R, false) != 0) {
                    R.block(1);
                    R.call_far(P::Rid::ui_event_loop);
                    frame_and_numbers(R);
                    R.poll();
                }
                R.block(3);
                R.call_far(P::Rid::ctl_set_step, R.ds_word(P::ds::bout_replay_speed));
                R.block(2);
            }
            break;
        case R_END:
            R.block(1);
            R.call_far(P::Rid::fight_pause_off);
            R.block(3);
            R.call_far(P::Rid::fight_run_until, R.ds_dword(P::ds::round_time_limit));
            R.block(3);
            R.set_ds_word(P::ds::bout_replay_stopped, 1);
            break;
        case R_CLOSE:
            R.block(2);
            R.set_local(RP_RUNNING, 0);
            break;
        default:
            break;
        }
    }
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

namespace bout_panels_detail {

constexpr uint16_t V_CHOSEN = 1, V_CAMERA_17 = 2, V_CAMERA_16 = 3, V_CLOSE = 4;
constexpr int16_t LAST_NUMBERED_CAMERA = 8, OVERVIEW_CAMERA = 10;
constexpr int CV_RUNNING = -2, CV_CHOSEN = -4;

}  // namespace bout_panels_detail

// Switches the view between the chosen camera and cameras 16 and 17; a
// camera key marks the widget of the camera it switched to. The frame's two
// words: the loop flag (BP-2) and the choice (BP-4).
template <class P>
void bout_panel_camera_views() {
    using namespace bout_panels_detail;
    Here<P> R{P::Rid::bout_panel_camera_views};
    R.enter(4);
    R.block(6);
    R.set_local(CV_RUNNING, 1);
    R.call_far(P::Rid::bout_draw_button_row);
    R.block(5);
    R.call_far(P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_views_picture));
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::bout_views_screen, uint16_t(0));
    R.block(1);  // ADD SP,4
    numbers(R, 1);
    for (;;) {
        R.block(2);
        if (R.local(CV_RUNNING) == 0) break;
        for (;;) {
            R.block(2);
            R.call_far(P::Rid::bout_camera_keys);
            R.block(2);
            if (cpu_regs.AX != 0) {
                // MOV AX,[camera] / CMP AX,16 / JL to widget 1's MOV, which
                // runs on into the pushes; 16 and above JZ / MOV AX,n / JMP.
                const int16_t camera = int16_t(R.ds_word(P::ds::current_camera));
                const uint16_t w = camera < 16 ? V_CHOSEN : camera == 16 ? V_CAMERA_16 : V_CAMERA_17;
                R.block(camera < 16 ? 4 : 6);
                R.block(4);  // MOV AX,1 / PUSH AX / the widget's push / CALL
                R.call_far(P::Rid::ui_press_widget, w, uint16_t(1));
                R.block(1);  // ADD SP,4
            }
            R.block(1);
            R.call_far(P::Rid::ui_event_loop);
            R.block(4);
            R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
            R.block(4);
            R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
            R.block(1);  // ADD SP,2
            numbers(R, 0);
            if (esc_held(R)) {
                R.block(2);  // the choice's MOV, the JMP out
                R.set_local(CV_CHOSEN, V_CLOSE);
                break;
            }
            R.set_local(CV_CHOSEN, take_choice(R));
            if (R.local(CV_CHOSEN) != 0) break;
            R.poll();
        }
        const uint16_t chosen = R.local(CV_CHOSEN);  // MOV BX,[choice] once
        bout_calls::jump_table(R, chosen, V_CLOSE);
        switch (chosen) {
        case V_CHOSEN:
            R.block(5);  // CMP / JLE, the MOV, PUSH [mem], CALL
            if (int16_t(R.ds_word(P::ds::bout_selected_camera)) > LAST_NUMBERED_CAMERA)
                R.set_ds_word(P::ds::bout_selected_camera, uint16_t(OVERVIEW_CAMERA));
            R.call_far(P::Rid::cam_render_view, R.ds_word(P::ds::bout_selected_camera));
            R.block(3);
            if (R.ds_word(P::ds::current_camera) == uint16_t(OVERVIEW_CAMERA)) {
                // Camera 10 rendered once more (it is current: nothing is
                // drawn), then its still picture.
                R.block(3);
                R.call_far(P::Rid::cam_render_view, uint16_t(OVERVIEW_CAMERA));
                R.block(2);
                R.call_far(P::Rid::ui_load_overlay_picture);
            }
            break;
        case V_CAMERA_17:
            R.block(3);
            R.call_far(P::Rid::cam_render_view, uint16_t(17));
            R.block(1);  // ADD SP,2
            break;
        case V_CAMERA_16:
            R.block(3);
            R.call_far(P::Rid::cam_render_view, uint16_t(16));
            R.block(1);  // ADD SP,2
            break;
        case V_CLOSE:
            R.block(1);
            R.set_local(CV_RUNNING, 0);
            break;
        default: break;
        }
        R.block(1);  // the JMP back to the loop's test
        R.poll();
    }
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

namespace bout_panels_detail {

constexpr uint16_t SC_RAISE = 1, SC_LOWER = 2, SC_UPDATE = 3, SC_BIGGER = 4, SC_SMALLER = 5, SC_CLOSE = 6;
constexpr uint16_t TOP_DETAIL = 6, LAST_SIZE_STEP = 3;

// The panel keeps its loop flag and choice in its frame, where a second
// entry at the opening of its screen finds them (a program whose dispatcher
// answers that entry).
template <class P>
constexpr bool has_scene_entry = requires { P::Rid::bout_panel_scene2; };
constexpr int SC_RUNNING = -2, SC_CHOSEN = -4;

// The widgets' states at the top of every outer pass.
template <class P>
void scene_refresh(Here<P>& R) {
    R.block(5);
    const uint16_t update = R.ds_word(P::ds::auto_detail);
    R.call_far(P::Rid::ui_press_widget, SC_UPDATE, update);
    R.block(5);
    R.call_far(P::Rid::ui_enable_widget, SC_RAISE, R.ds_word(P::ds::auto_detail));
    R.block(5);
    R.call_far(P::Rid::ui_enable_widget, SC_LOWER, R.ds_word(P::ds::auto_detail));
    // Each flag tests its two words in the order written, the second only
    // when the first does not settle it: ADD SP, the tests, the flag made
    // (MOV AX,1 / JMP or XOR AX,AX) and pushed, the widget pushed, CALL.
    R.block(11);
    const bool last_step = R.ds_word(P::ds::bout_view_size) == LAST_SIZE_STEP ||
                           R.ds_word(P::ds::current_camera) == uint16_t(OVERVIEW_CAMERA);
    R.call_far(P::Rid::ui_enable_widget, SC_BIGGER, uint16_t(last_step ? 1 : 0));
    R.block(11);
    const bool first_step = R.ds_word(P::ds::current_camera) == uint16_t(OVERVIEW_CAMERA) ||
                            R.ds_word(P::ds::bout_view_size) == 0;
    R.call_far(P::Rid::ui_enable_widget, SC_SMALLER, uint16_t(first_step ? 1 : 0));
    R.block(1);  // ADD SP,4
}

// One pass of the polling loop, true when it ends the passes: the camera
// keys (ending them, the choice word left alone when they changed the
// camera), else the toolkit, a fight frame, the strip, then Esc or the
// toolkit's choice stored in the choice word (ending them once there is one).
template <class P>
bool scene_poll(Here<P>& R) {
    R.block(2);
    R.call_far(P::Rid::bout_camera_keys);
    R.block(2);
    if (cpu_regs.AX != 0) return true;
    R.block(1);
    R.call_far(P::Rid::ui_event_loop);
    R.block(4);
    R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
    R.block(4);
    R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
    R.block(1);  // ADD SP,2
    numbers(R, 0);
    if (esc_held(R)) {
        R.block(2);  // the choice's MOV, the JMP out
        R.set_local(SC_CHOSEN, SC_CLOSE);
        return true;
    }
    const uint16_t taken = take_choice(R);
    R.set_local(SC_CHOSEN, taken);
    return taken != 0;
}

// Carries out a choice; false when it closes the panel.
template <class P>
bool scene_act(Here<P>& R, uint16_t choice) {
    bout_calls::jump_table(R, choice, SC_CLOSE);
    // Each call: its word pushed and the CALL, then ADD SP and the JMP out.
    switch (choice) {
    case SC_RAISE:
    case SC_LOWER:
        R.block(3);
        R.call_far(P::Rid::scene_set_view_distance, uint16_t(choice == SC_RAISE ? 1 : 0));
        R.block(2);
        break;
    case SC_UPDATE:
        R.block(7);  // CMP / JNZ, MOV AX,1 / JMP or XOR AX,AX, PUSH, CALL
        R.call_far(P::Rid::scene_set_update, uint16_t(R.ds_word(P::ds::auto_detail) == 0 ? 1 : 0));
        R.block(2);
        break;
    case SC_BIGGER:
    case SC_SMALLER: {
        // The grid word first; the size step only while the grid is off,
        // and read again for the new step.
        // Each a CMP and its jump out: the grid on leaves at the first.
        R.block(2);
        if (R.ds_word(P::ds::bout_grid_mode) != 0) break;
        R.block(2);
        const int16_t s = int16_t(R.ds_word(P::ds::bout_view_size));
        if (choice == SC_BIGGER ? s >= int16_t(LAST_SIZE_STEP) : s <= 0) break;
        R.block(5);  // MOV, INC or DEC, PUSH, PUSH CS, CALL
        const int16_t step = int16_t(R.ds_word(P::ds::bout_view_size));
        R.call_far(P::Rid::bout_frame_view_a, uint16_t(choice == SC_BIGGER ? step + 1 : step - 1));
        R.block(3);
        R.call_far(P::Rid::bout_draw_caption_bar);
        R.block(1);
        break;
    }
    case SC_CLOSE: return false;
    default: break;
    }
    return true;
}

// The panel from the opening of its screen to its exit, on the frame and
// stack it finds: the word on top of the stack is the focus. A camera change
// acts on the choice word as it was left.
template <class P>
void scene_from_screen(Here<P>& R) {
    R.push(P::ds::bout_scene_screen);
    R.block(3);  // MOV AX,screen, PUSH AX, CALL
    R.call_far(P::Rid::ui_begin_screen);
    cpu_regs.SP = uint16_t(cpu_regs.SP + 4);
    R.block(1);  // ADD SP,4
    numbers(R, 1);
    R.block(1);  // the JMP to the loop's test
    for (;;) {  // entered at its test, after the body: the jump back is the poll
        R.block(2);
        if (R.local(SC_RUNNING) == 0) break;
        R.poll();
        scene_refresh(R);
        while (!scene_poll(R)) R.poll();
        if (!scene_act(R, R.local(SC_CHOSEN))) {
            R.block(2);  // MOV [BP-2],0 and the JMP to the loop's test
            R.set_local(SC_RUNNING, 0);
        }
    }
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// The panel: the frame (loop flag at BP-2, choice word at BP-4), the
// background and the first focus, then the second entry's steps (reported as
// the flow passes its address where the program has that entry).
template <class P>
void scene_framed(Here<P>& R) {
    // From the entry to the second entry's address: PUSH BP, MOV BP,SP,
    // SUB SP,4, the two locals' MOVs, PUSH CS and the near CALL; the
    // picture's two word PUSHes, CALL; ADD SP,4, the level's CMP and JNZ,
    // the focus's MOV at the top level, PUSH of the focus.
    R.enter(4);
    R.block(7);
    R.set_local(SC_RUNNING, 1);
    R.set_local(SC_CHOSEN, 0);
    R.call_far(P::Rid::bout_draw_button_row);
    R.block(3);
    R.call_far(P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_scene_picture));
    R.block(4);
    if (R.ds_word(P::ds::detail_level) == TOP_DETAIL) {
        R.block(1);
        R.set_local(SC_CHOSEN, SC_LOWER);
    }
    R.push(R.local(SC_CHOSEN));
    if constexpr (has_scene_entry<P>) R.pass(P::Rid::bout_panel_scene2);
    scene_from_screen(R);
}

}  // namespace bout_panels_detail

// Detail level, scene update switch and the view window's size step.
template <class P>
void bout_panel_scene() {
    using namespace bout_panels_detail;
    Here<P> R{P::Rid::bout_panel_scene};
    scene_framed(R);
}

// The scene panel's second entry, at the opening of its screen.
template <class P>
void bout_panel_scene2() {
    Here<P> R{P::Rid::bout_panel_scene2};
    bout_panels_detail::scene_from_screen(R);
}

namespace bout_panels_detail {

// Ends the widget screen, asks, runs the file routine on a yes, begins the screen again.
template <class P>
void ask_then(Here<P>& R, uint16_t question, typename P::Rid file_routine, uint16_t name) {
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(3);
    R.call_far(P::Rid::career_question_dialog, question);
    R.block(3);
    if (cpu_regs.AX != 0) {
        R.block(3);
        R.call_far(file_routine, name);
        R.block(1);
    }
    R.block(5);
    R.call_far(P::Rid::ui_begin_screen, P::ds::bout_settings_screen, uint16_t(0));
    R.block(2);  // ADD SP,4, the JMP out
}

template <class P>
void switch_sound(Here<P>& R, uint16_t widget, typename P::Rid on, typename P::Rid off) {
    R.block(3);
    R.call_far(P::Rid::ui_get_widget_value, widget);
    R.block(4);  // ADD SP, OR AX,AX / JZ, CALL
    R.call_far(cpu_regs.AX != 0 ? on : off);
    R.block(1);
}

// The frame: the effects flag as last shown (a byte at BP-2), the loop flag
// (BP-4), the music flag as last shown (a byte at BP-6) and the choice word
// (BP-8). Only the loop flag is set at entry: a sound key in the very first
// pass acts on whatever the stack held in the choice word.
constexpr int ST_EFFECTS = -2, ST_RUNNING = -4, ST_MUSIC = -6, ST_CHOSEN = -8;

}  // namespace bout_panels_detail

template <class P>
void bout_panel_settings() {
    using namespace bout_panels_detail;
    Here<P> R{P::Rid::bout_panel_settings};
    R.enter(8);
    R.block(6);
    R.set_local(ST_RUNNING, 1);
    R.call_far(P::Rid::bout_draw_button_row);
    R.block(5);
    R.call_far(P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_settings_picture));
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::bout_settings_screen, uint16_t(0));
    R.block(1);  // ADD SP,4
    numbers(R, 1);
    R.block(3);
    if (R.ds_word(P::ds::sound_setting) == NO_SOUND) {
        R.block(5);
        R.call_far(P::Rid::ui_press_widget, S_EFFECTS, uint16_t(0));
        R.block(6);
        R.call_far(P::Rid::ui_press_widget, S_MUSIC, uint16_t(0));
        R.block(6);
        R.call_far(P::Rid::ui_enable_widget, S_EFFECTS, uint16_t(1));
        R.block(6);
        R.call_far(P::Rid::ui_enable_widget, S_MUSIC, uint16_t(1));
        R.block(1);  // ADD SP,4
    }
    R.block(1);  // JMP to the loop's test
    for (;;) {  // entered at its test, after the body: the jump back is the poll
        R.block(2);  // CMP [BP-4],0 / JNZ
        if (R.local(ST_RUNNING) == 0) break;
        R.poll();
        R.block(3);
        const bool sound = R.ds_word(P::ds::sound_setting) != NO_SOUND;
        if (sound) {
            // The two bytes kept (MOV AL / MOV each), each widget's byte
            // widened (CBW) and pushed, the widget pushed, CALL.
            R.block(9);
            R.set_local_byte(ST_MUSIC, R.ds_byte(P::ds::snd_music_on));
            R.set_local_byte(ST_EFFECTS, R.ds_byte(P::ds::snd_effects_on));
            R.call_far(P::Rid::ui_press_widget, S_EFFECTS, uint16_t(int16_t(int8_t(R.local_byte(ST_EFFECTS)))));
            R.block(7);
            R.call_far(P::Rid::ui_press_widget, S_MUSIC, uint16_t(int16_t(int8_t(R.local_byte(ST_MUSIC)))));
            R.block(1);  // ADD SP,4
        }
        for (;;) {
            R.block(2);
            R.call_far(P::Rid::bout_camera_keys);
            R.block(1);
            R.call_far(P::Rid::ui_event_loop);
            R.block(4);
            R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
            R.block(4);
            R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
            R.block(1);  // ADD SP,2
            numbers(R, 0);
            if (esc_held(R)) {
                R.block(2);  // the choice's MOV, the JMP out
                R.set_local(ST_CHOSEN, S_CLOSE);
                break;
            }
            R.block(8);
            // Each flag into AL, then its CMP with the copy kept on entry.
            const auto flag_changed = [&R](auto flag, auto kept) {
                const uint8_t now = R.ds_byte(flag);
                const uint8_t was = R.local_byte(kept);
                return now != was;
            };
            if ((flag_changed(P::ds::snd_effects_on, ST_EFFECTS) ||
                 flag_changed(P::ds::snd_music_on, ST_MUSIC)) &&
                R.ds_word(P::ds::sound_setting) != NO_SOUND)
            {
                // A sound key changed a flag: the choice word as it was, so
                // the last choice is carried out again, then the refresh.
                break;
            }
            const uint16_t taken = take_choice(R);
            R.set_local(ST_CHOSEN, taken);
            if (taken != 0) break;
            R.poll();
        }
        const uint16_t chosen = R.local(ST_CHOSEN);  // MOV BX,[choice] once
        bout_calls::jump_table(R, chosen, S_CLOSE);
        switch (chosen) {
        case S_LOAD_A: ask_then(R, P::ds::bout_ask_load_a, P::Rid::scene_init, P::ds::bout_scene_file_a); break;
        case S_SAVE_A: ask_then(R, P::ds::bout_ask_save_a, P::Rid::scene_save_file, P::ds::bout_scene_file_a); break;
        case S_LOAD_B: ask_then(R, P::ds::bout_ask_load_b, P::Rid::scene_init, P::ds::bout_scene_file_b); break;
        case S_EFFECTS: switch_sound(R, S_EFFECTS, P::Rid::snd_effects_enable, P::Rid::snd_effects_disable); break;
        case S_MUSIC: switch_sound(R, S_MUSIC, P::Rid::snd_music_enable, P::Rid::snd_music_disable); break;
        case S_CLOSE:
            R.block(2);
            R.set_local(ST_RUNNING, 0);
            break;
        default: break;
        }
    }
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
