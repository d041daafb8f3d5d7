// The CGA program's arithmetic helpers, interrupt check and memory
// accessors under the program's own names. They are the kit's and the
// machine's, which every program shares: the flags come out of kit_*, and
// the accessors route B800h-BFFFh through the CGA wait (cpu_cga_wait is set
// only while this program runs), A000h to the planar model, the Tandy page
// mapping and the write watch in that order.
#pragma once

#include <cstdint>

#include "game/kit/alu.h"
#include "machine/cpu.h"

namespace cga {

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

inline uint32_t rt_shl16(uint32_t v, uint32_t n) { return kit_shl16(v, n); }
inline uint32_t rt_shr16(uint32_t v, uint32_t n) { return kit_shr16(v, n); }
inline uint32_t rt_sar16(uint32_t v, uint32_t n) { return kit_sar16(v, n); }
inline uint32_t rt_shl1_16(uint32_t v) { return kit_shl1_16(v); }
inline uint32_t rt_shl1_8(uint32_t v) { return kit_shl1_8(v); }
inline uint32_t rt_shr1_16(uint32_t v) { return kit_shr1_16(v); }
inline uint32_t rt_shr1_8(uint32_t v) { return kit_shr1_8(v); }
inline uint32_t rt_sar1_16(uint32_t v) { return kit_sar1_16(v); }

inline void rt_mul8(uint32_t op) { kit_mul8(op); }
inline void rt_mul16(uint32_t op) { kit_mul16(op); }
// ip: the runtime offset of the DIV or IDIV itself, named by a divide error.
inline void rt_div16(uint32_t divisor, uint16_t ip) { kit_div16(divisor, ip); }
inline void rt_idiv16(uint32_t divisor, uint16_t ip) { kit_idiv16(divisor, ip); }

// After the service of an INT while IF is 1: pending interrupts come in.
inline void rt_irq_check() {
    if (auto h = cpu_irq_hook) h();
}

inline uint16_t rt_read_word(uint16_t seg, uint16_t off) { return cpu_read_word(seg, off); }
inline void rt_write_byte(uint16_t seg, uint16_t off, uint8_t v) { cpu_write_byte(seg, off, v); }
inline uint8_t rt_read_byte(uint16_t seg, uint16_t off) { return cpu_read_byte(seg, off); }
inline void rt_write_word(uint16_t seg, uint16_t off, uint16_t v) { cpu_write_word(seg, off, v); }

}  // namespace cga
