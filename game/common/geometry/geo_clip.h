// The line clipper: a line given by two end points becomes a LineRecord of
// the pixels inside the current clip window, with the rows the left and
// right bounds cut away counted; and the plain clipped line call.
#pragma once

template <class P> void geo_clip_edge();
template <class P> void geo_clip_line();
template <class P> void poly_draw_line();

// Points inside the clipper that a program's dispatcher holds as entries.
template <class P> void geo_clip_outcode_tandy();
template <class P> void geo_clip_bottom_tandy();
template <class P> void geo_clip_reject_tandy();
template <class P> void geo_clip_horizontal_tandy();
template <class P> void geo_clip_reduce_tandy();
