// XOR rectangles of the renderer: every pixel byte of a rectangle of the
// current surface XORed with a value, clipped or not.
#pragma once

template <class P> void gfx_xor_rect_clipped();
template <class P> void gfx_xor_rect();
