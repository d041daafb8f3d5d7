// The channel notes-off slot's runs, for the drivers that carry the FM
// engine: the frame, the voice and its test (5); a sample voice's CALL of
// its stop and the JMP to the exit after it, a run each (after the second
// sample voice's own test, where the driver has one); an FM voice's DEC AX
// and CALL fm_key_off; and the exit, POP BP; RETF. The callees stand in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"

namespace fm_notes_off_test {

template <class D, class M>
void expect_notes_off_runs(typename D::Rid voice_0_stop) {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> key_off(Rid::fm_key_off), stop_0(voice_0_stop), stop(Rid::opl_sample_stop);
    const uint16_t start = D::addr[size_t(Rid::drv_slot_channel_notes_off)].off;
    const bool second = D::second_sample_voice != 0;
    struct Case {
        uint16_t voice;
        std::vector<uint64_t> runs;
    };
    std::vector<Case> cases = {{0, {5, 1, 1, 2}}, {3, {5, 2, 2}}};
    if (second) {
        cases[1].runs = {5, 2, 2, 2};
        cases.push_back({D::second_sample_voice, {5, 2, 1, 1, 2}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        M m;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x1E, {c.voice}).returned);
        std::vector<uint64_t> runs;
        for (size_t i = 0; i < blocks.stamps.size(); i++)
            if (blocks.stamps[i].ip == start) runs.push_back(blocks.charge(i));
        EXPECT_EQ(runs, c.runs);
    }
}

}  // namespace fm_notes_off_test
