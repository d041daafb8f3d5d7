// The computer's tactics: a computer-driven boxer's working profile
// rewritten from its base profile and the state of the fight.
#pragma once

template <class P> void fight_update_tactics();
