// The run-time library's int86 (see rtl_int86.h). Included only by the file
// of each program that instantiates it.
#pragma once

#include "game/common/runtime/rtl_int86.h"
#include "game/kit/routine.h"

// A register record: words AX, BX, CX, DX, SI, DI, then the carry flag.
namespace rtl_int86_detail {
constexpr uint16_t REG_AX = 0, REG_BX = 2, REG_CX = 4, REG_DX = 6, REG_SI = 8, REG_DI = 10, REG_CFLAG = 12;
constexpr int RECORD_WORDS = 7;  // the first six read, BX's last; written whole, in this order
}

// int86 (number, input record, output record): loads AX, BX, CX, DX, SI and
// DI from the input record, raises the interrupt, stores the six registers
// and the carry flag (0 or 1) in the output record; AX = the AX returned.
template <class P>
void rtl_int86() {
    using namespace rtl_int86_detail;
    Here<P> R{P::Rid::rtl_int86};
    // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; the number into the INT
    // instruction (MOV AL,[BP+6]; MOV CS:[...],AL); MOV BX,[BP+8]; the six
    // loads, BX's last; INT.
    R.enter_saving(0, Reg::SI, Reg::DI);
    R.block(14);
    const uint8_t n = R.arg_byte(0);
    uint16_t in = R.arg(1);
    // BX points at the record until its own word is loaded last.
    cpu_regs.AX = R.ds_word(uint16_t(in + REG_AX));
    cpu_regs.CX = R.ds_word(uint16_t(in + REG_CX));
    cpu_regs.DX = R.ds_word(uint16_t(in + REG_DX));
    cpu_regs.SI = R.ds_word(uint16_t(in + REG_SI));
    cpu_regs.DI = R.ds_word(uint16_t(in + REG_DI));
    cpu_regs.BX = R.ds_word(uint16_t(in + REG_BX));
    R.intr(n);
    // PUSH BX; MOV BX,[BP+0Ah]; the stores of AX, CX, DX, SI and DI; POP
    // CX; its store; MOV CX,0; ADC CX,0 (the carry the interrupt left; no
    // step between changes a flag); its store; POP DI; POP SI; POP BP; RETF.
    R.block(16);
    uint16_t out = R.arg(2);
    uint16_t w[RECORD_WORDS];
    w[REG_AX / 2] = cpu_regs.AX;
    w[REG_BX / 2] = cpu_regs.BX;
    w[REG_CX / 2] = cpu_regs.CX;
    w[REG_DX / 2] = cpu_regs.DX;
    w[REG_SI / 2] = cpu_regs.SI;
    w[REG_DI / 2] = cpu_regs.DI;
    w[REG_CFLAG / 2] = cpu_regs.CF ? 1 : 0;
    R.set_words_at(cpu_regs.DS, out, w, RECORD_WORDS);
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}
