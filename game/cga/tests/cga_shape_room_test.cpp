// The CGA shape-table converters on the program's own memory manager, on
// archives whose CGA copy or claims do not fit what the 16-bit sizes give:
// no byte outside the blocks handed out changes, an archive that reads
// outside its block stops as a damaged file naming it, the copy's block is
// the count (and its working room) whatever the copy needs, a copy that
// would leave that block stops as a damaged file naming it once the block
// is taken, and a count no room can hold (or whose block would wrap past
// the top of memory) ends in the allocation's out-of-memory stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/program.h"
#include "game/common/geometry/tests/shape_room_arena.h"

namespace JABWELL_TEST_ID {

using Rid = Cga::Rid;
using ds = Cga::ds;
using shape_room_arena::Outcome, shape_room_arena::Shape, shape_room_arena::table;
using pack_arena::Bytes;

shape_room_arena::Run convert(bool planes, const Bytes& t, uint16_t room = 0, uint16_t start = pack_arena::START) {
    return planes ? shape_room_arena::convert<Cga>(Rid::gfx_convert_shapes16_cga, t, ds::shape_map16_entry_name,
                                                   ds::dither16_table, 0x100, room, start)
                  : shape_room_arena::convert<Cga>(Rid::gfx_convert_shapes256_cga, t, ds::shape_map256_entry_name,
                                                   ds::dither_tables, 0x400, room, start);
}
void expect(const shape_room_arena::Run& run, const Outcome& want, const std::string& what) {
    shape_room_arena::expect<Cga>(run, want, what);
}

TEST(CgaShapeRoom, ColourNumberArchivesKeepToTheirBlocks) {
    // The count: 8n + 16, each entry's (w x h) / 4 (signed) and 16, 16
    // more, in paragraphs; the copy reads four colour numbers a CGA byte.
    struct Case {
        const char* what;
        Bytes archive;
        Outcome want;
    };
    const Case cases[] = {
        {"width FFFCh: a row of 65532 numbers read from 30", table({{0xFFFC, 1, 0, 0}}), {Outcome::DAMAGED}},
        {"the last number at the block's end", table({{4, 4, 0, 16}}, 2), {Outcome::CONVERTED, 3}},
        {"one row more than the block holds", table({{4, 5, 0, 16}}, 2), {Outcome::DAMAGED}},
        {"the 8 by 4 example", table({{8, 4, 0, 32}}), {Outcome::CONVERTED, 4}},
        {"width 8000h: a count below 0, FE04h paragraphs", table({{0x8000, 1, 0, 0x8000}}), {Outcome::NO_ROOM}},
    };
    for (const Case& c : cases) expect(convert(false, c.archive), c.want, c.what);
}

TEST(CgaShapeRoom, BitPlaneArchivesKeepToTheirBlocks) {
    // An 8000-byte entry, an 8000h-byte one and a 705Fh-byte one: the count
    // sums 2 x the signed 16-bit areas to 506 paragraphs (and 1000 more of
    // working room), while the last one's compaction alone works through a
    // whole segment: 5099 paragraphs, the finished copy 4601. The block is
    // the count's 1506 all the same, and the copy would leave it.
    const Bytes three = table({{80, 100, 1, 8000}, {0x8000, 1, 1, 0}, {0x705F, 1, 1, 0}});
    const uint16_t whole = 5099, counted = 506 + 1000;
    expect(convert(true, three), {Outcome::DAMAGED}, "a copy past the count's block");
    expect(convert(true, three, whole), {Outcome::DAMAGED}, "room for the whole copy, the block the count's");
    expect(convert(true, three, counted), {Outcome::DAMAGED}, "room for the count's block exactly");
    expect(convert(true, three, counted - 1), {Outcome::NO_ROOM}, "room one paragraph short of the count's block");
    const Bytes ten = table({{10, 20, 1, 200}});
    expect(convert(true, ten), {Outcome::CONVERTED, 28}, "the 10 by 20 example keeps the count");
    // Its count and working room, 1028 paragraphs, up to FFFFh and a paragraph past it.
    const uint16_t to_the_top = uint16_t(0xFFFF - pack_arena::paragraphs(ten.size()) - 1028);
    expect(convert(true, ten, 1028, to_the_top), {Outcome::CONVERTED, 28}, "its block ending at FFFFh");
    expect(convert(true, ten, 1027, uint16_t(to_the_top + 1)), {Outcome::NO_ROOM}, "its block ending at 10000h");
    expect(convert(true, table({{2, 97, 1, 194}})), {Outcome::CONVERTED, 27}, "the plane's last byte at the block's end");
    expect(convert(true, table({{13, 15, 1, 194}})), {Outcome::DAMAGED}, "a plane one byte past the block");
    expect(convert(true, table({{0xFFFF, 0xFFFF, 1, 1}, {0xFFFF, 0xFFFF, 1, 1}})), {Outcome::DAMAGED}, "an entry past the count's block");
    // Width FF00h, one row: 16-bit areas below 0 (as 7FFFh x 100h gives), a
    // count near FFFFh whose 1000 more wrap to a block the copy leaves.
    expect(convert(true, table({{0xFF00, 1, 1, 0}})), {Outcome::DAMAGED}, "a count below 0, its room wrapped");
}

// The copies called as the dispatcher may call them, with a destination
// block the caller sized: a step that would leave either block stops
// before it writes, naming the destination's block.
TEST(CgaShapeRoom, CopiesKeepToTheBlocksTheyAreGiven) {
    shape_room_arena::copies_keep_to_their_blocks<Cga>(
        {
            {"8 numbers of 32 in 2 paragraphs", false, {8, 4, 0, 32}, 2, false},
            {"8 numbers of 32 in 3 paragraphs", false, {8, 4, 0, 32}, 3, true},
            {"width FFFCh", false, {0xFFFC, 1, 0, 0}, 0x900, false},
            {"800 bytes of planes worked in 51 paragraphs", true, {10, 20, 1, 200}, 51, false},
            {"800 bytes of planes worked in 52 paragraphs", true, {10, 20, 1, 200}, 52, true},
        },
        [](bool planes) { return planes ? Rid::surf_shapes16_to_cga : Rid::surf_shapes256_to_cga; },
        [](bool planes) { return planes ? std::pair<uint16_t, uint16_t>{ds::dither16_table, 0x100} : std::pair<uint16_t, uint16_t>{ds::dither_tables, 0x400}; });
    shape_room_arena::directory_edges<Cga>(Rid::surf_shapes16_to_cga, ds::dither16_table, 0x100);
    shape_room_arena::directory_edges<Cga>(Rid::surf_shapes256_to_cga, ds::dither_tables, 0x400);
}

}  // namespace JABWELL_TEST_ID
