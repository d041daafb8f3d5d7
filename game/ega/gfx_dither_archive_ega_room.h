// What the EGA program's archive conversion to four planes reads and
// writes, found before it writes: the bytes it reaches from the
// destination's segment and whether every byte it reads lies in the source
// archive's block. Its walk is its own: every pass converts an entry before
// it tests the count (so an archive of no entry still converts entry 0),
// the next offset is where the entry's planes ended, and the size at +0 is
// written last. Read through the accessors without cycles; the conversion
// checks each entry again as it goes.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/geometry/shape_convert_room.h"
#include "game/kit/routine.h"

namespace gfx_dither_archive_ega_room {

using shape_convert_room::inside;
constexpr uint16_t HEADER = 16;

// An entry's planes: each of the four starts where the one before left its
// row cursor (a whole byte every 8 pixels of a row), is cleared over the
// plane size (width bytes x height, in 16 bits) and then painted, reading
// the entry's pixels again.
struct Planes {
    uint32_t read = 0, touched = 0;  // bytes after the headers
    uint16_t step = HEADER;          // the entry's bytes, as the next offset takes them
};

template <class P>
Planes planes_of(Far s) {
    using H = Here<P>;
    const uint16_t w = H::peek_word(s.seg, s.off), h = H::peek_word(s.seg, uint16_t(s.off + 2));
    const uint16_t b = uint16_t((w >> 3) + ((w & 7) != 0 ? 1 : 0));
    const uint16_t size = uint16_t(b * h);
    Planes pl;
    if (int16_t(size) <= 0) return pl;
    const uint32_t rows = int16_t(h) >= 1 ? h : 1u;
    const uint32_t advance = rows * (w >> 3), last = (w & 7) != 0 ? 1u : 0u;
    pl.read = uint32_t(w) * rows;
    pl.touched = 3 * advance + std::max<uint32_t>(size, advance + last);
    pl.step = uint16_t(HEADER + 4 * advance);
    return pl;
}

// The conversion of the archive at src into dst, walked without writing.
template <class P>
shape_convert_room::Plan plan(Far src, Far dst) {
    using H = Here<P>;
    namespace room = shape_convert_room;
    room::Plan pl;
    const room::Block sb = pack_room::block_holding<P>(cpu_linear(src.seg, src.off));
    auto touch = [&pl](uint64_t base, uint32_t off, uint64_t n) {
        pl.reach = std::max(pl.reach, base + std::min<uint64_t>(uint64_t(off) + n, room::SEGMENT));
    };
    auto fail = [&pl] {
        pl.inside = false;
        return pl;
    };
    touch(0, 0, 4);
    if (!inside(sb, src.seg, uint16_t(src.off + room::COUNT), 2)) return fail();
    const uint16_t n = H::peek_word(src.seg, uint16_t(src.off + room::COUNT));
    const uint16_t words = uint16_t(2 * n + 1);
    if (!inside(sb, src.seg, uint16_t(src.off + room::COUNT), 2u * words)) return fail();
    touch(0, uint16_t(dst.off + room::COUNT), 2u * words + 4);
    const uint16_t cursor = uint16_t(dst.off + room::COUNT + 2 * words);
    uint32_t o = 0;
    for (uint16_t i = 0; pl.reach <= pack_room::BEYOND_ANY_BLOCK; i++) {
        if (!inside(sb, src.seg, room::offset_slot(n, i), 4)) return fail();
        const Far s = room::entry_at(src.seg, n, H::peek_dword(src.seg, room::offset_slot(n, i)));
        if (!inside(sb, s.seg, s.off, HEADER)) return fail();
        const Planes e = planes_of<P>(s);
        if (!inside(sb, s.seg, uint16_t(s.off + HEADER), e.read)) return fail();
        const uint64_t at = room::NAMES + 8 * uint64_t(n) + o;
        const uint64_t base = at & ~uint64_t(15);
        touch(base, uint32_t(at & 15), HEADER + uint64_t(e.touched));
        if (int16_t(i + 1) >= int16_t(n)) break;
        touch(0, uint16_t(cursor + 4 * (i + 1)), 4);
        o += e.step;
    }
    pl.kept = pl.reach;
    return pl;
}

}  // namespace gfx_dither_archive_ega_room
