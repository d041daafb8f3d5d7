// Two panels of the in-fight menu: the replay control panel (rewind, play,
// step, pause, speed, fast forward, jump to the end) and the settings panel
// (sound switches, loading and saving the camera set-up file).
#pragma once

template <class P> void bout_replay_panel();
template <class P> void bout_panel_settings();
