// The CGA program's copies of a ShapeTable into packed CGA pixels: from one
// colour number a pixel, and from up to four 1-bit planes; both through the
// 2 x 2 dither tables.
#pragma once

template <class P> void surf_shape_table_dither_cga();
template <class P> void surf_shape_table_dither_planes_cga();
