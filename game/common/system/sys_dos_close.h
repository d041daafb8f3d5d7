// Closing a file handle through DOS (int 21h function 3Eh), as the file
// routines write it: AH = 3Eh, BX = the handle.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

namespace sys_dos {

inline void close_handle(const auto& R, uint16_t handle) {
    R.block(3);
    set_hi(cpu_regs.AX, 0x3E);
    cpu_regs.BX = handle;
    R.intr(0x21);
}

}  // namespace sys_dos
