// Menu input and timing helpers (see ui_input.h). Included only by the
// module file that instantiates them.
#pragma once

#include <initializer_list>

#include "game/common/geometry/geo_fixmul.h"
#include "game/kit/routine.h"
#include "game/common/menus/ui_input.h"

namespace ui_input_detail {

constexpr uint16_t COUNT_LIMIT = 12000, ODD_COUNT = 1024;

// The calibration's frame: the first status read, then the count.
constexpr int FIRST_STATUS = -2, COUNT = -4;

// Calls ui_random_below(100) while the count in the frame, tested before
// its decrement, is nonzero; the count ends at FFFFh. Each pass loads the
// word for the test and decrements it in the frame (a read and a write).
template <class P>
void stir(Here<P>& R) {
    for (;;) {
        R.block(3);
        const uint16_t was = R.local(COUNT);
        R.set_local(COUNT, uint16_t(R.local(COUNT) - 1));
        if (was == 0) break;
        R.block(4);  // 100 pushed (MOV and PUSH), the call
        R.call_far(P::Rid::ui_random_below, uint16_t(100));
        R.block(2);  // ADD SP, the jump back
        R.poll();
    }
}

}  // namespace ui_input_detail

template <class P>
void calibrate_timing() {
    using namespace ui_input_detail;
    Here<P> R{P::Rid::calibrate_timing};
    R.enter(4);
    R.block(4);  // PUSH BP, MOV BP,SP, SUB SP,4 and the CALL
    R.call_far(P::Rid::sys_read_input_status);
    R.set_local(FIRST_STATUS, cpu_regs.AX);
    R.set_local(COUNT, 0);
    R.block(2);  // both words stored
    // The two words are the frame's: each compare reads its word there and
    // the INC steps the count in place.
    for (;;) {
        R.block(1);  // the CALL
        R.call_far(P::Rid::sys_read_input_status);
        R.block(2);  // CMP AX,first and the JNZ out
        if (cpu_regs.AX != R.local(FIRST_STATUS)) break;
        R.block(2);  // CMP count,12000 and the JGE out
        if (int16_t(R.local(COUNT)) >= int16_t(COUNT_LIMIT)) break;
        R.block(2);  // INC count and the jump back
        R.set_local(COUNT, uint16_t(R.local(COUNT) + 1));
        R.poll();
    }
    R.block(2);  // CMP count,1024 and its jump
    if (R.local(COUNT) == ODD_COUNT) {
        R.block(3);  // MOV AL,[046C], CBW, the store
        R.set_local(COUNT, uint16_t(int16_t(int8_t(R.ds_byte(P::ds::calibrate_odd_count)))));
    }
    stir(R);
    // The high byte cleared (MOV BYTE [BP-3],0): the count is FFFFh, so it
    // becomes 00FFh; its low byte is not written.
    R.block(1);
    R.set_local_byte(COUNT + 1, 0);
    stir(R);
    R.block(4);  // AX cleared, MOV SP,BP, POP BP, RETF
    cpu_regs.AX = 0;
    R.leave_ret_far();
}

template <class P>
void ui_random_below() {
    Here<P> R{P::Rid::ui_random_below};
    R.enter(0);
    // Its 24 bytes put the generator's return 08h bytes in and the
    // product's 13h.
    const Ip after_rand{uint16_t(R.entry + 0x08)}, scaled{uint16_t(R.entry + 0x13)};
    R.block(3);  // PUSH BP, MOV BP,SP and the CALL
    R.call_far(after_rand, P::Rid::rtl_rand);
    R.block(4, after_rand);  // SAR AX,1, PUSH n, PUSH AX, CALL
    fixmul(R, uint16_t(cpu_regs.AX >> 1), R.arg(0), scaled);  // (r, n)
    R.block(3, scaled);  // ADD SP, POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ui_is_menu_key() {
    Here<P> R{P::Rid::ui_is_menu_key};
    R.enter(0);
    R.block(2);  // PUSH BP, MOV BP,SP
    cpu_regs.AX = 0;
    for (uint16_t k : {uint16_t(0x000D), uint16_t(0x4800), uint16_t(0x4B00), uint16_t(0x5000), uint16_t(0x4D00)}) {
        R.block(2);  // CMP [BP+6],key and the JZ: each compare reads the word
        if (R.arg(0) == k) {
            cpu_regs.AX = 1;
            break;
        }
    }
    // Its 46 bytes: MOV AX,1 to the exit on a match, 29h bytes in; XOR
    // AX,AX and the JMP over it when none matches; POP BP and RETF either
    // way, 2Ch in.
    const Ip matched{uint16_t(R.entry + 0x29)}, out{uint16_t(R.entry + 0x2C)};
    if (cpu_regs.AX != 0) {
        R.block(3, matched);
    } else {
        R.block(2);
        R.block(2, out);
    }
    R.leave_ret_far();
}

template <class P>
void ui_read_joystick_axis() {
    Here<P> R{P::Rid::ui_read_joystick_axis};
    // Its 36 bytes hold the word kept at [BP-2]: PUSH BP, MOV BP,SP,
    // SUB SP,2 and the CALL; then the store, the low half's load and AND,
    // MOV CL,8, the high half's load, SAR, OR, the store to the data,
    // MOV SP,BP, POP BP and RETF.
    // The CALL returns 0Bh bytes in.
    const Ip polled{uint16_t(R.entry + 0x0B)};
    R.enter(2);
    R.block(4);
    R.call_far(polled, P::Rid::input_joystick_poll);
    R.set_local(-2, cpu_regs.AX);
    R.block(11, polled);
    // Both halves loaded from the kept word: MOV AX,[BP-2]; AND AX,00FFh;
    // MOV CL,8; MOV DX,[BP-2]; SAR DX,CL; OR AX,DX.
    const auto low = uint16_t(R.local(-2) & 0x00FF);
    set_lo(cpu_regs.CX, 8);
    cpu_regs.DX = uint16_t(int16_t(R.local(-2)) >> 8);
    cpu_regs.AX = uint16_t(kit_or16(low, cpu_regs.DX));
    R.set_ds_word(P::ds::ui_control_word, cpu_regs.AX);  // kept for the screens that read it later
    R.leave_ret_far();
}

template <class P>
void ui_fire_pressed() {
    constexpr int FIRE = -2;  // the word built up from the sources
    Here<P> R{P::Rid::ui_fire_pressed};
    // Its 50 bytes: PUSH BP, MOV BP,SP, SUB SP,2 and the CALL; the store,
    // the test of the present word and its JNZ; the mouse's CALL, the load,
    // AND and OR into the word; the hook's CALL; the OR, the load into AX,
    // MOV SP,BP, POP BP and RETF. The buttons return 0Bh bytes in, the
    // mouse 1Ah; the hook's CALL, where the JNZ lands, stands 23h in and
    // returns 28h in.
    const Ip buttons{uint16_t(R.entry + 0x0B)}, mouse{uint16_t(R.entry + 0x1A)};
    const Ip hook{uint16_t(R.entry + 0x23)}, hooked{uint16_t(R.entry + 0x28)};
    R.enter(2);
    R.block(4);
    R.call_far(buttons, P::Rid::input_joystick_buttons);
    R.set_local(FIRE, cpu_regs.AX);
    R.block(3, buttons);
    if (R.ds_word(P::ds::mouse_present) == 1) {
        R.block(1);
        R.call_far(mouse, P::Rid::mouse_read);
        R.block(3, mouse);
        // MOV AX,[buttons]; AND AX,1; OR [fire],AX.
        const uint16_t left = uint16_t(R.ds_word(P::ds::mouse_buttons) & 1);
        R.set_local(FIRE, uint16_t(R.local(FIRE) | left));
    }
    R.block(1, hook);
    R.call_far(hooked, P::Rid::input_call_poll_hook);
    R.block(5, hooked);
    R.set_local(FIRE, uint16_t(R.local(FIRE) | cpu_regs.AX));
    cpu_regs.AX = R.local(FIRE);
    R.leave_ret_far();
}

template <class P>
void ui_wait_fire_or_timeout() {
    Here<P> R{P::Rid::ui_wait_fire_or_timeout};
    R.enter(0);
    R.block(6);  // the frame, the result cleared, both words pushed (PUSH [BP+8], PUSH [BP+6]) and the CALL
    const uint16_t high = R.arg(1);  // pushed first
    const uint16_t low = R.arg(0);
    R.call_far(P::Rid::timer_set_deadline, low, high);
    uint16_t result = 0;
    IdleProbe probe;  // the passes that find neither
    for (;;) {
        R.block(2);  // ADD SP (the jump back on later passes) and the CALL
        R.call_far(P::Rid::timer_deadline_passed);
        R.block(2);
        if (cpu_regs.AX != 0) break;
        R.block(2);  // PUSH CS and the near CALL
        R.call_far(P::Rid::ui_fire_pressed);
        R.block(2);
        result = cpu_regs.AX;
        if (result != 0) break;
        R.poll_probe(probe);
    }
    R.end_probe(probe);
    R.block(3);  // the result to AX, POP BP, RETF on either way out
    cpu_regs.AX = result;
    R.leave_ret_far();
}
