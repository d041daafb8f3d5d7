// The fight phases: the phase change with each phase's set-up, the boxers'
// placement for a phase, and the start of a fight and of a round.
#pragma once

template <class P> void fight_set_phase();
template <class P> void fight_place_boxers();
template <class P> void fight_init();
template <class P> void fight_start_round();
