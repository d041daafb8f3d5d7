// The game's null sound driver: until a driver file is loaded the sound
// driver pointer leads here, and every slot is a single far return.
#pragma once

#include "game/kit/routine.h"

template <uint16_t Seg, uint16_t Off>
void snd_null_slot() {  // Seg:Off, RETF
    Routine R = kit_enter(Seg, Off, RoutineKind::FAR);
    R.block(1, Ip{Off});
    R.ret_far();
}
