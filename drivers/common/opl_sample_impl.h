#pragma once

#include "drivers/common/opl_sample.h"
#include "drivers/common/opl_write_call.h"
#include "drivers/common/sample_chain.h"
#include "drivers/common/sample_delta.h"
#include "drivers/common/sound_record.h"
#include "drivers/kit/driver.h"

namespace opl_sample_detail {

namespace record = sound_record;
using sound_record::FORMAT_DELTA;
constexpr uint8_t PIT_CH0_LOHI_MODE3 = 0x36, PIT_CH0_LATCH = 0x06;

// The chip set-up of the start: a sustained sine on operator 1, operator 2
// silent, the channel keyed on for a quarter period of a 248 Hz tone.
struct RegWrite {
    uint8_t reg, value;
    uint16_t ret;
};
constexpr RegWrite SETUP[9] = {{0x01, 0x20, 0x0BEF}, {0x20, 0x21, 0x0BF5}, {0x60, 0xF0, 0x0BFB},
                               {0x80, 0xF0, 0x0C01}, {0xC0, 0x01, 0x0C07}, {0xE0, 0x00, 0x0C0D},
                               {0x43, 0x3F, 0x0C13}, {0xA0, 0x8F, 0x0C1D}, {0xB0, 0x2E, 0x0C23}};
constexpr RegWrite HOLD[2] = {{0xB0, 0x20, 0x0C45}, {0xA0, 0x00, 0x0C4B}};

// INC word [play_pos]: the sample's offset read again and stored.
template <class D>
void inc_play_pos(const DrvHere<D>& R) {
    R.set_cs_word(D::cs::play_pos, uint16_t(R.cs_word(D::cs::play_pos) + 1));
}

// `ret` in FMA7's numbering; the run starts at `at`.
template <class D>
void write_reg(const DrvHere<D>& R, Ip at, const RegWrite& w) {
    opl_write_call_ax(R, at, w.reg, w.value, D::code(w.ret));
}

// CLI; MOV AX,reg:value; CALL opl_write: the same write with interrupts off
// once more first. The run from `at` to the call's return is ten bytes, three
// more than those three instructions take and than any write of the table
// needs; they are counted as one instruction more, the fewest that fill
// them: a run of four.
template <class D>
void write_reg_interrupts_off(const DrvHere<D>& R, Ip at, const RegWrite& w) {
    R.block(4, at);
    R.cli();
    cpu_regs.AX = uint16_t(w.reg << 8 | w.value);
    R.call_near(Ip{D::code(w.ret)}, D::Rid::opl_write);
}

// Where a run after write `w` starts: its return point.
template <class D>
Ip after(const RegWrite& w) {
    return Ip{D::code(w.ret)};
}

// PUSH DS; PUSH CS; POP DS; CALL opl_sample_stop: the sample that plays
// ended. The run starts at `at` where its place is known.
template <class D>
void start_stop_first(const DrvHere<D>& R, Ip at) {
    R.block(4, at);
    R.push(cpu_regs.DS);
    cpu_regs.DS = R.cs;
    R.call_near(Ip{D::code(0x0B5C)}, D::Rid::opl_sample_stop);
}

// POP DI and POP SI in the start's ways out where the driver saved them.
template <class D>
constexpr uint32_t restored_si_di = D::sample_start_saves_si_di ? 2 : 0;

// The start's way out: DS back (and DI and SI where the driver saved them
// with the frame), the frame's end, RETF.
template <class D>
void start_leave(const DrvHere<D>& R) {
    cpu_regs.DS = R.pop();
    if constexpr (D::sample_start_saves_si_di) R.pop_regs(Reg::DI, Reg::SI);
    R.leave();
    R.ret_far();
}

// Where an entry into the start resumes: 0 the beginning, 1 after the stop,
// 2 + k after set-up write k, 11 + k after hold write k. The run at the
// point entered reports there; the places no text gives stand at the
// start's own entry from every point.
template <class D>
void start_from(const DrvHere<D>& R, int from) {
    using Rid = typename D::Rid;
    if (from == 0) {
        // PUSH BP; MOV BP,SP; CMP word [BP+6],0; JZ over the way out (POP
        // BP; RETF): with the stop's run after it, the 17 bytes up to the
        // stop's return, so the JZ lands 11 bytes in.
        R.block(4);
        R.enter(0);
        if (R.arg(0) != 0) {
            R.block(2);
            R.leave();
            return R.ret_far();
        }
        start_stop_first(R, Ip{uint16_t(R.entry + 0x0B)});
    }
    if (from <= 1) {
        // CLI; MOV play_idle,0; MOV AL,[BP+0Eh]; MOV plays_left,AL; LES
        // BX,[BP+8]; ADD BX,32h; the 8-bit handler's offset into a register;
        // CMP of the format with 6; the jump over a delta sample's reference
        // byte. The run starts at the stop's return point, entered there or
        // run into from the call.
        R.block(9, Ip{D::code(0x0B5C)});
        R.cli();
        R.set_cs_word(D::cs::play_idle, 0);
        R.set_cs_byte(D::cs::plays_left, R.arg_byte(4));
        const Far rec = R.arg_far(1);
        uint16_t a = uint16_t(rec.off + record::data);
        uint16_t p = a;
        bool delta = R.byte_at(rec.seg, uint16_t(rec.off + record::format)) == FORMAT_DELTA;
        if (delta) {
            R.block(6);
            uint8_t ref = R.byte_at(rec.seg, a);
            R.set_cs_byte(D::cs::held_byte, ref);
            R.set_cs_byte(D::cs::current_sample, ref);
            R.set_cs_byte(D::cs::nibble_phase, 0);
            p = uint16_t(a + 1);
        }
        // Where both formats go on: the two far pointers' four stores; MOV
        // CX the length; JCXZ.
        R.block(6);
        R.set_far_at(R.cs, D::cs::data_start, Far{a, rec.seg});
        R.set_far_at(R.cs, D::cs::play_pos, Far{p, rec.seg});
        uint16_t n = R.word_at(rec.seg, uint16_t(rec.off + record::length));
        if (n == 0) {
            R.block(5 + restored_si_di<D>);  // the flag set, STI, the pops, RETF
            R.set_cs_word(D::cs::play_idle, 1);
            R.sti();
            return start_leave(R);
        }
        // ADD CX,BX; DEC CX; MOV data_end,CX; XOR AX,AX; MOV ES,AX; the
        // vector's two loads and two stores; its two new words.
        R.block(11);
        R.set_cs_word(D::cs::data_end, uint16_t(a + n - 1));
        R.set_far_at(R.cs, D::cs::saved_timer_vector, R.far_at(0, VECTOR_8));
        uint16_t isr = D::addr[size_t(delta ? Rid::opl_sample_delta_isr : Rid::opl_sample_isr)].off;
        R.set_far_at(0, VECTOR_8, Far{isr, R.cs});
    }
    for (int k = from <= 1 ? 0 : from - 1; k < 9 && from <= 9; k++) {
        const Ip at = k == 0 ? Ip{R.entry} : after<D>(SETUP[k - 1]);
        if (k == 7) write_reg_interrupts_off(R, at, SETUP[k]);  // the tone's F-number
        else write_reg(R, at, SETUP[k]);
    }
    if (from <= 10) {
        R.block(6, after<D>(SETUP[8]));
        R.out8(0x43, PIT_CH0_LOHI_MODE3);
        R.out8(0x40, 0);
        R.out8(0x40, 0);
        for (;;) {  // about 1 ms: 1194 PIT ticks at 2 counts a tick
            // MOV AL,06h; OUT 43h,AL; IN AL,40h; MOV AH,AL; IN AL,40h;
            // XCHG AH,AL; CMP AX,F6ADh; JG.
            R.block(8);
            R.out8(0x43, PIT_CH0_LATCH);
            uint8_t lo = R.in8(0x40);
            uint8_t hi = R.in8(0x40);
            if (int16_t(uint16_t(hi << 8 | lo)) <= int16_t(0xF6AD)) break;
            R.poll();
        }
    }
    for (int k = from <= 10 ? 0 : from - 10; k < 2; k++) write_reg(R, k == 0 ? Ip{R.entry} : after<D>(HOLD[k - 1]), HOLD[k]);
    // The rate's clamp, from the last hold write's return (0C4Bh) up to the
    // dividend's load, 0C61h, six bytes before the first DIV (0C67h): MOV
    // BX,[BP+0Ch]; CMP BX,100; JNB; then below 100 MOV BX,100 and a JMP on,
    // else CMP BX,20000; JB on; MOV BX,20000. Each branch is a run of its
    // own; their places no text gives stand at the start's entry.
    R.block(3, after<D>(HOLD[1]));
    uint16_t r = R.arg(3);
    R.block(2);
    if (r < 100) r = 100;
    else if (r >= 20000) {
        R.block(1);
        r = 20000;
    }
    // From 0C61h one run to the RETF: MOV DX; MOV AX; DIV; the quotient's
    // MOV; XOR DX,DX; the divisor's load (the seven bytes up to the second
    // DIV at 0C70h); DIV; the two stores; MOV AL,36h; OUT; two MOVs and two
    // OUTs of the reload; STI; POP DS (and DI and SI where saved); POP BP;
    // RETF.
    R.block(19 + restored_si_di<D>);
    cpu_regs.DX = 0x0012;
    cpu_regs.AX = 0x34DC;
    R.div16(r);
    uint16_t d = cpu_regs.AX;
    cpu_regs.DX = 0;
    cpu_regs.AX = R.cs_word(D::cs::game_timer_divisor);
    R.div16(d);
    R.set_cs_word(D::cs::chain_reload, cpu_regs.AX);
    R.set_cs_word(D::cs::chain_count, cpu_regs.AX);
    R.out8(0x43, PIT_CH0_LOHI_MODE3);
    R.out8(0x40, uint8_t(d));
    R.out8(0x40, uint8_t(d >> 8));
    R.sti();
    start_leave(R);
}

// Register 40h written straight to the ports, with the index delay between
// (the delta handler of a driver with D::delta_index_reads set waits that
// fixed number of status reads instead). Its first run is at `first_at`
// where it is entered there, else at the routine's place.
template <class D>
void level_write(const DrvHere<D>& R, uint8_t level, bool delta, uint16_t first_at = 0) {
    R.block(8, Ip{first_at ? first_at : R.entry});
    R.push_regs(Reg::CX, Reg::DX);
    R.set_cs_byte(D::cs::last_level, level);
    cpu_regs.DX = R.cs_word(D::cs::opl_base_port);
    R.out8(cpu_regs.DX, 0x40);
    cpu_regs.CX = delta && D::delta_index_reads ? D::delta_index_reads : R.cs_word(D::cs::opl_index_delay);
    do {
        R.block(2);
        R.in8(cpu_regs.DX);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX != 0) R.poll();
    } while (cpu_regs.CX != 0);
    // INC DX; AL = the level; OUT; POP DX; POP CX.
    R.block(5);
    R.out8(uint16_t(cpu_regs.DX + 1), level);
    R.pop_regs(Reg::DX, Reg::CX);
}

template <class D>
void level_of(const DrvHere<D>& R, uint8_t sample, bool delta) {
    R.block(4);
    uint8_t level = R.cs_byte(uint16_t(D::cs::level_table + sample));
    if (level != R.cs_byte(D::cs::last_level)) level_write(R, level, delta);
}

// The end of every tick: the game's handler every chain_reload ticks (a far
// jump into it, which ends the interrupt), else the end of interrupt here.
template <class D>
void chain_step(const DrvHere<D>& R) {
    sample_chain_step(R, SampleChain{D::cs::chain_count, D::cs::chain_reload, D::cs::saved_timer_vector});
}

// A tick that found the data's end goes back to the chain step, which lies
// before its end-of-data code: the jump is a poll point.
template <class D>
void jump_back_to_chain_step(const DrvHere<D>& R) {
    R.poll();
    chain_step(R);
}

// The jump back to the chain step after the end of playback's last write:
// a run of its own, one instruction at that write's return offset `ret`.
template <class D>
void jump_back_after_last_write(const DrvHere<D>& R, uint16_t ret) {
    R.block(1, Ip{D::code(ret)});
    jump_back_to_chain_step(R);
}

// The end of playback's register writes: B0h = 01h, 40h = 01h, 00h = 00h.
constexpr RegWrite END[3] = {{0xB0, 0x01, 0}, {0x40, 0x01, 0}, {0x00, 0x00, 0}};

// The end of playback's register writes from write k on, then the jump
// back. Write 0's MOV AX and CALL close the run that put the timer back
// (its OUTs do not end it), charged by that run; every later write is a run
// of its own from the return point of the write before it.
template <class D>
void end_writes(const DrvHere<D>& R, int from_write, const uint16_t (&rets)[3]) {
    if (from_write == 0) {
        cpu_regs.AX = uint16_t(END[0].reg << 8 | END[0].value);
        R.call_near(Ip{D::code(rets[0])}, D::Rid::opl_write);
        from_write = 1;
    }
    for (int k = from_write; k < 3; k++)
        opl_write_call_ax(R, Ip{D::code(rets[k - 1])}, END[k].reg, END[k].value, D::code(rets[k]));
    jump_back_after_last_write(R, rets[2]);
}

// The end of playback from write k on (0: the beginning), then the chain
// step. From the beginning, one run up to the first write's CALL.
template <class D>
void end_of_playback(const DrvHere<D>& R, int from_write, const uint16_t (&rets)[3]) {
    if (from_write == 0) {
        // MOV CS:[idle],1; the vector through ES = 0 (XOR AX,AX; MOV ES,AX;
        // each word's MOV AX and store); MOV AL,36h; OUT 43h; MOV AX,[divisor];
        // OUT 40h; MOV AL,AH; OUT 40h; and the first write's MOV AX and CALL.
        R.block(13 + 2);
        R.set_cs_word(D::cs::play_idle, 1);
        R.set_far_at(0, VECTOR_8, R.far_at(R.cs, D::cs::saved_timer_vector));
        uint16_t div = R.cs_word(D::cs::game_timer_divisor);
        R.out8(0x43, PIT_CH0_LOHI_MODE3);
        R.out8(0x40, uint8_t(div));
        R.out8(0x40, uint8_t(div >> 8));
    }
    end_writes(R, from_write, rets);
}

// A pass is over: the next one, or the end of playback when none is left.
// A count that is not 0 is taken down in a run of its own after the test's
// jump: the decrement and the jump on what it left.
template <class D>
bool pass_over(const DrvHere<D>& R) {
    R.block(3);
    if (R.cs_byte(D::cs::plays_left) == 0) return false;
    R.block(2);  // DEC CS:[plays_left]: the byte read again; JNZ
    const uint8_t left = uint8_t(R.cs_byte(D::cs::plays_left) - 1);
    R.set_cs_byte(D::cs::plays_left, left);
    return left == 0;
}

constexpr uint16_t ISR_ENDS[3] = {0x0A59, 0x0A5F, 0x0A64};
constexpr uint16_t DELTA_ENDS[3] = {0x0B3E, 0x0B44, 0x0B49};

// PUSH AX; PUSH BX; PUSH DS; PUSH CS; POP DS, and the `rest` instructions
// after them up to the handler's first jump: one run.
template <class D>
void enter_isr(const DrvHere<D>& R, uint32_t rest) {
    R.block(5 + rest);
    R.push_regs(Reg::AX, Reg::BX, Reg::DS);
    cpu_regs.DS = R.cs;
}

}  // namespace opl_sample_detail

// Far, five words: 0, far sample record, rate in Hz, passes (0: until
// stopped). Ends the sample that plays, sets up the chip's channel 0 and
// puts its handler into vector 8 with the PIT at the sample rate.
template <class D>
void opl_sample_start() {
    DrvHere<D> R{D::Rid::opl_sample_start};
    opl_sample_detail::start_from(R, 0);
}
#define OPL_SAMPLE_START_AT(x, from)                                       \
    template <class D>                                                     \
    void opl_sample_start_##x() {                                          \
        DrvHere<D> R{D::Rid::opl_sample_start_##x, D::sample_start};       \
        opl_sample_detail::start_from(R, from);                            \
    }
OPL_SAMPLE_START_AT(at_b5c, 1)
OPL_SAMPLE_START_AT(at_bef, 2)
OPL_SAMPLE_START_AT(at_bf5, 3)
OPL_SAMPLE_START_AT(at_bfb, 4)
OPL_SAMPLE_START_AT(at_c01, 5)
OPL_SAMPLE_START_AT(at_c07, 6)
OPL_SAMPLE_START_AT(at_c0d, 7)
OPL_SAMPLE_START_AT(at_c13, 8)
OPL_SAMPLE_START_AT(at_c1d, 9)
OPL_SAMPLE_START_AT(at_c23, 10)
OPL_SAMPLE_START_AT(at_c45, 11)
OPL_SAMPLE_START_AT(at_c4b, 12)
#undef OPL_SAMPLE_START_AT

// One tick of an 8-bit sample: the byte's level, or at the last byte the
// next pass or the end of playback.
template <class D>
void opl_sample_isr() {
    using namespace opl_sample_detail;
    DrvHere<D> R{D::Rid::opl_sample_isr};
    enter_isr(R, 5);
    Far pos = R.far_at(R.cs, D::cs::play_pos);
    uint8_t b = R.byte_at(pos.seg, pos.off);
    if (pos.off < R.cs_word(D::cs::data_end)) {
        inc_play_pos(R);
        level_of(R, b, false);
        return chain_step(R);
    }
    R.block(2);
    R.set_cs_word(D::cs::play_pos, R.cs_word(D::cs::data_start));
    if (pass_over(R)) return end_of_playback(R, 0, ISR_ENDS);
    jump_back_to_chain_step(R);
}

// One tick of a sample of 4-bit delta codes, the high half of a byte first.
template <class D>
void opl_sample_delta_isr() {
    using namespace opl_sample_detail;
    DrvHere<D> R{D::Rid::opl_sample_delta_isr};
    enter_isr(R, 3);
    uint8_t phase = uint8_t(R.cs_byte(D::cs::nibble_phase) ^ 0xFF);
    R.set_cs_byte(D::cs::nibble_phase, phase);
    uint8_t code;
    if (phase == 0) {
        R.block(3);
        code = R.cs_byte(D::cs::held_byte) & 0x0F;
    } else {
        R.block(5);
        Far pos = R.far_at(R.cs, D::cs::play_pos);
        uint8_t b = R.byte_at(pos.seg, pos.off);
        if (pos.off >= R.cs_word(D::cs::data_end)) {
            R.block(8);
            using c = typename D::cs;
            sample_rewind_delta(R, DeltaRewind{c::data_start, c::play_pos, c::held_byte, c::current_sample, c::nibble_phase});
            if (pass_over(R)) return end_of_playback(R, 0, DELTA_ENDS);
            return jump_back_to_chain_step(R);
        }
        // INC play_pos; MOV held_byte,AL; four SHR AL,1 for the high half
        // (CX is the interrupted code's: no shift by CL).
        R.block(6);
        inc_play_pos(R);
        R.set_cs_byte(D::cs::held_byte, b);
        code = uint8_t(b >> 4);
    }
    R.block(5);
    const uint8_t current = R.cs_byte(D::cs::current_sample);  // MOV AL,[current]; ADD AL,[table+BX]
    uint8_t s = uint8_t(current + R.cs_byte(uint16_t(D::cs::delta_table + code)));
    R.set_cs_byte(D::cs::current_sample, s);
    level_of(R, s, true);
    chain_step(R);
}

#define OPL_SAMPLE_END_AT(isr, x, k, rets) \
    DRV_INNER_AT(isr##_##x, isr##_##x, isr, opl_sample_detail::end_of_playback, k, opl_sample_detail::rets)
OPL_SAMPLE_END_AT(opl_sample_isr, at_a59, 1, ISR_ENDS)
OPL_SAMPLE_END_AT(opl_sample_isr, at_a5f, 2, ISR_ENDS)
OPL_SAMPLE_END_AT(opl_sample_isr, at_a64, 3, ISR_ENDS)
OPL_SAMPLE_END_AT(opl_sample_delta_isr, at_b3e, 1, DELTA_ENDS)
OPL_SAMPLE_END_AT(opl_sample_delta_isr, at_b44, 2, DELTA_ENDS)
OPL_SAMPLE_END_AT(opl_sample_delta_isr, at_b49, 3, DELTA_ENDS)
#undef OPL_SAMPLE_END_AT

// Entries that only a driver's own jumps reach, not FMA7's: the CALL of the
// end's last register write, with AX as found; the register-40h write from
// its PUSH CX, AL the level; and the end of a delta playback from the PIT's
// low byte, AX the game's divisor. Each reports its own run there; the
// places after it that no text gives stand at its handler's start.
template <class D>
void opl_sample_isr_end_call() {
    using namespace opl_sample_detail;
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::opl_sample_isr_end_call, Rid::opl_sample_isr};
    R.block(1, Ip{DrvHere<D>::at(Rid::opl_sample_isr_end_call).off});
    R.call_near(Ip{D::code(ISR_ENDS[2])}, D::Rid::opl_write);
    jump_back_after_last_write(R, ISR_ENDS[2]);
}

template <class D>
void opl_sample_delta_isr_level_write() {
    using namespace opl_sample_detail;
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::opl_sample_delta_isr_level_write, Rid::opl_sample_delta_isr};
    level_write(R, uint8_t(cpu_regs.AX), true, DrvHere<D>::at(Rid::opl_sample_delta_isr_level_write).off);
    chain_step(R);
}

template <class D>
void opl_sample_delta_isr_end_pit() {
    using namespace opl_sample_detail;
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::opl_sample_delta_isr_end_pit, Rid::opl_sample_delta_isr};
    R.block(3 + 2, Ip{DrvHere<D>::at(Rid::opl_sample_delta_isr_end_pit).off});  // OUT 40h; MOV AL,AH; OUT 40h, and the first write's MOV AX and CALL
    R.out8(0x40, uint8_t(cpu_regs.AX));
    R.out8(0x40, uint8_t(cpu_regs.AX >> 8));
    end_writes(R, 0, DELTA_ENDS);
}
