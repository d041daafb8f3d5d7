// The CGA program's line drawer: a LineRecord's pixels, each a two-bit field
// of its byte, horizontal runs in whole bytes; and the entries the
// dispatcher knows inside it.
#pragma once

template <class P> void gfx_draw_line_cga();
template <class P> void gfx_draw_line_hrun_cga();
template <class P> void gfx_draw_line_hrun_rest_cga();
template <class P> void gfx_line_loop_stray_cga();
