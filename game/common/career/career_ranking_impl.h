// The opponent ranking screen. Included only by the file of each program
// that instantiates it.
#pragma once

#include <algorithm>

#include "game/common/career/career_ranking.h"
#include "game/common/career/career_view_impl.h"
#include "game/common/geometry/surf_buffer_impl.h"
#include "game/kit/routine.h"
#include "game/common/pushed_far.h"

namespace career_ranking_detail {

constexpr uint16_t BOX_W = 88, BOX_H = 112, BOX_X = 224, BOX_Y = 6, LAYOUT = 5, ROWS = 7, LAST = 50;
constexpr int16_t ROW_Y = 65, ROW_H = 10;
constexpr uint16_t KEY_UP = 0x48, KEY_W = 0x11, KEY_DOWN = 0x50, KEY_X = 0x2D, KEY_ESC = 0x01, KEY_1 = 0x02;
// The frame: nine words (the player's rank, the selection, the top row, the
// last posed, the action, the running flag, the result, whether the
// selection may be challenged, the clicked place) above the short text of
// the player's number.
constexpr uint16_t WORDS = 9 * 2, TEXT_BYTES = 10;
constexpr int RANK = -2, SEL = -4, TOP = -6, POSED = -8, ACTION = -10, RUNNING = -12, RESULT = -14, MAY = -16,
              CLICKED = -18;
constexpr int TEXT = -int(WORDS + TEXT_BYTES);
constexpr uint16_t LOCALS = WORDS + TEXT_BYTES;

enum Action : uint16_t { NONE = 0, DOWN = 1, UP = 2, CHOOSE = 3, LEAVE = 4 };

// Roster record i into the opponent's profile, its 68 words from the
// lowest up as one string move (REP MOVSW, one a repetition), no poll
// inside it: the record's address (MOV AX,136; IMUL; LDS SI of the
// roster's pointer; ADD SI,AX)
// with DS kept round it (PUSH DS; PUSH DS; POP ES before), the profile's
// address into DI, MOV CX,68, the move, POP DS.
template <class P>
void copy_opponent(Here<P>& R, uint16_t i) {
    using career_view_detail::PROFILE;
    R.block(11);
    const Far roster = R.ds_far(P::ds::roster_buffer);
    for (uint16_t b = 0; b < PROFILE; b += 2) {
        R.block(1);
        R.set_ds_word(uint16_t(P::ds::side_profile + PROFILE + b), R.word_at(roster.seg, uint16_t(roster.off + PROFILE * i + b)));
    }
}

template <class P>
void mouse_range(Here<P>& R) {
    R.block(3);  // ADD SP of the call before; the mouse word's test and jump
    if (R.ds_word(P::ds::mouse_in_use) != 0) {
        R.block(9);  // four constants pushed (MOV, PUSH each), CALL
        R.call_far(P::Rid::ui_mouse_set_range, uint16_t(1), uint16_t(55), uint16_t(158), uint16_t(198));
        R.block(1);  // ADD SP
    }
}

template <class P>
bool key(Here<P>& R, uint16_t scan) {
    R.block(4);
    R.call_far(P::Rid::input_key_down, scan);
    R.block(3);  // POP CX; the answer's test and jump
    return cpu_regs.AX != 0;
}

// The opponent's rank byte and index: the rank byte takes n, then, after the
// index, one more when the opponent stands below the player.
template <class P>
void set_opponent_rank(Here<P>& R, int16_t n, int16_t rank) {
    using career_view_detail::PROFILE;
    constexpr uint16_t at = uint16_t(P::ds::side_profile + PROFILE + 29);
    R.set_ds_byte(at, uint8_t(n));
    R.set_ds_word(P::ds::opponent_index, uint16_t(n - 1));
    if (n >= rank) R.set_ds_byte(at, uint8_t(R.ds_byte(at) + 1));
}

}  // namespace career_ranking_detail

// AX: 1 when an opponent was chosen, 0 when the player left or there is no roster.
template <class P>
void career_ranking_screen() {
    using namespace career_ranking_detail;
    using career_view_detail::PROFILE;
    Here<P> R{P::Rid::career_ranking_screen};
    R.enter(LOCALS);
    // The selection state lives in the frame: each test, push and step
    // below reads its word there.
    const auto rank = [&R] { return int16_t(R.local(RANK)); };
    const auto sel = [&R] { return int16_t(R.local(SEL)); };
    const auto top = [&R] { return int16_t(R.local(TOP)); };
    // PUSH BP, MOV BP,SP, SUB SP; the running flag 1, the result 0 and the
    // last posed -1 stored; PUSH CS, CALL.
    R.block(8);
    R.set_local(RUNNING, 1);
    R.set_local(RESULT, 0);
    R.set_local(POSED, 0xFFFF);
    R.call_far(P::Rid::career_load_file_checked);
    R.block(2);
    if (cpu_regs.AX != 0) {
        R.block(4);  // XOR AX,AX; MOV SP,BP; POP BP; RETF
        cpu_regs.AX = 0;
        return R.leave_ret_far();
    }
    career_view_detail::roster_weights(R, 0);

    R.block(7);

    surf_buffer_detail::create_screen_buffer(R, BOX_W, BOX_H);
    // ADD SP; the box's two words stored (2); its bitmap through ES and
    // the two header words stored (4); CALL.
    R.block(8);
    R.set_ds_far(P::ds::preview_buffer_right, dx_ax_far());
    const Far ctx = R.ds_far(P::ds::preview_buffer_right);  // LES BX of the box just stored
    Far bm = R.far_at(ctx.seg, ctx.off);
    R.set_word_at(bm.seg, uint16_t(bm.off + 8), BOX_X);
    R.set_word_at(bm.seg, uint16_t(bm.off + 10), BOX_Y);
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(4);
    R.call_far(P::Rid::front_load_picture, uint16_t(6));
    R.block(4);
    R.call_far(P::Rid::front_load_picture, uint16_t(9));
    R.block(4);
    R.call_far(P::Rid::surf_select_context, pushed_ds_far(R, P::ds::preview_buffer_right));
    R.block(8);
    R.call_far(P::Rid::gfx_draw_bitmap_at, pushed_ds_far(R, P::ds::picture_6a), int16_t(-8), int16_t(-6));
    R.block(2);  // ADD SP, CALL
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(4);
    R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(8);
    R.call_far(P::Rid::gfx_draw_bitmap_at, pushed_ds_far(R, P::ds::picture_6b), int16_t(160), int16_t(137));
    R.block(8);
    R.call_far(P::Rid::gfx_draw_bitmap_at, pushed_ds_far(R, P::ds::picture_6a), int16_t(216), int16_t(0));
    R.block(4);
    R.call_far(P::Rid::gfx_draw_rle_bitmap_clipped, pushed_ds_far(R, P::ds::picture_9a));
    R.block(4);
    R.call_far(P::Rid::gfx_draw_rle_bitmap_clipped, pushed_ds_far(R, P::ds::picture_9b));
    R.block(7);
    R.call_far(P::Rid::career_draw_boxer_panel, uint16_t(1), uint16_t(0));
    R.block(6);
    R.call_far(P::Rid::ui_begin_screen, P::ds::ranking_screen, uint16_t(0));
    mouse_range(R);
    R.block(5);
    R.call_far(P::Rid::career_print_control_name, uint16_t(1));
    R.block(2);  // POP CX, CALL
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(9));
    R.block(4);
    R.call_far(P::Rid::front_release_picture_slot, uint16_t(6));
    R.block(2);  // POP CX, CALL
    R.call_far(P::Rid::surf_create_back_buffer);
    R.block(4);
    R.call_far(P::Rid::draw3d_set_view_layout, LAYOUT);
    R.block(2);  // POP CX, CALL
    R.call_far(P::Rid::fight_pause_on);

    // The rank byte loaded, widened and held in 1 to 51 (6); the selection
    // and the top row from it (8); the words' starts stored (4).
    R.block(18);
    // A rank outside 1 to 51 is read as the nearest: the list and the
    // preview then read only the roster's fifty records.
    {
        const int16_t held =
            std::clamp(int16_t(R.ds_byte(uint16_t(P::ds::side_profile + 29))), int16_t(1), int16_t(LAST + 1));
        R.set_local(RANK, uint16_t(held));
        R.set_local(SEL, uint16_t(held - 1 < 1 ? 2 : held - 1));
        R.set_local(TOP, uint16_t(held - 3 < 1 ? 1 : held - 3));
    }
    while (R.local(RUNNING) != 0) {
        R.block(3);  // the running flag's test and jump, CALL
        R.call_far(P::Rid::ui_mouse_hide);
        R.block(1);
        R.call_far(P::Rid::surf_select_back_buffer);
        R.block(10);
        R.call_far(P::Rid::gfx_set_clip_window, uint16_t(0), uint16_t(216), uint16_t(63), uint16_t(136));
        R.block(4);
        R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
        for (int16_t r = 0; r < int16_t(ROWS); r++) {
            // The row's y (5) and index (3), compared with the last and with
            // the player's place, the jumps (5).
            R.block(10);
            int16_t y = int16_t(ROW_Y + ROW_H * r), i = int16_t(top() + r - 1);
            if (i > LAST) {
            } else if (i == rank() - 1) {
                R.block(5);
                R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bout_colour_player), uint16_t(0));
                // ADD SP; the radix (2), the text's address (2) and the rank
                // pushed; CALL.
                R.block(7);
                R.call_far(P::Rid::rtl_itoa, uint16_t(rank()), R.local_addr(TEXT), uint16_t(10));
                // ADD SP; the 0, the width (2 each), y, the x (2) and the
                // text's address (2) pushed; CALL.
                R.block(11);
                R.call_far(P::Rid::ui_draw_text_in_field, R.local_addr(TEXT), int16_t(2), y, int16_t(20), uint16_t(0));
                R.block(11);  // ADD SP; the same with the name
                R.call_far(P::Rid::ui_draw_text_in_field, P::ds::side_profile, int16_t(28), y, int16_t(117), uint16_t(0));
                R.block(2);  // ADD SP, JMP past the other arm
            } else {
                R.block(4);  // the row's place compared, the index's step; the copy set up
                const int16_t place = rank();
                if (r > place - top()) i--;
                copy_opponent(R, uint16_t(i));
                // The selection's test (3), the flag's word by the index (3)
                // and its store (3); the flag, the top row, the 1 or 0 and
                // the row pushed (4); PUSH CS, CALL.
                R.block(15);
                bool selected = i == sel() - 1;
                uint16_t flag = R.ds_word(uint16_t(P::ds::opponent_flags + 2 * i));
                if (selected) R.set_local(MAY, flag != 0 ? 1 : 0);
                const uint16_t shown_top = uint16_t(top());
                R.call_far(P::Rid::career_draw_opponent_row, uint16_t(r), uint16_t(selected ? 1 : 0), shown_top, flag);
                R.block(1);  // ADD SP
            }
            R.block(3);  // INC, the compare with 7, the jump back
            if (r + 1 < int16_t(ROWS)) R.poll();
        }
        R.block(11);
        R.call_far(P::Rid::mod_draw_frame, uint16_t(0), uint16_t(63), uint16_t(214), uint16_t(135),
                   R.ds_word(P::ds::ui_caption_frame_colour));
        R.block(2);  // ADD SP, CALL
        R.call_far(P::Rid::surf_select_screen);
        R.block(10);
        R.call_far(P::Rid::surf_copy_back_buffer_rects, uint16_t(0), uint16_t(216), uint16_t(63), uint16_t(136));
        R.block(2);  // ADD SP, CALL
        R.call_far(P::Rid::front_clip_full_screen);
        R.block(2);  // the selection's record found for the copy
        copy_opponent(R, uint16_t(sel() - 1));
        // The rank byte and the index stored, the compare and the step (7);
        // the 0 and the 1 pushed (4), PUSH CS, CALL.
        R.block(13);
        set_opponent_rank(R, sel(), rank());
        R.call_far(P::Rid::career_draw_boxer_panel, uint16_t(1), uint16_t(0));
        R.block(2);  // ADD SP, CALL
        R.call_far(P::Rid::ui_mouse_show);

        uint16_t action = NONE;
        for (bool found = false; !found;) {
            R.block(3);  // the last posed compared with the selection, the jump
            const int16_t posed = int16_t(R.local(POSED));
            if (posed != sel()) {
                R.block(1);
                R.call_far(P::Rid::ui_fire_pressed);
                R.block(2);  // the answer's test and jump
                if (cpu_regs.AX == 0) {
                    // The record's offset from the selection (5), its two
                    // words and the 1 pushed (4), PUSH CS, CALL.
                    R.block(11);
                    const auto record = uint16_t(R.ds_word(P::ds::roster_buffer) + PROFILE * (sel() - 1));
                    const uint16_t roster_seg = R.ds_word(uint16_t(P::ds::roster_buffer + 2));
                    R.call_far(P::Rid::career_set_preview_pose, uint16_t(1), Far{record, roster_seg});
                    // ADD SP; the last posed stored (2); the rank byte and the
                    // index (7).
                    R.block(10);
                    R.set_local(POSED, uint16_t(sel()));
                    set_opponent_rank(R, sel(), rank());
                }
            }
            R.block(1);
            R.call_far(P::Rid::draw3d_screen_frame);
            R.block(1);
            R.call_far(P::Rid::ui_event_loop);
            // The mouse's y kept (1); the mouse word's test and jump (2);
            // then each of the three tests in turn: the button's bit
            // (TEST, JZ) and the y's compares and jumps (1, 2, 2 of them),
            // until one holds; an action found stored, the JMP to it.
            int16_t y = int16_t(R.ds_word(P::ds::mouse_y));
            const bool mouse = R.ds_word(P::ds::mouse_in_use) != 0;
            // The charge looks at the button through the peek; each of the
            // three tests reads the bit itself (TEST byte [buttons],1).
            const bool button = (R.peek_byte(cpu_regs.DS, P::ds::mouse_buttons) & 1) != 0;
            uint32_t tests = 3;
            if (mouse) {
                tests += button ? (y < ROW_Y ? 4 : 4 + (y < 136 ? 4 : 6) + (y >= 136 && y <= 149 ? 0 : y < 66 ? 4 : 6)) : 6;
                if (button && (y < ROW_Y || (y >= 136 && y <= 149))) tests += 2;
            }
            R.block(tests);
            const auto pressed = [&R] { return (R.ds_byte(P::ds::mouse_buttons) & 1) != 0; };
            int zone = 0;  // 1: above the list, 2: below it, 3: on a row
            if (mouse) {
                if (pressed() && y < ROW_Y) zone = 1;
                else if (pressed() && y >= 136 && y <= 149) zone = 2;
                else if (pressed() && y >= 66 && y <= 134) zone = 3;
            }
            if (zone == 1) {
                action = UP, found = true;
            } else if (zone == 2) {
                action = DOWN, found = true;
            } else if (zone == 3) {
                R.block(1);
                R.call_far(P::Rid::ui_take_choice);
                // The row from y over 10 plus the top row, kept (6); its
                // compares with the selection and the action's store (4);
                // five words and the format pushed (7); CALL.
                R.block(18);
                R.set_local(CLICKED, uint16_t((y - ROW_Y) / ROW_H + top()));
                const auto m = int16_t(R.local(CLICKED));
                action = m < sel() ? UP : m > sel() ? DOWN : NONE;
                // Pushed last first: R, n, y, f, m.
                const uint16_t pushed_rank = uint16_t(rank()), pushed_sel = uint16_t(sel());
                const uint16_t pushed_top = uint16_t(top()), pushed_m = R.local(CLICKED);
                R.call_far(P::Rid::sys_mono_printf, P::ds::ranking_debug_format, pushed_m, pushed_top, y, pushed_sel,
                           pushed_rank);
                R.block(1);  // ADD SP
                found = true;
            } else if (key(R, KEY_UP) || key(R, KEY_W)) {
                R.block(2);  // the action stored, the JMP to it
                action = UP, found = true;
            } else if (key(R, KEY_DOWN) || key(R, KEY_X)) {
                R.block(2);
                action = DOWN, found = true;
            } else if (key(R, KEY_ESC)) {
                R.block(2);
                action = LEAVE, found = true;
            } else {
                R.block(1);
                R.call_far(P::Rid::ui_take_choice);
                R.block(3);  // the action kept, its test and jump
                action = cpu_regs.AX;
                found = action != NONE;
            }
            // Only a pass without an action jumps back; an action goes on.
            if (!found) R.poll();
        }

        // The action loaded and compared with 1, 2, 3 and 4 in turn (a CMP
        // and a jump each) until one holds.
        R.block(action == DOWN ? 3 : action == UP ? 5 : action == CHOOSE ? 7 : 9);
        R.set_local(ACTION, action);
        action = R.local(ACTION);
        if (action == DOWN) {
            // n's compare with 50, the jump, INC; f + 5 (MOV, ADD) compared
            // with n, the jump; n - 5 into f (MOV, SUB, MOV); the JMP.
            const bool step = sel() < int16_t(LAST);
            if (step) R.set_local(SEL, uint16_t(sel() + 1));
            const auto limit = int16_t(top() + 5);
            const bool move = sel() > limit;
            R.block(2 + (step ? 1 : 0) + 4 + (move ? 3 : 0) + 1);
            if (move) R.set_local(TOP, uint16_t(sel() - 5));
        } else if (action == UP) {
            // n's compare with 1, the jump, DEC; n (MOV) compared with f, the
            // jump; its store into f; the JMP.
            const bool step = sel() > 1;
            if (step) R.set_local(SEL, uint16_t(sel() - 1));
            const int16_t now = sel();
            const bool move = now < top();
            R.block(2 + (step ? 1 : 0) + 3 + (move ? 1 : 0) + 1);
            if (move) R.set_local(TOP, uint16_t(now));
        } else if (action == CHOOSE) {
            R.block(2);  // may_challenge's test and jump
            if (R.local(MAY) == 0 && !key(R, KEY_1)) {
                R.block(1);
                R.call_far(P::Rid::ui_end_screen);
                R.block(5);
                R.call_far(P::Rid::career_notice_dialog, P::ds::challenge_notice);
                R.block(6);
                R.call_far(P::Rid::ui_begin_screen, P::ds::ranking_screen, uint16_t(0));
                mouse_range(R);
            } else {
                R.block(6);  // the result, the rank byte widened and stored, the running flag, JMP
                R.set_local(RESULT, 1);
                R.set_ds_word(P::ds::opponent_number, R.ds_byte(uint16_t(P::ds::side_profile + PROFILE + 29)));
                R.set_local(RUNNING, 0);
            }
        } else if (action == LEAVE) {
            R.block(1);
            R.set_local(RUNNING, 0);
        }
        R.block(1);
        R.poll();
    }
    R.block(3);  // the running flag's test and the jump out; CALL
    R.call_far(P::Rid::ui_end_screen);
    R.block(1);
    R.call_far(P::Rid::fight_pause_off);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(4);
    R.call_far(P::Rid::res_release, pushed_ds_far(R, P::ds::preview_buffer_right));
    R.block(4);
    R.call_far(P::Rid::mem_free, pushed_ds_far(R, P::ds::roster_buffer));
    R.block(5);  // ADD SP; the result loaded; MOV SP,BP; POP BP; RETF
    cpu_regs.AX = R.local(RESULT);
    R.leave_ret_far();
}
