// The CGA program's span fills: the plain span routine of its polygons, the
// pattern span routine that paints only a stipple's pixels, and the filled
// circle drawn through the plain one.
#pragma once

template <class P> void gfx_fill_spans_cga();
template <class P> void gfx_fill_spans_pattern_cga();
template <class P> void gfx_fill_spans_with_pattern_cga();
template <class P> void poly_fill_circle();
