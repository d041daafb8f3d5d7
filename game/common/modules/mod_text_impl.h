// Text and frame helpers. Included only by the file of each program that
// instantiates them.
#pragma once

#include "game/common/geometry/draw_context.h"
#include "game/common/modules/mod_text.h"
#include "game/kit/routine.h"

namespace mod_text_detail {

// The four edges of an outline: top and bottom bars of w pixels, then the
// two sides of h rows starting at row y1 (or y1 + 1, `side_below`). Each
// bar pushes its five words from the frame (the colour, the constant 1 by
// MOV and PUSH, w or h, the row, the column: no register holds one) and
// calls; the ADD SP after it comes with the next step. A side bar whose
// row is y1 + 1 pushes it by MOV, INC and PUSH (`side_bar`). The entry (the
// frame, w and h worked out and kept in the two locals, w's CMP and JLE)
// is the caller's. The opaque outline removes the last side bar's words
// with its ADD SP; the XOR outline, whose side bars start a row below,
// leaves them to MOV SP,BP, which is how its longer sides fit in its 140 bytes.
constexpr uint32_t BAR = 7;
constexpr int W = -2, H = -4;  // the locals w and h
constexpr int X1 = 0, Y1 = 1, X2 = 2, Y2 = 3, COLOUR = 4;
constexpr uint16_t LOCALS = 4;
template <class P>
void bar(Here<P>& R, typename P::Rid fill, int column, int row, bool row_below, bool across) {
    const uint16_t colour = R.arg(COLOUR);
    const uint16_t length = R.local(across ? W : H);
    const uint16_t y = uint16_t(R.arg(row) + (row_below ? 1 : 0));
    const uint16_t x = R.arg(column);
    if (across)
        R.call_far(fill, x, y, length, int16_t(1), colour);
    else
        R.call_far(fill, x, y, int16_t(1), length, colour);
}
template <class P>
void outline(Here<P>& R, typename P::Rid fill, bool side_below, uint32_t side_bar) {
    if (int16_t(R.local(W)) > 0) {
        R.block(BAR);
        bar(R, fill, X1, Y1, false, true);
        R.block(1 + BAR);
        bar(R, fill, X1, Y2, false, true);
        R.block(1);
    }
    R.block(2);  // CMP [h],0; JLE
    if (int16_t(R.local(H)) > 0) {
        R.block(side_bar);
        bar(R, fill, X1, Y1, side_below, false);
        R.block(1 + side_bar);
        bar(R, fill, X2, Y1, side_below, false);
        if (!side_below) R.block(1);  // the opaque outline's ADD SP
    }
    R.block(3);  // MOV SP,BP; POP BP; RETF
}

}  // namespace mod_text_detail

// (text, y): the text at the x that centres it in the current line clip range.
template <class P>
void mod_draw_text_centred() {
    using namespace mod_text_detail;
    Here<P> R{P::Rid::mod_draw_text_centred};
    // PUSH BP, MOV BP,SP, the text pushed, CALL.
    R.enter(0);
    R.block(4);
    R.call_far(P::Rid::surf_text_width, R.arg(0));
    // ADD SP; the context's segment into ES; the clip range's two words
    // read and the width taken off; the halving (CWD, SUB, SAR); the low
    // bound added and 1; the row, the x and the text pushed; CALL.
    R.block(14);
    // The width stays in AX: d is formed there from the high bound, then
    // the low bound (NEG, ADD, SUB), and the low bound is added again from
    // memory after the halving. The host reads the context's words through
    // the segment word's value and leaves ES as it was: each program's text
    // drawer loads its own ES from the context before it uses one.
    int16_t w = int16_t(cpu_regs.AX);
    uint16_t seg = R.ds_word(P::ds::gfx_context_segment);
    const int16_t hi = int16_t(R.word_at(seg, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_max)));
    const int16_t lo = int16_t(R.word_at(seg, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_min)));
    int16_t d = int16_t(int16_t(hi - w) - lo);
    const int16_t low = int16_t(R.word_at(seg, uint16_t(P::cs::ctx_current + draw_ctx::line_clip_x_min)));
    int16_t x = int16_t(low + int16_t(d / 2) + 1);
    const uint16_t row = R.arg(1);  // pushed first, the text last
    const uint16_t text = R.arg(0);
    R.call_far(P::Rid::gfx_draw_text_alt, text, x, row);
    R.block(3);  // the three words removed, POP BP, RETF
    R.leave_ret_far();
}

// (x1, y1, x2, y2, colour): the outline through both inclusive corners,
// in filled bars; the sides cover rows y1 to y2 - 1.
template <class P>
void mod_draw_frame() {
    using namespace mod_text_detail;
    Here<P> R{P::Rid::mod_draw_frame};
    // PUSH BP, MOV BP,SP, SUB SP,4; MOV, SUB, INC and MOV for w; MOV, SUB
    // and MOV for h; CMP [w],0 and JLE.
    R.enter(LOCALS);
    R.block(3 + 4 + 3 + 2);
    {
        const uint16_t x2 = R.arg(X2);
        R.set_local(W, uint16_t(x2 - R.arg(X1) + 1));
        const uint16_t y2 = R.arg(Y2);
        R.set_local(H, uint16_t(y2 - R.arg(Y1)));
    }
    outline(R, P::Rid::gfx_fill_rect_clipped, false, BAR);
    R.leave_ret_far();
}

// (x1, y1, x2, y2, value): the same outline by XOR, the sides shortened so
// that no pixel of a frame taller than one row is touched twice.
template <class P>
void mod_draw_frame2() {
    using namespace mod_text_detail;
    Here<P> R{P::Rid::mod_draw_frame2};
    // The frame; w as above; h with its DEC (MOV, SUB, DEC, MOV); w's test.
    R.enter(LOCALS);
    R.block(3 + 4 + 4 + 2);
    {
        const uint16_t x2 = R.arg(X2);
        R.set_local(W, uint16_t(x2 - R.arg(X1) + 1));
        const uint16_t y2 = R.arg(Y2);
        R.set_local(H, uint16_t(y2 - R.arg(Y1) - 1));
    }
    outline(R, P::Rid::gfx_xor_rect_clipped, true, BAR + 2);
    R.leave_ret_far();
}

// (code): AX = the code lowered by 32 when it is 'a' to 'z', else unchanged;
// the lowered code is left in the argument's slot too.
template <class P>
void mod_toupper() {
    Here<P> R{P::Rid::mod_toupper};
    // PUSH BP, MOV BP,SP; CMP [BP+6],60h and JLE; CMP [BP+6],7Ah and JG
    // once past the first; SUB [BP+6],20h for a letter; MOV AX,[BP+6],
    // POP BP, RETF: its 24 bytes by path.
    // Each compare, the SUB and the load read the argument's word.
    R.enter(0);
    R.block(4);
    if (int16_t(R.arg(0)) > 96) {
        R.block(2);
        if (int16_t(R.arg(0)) <= 122) {
            R.block(1);
            R.set_arg(0, uint16_t(R.arg(0) - 32));
        }
    }
    cpu_regs.AX = R.arg(0);
    R.block(3);
    R.leave_ret_far();
}
