// Rectangles (four signed words x0, y0, x1, y1, far corner exclusive) and
// the update list: the areas of the 3D view that changed in this frame,
// kept free of overlaps. Shared by the four programs.
#pragma once

template <class P> void surf_reset_update_list();
template <class P> void surf_rect_contains();
template <class P> void surf_rect_try_merge();
template <class P> void surf_rects_overlap();
template <class P> void surf_clamp_rect_to_view();
template <class P> void surf_rect_union();
template <class P> void surf_update_list_remove();
template <class P> void surf_update_list_add();
