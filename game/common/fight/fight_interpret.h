// The command interpretation: one command byte of a boxer turned into
// getting up, actions, punches and the stepping wish.
#pragma once

template <class P> void fight_choose_command();
