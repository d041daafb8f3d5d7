#pragma once

#include "drivers/common/opl_io.h"
#include "drivers/common/opl_write_call.h"
#include "drivers/kit/driver.h"

namespace opl_io_detail {

// IN AL,DX at `at`; LOOP back to it: status reads until CX runs out (a
// count of 0 is 65536).
template <class D>
void status_delay(const DrvHere<D>& R, uint16_t at) {
    do {
        R.block(2, Ip{at});
        cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00u) | R.in8(cpu_regs.DX));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX != 0) R.poll(Ip{at});
    } while (cpu_regs.CX != 0);
}

// opl_write's two delays: the IN after the register number and the one after
// the value (the routine's 40 bytes run from 078Ch to opl_status at 07B4h),
// and the runs their last passes fall into: IN AL,DX and LOOP take three
// bytes, and the ten from 07A1h hold the six instructions up to the second
// delay, the six from 07AEh the STI, the pops and the RET.
constexpr uint16_t INDEX_DELAY_AT = 0x079E, DATA_DELAY_AT = 0x07AB;
constexpr uint16_t AFTER_INDEX_DELAY = 0x07A1, AFTER_DATA_DELAY = 0x07AE;

// Where an entry into opl_detect starts.
enum class DetectFrom { start, at_7c9, at_7d0, at_7d7, at_7da, at_7e3, at_801, at_808 };

// Each of its points is the return point of the call before it, where a
// run starts: the run reports the point whether the routine is entered
// there or runs into it. The other places no text gives stand at the
// routine's start.
template <class D>
void detect_from(const DrvHere<D>& R, DetectFrom from) {
    using Rid = typename D::Rid;
    using F = DetectFrom;
    auto at = [](uint16_t off) { return Ip{D::code(off)}; };
    switch (from) {
    case F::start:
        // PUSH AX; PUSH CX; PUSH DX and the first write: one run of 10 bytes.
        R.block(6);
        R.push_regs(Reg::AX, Reg::CX, Reg::DX);
        cpu_regs.AX = 0x0100;
        R.call_near(Ip{D::code(0x07C9)}, Rid::opl_write);
        [[fallthrough]];
    case F::at_7c9:  // mask both timers
        opl_write_call(R, at(0x07C9), 0x04, 0x60, D::code(0x07D0));
        [[fallthrough]];
    case F::at_7d0:  // reset the flags
        opl_write_call(R, at(0x07D0), 0x04, 0x80, D::code(0x07D7));
        [[fallthrough]];
    case F::at_7d7:
        R.block(1, at(0x07D7));
        R.call_near(Ip{D::code(0x07DA)}, Rid::opl_status);
        [[fallthrough]];
    case F::at_7da:
        // MOV DX,AX (the first status) and the write of timer 1 at its
        // shortest period: one run.
        R.block(4, at(0x07DA));
        cpu_regs.DX = cpu_regs.AX;
        cpu_regs.AX = 0x02FF;
        R.call_near(Ip{D::code(0x07E3)}, Rid::opl_write);
        [[fallthrough]];
    case F::at_7e3: {
        opl_write_call(R, at(0x07E3), 0x04, 0x21, D::code(0x07EA));  // start timer 1, mask timer 2
        R.block(1, Ip{D::code(0x07EA)});
        cpu_regs.CX = 300;
        // CALL opl_status at 07EDh; AND, CMP, JZ; LOOP back to the CALL.
        const uint16_t call_at = D::code(0x07ED);
        for (;;) {
            R.block(1, Ip{call_at});
            R.call_near(Ip{D::code(0x07F0)}, Rid::opl_status);
            R.block(3, Ip{D::code(0x07F0)});
            cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00u) | kit_and8(cpu_regs.AX, 0xE0));
            kit_sub8(cpu_regs.AX & 0xFFu, 0xC0);
            if ((cpu_regs.AX & 0xFFu) == 0xC0) break;
            R.block(1);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(Ip{call_at});
        }
        // MOV CX,AX (the last status) and the write: one run, where the JZ
        // and the LOOP's last pass meet, at 07F8h (the 30 bytes from 07E3h
        // to 0801h hold the write, MOV CX, the CALL, AND, CMP, JZ and LOOP
        // before it).
        R.block(4, Ip{D::code(0x07F8)});
        cpu_regs.CX = cpu_regs.AX;
        cpu_regs.AX = 0x0460;
        R.call_near(Ip{D::code(0x0801)}, Rid::opl_write);
        [[fallthrough]];
    }
    case F::at_801: opl_write_call(R, at(0x0801), 0x04, 0x80, D::code(0x0808)); [[fallthrough]];
    case F::at_808: break;
    }
    // TEST DL,E0h; STC; JNZ; CMP CL,C0h; STC; JNZ; CLC (the STC after each
    // test, so a jump out leaves CF set for the exit).
    R.block(3, at(0x0808));
    kit_and8(cpu_regs.DX, 0xE0);
    bool absent = (cpu_regs.DX & 0xE0u) != 0;
    if (!absent) {
        R.block(3);
        kit_sub8(cpu_regs.CX & 0xFFu, 0xC0);
        absent = (cpu_regs.CX & 0xFFu) != 0xC0;
        if (!absent) R.block(1);
    }
    cpu_regs.CF = absent ? 1 : 0;
    R.block(4);
    R.pop_regs(Reg::DX, Reg::CX, Reg::AX);
    R.ret_near();
}

// AX = max(1, dividend / T), the DIV at `at`: MOV AX; XOR DX,DX; DIV CX;
// OR AX,AX; JNZ; INC AX. The five up to the JNZ belong to the caller's run,
// which goes on through the DIV; the INC is a run of its own.
template <class D>
uint16_t delay_count(const DrvHere<D>& R, uint16_t dividend, uint16_t at) {
    cpu_regs.AX = dividend;
    cpu_regs.DX = 0;
    R.div16(cpu_regs.CX, Ip{at});
    kit_or16(cpu_regs.AX, cpu_regs.AX);
    if (cpu_regs.AX == 0) {
        R.block(1);
        cpu_regs.AX = drv_inc16(cpu_regs.AX);
    }
    return cpu_regs.AX;
}

}  // namespace opl_io_detail

// AH = register, AL = value: the register number to the index port, the
// index delay, the value to the data port, the data delay; interrupts are
// off in between and on at the end, whatever they were.
template <class D>
void opl_write() {
    using namespace opl_io_detail;
    DrvHere<D> R{D::Rid::opl_write};
    R.block(9);
    R.push_regs(Reg::SI, Reg::DX, Reg::CX, Reg::AX);
    uint8_t value = uint8_t(cpu_regs.AX);
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00u) | (cpu_regs.AX >> 8));
    cpu_regs.DX = R.cs_word(D::cs::opl_base_port);
    R.cli();
    R.out8(cpu_regs.DX, uint8_t(cpu_regs.AX));
    cpu_regs.CX = R.cs_word(D::cs::opl_index_delay);
    status_delay(R, D::code(INDEX_DELAY_AT));
    R.block(6, Ip{D::code(AFTER_INDEX_DELAY)});
    cpu_regs.AX = R.pop();
    cpu_regs.DX = drv_inc16(cpu_regs.DX);  // INC DX, DEC DX: their flags, CF kept, are the routine's at its return
    R.out8(cpu_regs.DX, value);
    {
        const uint8_t cf = cpu_regs.CF;
        cpu_regs.DX = uint16_t(kit_sub16(cpu_regs.DX, 1));
        cpu_regs.CF = cf;
    }
    R.push(cpu_regs.AX);
    cpu_regs.CX = R.cs_word(D::cs::opl_data_delay);
    status_delay(R, D::code(DATA_DELAY_AT));
    R.block(6, Ip{D::code(AFTER_DATA_DELAY)});
    R.sti();
    R.pop_regs(Reg::AX, Reg::CX, Reg::DX, Reg::SI);
    R.ret_near();
}

// AL = the status byte, AH = 0. Its 11 bytes to opl_detect hold AX cleared
// by XOR AX,AX, whose flags it returns.
template <class D>
void opl_status() {
    DrvHere<D> R{D::Rid::opl_status};
    R.block(6);
    R.push(cpu_regs.DX);
    cpu_regs.AX = uint16_t(kit_xor16(cpu_regs.AX, cpu_regs.AX));
    cpu_regs.DX = R.cs_word(D::cs::opl_base_port);
    cpu_regs.AX = R.in8(cpu_regs.DX);
    cpu_regs.DX = R.pop();
    R.ret_near();
}

// CF = 0 when a chip at the base port runs its timer 1, CF = 1 otherwise.
template <class D>
void opl_detect() {
    DrvHere<D> R{D::Rid::opl_detect};
    opl_io_detail::detect_from(R, opl_io_detail::DetectFrom::start);
}
#define OPL_DETECT_AT(x) \
    DRV_INNER_AT(opl_detect_##x, opl_detect_##x, opl_detect, opl_io_detail::detect_from, opl_io_detail::DetectFrom::x)
OPL_DETECT_AT(at_7c9)
OPL_DETECT_AT(at_7d0)
OPL_DETECT_AT(at_7d7)
OPL_DETECT_AT(at_7da)
OPL_DETECT_AT(at_7e3)
OPL_DETECT_AT(at_801)
OPL_DETECT_AT(at_808)
#undef OPL_DETECT_AT

// The speed of the machine in PIT channel-2 ticks over 1000 status-like
// reads, turned into the two delay counts of opl_write.
// (FMA7) 048Bh the pushes, the gate off, the channel set, the gate on,
//              MOV CX,1000 (28 bytes)
// 04A7h loop: IN AL,61h; LOOP loop
// 04ABh the gate off; IN AL,42h; MOV AH,AL; IN AL,42h; XCHG AL,AH; NEG AX;
//       MOV CX,AX; MOV AX,28000; XOR DX,DX (23 bytes)
// 04C2h DIV CX
// The 55 bytes to the first DIV fit only these forms (the count read into
// CL and CH with NEG CX, or DX cleared by MOV or CWD, leave the room
// short or over): the loop's head and the run after it lie there.
template <class D>
void pit2_calibrate() {
    constexpr uint16_t LOOP = D::code(0x04A7), GATE_OFF = D::code(0x04AB);
    DrvHere<D> R{D::Rid::pit2_calibrate};
    auto low = [] { return uint8_t(cpu_regs.AX); };
    auto set_low = [](uint8_t v) { cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00u) | v); };
    R.block(15);
    R.push_regs(Reg::AX, Reg::CX, Reg::DX);
    set_low(R.in8(0x61));
    set_low(uint8_t(kit_and8(low(), 0xFE)));  // gate of channel 2 off
    R.out8(0x61, low());
    R.out8(0x43, 0xB0);                       // channel 2, low then high, mode 0
    R.out8(0x42, 0x00);
    R.out8(0x42, 0x00);
    set_low(R.in8(0x61));
    set_low(uint8_t(kit_or8(low(), 0x01)));   // gate on: the count runs
    R.out8(0x61, low());
    cpu_regs.CX = 1000;
    do {
        R.block(2, Ip{LOOP});
        set_low(R.in8(0x61));
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX != 0) R.poll(Ip{LOOP});
    } while (cpu_regs.CX != 0);
    // One run from the gate off to the first JNZ: 9 to the count in CX and
    // the five of the first division.
    R.block(14, Ip{GATE_OFF});
    set_low(R.in8(0x61));
    set_low(uint8_t(kit_and8(low(), 0xFE)));
    R.out8(0x61, low());
    uint8_t lo = R.in8(0x42);
    uint8_t hi = R.in8(0x42);
    cpu_regs.CX = uint16_t(kit_neg16(uint16_t(hi << 8 | lo)));  // T = 65536 - count
    uint16_t data = opl_io_detail::delay_count(R, 28000, D::cs::div_data_at);
    // From the JNZ's target: the store and the second division (6).
    R.block(6);
    R.set_cs_word(D::cs::opl_data_delay, data);
    uint16_t index = opl_io_detail::delay_count(R, 4000, D::cs::div_index_at);
    // The store, the pops and the RET (5).
    R.block(5);
    R.set_cs_word(D::cs::opl_index_delay, index);
    R.pop_regs(Reg::DX, Reg::CX, Reg::AX);
    R.ret_near();
}
