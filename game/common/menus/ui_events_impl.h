// The interface toolkit's event loop (see ui_events.h). Included only by the
// module file that instantiates it.
#pragma once

#include "game/kit/routine.h"
#include "game/common/menus/ui_events.h"
#include "game/common/menus/ui_points.h"
#include "game/common/menus/ui_slider_long.h"
#include "game/common/menus/ui_widget.h"

namespace ui_events_detail {

using namespace ui_widget;

constexpr uint16_t SC_TAB = 0x0F, SC_CTRL = 0x1D, SC_F = 0x21, SC_RSHIFT = 0x36;
constexpr uint16_t LEFT_RIGHT_EITHER_SET = 0x0C0C;  // right 4 and left 8 of both control sets
constexpr uint16_t AXIS_RIGHT = 4, AXIS_LEFT = 8;
constexpr uint16_t FOCUS_SOUND = 8;
constexpr uint16_t SAVE_AREA = 64;  // bytes of the drawing contexts' save area, from BP down
constexpr uint16_t PASS_LOCALS = 72;  // and below it the key, the kind, the press flag, the controls

// The active screen and its focused record.
template <class P>
uint16_t screen(const auto& R) {
    return R.ds_word(P::ds::ui_screen);
}
template <class P>
uint16_t focus(const auto& R) {
    return R.ds_word(uint16_t(screen<P>(R) + SCR_FOCUS));
}
template <class P>
uint16_t focused_record(const auto& R) {
    return uint16_t(R.ds_word(uint16_t(screen<P>(R) + SCR_TABLE)) + REC_SIZE * focus<P>(R));
}

// The slider's long lies in the routine's frame under the saved SI and DI.
constexpr int SLIDER_LONG = -8;
constexpr uint16_t FOCUS_LOCALS = 4;

inline int16_t sign(int16_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Where a poll of the activation is taken: the offset the program places it
// at, else the entry's own.
template <class P>
Ip activate_poll(const Here<P>& R, uint16_t UiActivatePolls::*at) {
    if constexpr (requires { P::cs::ui_activate_polls; })
        return Ip{P::cs::ui_activate_polls.*at};
    else
        return Ip{R.entry};
}

// The screen loaded, its taken word's compare and jump.
template <class P>
bool choice_taken(Here<P>& R) {
    R.block(3);
    return R.ds_word(uint16_t(screen<P>(R) + SCR_CHOICE_TAKEN)) != 0;
}

// The slider's new value, before the clamp.
template <class P>
uint16_t slider_value(Here<P>& R, uint16_t rec, uint16_t data) {
    auto field = [&](uint16_t f) { return int16_t(R.ds_word(uint16_t(data + f))); };
    R.block(6);
    int16_t tw = field(SL_TRACK_WIDTH), min = field(SL_MIN), max = field(SL_MAX), value = field(SL_VALUE);
    auto x = int16_t(R.ds_word(uint16_t(rec + REC_X)));
    uint16_t now = R.ds_word(P::ds::tick_stamp);
    if (R.ds_word(P::ds::mouse_mode) == 1) {
        auto from_x = int16_t(R.ds_word(P::ds::mouse_x) - x);
        auto d = int16_t(from_x - field(SL_KNOB));
        // The distance's magnitude as the library's abs gives it: -32768
        // stays negative, so that far a knob is a nudge.
        int16_t far_off;
        if constexpr (requires { P::Rid::rtl_abs; }) {
            R.block(2);
            R.call_far(P::Rid::rtl_abs, uint16_t(d));
            R.block(1);  // ADD SP
            far_off = int16_t(cpu_regs.AX);
        } else {
            R.block(4);
            far_off = d == INT16_MIN ? d : int16_t(d < 0 ? -d : d);
        }
        R.block(2);
        if (far_off >= 3) {
            // The value under the pointer: (mx - x) x (max - min) / width + min.
            R.set_local_dword(SLIDER_LONG, uint32_t(int32_t(from_x)));
            ui_slider_long::times(R, SLIDER_LONG, int16_t(max - min));
            uint16_t q = ui_slider_long::over(R, SLIDER_LONG, tw);
            R.block(2);
            return uint16_t(min + q);
        }
        int16_t s = sign(d);
        R.block(6);  // the value loaded, the sign added, pushed; the slider's data pushed; PUSH CS, CALL
        R.call_far(P::Rid::ui_clamp_value, data, uint16_t(value + s));
        auto c = int16_t(cpu_regs.AX);
        // The knob offset c would get: (c - min) x (width - 1) / (max - min).
        R.block(4);
        R.set_local_dword(SLIDER_LONG, uint32_t(int32_t(c) - int32_t(min)));
        ui_slider_long::times(R, SLIDER_LONG, int16_t(tw - 1));
        uint16_t k = ui_slider_long::over(R, SLIDER_LONG, int16_t(max - min));
        R.block(6);
        int16_t s2 = sign(int16_t(from_x - k));
        return s + s2 == 0 ? uint16_t(value) : uint16_t(value + s);
    }
    // Keys and joystick: a step every 11 ticks or more, growing while held.
    int32_t v = value;
    R.block(6);
    if (R.ds_word(P::ds::ui_accel_stamp) > now) R.set_ds_word(P::ds::ui_accel_stamp, now);
    if (R.ds_word(P::ds::ui_step_stamp) > now) R.set_ds_word(P::ds::ui_step_stamp, now);
    R.block(4);
    if (int16_t(R.ds_word(P::ds::ui_accel_stamp) + 50 - now) < 0) {
        R.block(3);
        R.set_ds_word(P::ds::ui_step_size, uint16_t(R.ds_word(P::ds::ui_step_size) + 1));
        R.set_ds_word(P::ds::ui_accel_stamp, now);
    }
    R.block(4);
    if (int16_t(R.ds_word(P::ds::ui_step_stamp) + 10 - now) < 0) {
        R.block(1);  // CALL FAR
        R.call_far(P::Rid::ui_read_joystick_axis);
        R.block(4);
        // The step is read only where a direction is held.
        if (cpu_regs.AX & AXIS_LEFT)
            v -= int16_t(R.ds_word(P::ds::ui_step_size));
        else if (cpu_regs.AX & AXIS_RIGHT)
            v += int16_t(R.ds_word(P::ds::ui_step_size));
        else
            R.set_ds_word(P::ds::ui_step_size, 1);
        R.set_ds_word(P::ds::ui_step_stamp, R.ds_word(P::ds::tick_stamp));
    }
    // The pointer's ways run into the value's clamp; these steps lie past
    // it and jump back to it.
    R.poll(activate_poll(R, &UiActivatePolls::slider_clamp));
    return uint16_t(v);
}

// Begins text entry on the focused field, with the key that started it.
template <class P>
void start_text_entry(Here<P>& R, uint16_t rec, uint16_t data) {
    R.block(5);  // the blink's store; the screen's focus loaded and pushed; PUSH CS, CALL
    R.set_ds_word(P::ds::ui_blink, 0);
    R.call_far(P::Rid::ui_draw_widget, focus<P>(R));
    R.block(14);
    R.set_ds_byte(P::ds::ui_edit_buffer, 0);
    R.set_ds_word(P::ds::ui_edit_max, R.ds_word(uint16_t(data + TF_MAX_LENGTH)));
    R.set_ds_word(P::ds::ui_edit_width, R.ds_word(uint16_t(data + TF_WIDTH)));
    R.set_ds_word(P::ds::ui_edit_length, 0);
    R.set_ds_word(P::ds::ui_edit_x, R.ds_word(uint16_t(rec + REC_X)));
    R.set_ds_word(P::ds::ui_edit_y, R.ds_word(uint16_t(rec + REC_Y)));
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(9);  // two constants moved and pushed, the width and the corner's words pushed, CALL
    const uint16_t width = R.ds_word(uint16_t(data + TF_WIDTH));
    const uint16_t top = R.ds_word(uint16_t(rec + REC_Y));
    const uint16_t left = R.ds_word(uint16_t(rec + REC_X));
    R.call_far(P::Rid::gfx_fill_rect, left, top, width, uint16_t(8), uint16_t(0));
    R.block(4);  // ADD SP, the key pushed, PUSH CS, CALL
    R.call_far(P::Rid::ui_text_entry_key, R.ds_word(P::ds::ui_key));
    R.block(3);  // ADD SP, the two stores
    R.set_ds_word(P::ds::ui_text_entry, 1);
    R.set_ds_word(P::ds::ui_fire_held, 1);
}

// Presses a toggle or selector into state s and marks its choice as one to
// report once.
template <class P>
void press_once(Here<P>& R, uint16_t s) {
    R.block(5);  // the state pushed, the screen's focus loaded and pushed, PUSH CS, CALL
    R.call_far(P::Rid::ui_press_widget, focus<P>(R), s);
    R.block(2);  // ADD SP, the store
    R.set_ds_word(P::ds::ui_choice_state, 1);
}

}  // namespace ui_events_detail

template <class P>
void ui_event_loop() {
    using namespace ui_events_detail;
    Here<P> R{P::Rid::ui_event_loop};
    R.enter(PASS_LOCALS);
    R.block(5);  // PUSH BP, MOV BP,SP, SUB SP; the screen's compare and jump
    if (R.ds_word(P::ds::ui_screen) == 0) {
        R.block(3);  // MOV SP,BP, POP BP, RETF
        return R.leave_ret_far();
    }
    uint16_t save = R.local_addr(-int(SAVE_AREA));
    R.block(3);  // the block's LEA and PUSH, CALL
    R.call_far(P::Rid::surf_save_contexts, save);
    R.block(2);  // the argument's POP, PUSH CS and the call
    R.call_far(P::Rid::surf_select_screen);
    R.block(2);
    if (R.ds_word(P::ds::ui_text_entry) == 1) {
        R.block(4);  // 0 moved and pushed, PUSH CS, CALL
        R.call_far(P::Rid::ui_text_entry_key, uint16_t(0));
        R.block(2);  // ADD SP, the jump to the end
    } else {
        [&] {
            // Ctrl+F pauses the game clock until a key comes: F is asked first.
            R.block(3);  // the scan code moved and pushed, CALL
            R.call_far(P::Rid::input_key_down, SC_F);
            R.block(3);  // ADD SP, the answer's test and jump
            if (cpu_regs.AX != 0) {
                R.block(3);
                R.call_far(P::Rid::input_key_down, SC_CTRL);
                R.block(3);
                if (cpu_regs.AX != 0) {
                    R.block(2);  // the store, CALL
                    R.set_ds_word(P::ds::timer_paused, 1);
                    R.call_far(P::Rid::input_flush_bios_keys);
                    R.block(1);
                    R.call_far(P::Rid::input_shutdown);
                    R.block(1);
                    R.set_ds_word(P::ds::timer_paused, 0);
                }
            }
            R.block(2);
            R.set_ds_word(P::ds::ui_direction, 0);
            R.call_far(P::Rid::input_call_poll_hook);
            R.block(2);
            R.set_ds_word(P::ds::ui_key, cpu_regs.AX);
            // A key hides the pointer unless the left button is held; a move shows it again.
            R.block(6);
            if (R.ds_word(P::ds::ui_key) != 0 && R.ds_word(P::ds::mouse_mode) != 0 &&
                (R.ds_word(P::ds::mouse_buttons) & 1) == 0) {
                R.block(1);  // CALL FAR
                R.call_far(P::Rid::ui_mouse_hide);
                R.block(2);
                R.set_ds_word(P::ds::mouse_mode, 0);
                R.call_far(P::Rid::ui_mouse_show);
            }
            R.block(1);
            R.call_far(P::Rid::ui_mouse_moved);
            // The answer's test and jump; where it moved, the mode's compare
            // and its jump, then the hide's CALL where the mode is 0.
            R.block(3);
            if (cpu_regs.AX != 0 && R.ds_word(P::ds::mouse_mode) != 0) R.block(1);
            if (cpu_regs.AX != 0 && R.ds_word(P::ds::mouse_mode) == 0) {
                R.block(2);  // the mode's jump, CALL
                R.call_far(P::Rid::ui_mouse_hide);
                R.block(2);
                R.set_ds_word(P::ds::mouse_mode, 1);
                R.call_far(P::Rid::ui_mouse_show);
            }
            // Pacing and the focus frame's blink, on idle passes: the period,
            // the last acting pass's stamp and then the tick are read only
            // there.
            R.block(4);
            if (R.ds_word(P::ds::ui_choice) == 0 && R.ds_word(P::ds::ui_key) == 0) {
                R.block(5);
                const uint16_t period = R.ds_word(uint16_t(screen<P>(R) + SCR_POLL_PERIOD));
                const uint16_t stamp = R.ds_word(P::ds::ui_pass_stamp);
                uint16_t due = uint16_t(period + stamp);
                due = uint16_t(due - R.ds_word(P::ds::tick_stamp));
                if (due <= 0x7FFF) return;
                // The counter stepped in place, its compares with 1 and 3 and
                // their jumps, each reading it there; the -3 stored where it
                // passes 3. The charge looks ahead through the peek.
                R.block(int16_t(Here<P>::peek_word(cpu_regs.DS, P::ds::ui_blink) + 1) > 3 ? 6 : 5);
                R.set_ds_word(P::ds::ui_blink, uint16_t(R.ds_word(P::ds::ui_blink) + 1));
                bool redraw = R.ds_word(P::ds::ui_blink) == 1;
                if (!redraw && int16_t(R.ds_word(P::ds::ui_blink)) > 3) {
                    R.set_ds_word(P::ds::ui_blink, uint16_t(-3));
                    redraw = true;
                }
                if (redraw) {
                    R.block(4);
                    R.call_far(P::Rid::ui_draw_widget, focus<P>(R));
                    R.block(1);  // ADD SP
                }
            }
            // What counts as a press.
            // The frame's press word cleared; the mode's compare and jump.
            uint16_t pressed = 0;
            R.block(3);
            if (R.ds_word(P::ds::mouse_mode) == 1) {
                R.block(1);  // CALL FAR
                R.call_far(P::Rid::mouse_read);
                // The buttons loaded, the AND, the store into the press word
                // and the jump on its flags.
                R.block(4);
                pressed = R.ds_word(P::ds::mouse_buttons) & 1;
                if (pressed != 0) {
                    R.block(2);  // PUSH CS, CALL
                    R.call_far(P::Rid::ui_hit_test);
                    // The answer's compare with -1 and jump; on -1 the
                    // choice's compare and jump, and the press word cleared
                    // where there is no choice.
                    R.block(3);
                    if (cpu_regs.AX == 0xFFFF) {
                        R.block(1);
                        if (R.ds_word(P::ds::ui_choice) == 0) {
                            R.block(1);
                            pressed = 0;
                        }
                    }
                }
            }
            R.block(3);
            R.call_far(P::Rid::input_key_down, SC_TAB);
            R.block(3);  // ADD SP, the answer's test and jump
            if (cpu_regs.AX != 0) {
                R.block(2);  // the flag's store, the jump past Shift
                pressed = 1;
            } else {
                R.block(3);
                R.call_far(P::Rid::input_key_down, SC_RSHIFT);
                R.block(3);  // ADD SP, the answer's test and jump
                if (cpu_regs.AX != 0) pressed = 1;
            }
            R.block(2);
            R.call_far(P::Rid::input_joystick_buttons);
            pressed = uint16_t(pressed | cpu_regs.AX);
            R.block(3);
            if (R.ds_word(P::ds::ui_fire_held) != 0 && pressed != 0) return;
            R.block(1);  // the held word's clear
            R.set_ds_word(P::ds::ui_fire_held, 0);
            R.block(3);
            if (R.ds_word(P::ds::ui_choice_state) != 0 && pressed != 0) return;
            R.block(1);
            R.call_far(P::Rid::input_joystick_poll);
            // The word's TEST and jump; where a left or right bit is set, the
            // focused record's address (the screen loaded, 14 moved in, the
            // IMUL of the focus, the table loaded and added), the kind's
            // compare with 3 and its jump, and the press's store.
            const bool sideways = (cpu_regs.AX & LEFT_RIGHT_EITHER_SET) != 0;
            const uint8_t seen = sideways ? R.ds_byte(uint16_t(focused_record<P>(R) + REC_KIND)) : uint8_t(0);
            R.block(sideways ? 9u + (seen == KIND_SLIDER ? 1u : 0u) : 6u);
            if (sideways && seen == KIND_SLIDER) pressed = 1;
            const uint8_t kind = R.ds_byte(uint16_t(focused_record<P>(R) + REC_KIND));
            // The key in capitals where the run-time library's class table
            // marks it lower case (bit 02h): the byte at the table plus the
            // key is read for every key, past 255 too (no key there comes
            // down to a letter).
            uint16_t key = R.ds_word(P::ds::ui_key);
            const bool lower = (R.ds_byte(uint16_t(P::ds::rtl_char_class + key)) & 0x02) != 0;
            if (lower) key = uint16_t(key - 0x20);
            // The focused record's address again and its kind loaded and
            // kept; the key loaded, the class byte's TEST and jump (the SUB
            // where it is lower case); the compares with 'A' and 'Z' and the
            // kind's with 5, each with its jump, as far as the first that
            // fails; the press's store.
            R.block(5 + 2 + 3 + (lower ? 1 : 0) + 2 +
                    (int16_t(key) >= 'A' ? 2 + (int16_t(key) <= 'Z' ? 2 + (kind == KIND_TEXT_FIELD ? 1 : 0) : 0) : 0));
            if (key >= 'A' && key <= 'Z' && kind == KIND_TEXT_FIELD) pressed = 1;
            // Hover, release, or press: the press's test and jump, the
            // choice's compare and jump.
            R.block(4);
            if (pressed == 0) {
                if (R.ds_word(P::ds::ui_choice) == 0) {
                    R.block(2);  // PUSH CS, CALL
                    R.call_far(P::Rid::ui_update_focus);
                } else if (choice_taken(R)) {
                    R.block(4);  // 0 moved and pushed, PUSH CS, CALL
                    R.call_far(P::Rid::ui_activate_focus, uint16_t(0));
                    R.block(6);
                    R.set_ds_word(uint16_t(screen<P>(R) + SCR_CHOICE_READY), 0);
                    R.set_ds_word(P::ds::ui_choice, 0);
                    R.set_ds_word(P::ds::ui_choice_state, 0);
                }
            } else {
                if (R.ds_word(P::ds::ui_choice) == 0) {
                    // The step size's store, the tick loaded and stored
                    // twice; the kind's compares with 3 and 5 and their jumps
                    // (the slider's first one matches).
                    R.block(kind == KIND_SLIDER ? 6 : 8);
                    R.set_ds_word(P::ds::ui_step_size, 1);
                    // The stamp read here: the hit test's polls may have let a tick in.
                    const uint16_t stamp = R.ds_word(P::ds::tick_stamp);
                    R.set_ds_word(P::ds::ui_step_stamp, stamp);
                    R.set_ds_word(P::ds::ui_accel_stamp, stamp);
                    if (kind != KIND_SLIDER && kind != KIND_TEXT_FIELD) {
                        R.block(2);  // PUSH CS and the call
                        R.call_far(P::Rid::ui_update_focus);
                    }
                    R.block(4);
                    R.call_far(P::Rid::ui_activate_focus, uint16_t(1));
                    R.block(4);  // ADD SP; the screen's focus loaded and stored
                    R.set_ds_word(P::ds::ui_choice, focus<P>(R));
                } else {
                    R.block(2);  // the kind's compare with 3 and its jump
                    if (kind == KIND_SLIDER) {
                        R.block(4);
                        R.call_far(P::Rid::ui_activate_focus, uint16_t(1));
                        R.block(1);  // ADD SP
                    } else if (kind != KIND_TEXT_FIELD) {
                        R.block(1);  // the screen loaded for the ready word's store
                    }
                }
                // The kind's compare with 5 and its jump; the screen's ready
                // word set.
                R.block(3);
                if (kind != KIND_TEXT_FIELD) R.set_ds_word(uint16_t(screen<P>(R) + SCR_CHOICE_READY), 1);
            }
            R.block(2);
            R.set_ds_word(P::ds::ui_pass_stamp, R.ds_word(P::ds::tick_stamp));
        }();
    }
    R.block(3);  // the block's LEA and PUSH, CALL
    R.call_far(P::Rid::surf_restore_contexts, save);
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_update_focus() {
    using namespace ui_events_detail;
    Here<P> R{P::Rid::ui_update_focus};
    R.enter_saving(0, Reg::SI);
    uint16_t next = 0xFFFF;
    R.block(6);  // PUSH BP, MOV BP,SP, PUSH SI; new set to -1; the mode's compare and jump
    const bool hit = R.ds_word(P::ds::mouse_mode) == 1;
    if (hit) {
        R.block(2);  // PUSH CS, CALL
        R.call_far(P::Rid::ui_hit_test);
        next = cpu_regs.AX;
    }
    R.block(hit ? 3 : 2);  // the answer kept, its compare with -1 and the jump
    const bool stepped = next == 0xFFFF;
    if (stepped) {
        R.block(2);  // PUSH CS, CALL
        R.call_far(P::Rid::ui_step_focus);
        next = cpu_regs.AX;
    }
    // The answer kept; its compare with -1 and jump; the screen loaded, the
    // focus compared and the jump.
    R.block((stepped ? 1 : 0) + (next == 0xFFFF ? 2 : 5));
    if (next != 0xFFFF && next != focus<P>(R)) {
        R.block(5);  // the two words moved and pushed, CALL
        R.call_far(P::Rid::game_play_sound, FOCUS_SOUND, uint16_t(0));
        R.block(9);
        uint16_t old = focus<P>(R);
        R.set_ds_word(uint16_t(screen<P>(R) + SCR_FOCUS), next);
        R.set_ds_word(P::ds::ui_last_focus, next);
        R.call_far(P::Rid::ui_draw_widget, old);
        R.block(5);  // ADD SP, the blink's store, the widget pushed, PUSH CS, CALL
        R.set_ds_word(P::ds::ui_blink, 1);
        R.call_far(P::Rid::ui_draw_widget, next);
        R.block(1);  // ADD SP
    }
    R.block(3);  // POP SI, POP BP, RETF
    R.leave_restoring(Reg::SI);
    R.ret_far();
}

template <class P>
void ui_activate_focus() {
    using namespace ui_events_detail;
    Here<P> R{P::Rid::ui_activate_focus};
    R.enter_saving(FOCUS_LOCALS, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP; the record's address
    // (the screen loaded, 14 moved in, the IMUL of the focus, the table
    // loaded and added); the data word; the mode's byte loaded and stored;
    // the mode's compare and jump and its arm's two.
    // The mode stays in the frame: after the rectangle's call each way that
    // uses it reads it there again.
    R.block(17);
    const uint16_t mode = R.arg(0);
    const uint16_t rec = focused_record<P>(R);
    const uint16_t data = R.ds_word(uint16_t(rec + REC_DATA));
    R.set_ds_byte(uint16_t(rec + REC_PRESSED), lo(mode));
    if (mode == 0)
        R.set_ds_word(uint16_t(screen<P>(R) + SCR_CHOICE_TAKEN), 0);
    else
        R.set_ds_word(P::ds::ui_choice, focus<P>(R));
    // The kind's compare with 5 and its jump; for a text field the mode's
    // compare with 0 and its jump as well.
    R.block(2);
    bool turned_away = false;
    if (R.ds_byte(uint16_t(rec + REC_KIND)) == KIND_TEXT_FIELD) {
        R.block(2);
        turned_away = R.arg(0) == 0;
    }
    if (!turned_away) {
        R.block(3);  // the record pushed, PUSH CS, CALL
        R.call_far(P::Rid::ui_widget_rect, rec);
        const uint8_t kind = R.ds_byte(uint16_t(rec + REC_KIND));
        // ADD SP, the blink's store; the kind's computed jump over kinds 2 to
        // 10: the byte loaded and widened, 2 taken off, the range's compare
        // and its JA, then for a kind in the table the SHL and the JMP
        // through it.
        R.block(2 + (kind >= KIND_BUTTON && kind <= KIND_SELECT4 ? 7 : 5));
        R.set_ds_word(P::ds::ui_blink, 0);
        switch (kind) {
        case KIND_BUTTON: {
            R.block(4);  // the mode pushed, then the choice
            const uint16_t pressed = R.arg(0);
            R.call_far(P::Rid::ui_press_widget, R.ds_word(P::ds::ui_choice), pressed);
            R.block(2);  // ADD SP, the jump to the end
            break;
        }
        case KIND_SLIDER: {
            uint16_t v = slider_value(R, rec, data);
            R.block(4);  // the value and the slider's data pushed, PUSH CS, CALL
            R.call_far(P::Rid::ui_clamp_value, data, v);
            // The slider's code lies past the press it shares with the
            // button: it jumps back to that call.
            R.block(2);  // ADD SP, the jump
            R.poll(activate_poll(R, &UiActivatePolls::shared_press));
            R.block(4);
            R.call_far(P::Rid::ui_press_widget, R.ds_word(P::ds::ui_choice), cpu_regs.AX);
            R.block(2);
            break;
        }
        case KIND_TEXT_FIELD: start_text_entry(R, rec, data); break;
        case KIND_RADIO:
        case KIND_QUICK_BUTTON: press_once(R, R.arg(0)); break;
        // The radio button and the second-look button own the press the
        // kinds after them share; the two-state selector and the two
        // selectors jump back to it.
        // Each tests the mode first (its compare and the JE to the end); the
        // new state is worked out in AX and the jump back to the shared
        // press taken.
        case KIND_CHECK:
            R.block(2);
            if (R.arg(0) != 0) {
                // The state byte's compare, its jump, 1 or 0 into AX, the JMP.
                R.block(4);
                const uint16_t s = R.ds_byte(uint16_t(data + 16)) == 0 ? uint16_t(1) : uint16_t(0);
                R.poll(activate_poll(R, &UiActivatePolls::selector_press));
                press_once(R, s);
            }
            break;
        case KIND_SELECT3:
            R.block(2);
            if (R.arg(0) != 0) {
                // The byte loaded and widened, INC, the limit 2 into CX; the
                // shared wrap test (CMP AX,CX and its jump), the XOR when it
                // wraps, the JMP.
                auto s = uint16_t(R.ds_byte(uint16_t(data + 24)) + 1);
                R.block(4 + 2 + (s > 2 ? 1 : 0) + 1);
                if (s > 2) s = 0;
                R.poll(activate_poll(R, &UiActivatePolls::selector_press));
                press_once(R, s);
            }
            break;
        case KIND_SELECT4:
            R.block(2);
            if (R.arg(0) != 0) {
                auto s = uint16_t(R.ds_byte(uint16_t(data + 32)) + 1);
                // The wrap test is the three-state selector's, which comes
                // first: the four-state one loads its state (byte, widened,
                // INC), its limit 3 into CX and jumps back to it.
                R.block(5);
                R.poll(activate_poll(R, &UiActivatePolls::wrap_test));
                R.block(2 + (s > 3 ? 1 : 0) + 1);  // the wrap's compare and jump, the XOR, the JMP
                if (s > 3) s = 0;
                R.poll(activate_poll(R, &UiActivatePolls::selector_press));
                press_once(R, s);
            }
            break;
        default: break;  // the frame, a spacer, no widget, a kind past the table
        }
    }
    R.block(5);  // POP DI, POP SI, MOV SP,BP, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

// The 42 bytes to the next routine: the state's compare and a JNE over the
// return of 0 (XOR AX,AX; RETF), which the state 2 runs into; the screen to
// BX, its ready word's compare and a JE back to that return, a poll point;
// the state's compare with 1 and a JNE over its store of 2; the taken word
// stored through the same BX, the choice loaded, RETF. Those bytes put the
// return of 0 7 bytes in (the place one program's text names), the run the
// first JNE lands on 0Ah in and the stores the state's JNE lands on 21h in,
// in every program.
template <class P>
void ui_take_choice() {
    using namespace ui_events_detail;
    Here<P> R{P::Rid::ui_take_choice};
    const Ip zero_return{uint16_t(R.entry + 0x07)}, screen_test{uint16_t(R.entry + 0x0A)};
    const Ip taken{uint16_t(R.entry + 0x21)};
    auto return_zero = [&] {
        R.block(2, zero_return);  // XOR AX,AX, RETF
        R.zero_ax();
        R.ret_far();
    };
    R.block(2);  // the state's compare and jump
    if (R.ds_word(P::ds::ui_choice_state) == 2) return return_zero();
    R.block(3, screen_test);  // the screen to BX, its ready word's compare and jump
    const uint16_t scr = screen<P>(R);
    if (R.ds_word(uint16_t(scr + SCR_CHOICE_READY)) == 0) {
        R.poll(zero_return);
        return return_zero();
    }
    R.block(2);  // the state's compare with 1 and jump
    if (R.ds_word(P::ds::ui_choice_state) == 1) {
        R.block(1);
        R.set_ds_word(P::ds::ui_choice_state, 2);
    }
    R.block(3, taken);  // the taken word stored, the choice loaded, RETF
    R.set_ds_word(uint16_t(scr + SCR_CHOICE_TAKEN), 1);
    cpu_regs.AX = R.ds_word(P::ds::ui_choice);
    R.ret_far();
}
