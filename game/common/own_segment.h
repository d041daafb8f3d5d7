// A far call by name into the calling routine's own segment: the game makes
// it as PUSH CS and a near CALL, one instruction more than a CALL FAR.
#pragma once

#include "game/kit/routine.h"

// 1 where `callee` lies in the segment of the routine `R` runs, else 0.
template <class P>
unsigned own_segment_push_cs(const Here<P>& R, typename P::Rid callee) {
    return Here<P>::at(callee).seg == R.game_seg ? 1u : 0u;
}
