// The fight's clock and its tape (see fight_replay.h). Included only by the
// file of each program that instantiates it.
//
// Times are 32-bit tick counts compared signed. A snapshot is the registered
// blocks packed into one slot of the tape, plus the slot's clock, countdown
// and both command cursors in side tables of 40 entries.
#pragma once

#include <algorithm>

#include "game/common/add_adc.h"
#include "game/common/fight/fight_common.h"
#include "game/common/fight/fight_replay.h"
#include "game/kit/routine.h"

namespace fight_replay_detail {

constexpr uint16_t TABLE_SLOTS = 40;  // the side tables' room

// The frame's periodic snapshot: the slot index is moved on before the
// slot is saved or loaded where the program says so, else after it.
template <class P>
constexpr bool frame_sync_advances_first = [] {
    if constexpr (requires { P::frame_sync_advances_slot_first; }) return P::frame_sync_advances_slot_first;
    else return false;
}();

// The routines take the slot index as it comes. The game's own callers
// stay inside the ring (sized for every snapshot of a full span and the
// live context parked after the last one) and the side tables; an index
// past either would write outside its block: the run stops there, named.
// The ring's slot count is the host's look, not a read of the routine's.
template <class P>
void check_slot(Here<P>& R, uint16_t k) {
    const uint16_t room = std::min<uint16_t>(TABLE_SLOTS, Here<P>::peek_word(cpu_regs.DS, P::ds::snapshot_slots));
    if (k >= room) R.index_past_table("the snapshot ring", "slot", k, room);
}

// Copies every registered block between DGROUP and slot k, in order. The
// entry before it: PUSH BP, MOV BP,SP; the slot's offset (k loaded, the MUL
// by the slot size, the ring's offset added, kept); the index cleared and
// the head's first compare with the count and its jump.
//
// The head compares the index with the count in memory at every test, the
// last one's too. A pass pushes the size first (the copy's last argument),
// then the far pointers, last argument first: the ring's segment from its
// word at each pass (the entry's four instructions keep only the slot's
// offset); after the call AX is gone, so the size is loaded from its table
// again to step the slot's offset.
constexpr int SLOT_ENTRY = 2 + 4 + 3;
template <class P>
void copy_blocks(Here<P>& R, uint16_t k, bool save) {
    const uint16_t slot_size = R.ds_word(P::ds::snapshot_slot_size);
    const uint16_t ring_off = R.ds_word(P::ds::snapshot_ring);
    uint16_t at = uint16_t(ring_off + k * slot_size);
    auto ring_seg = [&R] { return R.ds_word(uint16_t(P::ds::snapshot_ring + 2)); };
    for (uint16_t j = 0; j < R.ds_word(P::ds::block_count); j++) {
        R.block(8 + own_segment_push_cs(R, P::Rid::ctl_far_copy));  // the index doubled; the count, both far pointers pushed; (PUSH CS,) CALL
        const uint16_t size = R.ds_word(uint16_t(P::ds::block_sizes + 2 * j));
        if (save) {
            const uint16_t from = R.ds_word(uint16_t(P::ds::block_pointers + 2 * j));
            R.call_far(P::Rid::ctl_far_copy, at, ring_seg(), from, uint16_t(cpu_regs.DS), size);
        } else {
            const uint16_t seg = ring_seg();
            R.call_far(P::Rid::ctl_far_copy, R.ds_word(uint16_t(P::ds::block_pointers + 2 * j)), uint16_t(cpu_regs.DS),
                       at, seg, size);
        }
        // ADD SP,10; the size loaded again and added to the slot's offset;
        // the index stepped; the JMP back to the head, whose compare and
        // jump end the loop after the last block.
        R.block(6);
        at = uint16_t(at + R.ds_word(uint16_t(P::ds::block_sizes + 2 * j)));
        R.poll();
    }
}

// The two command cursors' 16 bytes copied as one string move of eight
// words: the slot's address (the index's MOV, MOV CL,4, SHL, ADD of the
// table) in SI or DI, the other pointer's MOV, PUSH DS and POP ES, CX's MOV
// and the REP MOVSW, then a repetition a word.
template <class P>
void copy_cursors(Here<P>& R, uint16_t to, uint16_t from) {
    R.block(4 + 1 + 2 + 1 + 1);
    R.charge(8);
    for (uint16_t w = 0; w < 16; w += 2) R.set_ds_word(uint16_t(to + w), R.ds_word(uint16_t(from + w)));
}

}  // namespace fight_replay_detail

namespace fight_replay_detail {

// Copies count bytes upward; the offsets wrap inside their segments. The 35
// bytes from 25BB:0000 to the next entry (with one pad byte) hold the frame,
// the JMP to the count's test at the foot and the copy through the argument
// words: PUSH BP, MOV BP,SP (entered at 0001, only the MOV) and the JMP; a
// pass's LES BX of the source, the byte's MOV AL, LES BX of the
// destination, its store and both offsets' INC; the test's MOV AX of the
// count, its DEC in the argument word, OR AX,AX and the JNZ back into the
// pass; POP BP, RETF.
// Those bytes put the pass 5 bytes in, the test 17h and the exit 21h.
template <class P>
void far_copy_body(Here<P>& R, int frame) {
    const auto base = uint16_t(R.entry + frame - 2);  // the framed entry's offset
    const Ip pass{uint16_t(base + 0x05)}, test{uint16_t(base + 0x17)}, out{uint16_t(base + 0x21)};
    R.block(frame + 1);
    // The count is taken (MOV AX) and decremented in its argument word
    // (DEC, which reads it again) at every test, the last one's too (it
    // ends at FFFFh). Each pass loads both pointers from the frame and steps
    // their offset words there (INC of the destination's, then of the
    // source's: the order is ours), so the caller finds them advanced.
    for (;;) {
        R.block(4, test);
        const uint16_t n = R.arg(4);
        R.set_arg(4, uint16_t(R.arg(4) - 1));
        if (n == 0) break;
        R.poll(pass);  // the JNZ taken back into the pass
        R.block(6, pass);
        const Far src = R.arg_far(2);
        const uint8_t b = R.byte_at(src.seg, src.off);
        const Far dst = R.arg_far(0);
        R.set_byte_at(dst.seg, dst.off, b);
        R.set_arg(0, uint16_t(R.arg(0) + 1));
        R.set_arg(2, uint16_t(R.arg(2) + 1));
    }
    R.block(2, out);  // POP BP, RETF
    R.leave_ret_far();
}

}  // namespace fight_replay_detail

template <class P>
void ctl_far_copy() {
    Here<P> R{P::Rid::ctl_far_copy};
    R.enter(0);
    fight_replay_detail::far_copy_body(R, 2);
}

// The same code entered after its PUSH BP: BP is set from SP, so every
// argument is read one word lower, and the POP BP at the end takes the
// return offset, leaving the stack a word off for the caller, as the
// instructions do. Nothing in the game enters here.
template <class P>
void ctl_far_copy_unframed() {
    Here<P> R{P::Rid::ctl_far_copy_unframed};
    cpu_regs.BP = cpu_regs.SP;
    fight_replay_detail::far_copy_body(R, 1);
}

// record_end := time when it is below record_span.
template <class P>
void ctl_set_replay_end() {
    Here<P> R{P::Rid::ctl_set_replay_end};
    R.enter(0);
    // PUSH BP, MOV BP,SP, the span's two words into AX and DX, the high
    // words' CMP with JL (the span below: no store) and JG (the span above:
    // store), the low words' CMP with JBE; the time's two words loaded and
    // stored; POP BP, RETF.
    // The time's high word is read by its compare, its low word only on
    // equal high words, and both again for the store.
    const uint16_t lo_span = R.ds_word(P::ds::record_span);
    const int16_t hi_span = int16_t(R.ds_word(uint16_t(P::ds::record_span + 2)));
    const int16_t hi_t = int16_t(R.arg(1));
    R.block(hi_span < hi_t ? 6 : hi_span > hi_t ? 7 : 9);
    const bool below = hi_t != hi_span ? hi_t < hi_span : R.arg(0) < lo_span;
    if (below) {
        R.block(4);
        const uint16_t lo = R.arg(0);
        const uint16_t hi = R.arg(1);
        R.set_ds_word(P::ds::record_end, lo);
        R.set_ds_word(uint16_t(P::ds::record_end + 2), hi);
    }
    R.block(2);
    R.leave_ret_far();
}

// Releases the hold, except in a replay that has reached its recorded end.
template <class P>
void ctl_check_replay_end() {
    Here<P> R{P::Rid::ctl_check_replay_end};
    // The replay flag's CMP and JZ; in a replay the clock's high word (MOV,
    // CMP) with JL to the release and JG to the RETF, then the low words'
    // MOV, CMP and JAE to the RETF.
    R.block(2);
    if (R.ds_word(P::ds::replay_flag) != 0) {
        // The high words first; the low words only when they are equal.
        const int16_t hi_now = int16_t(R.ds_word(uint16_t(P::ds::control_time + 2)));
        const int16_t hi_end = int16_t(R.ds_word(uint16_t(P::ds::recorded_length + 2)));
        R.block(hi_now < hi_end ? 3 : hi_now > hi_end ? 4 : 7);
        bool reached = hi_now > hi_end;
        if (hi_now == hi_end) {
            const uint16_t lo_now = R.ds_word(P::ds::control_time);
            reached = lo_now >= R.ds_word(P::ds::recorded_length);
        }
        if (reached) {
            R.block(1);  // RETF
            return R.ret_far();
        }
    }
    R.block(3);  // the two stores, RETF
    R.set_ds_word(P::ds::clock_hold, 0);
    R.set_ds_word(P::ds::replay_searching, 0);
    R.ret_far();
}

template <class P>
void ctl_request_resync() {
    Here<P> R{P::Rid::ctl_request_resync};
    R.block(2);
    R.set_ds_word(P::ds::clock_hold, 1);
    R.ret_far();
}

template <class P>
void ctl_snapshot_save() {
    using namespace fight_replay_detail;
    Here<P> R{P::Rid::ctl_snapshot_save};
    R.enter(0);
    R.block(SLOT_ENTRY);
    uint16_t k = R.arg(0);
    check_slot(R, k);
    copy_blocks(R, k, true);
    // The copies leave no register with the index: it is loaded from the
    // frame again for the side tables' entries, and again for the cursors.
    R.block(12);
    k = R.arg(0);
    R.set_ds_dword(uint16_t(P::ds::slot_clocks + 4 * k), R.ds_dword(P::ds::control_time));
    R.set_ds_dword(uint16_t(P::ds::slot_countdowns + 4 * k), R.ds_dword(P::ds::slot_countdown));
    k = R.arg(0);
    copy_cursors(R, uint16_t(P::ds::slot_cursors + 16 * k), P::ds::command_cursors);
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

template <class P>
void ctl_snapshot_load() {
    using namespace fight_replay_detail;
    Here<P> R{P::Rid::ctl_snapshot_load};
    R.enter(0);
    R.block(SLOT_ENTRY);
    uint16_t k = R.arg(0);
    check_slot(R, k);
    copy_blocks(R, k, false);
    // The index loaded from the frame again, as in the save.
    R.block(12);
    k = R.arg(0);
    R.set_ds_dword(P::ds::control_time, R.ds_dword(uint16_t(P::ds::slot_clocks + 4 * k)));
    R.set_ds_dword(P::ds::slot_countdown, R.ds_dword(uint16_t(P::ds::slot_countdowns + 4 * k)));
    k = R.arg(0);
    copy_cursors(R, P::ds::command_cursors, uint16_t(P::ds::slot_cursors + 16 * k));
    R.block(2);  // POP BP, RETF
    R.leave_ret_far();
}

// Within a replay: the last snapshot at or before t, then the ticks from it
// to t for the next frame.
template <class P>
void ctl_seek() {
    Here<P> R{P::Rid::ctl_seek};
    R.enter(0);
    R.block(4);  // PUSH BP, MOV BP,SP, PUSH CS, CALL
    R.call_far(P::Rid::ctl_request_resync);
    // The replay flag's CMP and a JNZ over the JMP to the exit, which lies
    // past a short jump's reach.
    R.block(2);
    if (R.ds_word(P::ds::replay_flag) == 0) {
        R.block(3);  // JMP, POP BP, RETF
        return R.leave_ret_far();
    }
    // The target lives in its argument words: with no locals and no saved
    // register, only they hold it across the load's call. The clamp stores
    // into them; the search's compares and the ticks left read them there.
    // The clamp: the high word's CMP with 0 and JGE; a negative time's two
    // stores of 0 and the JMP past the other test. Else the high words'
    // MOV, CMP and JL (below the length: kept) and JG (above: the length),
    // the low words' MOV, CMP and JBE; a time above the length takes its
    // two words through AX and DX.
    // The length's high word is read by its compare, its low word only on
    // equal high words, and both again when the time above it takes them.
    R.block(2);
    if (s16(R.arg(1)) < 0) {
        R.block(3);
        R.set_arg(0, 0);
        R.set_arg(1, 0);
    } else {
        const int16_t hi_t = s16(R.arg(1));
        const int16_t hi_len = int16_t(R.ds_word(uint16_t(P::ds::recorded_length + 2)));
        R.block(hi_t < hi_len ? 3 : hi_t > hi_len ? 4 : 7);
        bool above = hi_t > hi_len;
        if (hi_t == hi_len) {
            const uint16_t lo_t = R.arg(0);
            above = lo_t > R.ds_word(P::ds::recorded_length);
        }
        if (above) {
            R.block(4);
            const uint32_t length = R.ds_dword(P::ds::recorded_length);
            R.set_arg(0, uint16_t(length));
            R.set_arg(1, uint16_t(length >> 16));
        }
    }
    // The search runs on the slot index itself; the next slot to load is
    // set before this one is loaded. The index's 0 and the JMP to the test
    // at the bottom: the parked count's MOV, DEC and CMP with the index and
    // JLE out; the next slot's place (MOV BX, SHL, SHL), its clock's two
    // words, the high words' CMP with JL back into the pass and JG out, the
    // low words' CMP with JBE back; the pass is the index's INC. A poll
    // where a jump back is taken.
    // Each test loads the parked count before it compares the index; the
    // pass and the load's INC step the index in memory.
    R.block(2);
    R.set_ds_word(P::ds::slot_index, 0);
    for (;;) {
        R.block(4);
        const int16_t last = int16_t(R.ds_word(P::ds::saved_slot_index) - 1);
        if (!(int16_t(R.ds_word(P::ds::slot_index)) < last)) break;
        const uint16_t k = R.ds_word(P::ds::slot_index);  // MOV BX: the index again
        const uint32_t clock = R.ds_dword(uint16_t(P::ds::slot_clocks + 4 * (k + 1)));
        const int16_t hi_c = int16_t(clock >> 16);
        const int16_t hi_t = s16(R.arg(1));
        R.block(hi_c < hi_t ? 7 : hi_c > hi_t ? 8 : 10);
        bool later = hi_c > hi_t;
        if (hi_c == hi_t) later = uint16_t(clock) > R.arg(0);
        if (later) break;
        R.poll();
        R.block(1);
        R.set_ds_word(P::ds::slot_index, uint16_t(R.ds_word(P::ds::slot_index) + 1));
    }
    R.block(5);  // MOV AX the index, INC the index, PUSH AX, PUSH CS, CALL
    const uint16_t k = R.ds_word(P::ds::slot_index);
    R.set_ds_word(P::ds::slot_index, uint16_t(R.ds_word(P::ds::slot_index) + 1));
    R.call_far(P::Rid::ctl_snapshot_load, k);
    // POP CX; the target's low word less the clock's low word alone; the
    // three stores, POP BP, RETF.
    R.block(8);
    const uint16_t target = R.arg(0);
    R.set_ds_word(P::ds::pending_ticks, uint16_t(target - R.ds_word(P::ds::control_time)));
    R.set_ds_word(P::ds::demo_flag, 0);
    R.set_ds_word(P::ds::replay_searching, 1);
    R.leave_ret_far();
}

// Parks the live context; its state goes to the slot after the next periodic one.
template <class P>
void ctl_save_context() {
    Here<P> R{P::Rid::ctl_save_context};
    // PUSH BP, MOV BP,SP; the slot index into AX, INC AX, PUSH AX, PUSH CS,
    // CALL. With what follows and the pad those fill the 58 bytes to the
    // next entry, so the call returns 0Ch bytes in.
    const Ip back{uint16_t(R.entry + 0x0C)};
    R.enter(0);
    R.block(7);
    R.call_far(back, P::Rid::ctl_snapshot_save, uint16_t(R.ds_word(P::ds::slot_index) + 1));
    // POP CX, the six words' MOV and store, the flag's store, POP BP, RETF.
    R.block(16, back);
    R.set_ds_word(P::ds::saved_sample_countdown, R.ds_word(P::ds::sample_countdown));
    // The clock goes over word by word, the low word first.
    R.set_ds_word(P::ds::recorded_length, R.ds_word(P::ds::control_time));
    R.set_ds_word(uint16_t(P::ds::recorded_length + 2), R.ds_word(uint16_t(P::ds::control_time + 2)));
    R.set_ds_word(P::ds::saved_pending_ticks, R.ds_word(P::ds::pending_ticks));
    R.set_ds_word(P::ds::saved_slot_index, R.ds_word(P::ds::slot_index));
    R.set_ds_word(P::ds::saved_recording_flag, R.ds_word(P::ds::recording_flag));
    R.set_ds_word(P::ds::recording_flag, 0);
    R.leave_ret_far();
}

template <class P>
void ctl_restore_context() {
    Here<P> R{P::Rid::ctl_restore_context};
    // PUSH BP, MOV BP,SP and the six words' MOV and store. With the call
    // and the exit after them and the pad those fill the 52 bytes to the
    // next entry, so the call returns 30h bytes in.
    const Ip back{uint16_t(R.entry + 0x30)};
    R.enter(0);
    R.block(14);
    R.set_ds_word(P::ds::sample_countdown, R.ds_word(P::ds::saved_sample_countdown));
    R.set_ds_word(P::ds::control_time, R.ds_word(P::ds::recorded_length));
    R.set_ds_word(uint16_t(P::ds::control_time + 2), R.ds_word(uint16_t(P::ds::recorded_length + 2)));
    R.set_ds_word(P::ds::pending_ticks, R.ds_word(P::ds::saved_pending_ticks));
    R.set_ds_word(P::ds::slot_index, R.ds_word(P::ds::saved_slot_index));
    R.set_ds_word(P::ds::recording_flag, R.ds_word(P::ds::saved_recording_flag));
    R.block(5, Ip{uint16_t(R.entry + 0x27)});  // the slot index into AX, INC AX, PUSH AX, PUSH CS, CALL
    R.call_far(back, P::Rid::ctl_snapshot_load, uint16_t(R.ds_word(P::ds::slot_index) + 1));
    R.block(3, back);  // POP CX, POP BP, RETF
    R.leave_ret_far();
}

namespace fight_replay_detail {

// A signed 32-bit compare of two words in memory: the high words' MOV, CMP
// and a JL, then a JG, then the low words' MOV, CMP and their jump; the
// instructions run by the jumps taken.
// Whether the signed dword at a is above the one at b, compared in memory
// as the form does it: a's high word loaded and compared with b's (JL, JG),
// and only when they are equal a's low word loaded and compared with b's
// (JA or JBE); the compare's block is charged.
template <class P>
bool above32(Here<P>& R, uint16_t a, uint16_t b) {
    const int16_t ha = int16_t(R.ds_word(uint16_t(a + 2)));
    const int16_t hb = int16_t(R.ds_word(uint16_t(b + 2)));
    if (ha != hb) {
        R.block(ha < hb ? 3 : 4);
        return ha > hb;
    }
    const uint16_t la = R.ds_word(a);
    const uint16_t lb = R.ds_word(b);
    R.block(7);
    return la > lb;
}

}  // namespace fight_replay_detail

// The ticks this frame simulates: all that the timer gathered since the last
// frame, less what passes the recording's or the replay's end.
template <class P>
void ctl_frame_sync() {
    using fight::s32;
    using fight_replay_detail::above32;
    Here<P> R{P::Rid::ctl_frame_sync};
    // The countdown's high word's CMP with 0, its JL (below 0: due) and JG
    // (above: not due), then, on a high word of 0, the low word's CMP and
    // JNZ.
    const int16_t hi_countdown = int16_t(R.ds_word(uint16_t(P::ds::slot_countdown + 2)));
    R.block(hi_countdown < 0 ? 2 : hi_countdown > 0 ? 3 : 5);
    const bool due = hi_countdown < 0 || (hi_countdown == 0 && R.ds_word(P::ds::slot_countdown) == 0);
    if (due) {
        // The interval's MOV, XOR DX,DX, then ADD and ADC into the countdown
        // in place (each reads its word).
        R.block(4);
        add_adc_ds(R, P::ds::slot_countdown, R.ds_word(P::ds::snapshot_interval));
        // Each arm loads the slot index where its own steps take it.
        uint16_t k = 0;
        // The slot index moves on after the snapshot, or in some programs
        // before it.
        // PUSH the slot, PUSH CS and CALL; after it POP CX and the slot's INC (or
        // the INC first, then PUSH, CALL and POP CX). Either INC steps the
        // word in place, reading it again.
        auto step = [&](typename P::Rid snapshot) {
            if constexpr (fight_replay_detail::frame_sync_advances_first<P>) {
                R.block(3 + own_segment_push_cs(R, snapshot));
                R.set_ds_word(P::ds::slot_index, uint16_t(R.ds_word(P::ds::slot_index) + 1));
                R.call_far(snapshot, k);
                R.block(1);
            } else {
                R.block(2 + own_segment_push_cs(R, snapshot));
                R.call_far(snapshot, k);
                R.set_ds_word(P::ds::slot_index, uint16_t(R.ds_word(P::ds::slot_index) + 1));
                R.block(2);
            }
        };
        R.block(2);  // CMP the recording flag, JZ
        if (R.ds_word(P::ds::recording_flag) != 0) {
            // No periodic snapshot once the recording has passed its end:
            // the tape has no room past it. The clock's high words are
            // compared (JL, JG), then its low words (JA); after the save the
            // JMP past the replay's arm.
            if (!above32(R, P::ds::control_time, P::ds::record_end)) {
                k = R.ds_word(P::ds::slot_index);
                step(P::Rid::ctl_snapshot_save);
                R.block(1);
            }
        } else {
            R.block(2);  // CMP the replay flag, JZ
            if (R.ds_word(P::ds::replay_flag) != 0) {
                R.block(3);  // MOV the slot, CMP it with the parked index, JGE
                k = R.ds_word(P::ds::slot_index);
                if (int16_t(k) < int16_t(R.ds_word(P::ds::saved_slot_index))) step(P::Rid::ctl_snapshot_load);
            }
        }
    }
    // The ticks taken between the two calls: CALL; the pending ticks' MOV
    // and store, its clear, CALL.
    R.block(1);
    R.call_far(P::Rid::rtl_disable_interrupts);
    R.block(4);
    uint16_t ticks = R.ds_word(P::ds::pending_ticks);
    R.set_ds_word(P::ds::frame_ticks, ticks);
    R.set_ds_word(P::ds::pending_ticks, 0);
    R.call_far(P::Rid::rtl_enable_interrupts);
    // The ticks' MOV and CWD, the countdown's SUB and SBB, the clock's ADD
    // and ADC; the recording flag's CMP and JZ, then the clock against the
    // recording's end; past it PUSH CS, CALL and the ticks' 0.
    R.block(6 + 2);
    uint32_t wide = uint32_t(int32_t(int16_t(R.ds_word(P::ds::frame_ticks))));
    R.set_ds_dword(P::ds::slot_countdown, R.ds_dword(P::ds::slot_countdown) - wide);
    R.set_ds_dword(P::ds::control_time, R.ds_dword(P::ds::control_time) + wide);
    // The clock is compared where it stands in memory.
    if (R.ds_word(P::ds::recording_flag) != 0) {
        if (above32(R, P::ds::control_time, P::ds::record_end)) {
            R.block(2);  // PUSH CS, CALL
            R.call_far(P::Rid::ctl_request_resync);
            R.block(1);
            R.set_ds_word(P::ds::frame_ticks, 0);
        }
    }
    // The replay flag's CMP and JZ, then the clock against the recorded
    // length; past it PUSH CS and CALL, the overshoot (MOV, SUB) taken from
    // the ticks (SUB), the length's two words through AX and DX into the
    // clock.
    R.block(2);
    if (R.ds_word(P::ds::replay_flag) != 0) {
        if (above32(R, P::ds::control_time, P::ds::recorded_length)) {
            R.block(2);
            R.call_far(P::Rid::ctl_request_resync);
            R.block(3 + 4);
            // The overshoot from the clock's low word in memory after the call.
            const uint16_t now = R.ds_word(P::ds::control_time);
            const uint16_t over = uint16_t(now - R.ds_word(P::ds::recorded_length));
            R.set_ds_word(P::ds::frame_ticks, uint16_t(R.ds_word(P::ds::frame_ticks) - over));
            R.set_ds_dword(P::ds::control_time, R.ds_dword(P::ds::recorded_length));
        }
    }
    R.block(2);  // the ticks' MOV into AX, RETF
    cpu_regs.AX = R.ds_word(P::ds::frame_ticks);
    R.ret_far();
}

template <class P>
void ctl_set_replay_mode() {
    Here<P> R{P::Rid::ctl_set_replay_mode};
    // PUSH BP, MOV BP,SP, PUSH CS, CALL: the 56 bytes to the next entry
    // hold the three calls into this segment as PUSH CS and near CALLs with
    // the same mode's way out as a JNZ over a JMP to the exit (55 bytes and
    // the pad). The resync returns 07h bytes in; the store the JNZ lands on
    // stands 12h in; the save returns 29h in; the leaving arm, where the JZ
    // lands, stands 2Bh in and its restore returns 2Fh in; the exit, where
    // the JMPs land, 35h in.
    const Ip resynced{uint16_t(R.entry + 0x07)}, changed{uint16_t(R.entry + 0x12)};
    const Ip saved{uint16_t(R.entry + 0x29)}, leaving{uint16_t(R.entry + 0x2B)};
    const Ip restored{uint16_t(R.entry + 0x2F)}, out{uint16_t(R.entry + 0x35)};
    R.enter(0);
    R.block(4);
    R.call_far(resynced, P::Rid::ctl_request_resync);
    R.block(3, resynced);  // the mode's MOV, its CMP with the flag, JNZ
    uint16_t m = R.arg(0);
    if (m == R.ds_word(P::ds::replay_flag)) {
        R.block(1);  // JMP
        R.block(2, out);  // POP BP, RETF
        return R.leave_ret_far();
    }
    // The mode's store from AX, its OR and the JZ to the leaving arm.
    R.block(3, changed);
    R.set_ds_word(P::ds::replay_flag, m);
    if (m != 0) {
        R.block(5);  // the demo flag's MOV and two stores, PUSH CS, CALL
        R.set_ds_word(P::ds::saved_demo_flag, R.ds_word(P::ds::demo_flag));
        R.set_ds_word(P::ds::demo_flag, 0);
        R.call_far(saved, P::Rid::ctl_save_context);
        R.block(1, saved);  // the JMP past the leaving arm
    } else {
        R.block(2, leaving);  // PUSH CS, CALL
        R.call_far(restored, P::Rid::ctl_restore_context);
        R.block(2, restored);
        R.set_ds_word(P::ds::demo_flag, R.ds_word(P::ds::saved_demo_flag));
    }
    R.block(2, out);  // POP BP, RETF
    R.leave_ret_far();
}

// Adds a block to every snapshot. The tables hold ten and the count is not
// tested: an eleventh goes on past the tables, inside the data segment.
template <class P>
void ctl_register_block() {
    Here<P> R{P::Rid::ctl_register_block};
    // PUSH BP, MOV BP,SP; the count into BX and doubled; the offset's and
    // the size's MOV and store; the count's INC; the size's MOV again and
    // its ADD to the slot size; POP BP, RETF: the 36 bytes to the next
    // entry hold these 13.
    R.enter(0);
    R.block(13);
    uint16_t n = R.ds_word(P::ds::block_count);
    R.set_ds_word(uint16_t(P::ds::block_pointers + 2 * n), R.arg(0));
    R.set_ds_word(uint16_t(P::ds::block_sizes + 2 * n), R.arg(1));
    R.set_ds_word(P::ds::block_count, uint16_t(R.ds_word(P::ds::block_count) + 1));  // INC in memory
    const uint16_t size = R.arg(1);                                                   // MOV AX,[BP+8] again
    R.set_ds_word(P::ds::snapshot_slot_size, uint16_t(R.ds_word(P::ds::snapshot_slot_size) + size));
    R.leave_ret_far();
}
