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
    int16_t n = int16_t(R.arg(0));
    uint16_t keys = R.arg(1), items = R.arg(2);
    auto key = [&](int16_t i) { return int16_t(R.ds_word(uint16_t(keys + 2 * i))); };
    auto swap = [&](uint16_t base, int16_t a, int16_t b) {
        uint16_t pa = uint16_t(base + 2 * a), pb = uint16_t(base + 2 * b);
        uint16_t t = R.ds_word(pa);
        R.set_local(TEMP, t);
        R.set_ds_word(pa, R.ds_word(pb));
        R.set_ds_word(pb, t);
    };
    int16_t gap = int16_t(n / 2);
    R.set_local(GAP, uint16_t(gap));
    // The gap's test (CMP, JL), i := gap (MOV, MOV); i's test against n
    // (MOV, CMP, JGE), j := i - gap (MOV, SUB, MOV); j's test (CMP, JL) and
    // the two keys compared (the keys' pointer loaded, the offsets of j +
    // gap and j worked out (MOV, ADD, SHL; MOV, SHL), the load, CMP, JLE);
    // an exchange of both arrays at the two offsets through the temporary
    // (the offsets and each array's pointer loaded, three moves through AX
    // and the temporary's store and load each) with j -= gap and the jump
    // back; i's INC and its jump back; the gap halved (MOV, CWD, SUB, SAR,
    // MOV) and its jump back.
    while (gap >= 1) {
        R.block(2 + 2);
        int16_t i = gap;
        R.set_local(I, uint16_t(i));
        for (;;) {
            R.block(3);
            if (i >= n) break;
            R.block(3);
            int16_t j = int16_t(i - gap);
            R.set_local(J, uint16_t(j));
            while (j >= 0) {
                R.block(2 + 9);
                if (key(int16_t(j + gap)) <= key(j)) break;
                R.block(22);
                swap(keys, j, int16_t(j + gap));
                swap(items, j, int16_t(j + gap));
                j = int16_t(j - gap);
                R.set_local(J, uint16_t(j));
                R.poll();
            }
            if (j < 0) R.block(2);  // j's test that ends the pass
            R.block(2);
            i = int16_t(i + 1);
            R.set_local(I, uint16_t(i));
            R.poll();
        }
        R.block(6);
        gap = int16_t(gap / 2);
        R.set_local(GAP, uint16_t(gap));
        R.poll();
    }
    R.block(2 + 5);  // the last gap's test; POP SI, POP DI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}
