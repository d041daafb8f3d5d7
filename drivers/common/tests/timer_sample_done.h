// The timer drivers' slot 18 (drivers/common/timer_driver_impl.h): AX = 1,
// then 0 when the word is 0 and a sound plays, each way charged by its
// instructions: the slot's JMP; PUSH BP; MOV BP,SP; MOV AX,1; the word's
// test and its jump; for the word 0 the playing byte's test and its jump,
// and for a sound that plays AX cleared; POP BP; RETF.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "drivers/common/tests/driver_machine.h"
#include "machine/cpu.h"

namespace driver_test {

template <class D, class M>
void expect_sample_done_charges_each_way(M& m) {
    struct Case {
        uint16_t word;
        uint8_t playing;
        uint16_t ax;
        uint64_t instructions;
    } cases[] = {{1, 0xFF, 1, 1 + 5 + 2}, {0, 0, 1, 1 + 5 + 2 + 2}, {0, 0xFF, 0, 1 + 5 + 2 + 1 + 2}};
    for (Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.word << " " << int(c.playing));
        m.poke(DRV_SEG, D::cs::sample_playing, {c.playing});
        const uint64_t before = cpu_cycles;
        CallResult r = m.slot(18, {c.word});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(cpu_cycles - before, c.instructions);
    }
    m.poke(DRV_SEG, D::cs::sample_playing, {0});
}

}  // namespace driver_test
