// Knockdowns and the referee's count, and the blow window that measures
// how exciting the fight has been.
#pragma once

template <class P> void fight_knockdown();
template <class P> void fight_knockdown_tail();
template <class P> void fight_countdown_step();
template <class P> void fight_score_blow();
template <class P> void fight_round_clock();
template <class P> void fight_ring_bounds();
