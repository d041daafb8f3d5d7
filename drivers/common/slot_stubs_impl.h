// The slots that do nothing or only answer, and the far-style call of the
// silence slot from the driver's own start and stop, as several drivers
// have them.
#pragma once

#include "drivers/common/slot_stubs.h"
#include "drivers/kit/driver.h"

// MOV AX,FFFFh; RETF.
template <class D>
void drv_slot_unsupported() {
    DrvHere<D> R{D::Rid::drv_slot_unsupported};
    R.block(2);
    cpu_regs.AX = 0xFFFF;
    R.ret_far();
}

// PUSH BP; MOV BP,SP; POP BP; RETF: AX and every other register kept, BP
// left in the word just below the stack.
template <class D>
void drv_empty_slot(typename D::Rid id) {
    DrvHere<D> R{id};
    R.block(4);
    R.push(cpu_regs.BP);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// RETF.
template <class D>
void drv_return_at_once(typename D::Rid id) {
    DrvHere<D> R{id};
    R.block(1);
    R.ret_far();
}

// PUSH CS; CALL drv_slot_silence: CS and the return offset `ret` pushed, the
// slot's RETF takes both.
template <class D>
void drv_call_silence(const DrvHere<D>& R, uint16_t ret) {
    R.push(R.cs);
    R.push(ret);
    DrvHere<D>::run(D::Rid::drv_slot_silence);
    cpu_regs.CS = R.cs;
}
