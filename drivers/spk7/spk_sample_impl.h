#pragma once

#include "drivers/kit/driver.h"
#include "drivers/common/timer_driver_impl.h"
#include "drivers/spk7/spk_sample.h"

namespace spk_sample_detail {

constexpr uint8_t PIT_CH0_LOHI_MODE3 = 0x36, PIT_CH2_LOHI_MODE3 = 0xB6, PIT_CH2_LOHI_MODE2 = 0xB4;
constexpr uint8_t ONLY_TIMER_AND_KEYBOARD = 0xFC;

// A level as the speaker's gate (bit 0) and data (bit 1) in port 61h, each
// way charged by what runs on it: MOV AH,AL; IN AL,61h; CMP AH,56h; the jump;
// below it AND and the jump to the OUT; else CMP AH,AAh and the jump, then
// OR 3 and the jump, or AND FEh and OR 2; the OUT its own run (a target).
template <class D>
void send_level(const DrvHere<D>& R, uint8_t level) {
    R.block(4);
    uint8_t p = R.in8(0x61);
    if (level < 0x56) {
        R.block(2);
        p = uint8_t(p & 0xFD);
    } else {
        R.block(2);
        R.block(2);
        if (level < 0xAA) p = uint8_t(p | 0x03);
        else p = uint8_t((p & 0xFE) | 0x02);
    }
    R.block(1);
    R.out8(0x61, p);
}

// PUSH AX; PUSH BX; PUSH DS; MOV AL,FCh; OUT 21h,AL; MOV AL,B6h; OUT 43h,AL.
// Its OUTs end no run: the handler's first run goes on past them with the
// `rest` instructions up to its first jump, all charged here.
template <class D>
void isr_start(const DrvHere<D>& R, uint32_t rest) {
    R.block(7 + rest);
    R.push_regs(Reg::AX, Reg::BX, Reg::DS);
    R.out8(0x21, ONLY_TIMER_AND_KEYBOARD);
    R.out8(0x43, PIT_CH2_LOHI_MODE3);
}

// The vector, both PIT channels, the speaker and the mask put back: the
// playing byte cleared (1); ES = 0 (2) and the vector's two words copied
// (4); channel 0's mode and count (MOV AL; OUT; MOV AX; OUT; MOV AL,AH; OUT);
// channel 2's mode (2); IN, AND, OUT of port 61h; the mask (MOV AL; OUT);
// and the jump on to the chain step. The handlers jump only forward (no
// poll at a pass's end): the level's OUT runs on into the chain step, so
// the pass's end, laid out before the level's code, jumps over it.
template <class D>
void stop(const DrvHere<D>& R) {
    R.block(21);
    R.set_cs_byte(D::cs::voice_active, 0);
    R.set_far_at(0, VECTOR_8, R.far_at(R.cs, D::cs::old_timer_vector));
    uint16_t div = R.cs_word(D::cs::game_timer_divisor);
    R.out8(0x43, PIT_CH0_LOHI_MODE3);
    R.out8(0x40, uint8_t(div));
    R.out8(0x40, uint8_t(div >> 8));
    R.out8(0x43, PIT_CH2_LOHI_MODE3);
    R.out8(0x61, uint8_t(R.in8(0x61) & 0xFC));
    R.out8(0x21, R.cs_byte(D::cs::saved_pic_mask));
}

// The end of a pass: another one, or the stop when the passes are used up.
template <class D>
void pass_over(const DrvHere<D>& R) {
    timer_sample_pass_over(R, [&] { stop(R); });
}

// The play routine from its return from playback_reset on.
template <class D>
void play_tail(const DrvHere<D>& R) {
    using Rid = typename D::Rid;
    TimerSample s = timer_sample_open(R);
    if (s.length == 0) {
        R.block(5);  // the flag cleared, STI, POP DS, POP BP, RETF
        R.set_cs_byte(D::cs::voice_active, 0);
        R.sti();
        cpu_regs.DS = R.pop();
        R.leave();
        return R.ret_far();
    }
    timer_sample_hook(R, s, D::addr[size_t(s.delta ? Rid::speaker_delta_isr : Rid::speaker_isr)].off);
    // One run from here to the RETF, nothing in it a jump or a target: the
    // vector's segment word; MOV DX,12h; MOV AX,34DCh; DIV; MOV BX,AX;
    // MOV AX,game count; XOR DX,DX; DIV BX; the three stores (11), the
    // ports below (16), STI, POP DS, POP BP, RETF (4).
    R.block(11 + 16 + 4);
    cpu_regs.DX = 0x0012;
    cpu_regs.AX = 0x34DC;
    R.div16(R.arg(3));
    uint16_t d = cpu_regs.AX;
    cpu_regs.DX = 0;
    cpu_regs.AX = R.cs_word(D::cs::game_timer_divisor);
    R.div16(d);
    R.set_cs_word(D::cs::chain_reload, cpu_regs.AX);
    R.set_cs_word(D::cs::chain_countdown, cpu_regs.AX);
    R.set_cs_word(D::cs::voice_divisor, d);
    // Channel 0: MOV AL,36h; OUT; MOV AL,BL; OUT; MOV AL,BH; OUT. Channel 2:
    // three MOV AL and OUT pairs. The mask: IN; its store; MOV AL,FCh; OUT.
    R.out8(0x43, PIT_CH0_LOHI_MODE3);
    R.out8(0x40, uint8_t(d));
    R.out8(0x40, uint8_t(d >> 8));
    R.out8(0x43, PIT_CH2_LOHI_MODE2);
    R.out8(0x42, 0x02);
    R.out8(0x42, 0x00);
    R.set_cs_byte(D::cs::saved_pic_mask, R.in8(0x21));
    R.out8(0x21, ONLY_TIMER_AND_KEYBOARD);
    R.sti(Ip{R.entry});
    cpu_regs.DS = R.pop();
    R.leave();
    R.ret_far();
}

}  // namespace spk_sample_detail

// One level of an 8-bit sound per interrupt.
template <class D>
void spk_isr() {
    namespace s = spk_sample_detail;
    DrvHere<D> R{D::Rid::speaker_isr};
    s::isr_start(R, 6);  // LES BX,position; its byte; DS = CS; CMP; the jump
    Far pos = R.far_at(R.cs, D::cs::sample_pos);
    uint8_t b = R.byte_at(pos.seg, pos.off);
    cpu_regs.DS = R.cs;
    if (pos.off >= R.cs_word(D::cs::sample_end)) {
        R.block(3);
        R.set_cs_word(D::cs::sample_pos, R.cs_word(D::cs::loop_start));
        s::pass_over(R);
    } else {
        R.block(2);
        R.set_cs_word(D::cs::sample_pos, uint16_t(pos.off + 1));
        s::send_level(R, b);
    }
    timer_sample_chain_step(R);
}

// Two 4-bit codes a byte, high first, each a step of delta_table.
template <class D>
void spk_delta_isr() {
    namespace s = spk_sample_detail;
    DrvHere<D> R{D::Rid::speaker_delta_isr};
    s::isr_start(R, 4);
    cpu_regs.DS = R.cs;
    uint8_t phase = uint8_t(R.cs_byte(D::cs::nibble_phase) ^ 0xFF);
    R.set_cs_byte(D::cs::nibble_phase, phase);
    uint8_t code;
    bool pass_end = false;
    if (phase == 0) {
        R.block(2);
        code = uint8_t(R.cs_byte(D::cs::held_byte) & 0x0F);
    } else {
        R.block(5);
        Far pos = R.far_at(R.cs, D::cs::sample_pos);
        uint8_t b = R.byte_at(pos.seg, pos.off);
        if (pos.off >= R.cs_word(D::cs::sample_end)) {
            pass_end = true;
            code = 0;
        } else {
            // INC BX; the position stored; the byte held; MOV BL,AL; four
            // SHR BL,1 (the handler keeps no CL to shift by); the jump to
            // the level's step.
            R.block(9);
            R.set_cs_word(D::cs::sample_pos, uint16_t(pos.off + 1));
            R.set_cs_byte(D::cs::held_byte, b);
            code = uint8_t(b >> 4);
        }
    }
    if (pass_end) {
        R.block(8);
        timer_sample_rewind_delta(R);
        s::pass_over(R);
    } else {
        // XOR BH,BH; MOV AL,level; ADD AL,[BX+table]; the level stored;
        // CMP AL,last; JZ.
        R.block(6);
        const uint8_t was = R.cs_byte(D::cs::delta_level);
        const uint8_t level = uint8_t(was + R.cs_byte(uint16_t(D::cs::delta_table + code)));
        R.set_cs_byte(D::cs::delta_level, level);
        if (level != R.cs_byte(D::cs::last_level)) {
            R.block(1);  // the last level stored, in the send's run
            R.set_cs_byte(D::cs::last_level, level);
            s::send_level(R, level);
        }
    }
    timer_sample_chain_step(R);
}

// Starts a sound on voice 0 (any other voice: nothing): the timer
// interrupt taken over at the sound's rate, the speaker driven per level.
template <class D>
void spk_play() {
    timer_play_then<D>(spk_sample_detail::play_tail<D>);
}

template <class D>
void spk_play_at_8ac() {
    DrvHere<D> R{D::Rid::drv_slot_play_sample_at_8ac, D::Rid::drv_slot_play_sample};
    spk_sample_detail::play_tail(R);
}
