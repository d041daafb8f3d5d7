// A far pointer of the data segment passed as an argument by its two
// PUSHes (PUSH [p+2], then PUSH [p]): the segment word is read first, then
// the offset word. Where the steps load it with LES instead, `R.ds_far`
// (offset word first) is the form. Kept in game/common itself: several
// areas push their pictures and text states this way.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

template <class Ctx>
inline Far pushed_far(Ctx& R, uint16_t p) {
    const uint16_t seg = R.ds_word(uint16_t(p + 2));
    return Far{R.ds_word(p), seg};
}
