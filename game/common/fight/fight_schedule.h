// The fight's frame: the tick that runs the clock and schedules the two
// boxers' updates in time order, the boxer update itself with its facing
// turn, the boxers' distance, and the replay seek and exit.
#pragma once

template <class P> void fight_tick();
template <class P> void fight_advance_clock();
template <class P> void fight_run_until();
template <class P> void fight_leave_replay();
template <class P> void fight_boxer_update();
template <class P> void fight_boxer_turn();
template <class P> void fight_measure_distance();
