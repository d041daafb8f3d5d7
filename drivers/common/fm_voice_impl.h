#pragma once

#include "drivers/common/fm_voice.h"
#include "drivers/kit/driver.h"

// AX = FM channel c: both operators silenced (key scale level 0, maximum
// attenuation), a fast release (sustain level 0, release rate 10), key off.
// AX and SI are kept.
template <class D>
void fm_key_off() {
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::fm_key_off};
    R.block(5);
    R.push_regs(Reg::AX, Reg::SI);
    uint8_t c = uint8_t(cpu_regs.AX);
    cpu_regs.SI = uint16_t(cpu_regs.AX * 2);
    uint8_t mod = R.cs_byte(uint16_t(D::cs::op_offset_table + cpu_regs.SI));
    uint8_t car = R.cs_byte(uint16_t(D::cs::op_offset_table + 1 + cpu_regs.SI));
    const uint16_t writes[5] = {
        uint16_t((0x40 + mod) << 8 | 0x3F), uint16_t((0x40 + car) << 8 | 0x3F),
        uint16_t((0x80 + mod) << 8 | 0x0A), uint16_t((0x80 + car) << 8 | 0x0A),
        uint16_t((0xB0 + c) << 8 | 0x01),
    };
    for (uint16_t w : writes) {
        R.block(3);
        cpu_regs.AX = uint16_t(w & 0xFFFFu);
        R.call_near(Ip{R.entry}, Rid::opl_write);
    }
    R.block(3);
    R.pop_regs(Reg::SI, Reg::AX);
    R.ret_near();
}

// Ends a sample that plays: the player's next tick finds the data over and
// sets the idle word; waits for it with interrupts on. AX = the idle word.
template <class D>
void opl_sample_stop() {
    DrvHere<D> R{D::Rid::opl_sample_stop};
    R.block(5);
    R.cli();
    R.set_cs_byte(D::cs::nibble_phase, 0);
    R.set_cs_word(D::cs::play_pos, 0xFFFF);
    R.set_cs_byte(D::cs::plays_left, 1);
    R.sti();
    for (;;) {
        R.block(3);
        cpu_regs.AX = R.cs_word(D::cs::play_idle);
        kit_or16(cpu_regs.AX, cpu_regs.AX);
        if (cpu_regs.AX != 0) break;
        R.poll();
    }
    R.block(1);
    R.ret_near();
}
