// The sequencer's clock and interpreter: the timer callback, the music and
// effect steps, one step of a channel through its event stream, and the
// decoding of one encoded event into an event record.
#pragma once

template <class P>
void seq_timer_tick();
template <class P>
void seq_music_tick();
template <class P>
void seq_effects_tick();
template <class P>
void seq_run_channel();
template <class P>
void seq_set_output_channel();
template <class P>
void seq_lookup_instrument();
template <class P>
void seq_decode_event();
