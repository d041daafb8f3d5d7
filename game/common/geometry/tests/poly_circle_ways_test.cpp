// The disc's three ways by size, in every program that has it, through
// recording callees: one pixel, one span call with its mirrored rows from the
// half-width lists, and the polygon of the centre and half axes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(DiscWays, Vga, Ega, Cga, Tandy);

constexpr uint16_t LISTS = 0x9000;  // the test's own place for the half-width bytes
constexpr uint16_t LIST_COUNT = 10;

uint8_t half_width(int h, int k) { return uint8_t(2 * (k + 1) + h / 2); }

template <class P>
void ready(GameMachine<P>& m) {
    const uint16_t cs = GameMachine<P>::far_to(P::Rid::poly_fill_circle).seg;
    auto cell = [&](uint16_t f, uint16_t v) { m.poke_word(cs, uint16_t(P::cs::ctx_current + f), v); };
    cell(draw_ctx::clip_y_min, 0), cell(draw_ctx::clip_y_max, 200);
    cell(draw_ctx::line_clip_x_min, 0), cell(draw_ctx::line_clip_x_max, 320);
    m.set_ds_word(P::ds::poly_circle_table_count, LIST_COUNT);
    uint16_t at = LISTS;
    for (int h = 0; h < LIST_COUNT; h++) {
        m.set_ds_word(uint16_t(P::ds::poly_circle_row_tables + 2 * h), at);
        for (int k = 0; k < h; k++) m.poke(P::dgroup, at++, {half_width(h, k)});
    }
}

TYPED_TEST(DiscWays, OnePixelRowsOrAPolygonBySize) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    for (int d : {1, 2, 16, 40}) {
        GameMachine<P> m;
        ready(m);
        Fake& pixel = m.fake(Rid::gfx_put_pixel_clipped);
        Fake& polygon = m.fake(Rid::mod_draw_shape_polygon);
        Fake& spans = m.fake(Rid::gfx_fill_spans);
        std::map<int, std::pair<int, int>> rows;
        spans.action = [&rows] {
            auto arg = [](int i) { return cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * i)); };
            for (int k = 0; k < int16_t(arg(3)); k++)
                rows[int16_t(arg(2)) + k] = {int16_t(cpu_read_word(cpu_regs.DS, uint16_t(arg(0) + 2 * k))),
                                             int16_t(cpu_read_word(cpu_regs.DS, uint16_t(arg(1) + 2 * k)))};
        };
        ASSERT_TRUE(m.call(Rid::poly_fill_circle, {160, 100, int16_t(d), 0x0E}).returned) << d;
        const int ry = d - (d >> 2) + (d >> 4), u = ry >> 1, h = ry - u;
        EXPECT_EQ(pixel.count(), d == 1 ? 1u : 0u) << d;
        EXPECT_EQ(polygon.count(), h >= LIST_COUNT ? 1u : 0u) << d;
        EXPECT_EQ(spans.count(), d > 1 && h < LIST_COUNT ? 1u : 0u) << d;
        if (spans.count() == 1) {
            std::map<int, std::pair<int, int>> want;
            for (int k = 0; k < (ry + 1) / 2; k++) {
                const int w = half_width(h, k);
                want[100 - u + k] = want[100 - u + ry - 1 - k] = {160 - w, 160 + w};
            }
            EXPECT_EQ(rows, want) << d;
            EXPECT_EQ(spans.arg(0, 4), 0x0E);
        }
    }
}

}  // namespace JABWELL_TEST_ID
