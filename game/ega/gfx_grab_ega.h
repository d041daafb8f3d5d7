// The EGA program's grab of a surface area into a planar bitmap, plane by
// plane: its entries at a hot spot, at a point (recorded in the header)
// and at the header's place.
#pragma once

template <class P> void gfx_save_bitmap_area_hotspot_ega();
template <class P> void gfx_draw_bitmap_variant_a_ega();
template <class P> void gfx_save_bitmap_area_ega();
