/*
 * Starts and silences the sound hardware; the variants with _at_ in their names resume a routine
 * where one of its calls returns.
 */
#pragma once

#include "drivers/common/slot_stubs.h"

template <class D> void tns_init();
template <class D> void tns_init_at_61a();
template <class D> void tns_silence();
template <class D> void tns_silence_at_656();
template <class D> void tns_silence_at_65c();
template <class D> void tns_silence_at_662();
template <class D> void tns_bios_wait_stub();
template <class D> void tns_empty_15();
template <class D> void tns_voices_tick();
