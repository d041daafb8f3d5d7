// Block allocation, release, keeping and surface release. Included only by
// the file of each program that instantiates them.
#pragma once

#include "game/common/system/mem_blocks.h"
#include "game/common/system/mem_cache_name.h"
#include "game/kit/routine.h"

namespace mem_blocks_detail {

// A program whose search for a kept copy examines the first descriptor
// before its bound test (the EGA's and the CGA's).
template <class P>
concept KeptSearchExaminesFirstUnbounded = requires { requires P::kept_search_examines_first_unbounded; };

// BlockDescriptor: 12 name bytes, size in paragraphs, segment, kind.
constexpr uint16_t DESC = 18;
constexpr uint16_t D_SIZE = 12, D_SEG = 14, D_KIND = 16;
using mem_cache_name::NAME_BYTES;
constexpr uint16_t FREE = 0, KEPT = 1, ALLOCATED = 2;
// The arguments: a block is (offset, segment), the segment at [BP+8].
constexpr int BLOCK_OFF = 0, BLOCK_SEG = 1, NEW_SIZE = 2;
// A drawing context: 30 bytes, then a row table of one word per row.
constexpr uint16_t CONTEXT_BYTES = 30;

inline uint16_t dw(uint16_t d, uint16_t field) { return Routine::ds_word(uint16_t(d + field)); }
inline void set_dw(uint16_t d, uint16_t field, uint16_t v) { Routine::set_ds_word(uint16_t(d + field), v); }
inline uint16_t end_of(uint16_t d) {
    const uint16_t seg = dw(d, D_SEG);  // the segment, then the size
    return uint16_t(seg + dw(d, D_SIZE));
}

// PUSH BP, MOV BP,SP (SUB SP,n for locals), PUSH SI, PUSH DI.
template <class P>
void frame(Here<P>& R, uint16_t locals = 0) {
    R.block(locals ? 5 : 4);
    R.enter(locals);
    R.push_regs(Reg::SI, Reg::DI);
}

// POP DI, POP SI (MOV SP,BP over locals), POP BP, RETF; charged by the
// caller where its last run takes them in.
template <class P>
void unframe_charged(Here<P>& R) {
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void unframe(Here<P>& R) {
    R.block(uint16_t(cpu_regs.BP - cpu_regs.SP) > 4 ? 5 : 4);  // locals below the saved SI and DI
    unframe_charged(R);
}

// Three instructions a byte, the count tested after each: the jump back,
// and its poll, after every byte but the last.
template <class P>
void copy_name(Here<P>& R, uint16_t from, uint16_t to) {
    for (uint16_t i = 0; i < NAME_BYTES; i++) {
        R.block(3);
        R.set_ds_byte(uint16_t(to + i), R.ds_byte(uint16_t(from + i)));
        if (i + 1 < NAME_BYTES) R.poll();
    }
}

// The searches' shared tail at its offset in the code segment R runs in: a
// copy of the searches under another segment reaches the same bytes at its
// own offset.
template <class P>
uint16_t tail_here(const Here<P>& R) {
    const RoutineAddr& t = Here<P>::at(P::Rid::mem_search_failed);
    return uint16_t(t.off + 16 * (t.seg - R.game_seg));
}

// The searches' shared tail (2AFC:2552): the game's stop with the segment
// argument of the frame it finds; its call returns 12 bytes into the tail:
// PUSH [BP+8], the message offset through a register and its PUSH, the far
// call.
template <class P>
void search_failed(Here<P>& R) {
    const uint16_t tail = tail_here(R);
    R.block(4, Ip{tail});
    R.call_far(Ip{uint16_t(tail + 0x0C)}, P::Rid::sys_fatal_error, P::ds::msg_block_not_found, R.arg(BLOCK_SEG));
}

// SI = the newest allocated descriptor holding the segment argument; the
// walk runs down to the bottom sentinel, whatever the kinds. False after the
// stop (which does not come back in a run). Each pass runs from `head`, the
// loop's head, where the jump back lands and polls.
// The segment argument is loaded into AX once, after SI (MOV SI,[last];
// MOV AX,[BP+8]); each pass compares the descriptor's segment with AX.
template <class P>
bool find_by_segment(Here<P>& R, Ip head) {
    R.block(2);
    cpu_regs.SI = R.ds_word(P::ds::mem_last_working);
    cpu_regs.AX = R.arg(BLOCK_SEG);
    for (;;) {
        R.block(4, head);
        if (cpu_regs.SI == R.ds_word(P::ds::mem_table_first)) {
            // The searches after the tail jump back to it, a poll point; the
            // one before it runs on into it.
            const uint16_t tail = tail_here(R);
            if (R.entry > tail) R.poll(Ip{tail});
            // The tail is a routine of the table at its own place only: a
            // copy of the searches under another segment passes its bytes
            // without a report.
            if (R.game_seg == Here<P>::at(P::Rid::mem_search_failed).seg) R.pass(P::Rid::mem_search_failed);
            search_failed(R);
            return false;
        }
        if (dw(cpu_regs.SI, D_SEG) == cpu_regs.AX) return true;
        R.block(2);  // SUB SI,18 and the JMP back to the bound's test
        cpu_regs.SI = uint16_t(cpu_regs.SI - DESC);
        R.poll(head);
    }
}

// The same where no bytes fix the loop's head: the entry stands in.
template <class P>
bool find_by_segment(Here<P>& R) {
    return find_by_segment(R, Ip{R.entry});
}

// The freed descriptor SI was the last allocated one: the allocated area
// ends at the nearest descriptor below it that is not free. The kind is
// tested after each step, so the walk jumps back only from a free one.
template <class P>
void drop_trailing_free(Here<P>& R) {
    for (;;) {
        R.block(3);
        cpu_regs.SI = uint16_t(cpu_regs.SI - DESC);
        if (dw(cpu_regs.SI, D_KIND) != FREE) break;
        R.poll();
    }
    R.block(1);
    R.set_ds_word(P::ds::mem_last_working, cpu_regs.SI);
}

// Drops kept copies from the lowest up while `end` passes into them; true
// when the walk reached the top sentinel with `end` still above it. The end
// is the block's segment + size without the 16-bit wrap: one past FFFFh is
// above every copy and the arena's end, so such a block is the stop.
template <class P>
bool drop_kept_below(Here<P>& R, uint32_t end) {
    cpu_regs.SI = R.ds_word(P::ds::mem_cache_first);
    for (;;) {
        R.block(3);
        if (end <= dw(cpu_regs.SI, D_SEG)) return false;
        if (cpu_regs.SI == R.ds_word(P::ds::mem_table_last)) {
            R.block(1);  // the sentinel's CMP and its jump to the stop, after the end's CMP and JBE
            return true;
        }
        R.block(5);  // the kind 0, ADD SI,18, the pointer's store, the JMP back
        set_dw(cpu_regs.SI, D_KIND, FREE);
        cpu_regs.SI = uint16_t(cpu_regs.SI + DESC);
        R.set_ds_word(P::ds::mem_cache_first, cpu_regs.SI);
        R.poll();
    }
}

// mem_alloc from the copy loop's LOOP instruction (2AFC:2337) on, on the
// registers it finds: the rest of the name copy from [SI+BX] to [DI+BX],
// then the new descriptor's fields and the room it needs. Each pass comes
// back to that entry: mem_alloc reports it every time, the entry itself
// only once.
template <class P>
void alloc_from_loop(Here<P>& R) {
    for (;;) {
        R.block(1);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll();
        R.block(4);
        R.set_ds_byte(uint16_t(cpu_regs.DI + cpu_regs.BX), R.ds_byte(uint16_t(cpu_regs.SI + cpu_regs.BX)));
        cpu_regs.BX = uint16_t(cpu_regs.BX + 1);
        R.pass_other(P::Rid::mem_alloc_loop_entry);
    }
    // The three fields, the end, its compare with the mark and the jump, SI
    // the lowest kept copy; the mark's store where it is raised.
    R.block(8);
    uint16_t paras = R.arg(1);
    set_dw(cpu_regs.DI, D_SEG, cpu_regs.DX);
    set_dw(cpu_regs.DI, D_SIZE, paras);
    set_dw(cpu_regs.DI, D_KIND, ALLOCATED);
    cpu_regs.AX = uint16_t(cpu_regs.DX + paras);
    if (cpu_regs.AX >= R.ds_word(P::ds::mem_high_water)) {
        R.block(1);
        R.set_ds_word(P::ds::mem_high_water, cpu_regs.AX);
    }
    if (drop_kept_below(R, uint32_t(cpu_regs.DX) + paras)) {
        R.block(6);  // the mark, the size and the name pushed, the message (MOV, PUSH), CALL
        // Pushed last first: the mark, the size, then the name.
        const uint16_t mark = R.ds_word(P::ds::mem_high_water);
        const uint16_t size = dw(cpu_regs.DI, D_SIZE);
        const uint16_t name = R.arg(0);
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_no_room, name, size, mark);
    }
    // AX = 0, then the pops of DI, SI and BP and the far return.
    R.block(5);
    cpu_regs.AX = 0;
    unframe_charged(R);
}

}  // namespace mem_blocks_detail

template <class P>
void mem_alloc() {  // (name, paragraphs) -> DX = segment
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::mem_alloc};
    frame(R);
    R.block(8);
    cpu_regs.DI = R.ds_word(P::ds::mem_last_working);
    cpu_regs.SI = R.ds_word(P::ds::mem_cache_first);
    cpu_regs.DX = end_of(cpu_regs.DI);
    cpu_regs.DI = uint16_t(cpu_regs.DI + DESC);
    if (cpu_regs.SI <= cpu_regs.DI) {
        // No spare descriptor: the lowest kept copy gives up its slot.
        R.block(3);
        if (cpu_regs.SI == R.ds_word(P::ds::mem_table_last)) {
            R.block(4);  // the name pushed, the message (MOV, PUSH), CALL
            R.call_far(P::Rid::sys_fatal_error, P::ds::msg_no_descriptor, R.arg(0));
        }
        R.block(2);
        cpu_regs.SI = uint16_t(cpu_regs.SI + DESC);
        R.set_ds_word(P::ds::mem_cache_first, cpu_regs.SI);
    }
    R.block(4);  // the store, the name pushed, PUSH CS and the near CALL
    R.set_ds_word(P::ds::mem_last_working, cpu_regs.DI);
    R.call_far(P::Rid::sys_file_name_part, R.arg(0));
    // ADD SP,2; SI the name part, BX 0, CX 12; the first byte's copy.
    R.block(4 + 4);
    cpu_regs.SI = cpu_regs.AX;
    cpu_regs.BX = 0;
    cpu_regs.CX = NAME_BYTES;
    R.set_ds_byte(cpu_regs.DI, R.ds_byte(cpu_regs.SI));
    cpu_regs.BX = 1;
    R.pass(P::Rid::mem_alloc_loop_entry);
    alloc_from_loop(R);
}

template <class P>
void mem_alloc_loop_entry() {  // mem_alloc's copy loop, on the caller's registers and frame
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::mem_alloc_loop_entry};
    alloc_from_loop(R);
}

template <class P>
void mem_prepare_load() {  // (name) -> DX = the kept copy taken back, or 0
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::mem_prepare_load};
    frame(R);
    R.block(4);  // SI the lowest kept copy, the name pushed, PUSH CS, CALL
    cpu_regs.SI = R.ds_word(P::ds::mem_cache_first);
    R.call_far(P::Rid::sys_file_name_part, R.arg(0));
    R.block(2);  // ADD SP,2; MOV DI,AX
    cpu_regs.DI = cpu_regs.AX;
    bool found = false;
    // The EGA and CGA code tests the bound after each step only: the first
    // descriptor is examined whatever it is, the top sentinel itself when
    // nothing is kept. The others test it before each one.
    constexpr bool first_unbounded = KeptSearchExaminesFirstUnbounded<P>;
    bool bound_due = !first_unbounded;
    for (;;) {
        if (bound_due && cpu_regs.SI >= R.ds_word(P::ds::mem_table_last)) {
            // Past the last kept copy: the bound's CMP and its jump out at
            // the loop's head; tested after the step, the JB that is not
            // taken was charged with the step.
            if (!first_unbounded) R.block(2);
            break;
        }
        bound_due = true;
        // The kind's CMP and JZ and BX 0, after the bound's CMP and JAE at
        // the loop's head where the bound comes first.
        R.block(first_unbounded ? 4 : 5);
        if (dw(cpu_regs.SI, D_KIND) == FREE) break;
        // The name part against the kept name, BX counting the bytes.
        if (mem_cache_name::matches(R, cpu_regs.DI, cpu_regs.SI, cpu_regs.BX)) {
            found = true;
            break;
        }
        // ADD SI,18 and the JMP back to the bound's test; tested after the
        // step, ADD SI,18, the bound's CMP and the JB back (or not taken).
        R.block(first_unbounded ? 3 : 2);
        cpu_regs.SI = uint16_t(cpu_regs.SI + DESC);
        // Tested after the step, the search jumps back (and polls) only
        // while the next copy lies below the top sentinel.
        if (!first_unbounded || cpu_regs.SI < R.ds_word(P::ds::mem_table_last)) R.poll();
    }
    if (!found) {
        R.block(3);
        cpu_regs.DX = 0;
        cpu_regs.AX = 0;
        unframe(R);
        return;
    }
    // The copy becomes the newest allocated block at the allocated area's end.
    R.block(12);
    cpu_regs.DI = R.ds_word(P::ds::mem_last_working);
    cpu_regs.DX = end_of(cpu_regs.DI);
    cpu_regs.DI = uint16_t(cpu_regs.DI + DESC);
    R.set_ds_word(P::ds::mem_last_working, cpu_regs.DI);
    uint16_t count = dw(cpu_regs.SI, D_SIZE);
    uint16_t to = cpu_regs.DX;
    uint16_t from = dw(cpu_regs.SI, D_SEG);
    set_dw(cpu_regs.SI, D_KIND, FREE);
    set_dw(cpu_regs.DI, D_SEG, to);
    set_dw(cpu_regs.DI, D_SIZE, count);
    set_dw(cpu_regs.DI, D_KIND, ALLOCATED);
    copy_name(R, cpu_regs.SI, cpu_regs.DI);
    R.block(3);
    if (cpu_regs.DI == R.ds_word(P::ds::mem_cache_first))
        R.set_ds_word(P::ds::mem_cache_first, uint16_t(cpu_regs.DI + DESC));
    R.block(5);  // the count, the two segments pushed, PUSH CS and the near CALL
    R.call_far(P::Rid::mem_copy_paragraphs, from, to, count);
    // Kept copies that the block now covers are dropped; no sentinel test.
    // ADD SP,6; AX the block's end (MOV, ADD); SI the lowest kept copy.
    R.block(4);
    cpu_regs.AX = end_of(cpu_regs.DI);
    cpu_regs.SI = R.ds_word(P::ds::mem_cache_first);
    while (cpu_regs.AX > dw(cpu_regs.SI, D_SEG)) {
        R.block(6);  // CMP, the jump, the kind, ADD SI, the pointer's store, JMP back
        set_dw(cpu_regs.SI, D_KIND, FREE);
        cpu_regs.SI = uint16_t(cpu_regs.SI + DESC);
        R.set_ds_word(P::ds::mem_cache_first, cpu_regs.SI);
        R.poll();
    }
    R.block(4);  // the bound's CMP and the jump that leaves; PUSH CS and the near CALL
    R.call_far(P::Rid::mem_compact);
    R.block(3);
    cpu_regs.DX = dw(cpu_regs.DI, D_SEG);
    cpu_regs.AX = 0;
    unframe(R);
}

// Its 28 bytes up to the searches' shared tail hold the frame (5 bytes),
// SI and the segment argument loaded (MOV SI,[last]; MOV AX,[BP+8]: 7) and
// the search's loop (CMP SI,[first]; JZ tail; CMP [SI+14],AX; JZ found;
// SUB SI,18; JMP back: 16), so the loop's head stands 0Ch in.
template <class P>
void mem_release_keep() {  // (block) -> DX = the kept copy's segment, or 0
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::mem_release_keep};
    frame(R);
    if (!find_by_segment(R, Ip{uint16_t(R.entry + 0x0C)})) return unframe(R);
    R.block(4);
    R.set_arg(BLOCK_SEG, 0);
    set_dw(cpu_regs.SI, D_KIND, FREE);
    bool keep = true;
    if (cpu_regs.SI != R.ds_word(P::ds::mem_last_working)) {
        // The lowest kept copy's segment (MOV BX, MOV AX), less the last
        // block's segment and size (MOV BX, two SUBs), against the size:
        // CMP, JB.
        R.block(7);
        const uint16_t lowest_kept = R.ds_word(P::ds::mem_cache_first);
        const uint16_t below = dw(lowest_kept, D_SEG);
        const uint16_t last = R.ds_word(P::ds::mem_last_working);
        const uint16_t room = uint16_t(below - end_of(last));
        // Without a spare descriptor the copy's slot would be the last
        // allocated block's own: the block is freed without a copy.
        keep = room >= dw(cpu_regs.SI, D_SIZE) && uint16_t(last + DESC) != lowest_kept;
    }
    if (keep) {
        // BX the size, DI the lowest kept copy, AX its segment less BX.
        R.block(14);
        const uint16_t size = dw(cpu_regs.SI, D_SIZE);
        const uint16_t from = dw(cpu_regs.SI, D_SEG);
        const uint16_t lowest_kept = R.ds_word(P::ds::mem_cache_first);
        cpu_regs.AX = uint16_t(dw(lowest_kept, D_SEG) - size);
        R.set_arg(BLOCK_SEG, cpu_regs.AX);
        cpu_regs.DI = uint16_t(lowest_kept - DESC);
        R.set_ds_word(P::ds::mem_cache_first, cpu_regs.DI);
        set_dw(cpu_regs.DI, D_SEG, cpu_regs.AX);
        set_dw(cpu_regs.DI, D_SIZE, size);
        set_dw(cpu_regs.DI, D_KIND, KEPT);
        copy_name(R, cpu_regs.SI, cpu_regs.DI);
        R.block(5);  // the three words pushed; PUSH CS and the near CALL
        R.call_far(P::Rid::mem_move_paragraphs, from, cpu_regs.AX, size);
        R.block(1);  // ADD SP,6
    }
    R.block(2);
    if (cpu_regs.SI == R.ds_word(P::ds::mem_last_working)) drop_trailing_free(R);
    R.block(3);
    cpu_regs.AX = R.arg(BLOCK_OFF);
    cpu_regs.DX = R.arg(BLOCK_SEG);
    unframe(R);
}

template <class P>
void mem_search_failed() {  // jumped to on a search's frame; does not return
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::mem_search_failed};
    search_failed(R);
}

template <class P>
void mem_release_keep_newest() {  // (block) -> DX = 0; the copy goes to the arena end
    using namespace mem_blocks_detail;
    constexpr int LOW = -2, SHIFTED = -4;
    Here<P> R{P::Rid::mem_release_keep_newest};
    frame(R, 4);
    if (!find_by_segment(R)) return unframe(R);
    R.block(4);
    R.set_arg(BLOCK_SEG, 0);
    set_dw(cpu_regs.SI, D_KIND, FREE);
    bool keep = true;
    if (cpu_regs.SI != R.ds_word(P::ds::mem_last_working)) {
        // The arena end (MOV BX, MOV AX), less the last block's segment and
        // size (MOV BX, two SUBs), against the size: CMP, JBE.
        R.block(7);
        const uint16_t top = R.ds_word(P::ds::mem_table_last);
        const uint16_t arena_end = dw(top, D_SEG);
        const uint16_t last = R.ds_word(P::ds::mem_last_working);
        const uint16_t room = uint16_t(arena_end - end_of(last));
        // With no spare descriptor and nothing kept, the top slot would be
        // the last allocated block's own: freed without a copy.
        keep = room > dw(cpu_regs.SI, D_SIZE) && uint16_t(last + DESC) != top;
    }
    if (keep) {
        // The low end (MOV BX, MOV AX, ADD) and its store, the flag 0, DI the
        // lowest kept copy, the bound's CMP and its jump.
        R.block(8);
        R.set_local(LOW, end_of(R.ds_word(P::ds::mem_last_working)));
        R.set_local(SHIFTED, 0);
        // The older copies move down by the block's size, each one slot down,
        // while they stay above the allocated area. A copy left where it is
        // costs its tests and the step to the next (ADD DI, CMP, JB back).
        // The bound is tested after each pass's ADD DI,18 (CMP, JB back):
        // the walk jumps back, and polls, only while a copy is left.
        const auto next_left = [&R] { return uint16_t(cpu_regs.DI + DESC) < R.ds_word(P::ds::mem_table_last); };
        cpu_regs.DI = R.ds_word(P::ds::mem_cache_first);
        // The bound's compare before the first pass; each pass ends with its
        // own (`next_left`) and steps DI.
        for (bool more = cpu_regs.DI < R.ds_word(P::ds::mem_table_last); more; cpu_regs.DI = uint16_t(cpu_regs.DI + DESC)) {
            R.block(4);  // its new segment (MOV, SUB) against the low end: CMP, JB
            uint16_t to = dw(cpu_regs.DI, D_SEG);
            to = uint16_t(to - dw(cpu_regs.SI, D_SIZE));
            cpu_regs.BX = uint16_t(cpu_regs.DI - DESC);
            if (to < R.local(LOW)) {
                R.block(3);
                more = next_left();
                if (more) R.poll();
                continue;
            }
            R.block(4);  // BX the slot below (MOV, SUB) against the last block's: CMP, JZ
            if (cpu_regs.BX == R.ds_word(P::ds::mem_last_working)) {
                R.block(3);
                more = next_left();
                if (more) R.poll();
                continue;
            }
            // The flag's CMP and jump; unset, the pointer's and the flag's
            // stores. The charge looks ahead at the flag through the peek.
            R.block(Here<P>::peek_word(cpu_regs.SS, R.local_addr(SHIFTED)) == 0 ? 4 : 2);
            if (R.local(SHIFTED) == 0) {
                R.set_ds_word(P::ds::mem_cache_first, cpu_regs.BX);
                R.set_local(SHIFTED, 1);
            }
            // The copy's kind, size and new segment stored one slot down,
            // then its name; its size and segment are loaded again for
            // their pushes.
            R.block(10);
            set_dw(cpu_regs.BX, D_KIND, dw(cpu_regs.DI, D_KIND));
            set_dw(cpu_regs.BX, D_SIZE, dw(cpu_regs.DI, D_SIZE));
            set_dw(cpu_regs.BX, D_SEG, to);
            copy_name(R, cpu_regs.DI, cpu_regs.BX);
            R.block(5);  // the size, the new segment and the old pushed; PUSH CS and the near CALL
            const uint16_t count = dw(cpu_regs.DI, D_SIZE);
            const uint16_t from = dw(cpu_regs.DI, D_SEG);
            R.call_far(P::Rid::mem_copy_paragraphs, from, to, count);
            R.block(4);  // ADD SP,6; ADD DI,18; the bound's CMP and JB back
            more = next_left();
            if (more) R.poll();
        }
        // DI the top slot (MOV, SUB), AX the arena end (MOV BX, MOV AX), the
        // flag's CMP and jump; unset, the pointer's store.
        R.block(Here<P>::peek_word(cpu_regs.SS, R.local_addr(SHIFTED)) == 0 ? 7 : 6);
        cpu_regs.DI = uint16_t(R.ds_word(P::ds::mem_table_last) - DESC);
        cpu_regs.AX = dw(R.ds_word(P::ds::mem_table_last), D_SEG);
        if (R.local(SHIFTED) == 0) R.set_ds_word(P::ds::mem_cache_first, cpu_regs.DI);
        // The size from SI's descriptor for DI's, and again for the segment
        // below the arena end.
        R.block(8);
        const uint16_t from = dw(cpu_regs.SI, D_SEG);
        set_dw(cpu_regs.DI, D_SIZE, dw(cpu_regs.SI, D_SIZE));
        const uint16_t size = dw(cpu_regs.SI, D_SIZE);
        const uint16_t to = uint16_t(cpu_regs.AX - size);
        set_dw(cpu_regs.DI, D_SEG, to);
        set_dw(cpu_regs.DI, D_KIND, KEPT);
        copy_name(R, cpu_regs.SI, cpu_regs.DI);
        R.block(5);  // the three words pushed; PUSH CS and the near CALL
        R.call_far(P::Rid::mem_move_paragraphs, from, to, size);
        R.block(1);  // ADD SP,6
    }
    R.block(2);
    if (cpu_regs.SI == R.ds_word(P::ds::mem_last_working)) drop_trailing_free(R);
    R.block(3);
    cpu_regs.AX = R.arg(BLOCK_OFF);
    cpu_regs.DX = 0;
    unframe(R);
}

template <class P>
void mem_free() {  // (block)
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::mem_free};
    frame(R);
    if (!find_by_segment(R)) return unframe(R);
    // The kind's store, the compare with the last block and its jump: the
    // 59 bytes to the next entry hold no other load (AX keeps the segment
    // the search loaded).
    R.block(3);
    set_dw(cpu_regs.SI, D_KIND, FREE);
    if (cpu_regs.SI == R.ds_word(P::ds::mem_last_working)) drop_trailing_free(R);
    unframe(R);
}

template <class P>
void mem_block_size() {  // (block) -> AX = paragraphs
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::mem_block_size};
    frame(R);
    if (!find_by_segment(R)) return unframe(R);
    R.block(2);
    cpu_regs.AX = dw(cpu_regs.SI, D_SIZE);
    unframe(R);
}

template <class P>
void mem_shrink() {  // (block, paragraphs) -> AX = the new size, or 0 after growing
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::mem_shrink};
    frame(R);
    if (!find_by_segment(R)) return unframe(R);
    R.block(3);
    cpu_regs.AX = R.arg(NEW_SIZE);
    if (cpu_regs.AX <= dw(cpu_regs.SI, D_SIZE)) {
        R.block(2);
        set_dw(cpu_regs.SI, D_SIZE, cpu_regs.AX);
        return unframe(R);
    }
    // Growing: only the last allocated block can, into free space and kept copies.
    R.block(3);
    if (cpu_regs.SI != R.ds_word(P::ds::mem_last_working)) {
        R.block(3);  // the message (MOV, PUSH), CALL
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_grow_not_last);
    }
    R.block(6);
    set_dw(cpu_regs.SI, D_SIZE, cpu_regs.AX);
    // ADD AX,[SI+14]: the segment is read once; the end without the wrap
    // comes from the same word.
    const uint16_t seg = dw(cpu_regs.SI, D_SEG);
    const uint32_t end = uint32_t(seg) + cpu_regs.AX;
    cpu_regs.AX = uint16_t(cpu_regs.AX + seg);
    if (cpu_regs.AX >= R.ds_word(P::ds::mem_high_water)) R.set_ds_word(P::ds::mem_high_water, cpu_regs.AX);
    if (drop_kept_below(R, end)) {
        R.block(4);  // the mark pushed, the message (MOV, PUSH), CALL
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_grow_no_room, R.ds_word(P::ds::mem_high_water));
    }
    R.block(2);
    cpu_regs.AX = 0;
    unframe(R);
}

template <class P>
void mem_move_down_body(Here<P>& R) {
    using namespace mem_blocks_detail;
    frame(R);
    if (!find_by_segment(R)) return unframe(R);
    R.block(4);
    cpu_regs.DI = uint16_t(cpu_regs.SI - DESC);
    if (dw(cpu_regs.DI, D_KIND) != FREE) {
        R.block(3);
        cpu_regs.DX = dw(cpu_regs.SI, D_SEG);
        cpu_regs.AX = 0;
        return unframe(R);
    }
    for (;;) {  // tested after each step, as the walk of drop_trailing_free
        R.block(3);
        cpu_regs.DI = uint16_t(cpu_regs.DI - DESC);
        if (dw(cpu_regs.DI, D_KIND) != FREE) break;
        R.poll();
    }
    R.block(12);
    set_dw(cpu_regs.SI, D_KIND, FREE);
    uint16_t count = dw(cpu_regs.SI, D_SIZE);
    uint16_t to = end_of(cpu_regs.DI);
    uint16_t from = dw(cpu_regs.SI, D_SEG);
    cpu_regs.DI = uint16_t(cpu_regs.DI + DESC);
    if (cpu_regs.SI == R.ds_word(P::ds::mem_last_working)) R.set_ds_word(P::ds::mem_last_working, cpu_regs.DI);
    set_dw(cpu_regs.DI, D_SEG, to);
    set_dw(cpu_regs.DI, D_SIZE, count);
    set_dw(cpu_regs.DI, D_KIND, ALLOCATED);
    copy_name(R, cpu_regs.SI, cpu_regs.DI);
    R.block(5);  // the three words pushed; PUSH CS and the near CALL
    R.call_far(P::Rid::mem_copy_paragraphs, from, to, count);
    R.block(3);  // ADD SP,6; DX the new segment, AX 0
    cpu_regs.DX = to;
    cpu_regs.AX = 0;
    unframe(R);
}

template <class P>
void mem_move_down() {  // (block) -> DX = its segment after the move
    Here<P> R{P::Rid::mem_move_down};
    mem_move_down_body(R);
}

// 2717:663C: the same bytes under another code segment. The body reads no
// CS cell, so it moves the block down as 27EC does; only the CS it pushes
// for its calls differs.
template <class P>
void mem_free_from_alias() {
    Here<P> R{P::Rid::mem_free_from_alias};
    mem_move_down_body(R);
}

template <class P>
void surf_release_buffer() {  // (context far pointer); only the newest context may go
    using namespace mem_blocks_detail;
    Here<P> R{P::Rid::surf_release_buffer};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    // A program that places the two calls' returns gives their offsets.
    Ip free_ret{R.entry}, stop_ret{R.entry};
    if constexpr (requires { P::cs::surf_release_free_return; }) {
        free_ret = Ip{P::cs::surf_release_free_return};
        stop_ret = Ip{P::cs::surf_release_stop_return};
    }
    // PUSH BP; MOV BP,SP; three PUSHes; LES DI from the argument; LDS SI
    // from the context; AX the context's 2h times two plus its fixed bytes
    // (load, shift, add); DX = DI + AX (MOV, ADD); the pool's top compared
    // and the jump.
    R.block(14);
    cpu_regs.DI = R.arg(0);
    cpu_regs.ES = R.arg(1);
    // LDS loads the offset word, then the segment word.
    cpu_regs.SI = R.word_at(cpu_regs.ES, cpu_regs.DI);
    cpu_regs.DS = R.word_at(cpu_regs.ES, uint16_t(cpu_regs.DI + 2));
    cpu_regs.AX = uint16_t(2 * R.ds_word(uint16_t(cpu_regs.SI + 2)) + CONTEXT_BYTES);
    cpu_regs.DX = uint16_t(cpu_regs.DI + cpu_regs.AX);
    if (R.word_at(R.cs, P::cs::surf_pool_top) != cpu_regs.DX) {
        R.block(5);  // MOV AX,SS; MOV DS,AX; MOV AX,msg; PUSH AX; CALL
        cpu_regs.DS = cpu_regs.SS;
        R.call_far(stop_ret, P::Rid::sys_fatal_error, P::ds::msg_surface_order);
    }
    R.block(8);
    R.set_word_at(R.cs, P::cs::surf_pool_top, uint16_t(R.word_at(R.cs, P::cs::surf_pool_top) - cpu_regs.AX));
    Far block{cpu_regs.SI, cpu_regs.DS};
    cpu_regs.DS = cpu_regs.SS;
    R.call_far(free_ret, P::Rid::mem_free, block);
    R.block(1 + 5);  // ADD SP,4; POP DI, POP SI, POP DS, POP BP, RETF
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}
