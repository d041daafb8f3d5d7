// The fight's statistics panel of the game's main module: round number,
// three bars per boxer and the distance gauge, each redrawn only when its
// value changed. Shared by the four programs.
#pragma once

template <class P>
void game_draw_bar();
template <class P>
void game_draw_stats_panel();
template <class P>
void game_draw_distance_gauge();
