// The line clipper: a line given by two end points becomes a LineRecord of
// the pixels inside the current clip window, with the rows the left and
// right bounds cut away counted; and the plain clipped line call.
#pragma once

template <class P> void geo_clip_edge();
template <class P> void geo_clip_line();
template <class P> void poly_draw_line();
