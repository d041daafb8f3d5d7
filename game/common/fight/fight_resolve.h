// Punches: the state slot steps with their frame displacement, the punch
// resolution, and the test that ends a move step.
#pragma once

template <class P> void fight_boxer_punch_update();
template <class P> void fight_punch_phase();
template <class P> void fight_punch_pose();
template <class P> void fight_resolve_punch();
template <class P> void fight_boxer_hit_reaction();
