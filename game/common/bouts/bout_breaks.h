// The panels shown while no round runs: the break panel before the first
// round and between rounds, and the final panel once the bout is decided.
// Each returns 0 to go on, -1 to open the in-fight menu.
#pragma once

template <class P> void bout_between_rounds_panel();
template <class P> void bout_final_panel();
