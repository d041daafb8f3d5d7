// The fight's statistics panel of the game's main module. Values are Q14
// (4000h full); the panel keeps the value drawn last of each element in the
// data segment and the gauge's marker positions beside them. Included only
// by the file of each program that instantiates them.
#pragma once

#include <initializer_list>

#include "game/common/main/game_panel.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace game_panel_detail {

constexpr int16_t FULL = 0x4000;
constexpr int16_t BAR_FIELD = 81, BAR_HEIGHT = 3;  // a full value is 81 pixels
constexpr int16_t SHORT_BAR = 10, MEDIUM_BAR = 25;
constexpr int16_t ROUND_X = 156, ROUND_Y = 187;
constexpr int16_t NUMBERS_X = 136, NUMBERS_Y = 174;

constexpr int16_t GAUGE_DIVISOR = 18;
constexpr int16_t LEFT_HOME = 146, RIGHT_HOME = 142;
constexpr int16_t OPEN_STEP = 8, CLOSE_STEP = 3;
constexpr int16_t LEFT_LIMIT = 136, RIGHT_LIMIT = 160;
constexpr int16_t RAIL_Y = 164, RAIL_HEIGHT = 4, MARKER_Y = 160;
constexpr int16_t RAIL_LEFT_X = 4, RAIL_RIGHT_END = 300, MARKER_WIDTH = 16;
constexpr int16_t MIDDLE_BAR_FROM = 118, MIDDLE_BAR_SHIFT = 24;

}  // namespace game_panel_detail

// (x, y, value as 32 bits, colour): a bar of value * 81 / 4000h pixels and the
// rest of the 81-pixel field in colour 0; short bars take warning colours.
template <class P>
void game_draw_bar() {
    using namespace game_panel_detail;
    Here<P> R{P::Rid::game_draw_bar};
    R.enter(0);
    // PUSH BP, MOV BP,SP; the value's two words and the field's two (each
    // moved and pushed); CALL.
    // x and y stay in the frame: no register the routine may use outlives
    // the library calls, so each fill's pushes read them there, y first.
    R.block(9);
    R.call_far_callee_pops(P::Rid::rtl_lmul, R.arg_dword(2), uint32_t(BAR_FIELD));
    R.block(7);  // the product's two words pushed, 4000h's two moved and pushed, CALL
    R.call_far_callee_pops(P::Rid::rtl_ldiv, dx_ax(), uint32_t(FULL));
    R.block(3);
    int16_t w = int16_t(cpu_regs.AX);
    uint16_t colour = R.arg(4);
    if (R.ds_word(P::ds::alt_colour_mode) != 0) {
        R.block(2);
        colour = R.ds_word(P::ds::bar_colour_alt);
    }
    R.block(2);  // the compare with 10 and its jump
    if (w < SHORT_BAR) {
        R.block(2);
        colour = R.ds_word(P::ds::bar_colour_short);
    } else {
        R.block(2);  // the compare with 25 and its jump
        if (w < MEDIUM_BAR) {
            R.block(1);
            colour = R.ds_word(P::ds::options_value_background);
        }
    }
    // Each fill pushes y and then x from the arguments.
    auto fill = [&](int16_t dx, int16_t length, uint16_t c) {
        const uint16_t y = R.arg(1);
        const uint16_t x = R.arg(0);
        R.call_far(P::Rid::gfx_fill_rect, int16_t(x + dx), y, length, BAR_HEIGHT, c);
    };
    R.block(7);  // the colour, the height (moved), the length, y and x pushed; CALL
    fill(0, w, colour);
    // ADD SP; 0 and the height moved and pushed, 81 less the length worked
    // out and pushed, y pushed, x plus the length worked out and pushed; CALL.
    R.block(13);
    fill(w, int16_t(BAR_FIELD - w), 0);
    R.block(3);  // ADD SP, POP BP, RETF
    R.leave_ret_far();
}

// (reset): the round number, the six bars, the gauge and the panel's numbers;
// with reset the cache is cleared first, so every non-zero value is drawn.
template <class P>
void game_draw_stats_panel() {
    using namespace game_panel_detail;
    Here<P> R{P::Rid::game_draw_stats_panel};
    R.enter(4);  // the round number's text
    R.block(4);  // PUSH BP, MOV BP,SP, SUB SP,4; CALL
    R.call_far(P::Rid::surf_select_screen);
    R.block(3);
    if (R.arg(0) != 0) {
        R.block(8);
        // Seven stores in a row.
        for (uint16_t cache : {P::ds::panel_player_health, P::ds::panel_opponent_health, P::ds::panel_player_stamina,
                               P::ds::panel_round, P::ds::panel_opponent_stamina, P::ds::panel_player_endurance,
                               P::ds::panel_opponent_endurance})
            R.set_ds_word(cache, 0);
    }

    // The round word is read for the compare, again where it is pushed
    // (after the radix through AX) and again for the cache's copy.
    R.block(3);
    const uint16_t shown = R.ds_word(P::ds::round_counter);
    if (shown != R.ds_word(P::ds::panel_round)) {
        R.block(6);  // the radix moved and pushed, the text's LEA and PUSH, the round pushed; CALL
        uint16_t text = R.local_addr(-4);
        const uint16_t round = R.ds_word(P::ds::round_counter);
        R.call_far(P::Rid::rtl_itoa, round, text, uint16_t(10));
        R.block(4);  // ADD SP; the pointer's two words pushed; CALL
        R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_panel_font));
        R.block(5);  // ADD SP; 0 moved and pushed, the colour pushed; CALL
        R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bar_colour_endurance), uint16_t(0));
        R.block(8);  // ADD SP; the place's two words moved and pushed, the text's LEA and PUSH; CALL
        R.call_far(P::Rid::gfx_draw_text_alt, text, ROUND_X, ROUND_Y);
        R.block(4);
        R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
        R.block(3);  // ADD SP; the round copied
        R.set_ds_word(P::ds::panel_round, R.ds_word(P::ds::round_counter));
    }

    struct Bar {
        uint16_t value, cache;
        int16_t x, y;
        uint16_t colour;
        bool capped;  // also clamped above at 4000h
    };
    const Bar bars[6] = {
        {P::ds::player_health, P::ds::panel_player_health, 12, 185, P::ds::bout_colour_player, true},
        {P::ds::opponent_health, P::ds::panel_opponent_health, 219, 185, P::ds::bout_colour_opponent, true},
        {P::ds::player_stamina, P::ds::panel_player_stamina, 12, 190, P::ds::bout_colour_player, true},
        {P::ds::opponent_stamina, P::ds::panel_opponent_stamina, 219, 190, P::ds::bout_colour_opponent, true},
        {P::ds::player_endurance, P::ds::panel_player_endurance, 12, 195, P::ds::bar_colour_endurance, false},
        {P::ds::opponent_endurance, P::ds::panel_opponent_endurance, 219, 195, P::ds::bar_colour_endurance, false},
    };
    for (const Bar& b : bars) {  // six straight stretches of the game's code, not a loop
        R.block(3);
        int16_t v = int16_t(R.ds_word(b.value));
        if (uint16_t(v) == R.ds_word(b.cache)) continue;  // compared unclamped
        R.block(4);
        if (v < 0) v = 0;
        if (b.capped && v > FULL) v = FULL;
        // The colour pushed; the value sign-extended and its two words
        // pushed; y and x moved and pushed; PUSH CS and the near CALL.
        R.block(11);
        R.call_far(P::Rid::game_draw_bar, b.x, b.y, int32_t(v), R.ds_word(b.colour));
        R.block(2);  // ADD SP, the store
        R.set_ds_word(b.cache, uint16_t(v));
    }

    R.block(3);  // the argument pushed, PUSH CS and the near CALL
    R.call_far(P::Rid::game_draw_distance_gauge, R.arg(0));
    R.block(8);  // ADD SP; three constants moved and pushed; CALL
    R.call_far(P::Rid::bout_draw_panel_numbers, NUMBERS_X, NUMBERS_Y, uint16_t(0));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// (reset): the two markers follow the boxers' distance, opening up to 8
// pixels a call and closing up to 3; the middle bar shows while the left
// marker stands right of x = 118. With reset the markers jump to their
// targets and the rails are drawn.
template <class P>
void game_draw_distance_gauge() {
    using namespace game_panel_detail;
    Here<P> R{P::Rid::game_draw_distance_gauge};
    // PUSH BP, MOV BP,SP; the distance loaded, the divisor moved, CWD and
    // IDIV; the two targets (MOV, SUB; ADD); reset's compare and jump.
    // No register keeps reset or an old place: each compare reads its word
    // where it stands, and a limited step loads the old place again.
    R.enter(0);
    R.block(2 + 4 + 3 + 2);
    int16_t d = int16_t(int16_t(R.ds_word(P::ds::boxer_distance)) / GAUGE_DIVISOR);
    int16_t left = int16_t(LEFT_HOME - d), right = int16_t(RIGHT_HOME + d);
    if (R.arg(0) != 0) {
        R.block(2);
        R.set_ds_word(P::ds::gauge_left, uint16_t(left));
        R.set_ds_word(P::ds::gauge_right, uint16_t(right));
    }
    // Each side's difference worked out (MOV, SUB) and compared twice, each
    // compare with its jump; a limited step is the old place moved and
    // stepped (MOV, SUB or ADD).
    R.block(12);
    auto old = [&](uint16_t place) { return int16_t(R.ds_word(place)); };
    const int16_t left_moves = int16_t(left - old(P::ds::gauge_left));
    if (left_moves < -OPEN_STEP) R.block(2), left = int16_t(old(P::ds::gauge_left) - OPEN_STEP);
    else if (left_moves > CLOSE_STEP) R.block(2), left = int16_t(old(P::ds::gauge_left) + CLOSE_STEP);
    const int16_t right_moves = int16_t(right - old(P::ds::gauge_right));
    if (right_moves > OPEN_STEP) R.block(2), right = int16_t(old(P::ds::gauge_right) + OPEN_STEP);
    else if (right_moves < -CLOSE_STEP) R.block(2), right = int16_t(old(P::ds::gauge_right) - CLOSE_STEP);
    R.block(4);  // the two limits' compares and jumps; a MOV for each limit taken
    if (left > LEFT_LIMIT) R.block(1), left = LEFT_LIMIT;
    if (right < RIGHT_LIMIT) R.block(1), right = RIGHT_LIMIT;
    // Left's, right's and reset's compares, each with its jump, as far as
    // the first that differs.
    R.block(2);
    bool unchanged = left == old(P::ds::gauge_left);
    if (unchanged) {
        R.block(2);
        unchanged = right == old(P::ds::gauge_right);
        if (unchanged) R.block(2), unchanged = R.arg(0) == 0;
    }
    if (unchanged) {
        R.block(2);  // POP BP; RETF
        return R.leave_ret_far();
    }

    R.block(1);  // CALL
    R.call_far(P::Rid::surf_select_screen);
    R.block(2);
    const bool reset = R.arg(0) != 0;
    if (reset) {
        // The colour pushed, the height and y moved and pushed, the width
        // worked out and pushed, x moved and pushed; CALL.
        R.block(11);
        R.call_far(P::Rid::gfx_fill_rect, RAIL_LEFT_X, RAIL_Y, int16_t(left - RAIL_LEFT_X), RAIL_HEIGHT,
                   R.ds_word(P::ds::ui_caret_colour));
        R.block(13);  // ADD SP; as above, x worked out too
        R.call_far(P::Rid::gfx_fill_rect, int16_t(right + MARKER_WIDTH), RAIL_Y, int16_t(RAIL_RIGHT_END - right),
                   RAIL_HEIGHT, R.ds_word(P::ds::ui_caret_colour));
        R.block(1);  // ADD SP
    }
    R.block(6);  // y moved and pushed, the marker's place and the bitmap's two words pushed; CALL
    R.call_far(P::Rid::gfx_draw_bitmap_fast_at, pushed_ds_far(R, P::ds::gauge_marker_left), left, MARKER_Y);
    R.block(7);  // ADD SP, then as above
    R.call_far(P::Rid::gfx_draw_bitmap_fast_at, pushed_ds_far(R, P::ds::gauge_marker_right), right, MARKER_Y);
    R.block(6);  // ADD SP; the gap worked out; the compare and its jump
    int16_t gap = int16_t(right - left - MARKER_WIDTH);
    if (left > MIDDLE_BAR_FROM) {
        // The two stores; the colour pushed, the height and y moved and
        // pushed, the gap and x pushed; CALL.
        R.block(14);
        R.set_ds_word(P::ds::gauge_bar_width, uint16_t(gap));
        R.set_ds_word(P::ds::gauge_bar_x, uint16_t(left + MIDDLE_BAR_SHIFT));
        R.call_far(P::Rid::gfx_fill_rect, int16_t(left + MIDDLE_BAR_SHIFT), RAIL_Y, gap, RAIL_HEIGHT,
                   R.ds_word(P::ds::opponent_highlight_colour));
    } else {
        R.block(9);  // 0, the height and y moved and pushed, the width and x pushed; CALL
        const uint16_t width = R.ds_word(P::ds::gauge_bar_width);  // pushed before x
        const uint16_t x = R.ds_word(P::ds::gauge_bar_x);
        R.call_far(P::Rid::gfx_fill_rect, x, RAIL_Y, width, RAIL_HEIGHT, uint16_t(0));
    }
    R.block(5);  // ADD SP; the two stores; POP BP; RETF
    R.set_ds_word(P::ds::gauge_left, uint16_t(left));
    R.set_ds_word(P::ds::gauge_right, uint16_t(right));
    R.leave_ret_far();
}
