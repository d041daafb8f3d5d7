// The back buffer, the view surface and the 3D view's geometry, the
// per-buffer redraw flags, and the rectangle operations on the current
// surface: clip, fill, restore from the view surface, copy from the back
// buffer, present. Shared by the four programs.
#pragma once

template <class P> void surf_copy_back_buffer_rect();
template <class P> void surf_copy_back_buffer_area();
template <class P> void surf_fill_view_rect();
template <class P> void surf_clip_to_rect();
template <class P> void surf_fill_rect_area();
template <class P> void surf_create_back_buffer();
template <class P> void surf_select_back_buffer();
template <class P> void surf_present_frame();
template <class P> void surf_free_back_buffer();
template <class P> void surf_set_flip_present();
template <class P> void surf_restore_rect();
template <class P> void surf_restore_bitmap_area();
template <class P> void surf_set_redraw_flags();
template <class P> void surf_clear_redraw_flags();
template <class P> void surf_update_view_rect();
template <class P> void surf_set_view_position();
template <class P> void surf_set_view_size();
template <class P> void surf_clip_to_view();
template <class P> void surf_create_view_buffer();
template <class P> void surf_free_view_buffer();
