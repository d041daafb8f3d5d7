// The 3D projection: its state (view size and origin, centre,
// scales, half-angles), the setters from 1024-step angles or degrees, the
// origin's move, and the projection of one camera-space point onto the
// screen. Shared by the four programs.
#pragma once

template <class P> void geo_set_projection_origin();
template <class P> void geo_set_projection();
template <class P> void geo_set_projection_angles();
template <class P> void geo_project_point();
