// The records screen of the ten best career boxers, with its erase, and
// one row of the opponent list with the opponent's purse.
#pragma once

template <class P> void career_records_screen();
template <class P> void career_draw_opponent_row();
