// The Tandy program's run-length encoder (see mod_rle_pack_tandy.h).
// Included only by the module file that instantiates it.
#pragma once

#include <cstdint>

#include "game/common/modules/rle_pack_frame.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"
#include "game/tandy/mod_rle_pack_tandy.h"

namespace mod_rle_pack_tandy_detail {

using namespace rle_pack_frame;

using pack_room::HEAD, pack_room::HEADER;
constexpr int16_t MAX_PACKET = 127, SHORT_RUN = 3;
constexpr uint8_t RAW_MARK = '!', END = 0x00, LONG_LITERALS = 0x81;

using pack_room::linear;

// One entry's pixels as runs of 4 to 127 and literal groups. Every pass
// ends by taking the byte under the scan pointer as a pending literal: a
// short run's byte joins the pending ones, and the byte after a flush or a
// run starts the next group without a run count of its own. The loop tests
// the pixels left at its head (CMP, JE out); each pass ends in the JMP back
// to that test, a poll, and the test that finds none left is charged by
// the caller.
template <class P>
void encode(Here<P>& R, Far& scan, Far& out, uint16_t remaining) {
    Far lit_start = scan;
    uint16_t pending = 0;
    // The tests take the pixels left, the pending count, the run and the
    // scan pointer from the frame, and the INCs, ADDs and SUBs step them
    // there; the host's copies follow them.
    while (R.local(REMAINING) != 0) {
        // The pixels left tested and the jump; the scan pointer's two words
        // pushed; PUSH CS and the CALL into this segment.
        R.block(6);
        R.call_far(P::Rid::mod_run_length, pushed_local_far(R, SCAN));
        uint16_t run = cpu_regs.AX;
        R.set_local(RUN, run);
        // ADD SP,4 and the run's store; its compare with 3 and the jump; the
        // pending count against the pixels left (MOV, CMP, jump).
        R.block(7);
        bool literal = int16_t(run) <= SHORT_RUN;
        if (literal) {
            const uint16_t n = R.local(PENDING);
            literal = n < R.local(REMAINING);
        }
        if (!literal) {
            // The 127-pixel groups: a pass holds the head's test (MOV, CMP,
            // JLE out), pending and remaining less 127 (two SUBs in place)
            // and the JMP back to the test; the 81h and the copy charge
            // their own. The count's test after the last one takes the
            // pending count that test loaded.
            for (;;) {
                pending = R.local(PENDING);
                if (!(int16_t(pending) > MAX_PACKET)) break;
                R.block(6);
                pending = uint16_t(R.local(PENDING) - MAX_PACKET);
                R.set_local(PENDING, pending);
                remaining = uint16_t(R.local(REMAINING) - MAX_PACKET);
                R.set_local(REMAINING, remaining);
                put(R, out, LONG_LITERALS);
                copy(R, lit_start, LITERAL_START, out, uint16_t(MAX_PACKET));
                R.poll();
            }
            R.block(3 + 2);  // the loop's last test (MOV, CMP, JLE); the count tested (OR, JZ)
            if (pending != 0) {
                R.block(4);
                put(R, out, uint8_t(0u - pending));
                remaining = uint16_t(R.local(REMAINING) - pending);  // SUB in place
                R.set_local(REMAINING, remaining);
                copy(R, lit_start, LITERAL_START, out, pending);
            }
            R.block(3);  // remaining (MOV) compared with the run; JAE
            remaining = R.local(REMAINING);
            if (remaining < R.local(RUN)) {
                R.block(1);  // the run set to remaining
                run = remaining;
                R.set_local(RUN, run);
            }
            // A pass: the head's test (CMP, JLE out), run and remaining less
            // 127 (two SUBs in place), the scan byte read (LES, MOV), the
            // pointer's ADD in place and the JMP back to the test; the two
            // bytes put charge their own.
            while (int16_t(R.local(RUN)) > MAX_PACKET) {
                R.block(8);
                run = uint16_t(R.local(RUN) - MAX_PACKET);
                R.set_local(RUN, run);
                remaining = uint16_t(R.local(REMAINING) - MAX_PACKET);
                R.set_local(REMAINING, remaining);
                put(R, out, uint8_t(MAX_PACKET));
                const Far at = R.local_far(SCAN);
                put(R, out, R.byte_at(at.seg, at.off));
                scan.off = uint16_t(R.local(SCAN) + MAX_PACKET);
                R.set_local(SCAN, scan.off);
                R.poll();
            }
            // The loop's last test (CMP, JLE); the run compared with 3 and
            // the jump.
            R.block(4);
            if (int16_t(R.local(RUN)) > SHORT_RUN) {
                // The run loaded for its byte and again for remaining
                // (MOV, MOV, SUB in place); the scan byte read (LES, MOV);
                // the pointer advanced by the run (MOV, ADD in place).
                R.block(7);
                put(R, out, uint8_t(R.local(RUN)));
                run = R.local(RUN);
                remaining = uint16_t(R.local(REMAINING) - run);
                R.set_local(REMAINING, remaining);
                const Far at = R.local_far(SCAN);
                put(R, out, R.byte_at(at.seg, at.off));
                run = R.local(RUN);
                scan.off = uint16_t(R.local(SCAN) + run);
                R.set_local(SCAN, scan.off);
            }
            // The literal start from the scan pointer (LES, two MOVs); the
            // pending count cleared.
            R.block(4);
            lit_start = R.local_far(SCAN);
            R.set_local_far(LITERAL_START, lit_start);
            pending = 0;
            R.set_local(PENDING, pending);
        }
        R.block(3);  // the scan offset's INC and pending's INC, in place, and the JMP back
        scan.off = uint16_t(R.local(SCAN) + 1);
        R.set_local(SCAN, scan.off);
        pending = uint16_t(R.local(PENDING) + 1);
        R.set_local(PENDING, pending);
        R.poll();
    }
}

}  // namespace mod_rle_pack_tandy_detail

// (source, destination): the archive's head copied, then each entry at a
// normalised pointer, its offset from the data area by linear address, its
// header and its pixels as a run stream ended by 0; "!" entries raw. The
// DOS code never checks the block's end nor the source's: the packed form is
// measured first and the room asked for, and an entry that reads outside
// the source block stops the game as a damaged file, the entries before it
// packed.
template <class P>
void mod_rle_pack_archive_tandy() {  // 3462:00C6
    using namespace mod_rle_pack_tandy_detail;
    Here<P> R{P::Rid::mod_rle_pack_archive_tandy};
    R.enter(LOCALS);
    R.push_regs(Reg::DI, Reg::SI);
    // PUSH BP, MOV BP,SP, SUB SP,58, PUSH DI, PUSH SI; the source's two
    // words pushed; the CALL.
    R.block(8);
    // The host's measure looks at the two pointers through the peek; the
    // steps push or load each from the frame where they take it.
    const auto frame = [&R](int i) { return Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 6 + 2 * i)); };
    const Far src{frame(0), frame(1)}, dst{frame(2), frame(3)};
    const pack_room::Plan plan = pack_room::plan<P>(src, dst, RAW_MARK, pack_room::one_plane_entry<P>);
    auto stop = [&] {
        R.pop_regs(Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    if (plan.stop_at == pack_room::HEAD_OUTSIDE) return pack_room::damaged(R, dst, plan), stop();
    R.call_far(P::Rid::surf_shape_table_count, pushed_arg_far(R, 0));
    const uint16_t n = cpu_regs.AX;
    R.set_local(COUNT, n);
    if (!pack_room::ask_room(R, dst, plan)) return stop();
    // ADD SP,4; n stored; 6 + 4n (SHL, SHL, ADD), kept for the head copy's
    // bound; the slot's offset (ADD, MOV) and segment (MOV, MOV).
    R.block(10);
    {
        const uint16_t slot_off = uint16_t(R.arg(2) + HEAD + 4 * n);
        R.set_local_far(SLOT, Far{slot_off, R.arg(3)});
    }
    // The head copy's two pointers (LES and two MOVs each), its counter
    // cleared, the jump to its test at the loop's foot and that first test
    // (CMP, JL).
    R.block(10);
    const Far head_to = R.arg_far(2);
    copy_head(R, R.arg_far(0), head_to, n);
    // The data start, dst + 6 + 8n (MOV, MOV CL, SHL, ADD, ADD), stored
    // with the write pointer (two MOVs, the segment's MOV and two stores);
    // the index cleared.
    R.block(11);
    const uint16_t base_off = uint16_t(R.arg(2) + HEAD + 8 * n);
    const Far base{base_off, R.arg(3)};
    R.set_local_far(DATA_START, base);
    Far out = base;
    R.set_local_far(WRITE, out);
    R.set_local(INDEX, 0);
    // The index's compare with the count (MOV, CMP: both in the frame).
    const auto more = [&R] {
        const int16_t at = int16_t(R.local(INDEX));
        return at < int16_t(R.local(COUNT));
    };
    for (int16_t i = 0; more(); i = int16_t(R.local(INDEX) + 1), R.set_local(INDEX, uint16_t(i))) {
        if (i == plan.stop_at) return pack_room::damaged(R, dst, plan), stop();
        // The compare and its jump; the index and the source's two words
        // pushed; the CALL.
        R.block(7);
        const uint16_t index = R.local(INDEX);
        R.call_far(P::Rid::surf_shape_table_entry, pushed_arg_far(R, 0), index);
        const Far e{cpu_regs.AX, cpu_regs.DX};
        R.set_local_far(ENTRY, e);
        // ADD SP,6; the entry's pointer stored (two MOVs); the name's address
        // (LEA, PUSH), the index and the source's two words pushed; the CALL.
        R.block(9);
        const uint16_t named = R.local(INDEX);
        R.call_far(P::Rid::surf_shape_table_name, pushed_arg_far(R, 0), named, R.local_addr(NAME));
        R.block(4);  // ADD SP,8; the write pointer's two words pushed; the CALL
        const uint32_t out_linear = linear(R, pushed_local_far(R, WRITE));
        R.block(4);  // ADD SP,4; DX and AX pushed; the CALL
        R.call_far(P::Rid::surf_linear_to_far, out_linear);
        R.block(6);  // ADD SP,4; the two stores; the write pointer's two words pushed; the CALL
        out = Far{cpu_regs.AX, cpu_regs.DX};
        R.set_local_far(WRITE, out);
        const uint32_t out_at = linear(R, pushed_local_far(R, WRITE));  // the output's address first
        R.block(6);  // ADD SP,4; the two stores; the data start's two words pushed; the CALL
        R.set_local_dword(WRITE_LINEAR, out_at);
        const uint32_t data_at = linear(R, pushed_local_far(R, DATA_START));
        // The kept address (two MOVs) less DX:AX (SUB, SBB), stored through
        // the slot pointer (LES, two MOVs), the slot's offset word stepped
        // in place (ADD).
        R.block(8);
        const uint16_t kept_lo = R.local(WRITE_LINEAR);
        const uint16_t kept_hi = R.local(WRITE_LINEAR + 2);
        const uint32_t offset = ((uint32_t(kept_hi) << 16) | kept_lo) - data_at;
        const Far slot = R.local_far(SLOT);
        R.set_dword_at(slot.seg, slot.off, offset);
        R.set_local(SLOT, uint16_t(R.local(SLOT) + 4));
        Far scan = e;
        R.set_local_far(SCAN, scan);
        copy(R, scan, SCAN, out, HEADER);
        const Far lit = R.local_far(SCAN);
        R.set_local_far(LITERAL_START, lit);
        R.set_local(PENDING, 0);
        const Far at = R.local_far(ENTRY);
        // The pixel count from the entry's header: the height word, then the width.
        const int16_t h = int16_t(R.word_at(at.seg, uint16_t(at.off + 2)));
        const int16_t w = int16_t(R.word_at(at.seg, at.off));
        const uint16_t remaining = uint16_t(int32_t(h) * int32_t(w));
        R.set_local(REMAINING, remaining);
        // The literal start from the scan pointer (LES, two MOVs), the
        // pending count cleared, remaining from the header (LES, MOV, IMUL,
        // MOV), the name's first byte compared and the jump.
        R.block(10);
        if (R.local_byte(NAME) == RAW_MARK) {
            copy(R, scan, SCAN, out, remaining);
            R.block(1);  // the JMP past the packing to the index's step
        } else {
            encode(R, scan, out, remaining);
            // The pixel loop's last test of the count left (CMP, JE out);
            // the end byte's write charges its own.
            R.block(2);
            put(R, out, END);
        }
        R.block(2);  // INC of the index and the JMP back to its test
        R.poll();
    }
    // The size in paragraphs, a remainder counting as one more. The index's
    // last test; the write pointer's two words pushed from the frame; the CALL.
    R.block(6);
    const uint32_t out_at = linear(R, pushed_local_far(R, WRITE));  // the output's address first
    R.block(6);  // ADD SP,4; the two stores; the block's two words pushed; the CALL
    R.set_local_dword(WRITE_LINEAR, out_at);
    const uint32_t block_at = linear(R, pushed_arg_far(R, 2));
    // ADD SP,4; the kept address loaded (two MOVs) less DX:AX (SUB, SBB)
    // and stored (two MOVs); the low nibble's TEST and jump.
    R.block(9);
    const uint16_t end_lo = R.local(WRITE_LINEAR);
    const uint16_t end_hi = R.local(WRITE_LINEAR + 2);
    const uint32_t total = ((uint32_t(end_hi) << 16) | end_lo) - block_at;
    R.set_local_dword(TOTAL, total);
    if ((total & 15u) != 0) {
        // Four SAR/RCR pairs, the ADD/ADC increment, its two stores and the
        // JMP over the library's shift.
        R.block(13);
        R.set_local_dword(TOTAL, uint32_t(int32_t(total) >> 4) + 1);
    } else {
        // MOV AX,4; PUSH AX; LEA AX,[total]; PUSH AX; the CALL FAR.
        R.block(5);
        R.call_far_callee_pops(P::Rid::rtl_lshr_assign, R.local_addr(TOTAL), uint16_t(4));
    }
    R.block(5);
    const uint16_t paragraphs = R.local(TOTAL);
    const Far block = pushed_arg_far(R, 2);
    R.call_far(P::Rid::mem_shrink, block.off, block.seg, paragraphs);
    R.block(6);  // ADD SP,8; POP SI; POP DI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}
