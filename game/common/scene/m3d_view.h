// The view of a 3D frame: the world-to-camera rotation, the figures'
// rotations and origins in camera coordinates, the background points, and
// the two point-list transforms with their projections.
#pragma once

template <class P> void m3d_view_setup();
template <class P> void m3d_view_start();
template <class P> void m3d_view_reset();
template <class P> void m3d_build_view_matrix();
template <class P> void m3d_path_step();
