// The CGA program's dither tables: a 2 x 2 pattern of CGA colours for every
// source colour spread over the lookup tables of the 16- and 256-colour
// conversions; and the left-to-right flip of a CGA bitmap.
#pragma once

template <class P> void gfx_build_dither16_cga();
template <class P> void gfx_build_dither256_cga();
template <class P> void mod_flip_shape_horizontal_cga();
