// The statistics panel of both boxers, written over the fight's view.
#pragma once

template <class P> void bout_statistics_panel();
