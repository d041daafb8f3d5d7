// The game's sound record as the drivers read it, and the timer vector the
// timer-driven players take over.
#pragma once

#include <cstdint>

namespace sound_record {
constexpr uint16_t format = 4;    // byte: the low nibble 6 for 4-bit delta codes
constexpr uint16_t length = 8;    // dword: bytes of data
constexpr uint16_t data = 0x32;   // the data itself
constexpr uint8_t FORMAT_DELTA = 6;
}  // namespace sound_record

constexpr uint16_t VECTOR_8 = 0x20;  // int 8's vector in the interrupt table
