// The EGA program's screen set-up and clears: the graphics start-up, the
// clip window and text colours of the current context, the whole-memory and
// clip-window clears, the palette registers from a table and one register.
#pragma once

template <class P> void gfx_set_clip_window_ega();
template <class P> void gfx_clear_screen_ega();
template <class P> void gfx_clear_clip_window_ega();
template <class P> void gfx_set_text_colors_ega();
template <class P> void gfx_init_video_ega();
template <class P> void gfx_set_palette_registers_ega();
template <class P> void gfx_set_palette_register_ega();
