// Machine internals shared between the machine's own source files.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

extern uint16_t cpu_driver_segments[DRIVER_COUNT];

// Stack words the host writes and reads on the CPU's behalf, through the
// memory rules.
inline void cpu_push_word(uint16_t value) {
    cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
    cpu_write_word(cpu_regs.SS, cpu_regs.SP, value);
}
inline void cpu_stack_write(uint16_t sp, uint16_t value) { cpu_write_word(cpu_regs.SS, sp, value); }

// The IRET a host service stands for: FLAGS taken back from SS:sp.
inline void cpu_take_back_flags_at(uint16_t sp) { cpu_flags_set(cpu_read_word(cpu_regs.SS, sp)); }

// Run-state reset of the program-run globals (run.cpp).
void cpu_reset_run_state();
