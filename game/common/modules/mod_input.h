// Joystick selection and Num Lock: one joystick kept in the joystick
// module's flag byte, and the BIOS's Num Lock switched off.
#pragma once

template <class P> void mod_joystick_keep_second();
template <class P> void mod_joystick_keep_first();
template <class P> void mod_numlock_off();
