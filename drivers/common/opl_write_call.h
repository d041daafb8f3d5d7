// The call of opl_write that the FM drivers' routines make with a fixed
// register and value.
#pragma once

#include "drivers/kit/driver.h"

// MOV AX,reg:value; CALL opl_write, returning to `ret`: a run of its own
// from `at`.
template <class D>
void opl_write_call(const DrvHere<D>& R, Ip at, uint8_t reg, uint8_t value, uint16_t ret) {
    R.block(2, at);
    cpu_regs.AX = uint16_t(reg << 8 | value);
    R.call_near(Ip{ret}, D::Rid::opl_write);
}

// The same where the run's start is not known: at the routine's entry.
template <class D>
void opl_write_call(const DrvHere<D>& R, uint8_t reg, uint8_t value, uint16_t ret) {
    opl_write_call(R, Ip{R.entry}, reg, value, ret);
}
