// The Shell sort. Included only by the file of each program that
// instantiates it.
#pragma once

#include "game/common/modules/mod_sort.h"
#include "game/kit/routine.h"

// (n, keys, companion): near arrays of n words. Gaps n/2, n/4, ... 1; an
// exchange only where the key at the higher index is strictly greater. The
// frame holds the exchange's temporary, gap, i and j from [BP-2] down, then
// DI and SI saved.
template <class P>
void mod_shell_sort() {
    constexpr int TEMP = -2, GAP = -4, I = -6, J = -8;
    Here<P> R{P::Rid::mod_shell_sort};
    R.enter(8);
    R.push_regs(Reg::DI, Reg::SI);
    // PUSH BP, MOV BP,SP, SUB SP,8, PUSH DI, PUSH SI; the first gap as the
    // halving works it out (MOV, CWD, SUB, SAR, MOV).
    R.block(5 + 5);
    // No register keeps a value across the steps: each loads its words from
    // the frame (n, the two pointers, the temporary, gap, i and j) where the
    // comment below gives its instruction.
    constexpr int N = 0, KEYS = 1, ITEMS = 2;
    auto gap_now = [&R] { return int16_t(R.local(GAP)); };
    auto half = [](int16_t v) { return int16_t(v / 2); };
    R.set_local(GAP, uint16_t(half(int16_t(R.arg(N)))));
    // The offsets of j + gap and j: MOV, ADD, SHL; MOV, SHL.
    auto offsets = [&R](uint16_t& upper, uint16_t& lower) {
        const uint16_t j = R.local(J);
        upper = uint16_t(2 * uint16_t(j + R.local(GAP)));
        lower = uint16_t(2 * R.local(J));
    };
    // One array's exchange: its pointer loaded, a[j] through AX into the
    // temporary, a[j + gap] into a[j], the temporary back into a[j + gap].
    auto swap = [&R](int array, uint16_t upper, uint16_t lower) {
        const uint16_t base = R.arg(array);
        R.set_local(TEMP, R.ds_word(uint16_t(base + lower)));
        R.set_ds_word(uint16_t(base + lower), R.ds_word(uint16_t(base + upper)));
        R.set_ds_word(uint16_t(base + upper), R.local(TEMP));
    };
    // The gap's test (CMP, JL), i := gap (MOV, MOV); i's test against n
    // (MOV, CMP, JGE), j := i - gap (MOV, SUB, MOV); j's test (CMP, JL) and
    // the two keys compared (the keys' pointer loaded, the offsets of j +
    // gap and j worked out (MOV, ADD, SHL; MOV, SHL), the load, CMP, JLE);
    // an exchange of both arrays at the two offsets through the temporary
    // (the offsets and each array's pointer loaded, three moves through AX
    // and the temporary's store and load each) with j -= gap (j loaded, the
    // gap subtracted, the store) and the jump back; i's INC and its jump
    // back; the gap halved (MOV, CWD, SUB, SAR, MOV) and its jump back.
    while (gap_now() >= 1) {
        R.block(2 + 2);
        R.set_local(I, R.local(GAP));
        for (;;) {
            R.block(3);
            {
                const int16_t i = int16_t(R.local(I));
                if (i >= int16_t(R.arg(N))) break;
            }
            R.block(3);
            {
                const uint16_t i = R.local(I);
                R.set_local(J, uint16_t(i - R.local(GAP)));
            }
            bool ended = false;  // by j's test
            for (;;) {
                if (int16_t(R.local(J)) < 0) {
                    ended = true;
                    break;
                }
                R.block(2 + 9);
                const uint16_t keys = R.arg(KEYS);
                uint16_t upper = 0, lower = 0;
                offsets(upper, lower);
                const int16_t above = int16_t(R.ds_word(uint16_t(keys + upper)));
                if (above <= int16_t(R.ds_word(uint16_t(keys + lower)))) break;
                R.block(23);
                offsets(upper, lower);
                swap(KEYS, upper, lower);
                swap(ITEMS, upper, lower);
                const uint16_t j = R.local(J);
                R.set_local(J, uint16_t(j - R.local(GAP)));
                R.poll();
            }
            if (ended) R.block(2);  // j's test that ends the pass
            R.block(2);
            R.set_local(I, uint16_t(R.local(I) + 1));
            R.poll();
        }
        R.block(6);
        R.set_local(GAP, uint16_t(half(gap_now())));
        R.poll();
    }
    R.block(2 + 5);  // the last gap's test; POP SI, POP DI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}
