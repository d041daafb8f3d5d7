// DSP7's digitised sound through the DSP.
#include "drivers/dsp7/dsp_play.h"

#include "drivers/common/opl_sample_impl.h"
#include "drivers/common/sound_record.h"
#include "drivers/dsp7/dsp_card_io.h"
#include "drivers/kit/driver.h"

namespace {

using namespace dsp_io;

constexpr uint16_t MIN_RATE = 3907;  // 1000000 / 3907 is the largest quotient that fits a byte
constexpr uint8_t SET_TIME_CONSTANT = 0x40, OUTPUT_8BIT = 0x14, HALT = 0xD0;

namespace record = sound_record;

// MOV AH,v; CALL dsp_write: the end of a run, which the caller's block
// counts from its start.
template <class D>
void write_ah(const DrvHere<D>& R, uint8_t v, uint16_t ret) {
    set_hi(cpu_regs.AX, v);
    R.call_near(Ip{ret}, D::Rid::dsp_write);
}

// MOV CX,dma_count; MOV AH,CL; CALL dsp_write, a run from `at_low`, the
// point its call before returns to; MOV AH,CH; CALL dsp_write, a run from
// the low byte's return point `ret_low`. `high_only` enters at that point.
template <class D>
void write_count(const DrvHere<D>& R, bool high_only, uint16_t at_low, uint16_t ret_low, uint16_t ret_high) {
    if (!high_only) {
        R.block(3, Ip{at_low});
        cpu_regs.CX = R.cs_word(D::cs::dma_count);
        write_ah(R, uint8_t(cpu_regs.CX), ret_low);
    }
    R.block(2, Ip{ret_low});
    write_ah(R, uint8_t(cpu_regs.CX >> 8), ret_high);
}

// The end steps of finish and stop from the DMA mask on: channel 1 masked,
// the mask as at the start, the vector put back (its call returning to
// `ret`); seven instructions of the run they lie in.
template <class D>
void undo_start_steps(const DrvHere<D>& R, uint16_t ret) {
    set_lo(cpu_regs.AX, 0x05);
    R.out8(0x0A, 0x05);
    set_lo(cpu_regs.AX, R.cs_byte(D::cs::saved_pic_mask));
    R.out8(PIC_MASK, uint8_t(cpu_regs.AX));
    cpu_regs.AX = R.cs_word(D::cs::sb_irq_line);
    cpu_regs.SI = D::cs::play_vector_slot;
    R.call_near(Ip{ret}, D::Rid::irq_restore);
}

// The same as a run of its own, from `at`.
template <class D>
void undo_start(const DrvHere<D>& R, uint16_t ret, Ip at) {
    R.block(7, at);
    undo_start_steps(R, ret);
}

// The last end step, a run from the vector's return point `at`: a pending
// request dropped, the playback idle.
template <class D>
void finish_tail(const DrvHere<D>& R, Ip at) {
    R.block(9, at);
    cpu_regs.DX = port(R, READ_STATUS);
    set_lo(cpu_regs.AX, R.in8(cpu_regs.DX));
    R.set_cs_word(D::cs::dsp_play_idle, 1);
    R.pop_regs(Reg::SI, Reg::DX, Reg::AX);
    R.ret_near();
}

// The output command of a format code, or 0 for none.
uint8_t output_command_of(uint16_t format) {
    switch (format) {
    case 1: return OUTPUT_8BIT;
    case 3: return 0x75;  // 4-bit ADPCM with reference byte
    case 4: return 0x77;  // 2.6-bit
    case 5: return 0x17;  // 2-bit
    default: return 0;
    }
}

// dsp_play_start from stage `from`: 0 the start, then after each of its
// calls that has a point of entry (C75h, C8Ah, CB3h, CC0h, CC3h, D02h, D0Ch).
// The run that starts at one of those points reports it, whether the
// routine was entered there or came to it from its start, and so does the
// way out at D11h, where the 13 bytes from D0Ch to the handler at D19h put
// the high byte's return (MOV AH,CH; CALL; seven POPs; RET); the runs after
// the other calls and after jumps stand at the routine's start.
template <class D>
void play_start_from(const DrvHere<D>& R, int from) {
    using Rid = typename D::Rid;
    switch (from) {
    case 0:
        // Seven pushes, the idle word's store, the five length and plays
        // stores, the CALL.
        R.block(14);
        R.push_regs(Reg::AX, Reg::BX, Reg::CX, Reg::DX, Reg::SI, Reg::DI, Reg::ES);
        R.set_cs_word(D::cs::dsp_play_idle, 0);
        R.set_cs_word(D::cs::total_length, cpu_regs.AX);
        R.set_cs_word(uint16_t(D::cs::total_length + 2), cpu_regs.DX);
        R.set_cs_word(D::cs::bytes_left, cpu_regs.AX);
        R.set_cs_word(uint16_t(D::cs::bytes_left + 2), cpu_regs.DX);
        R.set_cs_word(D::cs::dsp_plays_left, cpu_regs.BX);
        R.call_near(Ip{0x0C75}, Rid::dma_linear_address);
        [[fallthrough]];
    case 1:
        R.block(5, Ip{0x0C75});
        R.set_cs_byte(D::cs::start_page, uint8_t(cpu_regs.DX));
        R.set_cs_byte(D::cs::dma_page, uint8_t(cpu_regs.DX));
        R.set_cs_word(D::cs::start_offset, cpu_regs.AX);
        R.set_cs_word(D::cs::dma_offset, cpu_regs.AX);
        R.call_near(Ip{0x0C8A}, Rid::dsp_block_count);
        [[fallthrough]];
    case 2: {
        // One run from the count's store to the call that sends 40h.
        R.block(5, Ip{0x0C8A});
        R.set_cs_word(D::cs::dma_count, cpu_regs.CX);
        set_lo(cpu_regs.AX, R.in8(PIC_MASK));
        R.set_cs_byte(D::cs::saved_pic_mask, uint8_t(cpu_regs.AX));
        write_ah(R, SET_TIME_CONSTANT, R.entry);
        // The rate (the CX saved at the start), raised to 3907; the time
        // constant is the byte negation of 1000000 / rate.
        R.block(4);
        cpu_regs.BX = R.word_at(cpu_regs.SS, uint16_t(cpu_regs.SP + 8));
        kit_sub16(cpu_regs.BX, MIN_RATE);
        if (cpu_regs.BX < MIN_RATE) {
            R.block(1);
            cpu_regs.BX = MIN_RATE;
        }
        // One run from the dividend to the call that sends the constant.
        R.block(6);
        cpu_regs.DX = 0x000F;
        cpu_regs.AX = 0x4240;  // 1000000
        R.div16(cpu_regs.BX);
        set_lo(cpu_regs.AX, uint8_t(kit_neg8(uint8_t(cpu_regs.AX))));
        set_hi(cpu_regs.AX, uint8_t(cpu_regs.AX));
        R.call_near(Ip{0x0CB3}, Rid::dsp_write);
        [[fallthrough]];
    }
    case 3:
        R.block(4, Ip{0x0CB3});
        cpu_regs.AX = R.cs_word(D::cs::sb_irq_line);
        cpu_regs.DX = D::addr[size_t(Rid::dsp_block_isr)].off;
        cpu_regs.DI = D::cs::play_vector_slot;
        R.call_near(Ip{0x0CC0}, Rid::irq_install);
        [[fallthrough]];
    case 4:
        R.block(1, Ip{0x0CC0});
        R.call_near(Ip{0x0CC3}, Rid::dma1_setup);
        [[fallthrough]];
    case 5: {
        // An unknown format chooses nothing: AH goes out as it stands.
        R.block(8, Ip{0x0CC3});
        uint8_t command = output_command_of(cpu_regs.SI);
        if (command != 0) {
            R.block(2);
            set_hi(cpu_regs.AX, command);
            R.set_cs_byte(D::cs::output_command, command);
        }
        R.block(1);
        R.call_near(Ip{0x0D02}, Rid::dsp_write);
        [[fallthrough]];
    }
    case 6: write_count(R, false, 0x0D02, 0x0D0C, 0x0D11); break;
    case 7: write_count(R, true, 0x0D02, 0x0D0C, 0x0D11); break;
    }
    R.block(8, Ip{0x0D11});
    R.pop_regs(Reg::ES, Reg::DI, Reg::SI, Reg::DX, Reg::CX, Reg::BX, Reg::AX);
    R.ret_near();
}

// The handler's way out, a run from the return point `at` of the call
// before it. The exit is POP DX; POP AX; IRET at 0D4Bh, the return point of
// the CALL dsp_play_finish at 0D48h; the calls that return to 0D46h reach it
// over that CALL by a short JMP, the only thing the two bytes between hold.
template <class D>
void block_isr_end(const DrvHere<D>& R, Ip at) {
    if (at.value == 0x0D46) {
        R.block(1, at);
        at = Ip{0x0D4B};
    }
    R.block(3, at);
    R.pop_regs(Reg::DX, Reg::AX);
    R.iret();
}

// dsp_next_block from stage `from`: 0 the start, then after its calls. The
// way out is at D8Ah: the 8 bytes from D85h to dsp_play_restart hold MOV
// AH,CH; CALL; POP CX; POP AX; RET.
template <class D>
void next_block_from(const DrvHere<D>& R, int from) {
    using Rid = typename D::Rid;
    switch (from) {
    case 0:
        R.block(5);
        R.push_regs(Reg::AX, Reg::CX);
        R.set_cs_byte(D::cs::dma_page, uint8_t(R.cs_byte(D::cs::dma_page) + 1));
        R.set_cs_word(D::cs::dma_offset, 0);
        R.call_near(Ip{0x0D64}, Rid::dsp_block_count);
        [[fallthrough]];
    case 1:
        R.block(2, Ip{0x0D64});
        R.set_cs_word(D::cs::dma_count, cpu_regs.CX);
        R.call_near(Ip{0x0D6C}, Rid::dma1_setup);
        [[fallthrough]];
    case 2: {
        // Later ADPCM blocks go on without a new reference byte. The fifteen
        // bytes from 0D6Ch to 0D7Bh hold MOV AH,CS:[output_command]; CMP
        // AH,14h; JZ; DEC AH; CALL dsp_write (the command is loaded into AH
        // as at 0DB9h, whose eight bytes hold no MOV AH,AL): the CALL, the
        // JZ's target, is a run of one.
        R.block(3, Ip{0x0D6C});
        uint8_t command = R.cs_byte(D::cs::output_command);
        kit_sub8(command, OUTPUT_8BIT);
        if (command != OUTPUT_8BIT) {
            R.block(1);
            command = uint8_t(command - 1);
        }
        R.block(1);
        write_ah(R, command, 0x0D7B);
        [[fallthrough]];
    }
    case 3: write_count(R, false, 0x0D7B, 0x0D85, 0x0D8A); break;
    case 4: write_count(R, true, 0x0D7B, 0x0D85, 0x0D8A); break;
    }
    R.block(3, Ip{0x0D8A});
    R.pop_regs(Reg::CX, Reg::AX);
    R.ret_near();
}

// dsp_play_restart from stage `from`.
template <class D>
void restart_from(const DrvHere<D>& R, int from) {
    using Rid = typename D::Rid;
    switch (from) {
    case 0:
        // The 36 bytes to 0DB1h hold PUSH AX; PUSH CX; PUSH ES; the page's
        // and the offset's copies through AL and AX; LES AX with the total
        // length and its two stores (AX, ES); CALL dsp_block_count.
        R.block(11);
        R.push_regs(Reg::AX, Reg::CX, Reg::ES);
        set_lo(cpu_regs.AX, R.cs_byte(D::cs::start_page));
        R.set_cs_byte(D::cs::dma_page, uint8_t(cpu_regs.AX));
        cpu_regs.AX = R.cs_word(D::cs::start_offset);
        R.set_cs_word(D::cs::dma_offset, cpu_regs.AX);
        cpu_regs.AX = R.cs_word(D::cs::total_length);
        cpu_regs.ES = R.cs_word(uint16_t(D::cs::total_length + 2));
        R.set_cs_word(D::cs::bytes_left, cpu_regs.AX);
        R.set_cs_word(uint16_t(D::cs::bytes_left + 2), cpu_regs.ES);
        R.call_near(Ip{0x0DB1}, Rid::dsp_block_count);
        [[fallthrough]];
    case 1:
        R.block(2, Ip{0x0DB1});
        R.set_cs_word(D::cs::dma_count, cpu_regs.CX);
        R.call_near(Ip{0x0DB9}, Rid::dma1_setup);
        [[fallthrough]];
    case 2:
        R.block(2, Ip{0x0DB9});
        write_ah(R, R.cs_byte(D::cs::output_command), 0x0DC1);
        [[fallthrough]];
    case 3: write_count(R, false, 0x0DC1, 0x0DCB, 0x0DD0); break;
    case 4: write_count(R, true, 0x0DC1, 0x0DCB, 0x0DD0); break;
    }
    // POP ES; POP CX; POP AX; RET: the last of the bytes before 0DD4h, from
    // the high byte's return point (MOV AH,CH; CALL from 0DCBh).
    R.block(4, Ip{0x0DD0});
    R.pop_regs(Reg::ES, Reg::CX, Reg::AX);
    R.ret_near();
}

}  // namespace

// bytes_left and dma_offset: CX = the DMA count of the next block, which
// ends with the sample or at its 64 KB page's end; bytes_left reduced.
template <class D>
void dsp_block_count() {
    DrvHere<D> R{D::Rid::dsp_block_count};
    // One run: the smaller of the two needs no jump. The saves; bytes_left
    // less the room in place (MOV AX,dma_offset; ADD to its low word; ADC
    // of -1 with the carry to its high word), the carry as a mask (SBB
    // DX,DX: all ones where bytes_left reached the room); the count's low
    // word kept behind the mask's inverse and bytes_left cleared behind the
    // mask (MOV CX,DX; NOT CX; AND CX,[low]; AND [low],DX; AND [high],DX);
    // CX less dma_offset and 1 (SUB, DEC); the restores and RET. Sixteen.
    constexpr uint16_t low = D::cs::bytes_left, high = uint16_t(D::cs::bytes_left + 2);
    R.block(16);
    R.push_regs(Reg::AX, Reg::DX);
    const uint16_t offset = R.cs_word(D::cs::dma_offset);
    const uint32_t low_sum = uint32_t(R.cs_word(low)) + offset;
    R.set_cs_word(low, uint16_t(low_sum));
    const uint32_t high_sum = uint32_t(R.cs_word(high)) + 0xFFFFu + (low_sum >> 16);
    R.set_cs_word(high, uint16_t(high_sum));
    const uint16_t mask = high_sum >> 16 ? 0xFFFF : 0;
    uint16_t count = uint16_t(~mask & R.cs_word(low));
    R.set_cs_word(low, uint16_t(R.cs_word(low) & mask));
    R.set_cs_word(high, uint16_t(R.cs_word(high) & mask));
    count = uint16_t(count - R.cs_word(D::cs::dma_offset));
    cpu_regs.CX = uint16_t(count - 1);
    R.pop_regs(Reg::DX, Reg::AX);
    R.ret_near();
}

// DX:AX = length, ES:DI = the first data byte, CX = rate in Hz, SI = format
// code, BX = plays (0: until stopped): the first block started, with the
// handler on the card's line. Every register kept.
template <class D>
void dsp_play_start() {
    DrvHere<D> R{D::Rid::dsp_play_start};
    play_start_from(R, 0);
}
#define DSP_PLAY_START_AT(x, from) \
    DRV_INNER_AT(dsp_play_start_##x, dsp_play_start_##x, dsp_play_start, play_start_from, from)
DSP_PLAY_START_AT(at_c75, 1)
DSP_PLAY_START_AT(at_c8a, 2)
DSP_PLAY_START_AT(at_cb3, 3)
DSP_PLAY_START_AT(at_cc0, 4)
DSP_PLAY_START_AT(at_cc3, 5)
DSP_PLAY_START_AT(at_d02, 6)
DSP_PLAY_START_AT(at_d0c, 7)
#undef DSP_PLAY_START_AT

// The card's end-of-block interrupt: acknowledged, then the next block, the
// sample again, or the end of playback.
template <class D>
void dsp_block_isr() {
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::dsp_block_isr};
    // One run from the saves, the request dropped, the end of interrupt and
    // STI through the bytes-left test to its jump: nothing jumps between.
    R.block(9 + 3);
    R.push_regs(Reg::AX, Reg::DX);
    cpu_regs.DX = port(R, READ_STATUS);
    set_lo(cpu_regs.AX, R.in8(cpu_regs.DX));
    set_lo(cpu_regs.AX, EOI);
    R.out8(PIC_COMMAND, EOI);
    R.sti();
    if (R.dword_at(R.cs, D::cs::bytes_left) != 0) {
        R.block(1);  // CALL dsp_next_block, a run after the test's jump
        R.call_near(Ip{0x0D46}, Rid::dsp_next_block);
        return block_isr_end(R, Ip{0x0D46});
    }
    R.block(2);
    uint16_t left = R.cs_word(D::cs::dsp_plays_left);
    if (left != 0) {
        R.block(3);
        left = uint16_t(kit_sub16(left, 1));
        R.set_cs_word(D::cs::dsp_plays_left, left);
        if (left == 0) {
            R.block(1);  // CALL dsp_play_finish, where the count's jump goes
            R.call_near(Ip{0x0D4B}, Rid::dsp_play_finish);
            return block_isr_end(R, Ip{0x0D4B});
        }
    }
    R.block(1);
    R.call_near(Ip{0x0D46}, Rid::dsp_play_restart);
    block_isr_end(R, Ip{0x0D46});
}

template <class D>
void dsp_block_isr_at_d46() {
    DrvHere<D> R{D::Rid::dsp_block_isr_at_d46};
    block_isr_end(R, Ip{0x0D46});
}

template <class D>
void dsp_block_isr_at_d4b() {
    DrvHere<D> R{D::Rid::dsp_block_isr_at_d4b};
    block_isr_end(R, Ip{0x0D4B});
}

// The block of the next page. AX and CX kept.
template <class D>
void dsp_next_block() {
    DrvHere<D> R{D::Rid::dsp_next_block};
    next_block_from(R, 0);
}
#define DSP_NEXT_BLOCK_AT(x, from) \
    DRV_INNER_AT(dsp_next_block_##x, dsp_next_block_##x, dsp_next_block, next_block_from, from)
DSP_NEXT_BLOCK_AT(at_d64, 1)
DSP_NEXT_BLOCK_AT(at_d6c, 2)
DSP_NEXT_BLOCK_AT(at_d7b, 3)
DSP_NEXT_BLOCK_AT(at_d85, 4)
#undef DSP_NEXT_BLOCK_AT

// The sample again from its start, with the first block's command (the
// ADPCM reference byte read anew); the time constant stays. AX, CX and ES
// kept.
template <class D>
void dsp_play_restart() {
    DrvHere<D> R{D::Rid::dsp_play_restart};
    restart_from(R, 0);
}
#define DSP_PLAY_RESTART_AT(x, from) \
    DRV_INNER_AT(dsp_play_restart_##x, dsp_play_restart_##x, dsp_play_restart, restart_from, from)
DSP_PLAY_RESTART_AT(at_db1, 1)
DSP_PLAY_RESTART_AT(at_db9, 2)
DSP_PLAY_RESTART_AT(at_dc1, 3)
DSP_PLAY_RESTART_AT(at_dcb, 4)
#undef DSP_PLAY_RESTART_AT

// The end of playback: DMA channel 1 masked, the mask and the vector as
// before the start, the card's request dropped, idle. AX, DX and SI kept.
template <class D>
void dsp_play_finish() {
    DrvHere<D> R{D::Rid::dsp_play_finish};
    // One run from the saves to the vector's call: nothing jumps between.
    R.block(3 + 7);
    R.push_regs(Reg::AX, Reg::DX, Reg::SI);
    undo_start_steps(R, 0x0DEB);
    finish_tail(R, Ip{0x0DEB});
}

template <class D>
void dsp_play_finish_at_deb() {
    DrvHere<D> R{D::Rid::dsp_play_finish_at_deb};
    finish_tail(R, Ip{0x0DEB});
}

// A playback that runs: the DSP halted, then the end of playback. Nothing
// when idle. AX, DX and SI kept.
template <class D>
void dsp_play_stop() {
    DrvHere<D> R{D::Rid::dsp_play_stop};
    R.block(2);
    const uint16_t idle = R.cs_word(D::cs::dsp_play_idle);  // CMP CS:[idle],1: one read for the flags and the test
    kit_sub16(idle, 1);
    if (idle == 1) {
        R.block(1);
        return R.ret_near();
    }
    R.block(4);
    R.push_regs(Reg::AX, Reg::DX, Reg::SI);
    R.call_near(Ip{0x0E0D}, D::Rid::dsp_halt);
    undo_start(R, 0x0E21, Ip{0x0E0D});
    finish_tail(R, Ip{0x0E21});
}

template <class D>
void dsp_play_stop_at_e0d() {
    DrvHere<D> R{D::Rid::dsp_play_stop_at_e0d, D::Rid::dsp_play_stop};
    undo_start(R, 0x0E21, Ip{0x0E0D});
    finish_tail(R, Ip{0x0E21});
}

template <class D>
void dsp_play_stop_at_e21() {
    DrvHere<D> R{D::Rid::dsp_play_stop_at_e21};
    finish_tail(R, Ip{0x0E21});
}

// D0h to the DSP: first up to 99 looks, interrupts on between them, for
// the DSP to show busy (given up at once when the playback has ended), then
// up to 99 for it to show ready. AX, CX, DX and the flags kept.
template <class D>
void dsp_halt() {
    DrvHere<D> R{D::Rid::dsp_halt};
    // PUSHF, three pushes, MOV AH,D0h, MOV DX,base and ADD DL,0Ch, MOV CX,100.
    R.block(8);
    R.pushf();
    R.push_regs(Reg::AX, Reg::CX, Reg::DX);
    set_hi(cpu_regs.AX, HALT);
    cpu_regs.DX = port(R, WRITE);
    cpu_regs.CX = 100;
    bool busy = false;
    for (;;) {
        R.block(2);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        // STI, the idle test and its jump: one run.
        R.block(3);
        R.sti();
        const uint16_t idle = R.cs_word(D::cs::dsp_play_idle);  // one CMP in memory
        kit_sub16(idle, 1);
        if (idle == 1) break;
        R.block(4);
        R.cli();
        uint8_t s = R.in8(cpu_regs.DX);
        set_lo(cpu_regs.AX, s);
        kit_and8(s, 0x80);
        if (s & 0x80) {
            busy = true;
            break;
        }
        R.poll();
    }
    if (busy) {
        R.block(1);
        cpu_regs.CX = 100;
        status_wait(R, false, R.entry);
    }
    R.block(8);
    ah_to_al();
    R.out8(cpu_regs.DX, uint8_t(cpu_regs.AX));
    R.sti();
    R.pop_regs(Reg::DX, Reg::CX, Reg::AX);
    R.popf();
    R.ret_near();
}

// Where the voice's test jumps for the FM chip's sample player: its saves,
// then the player's stop.
constexpr uint16_t OPL_SAMPLE_BRANCH_AT = 0x1064;
// The 56 bytes from the entry to that branch hold the voice's tests (13 and
// 4), the stop's CALL, the DSP start's 32 and the exit's 4: the stop's call
// returns to 1040h, the start's to the exit at 1060h.
constexpr uint16_t AFTER_STOP = 0x1040, SAMPLE_START_EXIT = 0x1060;

// Far, five words: voice, far sample record, rate in Hz, plays (0: until
// stopped). Voice 0 plays through the DSP (ending what played there),
// voice 10 through the FM chip's sample player, any other does nothing.
// SI, DI and BP kept.
template <class D>
void dsp7_sample_start() {
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::dsp7_sample_start};
    // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; MOV AX,[BP+6]; CMP AX,10; JZ.
    R.block(7);
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    cpu_regs.AX = R.arg(0);
    kit_sub16(cpu_regs.AX, OPL_SAMPLE_VOICE);
    if (cpu_regs.AX == OPL_SAMPLE_VOICE) {
        opl_sample_detail::start_stop_first(R, Ip{OPL_SAMPLE_BRANCH_AT});
        return opl_sample_detail::start_from(R, 1);
    }
    R.block(2);
    kit_or16(cpu_regs.AX, cpu_regs.AX);
    if (cpu_regs.AX == 0) {
        R.block(1);  // CALL dsp_play_stop, after the voice's test
        R.call_near(Ip{AFTER_STOP}, Rid::dsp_play_stop);
        // The 32 bytes from the stop's return to the exit before 1064h hold
        // LES DI,[BP+8]; MOV AL,ES:[DI+4]; AND AX,0Fh (AH is the voice's 0);
        // MOV SI,AX; the length's two loads; ADD DI,32h; the rate's and the
        // plays' loads; CALL dsp_play_start.
        R.block(10, Ip{AFTER_STOP});
        Far rec = R.arg_far(1);
        cpu_regs.ES = rec.seg;
        cpu_regs.DI = rec.off;
        cpu_regs.SI = uint16_t(kit_and8(R.byte_at(rec.seg, uint16_t(rec.off + record::format)), 0x0F));
        cpu_regs.AX = R.word_at(rec.seg, uint16_t(rec.off + record::length));
        cpu_regs.DX = R.word_at(rec.seg, uint16_t(rec.off + record::length + 2));
        cpu_regs.DI = uint16_t(kit_add16(cpu_regs.DI, record::data));
        cpu_regs.CX = R.arg(3);
        cpu_regs.BX = R.arg(4);
        // A sample of length 0 plays nothing: its one block would be
        // counted FFFFh, 64 KB of whatever lies behind the record.
        if (cpu_regs.AX != 0 || cpu_regs.DX != 0) R.call_near(Ip{SAMPLE_START_EXIT}, Rid::dsp_play_start);
    }
    // The exit, where the start's call returns and the voice's test jumps.
    R.block(4, Ip{SAMPLE_START_EXIT});
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave();
    R.ret_far();
}

#define DSP7_MODULE_dsp_play KIT_THIS_MODULE
#include "drivers/dsp7/instantiate.h"
