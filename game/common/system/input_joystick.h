// The two analogue sticks on the game port: a read that times the enabled
// axes and keeps learning each axis's range, the enable routines and the
// axis positions. Shared by the four programs.
#pragma once

template <class P> void input_joystick_read();
template <class P> void input_joystick_probe();
template <class P> void input_joystick_enable_a();
template <class P> void input_joystick_enable_b();
template <class P> void input_joystick_x1();
template <class P> void input_joystick_y1();
template <class P> void input_joystick_x2();
template <class P> void input_joystick_y2();
