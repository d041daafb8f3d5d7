// The XOR rectangle's middle bytes off the screen are a loop of their own,
// its back edge a poll point: with one row, a timer interrupt waiting for a
// poll is taken among plane 0's middle bytes, after the first of them and
// before the row's right edge byte is written.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/common/tests/first_tick.h"
#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

TEST(EgaXorRect, TheMiddleByteLoopOffScreenPolls) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    const uint16_t first_middle = uint16_t(s.row(2) + 2), right_edge = uint16_t(s.row(2) + 6);  // byte columns 1 to 6
    for (Rid id : {Rid::gfx_xor_rect_ega, Rid::gfx_xor_rect_clipped_ega}) {
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 64, 0, 24}).returned);
        const uint8_t middle_before = b.m.byte(s.planes[0], first_middle), edge_before = b.m.byte(s.planes[0], right_edge);
        uint8_t middle_seen = 0, edge_seen = 0;
        {
            FirstTick<M> tick(b.m, Rid::timer_isr, [&] {
                middle_seen = b.m.byte(s.planes[0], first_middle), edge_seen = b.m.byte(s.planes[0], right_edge);
            });
            ASSERT_TRUE(b.m.call(id, {8, 2, 48, 1, 0x01}).returned);
            ASSERT_TRUE(tick.taken());
        }
        EXPECT_EQ(middle_seen, uint8_t(~middle_before)) << "entry " << int(id) << ": taken after the first middle byte";
        EXPECT_EQ(edge_seen, edge_before) << "entry " << int(id) << ": and before the right edge";
        EXPECT_EQ(b.m.byte(s.planes[0], right_edge), uint8_t(~edge_before));
    }
}

}  // namespace JABWELL_TEST_ID
