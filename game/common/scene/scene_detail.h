// The 3D detail level: set, stepped, and adapted once a drawn frame to the
// time the last five frames took on the fight clock.
#pragma once

template <class P> void scene_set_projection();
template <class P> void scene_set_view_distance();
template <class P> void scene_refresh();
template <class P> void scene_set_update();
template <class P> void scene_update_all();
