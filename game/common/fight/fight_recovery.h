// A boxer's recovery step (stamina, health, endurance, getting up and the
// values that follow its condition) and the start of a requested punch.
#pragma once

template <class P> void fight_boxer_recover();
template <class P> void fight_boxer_arm_step();
