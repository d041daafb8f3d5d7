// The fight's data: the resources of the animations and the arena loaded,
// relocated and released, the values derived from them, and the one-time
// set-up of the fight engine.
#pragma once

template <class P> void fight_load_resource();
template <class P> void fight_load_player_model();
template <class P> void fight_free_player_model();
template <class P> void fight_load_opponent_model();
template <class P> void fight_free_opponent_model();
template <class P> void fight_load_common_data();
template <class P> void fight_free_boxer_data();
template <class P> void fight_data_init();
