// What the shape-table conversions write and read, found before they run:
// the bytes the archive loader's planar expansion and the colour walk after
// it reach in the new table's block, the scratch bytes the column
// conversion fills for its largest entry, and whether the block conversion
// keeps each entry to the table's block and its scratch block. Read
// through the host peek, without cycles and out of the read log, so that an archive whose 16-bit
// sizes hold it loads exactly as before, a larger one can be given the room
// it needs, and one whose entries lie outside its block is found before a
// byte is written.
// In the geometry area with the shape-table conversions it measures; the
// modules area's archive loader uses it too.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/dec_jg.h"
#include "game/common/pack_room.h"
#include "game/common/geometry/shape_convert_room.h"
#include "game/kit/routine.h"
#include "machine/cpu.h"

namespace surf_shape_room {

using pack_room::Block;
using pack_room::inside;

constexpr uint16_t COUNT = 4, NAMES = 6, HEADER = 16, HEADER_COPIED = 12, PLANE_COLOURS = 12, CODE = 14, KEEP = 15;
constexpr int16_t MAX_PLANAR_BYTES = 8000;
constexpr uint32_t SEGMENT = 0x10000;
// Past this many bytes no block can hold the expanded table.
constexpr uint64_t BEYOND_ANY_BLOCK = uint64_t(0xFFFF) << 4;
// The most entries whose offsets (6 + 8N bytes of directory) the 16-bit
// offsets of the copy keep inside the table's first segment.
constexpr uint32_t MOST_ENTRIES = (SEGMENT - NAMES) / 8;
// The most expanded bytes an entry may have (8 a pixel, in 16 bits) for its
// header and pixels to fit one segment from any start within a paragraph:
// more, and the copy lays the next entry over it and the walk wraps.
constexpr uint32_t MOST_EXPANDED = SEGMENT - HEADER - 15;

// Entry i as surf_shape_table_entry finds it: the count through the whole
// pointer, the offsets and the data from the table's segment alone.
template <class P>
Far entry_at(Far t, uint16_t i) {
    using H = Here<P>;
    const uint16_t n = H::peek_word(t.seg, uint16_t(t.off + COUNT));
    return shape_convert_room::entry_at(t.seg, n, H::peek_dword(t.seg, shape_convert_room::offset_slot(n, i)));
}

// The directory word entry i is found by, and the entry's header, inside b.
template <class P>
bool entry_inside(const Block& b, Far t, uint16_t i) {
    if (!inside(b, t.seg, uint16_t(t.off + COUNT), 2)) return false;
    const uint16_t n = Here<P>::peek_word(t.seg, uint16_t(t.off + COUNT));
    if (!inside(b, t.seg, shape_convert_room::offset_slot(n, i), 4)) return false;
    const Far e = entry_at<P>(t, i);
    return inside(b, e.seg, e.off, HEADER);
}

struct Room {
    uint64_t bytes = 0;    // one past the furthest byte written, from the block's start
    bool damaged = false;  // a read outside the source block, or entries the layout cannot hold
};

// The planar expansion of the table at src into a block of its own (at
// offset 0) and the colour walk over the result: the count and names, the
// offsets, each entry's copied header and, where it has pixels, its header
// and eight bytes a planar byte, at the offsets the copy lays out (each
// entry 16 + 8 x pixels bytes in 16 bits on from the last, plus the high
// word of width x height). Damaged: any byte the copy reads outside the
// source block, a directory that passes its segment, an entry too large for
// one segment.
template <class P>
Room expanded(Far src) {
    using H = Here<P>;
    constexpr Room DAMAGED{0, true};
    Room x;
    const Block sb = pack_room::block_holding<P>(cpu_linear(src.seg, src.off));
    const uint16_t count_at = uint16_t(src.off + COUNT);
    if (!inside(sb, src.seg, count_at, 2)) return DAMAGED;
    const uint16_t n = H::peek_word(src.seg, count_at);
    const uint16_t words = uint16_t(2 * n + 1);  // the count and the names, word by word
    if (!inside(sb, src.seg, count_at, 2u * words)) return DAMAGED;
    x.bytes = std::min<uint32_t>(COUNT + 2u * words, SEGMENT);
    x.bytes = std::max<uint64_t>(x.bytes, std::min<uint32_t>(uint16_t(NAMES + 4 * n) + 4u, SEGMENT));
    if (int16_t(n) <= 0) return x;
    if (n > MOST_ENTRIES) return DAMAGED;
    uint64_t at = NAMES + 8 * uint64_t(n);
    for (uint16_t i = 0; i < n && x.bytes <= BEYOND_ANY_BLOCK; i++) {
        if (!entry_inside<P>(sb, src, i)) return DAMAGED;
        const Far e = entry_at<P>(src, i);
        const uint16_t w = H::peek_word(e.seg, e.off), h = H::peek_word(e.seg, uint16_t(e.off + 2));
        const uint32_t wh = uint32_t(w) * h;
        const uint16_t p = uint16_t(wh), bytes = uint16_t(8u * p);
        if (bytes > MOST_EXPANDED) return DAMAGED;
        if (int16_t(p) >= 1 && int16_t(p) <= MAX_PLANAR_BYTES) {
            uint32_t planes = 0;
            while (planes < 4 && (H::peek_byte(e.seg, uint16_t(e.off + PLANE_COLOURS + planes)) & 0x0Fu) != 0) planes++;
            if (!inside(sb, e.seg, uint16_t(e.off + HEADER), planes * p)) return DAMAGED;
        }
        x.bytes = std::max<uint64_t>(x.bytes, at + (bytes != 0 ? HEADER + bytes : HEADER_COPIED));
        at += uint16_t(8u * p + HEADER) + (wh & 0xFFFF0000u);
    }
    return x;
}

// What the column conversion does with an entry of the layout and size:
// the scratch bytes it fills from the scratch block's pointer (rows of W
// bytes, a two-row entry at the least for the layout 2, whose odd pass
// builds row 1 in any case; a whole segment where the offsets wrap) and
// the W x H bytes after the header it writes back. It reads those bytes
// and, for a layout 2 entry of fewer than two rows, whose row 1 comes from
// one byte on, the one byte after them: a read, which changes nothing
// wherever it falls, so that an entry may end at its block's end.
struct ColumnsReach {
    uint32_t scratch = 0, pixels = 0;
};
inline ColumnsReach columns_reach(uint8_t layout, uint16_t w, uint16_t h) {
    if (w == 0) return {};
    const uint32_t rows = layout == 2 ? std::max<uint32_t>(h, 2) : h;
    return {std::min<uint32_t>(uint32_t(w) * rows, SEGMENT), uint32_t(w) * h};
}

// Whether the block conversion of entry i of the table at t, as the table
// now is, keeps to the table's block tb and to the scratch block sb at s:
// the directory word and the header it finds the entry by, and, where the
// entry is not kept (+15's high nibble 0), for each block its mask names
// (+14's high nibble, bit k for block k, the blocks W x H bytes apart in
// 16 bits from +16) the W x H bytes it reads there, which cover the ones it
// writes back, and the W x H bytes of scratch it fills, the offsets
// advancing within their segments.
template <class P>
bool blocks_inside(const Block& tb, const Block& sb, Far t, uint16_t i, Far s) {
    using H = Here<P>;
    if (!entry_inside<P>(tb, t, i)) return false;
    const Far e = entry_at<P>(t, i);
    // As the conversion looks: the kept nibble, then the mask behind a 0.
    if ((H::peek_byte(e.seg, uint16_t(e.off + KEEP)) >> 4) != 0) return true;
    const uint8_t mask = uint8_t(H::peek_byte(e.seg, uint16_t(e.off + CODE)) >> 4);
    if (mask == 0) return true;
    const uint32_t wh = uint32_t(H::peek_word(e.seg, e.off)) * H::peek_word(e.seg, uint16_t(e.off + 2));
    if (!inside(sb, s.seg, s.off, wh)) return false;
    for (uint16_t k = 0; k < 4; k++)
        if ((mask >> k) & 1u && !inside(tb, e.seg, uint16_t(e.off + HEADER + k * uint16_t(wh)), wh)) return false;
    return true;
}

// The layout code of an entry the conversion turns, or 0 for one it leaves.
template <class P>
uint8_t columns_layout(Far e) {
    using H = Here<P>;
    if ((H::peek_byte(e.seg, uint16_t(e.off + KEEP)) >> 4) != 0) return 0;
    return uint8_t(H::peek_byte(e.seg, uint16_t(e.off + CODE)) >> 4);
}

// The scratch bytes the column conversion fills for the table at t, over
// the entries it takes as they now are (entry 0 before the count is looked
// at, the count closed as DEC and JG; a layout code of 4 or more ends it), up to the first whose pixels
// pass the table's block, where it stops.
template <class P>
uint32_t columns_scratch(Far t) {
    using H = Here<P>;
    const Block tb = pack_room::block_holding<P>(cpu_linear(t.seg, t.off));
    if (!inside(tb, t.seg, uint16_t(t.off + COUNT), 2)) return 0;
    uint16_t left = H::peek_word(t.seg, uint16_t(t.off + COUNT));
    uint32_t need = 0;
    for (uint16_t i = 0;; i++) {
        if (!entry_inside<P>(tb, t, i)) return need;
        const Far e = entry_at<P>(t, i);
        const uint8_t layout = columns_layout<P>(e);
        if (layout >= 4) return need;
        if (layout != 0) {
            const ColumnsReach r = columns_reach(layout, H::peek_word(e.seg, e.off), H::peek_word(e.seg, uint16_t(e.off + 2)));
            if (!inside(tb, e.seg, uint16_t(e.off + HEADER), r.pixels)) return need;
            need = std::max(need, r.scratch);
        }
        if (!dec_jg(left)) return need;
    }
}

}  // namespace surf_shape_room
