// The toolkit's places inside its routines, in the code segment, for a
// program that places them (`P::cs::ui_points`); in the others each is the
// routine's entry offset, as for any place no description gives. The
// steering's stepping loop, the hit test's loop, the rectangle's jumps back
// to the stores the text field and the slider share with the plain
// rectangle, the enabling's search loop, the take's jump back to its return
// of 0, the value's shared zero-extension of a state byte, and the pointer's
// rounding division.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

struct UiPoints {
    uint16_t step_focus_loop, hit_test_loop;
    uint16_t rect_text_store, rect_slider_store;
    uint16_t enable_search_loop, take_zero_return, value_zero_extension;
    uint16_t pointer_rounding;
};

template <class P>
Ip ui_point(const auto& R, uint16_t UiPoints::*at) {
    if constexpr (requires { P::cs::ui_points; })
        return Ip{P::cs::ui_points.*at};
    else
        return Ip{R.entry};
}
