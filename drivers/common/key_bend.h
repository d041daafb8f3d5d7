// The pitch bend of the drivers that play their notes from a table of one
// count a key (SPK7's timer counts, TNS7's chip divisors): the count moved
// towards the count `range` keys away by bend / 8192, charged by the runs
// each caller's code makes of it.
#pragma once

#include <cstdint>

#include "drivers/kit/driver.h"

namespace key_bend {

// Each way charges the runs its caller's code makes of it, a run ending at
// every jump and jump target: `sign` the run of the jump on the bend's sign
// (none where the caller's run before holds it); up, `up_compare` from
// there to the compare with 1000h and its jump, the ADD of 80h a run of one
// from 1000h on, `up_join` from the join (MUL, the shift, the subtraction)
// to the jump past the down way; `down` the down way from the sign jump's
// target to the join after it.
struct Cost {
    uint32_t sign, up_compare, up_join, down;
};

// `count` moved up the keys for a positive bend (enlarged by 80h from 1000h
// on), down for a negative one, towards the word of `table` (a code-segment
// offset, a word a key) `range` keys from `key`; the product taken unsigned
// in 32 bits, bits 13 to 28 kept. A bend of 0 leaves it and charges nothing.
// Only a bend's way forms the other key's index: `key()` and then `range()`
// are read there, where the caller's code loads them; `reload()` stands for
// a caller whose code loads the bend again after the other key's word.
template <class D, class Key, class Range, class Reload>
uint16_t bent(const DrvHere<D>& R, uint16_t table, uint16_t count, int16_t bend, Key key, Range range,
              Reload reload, Cost cost) {
    auto at = [&](uint8_t k) { return R.cs_word(uint16_t(table + 2 * k)); };
    if (bend == 0) return count;
    if (cost.sign) R.block(cost.sign);
    if (bend > 0) {
        R.block(cost.up_compare);
        if (bend >= 0x1000) R.block(1);
        R.block(cost.up_join);
        const uint8_t k = key();
        const uint8_t r = range();
        const uint16_t d = uint16_t(count - at(uint8_t(k + r)));
        reload();
        const uint16_t m = uint16_t(bend >= 0x1000 ? bend + 0x80 : bend);
        return uint16_t(count - uint16_t((uint32_t(d) * m) >> 13));
    }
    R.block(cost.down);
    const uint8_t k = key();
    const uint8_t r = range();
    const uint16_t d = uint16_t(at(uint8_t(k - r)) - count);
    reload();
    const uint16_t m = uint16_t(-int32_t(bend));
    return uint16_t(count + uint16_t((uint32_t(d) * m) >> 13));
}

}  // namespace key_bend
