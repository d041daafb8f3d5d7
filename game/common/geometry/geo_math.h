// Q14 fixed-point arithmetic and 1024-step angles: the rounded product, sine
// and cosine from the game's quarter-wave table, the two-argument arctangent,
// a vector's length, an unsigned 32-by-16 divide and the scalings by the
// projection's scales (a product, or a product divided). Shared by the four
// programs.
#pragma once

template <class P> void geo_fixmul();
template <class P> void geo_sin();
template <class P> void geo_cos();
template <class P> void geo_atan2();
template <class P> void geo_vector_length();
template <class P> void geo_udiv32();
template <class P> void geo_scale_by_focal_x();
template <class P> void geo_scale_by_focal_y();
template <class P> void geo_scale_ratio_x();
template <class P> void geo_scale_ratio_y();
