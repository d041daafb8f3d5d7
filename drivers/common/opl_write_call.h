// The call of opl_write that the FM drivers' routines make with a fixed
// register and value.
#pragma once

#include "drivers/kit/driver.h"

// MOV AX,reg:value; CALL opl_write, returning to `ret`.
template <class D>
void opl_write_call(const DrvHere<D>& R, uint8_t reg, uint8_t value, uint16_t ret) {
    R.block(2);
    cpu_regs.AX = uint16_t(reg << 8 | value);
    R.call_near(Ip{ret}, D::Rid::opl_write);
}
