// The title and attract sequence of the game's main module and its helpers:
// the three-stage picture, the marker wait, the wipe to the screen and the
// nine text pages. Shared by the four programs.
#pragma once

template <class P>
void title_sequence();
template <class P>
void game_draw_picture_frames();
template <class P>
void game_wait_sound_or_fire();
template <class P>
void game_show_screen_until_fire();
template <class P>
void game_reveal_strip();
template <class P>
void game_print_title_page();
