// The two sides of the boxer screens: a roster or career boxer put on a
// side, the preview pose that copies a profile in and sets up the side's
// figure, the control label under each picture box, and the backgrounds
// of the pair view and the one-boxer view.
#pragma once

template <class P> void career_show_roster_boxer();
template <class P> void career_show_career_boxer();
template <class P> void career_set_preview_pose();
template <class P> void career_print_control_name();
template <class P> void career_is_computer_boxer();
template <class P> void career_draw_boxer_pair_view();
template <class P> void career_draw_boxer_view();
