// The sizes of an entry of a Tandy shape-table conversion, for the walk the
// card conversions share (game/common/geometry/shape_convert_room.h): the room the
// directory gives it, the bytes its pixel step reads and writes.
#pragma once

#include <cstdint>

#include "game/common/geometry/shape_convert_room.h"
#include "game/kit/routine.h"

namespace surf_shape_tandy_room {

constexpr uint16_t HEADER = 16, COLOURS = 12;
constexpr uint16_t MOST_PIXEL_BYTES = 8000;  // planar entries above it keep their header only

// The low word p of the unsigned w x h gives the room: 16 + 4p (wrapping in
// 16 bits) for four planes, 16 + p / 2 for bytes, and the high word on top.
// Planes of p from 1 to 8000 are read, up to the first colour 0, and give
// 4p bytes; bytes give w / 2 a row, a height of 0 still one row. Looked at
// through the host's peek.
template <class P>
shape_convert_room::EntrySize entry_size(Far s, bool planes) {
    using H = Here<P>;
    const uint16_t w = H::peek_word(s.seg, s.off), h = H::peek_word(s.seg, uint16_t(s.off + 2));
    const uint32_t product = uint32_t(w) * h;
    const uint16_t p = uint16_t(product);
    const uint16_t room = planes ? uint16_t(4 * p + HEADER) : uint16_t((p >> 1) + HEADER);
    shape_convert_room::EntrySize e{room + (product & 0xFFFF0000u), 0, 0, 0};
    if (planes) {
        if (!(int16_t(p) > 0 && p <= MOST_PIXEL_BYTES)) return e;
        uint32_t colours = 0;
        while (colours < 4 && (H::peek_byte(s.seg, uint16_t(s.off + COLOURS + colours)) & 0x0F) != 0) colours++;
        e.read = colours * p, e.touched = e.kept = 4u * p;
    } else {
        const uint32_t bytes = uint32_t(w >> 1) * (h == 0 ? 1u : h);
        e.read = 2 * bytes, e.touched = e.kept = bytes;
    }
    return e;
}

template <class P>
shape_convert_room::Plan plan(Far src, Far dst, bool planes) {
    return shape_convert_room::plan<P>(src, dst, [planes](Far s) { return entry_size<P>(s, planes); });
}

}  // namespace surf_shape_tandy_room
