// The game's timer (see timer.h). Included only by the file of each program
// that instantiates it.
#pragma once

#include "game/common/dec_jg.h"
#include "game/common/held_steps.h"
#include "game/common/system/timer.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace timer_detail {

constexpr uint16_t DIVISOR_100HZ = 11932;   // 2E9Ch: 99.998 interrupts a second
constexpr uint16_t DIVIDER_100HZ = 5;       // every fifth interrupt is a game tick
constexpr uint16_t CHAIN_TICKS = 100;
constexpr uint16_t CALLBACK_SLOTS = 5;

constexpr uint16_t PIC_COMMAND = 0x20;
constexpr uint16_t PIT_CHANNEL0 = 0x40, PIT_CONTROL = 0x43, SPEAKER = 0x61;
constexpr uint8_t EOI = 0x20;
constexpr uint8_t SPEAKER_BITS = 0x03;
constexpr uint16_t VECTOR8_OFF = 0x0020, VECTOR8_SEG = 0x0022;

// Steps 2 to 9 of every installation: the callback list emptied, the
// speaker off, channel 2's mode, the vector taken over with IRQ0 and IRQ1
// masked, channel 0's divisor (in DX), the restore registered. The
// installers' shared tail, its 107 bytes: CLI, the three clears, STI; IN,
// AND, OUT to the speaker; MOV AL,0B6h and OUT; IN, OR, OUT and CLI; XOR
// AX,AX, MOV ES,AX, the offset word into AX, CMP, JZ and its store; the
// segment word into AX, CS into BX, CMP, JZ and the three stores; IN, AND,
// OUT and STI; MOV AL,DL, OUT, MOV AL,DH, OUT; PUSH CS, MOV AX and PUSH AX,
// the call; ADD SP,4, POP BP, RETF. Where a program's text places the tail,
// its first block is charged there. Its last bytes are fixed back from the
// restore's entry, which follows it: the offset's JZ lands on the segment
// word's load 37h before it, the segment's JZ on the unmask 1Eh before it,
// and the registration returns 5 before it.
template <class P>
void install(Here<P>& R, uint16_t divisor) {
    const uint16_t end = Here<P>::at(P::Rid::timer_restore).off;
    const Ip segment_test{uint16_t(end - 0x37)}, unmask{uint16_t(end - 0x1E)}, registered{uint16_t(end - 0x05)};
    R.block(5, KIT_CS_PLACE(P, R, timer_install_tail));
    R.cli();
    R.set_ds_byte(P::ds::timer_busy, 0);
    R.set_ds_far(P::ds::timer_callbacks, Far{0, 0});
    R.sti();
    R.block(3);
    set_lo(cpu_regs.AX, uint8_t(R.in8(SPEAKER) & ~SPEAKER_BITS));
    R.out8(SPEAKER, lo(cpu_regs.AX));
    R.block(2);
    set_lo(cpu_regs.AX, 0xB6);
    R.out8(PIT_CONTROL, 0xB6);
    R.block(3);  // IN, OR, OUT: the run ends at the mask's write, the CLI after it
    set_lo(cpu_regs.AX, uint8_t(R.mask_irqs(Routine::IRQ0_IRQ1) | Routine::IRQ0_IRQ1));
    R.block(1);
    R.cli();

    // The BIOS vector saved the first time stays saved. The table is read
    // through ES = 0, which stays so.
    R.block(5);
    cpu_regs.ES = 0;
    const RoutineAddr& isr = Here<P>::at(P::Rid::timer_isr);
    uint16_t isr_cs = kit_runtime_cs(isr.seg);
    cpu_regs.AX = R.word_at(0, VECTOR8_OFF);
    if (cpu_regs.AX != isr.off) {
        R.block(1);
        R.set_ds_word(P::ds::timer_saved_vector, cpu_regs.AX);
    }
    R.block(4, segment_test);
    cpu_regs.AX = R.word_at(0, VECTOR8_SEG);
    cpu_regs.BX = R.cs;
    if (cpu_regs.AX != isr_cs) {
        R.block(3);
        R.set_ds_word(uint16_t(P::ds::timer_saved_vector + 2), cpu_regs.AX);
        R.set_word_at(0, VECTOR8_OFF, isr.off);
        R.set_word_at(0, VECTOR8_SEG, isr_cs);
    }
    R.block(3, unmask);  // IN, AND, OUT: the run ends at the mask's write, the STI after it
    R.unmask_irqs(Routine::IRQ0_IRQ1);
    R.block(1);
    R.sti();

    // MOV AL and OUT for each byte of the divisor: the run ends at each.
    R.block(2);
    set_lo(cpu_regs.AX, lo(divisor));
    R.out8(PIT_CHANNEL0, lo(divisor));
    R.block(2);
    set_lo(cpu_regs.AX, hi(divisor));
    R.out8(PIT_CHANNEL0, hi(divisor));
    // PUSH CS; MOV AX and PUSH AX, the restore's offset; CALL; then ADD
    // SP,4; POP BP; RETF, the last two in the installer.
    R.block(4);
    const Far restore = Here<P>::far_to(P::Rid::timer_restore);
    cpu_regs.AX = restore.off;
    R.call_far(registered, P::Rid::sys_add_exit_handler, restore);
    R.block(3, registered);
    held_steps::args_removed_flags(4);
}

// q = 10000h / d, a signed division that stops the run when it does not fit.
// With the rate installers' PUSH BP and MOV BP,SP: MOV DX,1; XOR AX,AX;
// IDIV word [BP+6].
template <class P>
uint16_t game_tick_divider(Here<P>& R, uint16_t d, Ip division) {
    R.block(5);
    cpu_regs.DX = 1;
    cpu_regs.AX = 0;
    R.idiv16(d, division);
    return cpu_regs.AX;
}

// One pass's test of the count in DX:AX against the 32-bit end at seg:off,
// after the CALL that read it: CMP DX,[high]; JB back; JA out; CMP AX,[low];
// JB back. The high words decide alone (2 or 3 instructions), equal ones
// take the low words too (5); the low word is read only then, and the flags
// are the last CMP's. True when the count has reached the end.
// The test is one run, reported at `at`.
template <class P>
bool count_reached(const Here<P>& R, uint16_t seg, uint16_t off, Ip at) {
    const uint16_t high = R.word_at(seg, uint16_t(off + 2));
    kit_sub16(cpu_regs.DX, high);
    if (cpu_regs.DX != high) {
        R.block(cpu_regs.DX < high ? 2 : 3, at);
        return cpu_regs.DX > high;
    }
    const uint16_t low = R.word_at(seg, off);
    kit_sub16(cpu_regs.AX, low);
    R.block(5, at);
    return cpu_regs.AX >= low;
}
template <class P>
bool count_reached(const Here<P>& R, uint16_t seg, uint16_t off) {
    return count_reached(R, seg, off, Ip{R.entry});
}

// Waits until the count that `read` returns in DX:AX has reached the end at
// seg:off (unsigned 32-bit): each pass PUSH CS and the near CALL of the
// reader, in the waits' own segment, and the test above, 4, 5 or 7
// instructions by path. The pass starts at `head` (the JBs' target, where
// the loop polls) and its read returns to `back`, where the test's run
// starts.
template <class P>
void wait_until(Here<P>& R, typename P::Rid read, uint16_t seg, uint16_t off, Ip head, Ip back) {
    IdleProbe probe;  // the passes before the count moves
    for (;;) {
        R.block(2, head);
        R.call_far(back, read);
        if (count_reached(R, seg, off, back)) break;
        R.poll_probe(probe, head);
    }
    R.end_probe(probe);
}

}  // namespace timer_detail

template <class P>
void timer_install_100hz_chain() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_install_100hz_chain};
    // PUSH BP, MOV BP,SP, MOV DX, its four stores and the JMP to the tail.
    R.enter(0);
    R.block(8);
    cpu_regs.DX = DIVISOR_100HZ;
    R.set_ds_word(P::ds::timer_divider_reload, DIVIDER_100HZ);
    R.set_ds_word(P::ds::timer_divider_left, DIVIDER_100HZ);
    R.set_ds_word(P::ds::timer_chain_countdown, CHAIN_TICKS);
    R.set_ds_byte(P::ds::timer_chain_limit, 1);
    install(R, DIVISOR_100HZ);
    R.leave_ret_far();
}

template <class P>
void timer_install_100hz() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_install_100hz};
    // PUSH BP, MOV BP,SP, MOV DX, its four stores and the JMP to the tail.
    R.enter(0);
    R.block(8);
    cpu_regs.DX = DIVISOR_100HZ;
    R.set_ds_word(P::ds::timer_divider_reload, DIVIDER_100HZ);
    R.set_ds_word(P::ds::timer_divider_left, DIVIDER_100HZ);
    R.set_ds_byte(P::ds::timer_chain_limit, 0);
    R.set_ds_byte(P::ds::timer_chain, 1);
    install(R, DIVISOR_100HZ);
    R.leave_ret_far();
}

template <class P>
void timer_install_rate() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_install_rate};
    R.enter(0);
    uint16_t q = game_tick_divider(R, R.arg(0), Ip{P::cs::timer_rate_division});
    // Its four stores around MOV DX,[BP+6] (the division left its remainder
    // in DX), and the JMP to the tail.
    R.block(6);
    cpu_regs.DX = R.arg(0);
    R.set_ds_word(P::ds::timer_divider_reload, q);
    R.set_ds_word(P::ds::timer_divider_left, q);
    R.set_ds_byte(P::ds::timer_chain_limit, 0);
    R.set_ds_byte(P::ds::timer_chain, 1);
    install(R, cpu_regs.DX);
    R.leave_ret_far();
}

template <class P>
void timer_install_rate_chain() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_install_rate_chain};
    R.enter(0);
    uint16_t q = game_tick_divider(R, R.arg(0), Ip{P::cs::timer_rate_chain_division});
    // Its four stores around MOV DX,[BP+6] (the division left its remainder
    // in DX); it runs on into the tail.
    R.block(5);
    cpu_regs.DX = R.arg(0);
    R.set_ds_word(P::ds::timer_divider_reload, q);
    R.set_ds_word(P::ds::timer_divider_left, q);
    R.set_ds_word(P::ds::timer_chain_countdown, CHAIN_TICKS);
    R.set_ds_byte(P::ds::timer_chain_limit, 1);
    install(R, cpu_regs.DX);
    R.leave_ret_far();
}

// XOR AX,AX; MOV ES,AX; MOV AX,ES:[22h]; MOV BX,CS; CMP AX,BX; JNZ out;
// CMP word ES:[20h],handler; JNZ out; the mask (IN, OR, OUT) and CLI; the
// vector's two words through AX; the unmask (IN, AND, OUT) and STI; XOR
// AL,AL and the two OUTs to channel 0; the speaker's IN, AND and OUT; out:
// RETF. The 66 bytes of the routine; ES is left 0 and BX the code segment.
template <class P>
void timer_restore() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_restore};
    R.block(6);
    cpu_regs.ES = 0;
    const RoutineAddr& isr = Here<P>::at(P::Rid::timer_isr);
    cpu_regs.AX = R.word_at(0, VECTOR8_SEG);
    cpu_regs.BX = R.cs;
    kit_sub16(cpu_regs.AX, kit_runtime_cs(isr.seg));
    if (cpu_regs.AX != kit_runtime_cs(isr.seg)) {
        R.block(1);
        R.ret_far();  // somebody else's vector: left alone
        return;
    }
    R.block(2);
    const uint16_t off = R.word_at(0, VECTOR8_OFF);
    kit_sub16(off, isr.off);
    if (off != isr.off) {
        R.block(1);
        R.ret_far();
        return;
    }
    R.block(3);  // IN, OR, OUT: the run ends at the mask's write, the CLI after it
    set_lo(cpu_regs.AX, uint8_t(R.mask_irqs(Routine::IRQ0_IRQ1) | Routine::IRQ0_IRQ1));
    R.block(1);
    R.cli();
    R.block(4);
    cpu_regs.AX = R.ds_word(P::ds::timer_saved_vector);
    R.set_word_at(0, VECTOR8_OFF, cpu_regs.AX);
    cpu_regs.AX = R.ds_word(uint16_t(P::ds::timer_saved_vector + 2));
    R.set_word_at(0, VECTOR8_SEG, cpu_regs.AX);
    R.block(3);  // IN, AND, OUT: the run ends at the mask's write, the STI after it
    R.unmask_irqs(Routine::IRQ0_IRQ1);
    R.block(1);
    R.sti();
    R.block(3);
    set_lo(cpu_regs.AX, 0);
    R.out8(PIT_CHANNEL0, 0);  // divisor 65536: the BIOS's 18.2 a second
    R.out8(PIT_CHANNEL0, 0);
    R.block(3);
    set_lo(cpu_regs.AX, uint8_t(R.in8(SPEAKER) & ~SPEAKER_BITS));
    R.out8(SPEAKER, lo(cpu_regs.AX));
    R.block(1);
    R.ret_far();
}

template <class P>
void timer_add_callback() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_add_callback};
    R.enter(0);
    // BX walks the slots, CX counts the slots left; both stay as the walk
    // left them. PUSH BP, MOV BP,SP, MOV BX and MOV CX; each slot's CMP and
    // JE, a used one's ADD BX,4 and LOOP.
    R.block(4);
    cpu_regs.BX = P::ds::timer_callbacks;
    cpu_regs.CX = CALLBACK_SLOTS;
    for (;;) {
        R.block(2);
        if (R.ds_word(uint16_t(cpu_regs.BX + 2)) == 0) break;
        R.block(2);
        cpu_regs.BX = uint16_t(cpu_regs.BX + 4);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) {
            // The message (MOV, PUSH), then PUSH CS and the near CALL of
            // sys_fatal_error, which lies in this segment.
            R.block(4);
            R.call_far(P::Rid::sys_fatal_error, P::ds::timer_callbacks_full_msg);  // does not return
            return R.leave_ret_far();
        }
        R.poll();
    }
    uint16_t slot = cpu_regs.BX;
    // The segment word, by which the interrupt tells a used slot, goes last
    // but for the end of the list behind it: MOV AX and the store, the 0,
    // MOV AX and the store, the 0 behind; POP BP; RETF.
    R.block(8);
    R.set_ds_word(slot, R.arg(0));
    R.set_ds_word(uint16_t(slot + 2), 0);
    cpu_regs.AX = R.arg(1);
    R.set_ds_word(uint16_t(slot + 2), cpu_regs.AX);
    R.set_ds_word(uint16_t(slot + 6), 0);
    R.leave_ret_far();
}

// PUSH BP; MOV BP,SP; the routine into AX and DX; MOV BX,list; MOV CX,5;
// each slot CMP [BX],AX, JNZ, (CMP [BX+2],DX, JZ to the move), ADD BX,4 and
// LOOP back; JMP out after the fifth. The move: CLI; DEC CX; JZ; each later
// slot's two words through AX, ADD BX,4 and LOOP back; XOR AX,AX, the
// last slot's two clears and STI; out: POP BP, RETF. The 63 bytes before
// the next entry hold the clears only through AX.
template <class P>
void timer_remove_callback() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_remove_callback};
    R.enter(0);
    R.block(6);
    Far routine = R.arg_far(0);
    cpu_regs.AX = routine.off;
    cpu_regs.DX = routine.seg;
    uint16_t found = CALLBACK_SLOTS;
    for (uint16_t i = 0; i < CALLBACK_SLOTS; i++) {
        // The segment word is compared only where the offset word matched.
        R.block(2);
        const uint16_t at = far_slot(P::ds::timer_callbacks, i);
        if (R.ds_word(at) == routine.off) {
            R.block(2);
            if (R.ds_word(uint16_t(at + 2)) == routine.seg) {
                found = i;
                break;
            }
        }
        R.block(2);
        if (i + 1 < CALLBACK_SLOTS) R.poll();
    }
    if (found < CALLBACK_SLOTS) {
        R.block(3);
        R.cli();
        for (uint16_t i = found; i + 1 < CALLBACK_SLOTS; i++) {
            // Each word through AX: the offset loaded and stored, then the
            // segment.
            R.block(6);
            const uint16_t from = far_slot(P::ds::timer_callbacks, uint16_t(i + 1));
            const uint16_t to = far_slot(P::ds::timer_callbacks, i);
            cpu_regs.AX = R.ds_word(from);
            R.set_ds_word(to, cpu_regs.AX);
            cpu_regs.AX = R.ds_word(uint16_t(from + 2));
            R.set_ds_word(uint16_t(to + 2), cpu_regs.AX);
            if (i + 2 < CALLBACK_SLOTS) R.poll();
        }
        R.block(4);
        R.zero_ax();
        R.set_ds_far(far_slot(P::ds::timer_callbacks, CALLBACK_SLOTS - 1), Far{0, 0});
        R.sti();
    } else {
        R.block(1);  // JMP out
    }
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// A count's step as the handler makes it: INC word [low]; JNZ; the high
// word written, by INC word [high], only when the low word wraps to 0.
namespace timer_detail {
template <class P>
void count_one(Here<P>& R, uint16_t at) {
    R.block(2);
    const uint16_t low = uint16_t(R.ds_word(at) + 1);
    R.set_ds_word(at, low);
    if (low == 0) {
        R.block(1);
        R.set_ds_word(uint16_t(at + 2), uint16_t(R.ds_word(uint16_t(at + 2)) + 1));
    }
}
}  // namespace timer_detail

// Its 144 bytes: STI, the nine pushes, DS by way of AX; DEC word [left];
// JG to the acknowledge; the divided count's step; MOV AX,[reload]; MOV
// [left],AX; CMP byte [chain],0; JZ to the acknowledge; CALL; JMP past it;
// the acknowledge, MOV AL,20h and OUT 20h,AL; CMP byte [paused],0; JNZ to
// the clears; the count's step; CLI; XOR DI,DI; CMP byte [busy],0; JZ to
// the pass; the busy way, INC word [pending], MOV AX,[pending], CMP
// [max],AX, JGE to the pops, MOV [max],AX and JMP to them; the pass; the
// two clears; the pops and IRET.
template <class P>
void timer_isr() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_isr};
    R.block(1);  // STI
    R.sti();
    R.block(11);
    R.push_regs(Reg::DS, Reg::ES, Reg::AX, Reg::BX, Reg::CX, Reg::DX, Reg::SI, Reg::DI, Reg::BP);
    cpu_regs.DS = P::dgroup;

    // The game tick: every reload-th interrupt, passed to the BIOS or acknowledged.
    R.block(2);
    // DEC and JG: a count of 8000h (a divider of -32768) runs out at once.
    uint16_t left = R.ds_word(P::ds::timer_divider_left);
    const bool more = dec_jg(left);
    R.set_ds_word(P::ds::timer_divider_left, left);
    if (more) {
        R.block(2);
        R.out8(PIC_COMMAND, EOI);
    } else {
        count_one(R, P::ds::timer_game_ticks);
        R.block(4);
        R.set_ds_word(P::ds::timer_divider_left, R.ds_word(P::ds::timer_divider_reload));
        if (R.ds_byte(P::ds::timer_chain) != 0) {
            R.block(1);  // CALL
            R.call_near(P::Rid::timer_chain_bios);
            R.block(1);  // JMP past the acknowledge
        } else {
            R.block(2);
            R.out8(PIC_COMMAND, EOI);
        }
    }

    R.block(2);
    if (R.ds_byte(P::ds::timer_paused) != 0) {
        R.block(2);
        R.set_ds_byte(P::ds::timer_busy, 0);
        R.set_ds_word(P::ds::timer_pending, 0);
    } else {
        count_one(R, P::ds::timer_count);
        // CLI; XOR DI,DI, the walk's slot offset cleared before the test;
        // CMP byte [busy],0; JZ.
        R.block(4);
        R.cli();
        cpu_regs.DI = 0;
        if (R.ds_byte(P::ds::timer_busy) != 0) {
            // An earlier interrupt's callbacks still run: only counted.
            // INC word [pending] in place; MOV AX,[pending] loads it back;
            // CMP [max],AX.
            R.block(4);
            R.set_ds_word(P::ds::timer_pending, uint16_t(R.ds_word(P::ds::timer_pending) + 1));
            cpu_regs.AX = R.ds_word(P::ds::timer_pending);
            if (int16_t(R.ds_word(P::ds::timer_pending_max)) < int16_t(cpu_regs.AX)) {
                R.block(2);
                R.set_ds_word(P::ds::timer_pending_max, cpu_regs.AX);
            }
        } else {
            R.block(2);
            R.set_ds_byte(P::ds::timer_busy, 1);
            R.sti();
            // DI holds the slot's offset in the list: each routine is entered
            // with it and keeps it. The slot's segment word is tested where it
            // lies; only the far call through the slot takes both its words.
            for (;; cpu_regs.DI = uint16_t(cpu_regs.DI + 4)) {
                R.block(4);
                if (R.ds_word(uint16_t(P::ds::timer_callbacks + cpu_regs.DI + 2)) == 0) break;
                R.call_ptr(R.ds_far(uint16_t(P::ds::timer_callbacks + cpu_regs.DI)));
                R.block(2);  // DI to the next slot; the jump back
                R.poll();
            }
            R.block(2);
            R.set_ds_byte(P::ds::timer_busy, 0);
            R.set_ds_word(P::ds::timer_pending, 0);
        }
    }

    R.block(10);
    R.pop_regs(Reg::BP, Reg::DI, Reg::SI, Reg::DX, Reg::CX, Reg::BX, Reg::AX, Reg::ES, Reg::DS);
    R.iret();
}

template <class P>
void timer_chain_bios() {
    using namespace timer_detail;
    Here<P> R{P::Rid::timer_chain_bios};
    // CMP byte [limit],0; JZ; DEC word [countdown]; JG; the two clears;
    // PUSHF; CALL FAR [saved]; RET: the 29 bytes of the routine, the JZ
    // and the JG landing on the PUSHF 17h in, the handler returning 1Ch in.
    const Ip chained{uint16_t(R.entry + 0x17)}, back{uint16_t(R.entry + 0x1C)};
    R.block(2);
    if (R.ds_byte(P::ds::timer_chain_limit) != 0) {
        R.block(2);
        uint16_t left = R.ds_word(P::ds::timer_chain_countdown);
        const bool more = dec_jg(left);
        R.set_ds_word(P::ds::timer_chain_countdown, left);
        if (!more) {
            R.block(2);
            R.set_ds_byte(P::ds::timer_chain_limit, 0);
            R.set_ds_byte(P::ds::timer_chain, 0);
        }
    }
    // PUSHF and the far call; RET once the handler's IRET is back.
    R.block(2, chained);
    R.call_isr_ptr(back, R.ds_far(P::ds::timer_saved_vector));
    R.block(1, back);
    R.ret_near();
}

// ------------------------------------------------- counts, deadline, waits

template <class P>
void timer_read_ticks() {
    Here<P> R{P::Rid::timer_read_ticks};
    // CLI, two MOVs, STI, RETF.
    R.cli();
    R.block(5);
    set_dx_ax(R.ds_dword(P::ds::timer_count));
    R.sti();
    R.ret_far();
}

template <class P>
void timer_read_isr_ticks() {
    Here<P> R{P::Rid::timer_read_isr_ticks};
    // CLI, two MOVs, STI, RETF.
    R.cli();
    R.block(5);
    set_dx_ax(R.ds_dword(P::ds::timer_game_ticks));
    R.sti();
    R.ret_far();
}

template <class P>
void timer_ticks_since() {
    Here<P> R{P::Rid::timer_ticks_since};
    R.enter(0);
    // PUSH BP; MOV BP,SP; the stamp into CX:BX, where it stays.
    R.block(4);
    cpu_regs.BX = R.arg(0);
    cpu_regs.CX = R.arg(1);
    R.cli();
    R.block(4);  // CLI; two MOVs; STI
    uint32_t now = R.ds_dword(P::ds::timer_count);
    R.sti();
    // SUB, then SBB: the flags are the high words' subtraction with the
    // borrow, and POP BP; RETF keep them.
    R.block(4);
    cpu_regs.AX = uint16_t(kit_sub16(uint16_t(now), cpu_regs.BX));
    cpu_regs.DX = uint16_t(kit_sbb16(uint16_t(now >> 16), cpu_regs.CX));
    R.leave_ret_far();
}

// The deadline n ticks ahead of the tick count, kept and returned in DX:AX
// with the flags of its ADD and ADC.
template <class P>
void timer_set_deadline() {
    Here<P> R{P::Rid::timer_set_deadline};
    // PUSH BP, MOV BP,SP, the call; then ADD, ADC, two MOVs, POP BP, RETF:
    // its 23 bytes hold the call only as a CALL FAR, returning 8 bytes in.
    const Ip read{uint16_t(R.entry + 0x08)};
    R.enter(0);
    R.block(3);
    R.call_far(read, P::Rid::timer_read_ticks);
    R.block(6, read);
    cpu_regs.AX = uint16_t(kit_add16(cpu_regs.AX, R.arg(0)));
    cpu_regs.DX = uint16_t(kit_adc16(cpu_regs.DX, R.arg(1)));
    R.set_ds_dword(P::ds::timer_deadline, dx_ax());
    R.leave_ret_far();
}

// The deadline n ticks ahead of the game tick count, kept and returned in
// DX:AX with the flags of its ADD and ADC.
template <class P>
void timer_set_isr_deadline() {
    Here<P> R{P::Rid::timer_set_isr_deadline};
    // PUSH BP, MOV BP,SP, PUSH CS and the near CALL; then ADD, ADC, two
    // MOVs, POP BP, RETF.
    R.enter(0);
    R.block(4);
    R.call_far(P::Rid::timer_read_isr_ticks);
    R.block(6);
    cpu_regs.AX = uint16_t(kit_add16(R.arg(0), cpu_regs.AX));
    cpu_regs.DX = uint16_t(kit_adc16(cpu_regs.DX, R.arg(1)));
    R.set_ds_dword(P::ds::isr_deadline, dx_ax());
    R.leave_ret_far();
}

template <class P>
void timer_wait_deadline() {
    Here<P> R{P::Rid::timer_wait_deadline};
    // Its 20 bytes hold the read only as a CALL FAR, returning 5 bytes in;
    // the JA and the last JB's fall-through reach the RETF at 13h.
    const Ip read{uint16_t(R.entry + 0x05)}, retf{uint16_t(R.entry + 0x13)};
    IdleProbe probe;  // the passes before the count moves
    for (;;) {
        R.block(1);  // CALL
        R.call_far(read, P::Rid::timer_read_ticks);
        // CMP DX,[high]; JB back; JA out; CMP AX,[low]; JB back
        if (timer_detail::count_reached(R, cpu_regs.DS, P::ds::timer_deadline, read)) break;
        R.poll_probe(probe);
    }
    R.end_probe(probe);
    R.block(1, retf);  // RETF
    R.ret_far();
}

// Its 26 bytes: PUSH CS and the near CALL (returning 4 bytes in); the
// wait's test (CMP DX; JB zero; JA one; CMP AX; JB zero); one, 12h in:
// MOV AX,1 (the last CMP's flags) and the JMP past the other result; zero,
// 17h in: XOR AX,AX (ZF set); the shared RETF, 19h in. DX keeps the
// count's high word.
template <class P>
void timer_deadline_passed() {
    Here<P> R{P::Rid::timer_deadline_passed};
    const Ip read{uint16_t(R.entry + 0x04)}, one{uint16_t(R.entry + 0x12)}, zero{uint16_t(R.entry + 0x17)},
        retf{uint16_t(R.entry + 0x19)};
    R.block(2);
    R.call_far(read, P::Rid::timer_read_ticks);
    const bool reached = timer_detail::count_reached(R, cpu_regs.DS, P::ds::timer_deadline, read);
    if (reached) {
        R.block(2, one);
        cpu_regs.AX = 1;
    } else {
        R.block(1, zero);
        R.zero_ax();
    }
    R.block(1, retf);
    R.ret_far();
}

template <class P>
void timer_wait_ticks() {
    Here<P> R{P::Rid::timer_wait_ticks};
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH CS and the near CALL; ADD, ADC and
    // two MOVs into the frame, and the JMP to the loop's test at its foot
    // (the 45 bytes before the next even entry hold it and a pad, where the
    // game-tick wait's 42 have no JMP); the passes; MOV SP,BP, POP BP, RETF.
    R.enter(4);
    R.block(5);
    R.call_far(P::Rid::timer_read_ticks);
    R.block(5);
    R.set_local_dword(-4, dx_ax() + R.arg_dword(0));  // the end, in the frame
    timer_detail::wait_until(R, P::Rid::timer_read_ticks, cpu_regs.SS, R.local_addr(-4), Ip{R.entry}, Ip{R.entry});
    R.block(3);
    R.leave_ret_far();
}

template <class P>
void timer_wait_isr_ticks() {
    Here<P> R{P::Rid::timer_wait_isr_ticks};
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH CS and the near CALL (returning 0Ah
    // in); ADD, ADC and two MOVs into the frame; the passes from 16h, where
    // they fall in, whose read returns 1Ah in; MOV SP,BP, POP BP, RETF at
    // 26h: its 42 bytes exactly.
    const Ip first{uint16_t(R.entry + 0x0A)}, head{uint16_t(R.entry + 0x16)}, back{uint16_t(R.entry + 0x1A)},
        out{uint16_t(R.entry + 0x26)};
    R.enter(4);
    R.block(5);
    R.call_far(first, P::Rid::timer_read_isr_ticks);
    R.block(4, first);
    R.set_local_dword(-4, dx_ax() + R.arg_dword(0));
    timer_detail::wait_until(R, P::Rid::timer_read_isr_ticks, cpu_regs.SS, R.local_addr(-4), head, back);
    R.block(3, out);
    R.leave_ret_far();
}
