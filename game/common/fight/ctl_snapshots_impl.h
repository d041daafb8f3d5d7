// The snapshot store (see ctl_snapshots.h). Included only by the file of
// each program that instantiates it.
#pragma once

#include "game/common/fight/ctl_snapshots.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

// Sizes the recordings (a seconds, a command every b ticks, a snapshot
// every c seconds), allocates them and registers the control poll.
template <class P>
void ctl_alloc_snapshots() {
    Here<P> R{P::Rid::ctl_alloc_snapshots};
    R.enter(0);
    // PUSH BP, MOV BP,SP; 1000 as two constants (MOV and PUSH each), a
    // sign-extended (MOV, CWD, PUSH DX, PUSH AX); the CALL FAR.
    // Each argument word is loaded where its step takes it.
    R.block(11);
    R.call_far_callee_pops(P::Rid::rtl_lmul, int32_t(int16_t(R.arg(0))), int32_t(1000));
    // The product's two stores; b sign-extended and pushed, the stored
    // limit's two words pushed (its high word first); the CALL FAR.
    R.block(9);
    R.set_ds_dword(P::ds::record_span, dx_ax());
    const int32_t b = int16_t(R.arg(1));
    const uint16_t limit_hi = R.ds_word(uint16_t(P::ds::record_span + 2));
    const uint16_t limit_lo = R.ds_word(P::ds::record_span);
    R.call_far_callee_pops(P::Rid::rtl_ldiv, uint32_t(limit_hi) << 16 | limit_lo, b);
    // The quotient's store; the period's MOV and store; MOV AX,1000, MUL and
    // the interval's store; c and a each sign-extended and pushed; the CALL
    // FAR.
    R.block(15);
    R.set_ds_word(P::ds::stream_capacity, cpu_regs.AX);
    R.set_ds_word(P::ds::command_period, R.arg(1));
    R.set_ds_word(P::ds::snapshot_interval, uint16_t(1000u * R.arg(2)));
    const int32_t c = int16_t(R.arg(2));
    const int32_t a = int16_t(R.arg(0));
    R.call_far_callee_pops(P::Rid::rtl_ldiv, a, c);
    R.block(7);
    // One slot per snapshot of a recording that runs its whole span
    // (span / interval + 1), the slot the next periodic snapshot would take,
    // and the one after it, where entering a replay parks the live context.
    // With a slot fewer that park would fall one past the block: stored
    // there it lands in the next block, and refused the fight after the
    // replay goes on from wherever the replay stopped.
    const uint16_t slots = uint16_t(cpu_regs.AX + 3);
    R.set_ds_word(P::ds::snapshot_slots, slots);
    R.set_ds_word(P::ds::snapshot_bytes, uint16_t(uint32_t(slots) * R.ds_word(P::ds::snapshot_slot_size)));
    R.call_far(P::Rid::ctl_alloc_snapshot_buffer);
    // The two stores, the poll's far pointer as two constants (MOV and PUSH
    // each), the CALL; ADD SP,4 and the exit after it.
    R.block(7);
    R.set_ds_word(P::ds::tick_stamp, 0);
    R.set_ds_word(P::ds::clock_hold, 1);
    R.call_far(P::Rid::timer_add_callback, Here<P>::far_to(P::Rid::ctl_poll_controls));
    R.block(3);
    R.leave_ret_far();
}

// Allocates the snapshot ring and the two command streams once.
template <class P>
void ctl_alloc_snapshot_buffer() {
    Here<P> R{P::Rid::ctl_alloc_snapshot_buffer};
    // The 98 bytes to 25BB:00C4: the flag's CMP and JNZ; each allocation's
    // size (MOV AX, MOV CL,4, SHR AX,CL, the streams' INC AX), pushed with
    // its label (MOV and PUSH), the CALL FAR, then ADD SP,4 and the far
    // pointer's two stores; the flag's MOV and RETF: 97 and the pad. The
    // allocations return 18h, 34h and 50h bytes in; the flag's MOV, where
    // the JNZ lands, stands 5Ah in.
    const Ip ring{uint16_t(R.entry + 0x18)}, flag{uint16_t(R.entry + 0x5A)};
    R.block(2);
    if (R.ds_word(P::ds::snapshots_allocated) == 0) {
        R.block(7);
        // Whole paragraphs, rounded up: the last slot lies inside the block.
        R.call_far(ring, P::Rid::mem_alloc, P::ds::snapshot_ring_label, paragraphs_of(R.ds_word(P::ds::snapshot_bytes)));
        R.block(3, ring);
        R.set_ds_far(P::ds::snapshot_ring, dx_ax_far());
        // Each stream's size is formed again from the capacity's word (the
        // 1Ch bytes of each allocation hold its MOV AX).
        for (uint16_t k = 0; k < 2; k++) {
            R.block(8);
            const uint16_t size = uint16_t((R.ds_word(P::ds::stream_capacity) >> 4) + 1);
            const Ip stream{uint16_t(R.entry + 0x34 + 0x1C * k)};
            R.call_far(stream, P::Rid::mem_alloc, P::ds::stream_labels[k], size);
            R.block(3, stream);
            R.set_ds_far(uint16_t(P::ds::stream_bases + 4 * k), dx_ax_far());
        }
    }
    R.block(2, flag);
    R.set_ds_word(P::ds::snapshots_allocated, 1);
    R.ret_far();
}

// Frees the ring and the streams (the pointers keep their values).
template <class P>
void ctl_free_snapshots() {
    Here<P> R{P::Rid::ctl_free_snapshots};
    // The flag's CMP and JZ; each block's two words pushed (PUSH [p+2],
    // PUSH [p]: the segment read first) and its CALL, the ADD SP after it;
    // the flag's MOV 0 and RETF: 62 bytes. The frees return 14h, 24h and 34h
    // bytes in; the flag's MOV, where the JZ lands, stands 37h in.
    const Ip ring{uint16_t(R.entry + 0x14)}, second{uint16_t(R.entry + 0x24)}, first{uint16_t(R.entry + 0x34)};
    const Ip flag{uint16_t(R.entry + 0x37)};
    R.block(2);
    if (R.ds_word(P::ds::snapshots_allocated) != 0) {
        R.block(3);
        R.call_far(ring, P::Rid::mem_free, pushed_ds_far(R, P::ds::snapshot_ring));
        R.block(4, ring);
        R.call_far(second, P::Rid::mem_free, pushed_ds_far(R, uint16_t(P::ds::stream_bases + 4)));
        R.block(4, second);
        R.call_far(first, P::Rid::mem_free, pushed_ds_far(R, P::ds::stream_bases));
        R.block(1, first);
    }
    R.block(2, flag);
    R.set_ds_word(P::ds::snapshots_allocated, 0);
    R.ret_far();
}

// Removes the control poll from the timer and frees the store.
template <class P>
void ctl_shutdown() {
    Here<P> R{P::Rid::ctl_shutdown};
    // The poll's far pointer as two constants (MOV and PUSH each), the CALL;
    // ADD SP,4, PUSH CS and the near CALL of the release.
    R.block(5);
    R.call_far(P::Rid::timer_remove_callback, Here<P>::far_to(P::Rid::ctl_poll_controls));
    R.block(3);
    R.call_far(P::Rid::ctl_free_snapshots);
    R.block(1);
    R.ret_far();
}
