// The Tandy line drawer: the pixels of a LineRecord the clipper accepted,
// one case for each direction code, two pixels a byte, and the entries that
// the dispatcher answers inside its loops.
#pragma once

template <class P> void gfx_draw_line_tandy();
template <class P> void gfx_draw_line_inner_entry_tandy();
template <class P> void gfx_draw_line_loop_steep_tandy();
template <class P> void gfx_draw_line_loop_left_tandy();
template <class P> void gfx_draw_line_loop_right_tandy();
