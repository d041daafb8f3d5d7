// A bout's bookkeeping: the round's activity record, the knockdown count,
// the end of a round or of the fight, the judges' cards and the decision,
// and holding and releasing the fight's clock.
#pragma once

template <class P> void fight_release_clock();
template <class P> void fight_hold_clock();
template <class P> void fight_reset_round_state();
template <class P> void fight_check_decision();
template <class P> void fight_stop_countdown();
template <class P> void fight_score_round();
template <class P> void fight_halt_action();
template <class P> void fight_start_countdown();
template <class P> void fight_end_round();
template <class P> void fight_enter_replay();
