// The bout driver (see bout_run.h). Included only by bout_run.cpp.
//
// The bout moves between a few places (the loop head, a break or final
// panel, the start of a round, the fight screen and its loop, the round's
// end, the Esc handling, the in-fight menu, the end of the bout); each is a
// helper that returns the place to go next. The five words of one call live
// in the frame (in this order from BP-2; their offsets are not known): the
// continue flag, the first-round-pending flag, the result word, the last
// menu result, which nothing sets before the menu first runs, so the end of
// a bout that never opened the menu reads what the stack held, and the
// between-rounds panel's last answer, which is stored and not read again.
#pragma once

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/bout_calls.h"
#include "game/common/bouts/bout_run.h"

namespace bout_run_detail {

using namespace bout_calls;

constexpr int GOING_ON = -2, FIRST_PENDING = -4, RESULT_WORD = -6, MENU_RESULT = -8, PANEL_RESULT = -10;
constexpr uint16_t LOCALS = 10;

constexpr uint16_t LIVE = 0, DEMO = 1, INTERRUPTED = 2;
constexpr uint16_t SOUND_NO_SAMPLES = 3, SOUND_NONE = 6;
constexpr uint16_t KEY_ESC = 0x01, KEY_F = 0x21, KEY_CTRL = 0x1D;
constexpr uint16_t END_PHASE = 4;
constexpr uint16_t STILL_CAMERA = 10;
constexpr uint16_t STOPPED = 7;                     // bout_result of a stop from the menu
constexpr uint16_t MENU_STOP = 1, MENU_ESC = 8;     // menu results the loop acts on
constexpr uint16_t ROUND_CARD = 14;                 // picture slot of the round's card
constexpr uint16_t LEAVE_EFFECT = 9;
constexpr int32_t DEMO_CAMERA_START = 20000, DEMO_CAMERA_SPAN = 5000;

enum class At { loop_head, break_or_resume, start_round, fight_screen, fight_loop, round_end, esc, menu, end };

template <class P>
void wait_esc_released(Here<P>& R) {
    for (;;) {
        if (!key_down(R, KEY_ESC)) break;
        R.poll();
    }
}

// A state word's CMP [word],n and its jump.
template <class P>
uint16_t session(Here<P>& R) {
    R.block(2);
    return R.ds_word(P::ds::session_state);
}

template <class P>
uint16_t sound(Here<P>& R) {
    R.block(2);
    return R.ds_word(P::ds::sound_setting);
}

// A sound file read through the disk prompt into its buffer, its samples
// linked to the fight's bank.
template <class P>
void load_linked(Here<P>& R, uint16_t name, uint16_t disk_table, uint16_t buffer) {
    R.block(7);
    const uint16_t disk = R.ds_word(uint16_t(disk_table + 2 * R.ds_word(P::ds::disk_set_index)));
    R.call_far(P::Rid::front_load_file_or_prompt, name, disk);
    R.block(7);
    R.call_far(P::Rid::sys_load_file_into, name, pushed_ds_far(R, buffer));
    R.block(8);  // ADD SP, DX:AX stored, the two far pointers pushed, CALL
    R.set_ds_far(buffer, dx_ax_far());
    const Far samples = pushed_ds_far(R, buffer);  // pushed last first
    const Far bank = pushed_ds_far(R, P::ds::bout_fight_sound_bank);
    R.call_far(P::Rid::snd_link_samples, bank, samples);
    R.block(1);
}

// The fight screen's panel: picture, the two texts.
template <class P>
void draw_fight_panel(Here<P>& R) {
    R.block(5);
    R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, P::ds::bout_panel_pictures));
    R.block(3);
    R.call_far(P::Rid::bout_draw_two_texts);
}

template <class P>
uint16_t menu_screen(Here<P>& R) {
    R.block(3);
    return R.ds_word(P::ds::bout_grid_mode) != 0 ? P::ds::bout_menu_screen_grid : P::ds::bout_menu_screen;
}

// Loop head, from its step 4: a running round resumes; a decided bout shows
// its final panel; otherwise the break panel before the next round.
template <class P>
At break_or_resume(Here<P>& R) {
    // The halt word's CMP and JNZ past the other test; the first-round
    // flag's CMP and jump.
    R.block(2);
    if (R.ds_word(P::ds::action_halted) == 0) {
        R.block(2);
        if (R.local(FIRST_PENDING) == 0) return At::fight_screen;
    }
    R.block(2);
    if (R.ds_word(P::ds::halt_word) != 0) {
        R.block(1);
        R.set_ds_word(P::ds::bout_final_shown, 1);
        const uint16_t r = ax_of(R, P::Rid::bout_final_panel);
        if (r == 0 || session(R) == INTERRUPTED) return At::end;
        return At::menu;
    }
    R.block(2);
    R.call_far(P::Rid::bout_draw_button_row);
    R.block(4);
    R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
    R.block(5);
    R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
    R.block(4);
    R.call_far(P::Rid::bout_between_rounds_panel, R.local(FIRST_PENDING));
    R.block(2);
    const uint16_t r = cpu_regs.AX;
    R.set_local(PANEL_RESULT, r);
    if (session(R) == INTERRUPTED) return At::end;
    R.block(2);
    return r == 0xFFFF ? At::menu : At::start_round;
}

// The loop's test comes after its body: the set-up and the menu's end jump
// to it, and going on is the jump back to the Esc wait.
template <class P>
At loop_head(Here<P>& R) {
    R.block(2);
    if (R.local(GOING_ON) == 0) return At::end;
    R.poll();
    wait_esc_released(R);
    R.block(1);
    R.call_far(P::Rid::fight_leave_replay);
    return At::break_or_resume;
}

// The round card and the bell, then the view kept at the end of the last
// round comes back.
template <class P>
At start_round(Here<P>& R) {
    // Each call: the ADD SP of the one before, the stores and tests
    // between, its words pushed and the CALL (PUSH CS and a near CALL into
    // this segment).
    R.block(5);
    R.set_local(FIRST_PENDING, 0);
    R.call_far(P::Rid::front_load_picture, ROUND_CARD);
    R.block(3);
    R.set_ds_word(P::ds::round_caption_flag, 1);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.block(4);
    R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
    R.block(6);
    R.call_far(P::Rid::timer_wait_ticks, uint32_t(40));
    R.block(7);
    R.call_far(P::Rid::bout_timed_overlay, uint16_t(1), uint16_t(1));
    R.block(6);
    R.set_ds_word(P::ds::round_caption_flag, 0);
    R.call_far(P::Rid::front_release_picture_slot, ROUND_CARD);
    R.block(3);
    if (R.ds_word(P::ds::round_counter) != 0) {
        R.block(3);
        const uint16_t current = R.ds_word(P::ds::current_camera);  // MOV AX,[current], then CMP AX,[saved]
        if (current != R.ds_word(P::ds::bout_saved_camera)) {
            R.block(5);  // CMP / JNZ, the MOV, PUSH [mem], CALL
            if (R.ds_word(P::ds::bout_saved_camera) == 0) R.set_ds_word(P::ds::bout_saved_camera, STILL_CAMERA);
            R.call_far(P::Rid::cam_render_view, R.ds_word(P::ds::bout_saved_camera));
            R.block(5);  // ADD SP,2, the MOV / MOV, CMP / JNZ
            R.set_ds_word(P::ds::bout_selected_camera, R.ds_word(P::ds::bout_saved_camera));
            if (R.ds_word(P::ds::bout_saved_camera) == STILL_CAMERA) {
                R.block(3);
                R.call_far(P::Rid::cam_render_view, STILL_CAMERA);  // once more: it is current, nothing is drawn
                R.block(2);
                R.call_far(P::Rid::ui_load_overlay_picture);
            }
        }
        R.block(3);
        const uint16_t size = R.ds_word(P::ds::bout_view_size);  // MOV AX,[size], then CMP AX,[saved]
        if (size != R.ds_word(P::ds::bout_saved_view_size)) {
            R.block(3);
            R.call_far(P::Rid::bout_frame_view_a, R.ds_word(P::ds::bout_saved_view_size));
            R.block(3);
            R.call_far(P::Rid::bout_draw_caption_bar);
        }
        R.block(4);
        if (R.ds_word(P::ds::bout_saved_view_buffer) != 0 && R.ds_word(P::ds::view_surface_present) == 0) {
            R.block(1);
            R.call_far(P::Rid::surf_select_back_buffer);
            R.block(1);
            R.call_far(P::Rid::draw3d_compose_scene);
            R.block(3);
            R.call_far(P::Rid::scene_prerender_background, uint16_t(1));
            R.block(2);
            R.call_far(P::Rid::surf_select_screen);
        }
    }
    R.block(1);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.block(1);
    R.call_far(P::Rid::fight_start_round);
    return At::fight_screen;
}

template <class P>
At fight_screen(Here<P>& R) {
    R.block(4);
    R.set_ds_word(P::ds::bout_replay_speed, 10);
    R.set_ds_word(P::ds::bout_replay_speed_percent, 100);
    draw_fight_panel(R);
    R.block(3);
    R.call_far(P::Rid::game_draw_stats_panel, uint16_t(1));
    R.block(9);
    R.call_far(P::Rid::bout_draw_panel_numbers, uint16_t(136), uint16_t(174), uint16_t(1));
    R.block(2);
    R.call_far(P::Rid::fight_pause_on);
    R.block(3);
    R.call_far(P::Rid::ctl_set_step, uint16_t(10));
    R.block(4);
    R.set_local(RESULT_WORD, 0);
    R.set_ds_word(P::ds::bout_signal_pictures_on, 1);
    if (session(R) == DEMO) {
        R.block(3);
        R.call_far(P::Rid::cam_render_view, STILL_CAMERA);
        R.block(2);
        R.call_far(P::Rid::ui_load_overlay_picture);
    }
    return At::fight_loop;
}

// Ctrl+F: the sound and the timer's count held until a key comes.
template <class P>
void ctrl_f_pause(Here<P>& R) {
    if (!key_down(R, KEY_F) || !key_down(R, KEY_CTRL)) return;
    R.block(1);
    R.call_far(P::Rid::snd_pause);
    R.block(2);
    R.set_ds_word(P::ds::timer_paused, 1);
    R.call_far(P::Rid::input_flush_bios_keys);
    R.block(1);
    R.call_far(P::Rid::input_shutdown);
    R.block(2);
    R.set_ds_word(P::ds::timer_paused, 0);
    R.call_far(P::Rid::snd_resume);
}

// One pass a frame until the round's time is up or the round halts. A
// demonstration moves its camera with the clock and ends on fire or Esc.
template <class P>
At fight_loop(Here<P>& R) {
    for (;;) {
        if (session(R) == DEMO) {
            // The clock into DX:AX (MOV / MOV) and its signed test against
            // 20000 by the way it goes.
            const int32_t clock = int32_t(R.ds_dword(P::ds::fight_clock));
            R.block(2 + above_steps(clock, DEMO_CAMERA_START));
            if (clock > DEMO_CAMERA_START) {  // from the first frame past 20000
                // The clock less 20000 (SUB / SBB) pushed, 5000's two MOV /
                // PUSH pairs, CALL; the callee takes them off.
                R.block(9);
                R.call_far_callee_pops(P::Rid::rtl_ldiv, uint32_t(clock - DEMO_CAMERA_START),
                                       uint32_t(DEMO_CAMERA_SPAN));
                R.block(3);  // INC AX, PUSH AX, CALL
                R.call_far(P::Rid::cam_render_view, uint16_t(cpu_regs.AX + 1));
                R.block(1);
            }
            if (ax_of(R, P::Rid::ui_fire_pressed) != 0) {
                R.block(2);  // the store, the JMP out
                R.set_ds_word(P::ds::session_state, INTERRUPTED);
                return At::end;
            }
        }
        if (ax_of(R, P::Rid::cam_select_loop) != 0) {
            if (session(R) != LIVE) {
                R.block(2);
                R.set_ds_word(P::ds::session_state, INTERRUPTED);
                return At::end;
            }
            R.block(1);
            return At::esc;
        }
        R.block(3);
        R.call_far(P::Rid::game_draw_stats_panel, uint16_t(0));
        R.block(5);
        R.call_far(P::Rid::bout_fight_frame, uint16_t(1));
        R.block(4);
        R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
        R.block(1);  // ADD SP,2
        ctrl_f_pause(R);
        // The time left (MOV / MOV / SUB / SBB) and its signed test against 0
        // by the way it goes; then the halt word's CMP and the JZ back.
        const uint32_t limit = R.ds_dword(P::ds::round_time_limit);
        const uint32_t clock = R.ds_dword(P::ds::fight_clock);
        const int32_t left = int32_t(limit - clock);
        R.block(4 + above_steps(left, 0));
        if (left <= 0) return At::round_end;
        R.block(2);
        if (R.ds_word(P::ds::action_halted) != 0) return At::round_end;
        R.poll();
    }
}

// The kept view's buffer flag: the buffer present and a camera 1 to 9, or
// where the program says so the buffer's own word when it lies from 1 to 9.
template <class P>
constexpr bool round_end_saves_buffer_word = [] {
    if constexpr (requires { P::round_end_saves_buffer_word; }) return P::round_end_saves_buffer_word;
    else return false;
}();

// The view is kept for the next round; the bell unless the fight frame has
// rung it; the still picture of the ring with the panel over it.
template <class P>
At round_end(Here<P>& R) {
    // The two copies (MOV / MOV each); the flag as the program keeps it.
    // The buffer's own word: MOV, DEC, CMP 9, JAE, the flag's two stores.
    // The buffer and the camera: the flag cleared, the buffer's CMP / JZ,
    // the camera (still in AX) by DEC, CMP 9, JAE, and the store of 1, so
    // a kept buffer takes 11 where the other ways leave by 10.
    R.block(4);
    R.set_ds_word(P::ds::bout_saved_view_size, R.ds_word(P::ds::bout_view_size));
    const uint16_t camera = R.ds_word(P::ds::current_camera);
    R.set_ds_word(P::ds::bout_saved_camera, camera);
    bool held;
    if constexpr (round_end_saves_buffer_word<P>) {
        const int16_t present = int16_t(R.ds_word(P::ds::view_surface_present));
        held = present >= 1 && present <= 9;
        R.block(6);
    } else {
        held = R.ds_word(P::ds::view_surface_present) != 0 && int16_t(camera) > 0 && int16_t(camera) < 10;
        R.block(held ? 7 : 6);
    }
    R.set_ds_word(P::ds::bout_saved_view_buffer, held ? 1 : 0);
    R.block(2);
    if (R.ds_word(P::ds::fight_phase) != END_PHASE) {
        R.block(6);  // MOV AX,1 / PUSH AX / MOV AX,4 / PUSH AX / PUSH CS / CALL
        R.call_far(P::Rid::bout_timed_overlay, uint16_t(4), uint16_t(1));
        R.block(1);  // ADD SP,4
    }
    R.block(1);
    R.call_far(P::Rid::ctl_request_resync);
    R.block(3);
    R.call_far(P::Rid::fight_set_phase, END_PHASE);
    R.block(4);
    R.call_far(P::Rid::cam_render_view, STILL_CAMERA);
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(4);
    R.call_far(P::Rid::bout_frame_view_a, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::bout_draw_caption_bar);
    draw_fight_panel(R);
    R.block(10);  // the colour by PUSH [mem], four constants pushed, CALL
    R.call_far(P::Rid::gfx_fill_rect, uint16_t(0), uint16_t(160), uint16_t(320), uint16_t(40),
               R.ds_word(P::ds::colour_panel));
    R.block(4);
    R.call_far(P::Rid::show_scene_with_sprites, uint16_t(1));
    R.block(2);
    R.call_far(P::Rid::show_reveal_screen);
    return At::esc;
}

template <class P>
At esc_handling(Here<P>& R) {
    R.block(3);
    R.call_far(P::Rid::game_load_and_play_effect, LEAVE_EFFECT);
    R.block(7);  // ADD SP, the store, the camera's MOV / OR / JNZ / MOV and its store
    R.set_ds_word(P::ds::bout_signal_pictures_on, 0);
    const uint16_t camera = R.ds_word(P::ds::current_camera);
    R.set_ds_word(P::ds::bout_selected_camera, camera == 0 ? STILL_CAMERA : camera);
    wait_esc_released(R);
    R.block(2);
    if (R.ds_word(P::ds::action_halted) == 0) return At::menu;
    R.poll();  // back to the panels, past the loop's Esc wait
    return At::break_or_resume;
}

// The in-fight menu: opened over the running fight, one fight frame a pass,
// left by Esc (with the grid off) or by a confirmed stop.
template <class P>
At in_fight_menu(Here<P>& R) {
    R.block(4);
    R.set_ds_word(P::ds::bout_replay_stopped, 1);
    R.call_far(P::Rid::cam_set_view_flag, uint16_t(0));
    R.block(3);
    if (R.ds_word(P::ds::no_human_flag) == 0) {
        R.block(1);
        R.call_far(P::Rid::fight_pause_off);
    }
    R.block(2);
    R.call_far(P::Rid::bout_draw_button_row);
    R.block(5);
    R.call_far(P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_menu_picture));
    R.block(5);
    R.call_far(P::Rid::ui_begin_screen, menu_screen(R), uint16_t(0));
    R.block(9);
    R.call_far(P::Rid::bout_draw_panel_numbers, uint16_t(5), uint16_t(165), uint16_t(1));
    R.block(4);
    R.call_far(P::Rid::bout_enable_menu_entries, R.ds_word(P::ds::bout_grid_mode));
    R.block(5);
    R.call_far(P::Rid::ui_enable_widget, uint16_t(1), R.ds_word(P::ds::bout_final_shown));
    for (;;) {
        R.block(5);
        if (ax_of(R, P::Rid::bout_camera_keys) != 0) {
            R.block(5);  // XOR AX,AX / PUSH AX / MOV AX,2 / PUSH AX / CALL
            R.call_far(P::Rid::ui_enable_widget, uint16_t(2), uint16_t(0));
            R.block(1);  // ADD SP,4
        }
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        R.block(4);
        R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
        R.block(4);
        R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
        R.block(9);
        R.call_far(P::Rid::bout_draw_panel_numbers, uint16_t(5), uint16_t(165), uint16_t(0));
        R.block(1);  // ADD SP,6
        const uint16_t r = key_down(R, KEY_ESC) ? MENU_ESC : ax_of(R, P::Rid::bout_in_fight_menu);
        R.block(3);  // the result's store, CMP / JNZ
        R.set_local(MENU_RESULT, r);
        if (r == MENU_STOP) {
            R.block(2);
            if (R.ds_word(P::ds::bout_result) == STOPPED) {
                R.block(2);
                R.set_local(GOING_ON, 0);
                R.call_far(P::Rid::ui_end_screen);
                R.block(1);  // the JMP to the loop's head
                return At::loop_head;
            }
        } else if (r == MENU_ESC) {
            R.block(2);
            if (R.ds_word(P::ds::bout_grid_mode) == 0) {
                R.block(1);
                R.call_far(P::Rid::ui_end_screen);
                R.block(1);  // the JMP to the loop's head
                return At::loop_head;
            }
            R.block(1);
            R.call_far(P::Rid::ui_end_screen);
            R.block(2);
            R.call_far(P::Rid::bout_show_overlay_view);
            R.block(5);
            R.call_far(P::Rid::ui_begin_screen, P::ds::bout_menu_screen, uint16_t(0));
            R.block(4);
            R.call_far(P::Rid::bout_enable_menu_entries, R.ds_word(P::ds::bout_grid_mode));
            R.block(2);  // ADD SP,2 and the JMP back
        } else {
            R.block(3);  // CMP / JNZ, the JMP back
        }
        R.poll();
    }
}

// The introduction's sound blocks.
template <class P>
void free_sound_blocks(Here<P>& R) {
    const uint16_t s = sound(R);
    if (s == SOUND_NONE) return;
    if (s != SOUND_NO_SAMPLES) {
        R.block(5);
        R.call_far(P::Rid::mem_free, pushed_ds_far(R, P::ds::effect_buffer));
        R.block(3);  // ADD SP,4, the two stores
        R.set_ds_dword(P::ds::effect_buffer, 0);
    } else {
        R.block(2);
    }
    R.block(3);  // the two PUSHes, CALL
    R.call_far(P::Rid::mem_free, pushed_ds_far(R, P::ds::pre_fight_intro_sequences));
    R.block(5);
    R.call_far(P::Rid::mem_free, pushed_ds_far(R, P::ds::pre_fight_intro_bank));
    R.block(1);  // ADD SP,4
}

// The announcements and the result screen (not after an interrupted
// demonstration or a stop before the first round), then the clean-up.
template <class P>
void end_of_bout(Here<P>& R) {
    R.block(1);
    R.call_far(P::Rid::fight_leave_replay);
    uint16_t s = sound(R);
    R.block(3);
    if (s != SOUND_NO_SAMPLES && s != SOUND_NONE) {
        R.block(3);
        R.call_far(P::Rid::scene_prerender_background, uint16_t(0));
        R.block(1);
    }
    R.block(3);
    R.call_far(P::Rid::draw3d_set_view_layout, uint16_t(1));
    R.block(4);
    R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
    R.block(6);
    const bool skip = session(R) == INTERRUPTED || (R.local(MENU_RESULT) == MENU_STOP && R.local(RESULT_WORD) == 1);
    if (!skip) {
        R.block(1);
        R.call_far(P::Rid::show_announcements);
        free_sound_blocks(R);
        R.block(1);
        R.call_far(P::Rid::show_phrase_text_screen);
    } else {
        free_sound_blocks(R);
    }
    s = sound(R);
    R.block(2);  // the second CMP / JZ
    if (s != SOUND_NO_SAMPLES && s != SOUND_NONE)
        load_linked(R, P::ds::sample_file_name, P::ds::disk_table_a, P::ds::sample_buffer);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(16));
    R.block(5);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(4));
    R.block(5);
    R.call_far(P::Rid::front_select_boxer_data, uint16_t(1));
    R.block(5);  // ADD SP,2, the result's MOV, MOV SP,BP / POP BP / RETF
    cpu_regs.AX = R.local(RESULT_WORD);
}

}  // namespace bout_run_detail

template <class P>
void bout_run_fight() {
    using namespace bout_run_detail;
    Here<P> R{P::Rid::bout_run_fight};
    R.enter(LOCALS);
    R.block(7);  // PUSH BP / MOV BP,SP / SUB SP,n, the three stores, the CALL
    R.set_local(GOING_ON, 1);
    R.set_local(FIRST_PENDING, 1);
    R.set_local(RESULT_WORD, 1);
    R.call_far(P::Rid::surf_create_back_buffer);
    R.block(3);
    R.call_far(P::Rid::draw3d_set_view_layout, uint16_t(1));
    R.block(2);
    R.call_far(P::Rid::fight_init);
    R.block(1);
    R.call_far(P::Rid::show_pre_fight_sequence);
    if (session(R) == INTERRUPTED) {  // the introduction has cleaned up already
        R.block(4);  // MOV AX,1, MOV SP,BP / POP BP / RETF
        cpu_regs.AX = 1;
        return R.leave_ret_far();
    }
    if (sound(R) != SOUND_NONE) {
        for (;;) {  // the introduction's music plays out over the fight view
            if (ax_of(R, P::Rid::snd_music_finished) != 0) break;
            R.block(4);
            R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
            R.block(2);  // ADD SP,2 and the JMP back
            R.poll();
        }
        if (sound(R) != SOUND_NO_SAMPLES)
            load_linked(R, R.ds_word(P::ds::pre_fight_song_name), P::ds::disk_table_b, P::ds::song_buffer);
    }
    R.block(4);
    R.set_ds_word(P::ds::bout_grid_mode, 0);
    R.set_ds_word(P::ds::bout_final_shown, 0);
    R.set_ds_word(P::ds::bout_result, 0xFFFF);
    R.call_far(P::Rid::fight_pause_on);
    R.block(3);
    R.call_far(P::Rid::scene_set_update, R.ds_word(P::ds::auto_detail));
    R.block(3);
    R.call_far(P::Rid::cam_set_mode, R.ds_word(P::ds::bout_player_camera_mode));
    R.block(2);  // ADD SP,2, the JMP to the loop's test

    At at = At::loop_head;
    while (at != At::end) {
        switch (at) {
        case At::loop_head: at = loop_head(R); break;
        case At::break_or_resume: at = break_or_resume(R); break;
        case At::start_round: at = start_round(R); break;
        case At::fight_screen: at = fight_screen(R); break;
        case At::fight_loop: at = fight_loop(R); break;
        case At::round_end: at = round_end(R); break;
        case At::esc: at = esc_handling(R); break;
        case At::menu: at = in_fight_menu(R); break;
        case At::end: break;
        }
    }
    end_of_bout(R);
    R.leave_ret_far();
}
