// The CGA program's bitmap blits: the clipped copy at an exact pixel
// position, the unclipped copy, and the unclipped AND and OR, each at any of
// the four pixels of a byte; with the entries the dispatcher knows inside
// their bodies.
#pragma once

template <class P> void gfx_draw_bitmap_anchored_cga();
template <class P> void gfx_draw_bitmap_anchored_noframe_cga();
template <class P> void gfx_draw_bitmap_at_cga();
template <class P> void gfx_draw_bitmap_cga();
template <class P> void gfx_draw_bitmap_rows_cga();
template <class P> void gfx_draw_bitmap_fast_anchored_cga();
template <class P> void gfx_draw_bitmap_fast_stray_cga();
template <class P> void gfx_draw_bitmap_fast_at_cga();
template <class P> void gfx_draw_bitmap_fast_cga();
template <class P> void gfx_draw_bitmap_fast_tail_cga();
template <class P> void gfx_and_bitmap_at_origin_cga();
template <class P> void gfx_and_bitmap_at_cga();
template <class P> void gfx_and_bitmap_cga();
template <class P> void gfx_and_bitmap_body_cga();
template <class P> void gfx_and_bitmap_shift1_tail_cga();
template <class P> void gfx_and_bitmap_shift3_rows_cga();
template <class P> void gfx_or_bitmap_at_origin_cga();
template <class P> void gfx_or_bitmap_at_cga();
template <class P> void gfx_or_bitmap_cga();
