// The disc's three ways by size, in every program that has it, through
// recording callees: one pixel, one span call with its mirrored rows from the
// half-width lists, and the polygon of the centre and half axes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "game/common/geometry/tests/disc_lists.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(DiscWays, Vga, Ega, Cga, Tandy);

using disc_lists::LIST_COUNT;

uint8_t half_width(int h, int k) { return uint8_t(2 * (k + 1) + h / 2); }

template <class P>
void ready(GameMachine<P>& m) {
    disc_lists::ready(m, half_width);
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
