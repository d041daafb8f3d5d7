// The extent of the current surface, for the fills and restores of the
// screen-buffer modules: they cut a clip window or a fill to it so that no
// pixel is written outside an off-screen buffer's block. A rectangle inside
// the surface passes unchanged and at no cost.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/geometry/draw_context.h"
#include "game/kit/routine.h"

namespace surf_edges {

constexpr uint16_t BM_WIDTH = 0, BM_HEIGHT = 2;  // of a buffer's BitmapHeader

struct Extent {
    bool buffer;  // false on the screen
    int16_t width, height;
};

// A word of a DrawContext in the renderer's code segment, where
// surf_select_context keeps the current one. These cuts are the host's own
// (the game's steps make none): they look through the peek.
template <class P>
uint16_t context_word(Here<P>& R, uint16_t ctx, uint16_t field) {
    return Here<P>::peek_word(R.far_to(P::Rid::surf_select_context).seg, uint16_t(ctx + field));
}

// How the program's renderer keeps a buffer's width and the clip window's
// columns: header width << width_shift pixels, the window's pixel columns
// in the DrawContext words at clip_x and clip_x + 2.
template <class P>
constexpr uint8_t width_shift() {
    if constexpr (requires { P::surf_width_shift; }) return P::surf_width_shift;
    else return 0;
}
template <class P>
constexpr uint16_t clip_x() {
    if constexpr (requires { P::surf_clip_pixel_x; }) return P::surf_clip_pixel_x;
    else return draw_ctx::clip_x_min;
}

// The current surface's width (in pixels) and height as the BitmapHeader
// its context's first two words point at gives them. The screen has no
// such header: its pixels are the whole video segment, which 16-bit
// offsets cannot leave.
template <class P>
Extent current_extent(Here<P>& R) {
    const uint16_t seg = context_word(R, P::cs::ctx_current, draw_ctx::target_segment);
    if constexpr (requires { P::surf_screen_segment; }) {
        // A program with several screen pages: every context at or above
        // the video segment is the screen.
        if (seg >= P::surf_screen_segment) return {false, 0, 0};
    } else if (seg == context_word(R, P::cs::ctx_default, draw_ctx::target_segment)) {
        return {false, 0, 0};
    }
    const uint16_t header = context_word(R, P::cs::ctx_current, draw_ctx::bitmap_offset);
    return {true, int16_t(Here<P>::peek_word(seg, uint16_t(header + BM_WIDTH)) << width_shift<P>()),
            int16_t(Here<P>::peek_word(seg, uint16_t(header + BM_HEIGHT)))};
}

// Cuts the current clip window to the current buffer; gfx_set_clip_window
// is called only when the window reaches past an edge.
template <class P>
void clip_window_to_surface(Here<P>& R) {
    const Extent e = current_extent(R);
    if (!e.buffer) return;
    auto cell = [&](uint16_t f) { return int16_t(context_word(R, P::cs::ctx_current, f)); };
    const int16_t x0 = cell(clip_x<P>()), x1 = cell(uint16_t(clip_x<P>() + 2));
    const int16_t y0 = cell(draw_ctx::clip_y_min), y1 = cell(draw_ctx::clip_y_max);
    const int16_t cx0 = std::max<int16_t>(x0, 0), cx1 = std::min(x1, e.width);
    const int16_t cy0 = std::max<int16_t>(y0, 0), cy1 = std::min(y1, e.height);
    if (cx0 == x0 && cx1 == x1 && cy0 == y0 && cy1 == y1) return;
    R.block(6);
    R.call_far(P::Rid::gfx_set_clip_window, uint16_t(cx0), uint16_t(cx1), uint16_t(cy0), uint16_t(cy1));
}

}  // namespace surf_edges
