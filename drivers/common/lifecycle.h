// The FM driver's start, silence and stop slots, and the answer of the slots
// it does not serve.
#pragma once

#include "drivers/common/slot_stubs.h"

template <class D> void drv_slot_init();
template <class D> void drv_slot_init_at_967();
template <class D> void drv_slot_init_at_96e();
template <class D> void drv_slot_init_at_975();
template <class D> void drv_slot_init_at_97c();
template <class D> void drv_slot_silence();
template <class D> void drv_slot_shutdown();
