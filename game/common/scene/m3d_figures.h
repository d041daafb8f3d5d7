// The figures' part of the view set-up: each figure's points carried into
// camera coordinates and onto the screen, its head's angles and whether the
// head is in view, and at the highest head detail the head object's
// visibility flags and points for the current view cell.
#pragma once

template <class P> void m3d_view_angle_a();
template <class P> void m3d_view_angle_b();
template <class P> void m3d_view_clip();
template <class P> void m3d_view_target_step();
template <class P> void m3d_view_build();
