// Axis rotation matrices (see mod_rot.h). Included only by the file of each
// program that instantiates it.
//
// Rows top to bottom, c = cos a, s = sin a, 4000h = 1.0:
//   X: (1, 0, 0)  (0, c, s)  (0, -s, c)
//   Y: (c, 0, -s) (0, 1, 0)  (s, 0, c)
//   Z: (c, s, 0)  (-s, c, 0) (0, 0, 1)
#pragma once

#include "game/common/mod_rot.h"
#include "game/kit/routine.h"

namespace mod_rot_detail {

// Fills the matrix at the first argument from the angle at the second; the
// nine elements are picked from {0, 1.0, c, s, -s} by the table `pick`.
template <class P>
void fill(Here<P>& R, const uint8_t (&pick)[9]) {
    R.enter(0);
    R.block(3);
    const uint16_t m = R.arg(0), a = R.arg(1);
    R.call_far(P::Rid::geo_cos, a);
    const uint16_t c = cpu_regs.AX;
    R.block(2);
    R.call_far(P::Rid::geo_sin, a);
    const uint16_t s = cpu_regs.AX;
    const uint16_t values[5] = {0, 0x4000, c, s, uint16_t(0u - s)};
    for (uint16_t i = 0; i < 9; i++) {
        R.block(2);
        R.set_ds_word(uint16_t(m + 2 * i), values[pick[i]]);
    }
    R.leave();
    R.ret_far();
}

enum : uint8_t { O, I, C, S, NS };

}  // namespace mod_rot_detail

template <class P>
void mod_rot_matrix_x() {  // 32D0:000C
    using namespace mod_rot_detail;
    Here<P> R{P::Rid::mod_rot_matrix_x};
    fill(R, {I, O, O, O, C, S, O, NS, C});
}

template <class P>
void mod_rot_matrix_y() {  // 32D0:0062
    using namespace mod_rot_detail;
    Here<P> R{P::Rid::mod_rot_matrix_y};
    fill(R, {C, O, NS, O, I, O, S, O, C});
}

template <class P>
void mod_rot_matrix_z() {  // 32D0:00BA
    using namespace mod_rot_detail;
    Here<P> R{P::Rid::mod_rot_matrix_z};
    fill(R, {C, S, O, NS, C, O, O, O, I});
}
