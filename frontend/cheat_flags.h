// The cheat switches record that the menu edits and the cheats' hook reads;
// 0 off, anything else on. Moves beside the cheats when they arrive.
#pragma once

#include <cstdint>

struct CheatFlags {
    uint32_t invulnerable;
    uint32_t untouchable;
    uint32_t inexhaustible;
    uint32_t one_blow_kills;
};
