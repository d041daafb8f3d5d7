// The EGA program's line drawer: one LineRecord drawn along its direction
// code into the current surface, and the entries inside its loops.
#pragma once

template <class P> void gfx_draw_line_ega();
template <class P> void gfx_draw_line_steep_left_ega();
template <class P> void gfx_draw_line_stop_ega();
template <class P> void gfx_draw_line_next_plane_ega();
template <class P> void gfx_draw_line_screen_step_ega();
