// What DSP7's card access, playback and slot routines share: the DSP's
// ports, the interrupt controller's, the sample voice and the bounded status
// wait.
#pragma once

#include "drivers/kit/driver.h"

namespace dsp_io {

// A port of the card: the distance added to the base port's low byte only.
template <class D>
uint16_t port(const DrvHere<D>& R, uint8_t distance) {
    uint16_t base = R.cs_word(D::cs::sb_base_port);
    return uint16_t((base & 0xFF00u) | uint8_t(base + distance));
}

constexpr uint8_t RESET = 0x06, READ_DATA = 0x0A, WRITE = 0x0C, READ_STATUS = 0x0E;

// The interrupt controller's ports and its end-of-interrupt command.
constexpr uint16_t PIC_MASK = 0x21, PIC_COMMAND = 0x20;
constexpr uint8_t EOI = 0x20;

// The voice that the OPL sample routines play.
constexpr uint16_t OPL_SAMPLE_VOICE = 10;

// DEC CX (at `at`); JZ out; IN AL,DX; TEST AL,80h; Jcc back: status reads at
// DX until bit 7 is `until_set`, or until CX runs down from its value (100:
// at most 99 reads).
template <class D>
void status_wait(const DrvHere<D>& R, bool until_set, uint16_t at) {
    for (;;) {
        R.block(2, Ip{at});
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) return;
        R.block(3);
        uint8_t s = R.in8(cpu_regs.DX);
        set_lo(cpu_regs.AX, s);
        kit_and8(s, 0x80);
        if (((s & 0x80) != 0) == until_set) return;
        R.poll(Ip{at});
    }
}

inline void ah_to_al() { set_lo(cpu_regs.AX, uint8_t(cpu_regs.AX >> 8)); }

}  // namespace dsp_io
