// The CGA's memory wait, answered from the stretch of cycles its last answer
// holds over, against the plain formula worked out afresh at every access.
#include "machine/tests/fixture.h"

namespace JABWELL_TEST_ID {

// The wait as the model states it: the PIT time from the cycles, its place
// in the current frame's scanline, and the time left to the line's end.
uint32_t plain_wait() {
    const uint64_t t = cpu_pit_from_cycles();
    const uint64_t f0 = cpu_frame_boundary(cpu_frame_count);
    const uint64_t period = cpu_frame_boundary(cpu_frame_count + 1) - f0;
    if (t < f0 || period <= 261) return cpu_cga_wait;
    const uint64_t line = period / 262;
    const uint64_t left = line - (t - f0) % line;
    const uint64_t cycles = left * cpu_cycles_per_ms * 1000 / PIT_HZ;
    return cycles < 3ull * cpu_cga_wait ? 0 : cpu_cga_wait;
}

// The frame the tick would have counted to by the cycles' PIT time.
uint64_t frame_at(uint64_t t) {
    uint64_t n = t / cpu_frame_boundary(1);
    while (n > 0 && cpu_frame_boundary(n) > t) n--;
    while (cpu_frame_boundary(n + 1) <= t) n++;
    return n;
}

class WaitModelTest : public MachineTest {
protected:
    uint64_t waits = 0, none = 0;  // the answers seen, so that both sides are crossed
    void expect_plain(const char* what) {
        const uint32_t plain = plain_wait();
        ASSERT_EQ(cpu_cga_wait_cycles(), plain)
            << what << ": Q " << cpu_cycles_per_ms << ", program " << cpu_running_program << ", frame "
            << cpu_frame_count << ", cycles " << cpu_cycles;
        (plain != 0 ? waits : none)++;
    }
    void set_speed(uint32_t q) {
        cpu_cycles_per_ms = q;
        cpu_set_port_costs(q, true);
    }
};

// Cycle by cycle across the start of a frame (before the tick counts it, then
// after) and across its first and last lines, for the slowest to the fastest
// machine, in the CGA's frame and the MCGA/VGA's.
TEST_F(WaitModelTest, EveryCycleAcrossLinesAndFrameEnds) {
    for (int32_t program : {2, 0}) {
        for (uint32_t q : {100u, 4772u, 22000u, 1000000u}) {
            cpu_running_program = program;
            set_speed(q);
            const uint64_t d = uint64_t(q) * 1000;
            for (uint64_t n : {1ull, 7ull, 60ull}) {
                const uint64_t b = cpu_frame_boundary(n), line = (cpu_frame_boundary(n + 1) - b) / 262;
                const uint64_t from = (b - 2 * line) * d / PIT_HZ, to = (b + 2 * line) * d / PIT_HZ;
                for (cpu_cycles = from; cpu_cycles < to; cpu_cycles++) {
                    cpu_frame_count = n - 1;  // the frame's end passed, not yet counted
                    ASSERT_NO_FATAL_FAILURE(expect_plain("frame not counted"));
                    cpu_frame_count = frame_at(cpu_pit_from_cycles());
                    ASSERT_NO_FATAL_FAILURE(expect_plain("frame counted"));
                }
            }
        }
    }
    EXPECT_GT(waits, 0u);
    EXPECT_GT(none, 0u);
}

// Accesses and ticks in a long mixed run: spans short and long, the clock set
// back as a loaded snapshot sets it, a new speed, a new wait alone and a new
// program, each taking effect at the next access.
TEST_F(WaitModelTest, MixedRunWithSpeedChangesAndAClockSetBack) {
    cpu_device_due = ~uint64_t(0);
    cpu_next_frame_time = ~uint64_t(0);  // the test counts the frames itself
    cpu_running_program = 2;
    set_speed(22000);
    cpu_cycles = 0;
    uint64_t x = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 200000; i++) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const uint64_t spans[] = {x % 3, x % 40, x % 2000, x % 400000, uint64_t(1) << (x % 44)};
        switch (i % 5000) {
        case 1000: cpu_cycles /= 3, cpu_frame_count = frame_at(cpu_pit_from_cycles()); break;
        case 2000: set_speed(uint32_t(1 + x % 1000000)); break;
        case 3000: cpu_cga_wait = uint32_t(x % 200); break;
        case 4000: cpu_running_program = int32_t(x % 4); break;
        default: cpu_cycles += spans[(x >> 40) % 5];
        }
        if (i % 7 == 0) {
            cpu_tick();  // the frame count caught up
            cpu_frame_count = frame_at(cpu_pit_now);
        }
        ASSERT_NO_FATAL_FAILURE(expect_plain("mixed run"));
    }
    EXPECT_GT(waits, 1000u);
    EXPECT_GT(none, 1000u);
}

}  // namespace JABWELL_TEST_ID
