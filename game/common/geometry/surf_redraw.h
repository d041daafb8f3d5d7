// The per-frame redraw of the screen objects: their old areas erased from
// the back buffer before the scene is drawn, then the old and the new areas
// copied to the screen from the top down. Shared by the four programs.
#pragma once

template <class P> void surf_align_rect();
template <class P> void surf_align_rect_list();
template <class P> void surf_draw_object_box();
template <class P> void surf_restore_object_backgrounds();
template <class P> void surf_redraw_objects();
template <class P> void surf_clip_to_view_inner();
