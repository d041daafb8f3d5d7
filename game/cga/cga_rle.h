// The CGA program's run-length bitmaps: stored, ANDed or ORed unclipped at a
// byte column, the shared stream body that the clipped entries run on into
// when nothing needs clipping, and the clipped decoder.
#pragma once

template <class P> void gfx_and_rle_bitmap_anchored_cga();
template <class P> void gfx_and_rle_bitmap_at_cga();
template <class P> void gfx_and_rle_bitmap_cga();
template <class P> void gfx_draw_rle_bitmap_anchored_cga();
template <class P> void gfx_draw_rle_bitmap_at_cga();
template <class P> void gfx_draw_rle_bitmap_cga();
template <class P> void gfx_rle_decode_rows();
template <class P> void gfx_or_rle_bitmap_anchored_cga();
template <class P> void gfx_or_rle_bitmap_at_cga();
template <class P> void gfx_or_rle_bitmap_cga();
template <class P> void gfx_draw_rle_bitmap_clipped_anchored_cga();
template <class P> void gfx_draw_rle_bitmap_clipped_alt_cga();
template <class P> void gfx_rle_clipped_stray_cga();
template <class P> void gfx_draw_rle_bitmap_clipped_cga();
