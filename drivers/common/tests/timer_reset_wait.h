// The timer drivers' playback_reset (drivers/common/timer_driver_impl.h):
// it forces the playing sound's end and waits at its CMP of the playing
// byte for the handler to stop it; each turn of the wait polls there. Here
// the sound ends at the first poll, so one poll at `wait` is the whole trail.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "machine/cpu.h"

namespace driver_test {

template <class D, class M>
void expect_reset_wait_polls_at_its_test(M& m, void (*enter)(), uint16_t wait) {
    m.poke(DRV_SEG, D::cs::sample_playing, {0xFF});
    std::vector<uint32_t> no_traces;
    PollTrail trail(no_traces, [&] {
        m.poke(DRV_SEG, D::cs::sample_playing, {0x00});
        return 0L;
    });
    ASSERT_TRUE(m.run(enter, RoutineKind::NEAR, {}).returned);
    std::vector<uint16_t> targets;
    for (const auto& p : trail.polls) targets.push_back(p.target);
    EXPECT_EQ(targets, std::vector<uint16_t>{wait});
}

// Runs the reset twice, once with no sound playing and once with one that
// ends at the first poll, handing each run's playing flag to check after it.
template <class D, class M, class Check>
void run_reset_both_ways(M& m, void (*enter)(), Check check) {
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        m.poke(DRV_SEG, D::cs::sample_playing, {uint8_t(playing ? 0xFF : 0x00)});
        std::vector<uint32_t> no_traces;
        PollTrail trail(no_traces, [&] {
            m.poke(DRV_SEG, D::cs::sample_playing, {0x00});
            return 0L;
        });
        check(playing, [&] { ASSERT_TRUE(m.run(enter, RoutineKind::NEAR, {}).returned); });
    }
}

// Its charges: CLI, the three fields' stores and STI (21 bytes of the five
// with their CS overrides), then the wait's CMP and JNZ each turn, and the
// RET: with no sound playing 5 + 2 + 1, with one that ends at the first
// poll one more turn.
template <class D, class M>
void expect_reset_charges_its_instructions(M& m, void (*enter)()) {
    run_reset_both_ways<D>(m, enter, [](bool playing, auto run) {
        const uint64_t before = cpu_cycles;
        run();
        EXPECT_EQ(cpu_cycles - before, playing ? 5u + 2 + 2 + 1 : 5u + 2 + 1);
    });
}

// Its runs: the entry's, the wait's from its CMP each turn, and the RET
// after the wait's JNZ at its own place (the wait's eight bytes before it).
template <class D, class M>
void expect_reset_runs_from_their_places(M& m, void (*enter)(), uint16_t entry, uint16_t wait, uint16_t ret) {
    run_reset_both_ways<D>(m, enter, [&](bool playing, auto run) {
        BlockStamps runs;
        run();
        std::vector<uint16_t> want = {entry, wait};
        if (playing) want.push_back(wait);
        want.push_back(ret);
        EXPECT_EQ(runs.ips_in(entry, uint16_t(ret + 1)), want);
    });
}

}  // namespace driver_test
