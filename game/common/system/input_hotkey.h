// The hotkey table: keys bound to far routines that run wherever the game
// polls its input. Shared by the four programs.
#pragma once

template <class P> void input_run_hotkey();
template <class P> void input_add_hotkey();
template <class P> void input_remove_hotkey();
