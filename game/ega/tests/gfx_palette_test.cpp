// The EGA program's palette flash: set up from the palette values, stepped
// down by one intensity level a step to the register's own value; and the
// preview models' colour.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/ega/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

TEST(EgaPalette, FlashStepsDownToTheRegistersOwnValue) {
    M m;
    Fake& retrace = m.fake(Rid::sys_wait_retrace);
    std::vector<uint16_t> written;
    m.on_int(0x10, [&] { written.push_back(cpu_regs.BX); });
    for (uint16_t i = 0; i < 16; i++) m.poke(Ega::dgroup, uint16_t(Ega::ds::ega_palette_values + i), {uint8_t(i == 15 ? 0x3F : i == 3 ? 0x01 : 0x20 + i)});
    m.set_ds_word(Ega::ds::palette_fade_locked, 0);
    ASSERT_TRUE(m.call(Rid::gfx_start_palette_fade_ega, {20, 3, 15}).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_active), 1);
    EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_countdown), 0);
    EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_register), 3);
    for (int step = 0; step < 5; step++) {
        m.set_ds_word(Ega::ds::palette_fade_countdown, 0xFFFF);
        ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step_ega).returned);
        EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_active), step < 4 ? 1 : 0) << step;
        EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_countdown), step < 4 ? 20 : 0xFFFF) << step;
    }
    EXPECT_EQ(written, (std::vector<uint16_t>{0x3F03, 0x2F03, 0x1F03, 0x0F03, 0x0103}));
    EXPECT_EQ(retrace.count(), 5u) << "each step waits for the retrace first";

    // A start value of 16 or less goes to the target at the next step.
    written.clear();
    m.poke(Ega::dgroup, Ega::ds::palette_fade_value, {0x10});
    ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step_ega).returned);
    ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step_ega).returned);
    EXPECT_EQ(written, (std::vector<uint16_t>{0x1003, 0x0103}));

    // Locked: nothing is set up.
    m.set_ds_word(Ega::ds::palette_fade_locked, 1);
    m.set_ds_word(Ega::ds::palette_fade_active, 0);
    ASSERT_TRUE(m.call(Rid::gfx_start_palette_fade_ega, {20, 5, 15}).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_active), 0);
    EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_register), 3);
}

TEST(EgaPalette, PreviewModelsTakeColourSix) {
    M m;
    m.set_ds_word(Ega::ds::preview_colour_0, 0x1111);
    m.set_ds_word(Ega::ds::colour_r_opponent, 0x2222);
    ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_ega, {1, 9}).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::preview_colour_0), 0x1111);
    EXPECT_EQ(m.ds_word(Ega::ds::colour_r_opponent), 6);
    ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_ega, {0, 200}).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::preview_colour_0), 6);
}

}  // namespace JABWELL_TEST_ID
