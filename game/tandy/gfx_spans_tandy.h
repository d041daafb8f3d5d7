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
