// The Tandy renderer's whole-byte writers: the video mode, the screen and
// window clears, the rectangle fill and XOR (clipped and not, with the
// entries inside their bodies), and the two pixel plotters. Pixels are two a
// byte, the even x in the high nibble; rows come from the current context's
// row table.
#pragma once

template <class P> void gfx_init_video_tandy();
template <class P> void gfx_clear_screen_tandy();
template <class P> void gfx_clear_clip_window_tandy();
template <class P> void gfx_fill_rect_clipped_tandy();
template <class P> void gfx_fill_rect_tandy();
template <class P> void gfx_fill_rect_column_cli_tandy();
template <class P> void gfx_fill_rect_column_tandy();
template <class P> void gfx_fill_rect_column_swap_tandy();
template <class P> void gfx_put_pixel_clipped_tandy();
template <class P> void gfx_put_pixel_tandy();
template <class P> void gfx_xor_rect_clipped_tandy();
template <class P> void gfx_xor_rect_tandy();
template <class P> void gfx_xor_rect_inner_entry_a_tandy();
template <class P> void gfx_xor_rect_inner_entry_b_tandy();
