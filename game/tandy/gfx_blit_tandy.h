// The Tandy bitmap blitters: raw bitmaps of two pixels a byte copied, ANDed
// or ORed into the current surface, clipped by byte columns or not, at the
// header's position, at a point or with the anchor on a point; an odd x
// shifts every row by a nibble where the routine does so. The grab copies
// surface bytes back into a bitmap; a screen rectangle goes into the
// current surface.
#pragma once

template <class P> void gfx_and_bitmap_clipped_anchored_tandy();
template <class P> void gfx_and_bitmap_clipped_at_tandy();
template <class P> void gfx_and_bitmap_clipped_tandy();
template <class P> void gfx_and_bitmap_clipped_body_tandy();
template <class P> void gfx_and_bitmap_clipped_odd_rows_tandy();
template <class P> void gfx_and_bitmap_at_hotspot_tandy();
template <class P> void gfx_and_bitmap_stray_entry_tandy();
template <class P> void gfx_and_bitmap_at_tandy();
template <class P> void gfx_and_bitmap_store_y_tandy();
template <class P> void gfx_and_bitmap_tandy();
template <class P> void gfx_and_bitmap_column_tandy();
template <class P> void gfx_and_bitmap_even_rows_tandy();
template <class P> void gfx_draw_bitmap_anchored_tandy();
template <class P> void gfx_draw_bitmap_at_tandy();
template <class P> void gfx_draw_bitmap_at_inner_tandy();
template <class P> void gfx_draw_bitmap_tandy();
template <class P> void gfx_draw_bitmap_fast_anchored_tandy();
template <class P> void gfx_draw_bitmap_fast_at_tandy();
template <class P> void gfx_draw_bitmap_fast_tandy();
template <class P> void gfx_or_bitmap_clipped_anchored_tandy();
template <class P> void gfx_or_bitmap_clipped_at_tandy();
template <class P> void gfx_or_bitmap_clipped_tandy();
template <class P> void gfx_or_bitmap_at_hotspot_tandy();
template <class P> void gfx_or_bitmap_at_tandy();
template <class P> void gfx_or_bitmap_tandy();
template <class P> void gfx_draw_bitmap_variant_b_tandy();
template <class P> void gfx_draw_bitmap_variant_a_tandy();
template <class P> void gfx_capture_bitmap_tandy();
template <class P> void gfx_copy_screen_rect_tandy();
