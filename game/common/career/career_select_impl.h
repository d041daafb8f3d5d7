// The boxer selection screen. Included only by the file of each program
// that instantiates it.
#pragma once

#include "game/common/career/career_select.h"
#include "game/common/geometry/surf_buffer_impl.h"
#include "game/common/career/career_held.h"
#include "game/kit/routine.h"
#include "game/common/pushed_far.h"

namespace career_select_detail {

constexpr uint16_t BOX_W = 88, BOX_H = 112, BOX_Y = 6, LEFT_X = 8, RIGHT_X = 224;

// A program that makes both boxes before it places either (the MCGA/VGA
// program's and the EGA's).
template <class P>
concept MadeBeforePlaced = requires { requires P::select_boxes_made_before_placed; };

template <class P>
void make_box(Here<P>& R, uint16_t slot) {
    R.block(7);
    surf_buffer_detail::create_screen_buffer(R, BOX_W, BOX_H);
    R.block(3);
    R.set_ds_far(slot, dx_ax_far());
}

// The box's place goes into its bitmap's header.
template <class P>
void place_box(Here<P>& R, uint16_t slot, uint16_t x) {
    R.block(4);  // LES BX of the box, LES BX of its bitmap, the two header words stored
    Far ctx = R.ds_far(slot);
    Far b = R.far_at(ctx.seg, ctx.off);
    R.set_word_at(b.seg, uint16_t(b.off + 8), x);
    R.set_word_at(b.seg, uint16_t(b.off + 10), BOX_Y);
}

// The two picture boxes, left then right: each placed as soon as it is
// made, or both made first where the program does so.
template <class P>
void make_boxes(Here<P>& R) {
    if constexpr (MadeBeforePlaced<P>) {
        make_box(R, P::ds::preview_buffer_left);
        make_box(R, P::ds::preview_buffer_right);
        place_box(R, P::ds::preview_buffer_left, LEFT_X);
        place_box(R, P::ds::preview_buffer_right, RIGHT_X);
    } else {
        make_box(R, P::ds::preview_buffer_left);
        place_box(R, P::ds::preview_buffer_left, LEFT_X);
        make_box(R, P::ds::preview_buffer_right);
        place_box(R, P::ds::preview_buffer_right, RIGHT_X);
    }
}

}  // namespace career_select_detail

// (mode): 0 chooses side 0 from the career entries after the first; any
// other value chooses both sides. AX: 1 when the fight can go ahead.
template <class P>
void career_select_boxers_screen() {
    using namespace career_select_detail;
    Here<P> R{P::Rid::career_select_boxers_screen};
    R.enter(2);  // the result at [BP-2]
    R.block(8);  // PUSH BP, MOV BP,SP, SUB SP; the result's 0 stored; the 0 pushed (MOV, PUSH), PUSH CS, CALL
    R.set_local(-2, 0);
    R.call_far(P::Rid::career_load_data_file, uint16_t(0));
    // POP CX; the buffer's two words tested (3), the mode's test and jump
    // (2), in the career mode the count through ES (LES BX, CMP, the jump).
    // The mode stays in the frame: each test and push after a call reads
    // it. The LES reads the buffer's two words again.
    const bool no_file = !career_held(R);
    const bool career_mode = !no_file && R.arg(0) == 0;
    R.block(no_file ? 4 : career_mode ? 9 : 6);
    bool one_boxer = false;
    if (career_mode) {
        const Far file = R.ds_far(P::ds::career_buffer);
        one_boxer = R.byte_at(file.seg, file.off) == 1;
    }
    if (no_file || one_boxer) {
        R.block(4);  // the notice pushed (MOV, PUSH), PUSH CS, CALL
        R.call_far(P::Rid::career_notice_dialog, P::ds::few_boxers_notice);
        // The refusal's one step on to the save: the result's 0 (it is 0
        // already) or the jump past the screen's way.
        R.block(1);
    } else {
        make_boxes(R);
        R.block(1);
        R.call_far(P::Rid::ui_mouse_hide);
        R.block(5);
        R.call_far(P::Rid::career_draw_boxer_pair_view, R.arg(0));
        R.block(2);  // POP CX, CALL
        R.call_far(P::Rid::ui_mouse_show);
        R.block(1);
        R.call_far(P::Rid::fight_pause_on);
        R.block(2);
        R.call_far(P::Rid::career_load_file_checked);  // its answer is not looked at
        R.block(4);
        R.call_far(P::Rid::career_print_control_name, uint16_t(0));
        R.block(3);  // POP CX; the mode's test and jump
        if (R.arg(0) != 0) {
            R.block(5);
            R.call_far(P::Rid::career_print_control_name, uint16_t(1));
            R.block(1);  // POP CX
        }
        R.block(1);
        R.call_far(P::Rid::surf_create_back_buffer);
        R.block(2);
        if (R.arg(0) != 0) {
            R.block(4);  // the 1 pushed (MOV, PUSH), PUSH CS, CALL
            R.call_far(P::Rid::career_is_computer_boxer, uint16_t(1));
            R.block(3);  // POP CX; the answer's test and jump
            if (cpu_regs.AX != 0) {
                R.block(5);
                R.call_far(P::Rid::career_show_roster_boxer, uint16_t(1));
                R.block(2);  // POP CX, JMP past the other arm
            } else {
                R.block(7);
                R.call_far(P::Rid::career_show_career_boxer, uint16_t(1), uint16_t(0));
                R.block(1);  // ADD SP
            }
        }
        // The mode's test, the 1 or the 0 and its push (5), the 0 pushed (2),
        // PUSH CS, CALL.
        R.block(9);
        R.call_far(P::Rid::career_boxer_detail_screen, uint16_t(0), uint16_t(R.arg(0) == 0 ? 1 : 0));
        R.set_local(-2, cpu_regs.AX);
        R.block(6);  // ADD SP; the result kept; its test and the mode's, with their jumps
        if (R.local(-2) != 0 && R.arg(0) != 0) {
            R.block(6);  // the 0 and the 1 pushed (MOV, PUSH each), PUSH CS, CALL
            R.call_far(P::Rid::career_boxer_detail_screen, uint16_t(1), uint16_t(0));
            R.block(2);  // ADD SP; the result kept
            R.set_local(-2, cpu_regs.AX);
        }
        R.block(1);
        R.call_far(P::Rid::surf_free_back_buffer);
        R.block(4);  // the roster's two words pushed, PUSH CS, CALL
        // A roster that gave no block is not handed to the memory manager,
        // whose stop on a block it does not hold would end the run: the
        // screen goes on as after the free, charged the same.
        const Far roster = pushed_ds_far(R, P::ds::roster_buffer);
        if (!is_null(roster)) R.call_far(P::Rid::mem_free, roster);
        R.block(1);  // ADD SP
        R.block(1);
        R.call_far(P::Rid::fight_pause_off);
        R.block(1);
        R.call_far(P::Rid::ui_end_screen);
        R.block(3);  // the box's two words pushed, CALL
        R.call_far(P::Rid::res_release, pushed_ds_far(R, P::ds::preview_buffer_right));
        R.block(4);  // ADD SP; the same for the left box
        R.call_far(P::Rid::res_release, pushed_ds_far(R, P::ds::preview_buffer_left));
        R.block(1);  // ADD SP
    }
    R.block(7);
    R.call_far(P::Rid::career_save_data_file, uint16_t(0), uint16_t(1));
    R.block(5);  // ADD SP; the result loaded; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = R.local(-2);
    R.leave_ret_far();
}
