// The game's control of music and effects. Included only by the file of
// each program that instantiates it.
#pragma once

#include "game/common/sound/snd_control.h"
#include "game/common/sound/snd_core.h"
#include "game/common/pack_room.h"
#include "game/common/pushed_far.h"

namespace snd_control_detail {

constexpr uint8_t FULL_VOLUME = 127, MASTER_VOLUME = 100, MUSIC_PRIORITY = 32, EFFECT_PRIORITY = 64;
constexpr uint16_t MUSIC_CHANNELS = 16, TEMPO_STEP = 128, SYSEX_LENGTH = 4, FADE_PAUSE_TICKS = 50;
constexpr uint16_t LAST_TAKEOVER = 22;  // the take-over search stops before the last effect channel
constexpr uint16_t ALL_VOICES = 16;     // the pause's voice pass, whatever the voice count

// The master volume byte stored and the block sent through the slot, whose
// address the caller keeps in its frame's two words at `at`.
template <class P>
void send_master_volume(const auto& R, int at, uint8_t v) {
    R.block(3);
    R.set_ds_byte(P::ds::snd_master_volume, v);
    R.block(5);  // DS, the block's offset and the length pushed
    snd::call_kept_slot<P>(R, at, snd::SLOT_SEND_SYSEX, SYSEX_LENGTH, Far{P::ds::snd_sysex_block, cpu_regs.DS});
    R.block(2);  // the call, ADD SP
}

// A loop counter kept in the frame, compared in place (CMP word [BP+n],k;
// signed).
inline bool counter_below(const auto& R, int at, uint16_t k) { return int16_t(R.local(at)) < int16_t(k); }

// INC word [BP+n]; CMP word [BP+n],k; JL: the counter stepped in place and
// read again for the test.
inline bool counter_steps_below(const auto& R, int at, uint16_t k) {
    R.set_local(at, uint16_t(R.local(at) + 1));
    return counter_below(R, at, k);
}

template <class P>
void wait_ticks(const Here<P>& R, int32_t ticks) {
    R.block(5);  // the count read and widened (or its two constant words), both pushed, the far call
    R.call_far(P::Rid::timer_set_deadline, uint32_t(ticks));
    R.block(2);  // ADD SP, the far call
    R.call_far(P::Rid::timer_wait_deadline);
}

// The lowest free effect channel that is not reserved, or -1, the first
// such channel ending the search. The number and a pointer moving through
// the records are set up first; each channel's position words are ORed and
// tested, an idle one's reservation byte compared; the pointer and the
// number are stepped and the number tested after each look: the jump back
// (a poll point) only while another channel follows.
template <class P>
uint16_t free_effect_channel(const auto& R) {
    R.block(2);
    for (uint16_t c = snd::FIRST_EFFECT; c <= snd::LAST_EFFECT; c++) {
        R.block(3);
        if (is_null(R.ds_far(uint16_t(snd::channel<P>(c) + snd::CH_POS)))) {
            R.block(2);
            if (R.ds_byte(uint16_t(P::ds::snd_effect_reserved + c)) == 0) return c;
        }
        R.block(4);
        if (c < snd::LAST_EFFECT) R.poll();
    }
    return 0xFFFF;
}

// Where a call of the effect routines returns: the program's own place for
// it, else the calling routine's entry.
template <class P>
Ip effect_return(const Here<P>& R, uint16_t SndEffectReturns::*call) {
    if constexpr (requires { P::cs::effect_returns; }) return Ip{P::cs::effect_returns.*call};
    else return Ip{R.entry};
}

inline void done(const auto& R, uint32_t steps = 2) {
    R.block(steps);
    R.leave_ret_far();
}

}  // namespace snd_control_detail

// (song header): stops the music and starts the prepared song on the music
// channels at priority 32 and the music volume. Each of the header's tracks
// takes the next channel's record; a header claiming more tracks than there
// are channels (records past the table) is the stop for a damaged file.
template <class P>
void snd_start_music() {
    using namespace snd;
    using namespace snd_control_detail;
    constexpr int SLOT = -4;  // the frame's four bytes: the slot's address
    Here<P> R{P::Rid::snd_start_music};
    // Every way out: MOV SP,BP; POP BP; RETF.
    const auto leave = [&] { done(R, 3); };
    R.enter(4);
    R.block(6);  // PUSH BP; MOV BP,SP; SUB SP,4; the busy word's store; PUSH CS and the call
    R.set_ds_word(P::ds::snd_busy, 1);
    R.call_far(P::Rid::snd_stop_music);
    // The pointer's two words ORed and the jump (MOV AX,[BP+6]; OR
    // AX,[BP+8]); the record loaded (LES BX,[BP+6]), its bytes +4 and +5
    // each compared and the jump.
    R.block(3);
    const uint16_t song_off = R.arg(0);
    if ((song_off | R.arg(1)) == 0) return leave();
    R.block(3);
    Far song = R.arg_far(0);
    if (R.byte_at(song.seg, uint16_t(song.off + 4)) != 0) return leave();
    R.block(2);
    if (R.byte_at(song.seg, uint16_t(song.off + 5)) != 1) return leave();
    R.block(1);  // the CALL FAR through the kept address
    call_kept_slot<P>(R, SLOT, SLOT_RESET_CONTROLLERS);
    // The tempo's two stores; the record loaded again (LES BX,[BP+6]), n
    // read, widened and shifted twice, the count's byte read at +7+4n and
    // stored.
    R.block(10);
    R.set_ds_word(P::ds::seq_tempo_accum, 0);
    R.set_ds_word(P::ds::seq_tempo_step, TEMPO_STEP);
    song = R.arg_far(0);
    uint8_t n = R.byte_at(song.seg, uint16_t(song.off + 6));
    uint8_t m = R.byte_at(song.seg, uint16_t(song.off + 7 + 4 * n));
    const pack_room::Block b = pack_room::block_of<P>(song);
    if (m > CHANNEL_COUNT && b.descriptor != 0) {
        pack_room::note_damaged(cpu_linear(song.seg, song.off));
        pack_room::damaged_stop(R, b.descriptor);
        return leave();
    }
    R.set_ds_byte(P::ds::snd_music_channel_count, m);
    // The seven words pushed: 32 by MOV and PUSH, the volume byte widened
    // and pushed, 8+4n's ADD and PUSH, the song's two words, the count less
    // 1 widened and pushed, 0 by XOR and PUSH; PUSH CS and the call.
    R.block(18);
    R.call_far(P::Rid::snd_set_channel_stream, uint16_t(0), uint16_t(m - 1), song, uint16_t(8 + 4 * n),
               uint16_t(R.ds_byte(P::ds::snd_music_volume)), uint16_t(MUSIC_PRIORITY));
    R.block(3);
    R.set_ds_byte(P::ds::snd_music_playing, 1);
    R.set_ds_word(P::ds::snd_busy, 0);
    leave();
}

// Notes off and no streams on all 16 music channels.
template <class P>
void snd_stop_music() {
    using namespace snd_control_detail;
    Here<P> R{P::Rid::snd_stop_music};
    // The 72 bytes to the next entry fit thirty instructions, the two
    // sequencer routines called by CALL FAR: the busy word set through AX,
    // the playing byte's store and the first call's two constants pushed,
    // the call (8); its ADD SP and the stream call's seven words pushed, the
    // volume byte widened, PUSH CS and the call (16); ADD SP, the count
    // cleared through AL, the call (4); the last store and RETF (2).
    R.block(8);
    R.set_ds_word(P::ds::snd_busy, 1);
    R.set_ds_byte(P::ds::snd_music_playing, 0);
    R.call_far(P::Rid::seq_channel_notes_off, uint16_t(0), uint16_t(MUSIC_CHANNELS - 1));
    R.block(16);
    R.call_far(P::Rid::snd_set_channel_stream, uint16_t(0), uint16_t(MUSIC_CHANNELS - 1), Far{0, 0}, uint16_t(0),
               uint16_t(R.ds_byte(P::ds::snd_music_volume)), uint16_t(0));
    R.block(4);
    R.set_ds_byte(P::ds::snd_music_channel_count, 0);
    R.call_far(P::Rid::seq_update_voices);
    R.block(2);
    R.set_ds_word(P::ds::snd_busy, 0);
    R.ret_far();
}

template <class P>
void snd_music_enable() {
    Here<P> R{P::Rid::snd_music_enable};
    R.block(2);
    R.set_ds_byte(P::ds::snd_music_on, 1);
    R.ret_far();
}

// Music notes off; the song goes on advancing silently. Both sequencer
// routines lie in another code segment: each call is one CALL FAR.
template <class P>
void snd_music_disable() {
    Here<P> R{P::Rid::snd_music_disable};
    R.block(4);
    R.set_ds_byte(P::ds::snd_music_on, 0);
    R.set_ds_word(P::ds::snd_busy, 1);
    uint8_t count = R.ds_byte(P::ds::snd_music_channel_count);
    if (count != 0) {
        R.block(7);  // the count less 1 and 0 pushed, CALL FAR
        R.call_far(P::Rid::seq_channel_notes_off, uint16_t(0), uint16_t(count - 1));
        R.block(1);
    }
    R.block(1);  // CALL FAR
    R.call_far(P::Rid::seq_update_voices);
    R.block(2);
    R.set_ds_word(P::ds::snd_busy, 0);
    R.ret_far();
}

// AX = 1 when no music can be heard progressing, 0 while a music channel
// has a stream. The frame holds six bytes of locals, DI and SI saved below
// them. The hold's and the switch's tests, then the count read once into
// CX and tested for 0, each leaving for the return of 1 (MOV AX,1 and the
// exit: POP SI; POP DI; MOV SP,BP; POP BP; RETF). The walk sets up its
// number and record pointer; each channel's position words are ORed and
// tested, the pointer and the number stepped and compared with CX: the
// jump back (a poll point) only while another channel follows. A stream
// found leaves by XOR AX,AX and the JMP to the exit.
template <class P>
void snd_music_finished() {
    Here<P> R{P::Rid::snd_music_finished};
    R.enter(6);
    R.push_regs(Reg::DI, Reg::SI);
    auto out = [&](uint16_t v) {
        R.block(v ? 6 : 7);
        cpu_regs.AX = v;
        R.pop_regs(Reg::SI, Reg::DI);
        R.leave_ret_far();
    };
    R.block(7);  // the frame, DI and SI; the hold compared with 1, the jump
    if (R.ds_byte(P::ds::snd_paused) == 1) return out(1);
    R.block(2);
    if (R.ds_byte(P::ds::snd_music_on) == 0) return out(1);
    R.block(5);  // the count read, widened into CX, tested, the jump
    const uint8_t count = R.ds_byte(P::ds::snd_music_channel_count);
    cpu_regs.CX = count;
    if (count == 0) return out(1);
    R.block(2);
    for (uint16_t c = 0; c < count; c++) {
        R.block(3);
        if (!is_null(R.ds_far(uint16_t(snd::channel<P>(c) + snd::CH_POS)))) return out(0);
        R.block(4);
        if (c + 1 < count) R.poll();  // tested after the channel: back only while one follows
    }
    out(1);
}

// (volume): the volume of every music channel of the song. The count is
// read for the test before the first channel and again after each one; the
// jump back (a poll point) is taken only while another channel follows.
// The frame and the saves (4), the counter cleared (1); each test reads
// the count byte, widens it, compares it with the counter and jumps (4);
// each call pushes the volume and the channel and calls the sequencer's
// routine, in another code segment, by CALL FAR (3); after it ADD SP
// and the counter's INC; the exit POP SI; POP DI; POP BP; RETF.
template <class P>
void snd_set_music_channels_volume() {
    Here<P> R{P::Rid::snd_set_music_channels_volume};
    R.enter(0);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(5 + 4);
    uint16_t c = 0;
    if (c < R.ds_byte(P::ds::snd_music_channel_count))
        for (;;) {
            R.block(3);
            R.call_far(P::Rid::seq_set_channel_volume, c, R.arg(0));
            R.block(2 + 4);  // ADD SP, the counter's INC; the count read, widened, compared, the jump
            if (++c >= R.ds_byte(P::ds::snd_music_channel_count)) break;
            R.poll();
        }
    R.block(2);  // POP SI; POP DI
    R.pop_regs(Reg::SI, Reg::DI);
    snd_control_detail::done(R);
}

// (volume): the music volume, and the music channels' volumes. Ten
// instructions in the 22 bytes to the next entry, seven up to the call:
// PUSH BP; MOV BP,SP; MOV AL,[BP+6]; the byte's store; PUSH word [BP+6];
// PUSH CS and the near call, as the module calls its own far routines,
// returning 10h bytes in; then ADD SP,2; POP BP; RETF, and a pad.
template <class P>
void snd_set_music_volume() {
    Here<P> R{P::Rid::snd_set_music_volume};
    const Ip set{uint16_t(R.entry + 0x10)};
    R.enter(0);
    R.block(7);
    R.set_ds_byte(P::ds::snd_music_volume, R.arg_byte(0));
    R.call_far(set, P::Rid::snd_set_music_channels_volume, R.arg(0));
    R.block(3, set);  // ADD SP,2; POP BP; RETF
    R.leave_ret_far();
}

// (ticks per step): fades the music down step by step, then stops it. The
// volume stepped down lives in SI across the calls, saved after BP and
// popped before the way out; the ticks are read from the frame for each
// wait, the driver's kind again after the stop. Four bytes of locals keep
// the far address of the slot the MIDI way sends the volume through.
template <class P>
void snd_fade_out_music() {
    using namespace snd_control_detail;
    constexpr int SLOT = -4;  // the frame's four bytes: the slot's address
    Here<P> R{P::Rid::snd_fade_out_music};
    R.enter(4);
    R.push_regs(Reg::SI);
    R.block(6 + 1);  // the frame (with SUB SP,4) and SI's save; the driver's kind tested and the way taken
    auto ticks = [&] { return int32_t(int16_t(R.arg(0))); };
    if (R.ds_byte(P::ds::snd_midi_driver) == 0) {
        R.block(5);  // the music volume read, widened and kept in SI; its test and jump
        int16_t v = R.ds_byte(P::ds::snd_music_volume);
        cpu_regs.SI = uint16_t(v);
        while (v > 0) {
            R.block(6);
            R.set_ds_word(P::ds::snd_busy, 1);
            R.call_far(P::Rid::snd_set_music_channels_volume, uint16_t(v));
            R.block(2);  // ADD SP, the busy word cleared
            R.set_ds_word(P::ds::snd_busy, 0);
            wait_ticks(R, ticks());
            R.block(4);  // ADD SP, the step down, its test and jump
            v = int16_t(v - 2);
            cpu_regs.SI = uint16_t(v);
            if (v > 0) R.poll();  // tested after the step: back only while volume is left
        }
    } else {
        int16_t v = MASTER_VOLUME;
        cpu_regs.SI = uint16_t(v);
        do {
            R.block(6);
            R.set_ds_word(P::ds::snd_busy, 1);
            send_master_volume<P>(R, SLOT, uint8_t(v));
            R.block(1);  // the busy word cleared
            R.set_ds_word(P::ds::snd_busy, 0);
            wait_ticks(R, ticks());
            R.block(4);  // ADD SP, the step down, its test and jump
            v = int16_t(v - 2);
            cpu_regs.SI = uint16_t(v);
            if (v > 0) R.poll();  // tested after the step, as above
        } while (v > 0);
    }
    R.block(2);  // PUSH CS and the call
    R.call_far(P::Rid::snd_stop_music);
    R.block(3);  // the driver's kind read, tested, the jump
    if (R.ds_byte(P::ds::snd_midi_driver) != 0) {
        wait_ticks(R, FADE_PAUSE_TICKS);
        R.block(1);  // ADD SP
        send_master_volume<P>(R, SLOT, MASTER_VOLUME);
    }
    R.block(4);  // POP SI, MOV SP,BP, POP BP, RETF
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}

// (channel): AX = the channel's mark byte, BX the channel. Fourteen bytes
// up to the last key's entry: PUSH BP; MOV BP,SP; MOV BX,[BP+6]; MOV AL;
// clear AH; POP BP; RETF, one run of seven.
template <class P>
void snd_channel_marker() {
    Here<P> R{P::Rid::snd_channel_marker};
    R.enter(0);
    R.block(7);
    cpu_regs.BX = R.arg(0);
    cpu_regs.AX = R.ds_byte(uint16_t(P::ds::seq_channel_marks + cpu_regs.BX));
    R.leave_ret_far();
}

// (header): AX = the channel the effect plays on, or -1. Ten instructions
// up to the call's return point (frame; MOV AX,64; PUSH AX; MOV AX,-1;
// PUSH AX; the header's two words pushed; PUSH CS and the near call, as
// the module calls its own far routines), then ADD SP,8; POP BP; RETF.
template <class P>
void snd_play_effect() {
    using namespace snd_control_detail;
    Here<P> R{P::Rid::snd_play_effect};
    R.enter(0);
    R.block(10);
    R.call_far(effect_return(R, &SndEffectReturns::play), P::Rid::snd_play_effect_at, pushed_arg_far(R, 0),
               int16_t(-1), uint16_t(EFFECT_PRIORITY));
    R.block(1);
    snd_control_detail::done(R);
}

// (header, channel, priority): the effect at the effects volume. Twelve
// instructions up to the call's return point (frame; MOV AL with the volume;
// MOV AH,0; PUSH AX; MOV AL,[BP+12] and PUSH AX, AH still 0; the channel
// and the header's two words pushed; PUSH CS and the near call), then
// ADD SP,12; POP BP; RETF.
template <class P>
void snd_play_effect_at() {
    using namespace snd_control_detail;
    Here<P> R{P::Rid::snd_play_effect_at};
    R.enter(0);
    R.block(12);
    // Pushed last first: the effects' volume, the priority's low byte, the
    // channel, the header's segment and offset.
    const uint16_t volume = R.ds_byte(P::ds::snd_effects_volume);
    const uint16_t priority = R.arg_byte(3);
    const uint16_t channel = R.arg(2);
    const Far header = pushed_local_far(R, 6);
    R.call_far(effect_return(R, &SndEffectReturns::play_at_start), P::Rid::snd_start_effect, header, channel, priority,
               volume);
    R.block(1);
    snd_control_detail::done(R);
}

// (header, channel, priority, volume): AX = the channel the effect starts
// on: the one given, a free one, or one taken over by priority; or -1. The
// volume word and, when a channel is chosen, the channel word are changed
// in place to what the start uses. The return of -1 sits after the first
// test (effects off); the later refusals (no header, one not prepared, no
// channel) jump back to it, and those jumps are poll points.
template <class P>
void snd_start_effect() {
    using namespace snd_control_detail;
    using namespace snd;
    Here<P> R{P::Rid::snd_start_effect};
    R.enter(8);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(7);  // the frame, DI and SI saved; the effects' flag compared with 0, the jump
    // The arguments stay in the frame: each step reads the words it uses
    // there (the header's pointer at each test and push, the channel after
    // its store, the priority after the take-over's call).
    constexpr int CHANNEL = 2, PRIORITY = 3, VOLUME = 4;
    // The shared tail: POP SI; POP DI; MOV SP,BP; POP BP; RETF.
    auto result = [&](uint16_t v) {
        cpu_regs.AX = v;
        R.block(3);
        R.pop_regs(Reg::SI, Reg::DI);
        done(R);
    };
    // The return of -1: MOV AX,-1 and the JMP to the shared tail.
    auto minus_one = [&] {
        R.block(2);
        result(0xFFFF);
    };
    auto refused = [&] {
        R.poll();
        minus_one();
    };
    // LES BX,[BP+6]: the header's offset word, then its segment word.
    auto header = [&] {
        const uint16_t off = R.arg(0);
        return Far{off, R.arg(1)};
    };
    if (R.ds_byte(P::ds::snd_effects_on) == 0) return minus_one();
    R.block(3);  // the header's two words ORed (MOV AX,[BP+6]; OR AX,[BP+8]), the jump back
    const uint16_t off = R.arg(0);
    if ((off | R.arg(1)) == 0) return refused();
    R.block(3);  // the header's byte +5 compared with 1, the jump
    const Far h5 = header();
    if (R.byte_at(h5.seg, uint16_t(h5.off + 5)) != 1) return refused();
    uint8_t e = R.ds_byte(P::ds::snd_effects_volume);
    uint16_t volume = 0;
    R.block(4);  // the effects' volume read, widened, tested, the jump
    if (e != 0) {
        R.block(7);  // the volume shifted by 7, DX cleared, the DIV, the DEC
        cpu_regs.DX = 0;
        cpu_regs.AX = uint16_t(R.arg(VOLUME) << 7);
        R.div16(e);
        volume = uint16_t(cpu_regs.AX - 1);
    }
    R.block(3);  // the volume's store, the channel compared with -1, the jump
    R.set_arg(VOLUME, volume);
    if (R.arg(CHANNEL) == 0xFFFF) {
        uint16_t ch = free_effect_channel<P>(R);
        if (ch == 0xFFFF) {
            // The lowest priority (255), the chosen channel (-1), the number
            // and a record pointer set; each channel's priority byte loaded
            // through the pointer and compared, the jump; a candidate's two
            // stores; the pointer's and the number's steps, the compare with
            // 22 and the jump.
            R.block(4);
            uint8_t best = 255;
            for (uint16_t c = FIRST_EFFECT; c <= LAST_TAKEOVER; c++) {
                R.block(3);
                uint8_t pr = R.ds_byte(uint16_t(channel<P>(c) + CH_PRIORITY));
                if (pr <= best) {
                    R.block(2);
                    best = pr, ch = c;
                }
                R.block(4);
                if (c < LAST_TAKEOVER) R.poll();  // tested after the channel
            }
            R.block(4);
            const uint8_t chosen = R.ds_byte(uint16_t(channel<P>(ch) + CH_PRIORITY));
            if (chosen <= uint8_t(R.arg(PRIORITY))) {
                R.block(3);  // the chosen channel into BX, its reservation's byte tested, the jump
                if (R.ds_byte(uint16_t(P::ds::snd_effect_reserved + ch)) != 0) {
                    R.block(1);
                    R.set_ds_byte(uint16_t(P::ds::snd_effect_reserved + ch), 0);
                }
                R.block(3);  // the channel pushed, PUSH CS and the call
                R.call_far(effect_return(R, &SndEffectReturns::start_stop), P::Rid::snd_stop_effect_channel, ch);
                R.block(1);  // ADD SP
            }
        }
        R.block(1);  // the channel's store
        R.set_arg(CHANNEL, ch);
    }
    R.block(2);  // the channel compared with -1, the jump
    if (R.arg(CHANNEL) == 0xFFFF) return refused();
    const Far h6 = header();
    uint8_t n = R.byte_at(h6.seg, uint16_t(h6.off + 6));
    // The track count read and turned into the entry offset 8 + 4n; the
    // priority's low byte widened (MOV AL, MOV AH,0) and pushed, the volume,
    // the offset, the header's two words (PUSH [BP+8], PUSH [BP+6]) and the
    // channel twice pushed, PUSH CS and the call.
    R.block(6 + 11);
    const uint16_t priority = R.arg_byte(PRIORITY);
    const uint16_t pushed_volume = R.arg(VOLUME);
    const uint16_t h_seg = R.arg(1);
    const uint16_t h_off = R.arg(0);
    const uint16_t ch_second = R.arg(CHANNEL);
    const uint16_t ch_first = R.arg(CHANNEL);
    R.call_far(effect_return(R, &SndEffectReturns::start_stream), P::Rid::snd_set_channel_stream, ch_first,
               ch_second, Far{h_off, h_seg}, uint16_t(8 + 4 * n), pushed_volume, priority);
    R.block(2);  // ADD SP, the channel into AX
    result(R.arg(CHANNEL));
}

// (channel): an effect channel's stream and notes stopped. Its 44 bytes up
// to the first call's return point hold sixteen instructions at the fewest:
// frame; CMP [BP+6],16 and JL, CMP [BP+6],23 and JG (both to the shared
// POP BP; RETF); MOV AX,76; IMUL [BP+6]; MOV BX,AX; the two word stores;
// MOV AX,[BP+6] and PUSH AX twice; PUSH CS and the near call. The 27 bytes
// on to the second return point are fourteen (ADD SP,4; the seven argument
// words pushed; PUSH CS and the call), then ADD SP,14; POP BP; RETF.
template <class P>
void snd_stop_effect_channel() {
    using namespace snd_control_detail;
    using namespace snd;
    Here<P> R{P::Rid::snd_stop_effect_channel};
    R.enter(0);
    R.block(4);
    if (int16_t(R.arg(0)) < int16_t(FIRST_EFFECT)) return snd_control_detail::done(R);
    R.block(2);
    if (int16_t(R.arg(0)) > int16_t(LAST_EFFECT)) return snd_control_detail::done(R);
    R.block(10);
    clear_position(R, uint16_t(channel<P>(R.arg(0)) + CH_POS));  // IMUL [BP+6]
    const uint16_t c = R.arg(0);                                  // MOV AX,[BP+6]; PUSH AX twice
    R.call_far(effect_return(R, &SndEffectReturns::stop_notes_off), P::Rid::seq_channel_notes_off, c, c);
    R.block(14);
    // The volume pushed before the channel's two words, each PUSH [BP+6].
    const uint16_t volume = R.ds_byte(P::ds::snd_effects_volume);
    const uint16_t last = R.arg(0);
    R.call_far(effect_return(R, &SndEffectReturns::stop_stream), P::Rid::snd_set_channel_stream, R.arg(0), last,
               Far{0, 0}, uint16_t(0), volume, uint16_t(0));
    R.block(1);
    snd_control_detail::done(R);
}

// (channel): the reservation cleared and the channel stopped. Its 22 bytes
// up to the call's return point hold nine instructions at the fewest:
// frame; CMP [BP+6],-1 and JLE to the shared POP BP; RETF; MOV BX,[BP+6];
// the byte store; PUSH BX; PUSH CS and the near call. Then ADD SP,2;
// POP BP; RETF.
template <class P>
void snd_release_effect_channel() {
    using namespace snd_control_detail;
    Here<P> R{P::Rid::snd_release_effect_channel};
    R.enter(0);
    R.block(4);
    if (int16_t(R.arg(0)) >= 0) {
        R.block(5);
        const uint16_t c = R.arg(0);  // MOV BX,[BP+6], then PUSH BX
        R.set_ds_byte(uint16_t(P::ds::snd_effect_reserved + c), 0);
        R.call_far(effect_return(R, &SndEffectReturns::release_stop), P::Rid::snd_stop_effect_channel, uint16_t(c));
        R.block(1);
    }
    snd_control_detail::done(R);
}

// (channel, priority): AX = the channel reserved (a free one for -1, which
// replaces the channel word), or -1. A four-byte frame, DI and SI saved
// below it. The search keeps its result (-1 until a channel is found) and
// runs while that is -1 and the number is at most 23: set-up of the
// result, the number and the record pointer; each pass ORs the position
// words and tests them, compares an idle channel's reservation byte and
// keeps a free one, steps the pointer and the number, and tests the result
// and the number, the jump back (a poll point) only while both let the
// search go on. The result is stored over the channel word and tested; the
// reservation byte's store (the channel into BX); the priority byte's
// store (MOV AX,76; IMUL the channel word; MOV BX,AX; the priority's low
// byte loaded and stored). The exit loads AX from the channel word, POP SI;
// POP DI; MOV SP,BP. A program whose dispatcher has an entry at the
// routine's last two instructions (POP BP; RETF) reports that entry on the
// way out.
template <class P>
void snd_reserve_effect_channel() {
    using namespace snd_control_detail;
    using namespace snd;
    // The search's result, found, is a local of the 4-byte frame; the
    // number and the record's pointer are registers.
    constexpr int FOUND = -2;
    Here<P> R{P::Rid::snd_reserve_effect_channel};
    R.enter(4);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(7);  // the frame, DI and SI; the channel compared with -1, the jump
    bool reserve = true;  // a channel given, or one found
    if (R.arg(0) == 0xFFFF) {
        R.block(3);
        R.set_local(FOUND, 0xFFFF);
        for (uint16_t k = FIRST_EFFECT; k <= LAST_EFFECT; k++) {
            R.block(3);
            if (is_null(R.ds_far(uint16_t(channel<P>(k) + CH_POS)))) {
                R.block(2);
                if (R.ds_byte(uint16_t(P::ds::snd_effect_reserved + k)) == 0) {
                    R.block(1);
                    R.set_local(FOUND, k);
                }
            }
            R.block(2 + 2);  // the pointer and the number stepped; the result tested, the jump
            if (R.local(FOUND) != 0xFFFF) break;
            R.block(2);  // the number compared with 23, the jump back
            if (k < LAST_EFFECT) R.poll();
        }
        R.block(4);  // the result loaded, stored over the channel word, compared with -1, the jump
        const uint16_t c = R.local(FOUND);
        R.set_arg(0, c);
        reserve = c != 0xFFFF;
    }
    if (reserve) {
        // The channel word into BX for the reservation's store; IMUL of the
        // channel word for the record; the priority's low byte loaded.
        R.block(2 + 5);
        R.set_ds_byte(uint16_t(P::ds::snd_effect_reserved + R.arg(0)), 1);
        const uint16_t rec = channel<P>(R.arg(0));
        R.set_ds_byte(uint16_t(rec + CH_PRIORITY), R.arg_byte(1));
    }
    R.block(4);
    cpu_regs.AX = R.arg(0);  // the exit's load of the channel word
    R.pop_regs(Reg::SI, Reg::DI);
    cpu_regs.SP = cpu_regs.BP;
    if constexpr (requires { P::Rid::snd_reserve_effect_channel_tail; })
        R.pass(P::Rid::snd_reserve_effect_channel_tail);
    R.block(2);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// (channel): AX = 0 while the effect channel has a stream, else 1.
template <class P>
void snd_effect_channel_idle() {
    using namespace snd;
    Here<P> R{P::Rid::snd_effect_channel_idle};
    // Each of its 50 bytes' ways out charges its own instructions: the
    // tests up to the one that answers, then MOV AX,1 (or XOR AX,AX and the
    // JMP to the end), POP BP and RETF.
    auto out = [&](uint16_t idle) {
        R.block(idle ? 3 : 4);
        cpu_regs.AX = idle;
        R.leave_ret_far();
    };
    R.enter(0);
    R.block(4);  // PUSH BP; MOV BP,SP; the flag's CMP and its jump
    if (R.ds_byte(P::ds::snd_effects_on) == 0) return out(1);
    R.block(2);  // the CMP with 16 and the JL
    if (int16_t(R.arg(0)) < int16_t(FIRST_EFFECT)) return out(1);
    R.block(2);  // the CMP with 23 and the JG
    if (int16_t(R.arg(0)) > int16_t(LAST_EFFECT)) return out(1);
    // The record's address (the number times the record's size), its
    // position's offset word ORed with its segment word, the JZ.
    R.block(7);
    if (is_null(R.ds_far(uint16_t(channel<P>(R.arg(0)) + CH_POS)))) return out(1);
    out(0);
}

// The effect channels' volumes back from where the disable kept them. The
// channel is tested after each one: the jump back (a poll point) is taken
// only while another channel follows.
// PUSH SI, the flag's compare and jump; the counter set; each channel's
// kept byte loaded and widened, pushed with the channel, CALL FAR (the
// sequencer's routine lies in another code segment); the flag's store;
// POP SI; RETF.
template <class P>
void snd_effects_enable() {
    using namespace snd;
    Here<P> R{P::Rid::snd_effects_enable};
    R.push_regs(Reg::SI);
    R.block(3);
    if (R.ds_byte(P::ds::snd_effects_on) != 1) {
        R.block(1);
        for (uint16_t c = FIRST_EFFECT; c <= LAST_EFFECT; c++) {
            R.block(5);
            R.call_far(P::Rid::seq_set_channel_volume, c,
                       uint16_t(R.ds_byte(uint16_t(P::ds::snd_effect_saved_volumes + c))));
            R.block(4);  // ADD SP, the counter's INC, its compare and jump
            if (c < LAST_EFFECT) R.poll();  // tested after the channel
        }
        R.block(1);
        R.set_ds_byte(P::ds::snd_effects_on, 1);
    }
    R.block(2);
    R.pop_regs(Reg::SI);
    R.ret_far();
}

// The effect channels silenced, their volumes kept, new effects refused.
// The channel is tested after each one, the jump back taken only while
// another channel follows.
// PUSH DI; PUSH SI, the flag's compare and jump; the counter and a record
// pointer set; each channel's volume byte loaded through the pointer and
// kept, 0 and the channel pushed, CALL FAR into the sequencer's segment;
// after it ADD SP, the pointer's step, the counter's INC, its compare and
// jump; the flag's store; POP SI; POP DI; RETF.
template <class P>
void snd_effects_disable() {
    using namespace snd;
    Here<P> R{P::Rid::snd_effects_disable};
    R.push_regs(Reg::DI, Reg::SI);
    R.block(4);
    if (R.ds_byte(P::ds::snd_effects_on) != 0) {
        R.block(2);
        for (uint16_t c = FIRST_EFFECT; c <= LAST_EFFECT; c++) {
            R.block(6);
            R.set_ds_byte(uint16_t(P::ds::snd_effect_saved_volumes + c), R.ds_byte(uint16_t(channel<P>(c) + CH_VOLUME)));
            R.call_far(P::Rid::seq_set_channel_volume, c, uint16_t(0));
            R.block(5);  // ADD SP, the pointer's step, the counter's INC, its compare and jump
            if (c < LAST_EFFECT) R.poll();  // tested after the channel
        }
        R.block(1);
        R.set_ds_byte(P::ds::snd_effects_on, 0);
    }
    R.block(3);
    R.pop_regs(Reg::SI, Reg::DI);
    R.ret_far();
}

// All sound silenced: channel volumes kept and set to 0 (or the master
// volume 0 on a MIDI driver), the music held. The frame keeps the channel
// counter, the count of voice records left and the far address of the slot
// it calls. Both loops test their count after each pass: the jump back (a
// poll point) is taken only while another channel or record follows.
// Charged at the fewest the steps need: the frame, DI and SI, the two
// stores, the driver kind's test (9); the counter cleared and a record
// pointer set; each channel's test of the effects' flag (and of the number
// against 16 where the flag is not 1); a channel taken: its volume byte
// through the pointer kept by the number, 0 and the channel pushed, CALL
// FAR into the sequencer's segment, then ADD SP; the pointer's step, the
// counter's INC, compare and jump; the non-MIDI way's JMP past the MIDI way; the driver
// kind read again and tested (both ways); the voice pass's count and
// pointer set, each record's five words pushed (the voice byte widened),
// the slot's far address kept in the frame's two words, CALL FAR, ADD SP,
// the pointer's step, the count's DEC and jump; the exit's store, POP SI;
// POP DI; MOV SP,BP; POP BP; RETF.
template <class P>
void snd_pause() {
    using namespace snd;
    using namespace snd_control_detail;
    Here<P> R{P::Rid::snd_pause};
    constexpr int CHANNEL = -2, VOICES_LEFT = -4, SLOT = -8;
    R.enter(8);
    R.push_regs(Reg::DI, Reg::SI);
    R.block(9);
    R.set_ds_byte(P::ds::snd_paused, 1);
    R.set_ds_word(P::ds::snd_busy, 1);
    if (R.ds_byte(P::ds::snd_midi_driver) == 0) {
        R.block(2);
        R.set_local(CHANNEL, 0);
        for (uint16_t record = channel<P>(0);; record = uint16_t(record + CHANNEL_SIZE)) {
            const bool on = R.ds_byte(P::ds::snd_effects_on) == 1;
            R.block(on ? 2 : 4);
            if (on || counter_below(R, CHANNEL, FIRST_EFFECT)) {
                R.block(7);
                const uint16_t c = R.local(CHANNEL);  // the number into BX
                R.set_ds_byte(uint16_t(P::ds::snd_pause_volumes + c), R.ds_byte(uint16_t(record + CH_VOLUME)));
                R.call_far(P::Rid::seq_set_channel_volume, R.local(CHANNEL), uint16_t(0));
                R.block(1);  // ADD SP
            }
            R.block(4);  // the pointer's step, the counter's INC, its compare and jump
            if (!counter_steps_below(R, CHANNEL, CHANNEL_COUNT)) break;
            R.poll();  // the counter tested after the channel
        }
        R.block(1);  // the JMP past the MIDI way
    } else {
        R.block(3);
        R.set_ds_byte(P::ds::snd_master_volume, 0);
        R.block(5);  // DS, the block's offset and the length pushed
        call_kept_slot<P>(R, SLOT, SLOT_SEND_SYSEX, SYSEX_LENGTH, Far{P::ds::snd_sysex_block, cpu_regs.DS});
        R.block(3);  // the address's second store, the call, ADD SP
    }
    R.block(2);  // the driver's kind read again, the jump
    if (R.ds_byte(P::ds::snd_midi_driver) == 0) {
        R.block(2);
        R.set_local(VOICES_LEFT, ALL_VOICES);
        for (uint16_t V = voice<P>(0);; V = uint16_t(V + VOICE_SIZE)) {
            R.block(7);
            // Pushed last first: the instrument's segment and offset, the
            // channel record, the record, the driver voice.
            const Far instrument = pushed_ds_far(R, uint16_t(V + V_INSTR));
            const uint16_t channel_record = R.ds_word(uint16_t(V + V_CHANNEL));
            const uint16_t driver_voice = R.ds_byte(uint16_t(V + V_DRIVER_VOICE));
            call_kept_slot<P>(R, SLOT, SLOT_VOICE_UPDATE, driver_voice, V, channel_record, instrument);
            R.block(6);  // the address's second store, the call, ADD SP, the pointer's step, the DEC, the jump
            // DEC word [BP-4]; JNZ: back only while records are left.
            const uint16_t left = uint16_t(R.local(VOICES_LEFT) - 1);
            R.set_local(VOICES_LEFT, left);
            if (left == 0) break;
            R.poll();
        }
        R.block(2);  // the records' address pushed
        call_kept_slot<P>(R, SLOT, SLOT_VOICES_TICK, P::ds::snd_voices);
        R.block(3);  // the address's second store, the call, ADD SP
    }
    R.block(6);
    R.set_ds_word(P::ds::snd_busy, 0);
    R.pop_regs(Reg::SI, Reg::DI);
    R.leave_ret_far();
}

// The volumes from before the pause (or the master volume 100), then the
// music runs on. The frame keeps the channel counter (and under it the far
// address of the slot the MIDI way calls), the counter tested after each
// channel: the jump back is taken only while another channel follows.
// Charged at the fewest the steps need: the frame, SI, the two stores, the
// driver kind's test (8); the counter cleared; each channel's test of the
// effects' flag (and of the number against 16 where the flag is not 1); a
// channel taken: the number into BX, its kept byte loaded and widened,
// pushed with the channel, CALL FAR into the sequencer's segment, then
// ADD SP; the counter's INC, compare and jump; the JMP past the MIDI way;
// the exit's two stores, POP SI; MOV SP,BP; POP BP; RETF.
template <class P>
void snd_resume() {
    using namespace snd;
    using namespace snd_control_detail;
    Here<P> R{P::Rid::snd_resume};
    constexpr int CHANNEL = -2, SLOT = -6;
    R.enter(6);
    R.push_regs(Reg::SI);
    R.block(8);
    R.set_ds_byte(P::ds::snd_paused, 1);
    R.set_ds_word(P::ds::snd_busy, 1);
    if (R.ds_byte(P::ds::snd_midi_driver) == 0) {
        R.block(1);
        R.set_local(CHANNEL, 0);
        for (;;) {
            const bool on = R.ds_byte(P::ds::snd_effects_on) == 1;
            R.block(on ? 2 : 4);
            if (on || counter_below(R, CHANNEL, FIRST_EFFECT)) {
                R.block(6);
                const uint16_t c = R.local(CHANNEL);  // the number into BX
                const uint16_t kept = R.ds_byte(uint16_t(P::ds::snd_pause_volumes + c));
                R.call_far(P::Rid::seq_set_channel_volume, R.local(CHANNEL), kept);
                R.block(1);  // ADD SP
            }
            R.block(3);  // the counter's INC, its compare and jump
            if (!counter_steps_below(R, CHANNEL, CHANNEL_COUNT)) break;
            R.poll();  // the counter tested after the channel
        }
        R.block(1);  // the JMP past the MIDI way
    } else {
        send_master_volume<P>(R, SLOT, MASTER_VOLUME);
    }
    R.block(6);
    R.set_ds_word(P::ds::snd_busy, 0);
    R.set_ds_byte(P::ds::snd_paused, 0);
    R.pop_regs(Reg::SI);
    R.leave_ret_far();
}
