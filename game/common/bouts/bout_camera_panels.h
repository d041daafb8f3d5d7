// The camera panels of the in-fight menu: the camera options panel (step
// from camera to camera, the camera mode, the static background, the grid,
// the follow switch) and the camera editor it opens (steer, follow target,
// view angle, saving the camera set-up file).
#pragma once

template <class P> void bout_camera_options_panel();
template <class P> void bout_camera_editor();
