// The Tandy shape-table converters on the program's own memory manager, on
// tables whose Tandy form or claims do not fit what the 16-bit sizes give:
// no byte outside the blocks handed out changes, a table that reads outside
// its block stops as a damaged file naming it, a form larger than the count
// gets a block of its whole size, and one that no room can hold ends in the
// allocation's out-of-memory stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/pack_arena.h"
#include "game/kit/fixture.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Tandy>;
using Rid = Tandy::Rid;
using ds = Tandy::ds;
using pack_arena::Bytes;

constexpr uint16_t NAME = 0x0700;  // the file's name as the loader hands it on: the test's own place

struct Shape {
    uint16_t w, h;
    uint8_t colour;  // the first plane's colour (header byte 12); a byte table ignores it
    size_t pixel_bytes;
};

// A table of the shapes one after another, each with as many pixel bytes
// as given (not what its size claims).
Bytes table(const std::vector<Shape>& shapes) {
    Bytes data;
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

// Memory the conversions may reach, patterned so that any byte they store
// shows, and nibble maps that give no zero.
void pattern(M& m) {
    for (uint32_t i = 0; i < 0x30000; i++) cpu_memory[(uint32_t(pack_arena::START) << 4) + i] = uint8_t(i * 13 + 1);
    for (uint16_t i = 0; i < 0x400; i++) m.poke(Tandy::dgroup, uint16_t(ds::nibble_maps + i), {uint8_t(0x11 + i % 0xEE)});
}

// The table loaded into a block of its own, converted; the rebuilt table's
// block is the one the manager handed out above it.
Run convert(bool planes, const Bytes& t, uint16_t arena_room = 0) {
    M m;
    pattern(m);
    const uint16_t size = pack_arena::paragraphs(t.size());
    pack_arena::Arena<Tandy> a(m, arena_room ? uint16_t(pack_arena::START + size + arena_room) : pack_arena::END);
    m.poke_text(Tandy::dgroup, NAME, "SHAPES.TBL");
    m.poke_text(Tandy::dgroup, ds::graphics_colour_map_name, "CMAP");  // no entry has the name
    const uint16_t seg = a.alloc("SHAPES.TBL", size);
    pack_arena::place(seg, t);
    Run run;
    run.r = m.call(planes ? Rid::mod_convert_planar_shapes_tandy : Rid::mod_convert_byte_shapes_tandy, {NAME, Far{0, seg}});
    const uint16_t above = uint16_t(seg + size), high = m.ds_word(ds::mem_high_water);
    if (run.r.returned && high > above) a.blocks.push_back({above, uint16_t(high - above)});
    run.stop = a.stop;
    run.strays = a.strays();
    run.rebuilt_paragraphs = m.ds_word(uint16_t(pack_arena::slot(1) + 12));
    run.table_seg = seg;
    return run;
}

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
        EXPECT_EQ(run.stop.msg, ds::msg_packed_failed) << what;
        EXPECT_EQ(run.stop.arg, NAME) << what << ": the file named";
        break;
    case Outcome::NO_ROOM:
        EXPECT_TRUE(run.r.exited) << what;
        EXPECT_EQ(run.stop.msg, ds::msg_no_room) << what;
        EXPECT_EQ(run.stop.arg, NAME) << what;
        break;
    }
}

TEST(TandyShapeRoom, ByteTablesKeepToTheirBlocks) {
    // One entry a table. The count is 16 + 8 + (w x h) / 2 + 16, 16 more,
    // in paragraphs; a height of 0 still converts a row of w / 2 bytes.
    struct Case {
        const char* what;
        Shape shape;
        Outcome want;
    };
    const Case cases[] = {
        {"width FFFEh, height 0: a row of 65534 bytes read from 30", {0xFFFE, 0, 0, 0}, {Outcome::DAMAGED}},
        {"the last pixel at the block's end", {2, 1, 0, 2}, {Outcome::CONVERTED, 3}},
        {"one row more than the block holds", {2, 2, 0, 2}, {Outcome::DAMAGED}},
        {"a row of 18 bytes: the count holds it", {36, 0, 0, 36}, {Outcome::CONVERTED, 3}},
        {"a row of 20 bytes: the count one paragraph short", {40, 0, 0, 40}, {Outcome::CONVERTED, 4}},
        {"the 10 by 20 example", {10, 20, 0, 200}, {Outcome::CONVERTED, 9}},
    };
    for (const Case& c : cases) expect(convert(false, table({c.shape})), c.want, c.what);
}

TEST(TandyShapeRoom, PlanarTablesKeepToTheirBlocks) {
    // An 8000-byte entry, an 8000h-pixel one and a 705Fh-pixel one: the
    // count sums 4 x the signed 16-bit products to 1006 paragraphs, while
    // the form reaches 32074 bytes (the two large entries keep their
    // headers only).
    const Bytes three = table({{80, 100, 1, 8000}, {0x80, 0x100, 1, 0}, {0x705F, 1, 1, 0}});
    const uint16_t whole = 2005;
    expect(convert(true, three), {Outcome::CONVERTED, whole}, "the whole form's block");
    expect(convert(true, three, whole), {Outcome::CONVERTED, whole}, "room for the whole form exactly");
    expect(convert(true, three, whole - 1), {Outcome::NO_ROOM}, "room one paragraph short");
    expect(convert(true, table({{10, 20, 1, 200}})), {Outcome::CONVERTED, 53}, "the 10 by 20 example keeps the count");
    expect(convert(true, table({{2, 97, 1, 194}})), {Outcome::CONVERTED, 52}, "the plane's last byte at the block's end");
    expect(convert(true, table({{13, 15, 1, 194}})), {Outcome::DAMAGED}, "a plane one byte past the block");
    expect(convert(true, table({{10, 20, 0, 0}})), {Outcome::CONVERTED, 53}, "no plane: the fill alone, nothing read");
}

TEST(TandyShapeRoom, AFormNoBlockCanHoldIsTheOutOfMemoryStop) {
    // Two planar entries of FFFFh x FFFFh, one pixel byte each in 16 bits:
    // the count gives 5 paragraphs, but the first reserves FFFE0014h bytes
    // and the second's header lies past any block (the DOS code wrote it
    // into low memory).
    Bytes data = pack_arena::header(0xFFFF, 0xFFFF);
    data.push_back(0x81);
    const Bytes t = pack_arena::archive(2, {"HUGE"}, {0}, data);
    expect(convert(true, t), {Outcome::NO_ROOM}, "an entry past any block");
}

// The conversions called as the dispatcher may call them, with a
// destination block the caller sized: a step that would leave either block
// stops before it writes, naming the destination's block.
TEST(TandyShapeRoom, ConversionsKeepToTheBlocksTheyAreGiven) {
    struct Case {
        const char* what;
        bool planes;
        Shape shape;
        uint16_t dst_paragraphs;
        bool fits;
    };
    const Case cases[] = {
        {"a row of 20 bytes in 3 paragraphs", false, {40, 0, 0, 40}, 3, false},
        {"a row of 20 bytes in 4 paragraphs", false, {40, 0, 0, 40}, 4, true},
        {"width FFFEh, height 0", false, {0xFFFE, 0, 0, 0}, 0x900, false},
        {"a form of 830 bytes in 51 paragraphs", true, {10, 20, 1, 200}, 51, false},
        {"a form of 830 bytes in 52 paragraphs", true, {10, 20, 1, 200}, 52, true},
    };
    for (const Case& c : cases) {
        M m;
        pattern(m);
        pack_arena::Arena<Tandy> a(m);
        const Bytes t = table({c.shape});
        const uint16_t src = a.alloc("SHAPES.TBL", pack_arena::paragraphs(t.size()));
        pack_arena::place(src, t);
        const uint16_t dst = a.alloc("SHAPES.TDY", c.dst_paragraphs);
        const CallResult r =
            m.call(c.planes ? Rid::surf_convert_planar_table_tandy : Rid::surf_convert_byte_table_tandy, {Far{0, src}, Far{0, dst}});
        EXPECT_EQ(a.strays(), "") << c.what;
        if (c.fits) {
            EXPECT_TRUE(r.returned) << c.what;
            continue;
        }
        EXPECT_TRUE(r.exited) << c.what;
        EXPECT_EQ(a.stop.msg, ds::msg_packed_failed) << c.what;
        EXPECT_EQ(a.stop.arg, pack_arena::slot(2)) << c.what << ": the destination block's name";
    }
}

}  // namespace JABWELL_TEST_ID
