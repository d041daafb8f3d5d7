// Control words (see input_controls.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/system/input_controls.h"
#include "game/kit/routine.h"

namespace input_controls_detail {

struct KeyBits {
    uint8_t scan, bits;
};

// Left-hand keys: left Shift, Tab, Q W E D C X Z A.
constexpr KeyBits LEFT_CLUSTER[10] = {{0x2A, 0x10}, {0x0F, 0x20}, {0x10, 0x09}, {0x11, 0x01}, {0x12, 0x05},
                                      {0x20, 0x04}, {0x2E, 0x06}, {0x2D, 0x02}, {0x2C, 0x0A}, {0x1E, 0x08}};
// Keypad: Enter, right Shift, 7 8 9 6 3 2 1 4 (the grey keys share their bytes).
constexpr KeyBits KEYPAD[10] = {{0x1C, 0x20}, {0x36, 0x10}, {0x47, 0x09}, {0x48, 0x01}, {0x49, 0x05},
                                {0x4D, 0x04}, {0x51, 0x06}, {0x50, 0x02}, {0x4F, 0x0A}, {0x4B, 0x08}};
// The bit of each entry of a player's key list, in list order.
constexpr uint8_t LIST_BITS[10] = {0x10, 0x20, 0x09, 0x01, 0x05, 0x04, 0x06, 0x02, 0x0A, 0x08};

template <class P>
bool key_held(uint8_t scan) {
    return Routine::ds_byte(uint16_t(P::ds::key_table + scan)) != 0;
}

// Ten tests in a row, no loop in the game's code: CMP byte [KeyTable+scan],0
// and JZ for each key, OR AL,bits where it is held.
template <class P>
uint8_t fixed_keys(const auto& R, const KeyBits (&keys)[10]) {
    uint8_t bits = 0;
    for (const KeyBits& k : keys) {
        R.block(2);
        if (key_held<P>(k.scan)) {
            R.block(1);
            bits = uint8_t(bits | k.bits);
        }
    }
    return bits;
}

// The bits of the held keys of one player's list, entries first to last:
// ten tests in a row, no loop in the game's code (the routine's 284 bytes
// hold twenty of them). Each is MOV BL,[entry]; CMP byte [BX+KeyTable],0;
// JZ; then the OR where the key is held.
template <class P>
uint8_t list_keys(const auto& R, uint16_t list, int entries) {
    uint8_t bits = 0;
    for (int i = 0; i < entries; i++) {
        R.block(3);
        set_lo(cpu_regs.BX, R.ds_byte(uint16_t(list + i)));
        if (key_held<P>(lo(cpu_regs.BX))) {
            R.block(1);
            bits = uint8_t(bits | LIST_BITS[i]);
        }
    }
    return bits;
}

// One fire key of the button word: its scan code into BL, its KeyTable byte
// tested, its bit ORed into CL or CH while held; four such tests in a row,
// no loop in the game's code.
template <class P>
KIT_INLINE void fire_key(const auto& R, uint16_t binding, uint16_t bit) {
    R.block(3);  // MOV BL,[binding]; CMP [BX+KeyTable],0; JZ
    set_lo(cpu_regs.BX, R.ds_byte(binding));
    if (key_held<P>(lo(cpu_regs.BX))) {
        R.block(1);  // OR
        cpu_regs.CX = uint16_t(cpu_regs.CX | bit);
    }
}

}  // namespace input_controls_detail

template <class P>
void input_keys_left_cluster() {
    Here<P> R{P::Rid::input_keys_left_cluster};
    R.block(1);  // XOR AX,AX
    cpu_regs.AX = input_controls_detail::fixed_keys<P>(R, input_controls_detail::LEFT_CLUSTER);
    R.block(1);  // RETF
    R.ret_far();
}

template <class P>
void input_keys_keypad() {
    Here<P> R{P::Rid::input_keys_keypad};
    R.block(1);  // XOR AX,AX
    cpu_regs.AX = input_controls_detail::fixed_keys<P>(R, input_controls_detail::KEYPAD);
    R.block(1);  // RETF
    R.ret_far();
}

template <class P>
void input_read_controls() {
    using namespace input_controls_detail;
    Here<P> R{P::Rid::input_read_controls};
    R.block(2);
    cpu_regs.BX = 0;
    set_lo(cpu_regs.AX, list_keys<P>(R, P::ds::control_keys_first, 10));
    set_hi(cpu_regs.AX, list_keys<P>(R, P::ds::control_keys_second, 10));
    R.block(2);
    R.push(cpu_regs.AX);
    R.call_far(P::Rid::input_joystick_read);
    R.block(3);  // POP BX; OR AX,BX; RETF
    cpu_regs.BX = R.pop();
    cpu_regs.AX = uint16_t(cpu_regs.AX | cpu_regs.BX);
    R.ret_far();
}

template <class P>
void input_joystick_buttons() {  // the buttons only, no axis timing
    using namespace input_controls_detail;
    Here<P> R{P::Rid::input_joystick_buttons};
    R.block(2);
    cpu_regs.BX = 0;
    cpu_regs.CX = 0;
    fire_key<P>(R, P::ds::control_keys_first, 0x0010);
    fire_key<P>(R, uint16_t(P::ds::control_keys_first + 1), 0x0020);
    fire_key<P>(R, P::ds::control_keys_second, 0x1000);
    fire_key<P>(R, uint16_t(P::ds::control_keys_second + 1), 0x2000);
    R.block(4);  // AX = 0, DX = 201h; the second stick's bit tested
    cpu_regs.AX = 0;
    cpu_regs.DX = 0x201;
    // Each stick's bit is tested in memory (TEST byte [enabled]).
    if (R.ds_byte(P::ds::joy_enabled) & 0x02) {
        // The second stick's buttons (port bits 6, 7; 0 while pressed) as
        // 10h, 20h of AH, AL 0: the IN, then NOT, two shifts, AND, into AH
        // and AL cleared. Each port read ends its stretch.
        R.block(1);
        const uint8_t port = R.in8(cpu_regs.DX);
        R.block(6);
        cpu_regs.AX = uint16_t(((uint8_t(~port) >> 2) & 0x30) << 8);
    }
    R.block(2);  // the first stick's bit tested
    if (R.ds_byte(P::ds::joy_enabled) & 0x01) {
        R.block(1);  // IN
        const uint8_t port = R.in8(cpu_regs.DX);
        R.block(2);  // AND, XOR
        set_lo(cpu_regs.AX, uint8_t((port & 0x30) ^ 0x30));
    }
    R.block(2);  // OR AX,CX; RETF
    cpu_regs.AX = uint16_t(cpu_regs.AX | cpu_regs.CX);
    R.ret_far();
}

template <class P>
void input_nibble_lookup() {
    Here<P> R{P::Rid::input_nibble_lookup};
    // PUSH BP, MOV BP,SP; BX = the argument, its low four bits kept, AL =
    // the table's byte, AH = 0; POP BP, RETF.
    R.enter(0);
    R.block(8);
    cpu_regs.BX = uint16_t(R.arg(0) & 0x0F);
    cpu_regs.AX = R.ds_byte(uint16_t(P::ds::nibble_table + cpu_regs.BX));
    R.leave_ret_far();
}
