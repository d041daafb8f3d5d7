// The introduction of every bout: the slideshow paced by the song's cues,
// then the ring with the billing and each boxer's weigh-in, sprites, name
// and pose. Fire skips either half; in a demonstration it ends the fight.
#pragma once

template <class P> void show_pre_fight_sequence();
