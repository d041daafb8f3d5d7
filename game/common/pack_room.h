// What a picture packer will write for the archive in its source block, found
// before it writes: the room it needs in its destination and the first entry
// that does not lie wholly inside the source block. Read through the
// accessors without cycles, so that an archive that fits packs exactly as
// before, the room is asked of the memory manager before the first byte is
// written, and no read leaves the source block.
// Kept in game/common itself: the packers and loaders of the modules,
// system, geometry and career areas and of each program use it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/geometry/draw_context.h"
#include "game/kit/routine.h"
#include "machine/cpu.h"

namespace pack_room {

constexpr uint16_t HEAD = 6, HEADER = 16, COUNT = 4, NAMES = 6;
// The memory manager's descriptors, from its bottom sentinel to its top
// one: name at +0, length in paragraphs at +12, segment at +14, in-use word
// at +16.
constexpr uint16_t DESCRIPTOR_BYTES = 18, D_LENGTH = 12, D_SEGMENT = 14, D_IN_USE = 16;
constexpr uint32_t MEMORY_TOP = 0x100000;
constexpr uint32_t SEGMENT = 0x10000;

struct Block {
    uint32_t start = 0, end = MEMORY_TOP;
    uint16_t descriptor = 0;  // 0: the address lies in no block, the block is all of memory
};

// The block in use that holds the linear address.
template <class P>
Block block_holding(uint32_t at) {
    const uint32_t first = Here<P>::peek_word(P::dgroup, P::ds::mem_table_first);
    const uint32_t last = Here<P>::peek_word(P::dgroup, P::ds::mem_table_last);
    for (uint32_t d = first; d != 0 && d <= last && d < SEGMENT; d += DESCRIPTOR_BYTES) {
        const auto field = [d](uint16_t f) { return Here<P>::peek_word(P::dgroup, uint16_t(d + f)); };
        if (field(D_IN_USE) == 0) continue;
        const uint32_t start = uint32_t(field(D_SEGMENT)) << 4;
        const uint32_t end = start + (uint32_t(field(D_LENGTH)) << 4);
        if (at >= start && at < end) return {start, end, uint16_t(d)};
    }
    return {};
}

// The n bytes at seg:off, the offset advancing within its segment, all in
// the block.
inline bool inside(const Block& b, uint16_t seg, uint16_t off, uint32_t n) {
    const uint32_t base = uint32_t(seg) << 4;
    auto span = [&b](uint32_t from, uint32_t to) { return from >= b.start && to <= b.end; };
    if (n == 0) return true;
    if (n >= SEGMENT) return span(base, base + SEGMENT);
    if (off + n <= SEGMENT) return span(base + off, base + off + n);
    return span(base + off, base + SEGMENT) && span(base, base + off + n - SEGMENT);
}

// Whether each of `count` spans of `n` bytes lies in the block: span k
// starts at the far address `at(k)` and runs on within its segment.
template <class At>
bool spans_inside(const Block& b, uint32_t count, uint32_t n, At at) {
    for (uint32_t k = 0; k < count; k++) {
        const Far f = at(k);
        if (!inside(b, f.seg, f.off, n)) return false;
    }
    return true;
}

// The block holding the far address.
template <class P>
Block block_of(Far at) {
    return block_holding<P>(cpu_linear(at.seg, at.off));
}

// The n bytes from `at` lie in the block, or there is no block: a buffer the
// manager did not hand out is written as the DOS code writes it.
inline bool holds(const Block& b, Far at, uint32_t n) {
    return b.descriptor == 0 || inside(b, at.seg, at.off, n);
}

// A picture's run-length stream as the plain drawers read it, on the host
// through the accessors without cycles: its 16-byte header and its records,
// up to the end byte, lie in the block, and `lay(pixels)` takes each
// record's pixels in turn, answering false where they may not be laid. A
// record byte c of 1 to 7Fh lays c pixels of the one byte after it, 80h to
// FFh lays 100h - c pixels of as many bytes, 0 ends the stream. A stream
// with more records than its segment has bytes has come back to a record
// it began before, and never ends.
template <class P, class Lay>
bool stream_inside(const Block& b, Far e, Lay lay) {
    constexpr uint32_t RECORDS = 0x10000;
    if (!inside(b, e.seg, e.off, HEADER)) return false;
    uint16_t p = uint16_t(e.off + HEADER);
    for (uint32_t k = 0; k < RECORDS; k++) {
        if (!inside(b, e.seg, p, 1)) return false;
        const uint8_t c = Here<P>::peek_byte(e.seg, p);
        p = uint16_t(p + 1);
        if (c == 0) return true;
        const uint16_t pixels = c < 0x80 ? c : uint16_t(0x100 - c), bytes = c < 0x80 ? 1 : pixels;
        if (!inside(b, e.seg, p, bytes) || !lay(pixels)) return false;
        p = uint16_t(p + bytes);
    }
    return false;
}

// Where a plain drawer lays a picture's pixels: row by row, each row's
// offset in the target segment the word at row_at of the row table (the
// next row's the word after it, read on past the table as the drawer reads
// it), `column` bytes on, `row_bytes` pixels a row as the drawer counts them
// (one at the least), the offsets advancing within the target segment.
struct Laying {
    Far row_at;
    uint16_t column = 0, row_bytes = 1, target = 0;
};

// The current surface of the renderer whose code segment is cs (its
// DrawContext at ctx there), from row y on, as a Laying of `column` and
// `row_bytes`.
template <class P>
Laying laying_on_current(uint16_t cs, uint16_t ctx, uint16_t y, uint16_t column, uint16_t row_bytes) {
    using H = Here<P>;
    const uint16_t table = H::peek_word(cs, uint16_t(ctx + draw_ctx::row_table));
    return {Far{uint16_t(table + 2 * y), cs}, column, row_bytes, H::peek_word(cs, uint16_t(ctx + draw_ctx::target_segment))};
}

// A picture of the file in the block at `file`, at `e`, as the plain
// run-length drawers will read it: its stream to its end byte inside the
// file's block. A file in no block is drawn as it is.
template <class P>
bool picture_in_file(Far file, Far e) {
    const Block b = block_of<P>(file);
    return b.descriptor == 0 || stream_inside<P>(b, e, [](uint16_t) { return true; });
}

// The same, and every pixel the drawer lays as `l` says inside the block
// holding the target segment's start (the surface), the height word
// unread as the drawer leaves it: a stream may lay rows below it. A
// target in no block is written as the DOS code writes it.
template <class P>
bool picture_in_file(Far file, Far e, Laying l) {
    const Block b = block_of<P>(file);
    if (b.descriptor == 0) return true;
    const Block surface = block_holding<P>(uint32_t(l.target) << 4);
    if (surface.descriptor == 0) return picture_in_file<P>(file, e);
    const uint16_t per_row = std::max<uint16_t>(l.row_bytes, 1);
    uint16_t row = uint16_t(Here<P>::peek_word(l.row_at.seg, l.row_at.off) + l.column), in_row = 0;
    return stream_inside<P>(b, e, [&](uint16_t pixels) {
        while (pixels != 0) {
            const uint16_t n = std::min<uint16_t>(pixels, uint16_t(per_row - in_row));
            if (!inside(surface, l.target, uint16_t(row + in_row), n)) return false;
            pixels = uint16_t(pixels - n), in_row = uint16_t(in_row + n);
            if (in_row == per_row) {
                l.row_at.off = uint16_t(l.row_at.off + 2);
                row = uint16_t(Here<P>::peek_word(l.row_at.seg, l.row_at.off) + l.column), in_row = 0;
            }
        }
        return true;
    });
}

// The packer's run at p within a segment: the equal bytes from p on,
// wrapping at 64 KB, at most FFFFh, and none at or past `end` (a linear
// address; the top of the address space for a counter without a bound).
// The last run counted is kept: a start inside it has the rest of it, and
// only a run cut at FFFFh goes on counting past its end, so a long run is
// counted once however many of its bytes the packer starts at.
template <class P>
class RunCounter {
public:
    RunCounter(uint16_t seg, uint32_t end) : seg_(seg), base_(uint32_t(seg) << 4), end_(end) {}
    uint16_t operator()(uint16_t p) {
        const uint16_t into = uint16_t(p - start_);
        uint32_t run = 0;
        if (have_ && into < run_) {
            run = uint32_t(run_ - into);
            if (run_ < 0xFFFF) return remember(p, run);
        }
        const uint8_t c = Here<P>::peek_byte(seg_, p);
        for (uint16_t q = uint16_t(p + run); run < 0xFFFF && base_ + q < end_ && Here<P>::peek_byte(seg_, q) == c;
             q = uint16_t(q + 1))
            run++;
        return remember(p, run);
    }

private:
    uint16_t remember(uint16_t p, uint32_t run) {
        have_ = true, start_ = p, run_ = uint16_t(run);
        return run_;
    }
    uint16_t seg_;
    uint32_t base_, end_;
    bool have_ = false;
    uint16_t start_ = 0, run_ = 0;
};

// One entry as a packer sees it: its header's far pointer (normalised) and
// whether its name marks it raw.
struct EntryAt {
    Far e;
    bool raw;
};

// What an entry's measure gives: the bytes the packer writes after the
// header, or that it would read outside the source block (the entry is
// then not packed).
struct EntrySize {
    uint32_t written = 0;
    bool inside = true;
};

constexpr int32_t NO_STOP = -1, HEAD_OUTSIDE = -2;
// Past this many bytes from the destination's segment no block can hold
// the packed form: the plan ends there, the out-of-memory stop certain.
constexpr uint64_t BEYOND_ANY_BLOCK = uint64_t(0xFFFF) << 4;

struct Plan {
    uint64_t reach = 0;         // one past the furthest byte written, from the destination's segment
    int32_t stop_at = NO_STOP;  // the first entry that reads outside the source block
    Block source;
    uint32_t from = 0;  // the archive's linear address
};

// The packers' common steps run over the archive without writing: the head
// copy, the offset directory, each entry normalised at the output pointer
// with its header and what `measure(EntryAt, Block)` says it writes, up to
// the first entry that reads outside the source block, or until no block
// could hold it. Entries that share a header (a directory may name one
// entry many times) are measured once.
template <class P, class Measure>
Plan plan(Far src, Far dst, uint8_t raw_mark, Measure&& measure) {
    using H = Here<P>;
    Plan pl;
    pl.from = cpu_linear(src.seg, src.off);
    pl.source = block_holding<P>(pl.from);
    const Block& sb = pl.source;
    if (!inside(sb, src.seg, uint16_t(src.off + COUNT), 2)) {
        pl.stop_at = HEAD_OUTSIDE;
        return pl;
    }
    const uint16_t n = H::peek_word(src.seg, uint16_t(src.off + COUNT));
    const int16_t head = int16_t(4 * n + HEAD);
    if (head > 0) {
        if (!inside(sb, src.seg, src.off, uint32_t(head))) {
            pl.stop_at = HEAD_OUTSIDE;
            return pl;
        }
        pl.reach = std::max<uint64_t>(pl.reach, std::min<uint32_t>(dst.off + uint32_t(head), SEGMENT));
    }
    const uint32_t dbase = uint32_t(dst.seg) << 4;
    const uint16_t slots = uint16_t(dst.off + HEAD + 4 * n);
    uint32_t out = dbase + uint16_t(dst.off + HEAD + 8 * n);
    EntryAt last{};
    EntrySize last_size;
    bool have_last = false;
    for (int16_t i = 0; i < int16_t(n) && pl.reach <= BEYOND_ANY_BLOCK; i++) {
        const uint16_t name_at = uint16_t(src.off + NAMES + 4 * uint16_t(i));
        const uint16_t offset_at = uint16_t(NAMES + 4 * n + 4 * uint16_t(i));
        if (!inside(sb, src.seg, name_at, 4) || !inside(sb, src.seg, offset_at, 4)) {
            pl.stop_at = i;
            return pl;
        }
        const uint32_t offset = H::peek_dword(src.seg, offset_at);
        const uint32_t lin = (uint32_t(src.seg) << 4) + NAMES + 8 * uint32_t(n) + offset;
        const Far e{uint16_t(lin & 15u), uint16_t(lin >> 4)};
        if (!inside(sb, e.seg, e.off, HEADER)) {
            pl.stop_at = i;
            return pl;
        }
        const EntryAt at{e, H::peek_byte(src.seg, name_at) == raw_mark};
        if (!have_last || at.e.seg != last.e.seg || at.e.off != last.e.off || at.raw != last.raw)
            last = at, last_size = measure(at, sb), have_last = true;
        const EntrySize s = last_size;
        if (!s.inside) {
            pl.stop_at = i;
            return pl;
        }
        const uint32_t slot_end = std::min<uint32_t>(uint32_t(slots) + 4u * uint32_t(i) + 4u, SEGMENT);
        pl.reach = std::max<uint64_t>(pl.reach, slot_end);
        // The output pointer normalised, then the entry's bytes at offsets
        // that advance within its segment.
        const Far o{uint16_t(out & 15u), uint16_t(out >> 4)};
        const uint64_t o_lin = uint64_t(o.seg) << 4;
        const uint32_t bytes = HEADER + s.written;
        pl.reach = std::max<uint64_t>(pl.reach, o_lin + std::min<uint32_t>(o.off + bytes, SEGMENT) - dbase);
        out = uint32_t(o_lin) + uint16_t(o.off + bytes);
    }
    return pl;
}

// A one-plane entry as its packer writes it: each pixel byte as runs of 4
// to 127 and literal groups of up to 127, an end byte; a raw entry's pixels
// as they are. The pixels are the low 16 bits of the signed height times
// width. The packers differ after a run or a flush: in the CGA and Tandy
// programs' the next byte opens a literal group without a run count of its
// own; in the one that SKIPS, FFh bytes never go into a literal group (each
// goes out in a run, of any length), every run and flush is followed by a
// fresh run count, and the last one to three bytes of a run that goes on
// past the entry go out as a literal group of their own. Runs counts a run
// as the packer's routine does, up to the end of the source block
// (RunCounter, or a plainer count in a test).
template <class P, bool SKIPS, class Runs = RunCounter<P>>
EntrySize one_plane_measure(const EntryAt& at, const Block& sb) {
    constexpr int16_t MAX_GROUP = 127, SHORT_RUN = 3;
    constexpr uint8_t SKIP = 0xFF;
    using H = Here<P>;
    const Far e = at.e;
    const uint16_t left0 =
        uint16_t(int32_t(int16_t(H::peek_word(e.seg, uint16_t(e.off + 2)))) * int32_t(int16_t(H::peek_word(e.seg, e.off))));
    uint16_t p = uint16_t(e.off + HEADER);
    if (!inside(sb, e.seg, p, left0)) return {0, false};
    if (at.raw) return {left0, true};
    Runs run_at(e.seg, sb.end);
    uint32_t written = 0;
    uint16_t left = left0, pending = 0;
    while (left != 0) {
        int16_t r = int16_t(run_at(p));
        if (r <= SHORT_RUN && pending < left && !(SKIPS && H::peek_byte(e.seg, p) == SKIP)) {
            p = uint16_t(p + 1), pending = uint16_t(pending + 1);
            continue;
        }
        while (int16_t(pending) > MAX_GROUP)
            pending = uint16_t(pending - MAX_GROUP), left = uint16_t(left - MAX_GROUP), written += 1u + MAX_GROUP;
        if (pending != 0) written += 1u + pending, left = uint16_t(left - pending);
        if (left == 0) break;
        const bool cut = left < uint16_t(r);
        if (cut) r = int16_t(left);
        while (r > MAX_GROUP) r = int16_t(r - MAX_GROUP), left = uint16_t(left - MAX_GROUP), p = uint16_t(p + MAX_GROUP), written += 2;
        const bool run = r > SHORT_RUN || (SKIPS && H::peek_byte(e.seg, p) == SKIP);
        if (run) written += 2, left = uint16_t(left - uint16_t(r)), p = uint16_t(p + uint16_t(r));
        if (!SKIPS) p = uint16_t(p + 1), pending = 1;
        else if (!run && cut) pending = uint16_t(r), p = uint16_t(p + uint16_t(r));
        else pending = 0;
    }
    return {written + 1, true};
}

// The CGA and Tandy packers' entry, and the one that skips.
template <class P, class Runs = RunCounter<P>>
EntrySize one_plane_entry(const EntryAt& at, const Block& sb) {
    return one_plane_measure<P, false, Runs>(at, sb);
}
template <class P, class Runs = RunCounter<P>>
EntrySize one_plane_skip_entry(const EntryAt& at, const Block& sb) {
    return one_plane_measure<P, true, Runs>(at, sb);
}

// Before the first write: a destination in a block of its own that is too
// small for the plan is grown through mem_shrink (the newest block grows
// over free space, any other stops the game as it would have after the
// writes); room past what one block can hold is the growing's
// out-of-memory stop. A destination in no block is written as it is.
// False after a stop (which does not come back in a run).
template <class P>
bool ask_room(Here<P>& R, Far dst, const Plan& pl) {
    const uint64_t paragraphs = (pl.reach + 15) >> 4;
    if (paragraphs > 0xFFFF || dst.seg + paragraphs > 0xFFFF) {
        R.block(5);
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_grow_no_room, R.ds_word(P::ds::mem_high_water));
        return false;
    }
    const Block b = block_holding<P>(uint32_t(dst.seg) << 4);
    if (b.descriptor == 0 || b.start != uint32_t(dst.seg) << 4) return true;
    if (paragraphs <= (b.end - b.start) >> 4) return true;
    R.block(5);
    R.call_far(P::Rid::mem_shrink, dst.off, dst.seg, uint16_t(paragraphs));
    return block_holding<P>(uint32_t(dst.seg) << 4).end - b.start >= paragraphs << 4;
}

// The stop the loaders make on a damaged file, naming `name`: a file's name,
// or a block's descriptor, whose first bytes are the name the block was
// given.
template <class P>
void damaged_stop(const Here<P>& R, uint16_t name) {
    R.block(5);  // the name pushed (MOV, PUSH), the message (MOV, PUSH), CALL
    R.call_far(P::Rid::sys_fatal_error, P::ds::msg_packed_failed, name);
}

// The host's note of the bytes a damaged-file stop is about (the file the
// run's end names), without cycles.
inline void note_damaged(uint32_t at) {
    if (cpu_damaged_hook) cpu_damaged_hook(at);
}

// An entry (or the head) that reads outside the source block: the damaged
// file's stop, naming the destination's block (else the source's).
template <class P>
void damaged(Here<P>& R, Far dst, const Plan& pl) {
    note_damaged(pl.from);
    const Block b = block_holding<P>(uint32_t(dst.seg) << 4);
    damaged_stop(R, b.descriptor != 0 ? b.descriptor : pl.source.descriptor);
}

// Before a routine rewrites in place a bitmap whose size its own header
// gives (the header's `header` bytes, then `bytes` from its end, the
// offsets advancing within the segment): a bitmap in a memory block that
// would leave it is the loaders' damaged-file stop naming the block; one in
// no block is rewritten as it is. False after the stop.
template <class P>
bool rewrite_inside(Here<P>& R, Far at, uint16_t header, uint32_t bytes) {
    const Block b = block_of<P>(at);
    if (holds(b, at, header) && holds(b, Far{uint16_t(at.off + header), at.seg}, bytes)) return true;
    note_damaged(cpu_linear(at.seg, at.off));
    damaged_stop(R, b.descriptor);
    return false;
}

// The packers' own steps, the same in every program's packer: a far
// pointer made linear through surf_far_to_linear (DX:AX), n bytes copied
// with both offsets advancing within their segments, and one byte put.
template <class P>
uint32_t linear(Here<P>& R, Far f) {
    R.call_far(P::Rid::surf_far_to_linear, f);
    return dx_ax();
}

// The counter set to 0, the jump to its test at the loop's foot and that
// first test; then each byte: the source pointer loaded (LES) and the byte
// read, the destination pointer loaded and the byte stored, the two
// offsets' and the counter's INCs, the counter's compare with n and the
// jump back, a poll where it is taken: 9 a byte. The first test's jump
// into the first byte is taken too, and polls. A byte put: LES, the
// store, the offset's INC: 3.
// `byte` does one byte's reads, store and steps; the loop's charges and
// polls are the same wherever the pointers are kept.
template <class P, class Byte>
void copy_each(Here<P>& R, uint16_t n, Byte&& byte) {
    R.block(4);
    for (uint16_t k = 0; k < n; k++) {
        R.poll();
        R.block(9);
        byte();
    }
}

template <class P>
void copy(Here<P>& R, Far& from, Far& to, uint16_t n) {
    copy_each(R, n, [&] {
        R.set_byte_at(to.seg, to.off, R.byte_at(from.seg, from.off));
        from.off = uint16_t(from.off + 1);
        to.off = uint16_t(to.off + 1);
    });
}

template <class P>
void put(Here<P>& R, Far& to, uint8_t v) {
    R.block(3);
    R.set_byte_at(to.seg, to.off, v);
    to.off = uint16_t(to.off + 1);
}

}  // namespace pack_room
