// The stray entry of the EGA program's renderer segment (see sys_stray_ega.h).
#pragma once

#include <cstdint>
#include <utility>

#include "game/ega/sys_stray_ega.h"
#include "game/kit/routine.h"

namespace sys_stray_ega_detail {

constexpr uint16_t DMA_PORT = 0x0A;
constexpr uint16_t ADDEND = 0x1B3B, FIELD = 0x36;
constexpr Far NOWHERE{0x5C3B, 0xD664};  // the far jump's target: nothing answers it

}  // namespace sys_stray_ega_detail

template <class P>
void sys_stray_entry_a719_ega() {
    using namespace sys_stray_ega_detail;
    Here<P> R{P::Rid::sys_stray_entry_a719_ega};
    R.block(2);  // CLI; JC
    cpu_regs.IF = 0;
    if (!cpu_regs.CF) {
        // The run ends at the IN; PUSH DI and RCL CL,1 after it.
        R.block(1);
        set_lo(cpu_regs.AX, R.in8(DMA_PORT));
        R.block(2);
        R.push(cpu_regs.DI);
        const uint8_t cl = lo(cpu_regs.CX);
        set_lo(cpu_regs.CX, uint8_t(cl << 1 | cpu_regs.CF));
        cpu_regs.CF = uint8_t(cl >> 7);
    }
    // ADC; SCASB; AND; XCHG; SUB; XOR; JMP FAR, from A721, where the JC
    // lands past IN AL,0Ah (2 bytes), PUSH DI (1) and RCL CL,1 (2).
    R.block(7, Ip{uint16_t(R.entry + 8)});
    const uint32_t sum = uint32_t(cpu_regs.AX) + ADDEND + cpu_regs.CF;
    cpu_regs.AX = uint16_t(sum);
    cpu_regs.CF = uint8_t(sum >> 16);
    cpu_regs.ZF = lo(cpu_regs.AX) == R.byte_at(cpu_regs.ES, cpu_regs.DI);
    cpu_regs.DI = uint16_t(cpu_regs.DI + (cpu_regs.DF ? -1 : 1));
    const uint16_t at = uint16_t(cpu_regs.BX + cpu_regs.SI);
    R.set_byte_at(cpu_regs.DS, at, uint8_t(R.byte_at(cpu_regs.DS, at) & hi(cpu_regs.AX)));
    std::swap(cpu_regs.AX, cpu_regs.BX);
    cpu_regs.AX = uint16_t(cpu_regs.AX - R.word_at(cpu_regs.DS, cpu_regs.DI));
    const uint16_t field = uint16_t(cpu_regs.BX + FIELD);
    R.set_word_at(cpu_regs.DS, field, uint16_t(R.word_at(cpu_regs.DS, field) ^ cpu_regs.SI));
    cpu_far_call(NOWHERE.seg, NOWHERE.off);
}
