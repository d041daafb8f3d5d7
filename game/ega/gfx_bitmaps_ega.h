// The EGA program's planar bitmaps: one body with twenty entries in three
// groups (replace, AND, OR), at the header's place, at a given place or
// with the hot spot there, clipped to the window or not; the join where the
// hot-spot entries meet; the clearing of a bitmap's area in a buffer plane
// and on the screen; two labels inside the AND loop for shift 2 and a stray
// address inside the shift-1 loop; and, before it, the near-plane setter (the shared one).
#pragma once

template <class P> void gfx_and_bitmap_fast_hotspot_ega();
template <class P> void gfx_and_bitmap_fast_at_ega();
template <class P> void gfx_and_bitmap_ega();
template <class P> void gfx_and_bitmap_clipped_hotspot_ega();
template <class P> void gfx_and_bitmap_clipped_at_ega();
template <class P> void gfx_and_bitmap_clipped_ega();
template <class P> void gfx_draw_bitmap_fast_hotspot_ega();
template <class P> void gfx_blit_fast_hotspot_join_ega();
template <class P> void gfx_draw_bitmap_fast_at_ega();
template <class P> void gfx_draw_bitmap_fast_ega();
template <class P> void gfx_draw_bitmap_hotspot_ega();
template <class P> void gfx_draw_bitmap_at_ega();
template <class P> void gfx_draw_bitmap_ega();
template <class P> void gfx_or_bitmap_fast_hotspot_ega();
template <class P> void gfx_or_bitmap_fast_at_ega();
template <class P> void gfx_or_bitmap_ega();
template <class P> void gfx_or_bitmap_clipped_hotspot_ega();
template <class P> void gfx_or_bitmap_clipped_at_ega();
template <class P> void gfx_or_bitmap_clipped_ega();
template <class P> void gfx_blit_stray_entry_3db4_ega();
template <class P> void gfx_blit_and_shift2_row_end_ega();
template <class P> void gfx_blit_and_shift2_plane_test_ega();
template <class P> void gfx_blit_clear_area_ega();
template <class P> void gfx_blit_clear_area_screen_ega();
