// The retrace wait and the Hercules graphics page (see sys_retrace.h).
// Included only by the file of each program that instantiates it.
#pragma once

#include "game/common/system/sys_retrace.h"
#include "game/kit/routine.h"

namespace sys_retrace_detail {

constexpr uint16_t INPUT_STATUS = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE = 0x08;
constexpr uint16_t MONO_INDEX = 0x3B4, MONO_DATA = 0x3B5, MONO_MODE = 0x3B8, MONO_CONFIG = 0x3BF;
constexpr uint16_t BIOS_DATA = 0x0040, EQUIPMENT_WORD = 0x0010;
constexpr uint16_t GRAPHICS_PAGE = 0xB800;

}  // namespace sys_retrace_detail

template <class P>
void sys_wait_retrace() {
    using namespace sys_retrace_detail;
    Here<P> R{P::Rid::sys_wait_retrace};
    // Its 14 bytes: MOV DX,3DAh; the first loop at 3, the second at 8 (IN
    // AL,DX, TEST AL,8 and the jump back, 5 bytes each), the RETF at 0Dh.
    const auto at = [&R](uint16_t d) { return Ip{uint16_t(R.entry + d)}; };
    R.block(1);
    cpu_regs.DX = INPUT_STATUS;
    // IN AL,DX: AL is the status read last.
    // Each pass is IN, TEST AL,8 and the jump: the read sees the time up to
    // its own IN, the test and the jump come after it.
    for (;;) {  // a retrace in progress is waited out
        R.block(1, at(0x03));
        set_lo(cpu_regs.AX, R.in8(INPUT_STATUS));
        R.block(2, at(0x04));
        if (!(lo(cpu_regs.AX) & VERTICAL_RETRACE)) break;
        R.poll(at(0x03));
    }
    for (;;) {
        R.block(1, at(0x08));
        set_lo(cpu_regs.AX, R.in8(INPUT_STATUS));
        R.block(2, at(0x09));
        if (lo(cpu_regs.AX) & VERTICAL_RETRACE) break;
        R.poll(at(0x08));
    }
    R.block(1, at(0x0D));  // RETF
    R.ret_far();
}

template <class P>
void sys_read_input_status() {
    using namespace sys_retrace_detail;
    Here<P> R{P::Rid::sys_read_input_status};
    R.block(5);  // MOV DX; IN; AND; XOR; RETF
    cpu_regs.DX = INPUT_STATUS;
    set_lo(cpu_regs.AX, R.in8(INPUT_STATUS));
    // AND AL,8 then XOR AH,AH: AX is 0 or 8, the flags those of the XOR.
    set_lo(cpu_regs.AX, uint8_t(kit_and8(lo(cpu_regs.AX), VERTICAL_RETRACE)));
    set_hi(cpu_regs.AX, uint8_t(kit_xor8(hi(cpu_regs.AX), hi(cpu_regs.AX))));
    R.ret_far();
}

template <class P>
void sys_hercules_graphics_mode() {
    using namespace sys_retrace_detail;
    Here<P> R{P::Rid::sys_hercules_graphics_mode};
    // PUSH DI; MOV byte [switch],1; ES = 0040h through AX; the equipment
    // word read into AX, ANDed, ORed and written back.
    R.block(8);
    R.push(cpu_regs.DI);
    R.set_ds_byte(P::ds::debug_switch, 1);
    // Initial video mode 80 by 25 colour.
    uint16_t equipment = R.word_at(BIOS_DATA, EQUIPMENT_WORD);
    R.set_word_at(BIOS_DATA, EQUIPMENT_WORD, uint16_t((equipment & ~0x0030u) | 0x0020u));
    R.block(2);
    cpu_regs.AX = 0x0004;
    R.intr(0x10);

    // Each write is MOV DX (or DL), MOV AL and OUT DX,AL.
    R.block(3);
    R.out8(MONO_CONFIG, 0x03);  // graphics allowed, page 1 enabled
    R.block(3);
    R.out8(MONO_MODE, 0x02);    // graphics, display off
    // XOR BX,BX ahead of the loop; a pass: MOV DX,3B4h, MOV AL,BL, OUT;
    // INC DX, MOV AL,[BX+table], OUT; INC BX, CMP BX,12, JL back.
    R.block(1);
    for (uint8_t r = 0; r < 12; r++) {
        R.block(3);
        R.out8(MONO_INDEX, r);
        R.block(3);
        R.out8(MONO_DATA, R.ds_byte(uint16_t(P::ds::hercules_crtc + r)));
        R.block(3);
        if (r + 1 < 12) R.poll();
    }

    // ES = B800h through AX; DI and AX zeroed; MOV CX; CLD; REP STOSW.
    R.block(7);
    cpu_regs.ES = GRAPHICS_PAGE;
    cpu_regs.DI = 0;
    cpu_regs.AX = 0;
    cpu_regs.CX = 0x4000;
    cpu_regs.DF = 0;
    R.rep_stosw();
    R.block(3);
    R.out8(MONO_MODE, 0x8A);  // graphics, display on, page 1 shown
    R.block(2);  // POP DI; RETF
    cpu_regs.DI = R.pop();
    R.ret_far();
}
