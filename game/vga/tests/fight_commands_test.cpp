// The command sources: live and recorded commands, the computer's choice
// going through the same path, a full stream, the command budget, the
// timer callback's sampling and the reset of streams and clocks.
#include <gtest/gtest.h>

#include "game/common/tests/fight_fixture.h"

namespace JABWELL_TEST_ID {

using namespace fight_test;
constexpr uint16_t BUF = 0x3000;  // segment of both stream buffers

// Streams at BUF:0000 and BUF:1000, capacity `cap`, recording on, reset.
void streams(M& m, uint16_t cap) {
    m.set_ds_word(0x8E36, 0x0000), m.set_ds_word(0x8E38, BUF);
    m.set_ds_word(0x8E3A, 0x1000), m.set_ds_word(0x8E3C, BUF);
    m.set_ds_word(0x8E34, cap);
    m.set_ds_word(0x623A, 100);
    m.set_ds_dword(0x8D8C, 200000);
    ASSERT_TRUE(m.call(Vga::Rid::ctl_reset_streams).returned);
    EXPECT_EQ(m.ds_word(0x6234), 1);  // the reset holds the clock
    m.set_ds_word(0x6234, 0);
    m.set_ds_word(0x6240, 1);
}

TEST(FightCommands, AComputerBoxersChoiceIsRecordedAndTakenInTheSameCall) {
    M m;
    m.set_ds_word(0xD20A + 2, 1);  // boxer 1 computer-driven
    m.set_ds_word(0x623A, 100);
    Fake& ai = m.fake(Vga::Rid::ai_choose_command);
    ai.action = [] { cpu_regs.AX = 0xFF25; };  // AL only counts
    CallResult r = m.call(Vga::Rid::ctl_next_command, {1});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX & 0xFF, 0x25);
    EXPECT_EQ(ai.arg(0, 0), 1);
    EXPECT_EQ(m.byte(Vga::dgroup, 0x8A41), 0x25);
    EXPECT_EQ(m.ds_word(0x8CC8 + 8 + 6), 100);  // budget raised by the period
    // The same while recording: the byte goes through the stream.
    streams(m, 2000);
    r = m.call(Vga::Rid::ctl_next_command, {1});
    EXPECT_EQ(r.regs.AX & 0xFF, 0x25);
    EXPECT_EQ(m.byte(BUF, 0x1000), 0x25);
    EXPECT_EQ(m.ds_word(0x8E3E + 4), 0x1001);  // write position
    EXPECT_EQ(m.ds_word(0x8CC8 + 8), 0x1001);  // cursor
    EXPECT_EQ(m.ds_word(0x8CC8 + 8 + 4), 1);   // count
    EXPECT_EQ(m.ds_word(0x6234), 0);           // the reader did not catch up before its read
    // In a replay the computer is not asked.
    m.set_ds_word(0xC89C, 1);
    m.call(Vga::Rid::ctl_next_command, {1});
    EXPECT_EQ(ai.count(), 2u);
}

TEST(FightCommands, RecordedCommandsComeBackOldestFirstAndTheReaderWaitsForItsWriter) {
    M m;
    streams(m, 2000);
    for (uint16_t c : {0x01, 0x12, 0x28}) ASSERT_TRUE(m.call(Vga::Rid::ctl_record_command, {0, c}).returned);
    EXPECT_EQ(m.ds_word(0x8D82), 3);
    for (uint16_t c : {0x01, 0x12, 0x28}) {
        CallResult r = m.call(Vga::Rid::ctl_next_command, {0});
        EXPECT_EQ(r.regs.AX & 0xFF, c);
        EXPECT_EQ(m.ds_word(0x6234), 0);
    }
    // At the write position the clock is held; the byte there is still taken.
    m.poke(BUF, 0x0003, {0x77});
    CallResult r = m.call(Vga::Rid::ctl_next_command, {0});
    EXPECT_EQ(r.regs.AX & 0xFF, 0x77);
    EXPECT_EQ(m.ds_word(0x6234), 1);
    EXPECT_EQ(m.ds_word(0x8CC8 + 4), 4);
    // Boxer index 5 records for boxer 1.
    m.call(Vga::Rid::ctl_record_command, {5, 0x0104});
    EXPECT_EQ(m.byte(BUF, 0x1000), 0x04);
}

TEST(FightCommands, AFullStreamEndsTheRecordingAndLosesTheCommandThatFoundItFull) {
    M m;
    streams(m, 2);
    m.call(Vga::Rid::ctl_record_command, {0, 1});
    m.call(Vga::Rid::ctl_record_command, {0, 2});
    m.poke(BUF, 0x0002, {0xAA});
    m.call(Vga::Rid::ctl_record_command, {0, 3});
    EXPECT_EQ(m.ds_word(0x6240), 0);
    EXPECT_EQ(m.byte(BUF, 0x0002), 0xAA);
    EXPECT_EQ(m.ds_word(0x8D82), 2);
    // The next command of either boxer is live.
    m.call(Vga::Rid::ctl_record_command, {1, 9});
    EXPECT_EQ(m.byte(Vga::dgroup, 0x8A41), 9);
    CallResult r = m.call(Vga::Rid::ctl_next_command, {1});
    EXPECT_EQ(r.regs.AX & 0xFF, 9);
}

TEST(FightCommands, TheCursorNeverRunsPastItsBuffer) {
    M m;
    streams(m, 2);
    m.call(Vga::Rid::ctl_record_command, {0, 1});
    m.call(Vga::Rid::ctl_record_command, {0, 2});
    for (int k = 0; k < 5; k++) m.call(Vga::Rid::ctl_next_command, {0});
    EXPECT_EQ(m.ds_word(0x8CC8), 0x0002);
    EXPECT_EQ(m.ds_word(0x8CC8 + 4), 5);
}

TEST(FightCommands, TheBudgetGoesNegativeOnlyPastItsTicks) {
    M m;
    streams(m, 2000);
    EXPECT_EQ(m.call(Vga::Rid::ctl_advance_cursor, {0, 100}).regs.AX, 0);
    EXPECT_EQ(m.call(Vga::Rid::ctl_advance_cursor, {0, 1}).regs.AX, 1);
    EXPECT_EQ(m.ds_word(0x8CC8 + 6), 0xFFFF);
    EXPECT_EQ(m.ds_word(0x8CC8 + 8 + 6), 100);  // the other boxer's is its own
}

TEST(FightCommands, SettersKeepTheirRules) {
    M m;
    m.set_ds_word(0x6238, 10);
    for (int bad : {0, -5}) {
        m.call(Vga::Rid::ctl_set_step, {bad});
        EXPECT_EQ(m.ds_word(0x6238), 10);
    }
    m.call(Vga::Rid::ctl_set_step, {20});
    EXPECT_EQ(m.ds_word(0x6238), 20);

    m.set_ds_word(0xC89C, 1);
    m.call(Vga::Rid::ctl_set_stream_step, {1});
    EXPECT_EQ(m.ds_word(0x6240), 0);
    EXPECT_EQ(m.ds_word(0x8E46), 1);
    m.set_ds_word(0xC89C, 0);
    m.call(Vga::Rid::ctl_set_stream_step, {1});
    EXPECT_EQ(m.ds_word(0x6240), 1);

    m.call(Vga::Rid::ctl_set_computer, {0, 1});
    EXPECT_EQ(m.ds_word(0xD1BA), 0);
    m.call(Vga::Rid::ctl_set_computer, {1, 1});
    EXPECT_EQ(m.ds_word(0xD1BA), 1);
    m.call(Vga::Rid::ctl_set_computer, {1, 0});
    EXPECT_EQ(m.ds_word(0xD1BA), 0);
    m.set_ds_word(0xC89C, 1);  // a replay: no human either
    m.call(Vga::Rid::ctl_set_computer, {1, 0});
    EXPECT_EQ(m.ds_word(0xD1BA), 1);

    m.call(Vga::Rid::ctl_set_demo, {7});
    EXPECT_EQ(m.ds_word(0xA286), 7);
}

struct Poll {
    M m;
    Fake& stack = m.fake(Vga::Rid::sys_stack_is_dgroup);
    Fake& read = m.fake(Vga::Rid::ctl_read_joystick);
    Fake& fade = m.fake(Vga::Rid::gfx_palette_fade_step);
    Poll() {
        stack.action = [] { cpu_regs.AX = 1; };
        m.set_ds_word(0x6238, 30);
        m.set_ds_word(0x623A, 100);
    }
};

TEST(FightCommands, TheTimerCallbackSamplesOncePerPeriodOfGatheredTime) {
    Poll p;
    int samples = 0;
    for (int k = 0; k < 10; k++) {
        ASSERT_TRUE(p.m.call(Vga::Rid::ctl_poll_controls).returned);
        samples = int(p.read.count());
    }
    // 300 ticks: samples at the first interrupt (0 - 30 < 0), then at 100,
    // 200 ... of gathered time.
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(p.m.ds_word(0xCEF6), 300);
    EXPECT_EQ(p.m.ds_word(0xCF4A), 10);
    EXPECT_EQ(p.m.ds_word(0x625C), 0);
    // A step above the period still samples once per interrupt.
    p.m.set_ds_word(0x6238, 250);
    p.m.call(Vga::Rid::ctl_poll_controls);
    EXPECT_EQ(p.read.count(), 4u);
}

TEST(FightCommands, AHeldClockStillStampsAndFadesButGathersNothing) {
    Poll p;
    p.m.set_ds_word(0x6234, 1);
    p.m.set_ds_word(0x932A, 1);
    p.m.set_ds_word(0xC814, 1);
    p.m.call(Vga::Rid::ctl_poll_controls);
    EXPECT_EQ(p.fade.count(), 0u);  // the delay read was 1
    p.m.call(Vga::Rid::ctl_poll_controls);
    EXPECT_EQ(p.fade.count(), 1u);  // read 0: one fade step
    EXPECT_EQ(p.m.ds_word(0xCF4A), 2);
    EXPECT_EQ(p.m.ds_word(0xCEF6), 0);
    EXPECT_EQ(p.read.count(), 0u);
}

TEST(FightCommands, TheCallbackDoesNothingOnAForeignStackOrInsideItself) {
    for (int busy : {0, 1}) {
        Poll p;
        if (busy) p.m.set_ds_word(0x625C, 1);
        else p.stack.action = [] { cpu_regs.AX = 0; };
        p.m.call(Vga::Rid::ctl_poll_controls);
        EXPECT_EQ(p.m.ds_word(0xCF4A), 0);
        EXPECT_EQ(p.m.ds_word(0xCEF6), 0);
        EXPECT_EQ(p.m.ds_word(0x625C), busy);
    }
    // Without a human boxer nothing is sampled.
    for (uint16_t flag : {0xD1BA, 0xA286, 0xC89C}) {
        Poll p;
        p.m.set_ds_word(flag, 1);
        p.m.call(Vga::Rid::ctl_poll_controls);
        EXPECT_EQ(p.read.count(), 0u);
        EXPECT_EQ(p.m.ds_word(0xCEF6), 30);
    }
}

TEST(FightCommands, EachHumanBoxerRecordsFromItsSelectedDevice) {
    struct Case {
        uint16_t sel0, sel1, computer0;
        uint8_t want0, want1;
    } cases[] = {
        {1, 2, 0, 0x11, 0x22},  // sticks: low and high byte
        {3, 4, 0, 0x33, 0x44},  // the two key clusters
        {2, 2, 0, 0x22, 0x22},  // both on one device
        {1, 3, 1, 0xEE, 0x33},  // a computer boxer is skipped
    };
    for (const Case& c : cases) {
        M m;
        m.set_ds_word(0x08DA, 1);
        m.set_ds_word(0x08D6, c.sel0), m.set_ds_word(0x08D8, c.sel1);
        m.set_ds_word(0xD20A, c.computer0);
        m.poke(Vga::dgroup, 0x8A40, {0xEE, 0xEE});
        m.fake(Vga::Rid::input_joystick_read).action = [] { cpu_regs.AX = 0x2211; };
        m.fake(Vga::Rid::input_keys_left_cluster).action = [] { cpu_regs.AX = 0x0033; };
        m.fake(Vga::Rid::input_keys_keypad).action = [] { cpu_regs.AX = 0x0044; };
        ASSERT_TRUE(m.call(Vga::Rid::ctl_read_joystick).returned);
        EXPECT_EQ(m.byte(Vga::dgroup, 0x8A40), c.want0) << c.sel0 << c.sel1;
        EXPECT_EQ(m.byte(Vga::dgroup, 0x8A41), c.want1) << c.sel0 << c.sel1;
    }
    // The port is read only while a joystick is in use.
    M m;
    Fake& joy = m.fake(Vga::Rid::input_joystick_read);
    m.set_ds_word(0x08D6, 3), m.set_ds_word(0x08D8, 3);
    m.fake(Vga::Rid::input_keys_left_cluster);
    m.call(Vga::Rid::ctl_read_joystick);
    EXPECT_EQ(joy.count(), 0u);
}

TEST(FightCommands, ResetEmptiesStreamsAndRestartsTheClocks) {
    M m;
    m.set_ds_word(0x8E36, 0x0010), m.set_ds_word(0x8E38, BUF);
    m.set_ds_word(0x8E3A, 0x1010), m.set_ds_word(0x8E3C, BUF);
    m.set_ds_dword(0x8D8C, 200000);
    m.set_ds_word(0x8D82, 7), m.set_ds_word(0x8CC2, 5), m.set_ds_word(0xCEF6, 99), m.set_ds_word(0xAEC0, 40);
    m.set_ds_dword(0xCC58, 12345), m.set_ds_dword(0xC700, 5);
    m.poke(BUF, 0x0010, {0x5A});
    ASSERT_TRUE(m.call(Vga::Rid::ctl_reset_streams).returned);
    EXPECT_EQ(m.ds_word(0x6234), 1);
    EXPECT_EQ(m.ds_far(0x8CC8 + 8), (Far{0x1010, BUF}));
    EXPECT_EQ(m.ds_word(0x8CC8 + 6), 100);
    EXPECT_EQ(m.ds_far(0x8E3E), (Far{0x0010, BUF}));
    EXPECT_EQ(m.ds_word(0x8D82), 0);
    EXPECT_EQ(m.ds_dword(0xA478), 0xFFFFFFFFu);
    EXPECT_EQ(m.ds_word(0x8CC2), 0);
    EXPECT_EQ(m.ds_word(0xCEF6), 0);
    EXPECT_EQ(m.ds_dword(0xCC58), 0u);
    EXPECT_EQ(m.ds_dword(0xC700), 200000u);
    EXPECT_EQ(m.ds_word(0xAEC0), 0);
    EXPECT_EQ(m.byte(BUF, 0x0010), 0x5A);  // old bytes stay
}

}  // namespace
