// The CGA program's pixels, clears, rectangle fills and XORs: four pixels of
// two bits a byte, the screen's rows in two banks, every row reached through
// the current DrawContext's row table.
#pragma once

template <class P> void gfx_put_pixel_clipped_cga();
template <class P> void gfx_put_pixel_cga();
template <class P> void gfx_clear_screen_cga();
template <class P> void gfx_clear_clip_window_cga();
template <class P> void gfx_fill_rect_clipped_cga();
template <class P> void gfx_fill_rect_clipped_resume_cga();
template <class P> void gfx_fill_rect_cga();
template <class P> void gfx_fill_stray_stop_cga();
template <class P> void gfx_fill_column_cga();
template <class P> void gfx_fill_column_stray_cga();
template <class P> void gfx_xor_rect_clipped_cga();
template <class P> void gfx_xor_rect_cga();
