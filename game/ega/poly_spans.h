// The EGA program's span routines of the polygon fills and their two-colour
// front-ends: rows from a left x to a right x filled on the planar screen
// through write mode 2 and the latches, or in the planes of an off-screen
// surface, one plane segment each; plain, stippled by a two-row pattern, or
// in two colours after the pattern.
#pragma once

template <class P> void poly_fill_dither_mode1_ega();
template <class P> void poly_fill_dither_ega();
template <class P> void poly_fill_dither_args_ega();
template <class P> void poly_fill_dither_args_mode1_ega();
template <class P> void poly_span_dither_set_ega();
template <class P> void poly_span_dither_ega();
template <class P> void gfx_fill_spans_ega();
template <class P> void gfx_fill_spans_pattern_arg_ega();
template <class P> void gfx_fill_spans_pattern_ega();
