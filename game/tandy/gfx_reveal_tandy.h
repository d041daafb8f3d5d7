// The Tandy reveal: a bitmap drawn over the surface through a bit mask that
// turns one bit right from byte to byte, in twelve passes of every twelfth
// row, one step of a reveal in eight phases.
#pragma once

template <class P> void gfx_draw_bitmap_variant_c_at_tandy();
template <class P> void gfx_draw_bitmap_variant_c_stray_tandy();
template <class P> void gfx_draw_bitmap_variant_c_tandy();
