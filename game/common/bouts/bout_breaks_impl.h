// The round-break panels (see bout_breaks.h). Included only by
// bout_breaks.cpp. A demonstration is interrupted (session state 2) by any
// focus change, camera key, choice or Esc; the deadline lets a bout between
// two computer boxers, or a demonstration, go on by itself.
#pragma once

#include "game/kit/routine.h"
#include "game/common/bouts/bout_calls.h"
#include "game/common/bouts/bout_breaks.h"

namespace bout_breaks_detail {

using namespace bout_calls;

constexpr uint16_t ESC = 1;
constexpr uint16_t GO_ON = 1, MENU = 2;
constexpr uint16_t LIVE = 0, INTERRUPTED = 2;
constexpr uint32_t LIVE_TICKS = 1000, DEMO_TICKS = 300;  // timer_set_deadline takes 32 bits

// Esc in live play leaves the break panel with the choice it has (the
// menu), or where the program says so with widget 1's (the next round).
template <class P>
constexpr bool esc_goes_on = [] {
    if constexpr (requires { P::break_panel_esc_goes_on; }) return P::break_panel_esc_goes_on;
    else return false;
}();

template <class P>
bool demo(Here<P>& R) {
    R.block(2);
    return R.ds_word(P::ds::session_state) != LIVE;
}

template <class P>
void interrupt(Here<P>& R) {
    R.block(2);
    R.set_ds_word(P::ds::session_state, INTERRUPTED);
}

// A widget's choice, 0 < choice < 3 signed: CMP with 0 and the JLE past
// the other compare, then CMP with 3 and its jump. Nothing chosen goes on
// after the first two.
template <class P>
bool widget_chosen(Here<P>& R, uint16_t choice) {
    R.block(2);
    if (int16_t(choice) <= 0) return false;
    R.block(2);
    return int16_t(choice) < 3;
}

template <class P>
void leave_panel(Here<P>& R, uint16_t choice) {
    R.block(1);
    R.call_far(P::Rid::ui_end_screen);
    // The choice's CMP / JNZ, then XOR AX,AX / JMP or MOV AX,-1; MOV SP,BP /
    // POP BP / RETF.
    R.block(choice == GO_ON ? 7 : 6);
    cpu_regs.AX = choice == GO_ON ? 0 : 0xFFFF;
    R.leave_ret_far();
}

}  // namespace bout_breaks_detail

// (first): before the first round the fight runs behind the panel; between
// rounds the statistics stand over a still view.
template <class P>
void bout_between_rounds_panel() {
    using namespace bout_breaks_detail;
    Here<P> R{P::Rid::bout_between_rounds_panel};
    constexpr int FOCUS = -2;  // the focus seen, kept in the frame
    R.enter(4);
    // The frame, the focus seen cleared (MOV [BP-2],0) and the first's CMP
    // / JNZ; then each call: the ADD SP of the one before, its words pushed
    // (a constant by MOV AX,n / PUSH AX, a 32-bit count by two pairs) and
    // the CALL, PUSH CS and a near CALL into this segment. The first word
    // is tested in the frame at each pass too.
    R.block(6);
    R.set_local(FOCUS, 0);
    if (R.arg(0) == 0) {
        R.block(4);
        R.call_far(P::Rid::bout_statistics_panel, uint16_t(0));
        R.block(1);
    }
    R.block(10);
    R.call_far(P::Rid::gfx_fill_rect, uint16_t(112), uint16_t(171), uint16_t(82), uint16_t(29),
               R.ds_word(P::ds::colour_panel));
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::bout_break_screen, uint16_t(0));
    R.block(8);  // ADD SP, the count chosen by the session's test, pushed, CALL
    R.call_far(P::Rid::timer_set_deadline, demo(R) ? DEMO_TICKS : LIVE_TICKS);
    R.block(3);
    R.set_local(FOCUS, R.ds_word(P::ds::ui_last_focus));
    uint16_t choice = 0;
    IdleProbe probe;  // the passes that find nothing to do
    for (;;) {
        R.block(3);
        const uint16_t focus = R.ds_word(P::ds::ui_last_focus);  // MOV AX,[focus], then CMP AX,[kept]
        if (focus != R.local(FOCUS)) {
            R.block(6);  // the focus kept, the count pushed, CALL
            R.set_local(FOCUS, R.ds_word(P::ds::ui_last_focus));
            R.call_far(P::Rid::timer_set_deadline, LIVE_TICKS);
            R.block(1);
            if (demo(R)) interrupt(R);
        }
        if (ax_of(R, P::Rid::bout_camera_keys) != 0) {
            R.block(5);
            R.call_far(P::Rid::timer_set_deadline, LIVE_TICKS);
            R.block(1);
            if (demo(R)) interrupt(R);
        }
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        R.block(2);
        if (R.arg(0) != 0) {
            R.block(4);
            R.call_far(P::Rid::bout_fight_frame, uint16_t(0));
            R.block(1);
        }
        R.block(3);
        R.call_far(P::Rid::show_expire_message_line, uint16_t(0));
        R.block(1);  // ADD SP,2
        choice = ax_of(R, P::Rid::ui_take_choice);
        if (demo(R)) {
            R.block(2);  // the choice's CMP / JZ
            if (choice != 0) {
                interrupt(R);
                break;
            }
        }
        if (ax_of(R, P::Rid::timer_deadline_passed) != 0) {
            R.block(2);
            if (R.ds_word(P::ds::no_human_flag) != 0) {
                R.block(2);  // the choice's MOV, the JMP out
                choice = GO_ON;
                break;
            }
        }
        if (widget_chosen(R, choice)) break;
        if (key_down(R, ESC)) {
            if (demo(R)) {
                interrupt(R);
                choice = GO_ON;
            } else if constexpr (esc_goes_on<P>) {
                R.block(1);
                choice = GO_ON;
            }
            break;
        }
        R.block(3);
        if (R.ds_word(P::ds::session_state) == INTERRUPTED) break;
        R.poll_probe(probe);
    }
    R.end_probe(probe);
    leave_panel(R, choice);
}

// The bout is decided: the statistics over a still view; only a
// demonstration ends by itself. The frame's two words: the focus at entry
// (BP-2) and the choice (BP-4).
template <class P>
void bout_final_panel() {
    using namespace bout_breaks_detail;
    Here<P> R{P::Rid::bout_final_panel};
    constexpr int FOCUS = -2, CHOSEN = -4;
    R.enter(4);
    R.block(7);  // PUSH BP / MOV BP,SP / SUB SP,4, the 0's XOR / PUSH, PUSH CS and the CALL
    R.call_far(P::Rid::bout_statistics_panel, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::bout_draw_button_row);
    R.block(5);
    R.call_far(P::Rid::ui_begin_screen, P::ds::bout_final_screen, uint16_t(0));
    R.block(6);  // ADD SP, the 32-bit count's two MOV / PUSH pairs, CALL
    R.call_far(P::Rid::timer_set_deadline, DEMO_TICKS);
    R.block(3);
    R.set_local(FOCUS, R.ds_word(P::ds::ui_last_focus));
    IdleProbe probe;  // the passes that find nothing to do
    for (;;) {
        R.block(3);
        const uint16_t focus = R.ds_word(P::ds::ui_last_focus);  // MOV AX,[focus], then CMP AX,[kept]
        if (focus != R.local(FOCUS) && demo(R)) interrupt(R);
        if (ax_of(R, P::Rid::bout_camera_keys) != 0 && demo(R)) interrupt(R);
        R.block(1);
        R.call_far(P::Rid::ui_event_loop);
        R.set_local(CHOSEN, ax_of(R, P::Rid::ui_take_choice));
        if (demo(R)) {
            R.block(2);  // the choice's CMP / JZ
            if (R.local(CHOSEN) != 0) interrupt(R);
        }
        if (demo(R) && ax_of(R, P::Rid::timer_deadline_passed) != 0) {
            R.block(2);  // the choice's MOV, the JMP out
            R.set_local(CHOSEN, GO_ON);
            break;
        }
        if (widget_chosen(R, R.local(CHOSEN))) break;
        if (key_down(R, ESC)) {
            if (demo(R)) {
                interrupt(R);
                R.set_local(CHOSEN, GO_ON);
            }
            break;
        }
        R.block(3);
        if (R.ds_word(P::ds::session_state) == INTERRUPTED) break;
        R.poll_probe(probe);
    }
    R.end_probe(probe);
    leave_panel(R, R.local(CHOSEN));
}
