// File-size and find-file helpers. Included only by the file of each program
// that instantiates them.
#pragma once

#include "game/common/system/sys_dos_close.h"
#include "game/common/system/sys_files.h"
#include "game/kit/routine.h"

namespace sys_files_detail {

// Frames: the handle at [BP-2]; the file size family keeps its result at
// [BP-4] and the missing-file mode at [BP-6], the packed family its 4-byte
// header at [BP-6] and the mode at [BP-8]; DS, SI and DI pushed below.
constexpr int HANDLE = -2, RESULT = -4, MODE = -6;
constexpr int HEADER = -6, PACKED_MODE = -8;
constexpr uint16_t PATTERN_MAX = 87;  // pattern bytes copied into the result path
constexpr uint16_t NAME_BYTES = 13;   // the found name with its zero

template <class P>
void frame(Here<P>& R, uint16_t locals) {
    R.enter(locals);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
}

template <class P>
void unframe(Here<P>& R) {
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// The size families' way out: POP DI, POP SI, POP DS, MOV SP,BP, POP BP,
// RETF.
template <class P>
void leave_sized(Here<P>& R) {
    R.block(6);
    unframe(R);
}

// An entry of the size families: PUSH BP, MOV BP,SP, SUB SP,n, PUSH DS, SI
// and DI, then the mode stored (through AX when it is the second argument);
// the two first entries jump on to the shared code, the last runs on.
constexpr uint32_t sized_entry(int mode_from) { return 6 + (mode_from < 0 ? 3 : mode_from == 0 ? 2 : 1); }

// A 32-bit size in paragraphs, rounded up: the low word kept in SI for the
// rounding; MOV CL,4, SHR AX,CL; the high word's low bits moved in (MOV
// BX,DX, SHR DX,CL, MOV CL,12, SHL BX,CL, OR AX,BX); TEST SI,0Fh, JZ, and
// INC AX where bits are left.
constexpr uint32_t shift_steps(uint32_t size) { return 10 + ((size & 0x0F) != 0 ? 1 : 0); }

// A file that cannot be used: 0 in mode 0, else the game's error stop with
// the path (DS set to SS, so the message comes from DGROUP).
template <class P>
void missing_file(Here<P>& R, uint16_t mode) {
    R.block(3);  // the JC taken (or the short read's jump), the mode's CMP and jump
    if (mode == 0) {
        R.block(1);  // XOR AX,AX
        cpu_regs.AX = 0;
        return;
    }
    // MOV AX,SS; MOV DS,AX; the name pushed; the message (MOV, PUSH); PUSH
    // CS and the near CALL (the error stop lies in this segment).
    R.block(7);
    cpu_regs.DS = cpu_regs.SS;
    R.call_far(P::Rid::sys_fatal_error, P::ds::msg_file_missing, R.arg(0));
}

// Open for reading; the handle comes back in AX, CF set on failure.
template <class P>
void open_path(Here<P>& R, Ip at) {
    R.block(3, at);
    cpu_regs.AX = 0x3D00;
    cpu_regs.DX = R.arg(0);
    R.intr(0x21);
}

// The body of the three file-size entries, on their frame (2AFC:0B23 on).
template <class P>
void file_paragraphs_body(Here<P>& R) {
    open_path(R, Ip{Here<P>::at(P::Rid::sys_file_paragraphs_body).off});
    if (cpu_regs.CF) {
        missing_file(R, R.local(MODE));
        leave_sized(R);
        return;
    }
    // JC; the handle to [BP-2]; MOV AX,4202h; MOV BX; CX and DX zeroed;
    // INT 21h.
    R.block(7);
    R.set_local(HANDLE, cpu_regs.AX);
    cpu_regs.AX = 0x4202;  // to the end: DX:AX = the length
    cpu_regs.BX = R.local(HANDLE);
    cpu_regs.CX = cpu_regs.DX = 0;
    R.intr(0x21);
    // The length waits on the stack while the file goes back to its start;
    // the count is taken after that, so DX keeps the length >> 20.
    // PUSH DX; PUSH AX; MOV AX,4200h; MOV BX; CX and DX zeroed; INT 21h.
    R.block(7);
    R.push_regs(Reg::DX, Reg::AX);
    cpu_regs.AX = 0x4200;
    cpu_regs.BX = R.local(HANDLE);
    cpu_regs.CX = cpu_regs.DX = 0;
    R.intr(0x21);
    // POP AX, POP DX; the shift; the count to [BP-4]. The POPs are the only
    // reads of the length's words; the rounding's charge looks at the low
    // word through the peek.
    R.block(2 + shift_steps(cpu_peek_word(cpu_regs.SS, cpu_regs.SP)) + 1);
    R.pop_regs(Reg::AX, Reg::DX);
    const uint32_t length = uint32_t(cpu_regs.DX) << 16 | cpu_regs.AX;
    cpu_regs.AX = paragraphs_of(length);
    cpu_regs.DX = uint16_t(length >> 20);
    R.set_local(RESULT, cpu_regs.AX);
    sys_dos::close_handle(R, R.local(HANDLE));
    R.block(2);
    cpu_regs.AX = R.local(RESULT);
    leave_sized(R);
}

// Where the packed-size entries' shared code starts, for a program whose
// text places it; else the entry's own offset.
template <class P>
Ip packed_paragraphs_body_at(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, res_packed_paragraphs_body);
}

// The code the three packed-size entries share, on their frame.
template <class P>
void packed_paragraphs_body(Here<P>& R) {
    open_path(R, packed_paragraphs_body_at(R));
    if (!cpu_regs.CF) {
        // JC; the handle to [BP-2]; MOV AH,3Fh; MOV BX; MOV CX,4; LEA DX;
        // INT 21h.
        R.block(7);
        R.set_local(HANDLE, cpu_regs.AX);
        set_hi(cpu_regs.AX, 0x3F);  // the first 4 bytes into the frame
        cpu_regs.BX = R.local(HANDLE);
        cpu_regs.CX = 4;
        cpu_regs.DX = R.local_addr(HEADER);
        R.intr(0x21);
        R.block(2);
        bool whole = cpu_regs.AX == 4;
        sys_dos::close_handle(R, R.local(HANDLE));
        if (whole) {
            const uint16_t low = R.local(HEADER + 1);  // the size's low word, then its high byte
            const uint8_t high = R.local_byte(HEADER + 3);
            const uint32_t unpacked = low | uint32_t(high) << 16;
            // The size's low word into AX, its high byte into DL, DH
            // cleared; then the shift and the rounding.
            R.block(3 + shift_steps(unpacked));
            cpu_regs.AX = paragraphs_of(unpacked);
            cpu_regs.DX = uint16_t(unpacked >> 20);  // the high word of the 32-bit shift
            leave_sized(R);
            return;
        }
    }
    missing_file(R, R.local(PACKED_MODE));
    leave_sized(R);
}

// Appends the found name (13 bytes of the transfer area) after the directory
// part and answers with the result path. Its 20 bytes run into the shared
// return: ES from DS (through AX), SI, DI from the name slot, CX, CLD, REP
// MOVSB, AX.
template <class P>
void find_tail(Here<P>& R) {
    R.block(8);
    cpu_regs.DF = 0;
    cpu_regs.ES = cpu_regs.DS;
    cpu_regs.SI = P::ds::find_dta_name;
    cpu_regs.DI = R.ds_word(P::ds::find_name_ptr);
    cpu_regs.CX = NAME_BYTES;
    R.rep_movsb();
    cpu_regs.AX = P::ds::find_path;
}

// POP DI; POP SI; POP DS; POP BP; RETF: the return the two find routines
// share, at its offset where the program gives it (the routine's entry
// stands in elsewhere).
template <class P>
Ip find_return(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, find_tail_return);
}

template <class P>
void find_exit(Here<P>& R) {
    R.block(5, find_return(R));
    unframe(R);
}

// The find routines' entry: PUSH BP, MOV BP,SP, PUSH DS, SI and DI; MOV
// AH,1Ah, MOV DX and INT 21h.
template <class P>
void set_find_dta(Here<P>& R) {
    R.block(8);
    set_hi(cpu_regs.AX, 0x1A);
    cpu_regs.DX = P::ds::find_dta;
    R.intr(0x21);
}

}  // namespace sys_files_detail

template <class P>
void sys_file_paragraphs() {  // (path, mode)
    using namespace sys_files_detail;
    Here<P> R{P::Rid::sys_file_paragraphs};
    frame(R, 6);
    R.block(sized_entry(-1));
    R.set_local(MODE, R.arg(1));
    R.pass(P::Rid::sys_file_paragraphs_body);
    file_paragraphs_body(R);
}

template <class P>
void sys_file_paragraphs_opt() {  // (path), a missing file yields 0
    using namespace sys_files_detail;
    Here<P> R{P::Rid::sys_file_paragraphs_opt};
    frame(R, 6);
    R.block(sized_entry(0));
    R.set_local(MODE, 0);
    R.pass(P::Rid::sys_file_paragraphs_body);
    file_paragraphs_body(R);
}

template <class P>
void sys_file_paragraphs_req() {  // (path), a missing file stops the game
    using namespace sys_files_detail;
    Here<P> R{P::Rid::sys_file_paragraphs_req};
    frame(R, 6);
    R.block(sized_entry(1));
    R.set_local(MODE, 1);
    R.pass(P::Rid::sys_file_paragraphs_body);  // runs on into the body
    file_paragraphs_body(R);
}

template <class P>
void sys_file_paragraphs_body() {  // only a jump target; expects an entry's frame
    using namespace sys_files_detail;
    Here<P> R{P::Rid::sys_file_paragraphs_body};
    file_paragraphs_body(R);
}

template <class P>
void res_packed_paragraphs() {  // (path, mode)
    using namespace sys_files_detail;
    Here<P> R{P::Rid::res_packed_paragraphs};
    frame(R, 8);
    R.block(sized_entry(-1));
    R.set_local(PACKED_MODE, R.arg(1));
    packed_paragraphs_body(R);
}

template <class P>
void res_packed_paragraphs_opt() {  // (path), mode 0
    using namespace sys_files_detail;
    Here<P> R{P::Rid::res_packed_paragraphs_opt};
    frame(R, 8);
    R.block(sized_entry(0));
    R.set_local(PACKED_MODE, 0);
    packed_paragraphs_body(R);
}

template <class P>
void res_packed_paragraphs_req() {  // (path), mode 1
    using namespace sys_files_detail;
    Here<P> R{P::Rid::res_packed_paragraphs_req};
    frame(R, 8);
    R.block(sized_entry(1));
    R.set_local(PACKED_MODE, 1);
    packed_paragraphs_body(R);
}

template <class P>
void res_find_first_file() {  // (pattern) -> the first match's path, or 0
    using namespace sys_files_detail;
    Here<P> R{P::Rid::res_find_first_file};
    frame(R, 0);
    set_find_dta(R);
    R.block(4);
    set_hi(cpu_regs.AX, 0x4E);  // normal, hidden and system files; CH as it comes
    cpu_regs.DX = R.arg(0);
    set_lo(cpu_regs.CX, 6);
    R.intr(0x21);
    if (cpu_regs.CF) {
        // JC on to the 0 answer behind the shared return: XOR AX,AX and the
        // JMP back to the return.
        R.block(3);
        cpu_regs.AX = 0;
        R.poll(find_return(R));
        find_exit(R);
        return;
    }
    // The pattern up to its zero, at most 87 bytes; the name goes after its
    // last ':' or '\'. JC; ES = DS (PUSH DS, POP ES); MOV DI; DI stored as
    // the name's place; MOV SI; MOV CX,87. A byte: LODSB, STOSB, OR AL,AL,
    // JZ out; CMP AL,':', JZ; CMP AL,'\', JNZ; the place stored; LOOP back.
    R.block(7);
    R.set_ds_word(P::ds::find_name_ptr, P::ds::find_path);
    uint16_t from = R.arg(0), to = P::ds::find_path;
    for (uint16_t n = 0; n < PATTERN_MAX; n++) {
        const uint8_t next = cpu_peek_byte(cpu_regs.DS, from);  // the pass's path, for its charge
        R.block(next == 0 ? 4 : next == ':' ? 8 : next == '\\' ? 10 : 9);
        uint8_t c = R.ds_byte(from++);
        R.set_ds_byte(to++, c);
        if (c == 0) break;
        if (c == ':' || c == '\\') R.set_ds_word(P::ds::find_name_ptr, to);
        if (n + 1 < PATTERN_MAX) R.poll();
    }
    find_tail(R);
    find_exit(R);
}

template <class P>
void res_find_next_file() {  // () -> the next match's path, or 0
    using namespace sys_files_detail;
    Here<P> R{P::Rid::res_find_next_file};
    frame(R, 0);
    set_find_dta(R);
    R.block(2);
    set_hi(cpu_regs.AX, 0x4F);
    R.intr(0x21);
    // The rest is the find-first routine's tail; the jumps back into it are
    // poll points: to its copy, or to its 0 answer and from there to its
    // return. A program that places them gives their offsets.
    Ip copy{R.entry}, zero{R.entry};
    if constexpr (requires { P::cs::find_tail_copy; }) {
        copy = Ip{P::cs::find_tail_copy};
        zero = Ip{P::cs::find_tail_zero};
    }
    R.block(1);
    if (cpu_regs.CF) {
        R.poll(zero);
        R.block(2);
        cpu_regs.AX = 0;
        R.poll(find_return(R));
    } else {
        R.block(1);  // the JMP back to the copy, where the JC falls through
        R.poll(copy);
        find_tail(R);
    }
    find_exit(R);
}
