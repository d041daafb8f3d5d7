// The Tandy shape-table converters on the program's own memory manager, on
// tables whose Tandy form or claims do not fit what the 16-bit sizes give:
// no byte outside the blocks handed out changes, a table that reads outside
// its block stops as a damaged file naming it, a form larger than the count
// stops as a damaged file where it would leave the count's block, and a
// count that no room can hold ends in the allocation's out-of-memory stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/tests/shape_room_arena.h"
#include "game/kit/testing/read_log.h"
#include "game/tandy/program.h"
#include "game/tandy/surf_shape_tandy_room.h"

namespace JABWELL_TEST_ID {

using Rid = Tandy::Rid;
using ds = Tandy::ds;
using shape_room_arena::Outcome, shape_room_arena::Shape, shape_room_arena::table;
using pack_arena::Bytes;

constexpr uint16_t MAP_BYTES = 0x400;  // the four nibble maps

shape_room_arena::Run convert(bool planes, const Bytes& t, uint16_t room = 0) {
    return shape_room_arena::convert<Tandy>(planes ? Rid::mod_convert_planar_shapes_tandy : Rid::mod_convert_byte_shapes_tandy, t,
                                            ds::graphics_colour_map_name, ds::nibble_maps, MAP_BYTES, room);
}
void expect(const shape_room_arena::Run& run, const Outcome& want, const std::string& what) {
    shape_room_arena::expect<Tandy>(run, want, what);
}
// A form larger than the count's block: the conversion stops as a damaged
// file before it writes past the block, naming the block it was given.
void expect_past_the_count(const shape_room_arena::Run& run, const std::string& what) {
    EXPECT_EQ(run.strays, "") << what;
    EXPECT_TRUE(run.r.exited) << what;
    EXPECT_EQ(run.stop.msg, ds::msg_packed_failed) << what;
    EXPECT_EQ(run.stop.arg, pack_arena::slot(2)) << what << ": the rebuilt table's block named";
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
        {"the 10 by 20 example", {10, 20, 0, 200}, {Outcome::CONVERTED, 9}},
    };
    for (const Case& c : cases) expect(convert(false, table({c.shape})), c.want, c.what);
    expect_past_the_count(convert(false, table({{40, 0, 0, 40}})), "a row of 20 bytes: the count one paragraph short");
}

TEST(TandyShapeRoom, PlanarTablesKeepToTheirBlocks) {
    // An 8000-byte entry, an 8000h-pixel one and a 705Fh-pixel one: the
    // count sums 4 x the signed 16-bit products to 1006 paragraphs, while
    // the form reaches 32074 bytes (the two large entries keep their
    // headers only).
    const Bytes three = table({{80, 100, 1, 8000}, {0x80, 0x100, 1, 0}, {0x705F, 1, 1, 0}});
    const uint16_t count = 1006;
    expect_past_the_count(convert(true, three), "the form past the count's block");
    expect_past_the_count(convert(true, three, count), "room for the count exactly: the form past it");
    expect(convert(true, three, count - 1), {Outcome::NO_ROOM}, "room one paragraph short of the count");
    expect(convert(true, table({{10, 20, 1, 200}})), {Outcome::CONVERTED, 53}, "the 10 by 20 example keeps the count");
    expect(convert(true, table({{2, 97, 1, 194}})), {Outcome::CONVERTED, 52}, "the plane's last byte at the block's end");
    expect(convert(true, table({{13, 15, 1, 194}})), {Outcome::DAMAGED}, "a plane one byte past the block");
    expect(convert(true, table({{10, 20, 0, 0}})), {Outcome::CONVERTED, 53}, "no plane: the fill alone, nothing read");
}

TEST(TandyShapeRoom, AFormPastAnyBlockStopsAtTheCountsBlock) {
    // Two planar entries of FFFFh x FFFFh, one pixel byte each in 16 bits:
    // the count gives 5 paragraphs, but the first reserves FFFE0014h bytes
    // and the second's header lies past any block (the DOS code wrote it
    // into low memory).
    expect_past_the_count(convert(true, table({{0xFFFF, 0xFFFF, 1, 1}, {0xFFFF, 0xFFFF, 1, 1}})), "an entry past any block");
}

// The conversions called as the dispatcher may call them, with a
// destination block the caller sized: a step that would leave either block
// stops before it writes, naming the destination's block.
TEST(TandyShapeRoom, ConversionsKeepToTheBlocksTheyAreGiven) {
    shape_room_arena::copies_keep_to_their_blocks<Tandy>(
        {
            {"a row of 20 bytes in 3 paragraphs", false, {40, 0, 0, 40}, 3, false},
            {"a row of 20 bytes in 4 paragraphs", false, {40, 0, 0, 40}, 4, true},
            {"width FFFEh, height 0", false, {0xFFFE, 0, 0, 0}, 0x900, false},
            {"a form of 830 bytes in 51 paragraphs", true, {10, 20, 1, 200}, 51, false},
            {"a form of 830 bytes in 52 paragraphs", true, {10, 20, 1, 200}, 52, true},
        },
        [](bool planes) { return planes ? Rid::surf_convert_planar_table_tandy : Rid::surf_convert_byte_table_tandy; },
        [](bool) { return std::pair<uint16_t, uint16_t>{ds::nibble_maps, MAP_BYTES}; });
    shape_room_arena::directory_edges<Tandy>(Rid::surf_convert_planar_table_tandy, ds::nibble_maps, MAP_BYTES);
    shape_room_arena::directory_edges<Tandy>(Rid::surf_convert_byte_table_tandy, ds::nibble_maps, MAP_BYTES);
}

// The walk that sizes and checks a conversion before it runs is the host's
// own look: it reads the table (count, offsets, each entry's sizes and
// colours) through the peek, which the read log does not see.
TEST(TandyShapeRoom, TheSizingWalkReadsNothingTheProgramSees) {
    for (bool planes : {true, false}) {
        SCOPED_TRACE(planes ? "planes" : "bytes");
        GameMachine<Tandy> m;
        const Bytes t = table({{2, 3, 0x05, 6}, {4, 1, 0x0F, 4}});
        const uint16_t size = pack_arena::paragraphs(t.size());
        pack_arena::Arena<Tandy> a(m, pack_arena::END, pack_arena::START);
        const uint16_t seg = a.alloc("SHAPES.TBL", size);
        pack_arena::place(seg, t);
        shape_convert_room::Plan plan;
        {
            ReadLog log;
            plan = surf_shape_tandy_room::plan<Tandy>(Far{0, seg}, Far{0, 0}, planes);
            EXPECT_EQ(log.all().size(), 0u);
        }
        EXPECT_TRUE(plan.inside);
        EXPECT_GT(plan.reach, 0u);
    }
}

// The converters push every argument of their calls from the frame: the
// table's segment word, then its offset word, at each call; the name at the
// allocation; the new block D stored at [BP-4], loaded by LES for the size
// words, pushed segment first. The planar converter reloads n from [BP-6].
// '|' marks each call.
TEST(TandyShapeRoom, TheConvertersPushTheirArgumentsFromTheFrameAtEachCall) {
    const struct {
        Rid id, sized, converted;
        const char* want;
    } cases[] = {{Rid::mod_convert_planar_shapes_tandy, Rid::mod_planar_shapes_paragraphs_tandy,
                  Rid::surf_convert_planar_table_tandy, "so|n|kdDDdso|so|Dd|"},
                 {Rid::mod_convert_byte_shapes_tandy, Rid::mod_byte_shapes_paragraphs_tandy, Rid::surf_convert_byte_table_tandy,
                  "so|so|n|dDDdso|so|Dd|"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.id)].name);
        GameMachine<Tandy> m;
        const Bytes t = table({{2, 3, 0x05, 6}});
        pack_arena::Arena<Tandy> a(m, pack_arena::END, pack_arena::START);
        const uint16_t seg = a.alloc("SHAPES.TBL", pack_arena::paragraphs(t.size()));
        pack_arena::place(seg, t);
        auto mark = [] { read_log_detail::seen.push_back({0xFFFFFFFF, 0}); };
        m.fake(Rid::res_find_entry_opt).action = [mark] { cpu_regs.AX = 0, cpu_regs.DX = 0, mark(); };
        m.fake(c.sized).action = [mark] { cpu_regs.AX = 10, mark(); };
        m.fake(Rid::mem_alloc).action = [mark] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000, mark(); };
        m.fake(c.converted).action = mark;
        m.fake(Rid::mem_free).action = mark;
        m.fake(Rid::mem_free_from).action = [mark] { cpu_regs.AX = 0, cpu_regs.DX = 0x6000, mark(); };
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(c.id, {uint16_t(0x0700), Far{0, seg}});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 12));
        std::string got;
        for (const ReadSeen& s : seen) {
            if (s.linear == 0xFFFFFFFF) got += '|';
            for (const auto& [at, letter] : {std::pair{bp + 6, 'n'}, {bp + 8, 'o'}, {bp + 10, 's'}, {bp - 6, 'k'}, {bp - 4, 'd'},
                                             {bp - 2, 'D'}})
                if (s.linear == at) got += letter;
        }
        EXPECT_EQ(got, c.want);
    }
}

// The sizings push the table from the frame, segment word first, for the
// count and again for each entry.
TEST(TandyShapeRoom, TheSizingsPushTheTableFromTheFrameAtEachCall) {
    for (const Rid id : {Rid::mod_planar_shapes_paragraphs_tandy, Rid::mod_byte_shapes_paragraphs_tandy}) {
        SCOPED_TRACE(Tandy::addr[size_t(id)].name);
        GameMachine<Tandy> m;
        constexpr uint16_t TABLE = 0x6000, ENTRY = 0x0100;
        m.poke_word(TABLE, ENTRY, 4), m.poke_word(TABLE, ENTRY + 2, 2);
        auto mark = [] { read_log_detail::seen.push_back({0xFFFFFFFF, 0}); };
        m.fake(Rid::surf_shape_table_count_tandy).action = [mark] { cpu_regs.AX = 2, mark(); };
        m.fake(Rid::surf_shape_table_entry).action = [mark] { cpu_regs.AX = ENTRY, cpu_regs.DX = TABLE, mark(); };
        Fake& lmul = m.fake(Rid::rtl_lmul);  // the long multiply removes its two longs
        lmul.pops = 8;
        lmul.action = [] { cpu_regs.AX = 8, cpu_regs.DX = 0; };
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(id, {Far{0, TABLE}});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 10));
        std::string got;
        for (const ReadSeen& s : seen) {
            if (s.linear == 0xFFFFFFFF) got += '|';
            if (s.linear == bp + 6) got += 'o';
            if (s.linear == bp + 8) got += 's';
        }
        EXPECT_EQ(got, "so|so|so|");
    }
}

}  // namespace JABWELL_TEST_ID
