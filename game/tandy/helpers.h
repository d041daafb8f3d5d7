// The Tandy program's arithmetic helpers and memory accessors under its own
// names. They are the kit's helpers and the machine's accessors, whose rules
// hold for every program: in the Tandy program no access waits (the wait
// amount is the CGA program's alone), segment A000h-AFFFh goes to the planar
// model while a planar mode is on, and B8000h-BFFFFh is mapped through the
// page register from the program's start, so that a word at offset FFFFh
// takes its high byte from offset 0 of the same segment.
#pragma once

#include "game/kit/alu.h"
#include "game/kit/routine.h"
#include "machine/cpu.h"

inline constexpr auto rt_add8 = &kit_add8;
inline constexpr auto rt_add16 = &kit_add16;
inline constexpr auto rt_adc16 = &kit_adc16;
inline constexpr auto rt_adc0_16 = &kit_adc0_16;
inline constexpr auto rt_sub8 = &kit_sub8;
inline constexpr auto rt_sub16 = &kit_sub16;
inline constexpr auto rt_sbb16 = &kit_sbb16;
inline constexpr auto rt_sbb0_16 = &kit_sbb0_16;
inline constexpr auto rt_neg8 = &kit_neg8;
inline constexpr auto rt_neg16 = &kit_neg16;
inline constexpr auto rt_shl16 = &kit_shl16;
inline constexpr auto rt_shr16 = &kit_shr16;
inline constexpr auto rt_sar16 = &kit_sar16;
inline constexpr auto rt_shl1_8 = &kit_shl1_8;
inline constexpr auto rt_shl1_16 = &kit_shl1_16;
inline constexpr auto rt_shr1_8 = &kit_shr1_8;
inline constexpr auto rt_shr1_16 = &kit_shr1_16;
inline constexpr auto rt_sar1_16 = &kit_sar1_16;
inline constexpr auto rt_mul8 = &kit_mul8;
inline constexpr auto rt_mul16 = &kit_mul16;
inline constexpr auto rt_div16 = &kit_div16;
inline constexpr auto rt_idiv16 = &kit_idiv16;

// The pending-interrupt check after a software interrupt.
inline void rt_irq_check() {
    if (cpu_irq_hook) cpu_irq_hook();
}

inline constexpr auto rt_read_byte = &cpu_read_byte;
inline constexpr auto rt_read_word = &cpu_read_word;
inline constexpr auto rt_write_byte = &cpu_write_byte;
inline constexpr auto rt_write_word = &cpu_write_word;
