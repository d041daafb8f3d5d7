// A timer driver's sample at its last byte, `rec` the sound's record: the
// loop start one byte before the position, the end at the position, a byte
// due (phase 0), `passes` passes left, playing, and the chain's countdown
// away from its call. The handler entered next ends a pass.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "drivers/common/tests/driver_machine.h"
#include "machine/cpu.h"

namespace driver_test {

template <class D, class M>
void prime_pass_end(M& m, uint16_t rec, uint8_t passes) {
    m.set_sample(0, {0x11, 0x22});
    m.poke_word(DRV_SEG, D::cs::loop_start, uint16_t(rec + 0x32));
    m.poke_word(DRV_SEG, uint16_t(D::cs::loop_start + 2), DATA_SEG);
    m.poke_word(DRV_SEG, D::cs::sample_pos, uint16_t(rec + 0x33));
    m.poke_word(DRV_SEG, uint16_t(D::cs::sample_pos + 2), DATA_SEG);
    m.poke_word(DRV_SEG, D::cs::sample_end, uint16_t(rec + 0x33));
    m.poke(DRV_SEG, D::cs::nibble_phase, {0});
    m.poke(DRV_SEG, D::cs::repeat_count, {passes});
    m.poke(DRV_SEG, D::cs::sample_playing, {0xFF});
    m.poke_word(DRV_SEG, D::cs::chain_countdown, 5);
}

// With passes left to play, a pass's end costs the count's decrement and the
// jump on it, 2 more than an endless sound's, in each handler of
// `handlers`; `enter` runs the handler at `isr_at`.
template <class D, class M>
void expect_pass_end_charges_decrement(uint16_t rec, std::initializer_list<uint16_t> handlers, void (*enter)(),
                                       uint16_t& isr_at) {
    for (uint16_t at : handlers) {
        SCOPED_TRACE(at);
        uint64_t cost[2];
        for (int k = 0; k < 2; k++) {
            M m;
            cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
            prime_pass_end<D>(m, rec, uint8_t(k == 0 ? 0 : 2));
            isr_at = at;
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.run(enter, RoutineKind::ISR, {}).returned);
            cost[k] = cpu_cycles - before;
            EXPECT_EQ(m.drv(D::cs::repeat_count), k == 0 ? 0 : 1);
        }
        EXPECT_EQ(cost[1] - cost[0], 2u);
    }
}

}  // namespace driver_test
