// Whether a program's table has a routine written yet: a shared module's
// test that runs on real callees of another area waits, for a program
// whose table still lacks one, until that area is written.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>

template <class P>
bool all_written(std::initializer_list<typename P::Rid> ids) {
    for (auto id : ids)
        if (P::fn[size_t(id)] == nullptr) return false;
    return true;
}

// Skips the case while one of the callees it runs is not written.
#define SKIP_UNLESS_WRITTEN(P, ...)                                                   \
    if (!all_written<P>({__VA_ARGS__}))                                               \
        GTEST_SKIP() << P::name << ": a callee of another area is not written yet"

// The Q14 arithmetic, angles, matrices and projection that the 3D modules'
// tests run on for real.
#define SKIP_UNLESS_GEOMETRY_WRITTEN(P, ...)                                                                  \
    SKIP_UNLESS_WRITTEN(P, P::Rid::geo_fixmul, P::Rid::geo_sin, P::Rid::geo_cos, P::Rid::geo_atan2,           \
                        P::Rid::geo_vector_length, P::Rid::geo_mat3_mul, P::Rid::geo_mat3_mul_vec,            \
                        P::Rid::geo_mat3_transpose, P::Rid::geo_project_point, P::Rid::mod_rot_matrix_x,      \
                        P::Rid::mod_rot_matrix_y, P::Rid::mod_rot_matrix_z __VA_OPT__(, ) __VA_ARGS__)
