// One frame of a fight in progress: the single 3D view or the grid of nine
// camera views, the end of a round, the round signal, the camera keys, the
// highlight of the selected grid cell, the view's size and its border.
#pragma once

template <class P> void bout_round_signal();
template <class P> void bout_toggle_cell_highlight();
template <class P> void bout_fight_frame();
template <class P> void bout_frame_view_a();
template <class P> void bout_draw_view_border();
template <class P> void bout_clear_view_area();
template <class P> void bout_camera_keys();
