// The front module's main menu and the small services it shares with the
// rest of the game: one bout, the quit question and the pause box.
#pragma once

template <class P> void front_start_fight();
template <class P> void front_quit_dialog();
template <class P> void front_pause_box();
template <class P> void front_main_menu();
