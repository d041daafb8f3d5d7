// The panel strip (see bout_strip.h). Included only by bout_strip.cpp.
#pragma once

#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/common/bouts/bout_strip.h"

namespace bout_strip_detail {

constexpr uint16_t STRIP_Y = 160, STRIP_H = 40, SCREEN_W = 320;
constexpr uint16_t COUNTER_X = 252, COUNTER_Y = 165;
constexpr uint16_t COUNTER_TEXT = 6;  // bytes of the counter's text buffer
constexpr int32_t MINUTE = 60000;  // fight clock units
constexpr uint16_t SECONDS_X = 16, TENTHS_X = 40, FIXED_TEXT_X = 8, CLOCK_PICTURE_X = 5;
constexpr uint16_t NAME_Y = 174, NAME_W = 100, AGE_Y = 189, NUMBER_TEXT = 6;
constexpr uint16_t MINUTE_TEXT = 2, DIGIT_TEXT = 4;  // the clock's two buffers
constexpr uint16_t PROFILE_SIZE = 0x88, PROFILE_NUMBER = 0x1D;
// By boxer: the centre of the name, the least x, the x of the number.
constexpr int16_t NAME_CENTRE[2] = {56, 263}, NAME_MIN_X[2] = {6, 213};
constexpr uint16_t NUMBER_X[2] = {99, 306};
constexpr uint16_t STUDS[4][2] = {{3, 163}, {3, 194}, {313, 163}, {313, 194}};

}  // namespace bout_strip_detail

// (force): the replay speed figure and its suffix at (252, 165), drawn only
// when it changed (or when forced); a figure below 1 is raised to 1 first.
template <class P>
void bout_draw_counter() {
    using namespace bout_strip_detail;
    Here<P> R{P::Rid::bout_draw_counter};
    R.enter(COUNTER_TEXT);
    const uint16_t text = R.local_addr(-int(COUNTER_TEXT));
    R.block(5);  // PUSH BP / MOV BP,SP / SUB SP,6 and the argument's test
    if (R.arg(0) != 0) {
        R.block(1);
        R.set_ds_word(P::ds::bout_counter_shown, 0xFFFF);
    }
    R.block(3);
    const uint16_t shown = R.ds_word(P::ds::bout_counter_shown);  // MOV AX,[shown], then CMP AX,[speed]
    if (shown == R.ds_word(P::ds::bout_replay_speed_percent)) {
        R.block(3);  // MOV SP,BP / POP BP / RETF
        return R.leave_ret_far();
    }
    R.block(3);
    if (int16_t(R.ds_word(P::ds::bout_replay_speed_percent)) < 1) R.set_ds_word(P::ds::bout_replay_speed_percent, 1);
    // Each call: the ADD SP of the one before, its words pushed (a constant
    // by MOV AX,n / PUSH AX, the text by LEA AX / PUSH AX, a word or a far
    // pointer of memory by its PUSHes) and the CALL.
    R.block(3);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_panel_font));
    R.block(4);
    R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, uint16_t(P::ds::bout_panel_pictures + 4 * 2)));
    R.block(7);
    R.call_far(P::Rid::rtl_itoa, R.ds_word(P::ds::bout_replay_speed_percent), text, uint16_t(10));
    R.block(6);
    R.call_far(P::Rid::rtl_strcat, text, P::ds::bout_counter_suffix);
    R.block(2);
    R.call_far(P::Rid::ui_mouse_hide);
    R.block(4);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bar_colour_endurance), uint16_t(0));
    R.block(8);
    R.call_far(P::Rid::gfx_draw_text, text, COUNTER_X, COUNTER_Y);
    R.block(2);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(3);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
    R.block(6);  // ADD SP,4, the shown figure's MOV / MOV, MOV SP,BP / POP BP / RETF
    R.set_ds_word(P::ds::bout_counter_shown, R.ds_word(P::ds::bout_replay_speed_percent));
    R.leave_ret_far();
}

// The strip (y 160 to 199) in the panel colour, its top and left edges,
// and the four corner studs unless the alternative colours are on.
template <class P>
void bout_draw_bottom_panel() {
    using namespace bout_strip_detail;
    Here<P> R{P::Rid::bout_draw_bottom_panel};
    // Each call: the ADD SP of the one before, the colour by PUSH [mem],
    // each constant by MOV AX,n / PUSH AX (0 by XOR AX,AX), and the CALL
    // (the studs' PUSH CS and a near CALL); the colours' CMP [mem],0 / JNZ
    // to the RETF. These fill the 148 bytes to the stud's entry: the fill
    // and the edges return 18h, 33h and 4Dh bytes in, the studs 63h, 72h,
    // 81h and 90h, and the RETF stands 93h in.
    const Ip filled{uint16_t(R.entry + 0x18)}, top{uint16_t(R.entry + 0x33)}, left{uint16_t(R.entry + 0x4D)};
    const Ip out{uint16_t(R.entry + 0x93)};
    R.block(10);
    R.call_far(filled, P::Rid::gfx_fill_rect, uint16_t(0), STRIP_Y, SCREEN_W, STRIP_H, R.ds_word(P::ds::colour_panel));
    R.block(11, filled);
    R.call_far(top, P::Rid::poly_draw_line, uint16_t(0), STRIP_Y, uint16_t(SCREEN_W - 1), STRIP_Y,
               R.ds_word(P::ds::bout_colour_panel_edge));
    R.block(11, top);
    R.call_far(left, P::Rid::poly_draw_line, uint16_t(0), STRIP_Y, uint16_t(0), uint16_t(STRIP_Y + STRIP_H - 1),
               R.ds_word(P::ds::bout_colour_panel_edge));
    R.block(3, left);
    if (R.ds_word(P::ds::alt_colour_mode) == 0) {
        Ip at{R.entry};
        for (uint16_t k = 0; k < 4; k++) {
            R.block(k == 0 ? 6 : 7, at);  // (ADD SP,4,) the two corner words, PUSH CS and the CALL
            const Ip stud{uint16_t(R.entry + 0x63 + 15 * k)};
            R.call_far(stud, P::Rid::bout_draw_corner_pixels, STUDS[k][0], STUDS[k][1]);
            at = stud;
        }
        R.block(1, at);  // ADD SP,4
    }
    R.block(1, out);
    R.ret_far();
}

// (x, y): a two-by-two stud, text colour on its diagonal, edge colour off it.
template <class P>
void bout_draw_corner_pixels() {
    Here<P> R{P::Rid::bout_draw_corner_pixels};
    R.enter(0);
    // Its 86 bytes: PUSH BP / MOV BP,SP; per pixel the colour word pushed
    // from memory, each coordinate pushed (MOV AX / INC AX / PUSH AX where it
    // is one more), the CALL and ADD SP,6; POP BP / RETF: 85 and the pad.
    // The pixels return 12h, 28h, 3Ch and 50h bytes in.
    const Ip first{uint16_t(R.entry + 0x12)}, second{uint16_t(R.entry + 0x28)};
    const Ip third{uint16_t(R.entry + 0x3C)}, fourth{uint16_t(R.entry + 0x50)};
    // Each pixel's words pushed last first: the colour, y, x, the two
    // coordinates read from the frame at each.
    struct Pixel {
        Ip back;
        uint16_t colour, dx, dy, charge;
    };
    const Pixel pixels[4] = {{first, P::ds::ui_text_colour, 0, 0, 6},
                             {second, P::ds::ui_text_colour, 1, 1, 9},
                             {third, P::ds::bout_colour_panel_edge, 1, 0, 7},
                             {fourth, P::ds::bout_colour_panel_edge, 0, 1, 7}};
    Ip at{R.entry};
    for (const Pixel& p : pixels) {  // four stretches written out, not a loop
        R.block(p.charge, at);
        const uint16_t colour = R.ds_word(p.colour);
        const uint16_t y = uint16_t(R.arg(1) + p.dy);
        const uint16_t x = uint16_t(R.arg(0) + p.dx);
        R.call_far(p.back, P::Rid::gfx_put_pixel, x, y, colour);
        at = p.back;
    }
    R.block(3, fourth);
    R.leave_ret_far();
}

namespace bout_strip_detail {

// One clock field: converted (convert) and drawn when it differs from the
// figure last drawn.
// The time left is divided into tenths after the minute digit is drawn
// where the program says so, else before.
template <class P>
constexpr bool clock_divides_after_minutes = [] {
    if constexpr (requires { P::clock_divides_after_minutes; }) return P::clock_divides_after_minutes;
    else return false;
}();

// The time left T (a dword) and the minute m live in the frame below the
// two texts, and below them the seconds and the tenths, which the fields'
// calls would not leave in a register; where they sit is ours.
constexpr int LEFT_LOCAL = -int(MINUTE_TEXT + DIGIT_TEXT) - 4, MINUTE_LOCAL = LEFT_LOCAL - 2;
constexpr int SECONDS_LOCAL = MINUTE_LOCAL - 2, TENTHS_LOCAL = SECONDS_LOCAL - 2;

// The minute's tests on T, the three thresholds in turn, each a signed
// 32-bit compare in memory: CMP [T+2],hi / JL below / JG above (3 when the
// high word is above, 2 below), then CMP [T],lo / JB below where the high
// words are equal; at or above: MOV [m],n / SUB [T],lo / SBB [T+2],hi /
// JMP; below all three MOV [m],0.
template <class P>
void take_minutes(Here<P>& R) {
    for (int16_t n = 3; n >= 1; n--) {
        const uint32_t k = uint32_t(MINUTE * n);
        const uint16_t k_lo = uint16_t(k), k_hi = uint16_t(k >> 16);
        const int16_t hi = int16_t(R.local(LEFT_LOCAL + 2));
        bool above;
        if (hi < int16_t(k_hi)) R.block(2), above = false;
        else if (hi > int16_t(k_hi)) R.block(3), above = true;
        else R.block(5), above = R.local(LEFT_LOCAL) >= k_lo;
        if (above) {
            R.block(4);
            R.set_local(MINUTE_LOCAL, uint16_t(n));
            const uint16_t lo = R.local(LEFT_LOCAL);
            R.set_local(LEFT_LOCAL, uint16_t(lo - k_lo));
            const uint16_t borrow = lo < k_lo ? 1 : 0;
            R.set_local(LEFT_LOCAL + 2, uint16_t(R.local(LEFT_LOCAL + 2) - k_hi - borrow));
            return;
        }
    }
    R.block(1);
    R.set_local(MINUTE_LOCAL, 0);
}

// The field's value is taken at its test and again at its store.
template <class P, class Value, class Convert>
void clock_field(Here<P>& R, uint16_t index, Value value, uint16_t text, uint16_t dx, Convert convert) {
    const uint16_t shown = uint16_t(P::ds::bout_clock_shown + 2 * index);
    R.block(3);
    const int16_t was = int16_t(R.ds_word(shown));
    if (was == value()) return;
    convert();
    R.block(1);
    R.call_far(P::Rid::ui_mouse_hide);
    // The text by LEA / PUSH, x by PUSH [BP+6] (the minute's) or by MOV /
    // ADD / PUSH, y by PUSH [BP+8], the CALL; then ADD SP,6.
    R.block(index == 0 ? 5 : 7);
    const uint16_t y = R.arg(1);
    const uint16_t x = uint16_t(R.arg(0) + dx);
    R.call_far(P::Rid::gfx_draw_text_alt, text, x, y);
    R.block(2);
    R.call_far(P::Rid::ui_mouse_show);
    R.block(2);
    R.set_ds_word(shown, uint16_t(value()));
}

}  // namespace bout_strip_detail

// (x, y, full): the time left in the round as m:ss.t at (x, y). Each field is
// converted and drawn only when it changed; full draws the background (only
// at x 5), the fixed text and then every field.
template <class P>
void bout_draw_panel_numbers() {
    using namespace bout_strip_detail;
    Here<P> R{P::Rid::bout_draw_panel_numbers};
    // Two buffers: the minute's text (digit and zero) and the digits of
    // the seconds and tenths (three and a zero); where each sits is ours.
    // Below them the time left, the minute, the seconds and the tenths.
    R.enter(uint16_t(-TENTHS_LOCAL));
    const uint16_t minute_text = R.local_addr(-int(MINUTE_TEXT));
    const uint16_t text = R.local_addr(-int(MINUTE_TEXT + DIGIT_TEXT));
    // x and y stay in the frame: each test and push reads them there.
    // The frame, then each call: the ADD SP of the one before, its words
    // pushed and the CALL.
    R.block(6);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_panel_font));
    R.block(5);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::bar_colour_endurance), uint16_t(0));
    R.block(3);
    if (R.arg(2) != 0) {
        R.block(1);
        R.call_far(P::Rid::ui_mouse_hide);
        R.block(2);
        if (R.arg(0) == CLOCK_PICTURE_X) {
            R.block(3);
            R.call_far(P::Rid::gfx_draw_rle_bitmap, pushed_ds_far(R, uint16_t(P::ds::bout_panel_pictures + 4 * 1)));
            R.block(1);
        }
        R.block(7);  // y by PUSH [BP+8], x + 8 by MOV / ADD / PUSH, the text's MOV / PUSH, CALL
        const uint16_t y = R.arg(1);
        const uint16_t x = uint16_t(R.arg(0) + FIXED_TEXT_X);
        R.call_far(P::Rid::gfx_draw_text_alt, P::ds::bout_clock_text, x, y);
        R.block(2);
        R.call_far(P::Rid::ui_mouse_show);
        R.block(6);
        for (uint16_t i = 0; i < 3; ++i) R.set_ds_word(uint16_t(P::ds::bout_clock_shown + 2 * i), 0xFFFF);
    }
    // The time left: MOV AX / MOV DX, SUB / SBB, the two stores; its sign's
    // OR DX,DX / JGE, and the two stores of 0 when it is negative.
    R.block(8);
    const uint32_t limit = R.ds_dword(P::ds::round_time_limit);
    const uint32_t clock = R.ds_dword(P::ds::fight_clock);
    const uint32_t left = limit - clock;
    R.set_local_dword(LEFT_LOCAL, left);
    if (int32_t(left) < 0) {
        R.block(2);
        R.set_local_dword(LEFT_LOCAL, 0);
    }
    take_minutes(R);
    const auto divide = [&] {
        R.block(7);  // 100 as two MOV / PUSH pairs, T's two PUSHes (high word first), CALL
        const uint16_t hi = R.local(LEFT_LOCAL + 2);
        const uint32_t t = uint32_t(R.local(LEFT_LOCAL)) | uint32_t(hi) << 16;
        R.call_far_callee_pops(P::Rid::rtl_ldiv, t, uint32_t(100));
        R.block(6);  // the quotient by 10 (16-bit signed), the seconds' and the tenths' stores
        const int16_t d = int16_t(cpu_regs.AX);
        R.set_local(SECONDS_LOCAL, uint16_t(int16_t(d / 10)));
        R.set_local(TENTHS_LOCAL, uint16_t(int16_t(d % 10)));
    };
    const auto minute = [&R] { return int16_t(R.local(MINUTE_LOCAL)); };
    const auto seconds = [&R] { return int16_t(R.local(SECONDS_LOCAL)); };
    const auto tenths = [&R] { return int16_t(R.local(TENTHS_LOCAL)); };
    if constexpr (!clock_divides_after_minutes<P>) divide();
    R.block(3);  // the digit made and stored, its terminator
    R.set_ds_byte(minute_text, uint8_t('0' + minute()));
    R.set_ds_byte(uint16_t(minute_text + 1), 0);
    clock_field(R, 0, minute, minute_text, 0, [] {});
    if constexpr (clock_divides_after_minutes<P>) divide();
    clock_field(R, 1, seconds, uint16_t(text + 1), SECONDS_X, [&] {
        R.block(8);  // 10 and the buffer pushed, the figure's MOV / ADD / PUSH, CALL
        R.call_far(P::Rid::rtl_itoa, uint16_t(seconds() + 100), text, uint16_t(10));
        R.block(1);
    });
    clock_field(R, 2, tenths, uint16_t(text + 1), TENTHS_X, [&] {
        R.block(8);  // 10 and the buffer pushed, the figure's MOV / ADD / PUSH, CALL
        R.call_far(P::Rid::rtl_itoa, uint16_t(tenths() + 10), text, uint16_t(10));
        R.block(1);
    });
    R.block(3);
    R.call_far(P::Rid::surf_select_text_state, pushed_ds_far(R, P::ds::bout_default_text_state));
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// The two boxers' names under the view, each centred on its half (not
// left of its least x) and shortened to 100 pixels, with each boxer's
// number below. The current text state draws them. The frame holds the
// number's text, the colour and the x (where the two words sit is ours).
template <class P>
void bout_draw_two_texts() {
    using namespace bout_strip_detail;
    constexpr int COLOUR = -8, X = -10;
    Here<P> R{P::Rid::bout_draw_two_texts};
    R.enter(NUMBER_TEXT + 4);
    const uint16_t text = R.local_addr(-int(NUMBER_TEXT));
    const uint16_t colours[2] = {P::ds::bout_colour_player, P::ds::bout_colour_opponent};
    R.block(3);  // PUSH BP / MOV BP,SP / SUB SP,n
    for (uint16_t side = 0; side < 2; ++side) {  // two stretches written out, not a loop
        const uint16_t profile = uint16_t(P::ds::side_profile + PROFILE_SIZE * side);
        // The colour chosen (CMP / JE, its MOV, the JMP past the other MOV
        // when the alternative colours are on, the store), 0 and it pushed,
        // the CALL.
        const bool alt = R.ds_word(P::ds::alt_colour_mode) != 0;
        R.block(alt ? 9 : 8);
        R.set_local(COLOUR, R.ds_word(alt ? P::ds::ui_text_colour : colours[side]));
        R.call_far(P::Rid::gfx_set_text_colors, R.local(COLOUR), uint16_t(0));
        R.block(4);
        R.call_far(P::Rid::surf_text_width, profile);
        // ADD SP, the half width (CWD / SUB / SAR), the centre less it (MOV /
        // SUB), the least x's CMP / JGE and its MOV when below, the store.
        int16_t x = int16_t(NAME_CENTRE[side] - int16_t(cpu_regs.AX) / 2);
        R.block(x < NAME_MIN_X[side] ? 10 : 9);
        if (x < NAME_MIN_X[side]) x = NAME_MIN_X[side];
        R.set_local(X, uint16_t(x));
        R.block(8);
        R.call_far(P::Rid::ui_draw_text_fitted, profile, int16_t(R.local(X)), NAME_Y, NAME_W);
        R.block(9);  // ADD SP, 10 and the buffer pushed, the byte's MOV / MOV AH / PUSH, CALL
        R.call_far(P::Rid::rtl_itoa, uint16_t(R.ds_byte(uint16_t(profile + PROFILE_NUMBER))), text, uint16_t(10));
        R.block(8);
        R.call_far(P::Rid::gfx_draw_text, text, NUMBER_X[side], AGE_Y);
        R.block(1);  // ADD SP,6
    }
    R.block(3);  // MOV SP,BP / POP BP / RETF
    R.leave_ret_far();
}

// The strip set up for the camera options panel: its picture and widgets
// (widget 1 focused), the clock in full, and the camera mode pressed in.
template <class P>
void bout_panel_options_row() {
    using namespace bout_strip_detail;
    // Its 72 bytes (to 1E48): the CALLs (into this segment PUSH CS and a
    // near CALL), each constant pushed as MOV AX,n / PUSH AX and each memory
    // word by PUSH [mem], ADD SP after each call with arguments, RETF: 27
    // instructions. The calls return 04h, 11h, 21h, 34h and 44h bytes in.
    Here<P> R{P::Rid::bout_panel_options_row};
    const Ip strip{uint16_t(R.entry + 0x04)}, picture{uint16_t(R.entry + 0x11)}, begun{uint16_t(R.entry + 0x21)};
    const Ip clock{uint16_t(R.entry + 0x34)}, pressed{uint16_t(R.entry + 0x44)};
    R.block(2);  // PUSH CS and the call
    R.call_far(strip, P::Rid::bout_draw_bottom_panel);
    R.block(3, strip);
    R.call_far(picture, P::Rid::gfx_draw_bitmap_fast, pushed_ds_far(R, P::ds::bout_options_picture));
    R.block(6, picture);
    R.call_far(begun, P::Rid::ui_begin_screen, P::ds::bout_options_screen, uint16_t(1));
    R.block(9, begun);
    R.call_far(clock, P::Rid::bout_draw_panel_numbers, CLOCK_PICTURE_X, uint16_t(165), uint16_t(1));
    R.block(5, clock);
    R.call_far(pressed, P::Rid::ui_press_widget, uint16_t(4), R.ds_word(P::ds::camera_mode));
    R.block(2, pressed);
    R.ret_far();
}
