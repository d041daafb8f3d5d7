// Shape-table converters (name, table) -> the rebuilt table, on the
// program's own memory manager, for the CGA and Tandy programs' tests: a
// table of entries with as many pixel bytes as given, loaded into a block of
// its own and converted; the run's stray writes (every changed byte outside
// the blocks handed out, the rebuilt table's among them) and its stop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/pack_arena.h"
#include "game/kit/fixture.h"

namespace shape_room_arena {

using pack_arena::Bytes;

constexpr uint16_t NAME = 0x0700;  // the file's name as the loader hands it on: the test's own place

struct Shape {
    uint16_t w, h;
    uint8_t colour;  // the first plane's colour (header byte 12); a byte table ignores it
    size_t pixel_bytes;
};

// The entries one after another from `lead` bytes into the data area.
inline Bytes table(const std::vector<Shape>& shapes, size_t lead = 0) {
    Bytes data(lead, 0);
    std::vector<uint32_t> offsets;
    for (const Shape& s : shapes) {
        offsets.push_back(uint32_t(data.size()));
        Bytes h = pack_arena::header(s.w, s.h);
        h[12] = s.colour;
        data.insert(data.end(), h.begin(), h.end());
        const Bytes px = pack_arena::literals(s.pixel_bytes);
        data.insert(data.end(), px.begin(), px.end());
    }
    Bytes t = pack_arena::archive(uint16_t(shapes.size()), {"SHPA", "SHPB", "SHPC"}, offsets, data);
    const uint32_t size = uint32_t(t.size());
    for (int k = 0; k < 4; k++) t[size_t(k)] = uint8_t(size >> (8 * k));
    return t;
}

// Memory the conversions may reach, patterned so that any byte they store
// shows, and the dither tables at `tables` (`bytes` of them) with no zero.
template <class P>
void pattern(GameMachine<P>& m, uint16_t tables, uint16_t bytes) {
    for (uint32_t i = 0; i < 0x30000; i++) cpu_memory[(uint32_t(pack_arena::START) << 4) + i] = uint8_t(i * 13 + 1);
    for (uint16_t i = 0; i < bytes; i++) m.poke(P::dgroup, uint16_t(tables + i), {uint8_t(0x11 + i % 0xEE)});
}

struct Outcome {
    enum { CONVERTED, DAMAGED, NO_ROOM } how;
    uint16_t paragraphs = 0;  // the rebuilt table's block, when converted
};

struct Run {
    CallResult r;
    pack_arena::Stop stop;
    std::string strays;
    uint16_t rebuilt_paragraphs, table_seg;
};

// The table in a block of its own at the arena's start (the arena `room`
// paragraphs above it, or all of it), converted by `converter`, whose
// colour-map entry name at `map_name` no entry has.
template <class P>
Run convert(typename P::Rid converter, const Bytes& t, uint16_t map_name, uint16_t tables, uint16_t table_bytes,
            uint16_t room = 0, uint16_t start = pack_arena::START) {
    GameMachine<P> m;
    pattern(m, tables, table_bytes);
    const uint16_t size = pack_arena::paragraphs(t.size());
    pack_arena::Arena<P> a(m, room ? uint16_t(start + size + room) : pack_arena::END, start);
    m.poke_text(P::dgroup, NAME, "SHAPES.TBL");
    m.poke_text(P::dgroup, map_name, "CMAP");
    const uint16_t seg = a.alloc("SHAPES.TBL", size);
    pack_arena::place(seg, t);
    Run run;
    run.r = m.call(converter, {NAME, Far{0, seg}});
    const uint16_t above = uint16_t(seg + size), high = m.ds_word(P::ds::mem_high_water);
    // The blocks handed out above the table: the rebuilt one, returned or
    // left where a conversion stopped in it.
    if (high > above) a.blocks.push_back({above, uint16_t(high - above)});
    run.stop = a.stop;
    run.strays = a.strays();
    run.rebuilt_paragraphs = m.ds_word(uint16_t(pack_arena::slot(1) + 12));
    run.table_seg = seg;
    return run;
}

template <class P>
void expect(const Run& run, const Outcome& want, const std::string& what) {
    EXPECT_EQ(run.strays, "") << what;
    switch (want.how) {
    case Outcome::CONVERTED:
        ASSERT_TRUE(run.r.returned) << what;
        EXPECT_EQ(run.r.regs.DX, run.table_seg) << what << ": moved into the table's place";
        EXPECT_EQ(run.rebuilt_paragraphs, want.paragraphs) << what;
        break;
    case Outcome::DAMAGED:
        EXPECT_TRUE(run.r.exited) << what;
        EXPECT_EQ(run.stop.msg, P::ds::msg_packed_failed) << what;
        EXPECT_EQ(run.stop.arg, NAME) << what << ": the file named";
        break;
    case Outcome::NO_ROOM:
        EXPECT_TRUE(run.r.exited) << what;
        EXPECT_EQ(run.stop.msg, P::ds::msg_no_room) << what;
        EXPECT_EQ(run.stop.arg, NAME) << what;
        break;
    }
}

// A copy called as the dispatcher may call it, into a destination block of
// the paragraphs given: true when it returned, else the damaged file's stop
// naming the destination's block is expected; no stray write either way.
template <class P>
bool copy_into(typename P::Rid copy, const Bytes& t, uint16_t dst_paragraphs, uint16_t tables, uint16_t table_bytes,
               const std::string& what);

// A table of such calls: the copy of the kind (four planes or one byte a
// pixel) of one entry, into a destination that holds it or does not.
struct CopyCase {
    const char* what;
    bool planes;
    Shape shape;
    uint16_t dst_paragraphs;
    bool fits;
};
template <class P, class Copy, class Tables>
void copies_keep_to_their_blocks(const std::vector<CopyCase>& cases, Copy&& copy_of, Tables&& tables_of) {
    for (const CopyCase& c : cases) {
        const auto [tables, bytes] = tables_of(c.planes);
        EXPECT_EQ(copy_into<P>(copy_of(c.planes), table({c.shape}), c.dst_paragraphs, tables, bytes, c.what), c.fits) << c.what;
    }
}

template <class P>
bool copy_into(typename P::Rid copy, const Bytes& t, uint16_t dst_paragraphs, uint16_t tables, uint16_t table_bytes,
               const std::string& what) {
    GameMachine<P> m;
    pattern(m, tables, table_bytes);
    pack_arena::Arena<P> a(m);
    const uint16_t src = a.alloc("SHAPES.TBL", pack_arena::paragraphs(t.size()));
    pack_arena::place(src, t);
    const uint16_t dst = a.alloc("SHAPES.OUT", dst_paragraphs);
    const CallResult r = m.call(copy, {Far{0, src}, Far{0, dst}});
    EXPECT_EQ(a.strays(), "") << what;
    if (r.returned) return true;
    EXPECT_TRUE(r.exited) << what;
    EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed) << what;
    EXPECT_EQ(a.stop.arg, pack_arena::slot(2)) << what << ": the destination block's name";
    return false;
}

// A copy at the edges of its directory: an empty table's count and first
// offset slot, written at 6 or 7 bytes into a destination block of one
// paragraph, end at the block's end or one byte past it; a one-entry
// table's count and name, read from 6 or 7 bytes into a source block of
// one paragraph, end at its end (the directory copied, then the stop at
// the entry) or one byte past it (the stop before anything is written).
template <class P>
void directory_edges(typename P::Rid copy, uint16_t tables, uint16_t table_bytes) {
    for (uint16_t at : {6, 7}) {
        GameMachine<P> m;
        pattern(m, tables, table_bytes);
        pack_arena::Arena<P> a(m);
        const uint16_t src = a.alloc("SHAPES.TBL", 1);
        pack_arena::place(src, table({}));
        const uint16_t dst = a.alloc("SHAPES.OUT", 1);
        const CallResult r = m.call(copy, {Far{0, src}, Far{at, dst}});
        EXPECT_EQ(a.strays(), "") << "destination at " << at;
        if (at == 6) {
            EXPECT_TRUE(r.returned) << "the directory up to the destination block's end";
            continue;
        }
        EXPECT_TRUE(r.exited) << "the directory one byte past the destination block";
        EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed);
        EXPECT_EQ(a.stop.arg, pack_arena::slot(2)) << "the destination block's name";
    }
    for (uint16_t at : {6, 7}) {
        GameMachine<P> m;
        pattern(m, tables, table_bytes);
        pack_arena::Arena<P> a(m);
        const uint16_t src = a.alloc("SHAPES.TBL", 1);
        const Bytes t = table({{2, 1, 0, 2}});
        for (uint16_t i = 0; i < 10; i++) cpu_memory[(uint32_t(src) << 4) + at + i] = t[i];
        const uint16_t dst = a.alloc("SHAPES.OUT", 4);
        const uint32_t out = uint32_t(dst) << 4;
        const Bytes before(cpu_memory + out, cpu_memory + out + 64);
        const CallResult r = m.call(copy, {Far{at, src}, Far{0, dst}});
        EXPECT_TRUE(r.exited) << "source at " << at;
        EXPECT_EQ(a.stop.msg, P::ds::msg_packed_failed) << at;
        EXPECT_EQ(a.strays(), "") << at;
        Bytes want = before;
        if (at == 6) std::copy(t.begin() + 4, t.begin() + 10, want.begin() + 4);
        EXPECT_EQ(Bytes(cpu_memory + out, cpu_memory + out + 10), Bytes(want.begin(), want.begin() + 10))
            << (at == 6 ? "the directory copied" : "nothing written");
    }
}

}  // namespace shape_room_arena
