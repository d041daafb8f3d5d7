// The in-fight menu's entries: which are usable, and running the one chosen
// (the stop entry with its two questions, or one of the panels).
#pragma once

template <class P> void bout_enable_menu_entries();
template <class P> void bout_in_fight_menu();
