// The facing test of a projected polygon: do its first three screen points
// run clockwise (y growing downward)?
#pragma once

template <class P> void scene_sort_depth();
