// Joystick selection and Num Lock. Included only by the file of each program
// that instantiates them.
#pragma once

#include "game/common/modules/mod_input.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace mod_input_detail {

constexpr uint16_t BIOS_DATA = 0x0040, KEYBOARD_FLAGS = 0x0017;
constexpr uint8_t NUM_LOCK = 0x20;

// AND of the flag byte with the mask; the AND's flags are left.
template <class P>
void keep(Here<P>& R, uint8_t mask) {
    R.block(2);
    R.set_ds_byte(P::ds::joy_enabled, kit_and8(R.ds_byte(P::ds::joy_enabled), mask));
    R.ret_far();
}

}  // namespace mod_input_detail

template <class P>
void mod_joystick_keep_second() {
    Here<P> R{P::Rid::mod_joystick_keep_second};
    mod_input_detail::keep(R, 0x02);
}

template <class P>
void mod_joystick_keep_first() {
    Here<P> R{P::Rid::mod_joystick_keep_first};
    mod_input_detail::keep(R, 0x01);
}

// Clears Num Lock in the BIOS keyboard flags, then polls the BIOS keyboard
// once; AX is that poll's result.
template <class P>
void mod_numlock_off() {
    using namespace mod_input_detail;
    Here<P> R{P::Rid::mod_numlock_off};
    R.block(4);
    cpu_regs.AX = BIOS_DATA;  // through AX into ES
    cpu_regs.ES = cpu_regs.AX;
    R.set_byte_at(BIOS_DATA, KEYBOARD_FLAGS, uint8_t(R.byte_at(BIOS_DATA, KEYBOARD_FLAGS) & uint8_t(~NUM_LOCK)));
    R.call_far(P::Rid::input_bios_key_waiting);
    R.block(1);
    R.ret_far();
}
