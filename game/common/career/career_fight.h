// The career game from the main menu: the chain of screens with the
// career's forced match settings, and the career bout booked into the
// player's career entry.
#pragma once

template <class P> void career_screen_sequence();
template <class P> void career_play_fight();
