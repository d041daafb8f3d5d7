// Screen objects: for every object drawn into the back buffer the area it
// covered in this frame (its dirty Rect) and in the last frame drawn on the
// same buffer, grown by the drawing routines and fed into the update list.
// Shared by the four programs.
#pragma once

template <class P> void surf_swap_object_rects();
template <class P> void surf_collect_dirty_rects();
template <class P> void surf_init_objects();
template <class P> void surf_dirty_add_point();
template <class P> void surf_dirty_add_rect();
template <class P> void surf_dirty_add_points();
template <class P> void surf_dirty_add_box();
template <class P> void surf_dirty_add_bitmap();
template <class P> void surf_dirty_add_bitmap_at();
template <class P> void surf_mark_object_static();
template <class P> void surf_mark_objects_for_redraw();
