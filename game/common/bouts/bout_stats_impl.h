// The statistics panel (see bout_stats.h). Included only by bout_stats.cpp.
#pragma once

#include "game/kit/routine.h"
#include "game/common/bouts/bout_stats.h"

namespace bout_stats_detail {

// The frame: a 30-byte text for the caption and then each row's number, a
// 6-byte one for the caption's two numbers, and nine words: the pause word
// and the view size found, the round (then the loop counter), the line's y,
// the percentage shown, and the fight's thrown and landed punches of both
// boxers, kept from their rows for the fight's percentages. Where each word
// sits is ours.
constexpr uint16_t TEXT_BYTES = 30, NUMBER_BYTES = 6, WORDS = 9;
constexpr uint16_t FRAME = TEXT_BYTES + NUMBER_BYTES + 2 * WORDS;
constexpr int TEXT = -30, NUMBER = -36, PAUSED = -38, KEPT_SIZE = -40, COUNT = -42, LINE_Y = -44, PERCENT = -46,
              THROWN_P = -48, THROWN_O = -50, LANDED_P = -52, LANDED_O = -54;
constexpr uint16_t LEFT_X = 18, RIGHT_X = 194;
constexpr uint16_t PROFILE_SIZE = 0x88;
constexpr uint16_t HEADING_Y[2] = {40, 100};  // fixed rows, not moved by the inset
constexpr uint16_t ROWS = 7;

// BoxerFightStats fields.
constexpr uint16_t THROWN_ROUND = 0x00, LANDED_ROUND = 0x02, THROWN_FIGHT = 0x06, LANDED_FIGHT = 0x08,
                   KNOCKDOWNS = 0x0A;

template <class P>
uint16_t inset_y(Here<P>& R) {
    R.block(1);
    return R.ds_word(P::ds::bout_view_inset_y);
}

// y pushed, x by MOV AX,n / PUSH AX, the text by its MOV / PUSH, the CALL;
// ADD SP,6 after.
template <class P>
void print(Here<P>& R, uint16_t text, uint16_t x, uint16_t y) {
    R.block(6);
    R.call_far(P::Rid::game_print_outlined, text, x, y);
    R.block(1);
}

// The first colour word of the current text state, through its far pointer:
// MOV AX,[colour]; LES BX,[the pointer] (the offset word, then the segment);
// MOV ES:[BX],AX.
template <class P>
void set_glyph_colour(Here<P>& R, uint16_t colour_word) {
    R.block(3);
    cpu_regs.AX = R.ds_word(colour_word);
    const Far state = R.ds_far(P::ds::text_state_off);
    cpu_regs.BX = state.off, cpu_regs.ES = state.seg;
    R.set_word_at(state.seg, state.off, cpu_regs.AX);
}

// Whole percent landed of thrown this round, 0 when nothing was thrown: the
// product kept to a word, divided in 16 bits.
template <class P>
uint16_t round_rate(Here<P>& R, uint16_t stats) {
    R.block(3);
    const uint16_t thrown = R.ds_word(uint16_t(stats + THROWN_ROUND));
    if (thrown == 0) return 0;  // the landed count is read only past this test
    R.block(5);
    cpu_regs.AX = uint16_t(R.ds_word(uint16_t(stats + LANDED_ROUND)) * 100u);
    cpu_regs.DX = int16_t(cpu_regs.AX) < 0 ? 0xFFFF : 0;  // CWD
    R.idiv16(thrown);
    return cpu_regs.AX;
}

// The same for the fight, in 32 bits, from the words kept from its rows.
template <class P>
uint16_t fight_rate(Here<P>& R, int thrown_at, int landed_at) {
    R.block(3);
    const uint16_t thrown = R.local(thrown_at);
    if (thrown == 0) return 0;
    // 100's two MOV / PUSH pairs, the count widened (MOV / CWD) and pushed,
    // CALL; the product kept in BX:CX while the thrown count is widened and
    // pushed, then pushed itself, CALL. The callees take their words off.
    R.block(9);
    R.call_far_callee_pops(P::Rid::rtl_lmul, int32_t(int16_t(R.local(landed_at))), int32_t(100));
    R.block(9);
    const uint32_t product = dx_ax();
    R.call_far_callee_pops(P::Rid::rtl_ldiv, product, int32_t(int16_t(R.local(thrown_at))));
    return cpu_regs.AX;
}

// The text of the frame counter's entry of a table of text words: the
// counter read from the frame, scaled, and the table word read through it.
template <class P>
uint16_t counter_text(Here<P>& R, uint16_t table) {
    const uint16_t k = R.local(COUNT);
    return R.ds_word(uint16_t(table + 2 * k));
}

// One number of a row, in decimal in the text buffer, at (x, the line's y).
template <class P>
void number(Here<P>& R, uint16_t text, uint16_t value, uint16_t x) {
    R.block(7);
    R.call_far(P::Rid::rtl_itoa, value, text, uint16_t(10));
    R.block(1);  // ADD SP,6
    print(R, text, x, R.local(LINE_Y));
}

template <class P>
void next_line(Here<P>& R, uint16_t by) {
    R.block(2);
    R.set_local(LINE_Y, uint16_t(R.local(LINE_Y) + by));
}

}  // namespace bout_stats_detail

// (wait): the round, both names, the headings, the row labels and the
// numbers of both boxers over the view at size level 0. With wait set it
// waits for the fire button to be released and pressed again, then puts the
// view back; the fight's pause word and the mouse pointer are left as found.
template <class P>
void bout_statistics_panel() {
    using namespace bout_stats_detail;
    Here<P> R{P::Rid::bout_statistics_panel};
    R.enter(FRAME);
    const uint16_t title = R.local_addr(TEXT), digits = R.local_addr(NUMBER);
    R.block(4);  // PUSH BP / MOV BP,SP / SUB SP,n / CALL
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(3);
    R.set_local(PAUSED, R.ds_word(P::ds::fight_clock_released));
    R.call_far(P::Rid::fight_pause_off);
    R.block(4);
    R.set_local(KEPT_SIZE, R.ds_word(P::ds::bout_view_size));
    if (R.local(KEPT_SIZE) != 0) {
        R.block(4);
        R.call_far(P::Rid::bout_frame_view_a, uint16_t(0));
        R.block(3);
        R.call_far(P::Rid::bout_draw_view_border);
        R.block(1);
        R.call_far(P::Rid::surf_set_redraw_flags);
        R.block(1);
        R.call_far(P::Rid::draw3d_screen_frame);
    }

    // The round kept (1 for 0), then each call: the ADD SP of the one
    // before, its words pushed (the buffers by LEA AX / PUSH AX, a constant by
    // MOV AX,n / PUSH AX, a word of memory by PUSH [mem]) and the CALL.
    R.block(11);
    R.set_local(COUNT, R.ds_word(P::ds::round_counter));
    if (R.local(COUNT) == 0) R.set_local(COUNT, 1);
    // Each number is written out before the text it follows is copied or
    // appended.
    R.call_far(P::Rid::rtl_itoa, R.local(COUNT), digits, uint16_t(10));
    R.block(6);
    R.call_far(P::Rid::rtl_strcpy, title, P::ds::bout_stats_title_a);
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, title, digits);
    R.block(7);
    R.call_far(P::Rid::rtl_itoa, R.ds_word(P::ds::rounds_per_bout), digits, uint16_t(10));
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, title, P::ds::bout_stats_title_b);
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, title, digits);
    R.block(7);  // with the inset's MOV: ADD AX,10 / PUSH AX
    R.call_far(P::Rid::game_print_centered, title, uint16_t(inset_y(R) + 10), R.ds_word(P::ds::ui_text_colour));

    R.block(5);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bout_colour_player), uint16_t(0));
    R.block(2);  // ADD SP,4; with the inset's MOV: ADD AX,20 / PUSH AX
    print(R, P::ds::side_profile, LEFT_X, uint16_t(inset_y(R) + 20));
    R.block(4);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bout_colour_opponent), uint16_t(0));
    R.block(2);
    print(R, uint16_t(P::ds::side_profile + PROFILE_SIZE), RIGHT_X, uint16_t(inset_y(R) + 20));

    // The headings and the labels: two loops over the frame's counter,
    // each set to 0 with a JMP to its test at the foot (CMP / JL), each pass
    // ending with its INC. The JL taken is the poll into a pass, the first
    // included; the last test falls through.
    set_glyph_colour(R, P::ds::bout_colour_heading);
    R.block(2);
    for (R.set_local(COUNT, 0);; R.set_local(COUNT, uint16_t(R.local(COUNT) + 1))) {
        R.block(2);
        if (!(int16_t(R.local(COUNT)) < 2)) break;
        R.poll();
        R.block(5);  // the row through the scaled counter stored, the text's index
        const uint16_t h = R.local(COUNT);
        R.set_local(LINE_Y, HEADING_Y[h]);
        print(R, counter_text<P>(R, P::ds::bout_stats_heading_texts), LEFT_X, R.local(LINE_Y));
        R.block(2);  // the counter into BX again and scaled: the call kept no register
        print(R, counter_text<P>(R, P::ds::bout_stats_heading_texts), RIGHT_X, R.local(LINE_Y));
        R.block(1);
    }
    set_glyph_colour(R, P::ds::ui_text_colour);
    R.block(2);
    for (R.set_local(COUNT, 0);; R.set_local(COUNT, uint16_t(R.local(COUNT) + 1))) {
        R.block(2);
        if (!(int16_t(R.local(COUNT)) < int16_t(ROWS))) break;
        R.poll();
        R.block(8);  // the row's y (IMUL, the inset, the gap's test) stored, the text's index
        const uint16_t i = R.local(COUNT);
        R.set_local(LINE_Y, uint16_t(inset_y(R) + 40 + 10 * i + (i > 3 ? 20 : 0)));
        print(R, counter_text<P>(R, P::ds::bout_stats_row_texts), LEFT_X, R.local(LINE_Y));
        R.block(2);  // the counter into BX again and scaled
        print(R, counter_text<P>(R, P::ds::bout_stats_row_texts), RIGHT_X, R.local(LINE_Y));
        R.block(1);
    }

    // The numbers, row after row, the player's column first.
    const uint16_t own = P::ds::player_stats, other = P::ds::opponent_stats;
    R.block(2);
    R.set_local(LINE_Y, uint16_t(inset_y(R) + 40));
    R.block(2);
    number(R, title, R.ds_word(uint16_t(own + THROWN_ROUND)), 95);
    R.block(2);
    number(R, title, R.ds_word(uint16_t(other + THROWN_ROUND)), 271);
    next_line(R, 10);
    number(R, title, R.ds_word(uint16_t(own + LANDED_ROUND)), 92);
    R.block(2);
    number(R, title, R.ds_word(uint16_t(other + LANDED_ROUND)), 268);
    next_line(R, 10);
    R.set_local(PERCENT, round_rate(R, own));
    number(R, title, R.local(PERCENT), 100);
    R.set_local(PERCENT, round_rate(R, other));
    number(R, title, R.local(PERCENT), 276);
    next_line(R, 10);
    R.block(2);
    number(R, title, R.ds_word(uint16_t(other + KNOCKDOWNS)), 74);  // the knockdowns each boxer scored
    R.block(2);
    number(R, title, R.ds_word(uint16_t(own + KNOCKDOWNS)), 250);
    next_line(R, 30);
    // The fight's figures are kept in the frame for the rates below.
    auto kept_number = [&](int local, uint16_t stats, uint16_t field, uint16_t x) {
        R.block(2);
        R.set_local(local, R.ds_word(uint16_t(stats + field)));
        number(R, title, R.local(local), x);
    };
    kept_number(THROWN_P, own, THROWN_FIGHT, 82);
    kept_number(THROWN_O, other, THROWN_FIGHT, 258);
    next_line(R, 10);
    kept_number(LANDED_P, own, LANDED_FIGHT, 79);
    kept_number(LANDED_O, other, LANDED_FIGHT, 255);
    next_line(R, 10);
    R.set_local(PERCENT, fight_rate(R, THROWN_P, LANDED_P));
    number(R, title, R.local(PERCENT), 100);
    R.set_local(PERCENT, fight_rate(R, THROWN_O, LANDED_O));
    number(R, title, R.local(PERCENT), 276);

    R.block(2);
    const bool wait = R.arg(0) != 0;
    if (wait) {
        IdleProbe released;  // the passes that find the button as it was
        for (;;) {  // the button still down from the choice
            R.block(1);
            R.call_far(P::Rid::ui_fire_pressed);
            R.block(2);
            if (cpu_regs.AX == 0) break;
            R.poll_probe(released);
        }
        R.end_probe(released);
        IdleProbe pressed;
        for (;;) {
            R.block(1);
            R.call_far(P::Rid::ui_fire_pressed);
            R.block(2);
            if (cpu_regs.AX != 0) break;
            R.poll_probe(pressed);
        }
        R.end_probe(pressed);
    }
    R.block(2);
    if (R.local(KEPT_SIZE) != 0 && R.arg(0) != 0) {  // the wait word tested again in the frame
        R.block(3);
        R.call_far(P::Rid::bout_frame_view_a, R.local(KEPT_SIZE));
        R.block(3);
        R.call_far(P::Rid::bout_draw_view_border);
    }
    R.block(2);
    if (R.local(PAUSED) != 0) {
        R.block(1);
        R.call_far(P::Rid::fight_pause_on);
    }
    R.block(1);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.block(1);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}
