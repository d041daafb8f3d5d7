// The polygon span fill of the renderer: rows from a left to a right table
// of x values, in one colour or through an 8 x 2 pattern.
#pragma once

template <class P> void gfx_fill_spans();
template <class P> void gfx_fill_spans_pattern_word();
template <class P> void gfx_fill_spans_pattern();
