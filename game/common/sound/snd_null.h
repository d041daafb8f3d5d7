// The game's null sound driver: until a driver file is loaded the sound
// driver pointer leads here. Each slot the program's table lists is a single
// far return; a slot it does not list has no case and ends in the machine's
// stop for calls that nothing answers.
#pragma once

#include <cstdint>

#include "game/common/far_return.h"

template <uint16_t Seg, uint16_t Off>
void snd_null_slot() {
    far_return_at(Seg, Off);
}
