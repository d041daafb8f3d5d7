// Music and effects of the game's main module: the sound start-up, songs by
// number, effects by number under the rules of the fight, the sample bank
// in the effect buffer and the question whether an effect still plays.
// Shared by the four programs.
#pragma once

template <class P>
void game_play_sound();
template <class P>
void game_load_song();
template <class P>
void game_stop_music();
template <class P>
void game_sound_finished();
template <class P>
void game_init_sound();
template <class P>
void game_load_and_play_effect();
