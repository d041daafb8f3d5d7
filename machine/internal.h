// Machine internals shared between the machine's own source files.
#pragma once

#include <cstdint>

#include "machine/cpu.h"

extern uint16_t cpu_driver_segments[DRIVER_COUNT];
// Whether the driver's note (its file_note) was said this run.
extern bool cpu_driver_noted[DRIVER_COUNT];

// Stack words the host writes and reads on the CPU's behalf, through the
// memory rules.
inline void cpu_push_word(uint16_t value) {
    cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
    cpu_write_word(cpu_regs.SS, cpu_regs.SP, value);
}
inline void cpu_stack_write(uint16_t sp, uint16_t value) { cpu_write_word(cpu_regs.SS, sp, value); }

// Whether n words below SS:top lie in ordinary memory without a wrap, with
// no watch set: each word write there is a plain store, so the words can be
// stored at once (cpu_stack_store_below, m[0] lowest, at top - 2n).
inline bool cpu_stack_run_fits(uint16_t top, int n) {
    return cpu_regs.SS < cpu_write_fast_limit && top >= 2 * n;
}
inline void cpu_stack_store_below(uint16_t top, const uint16_t* m, int n) {
    const size_t base = cpu_mem_detail::flat_index(cpu_regs.SS, uint16_t(top - 2 * n));
    for (int i = 0; i < n; i++) cpu_mem_detail::store_word(base + 2 * size_t(i), m[i]);
}

// The IRET a host service stands for: FLAGS taken back from SS:sp.
inline void cpu_take_back_flags_at(uint16_t sp) { cpu_flags_set(cpu_read_word(cpu_regs.SS, sp)); }

// Forgets the first values the idle probe kept (memory.cpp), when it is
// turned on or off.
void cpu_idle_journal_clear();

// Run-state reset of the program-run globals (run.cpp).
void cpu_reset_run_state();
