// A timer driver's sample at its last byte, `rec` the sound's record: the
// loop start one byte before the position, the end at the position, a byte
// due (phase 0), `passes` passes left, playing, and the chain's countdown
// away from its call. The handler entered next ends a pass.
#pragma once

#include <cstdint>

#include "drivers/common/tests/driver_machine.h"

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

}  // namespace driver_test
