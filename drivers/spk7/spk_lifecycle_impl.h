#pragma once

#include "drivers/kit/driver.h"
#include "drivers/spk7/spk_lifecycle.h"

namespace spk_lifecycle_detail {

constexpr uint8_t PIT_CH2_LOHI_MODE3 = 0xB6;

// PUSH BP; MOV BP,SP; POP BP; RETF: AX and every other register kept.
template <class D>
void empty_slot(typename D::Rid id) {
    DrvHere<D> R{id};
    R.block(4);
    R.ret_far();
}

template <class D>
void return_at_once(typename D::Rid id) {
    DrvHere<D> R{id};
    R.block(1);
    R.ret_far();
}

// Init from the return point of its call of the silence routine.
template <class D>
void init_tail(const DrvHere<D>& R) {
    R.block(9);
    R.set_far_at(R.cs, D::cs::old_timer_vector, Far{0, 0});
    for (uint16_t v = 0; v < 5; v++) R.set_cs_byte(uint16_t(D::cs::voice_volume + v), 0x7F);
    cpu_regs.AX = 0x0007;
    R.ret_far();
}

// A far-style call of the silence routine: CS and the return offset pushed.
template <class D>
void call_silence(const DrvHere<D>& R, uint16_t ret) {
    R.push(R.cs);
    R.push(ret);
    DrvHere<D>::run(D::Rid::drv_slot_silence);
    cpu_regs.CS = R.cs;
}

}  // namespace spk_lifecycle_detail

// MOV AX,FFFFh; RETF.
template <class D>
void spk_unsupported() {
    DrvHere<D> R{D::Rid::drv_slot_unsupported};
    R.block(2);
    cpu_regs.AX = 0xFFFF;
    R.ret_far();
}

template <class D> void spk_send_midi() { spk_lifecycle_detail::empty_slot<D>(D::Rid::drv_slot_send_midi); }
template <class D> void spk_note_off() { spk_lifecycle_detail::empty_slot<D>(D::Rid::drv_slot_note_off); }
template <class D> void spk_control_change() { spk_lifecycle_detail::empty_slot<D>(D::Rid::drv_slot_control_change); }
template <class D> void spk_pitch_bend() { spk_lifecycle_detail::empty_slot<D>(D::Rid::drv_slot_pitch_bend); }
template <class D> void spk_set_instrument() { spk_lifecycle_detail::empty_slot<D>(D::Rid::drv_slot_set_instrument); }
template <class D> void spk_return() { spk_lifecycle_detail::return_at_once<D>(D::Rid::drv_slot_return); }
template <class D>
void spk_reset_controllers() {
    spk_lifecycle_detail::return_at_once<D>(D::Rid::drv_slot_reset_controllers);
}

// Channel 2 in mode 3, everything silenced, the saved vector cleared, voices
// 0 to 4 at volume 7Fh; AX = 7 voices.
template <class D>
void spk_init() {
    DrvHere<D> R{D::Rid::drv_slot_init};
    R.block(3);
    R.out8(0x43, spk_lifecycle_detail::PIT_CH2_LOHI_MODE3);
    spk_lifecycle_detail::call_silence(R, 0x031C);
    spk_lifecycle_detail::init_tail(R);
}

template <class D>
void spk_init_at_31c() {
    DrvHere<D> R{D::Rid::drv_slot_init_at_31c};
    spk_lifecycle_detail::init_tail(R);
}

template <class D>
void spk_shutdown() {
    DrvHere<D> R{D::Rid::drv_slot_shutdown};
    R.block(2);
    spk_lifecycle_detail::call_silence(R, 0x0344);
    R.block(1, Ip{0x0344});
    R.ret_far();
}

// The sample stopped, the speaker's gate and data off, voices 0 to 4 off.
template <class D>
void spk_silence() {
    DrvHere<D> R{D::Rid::drv_slot_silence};
    R.block(1);
    R.call_near(Ip{0x0348}, D::Rid::playback_reset);
    R.block(10, Ip{0x0348});
    R.out8(0x61, uint8_t(R.in8(0x61) & 0xFC));
    cpu_regs.AX = uint16_t(cpu_regs.AX & 0xFF00);
    for (uint16_t v = 0; v < 5; v++) R.set_cs_byte(uint16_t(D::cs::voice_active + v), 0);
    R.ret_far();
}
