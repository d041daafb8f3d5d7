// The tick: PIT time from cycles, the frame boundaries, the interrupt
// requests it raises and the yields at frame ends.
#include "machine/tests/fixture.h"

namespace JABWELL_TEST_ID {

using TimeTest = MachineTest;

TEST_F(TimeTest, PitTimeFromCycles) {
    struct Case { uint32_t q; uint64_t cycles, pit; } cases[] = {
        {22000, 22000, 1193},                            // 1193.182 truncated
        {22000, 22000000, 1193182},                      // one second
        {1, 1, 1193},                                    // the slowest machine
        {1000000, 1000000000, 1193182},                  // the fastest
        {22000, 22000000ull * 86400 * 30, 1193182ull * 86400 * 30},  // a month: no overflow
    };
    for (const Case& c : cases) {
        cpu_cycles_per_ms = c.q;
        cpu_cycles = c.cycles;
        EXPECT_EQ(cpu_pit_from_cycles(), c.pit) << c.q << " " << c.cycles;
    }
}

// The tick carries its PIT time from the last tick's (and so does an access
// between ticks that asks for it); after any run of spans, short or long,
// and a clock set back, it is the time computed afresh.
TEST_F(TimeTest, TheTicksCarriedPitTimeIsTheTimeComputedAfresh) {
    cpu_next_frame_time = ~uint64_t(0);
    cpu_device_due = ~uint64_t(0);
    for (uint32_t q : {1u, 4772u, 22000u, 999983u, 1000000u}) {
        cpu_cycles_per_ms = q;
        cpu_cycles = 0;
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < 4000; i++) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            const uint64_t spans[] = {x % 20, x % 3000, x % 5000000, uint64_t(1) << (x % 60)};
            if (i % 500 == 499) cpu_cycles /= 3;  // back in time, as after a loaded snapshot
            else cpu_cycles += spans[(x >> 32) % 4];
            cpu_tick();
            ASSERT_EQ(cpu_pit_now, cpu_pit_from_cycles()) << "Q " << q << ", tick " << i << ", cycles " << cpu_cycles;
            cpu_cycles += x % 7;  // a video access between two ticks asks for the carried time too
            ASSERT_EQ(cpu_pit_time_carried(), cpu_pit_from_cycles()) << "Q " << q << ", access " << i;
        }
    }
}

TEST_F(TimeTest, FrameBoundariesOfBothFormulas) {
    struct Case { int32_t program; uint64_t n, b; } cases[] = {
        {0, 0, 0}, {0, 1, 17024}, {0, 2, 34048}, {0, 3, 51073},
        {1, 1, 19912}, {1, 2, 39824}, {1, 3, 59736}, {2, 3, 59736}, {3, 1, 19912},
        {0, 70086, 1193176843},  // 70.086 Hz: 70086 frames end 5157 ticks before 1000 s
    };
    for (const Case& c : cases) {
        cpu_running_program = c.program;
        EXPECT_EQ(cpu_frame_boundary(c.n), c.b) << c.program << " " << c.n;
    }
}

// The channel-0 model for these tests: an event every 1000 PIT ticks.
uint64_t every_thousand(uint64_t t) { return (t / 1000 + 1) * 1000; }
uint64_t never(uint64_t) { return ~uint64_t(0); }

TEST_F(TimeTest, OneIrq0RequestHoweverManyEventsPassed) {
    cpu_links.pit_next_irq0_time = every_thousand;
    cpu_next_frame_time = ~uint64_t(0);
    cpu_regs.IF = 0;
    cpu_cycles = 10500ull * 22000 * 1000 / PIT_HZ + 1;  // PIT time 10500
    cpu_tick();
    EXPECT_EQ(cpu_pit_now, 10500u);
    EXPECT_EQ(cpu_irq_request, 0x01);
    EXPECT_EQ(cpu_last_irq0_time, 10000u);
    EXPECT_EQ(cpu_countdown, POLL_INTERVAL);

    cpu_irq_request = 0;
    cpu_tick();  // no new event
    EXPECT_EQ(cpu_irq_request, 0);

    cpu_links.pit_next_irq0_time = never;
    cpu_cycles *= 10;
    cpu_tick();
    EXPECT_EQ(cpu_irq_request, 0);
}

int g_timer_runs;
uint64_t g_timer_pit;
bool timer_handler(uint16_t cs, uint16_t) {
    if (cs != 0x1234) return false;
    ++g_timer_runs;
    g_timer_pit = cpu_pit_now;
    cpu_out_byte(0x20, 0x20);
    fake_iret();
    return true;
}

// The cycle count of the first PIT tick at or past t, at 22000 cycles a
// millisecond.
uint64_t first_cycle_at(uint64_t t) { return (t * 22000000 + PIT_HZ - 1) / PIT_HZ; }

TEST_F(TimeTest, Irq0RunsAtTheTickThatReachesItsEvent) {
    cpu_port_out_hook = cpu_port_out;
    cpu_dispatch_hook = timer_handler;
    set_vector(0x08, 0x1234, 0x0010);
    cpu_links.pit_next_irq0_time = every_thousand;
    cpu_next_frame_time = ~uint64_t(0);
    cpu_regs.IF = 1;
    g_timer_runs = 0;
    for (uint64_t t : {999, 1000, 1999, 2000}) {
        cpu_cycles = first_cycle_at(t);
        cpu_tick();
        ASSERT_EQ(cpu_pit_now, t);
        EXPECT_EQ(g_timer_runs, int(t / 1000)) << "at PIT time " << t;
    }
    EXPECT_EQ(g_timer_pit, 2000u);
    EXPECT_EQ(cpu_last_irq0_time, 2000u);
    EXPECT_EQ(cpu_irq_in_service, 0);
}

TEST_F(TimeTest, FourColourCardFramesEndAtTheirExactBoundary) {
    // B(n) = n x 285103679808 / 14318180: 19912.0056 ticks a frame. The
    // fraction adds up to a whole tick by frame 180, and n x 285103679808
    // leaves a remainder smaller than n at frames 2337 and 14741.
    cpu_running_program = 1;
    for (uint64_t n : {1, 180, 2337, 14741}) {
        auto boundary = [](uint64_t k) { return k * 285103679808ull / 14318180u; };  // no overflow this early
        const uint64_t b = boundary(n);
        EXPECT_EQ(cpu_frame_boundary(n), b) << "frame " << n;
        cpu_frame_count = n - 1;
        cpu_next_frame_time = b;
        cpu_cycles = first_cycle_at(b) - 1;
        cpu_tick();
        EXPECT_EQ(cpu_frame_count, n - 1) << "one cycle before the end of frame " << n - 1;
        cpu_cycles = first_cycle_at(b);
        cpu_tick();
        EXPECT_EQ(cpu_pit_now, b);
        EXPECT_EQ(cpu_frame_count, n) << "at the end of frame " << n - 1;
        EXPECT_EQ(cpu_next_frame_time, boundary(n + 1));
    }
}

bool sb_due(uint64_t) { return true; }

TEST_F(TimeTest, SoundBlasterRequestsItsLineAndReplayOnlySetsTheCountdown) {
    cpu_next_frame_time = ~uint64_t(0);
    cpu_regs.IF = 0;
    cpu_links.sb_irq_due = sb_due;
    cpu_sb_irq_line = 5;
    cpu_tick();
    EXPECT_EQ(cpu_irq_request, 0x20);

    cpu_irq_request = 0;
    cpu_replay_on = 1;
    cpu_cycles = 1u << 30;
    cpu_tick();
    EXPECT_EQ(cpu_countdown, REPLAY_POLL_INTERVAL);
    EXPECT_EQ(cpu_irq_request, 0);
    EXPECT_EQ(cpu_pit_now, 0u);
}

int g_irq1_runs;
uint8_t g_latched[4];
bool keyboard_handler(uint16_t cs, uint16_t ip) {
    if (cs != 0x1234) return false;
    g_latched[g_irq1_runs++ & 3] = cpu_in_byte(0x60);
    cpu_out_byte(0x20, 0x20);
    fake_iret();
    return true;
}

TEST_F(TimeTest, AnExtendedKeyRequestsIrq1AtTwoSuccessiveTicks) {
    cpu_port_in_hook = cpu_port_in;
    cpu_port_out_hook = cpu_port_out;
    cpu_dispatch_hook = keyboard_handler;
    set_vector(0x09, 0x1234, 0x0010);
    cpu_next_frame_time = ~uint64_t(0);
    cpu_regs.IF = 1;
    g_irq1_runs = 0;
    cpu_key_event(0x48, true, false);
    for (int i = 0; i < 3; ++i) cpu_tick();
    EXPECT_EQ(g_irq1_runs, 2);
    EXPECT_EQ(g_latched[0], 0xE0);
    EXPECT_EQ(g_latched[1], 0xC8);
    EXPECT_EQ(cpu_irq_request, 0);
    EXPECT_EQ(cpu_irq_in_service, 0);
    EXPECT_EQ(cpu_regs.SP, 0x1000);
}

std::vector<uint64_t> g_ended;
void tick_once_far_past_b3() {
    cpu_cycles = 51074ull * 22000 * 1000 / PIT_HZ + 100;  // PIT time just past B(3)
    cpu_tick();
    g_ended.push_back(1000);  // marks the tick's return
}

TEST_F(TimeTest, ATickPastSeveralBoundariesYieldsOncePerFrame) {
    cpu_next_frame_time = cpu_frame_boundary(1);
    start_program(tick_once_far_past_b3);
    g_ended.clear();
    for (int i = 0; i < 4 && !cpu_program_done; ++i) {
        resume();
        if (!cpu_program_done) g_ended.push_back(cpu_ended_frame);
    }
    EXPECT_EQ(g_ended, (std::vector<uint64_t>{0, 1, 2, 1000}));
    EXPECT_EQ(cpu_frame_count, 3u);
    EXPECT_EQ(cpu_next_frame_time, cpu_frame_boundary(4));
}

TEST_F(TimeTest, WithoutACoroutineFramesAdvanceWithoutYielding) {
    cpu_next_frame_time = cpu_frame_boundary(1);
    cpu_cycles = 51074ull * 22000 * 1000 / PIT_HZ + 100;
    cpu_tick();
    EXPECT_EQ(cpu_frame_count, 3u);
    EXPECT_EQ(cpu_ended_frame, 2u);
    EXPECT_EQ(cpu_next_frame_time, 68097u);
}

}  // namespace
