// A ring post: its width is the scale over its distance while the ring's
// detail word is set, 0 (a line, nothing divided) while it is 0.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(Draw3dRingReadings, Vga, Ega, Cga, Tandy);

constexpr uint16_t PAIR = 0x9000;  // the test's own place: the post's points 5 and 6

TYPED_TEST(Draw3dRingReadings, APostHasNoWidthWhileTheDetailWordIsZero) {
    using P = TypeParam;
    for (uint16_t detail : {uint16_t(0), uint16_t(1), uint16_t(2)}) {
        GameMachine<P> m;
        m.set_ds_dword(P::ds::draw3d_post_width_scale, 12000);
        m.set_ds_word(P::ds::object_detail, detail);
        m.set_ds_word(PAIR, 5);
        m.set_ds_word(PAIR + 2, 6);
        Fake& length = m.fake(P::Rid::m3d_vec_length);
        length.action = [] { cpu_regs.AX = 1200; };
        Fake& divide = m.fake(P::Rid::geo_udiv32);
        divide.action = [] { cpu_regs.AX = 10; };
        Fake& shape = m.fake(P::Rid::draw3d_model_shape);
        ASSERT_TRUE(m.call(P::Rid::draw3d_ring_post, {PAIR, uint16_t(44)}).returned);
        EXPECT_EQ(length.count(), detail ? 1u : 0u);
        EXPECT_EQ(divide.count(), detail ? 1u : 0u);
        ASSERT_EQ(shape.count(), 1u);
        EXPECT_EQ(shape.arg(0, 2), 6);
        EXPECT_EQ(shape.arg(0, 3), 5);
        EXPECT_EQ(shape.arg(0, 4), 44);
        EXPECT_EQ(shape.arg(0, 5), detail ? 10 : 0) << detail;
    }
}

}  // namespace JABWELL_TEST_ID
