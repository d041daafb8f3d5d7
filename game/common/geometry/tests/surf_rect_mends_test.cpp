// The update list holds 48 rectangles: one more widens the 48th, and
// nothing after the list is written.
#include <gtest/gtest.h>

#include <array>

#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfRectMends, Vga, Tandy, Ega, Cga);

using Rect = std::array<uint16_t, 4>;  // x0, y0, x1, y1

template <class P>
void put_rect(GameMachine<P>& m, uint16_t at, const Rect& r) {
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(at + 2 * i), r[size_t(i)]);
}
template <class P>
Rect rect_at(const GameMachine<P>& m, uint16_t at) {
    return {m.ds_word(at), m.ds_word(uint16_t(at + 2)), m.ds_word(uint16_t(at + 4)), m.ds_word(uint16_t(at + 6))};
}

TYPED_TEST(SurfRectMends, A49thRectangleWidensThe48th) {
    using P = TypeParam;
    GameMachine<P> m;
    put_rect(m, P::ds::view_rect, {0, 0, 320, 200});
    m.set_ds_word(P::ds::view_x, 0);
    m.set_ds_word(P::ds::view_y, 0);
    m.set_ds_word(P::ds::view_right, 320);
    m.set_ds_word(P::ds::view_bottom, 200);
    // 48 small squares apart from each other: none contains, overlaps or
    // continues another.
    for (uint16_t i = 0; i < 48; i++) {
        const uint16_t x = uint16_t(10 * (i % 8)), y = uint16_t(10 * (i / 8));
        put_rect(m, uint16_t(P::ds::update_list + 8 * i), {x, y, uint16_t(x + 4), uint16_t(y + 4)});
    }
    m.set_ds_word(P::ds::update_count, 48);
    m.set_ds_word(P::ds::update_list_end, uint16_t(P::ds::update_list + 8 * 48));
    const uint16_t after = uint16_t(P::ds::update_list + 8 * 48);
    put_rect(m, after, {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD});
    constexpr uint16_t NEW = 0x0600;  // the test's own place
    put_rect(m, NEW, {200, 100, 204, 104});
    ASSERT_TRUE(m.call(P::Rid::surf_update_list_add, {NEW}).returned);
    EXPECT_EQ(m.ds_word(P::ds::update_count), 48u);
    EXPECT_EQ(m.ds_word(P::ds::update_list_end), after);
    EXPECT_EQ(rect_at(m, after), (Rect{0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD}));
    EXPECT_EQ(rect_at(m, uint16_t(after - 8)), (Rect{70, 50, 204, 104}));
    EXPECT_EQ(rect_at(m, uint16_t(after - 16)), (Rect{60, 50, 64, 54}));
    // With room for it, the same rectangle is appended.
    m.set_ds_word(P::ds::update_count, 47);
    m.set_ds_word(P::ds::update_list_end, uint16_t(after - 8));
    ASSERT_TRUE(m.call(P::Rid::surf_update_list_add, {NEW}).returned);
    EXPECT_EQ(m.ds_word(P::ds::update_count), 48u);
    EXPECT_EQ(rect_at(m, uint16_t(after - 8)), (Rect{200, 100, 204, 104}));
}

}  // namespace JABWELL_TEST_ID
