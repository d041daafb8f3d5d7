// The cut of a rectangle to the current clip window that the clipped fill and
// the clipped XOR share. The rectangle is the routine's first four argument
// words (x, y, width, height) and is cut in place; the two bodies are the same
// instructions at different addresses, so the poll points are given relative
// to the entry.
#pragma once

#include <cstdint>

#include "game/common/gfx_cells.h"

namespace gfx_rect_clip {

constexpr int X = 0, Y = 1, W = 2, H = 3;

// Which word the left cut writes first: the clipped fill moves x before it
// shortens the width, the clipped XOR shortens the width first.
enum class LeftCut { XFirst, WidthFirst };

// Shortens `len` by what passes the window's edge `field` on the far side;
// false when nothing is left.
template <class P>
bool cut_far(const Routine& R, int pos, int len, uint16_t field, uint16_t entry, uint16_t at) {
    uint16_t end = R.arg(pos);
    end = uint16_t(end + R.arg(len));
    const uint16_t max = gfx_cell<P>(R, field);
    if (gfx_jle(end, max)) return true;
    R.block(2, Ip{uint16_t(entry + at)});
    uint16_t e = uint16_t(end - max), n = R.arg(len);
    R.set_arg(len, uint16_t(n - e));
    return !gfx_jle(n, e);
}

// The four cuts from the routine's entry (its first instruction after the frame
// and the pushes of SI and DI) on; false when nothing is left, and the routine
// then leaves through its exit at entry + 57h.
template <class P>
bool clip(const Routine& R, uint16_t entry, LeftCut order) {
    auto at = [entry](uint16_t off) { return Ip{uint16_t(entry + off)}; };
    // The left cut: MOV BX,CS:[x min]; MOV AX,BX; SUB AX,[x]; JLE, then the
    // two stores (MOV [x],BX and SUB [width],AX, in each routine's own
    // order) and the JLE on the SUB's flags: the 17 and 8 bytes to the
    // right test. x is read once, by the SUB.
    R.block(8, at(0));
    const uint16_t x_min = gfx_cell<P>(R, draw_ctx::clip_x_min);
    const uint16_t x = R.arg(X);
    if (!gfx_jle(x_min, x)) {
        R.block(3, at(0x11));
        uint16_t d = uint16_t(x_min - x), w;
        if (order == LeftCut::XFirst) {
            R.set_arg(X, x_min);
            w = R.arg(W);
            R.set_arg(W, uint16_t(w - d));
        } else {
            w = R.arg(W);
            R.set_arg(W, uint16_t(w - d));
            R.set_arg(X, x_min);
        }
        if (gfx_jle(w, d)) return false;
    }
    R.block(4, at(0x19));
    if (!cut_far<P>(R, X, W, draw_ctx::clip_x_max, entry, 0x26)) return false;
    // The top cut: MOV AX,CS:[y min]; SUB AX,[y]; JLE; SUB [height],AX; JLE;
    // then MOV AX,CS:[y min]; MOV [y],AX (the 9, 5 and 7 bytes to the bottom
    // test): y is read once, the window minimum again for the store.
    R.block(3, at(0x2B));
    const uint16_t y_min = gfx_cell<P>(R, draw_ctx::clip_y_min);
    const uint16_t y = R.arg(Y);
    if (!gfx_jle(y_min, y)) {
        R.block(2, at(0x34));
        uint16_t d = uint16_t(y_min - y), h = R.arg(H);
        R.set_arg(H, uint16_t(h - d));
        if (gfx_jle(h, d)) return false;
        R.block(2, at(0x39));
        R.set_arg(Y, gfx_cell<P>(R, draw_ctx::clip_y_min));
    }
    R.block(5, at(0x40));
    if (!cut_far<P>(R, Y, H, draw_ctx::clip_y_max, entry, 0x4F)) return false;
    R.block(1, at(0x54));
    return true;
}

}  // namespace gfx_rect_clip
