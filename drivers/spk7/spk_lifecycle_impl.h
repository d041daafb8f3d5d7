#pragma once

#include "drivers/common/timer_driver_impl.h"
#include "drivers/kit/driver.h"
#include "drivers/spk7/spk_lifecycle.h"

namespace spk_lifecycle_detail {

// Init from the return point of its call of the silence routine. Its 36
// bytes up to the shutdown slot at 0340h hold eleven instructions: XOR AX,AX;
// the vector's two words stored from AX; MOV AL,7Fh; the five volume bytes
// stored from AL; MOV AX,7; RETF.
template <class D>
void init_tail(const DrvHere<D>& R) {
    R.block(11, Ip{D::timer_driver::init_return});
    cpu_regs.AX = uint16_t(kit_xor16(cpu_regs.AX, cpu_regs.AX));  // its flags are init's at the return
    R.set_far_at(R.cs, D::cs::old_timer_vector, Far{0, 0});
    for (uint16_t v = 0; v < 5; v++) R.set_cs_byte(uint16_t(D::cs::voice_volume + v), 0x7F);
    cpu_regs.AX = 0x0007;
    R.ret_far();
}

}  // namespace spk_lifecycle_detail

template <class D> void spk_control_change() { drv_empty_slot<D>(D::Rid::drv_slot_control_change); }
template <class D> void spk_set_instrument() { drv_empty_slot<D>(D::Rid::drv_slot_set_instrument); }
template <class D> void spk_return() { drv_return_at_once<D>(D::Rid::drv_slot_return); }

// Channel 2 in mode 3, everything silenced, the saved vector cleared, voices
// 0 to 4 at volume 7Fh; AX = 7 voices.
template <class D>
void spk_init() {
    timer_init_then<D>(spk_lifecycle_detail::init_tail<D>);
}

template <class D>
void spk_init_at_31c() {
    DrvHere<D> R{D::Rid::drv_slot_init_at_31c, D::Rid::drv_slot_init};
    spk_lifecycle_detail::init_tail(R);
}

// The sample stopped, the speaker's gate and data off, voices 0 to 4 off;
// AL = 0 and the flags of AND AL,FCh left.
template <class D>
void spk_silence() {
    DrvHere<D> R{D::Rid::drv_slot_silence};
    R.block(1);
    R.call_near(Ip{0x0348}, D::Rid::playback_reset);
    R.block(10, Ip{0x0348});
    R.out8(0x61, uint8_t(kit_and8(R.in8(0x61), 0xFC)));
    cpu_regs.AX = uint16_t(cpu_regs.AX & 0xFF00);
    for (uint16_t v = 0; v < 5; v++) R.set_cs_byte(uint16_t(D::cs::voice_active + v), 0);
    R.ret_far();
}
