// Pixels, the screen clear, the clip-window clear and rectangle fills of the
// renderer: one colour byte into the current surface.
#pragma once

template <class P> void gfx_put_pixel_clipped();
template <class P> void gfx_put_pixel();
template <class P> void gfx_clear_screen();
template <class P> void gfx_clear_clip_window();
template <class P> void gfx_clear_clip_window_odd_rows();
template <class P> void gfx_fill_rect_clipped();
template <class P> void gfx_fill_rect();
