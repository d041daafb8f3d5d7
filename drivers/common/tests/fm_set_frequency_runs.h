// drv_slot_set_frequency's cost, for the drivers that carry the FM engine:
// the entry and the voice's test, x and n set up (three), each test of x
// against 0185DCB0h by way (two below it in the high word, three above,
// five on an equal high word), four a shift, eight for the division and
// the stores, two for the exit; a sample voice only the entry, its test
// and the exit. Each test's jumps end its runs: the high words' CMP and JB
// (two), the JA alone (one), the low words' CMP and JBE (two).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/fm_instrument.h"
#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"

namespace fm_set_frequency_test {

template <class D, class M>
void expect_set_frequency_costs(uint64_t voice_test) {
    constexpr uint16_t VOICE = 0x0100;
    const struct {
        uint16_t voice, w;
        uint64_t cycles;
        std::vector<uint64_t> runs;  // after the entry's and the voice tests'
    } cases[] = {
        {1, 100, 4 + 3 + 2 + 8 + 2, {3, 2, 8, 2}},                  // below in the high word
        {1, 389, 4 + 3 + 5 + 8 + 2, {3, 2, 1, 2, 8, 2}},            // 01850000h: equal high word, not above
        {1, 390, 4 + 3 + 3 + 4 + 2 + 8 + 2, {3, 2, 1, 4, 2, 8, 2}},  // one shift
        {0, 390, 4 + 2, {2}},                                       // the sample voice
    };
    const uint16_t start = D::addr[size_t(D::Rid::drv_slot_set_frequency)].off;
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << c.voice << ", " << c.w);
        M m;
        const uint64_t before = cpu_cycles;
        BlockStamps blocks;
        CallResult r = m.run(drv_slot_set_frequency<D>, RoutineKind::FAR, {c.voice, VOICE, c.w});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles + (c.voice != 0 ? voice_test : 0));
        std::vector<uint64_t> runs = {4};
        if (c.voice != 0 && voice_test != 0) runs.push_back(voice_test);
        runs.insert(runs.end(), c.runs.begin(), c.runs.end());
        EXPECT_EQ(blocks.charges_at(start), runs);
    }
}

}  // namespace fm_set_frequency_test
