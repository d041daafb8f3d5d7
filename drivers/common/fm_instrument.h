// The FM driver's instruments, controllers and pitch slots.
#pragma once

// Declares the routines that load instruments, apply controllers and set or bend pitch for a
// driver D. They take no C++ arguments, working on emulated registers and stack; the _at_ forms
// resume a routine partway through.
template <class D> void fm_load_operator();
template <class D> void fm_effect();
template <class D> void drv_slot_set_instrument();
template <class D> void drv_slot_set_instrument_at_b7();
template <class D> void drv_slot_set_instrument_at_c6();
template <class D> void drv_slot_control_change();
template <class D> void drv_slot_channel_volume();
template <class D> void drv_slot_set_frequency();
template <class D> void drv_slot_set_pitch();
template <class D> void drv_slot_bend_pitch();
template <class D> void drv_slot_bend_pitch_at_3c7();
template <class D> void drv_slot_bend_pitch_at_3e8();
template <class D> void drv_slot_voice_update();
template <class D> void drv_slot_voice_update_at_2d4();
