// Text printing of the game's main module: a line outlined at a position,
// centred and outlined, or centred plain. Shared by the four programs.
#pragma once

template <class P>
void game_print_outlined();
template <class P>
void game_print_centered();
template <class P>
void game_print_measured();
