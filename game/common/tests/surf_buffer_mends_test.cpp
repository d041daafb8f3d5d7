// Without a back buffer (its pointer 0:0) nothing is copied from it and it
// is not made the current surface: no context is read at 0:0.
#include <gtest/gtest.h>

#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfBufferMends, Vga);

TYPED_TEST(SurfBufferMends, NoContextIsReadThroughA00BackBuffer) {
    using P = TypeParam;
    for (uint16_t seg : {uint16_t(0), uint16_t(0x5000)}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::alt_buffer_mode, 0);
        m.set_ds_word(P::ds::current_offscreen_buffer, 0);
        m.set_ds_word(uint16_t(P::ds::current_offscreen_buffer + 2), seg);
        Fake& draw = m.fake(P::Rid::gfx_draw_bitmap);
        m.fake(P::Rid::surf_clip_to_rect);
        m.fake(P::Rid::surf_create_back_buffer);  // no block to be had
        Fake& select = m.fake(P::Rid::surf_select_context);
        ASSERT_TRUE(m.call(P::Rid::surf_copy_back_buffer_rect, {uint16_t(0x0600)}).returned);
        ASSERT_TRUE(m.call(P::Rid::surf_select_back_buffer).returned);
        EXPECT_EQ(draw.count(), seg ? 1u : 0u);
        EXPECT_EQ(select.count(), seg ? 1u : 0u);
    }
}

}  // namespace JABWELL_TEST_ID
