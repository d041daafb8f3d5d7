// The calls of opl_write that the FM drivers' routines make with a fixed
// register and value.
#pragma once

#include "drivers/kit/driver.h"

namespace opl_write_call_detail {

template <class D>
void load_and_call(const DrvHere<D>& R, uint32_t instructions, Ip at, uint8_t reg, uint8_t value, uint16_t ret) {
    R.block(instructions, at);
    cpu_regs.AX = uint16_t(reg << 8 | value);
    R.call_near(Ip{ret}, D::Rid::opl_write);
}

}  // namespace opl_write_call_detail

// MOV AH,reg; MOV AL,value; CALL opl_write (7 bytes), returning to `ret`:
// a run of its own from `at`. The detection's and init's writes.
template <class D>
void opl_write_call(const DrvHere<D>& R, Ip at, uint8_t reg, uint8_t value, uint16_t ret) {
    opl_write_call_detail::load_and_call(R, 3, at, reg, value, ret);
}

// The same where the run's start is not known: at the routine's entry.
template <class D>
void opl_write_call(const DrvHere<D>& R, uint8_t reg, uint8_t value, uint16_t ret) {
    opl_write_call(R, Ip{R.entry}, reg, value, ret);
}

// MOV AX,reg:value; CALL opl_write (6 bytes), returning to `ret`: a run of
// its own from `at`. The FM sample player's writes.
template <class D>
void opl_write_call_ax(const DrvHere<D>& R, Ip at, uint8_t reg, uint8_t value, uint16_t ret) {
    opl_write_call_detail::load_and_call(R, 2, at, reg, value, ret);
}
