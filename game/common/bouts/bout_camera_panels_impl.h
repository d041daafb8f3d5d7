// The camera options panel and the camera editor (see bout_camera_panels.h).
// Included only by bout_camera_panels.cpp. Both run the in-fight panel loop:
// each pass reads the camera keys and the toolkit, runs one fight frame and
// redraws the strip's clock, so the fight goes on behind the panel. A camera
// key that changes the camera ends the passes with the choice word as it
// was: the choice of the pass before, if that one took it, is carried out
// again, then the widgets are refreshed.
#pragma once

#include <initializer_list>

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/bout_calls.h"
#include "game/common/bouts/bout_camera_panels.h"

namespace bout_camera_panels_detail {

constexpr uint16_t ESC = 1;
constexpr uint16_t STRIP_X = 5, STRIP_Y = 165;
constexpr int16_t LAST_NUMBERED_CAMERA = 8, FIRST_CAMERA = 1;
constexpr uint16_t OVERVIEW_CAMERA = 10, PLAYER_EYE = 16, OPPONENT_EYE = 17;

// One pass after another until one yields a choice into the choice word at
// BP+`chosen`: `close` when Esc is held, else the toolkit's choice, stored
// by every pass that asks (0 from one that took none). A camera key that
// changed the camera ends the passes and leaves the word alone.
template <class P>
void run_passes(Here<P>& R, int chosen, uint16_t close) {
    for (;;) {
        R.block(2);
        R.call_far(P::Rid::bout_camera_keys);
        R.block(2);
        if (cpu_regs.AX != 0) return;
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        R.block(4);
        R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
        // Each call with words: the ADD SP of the one before, each constant's
        // MOV AX,n / PUSH AX, the CALL (PUSH CS and a near CALL into this
        // segment).
        R.block(4);
        R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
        R.block(9);
        R.call_far(P::Rid::bout_draw_panel_numbers, STRIP_X, STRIP_Y, uint16_t(0));
        R.block(4);
        R.call_far(P::Rid::input_key_down, ESC);
        R.block(3);  // ADD SP, OR AX,AX / JZ
        if (cpu_regs.AX != 0) {
            R.block(2);  // the choice's MOV, the JMP out
            R.set_local(chosen, close);
            return;
        }
        R.block(1);
        R.call_far(P::Rid::ui_take_choice);
        R.block(3);  // the choice kept, OR AX,AX / JNZ
        R.set_local(chosen, cpu_regs.AX);
        if (cpu_regs.AX != 0) return;
        R.poll();
    }
}

// The chosen camera follows the current one, unless that is an eye view.
template <class P>
void chosen_from_current(Here<P>& R) {
    R.block(6);  // MOV, two CMP / JE, the store
    const uint16_t current = R.ds_word(P::ds::current_camera);
    if (current != PLAYER_EYE && current != OPPONENT_EYE) R.set_ds_word(P::ds::bout_selected_camera, current);
}

// Steps the chosen camera through 1, 2, ..., 8, 10 (forward) or back, with
// its highlight moved and the view switched to it: camera 10 shows its
// still picture while the grid is off.
template <class P>
void step_camera(Here<P>& R, bool forward) {
    R.block(3);
    R.call_far(P::Rid::scene_prerender_background, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::bout_toggle_cell_highlight);
    // The word is stepped in place and tested as it then stands: past the
    // numbered cameras it becomes 10 with a second store. Forward: CMP
    // [w],10 / JNZ, MOV [w],1 / JMP, or INC [w] / CMP [w],8 / JLE / MOV
    // [w],10. Back: CMP [w],10 / JZ / CMP [w],0 / JZ, MOV [w],8 / JMP, or
    // DEC [w] / JG / MOV [w],10: the step back from 1 runs seven.
    R.block(6);
    constexpr uint16_t chosen = P::ds::bout_selected_camera;
    auto word = [&] { return int16_t(R.ds_word(chosen)); };
    if (forward) {
        if (word() == int16_t(OVERVIEW_CAMERA)) {
            R.set_ds_word(chosen, uint16_t(FIRST_CAMERA));
        } else {
            R.set_ds_word(chosen, uint16_t(word() + 1));
            if (word() > LAST_NUMBERED_CAMERA) R.set_ds_word(chosen, OVERVIEW_CAMERA);
        }
    } else {
        if (word() == int16_t(OVERVIEW_CAMERA) || word() == 0) {
            R.set_ds_word(chosen, uint16_t(LAST_NUMBERED_CAMERA));
        } else {
            // DEC [w] reads the word once; JG tests the DEC's own flags,
            // taken while the word stood above 1.
            const int16_t old = word();
            R.set_ds_word(chosen, uint16_t(old - 1));
            if (old <= FIRST_CAMERA) {
                R.block(1);
                R.set_ds_word(chosen, OVERVIEW_CAMERA);
            }
        }
    }
    const int16_t c = word();
    R.block(4);
    if (c == int16_t(OVERVIEW_CAMERA) && R.ds_word(P::ds::bout_grid_mode) == 0) {
        R.block(3);
        R.call_far(P::Rid::cam_render_view, OVERVIEW_CAMERA);
        R.block(2);
        R.call_far(P::Rid::ui_load_overlay_picture);
        R.block(1);  // the JMP over the other way
    } else {
        R.block(2);  // PUSH [mem], CALL
        R.call_far(P::Rid::cam_render_view, R.ds_word(P::ds::bout_selected_camera));
        R.block(1);  // ADD SP,2
    }
    R.block(2);
    R.call_far(P::Rid::bout_toggle_cell_highlight);
}

// Logical negation of a data-segment word: 1 when it is 0, else 0.
template <class P>
uint16_t not_word(Here<P>& R, uint16_t off) {
    R.block(3);
    return R.ds_word(off) == 0 ? 1 : 0;
}

// Options panel widgets.
constexpr uint16_t O_NEXT = 1, O_PREVIOUS = 2, O_EDITOR = 3, O_MODE = 4, O_BACKGROUND = 5, O_GRID = 6,
                   O_FOLLOW = 7, O_CLOSE = 8;
constexpr uint16_t BACKGROUND_EFFECT = 99;
constexpr uint32_t GRID_WAIT_TICKS = 1000;

}  // namespace bout_camera_panels_detail

// Steps the fight view from camera to camera, opens the camera editor and
// switches the camera mode, the static background, the grid and the follow
// switch, whose widgets show the settings at every refresh. The frame's two
// words: the loop flag (BP-2) and the choice (BP-4, not set at entry: a
// camera key in the first pass carries out what the stack held there). The
// loop tests its flag at the top: a choice jumps back to that test, the
// editor's back to the set-up before it.
template <class P>
void bout_camera_options_panel() {
    using namespace bout_camera_panels_detail;
    Here<P> R{P::Rid::bout_camera_options_panel};
    constexpr int RUNNING = -2, CHOSEN = -4;
    R.enter(4);
    R.block(6);  // the frame, the flag's MOV, PUSH CS and the CALL
    R.set_local(RUNNING, 1);
    R.call_far(P::Rid::bout_panel_options_row);
    for (;;) {
        R.block(2);  // CMP [BP-2],0 / JZ
        if (R.local(RUNNING) == 0) break;
        // Each call: the ADD SP of the one before, its words pushed (a word
        // of memory by PUSH [mem], a constant by MOV AX,n / PUSH AX) and the
        // CALL (PUSH CS and a near CALL into this segment).
        R.block(4);
        R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
        R.block(5);
        R.call_far(P::Rid::ui_press_widget, O_BACKGROUND, R.ds_word(P::ds::view_surface_present));
        R.block(6);
        R.call_far(P::Rid::ui_press_widget, O_MODE, not_word(R, P::ds::camera_mode));
        R.block(5);
        R.call_far(P::Rid::ui_press_widget, O_GRID, R.ds_word(P::ds::bout_grid_mode));
        R.block(5);
        R.call_far(P::Rid::ui_press_widget, O_FOLLOW, R.ds_word(P::ds::cam_follow));
        R.block(10);  // ADD SP, the camera's CMP / JNZ, MOV AX,1 / JMP or XOR, PUSH, the widget, CALL
        const uint16_t overview = R.ds_word(P::ds::current_camera) == OVERVIEW_CAMERA ? 1 : 0;
        R.call_far(P::Rid::ui_enable_widget, O_BACKGROUND, overview);
        R.block(5);
        R.call_far(P::Rid::ui_enable_widget, O_FOLLOW, R.ds_word(P::ds::view_surface_present));
        R.block(5);
        R.call_far(P::Rid::ui_enable_widget, O_MODE, R.ds_word(P::ds::view_surface_present));
        R.block(1);  // ADD SP,4
        chosen_from_current(R);
        R.block(2);
        if (R.ds_word(P::ds::bout_grid_mode) != 0) {
            R.block(4);
            R.call_far(P::Rid::ui_enable_widget, O_BACKGROUND, R.ds_word(P::ds::bout_grid_mode));
            R.block(1);
        }

        run_passes(R, CHOSEN, O_CLOSE);
        const uint16_t chosen = R.local(CHOSEN);  // MOV BX,[choice] once
        bout_calls::jump_table(R, chosen, O_CLOSE);
        switch (chosen) {
        case O_NEXT: step_camera(R, true); break;
        case O_PREVIOUS: step_camera(R, false); break;
        case O_EDITOR:
            // Back to the set-up, which then comes to the loop's test.
            R.block(1);
            R.call_far(P::Rid::ui_end_screen);
            R.block(2);
            R.call_far(P::Rid::bout_camera_editor);
            R.block(1);  // the JMP back to the set-up
            R.poll();
            R.block(2);
            R.call_far(P::Rid::bout_panel_options_row);
            continue;
        case O_MODE:
            R.block(3);
            R.call_far(P::Rid::cam_set_mode, not_word(R, P::ds::camera_mode));
            R.block(4);  // ADD SP, the word's MOV / MOV, the JMP out
            R.set_ds_word(P::ds::bout_player_camera_mode, R.ds_word(P::ds::camera_mode));
            break;
        case O_BACKGROUND:
            R.block(2);  // PUSH AX, CALL
            R.call_far(P::Rid::scene_prerender_background, not_word(R, P::ds::view_surface_present));
            R.block(3);
            if (R.ds_word(P::ds::view_surface_present) != 0) {
                R.block(3);
                R.call_far(P::Rid::game_load_and_play_effect, BACKGROUND_EFFECT);
                R.block(1);
            }
            R.block(3);
            R.call_far(P::Rid::cam_set_follow_offset, uint16_t(0));
            R.block(2);
            R.call_far(P::Rid::surf_select_screen);
            R.block(1);
            break;
        case O_GRID:
            // Lets a playing effect finish first, for at most 1000 ticks.
            R.block(5);  // the 32-bit count's two MOV / PUSH pairs, CALL
            R.call_far(P::Rid::timer_set_deadline, GRID_WAIT_TICKS);
            R.block(1);
            for (;;) {
                R.block(1);
                R.call_far(P::Rid::game_sound_finished);
                R.block(3);
                if (cpu_regs.AX != 0) break;
                R.call_far(P::Rid::timer_deadline_passed);
                R.block(2);
                if (cpu_regs.AX != 0) break;
                R.block(1);  // the JMP back
                R.poll();
            }
            R.block(2);
            R.call_far(P::Rid::bout_toggle_grid);
            break;
        case O_FOLLOW:
            R.block(2);  // PUSH AX, CALL
            R.call_far(P::Rid::cam_set_follow_offset, not_word(R, P::ds::cam_follow));
            R.block(1);  // ADD SP,2
            break;
        case O_CLOSE:
            R.block(2);
            R.set_local(RUNNING, 0);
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

namespace bout_camera_panels_detail {

// Editor widgets.
constexpr uint16_t E_NEXT = 1, E_PREVIOUS = 2, E_STEER = 3, E_TARGET = 4, E_NARROWER = 5, E_WIDER = 6, E_SAVE = 7,
                   E_CLOSE = 8;
constexpr uint16_t EDITOR_FOCUS = E_STEER;
constexpr int16_t LAST_TARGET = 3;
constexpr int E_RUNNING = -2, E_TARGET_CHOSEN = -4, E_LAST_SHOWN = -6, E_CHOSEN = -8, E_DISABLED = -10;

}  // namespace bout_camera_panels_detail

// Edits the current camera while the fight goes on: choose it, steer it,
// choose whom it follows, narrow or widen its view, and save every camera
// with the scene settings to the camera set-up file after a question. The
// frame holds the loop flag (BP-2), the follow target chosen, 1 to 3 (BP-4),
// the camera whose widgets were last set (BP-6, FFFFh at entry so that the
// first refresh sets them), the choice word (BP-8, not set at entry: a
// camera key in the first pass acts on what the stack held) and the
// disabled state of widgets 3 to 6 (BP-10).
template <class P>
void bout_camera_editor() {
    using namespace bout_camera_panels_detail;
    Here<P> R{P::Rid::bout_camera_editor};
    R.enter(10);
    // Each call: the ADD SP of the one before, its words pushed and the
    // CALL (PUSH CS and a near CALL into this segment).
    R.block(8);
    R.set_local(E_LAST_SHOWN, 0xFFFF);
    R.set_local(E_TARGET_CHOSEN, 1);
    R.set_local(E_RUNNING, 1);
    R.call_far(P::Rid::bout_draw_bottom_panel);
    R.block(3);
    R.call_far(P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_editor_picture));
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::bout_editor_screen, EDITOR_FOCUS);
    R.block(9);
    R.call_far(P::Rid::bout_draw_panel_numbers, STRIP_X, STRIP_Y, uint16_t(1));
    R.block(2);  // ADD SP,6, the JMP to the loop's test
    for (;;) {  // entered at its test, after the body: the jump back is the poll
        R.block(2);  // CMP [BP-2],0 / JNZ
        if (R.local(E_RUNNING) == 0) break;
        R.poll();
        chosen_from_current(R);
        R.block(3);
        const uint16_t selected = R.ds_word(P::ds::bout_selected_camera);  // MOV AX,[selected], then CMP AX,[kept]
        if (selected != R.local(E_LAST_SHOWN)) {
            R.block(4);
            if (R.ds_word(P::ds::cam_target) != 0) R.set_local(E_TARGET_CHOSEN, R.ds_word(P::ds::cam_target));
            R.block(8);  // CMP / JZ, MOV AX,1 / JMP or XOR, PUSH, the widget pushed, CALL
            R.call_far(P::Rid::ui_enable_widget, E_STEER, uint16_t(R.ds_word(P::ds::cam_follow) != 0 ? 1 : 0));
            R.block(7);  // ADD SP, MOV / DEC / PUSH, the widget pushed, CALL
            R.call_far(P::Rid::ui_press_widget, E_TARGET, uint16_t(R.local(E_TARGET_CHOSEN) - 1));
            R.block(3);
            R.set_local(E_LAST_SHOWN, R.ds_word(P::ds::bout_selected_camera));
        }
        R.block(3);
        if (R.ds_word(P::ds::bout_selected_camera) == 0) R.set_ds_word(P::ds::bout_selected_camera, OVERVIEW_CAMERA);
        R.block(5);
        R.set_local(E_DISABLED, R.ds_word(P::ds::bout_selected_camera) == OVERVIEW_CAMERA ? 1 : 0);
        bool first = true;
        for (uint16_t w : {E_STEER, E_TARGET, E_NARROWER, E_WIDER}) {
            R.block(first ? 4 : 5);  // (ADD SP,) PUSH [BP-10], the widget's MOV / PUSH, CALL
            first = false;
            R.call_far(P::Rid::ui_enable_widget, w, R.local(E_DISABLED));
        }
        R.block(1);  // ADD SP,4

        run_passes(R, E_CHOSEN, E_CLOSE);
        const uint16_t chosen = R.local(E_CHOSEN);  // MOV BX,[choice] once
        bout_calls::jump_table(R, chosen, E_CLOSE);
        switch (chosen) {
        case E_NEXT: step_camera(R, true); break;
        case E_PREVIOUS: step_camera(R, false); break;
        case E_STEER:
            R.block(1);
            R.call_far(P::Rid::cam_edit_loop);
            R.block(1);  // JMP to the test
            break;
        case E_TARGET: {
            // The frame word stepped in place, then wrapped there.
            R.block(3);
            R.set_local(E_TARGET_CHOSEN, uint16_t(R.local(E_TARGET_CHOSEN) + 1));
            if (int16_t(R.local(E_TARGET_CHOSEN)) > LAST_TARGET) {
                R.block(1);
                R.set_local(E_TARGET_CHOSEN, 1);
            }
            R.block(2);
            R.call_far(P::Rid::cam_set_follow_target, R.local(E_TARGET_CHOSEN));
            R.block(2);  // ADD SP,2 and the JMP to the test
            break;
        }
        case E_NARROWER:
            R.block(1);
            R.call_far(P::Rid::cam_zoom_in);
            R.block(1);
            break;
        case E_WIDER:
            R.block(1);
            R.call_far(P::Rid::cam_zoom_out);
            R.block(1);
            break;
        case E_SAVE:
            // A failed save is not reported: the file routine leaves no half-written file.
            R.block(1);
            R.call_far(P::Rid::ui_end_screen);
            R.block(3);
            R.call_far(P::Rid::career_question_dialog, P::ds::bout_ask_save_a);
            R.block(3);
            if (cpu_regs.AX != 0) {
                R.block(3);
                R.call_far(P::Rid::scene_save_file, P::ds::bout_scene_file_a);
                R.block(1);
            }
            R.block(5);
            R.call_far(P::Rid::ui_begin_screen, P::ds::bout_editor_screen, uint16_t(0));
            R.block(2);  // ADD SP,4 and the JMP to the test
            break;
        case E_CLOSE:
            R.block(2);
            R.set_local(E_RUNNING, 0);
            break;
        default: break;
        }
    }
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
