// A far pointer pushed from memory as a call's argument: PUSH [p+2] and
// then PUSH [p] read the segment word first and the offset word after it
// (an LES or LDS load, the kit's far reads, take the offset word first).
// Kept in game/common itself: modules of several areas push pointers so.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

template <class R_>
Far pushed_far_at(const R_& R, uint16_t seg, uint16_t off) {
    const uint16_t s = R.word_at(seg, uint16_t(off + 2));
    return Far{R.word_at(seg, off), s};
}

// The pointer at DS:off, pushed.
template <class R_>
Far pushed_ds_far(const R_& R, uint16_t off) {
    return pushed_far_at(R, cpu_regs.DS, off);
}

// Far argument i (its offset word, then the segment word in the next
// argument slot), pushed.
template <class R_>
Far pushed_arg_far(const R_& R, int i) {
    return pushed_far_at(R, cpu_regs.SS, R.arg_off(i));
}

// The pointer at [BP+d] (offset word) and [BP+d+2] (segment word), pushed.
template <class R_>
Far pushed_local_far(const R_& R, int d) {
    return pushed_far_at(R, cpu_regs.SS, R.local_addr(d));
}
