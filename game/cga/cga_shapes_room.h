// The sizes of an entry of the CGA program's shape-table copies, for the
// walk the card conversions share (game/common/geometry/shape_convert_room.h).
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/geometry/shape_convert_room.h"
#include "game/kit/routine.h"

namespace cga_shapes_room {

constexpr uint16_t HEADER = 16;
constexpr uint16_t MAX_PLANE = 0x1F40;  // larger planes are not painted

// The sizes of an entry of the copies for the conversions' walk: the low
// word of w x h as the room (its quarter for colour numbers, twice it for
// bit planes, each with its header), the high word on top; what each copy
// reads and touches. A host measure: it looks through the peek.
template <class P>
shape_convert_room::EntrySize entry_size(Far s, bool planes) {
    using H = Here<P>;
    const uint16_t w = H::peek_word(s.seg, s.off), h = H::peek_word(s.seg, uint16_t(s.off + 2));
    const uint32_t product = uint32_t(w) * h;
    const uint16_t area = uint16_t(product);
    shape_convert_room::EntrySize e{(product & 0xFFFF0000u) + (planes ? uint16_t(2 * area + HEADER) : uint32_t(HEADER) + (area >> 2)),
                                    0, 0, 0};
    if (!planes) {
        const uint32_t row_bytes = w >> 2;
        if (row_bytes != 0 && int16_t(h) >= 1) e.read = 4 * row_bytes * h, e.touched = e.kept = row_bytes * h;
        return e;
    }
    if (int16_t(area) > 0 && area <= MAX_PLANE) {
        uint32_t colours = 0;
        while (colours < 4 && (H::peek_byte(s.seg, uint16_t(s.off + 12 + colours)) & 0x0F) != 0) colours++;
        e.read = colours * area, e.touched = 4u * area;
    }
    // The compaction reads two bytes for each it writes, row by row, down
    // to a height that is not positive (one row, or 8000h rows for 8000h).
    const uint32_t row_bytes = uint16_t(2 * w);
    if (row_bytes != 0) {
        const uint32_t rows = h == 0x8000 ? 0x8000u : int16_t(h) >= 1 ? h : 1u;
        e.touched = std::max(e.touched, 2 * row_bytes * rows), e.kept = row_bytes * rows;
    }
    return e;
}

template <class P>
shape_convert_room::Plan plan(Far src, Far dst, bool planes) {
    return shape_convert_room::plan<P>(src, dst, [planes](Far s) { return entry_size<P>(s, planes); });
}

}  // namespace cga_shapes_room
