// The boxer panel. Included only by the file of each program that
// instantiates it.
#pragma once

#include "game/common/career/career_panel.h"
#include "game/kit/routine.h"

namespace career_panel_detail {

constexpr uint16_t PROFILE = 136, FIELD = 128, RADIX = 10;
constexpr int16_t BAR_X = 26, BAR_Y = 166, ROW_H = 8, BAR_H = 5, SIDE_X = 160;
// A bar's two stored words in its frame: the half and the row's y.
constexpr int BAR_HALF = -2, BAR_ROW_Y = -4;
// Profile offsets of bar rows 0 to 3.
constexpr uint16_t ROW_FIELD[4] = {32, 30, 31, 33};
constexpr int TEXT = -10, PART = -20;  // the built text, a number appended to it
constexpr uint16_t LOCALS = 20;

struct Field {
    int16_t x, y, w;
};
constexpr Field NAME{29, 141, 120}, HEIGHT{34, 149, 26}, WEIGHT{92, 149, 31}, FLIP{149, 149, 6},
    CLASS{40, 157, 42}, NUMBER{106, 157, 24};

// Each call below pushes its words (a constant MOV and PUSH, a local's
// address LEA and PUSH), calls, and takes them off after; the caller
// charges the loads of a value it works out first.
template <class P>
void draw_field(Here<P>& R, uint16_t text, int16_t x0, Field f) {
    // The 0, the width and y (2 each), x0 plus the field's x (3), the text
    // (2), CALL.
    R.block(12);
    R.call_far(P::Rid::ui_draw_text_in_field, text, int16_t(x0 + f.x), f.y, f.w, uint16_t(0));
    R.block(1);
}

template <class P>
void itoa(Here<P>& R, uint16_t value, int at) {
    R.block(6);  // the radix (2), the text's address (2), the value, CALL
    R.call_far(P::Rid::rtl_itoa, value, R.local_addr(at), RADIX);
    R.block(1);
}

template <class P>
void append(Here<P>& R, uint16_t text) {
    R.block(5);  // the text and the built text's address (2 each), CALL
    R.call_far(P::Rid::rtl_strcat, R.local_addr(TEXT), text);
    R.block(1);
}

}  // namespace career_panel_detail

// (value, row, x, colour, width): a bar of value/2 pixels, the rest of the field cleared.
template <class P>
void career_draw_stat_bar() {
    using namespace career_panel_detail;
    Here<P> R{P::Rid::career_draw_stat_bar};
    R.enter(4);
    // The frame with its two words (PUSH BP, MOV BP,SP, SUB SP), the half
    // (MOV, CWD, SUB AX,DX, SAR) and the row's y (MOV, MOV CL,3, SHL, ADD)
    // each stored, then five words pushed (the height a MOV and a PUSH,
    // x + 26 a MOV, an ADD and a PUSH) and the call. The pushes read the
    // arguments and the two stored words from the frame.
    R.block(22);
    R.set_local(BAR_HALF, uint16_t(int16_t(R.arg(0)) / 2));
    R.set_local(BAR_ROW_Y, uint16_t(int16_t(R.arg(1)) * ROW_H + BAR_Y));
    {
        const uint16_t colour = R.arg(3);
        const int16_t half = int16_t(R.local(BAR_HALF));
        const int16_t y = int16_t(R.local(BAR_ROW_Y));
        const int16_t x = int16_t(R.arg(2));
        R.call_far(P::Rid::gfx_fill_rect, int16_t(x + BAR_X), y, half, BAR_H, colour);
    }
    // ADD SP; 0 and the height (MOV and PUSH each), the field less the half,
    // y, x + half + 26 pushed; the call.
    R.block(14);
    {
        const auto field = int16_t(R.arg(4));  // the field, then the half taken from it
        const int16_t rest = int16_t(field - int16_t(R.local(BAR_HALF)));
        const int16_t y = int16_t(R.local(BAR_ROW_Y));
        int16_t x = int16_t(R.arg(2));
        x = int16_t(x + int16_t(R.local(BAR_HALF)) + BAR_X);
        R.call_far(P::Rid::gfx_fill_rect, x, y, rest, BAR_H, uint16_t(0));
    }
    R.block(4);  // ADD SP, MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// (weight byte): the class 0 to 4, the first whose limit reaches the weight.
// i lives in the frame at [BP-2]; the loop is entered by a jump to its test
// at the foot, which loads i and builds the weight plus 60 afresh each time
// and jumps back to the INC while the limit is below it.
template <class P>
void career_scan_table() {
    Here<P> R{P::Rid::career_scan_table};
    R.enter(2);
    // PUSH BP, MOV BP,SP, SUB SP,2; i := 0 in the frame; the JMP to the test.
    R.block(5);
    R.set_local(-2, 0);
    // Its 50 bytes hold i's CMP in the frame, MOV BX,[BP-2] and INC
    // [BP-2]: each reads i there.
    for (;;) {
        R.block(2);  // i's CMP with 3, the JG out
        if (int16_t(R.local(-2)) > 3) break;
        // i into BX, the limit byte loaded and widened (MOV AL, MOV AH,0),
        // the weight byte likewise (MOV DL, MOV DH,0), ADD DX,60, CMP, JB.
        R.block(8);
        const uint16_t i = R.local(-2);
        const uint8_t limit = R.ds_byte(uint16_t(P::ds::weight_limits + i));
        const uint16_t pounds = uint16_t(R.arg_byte(0) + 60);
        if (limit >= pounds) break;
        R.poll();
        R.block(1);  // INC in the frame
        R.set_local(-2, uint16_t(R.local(-2) + 1));
    }
    R.block(4);  // i from the frame into AX, MOV SP,BP, POP BP, RETF
    cpu_regs.AX = R.local(-2);
    R.leave_ret_far();
}

// (pounds, buffer): the weight in kilograms or pounds with its unit.
template <class P>
void career_format_weight() {
    using namespace career_panel_detail;
    Here<P> R{P::Rid::career_format_weight};
    R.enter(0);
    R.block(4);  // the frame, the units' compare and jump
    const bool metric = R.ds_word(P::ds::option_weight_units) == 1;
    uint16_t value = 0, buffer = 0;
    if (metric) {
        R.block(6);  // MOV, MOV, IMUL, MOV, CWD, IDIV
        value = uint16_t(int16_t(R.arg(0) * 10) / 22);
        R.block(5);  // the radix (MOV and PUSH), the buffer and the value pushed, the call
        buffer = R.arg(1);
    } else {
        R.block(5);  // the radix, the buffer and the pounds pushed from the frame, the call
        buffer = R.arg(1);
        value = R.arg(0);
    }
    R.call_far(P::Rid::rtl_itoa, value, buffer, RADIX);
    R.block(5);  // ADD SP, the unit (MOV and PUSH), the buffer pushed again, the call
    buffer = R.arg(1);
    R.call_far(P::Rid::rtl_strcat, buffer, metric ? P::ds::metric_weight_unit : P::ds::pound_unit);
    R.block(metric ? 4 : 3);  // ADD SP, the kilograms' arm's jump to the end, POP BP, RETF
    R.leave_ret_far();
}

// (side, bars only): the side's four bars, then unless bars only its texts.
template <class P>
void career_draw_boxer_panel() {
    using namespace career_panel_detail;
    Here<P> R{P::Rid::career_draw_boxer_panel};
    R.enter(LOCALS);
    // PUSH BP, MOV BP,SP, SUB SP; x0 (cleared, the side's compare and jump,
    // 160 on side 1); the record (MOV, MUL, ADD, its store); the row cleared.
    R.block(R.arg(0) == 0 ? 11 : 12);
    uint16_t side = R.arg(0);
    int16_t x0 = side == 0 ? 0 : SIDE_X;
    uint16_t p = uint16_t(P::ds::side_profile + PROFILE * side);
    for (uint16_t row = 0; row < 4; row++) {
        // The field's width (2), the colour, x0 and the row pushed, the
        // attribute byte loaded, widened and pushed (3), PUSH CS, CALL.
        R.block(10);
        const uint16_t colour = R.ds_word(P::ds::ui_caret_colour);
        const uint16_t attribute = R.ds_byte(uint16_t(p + ROW_FIELD[row]));
        R.call_far(P::Rid::career_draw_stat_bar, attribute, row, x0, colour, FIELD);
        // ADD SP, the row's step, compare and jump back: taken, a poll
        // point, after the first three bars; after the fourth it falls out.
        R.block(4);
        if (row < 3) R.poll();
    }
    R.block(2);
    if (R.arg(1) != 0) {
        R.block(3);  // MOV SP,BP, POP BP, RETF
        return R.leave_ret_far();
    }
    R.block(5);
    R.call_far(P::Rid::gfx_set_text_colors, R.ds_word(P::ds::ui_text_colour), uint16_t(0));
    draw_field(R, p, x0, NAME);

    uint16_t h = R.ds_byte(uint16_t(p + 25));
    R.block(5);  // the height byte loaded, widened and kept; the units' compare and jump
    if (R.ds_word(P::ds::option_weight_units) == 1) {
        R.block(5);  // times 254 over 100
        itoa(R, uint16_t(uint16_t(h * 254) / 100), TEXT);
        append(R, P::ds::metric_height_unit);
        R.block(1);  // JMP past the other arm
    } else {
        R.block(4);  // the height over 12
        itoa(R, uint16_t(h / 12), TEXT);
        append(R, P::ds::feet_mark);
        // The height byte loaded again and widened, 12 and the high word
        // cleared, DIV; the remainder is pushed.
        R.block(5);
        const uint16_t again = R.ds_byte(uint16_t(p + 25));
        itoa(R, uint16_t(again % 12), PART);
        append(R, R.local_addr(PART));
        append(R, P::ds::inch_mark);
    }
    draw_field(R, R.local_addr(TEXT), x0, HEIGHT);

    // The text's address (2); the weight byte loaded, widened, 60 added and
    // pushed (4); PUSH CS, CALL.
    R.block(8);
    R.call_far(P::Rid::career_format_weight, uint16_t(R.ds_byte(uint16_t(p + 26)) + 60), R.local_addr(TEXT));
    R.block(1);  // ADD SP
    draw_field(R, R.local_addr(TEXT), x0, WEIGHT);

    R.block(6);
    R.call_far(P::Rid::career_scan_table, uint16_t(R.ds_byte(uint16_t(p + 26))));
    R.block(3);
    draw_field(R, R.ds_word(uint16_t(P::ds::class_texts + 2 * cpu_regs.AX)), x0, CLASS);

    R.block(6);  // the flip word, its compare with 1 and the 0; doubled for its text
    uint16_t flag = R.ds_word(uint16_t(p + 76));
    if (flag > 1) flag = 0;
    draw_field(R, R.ds_word(uint16_t(P::ds::flip_texts + 2 * flag)), x0, FLIP);

    R.block(2);  // the number byte loaded and widened
    itoa(R, R.ds_byte(uint16_t(p + 29)), TEXT);
    draw_field(R, R.local_addr(TEXT), x0, NUMBER);
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// Side 0's gains from the training amounts, drawn after its attribute bars.
template <class P>
void career_draw_gain_bars() {
    using namespace career_panel_detail;
    Here<P> R{P::Rid::career_draw_gain_bars};
    R.enter(0);
    // The row lives in SI across the bars' calls, saved after the frame as
    // the module's routines keep SI for their callers.
    R.push_regs(Reg::SI);
    R.block(4);  // PUSH BP, MOV BP,SP, PUSH SI; XOR SI,SI
    cpu_regs.SI = 0;
    for (uint16_t row = 0; row < 4; row = cpu_regs.SI) {
        // The rating read and halved, 255 less it times the amount, shifted
        // by 10, the bar kept inside its field (half and gain added and
        // compared with 128, the JBE over the cut: 4), the gain's store, the
        // field's width, five words pushed (the row's a MOV and a PUSH),
        // PUSH CS and the call.
        R.block(23 + 4);
        uint16_t attribute = R.ds_byte(uint16_t(P::ds::side_profile + ROW_FIELD[row]));
        uint16_t base = uint16_t(attribute / 2);
        uint16_t gain = uint16_t(uint16_t((255 - attribute) * R.ds_byte(uint16_t(P::ds::attribute_amounts + row))) >> 10);
        // The gain cut to 128 less the half when the two pass 128 (a byte
        // amount never takes them past, so the jump over the cut is taken).
        if (uint16_t(base + gain) > FIELD) {
            R.block(3);
            gain = uint16_t(FIELD - base);
        }
        R.set_ds_byte(uint16_t(P::ds::attribute_gains + row), uint8_t(gain));
        R.call_far(P::Rid::career_draw_stat_bar, gain, row, base, R.ds_word(P::ds::gain_bar_colour),
                   uint16_t(FIELD - base - gain));
        // ADD SP, INC SI, its compare with 4 and the jump back (taken, a
        // poll point, after the first three bars only).
        R.block(4);
        cpu_regs.SI = uint16_t(row + 1);
        if (row < 3) R.poll();
    }
    R.block(4);  // POP SI; MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}
