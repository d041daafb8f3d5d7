// The in-fight menu's entries (see bout_menu.h). Included only by
// bout_menu.cpp. The menu's own loop is the bout driver's.
#pragma once

#include <initializer_list>

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/bout_calls.h"
#include "game/common/bouts/bout_menu.h"

namespace bout_menu_detail {

constexpr uint16_t STOP = 1, CAMERA_OPTIONS = 2, REPLAY = 3, CAMERA_VIEWS = 4, SCENE = 5, STATISTICS = 6,
                   SETTINGS = 7;
constexpr uint16_t COMPUTER = 5;
constexpr uint16_t STOPPED_FROM_MENU = 7;

template <class P>
uint16_t menu_screen(Here<P>& R) {
    R.block(3);
    return R.ds_word(P::ds::bout_grid_mode) != 0 ? P::ds::bout_menu_screen_grid : P::ds::bout_menu_screen;
}

template <class P>
void begin_menu(Here<P>& R) {
    R.block(5);
    R.call_far(P::Rid::ui_begin_screen, menu_screen(R), uint16_t(0));
    R.block(4);
    R.call_far(P::Rid::bout_enable_menu_entries, R.ds_word(P::ds::bout_grid_mode));
}

// The stop entry: who wins a stopped bout, then the question. The winner's
// tests: CMP [player],5 / JNZ / CMP [opponent],5 / JZ, then MOV [winner],0
// / JMP; from the JNZ: CMP [opponent],5 / JNZ, then MOV [winner],1 / JMP;
// both other ways ask. The answer: OR AX,AX / JNZ, MOV [winner],1 / JMP,
// or MOV [winner],0 falling into the question's MOV AX,text / PUSH AX /
// CALL; then ADD SP,2 / OR AX,AX / JZ.
template <class P>
void stop_entry(Here<P>& R) {
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    R.block(4);
    const bool cpu0 = R.ds_word(P::ds::control_selectors) == COMPUTER;
    const bool cpu1 = R.ds_word(uint16_t(P::ds::control_selectors + 2)) == COMPUTER;
    if (cpu0 && !cpu1) {
        R.block(2);
        R.set_ds_word(P::ds::bout_winner, 0);
    } else if (cpu1 && !cpu0) {
        R.block(2);
        R.set_ds_word(P::ds::bout_winner, 1);
    } else {
        R.block(1);
        R.call_far(P::Rid::career_stop_fight_dialog);
        const bool no = cpu_regs.AX == 0;
        R.block(no ? 4 : 3);
        R.set_ds_word(P::ds::bout_winner, no ? 1 : 0);
    }
    R.block(3);
    R.call_far(P::Rid::career_question_dialog, P::ds::delete_question);
    R.block(3);
    if (cpu_regs.AX != 0) {
        // MOV [result],7 / CMP [round],0 / JNZ (/ MOV [round],1): the
        // result stored before the round is looked at.
        R.set_ds_word(P::ds::bout_result, STOPPED_FROM_MENU);
        const bool round_0 = R.ds_word(P::ds::round_counter) == 0;
        R.block(round_0 ? 4 : 3);
        if (round_0) R.set_ds_word(P::ds::round_counter, 1);
    } else {
        begin_menu(R);
        R.block(1);  // ADD SP,2
    }
}

}  // namespace bout_menu_detail

// Widgets 4 to 6 follow the multi-view flag; the replay needs a round; the
// camera options need a camera other than 16 and 17.
template <class P>
void bout_enable_menu_entries() {
    using namespace bout_menu_detail;
    Here<P> R{P::Rid::bout_enable_menu_entries};
    // PUSH BP / MOV BP,SP; each call's PUSH [BP+6] / MOV AX,n / PUSH AX /
    // CALL after the ADD SP,4 of the one before; ADD SP,4 / POP BP / RETF.
    R.enter(0);
    R.block(2);
    bool first = true;
    for (uint16_t w : {CAMERA_VIEWS, SCENE, STATISTICS}) {  // three calls written out, not a loop
        R.block(first ? 4 : 5);
        first = false;
        R.call_far(P::Rid::ui_enable_widget, w, R.arg(0));
    }
    // Each disabled value is a test and a jump to MOV AX,1 / JMP or to
    // XOR AX,AX, then PUSH AX, MOV AX,n, PUSH AX, the CALL and ADD SP,4.
    const bool no_round = R.ds_word(P::ds::round_counter) == 0;
    R.block(no_round ? 9 : 8);
    R.call_far(P::Rid::ui_enable_widget, REPLAY, uint16_t(no_round ? 1 : 0));
    // Camera 16 leaves after the first compare; 17 after the second.
    const uint16_t camera = R.ds_word(P::ds::current_camera);
    R.block(camera == 16 ? 9 : camera == 17 ? 11 : 10);
    R.call_far(P::Rid::ui_enable_widget, CAMERA_OPTIONS, uint16_t(camera == 16 || camera == 17 ? 1 : 0));
    R.block(3);  // ADD SP,4 / POP BP / RETF
    R.leave_ret_far();
}

// The choice is the frame's one word (BP-2). After the choice's MOV
// [BP-2],AX / OR AX,AX / JNZ, a 0 leaves by MOV SP,BP / POP BP / RETF with
// AX 0; any other choice goes through the jump table (MOV BX,AX / DEC BX /
// CMP BX,6 / JA, SHL BX,1 / JMP CS:[BX+table]). Each entry ends with a JMP
// to the menu put back (2, 3, 4, 5, 7) or to the exit, MOV AX,[BP-2] / MOV
// SP,BP / POP BP / RETF.
template <class P>
void bout_in_fight_menu() {
    using namespace bout_menu_detail;
    constexpr int CHOSEN = -2;
    Here<P> R{P::Rid::bout_in_fight_menu};
    R.enter(2);
    R.block(4);  // PUSH BP / MOV BP,SP / SUB SP,2 / CALL
    R.call_far(P::Rid::ui_take_choice);
    R.block(3);
    R.set_local(CHOSEN, cpu_regs.AX);
    const uint16_t r = cpu_regs.AX;  // the test and the table take AX, not the word just stored
    if (r == 0) {
        R.block(3);
        return R.leave_ret_far();
    }
    bout_calls::jump_table(R, r, SETTINGS);
    typename P::Rid panel{};
    switch (r) {
    case STOP:
        stop_entry(R);
        R.block(1);  // the JMP to the exit
        break;
    case STATISTICS:
        R.block(4);
        R.call_far(P::Rid::bout_statistics_panel, uint16_t(1));
        R.block(2);  // ADD SP,2 and the JMP to the exit
        break;
    case CAMERA_OPTIONS: panel = P::Rid::bout_camera_options_panel; break;
    case REPLAY: panel = P::Rid::bout_replay_panel; break;
    case CAMERA_VIEWS: panel = P::Rid::bout_panel_camera_views; break;
    case SCENE: panel = P::Rid::bout_panel_scene; break;
    case SETTINGS: panel = P::Rid::bout_panel_settings; break;
    default: break;
    }
    if (r >= CAMERA_OPTIONS && r <= SETTINGS && r != STATISTICS) {
        R.block(1);
        R.call_far(P::Rid::ui_end_screen);
        R.block(2);
        R.call_far(panel);
        R.block(3);  // the JMP to the menu put back, PUSH CS / CALL
        R.call_far(P::Rid::bout_draw_button_row);
        R.block(5);
        R.call_far(P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_menu_picture));
        begin_menu(R);
        R.block(9);
        R.call_far(P::Rid::bout_draw_panel_numbers, uint16_t(5), uint16_t(165), uint16_t(1));
        R.block(1);  // ADD SP,6
    }
    R.block(4);
    cpu_regs.AX = R.local(CHOSEN);
    R.leave_ret_far();
}
