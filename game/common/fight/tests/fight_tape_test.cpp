// A recorded fight replayed: the timer callback samples a joystick into
// the stream, the frames take the gathered ticks, a small engine takes one
// command per period; the replay, seeking to 0, takes the same commands
// and state from the tape and stops at the recorded end.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/fight/tests/fight_fixture.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(FightTape, Vga, Cga, Tandy, Ega);

using namespace fight_test;
constexpr uint16_t BUF = 0x3000, TAPE = 0x4000;
constexpr uint16_t STATE = 0x2000;  // the registered block: commands taken so far (the test's own place)

template <class P>
struct Fight {
    GameMachine<P> m;
    uint8_t stick = 0;
    Fight() {
        m.fake(P::Rid::input_joystick_read).action = [this] { cpu_regs.AX = uint16_t(0x0100 | (++stick & 0x3F)); };
        m.set_ds_word(P::ds::stream_bases, 0x0000), m.set_ds_word(P::ds::stream_bases + 2, BUF);
        m.set_ds_word(P::ds::stream_bases + 4, 0x1000), m.set_ds_word(P::ds::stream_bases + 6, BUF);
        m.set_ds_word(P::ds::stream_capacity, 2000), m.set_ds_word(P::ds::command_period, 100), m.set_ds_word(P::ds::time_step, 50);
        m.set_ds_word(P::ds::snapshot_ring, 0x0000), m.set_ds_word(P::ds::snapshot_ring + 2, TAPE);
        m.set_ds_word(P::ds::snapshot_slots, 23), m.set_ds_word(P::ds::snapshot_interval, 1000);
        m.set_ds_dword(P::ds::record_span, 200000);
        m.call(P::Rid::ctl_register_block, {STATE, 2});
        m.set_ds_word(P::ds::control_selectors, 1), m.set_ds_word(P::ds::control_selector_1, 2), m.set_ds_word(P::ds::joystick_in_use, 1);
        m.call(P::Rid::ctl_reset_streams);
        m.call(P::Rid::ctl_set_stream_step, {1});
        m.call(P::Rid::ctl_check_replay_end);  // release the hold
    }
    // One frame: two timer interrupts, then the engine's update of boxer 0.
    uint16_t frame(std::vector<uint8_t>& taken) {
        for (int k = 0; k < 2; k++) EXPECT_TRUE(m.call(P::Rid::ctl_poll_controls).returned);
        uint16_t ticks = m.call(P::Rid::ctl_frame_sync).regs.AX;
        if (m.call(P::Rid::ctl_advance_cursor, {0, ticks}).regs.AX == 1) {
            taken.push_back(uint8_t(m.call(P::Rid::ctl_next_command, {0}).regs.AX));
            m.set_ds_word(STATE, uint16_t(m.ds_word(STATE) + 1));
        }
        return ticks;
    }
};

TYPED_TEST(FightTape, AReplayTakesTheRecordedCommandsAgain) {
    using P = TypeParam;
    Fight<P> f;
    std::vector<uint8_t> live, replay;
    for (int n = 0; n < 45; n++) f.frame(live);  // 4500 ticks: snapshots at 0, 1000 ... 4000
    ASSERT_EQ(f.m.ds_word(P::ds::slot_index), 5);
    ASSERT_GT(live.size(), 40u);
    EXPECT_EQ(live[0], 1);  // the first sample, taken at the first interrupt
    uint16_t state = f.m.ds_word(STATE);

    f.m.call(P::Rid::ctl_set_replay_mode, {1});
    f.m.call(P::Rid::ctl_seek, {0, 0});
    f.m.call(P::Rid::ctl_check_replay_end);
    EXPECT_EQ(f.m.ds_word(STATE), 0);
    int frames = 0;
    while (f.m.ds_word(P::ds::clock_hold) == 0 && frames < 1000) f.frame(replay), frames++;
    EXPECT_EQ(replay, live);
    EXPECT_EQ(f.m.ds_word(STATE), state);
    EXPECT_EQ(f.m.ds_dword(P::ds::control_time), f.m.ds_dword(P::ds::recorded_length));
    // Nothing was sampled during the replay; the end holds the clock.
    uint8_t sampled = f.stick;
    EXPECT_EQ(f.frame(replay), 0);
    EXPECT_EQ(f.stick, sampled);

    // A seek into the middle starts from the snapshot at 2000.
    std::vector<uint8_t> middle;
    f.m.call(P::Rid::ctl_seek, {2500, 0});
    EXPECT_EQ(f.m.ds_dword(P::ds::control_time), 2000u);
    EXPECT_EQ(f.m.ds_word(P::ds::pending_ticks), 500);
    f.m.call(P::Rid::ctl_check_replay_end);
    f.m.set_ds_word(P::ds::time_step, 0);  // the seek's ticks in one frame
    f.frame(middle);
    EXPECT_EQ(f.m.ds_dword(P::ds::control_time), 2500u);

    // Back to live: the moment of the switch returns.
    f.m.call(P::Rid::ctl_set_replay_mode, {0});
    EXPECT_EQ(f.m.ds_word(STATE), state);
    EXPECT_EQ(f.m.ds_word(P::ds::recording_flag), 1);
    EXPECT_EQ(f.m.ds_word(P::ds::slot_index), 5);
}

}  // namespace
