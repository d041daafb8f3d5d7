// Control words (up, down, right, left, two buttons) from the key-down
// table, the players' key lists and the joystick. Shared by the four programs.
#pragma once

template <class P> void input_keys_left_cluster();
template <class P> void input_keys_keypad();
template <class P> void input_read_controls();
template <class P> void input_joystick_buttons();
template <class P> void input_nibble_lookup();
