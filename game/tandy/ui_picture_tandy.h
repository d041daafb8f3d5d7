// The Tandy program's picture module: the band lines of the fight's panels,
// the memory it reserves at the start, the overlay picture placed in the
// view surface and a run-length picture drawn at its own position.
#pragma once

template <class P> void ui_draw_band_lines_tandy();
template <class P> void ui_reserve_memory_tandy();
template <class P> void ui_load_overlay_picture_tandy();
template <class P> void ui_draw_picture_tandy();
