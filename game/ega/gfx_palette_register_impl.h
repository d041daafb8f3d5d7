// The EGA palette register write (see gfx_palette_register.h). Included only
// by the module file that instantiates it.
#pragma once

#include <cstdint>

#include "game/ega/gfx_palette_register.h"
#include "game/kit/routine.h"

// (register, value): int 10h function 1000h with BL the register, BH the value.
template <class P>
void gfx_set_palette_register_ega() {
    Here<P> R{P::Rid::gfx_set_palette_register_ega};
    R.enter(0);
    R.block(4);
    cpu_regs.AX = 0x1000;
    cpu_regs.BX = uint16_t((R.arg(1) & 0xFF) << 8 | (R.arg(0) & 0xFF));
    R.intr(0x10);
    R.block(1);
    R.leave_ret_far();
}
