// The run-time library's int86 (see rtl_int86.h). Included only by the file
// of each program that instantiates it.
#pragma once

#include "game/common/rtl_int86.h"
#include "game/kit/routine.h"

// A register record: words AX, BX, CX, DX, SI, DI, then the carry flag.
namespace rtl_int86_detail {
constexpr uint16_t REG_AX = 0, REG_BX = 2, REG_CX = 4, REG_DX = 6, REG_SI = 8, REG_DI = 10, REG_CFLAG = 12;
}

// int86 (number, input record, output record): loads AX, BX, CX, DX, SI and
// DI from the input record, raises the interrupt, stores the six registers
// and the carry flag (0 or 1) in the output record; AX = the AX returned.
template <class P>
void rtl_int86() {  // 3337:037A in the MCGA/VGA program
    using namespace rtl_int86_detail;
    Here<P> R{P::Rid::rtl_int86};
    R.enter_saving(0, Reg::SI, Reg::DI);
    R.block(10);
    auto n = uint8_t(R.arg(0));
    uint16_t in = R.arg(1);
    cpu_regs.AX = R.ds_word(uint16_t(in + REG_AX));
    cpu_regs.BX = R.ds_word(uint16_t(in + REG_BX));
    cpu_regs.CX = R.ds_word(uint16_t(in + REG_CX));
    cpu_regs.DX = R.ds_word(uint16_t(in + REG_DX));
    cpu_regs.SI = R.ds_word(uint16_t(in + REG_SI));
    cpu_regs.DI = R.ds_word(uint16_t(in + REG_DI));
    R.intr(n);
    R.block(12);
    uint16_t out = R.arg(2);
    R.set_ds_word(uint16_t(out + REG_AX), cpu_regs.AX);
    R.set_ds_word(uint16_t(out + REG_BX), cpu_regs.BX);
    R.set_ds_word(uint16_t(out + REG_CX), cpu_regs.CX);
    R.set_ds_word(uint16_t(out + REG_DX), cpu_regs.DX);
    R.set_ds_word(uint16_t(out + REG_SI), cpu_regs.SI);
    R.set_ds_word(uint16_t(out + REG_DI), cpu_regs.DI);
    R.set_ds_word(uint16_t(out + REG_CFLAG), cpu_regs.CF ? 1 : 0);
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}
