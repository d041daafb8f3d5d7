// The MCGA/VGA disc whose clipped rows leave none still calls the span
// routine, with a count of 0: the call's block, the span routine's entry and
// return and the disc's own return are charged as the code has them, and the
// span routine's entry reaches the trace. Nothing is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

using Rid = Vga::Rid;
constexpr uint16_t LISTS = 0x9000;  // the test's own place for the half-width bytes

TEST(VgaDiscNoRow, TheSpanCallIsMadeAndChargedForACountOfZero) {
    GameMachine<Vga> m;
    const uint16_t cs = GameMachine<Vga>::far_to(Rid::poly_fill_circle).seg;
    auto cell = [&](uint16_t f, int v) { m.poke_word(cs, uint16_t(Vga::cs::ctx_current + f), uint16_t(v)); };
    cell(draw_ctx::clip_y_min, 0), cell(draw_ctx::clip_y_max, 50);
    cell(draw_ctx::line_clip_x_min, 0), cell(draw_ctx::line_clip_x_max, 101);
    m.set_ds_word(Vga::ds::poly_circle_table_count, 4);
    m.set_ds_word(uint16_t(Vga::ds::poly_circle_row_tables + 2 * 2), LISTS);
    m.poke(Vga::dgroup, LISTS, {0, 2});  // half-height 2: the outer pair, then the middle row
    // Size 4 at (101, 50): rows 49 to 51; the outer pair lies right of the
    // columns and is dropped, the bottom clip takes the middle row.
    BlockStamps b;
    ASSERT_TRUE(m.call(Rid::poly_fill_circle, {101, 50, 4, 0x0007}).returned);
    EXPECT_EQ(m.writes(), ByteRanges{});
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<Vga>::id_of(Rid::gfx_fill_spans)), 1);
    // From the bottom clip's cut on: the call 10, the span routine's count
    // test 7 and return 5, the disc's return 6.
    const size_t cut = b.find(0x3D84);
    ASSERT_LT(cut, b.stamps.size());
    std::vector<uint16_t> ips;
    std::vector<uint64_t> charges;
    for (size_t i = cut + 1; i < b.stamps.size(); i++) ips.push_back(b.stamps[i].ip), charges.push_back(b.charge(i));
    EXPECT_EQ(ips, (std::vector<uint16_t>{0x3D87, 0x73DA, 0x742A, 0x3DA3}));
    EXPECT_EQ(charges, (std::vector<uint64_t>{10, 7, 5, 6}));
    EXPECT_EQ(cpu_cycles - b.stamps[cut].cycles, 28u);
}

}  // namespace JABWELL_TEST_ID
