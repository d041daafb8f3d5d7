// The set-instrument slot's runs on a voice it leaves alone, for the drivers
// that carry the FM engine: its first run, the second sample voice's test
// where the driver has one, and the exit's run, POP BP; RETF.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"

namespace fm_set_instrument_test {

using driver_test::Run;

template <class D, class M>
void expect_sample_voice_runs(uint16_t voice_rec, uint16_t channel_rec, Far instrument) {
    const uint16_t start = D::addr[size_t(D::Rid::drv_slot_set_instrument)].off;
    std::vector<uint16_t> voices = {0};
    if constexpr (D::second_sample_voice != 0) voices.push_back(D::second_sample_voice);
    for (uint16_t v : voices) {
        SCOPED_TRACE(v);
        M m;
        BlockStamps blocks;
        CallResult r = m.call_at(0x21, {v, voice_rec, channel_rec, instrument});
        ASSERT_TRUE(r.returned);
        std::vector<Run> runs = {{start, 4}};
        if (v != 0) runs.push_back({start, 2});  // the second sample voice's test
        runs.push_back({start, 2});
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(start), blocks.stamps.size() - 1), runs);
    }
}

}  // namespace fm_set_instrument_test
