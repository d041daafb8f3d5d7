// The 3D renderer's shapes handed to the polygon fills: a triangle, and one
// shape of an object's projected points (a polygon, or a disc for a single
// point), dropped behind the eye or when it faces away.
#pragma once

template <class P> void gfx_fill_triangle();
template <class P> void gfx_draw_point_shapes();
