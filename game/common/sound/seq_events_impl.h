// The sequencer's clock and interpreter. Included only by the file of each
// program that instantiates them.
#pragma once

#include "game/common/add_adc.h"
#include "game/common/pushed_far.h"
#include "game/common/sound/seq_events.h"
#include "game/common/sound/snd_core.h"
#include "game/common/sound/snd_names_impl.h"

namespace seq_events_detail {

constexpr uint8_t FIRST_COMMAND = 0xD9, LAST_COMMAND = 0xEA;
constexpr uint16_t TEMPO_UNIT = 128, TEMPO_DIVIDEND = 32000;
// The clock's channel counter and the interpreter's operand byte, under
// the saved DS; the decoder's copy of the event address, under SI, DI and DS.
constexpr int TICK_COUNTER = -4, RUN_OPERAND = -4, DECODE_POSITION = -10;
// INC BYTE [BP-4] on the clock's channel counter: read, then stored.
inline void inc_counter(const auto& R) {
    R.set_local_byte(TICK_COUNTER, uint8_t(R.local_byte(TICK_COUNTER) + 1));
}
// The channel step's frame keeps the driver slots' address under its
// operand's word.
constexpr int RUN_SLOT = -8;

}  // namespace seq_events_detail

// The timer callback: the voices' tick, the music steps the tempo gives (or
// the music voices' duration tick while no music runs) and the effect steps.
// Its 72 bytes hold each step in its shortest form: PUSH DS, MOV AX, MOV DS;
// the driver pointer's MOV, OR and JZ; the gate's and the guard's CMP and JNZ
// each; the guard's INC; PUSH CS and a near CALL for each of the calls (the
// music step's followed by the JMP over the other); the playing byte's and
// the pause byte's CMP and JNZ each; the guard's DEC; POP DS and RETF.
template <class P>
void seq_timer_tick() {
    Here<P> R{P::Rid::seq_timer_tick};
    R.push_regs(Reg::DS);
    cpu_regs.DS = P::dgroup;
    R.block(6);
    auto leave = [&] {
        R.block(2);  // POP DS and RETF
        R.pop_regs(Reg::DS);
        R.ret_far();
    };
    if (is_null(R.ds_far(P::ds::snd_driver_ptr))) return leave();
    R.block(2);
    if (R.ds_word(P::ds::snd_busy) != 0) return leave();
    R.block(2);
    if (R.ds_word(P::ds::seq_tick_guard) != 0) return leave();
    R.block(3);  // the guard's INC, PUSH CS and the call
    R.set_ds_word(P::ds::seq_tick_guard, uint16_t(R.ds_word(P::ds::seq_tick_guard) + 1));
    R.call_far(P::Rid::seq_update_voices);
    R.block(2);
    bool music = R.ds_byte(P::ds::snd_music_playing) == 1;
    if (music) {
        R.block(2);
        music = R.ds_byte(P::ds::snd_paused) == 0;
    }
    if (music) {
        R.block(2);  // PUSH CS and the call
        R.call_far(P::Rid::seq_music_tick);
        R.block(1);  // the jump over the other call
    } else {
        R.block(2);
        R.call_far(P::Rid::seq_update_music_voices);
    }
    R.block(2);
    R.call_far(P::Rid::seq_effects_tick);
    R.block(1);  // the guard's DEC
    R.set_ds_word(P::ds::seq_tick_guard, uint16_t(R.ds_word(P::ds::seq_tick_guard) - 1));
    leave();
}

// As many music steps as the tempo accumulator gives in this pass. The
// channel counter is a byte local of the frame. Both loops are entered by
// a JMP to their test at the foot, the count and the step read anew at each
// test: each jump the test takes back into a pass is a poll point, the
// first pass's included, and the test that fails polls no more.
template <class P>
void seq_music_tick() {
    using namespace seq_events_detail;
    Here<P> R{P::Rid::seq_music_tick};
    snd::seq_enter<P>(R, 2);
    R.block(5);  // the rest of the frame, the ADD of 128 and the jump to the step test
    R.set_ds_word(P::ds::seq_tempo_accum, uint16_t(R.ds_word(P::ds::seq_tempo_accum) + TEMPO_UNIT));
    // Each test reads and compares and jumps (three instructions).
    auto step_due = [&] {
        R.block(3);
        const uint16_t accum = R.ds_word(P::ds::seq_tempo_accum);
        return accum >= R.ds_word(P::ds::seq_tempo_step);
    };
    // MOV AL,[BP-4]; CMP AL,[count]; JB: the counter's byte read first.
    auto channel_due = [&] {
        R.block(3);
        const uint8_t c = R.local_byte(TICK_COUNTER);
        return c < R.ds_byte(P::ds::snd_music_channel_count);
    };
    if (step_due())
        for (;;) {
            R.poll();
            R.block(2);  // PUSH CS and the call
            R.call_far(P::Rid::seq_update_music_voices);
            R.block(4);  // the step read and subtracted, the counter cleared, the jump to its test
            // MOV AX,[step], then SUB [accum],AX: the step is read first.
            const uint16_t step = R.ds_word(P::ds::seq_tempo_step);
            R.set_ds_word(P::ds::seq_tempo_accum, uint16_t(R.ds_word(P::ds::seq_tempo_accum) - step));
            R.set_local_byte(TICK_COUNTER, 0);
            if (channel_due())
                for (;;) {
                    R.poll();
                    R.block(5);  // the counter read, widened and pushed, PUSH CS and the call
                    R.call_far(P::Rid::seq_run_channel, uint16_t(R.local_byte(TICK_COUNTER)));
                    R.block(2);  // the argument removed, the counter's INC
                    inc_counter(R);
                    if (!channel_due()) break;
                }
            if (!step_due()) break;
        }
    R.block(3);  // SP back to the saved DS, POP DS, POP BP (the RETF in the leave)
    snd::seq_leave(R);
}

// One step of each effect channel, 16 to 23 (all eight, 23 too), counted
// in a byte local of the frame and compared after each call: the jump back
// (a poll point) only while another channel follows. Its 44 bytes put the
// loop's head 10h in, after PUSH BP, MOV BP,SP, PUSH DS, SUB SP,2, DS loaded
// (MOV AX and MOV DS) and the counter's MOV BYTE; the pass's widening
// (MOV AH,0, or CBW and the pad) leaves the call's return unfixed.
template <class P>
void seq_effects_tick() {
    using namespace seq_events_detail;
    Here<P> R{P::Rid::seq_effects_tick};
    const Ip head{uint16_t(R.entry + 0x10)};
    snd::seq_enter<P>(R, 2);
    R.block(4);  // PUSH BP, MOV BP,SP, the local's room, the counter's first value
    R.set_local_byte(TICK_COUNTER, uint8_t(snd::FIRST_EFFECT));
    for (;;) {
        R.block(5, head);  // the counter read, widened and pushed, PUSH CS and the call
        R.call_far(P::Rid::seq_run_channel, uint16_t(R.local_byte(TICK_COUNTER)));
        R.block(4);  // the argument removed, the counter's INC (in place), its compare and jump
        inc_counter(R);
        if (R.local_byte(TICK_COUNTER) > snd::LAST_EFFECT) break;
        R.poll(head);
    }
    R.block(3);  // SP back to the saved DS, POP DS, POP BP (the RETF in the leave)
    snd::seq_leave(R);
}

namespace seq_events_detail {

// The output channel of a new instrument: its own MIDI channel below 16,
// else one derived from the channel number, which is read from the frame.
inline uint8_t output_channel(const auto& R, Far I) {
    uint8_t out = R.byte_at(I.seg, uint16_t(I.off + snd::I_MIDI_CHANNEL));
    R.block(4);  // LES, the +67 byte's MOV, its CMP with 16 and the jump
    if (out < 16) return out;
    R.block(3);  // the channel's MOV AL, AND AL,0Fh, INC AL
    return uint8_t((R.arg_byte(0) & 0x0F) + 1);
}

// The end of a channel's stream: notes off, the record reset without a
// stream, then the end callback that was set. The channel is pushed from
// the frame at each call.
template <class P>
void end_of_stream(const Here<P>& R, uint16_t K) {
    using namespace snd;
    // The position's two words cleared; the callback's two words loaded
    // and kept; the channel pushed twice, PUSH CS and the call.
    R.block(2 + 2 + 4);
    Far cb = R.ds_far(uint16_t(K + CH_END_CB));
    clear_position(R, uint16_t(K + CH_POS));
    const uint16_t last = R.arg(0);
    R.call_far(P::Rid::seq_channel_notes_off, R.arg(0), last);
    // ADD SP; the priority, the entry offset and the two words of 0:0 each
    // MOV and PUSH, the volume read, widened and pushed, the channel twice
    // and the far call.
    R.block(15);
    const uint16_t volume = R.ds_byte(P::ds::snd_music_volume);
    const uint16_t to = R.arg(0);
    R.call_far(P::Rid::snd_set_channel_stream, R.arg(0), to, Far{0, 0}, uint16_t(0), volume, uint16_t(0));
    R.block(1 + 3);  // ADD SP; the kept callback's MOV, OR and the jump
    if (is_null(cb)) return;
    R.block(2);  // the channel pushed, the far call through the kept pointer
    R.call_ptr(cb, R.arg(0));
    R.block(1);  // the word removed
}

// The call and loop stacks are not bounded: deeper than the stacks the
// slots run on over the record's later fields, as the interpreter writes
// them, and deeper still they would run into the next record. A store
// whose `n` bytes from the record's offset `at` would leave the record is
// the damaged-file stop over the song's bytes (the event just run, its
// length in the decoded event, which ends at the channel's position),
// naming the block the song lies in; false after it. The look at the
// position and the length is the host's own.
template <class P>
bool store_inside_record(const Here<P>& R, uint16_t K, uint16_t at, uint16_t n) {
    if (at + n <= snd::CHANNEL_SIZE) return true;
    const uint16_t end_off = Here<P>::peek_word(cpu_regs.DS, uint16_t(K + snd::CH_POS));
    const uint16_t end_seg = Here<P>::peek_word(cpu_regs.DS, uint16_t(K + snd::CH_POS + 2));
    const uint8_t length = Here<P>::peek_byte(cpu_regs.DS, uint16_t(P::ds::seq_event + snd::E_LEN));
    const Far event{uint16_t(end_off - length), end_seg};
    snd_names_detail::noted_damaged_stop(R, event, pack_room::block_of<P>(event));
    return false;
}

// One command D9h to EAh of the channel in the frame, with the decoded
// event in seq_event and its operand byte kept in a byte local, from
// which each command that takes it reads it; each command reads the
// channel word, the event's value and the channel's position where its
// own steps take them, and none before the dispatch.
template <class P>
void run_command(const Here<P>& R, uint16_t K, uint8_t code) {
    using namespace snd;
    const uint16_t ev = P::ds::seq_event;
    auto operand = [&] { return R.local_byte(RUN_OPERAND); };
    R.block(3);  // the index doubled, into BX, and the jump through the table
    switch (code) {
    case 0xD9: {  // return
        // The depth's CMP with 0 and jump; the slot's index (MOV AL, MOV
        // AH,0, two SHL, MOV SI,AX), its two words loaded and stored as the
        // position, the depth's DEC in place, the jump out.
        R.block(2);
        if (R.ds_byte(uint16_t(K + CH_CALL_DEPTH)) == 0) return end_of_stream(R, K);
        R.block(5 + 4 + 1 + 1);
        const uint8_t depth = R.ds_byte(uint16_t(K + CH_CALL_DEPTH));
        R.set_ds_far(uint16_t(K + CH_POS), R.ds_far(uint16_t(K + CH_CALL_STACK + 4 * depth)));
        R.set_ds_byte(uint16_t(K + CH_CALL_DEPTH), uint8_t(R.ds_byte(uint16_t(K + CH_CALL_DEPTH)) - 1));
        return;
    }
    case 0xDA: return end_of_stream(R, K);
    case 0xDB:  // restart: the two depth stores, slot 0's two words loaded and stored, the jump out
        R.block(2 + 4 + 1);
        R.set_ds_byte(uint16_t(K + CH_CALL_DEPTH), 0);
        R.set_ds_byte(uint16_t(K + CH_LOOP_DEPTH), 0);
        R.set_ds_far(uint16_t(K + CH_POS), R.ds_far(uint16_t(K + CH_CALL_STACK)));
        return;
    case 0xDC: {  // instrument
        // The record pushed; the operand's byte widened and pushed; PUSH CS
        // and the call. After it ADD SP, DX:AX's two stores, the driver
        // flag's CMP and jump.
        R.block(1 + 3 + 2);
        R.call_far(P::Rid::seq_lookup_instrument, uint16_t(operand()), K);
        R.set_ds_far(uint16_t(K + CH_INSTR), dx_ax_far());
        R.block(1 + 2 + 2);
        if (R.ds_byte(P::ds::snd_midi_driver) != 0) {
            const uint8_t out = output_channel(R, R.ds_far(uint16_t(K + CH_INSTR)));
            R.set_ds_byte(uint16_t(K + CH_OUTPUT), out);
            // +71's store; the volume's byte widened and pushed; the 0 (MOV,
            // PUSH); the MIDI channel's byte widened and pushed.
            keep_slot<P>(R, RUN_SLOT, SLOT_CHANNEL_VOLUME);
            R.block(1 + 3 + 2 + 3);
            const uint16_t volume = R.ds_byte(uint16_t(K + CH_VOLUME));
            call_kept(R, RUN_SLOT, uint16_t(R.ds_byte(uint16_t(K + CH_OUTPUT))), uint16_t(0), volume);
            // The call, ADD SP; the instrument's two words, the record, the
            // 0 (MOV, PUSH) and the MIDI channel widened, pushed.
            R.block(2);
            keep_slot<P>(R, RUN_SLOT, SLOT_SET_INSTRUMENT);
            R.block(2 + 1 + 2 + 3);
            const Far instrument = pushed_ds_far(R, uint16_t(K + CH_INSTR));
            call_kept(R, RUN_SLOT, uint16_t(R.ds_byte(uint16_t(K + CH_OUTPUT))), uint16_t(0), K,
                      instrument);
            R.block(2);  // the call, ADD SP
        }
        return;
    }
    case 0xDD:  // tempo, music channels only; an operand of 0 is the divide error
        // The channel's CMP with 16, JGE and the jump out; on a music
        // channel MOV AX, XOR DX,DX, the operand's byte widened into CX
        // (MOV CL, MOV CH,0), the DIV and the step's store.
        R.block(3);
        if (int16_t(R.arg(0)) < int16_t(FIRST_EFFECT)) {
            R.block(2 + 2 + 1 + 1);
            set_dx_ax(TEMPO_DIVIDEND);
            const uint8_t op = operand();
            if constexpr (requires { P::cs::seq_tempo_divide; })
                R.div16(op, Ip{P::cs::seq_tempo_divide});
            else
                R.div16(op);
            R.set_ds_word(P::ds::seq_tempo_step, cpu_regs.AX);
        }
        return;
    case 0xDE: {  // the operand widened and pushed, the channel and CS pushed, the call; after it ADD SP and the jump out
        R.block(3 + 1 + 2);
        const uint16_t op = operand();
        R.call_far(P::Rid::seq_set_channel_volume, R.arg(0), op);
        R.block(3);
        return;
    }
    case 0xDF: {  // the value, the widened operand, the channel and CS pushed, the call; ADD SP, the jump out
        R.block(1 + 3 + 1 + 2);
        const uint16_t value = R.ds_word(uint16_t(ev + E_VALUE));
        const uint16_t op = operand();
        R.call_far(P::Rid::seq_control_change, R.arg(0), op, value);
        R.block(3);
        return;
    }
    case 0xE0:  // the operand read and stored, the jump out
        R.block(3);
        R.set_ds_byte(uint16_t(K + CH_LIMIT), operand());
        return;
    case 0xE1:
        R.block(3);
        R.set_ds_byte(uint16_t(K + CH_PRIORITY), operand());
        return;
    case 0xE2: {  // loop start
        // The depth widened into SI (MOV AL, MOV AH,0, MOV SI,AX) and times
        // four into DI (MOV, two SHL); the position's two words loaded and
        // stored in the start slot; the operand's MOV, DEC and store in the
        // count slot; the depth's INC in place; the jump out. No depth is
        // refused: past the fourth loop the slots run on over the counts
        // and the fields after them.
        uint8_t k = R.ds_byte(uint16_t(K + CH_LOOP_DEPTH));
        if (!store_inside_record(R, K, uint16_t(CH_LOOP_STARTS + 4 * k), 4)) return;
        R.block(3 + 3 + 4 + 3 + 1 + 1);
        R.set_ds_far(uint16_t(K + CH_LOOP_STARTS + 4 * k), R.ds_far(uint16_t(K + CH_POS)));
        R.set_ds_byte(uint16_t(K + CH_LOOP_COUNTS + k), uint8_t(operand() - 1));
        R.set_ds_byte(uint16_t(K + CH_LOOP_DEPTH), uint8_t(R.ds_byte(uint16_t(K + CH_LOOP_DEPTH)) + 1));
        return;
    }
    case 0xE3: {  // loop end: jump back every time, close the loop on count 0
        // The depth's CMP with 0 and jump; k - 1 into SI (MOV AL, MOV AH,0,
        // DEC, MOV SI,AX) and times four into DI (MOV, two SHL); the start
        // slot's two words loaded and stored as the position; the count
        // read and its DEC in place; the read value's OR and JNZ out; on 0
        // the depth's DEC in place and the jump out.
        R.block(2);
        if (R.ds_byte(uint16_t(K + CH_LOOP_DEPTH)) == 0) return;
        uint16_t slot = uint16_t(R.ds_byte(uint16_t(K + CH_LOOP_DEPTH)) - 1);
        // A depth no loop start makes (its byte written over by a call's
        // slot) takes the count from past the record: its DEC would write
        // outside it.
        if (!store_inside_record(R, K, uint16_t(CH_LOOP_COUNTS + slot), 1)) return;
        R.block(4 + 3 + 4 + 2 + 2);
        R.set_ds_far(uint16_t(K + CH_POS), R.ds_far(uint16_t(K + CH_LOOP_STARTS + 4 * slot)));
        const uint8_t count = R.ds_byte(uint16_t(K + CH_LOOP_COUNTS + slot));
        R.set_ds_byte(uint16_t(K + CH_LOOP_COUNTS + slot), uint8_t(R.ds_byte(uint16_t(K + CH_LOOP_COUNTS + slot)) - 1));
        if (count == 0) {
            R.block(2);
            R.set_ds_byte(uint16_t(K + CH_LOOP_DEPTH), uint8_t(R.ds_byte(uint16_t(K + CH_LOOP_DEPTH)) - 1));
        }
        return;
    }
    case 0xE4:
        R.block(3);
        R.set_ds_byte(uint16_t(K + CH_VELOCITY), operand());
        return;
    case 0xE5: {  // the value, the channel and CS pushed, the call; ADD SP, the jump out
        R.block(4);
        const uint16_t value = R.ds_word(uint16_t(ev + E_VALUE));
        R.call_far(P::Rid::seq_pitch_bend, R.arg(0), value);
        R.block(2);
        return;
    }
    case 0xE6: {  // call
        // The depth's MOV, INC and store; the slot's index (MOV AH,0, two
        // SHL, MOV SI,AX); the position's two words loaded and stored in the
        // slot; the operand's two words loaded, 4 added, stored as the
        // position; the jump out. No depth is refused: past the third call
        // the slots run on over the fields after the stack.
        uint8_t depth = uint8_t(R.ds_byte(uint16_t(K + CH_CALL_DEPTH)) + 1);
        if (!store_inside_record(R, K, uint16_t(CH_CALL_STACK + 4 * depth), 4)) return;
        R.block(3 + 4 + 4 + 5 + 1);
        R.set_ds_byte(uint16_t(K + CH_CALL_DEPTH), depth);
        R.set_ds_far(uint16_t(K + CH_CALL_STACK + 4 * depth), R.ds_far(uint16_t(K + CH_POS)));
        Far target = R.ds_far(uint16_t(ev + E_VALUE));
        R.set_ds_far(uint16_t(K + CH_POS), Far{uint16_t(target.off + 4), target.seg});
        return;
    }
    case 0xE7: return;
    case 0xE8:  // data for the driver
        // The buffer's address (MOV, PUSH); the length's byte widened, less
        // 4, pushed: the event's length less 4 in 16 bits, whatever the
        // payload's own count, a short event's 0 or FFFFh included.
        keep_slot<P>(R, RUN_SLOT, SLOT_SEND_BYTES);
        R.block(2 + 4);
        call_kept(R, RUN_SLOT, uint16_t(R.ds_byte(uint16_t(ev + E_LEN)) - 4), P::ds::seq_data_buffer);
        R.block(2 + 1);  // the call, ADD SP, the jump out
        return;
    case 0xE9:
        R.block(3);
        R.set_ds_byte(uint16_t(K + CH_OUTPUT), operand());
        return;
    case 0xEA: {  // the operand read, the channel's index taken, the store, the jump out
        R.block(4);
        const uint8_t op = operand();
        R.set_ds_byte(uint16_t(P::ds::seq_channel_marks + R.arg(0)), op);
        return;
    }
    default: return;
    }
}

}  // namespace seq_events_detail

// (channel): one step: count down the wait, or run the events due now.
// A command's operand byte is a byte local of the frame.
template <class P>
void seq_run_channel() {
    using namespace snd;
    using namespace seq_events_detail;
    Here<P> R{P::Rid::seq_run_channel};
    // Six bytes: the operand's word and the slots' address under it.
    snd::seq_enter<P>(R, 6);
    // PUSH BP, MOV BP,SP and the locals' room; the record's offset (MOV AX,
    // IMUL, MOV BX,AX); the wait's MOV, OR and JNZ.
    R.block(9);
    uint16_t c = R.arg(0);
    uint16_t K = channel<P>(c);
    const uint16_t ev = P::ds::seq_event;
    if (R.ds_dword(uint16_t(K + CH_WAIT)) == 0) {
        if (is_null(R.ds_far(uint16_t(K + CH_POS)))) {
            // The position's MOV, OR and JZ; SP back to the saved DS, POP DS,
            // POP BP (the RETF in the leave).
            R.block(6);
            snd::seq_leave(R);
            return;
        }
        for (;;) {
            // The wait's MOV, OR and JNZ; the position's MOV, OR and JZ.
            R.block(3);
            if (R.ds_dword(uint16_t(K + CH_WAIT)) != 0) break;
            R.block(3);
            if (is_null(R.ds_far(uint16_t(K + CH_POS)))) break;
            R.block(6);  // the position's two words and the record's offset pushed, PUSH CS and the call
            R.call_far(P::Rid::seq_decode_event, ev, pushed_ds_far(R, uint16_t(K + CH_POS)));
            // The record's offset from the channel word again; the length
            // added to the position's offset word in place.
            c = R.arg(0);
            K = channel<P>(c);
            const uint8_t length = R.ds_byte(uint16_t(ev + E_LEN));
            R.set_ds_word(uint16_t(K + CH_POS), uint16_t(R.ds_word(uint16_t(K + CH_POS)) + length));
            // ADD SP; the record's offset again (MOV AX, IMUL, MOV BX,AX: the
            // call leaves BX to the callee); the length's MOV, XOR AH and ADD
            // to the position; the code's CMP and jump.
            R.block(1 + 3 + 3 + 2);
            if (R.ds_byte(uint16_t(ev + E_CODE)) < FIRST_COMMAND) {
                // The code's CMP with 80h and JAE; below it the channel's
                // velocity byte copied (MOV AL, MOV); bit 7's AND in place;
                // the music flag's CMP with 1 and jump, with the music off
                // the channel's CMP with 16 and JL; a note played: the
                // channel, the record's offset (MOV, PUSH), PUSH CS and the
                // call, ADD SP after it.
                R.block(2);
                if (R.ds_byte(uint16_t(ev + E_CODE)) < 0x80) {
                    R.block(2);
                    R.set_ds_byte(uint16_t(ev + E_BYTE), R.ds_byte(uint16_t(K + CH_VELOCITY)));
                }
                R.block(1 + 2);
                R.set_ds_byte(uint16_t(ev + E_CODE), uint8_t(R.ds_byte(uint16_t(ev + E_CODE)) & 0x7F));
                const bool music = R.ds_byte(P::ds::snd_music_on) == 1;
                if (!music) R.block(2);
                if (music || int16_t(R.arg(0)) >= int16_t(FIRST_EFFECT)) {
                    R.block(1 + 2 + 2);
                    R.call_far(P::Rid::seq_note_on, ev, R.arg(0));
                    R.block(1);
                }
            } else {
                // The operand kept in the frame (MOV AL, MOV); the code
                // loaded and widened, less D9h, its CMP with 17 and JA.
                R.block(2 + 2 + 3);
                R.set_local_byte(RUN_OPERAND, R.ds_byte(uint16_t(ev + E_BYTE)));
                const uint8_t code = R.ds_byte(uint16_t(ev + E_CODE));
                if (code <= LAST_COMMAND) run_command(R, K, code);
            }
            // The record's offset again (MOV AX, IMUL, MOV BX,AX); the
            // position's MOV, OR and the jump.
            R.block(3 + 3);
            c = R.arg(0);
            K = channel<P>(c);
            if (!is_null(R.ds_far(uint16_t(K + CH_POS)))) {
                R.block(6);  // the position's two words and the record's offset pushed, PUSH CS and the call
                R.call_far(P::Rid::seq_decode_event, P::ds::seq_next_event, pushed_ds_far(R, uint16_t(K + CH_POS)));
                R.block(5);  // ADD SP; the delta's two words read and stored in the wait
                R.set_ds_dword(uint16_t(K + CH_WAIT), R.ds_dword(P::ds::seq_next_event + E_DELTA));
            }
            R.poll();
        }
    }
    // The wait's SUB and SBB; SP back to the saved DS, POP DS, POP BP (the
    // RETF in the leave).
    R.block(5);
    add_adc_ds(R, uint16_t(K + CH_WAIT), 0xFFFFFFFFu);  // SUB 1, SBB 0
    snd::seq_leave(R);
}

// (channel, value): the channel's output channel.
template <class P>
void seq_set_output_channel() {
    Here<P> R{P::Rid::seq_set_output_channel};
    snd::seq_enter<P>(R, 0);
    // BX = AX = the record's offset by IMUL (DX its high word, its flags
    // stay); the byte goes through AL (MOV AL,[BP+8], AH kept).
    R.block(7);
    int32_t p = int32_t(int16_t(R.arg(0))) * int32_t(snd::CHANNEL_SIZE);
    set_dx_ax(uint32_t(p));
    cpu_regs.CF = cpu_regs.OF = p != int32_t(int16_t(cpu_regs.AX));
    cpu_regs.ZF = cpu_regs.AX == 0;
    cpu_regs.SF = uint8_t(cpu_regs.AX >> 15);
    cpu_regs.BX = cpu_regs.AX;
    set_lo(cpu_regs.AX, R.arg_byte(1));
    R.set_ds_byte(uint16_t(P::ds::snd_channels + snd::CH_OUTPUT + cpu_regs.BX), lo(cpu_regs.AX));
    R.block(2);  // POP DS, POP BP (the RETF in the leave)
    snd::seq_leave(R);
}

// (index, channel record): DX:AX = entry index of the channel's instrument
// table. SI is kept on the stack with DS. Its 38 bytes hold the frame with
// SI and DS (six), the index's low byte taken and times four (MOV, AND and
// two SHL), the table's LES through the record, the entry's two words read
// (eight), and POP DS, POP SI, POP BP, RETF.
template <class P>
void seq_lookup_instrument() {
    Here<P> R{P::Rid::seq_lookup_instrument};
    snd::seq_enter<P>(R, 0, Reg::SI);
    R.block(3 + 8 + 3);  // PUSH BP, MOV BP,SP, PUSH SI; the body; the POPs (the RETF in the leave)
    const uint16_t index = uint16_t(4 * uint8_t(R.arg(0)));  // taken first, for its times four
    Far table = R.ds_far(uint16_t(R.arg(1) + snd::CH_INSTR_TABLE));
    snd::set_far_result(R.far_at(table.seg, uint16_t(table.off + index)));
    snd::seq_leave(R, Reg::SI);
}

namespace seq_events_detail {

// The decoder's copy of the event address, in its frame: the operands are
// read at it and every step forward is stored there as it is taken.
inline Far decode_position(const auto& R) { return R.local_far(DECODE_POSITION); }
inline void advance_position(const auto& R, uint16_t n) {
    R.set_local(DECODE_POSITION, uint16_t(R.local(DECODE_POSITION) + n));
}

// A variable-length number into the record's dword at `field`: 7 bits a
// byte, most significant first. Each byte takes the dword from the record,
// shifts it left by 7, adds the byte's low 7 bits and stores it back (low
// word, then high word), and steps the address past the byte: after the
// store in the programs that flag it, before it in the others. Bit 7 is
// tested after each byte, so only the jump back for another byte polls.
template <class P>
void read_vlq(const Here<P>& R, uint16_t field) {
    constexpr bool store_first = requires { requires P::seq_number_stored_before_step; };
    for (;;) {
        // LES, the byte's MOV and the position's INC; the dword's two words
        // loaded; seven SHL/RCL pairs; the byte's copy and AND 7Fh; ADD,
        // ADC; the two words stored; the TEST of bit 7 and its jump.
        R.block(3 + 2 + 14 + 2 + 2 + 2 + 2);
        Far p = decode_position(R);
        uint8_t b = R.byte_at(p.seg, p.off);
        if constexpr (!store_first) advance_position(R, 1);
        R.set_ds_dword(field, (R.ds_dword(field) << 7) + (b & 0x7Fu));
        if constexpr (store_first) advance_position(R, 1);
        if ((b & 0x80) == 0) return;
        R.poll();
    }
}

}  // namespace seq_events_detail

// (record, event address): decodes one event; AX = its length in bytes.
// The event address is walked as a local copy in the frame, and the
// record's fields are stored as their bytes are read.
template <class P>
void seq_decode_event() {
    using namespace snd;
    using namespace seq_events_detail;
    Here<P> R{P::Rid::seq_decode_event};
    snd::seq_enter<P>(R, 4, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, SUB SP,4, PUSH SI, PUSH DI; the position's two
    // words loaded and stored in the frame; the record's offset loaded and
    // the delta's two words cleared.
    R.block(5 + 4 + 3);
    uint16_t rec = R.arg(0);
    R.set_local_far(DECODE_POSITION, R.arg_far(1));
    R.set_ds_dword(uint16_t(rec + E_DELTA), 0);
    read_vlq(R, uint16_t(rec + E_DELTA));
    Far p = decode_position(R);
    uint8_t code = R.byte_at(p.seg, p.off);
    R.set_ds_byte(uint16_t(rec + E_CODE), code);
    advance_position(R, 1);
    // LES, the byte's MOV, its store and the position's INC, the byte kept;
    // widened, less D9h, its CMP with 17 and JA; in range, the index doubled
    // into BX and the jump through the table.
    R.block(5 + 4);
    if (code >= FIRST_COMMAND && code <= LAST_COMMAND) R.block(3);
    auto operand = [&](uint16_t k = 0) {
        Far at = decode_position(R);
        return R.byte_at(at.seg, uint16_t(at.off + k));
    };
    if (code >= FIRST_COMMAND && code <= LAST_COMMAND) {
        switch (code) {
        case 0xDC: case 0xDD: case 0xDE: case 0xE0: case 0xE1: case 0xE2: case 0xE4: case 0xE9: case 0xEA:
            R.block(5);  // LES, the byte's MOV and store, the position's INC, the JMP to the length
            R.set_ds_byte(uint16_t(rec + E_BYTE), operand());
            advance_position(R, 1);
            break;
        case 0xDF:
            // LES; the first byte's MOV and store; the second's MOV, MOV AH,0
            // and store; the 0's store; the position's ADD; the JMP.
            R.block(9);
            R.set_ds_byte(uint16_t(rec + E_BYTE), operand());
            R.set_ds_word(uint16_t(rec + E_VALUE), operand(1));
            R.set_ds_word(uint16_t(rec + E_VALUE + 2), 0);
            advance_position(R, 2);
            break;
        case 0xE5:
            R.block(3);  // the position's two words pushed, the far call
            R.call_far(P::Rid::snd_read_far_word, decode_position(R));
            R.block(5);  // ADD SP; the word's and the 0's stores; the position's ADD; the JMP
            R.set_ds_word(uint16_t(rec + E_VALUE), cpu_regs.AX);
            R.set_ds_word(uint16_t(rec + E_VALUE + 2), 0);
            advance_position(R, 2);
            break;
        case 0xE6:
            // LES, the byte's MOV and store, the position's INC; the
            // position's two words pushed and the far call.
            R.block(4 + 3);
            R.set_ds_byte(uint16_t(rec + E_BYTE), operand());
            advance_position(R, 1);
            R.call_far(P::Rid::snd_read_far_ptr, decode_position(R));
            R.block(5);  // ADD SP; AX's and DX's stores; the position's ADD; the JMP
            R.set_ds_word(uint16_t(rec + E_VALUE), cpu_regs.AX);
            R.set_ds_word(uint16_t(rec + E_VALUE + 2), cpu_regs.DX);
            advance_position(R, 4);
            break;
        case 0xE8: {
            // The payload is one string move into the buffer from its start:
            // its words (a cycle each, as REP MOVSW), then its odd byte. The
            // move runs upward whatever DF the interrupted code left; ES is
            // left on DGROUP and CX at 0 (SI and DI are restored).
            // LES, the length's MOV, MOV AH,0, its OR and JZ; after the copy
            // the arm runs into E7h's (its six).
            uint8_t n = operand();
            R.block(5);
            if (n != 0) {
                R.block(7);
                cpu_regs.ES = cpu_regs.DS;
                const Far at = decode_position(R);
                const uint16_t from = uint16_t(at.off + 1), words = uint16_t(n >> 1);
                for (uint16_t k = 0; k < words; k++)
                    R.set_word_at(cpu_regs.ES, uint16_t(P::ds::seq_data_buffer + 2 * k),
                                  R.word_at(at.seg, uint16_t(from + 2 * k)));
                R.charge(words);
                if (n & 1) {
                    R.block(2);
                    R.set_byte_at(cpu_regs.ES, uint16_t(P::ds::seq_data_buffer + n - 1),
                                  R.byte_at(at.seg, uint16_t(from + n - 1)));
                }
                cpu_regs.CX = 0;
                cpu_regs.SI = uint16_t(from + n);
                cpu_regs.DI = uint16_t(P::ds::seq_data_buffer + n);
            }
            [[fallthrough]];
        }
        case 0xE7:
            R.block(6);  // LES, the length's MOV, MOV AH,0, INC, the position's ADD, the JMP
            advance_position(R, uint16_t(operand() + 1));
            break;
        default: break;  // D9h, DAh, DBh, E3h
        }
    } else {
        R.block(2);  // the kept byte's CMP with D9h and JAE
    }
    if (code < FIRST_COMMAND) {
        // A velocity byte follows the notes from 80h up, or from 81h up in
        // the programs that flag it (a note 80h then keeps the record's).
        bool velocity = code >= 0x80;
        if constexpr (requires { requires P::note_80h_without_velocity; }) velocity = code > 0x80;
        R.block(2);  // the CMP with 80h and its jump
        if (velocity) {
            R.block(4);  // LES, the byte's MOV and store, the position's INC
            R.set_ds_byte(uint16_t(rec + E_BYTE), operand());
            advance_position(R, 1);
        }
        R.block(2);  // the duration's two words cleared
        R.set_ds_dword(uint16_t(rec + E_VALUE), 0);
        read_vlq(R, uint16_t(rec + E_VALUE));
    }
    // The length (the position's MOV and SUB of the argument's offset word,
    // the byte's store); SP back to the saved DS, POP DS, POP DI, POP SI,
    // POP BP (the RETF in the leave).
    R.block(3 + 5);
    const uint16_t end = R.local(DECODE_POSITION);
    const uint16_t len = uint16_t(end - R.arg(1));
    R.set_ds_byte(uint16_t(rec + E_LEN), uint8_t(len));
    cpu_regs.AX = len;
    snd::seq_leave(R, Reg::DI, Reg::SI);
}
