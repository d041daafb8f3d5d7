// The polygon fills: an outline (vertices by pointer or on the stack, or a
// list of line records) walked from its top to its bottom vertex into two
// span tables and handed to the renderer's span routine in one call, through
// the span and line hooks in the data segment.
#pragma once

template <class P> void poly_fill_mode1();
template <class P> void poly_fill_mode1_alias();
template <class P> void poly_fill();
template <class P> void poly_fill_args_mode1();
template <class P> void poly_fill_args();
template <class P> void poly_fill_line_records_mode1();
template <class P> void poly_fill_line_records();
template <class P> void poly_fill_pattern_mode1();
template <class P> void poly_fill_pattern();
template <class P> void poly_fill_pattern_shift();
template <class P> void poly_fill_pattern_args_mode1();
template <class P> void poly_fill_pattern_args();
