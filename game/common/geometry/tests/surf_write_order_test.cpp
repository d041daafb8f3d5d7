// The order in which the screen-buffer routines write their words: a write
// watch on the word written second reads the one written first as it then
// stands.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SurfWriteOrder, Vga, Tandy, Ega, Cga);

// What the first word held when the watched word was first written.
uint16_t first_word_at = 0, first_word_seen = 0;
bool seen = false;

template <class P>
uint16_t watch_and_call(GameMachine<P>& m, uint16_t watched, uint16_t first, typename P::Rid id) {
    first_word_at = first, seen = false, first_word_seen = 0xEEEE;
    cpu_write_watch_hook = [](uint32_t, uint16_t) {
        if (!seen) seen = true, first_word_seen = cpu_read_word(P::dgroup, first_word_at);
    };
    cpu_set_write_watch(uint32_t(P::dgroup) * 16 + watched);
    const CallResult r = m.call(id);
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    EXPECT_TRUE(r.returned);
    EXPECT_TRUE(seen);
    return first_word_seen;
}

TYPED_TEST(SurfWriteOrder, TheUpdateListIsEmptiedCountFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::update_count, 3);
    m.set_ds_word(P::ds::update_list_end, uint16_t(P::ds::update_list + 24));
    EXPECT_EQ(watch_and_call(m, P::ds::update_list_end, P::ds::update_count, P::Rid::surf_reset_update_list), 0);
    EXPECT_EQ(m.ds_word(P::ds::update_list_end), P::ds::update_list);
}

TYPED_TEST(SurfWriteOrder, TheViewRectTakesBothColumnsBeforeTheRows) {
    using P = TypeParam;
    GameMachine<P> m;
    m.set_ds_word(P::ds::view_x, 16), m.set_ds_word(P::ds::view_y, 8);
    m.set_ds_word(P::ds::view_right, 304), m.set_ds_word(P::ds::view_bottom, 128);
    for (uint16_t k = 0; k < 8; k += 2) m.set_ds_word(uint16_t(P::ds::view_rect + k), 0x7777);
    // x1 is written while y0 still holds its old word.
    EXPECT_EQ(watch_and_call(m, uint16_t(P::ds::view_rect + 4), uint16_t(P::ds::view_rect + 2),
                             P::Rid::surf_update_view_rect),
              0x7777);
    EXPECT_EQ(watch_and_call(m, uint16_t(P::ds::view_rect + 2), uint16_t(P::ds::view_rect + 4),
                             P::Rid::surf_update_view_rect),
              304);
    // Nine instructions, the copies made through AX.
    cpu_regs.AX = 0x5555;
    const uint64_t start = cpu_cycles;
    const CallResult r = m.call(P::Rid::surf_update_view_rect);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(cpu_cycles - start, 9u);
    EXPECT_EQ(r.regs.AX, 128);
    EXPECT_EQ(m.ds_word(P::ds::view_rect), 16);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::view_rect + 2)), 8);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::view_rect + 4)), 304);
    EXPECT_EQ(m.ds_word(uint16_t(P::ds::view_rect + 6)), 128);
}

// The alignment stores the rounded x0 before it reads x1: a word put into
// x1 as x0's rounded value is stored is the one x1 is rounded from.
uint16_t x1_at = 0;
int x0_writes = 0;

// A freed back buffer's pointer is cleared segment word first.
TYPED_TEST(SurfWriteOrder, TheFreedBackBuffersPointerLosesItsSegmentFirst) {
    using P = TypeParam;
    GameMachine<P> m;
    m.fake(P::Rid::surf_release_buffer);
    m.set_ds_word(P::ds::alt_buffer_mode, 0), m.set_ds_word(P::ds::view_surface_present, 0);
    m.set_ds_word(P::ds::current_offscreen_buffer, 0x0100);
    m.set_ds_word(uint16_t(P::ds::current_offscreen_buffer + 2), 0x6000);
    EXPECT_EQ(watch_and_call(m, P::ds::current_offscreen_buffer, uint16_t(P::ds::current_offscreen_buffer + 2),
                             P::Rid::surf_free_back_buffer),
              0);
    EXPECT_EQ(m.ds_dword(P::ds::current_offscreen_buffer), 0u);
}

TYPED_TEST(SurfWriteOrder, TheAlignmentStoresX0BeforeItReadsX1) {
    using P = TypeParam;
    GameMachine<P> m;
    constexpr uint16_t RECT = 0x2000;
    const int16_t r[] = {13, 20, 17, 25};
    for (int i = 0; i < 4; i++) m.set_ds_word(uint16_t(RECT + 2 * i), uint16_t(r[i]));
    m.set_ds_word(P::ds::align_target, RECT);
    m.set_ds_word(P::ds::align_shift, 3);
    x1_at = RECT + 4, x0_writes = 0;
    cpu_write_watch_hook = [](uint32_t, uint16_t) {
        if (++x0_writes == 2) cpu_write_word(P::dgroup, x1_at, 40);  // the widening's store was the first
    };
    cpu_set_write_watch(uint32_t(P::dgroup) * 16 + RECT);
    const CallResult res = m.call(P::Rid::surf_align_rect);
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    EXPECT_TRUE(res.returned);
    EXPECT_EQ(x0_writes, 2);
    EXPECT_EQ(int16_t(m.ds_word(RECT)), 8);
    EXPECT_EQ(int16_t(m.ds_word(RECT + 4)), 40) << "x1 rounded up from the word it held after x0's store";
}

}  // namespace JABWELL_TEST_ID
