// The CGA program's small video module (triangles, the preview colour,
// point shapes) and its picture module (the display switched on, the band
// lines, the overlay picture, a picture drawn).
#pragma once

template <class P> void gfx_fill_triangle_cga();
template <class P> void gfx_select_palette_colour_cga();
template <class P> void gfx_draw_point_shapes_cga();
template <class P> void gfx_video_constant_cga();
template <class P> void ui_show_picture_with_palette_cga();
template <class P> void ui_draw_band_lines_cga();
template <class P> void ui_load_overlay_picture();
template <class P> void ui_draw_picture();
