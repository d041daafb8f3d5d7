// The method-1 decoder and its two stages. Included only by the file of each
// program that instantiates them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "game/common/system/res_rle.h"
#include "game/common/system/res_rle_room.h"
#include "game/kit/routine.h"

namespace res_rle_detail {

// res_unpack_rle's frame, shared by the two near stages through BP.
constexpr int SRC_OFF = 6, SRC_SEG = 8, DST_SEG = 12, BLOCK_PARAS = 14;  // arguments
constexpr int HEADER = -22;       // copy of stream bytes 4 to 19
constexpr int LENGTH = -22;       // dword: the first stage's input length
constexpr int FLAGS = -18;        // escape count in bits 0-6; bit 7 clear: sequence stage
constexpr int CODES = -17;        // escape codes 1 to 11
constexpr int MARKER = -16;       // the sequence stage's marker (escape code 2)
constexpr int UNPACKED_HI = -24;  // stream byte 3
constexpr int UNPACKED_LO = -26;  // stream bytes 1 and 2
constexpr int COUNT_HI = -28;     // high word of the running input count
constexpr int ESCAPES = -0x11C;   // 256-byte escape table of the run stage
constexpr uint16_t LOCALS = 0x116;
constexpr uint16_t HEAD_FIELDS = 9, HEAD_CODES = 11;  // method, sizes and flags; the codes the copy holds

inline uint16_t fw(int d) { return Routine::local(d); }
inline void set_fw(int d, uint16_t v) { Routine::set_local(d, v); }

// Before each item: offsets above 8000h come down by 8000h, their segment up
// by 800h. Says whether it did.
inline bool normalise(uint16_t& off, uint16_t& seg) {
    if (off <= 0x8000) return false;
    off = uint16_t(off - 0x8000);
    seg = uint16_t(seg + 0x800);
    return true;
}
// The source, then the destination; how many of the two came down.
inline uint32_t normalise_both() {
    uint32_t n = normalise(cpu_regs.SI, cpu_regs.DS) ? 1 : 0;
    return n + (normalise(cpu_regs.DI, cpu_regs.ES) ? 1 : 0);
}

inline uint8_t next_byte() {
    Routine::lodsb();
    return lo(cpu_regs.AX);
}

// The input count: one 32-bit value, its low word in a register, its high
// word in the frame. Each byte takes it down by 1, borrowing from the high
// word when the low one passes 0; a literal ends the stage when it brings
// the count to 0.
inline void count_byte(uint16_t& low) {
    if (low == 0) set_fw(COUNT_HI, uint16_t(fw(COUNT_HI) - 1));
    low = uint16_t(low - 1);
}
inline bool count_literal(uint16_t& low) {
    count_byte(low);
    return low == 0 && fw(COUNT_HI) == 0;
}
// An item of several bytes: subtract with borrow, end at 0.
inline bool count_item(uint16_t& low, uint16_t n) {
    uint16_t borrow = low < n ? 1 : 0;
    low = uint16_t(low - n);
    set_fw(COUNT_HI, uint16_t(fw(COUNT_HI) - borrow));
    return low == 0 && fw(COUNT_HI) == 0;
}

// DX:AX = the bytes written from the destination segment's start.
inline void bytes_written() {
    uint32_t n = uint32_t(uint16_t(cpu_regs.ES - fw(DST_SEG))) * 16 + cpu_regs.DI;
    set_dx_ax(n);
}

// A stage's room: its destination block from the frame's arguments, and
// the block that holds its source.
struct Room {
    res_room::Block dst, src;
};
// The host's look at the frame, which the stages' steps do not make.
template <class P>
uint16_t peek_fw(int d) {
    return Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d));
}
template <class P>
Room stage_room() {
    const res_room::Block dst = res_room::given(peek_fw<P>(DST_SEG), peek_fw<P>(BLOCK_PARAS));
    return {dst, res_room::source_of<P>(peek_fw<P>(SRC_SEG), peek_fw<P>(SRC_OFF))};
}
// The next input byte, when it lies inside the source.
inline bool take(const Room& r, uint8_t& b) {
    if (!res_room::fits(r.src, cpu_regs.DS, cpu_regs.SI, 1)) return false;
    b = next_byte();
    return true;
}
// n bytes at ES:DI inside the destination block.
inline bool room_for(const Room& r, uint16_t n) { return res_room::fits(r.dst, cpu_regs.ES, cpu_regs.DI, n); }

// The stream's fields up to its escape codes lie inside the source (the
// rest of the 16-byte copy is read as it stands: nothing takes it from the
// frame).
template <class P>
bool head_inside() {
    const res_room::Block src = res_room::source_of<P>(cpu_regs.DS, cpu_regs.SI);
    if (!res_room::fits(src, cpu_regs.DS, cpu_regs.SI, HEAD_FIELDS)) return false;
    const uint16_t codes = Here<P>::peek_byte(cpu_regs.DS, uint16_t(cpu_regs.SI + HEAD_FIELDS - 1)) & 0x7F;
    return res_room::fits(src, cpu_regs.DS, cpu_regs.SI, HEAD_FIELDS + std::min(codes, HEAD_CODES));
}

// Source and destination from the frame, the count's words.
inline uint16_t start_stage() {
    cpu_regs.SI = fw(SRC_OFF);
    cpu_regs.DS = fw(SRC_SEG);
    cpu_regs.DI = 0;
    cpu_regs.ES = fw(DST_SEG);
    set_fw(COUNT_HI, fw(LENGTH + 2));
    return fw(LENGTH);
}

}  // namespace res_rle_detail

template <class P>
void res_unpack_rle() {
    using namespace res_rle_detail;
    Here<P> R{P::Rid::res_unpack_rle};
    R.enter_saving(LOCALS, Reg::DS, Reg::SI, Reg::DI);
    // PUSH BP; MOV BP,SP; PUSH DS, SI, DI; SUB SP,116h; ES = DS (PUSH DS,
    // POP ES); CLD; LDS SI; the word at +1 loaded and stored; the byte at +3
    // loaded, its high byte cleared, stored; ADD SI,4; LEA DI; MOV CX,8;
    // REP MOVSW.
    R.block(19);
    cpu_regs.DF = 0;
    cpu_regs.ES = cpu_regs.DS;
    cpu_regs.SI = fw(SRC_OFF);
    cpu_regs.DS = fw(SRC_SEG);
    const auto stop = [&R] {
        R.block(2);
        res_room::set_stopped();
        R.leave_restoring(Reg::DI, Reg::SI, Reg::DS);
        R.ret_far();
    };
    if (!head_inside<P>()) return stop();
    set_fw(UNPACKED_LO, R.word_at(cpu_regs.DS, uint16_t(cpu_regs.SI + 1)));
    set_fw(UNPACKED_HI, R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.SI + 3)));
    // The header copy: stream bytes 4 to 19 into the frame.
    cpu_regs.SI = uint16_t(cpu_regs.SI + 4);
    cpu_regs.DI = R.local_addr(HEADER);
    cpu_regs.CX = 8;
    R.rep_movsw();
    // The flags' load, AND AX,7Fh, ADD AX,9, ADD [BP+6],AX; CMP and JA.
    R.block(6);
    uint8_t flags = R.local_byte(FLAGS);
    set_fw(SRC_OFF, uint16_t(fw(SRC_OFF) + 9 + (flags & 0x7F)));
    // AX holds the offset's step by now: the CMP reads the flags byte again.
    if (R.local_byte(FLAGS) <= 0x80) {
        R.block(1);  // CALL
        R.call_near(P::Rid::res_unpack_sequence);
        if (flags != 1 && cpu_regs.DX == res_room::STOPPED) return stop();
        // Its output moves up to the block's top and becomes the run stage's
        // input: L's two word stores; P, L shifted right by 4 and rounded up
        // (ADD AX,0Fh; ADC DX,0; MOV CL,4; SHR AX,CL; MOV CL,0Ch; SHL DX,CL;
        // OR AX,DX); the top, destination + block - P (three); the three
        // word pushes; PUSH CS and the near CALL of mem_move_paragraphs.
        R.block(17);
        R.set_local_dword(LENGTH, dx_ax());
        uint32_t written = dx_ax();
        uint16_t paras = paragraphs_of(written);
        // MOV AX,[destination]; ADD AX,[block]; SUB AX,P; the destination
        // pushed from the frame last.
        uint16_t top = fw(DST_SEG);
        const uint16_t block = fw(BLOCK_PARAS);
        if (paras > block) return stop();  // more than the block holds
        top = uint16_t(top + block - paras);
        R.call_far(P::Rid::mem_move_paragraphs, fw(DST_SEG), top, paras);
        R.block(4);  // ADD SP,6; the source segment's and offset's stores; CALL
        set_fw(SRC_SEG, top);
        set_fw(SRC_OFF, 0);
    } else {
        R.block(1);  // CALL
    }
    R.call_near(P::Rid::res_unpack_runs);
    if (cpu_regs.DX == res_room::STOPPED) return stop();
    R.block(8);
    cpu_regs.AX = fw(UNPACKED_LO);
    cpu_regs.DX = fw(UNPACKED_HI);
    R.leave_restoring(Reg::DI, Reg::SI, Reg::DS);
    R.ret_far();
}

template <class P>
void res_unpack_sequence() {  // near, on res_unpack_rle's frame
    using namespace res_rle_detail;
    Here<P> R{P::Rid::res_unpack_sequence};
    R.block(2);  // the flags byte's CMP with 1 and its jump
    if (R.local_byte(FLAGS) == 1) {  // returns with DX:AX as they were
        R.block(1);  // RET
        R.ret_near();
        return;
    }
    R.block(8);
    const Room room = stage_room<P>();
    const auto stop = [&R] {
        R.block(2);
        res_room::set_stopped();
        R.ret_near();
    };
    uint16_t low = start_stage();
    uint8_t marker = R.local_byte(MARKER);
    for (;;) {
        // The two offsets' tests (CMP, JBE each), 5 more for each that comes
        // down; LODSB, the marker's CMP and the jump.
        R.block(7);
        R.block(5 * normalise_both());
        uint8_t b;
        if (!take(room, b)) return stop();
        if (b != marker) {
            R.block(3);  // STOSB and the count's two: a literal 10 in all
            if (!room_for(room, 1)) return stop();
            R.stosb();
            // At a low word of 0: the high word's CMP and jump, and while it
            // is not 0 its DEC and the JMP back.
            const bool high_left = low == 1 && fw(COUNT_HI) != 0;
            if (count_literal(low)) {
                R.block(2);
                break;
            }
            if (high_left) R.block(4);
            R.poll();
            continue;
        }
        // A string between two markers, then its count byte c: the string
        // is written c times in all (an 8-bit counter of c - 1 further copies).
        R.block(3);
        uint16_t start = cpu_regs.DI;
        for (;;) {
            R.block(6);
            uint8_t s;
            if (!take(room, s)) return stop();
            if (s == marker) break;
            if (!room_for(room, 1)) return stop();
            R.stosb();
            // No end test inside the string; where the low word passes 0,
            // the high word's DEC and the JMP back.
            if (low == 0) R.block(2);
            count_byte(low);
            R.poll();
        }
        R.block(8);
        uint8_t repeat;
        if (!take(room, repeat)) return stop();
        uint8_t copies = uint8_t(repeat - 1);
        uint16_t saved_ds = cpu_regs.DS, saved_si = cpu_regs.SI;
        cpu_regs.DS = cpu_regs.ES;
        cpu_regs.SI = start;
        uint16_t length = uint16_t(cpu_regs.DI - start);
        do {
            R.block(9);
            cpu_regs.CX = length;
            if (!room_for(room, length)) return stop();
            R.rep_movsb();
            copies = uint8_t(copies - 1);
            if (copies != 0) R.poll();  // the counter is tested at the bottom
        } while (copies != 0);
        R.block(5);
        cpu_regs.DS = saved_ds;
        cpu_regs.SI = saved_si;
        const bool end = count_item(low, 3);
        if (low == 0) R.block(2);  // the high word's CMP and its jump
        if (end) break;
        R.poll();
    }
    // DX:AX = (ES - the destination segment) x 16 + DI: MOV AX,ES; SUB;
    // MOV CX,16; MUL CX; ADD AX,DI; ADC DX,0; then RET.
    R.block(7);
    bytes_written();
    R.ret_near();
}

template <class P>
void res_unpack_runs() {  // near, on res_unpack_rle's frame
    using namespace res_rle_detail;
    Here<P> R{P::Rid::res_unpack_runs};
    // The escape table: entry b = b's 1-based position among the codes; with
    // no codes it stays clear and every byte is a literal.
    // ES and DS from SS (MOV AX,SS and two MOVs), LEA DI, MOV CX,128, XOR
    // AX,AX, REP STOSW; the count (MOV CL, AND), LEA SI to the codes, BX
    // and the position set, and the count's JCXZ.
    R.block(13);
    cpu_regs.ES = cpu_regs.DS = cpu_regs.SS;
    cpu_regs.DI = R.local_addr(ESCAPES);
    cpu_regs.CX = 128;
    cpu_regs.AX = 0;
    R.rep_stosw();
    cpu_regs.CX = R.local_byte(FLAGS) & 0x7F;
    uint16_t code_at = R.local_addr(CODES);
    uint8_t position = 1;
    // A LOOP at the bottom: the last pass falls through.
    while (cpu_regs.CX != 0) {
        R.block(5);
        uint8_t code = R.byte_at(cpu_regs.SS, code_at++);
        R.set_byte_at(cpu_regs.SS, uint16_t(R.local_addr(ESCAPES) + code), position++);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX != 0) R.poll();
    }

    R.block(8);
    const Room room = stage_room<P>();
    const auto stop = [&R] {
        R.block(2);
        res_room::set_stopped();
        R.ret_near();
    };
    uint16_t low = start_stage();
    for (;;) {
        // The two offsets' tests (CMP, JBE each), 5 more for each that comes
        // down; LODSB, MOV BL,AL, the table's entry tested and the jump.
        R.block(8);
        R.block(5 * normalise_both());
        uint8_t b, n_lo, n_hi, v;
        if (!take(room, b)) return stop();
        uint8_t k = R.byte_at(cpu_regs.SS, uint16_t(R.local_addr(ESCAPES) + b));
        bool end;
        if (k == 0) {
            // STOSB, DEC and JNZ back; at a low word of 0 the high word's
            // CMP and jump, and while it is not 0 its DEC and the JMP back.
            R.block(3);
            if (!room_for(room, 1)) return stop();
            R.stosb();
            const bool high_left = low == 1 && fw(COUNT_HI) != 0;
            end = count_literal(low);
            if (end) R.block(2);
            if (high_left) R.block(4);
        } else {
            // k into BL; CMP BL,1 and its jump (and CMP BL,3 and its jump
            // past 1); the count and value bytes (LODSB, MOV CL/CH), REP
            // STOSB; SUB, SBB and JNZ back; at a low word of 0 the high
            // word's CMP and its jump besides.
            if (k == 1) {
                R.block(10);
                if (!take(room, n_lo) || !take(room, v) || !room_for(room, n_lo)) return stop();
                cpu_regs.CX = n_lo;
                R.rep_stosb();
                end = count_item(low, 3);
            } else if (k == 3) {
                R.block(14);
                if (!take(room, n_lo) || !take(room, n_hi) || !take(room, v)) return stop();
                cpu_regs.CX = uint16_t(n_lo | n_hi << 8);
                if (!room_for(room, cpu_regs.CX)) return stop();
                R.rep_stosb();
                end = count_item(low, 4);
            } else {
                // LODSB, MOV CL,BL, DEC CX for the copies.
                R.block(12);
                if (!take(room, v) || !room_for(room, uint16_t(k - 1))) return stop();
                cpu_regs.CX = uint16_t(k - 1);
                R.rep_stosb();
                end = count_item(low, 2);
            }
            if (low == 0) R.block(2);
        }
        if (end) break;
        R.poll();
    }
    // DX:AX = (ES - the destination segment) x 16 + DI: MOV AX,ES; SUB;
    // MOV CX,16; MUL CX; ADD AX,DI; ADC DX,0; then RET.
    R.block(7);
    bytes_written();
    R.ret_near();
}
