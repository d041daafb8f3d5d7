// What a Tandy shape-table conversion reads and writes, found before it
// writes: the bytes it reaches from the destination's segment and whether
// every byte it reads lies in the source table's block. Read through the
// accessors without cycles, following the conversion's own arithmetic (its
// 16-bit offsets, its 32-bit entry offsets), so that a table that fits
// converts exactly as before. The walk takes the conversion's own writes to
// land where they are meant to; the conversion checks each entry again as
// it goes, against what memory then holds.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/pack_room.h"
#include "game/kit/routine.h"

namespace surf_shape_tandy_room {

using pack_room::Block;
using pack_room::inside;

constexpr uint16_t COUNT = 4, NAMES = 6, HEADER = 16, COPIED = 12;
constexpr uint16_t MOST_PIXEL_BYTES = 8000;  // planar entries above it keep their header only
constexpr uint32_t SEGMENT = 0x10000;

// One entry's sizes: the room the directory gives it (its offset to the
// next), the bytes its pixel step reads after the source header and writes
// after the destination's.
struct EntrySize {
    uint32_t pixels;  // the low word of the unsigned product is p
    uint16_t reserved;
    uint32_t read, written;
};

template <class P>
EntrySize entry_size(Far s, bool planes) {
    using H = Here<P>;
    const uint16_t w = H::word_at(s.seg, s.off), h = H::word_at(s.seg, uint16_t(s.off + 2));
    const uint32_t product = uint32_t(w) * h;
    const uint16_t p = uint16_t(product);
    EntrySize e{product, planes ? uint16_t(4 * p + HEADER) : uint16_t((p >> 1) + HEADER), 0, 0};
    if (planes) {
        if (!(int16_t(p) > 0 && p <= MOST_PIXEL_BYTES)) return e;
        uint32_t colours = 0;
        while (colours < 4 && (H::byte_at(s.seg, uint16_t(s.off + COPIED + colours)) & 0x0F) != 0) colours++;
        e.read = colours * p, e.written = 4u * p;
    } else {
        // One row is converted whatever the height.
        const uint32_t bytes = uint32_t(w >> 1) * (h == 0 ? 1u : h);
        e.read = 2 * bytes, e.written = bytes;
    }
    return e;
}

// The next entry's offset from this one's, as the conversion sums it.
inline uint32_t next_offset(uint32_t o, const EntrySize& e) { return o + e.reserved + (e.pixels & 0xFFFF0000u); }

// Entry i of a table as surf_shape_table_entry finds it: the count at +4 of
// the pointer, the offsets and data from the segment alone, normalised.
inline Far entry_at(uint16_t seg, uint16_t count, uint32_t offset) {
    const uint32_t lin = (uint32_t(seg) << 4) + NAMES + 8 * uint32_t(count) + offset;
    return Far{uint16_t(lin & 15u), uint16_t(lin >> 4)};
}

// The bytes past which no block can hold the form.
constexpr uint64_t BEYOND_ANY_BLOCK = pack_room::BEYOND_ANY_BLOCK;

struct Plan {
    uint64_t reach = 0;   // one past the furthest byte written, from the destination's segment
    bool inside = true;   // every byte read lies in the source's block
};

// The conversion of the table at src into a table at dst, walked without
// writing. The reach counts the size word the converters store at +0
// before the conversion.
template <class P>
Plan plan(Far src, Far dst, bool planes) {
    using H = Here<P>;
    Plan pl;
    const Block sb = pack_room::block_holding<P>(cpu_linear(src.seg, src.off));
    auto write = [&pl](uint64_t base, uint32_t off, uint32_t n) {
        pl.reach = std::max<uint64_t>(pl.reach, base + std::min<uint64_t>(uint64_t(off) + n, SEGMENT));
    };
    auto fail = [&pl] {
        pl.inside = false;
        return pl;
    };
    write(0, dst.off, 4);
    if (!inside(sb, src.seg, uint16_t(src.off + COUNT), 2)) return fail();
    const uint16_t n = H::word_at(src.seg, uint16_t(src.off + COUNT));
    const uint16_t words = uint16_t(2 * n + 1);
    if (!inside(sb, src.seg, uint16_t(src.off + COUNT), 2u * words)) return fail();
    write(0, uint16_t(dst.off + COUNT), 2u * words);
    const uint16_t cursor = uint16_t(dst.off + COUNT + 2 * words);
    write(0, cursor, 4);
    uint32_t o = 0;
    for (uint16_t i = 0; int16_t(i) < int16_t(n) && pl.reach <= BEYOND_ANY_BLOCK; i++) {
        if (!inside(sb, src.seg, uint16_t(NAMES + 4 * n + 4 * i), 4)) return fail();
        const Far s = entry_at(src.seg, n, H::dword_at(src.seg, uint16_t(NAMES + 4 * n + 4 * i)));
        if (!inside(sb, s.seg, s.off, HEADER)) return fail();
        const EntrySize e = entry_size<P>(s, planes);
        if (!inside(sb, s.seg, uint16_t(s.off + HEADER), e.read)) return fail();
        write(0, int16_t(i + 1) < int16_t(n) ? uint16_t(cursor + 4 * (i + 1)) : dst.off, 4);
        // Entry i at its offset in the destination: its header, its pixels.
        const uint64_t at = NAMES + 8 * uint64_t(n) + o;
        const uint64_t base = at & ~uint64_t(15);
        write(base, uint32_t(at & 15), COPIED);
        write(base, uint32_t(at & 15) + HEADER, e.written);
        o = next_offset(o, e);
    }
    return pl;
}

}  // namespace surf_shape_tandy_room
