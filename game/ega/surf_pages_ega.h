// The EGA program's screen pages and surfaces: the page contexts and their
// flip, the off-screen planar surfaces, the clip window of a given context
// and the rectangle copies between video pages and into a surface.
#pragma once

template <class P> void surf_select_screen_ega();
template <class P> void mod_select_backbuffer_ega();
template <class P> void mod_show_backbuffer_ega();
template <class P> void surf_get_page_index_ega();
template <class P> void gfx_set_surface_clip_window_ega();
template <class P> void surf_init_screen_pages_ega();
template <class P> void surf_create_buffer_ega();
template <class P> void gfx_copy_page_rect_ega();
template <class P> void gfx_copy_shown_page_rect_ega();
template <class P> void gfx_copy_screen_rect_ega();
