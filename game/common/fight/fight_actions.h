// Making a boxer act: canned actions and move sequences, punch requests,
// action animations in the boxer's five slots, the cost of a thrown punch,
// and the display words that go with them.
#pragma once

template <class P> void fight_set_boxer_global();
template <class P> void fight_copy_boxer_f0();
template <class P> void fight_boxer_set_f0();
template <class P> void fight_boxer_flip_flag();
template <class P> void fight_boxer_start_sequence();
template <class P> void fight_start_action();
template <class P> void fight_boxer_request_punch();
template <class P> void fight_boxer_set_state();
template <class P> void fight_charge_punch();
