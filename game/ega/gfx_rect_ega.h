// The EGA program's pixels and rectangles: the pixel with and without its
// clip, the rectangle fill (one body, its clipped entry, the inner entries of
// its plane loops and its screen stage), and the AND, OR and XOR rectangles
// with and without their clip.
#pragma once

template <class P> void gfx_put_pixel_ega();
template <class P> void gfx_put_pixel_clipped_ega();
template <class P> void gfx_fill_rect_ega();
template <class P> void gfx_fill_rect_clipped_ega();
template <class P> void gfx_fill_rect_third_entry_ega();
template <class P> void gfx_fill_rect_narrow_next_plane_ega();
template <class P> void gfx_fill_rect_buffer_planes_ega();
template <class P> void gfx_fill_rect_planar_ega();
template <class P> void gfx_and_rect_clipped_ega();
template <class P> void gfx_and_colour_rect_ega();
template <class P> void gfx_or_rect_clipped_ega();
template <class P> void gfx_or_colour_rect_ega();
template <class P> void gfx_xor_rect_clipped_ega();
template <class P> void gfx_xor_rect_ega();
