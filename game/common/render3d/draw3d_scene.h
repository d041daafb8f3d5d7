// One frame of the 3D scene and the figures' draw items: the item lists by
// camera and screen, the depth keys and their sort, the joint widths, and
// the composition around them (background, ring, sprite layers, count).
#pragma once

template <class P> void draw3d_sort_draw_list();
template <class P> void draw3d_select_draw_items();
template <class P> void draw3d_figures();
template <class P> void draw3d_compose_scene();
template <class P> void draw3d_set_sprite_layers();
