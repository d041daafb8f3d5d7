// Before a transparent text drawer draws a glyph: the bytes its ink
// changes lie inside the target surface's block. Such a drawer leaves the
// pixels of clear glyph bits as they are (where it rewrites their bytes,
// with their own values), so only the bytes from a row's first set bit to
// its last are bound, row by row, and a row without ink is not; the
// opaque drawers bound every byte a row paints (glyph_room.h). Measured on
// the host through the peek, charging no cycles; a glyph whose ink
// leaves the block is the damaged-file stop naming the font's block.
// Kept in game/common itself: the text renderers of several programs use it.
#pragma once

#include <bit>
#include <cstdint>

#include "game/common/glyph_room.h"
#include "game/common/pack_room.h"
#include "game/kit/routine.h"

namespace glyph_ink {

// A glyph's rows as a transparent drawer reads and lays them: `rows` rows
// of `bytes` glyph bytes from `data` in the font's segment (the offset
// advancing within it), their bits from the high one of the first byte on;
// bit i of a row lands in byte (phase + i) / per_byte from `row_at(k)`, the
// row's first byte in the target segment.
struct Glyph {
    uint16_t font, data, rows;
    uint32_t bytes;
    uint32_t phase, per_byte;
};

// False after the stop for a glyph whose ink leaves the target's block. A
// glyph of more bytes than the font's segment holds is bound by every byte
// its rows reach, as before a look at its bits.
template <class P, class RowAt>
bool ink_inside(Here<P>& R, uint16_t target, const Glyph& g, RowAt row_at) {
    using H = Here<P>;
    const uint16_t low = H::peek_word(P::dgroup, P::ds::mem_arena_start);
    const uint16_t high = H::peek_word(P::dgroup, P::ds::mem_arena_end);
    if (target < low || target >= high) return true;  // the screen, video memory: drawn as the game draws them
    if (uint64_t(g.rows) * g.bytes > pack_room::SEGMENT) {
        const uint32_t reach = (g.phase + 8 * g.bytes - 1) / g.per_byte + 1;
        return glyph_room::rows_inside(R, target, g.font, g.rows, reach, row_at);
    }
    for (uint16_t k = 0; k < g.rows; k++) {
        const uint16_t at = uint16_t(g.data + uint32_t(k) * g.bytes);
        uint32_t first = 0, last = 0;
        bool inked = false;
        for (uint32_t j = 0; j < g.bytes; j++) {
            const uint8_t b = H::peek_byte(g.font, uint16_t(at + j));
            if (b == 0) continue;
            // The row's first and last set bits, counted from the high one.
            if (!inked) first = 8 * j + uint32_t(std::countl_zero(b));
            last = 8 * j + 7 - uint32_t(std::countr_zero(b)), inked = true;
        }
        if (!inked) continue;
        const uint32_t from = (g.phase + first) / g.per_byte, to = (g.phase + last) / g.per_byte;
        const uint16_t start = uint16_t(row_at(k) + from);
        if (!glyph_room::rows_inside(R, target, g.font, 1, to - from + 1, [start](uint16_t) { return start; }))
            return false;
    }
    return true;
}

}  // namespace glyph_ink
