// The CGA program's span fills: the plain span routine of its polygons (and
// of the filled disc), and the pattern span routine that paints only a
// stipple's pixels.
#pragma once

template <class P> void gfx_fill_spans_cga();
template <class P> void gfx_fill_spans_pattern_cga();
template <class P> void gfx_fill_spans_with_pattern_cga();
