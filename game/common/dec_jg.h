// A loop closed by DEC and JG: the count goes down by one, and another pass
// follows while it was above 1 (signed) before the decrement, so a count of
// 0 or less (8000h, whose decrement overflows, among them) runs once.
#pragma once

#include <cstdint>

inline bool dec_jg(uint16_t& count) {
    const uint16_t was = count;
    count = uint16_t(was - 1);
    return int16_t(was) > 1;
}

// The same on a frame word of a routine's.
inline bool dec_jg_local(const auto& R, int local) {
    uint16_t count = R.local(local);
    const bool more = dec_jg(count);
    R.set_local(local, count);
    return more;
}
