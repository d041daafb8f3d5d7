// The game's main routine: start-up of every service, the command words,
// the sound driver and resident data, the memory check, then title sequence
// and main menu in turns for ever. Shared by the four programs.
#pragma once

template <class P>
void game_main();
template <class P>
void game_null_hotkey();
