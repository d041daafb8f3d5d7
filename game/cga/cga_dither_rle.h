// The CGA program's run-length bitmaps of one colour number a pixel, turned
// into CGA pixels through the 2 x 2 dither tables as they are drawn.
#pragma once

template <class P> void gfx_draw_rle_bitmap_remapped_anchored_cga();
template <class P> void gfx_draw_rle_bitmap_remapped_at_cga();
template <class P> void gfx_draw_rle_bitmap_remapped_cga();
