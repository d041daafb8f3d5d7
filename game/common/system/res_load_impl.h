// The resource loaders and the archive look-up. Included only by the file of
// each program that instantiates them.
#pragma once

#include "game/common/load_notes.h"
#include "game/common/system/res_load.h"
#include "game/common/system/res_rle_room.h"
#include "game/kit/routine.h"

namespace res_load_detail {

constexpr int NAME = 0, FLAG = 1;  // the two-word entries' arguments
constexpr int WRAP_FLAG = 3;       // the wrappers': name, two words not read, flag
// The raw loader's failure flag.
constexpr int RAW_FLAG = -2;
// The packed loader's frame.
constexpr int BLOCK_OFF = -2, BLOCK_SEG = -4, BLOCK_PARAS = -6, PASSES = -8, MOVED_SEG = -0x0A, P_FLAG = -0x0C;
constexpr uint16_t SLACK = 0x10;         // paragraphs above the unpacked size during the load
constexpr uint8_t CONTAINER = 0x80;      // method byte bit 7: a multi-pass container
constexpr uint16_t CONTAINER_HEADER = 4;
// The archive: its entry count at +4, then the names, then the offsets.
constexpr int ARC_OFF = 0, ARC_SEG = 1, ARC_NAME = 2;
constexpr uint16_t ARC_COUNT = 4, ARC_NAMES = 6;

// The host's look at a frame word, for the notes and room checks the
// game's own steps do not make.
template <class P>
uint16_t frame_peek(int d) {
    return Here<P>::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d));
}

// Where a call returns: the offset the program places it at, else the
// entry's own.
template <class P>
Ip back(const Here<P>& R, uint16_t ResLoadReturns::*call) {
    if constexpr (requires { P::cs::res_load_returns; })
        return Ip{P::cs::res_load_returns.*call};
    else
        return Ip{R.entry};
}

// Where a shared body starts, for a program whose text places it; else the
// entry's own offset.
template <class P>
Ip raw_body_at(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, res_raw_body);
}
template <class P>
Ip packed_body_at(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, res_packed_body);
}
template <class P>
Ip wrapper_body_at(const Here<P>& R) {
    return KIT_CS_PLACE(P, R, res_wrapper_body);
}

template <class P>
void raw_body(Here<P>& R) {  // the entries' shared body, on their frame
    // Its 69 bytes: each call's pushes and CALL, the ADD SP and the test
    // after it; the way out MOV SP,BP, POP BP, RETF, reached by a JMP after
    // the last call and run into from XOR DX,DX on no paragraphs.
    R.block(2, raw_body_at(R));  // PUSH [BP+6], the call: eight bytes
    R.call_far(back(R, &ResLoadReturns::raw_prepare), P::Rid::mem_prepare_load, R.arg(NAME));
    R.block(3);  // ADD SP,2; OR DX,DX; JNZ to the way out
    if (cpu_regs.DX == 0) {
        R.block(3);  // PUSH [BP-2]; PUSH [BP+6]; CALL
        {
            const uint16_t flag = R.local(RAW_FLAG);  // pushed first
            const uint16_t name = R.arg(NAME);
            R.call_far(back(R, &ResLoadReturns::raw_paragraphs), P::Rid::sys_file_paragraphs, name, flag);
        }
        R.block(3);  // ADD SP,4; OR AX,AX; JZ
        if (cpu_regs.AX == 0) {
            R.block(1);  // XOR DX,DX
            cpu_regs.DX = 0;
        } else {
            R.block(3);  // PUSH AX; PUSH [BP+6]; CALL
            R.call_far(back(R, &ResLoadReturns::raw_alloc), P::Rid::mem_alloc, R.arg(NAME), cpu_regs.AX);
            R.block(6);  // ADD SP,4; PUSH [BP-2]; PUSH DX; PUSH AX; PUSH [BP+6]; CALL
            const uint16_t flag = R.local(RAW_FLAG);  // pushed first
            const uint16_t name = R.arg(NAME);
            R.call_far(back(R, &ResLoadReturns::raw_load), P::Rid::sys_load_file_at, name, cpu_regs.AX, cpu_regs.DX, flag);
            R.block(2);  // ADD SP,8; JMP to the way out
        }
    }
    R.block(3);  // MOV SP,BP, POP BP, RETF
    R.leave_ret_far();
}

// An entry sets its flag: a fixed one, or its second argument word (TAKEN).
constexpr int TAKEN = -1;

// The entries' instructions, as their bytes fix them: the last entry runs on
// into the body, the two before it end with a jump there.
constexpr uint32_t entry_count(int flag, uint32_t frame) {
    return flag == TAKEN ? frame + 3 : flag == 0 ? frame + 2 : frame + 1;
}

// PUSH BP, MOV BP,SP, SUB SP,2, the flag stored in [BP-2] (through AX when
// it is the second argument).
template <class P>
void raw_entry(Here<P>& R, int flag) {
    R.enter(2);
    R.block(entry_count(flag, 3));
    R.set_local(RAW_FLAG, flag == TAKEN ? R.arg(FLAG) : uint16_t(flag));
    raw_body(R);
}

// The failure step: 0:0 with a zero flag, else the game's stop with the name.
// The flag's compare and jump; the stop then sets DS from SS and pushes the
// name and the message (MOV AX,SS; MOV DS,AX; PUSH [BP+6]; MOV AX,imm; PUSH
// AX; CALL), the 0:0 way sets DS, clears DX:AX and jumps to the way out.
// A damaged file (one the game would write past its block) takes the stop
// whatever the flag: answering 0:0 would pass it off as a missing file.
template <class P>
void packed_failed(Here<P>& R, bool damaged = false) {
    R.block(2);
    if (damaged || R.local(P_FLAG) != 0) {
        R.block(6);
        cpu_regs.DS = cpu_regs.SS;
        R.call_far(back(R, &ResLoadReturns::packed_stop), P::Rid::sys_fatal_error, P::ds::msg_packed_failed, R.arg(NAME));
    }
    R.block(5);
    cpu_regs.DS = P::dgroup;
    cpu_regs.AX = cpu_regs.DX = 0;
}

// The failure step lies behind the decoder table (2AFC:1FC6 on), out of
// reach of the short jumps that test the size query's, the file size's and
// the load's answers (2AFC:1EF6, 1F20, 1F3E): each jumps back, a poll, to a
// JMP that goes on to it.
template <class P>
void to_failure(Here<P>& R) {
    R.poll();
    R.block(1);  // JMP to the failure step
    packed_failed(R);
}

// The packed loader's body (2AFC:1ECE) on an entry's frame: the file is read
// into the top of a block of its unpacked size plus 256 bytes and decoded
// upward from the block's start, one pass per nested stream.
template <class P>
void packed_body(Here<P>& R) {
    R.block(2, packed_body_at(R));  // PUSH [BP+6], the call: eight bytes
    R.call_far(back(R, &ResLoadReturns::packed_prepare), P::Rid::mem_prepare_load, R.arg(NAME));
    // 27 bytes to the next call's return: ADD SP,2; OR DX,DX; JZ over the
    // JMP to the way out; then the next call's pushes, CALL and the steps
    // around them.
    R.block(3);
    if (cpu_regs.DX != 0) {
        R.block(1);  // JMP to the way out
        return;
    }
    R.block(5);
    {
        const uint16_t flag = R.local(P_FLAG);  // pushed first
        const uint16_t name = R.arg(NAME);
        R.call_far(back(R, &ResLoadReturns::packed_paragraphs), P::Rid::res_packed_paragraphs, name, flag);
    }
    // The 22 bytes to the next call's return: ADD SP,4; OR AX,AX; the jump
    // to the failure; ADD AX,10h; MOV [BP-6],AX; PUSH AX; PUSH [BP+6]; CALL.
    R.block(3);
    if (cpu_regs.AX == 0) return to_failure(R);
    // An unpacked size of 1 MB or more (DX its bits from 20 up), or one
    // whose paragraphs and the 16 of room pass FFFFh, would wrap the
    // block's size: no block holds it, the allocation's out-of-memory stop.
    if (cpu_regs.DX != 0 || cpu_regs.AX > 0xFFFF - SLACK) {
        R.block(7);  // the mark, FFFFh (MOV, PUSH), the name, the message (MOV, PUSH) pushed; CALL
        const uint16_t mark = R.ds_word(P::ds::mem_high_water);  // pushed first
        const uint16_t name = R.arg(NAME);
        R.call_far(P::Rid::sys_fatal_error, P::ds::msg_no_room, name, uint16_t(0xFFFF), mark);
        return;
    }
    R.block(5);
    const uint16_t block_paras = uint16_t(cpu_regs.AX + SLACK);
    R.set_local(BLOCK_PARAS, block_paras);
    // PUSH AX, then the name.
    R.call_far(back(R, &ResLoadReturns::packed_alloc), P::Rid::mem_alloc, R.arg(NAME), block_paras);
    // 20 bytes: ADD SP,4; MOV [BP-2],AX; MOV [BP-4],DX; PUSH [BP-0Ch];
    // PUSH [BP+6]; CALL.
    R.block(6);
    R.set_local(BLOCK_OFF, cpu_regs.AX);
    R.set_local(BLOCK_SEG, cpu_regs.DX);
    {
        const uint16_t flag = R.local(P_FLAG);  // pushed first
        const uint16_t name = R.arg(NAME);
        R.call_far(back(R, &ResLoadReturns::packed_file_paragraphs), P::Rid::sys_file_paragraphs, name, flag);
    }
    // 30 bytes: ADD SP,4; OR AX,AX; the jump to the failure; then the load
    // segment (MOV, SUB, ADD) and the four pushes and the CALL.
    R.block(3);
    if (cpu_regs.AX == 0) return to_failure(R);
    // A file longer than its block would land below it: a damaged file,
    // not read.
    if (cpu_regs.AX > frame_peek<P>(BLOCK_PARAS)) return packed_failed(R, true);
    R.block(8);
    // The load segment: the block's paragraphs less the file's, plus the
    // block's segment (MOV, SUB, ADD).
    const uint16_t load_paras = R.local(BLOCK_PARAS);
    const uint16_t at = uint16_t(load_paras - cpu_regs.AX + R.local(BLOCK_SEG));
    {
        // Pushed last first: the flag, the load segment, the offset, the name.
        const uint16_t flag = R.local(P_FLAG);
        const uint16_t off = R.local(BLOCK_OFF);
        const uint16_t name = R.arg(NAME);
        R.call_far(back(R, &ResLoadReturns::packed_load), P::Rid::sys_load_file_at, name, off, at, flag);
    }
    if (cpu_regs.DX == 0) {
        R.block(3);  // ADD SP,8; OR DX,DX; the jump to the failure
        return to_failure(R);
    }
    // ADD SP,8; OR DX,DX and the jump past the failure; DS:SI the file
    // (two MOVs), one pass; the first byte's bit 7 tested and the jump.
    R.block(8);
    cpu_regs.DS = cpu_regs.DX;
    cpu_regs.SI = cpu_regs.AX;
    R.set_local(PASSES, 1);
    uint8_t head = R.ds_byte(cpu_regs.SI);
    if (head & CONTAINER) {
        R.block(4);  // the byte loaded, AND AX,7Fh, the passes stored, ADD SI,4
        R.set_local(PASSES, uint16_t(head & 0x7F));
        cpu_regs.SI = uint16_t(cpu_regs.SI + CONTAINER_HEADER);
    }
    for (;;) {
        R.block(4);
        // The decoder's first four words are pushed before the method is
        // read and dropped again; the call below pushes them anew in the
        // same places, under the stream's offset.
        {
            // Each word read at its push, in the pushes' order.
            const uint16_t paras = R.local(BLOCK_PARAS);
            const uint16_t seg = R.local(BLOCK_SEG);
            const uint16_t off = R.local(BLOCK_OFF);
            R.push_words(paras, seg, off, cpu_regs.DS);
        }
        cpu_regs.SP = uint16_t(cpu_regs.SP + 8);
        uint8_t method = R.ds_byte(cpu_regs.SI);
        // The byte less 1, as a signed byte, below 0 or at least 2 (MOV,
        // DEC, the jump; CMP, the jump): the four words dropped (ADD SP,8)
        // and the JMP to the failure.
        if (method != 1 && method != 2) {
            R.block(int8_t(method - 1) < 0 ? 3 + 2 : 5 + 2);
            R.poll();
            return packed_failed(R);
        }
        // The method's test (MOV, DEC, the jump; CMP, the jump), PUSH SI, DS
        // set (MOV, MOV), the slot from m - 1 (CBW, two SHLs, MOV BX) and
        // the CALL through it.
        R.block(13);
        Far decoder = R.far_at(R.cs, far_slot(P::cs::res_decoder_table, uint16_t(method - 1)));
        // The table is the program's own bytes: a pointer in it to no
        // decoder of its own is the program damaged, never a call to make.
        if (decoder != Here<P>::far_to(P::Rid::res_unpack_rle) && decoder != Here<P>::far_to(P::Rid::res_unpack_huffman))
            cpu_program_pointer_stop(decoder.seg, decoder.off);
        uint16_t src_seg = cpu_regs.DS;
        cpu_regs.DS = P::dgroup;
        {
            // Pushed last first: the paragraphs, the segment, the offset.
            const uint16_t paras = R.local(BLOCK_PARAS);
            const uint16_t seg = R.local(BLOCK_SEG);
            const uint16_t off = R.local(BLOCK_OFF);
            R.call_ptr(back(R, &ResLoadReturns::packed_decoder), decoder, cpu_regs.SI, src_seg, off, seg, paras);
        }
        // A stream that would leave its block: a damaged file.
        if (cpu_regs.DX == res_room::STOPPED) return packed_failed(R, true);
        R.block(3);
        const uint16_t passes = uint16_t(R.local(PASSES) - 1);  // DEC and JG: one read
        R.set_local(PASSES, passes);
        if (int16_t(passes) <= 0) break;
        // The pass's output moves up to the block's top for the next pass,
        // as many bytes as the decoder answers: more than the block holds
        // would move it below the block, a damaged file. More than the pass
        // wrote moves the block's bytes after its output along with it, as
        // the game moves them.
        if (dx_ax() > uint32_t(frame_peek<P>(BLOCK_PARAS)) * 16) return packed_failed(R, true);
        // The result's paragraphs (the shift by 4 with DX and the rounding),
        // the destination kept at [BP-0Ah], the three pushes and the CALL:
        // 46 bytes.
        R.block(17);
        uint16_t paras = paragraphs_of(dx_ax());
        // The destination as the load segment: the block's paragraphs less
        // the result's, plus the block's segment.
        const uint16_t moved_paras = R.local(BLOCK_PARAS);
        R.set_local(MOVED_SEG, uint16_t(moved_paras - paras + R.local(BLOCK_SEG)));
        {
            // Pushed last first: the paragraphs, the destination, the block.
            const uint16_t to = R.local(MOVED_SEG);
            const uint16_t from = R.local(BLOCK_SEG);
            R.call_far(back(R, &ResLoadReturns::packed_move), P::Rid::mem_move_paragraphs, from, to, paras);
        }
        // The ten bytes up to the decoder table: ADD SP,6; MOV DS,[BP-0Ah];
        // XOR SI,SI; the JMP back.
        R.block(4);
        cpu_regs.DS = R.local(MOVED_SEG);
        cpu_regs.SI = 0;
        R.poll();
    }
    // 18 bytes from the stop's return: MOV AX,[BP-6]; SUB AX,10h; PUSH AX;
    // PUSH [BP-4]; PUSH [BP-2]; CALL.
    R.block(6);
    {
        // Pushed last first: the paragraphs kept, the segment, the offset.
        const uint16_t kept = uint16_t(R.local(BLOCK_PARAS) - SLACK);
        const uint16_t seg = R.local(BLOCK_SEG);
        const uint16_t off = R.local(BLOCK_OFF);
        R.call_far(back(R, &ResLoadReturns::packed_shrink), P::Rid::mem_shrink, off, seg, kept);
    }
    load_notes::loaded<P>(Far{frame_peek<P>(BLOCK_OFF), frame_peek<P>(BLOCK_SEG)}, frame_peek<P>(6 + 2 * NAME));
    R.block(3);
    cpu_regs.DS = P::dgroup;
    cpu_regs.DX = R.local(BLOCK_SEG);
    cpu_regs.AX = R.local(BLOCK_OFF);
}

// PUSH BP, MOV BP,SP, SUB SP,0Ch, PUSH SI, PUSH DI, the flag stored; every
// way out ends POP DI, POP SI, MOV SP,BP, POP BP, RETF.
template <class P>
void packed_entry(Here<P>& R, int flag) {
    R.enter(0x0C);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(entry_count(flag, 5));
    R.set_local(P_FLAG, flag == TAKEN ? R.arg(FLAG) : uint16_t(flag));
    packed_body(R);
    R.block(5);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The wrappers: the packed loader's frame with only the flag written, then
// the name and the flag handed to the packed loader that reads no flag (a
// failure stops the game, whatever the flag). The entries as the packed
// loader's; the body pushes the flag and the name and calls (eleven bytes),
// then ADD SP,4, POP DI, POP SI, MOV SP,BP, POP BP, RETF (nine).
template <class P>
void wrapper_body(Here<P>& R, int flag) {
    R.enter(0x0C);
    R.push_regs(Reg::SI, Reg::DI);
    R.block(entry_count(flag, 5));
    R.set_local(P_FLAG, flag == TAKEN ? R.arg(WRAP_FLAG) : uint16_t(flag));
    R.block(3, wrapper_body_at(R));
    {
        const uint16_t flag = R.local(P_FLAG);  // PUSH [BP-0Ch], then the name
        const uint16_t name = R.arg(NAME);
        R.call_far(back(R, &ResLoadReturns::wrapper_load), P::Rid::res_load_packed, name, flag);
    }
    R.block(6);
    R.pop_regs(Reg::DI, Reg::SI);
    R.leave_ret_far();
}

// The archive look-up (2AFC:206C) on an entry's frame, the mode in DX.
template <class P>
void find_body(Here<P>& R) {
    R.block(8, Ip{Here<P>::at(P::Rid::res_find_entry_at).off});  // the body's own start, whichever entry ran
    uint16_t mode = cpu_regs.DX;
    cpu_regs.DF = 0;
    cpu_regs.SI = R.arg(ARC_OFF);
    cpu_regs.DS = R.arg(ARC_SEG);
    cpu_regs.ES = P::dgroup;
    cpu_regs.DI = R.arg(ARC_NAME);
    // The name padded with spaces from its first zero up to its fourth byte:
    // four positions, the jump back taken after the first three. A byte
    // before the zero is its CMP, the jump, INC and LOOP (4); the zero's
    // CMP and jump lead into the filling, a space's store, INC and LOOP (3)
    // a position.
    bool padding = false;
    for (uint16_t i = 0; i < 4; i++) {
        uint16_t at = uint16_t(cpu_regs.DI + i);
        if (padding) {
            R.block(3);
        } else if (R.byte_at(cpu_regs.ES, at) == 0) {
            R.block(2 + 3);
            padding = true;
        } else {
            R.block(4);
        }
        if (padding) R.set_byte_at(cpu_regs.ES, at, ' ');
        if (i < 3) R.poll();
    }
    R.block(3);
    uint16_t n = R.ds_word(uint16_t(cpu_regs.SI + ARC_COUNT));
    bool found = false;
    uint16_t i = 0;
    for (; i < n; i++) {
        R.block(6);
        uint16_t slot = uint16_t(cpu_regs.SI + ARC_NAMES + 4 * i);
        bool match = true;
        for (uint16_t k = 0; k < 4; k++) {
            R.block(3);
            uint8_t have = R.ds_byte(uint16_t(slot + k));
            uint8_t want = R.byte_at(cpu_regs.ES, uint16_t(cpu_regs.DI + k));
            if (have != want) {
                // The archive's byte tested for 0 and the jump; a 0 takes the
                // name's byte's CMP with a space and its jump besides.
                match = have == 0 && want == ' ';
                if (have == 0 && !match) R.block(1);
                break;
            }
        }
        if (match) {
            found = true;
            break;
        }
        // The count, tested at the entry, is tested again after each
        // entry: the jump back to the next one is taken N - 1 times.
        if (uint16_t(i + 1) < n) R.poll();
    }
    if (found) {
        // BX on to the entry's offset (N read again, two SHLs, ADD); 6 + 8N
        // (SHL, ADD); the offset's dword added in 32 bits (XOR DX, ADD,
        // ADC); AX's low four bits into BX (MOV, AND); DX:AX shifted right
        // by four (MOV CL, SHR, MOV CL, SHL, OR); the archive's segment
        // added (MOV DX,DS, ADD); AX = BX.
        R.block(20);
        n = R.ds_word(uint16_t(cpu_regs.SI + ARC_COUNT));  // the count read again, for the offset and the data
        uint16_t names_end = uint16_t(ARC_NAMES + 4 * n);
        uint32_t offset = R.ds_dword(uint16_t(cpu_regs.SI + names_end + 4 * i));
        // The data area's address from the archive's segment alone (an
        // archive starts a block: its offset word is 0 in every call).
        uint32_t linear = uint32_t(cpu_regs.DS) * 16 + uint16_t(ARC_NAMES + 8 * n) + offset;
        // An entry whose data would begin past the block that holds the
        // archive is a directory the file no longer backs (a file cut
        // short): the loaders' damaged-file stop, naming the archive's block.
        const pack_room::Block b = pack_room::block_holding<P>(uint32_t(cpu_regs.DS) * 16);
        if (b.descriptor != 0 && (linear < b.start || linear > b.end)) {
            pack_room::note_damaged(uint32_t(cpu_regs.DS) * 16);
            cpu_regs.DS = P::dgroup;
            pack_room::damaged_stop(R, b.descriptor);
            cpu_regs.AX = cpu_regs.DX = 0;
        } else {
            cpu_regs.DX = uint16_t(linear >> 4);
            cpu_regs.AX = cpu_regs.BX = uint16_t(linear & 0x0F);
            load_notes::entry_found(Far{frame_peek<P>(6 + 2 * ARC_OFF), frame_peek<P>(6 + 2 * ARC_SEG)}, Far{cpu_regs.AX, cpu_regs.DX});
        }
    } else {
        R.block(3);
        if (int16_t(mode) > 0) {  // 0 or below answers AX = 0, 2 and above the second message
            // The message chosen by the mode (CMP, the jump, MOV), DS set
            // (MOV, MOV), the name and the message pushed, CALL.
            R.block(8);
            load_notes::entry_missing(Far{frame_peek<P>(6 + 2 * ARC_OFF), frame_peek<P>(6 + 2 * ARC_SEG)},
                                      Far{frame_peek<P>(6 + 2 * ARC_NAME), P::dgroup});
            cpu_regs.DS = P::dgroup;
            R.call_far(back(R, &ResLoadReturns::find_stop), P::Rid::sys_fatal_error, mode == 1 ? P::ds::msg_entry_missing : P::ds::msg_entry_missing2,
                       R.arg(ARC_NAME));
        }
        cpu_regs.AX = 0;  // DX keeps the mode
        cpu_regs.DX = mode;
    }
    // The entries' epilogue: POP DI, SI, DS; POP BP; RETF (SP is at BP again).
    R.block(5);
    R.pop_regs(Reg::DI, Reg::SI, Reg::DS);
    R.leave_ret_far();
}

// PUSH BP, MOV BP,SP, PUSH DS, PUSH SI, PUSH DI, the mode into DX: the
// entry of mode 2 is those nine bytes and runs on into the body; the two
// before it end with a jump to it (eleven and twelve bytes).
template <class P>
void find_entry(Here<P>& R, uint16_t mode) {
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    R.block(mode == 2 ? 6 : 7);
    cpu_regs.DX = mode;
    R.pass(P::Rid::res_find_entry_at);
    find_body(R);
}

}  // namespace res_load_detail

template <class P>
void res_load_raw() {  // (name, flag) -> DX:AX = the block, or 0:0
    Here<P> R{P::Rid::res_load_raw};
    res_load_detail::raw_entry(R, res_load_detail::TAKEN);
}

template <class P>
void res_load_raw2() {  // (name), flag 0
    Here<P> R{P::Rid::res_load_raw2};
    res_load_detail::raw_entry(R, 0);
}

template <class P>
void res_load_raw3() {  // (name), flag 1
    Here<P> R{P::Rid::res_load_raw3};
    res_load_detail::raw_entry(R, 1);
}

template <class P>
void res_load_packed_flag() {  // (name, flag) -> DX:AX = the unpacked block, or 0:0
    Here<P> R{P::Rid::res_load_packed_flag};
    res_load_detail::packed_entry(R, res_load_detail::TAKEN);
}

template <class P>
void res_load_packed_or_null() {  // (name); a failure returns 0:0
    Here<P> R{P::Rid::res_load_packed_or_null};
    res_load_detail::packed_entry(R, 0);
}

template <class P>
void res_load_packed() {  // (name); a failure stops the game
    Here<P> R{P::Rid::res_load_packed};
    res_load_detail::packed_entry(R, 1);
}

template <class P>
void res_load_packed_at() {  // (name, two words not read, flag)
    Here<P> R{P::Rid::res_load_packed_at};
    res_load_detail::wrapper_body(R, res_load_detail::TAKEN);
}

template <class P>
void res_load_packed_a() {  // (name, two words not read), flag 0
    Here<P> R{P::Rid::res_load_packed_a};
    res_load_detail::wrapper_body(R, 0);
}

template <class P>
void res_load_packed_b() {  // (name, two words not read), flag 1
    Here<P> R{P::Rid::res_load_packed_b};
    res_load_detail::wrapper_body(R, 1);
}

template <class P>
void res_find_entry_opt() {  // (archive, name) -> DX:AX = the entry, or 0:0
    Here<P> R{P::Rid::res_find_entry_opt};
    res_load_detail::find_entry(R, 0);
}

template <class P>
void res_find_entry() {  // (archive, name); an absent name stops the game
    Here<P> R{P::Rid::res_find_entry};
    res_load_detail::find_entry(R, 1);
}

template <class P>
void res_find_entry2() {  // (archive, name); an absent name stops the game
    Here<P> R{P::Rid::res_find_entry2};
    res_load_detail::find_entry(R, 2);
}

template <class P>
void res_find_entry_at() {  // the shared body, on the frame and mode it finds
    Here<P> R{P::Rid::res_find_entry_at};
    res_load_detail::find_body(R);
}
