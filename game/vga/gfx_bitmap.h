// Raw bitmaps on the current surface: copied, ANDed or ORed in, clipped to
// the clip window or not. A raw bitmap is a BitmapHeader and then width x
// height pixel bytes, row by row.
#pragma once

template <class P> void gfx_and_bitmap_clipped_at_origin();
template <class P> void gfx_and_bitmap_clipped_at();
template <class P> void gfx_and_bitmap_clipped();
template <class P> void gfx_and_bitmap_at_origin();
template <class P> void gfx_and_bitmap_at();
template <class P> void gfx_and_bitmap();
template <class P> void gfx_draw_bitmap_at_origin();
template <class P> void gfx_draw_bitmap_at();
template <class P> void gfx_draw_bitmap();
template <class P> void gfx_draw_bitmap_fast_at_origin();
template <class P> void gfx_draw_bitmap_fast_at();
template <class P> void gfx_draw_bitmap_fast();
template <class P> void gfx_or_bitmap_clipped_at_origin();
template <class P> void gfx_or_bitmap_clipped_at();
template <class P> void gfx_or_bitmap_clipped();
template <class P> void gfx_or_bitmap_clipped_inner();
template <class P> void gfx_or_bitmap_clipped_exit();
template <class P> void gfx_or_bitmap_at_origin();
template <class P> void gfx_or_bitmap_at();
template <class P> void gfx_or_bitmap();
