// The disc's three ways by size, in every program that has it, through
// recording callees: one pixel, one span call with its mirrored rows from the
// half-width lists, and the polygon of the centre and half axes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/tests/disc_lists.h"
#include "game/common/tests/programs.h"
#include "game/kit/testing/read_log.h"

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

// The rows' clip at the window's bottom reads the first row, the count
// and the window's last row in that order, the count again where it cuts;
// the span call's pushes read the colour, the count and the first row, last
// argument first. Letters: f [BP-20], n [BP-26], c the colour [BP+12], M the
// window's bottom cell, up to the span call.
TYPED_TEST(DiscWays, TheRowsAndTheSpanCallsWordsAreReadInTheirOrder) {
    using P = TypeParam;
    using Rid = typename P::Rid;
    constexpr bool skips = requires { requires P::disc_skips_span_call_without_rows; };
    const std::string test_rows = skips ? "n" : "";  // the count's test before the call
    const struct {
        const char* why;
        int16_t y;
        std::string tail;
    } cases[] = {
        {"inside", 100, "fnM" + test_rows + "cnf"},
        {"cut at the bottom", 196, "fnMn" + test_rows + "cnf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        GameMachine<P> m;
        ready(m);
        const uint16_t cs = GameMachine<P>::far_to(Rid::poly_fill_circle).seg;
        const uint32_t ymax = cpu_linear(cs, uint16_t(P::cs::ctx_current + draw_ctx::clip_y_max));
        ReadLog log;
        std::vector<ReadSeen> seen;
        uint16_t bp = 0;
        Fake& spans = m.fake(Rid::gfx_fill_spans);
        spans.action = [&] { seen = log.all(), bp = cpu_regs.BP; };  // a stand-in builds no frame
        ASSERT_TRUE(m.call(Rid::poly_fill_circle, {uint16_t(160), uint16_t(c.y), uint16_t(16), uint16_t(7)}).returned);
        ASSERT_EQ(spans.count(), 1u);
        std::string letters;
        for (const ReadSeen& r : seen) {
            char k = r.linear == ymax ? 'M' : 0;
            for (const auto& [d, letter] : {std::pair{-20, 'f'}, {-26, 'n'}, {12, 'c'}})
                if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(bp + d))) k = letter;
            if (k != 0) letters += k;
        }
        ASSERT_GE(letters.size(), c.tail.size());
        EXPECT_EQ(letters.substr(letters.size() - c.tail.size()), c.tail) << letters;
    }
}

}  // namespace JABWELL_TEST_ID
