// The run-time library's strupr as the bout and show texts run it: the
// letters a to z of a zero-terminated text in DGROUP become capitals, in
// place. The library routine is reached by the caller's LEA / PUSH of the
// text and a CALL FAR (the caller's to charge, with its ADD SP after); this
// charges the routine's own instructions by the way each byte takes:
//   PUSH BP / MOV BP,SP / PUSH SI / MOV SI,[BP+6]
//   next: LODSB / OR AL,AL / JZ done
//         CMP AL,'a' / JB next / CMP AL,'z' / JA next
//         SUB AL,20h / MOV [SI-1],AL / JMP next
//   done: MOV AX,[BP+6] / POP SI / POP BP / RETF
// Every jump back to `next` is a poll point; AX is left holding the text.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

namespace bout_upper {

template <class P>
void strupr(Here<P>& R, uint16_t text) {
    R.block(4);
    for (uint16_t i = text;; i++) {
        R.block(3);  // LODSB / OR AL,AL / JZ
        const uint8_t c = R.ds_byte(i);
        if (c == 0) break;
        R.block(2);  // CMP AL,'a' / JB
        if (c >= 'a') {
            R.block(2);  // CMP AL,'z' / JA
            if (c <= 'z') {
                R.block(3);  // SUB AL,20h / MOV [SI-1],AL / JMP
                R.set_ds_byte(i, uint8_t(c - 0x20));
            }
        }
        R.poll();
    }
    R.block(4);
    cpu_regs.AX = text;
}

}  // namespace bout_upper
