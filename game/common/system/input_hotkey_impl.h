// The hotkey table (see input_hotkey.h). Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/system/input_hotkey.h"
#include "game/kit/routine.h"

namespace input_hotkey_detail {

constexpr uint16_t SLOT_COUNT = 64;
constexpr uint8_t SCAN_LAST = 0x84;  // the scan-code map's last entry

// Stores handler number n for the key word at [BP+6]: a character word
// 0001h-007Fh (a character code alone) or an extended code up to 84h; any
// other word binds nothing. MOV BX,[BP+6]; OR BL,BL; JZ; a character's CMP
// BX,7Fh, JA (unsigned), the store through BX and the JMP past the other
// way; an extended code's CMP BH,84h, JA and MOV BL,BH, XOR BH,BH and the
// store.
template <class P>
void bind_key(const auto& R, uint8_t n) {
    uint16_t key = R.arg(0);
    R.block(3);
    if (lo(key) != 0) {
        R.block(2);
        if (key <= 0x7F) {
            R.block(1 + 1);
            R.set_ds_byte(uint16_t(P::ds::hotkey_chars + key), n);
        }
    } else {
        R.block(2);
        uint8_t s = hi(key);
        if (s <= SCAN_LAST) {
            R.block(3);
            R.set_ds_byte(uint16_t(P::ds::hotkey_scans + s), n);
        }
    }
    R.block(2);  // the shared way out: POP BP, RETF
}

// Whether the program saves DI before SI around the handler's call.
template <class P>
constexpr bool saves_di_first() {
    return requires { requires P::hotkey_saves_di_first; };
}

}  // namespace input_hotkey_detail

// PUSH BP; MOV BP,SP; CLI; CMP byte [busy],0; JZ; busy: STI, POP BP, RETF.
// MOV byte [busy],1; STI; MOV AX,[BP+6]; TEST AL,AL; JZ; a character's AND
// AX,7Fh, MOV [BP+6],AX, MOV BX,AX, MOV BL,[BX+chars] and JMP; an extended
// code's MOV BL,AH, CMP BL,84h, JB, (MOV BL,84h), XOR BH,BH and MOV
// BL,[BX+scans]; OR BL,BL; JZ to the end; PUSH SI and DI (in the program's
// order), SHL BX,1 twice and CALL FAR [BX+slots-4]; the pops and XOR AX,AX;
// the end's MOV byte [busy],0, POP BP and RETF. AX keeps the key word where
// nothing is bound.
template <class P>
void input_run_hotkey() {
    using namespace input_hotkey_detail;
    Here<P> R{P::Rid::input_run_hotkey};
    R.enter(0);
    R.block(5);
    R.cli();
    if (R.ds_byte(P::ds::hotkey_busy) != 0) {
        // A handler is running: the key goes back untouched, AX as it came.
        R.block(1);
        R.sti();
        R.block(2);
        return R.leave_ret_far();
    }
    R.block(2);
    R.set_ds_byte(P::ds::hotkey_busy, 1);
    R.sti();
    R.block(3);
    uint16_t key = R.arg(0);
    uint8_t n;
    if (lo(key) != 0) {
        R.block(5);
        key = uint16_t(key & 0x7F);
        R.set_arg(0, key);  // the character code over the argument word
        n = R.ds_byte(uint16_t(P::ds::hotkey_chars + key));
    } else {
        R.block(5);
        uint8_t s = hi(key);
        if (s >= SCAN_LAST) {
            R.block(1);
            s = SCAN_LAST;
        }
        n = R.ds_byte(uint16_t(P::ds::hotkey_scans + s));
    }
    R.block(2);
    if (n == 0) {
        cpu_regs.AX = key;
    } else {
        R.block(5);
        if constexpr (saves_di_first<P>())
            R.push_regs(Reg::DI, Reg::SI);
        else
            R.push_regs(Reg::SI, Reg::DI);
        R.call_ptr(R.ds_far(far_slot(P::ds::hotkey_slots, uint16_t(n - 1))));
        R.block(3);
        if constexpr (saves_di_first<P>())
            R.pop_regs(Reg::SI, Reg::DI);
        else
            R.pop_regs(Reg::DI, Reg::SI);
        R.zero_ax();
    }
    R.block(3);
    R.set_ds_byte(P::ds::hotkey_busy, 0);
    R.leave_ret_far();
}

// PUSH BP; MOV BP,SP; the handler's two words into AX and DX; the slot
// pointer and the count set (CX = 64, stepped down by the LOOP). Each slot:
// its compares, with a JZ to the found slot and one to the free one, ADD
// BX,4 and LOOP. A free slot's two stores run on into the found slot's
// block, which both ways reach: AX = 65 - CX, the slot's number (MOV
// AX,41h; SUB AX,CX); then the binding code. Past the 64th slot AX still
// holds the routine's offset.
template <class P>
void input_add_hotkey() {
    using namespace input_hotkey_detail;
    Here<P> R{P::Rid::input_add_hotkey};
    R.enter(0);
    R.block(6);
    const Far handler = R.arg_far(1);
    uint16_t n = 0;
    for (uint16_t slot = 1; slot <= SLOT_COUNT; slot++) {
        R.block(6);
        const uint16_t at = far_slot(P::ds::hotkey_slots, uint16_t(slot - 1));
        Far held = R.ds_far(at);
        if (held == handler) {
            n = slot;
            break;
        }
        if (held.seg == 0) {
            R.block(2);
            R.set_ds_far(at, handler);
            n = slot;
            break;
        }
        if (slot < SLOT_COUNT) R.poll();  // the LOOP back; past the last slot it runs on
    }
    if (n == 0) {
        // Every slot holds another routine: nothing is bound.
        R.block(2);
        cpu_regs.AX = handler.off;
    } else {
        R.block(2);
        cpu_regs.AX = n;
        bind_key<P>(R, uint8_t(n));
    }
    R.leave_ret_far();
}

template <class P>
void input_remove_hotkey() {  // the binding code entered with handler number 0
    Here<P> R{P::Rid::input_remove_hotkey};
    // PUSH BP; MOV BP,SP; the handler number 0.
    R.enter(0);
    R.block(3);
    cpu_regs.AX = 0;
    input_hotkey_detail::bind_key<P>(R, 0);
    R.leave_ret_far();
}
