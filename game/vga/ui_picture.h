// Picture display of the MCGA/VGA program: the palette from the game's
// palette archive, a run-length picture at its header position, the
// background behind the 3D view, and the fixed sets of band lines.
#pragma once

template <class P> void ui_show_picture_with_palette();
template <class P> void ui_draw_band_lines();
template <class P> void gfx_video_module_init();
template <class P> void ui_load_overlay_picture();
template <class P> void ui_draw_picture();
