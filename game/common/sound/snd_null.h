// The game's null sound driver: until a driver file is loaded the sound
// driver pointer leads here, and every slot is a single far return.
#pragma once

#include <cstdint>

#include "game/common/far_return.h"

template <uint16_t Seg, uint16_t Off>
void snd_null_slot() {
    far_return_at(Seg, Off);
}
