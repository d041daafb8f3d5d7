// Synthetic angle tables for the geometry tests, written into program P's
// data segment: a quarter-wave sine table (257 Q14 words, entry 256 = 4000h) and
// an arctangent table (257 bytes, the angle in 1024 steps a turn whose
// tangent is k / 256, entry 256 = 128), both rounded from floating point.
#pragma once

#include <numbers>
#include <cmath>
#include <cstdint>

#include "game/kit/fixture.h"

namespace geo_tables {

constexpr double STEPS_PER_RADIAN = 512.0 / std::numbers::pi;

inline uint16_t sine_entry(int k) { return uint16_t(std::lround(16384.0 * std::sin(k * std::numbers::pi / 512.0))); }
inline uint8_t arctan_entry(int k) { return uint8_t(std::lround(std::atan(k / 256.0) * STEPS_PER_RADIAN)); }

// The place `distance` bytes past routine id's entry: the programs' copies
// keep their divisions at the same distances from their entries.
template <class P>
uint16_t past(typename P::Rid id, uint16_t distance) {
    return uint16_t(GameMachine<P>::far_to(id).off + distance);
}

// Nothing for a program whose table has no geometry module yet.
template <class P>
void write(RoutineMachine& m) {
    if constexpr (requires { P::ds::geo_sine_table, P::ds::geo_arctan_table; })
    for (int k = 0; k <= 256; k++) {
        m.poke_word(P::dgroup, uint16_t(P::ds::geo_sine_table + 2 * k), sine_entry(k));
        m.poke(P::dgroup, uint16_t(P::ds::geo_arctan_table + k), {arctan_entry(k)});
    }
}

}  // namespace geo_tables
