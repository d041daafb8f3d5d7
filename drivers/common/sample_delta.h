// A delta sound's next pass, as every timer-driven player starts it: the
// byte at the loop start again both the held byte and the level, the play
// position just after it, the next code the high nibble. The byte is
// returned (the players load it into AL).
#pragma once

#include "drivers/kit/driver.h"

struct DeltaRewind {
    uint16_t loop_start;    // far pointer: the sound's first byte
    uint16_t pos;           // word: the play position's offset
    uint16_t held_byte;     // byte: the byte whose low nibble comes next
    uint16_t level;         // byte: the level the codes step from
    uint16_t nibble_phase;  // byte
};

template <class D>
uint8_t sample_rewind_delta(const DrvHere<D>& R, DeltaRewind c) {
    Far start = R.far_at(R.cs, c.loop_start);
    uint8_t first = R.byte_at(start.seg, start.off);
    R.set_cs_byte(c.held_byte, first);
    R.set_cs_byte(c.level, first);
    R.set_cs_byte(c.nibble_phase, 0);
    R.set_cs_word(c.pos, uint16_t(start.off + 1));
    return first;
}
