// The input poll hook and the waits (see input_poll.h). Included only by the
// file of each program that instantiates it.
#pragma once

#include "game/common/held_steps.h"
#include "game/common/system/input_poll.h"
#include "game/common/system/timer_impl.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace input_poll_detail {

constexpr uint16_t KEY_ENTER = 0x000D, KEY_SPACE = 0x0020;
constexpr uint8_t CONFIRM_POLLS = 3;
constexpr uint16_t FIRST_REPEAT = 70, NEXT_REPEAT = 15;  // ticks

// One stick's key emulation state in the data segment.
struct Stick {
    uint16_t keys;     // 16 key words by direction nibble
    uint16_t held;     // key word in force
    uint16_t pending;  // candidate key word
    uint16_t confirm;  // byte: candidate countdown
    uint16_t delay;    // repeat delay in ticks
    uint16_t stamp;    // dword: tick count of the last report
    uint16_t button_word;
};

// The stick's key word for its ControlBits byte: a button, else the
// direction's word.
inline uint16_t stick_word(const Stick& s, uint8_t bits) {
    if (bits & 0x30) return s.button_word;
    return Routine::ds_word(uint16_t(s.keys + 2 * (bits & 0x0F)));
}

// The stick's key word charged: TEST DH (or DL),30h; JZ; a button's MOV
// AX,code and JMP on, or a direction's MOV BL,DH; AND BX,0Fh; SHL BX,1; MOV
// AX,[BX+keys].
template <class P>
uint16_t stick_word_charged(const Here<P>& R, const Stick& s, uint8_t bits) {
    R.block(bits & 0x30 ? 4 : 6);
    return stick_word(s, bits);
}

// The ways out of the filters: XOR AX,AX and the JMP to the RETF, or the
// word reported loaded again (the read of the count has taken AX) and the
// JMP.
template <class P>
uint16_t nothing(const Here<P>& R) {
    R.block(2);
    R.zero_ax();
    return 0;
}

// A word that differs from the one in force is reported on the fourth call
// in a row that sees it. CMP AX,[pending]; JZ; a new candidate's two stores
// and the way out with 0; the candidate's DEC byte [confirm] and JG, on to
// the way out with 0 while it is above 0; the report's two stores, PUSH CS
// and the near CALL, the count's two stores and the word's way out.
template <class P>
uint16_t press_filter(const Here<P>& R, const Stick& s, uint16_t w) {
    R.block(2);
    if (w != R.ds_word(s.pending)) {
        R.block(2);
        R.set_ds_word(s.pending, w);
        R.set_ds_byte(s.confirm, CONFIRM_POLLS);
        return nothing(R);
    }
    R.block(2);
    int8_t left = int8_t(R.ds_byte(s.confirm) - 1);
    R.set_ds_byte(s.confirm, uint8_t(left));
    if (left > 0) return nothing(R);
    R.block(4);  // the word in force, the delay, PUSH CS and the near CALL
    R.set_ds_word(s.held, w);
    R.set_ds_word(s.delay, FIRST_REPEAT);
    R.call_far(P::Rid::timer_read_ticks);
    R.block(4);  // the count's two words stored; MOV AX,[held]; JMP
    R.set_ds_dword(s.stamp, dx_ax());
    return w;
}

// The word in force, again once its delay has passed since the last report:
// the stamp's two words pushed, PUSH CS and the near CALL; ADD SP,4; CMP
// AX,[delay]; JL to the way out with 0; the delay's store, PUSH CS and the
// near CALL; the count's two stores and the word's way out.
template <class P>
uint16_t repeat(const Here<P>& R, const Stick& s, uint16_t w) {
    R.block(4);
    const uint16_t stamp_high = R.ds_word(uint16_t(s.stamp + 2));  // PUSH [stamp+2], then PUSH [stamp]
    const uint16_t stamp_low = R.ds_word(s.stamp);
    R.call_far(P::Rid::timer_ticks_since, uint32_t(stamp_high) << 16 | stamp_low);
    R.block(3);
    held_steps::args_removed_flags(4);
    const uint16_t delay = R.ds_word(s.delay);
    const bool early = int16_t(cpu_regs.AX) < int16_t(delay);
    kit_sub16(cpu_regs.AX, delay);
    if (early) return nothing(R);
    R.block(3);  // the delay, PUSH CS and the near CALL
    R.set_ds_word(s.delay, NEXT_REPEAT);
    R.call_far(P::Rid::timer_read_ticks);
    R.block(4);  // the count's two words stored; MOV AX,[held]; JMP
    R.set_ds_dword(s.stamp, dx_ax());
    return w;
}

// Waits for a nonzero poll result or for the tick count to reach the 32-bit
// end at seg:off. The loop's test is the hook's at its foot, entered by the
// caller's JMP to it: PUSH CS and the near CALL of the hook's caller; OR
// AX,AX; JZ back to the read (its flags on the way out with a word). A pass
// from there: PUSH CS and the near CALL of the reader, the timer waits'
// compare (2, 3 or 5 by path, its JBs to the test) and, where the end is
// reached, XOR AX,AX, which the reached way out follows. True there.
// The places, where a caller's bytes fix them: the pass's head (the JZ's
// target), the read's return, the reached way's XOR, the test and the
// hook's return.
struct WaitPlaces {
    Ip head, read, reached, test, hooked;
};
template <class P>
bool wait_until(const Here<P>& R, uint16_t seg, uint16_t off, WaitPlaces at) {
    IdleProbe probe;  // the passes that find neither
    for (;;) {
        R.block(2, at.test);  // PUSH CS and the near CALL (the segment's own, as below)
        R.call_far(at.hooked, P::Rid::input_call_poll_hook);
        R.block(2, at.hooked);
        cpu_regs.AX = uint16_t(kit_or16(cpu_regs.AX, cpu_regs.AX));
        if (cpu_regs.AX != 0) break;
        R.poll_probe(probe, at.head);  // the JZ back
        R.block(2, at.head);
        R.call_far(at.read, P::Rid::timer_read_ticks);
        if (timer_detail::count_reached(R, seg, off, at.read)) {
            R.block(1, at.reached);
            R.zero_ax();
            R.end_probe(probe);
            return true;
        }
    }
    R.end_probe(probe);
    return false;
}
// The place d bytes into the routine's entry.
template <class P>
Ip in(const Here<P>& R, uint16_t d) {
    return Ip{uint16_t(R.entry + d)};
}

}  // namespace input_poll_detail

template <class P>
void input_set_poll_hook() {
    Here<P> R{P::Rid::input_set_poll_hook};
    // PUSH BP, MOV BP,SP, each word loaded into AX and stored (the offset
    // first, so AX is left with the segment), POP BP, RETF.
    R.enter(0);
    R.block(8);
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(P::ds::poll_hook, cpu_regs.AX);
    cpu_regs.AX = R.arg(1);
    R.set_ds_word(uint16_t(P::ds::poll_hook + 2), cpu_regs.AX);
    R.leave_ret_far();
}

template <class P>
void input_call_poll_hook() {  // the pointer is not looked at
    Here<P> R{P::Rid::input_call_poll_hook};
    R.block(1);  // CALL FAR [hook]
    R.call_ptr(R.ds_far(P::ds::poll_hook));
    R.block(1);  // RETF
    R.ret_far();
}

template <class P>
void input_wait_key() {  // no time limit
    Here<P> R{P::Rid::input_wait_key};
    IdleProbe probe;  // the passes that find no key
    // Each pass: PUSH CS and the near CALL of the hook's caller (returning
    // 4 bytes in), OR AX,AX, JNZ out (its flags), JMP back: the eleven
    // bytes before the next entry, the RETF the JNZ reaches the last.
    const Ip hooked{uint16_t(R.entry + 0x04)}, retf{uint16_t(R.entry + 0x0A)};
    for (;;) {
        R.block(2);
        R.call_far(hooked, P::Rid::input_call_poll_hook);
        R.block(2, hooked);
        cpu_regs.AX = uint16_t(kit_or16(cpu_regs.AX, cpu_regs.AX));
        if (cpu_regs.AX != 0) break;
        R.block(1);  // JMP back
        R.poll_probe(probe);
    }
    R.end_probe(probe);
    R.block(1, retf);  // RETF
    R.ret_far();
}

template <class P>
void input_wait_deadline_or_key() {
    Here<P> R{P::Rid::input_wait_deadline_or_key};
    // The JMP to the loop's test; each way out its own RETF: the 32 bytes
    // to the next entry. A pass from 02h: PUSH CS and the reader's near
    // CALL (returning 06h in), the compare (CMP DX; JB; JA; CMP AX; JB, the
    // JBs to the test), the reached way's XOR AX,AX and RETF at 14h, where
    // the JA lands; the test at 17h: PUSH CS and the hook's near CALL
    // (returning 1Bh in), OR AX,AX and the JZ back to 02h, then the word's
    // RETF at 1Fh.
    using input_poll_detail::in;
    R.block(1);
    const bool reached = input_poll_detail::wait_until(
        R, cpu_regs.DS, P::ds::timer_deadline,
        input_poll_detail::WaitPlaces{in(R, 0x02), in(R, 0x06), in(R, 0x14), in(R, 0x17), in(R, 0x1B)});
    R.block(1, reached ? in(R, 0x14) : in(R, 0x1F));  // RETF
    R.ret_far();
}

template <class P>
void input_wait_ticks() {
    Here<P> R{P::Rid::input_wait_ticks};
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH CS and the near CALL (returning
    // 0Ah in); the sum into the frame and the JMP to the loop's test at 2Ch;
    // the passes from 18h, the read returning 1Ch in, the reached way's XOR
    // AX,AX at 28h and its JMP to the epilogue at 2Ah, the hook's call
    // returning 30h in; MOV SP,BP, POP BP, RETF at 34h, where a word's way
    // runs on into it: the 56 bytes and the pad before the next entry, which
    // only this order of the sibling wait's loop, with [BP-n] operands, fills.
    using input_poll_detail::in;
    R.enter(4);
    R.block(5);
    R.call_far(in(R, 0x0A), P::Rid::timer_read_ticks);
    R.block(5, in(R, 0x0A));
    R.set_local_dword(-4, dx_ax() + R.arg_dword(0));  // the end, in the frame
    const bool reached = input_poll_detail::wait_until(
        R, cpu_regs.SS, R.local_addr(-4),
        input_poll_detail::WaitPlaces{in(R, 0x18), in(R, 0x1C), in(R, 0x28), in(R, 0x2C), in(R, 0x30)});
    if (reached) R.block(1, in(R, 0x2A));
    R.block(3, in(R, 0x34));
    R.leave_ret_far();
}

template <class P>
void input_poll_default() {  // never waits
    using namespace input_poll_detail;
    Here<P> R{P::Rid::input_poll_default};
    R.block(2);
    set_hi(cpu_regs.AX, 1);
    R.intr(0x16);
    if (!cpu_regs.ZF) {
        // A key: through the hotkey table.
        R.block(3);
        set_hi(cpu_regs.AX, 0);
        R.intr(0x16);
        R.block(3);  // PUSH AX; PUSH CS and the near CALL
        R.call_far(P::Rid::input_run_hotkey, cpu_regs.AX);
        R.block(2);  // POP CX; RETF
        R.ret_far();
        return;
    }
    R.block(3);  // the JZ taken; PUSH CS and the near CALL
    R.call_far(P::Rid::input_joystick_read);
    R.block(1);  // MOV DX,AX
    cpu_regs.DX = cpu_regs.AX;
    const Stick second{P::ds::stick_keys_b,    P::ds::stick_held_b,  P::ds::stick_pending_b, P::ds::stick_confirm_b,
                       P::ds::stick_delay_b,   P::ds::stick_stamp_b, KEY_ENTER};
    const Stick first{P::ds::stick_keys_a,    P::ds::stick_held_a,  P::ds::stick_pending_a, P::ds::stick_confirm_a,
                      P::ds::stick_delay_a,   P::ds::stick_stamp_a, KEY_SPACE};
    // The second stick comes first; the first is looked at only while the
    // second is idle. Each: its word; CMP AX,[held]; JNZ to the filter;
    // OR AX,AX; JZ on (the first stick's runs into the RETF with AX 0).
    const uint8_t first_bits = lo(cpu_regs.DX);
    uint16_t result = 0;
    // A stick's word tested: a change goes to the press filter, a held word
    // to the repeat; an idle stick answers false.
    auto serve = [&](const Stick& s, uint8_t bits) {
        uint16_t w = stick_word_charged(R, s, bits);
        cpu_regs.AX = w;
        R.block(2);
        if (w != R.ds_word(s.held)) return result = press_filter(R, s, w), true;
        R.block(2);
        kit_or16(w, w);
        if (w != 0) return result = repeat(R, s, w), true;
        return false;
    };
    if (!serve(second, hi(cpu_regs.DX))) serve(first, first_bits);
    R.block(1);
    cpu_regs.AX = result;
    R.ret_far();
}
