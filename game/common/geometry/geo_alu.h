// The signed word multiply the geometry routines are built on, flag-exact:
// IMUL r/m16, DX:AX = AX * x, CF and OF set when DX is more than the sign
// of AX.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

inline void geo_imul16(uint16_t x) {
    int32_t p = int32_t(int16_t(cpu_regs.AX)) * int16_t(x);
    cpu_regs.AX = uint16_t(p);
    cpu_regs.DX = uint16_t(uint32_t(p) >> 16);
    cpu_regs.CF = cpu_regs.OF = p != int32_t(int16_t(cpu_regs.AX));
}

// Bits 14..29 of the signed product of two words: the truncated Q14 product.
inline uint16_t geo_q14_truncated(uint16_t a, uint16_t b) {
    cpu_regs.AX = a;
    geo_imul16(b);
    return uint16_t((uint32_t(cpu_regs.DX) << 16 | cpu_regs.AX) >> 14);
}
