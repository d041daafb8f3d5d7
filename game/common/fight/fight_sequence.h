// Move sequences: taking a pending sequence, beginning and stepping its
// moves, releasing ended state slots, standing, and the per-update frame
// step of the boxer's base animation.
#pragma once

template <class P> void fight_boxer_begin_move();
template <class P> void fight_boxer_move_step();
template <class P> void fight_boxer_state_check();
template <class P> void fight_boxer_stand();
template <class P> void fight_boxer_guard_step();
