// Where the FM drivers' chip access polls: the register write's two delay
// loops and the detection's wait, each run alone as a near call, the poll
// targets of the taken LOOPs in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"

namespace opl_polls_test {

struct NearRun {
    CallResult result;
    std::vector<uint16_t> targets;
};

// `enter` run on `m` as a near call, with every poll point ticking.
inline NearRun near_run(RoutineMachine& m, RoutineFn enter) {
    std::vector<uint32_t> no_traces;
    PollTrail trail(no_traces);
    NearRun run{m.run(enter, RoutineKind::NEAR, {}), {}};
    for (const auto& p : trail.polls) run.targets.push_back(p.target);
    return run;
}

// The register write with AX 20A5h: three passes of the index delay's LOOP
// (two taken, each a poll at `index_read`) and two of the data delay's (one
// taken, at `data_read`).
inline void expect_write_polls(RoutineMachine& m, RoutineFn enter, uint16_t index_read, uint16_t data_read) {
    cpu_regs.AX = 0x20A5;
    NearRun run = near_run(m, enter);
    ASSERT_TRUE(run.result.returned);
    EXPECT_EQ(run.targets, (std::vector<uint16_t>{index_read, index_read, data_read}));
}

// The register write's runs with delays of 3 and 2: the start's, each pass
// of the index delay at its read, the run after its last pass three bytes
// on, each pass of the data delay, the run after it.
inline void expect_write_places(RoutineMachine& m, RoutineFn enter, uint16_t start, uint16_t index_read,
                                uint16_t data_read) {
    BlockStamps runs;
    cpu_regs.AX = 0x20A5;
    NearRun run = near_run(m, enter);
    ASSERT_TRUE(run.result.returned);
    EXPECT_EQ(runs.ips_in(start, uint16_t(start + 40)),
              (std::vector<uint16_t>{start, index_read, index_read, index_read, uint16_t(index_read + 3), data_read,
                                     data_read, uint16_t(data_read + 3)}));
}

// The detection without a chip: every status is FFh, so the 300 turns of the
// wait run out, 299 taken LOOPs, each a poll at `status_call`; the other
// polls are the register write's own delays.
inline CallResult expect_detection_polls(RoutineMachine& m, RoutineFn enter, uint16_t status_call, uint16_t index_read,
                                         uint16_t data_read) {
    NearRun run = near_run(m, enter);
    EXPECT_TRUE(run.result.returned);
    size_t at_call = 0;
    for (uint16_t target : run.targets) {
        if (target == index_read || target == data_read) continue;
        EXPECT_EQ(target, status_call);
        at_call += target == status_call;
    }
    EXPECT_EQ(at_call, 299u);
    return run.result;
}

// The calibration's runs by place: the start's, then each of the 1000
// passes of its read loop at the loop's head `loop` (999 taken LOOPs, each
// a poll there), then the gate off and the count's reading after the LOOP
// at `after`; the rest at the start.
inline void expect_calibration_places(RoutineMachine& m, RoutineFn enter, uint16_t start, uint16_t loop,
                                      uint16_t after) {
    BlockStamps runs;
    NearRun run = near_run(m, enter);
    ASSERT_TRUE(run.result.returned);
    EXPECT_EQ(run.targets, std::vector<uint16_t>(999, loop));
    std::vector<uint16_t> want = {start};
    want.insert(want.end(), 1000, loop);
    want.push_back(after);
    std::vector<uint16_t> got = runs.ips_in(start, uint16_t(start + 0x5C));
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<uint16_t>(got.begin(), got.begin() + long(want.size())), want);
    for (size_t i = want.size(); i < got.size(); i++) EXPECT_EQ(got[i], start);
}

// The calibration's runs after its read loop, for three counts read from
// channel 2 (low byte, then high): T = 65536 - count. From the gate off to
// the first JNZ one run at `after` (9, then MOV AX; XOR DX,DX; DIV; OR; JNZ);
// a quotient of 0 takes the INC AX (1); from the JNZ's target the store and
// the second division's five (6); the last store, the pops and the RET (5).
// The runs past the loop's head have no text place and stand at `start`.
// Port waits are 0, so each run's charge is its own.
struct CalibrationCount {
    static inline uint8_t bytes[2];
    static inline int next;
};
template <class M>
void expect_calibration_runs(RoutineFn enter, uint16_t seg, uint16_t data_word, uint16_t index_word, uint16_t start,
                             uint16_t after) {
    const struct {
        uint16_t t;
        uint16_t data, index;
        std::vector<uint64_t> after_loop;  // charges from `after` on
    } cases[] = {
        {1000, 28, 4, {14, 6, 5}},
        {5000, 5, 1, {14, 6, 1, 5}},
        {30000, 1, 1, {14, 1, 6, 1, 5}},
    };
    const uint32_t waits[4] = {cpu_io_wait_in_byte, cpu_io_wait_in_word, cpu_io_wait_out_byte, cpu_io_wait_out_word};
    for (const auto& c : cases) {
        M m;
        const uint16_t count = uint16_t(0x10000 - c.t);
        using Count = CalibrationCount;
        Count::bytes[0] = uint8_t(count), Count::bytes[1] = uint8_t(count >> 8), Count::next = 0;
        m.on_in(0x42, [] { return Count::bytes[Count::next++ & 1]; });
        cpu_io_wait_in_byte = cpu_io_wait_in_word = cpu_io_wait_out_byte = cpu_io_wait_out_word = 0;
        BlockStamps runs;
        CallResult r = m.run(enter, RoutineKind::NEAR, {});
        cpu_io_wait_in_byte = waits[0], cpu_io_wait_in_word = waits[1], cpu_io_wait_out_byte = waits[2],
        cpu_io_wait_out_word = waits[3];
        ASSERT_TRUE(r.returned) << c.t;
        EXPECT_EQ(m.word(seg, data_word), c.data) << c.t;
        EXPECT_EQ(m.word(seg, index_word), c.index) << c.t;
        const size_t first = runs.find(after);
        ASSERT_LT(first, runs.stamps.size()) << c.t;
        std::vector<uint16_t> places;
        std::vector<uint64_t> charges;
        for (size_t i = first; i < runs.stamps.size(); i++) {
            places.push_back(runs.stamps[i].ip);
            charges.push_back(runs.charge(i));
        }
        std::vector<uint16_t> want_places(c.after_loop.size(), start);
        want_places.front() = after;
        EXPECT_EQ(places, want_places) << c.t;
        EXPECT_EQ(charges, c.after_loop) << c.t;
    }
}

// The sample stop's wait, entered with no sample player to end it: the
// idle word at `idle` turns nonzero once the wait's head has run three
// times. Its runs: the start's, three passes of the wait at `wait`, each
// taken JZ a poll there, and the RET after the JZ at `done`; the STI
// before the wait looks for interrupts at the wait's head.
struct IdleAfter {
    static inline uint16_t seg, idle, wait, sti_at;
    static inline int passes;
    static inline void (*before)(uint16_t);
    static inline void (*irq_before)();
    static void hook(uint16_t ip) {
        if (ip == wait && ++passes == 3) cpu_write_word(seg, idle, 1);
        if (before) before(ip);
    }
    static void irq() {  // the STI's look for interrupts, at the offset after it
        if (!sti_at) sti_at = cpu_ip;
        if (irq_before) irq_before();
    }
};
inline void expect_sample_stop_places(RoutineMachine& m, RoutineFn enter, uint16_t seg, uint16_t idle, uint16_t start,
                                      uint16_t wait, uint16_t done) {
    m.poke_word(seg, idle, 0);
    IdleAfter::seg = seg, IdleAfter::idle = idle, IdleAfter::wait = wait, IdleAfter::passes = 0, IdleAfter::sti_at = 0;
    BlockStamps runs;
    IdleAfter::before = cpu_insn_hook, cpu_insn_hook = IdleAfter::hook;
    IdleAfter::irq_before = cpu_irq_hook, cpu_irq_hook = IdleAfter::irq;
    NearRun run = near_run(m, enter);
    cpu_insn_hook = IdleAfter::before, cpu_irq_hook = IdleAfter::irq_before;
    EXPECT_EQ(IdleAfter::sti_at, wait);
    ASSERT_TRUE(run.result.returned);
    EXPECT_EQ(run.result.regs.AX, 1);
    EXPECT_EQ(run.targets, std::vector<uint16_t>(2, wait));
    EXPECT_EQ(runs.ips_in(start, uint16_t(start + 31)), (std::vector<uint16_t>{start, wait, wait, wait, done}));
}

}  // namespace opl_polls_test
