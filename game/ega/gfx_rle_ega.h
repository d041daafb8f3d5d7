// The EGA program's run-length bitmap: one body with its entries at a hot
// spot, at a corner, at the header's place, and the resume point inside it
// where a frame already set up goes on.
#pragma once

template <class P> void gfx_draw_rle_bitmap_hotspot_ega();
template <class P> void gfx_draw_rle_bitmap_at_ega();
template <class P> void gfx_draw_rle_bitmap_ega();
template <class P> void gfx_draw_rle_bitmap_resume_ega();
