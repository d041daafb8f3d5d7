// The filled disc: rows from the half-width tables of the game's data,
// mirrored about the centre, clipped and handed to the span routine in one
// call; one pixel for the smallest, a polygon for the largest.
#pragma once

template <class P> void geo_set_near_plane();
template <class P> void poly_fill_circle();
template <class P> void poly_fill_circle_body();
template <class P> void poly_fill_circle_rows();
template <class P> void poly_fill_circle_draw();
template <class P> void poly_fill_circle_polygon();
