// The game's null sound driver: until a driver file is loaded the sound
// driver pointer leads here, and every slot is a single far return.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

// The slot at seg:off, in the game's numbering: RETF.
inline void snd_null_return(uint16_t seg, uint16_t off) {
    Routine R = kit_enter(seg, off, RoutineKind::FAR);
    R.block(1, Ip{off});
    R.ret_far();
}

template <uint16_t Seg, uint16_t Off>
void snd_null_slot() {
    snd_null_return(Seg, Off);
}
