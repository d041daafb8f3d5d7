// The game's control of music and effects: songs started, stopped, gated,
// faded and asked after; effects started on the effect channels by
// priority, stopped, reserved and gated; all sound paused and resumed.
#pragma once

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
