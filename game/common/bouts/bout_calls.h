// The bout modules' one-call steps: a far call whose answer is AX, then the
// two instructions that take it; the CALL and its argument's push before it.
#pragma once

#include "game/kit/routine.h"

namespace bout_calls {

// AX after a far call to `id` without arguments (the CALL charged with it).
template <class P>
uint16_t ax_of(Here<P>& R, typename P::Rid id) {
    R.block(1);
    R.call_far(id);
    R.block(2);
    return cpu_regs.AX;
}

// Whether the key of scan code `scan` is held (input_key_down).
template <class P>
bool key_down(Here<P>& R, uint16_t scan) {
    R.block(3);  // MOV AX,scan, PUSH AX, CALL
    R.call_far(P::Rid::input_key_down, scan);
    R.block(3);  // ADD SP,2, OR AX,AX / JZ
    return cpu_regs.AX != 0;
}

}  // namespace bout_calls
