// The run-time library's interrupt flag switches (see rtl_irq.h). Included
// only by the file of each program that instantiates it.
#pragma once

#include "game/common/runtime/rtl_irq.h"
#include "game/kit/routine.h"

// CLI; RETF: the two bytes before the next entry, two instructions.
template <class P>
void rtl_disable_interrupts() {
    Here<P> R{P::Rid::rtl_disable_interrupts};
    R.block(2);
    R.cli();
    R.ret_far();
}

// STI; RETF, two instructions as above: interrupts that came due meanwhile
// are delivered here.
template <class P>
void rtl_enable_interrupts() {
    Here<P> R{P::Rid::rtl_enable_interrupts};
    R.block(2);
    R.sti();
    R.ret_far();
}
