// Rotation matrices about the three axes, a thick line drawn as a filled
// quadrilateral, and an ellipse filled as a 32-vertex polygon.
#pragma once

template <class P> void mod_draw_rotated_quad();
template <class P> void mod_rot_matrix_x();
template <class P> void mod_rot_matrix_y();
template <class P> void mod_rot_matrix_z();
template <class P> void mod_fill_ellipse();
template <class P> void mod_ellipse_points();
