// The sequencer's voices. Included only by the file of each program that
// instantiates them.
#pragma once

#include "game/common/add_adc.h"
#include "game/common/pushed_far.h"
#include "game/common/sound/seq_voice.h"
#include "game/common/sound/snd_core.h"

namespace seq_voice_detail {

constexpr uint8_t FREE = 0, SOUNDING = 1, RELEASED = 2;
constexpr uint8_t ATTACK = 1, DECAY = 2, SUSTAIN = 3, RELEASE = 4;
constexpr uint8_t FREQUENCY_KEY = 0xFF, FREQUENCY_NOTE_KEY = 60, SUSTAIN_PEDAL = 64;
constexpr uint16_t MIDI_VOICES = 16;

// The drum instrument that a key selects on a drum-kit channel.
template <class P>
uint16_t drum_for_key(uint8_t key) {
    switch (key) {
    case 24: return P::ds::snd_drum_instr_1;
    case 26: return P::ds::snd_drum_instr_2;
    case 30: return P::ds::snd_drum_instr_6;
    case 32:
    case 34: return P::ds::snd_drum_instr_7;
    case 37: return P::ds::snd_drum_instr_4;
    case 39: return P::ds::snd_drum_instr_5;
    default: return P::ds::snd_drum_instr_3;
    }
}

inline Far far_at(uint16_t seg, uint16_t off) { return Routine::far_at(seg, off); }

// The voice's owner byte loaded, then compared with the channel's number
// byte: true where the voice at V plays for the channel at K.
inline bool owned_by(const auto& R, uint16_t V, uint16_t K) {
    const uint8_t owner = R.ds_byte(uint16_t(V + snd::V_OWNER));
    return owner == R.ds_byte(uint16_t(K + snd::CH_NUMBER));
}

// A pass over the voices of the channel: the count tested at the entry (its
// CMP with 0 and the jump past the pass) and the index set to 0; each pass
// the record's address stepped, the owner's byte loaded, widened, compared
// with the channel word and jumped on, and at its foot the index's INC, its
// CMP with the count and the jump back. True where a record was taken.
template <class P, class F>
bool voice_pass(const auto& R, F&& body) {
    R.block(2);
    return snd::each_voice<P>(R, 1, body);
}
inline void voice_pass_step(const auto& R) { R.block(1 + 4 + 3); }

// The note on saves only DS: its request ([BP+6]) and channel ([BP+8])
// words are loaded from the frame at the steps that use them. Where one
// step uses the request twice with no call between (the key's FFh test and
// the frequency's push; the velocity and the key of the note's call) it is
// loaded once for the step.

// The instrument a note on channel record K plays: the channel's, or on a
// drum-kit channel the drum its key selects (0:0 for none).
template <class P>
Far note_instrument(const Here<P>& R, uint16_t K) {
    using namespace snd;
    Far I = R.ds_far(uint16_t(K + CH_INSTR));
    if (is_null(I)) return I;
    R.block(3);  // LES, the kind's CMP, the jump
    if (R.byte_at(I.seg, uint16_t(I.off + I_KIND)) == 5) {
        // The request's offset loaded from the frame, its key's byte and
        // the widening, less 24, its CMP with 15 and JA; in the table's
        // range its index doubled into BX and the jump through the table.
        // Each arm loads its drum's two words; all but the last, which runs
        // on, jump to the join.
        const uint16_t req = R.arg(0);
        const uint8_t key = R.ds_byte(uint16_t(req + E_CODE));
        const bool in_table = uint16_t(key - 24) <= 15;
        R.block(6);
        if (in_table) R.block(3);
        const uint16_t drum = drum_for_key<P>(key);
        R.block(drum == P::ds::snd_drum_instr_3 ? 2 : 3);
        I = R.ds_far(drum);
    }
    return I;
}

// A note on key FFh: after the frequency is set, its key becomes 60 with
// any driver but the MIDI driver, or, where the program says so, with the
// MIDI driver alone; otherwise the key stays FFh.
template <class P>
constexpr bool frequency_key_with_midi = [] {
    if constexpr (requires { P::seq_frequency_key_with_midi; }) return P::seq_frequency_key_with_midi;
    else return false;
}();

// No voice for the note: MOV AX,-1, SP back to the saved DS, POP DS, POP
// BP (the RETF in the leave).
template <class P>
void note_on_give_up(Here<P>& R) {
    R.block(4);
    cpu_regs.AX = 0xFFFF;
    snd::seq_leave(R);
}

// The note from the test of its instrument on: a voice taken and set up,
// the driver's slots called; AX = the voice, or -1. Ends with the routine's
// epilogue on the frame in BP.
template <class P>
void note_on_from_instrument(Here<P>& R, uint16_t K, Far I) {
    using namespace snd;
    // The frame: the driver slots' address in its four bytes of locals,
    // under the saved DS.
    constexpr int SLOT = -6;
    R.block(3);  // the pointer's test: MOV, OR, the jump
    if (is_null(I)) return note_on_give_up(R);
    R.block(5);  // the channel record and the instrument's two words pushed, PUSH CS, CALL
    R.call_far(P::Rid::seq_alloc_voice, I, K);
    uint16_t v = cpu_regs.AX;
    R.block(3);  // ADD SP, the CMP with -1 and the jump
    if (v == 0xFFFF) return note_on_give_up(R);
    uint16_t V = voice<P>(v);
    // The driver flag is compared in memory at each of its tests.
    auto midi_driver = [&] { return R.ds_byte(P::ds::snd_midi_driver) != 0; };
    // The record's address (MOV CX,46, MUL, MOV BX,AX); the instrument's
    // offset loaded, compared and jumped on, then, only where the offsets
    // match, its segment's.
    R.block(3 + 3);
    bool same = R.ds_word(uint16_t(V + V_INSTR)) == I.off;
    if (same) {
        R.block(3);
        same = R.ds_word(uint16_t(V + V_INSTR + 2)) == I.seg;
    }
    if (!same) {
        R.block(4);  // the two words stored; the driver flag's CMP and jump
        R.set_ds_far(uint16_t(V + V_INSTR), I);
        if (!midi_driver()) {
            keep_slot<P>(R, SLOT, SLOT_SET_INSTRUMENT);
            R.block(5);  // the instrument's two words, the channel, the record and the voice pushed
            call_kept(R, SLOT, v, V, K, I);
            R.block(2);  // the call, ADD SP
        }
    }
    // The set-up's stores: a byte or word each from a register or an
    // immediate; each from the channel or the instrument loaded first (the
    // instrument's LES once); the duration's two words less 1 (SUB, SBB)
    // stored.
    R.block(36);
    R.set_ds_byte(uint16_t(V + V_OWNER), uint8_t(R.arg(1)));
    R.set_ds_word(uint16_t(V + V_CHANNEL), K);
    R.set_ds_byte(uint16_t(V + V_STATE), SOUNDING);
    R.set_ds_byte(uint16_t(V + V_PHASE), ATTACK);
    R.set_ds_word(uint16_t(V + V_LEVEL), R.word_at(I.seg, uint16_t(I.off + I_START)));
    R.set_ds_byte(uint16_t(V + V_PRIORITY), R.ds_byte(uint16_t(K + CH_PRIORITY)));
    R.set_ds_word(uint16_t(V + V_AGE + 2), 0);  // the age's high word first
    R.set_ds_word(uint16_t(V + V_AGE), 0);
    const uint16_t held = R.arg(0);  // the request, for its duration
    R.set_ds_dword(uint16_t(V + V_LEFT), R.ds_dword(uint16_t(held + E_VALUE)) - 1);
    R.set_ds_word(uint16_t(V + V_MOD_DELAY), R.word_at(I.seg, uint16_t(I.off + I_MOD_DELAY)));
    R.set_ds_word(uint16_t(V + V_MOD_TIME), R.word_at(I.seg, uint16_t(I.off + I_MOD_TIME)));
    R.set_ds_word(uint16_t(V + V_MOD_STEP), R.word_at(I.seg, uint16_t(I.off + I_MOD_STEP)));
    R.set_ds_word(uint16_t(V + V_MOD_VALUE), 0);
    R.set_ds_byte(uint16_t(V + V_MOD_DIR), R.byte_at(I.seg, uint16_t(I.off + I_MOD_SHAPE)));
    R.set_ds_byte(uint16_t(V + V_MOD_COUNT), 0);
    R.set_ds_word(uint16_t(V + V_STEP_DELAY), R.word_at(I.seg, uint16_t(I.off + I_STEP_DELAY)));
    R.set_ds_word(uint16_t(V + V_STEP_TIME), R.word_at(I.seg, uint16_t(I.off + I_STEP_TIME)));
    R.set_ds_byte(uint16_t(V + V_STEP_COUNT), 0);
    R.set_ds_byte(uint16_t(V + V_STEP_VALUE), 0);
    R.set_ds_byte(uint16_t(V + V_STEP_POS), 0);
    // The driver flag's CMP and jump; the byte loaded (with the MIDI
    // driver, and its JMP past the other arm) and stored; the key's CMP
    // with FFh and its jump.
    const bool midi = midi_driver();
    R.block(midi ? 5 + 2 : 4 + 2);
    R.set_ds_byte(uint16_t(V + V_DRIVER_VOICE), midi ? R.ds_byte(uint16_t(K + CH_OUTPUT)) : uint8_t(v));
    // The driver voice is loaded from the record for each call's push.
    auto driver_voice = [&] { return uint16_t(R.ds_byte(uint16_t(V + V_DRIVER_VOICE))); };
    const uint16_t tested = R.arg(0);  // the request, for the key's test and the frequency's push
    if (R.ds_byte(uint16_t(tested + E_CODE)) == FREQUENCY_KEY) {
        keep_slot<P>(R, SLOT, SLOT_SET_FREQUENCY);
        R.block(5);  // the event's word and the record pushed; the driver voice's MOV AL, XOR AH, PUSH
        const uint16_t value = R.ds_word(uint16_t(tested + E_DELTA));
        const uint16_t dv = driver_voice();
        call_kept(R, SLOT, dv, V, value);
        R.block(2 + 2);  // the call, ADD SP; the driver flag's CMP and jump
        if (midi_driver() == frequency_key_with_midi<P>) {
            R.block(1);
            R.set_ds_byte(uint16_t(R.arg(0) + E_CODE), FREQUENCY_NOTE_KEY);
        }
    }
    // The instrument's two words pushed; the velocity's MOV AL, XOR AH,
    // PUSH; the key's byte and CBW kept, the transpose's byte and CBW, the
    // ADD and PUSH; the channel record and the voice record pushed; the
    // driver voice's MOV AL, XOR AH, PUSH.
    keep_slot<P>(R, SLOT, SLOT_NOTE_ON);
    R.block(2 + 3 + 7 + 2 + 3);
    // Pushed last first: the velocity read before the key and the transpose.
    const uint16_t req = R.arg(0);
    const uint16_t velocity = R.ds_byte(uint16_t(req + E_BYTE));
    const int8_t code = int8_t(R.ds_byte(uint16_t(req + E_CODE)));
    const int16_t key = int16_t(code + int8_t(R.byte_at(I.seg, uint16_t(I.off + I_TRANSPOSE))));
    const uint16_t dv = driver_voice();
    call_kept(R, SLOT, dv, V, K, key, velocity, I);
    // ADD SP and the key's store; the voice into AX, SP back to the saved
    // DS, POP DS, POP BP (the RETF in the leave).
    // The channel, then the request, as the step names the place and then
    // the key.
    R.block(4 + 4);
    const uint16_t c = R.arg(1);
    const uint16_t last = R.arg(0);
    R.set_ds_byte(uint16_t(P::ds::seq_last_key + c), R.ds_byte(uint16_t(last + E_CODE)));
    cpu_regs.AX = v;
    snd::seq_leave(R);
}

}  // namespace seq_voice_detail

// (event record, channel): AX = the voice the note got, or -1.
template <class P>
void seq_note_on() {
    using namespace snd;
    using namespace seq_voice_detail;
    Here<P> R{P::Rid::seq_note_on};
    // The four bytes of locals keep the driver slots' address for the
    // note's calls.
    snd::seq_enter<P>(R, 4);
    // PUSH BP, MOV BP,SP, SUB SP,4; the record's offset (MOV AX, IMUL, MOV
    // BX,AX); the instrument's test (MOV, OR, the jump).
    R.block(3 + 3 + 3);
    const uint16_t K = channel<P>(R.arg(1));
    if (is_null(R.ds_far(uint16_t(K + CH_INSTR)))) return note_on_give_up(R);
    note_on_from_instrument(R, K, note_instrument(R, K));
}

// (instrument, channel record): AX = a voice for the instrument, free or
// taken from the oldest note the rules allow, or -1.
template <class P>
void seq_alloc_voice() {
    using namespace snd;
    using namespace seq_voice_detail;
    // The frame's 16 bytes under the saved DS: the best released voice's
    // index and 32-bit age, the best sounding voice's, and the slots' kept
    // address.
    constexpr int REL = -4, REL_AGE = -8, SND = -10, SND_AGE = -14, SLOT = -18;
    Here<P> R{P::Rid::seq_alloc_voice};
    snd::seq_enter<P>(R, 16);
    // PUSH BP, MOV BP,SP, SUB SP; the candidates' indices and ages set (six
    // stores) before anything is tested; the instrument's mask tested.
    R.block(3 + 6);
    R.set_local(REL, 0xFFFF);
    R.set_local_dword(REL_AGE, 0);
    R.set_local(SND, 0xFFFF);
    R.set_local_dword(SND_AGE, 0);
    R.block(5);
    Far I = R.arg_far(0);
    uint16_t K = R.arg(2);
    uint16_t mask = R.word_at(I.seg, uint16_t(I.off + I_MASK));
    auto done = [&](uint16_t v) {
        R.block(4);  // the voice into AX, SP back to the saved DS, POP DS, POP BP (the RETF in the leave)
        cpu_regs.AX = v;
        snd::seq_leave(R);
    };
    if (mask == 0) return done(0xFFFF);
    R.block(2);  // the driver flag's CMP and jump
    // The taken voice to the driver, slot 4 then slot 5: the record's
    // address from the index (MOV AX,46, MUL, MOV BX,AX) unless the owner's
    // test made it, the record pushed (LEA, PUSH); the driver voice pushed:
    // the index from the frame, or with the MIDI driver the record's +44
    // byte widened (MOV AL, XOR AH, PUSH). After the call and ADD SP the
    // record and the driver voice pushed again.
    // The candidate kept at `at` taken; the index read from the frame for
    // the record's address and for each push, the slot's address kept in
    // the frame before each call's pushes.
    auto take = [&](int at, bool midi, bool addressed, uint16_t V) {
        if (!addressed) V = voice<P>(R.local(at));
        // The MIDI driver's voice byte is loaded for each push.
        auto dv = [&] { return midi ? uint16_t(R.ds_byte(uint16_t(V + V_DRIVER_VOICE))) : R.local(at); };
        const uint16_t push_dv = midi ? 3 : 1;
        R.block(uint16_t((addressed ? 0 : 3) + 2 + push_dv));
        keep_slot<P>(R, SLOT, SLOT_NOTE_OFF);
        const uint16_t first = dv();
        call_kept(R, SLOT, first, V);
        R.block(uint16_t(2 + 1 + push_dv));
        keep_slot<P>(R, SLOT, SLOT_VOICE_STOP);
        const uint16_t second = dv();
        call_kept(R, SLOT, second, V);
        R.block(2);  // the call, ADD SP
    };
    // The voice into AX from the candidate's word.
    auto done_with = [&](int at) { return done(R.local(at)); };
    // A candidate's test: the state's CMP and jump (sounding, then
    // released); the age's two words loaded, the high words' CMP, JB and JA,
    // on equal high words the low words' CMP and JBE; an older voice's index
    // and age stored (the sounding candidate's then JMPs past the released
    // test to the voice's foot).
    // The ages compared with the candidate's in the frame, high words
    // first, the low words only where those are equal; an older voice's
    // index and age stored.
    auto older = [&](uint32_t age, int at) {
        const uint16_t hi = uint16_t(age >> 16);
        const uint16_t best_hi = R.local(at + 2);
        R.block(hi < best_hi ? 4 : hi > best_hi ? 5 : 7);
        if (hi < best_hi) return false;
        if (hi == best_hi && uint16_t(age) <= R.local(at)) return false;
        R.block(4);
        return true;
    };
    auto keep = [&](int index_at, int age_at, uint16_t i, uint32_t age) {
        R.set_local(index_at, i);
        R.set_local_dword(age_at, age);
    };
    // Each state test compares the record's byte (CMP byte [BX+1]); the
    // age is loaded only on the way of a state that has a candidate.
    auto consider = [&](uint16_t i, uint16_t V) {
        R.block(2);
        if (R.ds_byte(uint16_t(V + V_STATE)) == SOUNDING) {
            const uint32_t age = R.ds_dword(uint16_t(V + V_AGE));
            if (older(age, SND_AGE)) keep(SND, SND_AGE, i, age), R.block(1);
            return;
        }
        R.block(2);
        if (R.ds_byte(uint16_t(V + V_STATE)) != RELEASED) return;
        const uint32_t age = R.ds_dword(uint16_t(V + V_AGE));
        if (older(age, REL_AGE)) keep(REL, REL_AGE, i, age);
    };
    if (R.ds_byte(P::ds::snd_midi_driver) != 0) {
        for (uint16_t i = 0; i < MIDI_VOICES; i++) {
            uint16_t V = voice<P>(i);
            R.block(10);
            if (R.ds_byte(uint16_t(V + V_STATE)) == FREE) return done(i);
            consider(i, V);
            if (i + 1 < MIDI_VOICES) R.poll();  // tested after the voice
        }
        R.block(2);  // the released candidate's CMP with -1 and jump
        if (R.local(REL) != 0xFFFF) return done_with(REL);
        R.block(2);  // the sounding one's
        if (R.local(SND) != 0xFFFF) {
            take(SND, true, false, 0);
            return done_with(SND);
        }
        return done(0xFFFF);
    }
    // The record loaded; the held count's MOV, its CMP with the limit and
    // the jump.
    R.block(4);
    const uint8_t held = R.ds_byte(uint16_t(K + CH_HELD));
    bool below_limit = held < R.ds_byte(uint16_t(K + CH_LIMIT));
    // The voice count is read for the entry's test and again for the
    // index's compare after each voice, as the other voice passes read it.
    if (R.ds_byte(P::ds::snd_voice_count) != 0) for (uint16_t i = 0;;) {
        uint16_t V = voice<P>(i);
        R.block(12);
        bool usable = (R.ds_word(uint16_t(P::ds::snd_voice_masks + 2 * i)) & mask) != 0;
        if (usable && !below_limit) {
            R.block(3);  // the owner's byte loaded, compared with the channel's and jumped on
            usable = owned_by(R, V, K);
        }
        if (usable) {
            R.block(2);  // the free test
            if (R.ds_byte(uint16_t(V + V_STATE)) == FREE) {
                R.block(1);  // the held count's INC
                R.set_ds_byte(uint16_t(K + CH_HELD), uint8_t(R.ds_byte(uint16_t(K + CH_HELD)) + 1));
                return done(i);
            }
            R.block(3);  // the priority's MOV, CMP with the channel's, JA
            const uint8_t priority = R.ds_byte(uint16_t(V + V_PRIORITY));
            if (priority <= R.ds_byte(uint16_t(K + CH_PRIORITY))) consider(i, V);
        }
        i = uint16_t(i + 1);
        if (i >= R.ds_byte(P::ds::snd_voice_count)) break;
        R.poll();  // tested after the voice
    }
    // The candidates' CMP with -1 and jump, released first.
    const bool released = R.local(REL) != 0xFFFF;
    R.block(released ? 2 : 4);
    const int chosen = released ? REL : SND;
    if (!released && R.local(SND) == 0xFFFF) return done(0xFFFF);
    uint16_t V = 0;
    if (below_limit) {
        V = voice<P>(R.local(chosen));
        // The record's address (MOV AX,46, MUL, MOV BX,AX); the owner's word
        // loaded, compared with the channel record and jumped on; another
        // owner's count lowered through its record in a base register, the
        // channel's raised.
        uint16_t owner = R.ds_word(uint16_t(V + V_CHANNEL));
        R.block(3 + 3);
        if (owner != K) {
            R.block(3);
            R.set_ds_byte(uint16_t(owner + CH_HELD), uint8_t(R.ds_byte(uint16_t(owner + CH_HELD)) - 1));
            R.set_ds_byte(uint16_t(K + CH_HELD), uint8_t(R.ds_byte(uint16_t(K + CH_HELD)) + 1));
        }
    }
    take(chosen, false, below_limit, V);
    return done_with(chosen);
}

// (frequency, channel): a note at a frequency on the channel; AX as seq_note_on.
template <class P>
void seq_play_event_note() {
    using namespace snd;
    Here<P> R{P::Rid::seq_play_event_note};
    // Its 56 bytes hold PUSH BP, MOV BP,SP and DS set (9); the six stores
    // (the key's MOV byte, 5; the frequency's MOV AX,[BP+6] and store, 6;
    // its high word's, the duration's two, each MOV word imm, 6); the
    // channel's PUSH [BP+8], the record's offset MOV and PUSH, PUSH CS and
    // the near call (11), returning 31h bytes in; after it ADD SP,4, POP
    // DS, POP BP and RETF (6), and a pad.
    snd::seq_enter<P>(R, 0);
    const Ip played{uint16_t(R.entry + 0x31)};
    R.block(2 + 7 + 5);
    uint16_t rec = P::ds::seq_freq_event;
    R.set_ds_byte(uint16_t(rec + E_CODE), seq_voice_detail::FREQUENCY_KEY);
    R.set_ds_word(rec, R.arg(0));
    R.set_ds_word(uint16_t(rec + 2), 0);
    R.set_ds_dword(uint16_t(rec + E_VALUE), 0xFFFFFFE0u);
    R.call_far(played, P::Rid::seq_note_on, rec, R.arg(1));
    R.block(4, played);  // ADD SP, POP DS, POP BP, RETF
    R.leave_restoring(Reg::DS);
    R.ret_far();
}

// (voice, frequency): slot 12 for the voice; AX as the driver left it.
template <class P>
void seq_voice_set_frequency() {
    using namespace snd;
    constexpr int SLOT = -6;  // the four bytes of locals: the slot's address, under the saved DS
    Here<P> R{P::Rid::seq_voice_set_frequency};
    snd::seq_enter<P>(R, 4);
    // PUSH BP, MOV BP,SP, SUB SP,4; the slot's address kept; the record's
    // offset (MOV AX,2Eh, IMUL, MOV BX,AX); the frequency pushed, the
    // record's address LEA and PUSH, the driver voice's MOV AL, XOR AH,AH
    // and PUSH.
    R.block(3);
    keep_slot<P>(R, SLOT, SLOT_SET_FREQUENCY);
    R.block(3 + 1 + 2 + 3);
    // The index is not tested: one outside the table (-1 from a note that got
    // no voice) hands the driver the record at that place, as the game does.
    uint16_t V = voice<P>(R.arg(0));
    const uint16_t frequency = R.arg(1);  // pushed first
    call_kept(R, SLOT, uint16_t(R.ds_byte(uint16_t(V + V_DRIVER_VOICE))), V, frequency);
    R.block(2 + 3);  // the call, ADD SP; SP back to the saved DS, POP DS, POP BP (the RETF in the leave)
    snd::seq_leave(R);
}

// (channel): AX = the key of the last note started on it. Its fourteen
// bytes are the mark reader's seven instructions, frame and return included.
template <class P>
void snd_channel_last_key() {
    Here<P> R{P::Rid::snd_channel_last_key};
    R.enter(0);
    R.block(7);
    // MOV AL, then XOR AH,AH with its flags.
    set_lo(cpu_regs.AX, R.ds_byte(uint16_t(P::ds::seq_last_key + R.arg(0))));
    set_hi(cpu_regs.AX, uint8_t(kit_xor8(hi(cpu_regs.AX), hi(cpu_regs.AX))));
    R.leave_ret_far();
}

// (voice record): one tick of the note's duration; at its end the note-off.
template <class P>
void seq_voice_note_off() {
    using namespace snd;
    using namespace seq_voice_detail;
    constexpr int SLOT = -6;  // the frame's four bytes, under the saved DS
    Here<P> R{P::Rid::seq_voice_note_off};
    snd::seq_enter<P>(R, 4);
    // PUSH BP, MOV BP,SP, SUB SP,4; the record loaded; the age's ADD and
    // ADC; the remaining count's two words loaded and kept, its SUB and SBB
    // in place; the kept words' OR and the jump.
    R.block(3 + 1 + 2 + 2 + 2 + 2);
    uint16_t V = R.arg(0);
    add_adc_ds(R, uint16_t(V + V_AGE), 1);  // ADD 1, ADC 0
    uint32_t old = R.ds_dword(uint16_t(V + V_LEFT));
    // The SUB and SBB read each word again.
    add_adc_ds(R, uint16_t(V + V_LEFT), 0xFFFFFFFFu);
    if (old == 0) {
        R.block(8);
        Ip ret{R.entry};  // a program that places the call's return gives it its offset
        if constexpr (requires { P::cs::note_off_slot_return; }) ret = Ip{P::cs::note_off_slot_return};
        // The slot's address kept in the frame's four bytes, then the driver
        // voice and the record pushed.
        keep_slot<P>(R, SLOT, SLOT_NOTE_OFF);
        const uint16_t driver_voice = R.ds_byte(uint16_t(V + V_DRIVER_VOICE));
        call_kept(R, ret, SLOT, driver_voice, V);
        R.block(2);  // the call, ADD SP
        // The record reloaded and its state stored; the owner's byte times 76
        // (MOV AL, MOV CL, MUL CL) into SI; the sustain's CMP and jump, the
        // phase's store, and after the held phase's store the JMP past the
        // other.
        R.block(9);
        R.set_ds_byte(uint16_t(V + V_STATE), RELEASED);
        uint16_t K = channel<P>(R.ds_byte(uint16_t(V + V_OWNER)));
        const bool held = R.ds_byte(uint16_t(K + CH_SUSTAIN)) != 0;  // one CMP of the byte
        if (held) R.block(1);
        R.set_ds_byte(uint16_t(V + V_PHASE), held ? SUSTAIN : RELEASE);
    }
    R.block(3);  // SP back to the saved DS, POP DS, POP BP (the RETF in the leave)
    snd::seq_leave(R);
}

// The duration tick of every voice in use on a music channel.
template <class P>
void seq_update_music_voices() {
    using namespace snd;
    Here<P> R{P::Rid::seq_update_music_voices};
    snd::seq_enter<P>(R, 6, Reg::SI, Reg::DI);
    Ip ret{R.entry};  // a program that places the note-off's return gives it its offset
    if constexpr (requires { P::cs::music_voices_note_off_return; }) ret = Ip{P::cs::music_voices_note_off_return};
    // PUSH BP, MOV BP,SP, SUB SP,6, PUSH SI, PUSH DI; the count's CMP with 0
    // and the jump to the exit; the index set to 0.
    R.block(5 + 2);
    each_voice<P>(R, 1, [&](uint16_t i) {
        uint16_t V = voice<P>(i);
        R.block(8);
        if (R.ds_byte(uint16_t(V + V_STATE)) != 0 && R.ds_byte(uint16_t(V + V_OWNER)) < FIRST_EFFECT) {
            R.block(3);  // the record pushed, PUSH CS and the call
            R.call_far(ret, P::Rid::seq_voice_note_off, V);
            R.block(1);  // the argument removed
        }
        R.block(4);  // the index's INC, the count read, the compare and jump
    });
    R.block(5);  // SP back to the saved DS, POP DS, POP DI, POP SI, POP BP (the RETF in the leave)
    snd::seq_leave(R, Reg::DI, Reg::SI);
}

namespace seq_voice_detail {

// The voice pass's frame keeps the driver slots' address in its lowest
// four bytes, below the index, the record and the instrument.
constexpr int UPDATE_VOICES_SLOT = -14, UPDATE_VOICES_RECORD = -6;

// DEC word [x] and DEC byte [x] on a record's field: the field read by
// the DEC itself, then its store.
inline void dec_word_in_place(const auto& R, uint16_t at) {
    const uint16_t w = R.ds_word(at);
    R.set_ds_word(at, uint16_t(w - 1));
}
inline void dec_byte_in_place(const auto& R, uint16_t at) {
    const uint8_t b = R.ds_byte(at);
    R.set_ds_byte(at, uint8_t(b - 1));
}

// CMP [x],0 in memory and the jump; a counter not yet 0 its DEC in place
// and the JMP out. The compare and the DEC each read the counter; true when
// the JMP out is taken.
inline bool count_down_word(const auto& R, uint16_t at) {
    R.block(2);
    if (R.ds_word(at) == 0) return false;
    R.block(2);
    dec_word_in_place(R, at);
    return true;
}
inline bool count_down_byte(const auto& R, uint16_t at) {
    R.block(2);
    if (R.ds_byte(at) == 0) return false;
    R.block(2);
    dec_byte_in_place(R, at);
    return true;
}

template <class P>
void run_envelope(const auto& R, uint16_t V, Far I) {
    using namespace snd;
    auto iw = [&](uint16_t f) { return int16_t(R.word_at(I.seg, uint16_t(I.off + f))); };
    // The level and the phase stay in the record: each step adds to or
    // takes from the level in place and loads it again for its compare,
    // each phase's test compares the record's byte, so a later step reads
    // what an earlier one wrote.
    auto lv = [&] { return int16_t(R.ds_word(uint16_t(V + V_LEVEL))); };
    auto level = [&](int16_t v) { R.set_ds_word(uint16_t(V + V_LEVEL), uint16_t(v)); };
    auto in_phase = [&](uint8_t p) { return R.ds_byte(uint16_t(V + V_PHASE)) == p; };
    auto phase = [&](uint8_t v) { R.set_ds_byte(uint16_t(V + V_PHASE), v); };
    // Each phase's test (CMP and jump) runs in turn, whatever the one
    // before did. A step is the instrument's word loaded and added to or
    // taken from the level, the level loaded, compared and jumped on.
    R.block(6);
    if (in_phase(ATTACK)) {
        R.block(6);
        const int16_t rise = iw(I_ATTACK);
        level(int16_t(lv() + rise));
        const int16_t L = lv();
        if (L >= iw(I_PEAK)) {
            // The peak loaded and stored; the sustain's MOV, CMP with the
            // peak and jump; the phase's store (and the decay's JMP past
            // the other).
            level(iw(I_PEAK));
            const int16_t sustain = iw(I_SUSTAIN);
            const bool decay = sustain < iw(I_PEAK);
            R.block(2 + 3 + (decay ? 2 : 1));
            phase(decay ? DECAY : SUSTAIN);
        }
    }
    R.block(2);
    if (in_phase(DECAY)) {
        R.block(6);
        const int16_t fall = iw(I_DECAY);
        level(int16_t(lv() - fall));
        const int16_t L = lv();
        if (L <= iw(I_SUSTAIN)) {
            R.block(3);  // the phase's store; the sustain loaded and stored
            phase(SUSTAIN);
            level(iw(I_SUSTAIN));
        }
    }
    R.block(2);
    if (in_phase(SUSTAIN)) {
        R.block(3);  // the sustain's CMP with 0 and the jump, the phase's store
        if (iw(I_SUSTAIN) == 0) phase(RELEASE);
    }
    R.block(2);
    if (in_phase(RELEASE)) {
        R.block(4);
        const int16_t fall = iw(I_RELEASE);
        level(int16_t(lv() - fall));
        if (lv() <= 0) {
            R.block(12);
            level(0);
            phase(0);
            R.set_ds_byte(uint16_t(V + V_STATE), FREE);
            uint16_t K = channel<P>(R.ds_byte(uint16_t(V + V_OWNER)));
            R.set_ds_byte(uint16_t(K + CH_HELD), uint8_t(R.ds_byte(uint16_t(K + CH_HELD)) - 1));
            keep_slot<P>(R, UPDATE_VOICES_SLOT, SLOT_VOICE_STOP);
            R.block(4);  // the record pushed, the voice read and pushed
            call_kept(R, UPDATE_VOICES_SLOT, uint16_t(R.ds_byte(uint16_t(V + V_DRIVER_VOICE))), V);
            // The call, ADD SP; the record reloaded, its owner's byte
            // widened into BX and the key's 0 stored.
            R.block(2 + 4);
            const uint16_t record = R.local(UPDATE_VOICES_RECORD);
            R.set_ds_byte(uint16_t(P::ds::seq_last_key + R.ds_byte(uint16_t(record + V_OWNER))), 0);
        }
    }
}

inline void run_modulation(const auto& R, uint16_t V, Far I) {
    using namespace snd;
    R.block(3);
    if (R.byte_at(I.seg, uint16_t(I.off + I_MOD_ON)) == 0) return;
    if (count_down_word(R, uint16_t(V + V_MOD_DELAY))) return;
    // The time's test; the CMP with 7FFFh and the jump, the DEC.
    R.block(3);
    if (R.ds_word(uint16_t(V + V_MOD_TIME)) == 0) return;
    R.block(1);
    if (R.ds_word(uint16_t(V + V_MOD_TIME)) != 0x7FFF) {
        R.block(1);
        dec_word_in_place(R, uint16_t(V + V_MOD_TIME));
    }
    if (count_down_byte(R, uint16_t(V + V_MOD_COUNT))) return;
    // The period's byte loaded and stored; the direction's CMP with 2 and
    // jump; the step loaded and taken from or added to the value; the
    // value loaded, its sign's OR and JNS (and NEG below 0); the limit's
    // CMP and jump; at the limit the shape's TEST, its jump and a store.
    R.block(2 + 2 + 2 + 3 + 2);
    R.set_ds_byte(uint16_t(V + V_MOD_COUNT), R.byte_at(I.seg, uint16_t(I.off + I_MOD_PERIOD)));
    const bool down = R.ds_byte(uint16_t(V + V_MOD_DIR)) == 2;
    // SUB or ADD [value],AX in place, the value stored before the limit's test.
    const uint16_t step = R.ds_word(uint16_t(V + V_MOD_STEP));
    const uint16_t was = R.ds_word(uint16_t(V + V_MOD_VALUE));
    R.set_ds_word(uint16_t(V + V_MOD_VALUE), uint16_t(down ? was - step : was + step));
    const uint16_t value = R.ds_word(uint16_t(V + V_MOD_VALUE));
    uint16_t magnitude = int16_t(value) < 0 ? uint16_t(-value) : value;
    if (int16_t(value) < 0) R.block(1);
    if (magnitude >= R.word_at(I.seg, uint16_t(I.off + I_MOD_LIMIT))) {
        R.block(3);
        const uint8_t shape = R.byte_at(I.seg, uint16_t(I.off + I_MOD_SHAPE));
        if (down && (shape & 1)) R.set_ds_byte(uint16_t(V + V_MOD_DIR), 1);
        else if (!down && (shape & 2)) R.set_ds_byte(uint16_t(V + V_MOD_DIR), 2);
        else R.set_ds_word(uint16_t(V + V_MOD_VALUE), 0);
    }
}

// A program whose step-table step moves the index on before it stores the
// value (the EGA's and the CGA's); the others store the value first.
template <class P>
concept StepIndexFirst = requires { requires P::seq_step_index_first; };

template <class P>
void run_step_table(const auto& R, uint16_t V, Far I) {
    using namespace snd;
    R.block(3);
    if (R.byte_at(I.seg, uint16_t(I.off + I_STEP_ON)) == 0) return;
    if (count_down_word(R, uint16_t(V + V_STEP_DELAY))) return;
    R.block(3);
    if (R.ds_word(uint16_t(V + V_STEP_TIME)) == 0) return;
    dec_word_in_place(R, uint16_t(V + V_STEP_TIME));
    if (count_down_byte(R, uint16_t(V + V_STEP_COUNT))) return;
    R.block(8);
    R.set_ds_byte(uint16_t(V + V_STEP_COUNT), R.byte_at(I.seg, uint16_t(I.off + I_STEP_PERIOD)));
    uint8_t pos = R.ds_byte(uint16_t(V + V_STEP_POS));
    if constexpr (StepIndexFirst<P>) R.set_ds_byte(uint16_t(V + V_STEP_POS), uint8_t(pos + 1));
    R.set_ds_byte(uint16_t(V + V_STEP_VALUE), R.byte_at(I.seg, uint16_t(I.off + I_STEP_TABLE + (pos & 7))));
    if constexpr (!StepIndexFirst<P>) R.set_ds_byte(uint16_t(V + V_STEP_POS), uint8_t(pos + 1));
}

}  // namespace seq_voice_detail

// The timer tick of the voice table: effect durations, envelopes,
// modulation and step tables, slot 13 per voice in use, then slot 16. The
// frame keeps the voice index, the voice's record and its instrument.
template <class P>
void seq_update_voices() {
    using namespace snd;
    using namespace seq_voice_detail;
    constexpr int INDEX = -4, RECORD = UPDATE_VOICES_RECORD, INSTRUMENT = -10;  // under the saved DS
    constexpr int SLOT = UPDATE_VOICES_SLOT;
    Here<P> R{P::Rid::seq_update_voices};
    // Twelve bytes: the three locals and the slots' address under them.
    snd::seq_enter<P>(R, 12);
    // PUSH BP, MOV BP,SP, SUB SP,12; the index's store; the count's CMP and
    // the jump past the pass.
    R.block(3 + 1 + 2);
    R.set_local(INDEX, 0);
    if (R.ds_byte(P::ds::snd_voice_count) != 0) for (;;) {
        // The record's address (MOV AX,46, MUL by the index in the frame,
        // ADD) kept in the frame; the state's CMP with 0 and the jump.
        R.block(3 + 1 + 2);
        const uint16_t V = voice<P>(R.local(INDEX));
        R.set_local(RECORD, V);
        if (R.ds_byte(uint16_t(V + V_STATE)) != FREE) {
            // The effect voice's duration step, then its instrument taken.
            R.block(2);  // the owner's compare and jump
            if (R.ds_byte(uint16_t(V + V_OWNER)) > 15) {
                R.block(3);  // the record pushed, PUSH CS and the call
                R.call_far(P::Rid::seq_voice_note_off, V);
                R.block(1);  // the argument removed
            }
            R.block(4);  // the instrument's two words read and kept in the frame
            Far I = R.ds_far(uint16_t(V + V_INSTR));
            R.set_local_far(INSTRUMENT, I);
            run_envelope<P>(R, V, I);
            run_modulation(R, V, I);
            run_step_table<P>(R, V, I);
            keep_slot<P>(R, SLOT, SLOT_VOICE_UPDATE);
            R.block(6);
            // Pushed last first: the instrument's segment and offset, the
            // channel record, the record, the driver voice.
            const Far instrument = pushed_ds_far(R, uint16_t(V + V_INSTR));
            const uint16_t channel_record = R.ds_word(uint16_t(V + V_CHANNEL));
            const uint16_t driver_voice = R.ds_byte(uint16_t(V + V_DRIVER_VOICE));
            call_kept(R, SLOT, driver_voice, V, channel_record, instrument);
            R.block(2);  // the call, ADD SP
        }
        // The index's INC in the frame, the count's MOV, the CMP with the
        // index there and the jump back.
        R.block(4);
        R.set_local(INDEX, uint16_t(R.local(INDEX) + 1));
        const uint8_t count = R.ds_byte(P::ds::snd_voice_count);
        if (R.local(INDEX) >= count) break;
        R.poll();  // tested after the voice
    }
    keep_slot<P>(R, SLOT, SLOT_VOICES_TICK);
    R.block(2);
    call_kept(R, SLOT, P::ds::snd_voices);
    R.block(2 + 3);  // the call, ADD SP; SP back to the saved DS, POP DS, POP BP (the RETF in the leave)
    snd::seq_leave(R);
}

// (first, last): silences the channels' notes at once and frees their voices.
template <class P>
void seq_channel_notes_off() {
    using namespace snd;
    using namespace seq_voice_detail;
    constexpr int SLOT = -28;  // the slot's address: the lowest two words of the 22 bytes under DS, DI and SI
    Here<P> R{P::Rid::seq_channel_notes_off};
    snd::seq_enter<P>(R, 22, Reg::SI, Reg::DI);
    Ip midi_ret{R.entry}, voice_ret{R.entry};  // the slot calls' returns, where a program places them
    if constexpr (requires { P::cs::notes_off_midi_slot_return; }) {
        midi_ret = Ip{P::cs::notes_off_midi_slot_return};
        voice_ret = Ip{P::cs::notes_off_voice_slot_return};
    }
    // PUSH BP, MOV BP,SP, SUB SP, PUSH SI, PUSH DI; the driver flag's CMP
    // and jump.
    R.block(5 + 2);
    // The channel loops' entry: the first channel stored as the counter, its
    // CMP with the last and the jump past the loop; each pass's CMP with the
    // last reads it again, as the voice pass's compares read both.
    auto channels_entry = [&] {
        R.block(4);
        return int16_t(R.arg(0));
    };
    auto last = [&] { return int16_t(R.arg(1)); };
    auto clear = [&](uint16_t V) {
        R.block(6);
        R.set_ds_byte(uint16_t(V + V_STATE), FREE);
        R.set_ds_word(uint16_t(V + V_INSTR + 2), 0);  // the instrument pointer, segment word first
        R.set_ds_word(uint16_t(V + V_INSTR), 0);
        R.set_ds_byte(uint16_t(V + V_OWNER), 0xFF);
        R.set_ds_byte(uint16_t(V + V_PRIORITY), 0);
    };
    if (R.ds_byte(P::ds::snd_midi_driver) != 0) {
        int16_t c = channels_entry();
        if (c <= last()) for (;; c = int16_t(c + 1)) {
            uint16_t K = channel<P>(uint16_t(c));
            uint8_t out = R.ds_byte(uint16_t(K + CH_OUTPUT));
            R.block(3 + 2);  // the record's offset (MOV AX, IMUL, MOV BX,AX); +71's CMP with 16 and the jump
            if (out < 16) {
                R.block(3);  // the MIDI channel's byte widened and pushed
                keep_slot<P>(R, SLOT, SLOT_CHANNEL_NOTES_OFF);
                call_kept(R, midi_ret, SLOT, uint16_t(out));
                R.block(2 + 1);  // the call, ADD SP; the voice index set to 0
                for (uint16_t i = 0; i < MIDI_VOICES; i++) {
                    uint16_t V = voice<P>(i);
                    // The record's address stepped; the owner's byte loaded,
                    // widened, compared with the channel and jumped on; the
                    // index's INC, its CMP with 16 and the jump back.
                    R.block(1 + 4 + 3);
                    if (R.ds_byte(uint16_t(V + V_OWNER)) == uint16_t(c)) clear(V);
                    if (i + 1 < MIDI_VOICES) R.poll();  // tested after the voice
                }
            }
            R.block(3);  // the channel's INC, its compare with the last, the jump
            if (int16_t(c + 1) > last()) break;
            R.poll();  // tested after the channel
        }
    } else {
        // The voice path lies first: a count of 0 jumps from the entry test
        // straight to the held counts' loop, a pass that ran ends in the JMP
        // past the MIDI path.
        const bool voices = voice_pass<P>(R, [&](uint16_t i) {
            uint16_t V = voice<P>(i);
            uint8_t owner = R.ds_byte(uint16_t(V + V_OWNER));
            // The record's address stepped; the owner's byte loaded and
            // widened; its CMP with the first and JB, with the last and JA.
            R.block(1 + 2 + 4);
            if (owner >= R.arg(0) && owner <= R.arg(1)) {
                R.block(1);  // the index pushed
                keep_slot<P>(R, SLOT, SLOT_CHANNEL_NOTES_OFF);
                call_kept(R, voice_ret, SLOT, i);
                R.block(2);  // the call, ADD SP
                clear(V);
            }
            R.block(4);  // the index's INC, the count read, the compare and jump
        });
        if (voices) R.block(1);  // the JMP past the MIDI path
    }
    int16_t c = channels_entry();
    if (c <= last()) for (;; c = int16_t(c + 1)) {
        // The record's address stepped by 76, +21's store; the counter's
        // INC, its CMP with the last and the jump back.
        R.block(1 + 1 + 3);
        R.set_ds_byte(uint16_t(channel<P>(uint16_t(c)) + CH_HELD), 0);
        if (int16_t(c + 1) > last()) break;
        R.poll();  // tested after the channel
    }
    R.block(5);  // SP back to the saved DS, POP DS, POP DI, POP SI, POP BP (the RETF in the leave)
    snd::seq_leave(R, Reg::DI, Reg::SI);
}

// (channel, volume): the channel's volume to the driver, for its MIDI
// channel or for every voice it owns.
template <class P>
void seq_set_channel_volume() {
    using namespace snd;
    constexpr int SLOT = -10;  // the four bytes of locals: the slot's address, under DS, DI and SI
    Here<P> R{P::Rid::seq_set_channel_volume};
    snd::seq_enter<P>(R, 4, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP,4; the record's offset (MOV AX,
    // IMUL, MOV BX,AX); the volume's byte loaded and stored at +40; the
    // driver flag's CMP and jump.
    R.block(5 + 3 + 2 + 2);
    const uint16_t c = R.arg(0);
    const uint16_t vol = R.arg_byte(1);
    uint16_t K = channel<P>(c);
    R.set_ds_byte(uint16_t(K + CH_VOLUME), uint8_t(vol));
    if (R.ds_byte(P::ds::snd_midi_driver) != 0) {
        // The volume still in AL widened and pushed; the 0 (MOV, PUSH); the
        // MIDI channel's byte widened and pushed.
        keep_slot<P>(R, SLOT, SLOT_CHANNEL_VOLUME);
        R.block(2 + 2 + 3);
        call_kept(R, SLOT, uint16_t(R.ds_byte(uint16_t(K + CH_OUTPUT))), uint16_t(0), vol);
        R.block(2 + 1);  // the call, ADD SP; the JMP past the voices' pass
    } else {
        seq_voice_detail::voice_pass<P>(R, [&](uint16_t i) {
            uint16_t V = voice<P>(i);
            seq_voice_detail::voice_pass_step(R);
            const uint16_t owner = R.ds_byte(uint16_t(V + V_OWNER));
            if (owner == R.arg(0)) {  // CMP AX,[BP+6]: no register keeps the channel past the IMUL
                // The volume's byte (from the frame) widened and pushed, the
                // record and the index pushed.
                keep_slot<P>(R, SLOT, SLOT_CHANNEL_VOLUME);
                R.block(3 + 1 + 1);
                call_kept(R, SLOT, i, V, uint16_t(R.arg_byte(1)));
                R.block(2);  // the call, ADD SP
            }
        });
    }
    R.block(5);  // SP back to the saved DS, POP DS, POP DI, POP SI, POP BP (the RETF in the leave)
    snd::seq_leave(R, Reg::DI, Reg::SI);
}

// (channel, controller, value): a controller change to the driver; letting
// go of the sustain pedal moves the channel's released voices to release.
template <class P>
void seq_control_change() {
    using namespace snd;
    using namespace seq_voice_detail;
    constexpr int SLOT = -10;  // the four bytes of locals: the slot's address, under DS, DI and SI
    Here<P> R{P::Rid::seq_control_change};
    snd::seq_enter<P>(R, 4, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP,4; the record's offset
    // (MOV AX, IMUL, MOV BX,AX)
    R.block(8);
    uint16_t K = channel<P>(R.arg(0));
    // The controller and the value are read from the frame at each compare
    // and each push, the controller's byte alone.
    auto ctl = [&] { return uint16_t(R.arg_byte(1)); };
    auto value = [&] { return R.arg(2); };
    // The controller's CMP with 40h and its jump; the pedal's MOV AL and
    // store when it is the sustain pedal.
    R.block(2);
    if (ctl() == SUSTAIN_PEDAL) {
        R.block(2);
        R.set_ds_byte(uint16_t(K + CH_SUSTAIN), R.arg_byte(2));  // MOV AL,[BP+0Ah]
    }
    R.block(2);  // the driver flag's CMP and jump
    bool midi = R.ds_byte(P::ds::snd_midi_driver) != 0;
    if (midi) {
        // The value pushed; the controller's byte, widened, pushed; the 0
        // (MOV and PUSH); the MIDI channel's byte, widened, pushed.
        keep_slot<P>(R, SLOT, SLOT_CONTROL_CHANGE);
        R.block(1 + 3 + 2 + 3);
        const uint16_t v = value();
        const uint16_t c = ctl();
        call_kept(R, SLOT, uint16_t(R.ds_byte(uint16_t(K + CH_OUTPUT))), uint16_t(0), c, v);
        R.block(2);  // the call, ADD SP
    }
    R.block(2);  // the voice count's CMP with 0 and the jump past the pass; the index set to 0
    // The voice's record lives in SI and its index in DI across the slot's
    // calls.
    each_voice<P>(R, 1, [&](uint16_t i) {
        uint16_t V = voice<P>(i);
        cpu_regs.SI = V, cpu_regs.DI = i;
        R.block(8);
        bool mine = owned_by(R, V, K);
        if (mine && !midi) {
            // The value pushed; the controller's byte, widened, pushed; the
            // record and the index pushed.
            keep_slot<P>(R, SLOT, SLOT_CONTROL_CHANGE);
            R.block(1 + 3 + 1 + 1);
            const uint16_t v = value();
            call_kept(R, SLOT, i, V, ctl(), v);
            R.block(2);  // the call, ADD SP
        }
        // The release's tests, each a compare and a jump, taken in turn:
        // the sustain pedal, the value 0, the state 2, then the owner (its
        // byte loaded and compared) and the phase's store.
        R.block(2);
        if (ctl() == SUSTAIN_PEDAL) {
            R.block(2);
            if (value() == 0) {
                R.block(2);
                if (R.ds_byte(uint16_t(V + V_STATE)) == RELEASED) {
                    R.block(3);
                    if (owned_by(R, V, K)) {
                        R.block(1);
                        R.set_ds_byte(uint16_t(V + V_PHASE), RELEASE);
                    }
                }
            }
        }
        R.block(3);  // the index's INC, its CMP with the count and the jump back
        cpu_regs.DI = uint16_t(i + 1);  // the index's INC
    });
    R.block(5);  // SP back to the saved DS, POP DS, POP DI, POP SI, POP BP (the RETF in the leave)
    snd::seq_leave(R, Reg::DI, Reg::SI);
}

// (channel, encoded bend): the centred bend value to the channel and slot 9.
// The bend word itself takes bit 7 when its bit 8 is set. The channel's
// record is kept in the one local word.
template <class P>
void seq_pitch_bend() {
    using namespace snd;
    constexpr int RECORD = -4, SLOT = -8;  // under the saved DS
    Here<P> R{P::Rid::seq_pitch_bend};
    // Six bytes: the record's word and the slot's address under it.
    snd::seq_enter<P>(R, 6);
    // PUSH BP, MOV BP,SP, SUB SP,6; the record (MOV AX, MOV BX,76, IMUL BX,
    // ADD AX, the store at BP-4); bit 8's TEST and jump; the value (MOV AL,
    // CBW, MOV DX, AND DX, SHR DX,1, ADD AX,DX, SUB AX,2000h); the record
    // loaded into BX and the store at +38. The OR of bit 7 where bit 8 is set.
    R.block(19);
    const uint16_t K = channel<P>(R.arg(0));
    R.set_local(RECORD, K);
    if (R.arg(1) & 0x0100) R.block(1), R.set_arg(1, uint16_t(R.arg(1) | 0x0080));
    // The word taken from the frame twice: its low byte (MOV AL, CBW), then
    // the whole word (MOV DX) for the high bits; the record loaded from the
    // local word for the store.
    const int16_t low = int16_t(int8_t(R.arg_byte(1)));
    const uint16_t w = R.arg(1);
    uint16_t value = uint16_t(((w & 0xFF00u) >> 1) + uint16_t(low) - 0x2000u);
    R.set_ds_word(uint16_t(R.local(RECORD) + CH_BEND), value);
    keep_slot<P>(R, SLOT, SLOT_PITCH_BEND);
    R.block(5);  // the MIDI channel read and pushed, the value and the record pushed
    call_kept(R, SLOT, K, value, uint16_t(R.ds_byte(uint16_t(K + CH_OUTPUT))));
    R.block(2 + 3);  // the call, ADD SP; SP back to the saved DS, POP DS, POP BP (the RETF in the leave)
    snd::seq_leave(R);
}

// (channel, instrument): the channel's instrument and output channel, and
// the instrument to the driver for the MIDI channel or every voice it owns.
template <class P>
void seq_apply_instrument() {
    using namespace snd;
    constexpr int SLOT = -10;  // the four bytes of locals: the slot's address, under DS, DI and SI
    Here<P> R{P::Rid::seq_apply_instrument};
    snd::seq_enter<P>(R, 4, Reg::SI, Reg::DI);
    // PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP,4; the record's offset (MOV AX,
    // IMUL, MOV BX,AX); the instrument's two words loaded and stored; its
    // LES and the MIDI channel's byte, the CMP with 16 and the jump; the
    // output's store; the driver flag's CMP and jump.
    R.block(5 + 3 + 4 + 2 + 2 + 1 + 2);
    uint16_t c = R.arg(0);
    Far I = R.arg_far(1);
    uint16_t K = channel<P>(c);
    R.set_ds_far(uint16_t(K + CH_INSTR), I);
    uint8_t out = R.byte_at(I.seg, uint16_t(I.off + I_MIDI_CHANNEL));
    if (out >= 16) {
        R.block(3);  // the channel's MOV AL, AND AL,0Fh and INC AL
        out = uint8_t((R.arg_byte(0) & 0x0F) + 1);
    }
    R.set_ds_byte(uint16_t(K + CH_OUTPUT), out);
    if (R.ds_byte(P::ds::snd_midi_driver) != 0) {
        // The instrument's two words and the record pushed; the 0 (MOV,
        // PUSH); the MIDI channel still in AL widened and pushed.
        keep_slot<P>(R, SLOT, SLOT_SET_INSTRUMENT);
        R.block(2 + 1 + 2 + 2);
        call_kept(R, SLOT, uint16_t(out), uint16_t(0), K, I);
        R.block(2 + 1);  // the call, ADD SP; the JMP past the voices' pass
    } else {
        // The voice's record lives in SI and its index in DI across the
        // slot's calls.
        seq_voice_detail::voice_pass<P>(R, [&](uint16_t i) {
            uint16_t V = voice<P>(i);
            cpu_regs.SI = V, cpu_regs.DI = i;
            seq_voice_detail::voice_pass_step(R);
            const uint16_t owner = R.ds_byte(uint16_t(V + V_OWNER));
            if (owner == R.arg(0)) {  // CMP AX,[BP+6]
                keep_slot<P>(R, SLOT, SLOT_SET_INSTRUMENT);
                R.block(5);  // the instrument's two words, the channel, the record and the index pushed
                call_kept(R, SLOT, i, V, K, I);
                R.block(2);  // the call, ADD SP
            }
            cpu_regs.DI = uint16_t(i + 1);  // the index's INC at the foot
        });
    }
    R.block(5);  // SP back to the saved DS, POP DS, POP DI, POP SI, POP BP (the RETF in the leave)
    snd::seq_leave(R, Reg::DI, Reg::SI);
}
