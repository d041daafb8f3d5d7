// The CGA program's copies of a ShapeTable into packed CGA pixels: from one
// colour number a pixel, and from up to four 1-bit planes; both through the
// 2 x 2 dither tables.
#pragma once

template <class P> void surf_shape_table_dither_cga();
template <class P> void surf_shape_table_dither_planes_cga();
template <class P> void gfx_shapes16_paragraphs_cga();
template <class P> void gfx_shapes256_paragraphs_cga();
