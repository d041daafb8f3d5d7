// The disc reports only places its own program's texts give: every block's
// offset where they give them all, else the entry and the inner entries its
// table names, each block on a path at that path's nearest one. The three
// ways (one pixel, the rows, the polygon) and a disc whose rows loop polls.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <type_traits>
#include <vector>

#include "game/common/geometry/tests/disc_lists.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/block_stamps.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(DiscPlaces, Vga, Ega, Cga, Tandy);

// The places each program's texts give for the disc.
template <class P>
std::set<uint16_t> given() {
    if constexpr (std::is_same_v<P, Vga>)
        return {0x3C10, 0x3C20, 0x3C2E, 0x3C34, 0x3C3D, 0x3C4B, 0x3C4E, 0x3C54, 0x3C73, 0x3C7F, 0x3C95,
                0x3C9C, 0x3CA2, 0x3CD9, 0x3CE6, 0x3D03, 0x3D1A, 0x3D1F, 0x3D22, 0x3D30, 0x3D35, 0x3D38,
                0x3D4B, 0x3D58, 0x3D48, 0x3D5E, 0x3D64, 0x3D69, 0x3D77, 0x3D84, 0x3D87, 0x3DA3};
    else if constexpr (std::is_same_v<P, Ega>)
        return {0x44B2, 0x44D6, 0x456A};
    else if constexpr (std::is_same_v<P, Cga>)
        return {0x40B0};
    else
        return {0x3FE6};
}

TYPED_TEST(DiscPlaces, BlocksAndPollsReportOnlyGivenPlaces) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t entry = GameMachine<P>::far_to(Rid::poly_fill_circle).off;
    const std::set<uint16_t> places = given<P>();
    for (int d : {1, 16, 40}) {  // one pixel, rows from the lists, the polygon
        GameMachine<P> m;
        disc_lists::ready(m, [](int h, int k) { return 2 * (k + 1) + h / 2; });
        m.fake(Rid::gfx_put_pixel_clipped), m.fake(Rid::mod_draw_shape_polygon), m.fake(Rid::gfx_fill_spans);
        BlockStamps blocks;
        FirstTick<GameMachine<P>> tick(m, Rid::timer_isr);
        ASSERT_TRUE(m.call(Rid::poly_fill_circle, {160, 100, int16_t(d), 0x0E}).returned) << d;
        const std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + 0x200));
        EXPECT_FALSE(ips.empty()) << d;
        for (uint16_t ip : ips) EXPECT_TRUE(places.count(ip)) << "width " << d << ": block at " << std::hex << ip;
        if (d == 16) {  // seven row pairs: the loop's back edge polls
            ASSERT_TRUE(tick.taken());
            EXPECT_TRUE(places.count(tick.back)) << "poll at " << std::hex << tick.back;
        }
    }
}

// Each call returns to the block after it: where the texts give every block
// (the MCGA/VGA program's), the pixel's call returns to 3C4B, the polygon's
// to 3CD9 and the spans' to 3DA3, and each call pushes that offset; the
// others give no such place, so their calls push the disc's entry.
TYPED_TEST(DiscPlaces, CallsReturnToTheBlockAfterThem) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    const uint16_t entry = GameMachine<P>::far_to(Rid::poly_fill_circle).off;
    struct Case {
        int width;
        Rid callee;
        uint16_t given;  // where the texts give it
    };
    const Case cases[] = {{1, Rid::gfx_put_pixel_clipped, 0x3C4B},
                          {40, Rid::mod_draw_shape_polygon, 0x3CD9},
                          {16, Rid::gfx_fill_spans, 0x3DA3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        GameMachine<P> m;
        disc_lists::ready(m, [](int h, int k) { return 2 * (k + 1) + h / 2; });
        std::vector<uint16_t> returns;
        for (Rid id : {Rid::gfx_put_pixel_clipped, Rid::mod_draw_shape_polygon, Rid::gfx_fill_spans})
            m.fake(id).action = [&m, &returns, id, &c] {
                if (id == c.callee) returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP));
            };
        ASSERT_TRUE(m.call(Rid::poly_fill_circle, {160, 100, int16_t(c.width), 0x0E}).returned);
        const uint16_t want = std::is_same_v<P, Vga> ? c.given : entry;
        EXPECT_EQ(returns, std::vector<uint16_t>{want});
    }
}

// The entry's block is the prologue the texts list up to the inner entry at
// the height's second shift, sixteen bytes on: PUSH BP; MOV BP,SP; SUB SP,
// 79Ah; PUSH SI; PUSH DI; DX := the width; AX := DX; SHR AX,1. A width of 0
// then charges the height's block and the return after it.
TYPED_TEST(DiscPlaces, EntryChargesItsEightPrologueInstructions) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    GameMachine<P> m;
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::poly_fill_circle, {160, 100, 0, 0x0E}).returned);
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{8, 7, 5}));
}

}  // namespace JABWELL_TEST_ID
