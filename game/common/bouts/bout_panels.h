// Panels of the in-fight menu: the replay control panel (rewind, play,
// step, pause, speed, fast forward, jump to the end), the camera views panel, the scene panel (detail, scene update, view size)
// and the settings panel (sound switches, loading and saving the camera
// set-up file).
#pragma once

template <class P> void bout_replay_panel();
template <class P> void bout_panel_camera_views();
template <class P> void bout_panel_scene();
template <class P> void bout_panel_scene2();  // a second entry of the scene panel, where a program has it
template <class P> void bout_panel_settings();
