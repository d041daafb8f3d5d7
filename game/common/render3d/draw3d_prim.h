// The renderer's bottom layer: edges between two points of a point model
// (one pixel, constant width or tapering), faces from index lists and discs,
// clipped at the near depth and reported to the dirty rectangles.
#pragma once

template <class P> void draw3d_projected_edge();
template <class P> void draw3d_disc();
template <class P> void draw3d_model_part();
template <class P> void draw3d_face();
template <class P> void draw3d_tapered_edge();
template <class P> void draw3d_model_shape();
