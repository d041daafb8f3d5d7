// The line drawer of the renderer: walks the pixels of a LineRecord that
// the line clipper set up, in one of ten patterns.
#pragma once

template <class P> void gfx_draw_line();
template <class P> void gfx_draw_line_vertical_tail();
template <class P> void gfx_draw_line_diagonal_left();
