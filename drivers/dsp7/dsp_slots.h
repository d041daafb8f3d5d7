// DSP7's own slot routines: its start-up, its stop and silence slots, and
// the slots whose voice map differs from FMA7's (voice 0 through the DSP,
// voice 10 through the FM chip's sample player).
#pragma once

template <class D> void dsp7_slot_init();
template <class D> void dsp7_slot_init_at_9bf();
template <class D> void dsp7_slot_init_at_9e2();
template <class D> void dsp7_slot_init_at_9e9();
template <class D> void dsp7_slot_init_at_9f0();
template <class D> void dsp7_slot_init_at_a01();
template <class D> void dsp7_slot_silence();
template <class D> void dsp7_slot_silence_at_4e();
template <class D> void dsp7_slot_shutdown();
template <class D> void dsp7_slot_shutdown_at_a14();
template <class D> void dsp7_slot_shutdown_at_a17();
template <class D> void dsp7_slot_note_on();
template <class D> void dsp7_slot_note_on_at_120();
template <class D> void dsp7_slot_note_on_at_12c();
template <class D> void dsp7_slot_note_on_at_156();
template <class D> void dsp7_slot_note_on_at_16c();
template <class D> void dsp7_slot_voice_stop();
template <class D> void dsp7_slot_channel_notes_off();
template <class D> void dsp7_slot_sample_status();
