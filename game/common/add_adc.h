// ADD [low],v and ADC [high],v's high word (0 for a 16-bit v) on two frame
// words of a routine's: each read and written back in turn, the low word
// first, its carry into the high.
#pragma once

#include <cstdint>

inline void add_adc_local(const auto& R, int low, int high, uint32_t v) {
    const uint32_t sum = uint32_t(R.local(low)) + uint16_t(v);
    R.set_local(low, uint16_t(sum));
    const uint16_t top = R.local(high);
    R.set_local(high, uint16_t(top + (v >> 16) + (sum >> 16)));
}

// The same on a long in the data segment, at `low` and `low + 2`. SUB 1 and
// SBB 0 are the same steps with v = FFFFFFFFh: the low word less 1, the high
// word less the borrow.
inline void add_adc_ds(const auto& R, uint16_t low, uint32_t v) {
    const uint32_t sum = uint32_t(R.ds_word(low)) + uint16_t(v);
    R.set_ds_word(low, uint16_t(sum));
    const uint16_t high = uint16_t(low + 2), top = R.ds_word(high);
    R.set_ds_word(high, uint16_t(top + (v >> 16) + (sum >> 16)));
}
