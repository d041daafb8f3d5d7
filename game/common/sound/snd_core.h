// The sound interface's foundation: the records it keeps in the data
// segment (channels, voices, decoded events, instruments as the game reads
// them), the call of a driver slot through the driver pointer, the far
// memory readers and the stream set of the sequencer channels.
#pragma once

#include <cstdint>

#include "game/kit/routine.h"

namespace snd {

// SoundChannel: 24 records of 76 bytes, 0-15 music, 16-23 effects.
constexpr uint16_t CHANNEL_SIZE = 76, CHANNEL_COUNT = 24, FIRST_EFFECT = 16, LAST_EFFECT = 23;
constexpr uint16_t CH_POS = 0, CH_CALL_DEPTH = 4, CH_CALL_STACK = 5, CH_HELD = 21, CH_LIMIT = 22, CH_WAIT = 24,
                   CH_SPARE28 = 28, CH_INSTR = 30, CH_VELOCITY = 34, CH_NUMBER = 35, CH_PRIORITY = 36,
                   CH_SUSTAIN = 37, CH_BEND = 38, CH_VOLUME = 40, CH_SPARE41 = 41, CH_INSTR_TABLE = 46,
                   CH_LOOP_DEPTH = 50, CH_LOOP_STARTS = 51, CH_LOOP_COUNTS = 67, CH_OUTPUT = 71, CH_END_CB = 72;

// SoundVoice: 46-byte records.
constexpr uint16_t VOICE_SIZE = 46;
constexpr uint16_t V_OWNER = 0, V_STATE = 1, V_PRIORITY = 2, V_AGE = 8, V_LEFT = 12, V_INSTR = 16, V_LEVEL = 20,
                   V_PHASE = 22, V_MOD_DELAY = 24, V_MOD_TIME = 26, V_MOD_VALUE = 28, V_STEP_DELAY = 30,
                   V_STEP_TIME = 32, V_STEP_VALUE = 34, V_MOD_STEP = 36, V_MOD_DIR = 38, V_MOD_COUNT = 39,
                   V_STEP_COUNT = 40, V_STEP_POS = 41, V_CHANNEL = 42, V_DRIVER_VOICE = 44;

// InstrumentRecord fields the game reads.
constexpr uint16_t I_KIND = 5, I_SAMPLE = 6, I_LINKED = 10, I_MASK = 12, I_TRANSPOSE = 16, I_START = 28,
                   I_PEAK = 30, I_ATTACK = 32, I_DECAY = 34, I_SUSTAIN = 36, I_RELEASE = 38, I_MOD_ON = 40,
                   I_MOD_PERIOD = 41, I_MOD_DELAY = 42, I_MOD_TIME = 44, I_MOD_LIMIT = 46, I_MOD_STEP = 48,
                   I_MOD_SHAPE = 52, I_STEP_ON = 53, I_STEP_DELAY = 54, I_STEP_TIME = 56, I_STEP_PERIOD = 58,
                   I_STEP_TABLE = 59, I_MIDI_CHANNEL = 67;

// SeqEventRecord: 12 bytes.
constexpr uint16_t E_DELTA = 0, E_CODE = 4, E_BYTE = 5, E_VALUE = 6, E_LEN = 10;

// Driver slots.
enum Slot : uint16_t {
    SLOT_INIT = 0,
    SLOT_SHUTDOWN = 1,
    SLOT_SILENCE = 2,
    SLOT_NOTE_ON = 3,
    SLOT_NOTE_OFF = 4,
    SLOT_VOICE_STOP = 5,
    SLOT_CHANNEL_VOLUME = 6,
    SLOT_CONTROL_CHANGE = 7,
    SLOT_RESET_CONTROLLERS = 8,
    SLOT_PITCH_BEND = 9,
    SLOT_CHANNEL_NOTES_OFF = 10,
    SLOT_SET_INSTRUMENT = 11,
    SLOT_SET_FREQUENCY = 12,
    SLOT_VOICE_UPDATE = 13,
    SLOT_VOICES_TICK = 16,
    SLOT_SEND_BYTES = 19,
    SLOT_SEND_SYSEX = 21,
    SLOT_UPLOAD_DATA = 22,
};

template <class P>
constexpr uint16_t channel(uint16_t c) {
    return uint16_t(P::ds::snd_channels + CHANNEL_SIZE * c);
}
template <class P>
constexpr uint16_t voice(uint16_t i) {
    return uint16_t(P::ds::snd_voices + VOICE_SIZE * i);
}

// The sequencer's routines load the data segment themselves (the timer
// interrupt and the far-call dispatcher may enter them with any DS) and give
// the caller's back: PUSH BP; MOV BP,SP; the registers named, then DS,
// pushed; the locals below them. The leave names the registers in reverse.
template <class P, class... Rs>
void seq_enter(const auto& R, uint16_t locals, Rs... saved) {
    R.enter_saving(locals, saved..., Reg::DS);
    R.block(3);  // PUSH DS; MOV AX,DGROUP; MOV DS,AX
    cpu_regs.DS = P::dgroup;
}
template <class... Rs>
void seq_leave(const auto& R, Rs... saved) {
    R.block(1);
    R.leave_restoring(Reg::DS, saved...);
    R.ret_far();
}

// The far address of driver slot n, its near jump in the driver's table:
// the driver pointer's offset plus 3n (no carry).
template <class P>
Far slot_address(const auto& R, uint16_t slot) {
    Far d = R.ds_far(P::ds::snd_driver_ptr);
    R.block(4);
    return Far{uint16_t(d.off + 3 * slot), d.seg};
}

// A far call of driver slot n, the arguments pushed last first and removed
// after the return. The form with an Ip names the return offset the call
// pushes.
template <class P, class... A>
void call_slot(const auto& R, Ip ret, uint16_t slot, A... a) {
    R.call_ptr(ret, slot_address<P>(R, slot), a...);
}
template <class P, class... A>
void call_slot(const auto& R, uint16_t slot, A... a) {
    call_slot<P>(R, Ip{R.entry}, slot, a...);
}

// A driver slot called through a far pointer the routine keeps in two words
// of its frame (offset word at `at`, segment word above it): the address
// formed and stored before the arguments are pushed, then CALL FAR [BP+at],
// which reads the two words again.
template <class P>
void keep_slot(const auto& R, int at, uint16_t slot) {
    R.set_local_far(at, slot_address<P>(R, slot));
}
template <class... A>
void call_kept(const auto& R, Ip ret, int at, A... a) {
    R.call_ptr(ret, R.local_far(at), a...);
}
template <class... A>
void call_kept(const auto& R, int at, A... a) {
    call_kept(R, Ip{R.entry}, at, a...);
}
template <class P, class... A>
void call_kept_slot(const auto& R, int at, uint16_t slot, A... a) {
    keep_slot<P>(R, at, slot);
    call_kept(R, at, a...);
}

// The voice records 0, 1, ... taken in turn while the index is below the
// voice count, as the routines' passes take them: the count tested once for
// 0 at the entry (with `set_up` charged for the index's store where a record
// follows), then read again for the index's compare after each record, one
// read a test; the back edge polls. True where a record was taken.
template <class P, class F>
bool each_voice(const auto& R, int set_up, F&& body) {
    if (R.ds_byte(P::ds::snd_voice_count) == 0) return false;
    if (set_up) R.block(set_up);
    for (uint16_t i = 0;;) {
        body(i);
        i = uint16_t(i + 1);
        if (i >= R.ds_byte(P::ds::snd_voice_count)) return true;
        R.poll();
    }
}

// A far pointer or 32-bit value of the data segment cleared as the
// routines clear one: the high (segment) word first, then the low word.
inline void clear_high_first(const auto& R, uint16_t at) {
    R.set_ds_word(uint16_t(at + 2), 0);
    R.set_ds_word(at, 0);
}

// A channel's stream position cleared so: the segment word, then the offset.
inline void clear_position(const auto& R, uint16_t at) { clear_high_first(R, at); }

inline void set_far_result(Far f) {
    cpu_regs.AX = f.off;
    cpu_regs.DX = f.seg;
}

}  // namespace snd

template <class P>
void snd_set_files_required();
template <class P>
void snd_read_far_ptr();
template <class P>
void snd_read_far_word();
template <class P>
void snd_copy_far_ptr();
template <class P>
void snd_set_channel_stream();
template <class P>
void snd_set_end_callback();
template <class P>
void snd_end_voice_note();
