// DSP7's card access.
#include "drivers/dsp7/dsp_card.h"

#include "drivers/dsp7/dsp_card_io.h"
#include "drivers/kit/driver.h"

namespace {

using namespace dsp_io;

constexpr uint16_t VECTOR_IRQ0 = 0x20;  // line n's vector at 0000h:(20h + 4n)
constexpr uint8_t DSP_READY = 0xAA;

// Where the read handshake's wait lies in its code is not known: it stands
// at its routine's start.

uint16_t vector_of(uint8_t line) { return uint16_t(VECTOR_IRQ0 + 4 * line); }

// dsp_reset from its read loop (CX = the reads left, counted by LOOP);
// `checking` enters at the check of the byte just read. The loop's head is
// its CALL at 0A72h, three bytes before the check. The twelve bytes from
// the check (0A75h) to the next routine (0A81h) hold CMP AL,AAh; CLC; JZ to
// the exit; LOOP; STC; and the exit POP DX; POP CX; POP AX; RET: CF is
// cleared on every pass, and set once the reads run out. The STC after the
// LOOP is at 0A7Ch and the exit, where the JZ lands, at 0A7Dh; the LOOP,
// after the JZ not taken, stands at the routine's start, from either entry.
template <class D>
void reset_reads(const DrvHere<D>& R, bool checking) {
    constexpr uint16_t HEAD = 0x0A72, OUT_OF_READS = 0x0A7C, EXIT = 0x0A7D;
    const Ip head{HEAD};
    for (;;) {
        if (!checking) {
            R.block(1, head);
            R.call_near(Ip{0x0A75}, D::Rid::dsp_read);
        }
        checking = false;
        R.block(3, Ip{0x0A75});
        kit_sub8(uint8_t(cpu_regs.AX), DSP_READY);
        cpu_regs.CF = 0;
        if (uint8_t(cpu_regs.AX) == DSP_READY) break;
        R.block(1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) {
            R.block(1, Ip{OUT_OF_READS});
            cpu_regs.CF = 1;
            break;
        }
        R.poll(head);
    }
    R.block(4, Ip{EXIT});
    R.pop_regs(Reg::DX, Reg::CX, Reg::AX);
    R.ret_near();
}

// The probe's installs and puts-back, one row per line: its handler, its
// slot, and the returns of its two calls.
struct ProbeLine {
    uint8_t line;
    uint16_t handler, slot, installed, restored;
};
constexpr ProbeLine PROBE[4] = {{2, 0x0B78, 0x11C0, 0x0B12, 0x0B57},
                                {3, 0x0B83, 0x11C4, 0x0B1D, 0x0B5F},
                                {5, 0x0B8E, 0x11C8, 0x0B28, 0x0B67},
                                {7, 0x0B99, 0x11CC, 0x0B33, 0x0B6F}};

// sb_irq_probe from stage `from`: 0 the start, 1-4 after install k, 5-8
// after put-back k - 4.
//
// Each run after a call starts at that call's return point. The 36 bytes
// from line 7's install (0B33h) to line 2's put-back (0B57h) hold FFFFh
// stored in the line (seven bytes, as an immediate or through AX);
// MOV AH,F2h; CALL dsp_write; then at 0B3Fh
// MOV CX,FFFFh; the wait's head at 0B42h CMP CS:[line],-1; JNZ out;
// LOOP head; and out at 0B4Ch POP AX; OUT 21h,AL; line 2's put-back: the
// lengths put the write's return point, the wait's head and the way out
// (where the LOOP's last pass runs on) there. The LOOP, after the JNZ,
// stands at the routine's start.
// A port access ends no run: the start's run (the four pushes, IN AL,21h,
// PUSH AX) goes on through line 2's install and its CALL, and the run at
// the wait's end (POP AX, OUT 21h,AL) through line 2's put-back and its
// CALL, each charged once before its first instruction.
template <class D>
void probe_from(const DrvHere<D>& R, int from) {
    using Rid = typename D::Rid;
    const Ip start{DrvHere<D>::at(Rid::sb_irq_probe).off};
    constexpr uint16_t WRITTEN = 0x0B3F, WAIT = 0x0B42, WAITED = 0x0B4C;
    if (from == 0) {
        R.block(6 + 4);
        R.push_regs(Reg::CX, Reg::DX, Reg::SI, Reg::DI);
        set_lo(cpu_regs.AX, R.in8(PIC_MASK));
        R.push(cpu_regs.AX);
    }
    for (int k = from; k < 4; k++) {
        if (k > 0) R.block(4, Ip{PROBE[k - 1].installed});
        set_lo(cpu_regs.AX, PROBE[k].line);
        cpu_regs.DX = PROBE[k].handler;
        cpu_regs.DI = PROBE[k].slot;
        R.call_near(Ip{PROBE[k].installed}, Rid::irq_install);
    }
    if (from <= 4) {
        R.block(4, Ip{PROBE[3].installed});
        R.set_cs_word(D::cs::sb_irq_line, 0xFFFF);
        cpu_regs.AX = uint16_t((cpu_regs.AX & 0x00FFu) | 0xF200u);  // raise an interrupt
        R.call_near(Ip{WRITTEN}, Rid::dsp_write);
        R.block(1, Ip{WRITTEN});
        cpu_regs.CX = 0xFFFF;
        for (;;) {
            R.block(2, Ip{WAIT});
            const uint16_t line = R.cs_word(D::cs::sb_irq_line);  // CMP CS:[line],-1: one read
            kit_sub16(line, 0xFFFF);
            if (line != 0xFFFF) break;
            R.block(1, start);
            cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
            if (cpu_regs.CX == 0) break;
            R.poll(Ip{WAIT});
        }
        R.block(2 + 3, Ip{WAITED});
        cpu_regs.AX = R.pop();
        R.out8(PIC_MASK, uint8_t(cpu_regs.AX));
    }
    for (int k = from <= 4 ? 0 : from - 4; k < 4; k++) {
        if (k > 0) R.block(3, Ip{PROBE[k - 1].restored});
        set_lo(cpu_regs.AX, PROBE[k].line);
        cpu_regs.SI = PROBE[k].slot;
        R.call_near(Ip{PROBE[k].restored}, Rid::irq_restore);
    }
    R.block(6, Ip{PROBE[3].restored});
    cpu_regs.AX = R.cs_word(D::cs::sb_irq_line);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DX, Reg::CX);
    R.ret_near();
}

// One entry of the probe's handler: the line stored, the DSP acknowledged.
// Each entry's 11 bytes, up to the next, hold MOV CS:[line],n (7),
// CALL dsp_irq_ack (3) and IRET: its call returns ten bytes in.
template <class D>
void probe_isr(const DrvHere<D>& R, uint16_t line) {
    const Ip acked{uint16_t(R.entry + 10)};
    R.block(2);
    R.set_cs_word(D::cs::sb_irq_line, line);
    R.call_near(acked, D::Rid::dsp_irq_ack);
    R.block(1, acked);
    R.iret();
}

}  // namespace

// AH = a command or data byte: written to the DSP once its write status
// shows ready, or after 99 reads all the same. AX, CX and DX kept.
// 0A1Dh PUSH AX; PUSH CX; PUSH DX; MOV DX,CS:[base]; ADD DL,0Ch; MOV CX,100
// 0A2Bh DEC CX; JZ out; IN AL,DX; TEST AL,80h; JNZ 0A2Bh
// 0A33h out: MOV AL,AH; OUT DX,AL; POP DX; POP CX; POP AX; RET
// (29 bytes, up to dsp_read at 0A3Ah: the lengths put the wait's head and
// its way out there.)
template <class D>
void dsp_write() {
    constexpr uint16_t WAIT = 0x0A2B, DONE = 0x0A33;
    DrvHere<D> R{D::Rid::dsp_write};
    R.block(6);
    R.push_regs(Reg::AX, Reg::CX, Reg::DX);
    cpu_regs.DX = port(R, WRITE);
    cpu_regs.CX = 100;
    status_wait(R, false, WAIT);
    R.block(6, Ip{DONE});
    ah_to_al();
    R.out8(cpu_regs.DX, uint8_t(cpu_regs.AX));
    R.pop_regs(Reg::DX, Reg::CX, Reg::AX);
    R.ret_near();
}

// AL = the DSP's data byte once its read status shows one, or after 99
// reads all the same; AH = 0. CX and DX kept.
// Its 33 bytes, up to dsp_reset at 0A5Bh, hold the start (13 with the
// base's load), the wait (8) and a way out that reaches the data port from
// DX, four below the status port (SUB DL,4; IN; AH cleared; the pops; RET:
// 9): a second load of the base (5 and ADD DL,0Ah) would not fit.
template <class D>
void dsp_read() {
    DrvHere<D> R{D::Rid::dsp_read};
    R.block(5);
    R.push_regs(Reg::CX, Reg::DX);
    cpu_regs.DX = port(R, READ_STATUS);
    cpu_regs.CX = 100;
    status_wait(R, true, R.entry);
    R.block(6);
    set_lo(cpu_regs.DX, uint8_t(lo(cpu_regs.DX) - (READ_STATUS - READ_DATA)));
    cpu_regs.AX = R.in8(cpu_regs.DX);
    R.pop_regs(Reg::DX, Reg::CX);
    R.ret_near();
}

// The DSP reset: 1 then 0 to the reset port with a short delay, then up to
// 100 reads for its AAh. CF = 0 when it came; AX, CX and DX kept.
// 0A5Bh PUSH AX; PUSH CX; PUSH DX; MOV DX,CS:[base]; ADD DL,6; MOV AL,1;
//       OUT DX,AL; IN AL,DX
// 0A6Ah delay: INC AL; JNZ delay
// 0A6Eh OUT DX,AL; MOV CX,100
// 0A72h reads: CALL dsp_read (returning to the check at 0A75h)
// (26 bytes to the check: the lengths put the delay's head, the run after
// it and the read loop's head there.)
template <class D>
void dsp_reset() {
    constexpr uint16_t DELAY = 0x0A6A, DELAY_DONE = 0x0A6E;
    DrvHere<D> R{D::Rid::dsp_reset};
    R.block(8);
    R.push_regs(Reg::AX, Reg::CX, Reg::DX);
    cpu_regs.DX = port(R, RESET);
    set_lo(cpu_regs.AX, 1);
    R.out8(cpu_regs.DX, 1);
    set_lo(cpu_regs.AX, R.in8(cpu_regs.DX));
    do {  // INC AL until it wraps
        R.block(2, Ip{DELAY});
        uint8_t cf = cpu_regs.CF;  // INC keeps CF
        set_lo(cpu_regs.AX, uint8_t(kit_add8(uint8_t(cpu_regs.AX), 1)));
        cpu_regs.CF = cf;
        if (uint8_t(cpu_regs.AX) != 0) R.poll(Ip{DELAY});
    } while (uint8_t(cpu_regs.AX) != 0);
    R.block(2, Ip{DELAY_DONE});
    R.out8(cpu_regs.DX, uint8_t(cpu_regs.AX));
    cpu_regs.CX = 100;
    reset_reads(R, false);
}

template <class D>
void dsp_reset_at_a75() {
    DrvHere<D> R{D::Rid::dsp_reset_at_a75, D::Rid::dsp_reset};
    reset_reads(R, true);
}

// AL = line, DX = the handler's offset, DI = a save slot: when the slot is
// empty, the line's vector saved there, the handler put in and the line
// unmasked. Interrupts on at the end; every register kept.
template <class D>
void irq_install() {
    DrvHere<D> R{D::Rid::irq_install};
    // CLI, three pushes, the slot's load, OR and jump.
    R.block(7);
    R.cli();
    R.push_regs(Reg::AX, Reg::BX, Reg::CX);
    uint8_t line = uint8_t(cpu_regs.AX);
    uint16_t slot = cpu_regs.DI;
    const uint16_t slot_off = R.cs_word(slot);  // MOV AX,CS:[slot]; OR AX,CS:[slot+2]
    uint16_t used = uint16_t(kit_or16(slot_off, R.cs_word(uint16_t(slot + 2))));
    if (used == 0) {
        // The vector's address from AL (four), ES saved and set to 0
        // (three), the slot filled (four), the handler and CS stored (two),
        // ES back, the line's bit cleared in the mask (six at the least).
        R.block(20);
        cpu_regs.BX = vector_of(line);
        R.set_cs_word(slot, R.word_at(0, cpu_regs.BX));
        R.set_cs_word(uint16_t(slot + 2), R.word_at(0, uint16_t(cpu_regs.BX + 2)));
        R.set_word_at(0, cpu_regs.BX, cpu_regs.DX);
        R.set_word_at(0, uint16_t(cpu_regs.BX + 2), R.cs);
        cpu_regs.CX = uint16_t((cpu_regs.CX & 0xFF00u) | line);
        uint8_t bit = drv_shl8(1, line);  // MOV AL,1; SHL AL,CL
        uint8_t mask = R.in8(PIC_MASK);
        mask = uint8_t(kit_and8(mask, uint8_t(~bit)));
        set_lo(cpu_regs.AX, mask);
        R.out8(PIC_MASK, mask);
    }
    R.block(5);
    R.pop_regs(Reg::CX, Reg::BX, Reg::AX);
    R.sti();
    R.ret_near();
}

// AL = line, SI = a save slot: when the slot holds a vector, it goes back
// into the line's vector and the slot is emptied. Interrupts on at the end;
// every register kept; the mask is left alone.
template <class D>
void irq_restore() {
    DrvHere<D> R{D::Rid::irq_restore};
    R.block(6);
    R.cli();
    R.push_regs(Reg::AX, Reg::BX);
    uint8_t line = uint8_t(cpu_regs.AX);
    uint16_t slot = cpu_regs.SI;
    const uint16_t slot_off = R.cs_word(slot);  // MOV AX,CS:[slot]; OR AX,CS:[slot+2]
    uint16_t used = uint16_t(kit_or16(slot_off, R.cs_word(uint16_t(slot + 2))));
    if (used != 0) {
        // The address (four), ES saved and set to 0 (three), the two words
        // back (four), the slot emptied (two), ES back.
        R.block(14);
        cpu_regs.BX = vector_of(line);
        R.set_word_at(0, cpu_regs.BX, R.cs_word(slot));
        R.set_word_at(0, uint16_t(cpu_regs.BX + 2), R.cs_word(uint16_t(slot + 2)));
        R.set_cs_word(slot, 0);
        R.set_cs_word(uint16_t(slot + 2), 0);
    }
    R.block(4);
    R.pop_regs(Reg::BX, Reg::AX);
    R.sti();
    R.ret_near();
}

// The card's interrupt line: handlers on lines 2, 3, 5 and 7, the DSP asked
// for an interrupt, up to 65535 looks at which one stored its line; then
// the mask and the four vectors as they were. AX = 2, 3, 5, 7 or FFFFh.
template <class D>
void sb_irq_probe() {
    DrvHere<D> R{D::Rid::sb_irq_probe};
    probe_from(R, 0);
}
#define SB_IRQ_PROBE_AT(x, from) DRV_ENTRY_AT(sb_irq_probe_##x, sb_irq_probe_##x, probe_from, from)
SB_IRQ_PROBE_AT(at_b12, 1)
SB_IRQ_PROBE_AT(at_b1d, 2)
SB_IRQ_PROBE_AT(at_b28, 3)
SB_IRQ_PROBE_AT(at_b33, 4)
SB_IRQ_PROBE_AT(at_b57, 5)
SB_IRQ_PROBE_AT(at_b5f, 6)
SB_IRQ_PROBE_AT(at_b67, 7)
SB_IRQ_PROBE_AT(at_b6f, 8)
#undef SB_IRQ_PROBE_AT

template <class D>
void sb_irq_probe_isr() {
    DrvHere<D> R{D::Rid::sb_irq_probe_isr};
    probe_isr(R, 2);
}
template <class D>
void sb_irq_probe_isr_at_b83() {
    DrvHere<D> R{D::Rid::sb_irq_probe_isr_at_b83};
    probe_isr(R, 3);
}
template <class D>
void sb_irq_probe_isr_at_b8e() {
    DrvHere<D> R{D::Rid::sb_irq_probe_isr_at_b8e};
    probe_isr(R, 5);
}
template <class D>
void sb_irq_probe_isr_at_b99() {
    DrvHere<D> R{D::Rid::sb_irq_probe_isr_at_b99};
    probe_isr(R, 7);
}

// The DSP's read status read (it drops its request), then the end of
// interrupt. AX and DX kept. Ten instructions: two pushes, the port's load
// and ADD, IN, MOV, OUT, two pops and RET.
template <class D>
void dsp_irq_ack() {
    DrvHere<D> R{D::Rid::dsp_irq_ack};
    R.block(10);
    R.push_regs(Reg::AX, Reg::DX);
    cpu_regs.DX = port(R, READ_STATUS);
    set_lo(cpu_regs.AX, R.in8(cpu_regs.DX));
    set_lo(cpu_regs.AX, EOI);
    R.out8(PIC_COMMAND, EOI);
    R.pop_regs(Reg::DX, Reg::AX);
    R.ret_near();
}

// ES:DI: DX:AX = its 20-bit linear address. CX kept.
template <class D>
void dma_linear_address() {
    DrvHere<D> R{D::Rid::dma_linear_address};
    R.block(11);
    R.push(cpu_regs.CX);
    cpu_regs.AX = uint16_t(cpu_regs.ES << 4);
    cpu_regs.DX = uint16_t(cpu_regs.ES >> 12);
    cpu_regs.AX = uint16_t(kit_add16(cpu_regs.AX, cpu_regs.DI));
    cpu_regs.DX = uint16_t(kit_adc16(cpu_regs.DX, 0));
    cpu_regs.CX = R.pop();
    R.ret_near();
}

// Channel 1 masked, set for one read transfer of the current block from its
// page and offset, and unmasked. AX kept. Twenty-one instructions: PUSH AX,
// four MOV AL of a constant, the offset's and the count's word loads with a
// MOV AL,AH each, the page's byte load, nine OUTs, POP AX and RET.
template <class D>
void dma1_setup() {
    DrvHere<D> R{D::Rid::dma1_setup};
    R.block(21);
    R.push(cpu_regs.AX);
    // AX alone carries the values: each word or byte is loaded just before
    // its OUTs, in the order the ports are written.
    auto out = [&](uint16_t p, uint8_t v) {
        set_lo(cpu_regs.AX, v);
        R.out8(p, v);
    };
    auto out_word = [&](uint16_t p, uint16_t w) {
        cpu_regs.AX = w;
        out(p, uint8_t(w));
        out(p, uint8_t(w >> 8));  // MOV AL,AH
    };
    out(0x0A, 0x05);
    out(0x0C, 0x00);
    out(0x0B, 0x49);
    out_word(0x02, R.cs_word(D::cs::dma_offset));
    out(0x83, R.cs_byte(D::cs::dma_page));
    out_word(0x03, R.cs_word(D::cs::dma_count));
    out(0x0A, 0x01);
    cpu_regs.AX = R.pop();
    R.ret_near();
}

#define DSP7_MODULE_dsp_card KIT_THIS_MODULE
#include "drivers/dsp7/instantiate.h"
