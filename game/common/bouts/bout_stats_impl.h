// The statistics panel (see bout_stats.h). Included only by bout_stats.cpp.
#pragma once

#include "game/kit/routine.h"
#include "game/common/bouts/bout_stats.h"

namespace bout_stats_detail {

// The frame: a 30-byte text for the caption and then each row's number, a
// 6-byte one for the caption's two numbers.
constexpr uint16_t TEXT_BYTES = 30, NUMBER_BYTES = 6;
constexpr int TEXT = -30, NUMBER = -36;
constexpr uint16_t LEFT_X = 18, RIGHT_X = 194;
constexpr uint16_t PROFILE_SIZE = 0x88;
constexpr uint16_t HEADING_Y[2] = {40, 100};  // fixed rows, not moved by the inset
constexpr uint16_t ROWS = 7;

// BoxerFightStats fields.
constexpr uint16_t THROWN_ROUND = 0x00, LANDED_ROUND = 0x02, THROWN_FIGHT = 0x06, LANDED_FIGHT = 0x08,
                   KNOCKDOWNS = 0x0A;

// A number of the table: a field of one boxer's stats (`own` false: the
// other boxer's), or a hit rate.
enum class Value { Field, RoundRate, FightRate };
struct Number {
    uint16_t y;  // below the inset
    Value kind;
    uint16_t field;
    bool own;
    uint16_t x[2];  // player's column, opponent's column
};
constexpr Number NUMBERS[ROWS] = {
    {40, Value::Field, THROWN_ROUND, true, {95, 271}},  {50, Value::Field, LANDED_ROUND, true, {92, 268}},
    {60, Value::RoundRate, 0, true, {100, 276}},        {70, Value::Field, KNOCKDOWNS, false, {74, 250}},
    {100, Value::Field, THROWN_FIGHT, true, {82, 258}}, {110, Value::Field, LANDED_FIGHT, true, {79, 255}},
    {120, Value::FightRate, 0, true, {100, 276}},
};

template <class P>
uint16_t inset_y(Here<P>& R) {
    R.block(1);
    return R.ds_word(P::ds::bout_view_inset_y);
}

template <class P>
void print(Here<P>& R, uint16_t text, uint16_t x, uint16_t y) {
    R.block(3);
    R.call_far(P::Rid::game_print_outlined, text, x, y);
}

// The first colour word of the current text state.
template <class P>
void set_glyph_colour(Here<P>& R, uint16_t colour_word) {
    R.block(3);
    R.set_word_at(R.ds_word(P::ds::text_state_seg), 0, R.ds_word(colour_word));
}

// Whole percent landed of thrown, 0 when nothing was thrown: the round's in
// 16 bits (the product kept to a word), the fight's in 32 bits.
template <class P>
uint16_t hit_rate(Here<P>& R, uint16_t stats, Value kind) {
    const bool fight = kind == Value::FightRate;
    R.block(3);
    const uint16_t thrown = R.ds_word(uint16_t(stats + (fight ? THROWN_FIGHT : THROWN_ROUND)));
    const uint16_t landed = R.ds_word(uint16_t(stats + (fight ? LANDED_FIGHT : LANDED_ROUND)));
    if (thrown == 0) return 0;
    if (!fight) {
        R.block(5);
        cpu_regs.AX = uint16_t(landed * 100u);
        cpu_regs.DX = int16_t(cpu_regs.AX) < 0 ? 0xFFFF : 0;  // CWD
        R.idiv16(thrown);
        return cpu_regs.AX;
    }
    R.block(4);
    R.call_far_callee_pops(P::Rid::rtl_lmul, int32_t(int16_t(landed)), int32_t(100));
    R.block(3);
    R.call_far_callee_pops(P::Rid::rtl_ldiv, dx_ax(), int32_t(int16_t(thrown)));
    return cpu_regs.AX;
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
    R.enter(TEXT_BYTES + NUMBER_BYTES);
    const uint16_t title = R.local_addr(TEXT), number = R.local_addr(NUMBER);
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(2);
    const uint16_t paused = R.ds_word(P::ds::fight_clock_released);
    R.call_far(P::Rid::fight_pause_off);
    R.block(3);
    const uint16_t kept_size = R.ds_word(P::ds::bout_view_size);
    if (kept_size != 0) {
        R.call_far(P::Rid::bout_frame_view_a, uint16_t(0));
        R.call_far(P::Rid::bout_draw_view_border);
        R.call_far(P::Rid::surf_set_redraw_flags);
        R.call_far(P::Rid::draw3d_screen_frame);
    }

    R.block(3);
    uint16_t round = R.ds_word(P::ds::round_counter);
    if (round == 0) round = 1;
    R.call_far(P::Rid::rtl_strcpy, title, P::ds::bout_stats_title_a);
    R.call_far(P::Rid::rtl_itoa, round, number, uint16_t(10));
    R.call_far(P::Rid::rtl_strcat, title, number);
    R.call_far(P::Rid::rtl_strcat, title, P::ds::bout_stats_title_b);
    R.block(1);
    R.call_far(P::Rid::rtl_itoa, R.ds_word(P::ds::rounds_per_bout), number, uint16_t(10));
    R.call_far(P::Rid::rtl_strcat, title, number);
    R.block(3);
    R.call_far(P::Rid::game_print_centered, title, uint16_t(inset_y(R) + 10), R.ds_word(P::ds::ui_text_colour));

    R.block(2);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bout_colour_player), uint16_t(0));
    print(R, P::ds::side_profile, LEFT_X, uint16_t(inset_y(R) + 20));
    R.block(2);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bout_colour_opponent), uint16_t(0));
    print(R, uint16_t(P::ds::side_profile + PROFILE_SIZE), RIGHT_X, uint16_t(inset_y(R) + 20));

    set_glyph_colour(R, P::ds::bout_colour_heading);
    for (uint16_t h = 0; h < 2; h++) {
        const uint16_t text = R.ds_word(uint16_t(P::ds::bout_stats_heading_texts + 2 * h));
        print(R, text, LEFT_X, HEADING_Y[h]);
        print(R, text, RIGHT_X, HEADING_Y[h]);
        R.poll();
    }
    set_glyph_colour(R, P::ds::ui_text_colour);
    for (uint16_t i = 0; i < ROWS; i++) {
        const uint16_t text = R.ds_word(uint16_t(P::ds::bout_stats_row_texts + 2 * i));
        const uint16_t y = uint16_t(inset_y(R) + 40 + 10 * i + (i > 3 ? 20 : 0));
        print(R, text, LEFT_X, y);
        print(R, text, RIGHT_X, y);
        R.poll();
    }

    const uint16_t stats[2] = {P::ds::player_stats, P::ds::opponent_stats};
    for (const Number& n : NUMBERS) {
        for (int side = 0; side < 2; side++) {
            uint16_t v;
            if (n.kind == Value::Field) {
                R.block(2);
                v = R.ds_word(uint16_t(stats[n.own ? side : 1 - side] + n.field));
            } else {
                v = hit_rate(R, stats[side], n.kind);
            }
            R.call_far(P::Rid::rtl_itoa, v, title, uint16_t(10));
            print(R, title, n.x[side], uint16_t(inset_y(R) + n.y));
        }
        R.poll();
    }

    R.block(2);
    const bool wait = R.arg(0) != 0;
    if (wait) {
        for (;;) {  // the button still down from the choice
            R.call_far(P::Rid::ui_fire_pressed);
            R.block(2);
            if (cpu_regs.AX == 0) break;
            R.poll();
        }
        for (;;) {
            R.call_far(P::Rid::ui_fire_pressed);
            R.block(2);
            if (cpu_regs.AX != 0) break;
            R.poll();
        }
    }
    R.block(2);
    if (kept_size != 0 && wait) {
        R.call_far(P::Rid::bout_frame_view_a, kept_size);
        R.call_far(P::Rid::bout_draw_view_border);
    }
    R.block(2);
    if (paused != 0) R.call_far(P::Rid::fight_pause_on);
    R.call_far(P::Rid::surf_set_redraw_flags);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(1);
    R.leave_ret_far();
}
