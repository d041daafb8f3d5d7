// The Tandy span routines the polygon fills call through their span hook:
// plain, patterned (the pattern's set bits only) and dithered (the set bits
// in the second colour, the others in the colour), each a row of pixels
// from a left to a right x, two pixels a byte.
#pragma once

template <class P> void gfx_fill_spans_dither_args_tandy();
template <class P> void gfx_fill_spans_dither_tandy();
template <class P> void gfx_fill_spans_tandy();
template <class P> void gfx_fill_spans_pattern_arg_tandy();
template <class P> void gfx_fill_spans_pattern_tandy();

// The two-colour polygon fills: (pattern, colour, second colour, count,
// vertices by pointer or on the stack), mode 1 for outlines inside the window.
template <class P> void poly_fill_dither_mode1_tandy();
template <class P> void poly_fill_dither_tandy();
template <class P> void poly_fill_dither_args_tandy();
template <class P> void poly_fill_dither_args_mode1_tandy();
