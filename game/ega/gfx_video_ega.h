// The EGA program's small video module: the flash of one palette register
// set up and stepped down to the register's own colour, the colour of the
// menu previews' models, triangles and the shapes of 3D objects.
#pragma once

template <class P> void gfx_palette_fade_step_ega();
template <class P> void gfx_start_palette_fade_ega();
template <class P> void gfx_select_palette_colour_ega();
template <class P> void gfx_fill_triangle_ega();
template <class P> void gfx_draw_point_shapes_ega();
