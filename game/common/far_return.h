// Entries whose whole body is one far return (RETF): no-op entries, stubs
// that a module's table points at, and the null sound driver's slots. A row
// names it with FAR_RETURN(name) as its host function and far_return as its
// module; each entry still reports its own address and sets its own CS.
// Kept in game/common itself: the kit's tables and the rows of every area
// and program name it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/routine.h"

// The entry at seg:off, in the game's numbering: RETF.
inline void far_return_at(uint16_t seg, uint16_t off) {
    Routine R = kit_enter(seg, off, RoutineKind::FAR);
    R.block(1, Ip{off});
    R.ret_far();
}

template <class P, typename P::Rid Id>
void far_return_only() {
    far_return_at(P::addr[size_t(Id)].seg, P::addr[size_t(Id)].off);
}
