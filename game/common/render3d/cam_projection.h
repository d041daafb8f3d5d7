// The zoom: the view half angle, the projection made from it and the
// projected-size numerators that the renderer divides by a distance.
#pragma once

template <class P> void cam_projection_tables();
template <class P> void cam_set_projection();
template <class P> void cam_zoom_in();
template <class P> void cam_zoom_out();
