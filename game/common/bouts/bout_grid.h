// Switching the fight view between the single 3D view and the grid of nine
// small camera views.
#pragma once

template <class P> void bout_toggle_grid();
