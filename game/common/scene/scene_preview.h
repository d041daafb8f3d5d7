// The preview figure's scales and parameters: a boxer's three figure scales
// with the figure dimensions derived from the middle one, and the three
// figure parameter words picked from an eight-entry table.
#pragma once

template <class P> void scene_set_scale();
template <class P> void scene_set_object_params();
