#pragma once

#include "drivers/kit/driver.h"
#include "drivers/common/timer_driver_impl.h"
#include "drivers/tns7/tns_sample.h"

namespace tns_sample_detail {

constexpr uint8_t PIT_CH0_LOHI_MODE3 = 0x36;
constexpr uint8_t ONLY_TIMER_AND_KEYBOARD = 0xFC;

// PUSH AX; PUSH BX; PUSH DS; MOV AL,FCh; OUT 21h,AL. The OUT ends no run:
// the handler's first run goes on past it with the `rest` instructions up
// to its first jump, all charged here.
template <class D>
void isr_start(const DrvHere<D>& R, uint32_t rest) {
    R.block(5 + rest);
    R.push_regs(Reg::AX, Reg::BX, Reg::DS);
    set_lo(cpu_regs.AX, ONLY_TIMER_AND_KEYBOARD);
    R.out8(0x21, ONLY_TIMER_AND_KEYBOARD);
}

// The vector, channel 0 and the mask put back; int 1Ah sets IF on the way:
// the playing byte cleared (1); ES = 0 (2) and the vector's two words copied
// (4); channel 0's mode and count (MOV AL; OUT; MOV AX; OUT; MOV AL,AH; OUT);
// MOV AH,85h; INT 1Ah. After it the mask (MOV AL; OUT) and the jump back
// to the chaining.
template <class D>
void stop(const DrvHere<D>& R, uint16_t after_int) {
    R.block(15);
    R.set_cs_byte(D::cs::sample_playing, 0);
    R.set_far_at(0, VECTOR_8, R.far_at(R.cs, D::cs::old_timer_vector));
    uint16_t div = R.cs_word(D::cs::game_timer_divisor);
    R.out8(0x43, PIT_CH0_LOHI_MODE3);
    R.out8(0x40, uint8_t(div));
    R.out8(0x40, uint8_t(div >> 8));
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0x00FF) | 0x8500);
    R.intr(0x1A, Ip{after_int});
    R.block(3, Ip{after_int});
    R.out8(0x21, R.cs_byte(D::cs::saved_pic_mask));
}

template <class D>
void pass_over(const DrvHere<D>& R, uint16_t after_int) {
    timer_sample_pass_over(R, [&] { stop(R, after_int); });
}

template <class D>
void finish_play(const DrvHere<D>& R) {
    R.block(4);
    R.sti(Ip{R.entry});
    cpu_regs.DS = R.pop();
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// The play routine from its return from playback_reset on.
template <class D>
void play_tail(const DrvHere<D>& R) {
    using Rid = typename D::Rid;
    TimerSample s = timer_sample_open(R);
    if (s.length == 0) {
        R.block(2);  // the flag cleared, the jump to the end's run
        R.set_cs_byte(D::cs::sample_playing, 0);
        return finish_play(R);
    }
    timer_sample_hook(R, s, D::addr[size_t(s.delta ? Rid::tandy_delta_isr : Rid::tandy_isr)].off);
    // The vector's segment word; the rate loaded, compared with 100 and the
    // jump; below it MOV 100 and the jump past the top's test; else the
    // compare with 20000 and the jump, and from it MOV 20000.
    R.block(4);
    uint16_t rate = R.arg(3);
    if (rate < 100) {
        R.block(2);
        rate = 100;
    } else {
        R.block(2);
        if (rate >= 20000) {
            R.block(1);
            rate = 20000;
        }
    }
    // One run from the clamp's join to the end's run (a target): MOV DX,12h;
    // MOV AX,34DCh; DIV; MOV CX,AX; MOV AX,game count; XOR DX,DX; DIV CX;
    // the two stores (9), then the ports below (12).
    R.block(9 + 12);
    cpu_regs.DX = 0x0012;
    cpu_regs.AX = 0x34DC;
    R.div16(rate);
    uint16_t p = cpu_regs.AX;
    cpu_regs.DX = 0;
    cpu_regs.AX = R.cs_word(D::cs::game_timer_divisor);
    R.div16(p);
    R.set_cs_word(D::cs::chain_reload, cpu_regs.AX);
    R.set_cs_word(D::cs::chain_countdown, cpu_regs.AX);
    // MOV AL,36h; OUT; MOV AX,CX; OUT; MOV AL,AH; OUT; MOV AL,3; OUT C4h;
    // IN; its store; MOV AL,FCh; OUT.
    R.out8(0x43, PIT_CH0_LOHI_MODE3);
    R.out8(0x40, uint8_t(p));
    R.out8(0x40, uint8_t(p >> 8));
    R.out8(0xC4, 0x03);
    R.set_cs_byte(D::cs::saved_pic_mask, R.in8(0x21));
    R.out8(0x21, ONLY_TIMER_AND_KEYBOARD);
    finish_play(R);
}

}  // namespace tns_sample_detail

// One 8-bit sample to the DAC's data port per interrupt.
template <class D>
void tns_isr() {
    namespace s = tns_sample_detail;
    DrvHere<D> R{D::Rid::tandy_isr};
    // LES BX,position; MOV AL,ES:[BX]; PUSH CS; POP DS; CMP BX,end; the jump.
    s::isr_start(R, 6);
    Far pos = R.far_at(R.cs, D::cs::sample_pos);
    uint8_t b = R.byte_at(pos.seg, pos.off);
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | b);
    cpu_regs.DS = R.cs;
    if (pos.off < R.cs_word(D::cs::sample_end)) {
        R.block(3);
        R.set_cs_word(D::cs::sample_pos, uint16_t(pos.off + 1));
        R.out8(0xC5, b);
    } else {
        R.block(3);
        R.set_cs_word(D::cs::sample_pos, R.cs_word(D::cs::loop_start));
        // Where the stop's int 1Ah and the jump on to the chaining lie is
        // not known: both stand at the handler's entry, 0A66h.
        s::pass_over(R, R.entry);
        R.poll();
    }
    timer_sample_chain_step(R);
}

// Two 4-bit codes a byte, high first, each a step of delta_table.
template <class D>
void tns_delta_isr() {
    namespace s = tns_sample_detail;
    DrvHere<D> R{D::Rid::tandy_delta_isr};
    s::isr_start(R, 3);
    uint8_t phase = uint8_t(R.cs_byte(D::cs::nibble_phase) ^ 0xFF);
    R.set_cs_byte(D::cs::nibble_phase, phase);
    uint8_t code;
    if (phase == 0xFF) {
        // LES BX,position; MOV AL,ES:[BX]; PUSH CS; POP DS; CMP BX,end; the jump.
        R.block(6);
        Far pos = R.far_at(R.cs, D::cs::sample_pos);
        uint8_t b = R.byte_at(pos.seg, pos.off);
        set_lo(cpu_regs.AX, b);
        cpu_regs.DS = R.cs;
        if (pos.off >= R.cs_word(D::cs::sample_end)) {
            R.block(8);
            set_lo(cpu_regs.AX, timer_sample_rewind_delta(R));
            // As in the 8-bit handler, where the stop's int 1Ah and the jump
            // on to the chaining lie is not known: both stand at 0AE4h.
            s::pass_over(R, R.entry);
            R.poll();
            return timer_sample_chain_step(R);
        }
        // INC BX; the position stored; the byte held; MOV BL,AL; four
        // SHR BL,1 (the handler keeps no CL to shift by); the jump to the
        // level's step.
        R.block(9);
        R.set_cs_word(D::cs::sample_pos, uint16_t(pos.off + 1));
        R.set_cs_byte(D::cs::held_byte, b);
        code = uint8_t(b >> 4);
    } else {
        R.block(3);
        cpu_regs.DS = R.cs;
        code = uint8_t(R.cs_byte(D::cs::held_byte) & 0x0F);
    }
    R.block(6);
    const uint8_t current = R.cs_byte(D::cs::delta_level);  // MOV AL,[level]; ADD AL,[table+BX]
    uint8_t level = uint8_t(current + R.cs_byte(uint16_t(D::cs::delta_table + code)));
    R.set_cs_byte(D::cs::delta_level, level);
    if (level != R.cs_byte(D::cs::last_level)) {
        R.block(3);
        R.set_cs_byte(D::cs::last_level, level);
        R.out8(0xC5, level);
    }
    timer_sample_chain_step(R);
}

// Starts a sound on voice 0 (any other voice: nothing): the timer
// interrupt taken over at the sound's rate, each level to the DAC.
template <class D>
void tns_play() {
    timer_play_then<D>(tns_sample_detail::play_tail<D>);
}

template <class D>
void tns_play_at_bb6() {
    DrvHere<D> R{D::Rid::drv_slot_play_sample_at_bb6, D::Rid::drv_slot_play_sample};
    tns_sample_detail::play_tail(R);
}
