// The computer opponent: the fight's random source and the choice of a
// computer-driven boxer's next command.
#pragma once

template <class P> void ai_random();
template <class P> void ai_choose_command();
