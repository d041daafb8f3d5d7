// The whole-file loader and saver. Included only by the file of each program
// that instantiates them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/pack_room.h"
#include "game/common/system/sys_dos_close.h"
#include "game/common/system/sys_whole_file.h"
#include "game/kit/routine.h"
#include "machine/links.h"

namespace sys_whole_file_detail {

constexpr uint16_t CHUNK = 0x4000;       // bytes per DOS transfer
constexpr uint16_t CHUNK_PARAS = 0x400;  // the same in paragraphs
// Arguments: the name, the buffer (offset, segment); the saver's 32-bit count.
constexpr int NAME = 0, BUF_OFF = 1, BUF_SEG = 2, COUNT_LO = 3, COUNT_HI = 4, LOAD_FLAG = 3;
// The loader's locals.
constexpr int L_HANDLE = -2, L_OFF = -4, L_SEG = -6, L_FLAG = -8;
// The saver's locals.
constexpr int S_HANDLE = -2, S_FLAG = -4, S_RESULT = -6;

// PUSH BP, MOV BP,SP, SUB SP,8, PUSH DS; each entry then stores its flag
// (through AX when it is the fourth argument word), the first two jumping on
// to the shared code, the third running on into it.
// Where the loaders' and the savers' shared bodies start, for a program
// whose text places them; else the entry's own offset.
template <class P>
Ip load_body_at(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, sys_load_file_body);
}
template <class P>
Ip save_body_at(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, sys_save_file_body);
}

// A read's or a write's registers from the words at SS:handle_at, seg_at
// and off_at: the handle, CX, the segment reached so far, then the offset;
// the handle after them in the programs that load it last.
template <class P>
void transfer_regs(Here<P>& R, uint16_t handle_at, uint16_t count, uint16_t seg_at, uint16_t off_at) {
    constexpr bool handle_last = requires { P::file_handle_last; };
    if (!handle_last) cpu_regs.BX = R.word_at(cpu_regs.SS, handle_at);
    cpu_regs.CX = count;
    cpu_regs.DS = R.word_at(cpu_regs.SS, seg_at);
    cpu_regs.DX = R.word_at(cpu_regs.SS, off_at);
    if (handle_last) cpu_regs.BX = R.word_at(cpu_regs.SS, handle_at);
}

template <class P>
void load_frame(Here<P>& R) {
    R.enter(8);
    R.push(cpu_regs.DS);
}

// A buffer inside a block of the memory manager holds what lies from it to
// the block's end, and never past the top of memory (where the chunks'
// segment steps would wrap to 0): a file the host finds longer (asked of
// the open handle, without cycles) is not read, and the load takes the stop
// naming the file whatever the flag (the game would read it on past the
// block; answering 0:0 would pass it off as a missing file); the host is
// told of it.
template <class P>
bool passes_its_block(Here<P>& R, uint16_t handle) {
    if (!cpu_links.dos_handle_size) return false;
    const uint32_t at = cpu_linear(R.peek_word(cpu_regs.SS, R.arg_off(BUF_SEG)), R.peek_word(cpu_regs.SS, R.arg_off(BUF_OFF)));
    const pack_room::Block b = pack_room::block_holding<P>(at);
    if (b.descriptor == 0) return false;
    const uint32_t end = std::min(b.end, pack_room::MEMORY_TOP);
    const bool longer = cpu_links.dos_handle_size(handle) > int64_t(at < end ? end - at : 0);
    // Noted for the host: the file the run's end names, and the room's.
    if (longer && cpu_refused_hook) cpu_refused_hook(handle, at);
    return longer;
}

// The loader's body on an entry's frame, the failure flag set. The DOS code
// reads until the file ends, whatever the buffer holds.
template <class P>
void load_body(Here<P>& R) {
    // The buffer's two words into the locals through AX (four MOVs); MOV
    // AX,3D00h; MOV DX, the name; INT 21h.
    R.block(7, load_body_at(R));
    R.set_local(L_OFF, R.arg(BUF_OFF));
    R.set_local(L_SEG, R.arg(BUF_SEG));
    cpu_regs.AX = 0x3D00;
    cpu_regs.DX = R.arg(NAME);
    R.intr(0x21);
    const bool opened = !cpu_regs.CF;
    bool failed = !opened, damaged = false;
    if (opened) {
        R.block(2);  // JC; MOV [BP-2],AX
        R.set_local(L_HANDLE, cpu_regs.AX);
        failed = damaged = passes_its_block(R, cpu_regs.AX);
    } else {
        R.block(1);  // the JC taken
    }
    if (!failed) {
        for (;;) {
            R.block(6);
            set_hi(cpu_regs.AX, 0x3F);
            transfer_regs(R, R.local_addr(L_HANDLE), CHUNK, R.local_addr(L_SEG), R.local_addr(L_OFF));
            R.intr(0x21);
            R.block(1);  // the JC after the read
            if (cpu_regs.CF) {
                failed = true;
                break;
            }
            // The offset stays; the segment steps by the chunk.
            R.block(3);
            R.set_local(L_SEG, uint16_t(R.local(L_SEG) + CHUNK_PARAS));
            if (cpu_regs.AX != CHUNK) break;
            R.poll();
        }
    }
    if (!failed) {
        sys_dos::close_handle(R, R.local(L_HANDLE));
        R.block(3);
        cpu_regs.AX = R.arg(BUF_OFF);
        cpu_regs.DX = R.arg(BUF_SEG);
    } else {
        if (opened) sys_dos::close_handle(R, R.local(L_HANDLE));
        R.block(2);
        if (damaged || R.local(L_FLAG) != 0) {
            // MOV AX,SS; MOV DS,AX; the name pushed; the message (MOV,
            // PUSH); PUSH CS and the near CALL (the stop lies in this segment).
            R.block(7);
            cpu_regs.DS = cpu_regs.SS;
            R.call_far(P::Rid::sys_fatal_error, P::ds::msg_load_failed, R.arg(NAME));
        }
        R.block(2);
        cpu_regs.AX = cpu_regs.DX = 0;
    }
    R.block(4);  // POP DS, MOV SP,BP, POP BP, RETF
    cpu_regs.DS = R.pop();
    R.leave_ret_far();
}

// The entries: PUSH BP, MOV BP,SP, SUB SP,6, PUSH DS, SI and DI, the flag
// stored, and from the first a jump on to the second's create (its
// seventeen bytes); every way out ends POP DI, POP SI, POP DS, MOV SP,BP,
// POP BP, RETF.
template <class P>
void save_body(Here<P>& R, uint16_t flag) {
    R.enter(6);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(flag == 0 ? 8 : 7);
    R.set_local(S_FLAG, flag);
    R.block(4, save_body_at(R));
    set_hi(cpu_regs.AX, 0x3C);
    cpu_regs.CX = 0;
    cpu_regs.DX = R.arg(NAME);
    R.intr(0x21);
    bool created = !cpu_regs.CF;
    bool failed = !created;
    if (!created) R.block(1);  // the JC taken
    if (created) {
        R.block(2);  // JC; MOV [BP-2],AX
        R.set_local(S_HANDLE, cpu_regs.AX);
        for (;;) {
            R.block(3);
            const uint16_t low = R.arg(COUNT_LO);
            if ((low | R.arg(COUNT_HI)) == 0) break;
            // A chunk of 4000h bytes, or what is left when that borrows: the
            // SUB and the SBB each read their count word and write it back.
            R.block(6);
            uint16_t chunk = CHUNK;
            const uint16_t low_now = R.arg(COUNT_LO);
            const bool low_borrows = low_now < CHUNK;
            R.set_arg(COUNT_LO, uint16_t(low_now - CHUNK));
            const uint16_t high_now = R.arg(COUNT_HI);
            const bool borrow = high_now < (low_borrows ? 1 : 0);
            R.set_arg(COUNT_HI, uint16_t(high_now - (low_borrows ? 1 : 0)));
            if (borrow) {
                R.block(3);
                chunk = low;
                R.set_arg(COUNT_LO, 0);
                R.set_arg(COUNT_HI, 0);
            }
            R.block(6);
            set_hi(cpu_regs.AX, 0x40);
            transfer_regs(R, R.local_addr(S_HANDLE), chunk, R.arg_off(BUF_SEG), R.arg_off(BUF_OFF));
            R.intr(0x21);
            R.block(1);  // the JC after the write
            if (cpu_regs.CF) {
                failed = true;
                break;
            }
            R.block(2);
            if (cpu_regs.AX != chunk) {
                cpu_regs.AX = 1;  // the disk is full
                failed = true;
                break;
            }
            R.block(2);
            R.set_arg(BUF_SEG, uint16_t(R.arg(BUF_SEG) + CHUNK_PARAS));
            R.poll();
        }
    }
    bool open = created;
    if (!failed) {
        // The last close writes what DOS still holds: its failure fails the save.
        sys_dos::close_handle(R, R.local(S_HANDLE));
        open = false;
        failed = cpu_regs.CF != 0;
    }
    if (!failed) {
        R.block(2);
        cpu_regs.AX = 0;
    } else {
        R.block(2);
        R.set_local(S_RESULT, cpu_regs.AX);
        if (created) {
            // No partial file stays.
            if (open) sys_dos::close_handle(R, R.local(S_HANDLE));
            R.block(5);  // MOV AX,SS; MOV DS,AX; MOV AH,41h; MOV DX; INT 21h
            cpu_regs.DS = cpu_regs.SS;
            set_hi(cpu_regs.AX, 0x41);
            cpu_regs.DX = R.arg(NAME);
            R.intr(0x21);
        }
        R.block(2);
        if (R.local(S_FLAG) == 0) {
            // MOV AX,SS; MOV DS,AX; the name pushed; the message (MOV,
            // PUSH); PUSH CS and the near CALL.
            R.block(7);
            cpu_regs.DS = cpu_regs.SS;
            R.call_far(P::Rid::sys_fatal_error, P::ds::msg_save_failed, R.arg(NAME));
        }
        R.block(1);
        cpu_regs.AX = R.local(S_RESULT);
    }
    R.block(6);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

}  // namespace sys_whole_file_detail

template <class P>
void sys_load_file_at() {  // (name, buffer, flag) -> DX:AX
    using namespace sys_whole_file_detail;
    Here<P> R{P::Rid::sys_load_file_at};
    load_frame(R);
    R.block(7);
    R.set_local(L_FLAG, R.arg(LOAD_FLAG));
    load_body(R);
}

template <class P>
void sys_load_file_at2() {  // (name, buffer) -> DX:AX, 0:0 on failure
    using namespace sys_whole_file_detail;
    Here<P> R{P::Rid::sys_load_file_at2};
    load_frame(R);
    R.block(6);
    R.set_local(L_FLAG, 0);
    load_body(R);
}

template <class P>
void sys_load_file_into() {  // (name, buffer) -> DX:AX; a failure stops the game
    using namespace sys_whole_file_detail;
    Here<P> R{P::Rid::sys_load_file_into};
    load_frame(R);
    R.block(5);
    R.set_local(L_FLAG, 1);
    load_body(R);
}

template <class P>
void sys_save_file() {  // (name, buffer, count) -> AX = 0; a failure stops the game
    using namespace sys_whole_file_detail;
    Here<P> R{P::Rid::sys_save_file};
    save_body(R, 0);
}

template <class P>
void sys_save_file2() {  // (name, buffer, count) -> AX = 0 or the failure's code
    using namespace sys_whole_file_detail;
    Here<P> R{P::Rid::sys_save_file2};
    save_body(R, 1);
}
