// The sound interface's foundation. Included only by the file of each
// program that instantiates it.
#pragma once

#include "game/common/sound/snd_core.h"

// (flag): whether a sound file that cannot be loaded stops the game; AX = the
// flag. PUSH BP; MOV BP,SP; MOV AX,[BP+6]; the store; POP BP; RETF.
template <class P>
void snd_set_files_required() {
    Here<P> R{P::Rid::snd_set_files_required};
    R.enter(0);
    R.block(6);
    cpu_regs.AX = R.arg(0);
    R.set_ds_word(P::ds::snd_files_required, cpu_regs.AX);
    R.leave_ret_far();
}

// (address): DX:AX = the dword stored there; the high word is read from the
// address + 2 inside the same segment. Both words are read, then stored in
// the frame (the offset word at [BP-4], the segment word at [BP-2]), and ES:BX
// is left the address. Its 26 bytes to the next entry are eleven
// instructions: PUSH BP; MOV BP,SP; SUB SP,4; LES BX,[BP+6]; MOV AX,ES:[BX];
// MOV DX,ES:[BX+2]; the two stores; MOV SP,BP; POP BP; RETF.
template <class P>
void snd_read_far_ptr() {
    constexpr int OFFSET = -4, SEGMENT = -2;
    Here<P> R{P::Rid::snd_read_far_ptr};
    R.enter(4);
    R.block(11);
    Far a = R.arg_far(0);
    cpu_regs.ES = a.seg;
    cpu_regs.BX = a.off;
    cpu_regs.AX = R.word_at(a.seg, a.off);
    cpu_regs.DX = R.word_at(a.seg, uint16_t(a.off + 2));
    R.set_local(OFFSET, cpu_regs.AX);
    R.set_local(SEGMENT, cpu_regs.DX);
    R.leave_ret_far();
}

// (address): AX = the word stored there, ES:BX the address. Like the
// dword reader before it, the word goes through a frame word of its own:
// its 20 bytes to the next entry are nine instructions and a pad byte,
// PUSH BP; MOV BP,SP; SUB SP,2; LES BX,[BP+6]; MOV AX,ES:[BX];
// MOV [BP-2],AX; MOV SP,BP; POP BP; RETF.
template <class P>
void snd_read_far_word() {
    constexpr int RESULT = -2;
    Here<P> R{P::Rid::snd_read_far_word};
    R.enter(2);
    R.block(9);
    Far a = R.arg_far(0);
    cpu_regs.ES = a.seg;
    cpu_regs.BX = a.off;
    cpu_regs.AX = R.word_at(a.seg, a.off);
    R.set_local(RESULT, cpu_regs.AX);
    R.leave_ret_far();
}

// (destination, source): four bytes, one at a time upwards, in straight code
// (no back edge, so no poll); only the offsets advance, so an overlap repeats
// bytes. The two offset words are left 3
// higher, AL the fourth byte, BX the destination offset + 3, ES its segment.
// PUSH BP; MOV BP,SP; then each byte LES BX,[BP+10]; MOV AL,ES:[BX];
// LES BX,[BP+6]; MOV ES:[BX],AL, the first three each followed by the two
// offset words' INCs; POP BP; RETF: 26 instructions.
template <class P>
void snd_copy_far_ptr() {
    Here<P> R{P::Rid::snd_copy_far_ptr};
    R.enter(0);
    R.block(4);
    for (uint16_t k = 0; k < 4; k++) {
        R.block(k < 3 ? 6 : 4);
        const Far from = R.arg_far(2);  // LES BX,[BP+10]
        const uint8_t b = R.byte_at(from.seg, from.off);
        const Far to = R.arg_far(0);  // LES BX,[BP+6]
        cpu_regs.ES = to.seg;
        cpu_regs.BX = to.off;
        R.set_byte_at(to.seg, to.off, b);
        set_lo(cpu_regs.AX, b);
        if (k < 3) {
            R.set_arg(0, uint16_t(R.arg(0) + 1));
            R.set_arg(2, uint16_t(R.arg(2) + 1));
        }
    }
    R.leave_ret_far();
}

// (first, last, header offset, header segment, track offset, volume,
// priority): resets channels first to last; with a header each takes the
// next 5-byte track record's stream (events 4 bytes into the entry; the
// entry word advanced in place) and the header's instrument table. The
// position fields are written last. Ten bytes of locals, DI and SI saved
// below them. The far and 32-bit fields it clears (the end callback, the
// wait, the instrument) are cleared high word first, the four spare bytes
// from +41 up one by one. The jump back to the next channel is the only
// poll point: none follows the last channel. A program that places
// the two reads' returns gives them its own offsets; the others return to
// the entry.
//
// Charged at the fewest the steps need, the record's offset R kept in a
// register and the counter in the frame: the frame and the saves, the
// counter set from the first channel and compared with the last, R formed
// by IMUL and ADD (13); each channel's 28 stores and their loads (the
// counter's and the priority's and volume's low bytes, the counter into an
// index for the two tables); the pointer's two words ORed and the jump; a
// stream: the entry's far address formed and kept, pushed, PUSH CS and the
// call; the two reads' ends as below and the JMP past the no-stream
// stores; no stream: the two word stores; then R's step, the counter's
// INC, its load and compare with the last, the jump back; the exit POP SI;
// POP DI; MOV SP,BP; POP BP; RETF.
template <class P>
void snd_set_channel_stream() {
    using namespace snd;
    Here<P> R{P::Rid::snd_set_channel_stream};
    R.enter(10);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(13);
    Ip start_read{R.entry}, position_read{R.entry};
    if constexpr (requires { P::cs::stream_start_read_return; }) {
        start_read = Ip{P::cs::stream_start_read_return};
        position_read = Ip{P::cs::stream_position_read_return};
    }
    // The frame's words are read where each step loads them: the priority
    // and the volume for their stores, the pointer's words for each
    // channel's test and for the table, the entry's address formed from
    // them for each read, the last channel for each pass's compare.
    constexpr int COUNTER = -2;  // the channel counter, in the frame
    const int16_t first = int16_t(R.arg(0));
    R.set_local(COUNTER, uint16_t(first));
    auto last = [&] { return int16_t(R.arg(1)); };
    auto entry_address = [&] {  // MOV AX,[BP+0Ah]; ADD AX,[BP+0Eh]; PUSH [BP+0Ch]; PUSH AX
        const uint16_t off = R.arg(2);
        const uint16_t entry = uint16_t(off + R.arg(4));
        return Far{entry, R.arg(3)};
    };
    // The counter compared with the last channel before the first pass and
    // after each INC.
    bool more = first <= last();
    // R, the record's offset, formed once and stepped (a register).
    for (uint16_t ch = channel<P>(uint16_t(first)); more; ch = uint16_t(ch + CHANNEL_SIZE)) {
        R.block(28);
        clear_high_first(R, uint16_t(ch + CH_END_CB));
        R.set_ds_byte(uint16_t(ch + CH_VELOCITY), 127);
        R.set_ds_byte(uint16_t(ch + CH_NUMBER), R.local_byte(COUNTER));
        R.set_ds_byte(uint16_t(ch + CH_LIMIT), 15);
        const uint16_t c = R.local(COUNTER);  // the index for the two tables
        R.set_ds_byte(uint16_t(P::ds::seq_channel_marks + c), 0);
        R.set_ds_byte(uint16_t(P::ds::seq_last_key + c), 0);
        R.set_ds_byte(uint16_t(ch + CH_LOOP_DEPTH), 0);
        R.set_ds_byte(uint16_t(ch + CH_CALL_DEPTH), 0);
        R.set_ds_byte(uint16_t(ch + CH_PRIORITY), R.arg_byte(6));
        R.set_ds_byte(uint16_t(ch + CH_HELD), 0);
        clear_high_first(R, uint16_t(ch + CH_WAIT));
        R.set_ds_byte(uint16_t(ch + CH_SPARE28), 0);
        clear_high_first(R, uint16_t(ch + CH_INSTR));
        R.set_ds_byte(uint16_t(ch + CH_VOLUME), R.arg_byte(5));
        R.set_ds_byte(uint16_t(ch + CH_SUSTAIN), 0);
        R.set_ds_word(uint16_t(ch + CH_BEND), 0);
        for (uint16_t k = 0; k < 4; k++) R.set_ds_byte(uint16_t(ch + CH_SPARE41 + k), 0);
        R.set_ds_byte(uint16_t(ch + CH_OUTPUT), 0xFF);
        R.block(3);
        const uint16_t off = R.arg(2);  // MOV AX,[BP+0Ah]; OR AX,[BP+0Ch]
        if ((off | R.arg(3)) != 0) {
            R.block(9);
            R.call_far(start_read, P::Rid::snd_read_far_ptr, entry_address());
            // ADD SP; the offset raised by 4, both words stored; the entry's
            // address formed again and pushed with its segment; PUSH CS and the call.
            R.block(10);
            R.set_ds_far(uint16_t(ch + CH_CALL_STACK), Far{uint16_t(cpu_regs.AX + 4), cpu_regs.DX});
            R.call_far(position_read, P::Rid::snd_read_far_ptr, entry_address());
            // ADD SP; the offset raised by 4, both words stored; the entry
            // word's ADD; the table's offset formed and both its words
            // stored; the JMP past the no-stream stores.
            R.block(11);
            R.set_ds_far(uint16_t(ch + CH_POS), Far{uint16_t(cpu_regs.AX + 4), cpu_regs.DX});
            R.set_arg(4, uint16_t(R.arg(4) + 5));  // the entry word itself: the next channel's entry
            const uint16_t table = uint16_t(R.arg(2) + 7);
            R.set_ds_far(uint16_t(ch + CH_INSTR_TABLE), Far{table, R.arg(3)});
        } else {
            R.block(2);
            clear_position(R, uint16_t(ch + CH_POS));
        }
        R.block(5);
        R.set_local(COUNTER, uint16_t(R.local(COUNTER) + 1));  // INC in place
        more = int16_t(R.local(COUNTER)) <= last();             // loaded and compared with the last
        if (more) R.poll();  // the jump back to the next channel
    }
    R.block(5);
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// (channel, routine): the far routine called with the channel number when
// the channel's stream ends. Eleven instructions in the 28 bytes to the next
// entry: PUSH BP; MOV BP,SP; MOV AX,76; MUL word [BP+6]; MOV BX,AX;
// MOV AX,[BP+8]; the offset's store; MOV DX,[BP+10]; the segment's store;
// POP BP; RETF.
template <class P>
void snd_set_end_callback() {
    using namespace snd;
    Here<P> R{P::Rid::snd_set_end_callback};
    R.enter(0);
    // BX = the channel's record offset by an unsigned MUL, whose flags stay;
    // the callback's words go through AX and DX.
    R.block(11);
    cpu_regs.AX = R.arg(0);
    kit_mul16(CHANNEL_SIZE);
    cpu_regs.BX = cpu_regs.AX;
    cpu_regs.AX = R.arg(1);
    R.set_ds_word(uint16_t(P::ds::snd_channels + CH_END_CB + cpu_regs.BX), cpu_regs.AX);
    cpu_regs.DX = R.arg(2);
    R.set_ds_word(uint16_t(P::ds::snd_channels + CH_END_CB + 2 + cpu_regs.BX), cpu_regs.DX);
    R.leave_ret_far();
}

// (n): voice n's note ended, its words +0Ch := 1 and +0Eh := 0. The record's
// offset comes from IMUL (DX its high word) and an ADD, whose flags stay; it
// is kept in the one local word and left in AX and BX. Thirteen instructions
// fill the 34 bytes to the next entry: PUSH BP; MOV BP,SP; SUB SP,2;
// MOV AX,46; IMUL word [BP+6]; the ADD; the local; MOV BX,AX; the two word
// stores; MOV SP,BP; POP BP; RETF.
template <class P>
void snd_end_voice_note() {
    using namespace snd;
    constexpr int RECORD = -2;
    Here<P> R{P::Rid::snd_end_voice_note};
    R.enter(2);
    R.block(13);
    set_dx_ax(uint32_t(int32_t(int16_t(R.arg(0))) * int32_t(VOICE_SIZE)));
    cpu_regs.AX = uint16_t(kit_add16(cpu_regs.AX, P::ds::snd_voices));
    R.set_local(RECORD, cpu_regs.AX);
    cpu_regs.BX = cpu_regs.AX;
    R.set_ds_word(uint16_t(cpu_regs.BX + 0x0C), 1);
    R.set_ds_word(uint16_t(cpu_regs.BX + 0x0E), 0);
    R.leave_ret_far();
}
