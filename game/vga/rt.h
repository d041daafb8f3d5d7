// The MCGA/VGA program's generated helpers under its own names: the
// flag-exact arithmetic, the four memory accessors, the dispatcher and the
// start routines. One shared implementation serves every program.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/kit/alu.h"
#include "machine/cpu.h"

inline uint32_t rt_add8(uint32_t a, uint32_t b) { return kit_add8(a, b); }
inline uint32_t rt_add16(uint32_t a, uint32_t b) { return kit_add16(a, b); }
inline uint32_t rt_adc16(uint32_t a, uint32_t b) { return kit_adc16(a, b); }
inline uint32_t rt_adc0_16(uint32_t a) { return kit_adc0_16(a); }
inline uint32_t rt_sub8(uint32_t a, uint32_t b) { return kit_sub8(a, b); }
inline uint32_t rt_sub16(uint32_t a, uint32_t b) { return kit_sub16(a, b); }
inline uint32_t rt_sbb16(uint32_t a, uint32_t b) { return kit_sbb16(a, b); }
inline uint32_t rt_sbb0_16(uint32_t a) { return kit_sbb0_16(a); }
inline uint32_t rt_neg8(uint32_t a) { return kit_neg8(a); }
inline uint32_t rt_neg16(uint32_t a) { return kit_neg16(a); }
inline uint32_t rt_and8(uint32_t a, uint32_t b) { return kit_and8(a, b); }
inline uint32_t rt_and16(uint32_t a, uint32_t b) { return kit_and16(a, b); }
inline uint32_t rt_or8(uint32_t a, uint32_t b) { return kit_or8(a, b); }
inline uint32_t rt_or16(uint32_t a, uint32_t b) { return kit_or16(a, b); }
inline uint32_t rt_xor8(uint32_t a, uint32_t b) { return kit_xor8(a, b); }
inline uint32_t rt_xor16(uint32_t a, uint32_t b) { return kit_xor16(a, b); }
inline uint32_t rt_shl1_8(uint32_t a) { return kit_shl1_8(a); }
inline uint32_t rt_shl1_16(uint32_t a) { return kit_shl1_16(a); }
inline uint32_t rt_shr1_8(uint32_t a) { return kit_shr1_8(a); }
inline uint32_t rt_shr1_16(uint32_t a) { return kit_shr1_16(a); }
inline uint32_t rt_sar1_16(uint32_t a) { return kit_sar1_16(a); }
inline uint32_t rt_shl16(uint32_t a, uint32_t c) { return kit_shl16(a, c); }
inline uint32_t rt_shr16(uint32_t a, uint32_t c) { return kit_shr16(a, c); }
inline uint32_t rt_sar16(uint32_t a, uint32_t c) { return kit_sar16(a, c); }
inline void rt_mul8(uint32_t x) { kit_mul8(x); }
inline void rt_mul16(uint32_t x) { kit_mul16(x); }
inline void rt_div8(uint32_t d, uint16_t ip) { kit_div8(d, ip); }
inline void rt_idiv8(uint32_t d, uint16_t ip) { kit_idiv8(d, ip); }
inline void rt_div16(uint32_t d, uint16_t ip) { kit_div16(d, ip); }
inline void rt_idiv16(uint32_t d, uint16_t ip) { kit_idiv16(d, ip); }

inline uint16_t rt_read_word(uint16_t seg, uint16_t off) { return cpu_read_word(seg, off); }
inline void rt_write_byte(uint16_t seg, uint16_t off, uint8_t v) { cpu_write_byte(seg, off, v); }
inline uint8_t rt_read_byte(uint16_t seg, uint16_t off) { return cpu_read_byte(seg, off); }
inline void rt_write_word(uint16_t seg, uint16_t off, uint16_t v) { cpu_write_word(seg, off, v); }

// Calls the interrupt hook when it is set (after INT with IF 1).
inline void rt_irq_check() {
    if (auto h = cpu_irq_hook) h();
}

// The far-call dispatcher: runs the routine whose entry is at cs:ip and
// answers true, or answers false and changes nothing.
bool rt_dispatch(uint16_t cs, uint16_t ip);
// The program's start routine: the run-time start-up, then game_main.
void rt_entry();
// A start that calls game_main directly, without the run-time start-up.
void rt_entry_main_stub();
// The i-th dispatcher key in sorted order (i below Vga::routine_count).
uint32_t rt_dispatch_key(size_t i);
