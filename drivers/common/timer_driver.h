// The routines of the drivers that play sounds from a timer interrupt of
// their own (SPK7, TNS7) where the two differ only in the offsets their
// code returns to: the slots that do nothing, shutdown, the sound's status
// and the forced end of a sound.
#pragma once

#include "drivers/common/slot_stubs.h"

template <class D> void timer_send_midi();
template <class D> void timer_note_off();
template <class D> void timer_pitch_bend();
template <class D> void timer_reset_controllers();
template <class D> void timer_shutdown();
template <class D> void timer_sample_done();
template <class D> void timer_playback_reset();
