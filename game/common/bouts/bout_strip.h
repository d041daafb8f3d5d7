// The panel strip under the fight view: its background and corner studs,
// the round clock and the replay speed counter drawn on it, and the two
// boxers' names under the fight view.
#pragma once

template <class P> void bout_draw_counter();
template <class P> void bout_draw_bottom_panel();
template <class P> void bout_draw_corner_pixels();
template <class P> void bout_draw_panel_numbers();
template <class P> void bout_draw_two_texts();
template <class P> void bout_panel_options_row();
