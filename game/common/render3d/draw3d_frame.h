// The 3D screen: the frame modes and their layouts (the fight view, the
// camera grid, the portraits, the text screens' view), the per-mode drawing
// parameters, and one frame of the current screen.
#pragma once

template <class P> void draw3d_init();
template <class P> void draw3d_set_viewport();
template <class P> void draw3d_set_view_params();
template <class P> void draw3d_set_view_layout();
template <class P> void draw3d_screen_frame();
