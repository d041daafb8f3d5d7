// Fight set-up outside the simulation: a new fight's statistics and
// endurance, animation tables bound to loaded blocks, the preview boxer,
// and the mode and option words.
#pragma once

template <class P> void fight_prepare_model();
template <class P> void fight_release_block();
template <class P> void fight_set_phase8_mode();
template <class P> void fight_reset_boxers();
template <class P> void fight_clear_boxer_flag();
template <class P> void fight_preview_boxer_setup();
template <class P> void fight_set_option_flags();
