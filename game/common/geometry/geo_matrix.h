// Rotations and 3D segments: a vector times a Q14 matrix, the product and
// the transpose of two matrices, and the point where a segment crosses a
// given depth (or the near plane). Records are in the data segment, given by
// near pointers. Shared by the four programs.
#pragma once

template <class P> void geo_mat3_mul_vec();
template <class P> void geo_mat3_mul();
template <class P> void geo_mat3_transpose();
template <class P> void geo_segment_at_near_plane();
template <class P> void geo_segment_at_depth();
