// The renderer's surfaces: the clip-window setters and the creation of an
// off-screen buffer, its context carved from the surface pool.
#pragma once

template <class P> void gfx_set_surface_clip_window();
template <class P> void gfx_set_surface_clip_window_body();
template <class P> void gfx_set_clip_window();
template <class P> void surf_create_buffer();
