// What every routine of the renderer reads of the current surface: the cells
// of the current DrawContext in the renderer's code segment, and the row
// table there. Pixel (x, y) is target : (row word y) + x, in 16 bits.
// Kept in game/common itself: each program's renderer reads it, and so do
// the geometry area's clipper and polygon fill.
#pragma once

#include <cstdint>

#include "game/common/geometry/draw_context.h"
#include "game/kit/routine.h"

template <class P>
uint16_t gfx_cell(const auto& R, uint16_t field) {
    return R.word_at(R.cs, uint16_t(P::cs::ctx_current + field));
}
template <class P>
int16_t gfx_signed_cell(const auto& R, uint16_t field) {
    return int16_t(gfx_cell<P>(R, field));
}
// Offset of row y's first pixel, from the current row table.
template <class P>
uint16_t gfx_row(const auto& R, uint16_t y) {
    return R.word_at(R.cs, uint16_t(gfx_cell<P>(R, draw_ctx::row_table) + 2 * y));
}

// An 8086 subtraction a - b followed by a signed branch: JLE is taken when
// a <= b as signed values, whatever the subtraction's overflow.
inline bool gfx_jle(uint16_t a, uint16_t b) { return int16_t(a) <= int16_t(b); }
// The colour byte in both halves of a word.
inline uint16_t gfx_double(uint16_t colour) { return uint16_t((colour & 0xFF) * 0x0101); }
