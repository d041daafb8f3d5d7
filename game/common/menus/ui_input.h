// Small input and timing helpers of the menus: the random generator stirred
// against the display retrace at start-up, a bounded random number, the
// menu keys, the folded control word, the fire test and a wait for fire.
#pragma once

template <class P> void calibrate_timing();
template <class P> void ui_random_below();
template <class P> void ui_is_menu_key();
template <class P> void ui_read_joystick_axis();
template <class P> void ui_fire_pressed();
template <class P> void ui_wait_fire_or_timeout();
