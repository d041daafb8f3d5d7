// The CGA program's mode control, clip windows and off-screen surfaces: the
// card put into mode 4, the picture switched on and off, the clip window of
// the current or a given DrawContext (kept in pixels and in bytes of four
// pixels), surfaces carved from the context pool, and the text colours.
#pragma once

template <class P> void gfx_set_mode_control_cga();
template <class P> void gfx_init_video_mode_cga();
template <class P> void sys_code_data_entry();
template <class P> void surf_context_pool_entry();
template <class P> void gfx_set_clip_window_cga();
template <class P> void surf_set_context_clip_cga();
template <class P> void surf_create_buffer_cga();
template <class P> void gfx_set_text_colors_cga();
