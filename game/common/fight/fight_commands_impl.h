// The boxers' command sources (see fight_commands.h). Included only by the
// file of each program that instantiates it.
//
// A command is one ControlBits byte (1 up, 2 down, 4 right, 8 left, 10h and
// 20h the buttons). While recording, every command of a boxer goes to the
// end of its stream and the engine takes it back through the boxer's
// cursor, so a replay reads the same bytes through the same path.
#pragma once

#include "game/common/fight/fight_commands.h"
#include "game/common/fight/fight_common.h"
#include "game/kit/routine.h"

namespace fight_commands_detail {

// CommandCursor: offset, segment, count, budget.
constexpr uint16_t CUR_OFF = 0, CUR_SEG = 2, CUR_COUNT = 4, CUR_BUDGET = 6, CUR_SIZE = 8;

template <class P>
uint16_t cursor(uint16_t i) {
    return uint16_t(P::ds::command_cursors + CUR_SIZE * i);
}

}  // namespace fight_commands_detail

// time_step := ticks when above 0 (signed).
template <class P>
void ctl_set_step() {
    Here<P> R{P::Rid::ctl_set_step};
    // PUSH BP, MOV BP,SP, the CMP of the argument with 0 and its JLE, POP
    // BP, RETF; a step above 0 is loaded into AX and stored between them.
    R.enter(0);
    if (int16_t(R.arg(0)) > 0) {
        R.block(8);
        cpu_regs.AX = R.arg(0);
        R.set_ds_word(P::ds::time_step, cpu_regs.AX);
    } else {
        R.block(6);
    }
    R.leave_ret_far();
}

template <class P>
void ctl_set_computer() {
    Here<P> R{P::Rid::ctl_set_computer};
    R.enter(0);
    R.block(6);  // PUSH BP, MOV BP,SP, MOV BX, SHL BX,1, MOV AX, the store
    const uint16_t i = R.arg(0);
    const uint16_t flag = R.arg(1);
    R.set_ds_word(uint16_t(P::ds::computer_flags + 2 * i), flag);
    // Each flag's CMP and jump as far as the first that is 0, then the
    // replay flag's; MOV 1 and JMP, or MOV 0.
    const bool c0 = R.ds_word(P::ds::computer_flags) != 0;
    const bool c1 = c0 && R.ds_word(uint16_t(P::ds::computer_flags + 2)) != 0;
    const bool none = c1 || R.ds_word(P::ds::replay_flag) != 0;
    R.block((c0 ? 4u : 2u) + (c1 ? 0u : 2u) + (none ? 2u : 1u));
    R.set_ds_word(P::ds::no_human_flag, none ? 1 : 0);
    // 0 when both boxers are computer-driven, whatever the replay: the
    // flags' compares again, MOV 0 and JMP, or MOV 1; POP BP, RETF.
    bool both = R.ds_word(P::ds::computer_flags) != 0 && R.ds_word(uint16_t(P::ds::computer_flags + 2)) != 0;
    R.block((both ? 6u : c0 ? 5u : 3u) + 2u);
    R.set_ds_word(P::ds::human_control, both ? 0 : 1);
    R.leave_ret_far();
}

// During a replay the live context's flag is parked: the value goes there.
template <class P>
void ctl_set_stream_step() {
    Here<P> R{P::Rid::ctl_set_stream_step};
    // PUSH BP, MOV BP,SP, the replay flag's CMP and JE, the value loaded
    // into AX and stored, POP BP, RETF; the replay's way jumps over the
    // live store.
    R.enter(0);
    bool replay = R.ds_word(P::ds::replay_flag) != 0;
    R.block(replay ? 9 : 8);
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(replay ? P::ds::saved_recording_flag : P::ds::recording_flag, cpu_regs.AX);
    R.leave_ret_far();
}

// Appends the command to the boxer's stream, or keeps it as the live command
// while nothing is recorded; a full stream ends the recording.
template <class P>
void ctl_record_command() {
    Here<P> R{P::Rid::ctl_record_command};
    R.enter(0);
    uint16_t i = R.arg(0) == 0 ? 0 : 1;
    // PUSH BP, MOV BP,SP; the index (CMP, JZ, then XOR, or MOV AX,1 and
    // JMP); the command's MOV DL; the recording flag's CMP and JNZ.
    R.block(2 + (i ? 4 : 3) + 1 + 2);
    const uint8_t c = R.arg_byte(1);  // MOV DL,[BP+8]
    if (R.ds_word(P::ds::recording_flag) == 0) {
        R.block(4);  // the byte's store, JMP, POP BP, RETF
        R.set_ds_byte(uint16_t(P::ds::live_commands + i), c);
        return R.leave_ret_far();
    }
    uint16_t count_at = uint16_t(P::ds::stream_counts + 2 * i);
    R.block(5);  // MOV BX,AX, SHL, MOV AX, CMP with the capacity, JAE
    const uint16_t count = R.ds_word(count_at);  // MOV AX,[count], then CMP AX,[capacity]
    if (count < R.ds_word(P::ds::stream_capacity)) {
        // INC the count, the end's place (MOV BX, SHL, SHL), LES, the byte's
        // store, INC the end, POP BP, RETF.
        R.block(9);
        R.set_ds_word(count_at, uint16_t(R.ds_word(count_at) + 1));
        uint16_t end_at = uint16_t(P::ds::stream_ends + 4 * i);
        Far end = R.ds_far(end_at);
        R.set_byte_at(end.seg, end.off, c);
        R.set_ds_word(end_at, uint16_t(end.off + 1));
    } else {
        R.block(3);  // MOV 0, POP BP, RETF
        R.set_ds_word(P::ds::recording_flag, 0);
    }
    R.leave_ret_far();
}

// One sample of the human boxers' controls into their streams. The sticks'
// word and the side live in the frame's two words ([BP-2], [BP-4]) across
// the key clusters' and the recording's calls.
template <class P>
void ctl_read_joystick() {
    constexpr int STICKS = -2, SIDE = -4;
    Here<P> R{P::Rid::ctl_read_joystick};
    R.enter(4);
    R.block(3);  // PUSH BP, MOV BP,SP, SUB SP,4
    // The sticks' bytes stay 0 when the joystick port is not read.
    R.set_local(STICKS, 0);
    R.block(3);  // the sticks' 0, the in-use word's CMP, JZ
    if (R.ds_word(P::ds::joystick_in_use) != 0) {
        R.block(1);
        R.call_far(P::Rid::input_joystick_read);
        R.block(1);  // MOV of the result
        R.set_local(STICKS, cpu_regs.AX);
    }
    // The side's 0 and the JMP to the loop's test at the bottom: its CMP
    // and the JL taken back into a pass poll; the one after boxer 1 falls
    // through to MOV SP,BP, POP BP and RETF.
    R.block(2);
    R.set_local(SIDE, 0);
    for (;;) {
        R.block(2);
        const uint16_t i = R.local(SIDE);
        if (int16_t(i) >= 2) break;
        R.poll();
        // The side loaded again for the flag's index (the loop's CMP took
        // it from the frame, not into a register): MOV BX, SHL BX,1, the
        // flag's CMP and JNZ. BX keeps the index for the selector.
        R.block(4);
        const uint16_t at = uint16_t(2 * R.local(SIDE));
        if (R.ds_word(uint16_t(P::ds::computer_flags + at)) != 0) {
            R.block(1);  // the JNZ's target: the side's INC in place
            R.set_local(SIDE, uint16_t(R.local(SIDE) + 1));
            continue;
        }
        uint8_t c = 0;  // a selector outside 1..4 records 0
        // The selector's word is compared in memory with 1, 2, 3 and 4 in
        // turn (CMP [BX+selectors],k, JZ each), read again at each compare;
        // one that is none of them takes the JMP past the arms.
        const uint16_t selector_at = uint16_t(P::ds::control_selectors + at);
        int k = 1;
        while (k <= 4 && R.ds_word(selector_at) != k) ++k;
        switch (k) {
        case 1:
            R.block(2 + 2);  // one compare, then the stick's byte and the JMP
            c = R.local_byte(STICKS);
            break;
        case 2:
            R.block(4 + 2);
            c = R.local_byte(STICKS + 1);
            break;
        case 3:
            R.block(6 + 1);  // three compares, the CALL
            R.call_far(P::Rid::input_keys_left_cluster);
            R.block(1);  // the JMP to the record
            c = lo(cpu_regs.AX);
            break;
        case 4:
            R.block(8 + 1);  // four compares, the CALL; it runs on into the record
            R.call_far(P::Rid::input_keys_keypad);
            c = lo(cpu_regs.AX);
            break;
        default: R.block(8 + 1); break;  // four compares, the JMP
        }
        R.block(4);  // PUSH the byte, PUSH the side (from the frame), PUSH CS, CALL
        R.call_far(P::Rid::ctl_record_command, R.local(SIDE), uint16_t(c));
        R.block(2);  // ADD SP, the side's INC
        R.set_local(SIDE, uint16_t(R.local(SIDE) + 1));
    }
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// The timer callback: the fade's delay, the tick stamp, the pending time and
// at most one sample of the controls per interrupt. Both early ways out
// jump to the POP BP and RETF at its end, past the busy word's clear.
template <class P>
void ctl_poll_controls() {
    Here<P> R{P::Rid::ctl_poll_controls};
    R.enter(0);
    R.block(3);  // PUSH BP, MOV BP,SP, CALL
    R.call_far(P::Rid::sys_stack_is_dgroup);
    R.block(2);  // OR AX,AX, JZ
    if (cpu_regs.AX == 0) {
        R.block(2);  // POP BP, RETF
        return R.leave_ret_far();
    }
    R.block(2);  // the busy word's CMP and JNZ
    if (R.ds_word(P::ds::poll_busy) != 0) {
        R.block(2);
        return R.leave_ret_far();
    }
    // The busy word's store; the fade word's CMP and JZ.
    R.block(3);
    R.set_ds_word(P::ds::poll_busy, 1);
    if (R.ds_word(P::ds::fade_active) != 0) {
        // The delay taken into AX and decremented in place (MOV, DEC: the
        // DEC reads the word again), its OR and JNZ; the CALL at a delay of 0.
        R.block(4);
        const uint16_t delay = R.ds_word(P::ds::fade_countdown);
        R.set_ds_word(P::ds::fade_countdown, uint16_t(R.ds_word(P::ds::fade_countdown) - 1));
        if (delay == 0) {
            R.block(1);
            R.call_far(P::Rid::gfx_palette_fade_step);
        }
    }
    // The stamp's INC; the hold's CMP and JNZ.
    R.block(3);
    R.set_ds_word(P::ds::tick_stamp, uint16_t(R.ds_word(P::ds::tick_stamp) + 1));
    if (R.ds_word(P::ds::clock_hold) == 0) {
        // The step's MOV and its ADD to the pending time; the three flags
        // ORed into AX (MOV, OR, OR) and the JNZ.
        R.block(2 + 4);
        const uint16_t step = R.ds_word(P::ds::time_step);
        R.set_ds_word(P::ds::pending_ticks, uint16_t(R.ds_word(P::ds::pending_ticks) + step));
        uint16_t flags = R.ds_word(P::ds::no_human_flag);
        flags |= R.ds_word(P::ds::demo_flag);
        flags |= R.ds_word(P::ds::replay_flag);
        const bool off = flags != 0;
        if (!off) {
            // The step's MOV (AX held the flags: the step is loaded again),
            // its SUB from the budget in place and the JNS.
            R.block(3);
            const uint16_t again = R.ds_word(P::ds::time_step);
            const uint16_t left = uint16_t(R.ds_word(P::ds::sample_countdown) - again);
            R.set_ds_word(P::ds::sample_countdown, left);
            if (int16_t(left) < 0) {
                // The period's MOV and its ADD to the budget in place, PUSH
                // CS, CALL.
                R.block(4);
                const uint16_t period = R.ds_word(P::ds::command_period);
                R.set_ds_word(P::ds::sample_countdown, uint16_t(R.ds_word(P::ds::sample_countdown) + period));
                R.call_far(P::Rid::ctl_read_joystick);
            }
        }
    }
    R.block(3);  // the busy word's clear, POP BP, RETF
    R.set_ds_word(P::ds::poll_busy, 0);
    R.leave_ret_far();
}

// budget -= ticks; AX = 1 when it went negative.
template <class P>
void ctl_advance_cursor() {
    using namespace fight_commands_detail;
    Here<P> R{P::Rid::ctl_advance_cursor};
    R.enter(0);
    uint16_t at = uint16_t(cursor<P>(R.arg(0)) + CUR_BUDGET);
    uint16_t budget = R.ds_word(at);  // MOV AX,[budget], then SUB AX,[BP+8]
    budget = uint16_t(budget - R.arg(1));
    R.set_ds_word(at, budget);
    // PUSH BP, MOV BP,SP, the cursor (MOV BX, MOV CL,3, SHL), the budget's
    // MOV, SUB, MOV, OR and JGE; then MOV AX,1 and JMP, or XOR AX,AX; POP
    // BP, RETF.
    R.block(int16_t(budget) < 0 ? 14 : 13);
    cpu_regs.AX = int16_t(budget) < 0 ? 1 : 0;
    R.leave_ret_far();
}

// The boxer's next command: the computer's choice is recorded first; then
// the live byte, or the byte at the cursor of the boxer's stream. The
// cursor's place (the side, MOV CL,3, SHL) is worked out afresh after each
// call, and the side's word index (MOV, SHL) where a table is read.
template <class P>
void ctl_next_command() {
    using namespace fight_commands_detail;
    Here<P> R{P::Rid::ctl_next_command};
    R.enter(0);
    // PUSH BP, MOV BP,SP; the cursor's place; the period's MOV and its ADD
    // to the budget. The side is [BP+6], loaded at each place and push.
    R.block(2 + 3 + 2);
    auto side = [&R] { return R.arg(0); };
    uint16_t cur = cursor<P>(side());
    const uint16_t period = R.ds_word(P::ds::command_period);  // MOV AX,[period], then ADD [budget],AX
    R.set_ds_word(uint16_t(cur + CUR_BUDGET), uint16_t(R.ds_word(uint16_t(cur + CUR_BUDGET)) + period));
    // The replay flag's CMP and JNZ; the computer flag's (the side's index,
    // CMP, JNZ to the call); the demo flag's CMP and JZ.
    R.block(2);
    bool ask = false;
    if (R.ds_word(P::ds::replay_flag) == 0) {
        R.block(4);
        ask = R.ds_word(uint16_t(P::ds::computer_flags + 2 * side())) != 0;
        if (!ask) {
            R.block(2);
            ask = R.ds_word(P::ds::demo_flag) != 0;
        }
    }
    if (ask) {
        R.block(2);  // PUSH the side, CALL
        R.call_far(P::Rid::ai_choose_command, side());
        R.block(6);  // POP CX, the byte's MOV AH, PUSH AX, PUSH the side, PUSH CS, CALL
        const uint16_t c = uint16_t(lo(cpu_regs.AX));
        R.call_far(P::Rid::ctl_record_command, side(), c);
        R.block(1);  // ADD SP
    }
    // The recording flag's CMP and JNZ, then the replay flag's.
    R.block(2);
    if (R.ds_word(P::ds::recording_flag) == 0) {
        R.block(2);
        if (R.ds_word(P::ds::replay_flag) == 0) {
            // The side, the live byte's MOV AL and MOV AH,0, the JMP to the
            // exit; POP BP, RETF.
            R.block(4 + 2);
            cpu_regs.AX = R.ds_byte(uint16_t(P::ds::live_commands + side()));  // zero-extended
            return R.leave_ret_far();
        }
    }
    // The end's place (the side's MOV, SHL, SHL) and the cursor's from it
    // (MOV SI, SHL); the offset's MOV, its CMP with the end's and JB.
    R.block(3 + 2 + 1 + 1 + 1);
    uint16_t i = side();
    cur = cursor<P>(i);
    const uint16_t off = R.ds_word(uint16_t(cur + CUR_OFF));
    if (off >= R.ds_word(uint16_t(P::ds::stream_ends + 4 * i))) {
        R.block(2);  // PUSH CS, CALL
        R.call_far(P::Rid::ctl_request_resync);
    }
    // The cursor's place, the count's INC; LES, the byte's MOV and CBW; the
    // place again, the offset's INC; POP BP, RETF.
    R.block(3 + 1 + 3 + 3 + 1 + 2);
    cur = cursor<P>(side());
    R.set_ds_word(uint16_t(cur + CUR_COUNT), uint16_t(R.ds_word(uint16_t(cur + CUR_COUNT)) + 1));
    // The byte is read and the cursor moves on even at the write position
    // (the clock is held meanwhile); the byte comes back sign-extended.
    const Far at = R.ds_far(uint16_t(cur + CUR_OFF));
    const uint8_t c = R.byte_at(at.seg, at.off);
    cur = cursor<P>(side());
    R.set_ds_word(uint16_t(cur + CUR_OFF), uint16_t(R.ds_word(uint16_t(cur + CUR_OFF)) + 1));
    cpu_regs.AX = uint16_t(int16_t(int8_t(c)));
    R.leave_ret_far();
}

// Empty streams, cursors at their starts, the replay clocks from 0.
template <class P>
void ctl_reset_streams() {
    using namespace fight_commands_detail;
    Here<P> R{P::Rid::ctl_reset_streams};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP, PUSH CS, CALL
    R.call_far(P::Rid::ctl_request_resync);
    // Boxer 0's stores, then boxer 1's: one straight run each at their
    // direct addresses, no loop, so nothing polls between them.
    for (uint16_t i = 0; i < 2; i++) {
        R.block(10);
        uint16_t cur = cursor<P>(i);
        Far base = R.ds_far(uint16_t(P::ds::stream_bases + 4 * i));
        R.set_ds_far(uint16_t(cur + CUR_OFF), base);
        R.set_ds_word(uint16_t(cur + CUR_COUNT), 0);
        R.set_ds_word(uint16_t(cur + CUR_BUDGET), 100);
        R.set_ds_far(uint16_t(P::ds::stream_ends + 4 * i), base);
        R.set_ds_word(uint16_t(P::ds::stream_counts + 2 * i), 0);
    }
    // The countdown's two stores of FFFFh, the slot's, the pending time's
    // and the clock's two stores of 0, the span's two words through AX and
    // DX into the end, the budget's 0; POP BP, RETF.
    R.block(2 + 1 + 1 + 2 + 4 + 1 + 2);
    R.set_ds_dword(P::ds::slot_countdown, 0xFFFFFFFFu);
    R.set_ds_word(P::ds::slot_index, 0);
    R.set_ds_word(P::ds::pending_ticks, 0);
    R.set_ds_word(uint16_t(P::ds::control_time + 2), 0);  // the control clock's high word first
    R.set_ds_word(P::ds::control_time, 0);
    R.set_ds_dword(P::ds::record_end, R.ds_dword(P::ds::record_span));
    R.set_ds_word(P::ds::sample_countdown, 0);
    R.leave_ret_far();
}

template <class P>
void ctl_set_demo() {
    Here<P> R{P::Rid::ctl_set_demo};
    // PUSH BP, MOV BP,SP, the flag into AX, its store, POP BP, RETF.
    R.enter(0);
    R.block(6);
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(P::ds::demo_flag, cpu_regs.AX);
    R.leave_ret_far();
}
