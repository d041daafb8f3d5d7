// The EGA program's picture module: the band lines of the fight view, the
// backdrop drawn into the back buffer and grabbed into the 3D view surface,
// and a picture drawn through the back buffer and copied to the page shown.
#pragma once

template <class P> void ui_draw_band_lines_ega();
template <class P> void ui_load_overlay_picture_ega();
template <class P> void ui_draw_picture_ega();
