// The run-time library's random generator (see rtl_rand.h). Included only by
// the file of each program that instantiates it.
#pragma once

#include "game/common/runtime/rtl_rand.h"
#include "game/kit/routine.h"

template <class P>
void rtl_rand() {
    Here<P> R{P::Rid::rtl_rand};
    // The product's three partial products and the sum, in the fewest
    // steps: MOV AX,[hi]; MOV CX,43FDh; MUL CX; MOV BX,AX; ADD BX,[lo]
    // three times (the multiplier's high word, 3); MOV AX,[lo]; MUL CX; ADD
    // DX,BX; ADD AX,9EC3h; ADC DX,26h; the two stores; MOV AX,DX; AND
    // AX,7FFFh; RETF.
    R.block(17);
    uint32_t seed = R.ds_dword(P::ds::rand_seed) * 214013u + 2531011u;
    R.set_ds_dword(P::ds::rand_seed, seed);
    cpu_regs.AX = uint16_t((seed >> 16) & 0x7FFF);
    R.ret_far();
}

// (seed): the 32-bit seed := seed, its high word 0; AX = seed.
template <class P>
void rtl_srand() {
    Here<P> R{P::Rid::rtl_srand};
    // PUSH BP, MOV BP,SP, the seed into AX, the two stores, POP BP, RETF.
    R.enter(0);
    R.block(7);
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(P::ds::rand_seed, cpu_regs.AX);
    R.set_ds_word(uint16_t(P::ds::rand_seed + 2), 0);
    R.leave_ret_far();
}
