// The ranking list on which the next career opponent is picked.
#pragma once

template <class P> void career_ranking_screen();
