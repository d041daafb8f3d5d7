// The EGA program's run-length packer (see mod_rle_pack_ega.h). Included
// only by the module file that instantiates it.
#pragma once

#include <cstdint>

#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/ega/mod_rle_pack_ega.h"
#include "game/kit/routine.h"

namespace mod_rle_pack_ega_detail {

constexpr uint16_t HEAD = 6, HEADER = 16, PLANE_BYTES = 12, PLANES = 4;
constexpr int NAME = -4, TOTAL = -8;  // locals: the entry's name, the byte total
constexpr uint16_t LOCALS = 8;
constexpr int16_t MAX_PACKET = 127, SHORT_RUN = 3;
constexpr uint8_t RAW_MARK = '!', END = 0x00, LONG_LITERALS = 0x81;

using pack_room::copy;
using pack_room::linear;
using pack_room::put;

// The first byte past the memory manager's block in use that holds the
// linear address; the top of memory for an address in no block.
template <class P>
uint32_t block_end(uint32_t at) {
    return pack_room::block_holding<P>(at).end;
}

// The bytes of a plane of the header at e: its width word, then its height
// word, their product in 16 bits as the game's multiply leaves it.
template <class P>
int16_t plane_pixels(Far e) {
    const uint16_t w = Here<P>::word_at(e.seg, e.off);
    const uint16_t h = Here<P>::word_at(e.seg, uint16_t(e.off + 2));
    return int16_t(uint16_t(uint32_t(w) * h));
}
// The same, as the host's measure looks at it (the peek).
template <class P>
int16_t peeked_plane_pixels(Far e) {
    const uint16_t w = Here<P>::peek_word(e.seg, e.off);
    const uint16_t h = Here<P>::peek_word(e.seg, uint16_t(e.off + 2));
    return int16_t(uint16_t(uint32_t(w) * h));
}

// What pack_plane and the end bytes write for an entry, the runs counted
// as gfx_rle_count_run counts them (up to the end of the source block).
template <class P>
pack_room::EntrySize measure_entry(const pack_room::EntryAt& at, const pack_room::Block& sb) {
    using H = Here<P>;
    const Far e = at.e;
    const int16_t per_plane = peeked_plane_pixels<P>(e);
    uint32_t planes = 0;
    for (uint16_t p = 0; p < PLANES; p++)
        if ((H::peek_byte(e.seg, uint16_t(e.off + PLANE_BYTES + p)) & 0x0F) != 0) planes++;
    const uint32_t pixels = per_plane > 0 ? uint32_t(per_plane) : 0u;
    uint16_t in = uint16_t(e.off + HEADER);
    if (!pack_room::inside(sb, e.seg, in, planes * pixels)) return {0, false};
    if (at.raw) return {planes * (pixels + 1), true};
    pack_room::RunCounter<P> run_at(e.seg, sb.end);
    uint32_t written = 0;
    int16_t lit = 0;
    for (uint32_t k = 0; k < planes; k++) {
        int16_t remaining = per_plane;
        while (remaining > 0) {
            int16_t r = int16_t(run_at(in));
            if (r <= SHORT_RUN && lit < remaining) {
                in = uint16_t(in + 1), lit = int16_t(lit + 1);
                continue;
            }
            while (lit > MAX_PACKET) written += 1u + MAX_PACKET, lit = int16_t(lit - MAX_PACKET), remaining = int16_t(remaining - MAX_PACKET);
            if (lit != 0) written += 1u + uint16_t(lit), remaining = int16_t(remaining - lit);
            if (r > remaining) r = remaining;
            while (r > MAX_PACKET) written += 2, r = int16_t(r - MAX_PACKET), remaining = int16_t(remaining - MAX_PACKET), in = uint16_t(in + MAX_PACKET);
            if (r > SHORT_RUN) written += 2, remaining = int16_t(remaining - r), in = uint16_t(in + uint16_t(r));
            in = uint16_t(in + 1), lit = 1;
        }
        written += 1;
    }
    return {written, true};
}

// One plane's bytes as runs and literal groups. The pending literal (its
// start and count) and the input carry on from plane to plane of an entry.
template <class P>
void pack_plane(Here<P>& R, Far& in, Far& out, Far& lit_start, int16_t& lit, int16_t remaining) {
    while (remaining > 0) {
        // The head's test and jump, in's two words pushed, PUSH CS and the
        // CALL into this segment.
        R.block(6);
        R.call_far(P::Rid::gfx_rle_count_run, in);
        int16_t r = int16_t(cpu_regs.AX);
        // ADD SP,4; r kept; r against 3 and its jump; lit against remaining
        // and its jump.
        R.block(6);
        if (r <= SHORT_RUN && lit < remaining) {
            // The two INCs and the JMP back.
            R.block(3);
            in.off = uint16_t(in.off + 1);
            lit = int16_t(lit + 1);
            R.poll();
            continue;
        }
        while (lit > MAX_PACKET) {
            R.block(6);
            put(R, out, LONG_LITERALS);
            copy(R, lit_start, out, uint16_t(MAX_PACKET));
            lit = int16_t(lit - MAX_PACKET);
            remaining = int16_t(remaining - MAX_PACKET);
            R.poll();
        }
        // The flush loop's test that ends it (lit's register compared with
        // 7Fh; JLE) and lit's test against 0 and its JE.
        R.block(4);
        if (lit != 0) {
            R.block(4);
            put(R, out, uint8_t(0u - uint16_t(lit)));
            remaining = int16_t(remaining - lit);
            copy(R, lit_start, out, uint16_t(lit));
        }
        // r's register copied into AX and compared with rem's register; JLE;
        // the clamp's two MOVs where it is taken.
        R.block(3);
        if (r > remaining) {
            R.block(2);
            r = remaining;
        }
        while (r > MAX_PACKET) {
            R.block(8);
            put(R, out, uint8_t(MAX_PACKET));
            put(R, out, R.byte_at(in.seg, in.off));
            r = int16_t(r - MAX_PACKET);
            remaining = int16_t(remaining - MAX_PACKET);
            in.off = uint16_t(in.off + MAX_PACKET);
            R.poll();
        }
        // The 127-byte loop's test that ends it and r's against 3, each CMP
        // and its jump.
        R.block(4);
        if (r > SHORT_RUN) {
            R.block(6);
            put(R, out, uint8_t(r));
            put(R, out, R.byte_at(in.seg, in.off));
            remaining = int16_t(remaining - r);
            in.off = uint16_t(in.off + uint16_t(r));
        }
        // The byte after a flush or a run starts the next literal group:
        // lit_start := in (two MOV pairs), INC in, lit := 1, the JMP back.
        R.block(7);
        lit_start = in;
        in.off = uint16_t(in.off + 1);
        lit = 1;
        R.poll();
    }
    R.block(2);  // the head's test that ends the plane: rem's register against 0; JLE
}

}  // namespace mod_rle_pack_ega_detail

// (pointer): AX = how many bytes from the pointer on equal the first. The
// scan ends at the end of the memory block that holds the pointer.
template <class P>
void gfx_rle_count_run() {
    using namespace mod_rle_pack_ega_detail;
    Here<P> R{P::Rid::gfx_rle_count_run};
    R.enter(0);
    R.block(6);
    Far p = R.arg_far(0);
    const uint32_t end = block_end<P>((uint32_t(p.seg) << 4) + p.off);
    const uint8_t c = R.byte_at(p.seg, p.off);
    uint16_t count = 0;
    for (;;) {
        R.block(5);
        if ((uint32_t(p.seg) << 4) + p.off >= end || count == 0xFFFF) break;
        const uint8_t b = R.byte_at(p.seg, p.off);
        p.off = uint16_t(p.off + 1);
        if (b != c) break;
        count = uint16_t(count + 1);
        R.poll();
    }
    R.block(3);  // the count into AX; POP BP; RETF
    cpu_regs.AX = count;
    R.leave_ret_far();
}

// (source, destination): the archive's head copied, then each entry at a
// normalised pointer, its offset from the data area by linear address, its
// header, and each plane it stores as a run stream ended by 0; the planes
// of "!" entries stay raw. The DOS code never checks the block's end nor
// the source's: the packed form is measured first and the room asked for,
// and an entry that reads outside the source block stops the game as a
// damaged file, the entries before it packed.
template <class P>
void gfx_rle_pack_archive_ega() {
    using namespace mod_rle_pack_ega_detail;
    Here<P> R{P::Rid::gfx_rle_pack_archive_ega};
    R.enter(LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(8);  // the frame, SI and DI saved; the source's two pushes and the CALL of the count
    // The host's measure looks at the two pointers through the peek; the
    // steps push or load each from the frame where they take it.
    const auto frame = [&R](int i) { return Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 6 + 2 * i)); };
    const Far src{frame(0), frame(1)}, dst{frame(2), frame(3)};
    const pack_room::Plan plan = pack_room::plan<P>(src, dst, RAW_MARK, measure_entry<P>);
    auto stop = [&] {
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    if (plan.stop_at == pack_room::HEAD_OUTSIDE) return pack_room::damaged(R, dst, plan), stop();
    R.call_far(P::Rid::surf_shape_table_count, pushed_arg_far(R, 0));
    const uint16_t n = cpu_regs.AX;
    if (!pack_room::ask_room(R, dst, plan)) return stop();
    // ADD SP,4; N kept (MOV DI,AX); the limit 4N + 6 (MOV CX,AX; two SHLs;
    // ADD); the index's XOR; the JMP to the foot test, and that test (CMP,
    // JL). A byte: the source pointer's LES and the read, the destination's
    // LES and the store, INC SI, CMP SI,CX and the JL back, a poll where it
    // is taken. The foot test's first JL, into the first byte, is taken
    // too; none is after the last.
    R.block(10);
    const int16_t head_bytes = int16_t(4 * n + HEAD);
    for (int16_t i = 0; i < head_bytes; i++) {
        R.poll();
        R.block(7);
        const Far from = R.arg_far(0);  // LES: the offset word, then the segment
        const uint8_t v = R.byte_at(from.seg, uint16_t(from.off + i));
        const Far to = R.arg_far(2);
        R.set_byte_at(to.seg, uint16_t(to.off + i), v);
    }
    // 4N (MOV, two SHLs, kept in CX); the slot's offset (ADD 6, ADD the
    // destination's, store); the data area's and out's (ADD, two stores);
    // the destination's segment into the three pointers (MOV, three
    // stores); the entry index's XOR and the JMP to the entry loop's test.
    R.block(16);
    const uint16_t dst_off = R.arg(2);  // ADD the destination's offset word
    const uint16_t dst_seg = R.arg(3);  // the segment word into the three pointers
    Far slot{uint16_t(dst_off + HEAD + 4 * n), dst_seg};
    const Far base{uint16_t(dst_off + HEAD + 8 * n), dst_seg};
    Far out = base;
    for (int16_t i = 0; i < int16_t(n); i++) {
        if (i == plan.stop_at) return pack_room::damaged(R, dst, plan), stop();
        // The index's compare with the count (both in registers) and its
        // jump; the index and the source's two words pushed; the CALL.
        R.block(6);
        R.call_far(P::Rid::surf_shape_table_entry, pushed_arg_far(R, 0), i);
        Far in{cpu_regs.AX, cpu_regs.DX};
        // ADD SP,6; the entry's pointer stored (two MOVs); the name's address
        // (LEA, PUSH), the index and the source's two words pushed; the CALL.
        R.block(9);
        R.call_far(P::Rid::surf_shape_table_name, pushed_arg_far(R, 0), i, R.local_addr(NAME));
        R.block(4);  // ADD SP,8; the output pointer's two words pushed; the CALL
        const uint32_t out_linear = linear(R, out);
        R.block(4);  // ADD SP,4; DX and AX pushed; the CALL
        R.call_far(P::Rid::surf_linear_to_far, out_linear);
        R.block(6);  // ADD SP,4; the two stores; the output pointer's two words pushed; the CALL
        out = Far{cpu_regs.AX, cpu_regs.DX};
        const uint32_t out_at = linear(R, out);  // the output's address first
        R.block(6);  // ADD SP,4; DX:AX kept; the data area's two words pushed; the CALL
        const uint32_t offset = out_at - linear(R, base);
        // ADD SP,4; the 32-bit difference (MOV, SUB, MOV, SBB); the slot's
        // LES and two stores; its ADD of 4.
        R.block(9);
        R.set_dword_at(slot.seg, slot.off, offset);
        slot.off = uint16_t(slot.off + 4);
        const Far header = in;
        copy(R, in, out, HEADER);
        // lit_start := in (two MOV pairs), lit := 0, p := 0.
        R.block(6);
        Far lit_start = in;
        int16_t lit = 0;
        // An absent plane goes on to the next one through the loop's back
        // edge too: every pass polls. A pass: the head's compare of p's
        // register with 4 and JGE; the plane byte (LES, ADD p, the load, AND
        // 0Fh, JZ); INC p and the JMP back. A present plane: its size (MOV, IMUL, the store after
        // header's LES again) and the name's CMP with "!" and its jump; a
        // raw one the size's test against 0 and its jump.
        for (uint16_t p = 0; p < PLANES; p++) {
            R.block(7);
            if ((R.byte_at(header.seg, uint16_t(header.off + PLANE_BYTES + p)) & 0x0F) != 0) {
                R.block(6);
                const int16_t remaining = plane_pixels<P>(header);  // read anew for each plane
                // The name's first byte compared with "!" at each present plane.
                if (R.local_byte(NAME) == RAW_MARK) {
                    R.block(2);
                    if (remaining > 0) copy(R, in, out, uint16_t(remaining));
                } else {
                    pack_plane(R, in, out, lit_start, lit, remaining);
                }
                put(R, out, END);
            }
            R.block(2);
            R.poll();
        }
        // The plane loop's head test that ends it (CMP, JGE); the entry
        // index's INC and the JMP back.
        R.block(4);
        R.poll();
    }
    // The size in paragraphs, a remainder counting as one more.
    R.block(6);
    const uint32_t out_at = linear(R, out);  // the output's address first
    R.block(6);  // ADD SP,4; DX:AX kept; the block's two words pushed; the CALL
    const uint32_t total = out_at - linear(R, pushed_arg_far(R, 2));
    // ADD SP,4; the 32-bit SUB/SBB and its two stores; the low nibble's
    // TEST and jump.
    R.block(7);
    R.set_local_dword(TOTAL, total);
    if ((total & 15u) != 0) {
        // Four SAR/RCR pairs, the ADD/ADC increment, its two stores and the
        // JMP over the library's shift.
        R.block(13);
        R.set_local_dword(TOTAL, uint32_t(int32_t(total) >> 4) + 1);
    } else {
        // MOV AX,4; PUSH AX; LEA AX,[BP-8]; PUSH AX; the CALL FAR.
        R.block(5);
        R.call_far_callee_pops(P::Rid::rtl_lshr_assign, R.local_addr(TOTAL), uint16_t(4));
    }
    R.block(5);
    {
        // Pushed last first: the paragraphs, then the block's two words.
        const uint16_t paragraphs = R.local(TOTAL);
        const Far block = pushed_arg_far(R, 2);
        R.call_far(P::Rid::mem_shrink, block.off, block.seg, paragraphs);
    }
    R.block(6);  // ADD SP,6; POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}
