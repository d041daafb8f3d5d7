// The front module's options (see front_options.h). Included only by the
// module file that instantiates them.
#pragma once

#include <algorithm>

#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/kit/save_replacing.h"
#include "game/common/menus/front_options.h"

namespace front_options_detail {

constexpr uint16_t OPTIONS_PICTURE = 12;
constexpr uint32_t ROUND_UNITS = 60000;  // fight-clock units per step of round length
constexpr uint16_t KEY_ESC = 27;
constexpr uint16_t JOY_1 = 1, JOY_2 = 2, LEFT_KEYS = 3, KEYPAD = 4, COMPUTER = 5;
constexpr uint16_t CAREER_COMPUTER = 49;
constexpr int16_t MIN_ROUNDS = 3, MAX_ROUNDS = 15, MIN_LENGTH = 1, MAX_LENGTH = 3;  // as the screen steps them
constexpr uint16_t METRIC = 1;  // the units word: 1 metric, any other value imperial

// The options screen's widgets past the two selector groups.
constexpr uint16_t W_UNITS = 11, W_FIGHT = 12, W_ROUNDS = 13, W_LENGTH = 14, W_NOTICE = 15, W_LEAVE = 16;

// The options screen's frame: a text buffer, the choice and the loop flag.
constexpr int L_BUFFER = -26, L_CHOICE = -28, L_LOOP = -30;
constexpr uint16_t SCREEN_LOCALS = 30;

// The calibration screen's frame: the lit cell, the result, the button
// word, the music flag as it was on entry, and the stick's reading, which
// becomes the cell it points at.
constexpr int L_CELL_X = -2, L_CELL_Y = -4, L_RESULT = -6, L_BUTTONS = -8, L_MUSIC = -10;
constexpr int L_COLUMN = -12, L_ROW = -14;
constexpr uint16_t CALIBRATION_LOCALS = 14;
constexpr uint16_t CELL_X0 = 129, CELL_Y0 = 145, CELL_DX = 22, CELL_DY = 14, CELL_W = 19, CELL_H = 11;

// The round length in fight-clock units: the run-time library's 32-bit
// product of the minutes word (signed) and 60000.
template <class P>
uint32_t round_limit(Here<P>& R, uint16_t minutes) {
    R.call_far_callee_pops(P::Rid::rtl_lmul, int32_t(int16_t(minutes)), int32_t(ROUND_UNITS));
    return dx_ax();
}

// rounds_per_bout and round_time_limit from the options record.
template <class P>
void derive_round_values(Here<P>& R) {
    // The caller's ADD SP; the rounds' copy; the minutes loaded, extended and
    // pushed; 60000's two words each moved and pushed; the CALL.
    R.block(12);
    R.set_ds_word(P::ds::rounds_per_bout, R.ds_word(P::ds::option_rounds));
    R.set_ds_dword(P::ds::round_time_limit, round_limit(R, R.ds_word(P::ds::option_round_length)));
    R.block(2);  // the product's two stores
}

// Releasing a joystick keeps only the other one's enable bit.
template <class P>
void release_joystick(Here<P>& R, uint16_t stick) {
    R.block(1);
    R.call_far(stick == JOY_1 ? P::Rid::mod_joy_button2_down : P::Rid::mod_joy_button1_down);
}

// Releases whichever joystick the selector at `own` holds, the selector
// tested for each stick in turn: joystick 1 first, or joystick 2 first
// where `first` says so.
template <class P>
void release_held_joystick(Here<P>& R, uint16_t own, uint16_t first = JOY_1) {
    const uint16_t second = first == JOY_1 ? JOY_2 : JOY_1;
    R.block(3);
    if (R.ds_word(own) == first) release_joystick(R, first);
    R.block(3);
    if (R.ds_word(own) == second) release_joystick(R, second);
}

// A new control s for the boxer whose selector is at `own`, the other boxer
// (at `other`) moved off it.
template <class P>
void choose_control(Here<P>& R, uint16_t own, uint16_t other, uint16_t s) {
    auto set_if = [&](uint16_t at, uint16_t is, uint16_t becomes) {
        R.block(3);
        if (R.ds_word(at) == is) {
            R.block(2);
            R.set_ds_word(at, becomes);
        }
    };
    switch (s) {
    case JOY_1:
    case JOY_2: {
        uint16_t mine = s, theirs = s == JOY_1 ? JOY_2 : JOY_1;
        uint16_t fallback = s == JOY_1 ? LEFT_KEYS : KEYPAD, moved = s == JOY_1 ? KEYPAD : LEFT_KEYS;
        R.block(3);
        if (R.ds_word(other) == mine) {
            release_joystick(R, mine);
            R.block(2);
            R.set_ds_word(other, moved);
        }
        R.block(3);
        if (R.ds_word(own) == theirs) release_joystick(R, theirs);
        R.block(5);
        R.set_ds_word(own, mine);
        R.call_far(P::Rid::front_joystick_calibration, mine);
        R.block(3);  // ADD SP, the result's test and jump
        if (cpu_regs.AX != 0) {
            set_if(other, fallback, moved);
            R.block(2);
            R.set_ds_word(own, fallback);
        }
        break;
    }
    case LEFT_KEYS:
    case KEYPAD:
        set_if(other, s, s == LEFT_KEYS ? KEYPAD : LEFT_KEYS);
        // Boxer 1 going to the left-hand keys asks for joystick 2 first.
        release_held_joystick(R, own, own == P::ds::control_selector_1 && s == LEFT_KEYS ? JOY_2 : JOY_1);
        R.block(2);
        R.set_ds_word(own, s);
        break;
    default:
        release_held_joystick(R, own);
        R.block(2);
        R.set_ds_word(own, COMPUTER);
        break;
    }
}

// The colour word behind the value fields: a program whose fields have a
// colour word of their own names it options_field_colour.
template <class P>
constexpr uint16_t field_colour_word() {
    if constexpr (requires { P::ds::options_field_colour; }) return P::ds::options_field_colour;
    else return P::ds::options_value_background;
}

// The two settings shown as text beside their step widgets.
template <class P>
void draw_round_values(Here<P>& R) {
    constexpr uint16_t field = field_colour_word<P>();
    uint16_t buffer = R.local_addr(L_BUFFER);
    R.block(1);
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(6);  // the radix moved and pushed, the buffer's LEA and PUSH, the word pushed, CALL
    R.call_far(P::Rid::rtl_itoa, R.ds_word(P::ds::option_rounds), buffer, uint16_t(10));
    R.block(4);
    const uint16_t back = R.ds_word(field);  // pushed first
    const uint16_t fore = R.ds_word(P::ds::ui_text_colour);
    R.call_far(P::Rid::gfx_set_text_colors, fore, back);
    R.block(11);  // ADD SP; the colour pushed, three constants moved and pushed, the buffer's LEA and PUSH; CALL
    R.call_far(P::Rid::ui_draw_text_in_field, buffer, uint16_t(138), uint16_t(111), uint16_t(10),
               R.ds_word(field));
    R.block(7);
    R.call_far(P::Rid::rtl_itoa, R.ds_word(P::ds::option_round_length), buffer, uint16_t(10));
    R.block(6);  // ADD SP; the text's offset moved and pushed, the buffer's LEA and PUSH; CALL
    R.call_far(P::Rid::rtl_strcat, buffer, P::ds::options_length_text);
    R.block(11);
    R.call_far(P::Rid::ui_draw_text_in_field, buffer, uint16_t(173), uint16_t(111), uint16_t(25),
               R.ds_word(field));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::ui_mouse_show);
}

// The selector widgets marked as the selectors are.
template <class P>
void press_selectors(Here<P>& R) {
    R.block(6);  // 0 moved and pushed; the selector loaded, 5 added, pushed; CALL
    R.call_far(P::Rid::ui_press_widget, uint16_t(R.ds_word(P::ds::control_selectors) + 5), uint16_t(0));
    R.block(5);  // ADD SP; 0 moved and pushed, the selector pushed; CALL
    R.call_far(P::Rid::ui_press_widget, R.ds_word(P::ds::control_selector_1), uint16_t(0));
    R.block(1);  // ADD SP
}

template <class P>
void act_on_choice(Here<P>& R, uint16_t choice) {
    // A named widget's arm is reached through at least the choice's load, a
    // compare and its jump.
    if (choice >= W_UNITS && choice <= W_LEAVE) R.block(3);
    switch (choice) {
    case W_UNITS:
        R.block(3);  // the widget's number moved and pushed, CALL
        R.call_far(P::Rid::ui_get_widget_value, W_UNITS);
        R.block(3);  // ADD SP, the store, the jump out
        R.set_ds_word(P::ds::option_weight_units, cpu_regs.AX);
        break;
    case W_FIGHT:
        R.block(3);
        R.call_far(P::Rid::ui_get_widget_value, W_FIGHT);
        R.block(4);
        R.set_ds_word(P::ds::option_fight, cpu_regs.AX);
        R.call_far(P::Rid::fight_set_option_flags, R.ds_word(P::ds::option_fight));
        R.block(2);  // ADD SP, the jump out
        break;
    // The word is stepped in place, tested as it then stands and wrapped
    // there; the derived value is taken from the word.
    case W_ROUNDS:
        // INC, the compare with 15 and its jump, (the wrap's MOV), the word
        // copied (MOV, MOV), the jump out.
        R.set_ds_word(P::ds::option_rounds, uint16_t(R.ds_word(P::ds::option_rounds) + 1));
        // The charge looks ahead at the word through the peek.
        R.block(int16_t(Here<P>::peek_word(cpu_regs.DS, P::ds::option_rounds)) > MAX_ROUNDS ? 7 : 6);
        if (int16_t(R.ds_word(P::ds::option_rounds)) > MAX_ROUNDS)
            R.set_ds_word(P::ds::option_rounds, uint16_t(MIN_ROUNDS));
        R.set_ds_word(P::ds::rounds_per_bout, R.ds_word(P::ds::option_rounds));
        break;
    case W_LENGTH:
        // The step, its test and jump (and the wrap's MOV); the product's
        // pushes (MOV, CWD, two PUSHes, 60000's two words moved and pushed)
        // and CALL.
        R.set_ds_word(P::ds::option_round_length, uint16_t(R.ds_word(P::ds::option_round_length) + 1));
        R.block(int16_t(Here<P>::peek_word(cpu_regs.DS, P::ds::option_round_length)) > MAX_LENGTH ? 13 : 12);
        if (int16_t(R.ds_word(P::ds::option_round_length)) > MAX_LENGTH)
            R.set_ds_word(P::ds::option_round_length, uint16_t(MIN_LENGTH));
        R.set_ds_dword(P::ds::round_time_limit, round_limit(R, R.ds_word(P::ds::option_round_length)));
        R.block(3);  // the product's two stores, the jump out
        break;
    case W_NOTICE:
        R.block(1);
        R.call_far(P::Rid::ui_end_screen);
        R.block(3);  // the text's offset moved and pushed, CALL
        R.call_far(P::Rid::career_notice_dialog, P::ds::options_notice_text);
        R.block(6);  // ADD SP; the two words moved and pushed; CALL
        R.call_far(P::Rid::ui_begin_screen, P::ds::options_screen, uint16_t(0));
        R.block(2);  // ADD SP, the jump out
        break;
    case W_LEAVE:
        R.block(2);
        R.set_local(L_LOOP, 0);
        break;
    default:
        R.block(3);
        if (choice >= 1 && choice <= 5) {
            choose_control(R, P::ds::control_selector_1, P::ds::control_selectors, choice);
        } else if (choice >= 6 && choice <= 10) {
            choose_control(R, P::ds::control_selectors, P::ds::control_selector_1, uint16_t(choice - 5));
        }
        break;
    }
}

// The chosen stick's two buttons, brought to bits 4 and 5: the stick's
// number (the calibration's argument) read from the frame for the shift
// count's index after the call.
template <class P>
uint16_t stick_buttons(Here<P>& R) {
    R.block(2);
    R.call_far(P::Rid::input_joystick_read);
    R.block(6);
    // SAR by CL: the count's low five bits, as the kit's shifts take it;
    // from 16 on the sign fills the word.
    const uint16_t n = R.arg(0);
    const uint8_t count = R.ds_byte(uint16_t(P::ds::stick_button_shifts + 2 * n)) & 0x1F;
    auto w = int16_t(cpu_regs.AX);
    w = count >= 16 ? int16_t(w < 0 ? -1 : 0) : int16_t(w >> count);
    return uint16_t(w & 0x30);
}

template <class P>
void wait_buttons_released(Here<P>& R) {
    for (;;) {
        R.set_local(L_BUTTONS, stick_buttons(R));
        if (R.local(L_BUTTONS) == 0) break;
        R.poll();
    }
}

// A stick reading's cell of the three by three grid.
inline int16_t grid_cell(int16_t v) {
    auto c = int16_t((v + 31) / 23);
    if (c > 2) c = 2;
    if (c < 0) c = 0;
    return c;
}

template <class P>
void fill_cell(Here<P>& R, int16_t cx, int16_t cy, uint16_t colour) {
    // The colour and the cell's size pushed; each corner's word loaded,
    // multiplied, offset and pushed; CALL.
    R.block(16);
    R.call_far(P::Rid::gfx_fill_rect, uint16_t(CELL_X0 + CELL_DX * cx), uint16_t(CELL_Y0 + CELL_DY * cy), CELL_W,
               CELL_H, colour);
    R.block(1);  // ADD SP
}

template <class P>
void draw_grid(Here<P>& R) {
    struct Line {
        uint16_t x1, y1, x2, y2;
    };
    constexpr Line lines[] = {{127, 157, 193, 157}, {127, 171, 193, 171}, {149, 143, 149, 185}, {171, 143, 171, 185}};
    for (const Line& l : lines) {
        R.block(11);  // ADD SP; the colour pushed, four constants moved and pushed; CALL
        R.call_far(P::Rid::poly_draw_line, l.x1, l.y1, l.x2, l.y2, R.ds_word(P::ds::calibration_colour));
    }
    R.block(1);  // ADD SP
}

// A loaded record brought to what the options screen can set: the rounds
// and the round length to the nearest end of their steps (as signed words),
// each toggle to the setting the game already reads the word as (units: 1
// metric, anything else imperial; fight option: 0 off, anything else on), so
// only the toggle's picture and the saved file change for such a word.
template <class P>
void bring_into_range(Here<P>& R) {
    auto clamp = [&](uint16_t at, int16_t low, int16_t high) {
        R.set_ds_word(at, uint16_t(std::clamp(int16_t(R.ds_word(at)), low, high)));
    };
    clamp(P::ds::option_rounds, MIN_ROUNDS, MAX_ROUNDS);
    clamp(P::ds::option_round_length, MIN_LENGTH, MAX_LENGTH);
    if (R.ds_word(P::ds::option_weight_units) != METRIC) R.set_ds_word(P::ds::option_weight_units, 0);
    if (R.ds_word(P::ds::option_fight) != 0) R.set_ds_word(P::ds::option_fight, 1);
}

// The options file's disk: the fight data file's pair, by disk layout.
template <class P>
uint16_t options_disk(Here<P>& R) {
    R.block(4);
    return R.ds_word(uint16_t(P::ds::disk_table_a + 2 * R.ds_word(P::ds::disk_set_index)));
}

}  // namespace front_options_detail

template <class P>
void front_options_screen() {
    using namespace front_options_detail;
    Here<P> R{P::Rid::front_options_screen};
    R.enter(SCREEN_LOCALS);
    R.block(8);  // PUSH BP, MOV BP,SP, SUB SP; the flag's store; 12 moved and pushed; PUSH CS, CALL
    R.set_local(L_LOOP, 1);  // the loop flag first, before the set-up
    R.call_far(P::Rid::front_load_picture, OPTIONS_PICTURE);
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(1);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(3);
    R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(4);
    R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, P::ds::picture_12_items));
    R.block(4);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::title_text_style));
    R.block(7);  // ADD SP; the colour pushed, two constants moved and pushed; CALL
    R.call_far(P::Rid::game_print_centered, P::ds::options_title_text, uint16_t(27),
               R.ds_word(P::ds::options_title_colour));
    R.block(4);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::options_screen, uint16_t(0));
    R.block(2);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    press_selectors(R);
    R.block(4);  // the word pushed, the widget's number moved and pushed, CALL
    R.call_far(P::Rid::ui_press_widget, W_UNITS, R.ds_word(P::ds::option_weight_units));
    R.block(5);
    R.call_far(P::Rid::ui_press_widget, W_FIGHT, R.ds_word(P::ds::option_fight));
    derive_round_values(R);
    // The loop's test stands at its foot: the jump to it, the compare and
    // its jump; each pass ends in that test and jumps back, polling, only
    // while the flag is 1.
    R.block(3);
    for (bool more = R.local(L_LOOP) == 1; more;) {
        draw_round_values(R);
        IdleProbe probe;  // the passes that find nothing to do
        for (;;) {
            R.block(1);
            R.call_far(P::Rid::ui_event_loop);
            R.block(1);
            R.call_far(P::Rid::input_bios_key_waiting);
            R.block(3);  // the compare with Esc and its jump, the CALL
            if (cpu_regs.AX == KEY_ESC) {
                R.block(1);  // with the compare and its jump: the choice's store, the jump out
                R.set_local(L_CHOICE, W_LEAVE);
                break;
            }
            R.call_far(P::Rid::ui_take_choice);
            R.block(3);  // the choice's store, its test and jump
            R.set_local(L_CHOICE, cpu_regs.AX);
            if (cpu_regs.AX != 0) break;
            R.poll_probe(probe);
        }
        R.end_probe(probe);
        act_on_choice(R, R.local(L_CHOICE));
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        press_selectors(R);
        R.block(2);  // the loop flag's compare and the jump back
        more = R.local(L_LOOP) == 1;
        if (more) R.poll();
    }
    R.block(2);
    R.call_far(P::Rid::front_any_control_1_or_2);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, OPTIONS_PICTURE);
    R.block(2);
    R.call_far(P::Rid::ui_end_screen);
    R.block(2);
    R.call_far(P::Rid::front_save_options_file);
    R.block(3);
    if (R.ds_word(P::ds::control_selectors) == COMPUTER) R.set_ds_word(P::ds::career_selection, CAREER_COMPUTER);
    R.block(3);
    if (R.ds_word(P::ds::control_selector_1) == COMPUTER) R.set_ds_word(P::ds::career_selection_b, CAREER_COMPUTER);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void front_joystick_calibration() {
    using namespace front_options_detail;
    Here<P> R{P::Rid::front_joystick_calibration};
    R.enter(CALIBRATION_LOCALS);
    // PUSH BP, MOV BP,SP, SUB SP; the three word stores; the music byte
    // loaded and stored; CALL.
    // The stick's number stays in the frame: each compare and index reads it.
    R.block(9);
    R.set_local(L_CELL_X, 0xFFFF);
    R.set_local(L_CELL_Y, 0xFFFF);
    R.set_local(L_RESULT, 0);
    R.set_local_byte(L_MUSIC, R.ds_byte(P::ds::snd_music_on));
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(4);  // the stick's compare and jump, the CALL, the jump past the other
    R.call_far(R.arg(0) == 1 ? P::Rid::input_joystick_button1 : P::Rid::input_joystick_button2);
    R.block(4);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_text_colour), uint16_t(0));
    R.block(6);  // ADD SP; the two words moved and pushed; CALL
    R.call_far(P::Rid::mod_draw_text_centred, P::ds::calibration_line_1, uint16_t(133));
    R.block(6);
    R.call_far(P::Rid::mod_draw_text_centred, P::ds::calibration_line_2, uint16_t(191));
    draw_grid(R);
    wait_buttons_released(R);
    for (;;) {
        R.block(2);
        if (R.ds_byte(P::ds::snd_music_on) != 0) {
            R.block(1);  // the far call
            R.call_far(P::Rid::snd_music_disable);
        }
        R.set_local(L_BUTTONS, stick_buttons(R));
        R.block(3);  // the buttons' test and jump, the CALL
        if (R.local(L_BUTTONS) != 0) break;
        R.call_far(P::Rid::input_call_poll_hook);
        R.block(2);
        if (cpu_regs.AX == KEY_ESC) {
            const bool first = R.arg(0) == 1;
            R.block(first ? 3 : 2);  // the stick's compare and jump (and the jump past the other CALL)
            release_joystick(R, first ? JOY_1 : JOY_2);
            R.block(2);
            R.set_local(L_RESULT, 1);
            break;
        }
        R.block(4);  // the stick's compare and jump, the CALL, the jump past the other
        R.call_far(R.arg(0) == 1 ? P::Rid::input_joystick_x1 : P::Rid::input_joystick_x2);
        R.set_local(L_COLUMN, cpu_regs.AX);
        R.block(5);  // the store; the same for the row
        R.call_far(R.arg(0) == 1 ? P::Rid::input_joystick_y1 : P::Rid::input_joystick_y2);
        R.set_local(L_ROW, cpu_regs.AX);
        // The row's store and the divisor's load; for each axis the word
        // loaded, 31 added, CWD and IDIV, the compares with 2 and with 0 and
        // their jumps (each bound moved in where it is passed), the cell's
        // store; then the cell against the lit one (MOV AX,[cell]; CMP
        // AX,[lit]; the jump), the row's compare only where the column is
        // the same.
        const auto clamps = [](int16_t v) { return uint32_t((v + 31) / 23 > 2 || (v + 31) / 23 < 0); };
        const auto x = int16_t(R.local(L_COLUMN));
        R.set_local(L_COLUMN, uint16_t(grid_cell(x)));
        const auto y = int16_t(R.local(L_ROW));
        R.set_local(L_ROW, uint16_t(grid_cell(y)));
        const auto column = int16_t(R.local(L_COLUMN));
        const bool same_column = column == int16_t(R.local(L_CELL_X));
        bool same = same_column;
        if (same_column) {
            const auto row = int16_t(R.local(L_ROW));
            same = row == int16_t(R.local(L_CELL_Y));
        }
        R.block(2 + 18 + clamps(x) + clamps(y) + (same_column ? 6 : 3));
        if (!same) {
            R.block(3);
            if (int16_t(R.local(L_CELL_X)) != -1) {
                const auto cell_y = int16_t(R.local(L_CELL_Y));  // pushed before the column
                const auto cell_x = int16_t(R.local(L_CELL_X));
                fill_cell(R, cell_x, cell_y, uint16_t(0));
            }
            // The cell's two words copied to the lit cell's; the new cell
            // pushed from them: the colour, then the row, then the column.
            R.block(4);
            R.set_local(L_CELL_X, R.local(L_COLUMN));
            R.set_local(L_CELL_Y, R.local(L_ROW));
            const uint16_t colour = R.ds_word(P::ds::calibration_colour);
            const auto new_y = int16_t(R.local(L_ROW));
            const auto new_x = int16_t(R.local(L_COLUMN));
            fill_cell(R, new_x, new_y, colour);
            R.block(1);  // the jump back
        }
        R.poll();
    }
    wait_buttons_released(R);
    R.block(11);  // five constants moved and pushed, CALL
    R.call_far(P::Rid::gfx_fill_rect, uint16_t(0), uint16_t(133), uint16_t(320), uint16_t(66), uint16_t(0));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::ui_mouse_show);
    R.block(4);
    if (R.local_byte(L_MUSIC) != 0 && R.ds_word(P::ds::sound_setting) != 6) {
        R.block(1);  // the far call
        R.call_far(P::Rid::snd_music_enable);
    }
    R.block(4);  // the result into AX, MOV SP,BP, POP BP, RETF
    cpu_regs.AX = R.local(L_RESULT);
    R.leave_ret_far();
}

template <class P>
void front_any_control_1_or_2() {
    using namespace front_options_detail;
    Here<P> R{P::Rid::front_any_control_1_or_2};
    // The flag worked out by a compare and jumps and pushed; the boxer's
    // number moved and pushed; CALL.
    R.block(8);
    R.call_far(P::Rid::ctl_set_computer, uint16_t(0),
               uint16_t(R.ds_word(P::ds::control_selectors) == COMPUTER ? 1 : 0));
    R.block(9);  // ADD SP, then as above
    R.call_far(P::Rid::ctl_set_computer, uint16_t(1),
               uint16_t(R.ds_word(P::ds::control_selector_1) == COMPUTER ? 1 : 0));
    // ADD SP; four tests of the selector words in this order, the first
    // match deciding; the store.
    R.block(11);
    const uint16_t s0 = P::ds::control_selectors, s1 = P::ds::control_selector_1;
    const bool joystick = R.ds_word(s0) == JOY_2 || R.ds_word(s0) == JOY_1 || R.ds_word(s1) == JOY_2 ||
                          R.ds_word(s1) == JOY_1;
    R.set_ds_word(P::ds::joystick_in_use, joystick ? 1 : 0);
    R.ret_far();
}

template <class P>
void front_load_options_file() {
    using namespace front_options_detail;
    Here<P> R{P::Rid::front_load_options_file};
    R.enter(4);
    R.block(6);  // PUSH BP, MOV BP,SP, SUB SP; the name's offset moved and pushed; PUSH CS, CALL
    R.call_far(P::Rid::front_load_file_or_prompt, P::ds::options_file_name, options_disk(R));
    R.block(4);  // ADD SP; the name's offset moved and pushed; CALL
    R.call_far(P::Rid::res_load_raw2, P::ds::options_file_name);
    R.block(6);  // ADD SP; the pointer's two stores; its test and jump
    Far p = dx_ax_far();
    if (p.off == 0 && p.seg == 0) {
        R.block(5);  // the two words moved and pushed, CALL
        R.call_far(P::Rid::mem_alloc, P::ds::options_file_name, uint16_t(1));
        p = dx_ax_far();
        R.block(8);
        const uint16_t defaults[4] = {0, 10, 3, 1};
        for (uint16_t i = 0; i < 4; i++) R.set_word_at(p.seg, uint16_t(p.off + 2 * i), defaults[i]);
    }
    R.block(13);  // the pointer's load, the four words' copies; the pointer's two pushes and CALL
    R.set_ds_word(P::ds::option_weight_units, R.word_at(p.seg, p.off));
    R.set_ds_word(P::ds::option_rounds, R.word_at(p.seg, uint16_t(p.off + 2)));
    R.set_ds_word(P::ds::option_round_length, R.word_at(p.seg, uint16_t(p.off + 4)));
    R.set_ds_word(P::ds::option_fight, R.word_at(p.seg, uint16_t(p.off + 6)));
    bring_into_range(R);
    R.call_far(P::Rid::mem_free, p);
    derive_round_values(R);
    R.block(2);
    R.call_far(P::Rid::fight_set_option_flags, R.ds_word(P::ds::option_fight));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void front_save_options_file() {
    Here<P> R{P::Rid::front_save_options_file};
    R.enter(4);
    R.block(8);  // PUSH BP, MOV BP,SP, SUB SP; the two words moved and pushed, CALL
    R.call_far(P::Rid::mem_alloc, P::ds::options_file_name, uint16_t(1));
    Far p = dx_ax_far();
    R.block(12);  // ADD SP; the pointer's two stores and its load; the four words' copies
    R.set_word_at(p.seg, p.off, R.ds_word(P::ds::option_weight_units));
    R.set_word_at(p.seg, uint16_t(p.off + 2), R.ds_word(P::ds::option_rounds));
    R.set_word_at(p.seg, uint16_t(p.off + 4), R.ds_word(P::ds::option_round_length));
    R.set_word_at(p.seg, uint16_t(p.off + 6), R.ds_word(P::ds::option_fight));
    save_replacing(R, P::ds::options_file_name, p, uint32_t(8));  // the old file stays until the new one is whole
    R.block(4);  // ADD SP; the pointer's two pushes; CALL
    R.call_far(P::Rid::mem_free, p);
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
