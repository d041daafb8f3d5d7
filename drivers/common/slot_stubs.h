// The answer of a slot a driver does not serve.
#pragma once

template <class D> void drv_slot_unsupported();
