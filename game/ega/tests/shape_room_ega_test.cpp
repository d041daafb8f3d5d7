// The EGA archive converter on the program's own memory manager, on
// archives whose four-plane form or claims do not fit what the 16-bit size
// gives: no byte outside the blocks handed out changes, an archive that
// reads outside its block stops as a damaged file naming it, a form larger
// than the count gets a block of its whole size, and one no room can hold
// ends in the allocation's out-of-memory stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/tests/shape_room_arena.h"
#include "game/ega/program.h"

namespace JABWELL_TEST_ID {

using Rid = Ega::Rid;
using ds = Ega::ds;
using shape_room_arena::Outcome, shape_room_arena::Shape, shape_room_arena::table;
using pack_arena::Bytes;

constexpr uint16_t TABLE_BYTES = uint16_t(ds::dither_table_low + 0x100 - ds::dither_table_high);  // both dither tables

shape_room_arena::Run convert(const Bytes& t, uint16_t room = 0, uint16_t start = pack_arena::START) {
    return shape_room_arena::convert<Ega>(Rid::gfx_convert_shape_archive_ega, t, ds::shape_dither_entry_name, ds::dither_table_high,
                                          TABLE_BYTES, room, start);
}
void expect(const shape_room_arena::Run& run, const Outcome& want, const std::string& what) {
    shape_room_arena::expect<Ega>(run, want, what);
}

// An archive of no entry, whose first data bytes the conversion still
// takes as entry 0's offset (4) and, from there, a 16 by 8 entry: the count
// gives 2 paragraphs for the count alone, the form reaches 90 bytes.
Bytes no_entry_but_one() {
    Bytes t = pack_arena::archive(0, {"NONE"}, {0}, {4, 0, 0, 0});
    const Bytes h = pack_arena::header(16, 8), px = pack_arena::literals(128);
    t.insert(t.end(), h.begin(), h.end());
    t.insert(t.end(), px.begin(), px.end());
    return t;
}

TEST(EgaShapeRoom, ArchivesKeepToTheirBlocks) {
    // The count: 8n + 16, each entry's 4 x (its width's bytes x height) in
    // 16 bits and 16, 16 more, in paragraphs.
    struct Case {
        const char* what;
        Bytes archive;
        uint16_t room;
        Outcome want;
        uint16_t start = pack_arena::START;
    };
    // The 10 by 20 example's table and its 13 paragraphs up to FFFFh.
    const Bytes ten = table({{10, 20, 0, 200}});
    const uint16_t to_the_top = uint16_t(0xFFFF - pack_arena::paragraphs(ten.size()) - 13);
    const Case cases[] = {
        {"an archive of no entry converts entry 0", no_entry_but_one(), 0, {Outcome::CONVERTED, 6}},
        {"room for its form exactly", no_entry_but_one(), 6, {Outcome::CONVERTED, 6}},
        {"room one paragraph short", no_entry_but_one(), 5, {Outcome::NO_ROOM}},
        {"the last pixel at the block's end", table({{2, 9, 0, 18}}), 0, {Outcome::CONVERTED, 5}},
        {"one row more than the block holds", table({{2, 10, 0, 18}}), 0, {Outcome::DAMAGED}},
        {"the 10 by 20 example keeps the count", ten, 0, {Outcome::CONVERTED, 13}},
        {"its block ending at FFFFh", ten, 13, {Outcome::CONVERTED, 13}, to_the_top},
        {"its block ending at 10000h", ten, 12, {Outcome::NO_ROOM}, uint16_t(to_the_top + 1)},
    };
    for (const Case& c : cases) expect(convert(c.archive, c.room, c.start), c.want, c.what);
}

// The conversion called as the dispatcher may call it, with a destination
// block the caller sized: a step that would leave either block stops
// before it writes, naming the destination's block.
TEST(EgaShapeRoom, TheConversionKeepsToTheBlocksItIsGiven) {
    struct Case {
        const char* what;
        Bytes archive;
        uint16_t dst_paragraphs;
        bool fits;
    };
    const Case cases[] = {
        {"a form of 130 bytes in 8 paragraphs", table({{10, 20, 0, 200}}), 8, false},
        {"a form of 130 bytes in 9 paragraphs", table({{10, 20, 0, 200}}), 9, true},
        {"an archive of no entry: 90 bytes in 5 paragraphs", no_entry_but_one(), 5, false},
        {"a row past the source block", table({{2, 10, 0, 18}}), 0x100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape_room_arena::copy_into<Ega>(Rid::surf_shape_table_to_planar_ega, c.archive, c.dst_paragraphs, ds::dither_table_high,
                                                   TABLE_BYTES, c.what),
                  c.fits)
            << c.what;
}

}  // namespace JABWELL_TEST_ID
