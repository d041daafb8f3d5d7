// The game's control of music and effects: songs started, stopped, gated,
// faded and asked after; effects started on the effect channels by
// priority, stopped, reserved and gated; all sound paused and resumed.
#pragma once

#include <cstdint>

// The return offsets of the effect routines' calls, in the code segment,
// for a program that places them (`P::cs::effect_returns`); in the others
// each call returns to the calling routine's entry: the play's call of the
// play on a channel, that one's call of the start, the start's calls of a
// taken-over channel's stop and of the channel's set-up, the stop's calls
// of the note-off and of the set-up, and the release's call of the stop.
struct SndEffectReturns {
    uint16_t play, play_at_start, start_stop, start_stream, stop_notes_off, stop_stream, release_stop;
};

template <class P>
void snd_start_music();
template <class P>
void snd_stop_music();
template <class P>
void snd_music_enable();
template <class P>
void snd_music_disable();
template <class P>
void snd_music_finished();
template <class P>
void snd_set_music_channels_volume();
template <class P>
void snd_set_music_volume();
template <class P>
void snd_fade_out_music();
template <class P>
void snd_channel_marker();
template <class P>
void snd_play_effect();
template <class P>
void snd_play_effect_at();
template <class P>
void snd_start_effect();
template <class P>
void snd_stop_effect_channel();
template <class P>
void snd_release_effect_channel();
template <class P>
void snd_reserve_effect_channel();
template <class P>
void snd_effect_channel_idle();
template <class P>
void snd_effects_enable();
template <class P>
void snd_effects_disable();
template <class P>
void snd_pause();
template <class P>
void snd_resume();
