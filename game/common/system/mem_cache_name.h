// The name test of the block cache's search, shared by the routines that look
// a file's name up among the cached blocks.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

namespace mem_cache_name {

constexpr uint16_t NAME_BYTES = 12;  // a descriptor's name field

// Does the name part at DS:want name the descriptor whose name lies at
// DS:have? Equal up to the part's zero, where the kept name has a full stop
// or its own zero; twelve equal bytes match too. `i` is the byte counter
// (a register in one caller), left where the comparison stopped.
// Each byte: its load, the zero's OR and JZ (3); at the zero, the kept
// byte against '.' and its jump, then against 0 and its jump (2 + 2); else
// the compare with the kept byte and its JNZ (2), then INC BX and the count
// tested and jumped back on (2), a poll where it goes back.
inline bool matches(const auto& R, uint16_t want, uint16_t have, uint16_t& i) {
    for (i = 0; i < NAME_BYTES; i = uint16_t(i + 1)) {
        R.block(3);
        uint8_t w = R.ds_byte(uint16_t(want + i));
        uint8_t h = R.ds_byte(uint16_t(have + i));
        if (w == 0) {
            R.block(h == '.' ? 2 : 4);
            return h == '.' || h == 0;
        }
        R.block(2);
        if (w != h) return false;
        R.block(2);
        if (i + 1 < NAME_BYTES) R.poll();
    }
    return true;
}

}  // namespace mem_cache_name
