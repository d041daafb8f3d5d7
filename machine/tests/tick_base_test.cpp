// The tick's PIT time from its base and the steps it takes only where one is
// due, tick by tick against the plain model: the time divided afresh, one
// IRQ0 request for the channel-0 events passed, a frame counted for every
// boundary passed, IRQ1 while a key waits.
#include <algorithm>

#include "machine/tests/fixture.h"

namespace JABWELL_TEST_ID {

constexpr uint64_t EVENTS = 700;  // the channel-0 model: an event every 700 PIT ticks
uint64_t next_event(uint64_t t) { return (t / EVENTS + 1) * EVENTS; }

uint64_t frame_at(uint64_t t) {
    uint64_t n = t / cpu_frame_boundary(1);
    while (n > 0 && cpu_frame_boundary(n) > t) n--;
    while (cpu_frame_boundary(n + 1) <= t) n++;
    return n;
}

using TickBaseTest = MachineTest;

// Spans on either side of the longest the base carries, and speed changes
// with the clock standing still or set back.
TEST_F(TickBaseTest, ThePitTimeAtTheLimitsOfTheBase) {
    cpu_next_frame_time = ~uint64_t(0);
    cpu_device_due = ~uint64_t(0);
    const uint64_t longest = (uint64_t(1) << 62) / PIT_HZ;
    struct Step { uint32_t q; uint64_t cycles; } steps[] = {
        {22000, 1000},
        {22000, 1000 + longest - 1},          // the longest span from the base
        {22000, 1000 + longest},              // one more: the base is set again
        {22000, 1000 + 3 * longest - 5},
        {4772, 1000 + 3 * longest - 5},       // a new speed, the clock standing still
        {4772, 1000 + 3 * longest + 17},
        {1000000, 1000 + 3 * longest + 17},
        {1, 1000 + 3 * longest + 17 + longest - 1},
        {1, 12345},                           // set back
        {22000, 12344},                       // a new speed and set back by one
        {22000, ~uint64_t(0) / 2},
    };
    for (const Step& s : steps) {
        cpu_cycles_per_ms = s.q;
        cpu_cycles = s.cycles;
        cpu_tick();
        EXPECT_EQ(cpu_pit_now, cpu_pit_from_cycles()) << "Q " << s.q << ", cycles " << s.cycles;
        EXPECT_EQ(cpu_pit_time_carried(), cpu_pit_from_cycles()) << "Q " << s.q << ", cycles " << s.cycles;
    }
}

TEST_F(TickBaseTest, EachTickAgainstThePlainModel) {
    cpu_links.pit_next_irq0_time = next_event;
    cpu_regs.IF = 0;  // requests stay to be seen
    cpu_running_program = 2;
    cpu_next_frame_time = cpu_frame_boundary(1);
    uint64_t x = 0x9E3779B97F4A7C15ull, asked_frames = 0, requests = 0;
    for (int i = 0; i < 60000; i++) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const uint64_t spans[] = {0, x % 30, x % 400, x % 20000, x % 3000000};
        if (i % 2000 == 1999) {
            // a new speed or the clock set back: the time moves back, and the
            // machine's times with it, as a new run or a loaded snapshot sets them
            if (i % 4000 == 1999) cpu_cycles_per_ms = uint32_t(2000 + x % 998001);
            else cpu_cycles /= 2;
            const uint64_t t = cpu_pit_from_cycles();
            cpu_frame_count = frame_at(t);
            cpu_next_frame_time = cpu_frame_boundary(cpu_frame_count + 1);
            cpu_last_irq0_time = t / EVENTS * EVENTS;
            cpu_device_due = 0;
        } else {
            cpu_cycles += spans[(x >> 40) % 5];
        }
        const bool key = (x >> 20) % 50 == 0;
        cpu_key_ring_write = key ? 1 : 0;
        const uint64_t last_event = cpu_last_irq0_time, frames = cpu_frame_count;
        cpu_irq_request = 0;
        cpu_tick();

        const uint64_t t = cpu_pit_from_cycles();
        const uint64_t event = t / EVENTS * EVENTS;
        const uint8_t want = uint8_t((event > last_event ? 0x01 : 0) | (key ? 0x02 : 0));
        ASSERT_EQ(cpu_pit_now, t) << "tick " << i;
        ASSERT_EQ(cpu_irq_request, want) << "tick " << i << ", PIT time " << t;
        ASSERT_EQ(cpu_last_irq0_time, std::max(event, last_event)) << "tick " << i;
        ASSERT_EQ(cpu_frame_count, frame_at(t)) << "tick " << i << ", PIT time " << t;
        ASSERT_EQ(cpu_next_frame_time, cpu_frame_boundary(cpu_frame_count + 1)) << "tick " << i;
        ASSERT_EQ(cpu_countdown, POLL_INTERVAL);
        asked_frames += cpu_frame_count != frames;
        requests += (want & 1) != 0;
    }
    EXPECT_GT(asked_frames, 1000u);  // both the common tick and its steps were taken
    EXPECT_GT(requests, 1000u);
}

}  // namespace JABWELL_TEST_ID
