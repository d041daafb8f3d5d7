// A recorded fight replayed: the timer callback samples a joystick into
// the stream, the frames take the gathered ticks, a small engine takes one
// command per period; the replay, seeking to 0, takes the same commands
// and state from the tape and stops at the recorded end.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/fight_fixture.h"

namespace JABWELL_TEST_ID {

using namespace fight_test;
constexpr uint16_t BUF = 0x3000, TAPE = 0x4000;
constexpr uint16_t STATE = 0x2000;  // the registered block: commands taken so far

struct Fight {
    M m;
    uint8_t stick = 0;
    Fight() {
        m.fake(Vga::Rid::input_joystick_read).action = [this] { cpu_regs.AX = uint16_t(0x0100 | (++stick & 0x3F)); };
        m.set_ds_word(0x8E36, 0x0000), m.set_ds_word(0x8E38, BUF);
        m.set_ds_word(0x8E3A, 0x1000), m.set_ds_word(0x8E3C, BUF);
        m.set_ds_word(0x8E34, 2000), m.set_ds_word(0x623A, 100), m.set_ds_word(0x6238, 50);
        m.set_ds_word(0x8CDC, 0x0000), m.set_ds_word(0x8CDE, TAPE);
        m.set_ds_word(0x8D88, 23), m.set_ds_word(0x8CE0, 1000);
        m.set_ds_dword(0x8D8C, 200000);
        m.call(Vga::Rid::ctl_register_block, {STATE, 2});
        m.set_ds_word(0x08D6, 1), m.set_ds_word(0x08D8, 2), m.set_ds_word(0x08DA, 1);
        m.call(Vga::Rid::ctl_reset_streams);
        m.call(Vga::Rid::ctl_set_stream_step, {1});
        m.call(Vga::Rid::ctl_check_replay_end);  // release the hold
    }
    // One frame: two timer interrupts, then the engine's update of boxer 0.
    uint16_t frame(std::vector<uint8_t>& taken) {
        for (int k = 0; k < 2; k++) EXPECT_TRUE(m.call(Vga::Rid::ctl_poll_controls).returned);
        uint16_t ticks = m.call(Vga::Rid::ctl_frame_sync).regs.AX;
        if (m.call(Vga::Rid::ctl_advance_cursor, {0, ticks}).regs.AX == 1) {
            taken.push_back(uint8_t(m.call(Vga::Rid::ctl_next_command, {0}).regs.AX));
            m.set_ds_word(STATE, uint16_t(m.ds_word(STATE) + 1));
        }
        return ticks;
    }
};

TEST(FightTape, AReplayTakesTheRecordedCommandsAgain) {
    Fight f;
    std::vector<uint8_t> live, replay;
    for (int n = 0; n < 45; n++) f.frame(live);  // 4500 ticks: snapshots at 0, 1000 ... 4000
    ASSERT_EQ(f.m.ds_word(0x8CC2), 5);
    ASSERT_GT(live.size(), 40u);
    EXPECT_EQ(live[0], 1);  // the first sample, taken at the first interrupt
    uint16_t state = f.m.ds_word(STATE);

    f.m.call(Vga::Rid::ctl_set_replay_mode, {1});
    f.m.call(Vga::Rid::ctl_seek, {0, 0});
    f.m.call(Vga::Rid::ctl_check_replay_end);
    EXPECT_EQ(f.m.ds_word(STATE), 0);
    int frames = 0;
    while (f.m.ds_word(0x6234) == 0 && frames < 1000) f.frame(replay), frames++;
    EXPECT_EQ(replay, live);
    EXPECT_EQ(f.m.ds_word(STATE), state);
    EXPECT_EQ(f.m.ds_dword(0xCC58), f.m.ds_dword(0x8D90));
    // Nothing was sampled during the replay; the end holds the clock.
    uint8_t sampled = f.stick;
    EXPECT_EQ(f.frame(replay), 0);
    EXPECT_EQ(f.stick, sampled);

    // A seek into the middle starts from the snapshot at 2000.
    std::vector<uint8_t> middle;
    f.m.call(Vga::Rid::ctl_seek, {2500, 0});
    EXPECT_EQ(f.m.ds_dword(0xCC58), 2000u);
    EXPECT_EQ(f.m.ds_word(0xCEF6), 500);
    f.m.call(Vga::Rid::ctl_check_replay_end);
    f.m.set_ds_word(0x6238, 0);  // the seek's ticks in one frame
    f.frame(middle);
    EXPECT_EQ(f.m.ds_dword(0xCC58), 2500u);

    // Back to live: the moment of the switch returns.
    f.m.call(Vga::Rid::ctl_set_replay_mode, {0});
    EXPECT_EQ(f.m.ds_word(STATE), state);
    EXPECT_EQ(f.m.ds_word(0x6240), 1);
    EXPECT_EQ(f.m.ds_word(0x8CC2), 5);
}

}  // namespace
