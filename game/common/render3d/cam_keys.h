// The player's camera controls in a bout: the camera keys read once a pass,
// and the camera editor's flight of the eye point.
#pragma once

template <class P> void cam_edit_loop();
template <class P> void cam_select_keys();
