/*
 * Turns keys, frequencies and bends into PIT counts kept per voice, from which spk_voices_tick
 * sounds at most one.
 */
#pragma once

template <class D> void spk_note_on();
template <class D> void spk_note_on_at_3e9();
template <class D> void spk_channel_volume();
template <class D> void spk_voice_stop();
template <class D> void spk_voice_stop_at_422();
/* For 440 Hz the argument is 7040, and 19090880 / 7040 gives count 2711. */
template <class D> void spk_set_frequency();
template <class D> void spk_voice_update();
template <class D> void spk_set_divisor();
template <class D> void spk_key_divisor();
/* With only voices 1 and 3 on, tick_count 0 and 1 sound voice 3, 2 and 3 voice 1. */
template <class D> void spk_voices_tick();
