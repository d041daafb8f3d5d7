// The Tandy run-length decoders: a stream of runs and literal groups of
// destination bytes (two pixels each) stored, ANDed or ORed into the current
// surface row by row, at the header's position, at a point or with the
// anchor on a point; the clipped decoder passes over the bytes outside the
// window, or hands a bitmap that lies wholly inside to the unclipped body.
// Pictures of one colour index a pixel are drawn through the four nibble
// maps, by row phase and pixel parity.
#pragma once

template <class P> void gfx_and_rle_bitmap_at_hotspot_tandy();
template <class P> void gfx_and_rle_bitmap_at_tandy();
template <class P> void gfx_and_rle_bitmap_tandy();
template <class P> void gfx_draw_rle_bitmap_clipped_at_hotspot_tandy();
template <class P> void gfx_draw_rle_bitmap_clipped_hotspot_body_tandy();
template <class P> void gfx_draw_rle_bitmap_clipped_alt_tandy();
template <class P> void gfx_draw_rle_bitmap_clipped_tandy();
template <class P> void gfx_draw_rle_bitmap_anchored_tandy();
template <class P> void gfx_draw_rle_bitmap_resume_tandy();
template <class P> void gfx_draw_rle_bitmap_at_tandy();
template <class P> void gfx_draw_rle_bitmap_tandy();
template <class P> void gfx_draw_rle_stream();
template <class P> void gfx_or_rle_bitmap_at_hotspot_tandy();
template <class P> void gfx_or_rle_bitmap_at_tandy();
template <class P> void gfx_or_rle_bitmap_tandy();
template <class P> void gfx_draw_rle_bitmap_remapped_anchored_tandy();
template <class P> void gfx_draw_rle_bitmap_remapped_at_tandy();
template <class P> void gfx_draw_rle_bitmap_remapped_tandy();
template <class P> void surf_build_nibble_maps_tandy();
