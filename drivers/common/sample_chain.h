// The end of a sample-playing timer interrupt, as every driver that takes
// over the timer ends it: the displaced handler on every chain_reload-th
// interrupt (a far jump into it, whose IRET ends the interrupt), else the
// end of interrupt sent here. AX, BX and DS come off the stack either way.
#pragma once

#include "drivers/kit/driver.h"

struct SampleChain {
    uint16_t countdown;   // word: interrupts left until the displaced handler
    uint16_t reload;      // word: interrupts per call of it
    uint16_t old_vector;  // far pointer: the displaced int 8 handler
};

template <class D>
void sample_chain_step(const DrvHere<D>& R, SampleChain c) {
    R.block(4);
    uint16_t n = uint16_t(R.cs_word(c.countdown) - 1);
    R.set_cs_word(c.countdown, n);
    if (n == 0) {
        // MOV AX,reload; MOV countdown,AX; POP DS; POP BX; POP AX; JMP FAR.
        R.block(6);
        R.set_cs_word(c.countdown, R.cs_word(c.reload));
        Far old = R.far_at(R.cs, c.old_vector);
        R.pop_regs(Reg::DS, Reg::BX, Reg::AX);
        cpu_far_call(old.seg, old.off);
        return;
    }
    R.block(6);
    R.out8(0x20, 0x20);
    R.pop_regs(Reg::DS, Reg::BX, Reg::AX);
    R.iret();
}
