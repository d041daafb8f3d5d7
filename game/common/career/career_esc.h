// One pass of a career screen's wait for its choice: the event loop's
// call, then Esc's test (its scan code pushed, the call, POP CX, the
// answer's test and jump). Whether Esc is down.
#pragma once

#include "game/kit/routine.h"

template <class P>
bool career_events_then_esc(const Here<P>& R) {
    constexpr uint16_t ESC_SCAN = 1;
    R.block(1);
    R.call_far(P::Rid::ui_event_loop);
    R.block(4);
    R.call_far(P::Rid::input_key_down, ESC_SCAN);
    R.block(3);
    return cpu_regs.AX != 0;
}
