// The FM voice engine's shared routines (FMA7, and DSP7's copies).
#pragma once

// Voice 0 drives the sample player and voice v drives FM channel v - 1, through far-called slots
// over near helpers that take registers.
template <class D> void fm_key_off();
template <class D> void opl_sample_stop();
template <class D> void fm_pitch_word();
template <class D> void fm_sample_rate();
template <class D> void fm_set_level();
template <class D> void drv_slot_note_on();
template <class D> void drv_slot_note_on_at_138();
// Re-enters note on after the pitch call: AX = pitch word, with DI, ES:BX and the BP frame still
// live.
template <class D> void drv_slot_note_on_at_14e();
template <class D> void drv_slot_note_off();
template <class D> void drv_slot_voice_stop();
template <class D> void drv_slot_channel_notes_off();
template <class D> void drv_slot_sample_status();
