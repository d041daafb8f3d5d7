// The packed picture module (see cga_picture.h). Included only by the module
// file that instantiates it.
#pragma once

#include <cstdint>

#include "game/cga/cga_picture.h"
#include "game/common/held_steps.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"
#include "game/kit/routine.h"

namespace cga_picture_detail {

constexpr uint16_t HEAD = 6, HEADER = 16;
// The packer's locals below BP (then SI and DI). No layout is given past
// the name and the total: the others follow them in the order the packer's
// steps name them, the entry's pointer last. Far pointers keep their
// offset word at the lower address.
constexpr int NAME = -4;        // the entry's 4-character name
constexpr int TOTAL = -8;       // dword: the size in bytes, then in paragraphs
constexpr int OUT = -12;        // the output pointer
constexpr int SLOT = -16;       // the new offset directory's next slot
constexpr int BASE = -20;       // the data area
constexpr int SOURCE = -24;     // the source pointer
constexpr int LITERAL = -28;    // where the pending literal bytes begin
constexpr int PENDING = -30;    // the pending literal count
constexpr int RUN = -32;        // the run length
constexpr int REMAINING = -34;  // the entry's pixels not yet written
constexpr int ENTRY = -38;      // the entry's pointer
constexpr uint16_t LOCALS = 38;
constexpr int16_t MAX_GROUP = 127, SHORT_RUN = 3;
constexpr uint8_t RAW_MARK = '!', END = 0x00;

using pack_room::linear;

// n bytes from the pointer at `from_at` to the output pointer: each byte
// loads both pointers from the frame (LES, offset word first), copies it
// and INCs both offsets in place; the charges are the shared copy's.
template <class P>
void copy(Here<P>& R, int from_at, uint16_t n) {
    pack_room::copy_each(R, n, [&] {
        const Far f = R.local_far(from_at);
        const uint8_t b = R.byte_at(f.seg, f.off);
        const Far t = R.local_far(OUT);
        R.set_byte_at(t.seg, t.off, b);
        R.set_local(from_at, uint16_t(R.local(from_at) + 1));
        R.set_local(OUT, uint16_t(R.local(OUT) + 1));
    });
}

// One byte at the output pointer: LES, the store, the offset's INC.
template <class P>
void put(Here<P>& R, uint8_t v) {
    R.block(3);
    const Far t = R.local_far(OUT);
    R.set_byte_at(t.seg, t.off, v);
    R.set_local(OUT, uint16_t(R.local(OUT) + 1));
}

// The word local at d, less v (SUB [BP+d]).
template <class P>
void take(Here<P>& R, int d, uint16_t v) {
    R.set_local(d, uint16_t(R.local(d) - v));
}

}  // namespace cga_picture_detail

// (path): the packed archive; a missing file stops the game. The module's
// entry stub with the flag 1, as its sibling at 0016h has 0: the same bytes
// with MOV AX,1, its call returning at 0010h.
template <class P>
void mod_picture_load() {
    held_steps::module_stub<P>(P::Rid::mod_picture_load, P::Rid::mod_picture_load_flag_cga, 1, Ip{0x0010});
}

// (path, must_exist): a kept block of the path's base name, else the
// archive loaded, packed into a new block of the path's name and moved down
// where the plain copy was; 0:0 for a missing file when must_exist is 0.
// The loaded archive and the new block are kept in the frame across the
// calls that use them, and pushed from it (segment word first), as the
// path is pushed from its argument word at each call.
template <class P>
void mod_picture_load_flag_cga() {
    constexpr int SOURCE = -4, DEST = -8;
    Here<P> R{P::Rid::mod_picture_load_flag_cga};
    R.enter(8);
    R.block(5);  // PUSH BP; MOV BP,SP; SUB SP,8; the path pushed; the CALL
    R.call_far(P::Rid::mem_find_block, R.arg(0));
    R.block(3);  // ADD SP; AX pushed; the CALL
    R.call_far(P::Rid::mem_prepare_load, cpu_regs.AX);
    R.block(4);  // ADD SP; DX:AX tested; the jump
    // Every way out ends in MOV SP,BP; POP BP; RETF.
    auto leave = [&] {
        R.block(3);
        R.leave_ret_far();
    };
    if (cpu_regs.AX != 0 || cpu_regs.DX != 0) return leave();
    R.block(3);  // the flag and the path pushed; the CALL
    const uint16_t flag = R.arg(1);
    R.call_far(P::Rid::gfx_shape_module_load_cga, R.arg(0), flag);
    R.block(5);  // ADD SP; DX:AX stored at [BP-4] and tested; the jump
    R.set_local_far(SOURCE, Far{cpu_regs.AX, cpu_regs.DX});
    if (cpu_regs.AX == 0 && cpu_regs.DX == 0) return leave();
    R.block(3);  // the source pushed; the CALL
    R.call_far(P::Rid::mem_block_size, pushed_local_far(R, SOURCE));
    R.block(4);  // ADD SP; AX and the path pushed; the CALL
    // A block of the source's size: the packer asks for more when its
    // packed form needs it.
    R.call_far(P::Rid::mem_alloc, R.arg(0), cpu_regs.AX);
    // ADD SP; DX:AX stored at [BP-8]; the new block and the source pushed;
    // PUSH CS and the CALL (the module's own).
    R.block(9);
    R.set_local_far(DEST, Far{cpu_regs.AX, cpu_regs.DX});
    const Far dest = pushed_local_far(R, DEST);
    R.call_far(P::Rid::mod_picture_pack, pushed_local_far(R, SOURCE), dest);
    R.block(4);  // ADD SP; the source pushed; the CALL
    R.call_far(P::Rid::mem_free, pushed_local_far(R, SOURCE));
    R.block(4);  // ADD SP; the new block pushed; the CALL
    R.call_far(P::Rid::mem_free_from, pushed_local_far(R, DEST));
    R.block(1);  // ADD SP,4
    leave();
}

// (source, dest): the archive's head copied, then each entry at a
// normalised pointer, its offset from the data area by linear address, its
// header, and its pixels as runs and literal groups; "!" entries stay raw.
// The block is shrunk to what was written. The DOS code never checks the
// block's end nor the source's: the packed form is measured first and the
// room asked for, and an entry that reads outside the source block stops
// the game as a damaged file, the entries before it packed.
template <class P>
void mod_picture_pack() {
    using namespace cga_picture_detail;
    Here<P> R{P::Rid::mod_picture_pack};
    R.enter(LOCALS);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(8);  // the frame, SI and DI saved; the source's two pushes and the CALL of the count
    // The source's words as the steps push them: the segment word first,
    // at each call that takes it. The measure looks through the peek.
    const auto pushed_source = [&R] { return pushed_far_at(R, cpu_regs.SS, R.arg_off(0)); };
    const auto peek_arg = [&R](int i) { return Here<P>::peek_word(cpu_regs.SS, R.arg_off(i)); };
    const Far src{peek_arg(0), peek_arg(1)}, dst{peek_arg(2), peek_arg(3)};
    const pack_room::Plan plan = pack_room::plan<P>(src, dst, RAW_MARK, pack_room::one_plane_entry<P>);
    auto stop = [&] {
        R.pop_regs(Reg::DI, Reg::SI);
        R.leave_ret_far();
    };
    if (plan.stop_at == pack_room::HEAD_OUTSIDE) return pack_room::damaged(R, dst, plan), stop();
    R.call_far(P::Rid::surf_shape_table_count, pushed_source());
    const uint16_t n = cpu_regs.AX;
    if (!pack_room::ask_room(R, dst, plan)) return stop();
    // ADD SP,4; n kept; the counter cleared; 6 + 4n (MOV, SHL, SHL, ADD).
    // The copy falls into its test of the counter at the loop's head; each
    // byte ends in the JMP back to it, a poll, and the test that ends the
    // loop is charged with the pointers' set-up after it.
    R.block(7);
    for (int16_t i = 0; i < int16_t(4 * n + HEAD); i++) {
        R.block(6);
        R.set_byte_at(dst.seg, uint16_t(dst.off + i), R.byte_at(src.seg, uint16_t(src.off + i)));
        R.poll();
    }
    R.block(10);
    R.set_local_far(SLOT, Far{uint16_t(dst.off + HEAD + 4 * n), dst.seg});
    const Far base{uint16_t(dst.off + HEAD + 8 * n), dst.seg};
    R.set_local_far(BASE, base);
    R.set_local_far(OUT, base);
    for (int16_t i = 0; i < int16_t(n); i++) {
        if (i == plan.stop_at) return pack_room::damaged(R, dst, plan), stop();
        // The index's compare with the count (both in registers) and its
        // jump; the index and the source's two words pushed; the CALL.
        R.block(6);
        R.call_far(P::Rid::surf_shape_table_entry, pushed_source(), i);
        // ADD SP,6; the entry's pointer stored (two MOVs); the name's address
        // (LEA, PUSH), the index and the source's two words pushed; the CALL.
        R.block(9);
        R.set_local_far(ENTRY, Far{cpu_regs.AX, cpu_regs.DX});
        R.call_far(P::Rid::surf_shape_table_name, pushed_source(), i, R.local_addr(NAME));
        R.block(4);  // ADD SP,8; the output pointer's two words pushed; the CALL
        const uint32_t d_linear = linear(R, pushed_local_far(R, OUT));
        R.block(4);  // ADD SP,4; DX and AX pushed; the CALL
        R.call_far(P::Rid::surf_linear_to_far, d_linear);
        R.block(6);  // ADD SP,4; the two stores; the output pointer's two words pushed; the CALL
        R.set_local_far(OUT, Far{cpu_regs.AX, cpu_regs.DX});
        const uint32_t d_at = linear(R, pushed_local_far(R, OUT));  // the output's address first
        R.block(6);  // ADD SP,4; DX:AX kept; the data area's two words pushed; the CALL
        const uint32_t offset = d_at - linear(R, pushed_local_far(R, BASE));
        // The difference stored through the slot (LES), the slot's offset
        // advanced by 4 in place; the header copied from the entry's pointer.
        R.block(8);
        const Far slot = R.local_far(SLOT);
        R.set_dword_at(slot.seg, slot.off, offset);
        R.set_local(SLOT, uint16_t(R.local(SLOT) + 4));
        R.set_local_far(SOURCE, R.local_far(ENTRY));
        copy(R, SOURCE, HEADER);
        // The literal start from the source pointer (LES, two MOVs), the
        // pending count cleared, remaining from the header (LES, MOV, IMUL,
        // MOV): the height word, then the width; the name's first byte
        // compared and the jump.
        R.block(10);
        R.set_local_far(LITERAL, R.local_far(SOURCE));
        R.set_local(PENDING, 0);
        const Far e = R.local_far(ENTRY);
        const int16_t h = int16_t(R.word_at(e.seg, uint16_t(e.off + 2)));
        const int16_t w = int16_t(R.word_at(e.seg, e.off));
        R.set_local(REMAINING, uint16_t(int32_t(h) * int32_t(w)));
        // The entry loop's INC and JMP back to its test.
        auto next_entry = [&] {
            R.block(2);
            R.poll();
        };
        if (R.local_byte(NAME) == RAW_MARK) {
            copy(R, SOURCE, R.local(REMAINING));
            R.block(1);  // the JMP past the packing to the entry loop's INC
            next_entry();
            continue;
        }
        for (;;) {
            // remaining tested (CMP, JZ); the source pointer's two words
            // pushed; PUSH CS and the near CALL (the module's own).
            R.block(2);
            if (R.local(REMAINING) == 0) break;
            R.block(4);
            R.call_far(P::Rid::mod_picture_run_length, pushed_local_far(R, SOURCE));
            // ADD SP,4; the run stored; compared with 3 and the jump.
            R.block(4);
            R.set_local(RUN, cpu_regs.AX);
            if (int16_t(R.local(RUN)) <= SHORT_RUN) {
                R.block(3);  // the pending count (MOV) compared with remaining; JAE
                const uint16_t pending = R.local(PENDING);
                if (pending < R.local(REMAINING)) {
                    R.block(3);  // INC the source offset, INC the count, JMP back
                    R.set_local(SOURCE, uint16_t(R.local(SOURCE) + 1));
                    R.set_local(PENDING, uint16_t(R.local(PENDING) + 1));
                    R.poll();
                    continue;
                }
            }
            // The loop's test (MOV, CMP, JLE) at each pass; the last one's
            // count tested (OR, JZ) in its register.
            uint16_t pending = 0;
            for (;;) {
                pending = R.local(PENDING);
                if (int16_t(pending) <= MAX_GROUP) break;
                R.block(6);
                take(R, PENDING, uint16_t(MAX_GROUP));
                take(R, REMAINING, uint16_t(MAX_GROUP));
                put(R, uint8_t(0x100 - MAX_GROUP));
                copy(R, LITERAL, uint16_t(MAX_GROUP));
                R.poll();
            }
            R.block(3 + 2);
            if (pending != 0) {
                R.block(4);  // NEG AL for the byte; the count reloaded and taken from remaining
                put(R, uint8_t(0u - pending));
                take(R, REMAINING, R.local(PENDING));
                copy(R, LITERAL, R.local(PENDING));
            }
            R.block(3);  // remaining (MOV) compared with the run; JAE
            const uint16_t left = R.local(REMAINING);
            if (left < R.local(RUN)) {
                R.block(1);  // the run set to remaining
                R.set_local(RUN, left);
            }
            while (int16_t(R.local(RUN)) > MAX_GROUP) {
                R.block(8);
                take(R, RUN, uint16_t(MAX_GROUP));
                take(R, REMAINING, uint16_t(MAX_GROUP));
                put(R, uint8_t(MAX_GROUP));
                const Far p = R.local_far(SOURCE);
                put(R, R.byte_at(p.seg, p.off));
                R.set_local(SOURCE, uint16_t(R.local(SOURCE) + MAX_GROUP));
                R.poll();
            }
            // The loop's last test (CMP, JLE); the run compared with 3 and
            // the jump.
            R.block(4);
            if (int16_t(R.local(RUN)) > SHORT_RUN) {
                // The run loaded for its byte and again for remaining (MOV,
                // MOV, SUB); the source byte read (LES, MOV); the pointer
                // advanced by the run (MOV, ADD).
                R.block(7);
                put(R, uint8_t(R.local(RUN)));
                take(R, REMAINING, R.local(RUN));
                const Far p = R.local_far(SOURCE);
                put(R, R.byte_at(p.seg, p.off));
                const uint16_t by = R.local(RUN);
                R.set_local(SOURCE, uint16_t(R.local(SOURCE) + by));
            }
            // The byte after a run always opens a new literal group: the
            // literal start from the source pointer (LES, two MOVs), INC the
            // source offset, the count set to 1, JMP back.
            R.block(6);
            R.set_local_far(LITERAL, R.local_far(SOURCE));
            R.set_local(SOURCE, uint16_t(R.local(SOURCE) + 1));
            R.set_local(PENDING, 1);
            R.poll();
        }
        put(R, END);
        next_entry();
    }
    // The size in paragraphs, a remainder counting as one more: the entry
    // loop's last test and jump; the output pointer's two words pushed; the
    // CALL.
    R.block(5);
    const uint32_t d_at = linear(R, pushed_local_far(R, OUT));  // the output's address first
    R.block(6);  // ADD SP,4; DX:AX kept; the block's two words pushed; the CALL
    const uint32_t total = d_at - linear(R, pushed_far_at(R, cpu_regs.SS, R.arg_off(2)));
    // ADD SP,4; the difference (SUB, SBB); its low bits tested and the
    // jump; four arithmetic shifts of the pair (SAR, RCR); a remainder's
    // ADD, ADC; the two stores.
    R.block(1 + 2 + 2 + 8 + ((total & 15u) != 0 ? 2 : 0) + 2);
    uint32_t q = uint32_t(int32_t(total) >> 4);
    if ((total & 15u) != 0) q = q + 1;
    R.set_local_dword(TOTAL, q);
    R.block(5);
    // The paragraphs, then the block's segment and offset words, pushed last first.
    const uint16_t paragraphs = R.local(TOTAL);
    const uint16_t block_seg = R.arg(3);
    R.call_far(P::Rid::mem_shrink, R.arg(2), block_seg, paragraphs);
    R.block(6);  // ADD SP,8; POP DI; POP SI; MOV SP,BP; POP BP; RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// (pointer): AX = how many bytes from the pointer on equal the first, of
// those inside the memory block that holds the pointer: a packer's count
// never depends on what lies past its source block (the next block may be
// the one it writes). The scan runs on to the first byte that differs, and
// takes its time, as the DOS code's.
template <class P>
void mod_picture_run_length() {
    Here<P> R{P::Rid::mod_picture_run_length};
    R.enter(0);
    R.block(6);
    Far p = R.arg_far(0);
    const uint32_t end = pack_room::block_holding<P>(cpu_linear(p.seg, p.off)).end;
    const uint8_t c = R.byte_at(p.seg, p.off);
    uint16_t count = 0;
    bool inside = true;
    for (;;) {
        R.block(5);
        const uint8_t b = R.byte_at(p.seg, p.off);
        inside = inside && cpu_linear(p.seg, p.off) < end;
        p.off = uint16_t(p.off + 1);
        if (b != c) break;
        if (inside) count = uint16_t(count + 1);
        R.poll();
    }
    R.block(3);  // MOV AX, the count; POP BP; RETF
    cpu_regs.AX = count;
    R.leave_ret_far();
}
