// What a shape-table conversion into a card's pixel form (the CGA and Tandy
// programs' own) reads and writes, found before it writes: the bytes it
// reaches from the destination's segment and whether every byte it reads
// lies in the source table's block. The conversions share their walk: the
// count and names copied, each entry's offset summed from the one before,
// its header's first 12 bytes copied and its pixels written after the
// header; only the sizes of an entry differ, which the caller's measure
// gives. Read through the host's peek without cycles, following the
// conversion's own arithmetic (its 16-bit offsets, its 32-bit entry
// offsets), so that a table that fits converts exactly as before. The walk
// takes the conversion's own writes to land where they are meant to; the
// conversions check each entry again as they go, against what memory then
// holds.
// In the geometry area with the shape conversions; each program's card
// conversions use it too.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/pack_room.h"
#include "game/kit/routine.h"

namespace shape_convert_room {

using pack_room::Block;
using pack_room::inside;

constexpr uint16_t COUNT = 4, NAMES = 6, HEADER = 16, COPIED = 12;
constexpr uint32_t SEGMENT = 0x10000;

// One entry's sizes: what the walk adds to its offset for the next one,
// the bytes its pixel step reads after the source header, the bytes it
// touches after the destination's header while it works and those its
// result keeps there.
struct EntrySize {
    uint32_t step;
    uint32_t read, touched, kept;
};

// Entry i of a table as surf_shape_table_entry finds it: the count at +4 of
// the pointer, the offsets and data from the segment alone, normalised; the
// data area's offset 6 + 8N a word, wrapping from N = 2000h on.
inline Far entry_at(uint16_t seg, uint16_t count, uint32_t offset) {
    const uint32_t lin = (uint32_t(seg) << 4) + uint16_t(NAMES + 8 * count) + offset;
    return Far{uint16_t(lin & 15u), uint16_t(lin >> 4)};
}

// The source's offset slot of entry i, read by the table routine.
inline uint16_t offset_slot(uint16_t count, uint16_t i) { return uint16_t(NAMES + 4 * count + 4 * i); }

struct Plan {
    uint64_t reach = 0;  // one past the furthest byte touched, from the destination's segment
    uint64_t kept = 0;   // one past the furthest byte of the finished form
    bool inside = true;  // every byte read lies in the source's block
};

// The conversion of the table at src into a table at dst, walked without
// writing; `measure(Far entry)` gives an entry's sizes. The reach counts
// the size word the converters store at +0 before the conversion.
template <class P, class Measure>
Plan plan(Far src, Far dst, Measure&& measure) {
    using H = Here<P>;
    Plan pl;
    const Block sb = pack_room::block_holding<P>(cpu_linear(src.seg, src.off));
    auto touch = [&pl](uint64_t base, uint32_t off, uint32_t n, bool kept) {
        const uint64_t end = base + std::min<uint64_t>(uint64_t(off) + n, SEGMENT);
        pl.reach = std::max(pl.reach, end);
        if (kept) pl.kept = std::max(pl.kept, end);
    };
    auto fail = [&pl] {
        pl.inside = false;
        return pl;
    };
    touch(0, dst.off, 4, true);
    if (!inside(sb, src.seg, uint16_t(src.off + COUNT), 2)) return fail();
    const uint16_t n = H::peek_word(src.seg, uint16_t(src.off + COUNT));
    const uint16_t words = uint16_t(2 * n + 1);
    if (!inside(sb, src.seg, uint16_t(src.off + COUNT), 2u * words)) return fail();
    touch(0, uint16_t(dst.off + COUNT), 2u * words + 4, true);
    const uint16_t cursor = uint16_t(dst.off + COUNT + 2 * words);
    uint32_t o = 0;
    for (uint16_t i = 0; int16_t(i) < int16_t(n) && pl.reach <= pack_room::BEYOND_ANY_BLOCK; i++) {
        if (!inside(sb, src.seg, offset_slot(n, i), 4)) return fail();
        const Far s = entry_at(src.seg, n, H::peek_dword(src.seg, offset_slot(n, i)));
        if (!inside(sb, s.seg, s.off, HEADER)) return fail();
        const EntrySize e = measure(s);
        if (!inside(sb, s.seg, uint16_t(s.off + HEADER), e.read)) return fail();
        touch(0, int16_t(i + 1) < int16_t(n) ? uint16_t(cursor + 4 * (i + 1)) : dst.off, 4, true);
        // Entry i at its offset in the destination: its header, its pixels.
        const uint64_t at = NAMES + 8 * uint64_t(n) + o;
        const uint64_t base = at & ~uint64_t(15);
        touch(base, uint32_t(at & 15), COPIED, true);
        touch(base, uint32_t(at & 15) + HEADER, e.touched, false);
        touch(base, uint32_t(at & 15) + HEADER, e.kept, true);
        o += e.step;
    }
    return pl;
}

// Paragraphs of a reach, at most FFFFh: a block of FFFFh paragraphs can
// never be had, so asking for it is the allocation's out-of-memory stop.
inline uint16_t paragraphs_for(uint64_t reach) { return uint16_t(std::min<uint64_t>((reach + 15) >> 4, 0xFFFF)); }

// The per-entry check of a conversion against the two blocks, before the
// entry's first write: its offset slot read, its header, the next offset's
// store, and (once the destination entry is known) its pixel step.
struct Guard {
    Block source, target;
    template <class P>
    static Guard of(Far src, Far dst) {
        return {pack_room::block_holding<P>(cpu_linear(src.seg, src.off)), pack_room::block_holding<P>(cpu_linear(dst.seg, dst.off))};
    }
    bool directory(Far src, Far dst, uint16_t words) const {
        return inside(source, src.seg, uint16_t(src.off + COUNT), 2u * words) &&
               inside(target, dst.seg, uint16_t(dst.off + COUNT), 2u * words + 4);
    }
    bool entry(Far s, Far d, const EntrySize& e) const {
        return inside(source, s.seg, uint16_t(s.off + HEADER), e.read) && inside(target, d.seg, d.off, COPIED) &&
               inside(target, d.seg, uint16_t(d.off + HEADER), std::max(e.touched, e.kept));
    }
};

// A step that would leave a block: the stop the loaders make on a damaged
// file, naming the destination's block (else the source's).
template <class P>
void damaged(Here<P>& R, Far dst, const Guard& g) {
    pack_room::Plan pl;
    pl.source = g.source;
    pack_room::damaged(R, dst, pl);
}

}  // namespace shape_convert_room
