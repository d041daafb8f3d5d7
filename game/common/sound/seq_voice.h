// The sequencer's voices: a note takes a voice and reaches the driver, the
// voices age, release and run their envelopes, modulation and step tables,
// notes of channels are silenced, and channel controls reach the voices.
#pragma once

template <class P>
void seq_note_on();
template <class P>
void seq_alloc_voice();
template <class P>
void seq_play_event_note();
template <class P>
void seq_voice_set_frequency();
template <class P>
void snd_channel_last_key();
template <class P>
void seq_voice_note_off();
template <class P>
void seq_update_music_voices();
template <class P>
void seq_update_voices();
template <class P>
void seq_channel_notes_off();
template <class P>
void seq_set_channel_volume();
template <class P>
void seq_control_change();
template <class P>
void seq_pitch_bend();
template <class P>
void seq_apply_instrument();
