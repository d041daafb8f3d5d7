// The note on slot's runs after its two calls whose return points are known,
// for the drivers that carry the FM engine (their offsets through D::code):
// the FM path's run from fm_pitch_word's return point (014Eh in FMA7's
// numbering) and the sample path's from the sample start's (0138h). The
// routines it calls stand in, so that only the slot's own runs are seen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/common/tests/entry_charge.h"

namespace fm_note_on_test {

constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400;

inline void far_ret() { Routine::ret_far(); }

// Slot 3 (its JMP at 0009h) on `voice` with key 60; the offsets and charges
// of the runs it made.
template <class D, class M>
std::pair<std::vector<uint16_t>, std::vector<uint64_t>> note_on_runs(typename D::Rid sample_start, uint16_t voice) {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word), rate(Rid::fm_sample_rate), level(Rid::fm_set_level);
    driver_test::StandIn<D> start(sample_start, far_ret);
    M m;
    m.poke(driver_test::DATA_SEG, INST + 10, {1});  // the instrument has a sample
    EntryCharge charge;
    CallResult r = m.call_at(0x09, {voice, VOICE, CHANNEL, uint16_t(60), uint16_t(100), Far{INST, driver_test::DATA_SEG}});
    EXPECT_TRUE(r.returned) << voice;
    return {charge.offsets(), charge.charges()};
}

// The FM path's run from the pitch word's store to its register writes is
// one of five instructions at the call's return point; its last run after
// fm_set_level is the frame's end: POP DI, POP BP, RETF, and POP SI first on
// a driver whose note on saves SI. The sample path's last run, ADD SP,10 and
// the frame's end, is one of four (five with POP SI) at its own.
template <class D, class M>
void expect_note_on_runs_after_calls(typename D::Rid sample_start) {
    const uint16_t after_pitch = D::code(0x014E), after_start = D::code(0x0138);
    {
        auto [offsets, charges] = note_on_runs<D, M>(sample_start, 1);
        auto at = std::find(offsets.begin(), offsets.end(), after_pitch);
        ASSERT_NE(at, offsets.end()) << "no run at " << std::hex << after_pitch;
        EXPECT_EQ(std::count(offsets.begin(), offsets.end(), after_pitch), 1);
        EXPECT_EQ(charges[size_t(at - offsets.begin())], 5u);
        EXPECT_EQ(charges.back(), 3u + (D::note_on_saves_si ? 1 : 0));
    }
    {
        auto [offsets, charges] = note_on_runs<D, M>(sample_start, 0);
        ASSERT_FALSE(offsets.empty());
        EXPECT_EQ(offsets.back(), after_start);
        EXPECT_EQ(charges.back(), 4u + (D::note_on_saves_si ? 1 : 0));
        EXPECT_EQ(std::count(offsets.begin(), offsets.end(), after_pitch), 0);
    }
}

}  // namespace fm_note_on_test
