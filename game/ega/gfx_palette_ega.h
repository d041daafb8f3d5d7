// The EGA program's palette module: the flash of one palette register set
// up and stepped down to the register's own colour, and the colour of the
// menu previews' models.
#pragma once

template <class P> void gfx_palette_fade_step_ega();
template <class P> void gfx_start_palette_fade_ega();
template <class P> void gfx_select_palette_colour_ega();
