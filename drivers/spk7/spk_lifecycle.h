/*
 * Readies and silences the speaker; init goes through silence, then finishes in the tail that
 * spk_init_at_31c enters directly.
 */
#pragma once

#include "drivers/common/slot_stubs.h"

template <class D> void spk_return();
template <class D> void spk_init();
template <class D> void spk_init_at_31c();
template <class D> void spk_silence();
template <class D> void spk_control_change();
template <class D> void spk_set_instrument();
