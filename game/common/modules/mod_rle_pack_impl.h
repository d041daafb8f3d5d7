// The run-length packer. Included only by the file of each program that
// instantiates it.
#pragma once

#include "game/common/modules/mod_rle_pack.h"
#include "game/common/modules/rle_pack_frame.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace mod_rle_pack_detail {

using namespace rle_pack_frame;  // the 58-byte frame, DI and SI saved below it

using pack_room::HEAD, pack_room::HEADER;
constexpr int16_t MAX_PACKET = 127, SHORT_RUN = 3;
constexpr uint8_t RAW_MARK = '!', SKIP = 0xFF, END = 0x00;

using pack_room::linear;

}  // namespace mod_rle_pack_detail

// (pointer): AX = how many bytes from the pointer on equal the first, of
// those inside the memory block that holds the pointer: a packer's count
// never depends on what lies past its source block (the next block may be
// the one it writes). The scan runs on to the first byte that differs, and
// takes its time, as the DOS code's. The first byte is kept at [BP-4] and
// the count at [BP-2] from 0 up; the argument's offset word advances in
// place at each byte read, past the byte that differs.
template <class P>
void mod_run_length() {
    Here<P> R{P::Rid::mod_run_length};
    // PUSH BP, MOV BP,SP, SUB SP,4; LES BX, the byte loaded and kept; the
    // count's store.
    R.enter(4);
    R.block(7);
    Far p = R.arg_far(0);
    const uint32_t end = pack_room::block_holding<P>(cpu_linear(p.seg, p.off)).end;
    R.set_local_byte(-4, R.byte_at(p.seg, p.off));
    R.set_local(-2, 0);
    bool inside = true;
    // Each pass reads through the argument and steps its offset word in
    // place before the test; an equal byte counts in the frame's word.
    // LES BX, the byte loaded, the offset word's INC in place, the compare
    // with the kept byte in the frame and the jump out; an equal byte's INC
    // of the count and the jump back.
    for (;;) {
        R.block(5);
        p = R.arg_far(0);
        uint8_t b = R.byte_at(p.seg, p.off);
        inside = inside && cpu_linear(p.seg, p.off) < end;
        R.set_arg(0, uint16_t(R.arg(0) + 1));
        if (b != R.local_byte(-4)) break;
        R.block(2);
        if (inside) R.set_local(-2, uint16_t(R.local(-2) + 1));
        R.poll();
    }
    R.block(4);  // MOV AX,[BP-2], MOV SP,BP, POP BP, RETF
    cpu_regs.AX = R.local(-2);
    R.leave_ret_far();
}

// (source, destination): the archive's head copied, then each entry at
// a normalised pointer, its offset from the data area by linear address,
// its header, and its pixels as packets; "!" entries stay raw. The DOS code
// never checks the block's end nor the source's: the packed form is
// measured first and the room asked for, and an entry that reads outside
// the source block stops the game as a damaged file, the entries before it
// packed.
template <class P>
void mod_rle_pack_archive() {
    using namespace mod_rle_pack_detail;
    Here<P> R{P::Rid::mod_rle_pack_archive};
    // PUSH BP, MOV BP,SP, SUB SP,58, PUSH DI, PUSH SI; the source's two
    // words pushed; the CALL.
    R.enter(LOCALS);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(8);
    // The host's measure of the packed form looks at the two pointers
    // through the peek; the steps read them where they push or load them.
    auto peeked = [&R](int i) {
        return Far{Here<P>::peek_word(cpu_regs.SS, R.arg_off(i)), Here<P>::peek_word(cpu_regs.SS, R.arg_off(i + 1))};
    };
    const Far src = peeked(0), dst = peeked(2);
    const pack_room::Plan plan = pack_room::plan<P>(src, dst, RAW_MARK, pack_room::one_plane_skip_entry<P>);
    auto stop = [&] {
        R.pop_regs(Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    if (plan.stop_at == pack_room::HEAD_OUTSIDE) return pack_room::damaged(R, dst, plan), stop();
    R.call_far(P::Rid::surf_shape_table_count, pushed_arg_far(R, 0));
    const uint16_t n = cpu_regs.AX;
    R.set_local(COUNT, n);
    if (!pack_room::ask_room(R, dst, plan)) return stop();
    // ADD SP,4; n stored; the head's bound 6 + 4n (SHL, SHL, ADD); the head
    // copy's two pointers (LES and two MOVs each), its counter cleared, the
    // jump to its test at the loop's foot and that first test (CMP, JL).
    R.block(5 + 10);
    {
        const Far to = R.arg_far(2);  // LES, then the source's LES
        copy_head(R, R.arg_far(0), to, n);
    }
    // The slot's offset from the head's bound (ADD, MOV) and its segment
    // (MOV, MOV); the data start, dst + 6 + 8n (MOV, MOV CL, SHL, ADD,
    // ADD), stored with the write pointer (two MOVs, the segment's MOV and
    // two stores); the index cleared.
    // Each takes the destination's words from the frame.
    R.block(4 + 11);
    {
        const uint16_t off = uint16_t(R.arg(2) + HEAD + 4 * n);
        R.set_local_far(SLOT, Far{off, R.arg(3)});
    }
    const uint16_t base_off = uint16_t(R.arg(2) + HEAD + 8 * n);
    const Far base{base_off, R.arg(3)};
    R.set_local_far(DATA_START, base);
    Far d = base;
    R.set_local_far(WRITE, d);
    R.set_local(INDEX, 0);
    // Each entry's steps take the index, the count, the source's and the
    // pointers' words from the frame where they use them: no register
    // holds one across the calls.
    for (;;) {
        // The index's compare with the count (MOV, CMP: both in the frame)
        // and its jump; the index and the source's two words pushed; the
        // CALL.
        const int16_t i = int16_t(R.local(INDEX));
        if (i >= int16_t(R.local(COUNT))) break;
        R.block(7);
        if (i == plan.stop_at) return pack_room::damaged(R, dst, plan), stop();
        {
            const uint16_t k = R.local(INDEX);
            R.call_far(P::Rid::surf_shape_table_entry, pushed_arg_far(R, 0), k);
        }
        Far e{cpu_regs.AX, cpu_regs.DX};
        R.set_local_far(ENTRY, e);
        // ADD SP,6; the entry's pointer stored (two MOVs); the name's address
        // (LEA, PUSH), the index and the source's two words pushed; the CALL.
        R.block(9);
        {
            const uint16_t k = R.local(INDEX);
            R.call_far(P::Rid::surf_shape_table_name, pushed_arg_far(R, 0), k, R.local_addr(NAME));
        }
        R.block(4);  // ADD SP,8; the write pointer's two words pushed; CALL
        const uint32_t write_at = linear(R, pushed_local_far(R, WRITE));
        R.block(4);  // ADD SP,4; DX and AX pushed; CALL
        R.call_far(P::Rid::surf_linear_to_far, write_at);
        R.block(6);  // ADD SP,4; the two stores; DX and AX pushed; CALL
        d = Far{cpu_regs.AX, cpu_regs.DX};
        R.set_local_far(WRITE, d);
        uint32_t at = linear(R, d);
        R.block(6);  // ADD SP,4; the two stores; the data start's two words pushed; CALL
        R.set_local_dword(WRITE_LINEAR, at);
        const uint32_t data_at = linear(R, pushed_local_far(R, DATA_START));
        // The kept address (two MOVs) less DX:AX (SUB, SBB), stored through
        // the slot pointer (LES, two MOVs), the slot's offset word stepped
        // in place (ADD).
        R.block(8);
        const uint16_t kept_lo = R.local(WRITE_LINEAR);
        const uint16_t kept_hi = R.local(WRITE_LINEAR + 2);
        const uint32_t offset = ((uint32_t(kept_hi) << 16) | kept_lo) - data_at;
        const Far slot_at = R.local_far(SLOT);
        R.set_dword_at(slot_at.seg, slot_at.off, offset);
        R.set_local(SLOT, uint16_t(R.local(SLOT) + 4));
        Far p = e;
        R.set_local_far(SCAN, p);
        copy(R, p, SCAN, d, HEADER);
        // The literal start from the scan pointer (LES, two MOVs), the
        // pending count cleared, the pixels left from the header (LES, MOV,
        // IMUL, MOV), the name's first byte compared and the jump.
        R.block(10);
        Far l = R.local_far(SCAN);
        R.set_local_far(LITERAL_START, l);
        uint16_t pending = 0;
        R.set_local(PENDING, pending);
        // The pixel count from the entry's header: the height word, then the width.
        const Far eh = R.local_far(ENTRY);
        const int16_t h = int16_t(R.word_at(eh.seg, uint16_t(eh.off + 2)));
        const int16_t w = int16_t(R.word_at(eh.seg, eh.off));
        uint16_t left = uint16_t(int32_t(h) * int32_t(w));
        R.set_local(REMAINING, left);
        if (R.local_byte(NAME) == RAW_MARK) {
            copy(R, l, LITERAL_START, d, left);
            // The JMP past the packing to the index's step; its INC in the
            // frame and the JMP back to its test.
            R.block(1 + 2);
            R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));
            R.poll();
            continue;
        }
        // The pixel loop tests the pixels left at its head (CMP, JE out) and
        // each pass ends in a jump back to that test; a flush that leaves no
        // pixels jumps out of the loop on its own test.
        // Its tests take the pixels left, the pending count, the run and
        // the scan pointer from the frame, and its INCs and SUBs step them
        // there; the host's copies follow them.
        bool flushed_out = false;
        while (R.local(REMAINING) != 0) {
            // The pixels left tested and the jump; P's two words pushed; PUSH
            // CS and the CALL into this segment.
            R.block(6);
            R.call_far(P::Rid::mod_run_length, pushed_local_far(R, SCAN));
            int16_t r = int16_t(cpu_regs.AX);
            R.set_local(RUN, uint16_t(r));
            // ADD SP,4 and the run's store; its compare with 3 and the jump;
            // n against the pixels left (MOV, CMP, JAE); the byte at P
            // against FFh (LES, CMP, JE); a literal's two INCs and the jump
            // back. Each test that fails goes on to the flush.
            R.block(2 + 2);
            bool literal = r <= SHORT_RUN;
            if (literal) {
                R.block(3);
                const uint16_t n = R.local(PENDING);
                literal = n < R.local(REMAINING);
            }
            if (literal) {
                R.block(3);
                const Far at = R.local_far(SCAN);
                literal = R.byte_at(at.seg, at.off) != SKIP;
            }
            if (literal) {
                R.block(3);
                p.off = uint16_t(p.off + 1);
                R.set_local(SCAN, uint16_t(R.local(SCAN) + 1));
                pending = uint16_t(pending + 1);
                R.set_local(PENDING, uint16_t(R.local(PENDING) + 1));
                R.poll();
                continue;
            }
            const uint16_t left_at_pass = left;
            // The 127-pixel packets: a pass holds the head's test and its
            // jump out, n and the pixels left less 127 (two SUBs) and the
            // JMP back to the test, within its 6; the 81h and the copy
            // charge their own.
            while (int16_t(R.local(PENDING)) > MAX_PACKET) {
                R.block(6);
                pending = uint16_t(pending - MAX_PACKET);
                R.set_local(PENDING, uint16_t(R.local(PENDING) - MAX_PACKET));
                left = uint16_t(left - MAX_PACKET);
                R.set_local(REMAINING, uint16_t(R.local(REMAINING) - MAX_PACKET));
                put(R, d, uint8_t(0x100 - MAX_PACKET));
                copy(R, l, LITERAL_START, d, uint16_t(MAX_PACKET));
                R.poll();
            }
            // The loop's last test (CMP, JLE); the count tested (CMP, JE).
            R.block(2 + 2);
            if (R.local(PENDING) != 0) {
                R.block(6);
                put(R, d, uint8_t(0u - pending));
                left = uint16_t(left - pending);
                R.set_local(REMAINING, left);
                copy(R, l, LITERAL_START, d, pending);
            }
            R.block(2);  // the pixels left tested (CMP, JE out)
            if (R.local(REMAINING) == 0) {
                flushed_out = true;
                break;
            }
            R.block(3);  // the pixels left against the run (MOV, CMP, JAE)
            const uint16_t left_now = R.local(REMAINING);
            if (left_now < R.local(RUN)) {
                R.block(1);  // the run cut to them
                r = int16_t(left);
                R.set_local(RUN, uint16_t(r));
            }
            // A pass: the head's test (CMP, JLE out), r and the pixels left
            // less 127 (two SUBs), the byte at P read (LES, MOV), P's ADD
            // and the JMP back to the test; the two bytes put charge their
            // own.
            while (int16_t(R.local(RUN)) > MAX_PACKET) {
                R.block(8);
                r = int16_t(r - MAX_PACKET);
                R.set_local(RUN, uint16_t(R.local(RUN) - MAX_PACKET));
                left = uint16_t(left - MAX_PACKET);
                R.set_local(REMAINING, uint16_t(R.local(REMAINING) - MAX_PACKET));
                put(R, d, uint8_t(MAX_PACKET));
                const Far at = R.local_far(SCAN);
                put(R, d, R.byte_at(at.seg, at.off));
                p.off = uint16_t(p.off + MAX_PACKET);
                R.set_local(SCAN, uint16_t(R.local(SCAN) + MAX_PACKET));
                R.poll();
            }
            // The loop's last test (CMP, JLE); the run's compare with 3 and
            // the jump to the run's write when it is longer. A shorter one
            // tests the byte at P against FFh (LES, CMP, JNE over the write).
            R.block(4);
            bool write = int16_t(R.local(RUN)) > SHORT_RUN;
            if (!write) {
                R.block(3);
                const Far at = R.local_far(SCAN);
                write = R.byte_at(at.seg, at.off) == SKIP;
            }
            if (write) {
                R.block(6);
                put(R, d, uint8_t(r));
                put(R, d, R.byte_at(p.seg, p.off));
                left = uint16_t(left - uint16_t(r));
                R.set_local(REMAINING, left);
                p.off = uint16_t(p.off + uint16_t(r));
                R.set_local_far(SCAN, p);
            }
            // L from P (LES, two MOVs); n cleared.
            R.block(4);
            l = R.local_far(SCAN);
            R.set_local_far(LITERAL_START, l);
            pending = 0;
            R.set_local(PENDING, pending);
            if (left == left_at_pass) {
                // A pass that wrote nothing would come again for ever, as the
                // DOS code's loop does: one to three pixels left, not FFh, of a
                // run that goes on past the entry. A good archive comes here
                // (the bytes after an entry are the next one's header: three
                // pixels 05h before a width of 5), so those pixels are taken
                // as literals, as the rest of a long run inside the entry is.
                R.block(3);
                pending = uint16_t(r);
                R.set_local(PENDING, pending);
                p.off = uint16_t(p.off + uint16_t(r));
                R.set_local_far(SCAN, p);
            }
            R.block(1);  // the JMP back to the loop's test
            R.poll();
        }
        if (!flushed_out) R.block(2);  // the loop's test finding no pixels left (CMP, JE)
        put(R, d, END);
        R.block(2);  // the index's INC in the frame and the JMP back to its test
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));
        R.poll();
    }
    // The size in paragraphs, a remainder counting as one more.
    // The index's last test (MOV, CMP, the jump out); the write pointer's
    // two words pushed from the frame; CALL.
    R.block(6);
    const uint32_t d_at = linear(R, pushed_local_far(R, WRITE));  // the output's address first
    R.block(6);  // ADD SP,4; the two stores; the block's two words pushed; CALL
    R.set_local_dword(WRITE_LINEAR, d_at);
    const uint32_t dst_at = linear(R, pushed_arg_far(R, 2));
    // ADD SP,4; the kept address loaded (two MOVs) less DX:AX (SUB, SBB)
    // and stored (two MOVs); the low nibble's TEST and jump.
    R.block(9);
    const uint16_t kept_lo = R.local(WRITE_LINEAR);
    const uint16_t kept_hi = R.local(WRITE_LINEAR + 2);
    uint32_t total = ((uint32_t(kept_hi) << 16) | kept_lo) - dst_at;
    R.set_local_dword(TOTAL, total);
    if ((total & 15u) != 0) {
        // Four SAR/RCR pairs, the ADD/ADC increment, its two stores and the
        // JMP over the library's shift.
        R.block(13);
        uint32_t q = uint32_t(int32_t(total) >> 4);
        R.set_local_dword(TOTAL, q + 1);
    } else {
        // MOV AX,4; PUSH AX; LEA AX,[total]; PUSH AX; the CALL FAR.
        R.block(5);
        R.call_far_callee_pops(P::Rid::rtl_lshr_assign, R.local_addr(TOTAL), uint16_t(4));
    }
    R.block(5);  // the paragraphs' low word and the block's two words pushed from the frame; CALL
    {
        const uint16_t paragraphs = R.local(TOTAL);
        const uint16_t seg = R.arg(3);
        R.call_far(P::Rid::mem_shrink, R.arg(2), seg, paragraphs);
    }
    R.block(6);  // ADD SP,6; POP SI; POP DI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}
