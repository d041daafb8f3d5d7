// The player's files saved whole: a buffer written under a temporary name
// first and renamed over the old file by DOS only once complete (the career
// files, the scene file, the options file).
#pragma once

#include <initializer_list>

#include "game/kit/routine.h"

constexpr uint16_t SAVE_TEMP_NAME = 14;  // room for an 8.3 name and its zero

// Saves a whole buffer so that the old file stays until the new one is
// complete: written first under the name with the extension $$$, then
// renamed over the old file by DOS. A failure leaves no temporary file and
// answers like sys_save_file2 (AX 0 or the failure's code).
template <class P>
uint16_t save_replacing(Here<P>& R, uint16_t name, Far buffer, uint32_t count) {
    R.push_regs(Reg::ES, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - SAVE_TEMP_NAME);
    uint16_t temp = cpu_regs.SP;  // SS = DS in the game
    uint16_t n = 0;
    for (;;) {
        R.block(3);
        uint8_t c = R.ds_byte(uint16_t(name + n));
        if (c == 0 || c == '.' || n == 8) break;
        R.set_ds_byte(uint16_t(temp + n), c);
        n++;
        R.poll();
    }
    // The extension's stores; the count's two words, the buffer's two and
    // the temporary name pushed; the CALL.
    R.block(10);
    for (uint8_t c : {'.', '$', '$', '$', '\0'}) R.set_ds_byte(uint16_t(temp + n++), c);
    R.call_far(P::Rid::sys_save_file2, temp, buffer, count);
    R.block(2);  // ADD SP, the result's test
    uint16_t result = cpu_regs.AX;
    if (result == 0) {
        R.block(5);
        cpu_regs.ES = cpu_regs.DS;
        cpu_regs.DI = name;
        cpu_regs.DX = temp;
        set_hi(cpu_regs.AX, 0x56);
        R.intr(0x21);
        if (cpu_regs.CF) {
            R.block(4);
            result = cpu_regs.AX;
            cpu_regs.DX = temp;
            set_hi(cpu_regs.AX, 0x41);
            R.intr(0x21);
        }
    }
    R.block(2);
    cpu_regs.SP = uint16_t(cpu_regs.SP + SAVE_TEMP_NAME);
    R.pop_regs(Reg::DI, Reg::ES);
    cpu_regs.AX = result;
    return result;
}
