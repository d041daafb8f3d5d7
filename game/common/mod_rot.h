// The three axis rotation matrices (Q14) of a 1024-step angle.
#pragma once

template <class P> void mod_rot_matrix_x();
template <class P> void mod_rot_matrix_y();
template <class P> void mod_rot_matrix_z();
