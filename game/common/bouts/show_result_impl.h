// The result text screen (see show_result.h). Included only by the module
// file that instantiates it.
#pragma once

#include "game/kit/routine.h"
#include "game/common/pushed_far.h"
#include "game/common/bouts/show_result.h"
#include "game/common/geometry/surf_buffer_impl.h"

namespace show_result_detail {

constexpr uint16_t FRAME_PICTURE = 17, BACKDROP_PICTURE = 18;
constexpr uint16_t RELEASED_SLOTS[2] = {16, 4};
constexpr uint16_t SONG = 3;
constexpr uint16_t VIEW_W = 160, VIEW_H = 102;  // the replay's view, grabbed at (80, 71)
constexpr uint16_t VIEW_X = 80, VIEW_Y = 71;
constexpr uint16_t MIRROR_X = 160;
constexpr uint16_t VIEW_LAYOUT = 7, REPLAY_PHASE = 9;
constexpr uint32_t REPLAY_SPAN = 15000;         // fight-clock units replayed before the present
constexpr int32_t REPLAY_END = 11000;           // the replay stops with less than this left in the round
constexpr uint16_t RUN_OUT = 50;                // at least this many ticks of replay after it stops
constexpr uint32_t FINAL_WAIT = 1000;           // ticks before a demonstration goes on by itself
constexpr uint16_t NAME_Y = 34, LINE_Y = 46, LAST_Y = 58, UPPER_Y = 40, LOWER_Y = 52;
constexpr uint16_t WINNER = 0, LOSER = 1;       // selectors of show_print_phrase

// MOV AX,n / PUSH AX / CALL, then ADD SP,2.
template <class P>
uint16_t random_upto(Here<P>& R, uint16_t n) {
    R.block(3);
    R.call_far(P::Rid::ui_random_below, n);
    R.block(1);
    return cpu_regs.AX;
}

// A draw's test: CMP AX,k / Jcc.
template <class P>
bool drawn_above(Here<P>& R, uint16_t n, int16_t k) {
    const int16_t r = int16_t(random_upto(R, n));
    R.block(2);
    return r > k;
}
template <class P>
bool drawn_one(Here<P>& R) {
    const uint16_t r = random_upto(R, 1);
    R.block(2);
    return r == 1;
}

// A name line: the winner's (WINNER) or the loser's (LOSER) name at row y.
// Both lines push their two words (MOV AX,n / PUSH AX each), PUSH CS and
// the near CALL (the routine is in this segment), and take them off again
// with ADD SP,4.
template <class P>
void name_line(Here<P>& R, uint16_t who, uint16_t y) {
    R.block(6);
    R.call_far(P::Rid::show_print_phrase, who, y);
    R.block(1);
}

template <class P>
void text_line(Here<P>& R, uint16_t text, uint16_t y) {
    R.block(5);
    R.call_far(P::Rid::game_print_measured, text, y);
    R.block(1);
}

// Entry r of a phrase table of near pointers, at row y.
template <class P>
void phrase_line(Here<P>& R, uint16_t table, uint16_t r, uint16_t y) {
    R.block(3);
    text_line(R, R.ds_word(uint16_t(table + 2 * r)), y);
}

// The result codes in the order the lines' tests compare them.
constexpr uint16_t RESULT_ORDER[7] = {1, 2, 3, 6, 4, 7, 5};

// The lines on how the bout ended: the first case that holds decides, each
// random draw made when its line is reached.
template <class P>
void result_lines(Here<P>& R) {
    R.block(4);
    // Each test compares its word in memory (CMP [w],k and the jump): the
    // winner only where the kind is 2, and both again for the second line.
    const auto kind_2 = [&R] { return R.ds_word(P::ds::fight_kind) == 2; };
    if (kind_2() && R.ds_word(P::ds::bout_winner) == 0) {
        R.block(2);
        text_line(R, R.ds_byte(P::ds::show_side_0_number) == 1 ? P::ds::show_top_won_again : P::ds::show_top_won,
                  LINE_Y);
        return;
    }
    R.block(2);
    if (kind_2() && R.ds_word(P::ds::bout_winner) == 1) {
        text_line(R, drawn_above(R, 100, 50) ? P::ds::show_top_lost_a : P::ds::show_top_lost_b, LINE_Y);
        return;
    }
    // The result's tests, CMP [result],k / JZ each, in the order 1, 2, 3,
    // 6, 4, 7, 5: as many as the way goes (all seven for any other code),
    // each reading the word.
    uint16_t result = 0, tests = 0;
    for (uint16_t code : RESULT_ORDER) {
        tests++;
        result = R.ds_word(P::ds::bout_result);
        if (result == code) break;
    }
    R.block(2 * tests);
    switch (result) {
    case 1:  // counted out
        if (drawn_above(R, 100, 50)) {
            uint16_t r = random_upto(R, 5);
            R.block(1);  // the index kept in its local
            name_line(R, WINNER, NAME_Y);
            phrase_line(R, P::ds::show_count_named_phrases, r, LINE_Y);
            name_line(R, LOSER, LAST_Y);
        } else {
            phrase_line(R, P::ds::show_count_phrases, random_upto(R, 4), LINE_Y);
        }
        break;
    case 2:  // a decision not on all three cards
        if (drawn_above(R, 100, 50)) {
            name_line(R, LOSER, NAME_Y);
            text_line(R, P::ds::show_split_loser, LINE_Y);
        } else {
            name_line(R, WINNER, NAME_Y);
            text_line(R, P::ds::show_split_winner, LINE_Y);
        }
        break;
    case 3:  // three knockdowns in one round
        phrase_line(R, P::ds::show_knockdown_phrases, random_upto(R, 1), LINE_Y);
        break;
    case 6: {  // a decision on all three cards
        uint16_t r = random_upto(R, 3);
        R.block(1);
        name_line(R, WINNER, NAME_Y);
        phrase_line(R, P::ds::show_unanimous_phrases, r, LINE_Y);
        name_line(R, LOSER, LAST_Y);
        break;
    }
    case 4:  // stopped
        name_line(R, LOSER, NAME_Y);
        text_line(R, P::ds::show_stoppage_loser, LINE_Y);
        R.block(3);
        phrase_line(R, P::ds::show_stoppage_phrases, random_upto(R, 2), LAST_Y);
        break;
    case 7:  // stopped from the in-fight menu
        if (drawn_one(R)) {
            name_line(R, WINNER, UPPER_Y);
            text_line(R, P::ds::show_stopped_winner, LOWER_Y);
        } else {
            text_line(R, drawn_one(R) ? P::ds::show_stopped_a : P::ds::show_stopped_b, LINE_Y);
        }
        break;
    case 5:  // a draw
        text_line(R, P::ds::show_draw_a, UPPER_Y);
        text_line(R, P::ds::show_draw_b, LOWER_Y);
        break;
    default: break;
    }
}

// Image n of a picture's table of far pointers: the index scaled by 4 into
// BX (its load and two SHLs); the caller pushes the pointer's two words.
template <class P>
Far image(Here<P>& R, uint16_t table, uint16_t n) {
    R.block(3);
    return pushed_ds_far(R, uint16_t(table + 4 * n));
}

// The backdrop of row DS:08BE: its first image at its own place and
// mirrored beside it, then the other three at their places.
// Each call pushes the image's two words and its constants, CALL, then
// ADD SP.
template <class P>
void backdrop(Here<P>& R) {
    R.block(5);  // the ADD SP of the text state's call, the row scaled by 8
    uint16_t row = uint16_t(P::ds::show_backdrops + 8 * R.ds_word(P::ds::overlay_number));
    Far first = image(R, P::ds::show_backdrop_images, R.ds_word(row));
    R.block(3);
    R.call_far(P::Rid::gfx_draw_bitmap_fast, first);
    R.block(1);
    first = image(R, P::ds::show_backdrop_images, R.ds_word(row));
    R.block(3);
    R.call_far(P::Rid::mod_flip_shape_horizontal, first);
    R.block(1);
    first = image(R, P::ds::show_backdrop_images, R.ds_word(row));
    R.block(7);
    R.call_far(P::Rid::gfx_draw_bitmap_fast_at, first, MIRROR_X, VIEW_Y);
    for (uint16_t i = 1; i < 4; i++) {  // three calls in a row, not a loop
        R.block(3);  // the ADD SP before, the row's load
        Far f = image(R, P::ds::show_backdrop_images, R.ds_word(uint16_t(row + 2 * i)));
        R.block(3);
        R.call_far(P::Rid::gfx_draw_bitmap_fast, f);
    }
}

// The replay runs until less than 11000 units are left in the round (11000
// or less where the program says so), the replay has caught up with the
// recording, fire, or a boxer's health is out.
template <class P>
constexpr bool replay_ends_at_limit() {
    if constexpr (requires { P::show_replay_ends_at_limit; })
        return P::show_replay_ends_at_limit;
    return false;
}

template <class P>
void replay_until_done(Here<P>& R) {
    for (;;) {
        // MOV / MOV / SUB / SBB, JL out on a negative high word, JNZ on past
        // a high word above 0, else CMP AX,11000 and its JB (JBE) out.
        const uint32_t limit = R.ds_dword(P::ds::round_time_limit);
        const uint32_t clock = R.ds_dword(P::ds::fight_clock);
        int32_t left = int32_t(limit - clock);
        R.block(uint32_t(left) >> 16 == 0 ? 8 : left < 0 ? 5 : 6);
        if (left < REPLAY_END || (replay_ends_at_limit<P>() && left == REPLAY_END)) break;
        R.block(3);
        if (R.ds_word(P::ds::clock_hold) != 0) break;
        R.call_far(P::Rid::ui_fire_pressed);
        R.block(3);
        if (cpu_regs.AX != 0) break;
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(4);
        if (int16_t(R.ds_word(P::ds::show_health[0])) <= 0 || int16_t(R.ds_word(P::ds::show_health[1])) <= 0)
            break;
        R.block(1);  // the JMP back
        R.poll();
    }
}

// The wait for fire (or, in a demonstration, the deadline), each pass
// ending with `probe`'s back edge.
template <class P>
void fire_or_deadline_passes(Here<P>& R, IdleProbe& probe) {
    for (;;) {
        R.block(1);
        R.call_far(P::Rid::ui_fire_pressed);
        R.block(2);
        if (cpu_regs.AX != 0) return;
        R.block(2);
        if (R.ds_word(P::ds::session_state) != 0) {
            R.block(1);
            R.call_far(P::Rid::timer_deadline_passed);
            R.block(2);
            if (cpu_regs.AX != 0) return;
        }
        R.block(1);  // the JMP back
        R.poll_probe(probe);
    }
}

}  // namespace show_result_detail

// The last screen of a bout: composed unseen in the back buffer, shown with
// the end of the bout replayed inside the backdrop (effects muted), then held
// until fire (or ten seconds in a demonstration) and cleared away.
template <class P>
void show_phrase_text_screen() {
    using namespace show_result_detail;
    Here<P> R{P::Rid::show_phrase_text_screen};
    R.enter(6);  // the view surface and the last random index
    // A call pushes each word it passes (a constant by MOV AX,n / PUSH AX, a
    // far pointer by two PUSHes), CALLs, and takes them off with ADD SP.
    R.block(4);
    R.call_far(P::Rid::surf_free_back_buffer);
    bool first = true;
    for (uint16_t slot : RELEASED_SLOTS) {
        R.block(first ? 3 : 4);
        first = false;
        R.call_far(P::Rid::front_release_picture_slot, slot);
    }
    R.block(4);
    R.call_far(P::Rid::front_load_picture, FRAME_PICTURE);
    R.block(4);
    R.call_far(P::Rid::front_load_picture, BACKDROP_PICTURE);
    R.block(4);
    R.call_far(P::Rid::game_load_song, SONG);
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    constexpr uint32_t BUFFER_WORDS = requires { P::surf_buffer_plane_mask; } ? 3 : 2;
    R.block(2 * BUFFER_WORDS + 1);
    surf_buffer_detail::create_buffer(R, VIEW_W, VIEW_H);
    R.block(3);  // ADD SP, DX:AX kept
    Far view = dx_ax_far();

    Far picture = image(R, P::ds::show_frame_images, 0);
    R.block(3);
    R.call_far(P::Rid::gfx_draw_rle_bitmap, picture);
    R.block(1);
    uint16_t variant = uint16_t(random_upto(R, 5) + 1);
    R.block(2);  // INC AX, the index kept
    picture = image(R, P::ds::show_frame_images, variant);
    R.block(3);
    R.call_far(P::Rid::gfx_draw_rle_bitmap, picture);
    R.block(4);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::show_result_text_state));
    R.block(6);
    R.call_far(P::Rid::gfx_set_text_colors, uint16_t(0), uint16_t(0));
    R.block(1);
    result_lines(R);
    R.block(4);  // the JMP out of the cases, the pushes and the CALL
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
    backdrop(R);
    R.block(9);  // ADD SP, two constants, the surface's bitmap pointer (LES and two PUSHes)
    R.call_far(P::Rid::gfx_draw_bitmap_variant_a, pushed_far_at(R, view.seg, view.off), VIEW_X, VIEW_Y);

    // The replay, from 15 seconds before the end of the recording.
    R.block(4);
    R.call_far(P::Rid::draw3d_set_view_layout, VIEW_LAYOUT);
    R.block(10);  // ADD SP, three stores (the pointer through AX and DX), the phase pushed
    R.set_ds_word(P::ds::view_surface_present, 1);
    R.set_ds_word(P::ds::draw3d_overlay_picture, 1);
    R.set_ds_far(P::ds::view_buffer, view);
    R.call_far(P::Rid::fight_set_phase, REPLAY_PHASE);
    R.block(2);
    R.call_far(P::Rid::fight_enter_replay);
    R.block(7);  // the clock's two words less 15000 (SUB/SBB), pushed
    R.call_far(P::Rid::fight_run_until, uint32_t(R.ds_dword(P::ds::fight_clock) - REPLAY_SPAN));
    R.block(2);
    R.call_far(P::Rid::fight_pause_on);
    R.block(1);  // a stretch that is only its CALL
    R.call_far(P::Rid::fight_tick);
    R.block(1);
    R.call_far(P::Rid::draw3d_screen_frame);
    R.block(1);
    R.call_far(P::Rid::draw3d_screen_frame);
    R.block(1);
    R.call_far(P::Rid::fight_pause_off);
    R.block(1);
    R.call_far(P::Rid::surf_present_frame);
    R.block(1);
    R.call_far(P::Rid::fight_pause_on);
    R.block(2);
    R.set_ds_word(P::ds::show_effects_muted, 1);
    R.set_ds_word(P::ds::bout_grid_mode, 1);
    replay_until_done(R);

    // Half a second to a second more of replay.
    R.block(2);
    uint16_t ticks = uint16_t(random_upto(R, RUN_OUT) + RUN_OUT);
    R.block(5);  // ADD AX,50, CWD, the two words pushed, CALL
    R.call_far(P::Rid::timer_set_deadline, uint32_t(int32_t(int16_t(ticks))));
    R.block(1);
    for (;;) {
        R.block(1);
        R.call_far(P::Rid::draw3d_screen_frame);
        R.block(1);
        R.call_far(P::Rid::timer_deadline_passed);
        R.block(2);
        if (cpu_regs.AX != 0) break;
        R.block(1);  // the JMP back
        R.poll();
    }
    R.block(2);
    if (R.ds_word(P::ds::sprite_remap_flag) != 0) {
        R.block(10);  // the colour word and four constants pushed
        R.call_far(P::Rid::gfx_fill_rect, VIEW_X, VIEW_Y, uint16_t(159), uint16_t(100),
                   R.ds_word(P::ds::ui_text_colour));
        R.block(2);
        R.call_far(P::Rid::surf_set_redraw_flags);
        R.block(1);
        R.call_far(P::Rid::surf_select_screen);
        R.block(9);
        R.call_far(P::Rid::gfx_set_clip_window, VIEW_X, uint16_t(VIEW_X + VIEW_W), VIEW_Y, uint16_t(87));
        R.block(9);
        R.call_far(P::Rid::gfx_draw_bitmap_at, pushed_far_at(R, view.seg, view.off), VIEW_X, VIEW_Y);
        R.block(10);
        R.call_far(P::Rid::gfx_set_clip_window, uint16_t(0), uint16_t(320), uint16_t(0), uint16_t(200));
        R.block(2);
        R.call_far(P::Rid::draw3d_screen_frame);
    }

    // Live again, the palette loaded, and the wait for fire.
    R.block(3);
    R.set_ds_word(P::ds::bout_grid_mode, 0);
    R.set_ds_word(P::ds::show_effects_muted, 0);
    R.call_far(P::Rid::fight_leave_replay);
    R.block(1);
    R.call_far(P::Rid::input_flush_bios_keys);
    R.block(3);
    R.call_far(P::Rid::ui_show_picture_with_palette, uint16_t(1));
    R.block(6);  // ADD SP, the 32-bit constant's two MOV/PUSH pairs, CALL
    R.call_far(P::Rid::timer_set_deadline, FINAL_WAIT);
    R.block(2);
    IdleProbe probe;  // the passes that find no fire and no deadline
    fire_or_deadline_passes(R, probe);
    R.end_probe(probe);

    R.block(4);  // the store, the surface's two words pushed, CALL
    R.set_ds_word(P::ds::view_surface_present, 0);
    R.call_far(P::Rid::res_release, view);
    R.block(2);
    R.call_far(P::Rid::surf_select_back_buffer);
    R.block(3);
    R.call_far(P::Rid::gfx_clear_clip_window, uint16_t(0));
    R.block(3);
    R.call_far(P::Rid::show_reveal_screen);
    R.block(1);
    R.call_far(P::Rid::surf_free_back_buffer);
    R.block(3);
    R.call_far(P::Rid::front_free_picture_slot, BACKDROP_PICTURE);
    R.block(4);
    R.call_far(P::Rid::front_free_picture_slot, FRAME_PICTURE);
    R.block(4);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
    R.block(4);
    R.call_far(P::Rid::ui_show_picture_with_palette, uint16_t(0));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
