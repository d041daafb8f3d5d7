// The EGA program's reveal: a planar bitmap drawn as one step of an
// eight-step dissolve. Twelve interleaved passes of rows; in each row every
// plane group hands its span to a span routine named in the frame's list,
// which merges the source into the screen under a rotating pixel mask and
// comes back at the next-group point.
#pragma once

template <class P> void gfx_draw_bitmap_variant_c_at_ega();
template <class P> void gfx_draw_bitmap_variant_c_ega();
template <class P> void gfx_draw_bitmap_variant_c_next_plane_ega();
template <class P> void gfx_draw_bitmap_variant_c_span_ega();
