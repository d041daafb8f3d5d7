// FightState: the fifteen data-segment ranges that hold everything a
// fight's future depends on, in the order in which the cosmetic camera
// copies and compares them. Two runs that start from equal ranges and get
// equal command streams stay equal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/vga/program.h"
#include "machine/cpu.h"

struct FightRange {
    uint16_t off, size;
};

inline constexpr FightRange FIGHT_STATE[15] = {
    {0xBA12, 244},  // player_boxer
    {0xBB06, 244},  // opponent_boxer
    {0xA488, 116},  // player_stats
    {0xA4FC, 116},  // opponent_stats
    {0x8472, 4},    // the run-time library's random seed
    {0x89F6, 8},    // the computer opponent's words
    {0x8A40, 2},    // live command byte per boxer
    {0x8CC8, 16},   // the two command cursors
    {0x8E3E, 8},    // far pointers to the ends of the recorded streams
    {0x9302, 2},    // round_counter
    {0xAEC0, 2},    // control context word
    {0xB130, 16},   // head of the preview object record
    {0xCC58, 4},    // control_time
    {0xCF02, 50},   // bout_state
    {0xCF48, 26},   // session_flags
};

inline constexpr size_t FIGHT_STATE_BYTES = [] {
    size_t n = 0;
    for (const FightRange& r : FIGHT_STATE) n += r.size;
    return n;
}();
static_assert(FIGHT_STATE_BYTES == 858);

using FightState = std::array<uint8_t, FIGHT_STATE_BYTES>;

// The fifteen ranges as they stand in emulated memory, back to back.
inline FightState fight_state_read() {
    FightState s{};
    size_t at = 0;
    for (const FightRange& r : FIGHT_STATE)
        for (uint16_t k = 0; k < r.size; k++) s[at++] = cpu_read_byte(Vga::dgroup, uint16_t(r.off + k));
    return s;
}
