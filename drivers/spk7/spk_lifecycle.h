#pragma once

#include "drivers/common/slot_stubs.h"

template <class D> void spk_send_midi();
template <class D> void spk_return();
template <class D> void spk_init();
template <class D> void spk_init_at_31c();
template <class D> void spk_shutdown();
template <class D> void spk_silence();
template <class D> void spk_note_off();
template <class D> void spk_control_change();
template <class D> void spk_reset_controllers();
template <class D> void spk_pitch_bend();
template <class D> void spk_set_instrument();
