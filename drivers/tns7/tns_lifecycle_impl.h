#pragma once

#include "drivers/common/timer_driver_impl.h"
#include "drivers/kit/driver.h"
#include "drivers/tns7/tns_lifecycle.h"

namespace tns_lifecycle_detail {

// Init from the return point of its call of the silence routine. Its 40
// bytes up to the shutdown slot at 0642h hold, with MOV AH,85h; INT 1Ah;
// MOV AX,6; RETF, 32 bytes of volume stores through CS (DS is kept): MOV
// AL,0Fh, three stores from AL and three of the immediate byte fill them
// (the six immediate stores alone take 36). The INT returns to 063Eh, the
// four bytes of MOV AX,6 and RETF before the shutdown slot, and the run
// after it starts there, from either entry.
constexpr uint16_t AFTER_BIOS_WAIT = 0x063E;

template <class D>
void init_tail(const DrvHere<D>& R) {
    R.block(9, Ip{D::timer_driver::init_return});
    for (uint16_t v = 0; v < 6; v++) R.set_cs_byte(uint16_t(D::cs::voice_volume + v), 0x0F);
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0x00FF) | 0x8500);
    R.intr(0x1A, Ip{AFTER_BIOS_WAIT});
    R.block(2, Ip{AFTER_BIOS_WAIT});
    cpu_regs.AX = 0x0006;
    R.ret_far();
}

// The chip's attenuators of voices `first` to 4 at 15 (MOV AX,voice; CALL:
// the 6 bytes between the return points), each call returning to the point
// after it, where the next voice's run starts; then the far return. Voice
// 1's MOV and CALL end the run that turns the gate off, which charges them.
constexpr uint16_t ATTENUATION_RETURNS[4] = {0x0656, 0x065C, 0x0662, 0x0668};

template <class D>
void silence_from(const DrvHere<D>& R, uint16_t first) {
    for (uint16_t v = first; v <= 4; v++) {
        if (v > 1) R.block(2, Ip{ATTENUATION_RETURNS[v - 2]});
        cpu_regs.AX = v;
        R.call_near(Ip{ATTENUATION_RETURNS[v - 1]}, D::Rid::tandy_chip_attenuation);
    }
    R.block(1, Ip{0x0668});
    R.ret_far();
}

}  // namespace tns_lifecycle_detail

template <class D> void tns_empty_15() { drv_empty_slot<D>(D::Rid::drv_slot_empty_15); }
template <class D> void tns_voices_tick() { drv_empty_slot<D>(D::Rid::drv_slot_voices_tick); }

// MOV AH,85h; INT 1Ah; POP BP; RETF.
template <class D>
void tns_bios_wait_stub() {
    DrvHere<D> R{D::Rid::bios_wait_stub};
    R.block(2);
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0x00FF) | 0x8500);
    R.intr(0x1A, Ip{0x07B7});
    R.block(2, Ip{0x07B7});
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// Channel 2 in mode 3, everything silenced, all six volumes 0Fh; AX = 6 voices.
template <class D>
void tns_init() {
    timer_init_then<D>(tns_lifecycle_detail::init_tail<D>);
}

template <class D>
void tns_init_at_61a() {
    DrvHere<D> R{D::Rid::drv_slot_init_at_61a, D::Rid::drv_slot_init};
    tns_lifecycle_detail::init_tail(R);
}

// The sound stopped, channel 2's gate off, the chip's four voices silent.
template <class D>
void tns_silence() {
    DrvHere<D> R{D::Rid::drv_slot_silence};
    R.block(1);
    R.call_near(Ip{0x064A}, D::Rid::playback_reset);
    R.block(3 + 2, Ip{0x064A});  // IN, AND, OUT; voice 1's MOV and CALL
    R.out8(0x61, uint8_t(R.in8(0x61) & 0xFE));
    tns_lifecycle_detail::silence_from(R, 1);
}

template <class D>
void tns_silence_at_656() {
    DrvHere<D> R{D::Rid::drv_slot_silence_at_656};
    tns_lifecycle_detail::silence_from(R, 2);
}

template <class D>
void tns_silence_at_65c() {
    DrvHere<D> R{D::Rid::drv_slot_silence_at_65c};
    tns_lifecycle_detail::silence_from(R, 3);
}

template <class D>
void tns_silence_at_662() {
    DrvHere<D> R{D::Rid::drv_slot_silence_at_662};
    tns_lifecycle_detail::silence_from(R, 4);
}
