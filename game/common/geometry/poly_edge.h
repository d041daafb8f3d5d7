// The polygon edge walkers: one edge's LineRecord into the span tables of
// the polygon fill that called them, the first chain written, the second
// merged in, the rows clipping cut away kept as bounds of the window.
#pragma once

template <class P> void poly_span_edge_forward();
template <class P> void poly_span_edge_forward_mode1();
template <class P> void poly_span_edge_backward();
