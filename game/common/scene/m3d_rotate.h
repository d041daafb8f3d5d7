// Angles between points, rotations of points about the three axes, a
// heading's turn of a horizontal offset, the camera transform of one point,
// the orientation of a frame of three points and the horizontal push-out.
// Points are Vec3 records passed as DS offsets; angles count 1024 a turn.
#pragma once

template <class P> void m3d_angle_yz();
template <class P> void m3d_heading_xz();
template <class P> void m3d_angle_xy();
template <class P> void m3d_rotate_points_x();
template <class P> void m3d_rotate_points_y();
template <class P> void m3d_rotate_points_z();
template <class P> void m3d_rotate_x_neg();
template <class P> void m3d_rotate_y_neg();
template <class P> void m3d_rotate_z_neg();
template <class P> void m3d_rotate_offset();
template <class P> void m3d_transform_about();
template <class P> void m3d_orient_to_vector();
template <class P> void m3d_orient_point();
template <class P> void m3d_aim_vector();
