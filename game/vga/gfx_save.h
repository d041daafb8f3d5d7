// Rectangles read back from surfaces: screen rectangles copied into the
// current surface, a surface rectangle saved into a bitmap for drawing back
// later, and a bitmap revealed over several calls through a gap pattern.
#pragma once

template <class P> void gfx_copy_screen_rect();
template <class P> void gfx_copy_rect_from_screen();
template <class P> void gfx_save_bitmap_at_origin();
template <class P> void gfx_save_bitmap_at();
template <class P> void gfx_save_bitmap();
template <class P> void gfx_draw_bitmap_variant_c_at();
template <class P> void gfx_draw_bitmap_variant_c();
template <class P> void gfx_draw_bitmap_variant_c_inner();
