// View-direction cells: the 32 cells from which a polygon object can be
// seen, the per-face masks of the cells that see its front, and the cell of
// a viewing direction. Cell c is bit 31 - c of a mask.
#pragma once

template <class P> void scene_init_geometry();
template <class P> void m3d_init_angles32();
template <class P> void m3d_init_tilt();
template <class P> void m3d_project32_setup();
template <class P> void m3d_project32();
template <class P> void m3d_abs_compare32();
template <class P> void m3d_transform32();
template <class P> void m3d_bounds32();
