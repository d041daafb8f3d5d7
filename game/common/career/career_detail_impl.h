// The boxer detail screen. Included only by the file of each program that
// instantiates it.
#pragma once

#include "game/common/career/career_detail.h"
#include "game/common/career/career_esc.h"
#include "game/kit/routine.h"
#include "game/common/pushed_far.h"

namespace career_detail_detail {

constexpr int STEP = -2, RUNNING = -4, COMPUTER = -6, TARGET = -8, BLINK = -10;
constexpr uint16_t LOCALS = 10, BLINKS = 10, HALF_PERIOD = 30, TARGETS = 15, RING_HALF = 25;
enum Step : int16_t { PREVIOUS = 1, NEXT, TAKE, LEAVE };

template <class P>
void draw_caption(Here<P>& R, uint16_t side) {
    R.block(6);  // the side times 4 into BX (MOV, SHL, SHL), the shape's two words pushed, CALL
    R.call_far(P::Rid::gfx_draw_bitmap, pushed_ds_far(R, far_slot(P::ds::caption_shapes, side)));
    R.block(1);  // ADD SP
}

}  // namespace career_detail_detail

// (side, career): 1 when the boxer shown was taken, 0 when the player left.
template <class P>
void career_boxer_detail_screen() {
    using namespace career_detail_detail;
    Here<P> R{P::Rid::career_boxer_detail_screen};
    R.enter(LOCALS);
    R.block(9);  // PUSH BP; MOV BP,SP; SUB SP; the three words stored; 15 pushed (MOV, PUSH), CALL
    // The side and the career word stay in the frame (no register is
    // saved): each push, test and index reads them there, the side's
    // selection word through the side loaded into BX each time.
    auto selection = [&R] { return uint16_t(P::ds::career_selection + 2 * R.arg(0)); };
    // The running flag first, then the step and the blink count (the
    // majority of the texts), before the target is drawn.
    R.set_local(RUNNING, 1);
    R.set_local(STEP, PREVIOUS);
    R.set_local(BLINK, BLINKS);
    R.call_far(P::Rid::ui_random_below, TARGETS);
    R.set_local(TARGET, cpu_regs.AX);
    R.block(5);
    R.call_far(P::Rid::career_is_computer_boxer, R.arg(0));
    R.set_local(COMPUTER, cpu_regs.AX);
    R.block(7);  // POP CX; the answer kept; the period's two words (MOV, PUSH each), CALL
    R.call_far(P::Rid::timer_set_deadline, uint32_t(HALF_PERIOD));
    R.block(1);  // ADD SP
    while (R.local(RUNNING) != 0) {
        R.block(4);  // the running flag's and the step's compares and jumps
        if (int16_t(R.local(STEP)) < TAKE) {
            R.block(2);  // the computer word's test and jump
            if (R.local(COMPUTER) != 0) { R.block(3); R.call_far(P::Rid::career_show_roster_boxer, R.arg(0)); }
            else {
                // f: the side's compare and jump, on side 0 the career word's
                // too, then MOV AX,1 and the JMP, or XOR AX,AX; f and the
                // side pushed, PUSH CS, CALL.
                const bool side_0 = R.arg(0) == 0;
                const bool f = side_0 && R.arg(1) != 0;
                R.block(!side_0 ? 7 : f ? 10 : 9);
                R.call_far(P::Rid::career_show_career_boxer, R.arg(0), uint16_t(f ? 1 : 0));
            }
            R.block(5);  // ADD SP; the side's and the career flag's tests and jumps
            if (R.arg(0) == 0 && R.arg(1) != 0) { R.block(2); R.call_far(P::Rid::career_draw_record_window); }
        }
        // Each way of the input stores its step in the frame word; only a
        // choice of 0 (stored too) jumps back to the blink.
        for (;;) {
            R.block(3);  // the blink count's compare and jump, CALL
            if (int16_t(R.local(BLINK)) > 0) {
                R.call_far(P::Rid::timer_deadline_passed);
                R.block(2);
                if (cpu_regs.AX != 0) {
                    R.block(3);
                    uint16_t blink = uint16_t(R.local(BLINK) - 1);
                    R.set_local(BLINK, blink);
                    if (blink % 2 == 0) {
                        draw_caption(R, R.arg(0));
                        R.block(1);  // the JMP over the clearing
                    } else {
                        R.block(12);
                        R.call_far(P::Rid::gfx_fill_rect, int16_t(116), int16_t(22), int16_t(90), int16_t(7), uint16_t(0));
                        R.block(1);  // ADD SP
                    }
                    R.block(5);  // the period's two words (MOV, PUSH each), CALL
                    R.call_far(P::Rid::timer_set_deadline, uint32_t(HALF_PERIOD));
                    R.block(1);  // ADD SP
                }
            }
            R.block(1);
            R.call_far(P::Rid::draw3d_screen_frame);
            R.block(2);
            if (R.ds_word(P::ds::session_state) == 1) {
                R.block(1);
                R.call_far(P::Rid::ui_fire_pressed);
                R.block(2);  // the answer's test and jump
                if (cpu_regs.AX != 0) {
                    R.block(3);  // the state and the step stored, the JMP to the step
                    R.set_ds_word(P::ds::session_state, 2);
                    R.set_local(STEP, LEAVE);
                    break;
                }
                // The target loaded, the selection's word by the side
                // (MOV BX, SHL) compared with it and the jump; equal,
                // step 3 and the JMP; above, the jump to step 2; below,
                // the distance (MOV, SUB) compared with 25 and the jump,
                // then step 1 and the JMP, or step 2.
                const int16_t target = int16_t(R.local(TARGET));
                const int16_t s = int16_t(R.ds_word(selection()));
                const int16_t to = target == s ? TAKE : target < s && s - target <= RING_HALF ? PREVIOUS : NEXT;
                R.block(target >= s ? 7 : to == PREVIOUS ? 12 : 11);
                R.set_local(STEP, uint16_t(to));
                break;
            }
            if (career_events_then_esc(R)) {
                R.block(2);  // step 4 stored, the JMP to the step
                R.set_local(STEP, LEAVE);
                break;
            }
            R.block(1);
            R.call_far(P::Rid::ui_take_choice);
            R.block(3);  // the step kept, its test and jump
            R.set_local(STEP, cpu_regs.AX);
            if (cpu_regs.AX != 0) break;
            R.poll();
        }
        // The step loaded and compared with 1 and with 2 (each a CMP and a
        // jump); past them its compare with 3, the career word's and side
        // 0's selection's tests where it is 3, and the compares with 3 and
        // 4 of the taking arm.
        const int16_t step = int16_t(R.local(STEP));
        const bool career = step == TAKE && R.arg(1) != 0;
        const bool refuse = career && R.ds_word(P::ds::career_selection) == 0;
        R.block(step == PREVIOUS ? 3 : step == NEXT ? 5 : refuse ? 11 : step == TAKE ? (career ? 13 : 11) : 11);
        if (step == PREVIOUS || step == NEXT) {
            R.block(4);  // the selection's word by the side (MOV BX, SHL), stepped, JMP
            const uint16_t at = selection();
            R.set_ds_word(at, uint16_t(R.ds_word(at) + (step == NEXT ? 1 : 0xFFFF)));
        } else if (refuse) {
            R.block(1);
            R.call_far(P::Rid::ui_end_screen);
            R.block(5);
            R.call_far(P::Rid::career_notice_dialog, P::ds::refused_choice_notice);
            R.block(6);
            R.call_far(P::Rid::ui_begin_screen, P::ds::selection_screen, uint16_t(0));
            R.block(1);  // ADD SP
        } else if (step == TAKE || step == LEAVE) {
            draw_caption(R, R.arg(0));
            R.block(1);
            R.set_local(RUNNING, 0);
        }
        R.block(1);
        R.poll();
    }
    // The running flag's test and the jump out; MOV AX,1, the step
    // compared with 4, the jump, DEC AX where it is 4; MOV SP,BP; POP BP;
    // RETF.
    const bool left = int16_t(R.local(STEP)) == LEAVE;
    R.block(2 + (left ? 4 : 3) + 3);
    cpu_regs.AX = left ? 0 : 1;
    R.leave_ret_far();
}
