// Whether a career file is held: its far pointer in career_buffer is not
// null (one read of the pointer, offset word first).
#pragma once

#include "game/kit/routine.h"

template <class P>
bool career_held(const Here<P>& R) {
    return !is_null(R.ds_far(P::ds::career_buffer));
}
