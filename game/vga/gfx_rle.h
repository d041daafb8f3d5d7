// Run-length bitmaps on the current surface: drawn as they are, clipped to
// the clip window, through the remap table with skip runs, or ANDed and ORed
// in. The stream after the BitmapHeader is a run of records: 00h ends it,
// 01h-7Fh repeat the next byte that many times, 80h-FFh copy 256 - c bytes.
#pragma once

template <class P> void gfx_and_rle_bitmap_at_origin();
template <class P> void gfx_and_rle_bitmap_at();
template <class P> void gfx_and_rle_bitmap();
template <class P> void gfx_draw_rle_bitmap_at_origin();
template <class P> void gfx_draw_rle_bitmap_at();
template <class P> void gfx_draw_rle_bitmap();
template <class P> void gfx_draw_rle_bitmap_tail();
template <class P> void gfx_draw_rle_bitmap_clipped_at_origin();
template <class P> void gfx_draw_rle_bitmap_clipped_alt();
template <class P> void gfx_draw_rle_bitmap_clipped();
template <class P> void gfx_or_rle_bitmap_at_origin();
template <class P> void gfx_or_rle_bitmap_at();
template <class P> void gfx_or_rle_bitmap();
template <class P> void gfx_draw_rle_bitmap_remapped_at_origin();
template <class P> void gfx_draw_rle_bitmap_remapped_at();
template <class P> void gfx_draw_rle_bitmap_remapped();
