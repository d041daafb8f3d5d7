// The slider's 32-bit arithmetic on a long in the calling routine's frame:
// the run-time library multiplies and divides it in place through a near
// pointer, each helper removing its own six bytes of arguments.
#pragma once

#include "game/kit/routine.h"

namespace ui_slider_long {

// The long at [BP+at] times a sign-extended word, in place. A program whose
// table has no in-place multiply forms the product in line and stores it.
template <class P>
void times(Here<P>& R, int at, int16_t factor) {
    R.block(4);
    if constexpr (requires { P::Rid::rtl_lmul_assign; }) {
        R.call_far_callee_pops(P::Rid::rtl_lmul_assign, R.local_addr(at), int32_t(factor));
    } else {
        R.block(8);
        R.set_local_dword(at, R.local_dword(at) * uint32_t(int32_t(factor)));
    }
}

// The long at [BP+at] divided by a sign-extended word, signed, truncated
// toward zero; its low word.
template <class P>
uint16_t over(Here<P>& R, int at, int16_t divisor) {
    R.block(4);
    R.call_far_callee_pops(P::Rid::rtl_ldiv_assign, R.local_addr(at), int32_t(divisor));
    R.block(1);
    return R.local(at);
}

}  // namespace ui_slider_long
