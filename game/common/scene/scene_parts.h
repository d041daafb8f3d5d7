// A figure's head as the renderer draws it: a disc, a disc with a band from
// the neck, or the head object's faces sorted by depth, deepest first.
#pragma once

template <class P> void scene_part_vertex();
template <class P> void scene_part_transform_a();
template <class P> void scene_part_transform_b();
template <class P> void scene_draw_object_parts();
