// Point arithmetic for the 3D code: sums, differences and midpoints into the
// module's own result records, lengths and distances, Q14 interpolation,
// scaling in place, Q14 quotients and a randomised scale. Points are Vec3
// records (three signed words) passed as DS offsets.
#pragma once

template <class P> void m3d_abs();
template <class P> void m3d_vec_add();
template <class P> void m3d_vec_sub();
template <class P> void m3d_far_vec_sub();
template <class P> void m3d_vec_midpoint();
template <class P> void m3d_vec_midpoint2();
template <class P> void m3d_vec_length();
template <class P> void m3d_distance();
template <class P> void m3d_distance_xz();
template <class P> void m3d_lerp_q14();
template <class P> void m3d_blend_q14();
template <class P> void m3d_blend_q14_b();
template <class P> void m3d_div_q14();
template <class P> void m3d_div_q14_sat();
template <class P> void m3d_random_offset();
