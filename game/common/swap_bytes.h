// XCHG AL,AH on a word held by the host: the colour and pattern words the
// drawing routines swap a row or a column.
#pragma once

#include <cstdint>

inline uint16_t swap_bytes(uint16_t w) { return uint16_t(w << 8 | w >> 8); }
