// The EGA program's remapped run-length bitmap: a bitmap of colour indexes
// drawn on the screen through two colour tables in a checkerboard dither,
// with its entries at an anchor, at a point and at the header's place; and
// the two tables split from a dither map.
#pragma once

template <class P> void gfx_draw_rle_bitmap_remapped_anchored_ega();
template <class P> void gfx_draw_rle_bitmap_remapped_at_ega();
template <class P> void gfx_draw_rle_bitmap_remapped_ega();
template <class P> void gfx_set_dither_tables_ega();
