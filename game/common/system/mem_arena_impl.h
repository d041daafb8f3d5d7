// The memory manager's set-up, copies, compaction and name look-up. Included
// only by the file of each program that instantiates it.
#pragma once

#include "game/common/held_steps.h"
#include "game/common/system/mem_arena.h"
#include "game/common/system/mem_cache_name.h"
#include "game/kit/alu.h"
#include "game/kit/routine.h"

namespace mem_arena_detail {

// BlockDescriptor: 12 name bytes, size in paragraphs, segment, state.
constexpr uint16_t DESC_SIZE = 18;
constexpr uint16_t D_SIZE = 12, D_SEG = 14, D_STATE = 16;
using mem_cache_name::NAME_BYTES;
constexpr uint16_t CHUNK = 0x1000;  // paragraphs per string move (64 KB)
constexpr uint16_t FIRST_ALLOC = 100;

inline uint16_t desc_word(uint16_t d, uint16_t field) { return Routine::ds_word(uint16_t(d + field)); }
inline void set_desc_word(uint16_t d, uint16_t field, uint16_t v) { Routine::set_ds_word(uint16_t(d + field), v); }

// Where the table reset starts: the program's offset of it inside mem_init
// where its description gives one, else the running entry's own.
template <class P>
Ip table_reset_at(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, mem_table_reset);
}

// Empties the table (the code inside mem_init that mem_reset jumps back to,
// on their frame: SI and DI saved below BP): no working block, no cached
// block, every descriptor between the sentinels free.
// Its 36 bytes with the way out: MOV AX of the table's top and its store,
// MOV BX of the bottom and its store, the walk's start (ADD BX), CMP BX,AX
// and the JAE past the walk (7); each pass the store, the ADD, CMP and JB
// back (4), a poll where the JB is taken. AX is left the top, BX the walk's end.
template <class P>
void table_reset(Here<P>& R) {
    R.block(7, table_reset_at(R));
    uint16_t top = R.ds_word(P::ds::mem_table_last);
    R.set_ds_word(P::ds::mem_cache_first, top);
    uint16_t d = R.ds_word(P::ds::mem_table_first);
    R.set_ds_word(P::ds::mem_last_working, d);
    for (d = uint16_t(d + DESC_SIZE); d < top;) {
        R.block(4);
        set_desc_word(d, D_STATE, 0);
        d = uint16_t(d + DESC_SIZE);
        if (d < top) R.poll();
    }
    cpu_regs.AX = top;
    cpu_regs.BX = d;
}

// DOS refused the arena's block: the allocation's "no room" stop, naming
// the table's bottom block, with the paragraphs asked for and the
// high-water mark. Does not return.
template <class P>
void no_room(Here<P>& R, uint16_t paragraphs) {
    R.block(6);  // the mark, the paragraphs and the bottom block pushed, the message (MOV, PUSH), CALL
    // Pushed last first: the mark, then the paragraphs, then the block.
    const uint16_t mark = R.ds_word(P::ds::mem_high_water);
    const uint16_t bottom = R.ds_word(P::ds::mem_table_first);
    R.call_far(P::Rid::sys_fatal_error, P::ds::msg_no_room, bottom, paragraphs, mark);
}

}  // namespace mem_arena_detail

template <class P>
void mem_init() {
    using namespace mem_arena_detail;
    Here<P> R{P::Rid::mem_init};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(6);  // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, MOV AX,3000h, INT 21h
    cpu_regs.AX = 0x3000;  // DOS version
    R.intr(0x21);
    R.block(3);
    cpu_regs.BX = R.cs;
    if (int8_t(lo(cpu_regs.AX)) >= 3) {
        R.block(2);
        set_hi(cpu_regs.AX, 0x62);  // PSP segment into BX
        R.intr(0x21);
    }
    R.block(4);
    R.set_ds_word(P::ds::mem_base_segment, cpu_regs.BX);
    R.set_ds_word(P::ds::mem_data_segment, cpu_regs.DS);
    if (R.ds_word(P::ds::mem_arena_end) == 0) {
        // A small block first, then grown up to the limit; the second resize
        // takes the largest size DOS left in BX when the first was refused.
        R.block(3);
        set_hi(cpu_regs.AX, 0x48);
        cpu_regs.BX = FIRST_ALLOC;
        R.intr(0x21);
        if (cpu_regs.CF) no_room(R, FIRST_ALLOC);  // AX is no segment then
        R.block(8);
        uint16_t start = cpu_regs.AX;
        set_desc_word(R.ds_word(P::ds::mem_table_first), D_SEG, start);
        R.set_ds_word(P::ds::mem_arena_start, start);
        cpu_regs.ES = start;
        cpu_regs.BX = uint16_t(R.arg(0) - start);
        set_hi(cpu_regs.AX, 0x4A);
        R.intr(0x21);
        R.block(2);
        set_hi(cpu_regs.AX, 0x4A);
        R.intr(0x21);
        R.block(5);
        cpu_regs.AX = uint16_t(R.ds_word(P::ds::mem_arena_start) + cpu_regs.BX);
        set_desc_word(R.ds_word(P::ds::mem_table_last), D_SEG, cpu_regs.AX);
        R.set_ds_word(P::ds::mem_arena_end, cpu_regs.AX);
    }
    table_reset(R);
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void mem_init_default() {
    Here<P> R{P::Rid::mem_init_default};
    // MOV AX,A000h; PUSH AX; CALL FAR (returning 9 bytes in); then ADD SP,2
    // and RETF: its 13 bytes.
    const Ip set_up{uint16_t(R.entry + 0x09)};
    R.block(3);
    cpu_regs.AX = 0xA000;
    R.call_far(set_up, P::Rid::mem_init, cpu_regs.AX);
    R.block(2, set_up);
    held_steps::args_removed_flags(2);
    R.ret_far();
}

template <class P>
void mem_init_reserve() {
    using namespace mem_arena_detail;
    Here<P> R{P::Rid::mem_init_reserve};
    // PUSH BP, MOV BP,SP, MOV AX,A000h, PUSH AX, CALL FAR; ADD SP,2, MOV
    // AX,[BP+6], MOV BX,[top], SUB [BX+segment],AX, SUB [end],AX, POP BP,
    // RETF: its 31 bytes, the call returning 0Ch in. AX is left n, BX the
    // top sentinel, the flags the last SUB's.
    const Ip set_up{uint16_t(R.entry + 0x0C)};
    R.enter(0);
    R.block(5);
    cpu_regs.AX = 0xA000;
    R.call_far(set_up, P::Rid::mem_init, cpu_regs.AX);
    R.block(7, set_up);
    held_steps::args_removed_flags(2);
    cpu_regs.AX = R.arg(0);
    cpu_regs.BX = R.ds_word(P::ds::mem_table_last);
    set_desc_word(cpu_regs.BX, D_SEG, uint16_t(kit_sub16(desc_word(cpu_regs.BX, D_SEG), cpu_regs.AX)));
    R.set_ds_word(P::ds::mem_arena_end, uint16_t(kit_sub16(R.ds_word(P::ds::mem_arena_end), cpu_regs.AX)));
    R.leave_ret_far();
}

template <class P>
void mem_reset() {
    using namespace mem_arena_detail;
    Here<P> R{P::Rid::mem_reset};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, CS and DS stored, the end's
    // compare with 0 and its jump.
    R.block(8);
    R.set_ds_word(P::ds::mem_base_segment, R.cs);
    R.set_ds_word(P::ds::mem_data_segment, cpu_regs.DS);
    if (R.ds_word(P::ds::mem_arena_end) == 0) {
        R.block(3);
        set_hi(cpu_regs.AX, 0x48);
        cpu_regs.BX = R.arg(0);
        R.intr(0x21);
        // The carry's jump; refused, BX is the largest block, asked for
        // once more (MOV AH, INT). Then the bounds' seven stores and the JMP
        // back into the table reset.
        if (cpu_regs.CF) {
            R.block(3);
            set_hi(cpu_regs.AX, 0x48);
            R.intr(0x21);
            if (cpu_regs.CF) no_room(R, R.arg(0));
            R.block(8);
        } else {
            R.block(1 + 8);
        }
        set_desc_word(R.ds_word(P::ds::mem_table_first), D_SEG, cpu_regs.AX);
        R.set_ds_word(P::ds::mem_arena_start, cpu_regs.AX);
        cpu_regs.AX = uint16_t(cpu_regs.AX + cpu_regs.BX);
        set_desc_word(R.ds_word(P::ds::mem_table_last), D_SEG, cpu_regs.AX);
        R.set_ds_word(P::ds::mem_arena_end, cpu_regs.AX);
    }
    // The table reset lies below, in mem_init: the jump back to it is a poll
    // point, and the rest runs as mem_init's code.
    R.poll(table_reset_at(R));
    table_reset(R);
    R.block(4);  // POP DI, POP SI, POP BP, RETF
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

template <class P>
void mem_free_paragraphs() {
    using namespace mem_arena_detail;
    Here<P> R{P::Rid::mem_free_paragraphs};
    R.block(6);
    // The top sentinel's segment, then the last working block's segment
    // and its size each subtracted from it.
    cpu_regs.AX = desc_word(R.ds_word(P::ds::mem_table_last), D_SEG);
    const uint16_t last = R.ds_word(P::ds::mem_last_working);
    cpu_regs.AX = uint16_t(cpu_regs.AX - desc_word(last, D_SEG));
    cpu_regs.AX = uint16_t(cpu_regs.AX - desc_word(last, D_SIZE));
    R.ret_far();
}

template <class P>
void mem_copy_paragraphs() {  // lowest address first
    using namespace mem_arena_detail;
    Here<P> R{P::Rid::mem_copy_paragraphs};
    R.enter_saving(0, Reg::DS, Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; three PUSHes; CLD; the count to a register, ES
    // and DS each loaded from the frame.
    R.block(9);
    cpu_regs.DF = 0;
    uint16_t count = R.arg(2);
    cpu_regs.ES = R.arg(1);
    cpu_regs.DS = R.arg(0);
    for (;;) {
        R.block(2);  // the count's test and its jump out
        if (count == 0) break;
        // The chunk (MOV, CMP, Jcc and, for a full one, MOV), the count
        // less it, CX the chunk times 8 (MOV, three SHL), SI and DI 0, the
        // REP MOVSW, DS and ES each a paragraph window on through AX (three
        // each) and the JMP back.
        R.block(count >= CHUNK ? 19 : 18);
        uint16_t chunk = count >= CHUNK ? CHUNK : count;
        count = uint16_t(count - chunk);
        cpu_regs.CX = uint16_t(chunk * 8);
        cpu_regs.SI = cpu_regs.DI = 0;
        R.rep_movsw();
        cpu_regs.DS = uint16_t(cpu_regs.DS + CHUNK);
        cpu_regs.ES = uint16_t(cpu_regs.ES + CHUNK);
        R.poll();
    }
    R.block(5);  // three POPs, POP BP, RETF
    R.leave_restoring(Reg::DI, Reg::SI, Reg::DS);
    R.ret_far();
}

template <class P>
void mem_move_paragraphs() {  // highest address first
    using namespace mem_arena_detail;
    Here<P> R{P::Rid::mem_move_paragraphs};
    R.enter_saving(0, Reg::DS, Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; three PUSHes; STD; the count to a register; DS
    // and ES each the frame's segment plus the count (MOV, ADD, MOV).
    R.block(13);
    cpu_regs.DF = 1;
    uint16_t count = R.arg(2);
    cpu_regs.DS = uint16_t(R.arg(0) + count);
    cpu_regs.ES = uint16_t(R.arg(1) + count);
    for (;;) {
        R.block(2);  // the count's test and its jump out
        if (count == 0) break;
        // The chunk (MOV, CMP, Jcc and, for a full one, MOV), the count
        // less it, DS and ES each back by it through AX (three each), CX
        // the chunk times 8 (MOV, three SHL), SI from CX (MOV, SHL, SUB),
        // MOV DI,SI, the REP MOVSW and the JMP back.
        R.block(count >= CHUNK ? 21 : 20);
        uint16_t chunk = count >= CHUNK ? CHUNK : count;
        count = uint16_t(count - chunk);
        cpu_regs.DS = uint16_t(cpu_regs.DS - chunk);
        cpu_regs.ES = uint16_t(cpu_regs.ES - chunk);
        cpu_regs.SI = cpu_regs.DI = uint16_t(chunk * 16 - 2);
        cpu_regs.CX = uint16_t(chunk * 8);
        R.rep_movsw();
        R.poll();
    }
    R.block(6);  // CLD, three POPs, POP BP, RETF
    cpu_regs.DF = 0;
    R.leave_restoring(Reg::DI, Reg::SI, Reg::DS);
    R.ret_far();
}

template <class P>
void sys_file_name_part() {  // the part after the last ':' or '\'
    Here<P> R{P::Rid::sys_file_name_part};
    // Its 32 bytes: the loop's head 0Ah in, the mark 17h in (where the JZ
    // of ':' lands and the test of '\\' runs on), the way out 1Bh in.
    const Ip head{uint16_t(R.entry + 0x0A)}, mark{uint16_t(R.entry + 0x17)}, out{uint16_t(R.entry + 0x1B)};
    // PUSH BP, MOV BP,SP, PUSH SI, CLD, MOV SI,[BP+6], MOV BX,SI.
    R.enter(0);
    R.push(cpu_regs.SI);
    R.block(6);
    cpu_regs.DF = 0;
    cpu_regs.SI = cpu_regs.BX = R.arg(0);
    for (;;) {
        // LODSB; OR AL,AL; JZ out; CMP AL,':'; JZ mark; CMP AL,'\\'; JNZ
        // back; mark: MOV BX,SI; JMP back.
        R.block(3, head);
        R.lodsb();
        uint8_t c = lo(cpu_regs.AX);
        kit_or8(c, c);
        if (c == 0) break;
        if (c == ':') {
            R.block(2);
            R.block(2, mark);
            cpu_regs.BX = cpu_regs.SI;
        } else if (c == '\\') {
            R.block(4);
            R.block(2, mark);
            cpu_regs.BX = cpu_regs.SI;
        } else {
            R.block(4);
        }
        R.poll(head);
    }
    // MOV AX,BX; POP SI; POP BP; RETF.
    R.block(4, out);
    cpu_regs.AX = cpu_regs.BX;
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}

template <class P>
void mem_compact() {  // packs the kept cached blocks against the arena end
    using namespace mem_arena_detail;
    Here<P> R{P::Rid::mem_compact};
    // No frame: PUSH SI, PUSH DI, PUSH DX; S and T the top sentinel (MOV,
    // MOV) and the gap 0.
    R.push_regs(Reg::SI, Reg::DI, Reg::DX);
    R.block(6);
    uint16_t s = R.ds_word(P::ds::mem_table_last);  // the descriptor looked at
    uint16_t t = s;                                 // the slot the next kept entry belongs in
    uint16_t gap = 0;
    cpu_regs.SI = s, cpu_regs.DI = t;  // S in SI and T in DI through the walk
    // A free descriptor costs 7, a kept one 8; a moved one its state's and
    // gap's tests, its descriptor's words and the name loop's set-up, 4 a
    // name byte it copies, the call's pushes and CALL, and its ADD SP with
    // the step to the next slot. The top sentinel is always kept, so the
    // walk's first pass runs before any compare.
    for (;;) {
        // TEST on the state first; the size is read where it is added to
        // the gap or moved, not for a block that stays.
        uint16_t state = desc_word(s, D_STATE);
        if ((state & 1) == 0) {
            R.block(7);
            gap = uint16_t(gap + desc_word(s, D_SIZE));
        } else if (gap != 0) {
            // The size (MOV, MOV), the new segment (MOV, SUB, MOV), the state
            // (MOV, MOV), S's state 0.
            const uint16_t size = desc_word(s, D_SIZE);
            set_desc_word(t, D_SIZE, size);
            const uint16_t new_seg = uint16_t(desc_word(uint16_t(t + DESC_SIZE), D_SEG) - size);
            set_desc_word(t, D_SEG, new_seg);
            state = desc_word(s, D_STATE);
            set_desc_word(t, D_STATE, state);
            // TEST and JNZ on the state, OR and JNZ on the gap; the words
            // above; BX 0 and CX 12.
            R.block(4 + 8 + 2);
            set_desc_word(s, D_STATE, 0);
            // A byte loop tested at its LOOP: the jump back after every
            // byte but the last.
            for (uint16_t i = 0; i < NAME_BYTES; i++) {
                R.block(4);
                R.set_ds_byte(uint16_t(t + i), R.ds_byte(uint16_t(s + i)));
                if (i + 1 < NAME_BYTES) R.poll();
            }
            R.block(5);  // the three words pushed, the old segment from S; PUSH CS and the near CALL
            const uint16_t old_seg = desc_word(s, D_SEG);
            R.call_far(P::Rid::mem_move_paragraphs, old_seg, new_seg, size);
            R.block(5);  // ADD SP,6; T and S down a slot; the compare and the jump back
            t = uint16_t(t - DESC_SIZE);
        } else {
            R.block(8);
            t = uint16_t(t - DESC_SIZE);
        }
        cpu_regs.DI = t;
        // The step down, its compare with the lowest kept pointer and the
        // JAE back close each descriptor's count: the walk jumps back, and
        // polls, only while a descriptor is left.
        s = uint16_t(s - DESC_SIZE);
        cpu_regs.SI = s;
        if (s < R.ds_word(P::ds::mem_cache_first)) break;
        R.poll();
    }
    R.block(6);  // T + 18 into the lowest kept pointer (two), POP DX, POP DI, POP SI, RETF
    R.set_ds_word(P::ds::mem_cache_first, uint16_t(t + DESC_SIZE));
    R.pop_regs(Reg::DX, Reg::DI, Reg::SI);
    R.ret_far();
}

template <class P>
void mem_find_cached() {  // is a file of the path's name cached?
    using namespace mem_arena_detail;
    Here<P> R{P::Rid::mem_find_cached};
    R.enter(0);
    R.push(cpu_regs.SI);
    R.push(cpu_regs.DI);
    R.block(7);  // PUSH BP; MOV BP,SP; PUSH SI; PUSH DI; the name pushed; PUSH CS; CALL
    R.call_far(P::Rid::sys_file_name_part, R.arg(0));
    uint16_t name = cpu_regs.AX;
    bool found = false;
    // The first descriptor's state is read before any bound: with nothing
    // cached it is the top sentinel's. The bound is tested after each pass:
    // the jump back, and its poll, come only while the next descriptor is
    // below the top.
    // After the call: ADD SP,2, the name part out of AX, SI the first
    // cached descriptor (3). Each pass: the state's CMP and JZ, BX 0 (3);
    // after a name that differs, ADD SI,18, the bound's CMP and the JB back
    // (3).
    R.block(3);
    uint16_t d = R.ds_word(P::ds::mem_cache_first);
    for (;;) {
        R.block(3);
        if (desc_word(d, D_STATE) == 0) break;  // a free descriptor ends the search
        uint16_t i;
        if (mem_cache_name::matches(R, name, d, i)) {
            found = true;
            break;
        }
        R.block(3);
        d = uint16_t(d + DESC_SIZE);
        if (d >= R.ds_word(P::ds::mem_table_last)) break;
        R.poll();
    }
    // Found: MOV AX,1; not found: DX and AX 0 (two). Then two POPs, POP BP
    // and RETF.
    R.block(found ? 5 : 6);
    if (found) {
        cpu_regs.AX = 1;
    } else {
        cpu_regs.DX = 0;
        cpu_regs.AX = 0;
    }
    cpu_regs.DI = R.pop();
    cpu_regs.SI = R.pop();
    R.leave_ret_far();
}
