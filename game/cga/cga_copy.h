// The CGA program's reveal step (a bitmap shown a few bits at a time) and
// its rectangle copies from the screen into the current surface.
#pragma once

template <class P> void gfx_draw_bitmap_variant_c_cga();
template <class P> void gfx_draw_bitmap_variant_c_at_cga();
template <class P> void gfx_copy_rect_from_screen_cga();
template <class P> void gfx_copy_screen_rect_cga();
