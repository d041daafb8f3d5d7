// The back buffer's paged copies on this program's own video entries.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t RECT = 0x2000;  // the test's own place

// The MCGA/VGA card has no pages: its page entries are stubs, and a copy in
// paged mode moves nothing.
TEST(VgaSurfBuffer, PagedCopiesThroughTheCardsOwnEntriesMoveNothing) {
    GameMachine<Vga> real;
    real.set_ds_word(Vga::ds::alt_buffer_mode, 1);
    const int16_t rect[4] = {10, 20, 50, 35};
    for (uint16_t i = 0; i < 4; i++) real.set_ds_word(uint16_t(RECT + 2 * i), uint16_t(rect[i]));
    ASSERT_TRUE(real.call(Vga::Rid::surf_copy_back_buffer_rect, {RECT}).returned);
    EXPECT_TRUE(real.writes().empty());
}

}  // namespace
