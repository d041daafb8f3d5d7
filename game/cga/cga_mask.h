// The CGA program's clipped AND and OR blits of packed bitmaps (the mouse
// pointer's mask and image among them), the entries the dispatcher knows
// inside the AND body, and the copy of a surface rectangle into a bitmap.
#pragma once

template <class P> void geo_set_near_plane_cga();
template <class P> void gfx_and_bitmap_clipped_anchored_cga();
template <class P> void gfx_and_bitmap_clipped_at_cga();
template <class P> void gfx_and_bitmap_clipped_cga();
template <class P> void gfx_and_bitmap_shift1_stray_cga();
template <class P> void gfx_and_bitmap_shift2_stray_cga();
template <class P> void gfx_or_bitmap_clipped_anchored_cga();
template <class P> void gfx_or_bitmap_clipped_at_cga();
template <class P> void gfx_or_bitmap_clipped_cga();
template <class P> void gfx_draw_bitmap_variant_b_cga();
template <class P> void gfx_draw_bitmap_variant_a_cga();
template <class P> void gfx_grab_bitmap_cga();
