// The Tandy program's flip module: a shape of two pixels a byte mirrored left
// to right in place, each byte through the pixel-swap table, and its hot spot
// mirrored over twice the row's bytes.
#pragma once

template <class P> void mod_flip_shape_horizontal_tandy();
