// The EGA program's punch flash: armed only while flashes are wanted and the
// side's eye view is off, from the request register and colour 15's value;
// its steps, run from a poll's countdown, show in the frame's colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

void put_palette(M& m) {
    for (uint16_t i = 0; i < 16; i++)
        m.poke(Ega::dgroup, uint16_t(Ega::ds::ega_palette_values + i), {uint8_t(i == 15 ? 0x3F : i == 3 ? 0x01 : 0x20 + i)});
}

TEST(EgaFlash, ArmedOnlyWhenWantedAndTheSidesEyeViewIsOff) {
    struct Case {
        uint16_t wanted, side, player_view, opponent_view;
        bool armed;
    };
    for (const Case& c : {Case{0, 1, 0, 0, false}, Case{0, 0, 0, 0, false}, Case{1, 1, 0, 0, true},
                          Case{1, 1, 1, 0, false}, Case{1, 1, 0, 1, true}, Case{1, 0, 0, 0, true},
                          Case{1, 0, 0, 1, false}, Case{1, 0, 1, 0, true}, Case{1, 7, 0, 1, true}}) {
        M m;
        put_palette(m);
        m.set_ds_word(Ega::ds::head_tracking, c.wanted);
        m.set_ds_word(Ega::ds::view_from_player, c.player_view);
        m.set_ds_word(Ega::ds::view_from_opponent, c.opponent_view);
        m.set_ds_word(Ega::ds::colour_background, 3);
        m.set_ds_word(Ega::ds::fade_countdown, 0x1234);
        const std::string what = "wanted " + std::to_string(c.wanted) + " side " + std::to_string(c.side) + " views " +
                                 std::to_string(c.player_view) + std::to_string(c.opponent_view);
        ASSERT_TRUE(m.call(Rid::gfx_start_colour_fade_ega, {c.side}).returned) << what;
        EXPECT_EQ(m.ds_word(Ega::ds::fade_active), c.armed ? 1 : 0) << what;
        if (!c.armed) {
            EXPECT_EQ(m.ds_word(Ega::ds::fade_countdown), 0x1234) << what;
            continue;
        }
        EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_interval), 20) << what;
        EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_register), 3) << what;
        EXPECT_EQ(m.ds_word(Ega::ds::fade_countdown), 0) << what;
        EXPECT_EQ(m.byte(Ega::dgroup, Ega::ds::palette_fade_value), 0x3F) << what;
        EXPECT_EQ(m.byte(Ega::dgroup, Ega::ds::palette_fade_target), 0x01) << what;
    }
}

// The poll's part: while a flash runs, take the countdown, count it down and
// step when it was 0. Register 3 shows in the frame at the polls 1, 22, 43,
// 64 and 85.
TEST(EgaFlash, StepsLandAtTheCountdownsTimesInTheFrame) {
    Bench b;
    // The BIOS's palette register service, as the card takes it.
    b.m.on_int(0x10, [] {
        if (cpu_regs.AX == 0x1000) vga_attribute_palette_write(uint8_t(cpu_regs.BX), uint8_t(cpu_regs.BX >> 8));
    });
    b.m.fake(Rid::sys_wait_retrace);
    put_palette(b.m);
    Picture pic;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) pic.at(x, y) = x < 160 ? 3 : 5;
    b.paint(0, pic);
    b.m.set_ds_word(Ega::ds::head_tracking, 1);
    b.m.set_ds_word(Ega::ds::view_from_player, 0);
    b.m.set_ds_word(Ega::ds::colour_background, 3);
    ASSERT_TRUE(b.m.call(Rid::gfx_start_colour_fade_ega, {1}).returned);
    std::vector<std::pair<int, int>> shown;  // poll, colour of the left half
    int colour = b.frame(0).at(0, 0);
    for (int poll = 1; poll <= 120 && b.m.ds_word(Ega::ds::fade_active); poll++) {
        const uint16_t was = b.m.ds_word(Ega::ds::fade_countdown);
        b.m.set_ds_word(Ega::ds::fade_countdown, uint16_t(was - 1));
        if (was == 0) {
            ASSERT_TRUE(b.m.call(Rid::gfx_palette_fade_step_ega).returned);
        }
        const Picture f = b.frame(0);
        if (f.at(0, 0) != colour) {
            colour = f.at(0, 0);
            shown.emplace_back(poll, colour);
            if (poll == 1) save_png(f, "flash_first_step");
        }
        ASSERT_EQ(f.at(200, 50), b.frame(0).at(319, 199)) << "the other colour stays";
    }
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 0x3F}, {22, 0x2F}, {43, 0x1F}, {64, 0x0F}, {85, 0x01}}));
    EXPECT_EQ(b.m.ds_word(Ega::ds::fade_active), 0);
}

// Armed: the three words pushed (the two constants by MOV and PUSH), the
// CALL; then ADD SP, POP BP and RETF.
TEST(EgaFlash, TheArmingChargesItsPushesAndCall) {
    M m;
    m.set_ds_word(Ega::ds::head_tracking, 1);
    m.set_ds_word(Ega::ds::colour_background, 3);
    CallLog log;
    watch(m, log, Rid::gfx_start_palette_fade_ega, "www");
    CallStretches stretches(log);
    ASSERT_TRUE(m.call(Rid::gfx_start_colour_fade_ega, {1}).returned);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
    EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each way through, the arming faked: the entry's frame, compare and jump
// (4); the side's test (2) and the view's (3); POP BP and RETF (2) on each
// early way out; armed, the pushes, PUSH CS and the CALL (7), then ADD SP,
// POP BP and RETF (3).
TEST(EgaFlash, EachWayThroughChargesItsTestsAndItsExit) {
    struct Case {
        uint16_t wanted, side, player_view;
        uint64_t total;
    };
    for (const Case& c : {Case{0, 1, 0, 4 + 2}, Case{1, 1, 1, 4 + 2 + 3 + 2}, Case{1, 1, 0, 4 + 2 + 3 + 7 + 3}}) {
        SCOPED_TRACE(std::to_string(c.wanted) + " " + std::to_string(c.player_view));
        M m;
        m.fake(Rid::gfx_start_palette_fade_ega);
        m.set_ds_word(Ega::ds::head_tracking, c.wanted);
        m.set_ds_word(Ega::ds::view_from_player, c.player_view);
        uint64_t total = 0;
        {
            EntryCharge charge;
            ASSERT_TRUE(m.call(Rid::gfx_start_colour_fade_ega, {c.side}).returned);
            for (uint64_t k : charge.charges()) total += k;
        }
        EXPECT_EQ(total, c.total);
    }
}

}  // namespace JABWELL_TEST_ID
