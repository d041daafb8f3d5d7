// Flags of the logical instructions (AND, OR, XOR, TEST): CF and OF cleared,
// SF, ZF and PF from the result; AF, which the 8086 leaves undefined, is 0.
#pragma once

#include <cstdint>

#include "game/kit/alu.h"

inline uint32_t input_logic8(uint32_t r) {
    cpu_regs.CF = cpu_regs.OF = cpu_regs.AF = 0;
    kit_szp8(r);
    return r & 0xFFu;
}

inline uint32_t input_logic16(uint32_t r) {
    cpu_regs.CF = cpu_regs.OF = cpu_regs.AF = 0;
    kit_szp16(r);
    return r & 0xFFFFu;
}
