// Text printing of the game's main module. Strings are near pointers into
// the data segment; the drawing is the renderer's text routine, in the
// colours of the current text state (word +0 first colour, +2 second).
// Included only by the file of each program that instantiates them.
#pragma once

#include "game/common/main/game_text.h"
#include "game/kit/routine.h"

namespace game_text_detail {

constexpr int16_t LINE_WIDTH = 320;
constexpr int16_t TOP_ROW = 1, BOTTOM_ROW = 192;  // rows where an outlined line may start

// The eight neighbours of (x + 1, y + 1) as offsets from (x, y), in the
// order the outline is drawn.
constexpr int8_t OUTLINE[8][2] = {{0, 0}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {0, 2}, {2, 2}};

// The x that centres the text on the line: (320 - width) / 2, signed,
// rounded toward zero; a text wider than the line gets a negative x.
// After the width's call (returning at `back`), the seven instructions the
// bytes up to each routine's next entry hold: ADD SP,2; 320 less the width
// (NEG AX, ADD AX,320); the halving toward zero (CWD, SUB AX,DX, SAR AX,1);
// x moved into the register it is pushed from (MOV SI,AX, the caller's).
template <class P>
int16_t centred_x(Here<P>& R, uint16_t text, Ip back) {
    R.call_far(back, P::Rid::surf_text_width, text);
    R.block(7, back);
    return int16_t(int16_t(LINE_WIDTH - int16_t(cpu_regs.AX)) / 2);
}

}  // namespace game_text_detail

// (text, x, y): the text at (x + 1, y + 1) in the first colour inside a
// one-pixel outline in colour 0. Afterwards the second colour is 0.
template <class P>
void game_print_outlined() {
    using namespace game_text_detail;
    Here<P> R{P::Rid::game_print_outlined};
    // PUSH BP, MOV BP,SP; y's two tests, each a compare and a jump to the
    // way out (POP BP, RETF).
    // Each test compares y's word in place; x and y are loaded for the
    // drawing only past them (where before the first draw, no count fixes).
    R.enter(0);
    R.block(2 + 2);
    bool inside = int16_t(R.arg(2)) <= BOTTOM_ROW;
    if (inside) R.block(2), inside = int16_t(R.arg(2)) >= TOP_ROW;
    if (!inside) {
        R.block(2);
        return R.leave_ret_far();
    }
    const int16_t x = int16_t(R.arg(1)), y = int16_t(R.arg(2));
    // The first colour read through the text state's far pointer (LES BX,
    // the load, its store); the two zeros moved and pushed; CALL.
    R.block(8);
    // The first colour is read and put back through the whole far pointer
    // of the current text state, its offset word included.
    // LES BX: the offset word, then the segment word.
    const uint16_t state_off = R.ds_word(P::ds::text_state_off);
    const uint16_t state_seg = R.ds_word(P::ds::text_state_seg);
    uint16_t first_colour = R.word_at(state_seg, state_off);
    R.call_far(P::Rid::gfx_set_text_colors, uint16_t(0), uint16_t(0));
    // Eight calls in a row, not a loop (the routine's 228 bytes): each is
    // the last call's ADD SP, the row and the column pushed (a LEA first
    // for a shifted one), the text pushed and the CALL. The shifts' LEAs
    // keep the column and the row in registers; no register is left for the
    // text, which each call pushes from the frame.
    for (const auto& d : OUTLINE) {
        R.block(5 + (d[0] != 0) + (d[1] != 0));
        R.call_far(P::Rid::gfx_draw_text, R.arg(0), int16_t(x + d[0]), int16_t(y + d[1]));
    }
    // ADD SP; the colour put back through the far pointer (LES BX, the
    // kept word, the store); the shifted row and column, the text, CALL.
    R.block(10);
    const uint16_t back_off = R.ds_word(P::ds::text_state_off);
    const uint16_t back_seg = R.ds_word(P::ds::text_state_seg);
    R.set_word_at(back_seg, back_off, first_colour);
    R.call_far(P::Rid::gfx_draw_text, R.arg(0), int16_t(x + 1), int16_t(y + 1));
    R.block(3);  // ADD SP,6; POP BP; RETF
    R.leave_ret_far();
}

// (text, y, colour): colours (colour, 0), then the text outlined at the x
// that centres it; the outline's one-pixel shift centres it on 321 pixels.
// Its 60 bytes (0 moved into AX by the three-byte MOV), with the pad before
// the next even entry, hold SI's save and restore, x kept in SI: the
// colours' CALL FAR returns 10h in, the width's 1Bh in, the outline's near
// CALL 35h in.
template <class P>
void game_print_centered() {
    Here<P> R{P::Rid::game_print_centered};
    const Ip coloured{uint16_t(R.entry + 0x10)}, measured{uint16_t(R.entry + 0x1B)},
        outlined{uint16_t(R.entry + 0x35)};
    R.enter_saving(0, Reg::SI);
    R.block(7);  // PUSH BP, MOV BP,SP, PUSH SI; 0 moved and pushed, the colour pushed; CALL
    const uint16_t colour = R.arg(2);
    R.call_far(coloured, P::Rid::gfx_set_text_colors, colour, uint16_t(0));
    R.block(3, coloured);  // ADD SP,4; the text pushed; CALL
    const int16_t x = game_text_detail::centred_x(R, R.arg(0), measured);
    cpu_regs.SI = uint16_t(x);
    R.block(5);  // y, x and the text pushed; PUSH CS and the near CALL
    const uint16_t y = R.arg(1);
    const uint16_t text = R.arg(0);
    R.call_far(outlined, P::Rid::game_print_outlined, text, x, y);
    R.block(4, outlined);  // ADD SP, POP SI, POP BP, RETF
    R.leave_restoring(Reg::SI);
    R.ret_far();
}

// (text, y): the text plainly at the x that centres it, in the current colours.
// Its 46 bytes, with the pad before the next even entry, hold SI's save
// and restore, x kept in SI: the width's CALL FAR returns 0Ch in, the
// drawing's 27h in.
template <class P>
void game_print_measured() {
    Here<P> R{P::Rid::game_print_measured};
    const Ip measured{uint16_t(R.entry + 0x0C)}, drawn{uint16_t(R.entry + 0x27)};
    R.enter_saving(0, Reg::SI);
    R.block(5);  // PUSH BP, MOV BP,SP, PUSH SI; the text pushed; CALL
    const int16_t x = game_text_detail::centred_x(R, R.arg(0), measured);
    cpu_regs.SI = uint16_t(x);
    R.block(4);  // y, x and the text pushed; CALL
    const uint16_t y = R.arg(1);
    const uint16_t text = R.arg(0);
    R.call_far(drawn, P::Rid::gfx_draw_text, text, x, y);
    R.block(4, drawn);  // ADD SP, POP SI, POP BP, RETF
    R.leave_restoring(Reg::SI);
    R.ret_far();
}
