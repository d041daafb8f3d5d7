// FightState: the fight state's ranges (Vga::ds::fight_state) read back to
// back, so two runs can be compared.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/vga/program.h"
#include "machine/cpu.h"

inline constexpr size_t FIGHT_STATE_BYTES = [] {
    size_t n = 0;
    for (const DataRange& r : Vga::ds::fight_state) n += r.bytes;
    return n;
}();
static_assert(FIGHT_STATE_BYTES == 858);

using FightState = std::array<uint8_t, FIGHT_STATE_BYTES>;

// The ranges as they stand in emulated memory, back to back.
inline FightState fight_state_read() {
    FightState s{};
    size_t at = 0;
    for (const DataRange& r : Vga::ds::fight_state)
        for (uint16_t k = 0; k < r.bytes; k++) s[at++] = cpu_read_byte(Vga::dgroup, uint16_t(r.offset + k));
    return s;
}
