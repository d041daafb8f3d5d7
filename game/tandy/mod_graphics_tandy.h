// The Tandy program's graphics loader and its sizing module: a file loaded
// by name (the default extensions tried, a block the memory manager still
// holds reused), and shape tables of four planes or one byte a pixel rebuilt
// in the Tandy form of two pixels a byte, in the loaded block's place.
#pragma once

template <class P> void gfx_enter_shape_module_tandy();
template <class P> void mod_load_graphics_tandy();
template <class P> void mod_convert_planar_shapes_tandy();
template <class P> void mod_convert_byte_shapes_tandy();
template <class P> void mod_planar_shapes_paragraphs_tandy();
template <class P> void mod_byte_shapes_paragraphs_tandy();
