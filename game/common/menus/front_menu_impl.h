// The front module's main menu (see front_menu.h). Included only by the
// module file that instantiates them.
#pragma once

#include "game/kit/routine.h"
#include "game/common/menus/front_menu.h"

namespace front_menu_detail {

constexpr uint16_t SC_ESC = 0x01;
constexpr uint16_t MENU_PICTURE = 8, MENU_SONG = 1;
constexpr uint16_t IDLE_TICKS = 3000;
constexpr uint32_t DEMO_ROUND_LIMIT = 60000;
constexpr uint16_t COMPUTER = 5;
constexpr uint16_t CAREER_AFTER_DEMO = 49;

// The menu's choices, by widget number.
enum : uint16_t { BOUT = 1, CAREER = 2, MANAGE = 3, QUIT = 4, OPTIONS = 5, DEMO = 6 };

// The main menu's frame: the last focus seen, the idle stamp, the kept round
// length, the choice and the loop flag.
constexpr int L_SEEN = -2, L_IDLE = -4, L_LIMIT = -8, L_CHOICE = -10, L_LOOP = -12;
constexpr uint16_t MENU_LOCALS = 12;

// The pause box's frame: the saved contexts and the save slot.
constexpr int L_CONTEXTS = -60, L_SAVE = -64;

// Both preview objects take the two selected boxers' models: each model
// byte loaded, widened and pushed, the object's number moved and pushed and
// the CALL; the ADD SP after each.
template <class P>
void set_preview_models(Here<P>& R) {
    R.block(6);
    R.call_far(P::Rid::scene_set_object_model, uint16_t(0), uint16_t(R.ds_byte(P::ds::selected_model_0)));
    R.block(7);
    R.call_far(P::Rid::scene_set_object_model, uint16_t(1), uint16_t(R.ds_byte(P::ds::selected_model_1)));
    R.block(1);
}

// The bout of a successful boxer selection, with the models loaded for it
// and all of them back afterwards.
template <class P>
void run_bout(Here<P>& R) {
    R.block(4);  // 0 moved and pushed, PUSH CS, CALL
    R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::scene_free_models);
    R.block(4);  // the byte loaded, widened and pushed; CALL
    R.call_far(P::Rid::scene_load_model, uint16_t(R.ds_byte(P::ds::selected_model_0)));
    R.block(5);
    R.call_far(P::Rid::scene_load_model, uint16_t(R.ds_byte(P::ds::selected_model_1)));
    R.block(1);  // ADD SP
    set_preview_models(R);
    R.block(4);
    R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::ui_reopen_screen);
    R.block(2);
    R.call_far(P::Rid::front_start_fight);
    R.block(1);
    R.call_far(P::Rid::ui_open_screen);
    R.block(4);
    R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::scene_free_models);
    R.block(1);
    R.call_far(P::Rid::scene_load_all_models);
    set_preview_models(R);
}

// Boxer selection from the fight data; a bout when it is not cancelled.
template <class P>
void select_and_fight(Here<P>& R) {
    R.block(4);  // 0 moved and pushed, PUSH CS, CALL
    R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
    R.block(4);  // ADD SP; 1 moved and pushed; CALL
    R.call_far(P::Rid::career_select_boxers_screen, uint16_t(1));
    R.block(3);  // ADD SP, the answer's test and jump
    if (cpu_regs.AX != 0) run_bout(R);
}

// A bout between two computer boxers of one-minute rounds, the player's
// controls and round length put back afterwards.
template <class P>
void demonstration(Here<P>& R) {
    R.block(12);
    R.set_ds_word(P::ds::session_state, 1);
    R.set_ds_word(P::ds::demo_saved_selector_0, R.ds_word(P::ds::control_selectors));
    R.set_ds_word(P::ds::demo_saved_selector_1, R.ds_word(P::ds::control_selector_1));
    R.set_ds_word(P::ds::control_selectors, COMPUTER);
    R.set_ds_word(P::ds::control_selector_1, COMPUTER);
    R.call_far(P::Rid::ctl_set_computer, uint16_t(0), uint16_t(1));
    R.block(6);  // ADD SP; the two words moved and pushed; CALL
    R.call_far(P::Rid::ctl_set_computer, uint16_t(1), uint16_t(1));
    R.block(8);
    R.set_ds_word(P::ds::joystick_in_use, 0);
    R.set_local_dword(L_LIMIT, R.ds_dword(P::ds::round_time_limit));
    R.set_ds_dword(P::ds::round_time_limit, DEMO_ROUND_LIMIT);
    select_and_fight(R);
    R.block(4);
    R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
    R.block(7);
    R.set_ds_word(P::ds::control_selectors, R.ds_word(P::ds::demo_saved_selector_0));
    R.set_ds_word(P::ds::control_selector_1, R.ds_word(P::ds::demo_saved_selector_1));
    R.call_far(P::Rid::front_any_control_1_or_2);
    R.block(10);
    R.set_ds_dword(P::ds::round_time_limit, R.dword_at(cpu_regs.SS, R.local_addr(L_LIMIT)));
    if (R.ds_word(P::ds::session_state) == 2) R.set_ds_word(P::ds::session_state, 0);
    R.set_ds_word(P::ds::career_selection, 0);
    R.set_ds_word(P::ds::career_selection_b, CAREER_AFTER_DEMO);
}

// Picture, song and screen, drawn anew each time round.
template <class P>
void show_menu(Here<P>& R) {
    // Each call's constants moved and pushed, its CALL (PUSH CS and a near
    // CALL for a routine of this segment), the ADD SP after.
    R.block(3);
    R.call_far(P::Rid::game_load_song, MENU_SONG);
    R.block(2);
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(4);
    R.call_far(P::Rid::front_load_picture, MENU_PICTURE);
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(3);
    R.call_far(P::Rid::game_draw_picture_frames, uint16_t(0));
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::main_menu_screen, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, MENU_PICTURE);
    R.block(2);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(2);
    R.set_local(L_IDLE, R.ds_word(P::ds::tick_stamp));
}

// The passes of the wait for one choice, each ending with `probe`'s back edge.
template <class P>
uint16_t choice_passes(Here<P>& R, IdleProbe& probe) {
    for (;;) {
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        R.block(3);  // the scan code moved and pushed, CALL
        R.call_far(P::Rid::input_key_down, SC_ESC);
        R.block(3);  // ADD SP, the answer's test and jump
        if (cpu_regs.AX != 0) {
            R.block(2);  // the choice's load, the jump to its store
            return QUIT;
        }
        R.block(6);
        const uint16_t idle = R.local(L_IDLE);
        const uint16_t stamp = R.ds_word(P::ds::tick_stamp);
        auto d = uint16_t(idle + IDLE_TICKS - stamp);
        if (d > 0x7FFF && R.ds_word(P::ds::demo_file_absent) == 0) {
            R.block(3);
            R.call_far(P::Rid::sys_file_paragraphs_opt, P::ds::demo_file_name);
            R.block(3);  // ADD SP, the answer's test and jump
            if (cpu_regs.AX != 0) {
                R.block(2);
                return DEMO;
            }
            R.block(2);
            R.set_ds_word(P::ds::demo_file_absent, 1);
        }
        R.block(3);
        const uint16_t focus = R.ds_word(P::ds::ui_last_focus);
        const uint16_t seen = R.local(L_SEEN);
        if (focus != seen) {
            R.block(4);
            R.set_local(L_IDLE, R.ds_word(P::ds::tick_stamp));
            R.set_local(L_SEEN, R.ds_word(P::ds::ui_last_focus));
        }
        R.block(1);
        R.call_far(P::Rid::ui_take_choice);
        R.block(2);
        if (cpu_regs.AX != 0) return cpu_regs.AX;
        R.poll_probe(probe);
    }
}

// One choice: Esc, the idle demonstration or the toolkit's.
template <class P>
uint16_t wait_for_choice(Here<P>& R) {
    IdleProbe probe;  // the passes that find nothing to do
    const uint16_t choice = choice_passes(R, probe);
    R.end_probe(probe);
    return choice;
}

}  // namespace front_menu_detail

template <class P>
void front_start_fight() {
    Here<P> R{P::Rid::front_start_fight};
    R.block(3);
    R.set_ds_word(P::ds::fight_kind, 0);
    R.call_far(P::Rid::bout_run_fight);
    R.block(1);
    R.ret_far();
}

template <class P>
void front_quit_dialog() {
    Here<P> R{P::Rid::front_quit_dialog};
    R.enter(6);  // the screen, its focus and the answer
    R.block(4);  // PUSH BP, MOV BP,SP, SUB SP; CALL
    R.call_far(P::Rid::snd_pause);
    R.block(6);
    uint16_t screen = R.ds_word(P::ds::ui_screen);
    R.set_local(-2, screen);
    R.set_local(-4, R.ds_word(uint16_t(screen + 4)));  // its focus word (read even without a screen)
    R.call_far(P::Rid::ui_end_screen);
    R.block(3);  // the text's offset moved and pushed, CALL
    R.call_far(P::Rid::career_question_dialog, P::ds::quit_question_text);
    R.block(4);  // ADD SP, the answer kept in the frame, its test and jump
    R.set_local(-6, cpu_regs.AX);
    if (cpu_regs.AX != 0) {
        R.block(1);  // the far call
        R.call_far(P::Rid::sys_exit);
    }
    R.block(2);
    if (R.local(-2) != 0) {
        R.block(3);
        const uint16_t second = R.local(-4);  // pushed first
        const uint16_t first = R.local(-2);
        R.call_far(P::Rid::ui_begin_screen, first, second);
        R.block(1);  // ADD SP
    }
    R.block(1);
    R.call_far(P::Rid::snd_resume);
    R.block(4);  // XOR AX,AX, MOV SP,BP, POP BP, RETF
    R.zero_ax();
    R.leave_ret_far();
}

template <class P>
void front_pause_box() {
    using namespace front_menu_detail;
    Here<P> R{P::Rid::front_pause_box};
    R.enter(64);
    R.block(6);  // PUSH BP, MOV BP,SP, SUB SP; the block's LEA and PUSH; CALL
    R.call_far(P::Rid::surf_save_contexts, R.local_addr(L_CONTEXTS));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::surf_select_screen);
    R.block(2);
    R.set_ds_word(P::ds::timer_paused, 1);
    R.call_far(P::Rid::snd_pause);
    R.block(11);  // four constants moved and pushed, the slot's LEA and PUSH, CALL
    R.call_far(P::Rid::career_draw_message_frame, R.local_addr(L_SAVE), uint16_t(96), uint16_t(150),
               uint16_t(128), uint16_t(45));
    R.block(7);  // ADD SP; the colour pushed, two constants moved and pushed; CALL
    R.call_far(P::Rid::game_print_centered, P::ds::pause_line_1, uint16_t(155),
               R.ds_word(P::ds::colour_frame));
    R.block(7);
    R.call_far(P::Rid::game_print_centered, P::ds::pause_line_2, uint16_t(170),
               R.ds_word(P::ds::colour_frame));
    R.block(2);
    R.call_far(P::Rid::input_shutdown);
    R.block(3);
    R.call_far(P::Rid::career_close_message_frame, R.local_addr(L_SAVE));
    R.block(2);
    R.call_far(P::Rid::snd_resume);
    R.block(5);
    R.set_ds_word(P::ds::timer_paused, 0);
    R.call_far(P::Rid::surf_restore_contexts, R.local_addr(L_CONTEXTS));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

namespace front_menu_detail {
// A choice's arm that is one call: PUSH CS and the call, then the jump to
// the loop's test.
template <class P>
void arm_call(Here<P>& R, typename P::Rid id) {
    R.block(2);
    R.call_far(id);
    R.block(1);
}
}  // namespace front_menu_detail

template <class P>
void front_main_menu() {
    using namespace front_menu_detail;
    Here<P> R{P::Rid::front_main_menu};
    R.enter(MENU_LOCALS);
    // PUSH BP, MOV BP,SP, SUB SP; the running word, the last focus and the
    // session state stored; PUSH CS, CALL.
    R.block(8);
    R.set_local(L_LOOP, 1);
    R.set_local(L_SEEN, 0);
    R.set_ds_word(P::ds::session_state, 0);
    R.call_far(P::Rid::front_load_options_file);
    R.block(3);  // the file's number moved and pushed, CALL
    R.call_far(P::Rid::career_load_pose_file, uint16_t(0));
    R.block(4);  // ADD SP, then as above
    R.call_far(P::Rid::career_load_pose_file, uint16_t(1));
    R.block(3);  // ADD SP, PUSH CS, CALL
    R.call_far(P::Rid::front_any_control_1_or_2);
    for (;;) {
        R.block(2);  // the running word's compare and jump, at the loop's head
        if (R.local(L_LOOP) == 0) break;
        show_menu(R);
        R.set_local(L_CHOICE, wait_for_choice(R));
        R.block(2);  // the choice's store, CALL
        R.call_far(P::Rid::ui_end_screen);
        R.block(3);
        switch (R.local(L_CHOICE)) {
        case BOUT:
            select_and_fight(R);
            R.block(4);
            R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
            R.block(2);  // ADD SP, the jump to the loop's test
            break;
        case CAREER:
            R.block(4);
            R.call_far(P::Rid::front_load_boxer_file, uint16_t(0));
            R.block(2);
            R.call_far(P::Rid::career_screen_sequence);
            R.block(4);
            R.call_far(P::Rid::front_select_boxer_data, uint16_t(0));
            R.block(2);  // ADD SP, the jump to the loop's test
            break;
        case MANAGE: front_menu_detail::arm_call(R, P::Rid::career_manage_screen); break;
        case QUIT: front_menu_detail::arm_call(R, P::Rid::front_quit_dialog); break;
        case OPTIONS: front_menu_detail::arm_call(R, P::Rid::front_options_screen); break;
        case DEMO: demonstration(R); break;
        default: break;
        }
        R.block(2);  // the session state's compare and jump out
        if (R.ds_word(P::ds::session_state) != 0) break;
        R.block(1);  // the JMP back to the running word's test
        R.poll();
    }
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
