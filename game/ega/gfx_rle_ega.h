// The EGA program's run-length bitmaps: one body with its entries at a hot
// spot, at a corner, at the header's place, and the resume point inside it
// where a frame already set up goes on; and the clipped drawer with its
// three entries, which goes on at that resume point when it trims nothing;
// the OR and AND bitmaps, the same walk combining its bytes.
#pragma once

template <class P> void gfx_draw_rle_bitmap_hotspot_ega();
template <class P> void gfx_draw_rle_bitmap_at_ega();
template <class P> void gfx_draw_rle_bitmap_ega();
template <class P> void gfx_draw_rle_bitmap_resume_ega();
template <class P> void gfx_draw_rle_bitmap_clipped_anchored_ega();
template <class P> void gfx_draw_rle_bitmap_clipped_alt_ega();
template <class P> void gfx_draw_rle_bitmap_clipped_ega();
template <class P> void gfx_or_rle_bitmap_hotspot_ega();
template <class P> void gfx_or_rle_bitmap_at_ega();
template <class P> void gfx_or_rle_bitmap_ega();
template <class P> void gfx_and_rle_bitmap_hotspot_ega();
template <class P> void gfx_and_rle_bitmap_at_ega();
template <class P> void gfx_and_rle_bitmap_ega();
template <class P> void gfx_and_rle_bitmap_run_ega();
template <class P> void gfx_and_rle_literal_run_ega();
template <class P> void gfx_and_rle_bitmap_screen_ega();
template <class P> void gfx_and_rle_bitmap_screen_rows_ega();
template <class P> void gfx_and_rle_bitmap_pass_test_ega();
template <class P> void gfx_and_rle_bitmap_mid_hotspot_ega();
template <class P> void gfx_and_rle_bitmap_mid_at_ega();
