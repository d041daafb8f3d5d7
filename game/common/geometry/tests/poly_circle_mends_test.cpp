// A disc too large for the profile tables is drawn as a polygon whose
// routine's stack lies over the tables: SI and DI come back as they were,
// however deep that stack goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(PolyCircleMends, Vga, Ega, Cga, Tandy);

// The current context clips to the whole screen, and every disc is a large
// one (a profile table of one entry).
template <class P>
void large_discs_on_the_screen(GameMachine<P>& m) {
    const uint16_t cs = m.far_to(P::Rid::poly_fill_circle).seg;
    auto cell = [&](uint16_t field, uint16_t v) { m.poke_word(cs, uint16_t(P::cs::ctx_current + field), v); };
    cell(draw_ctx::line_clip_x_min, 0), cell(draw_ctx::line_clip_x_max, 320);
    cell(draw_ctx::clip_y_min, 0), cell(draw_ctx::clip_y_max, 200);
    m.set_ds_word(P::ds::poly_circle_table_count, 1);
}

TYPED_TEST(PolyCircleMends, TheLargeDiscGivesSiAndDiBack) {
    using P = TypeParam;
    GameMachine<P> m;
    large_discs_on_the_screen(m);
    Fake& polygon = m.fake(P::Rid::mod_draw_shape_polygon);
    polygon.action = [] {  // a frame of 800h bytes, written through
        for (uint16_t k = 2; k <= 0x800; k += 2) cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.SP - k), 0xDEAD);
        cpu_regs.SI = 0x1111, cpu_regs.DI = 0x2222;
    };
    cpu_regs.SI = 0x5A5A, cpu_regs.DI = 0xA5A5;
    CallResult r = m.call(P::Rid::poly_fill_circle, {uint16_t(160), uint16_t(100), uint16_t(80), uint16_t(7)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(polygon.count(), 1u);
    EXPECT_EQ(r.regs.SI, 0x5A5A);
    EXPECT_EQ(r.regs.DI, 0xA5A5);
}

// The polygon's call pushes the colour from DX and the points' address
// from AX, which the callee finds there on entry.
TYPED_TEST(PolyCircleMends, TheLargeDiscsCallHasTheColourInDxAndThePointsInAx) {
    using P = TypeParam;
    GameMachine<P> m;
    large_discs_on_the_screen(m);
    Fake& polygon = m.fake(P::Rid::mod_draw_shape_polygon);
    ASSERT_TRUE(m.call(P::Rid::poly_fill_circle, {uint16_t(160), uint16_t(100), uint16_t(80), uint16_t(0x1207)}).returned);
    ASSERT_EQ(polygon.count(), 1u);
    EXPECT_EQ(polygon.calls[0].regs.DX, 0x1207);
    EXPECT_EQ(polygon.calls[0].regs.AX, polygon.arg(0, 0));
    EXPECT_EQ(polygon.arg(0, 1), 0x1207);
}

// The words of the caller's SI and DI are the routine's to read only where
// it pops them, after the call: their keep across the call is the host's.
TYPED_TEST(PolyCircleMends, TheLargeDiscReadsTheSavedWordsOnlyAtItsPops) {
    using P = TypeParam;
    GameMachine<P> m;
    large_discs_on_the_screen(m);
    ReadLog log;
    std::vector<ReadSeen> seen;
    uint16_t bp = 0;
    Fake& polygon = m.fake(P::Rid::mod_draw_shape_polygon);
    polygon.action = [&] { seen = log.all(), bp = cpu_regs.BP; };  // a stand-in builds no frame
    ASSERT_TRUE(m.call(P::Rid::poly_fill_circle, {uint16_t(160), uint16_t(100), uint16_t(80), uint16_t(7)}).returned);
    ASSERT_EQ(polygon.count(), 1u);
    const uint32_t di = cpu_linear(cpu_regs.SS, uint16_t(bp - 1946 - 4));
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [&](const ReadSeen& r) { return r.linear == di || r.linear == di + 2; }), 0);
}

}  // namespace JABWELL_TEST_ID
