// Boxer motion: the motion value ramped toward its command, the stance
// weights and their follow-up animations, and the walk back to the mark.
#pragma once

template <class P> void fight_boxer_stance_step();
template <class P> void fight_boxer_move();
template <class P> void fight_boxer_go_to_mark();
