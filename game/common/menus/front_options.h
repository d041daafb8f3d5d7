// The front module's options: the options file, the options screen, the
// joystick calibration screen and the control flags that follow from the
// two control selectors.
#pragma once

template <class P> void front_options_screen();
template <class P> void front_joystick_calibration();
template <class P> void front_any_control_1_or_2();
template <class P> void front_load_options_file();
template <class P> void front_save_options_file();
