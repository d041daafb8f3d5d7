// Widget values and text entry (see ui_values.h). Included only by the
// module file that instantiates them.
#pragma once

#include "game/kit/routine.h"
#include "game/common/menus/ui_values.h"
#include "game/common/menus/ui_points.h"
#include "game/common/menus/ui_widget.h"

namespace ui_values_detail {

using namespace ui_widget;

constexpr uint16_t PRESSED_LOOK = 8;
constexpr uint16_t RADIO_SELECTED = 16, RADIO_GROUP = 17;
constexpr uint16_t CHECK_STATE = 16, SELECT3_STATE = 24, SELECT4_STATE = 32;
constexpr uint16_t FOCUS_SOUND = 8;
constexpr uint16_t KEY_BACKSPACE = 8;
constexpr uint16_t CARET_CLEAR_WIDTH = 12, CARET_REMOVE_WIDTH = 10, TEXT_ROWS = 8;
constexpr uint16_t CARET_WIDTH = 4, CARET_ROWS = 2, CARET_Y = 6;

// Where a poll of the press is taken: the offset the program places it at,
// else the entry's own.
template <class P>
Ip press_poll(const Here<P>& R, uint16_t UiPressPolls::*at) {
    if constexpr (requires { P::cs::ui_press_polls; })
        return Ip{P::cs::ui_press_polls.*at};
    else
        return Ip{R.entry};
}

template <class P>
uint16_t screen(const auto& R) {
    return R.ds_word(P::ds::ui_screen);
}
template <class P>
uint16_t record(const auto& R, uint16_t n) {
    return uint16_t(R.ds_word(uint16_t(screen<P>(R) + SCR_TABLE)) + REC_SIZE * n);
}
template <class P>
uint16_t data_of(const auto& R, uint16_t n) {
    return R.ds_word(uint16_t(record<P>(R, n) + REC_DATA));
}

template <class P>
void draw(Here<P>& R, uint16_t n) {
    R.block(3);  // the number pushed, PUSH CS, CALL
    R.call_far(P::Rid::ui_draw_widget, n);
    R.block(1);  // ADD SP
}

// The run-time library's isprint for a key code below 256: its class byte
// has one of the bits upper case, lower case, digit, punctuation or blank.
constexpr uint8_t PRINTABLE_CLASSES = 0x57;
template <class P>
bool printable(const auto& R, uint16_t key) {
    return key < 0x100 && (R.ds_byte(uint16_t(P::ds::rtl_char_class + key)) & PRINTABLE_CLASSES) != 0;
}

template <class P>
uint16_t edit_width(Here<P>& R, Ip measured) {
    R.block(3);  // the text's offset moved and pushed, CALL
    R.call_far(measured, P::Rid::surf_text_width, P::ds::ui_edit_buffer);
    R.block(1, measured);  // POP CX
    return cpu_regs.AX;
}
template <class P>
uint16_t edit_width(Here<P>& R) {
    return edit_width(R, Ip{R.entry});
}

// Stores byte c at the end of the entered text.
template <class P>
void edit_byte(const auto& R, uint8_t c) {
    R.set_ds_byte(uint16_t(P::ds::ui_edit_buffer + R.ds_word(P::ds::ui_edit_length)), c);
}

// A data-block word set from the second argument; `then` sees the value.
template <class P, class F>
void set_data_word(Here<P>& R, uint16_t field, F then) {
    R.enter(0);
    R.block(9);  // the frame, the record's address (number x 14 on the table), its data word
    uint16_t data = data_of<P>(R, R.arg(0));
    R.block(2);  // the value read and stored
    uint16_t v = R.arg(1);
    R.set_ds_word(uint16_t(data + field), v);
    then(data, int16_t(v));
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

}  // namespace ui_values_detail

template <class P>
void ui_enable_widget() {
    using namespace ui_values_detail;
    Here<P> R{P::Rid::ui_enable_widget};
    R.enter_saving(0, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the record's address (14 moved
    // in, the IMUL of N, the screen's table loaded and added); the flag's
    // low byte loaded and stored. N and the flag stay in the frame: the
    // drawing's push, the flag's test and M's load after the call read them
    // there.
    R.block(11);
    const uint16_t rec = record<P>(R, R.arg(0));
    R.set_ds_byte(uint16_t(rec + REC_DISABLED), R.arg_byte(1));
    draw(R, R.arg(0));
    // The flag's test and jump; past it M = N loaded into its register, the
    // screen loaded, M compared with the focus, the jump.
    R.block(2);
    const bool disabling = R.arg(1) != 0;
    uint16_t m = 0;
    if (disabling) {
        R.block(4);
        m = R.arg(0);
    }
    if (disabling && m == R.ds_word(uint16_t(screen<P>(R) + SCR_FOCUS))) {
        for (;;) {  // the first enabled widget after n, or the count; no wrap
            // The screen loaded, M compared with the count and the jump; the
            // record's address of M and its byte's compare and jump; the
            // step and the jump back.
            R.block(3);
            if (int16_t(m) >= int16_t(R.ds_word(uint16_t(screen<P>(R) + SCR_COUNT)))) break;
            R.block(6);
            if (R.ds_byte(uint16_t(record<P>(R, m) + REC_DISABLED)) == 0) break;
            R.block(2);
            m++;
            R.poll(ui_point<P>(R, &UiPoints::enable_search_loop));  // the search loop's head
        }
        R.block(5);  // the two words moved and pushed, CALL
        R.call_far(P::Rid::game_play_sound, FOCUS_SOUND, uint16_t(0));
        R.block(8);
        uint16_t old = R.ds_word(uint16_t(screen<P>(R) + SCR_FOCUS));
        R.set_ds_word(uint16_t(screen<P>(R) + SCR_FOCUS), m);
        R.set_ds_word(P::ds::ui_last_focus, m);
        R.set_ds_word(P::ds::ui_blink, uint16_t(-3));
        draw(R, old);
        draw(R, m);
    }
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

template <class P>
void ui_press_widget() {
    using namespace ui_values_detail;
    Here<P> R{P::Rid::ui_press_widget};
    R.enter_saving(0, Reg::SI, Reg::DI);
    R.block(5);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; CALL FAR
    R.call_far(P::Rid::ui_mouse_hide);
    // The record's address (14 moved in, the IMUL of N, the screen's table
    // loaded and added); the record pushed, PUSH CS, CALL.
    // N and the value stay in the frame (SI and DI keep the record and its
    // data): each store, push and compare reads them there.
    R.block(8);
    const uint16_t rec = record<P>(R, R.arg(0));
    R.call_far(P::Rid::ui_widget_rect, rec);  // only the hit rectangle changes
    R.block(5);  // ADD SP; the data word; the kind loaded, compared, the jump
    uint16_t data = R.ds_word(uint16_t(rec + REC_DATA));
    auto set_byte = [&](uint16_t at) {
        R.block(3);
        R.set_ds_byte(uint16_t(data + at), lo(R.arg(1)));
    };
    auto draw_n = [&] { draw(R, R.arg(0)); };
    // The selectors store their state and end as the slider does, with the
    // drawing of widget N: they jump back to the slider's.
    auto set_state = [&](uint16_t at) {
        set_byte(at);
        R.poll(press_poll(R, &UiPressPolls::selector_drawing));
        draw_n();
    };
    switch (R.ds_byte(uint16_t(rec + REC_KIND))) {
    case KIND_BUTTON:
    case KIND_QUICK_BUTTON:
        set_byte(PRESSED_LOOK);
        draw_n();
        R.block(2);
        R.set_ds_byte(uint16_t(data + PRESSED_LOOK), 0);
        break;
    case KIND_SLIDER: {
        // The value loaded; each limit's compare and jump, the limit loaded
        // where it applies; the compare with the stored value and its jump.
        // The charge's way looked at through the peek; the steps' own reads follow.
        const uint16_t value = Here<P>::peek_word(cpu_regs.SS, R.arg_off(1));
        const uint16_t high = Here<P>::peek_word(cpu_regs.DS, uint16_t(data + SL_HIGH));
        const uint16_t low = Here<P>::peek_word(cpu_regs.DS, uint16_t(data + SL_LOW));
        R.block(high < value && low > high ? 9 : 8);
        uint16_t v = R.arg(1);
        if (R.ds_word(uint16_t(data + SL_HIGH)) < v) v = R.ds_word(uint16_t(data + SL_HIGH));
        if (R.ds_word(uint16_t(data + SL_LOW)) > v) v = R.ds_word(uint16_t(data + SL_LOW));
        if (v != R.ds_word(uint16_t(data + SL_VALUE))) {
            R.block(2);
            R.set_ds_word(uint16_t(data + SL_VALUE), v);
            draw_n();
        }
        break;
    }
    case KIND_RADIO: {
        // The group loaded, M = 1, record 1's address (the screen's table
        // loaded, 14 added), the jump to the count's test at the loop's foot.
        R.block(6);
        uint8_t group = R.ds_byte(uint16_t(data + RADIO_GROUP));
        for (uint16_t m = 1;; m++) {
            // The screen loaded, M compared with the count and the jump back;
            // the record's kind compared and its jump.
            R.block(5);
            if (int16_t(m) >= int16_t(R.ds_word(uint16_t(screen<P>(R) + SCR_COUNT)))) break;
            // The kind first; the data block and its group only for a radio button.
            uint16_t other = record<P>(R, m);
            bool member = false;
            if (R.ds_byte(uint16_t(other + REC_KIND)) == KIND_RADIO) {
                R.block(3);  // the data word loaded, its group compared, the jump
                member = R.ds_byte(uint16_t(R.ds_word(uint16_t(other + REC_DATA)) + RADIO_GROUP)) == group;
            }
            if (member) {
                // M compared with N and the jump; the byte's store (for N, the
                // jump past the other store).
                const bool is_n = m == R.arg(0);
                R.block(is_n ? 4 : 3);
                const uint16_t od = R.ds_word(uint16_t(other + REC_DATA));
                R.poll(press_poll(R, is_n ? &UiPressPolls::radio_member_store : &UiPressPolls::radio_member_off));
                R.set_ds_byte(uint16_t(od + RADIO_SELECTED), is_n ? 1 : 0);
                draw(R, m);
            } else {
                R.poll(press_poll(R, &UiPressPolls::radio_next_record));
            }
            R.block(2);  // the number's step, the record's address stepped by 14
            R.poll(press_poll(R, &UiPressPolls::radio_loop_test));
        }
        break;
    }
    case KIND_CHECK: set_state(CHECK_STATE); break;
    case KIND_SELECT3: set_state(SELECT3_STATE); break;
    case KIND_SELECT4: set_state(SELECT4_STATE); break;
    default: break;  // the frame, a spacer, a text field, no widget, a kind past the table
    }
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

template <class P>
void ui_draw_edit_field() {
    using namespace ui_values_detail;
    Here<P> R{P::Rid::ui_draw_edit_field};
    // The flag's JNZ goes to the POP BP and RETF at the end, 48h bytes in,
    // where the pointer's show returns; the width returns 22h in and the
    // fill 2Dh.
    const Ip measured{uint16_t(R.entry + 0x22)}, filled{uint16_t(R.entry + 0x2D)}, out{uint16_t(R.entry + 0x48)};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP; the flag's compare and jump
    if (R.ds_word(P::ds::ui_text_entry) != 1) {
        R.block(2, out);  // POP BP, RETF
        return R.leave_ret_far();
    }
    // The fill's arguments are pushed last first and the width is worked out
    // inside the first: XOR AX,AX, the two constants moved, each pushed, y
    // pushed; the width's call; ADD AX,[x], PUSH AX, CALL. The 74 bytes to
    // the next entry hold this order, with 1 moved into AX once for the two
    // stores of 1 after the call (the order with the width first is 78 at
    // the least).
    R.block(7);
    R.push_words(uint16_t(0), TEXT_ROWS, CARET_REMOVE_WIDTH, R.ds_word(P::ds::ui_edit_y));
    uint16_t t = edit_width(R, measured);
    R.block(3);
    cpu_regs.AX = uint16_t(R.ds_word(P::ds::ui_edit_x) + t);
    R.push(cpu_regs.AX);
    R.call_far(filled, P::Rid::gfx_fill_rect);
    cpu_regs.SP = uint16_t(cpu_regs.SP + 10);
    // ADD SP; the stores: 0, MOV AX,1, the screen's word through BX and the
    // two stores of AX; CALL.
    R.block(7, filled);
    R.set_ds_word(P::ds::ui_text_entry, 0);
    cpu_regs.AX = 1;
    R.set_ds_word(uint16_t(screen<P>(R) + SCR_CHOICE_READY), 1);
    R.set_ds_word(P::ds::ui_fire_held, 1);
    R.call_far(out, P::Rid::ui_mouse_show);
    R.block(2, out);  // POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_text_entry_key() {
    using namespace ui_values_detail;
    Here<P> R{P::Rid::ui_text_entry_key};
    R.enter_saving(0, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI; the key loaded, the button
    // cleared; the key's test and jump.
    R.block(8);
    uint16_t key = R.arg(0), button = 0;
    bool changed = false;
    if (key == 0) {
        R.block(1);  // CALL
        R.call_far(P::Rid::input_call_poll_hook);
        R.block(1);  // the key taken from AX
        key = cpu_regs.AX;
    }
    R.block(2);  // the mouse's compare and its jump
    if (R.ds_word(P::ds::mouse_present) == 1) {
        R.block(1);  // CALL
        R.call_far(P::Rid::mouse_read);
        R.block(1);
        button = R.ds_word(P::ds::mouse_buttons);
    }
    // The key's test and jump, the button's where the key is 0, the held
    // word cleared where both are; the held word's compare and jump, the
    // button cleared where it is set. The charge looks ahead at the held
    // word through the peek; its compare reads it.
    const bool cleared = key == 0 && button == 0;
    R.block((key != 0 ? 2 : button != 0 ? 4 : 5) +
            (cleared || Here<P>::peek_word(cpu_regs.DS, P::ds::ui_fire_held) == 0 ? 2 : 3));
    if (key == 0 && button == 0) R.set_ds_word(P::ds::ui_fire_held, 0);
    if (R.ds_word(P::ds::ui_fire_held) != 0) button = 0;
    // The key's, the button's and the entry flag's tests, each a compare and
    // its jump, as far as the first that fails.
    R.block(key != 0 ? 2 : button != 0 ? 4 : 6);
    if (key == 0 && button == 0 && R.ds_word(P::ds::ui_text_entry) == 1) {
        R.block(4);  // POP DI, POP SI, POP BP, RETF
        R.leave_restoring(Reg::DI, Reg::SI);
        return R.ret_far();
    }
    R.block(2);
    R.call_far(P::Rid::ui_is_menu_key, key);
    // ADD SP; the answer ORed with the button and the jump; where either is
    // set, the flag's compare with 1 and its jump.
    R.block((cpu_regs.AX | button) != 0 ? 5 : 4);
    if ((cpu_regs.AX != 0 || button != 0) && R.ds_word(P::ds::ui_text_entry) == 1) {
        R.block(2);  // PUSH CS, CALL
        R.call_far(P::Rid::ui_draw_edit_field);
        R.block(4);  // POP DI, POP SI, POP BP, RETF
        R.leave_restoring(Reg::DI, Reg::SI);
        return R.ret_far();
    }
    // Append a printable character while it fits in length and width: the
    // length loaded and compared with the most and the jump; the key's
    // compare with 100h and its jump; the class byte's TEST through BX and
    // the jump.
    const auto length = int16_t(R.ds_word(P::ds::ui_edit_length));
    const auto most = int16_t(R.ds_word(P::ds::ui_edit_max));
    const bool room = length < most;
    R.block(room ? (key < 0x100 ? 8 : 5) : 3);
    if (room && printable<P>(R, key)) {
        R.block(6);
        edit_byte<P>(R, lo(key));
        R.set_ds_word(P::ds::ui_edit_length, uint16_t(R.ds_word(P::ds::ui_edit_length) + 1));
        edit_byte<P>(R, 0);
        uint16_t w = edit_width(R);
        R.block(3);
        if (int16_t(w) <= int16_t(R.ds_word(P::ds::ui_edit_width))) {
            changed = true;
        } else {
            R.block(4);
            R.set_ds_word(P::ds::ui_edit_length, uint16_t(R.ds_word(P::ds::ui_edit_length) - 1));
            edit_byte<P>(R, 0);
        }
    }
    // The length's compare with 0 and its jump; the key's with Backspace.
    // The charge looks ahead at the length through the peek.
    R.block(int16_t(Here<P>::peek_word(cpu_regs.DS, P::ds::ui_edit_length)) > 0 ? 4 : 2);
    if (int16_t(R.ds_word(P::ds::ui_edit_length)) > 0 && key == KEY_BACKSPACE) {
        R.block(4);
        R.set_ds_word(P::ds::ui_edit_length, uint16_t(R.ds_word(P::ds::ui_edit_length) - 1));
        edit_byte<P>(R, 0);
        changed = true;
    }
    R.block(changed ? 2 : 4);  // the change's test and jump, else the flag's
    if (changed || R.ds_word(P::ds::ui_text_entry) == 0) {
        R.block(4);  // 0 moved and pushed, the colour pushed, CALL
        R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_text_colour), uint16_t(0));
        R.block(8);  // ADD SP; x and y loaded and pushed, the text's offset moved and pushed; CALL
        uint16_t x = R.ds_word(P::ds::ui_edit_x), y = R.ds_word(P::ds::ui_edit_y);
        R.call_far(P::Rid::gfx_draw_text_alt, P::ds::ui_edit_buffer, x, y);
        R.block(1);  // ADD SP
        uint16_t t = edit_width(R);
        R.block(11);  // three constants moved and pushed, y pushed, x plus the width worked out and pushed; CALL
        R.call_far(P::Rid::gfx_fill_rect, uint16_t(x + t), y, CARET_CLEAR_WIDTH, TEXT_ROWS, uint16_t(0));
        R.block(13);  // ADD SP; the colour, two constants, the caret's row and x worked out and pushed; CALL
        R.call_far(P::Rid::gfx_fill_rect, uint16_t(x + t), uint16_t(y + CARET_Y), CARET_WIDTH, CARET_ROWS,
                   R.ds_word(P::ds::ui_caret_colour));
        R.block(1);  // ADD SP
    }
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

template <class P>
void ui_get_widget_value() {
    using namespace ui_values_detail;
    Here<P> R{P::Rid::ui_get_widget_value};
    R.enter(0);
    // PUSH BP, MOV BP,SP; the record's address (14 moved in, the IMUL of N,
    // the screen's table loaded and added); the data word; the kind loaded.
    R.block(9);
    uint16_t rec = record<P>(R, R.arg(0));
    uint16_t data = R.ds_word(uint16_t(rec + REC_DATA));
    uint16_t v = 0;
    // The state bytes meet at one zero-extension, a poll point: each case
    // reads its byte and jumps there (MOV AH,0 follows).
    auto state = [&](uint16_t at) {
        R.block(2);
        uint8_t b = R.ds_byte(uint16_t(data + at));
        R.poll(ui_point<P>(R, &UiPoints::value_zero_extension));
        R.block(1);
        return uint16_t(b);
    };
    // The kind is compared with 3, 8, 9 and 10 in turn, a CMP and a jump
    // each, until one matches; the slider's word is read and jumps to the
    // end, any other kind takes 0.
    const uint8_t kind = R.ds_byte(uint16_t(rec + REC_KIND));
    const uint32_t compares = kind == KIND_SLIDER ? 1 : kind == KIND_CHECK ? 2 : kind == KIND_SELECT3 ? 3 : 4;
    R.block(2 * compares);
    switch (kind) {
    case KIND_SLIDER:
        R.block(2);
        v = R.ds_word(uint16_t(data + SL_VALUE));
        break;
    case KIND_CHECK: v = state(CHECK_STATE); break;
    case KIND_SELECT3: v = state(SELECT3_STATE); break;
    case KIND_SELECT4: v = state(SELECT4_STATE); break;
    default: R.block(1); break;
    }
    R.block(2);
    cpu_regs.AX = v;
    R.leave_ret_far();
}

template <class P>
void ui_set_widget_min() {
    using namespace ui_values_detail;
    Here<P> R{P::Rid::ui_set_widget_min};
    set_data_word(R, SL_MIN, [&](uint16_t data, int16_t v) {
        R.block(3);
        if (int16_t(R.ds_word(uint16_t(data + SL_VALUE))) < v) {
            R.block(1);
            R.set_ds_word(uint16_t(data + SL_VALUE), uint16_t(v));
        }
    });
}

template <class P>
void ui_set_widget_max() {
    using namespace ui_values_detail;
    Here<P> R{P::Rid::ui_set_widget_max};
    set_data_word(R, SL_MAX, [&](uint16_t data, int16_t v) {
        R.block(3);
        if (int16_t(R.ds_word(uint16_t(data + SL_VALUE))) > v) {
            R.block(1);
            R.set_ds_word(uint16_t(data + SL_VALUE), uint16_t(v));
        }
    });
}

template <class P>
void ui_set_widget_data_word6() {
    Here<P> R{P::Rid::ui_set_widget_data_word6};
    ui_values_detail::set_data_word(R, ui_widget::SL_LOW, [](uint16_t, int16_t) {});
}

template <class P>
void ui_set_widget_data_word8() {
    Here<P> R{P::Rid::ui_set_widget_data_word8};
    ui_values_detail::set_data_word(R, ui_widget::SL_HIGH, [](uint16_t, int16_t) {});
}

template <class P>
void ui_copy_edit_text() {
    Here<P> R{P::Rid::ui_copy_edit_text};
    R.enter(0);
    R.block(6);  // PUSH BP, MOV BP,SP; the text's offset moved and pushed, the buffer pushed; CALL
    R.call_far(P::Rid::rtl_strcpy, R.arg(0), P::ds::ui_edit_buffer);
    R.block(4);  // ADD SP, the buffer's offset loaded, POP BP, RETF
    cpu_regs.AX = R.arg(0);
    R.leave_ret_far();
}
