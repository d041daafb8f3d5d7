// Shape tables: sets of bitmaps in one far block, each addressed by index or
// by a four-character name, and the far-pointer arithmetic they use; the
// whole-table conversions into plain row-by-row 8-bit bitmaps (colour
// remap, expansion of bit planes, transposition of column-ordered blocks,
// reordering of column-ordered interlaced entries). Shared by the four
// programs.
#pragma once

template <class P> void surf_far_to_linear();
template <class P> void surf_linear_to_far();
template <class P> void surf_shape_table_count();
template <class P> void surf_shape_table_entry();
template <class P> void surf_shape_table_name();
template <class P> void surf_shape_table_to_rows();
template <class P> void surf_shape_table_walk();
template <class P> void surf_shape_table_copy();
template <class P> void surf_shape_table_convert();
