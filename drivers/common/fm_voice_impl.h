#pragma once

#include "drivers/common/fm_voice.h"
#include "drivers/kit/driver.h"

// AX = FM channel c: both operators silenced (key scale level 0, maximum
// attenuation), a fast release (sustain level 0, release rate 10), key off.
// AX and SI are kept.
template <class D>
void fm_key_off() {
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::fm_key_off};
    R.block(5);
    R.push_regs(Reg::AX, Reg::SI);
    uint8_t c = uint8_t(cpu_regs.AX);
    cpu_regs.SI = uint16_t(cpu_regs.AX * 2);
    uint8_t mod = R.cs_byte(uint16_t(D::cs::op_offset_table + cpu_regs.SI));
    uint8_t car = R.cs_byte(uint16_t(D::cs::op_offset_table + 1 + cpu_regs.SI));
    const uint16_t writes[5] = {
        uint16_t((0x40 + mod) << 8 | 0x3F), uint16_t((0x40 + car) << 8 | 0x3F),
        uint16_t((0x80 + mod) << 8 | 0x0A), uint16_t((0x80 + car) << 8 | 0x0A),
        uint16_t((0xB0 + c) << 8 | 0x01),
    };
    for (size_t k = 0; k < std::size(writes); k++) {
        const uint16_t w = writes[k];
        // MOV AX; the operator's offset added; CALL. The key-off's register
        // takes the channel back from SI (MOV AX,SI; SHR AX,1; XCHG AH,AL;
        // ADD AX,B001h; CALL).
        R.block(k + 1 < std::size(writes) ? 3 : 5);
        cpu_regs.AX = uint16_t(w & 0xFFFFu);
        R.call_near(Ip{R.entry}, Rid::opl_write);
    }
    R.block(3);
    R.pop_regs(Reg::SI, Reg::AX);
    R.ret_near();
}

// Ends a sample that plays: the player's next tick finds the data over and
// sets the idle word; waits for it with interrupts on. AX = the idle word.
// (FMA7) 099Ch CLI; the three stores through CS (6, 7 and 6 bytes); STI
// 09B1h wait: MOV AX,CS:[idle]; the test of AX; JZ wait
// 09BAh RET
// (31 bytes to the sample player's handler at 09BBh: the test as CMP AX,0,
// or as OR AX,AX after the longer form of the load, whose flags are the
// same; no form of the three stores is shorter, so the wait's head (the
// instruction after the STI) and the RET after it lie there.)
template <class D>
void opl_sample_stop() {
    constexpr uint16_t WAIT = D::code(0x09B1), DONE = D::code(0x09BA);
    DrvHere<D> R{D::Rid::opl_sample_stop};
    R.block(5);
    R.cli();
    R.set_cs_byte(D::cs::nibble_phase, 0);
    R.set_cs_word(D::cs::play_pos, 0xFFFF);
    R.set_cs_byte(D::cs::plays_left, 1);
    R.sti(Ip{WAIT});
    for (;;) {
        R.block(3, Ip{WAIT});
        cpu_regs.AX = R.cs_word(D::cs::play_idle);
        kit_or16(cpu_regs.AX, cpu_regs.AX);
        if (cpu_regs.AX != 0) break;
        R.poll(Ip{WAIT});
    }
    R.block(1, Ip{DONE});
    R.ret_near();
}

namespace fm_voice_detail {

// The game's records as the voice slots read them.
namespace voice {
constexpr uint16_t key = 3, pitch = 4, tuned_pitch = 6;
}
namespace channel {
constexpr uint16_t volume = 40;
}
namespace instrument {
constexpr uint16_t format = 5, sample = 6, sample_on = 10, fine_tune = 17, use_velocity = 21;
constexpr uint16_t connection = 68, modulator = 70, carrier = 82;
}
namespace op {
constexpr uint16_t total_level = 4, key_scale = 5;
}

inline uint8_t low(uint16_t w) { return uint8_t(w); }

// OPL register offsets of FM channel c's modulator and carrier.
template <class D>
uint8_t mod_of(const DrvHere<D>& R, uint16_t c) {
    return R.cs_byte(uint16_t(D::cs::op_offset_table + 2 * c));
}
template <class D>
uint8_t car_of(const DrvHere<D>& R, uint16_t c) {
    return R.cs_byte(uint16_t(D::cs::op_offset_table + 2 * c + 1));
}

// A register write's run up to its CALL of opl_write: `instructions` of
// them, the CALL included (three where only the value's load and the
// register's load or its step come before it); 0 where the caller's run,
// which holds them, has charged them already.
template <class D>
void write_reg(const DrvHere<D>& R, uint8_t reg, uint8_t value, uint32_t instructions = 3) {
    if (instructions != 0) R.block(instructions);
    cpu_regs.AX = uint16_t(reg << 8 | value);
    R.call_near(Ip{R.entry}, D::Rid::opl_write);
}

// The scaled total level of an operator for level L.
inline uint8_t scaled_level(uint8_t tl, uint8_t level) {
    uint16_t product = uint16_t(uint8_t(63 - tl) * level);
    return uint8_t(63 - ((((product >> 6) + 1) >> 1) & 0x3F));
}

// Note on's way out: POP SI; POP DI; POP BP; RETF. The run that ends in it
// charges the POP SI. Its points entered from outside pop what lies there.
template <class D>
void note_on_leave(const DrvHere<D>& R) {
    cpu_regs.SI = R.pop();
    cpu_regs.DI = R.pop();
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// The FM path of note on from the storing of the pitch word (AX = p0, DI =
// the voice record, ES:BX = the instrument), or, with `from_pitch` false,
// from the key-255 test's jump with the pitch word already in the record.
// Both ways meet past the stores, a jump target: the runs from there on,
// whose places the texts do not give, stand at the routine's start.
template <class D>
void note_on_fm_tail(const DrvHere<D>& R, bool from_pitch) {
    using Rid = typename D::Rid;
    uint16_t c = uint16_t(R.arg(0) - 1);
    if (from_pitch) {
        // MOV [DI+4],AX; the fine tune's load, CBW, ADD AX,[DI+4];
        // MOV [DI+6],AX.
        R.block(5, Ip{D::code(0x014E)});  // the return point of the fm_pitch_word call
        R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::pitch), cpu_regs.AX);
        int8_t tune = int8_t(R.byte_at(cpu_regs.ES, uint16_t(cpu_regs.BX + instrument::fine_tune)));
        cpu_regs.AX = uint16_t(kit_add16(cpu_regs.AX, uint16_t(int16_t(tune))));
        R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::tuned_pitch), cpu_regs.AX);
    }
    uint16_t es = cpu_regs.ES, bx = cpu_regs.BX;
    // Silence before the key-on: the operator table's index from the voice
    // number (two) before the first write's MOV, ADD of the offset, CALL.
    write_reg(R, uint8_t(0x40 + mod_of(R, c)), 0x3F, 5);
    write_reg(R, uint8_t(0x40 + car_of(R, c)), 0x3F);
    // p from the record into AX, the register from the voice number (MOV,
    // ADD), CALL; then p's high byte, OR 20h, the register stepped to B0h + c,
    // CALL.
    uint16_t p = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::tuned_pitch));
    write_reg(R, uint8_t(0xA0 + c), low(p), 4);
    write_reg(R, uint8_t(0xB0 + c), uint8_t((p >> 8) | 0x20), 4);
    // The velocity: 127 loaded, the instrument's +21 tested, the jump over
    // the argument's load.
    R.block(3);
    uint8_t velocity = 127;
    if (R.byte_at(es, uint16_t(bx + instrument::use_velocity)) != 0) {
        R.block(1);
        velocity = low(R.arg(4));
    }
    // Stored by the channel's index (two), the channel's volume through its
    // record (two), AX = c (two), CALL fm_set_level.
    R.block(7);
    R.set_cs_byte(uint16_t(D::cs::note_velocity + c), velocity);
    uint8_t volume = R.byte_at(cpu_regs.DS, uint16_t(R.arg(2) + channel::volume));
    cpu_regs.AX = c;
    cpu_regs.CX = uint16_t(volume << 8 | velocity);
    cpu_regs.ES = es;
    cpu_regs.BX = bx;
    R.call_near(Ip{R.entry}, Rid::fm_set_level);
    R.block(4);
    note_on_leave(R);
}

// After the far call of the sample start: ADD SP,10; the frame's end.
template <class D>
void note_on_sample_tail(const DrvHere<D>& R) {
    R.block(5, Ip{D::code(0x0138)});
    cpu_regs.SP = uint16_t(cpu_regs.SP + 10);
    note_on_leave(R);
}

// The FM path of note on, which DSP7's note on reaches by its JMP: the key's
// byte into AL (MOV AL,[BP+0Ch]) and into the record, CMP AL,0FFh; JE to
// the tail past the pitch word's stores; else AH cleared (shift 0) and the
// CALL of the pitch word, then the tail.
template <class D>
void note_on_fm_path(const DrvHere<D>& R) {
    R.block(4);
    const uint8_t key = R.arg_byte(3);
    R.set_byte_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::key), key);
    if (key == 0xFF) return note_on_fm_tail(R, false);
    R.block(2);
    cpu_regs.AX = key;
    R.call_near(Ip{D::code(0x014E)}, D::Rid::fm_pitch_word);
    note_on_fm_tail(R, true);
}

}  // namespace fm_voice_detail

// AL = key, AH = signed semitone shift: AX = the pitch word (block from the
// octave, F-number from the table; keys above 95 are not clamped).
template <class D>
void fm_pitch_word() {
    DrvHere<D> R{D::Rid::fm_pitch_word};
    // The 39 bytes to fm_sample_rate hold one run of 22: PUSH BX; PUSH CX;
    // PUSH DX; MOV CH,AH; XOR AH,AH; MOV CL,0Ch; DIV CL; ADD AH,CH; MOV
    // DL,AL; MOV AL,AH; CBW; SHL AX,1; MOV BX,AX; MOV AX,CS:[BX+table]; XOR
    // DH,DH; MOV CL,0Ah; SHL DX,CL; OR AX,DX; POP DX; POP CX; POP BX; RET.
    R.block(22);
    R.push_regs(Reg::BX, Reg::CX, Reg::DX);
    uint8_t key = uint8_t(cpu_regs.AX), shift = uint8_t(cpu_regs.AX >> 8);
    int8_t n = int8_t(uint8_t(key % 12 + shift));
    uint16_t w = R.cs_word(uint16_t(D::cs::fnum_table + 2 * n));
    cpu_regs.AX = uint16_t(kit_or16(uint16_t((key / 12) << 10), w));
    R.pop_regs(Reg::DX, Reg::CX, Reg::BX);
    R.ret_near();
}

// AL = key: CX = the sample voice's rate word (keys from 60 on use key 59's).
template <class D>
void fm_sample_rate() {
    DrvHere<D> R{D::Rid::fm_sample_rate};
    // Its 22 bytes hold PUSH AX; PUSH SI; AH cleared; CMP AL,3Ch; JB; MOV
    // AL,3Bh; then MOV SI,AX; SHL SI,1; MOV CX,CS:[SI+table]; POP SI; POP
    // AX; RET: three runs, the middle one for a key of 60 or more. The JB
    // lands on the MOV SI,AX ten bytes in.
    R.block(5);
    R.push_regs(Reg::AX, Reg::SI);
    uint8_t k = uint8_t(cpu_regs.AX);
    if (k >= 60) {
        R.block(1);
        k = 59;
    }
    R.block(6, Ip{uint16_t(R.entry + 0x0A)});
    cpu_regs.SI = uint16_t(k * 2);
    cpu_regs.CX = R.cs_word(uint16_t(D::cs::sample_rate_table + cpu_regs.SI));
    R.pop_regs(Reg::SI, Reg::AX);
    R.ret_near();
}

// AX = channel, CL = velocity, CH = channel volume, ES:BX = instrument: the
// two operators' key scale and total level registers, the carrier's level
// (and the modulator's in additive mode) scaled by velocity and volume.
template <class D>
void fm_set_level() {
    using namespace fm_voice_detail;
    DrvHere<D> R{D::Rid::fm_set_level};
    R.block(8);
    R.push_regs(Reg::AX, Reg::CX, Reg::DX, Reg::SI);
    uint16_t c = cpu_regs.AX;
    uint16_t product = uint16_t(uint8_t(cpu_regs.CX) * uint8_t(cpu_regs.CX >> 8));
    uint8_t level = uint8_t(((product >> 6) + 1) >> 1);
    uint16_t es = cpu_regs.ES, bx = cpu_regs.BX;
    auto value = [&](uint16_t params, bool scaled) {
        uint8_t tl = R.byte_at(es, uint16_t(bx + params + op::total_level));
        uint8_t k = R.byte_at(es, uint16_t(bx + params + op::key_scale));
        return uint8_t(uint8_t(k << 6) | (scaled ? scaled_level(tl, level) : tl));
    };
    R.block(12);
    bool additive = R.byte_at(es, uint16_t(bx + instrument::connection)) == 1;
    // The scaled level: MOV AL,3Fh; SUB AL,TL; MUL; SHR AX,CL; INC; SHR;
    // AND AL,3Fh; MOV; SUB (in place of the own level's load), and the JMP
    // past that load.
    // Each operator's value is read before its register: the level, K, then
    // the table's offset.
    if (additive) R.block(8);
    const uint8_t mod_value = value(instrument::modulator, additive);
    const uint8_t mod_reg = uint8_t(0x40 + mod_of(R, c));
    write_reg(R, mod_reg, mod_value);
    // The carrier's scaled level (nine), K << 6 (load, SHL, OR), the
    // register (load, ADD 40h), and on in the same run the write's three.
    R.block(12 + 3);
    const uint8_t car_value = value(instrument::carrier, true);
    const uint8_t car_reg = uint8_t(0x40 + car_of(R, c));
    write_reg(R, car_reg, car_value, 0);
    R.block(5);
    R.pop_regs(Reg::SI, Reg::DX, Reg::CX, Reg::AX);
    R.ret_near();
}

// Voice, voice record, channel record, key, velocity, far instrument: an FM
// note keyed on at the key's pitch (or, for key 255, the pitch the voice
// record holds), or on voice 0 the instrument's sample started.
template <class D>
void drv_slot_note_on() {
    using namespace fm_voice_detail;
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::drv_slot_note_on};
    // PUSH BP; MOV BP,SP; PUSH DI; PUSH SI; LES BX; MOV DI; MOV AX,[BP+6];
    // OR AX,AX; JNZ to the FM path: the 18 bytes to the sample path at 0101h,
    // which is DSP7's, whose bytes lie 1Eh higher, but for the pushed voice
    // word (three bytes in either). SI is saved as in DSP7's note on, whose
    // FM tail, from the pitch word's return to its exit, is this one: the
    // exits' POP SI fills the seven bytes from 0138h to the FM path at 013Fh.
    R.block(9);
    R.enter(0);
    R.push(cpu_regs.DI);
    R.push(cpu_regs.SI);
    Far inst = R.arg_far(5);
    cpu_regs.ES = inst.seg;
    cpu_regs.BX = inst.off;
    cpu_regs.DI = R.arg(1);
    cpu_regs.AX = R.arg(0);
    kit_or16(cpu_regs.AX, cpu_regs.AX);
    if (cpu_regs.AX != 0) return note_on_fm_path(R);
    // The sample voice: the +10 test and its jump to the exit the path's
    // end shares (POP SI; POP DI; POP BP; RETF).
    R.block(2);
    if (R.byte_at(inst.seg, uint16_t(inst.off + instrument::sample_on)) == 0) {
        R.block(4);
        return note_on_leave(R);
    }
    // The flag cleared, the +5 test against 6 and its jump; for any other
    // format the flag's INC.
    R.block(3);
    uint16_t flag = 0;
    if (R.byte_at(inst.seg, uint16_t(inst.off + instrument::format)) != 6) {
        R.block(1);
        flag = 1;
    }
    cpu_regs.DX = flag;
    // The key's byte into AL and into the record; CALL fm_sample_rate: from
    // the +10 test at 0101h (five bytes), its JE, the flag cleared, the +5
    // test (five), its JE and the INC, these end at 011Bh.
    R.block(3);
    const uint8_t key = R.arg_byte(3);  // MOV AL,[BP+0Ch]
    R.set_byte_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::key), key);
    cpu_regs.AX = key;
    constexpr uint16_t after_rate = 0x011B;
    R.call_near(Ip{after_rate}, Rid::fm_sample_rate);
    // r0 stored, the fine tune's load, CBW, ADD, r stored (five); the five
    // words pushed, the constant 0 by a register (six), PUSH CS; CALL.
    R.block(13, Ip{after_rate});
    R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::pitch), cpu_regs.CX);
    int8_t tune = int8_t(R.byte_at(inst.seg, uint16_t(inst.off + instrument::fine_tune)));
    uint16_t r = uint16_t(kit_add16(cpu_regs.CX, uint16_t(int16_t(tune))));
    R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::tuned_pitch), r);
    // PUSH ES:[BX+8]; PUSH ES:[BX+6]: the sample's segment word read first.
    const uint16_t sample_seg = R.word_at(inst.seg, uint16_t(inst.off + instrument::sample + 2));
    const Far sample{R.word_at(inst.seg, uint16_t(inst.off + instrument::sample)), sample_seg};
    R.push(flag);
    R.push(r);
    R.push(sample.seg);
    R.push(sample.off);
    cpu_regs.AX = 0;
    R.push(0);
    R.push(R.cs);  // a far call inside the driver
    R.call_near(Ip{0x0138}, Rid::opl_sample_start);
    note_on_sample_tail(R);
}

template <class D>
void drv_slot_note_on_at_138() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_138, D::Rid::drv_slot_note_on};
    fm_voice_detail::note_on_sample_tail(R);
}

template <class D>
void drv_slot_note_on_at_14e() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_14e, D::Rid::drv_slot_note_on};
    fm_voice_detail::note_on_fm_tail(R, true);
}

// Voice, voice record: the FM channel keyed off at the note's pitch.
template <class D>
void drv_slot_note_off() {
    using namespace fm_voice_detail;
    DrvHere<D> R{D::Rid::drv_slot_note_off};
    R.block(5);
    R.enter(0);
    uint16_t v = R.arg(0);
    if (!drv_sample_voice(R, v)) {
        // MOV SI,[BP+8]; ADD AL,AFh; MOV AH,AL; MOV AL,[SI+7]; CALL: one run.
        R.block(2 + 3);
        uint8_t high = R.byte_at(cpu_regs.DS, uint16_t(R.arg(1) + voice::tuned_pitch + 1));
        write_reg(R, uint8_t(0xB0 + v - 1), high, 0);
    }
    R.block(2);
    R.leave();
    R.ret_far();
}

namespace fm_voice_detail {

// The frame of the slots that take a voice: voice 0's sound stopped through
// `stop_0`, any other voice handed to `other` with its number. Voice 0's
// CALL is a run of its own after the voice's test, and the JMP over the
// other voices' code to the exit one after its return.
template <class D>
void call_stop(const DrvHere<D>& R, typename D::Rid stop) {
    R.block(1);
    R.call_near(Ip{R.entry}, stop);
    R.block(1);
}

template <class D, class Other>
void voice_slot(typename D::Rid id, typename D::Rid stop_0, Other other) {
    DrvHere<D> R{id};
    R.block(5);
    R.enter(0);
    uint16_t v = R.arg(0);
    if (v == 0) call_stop(R, stop_0);
    else other(R, v);
    R.block(2);
    R.leave();
    R.ret_far();
}

}  // namespace fm_voice_detail

// Voice: the sample stopped, or the FM channel silenced at once (key left on).
template <class D>
void drv_slot_voice_stop() {
    using Rid = typename D::Rid;
    fm_voice_detail::voice_slot<D>(Rid::drv_slot_voice_stop, Rid::opl_sample_stop, [](const DrvHere<D>& R, uint16_t v) {
        using namespace fm_voice_detail;
        uint16_t c = uint16_t(v - 1);
        // MOV SI,AX; ADD SI,SI: the operator table's index, in one run with
        // the first write's three.
        R.block(2 + 3);
        write_reg(R, uint8_t(0x40 + mod_of(R, c)), 0x3F, 0);
        write_reg(R, uint8_t(0x40 + car_of(R, c)), 0x3F);
    });
}

// Voice: the sample stopped, or the FM channel keyed off with a fast release.
template <class D>
void drv_slot_channel_notes_off() {
    using Rid = typename D::Rid;
    fm_voice_detail::voice_slot<D>(Rid::drv_slot_channel_notes_off, Rid::opl_sample_stop, [](const DrvHere<D>& R, uint16_t v) {
        R.block(2);  // DEC AX; CALL
        cpu_regs.AX = uint16_t(v - 1);
        R.call_near(Ip{R.entry}, D::Rid::fm_key_off);
    });
}

// Voice: AX = the sample player's idle word for voice 0, the number itself
// for any other.
template <class D>
void drv_slot_sample_status() {
    DrvHere<D> R{D::Rid::drv_slot_sample_status};
    // The 19 bytes up to the next routine: PUSH BP; MOV BP,SP; MOV AX,[BP+6];
    // CMP AX,0; JNZ; voice 0's MOV AX,CS:[idle] and JMP; POP BP; RETF.
    R.block(5);
    R.enter(0);
    cpu_regs.AX = R.arg(0);
    kit_sub16(cpu_regs.AX, 0);  // CMP AX,0: its flags are the ones returned
    if (cpu_regs.AX == 0) {
        R.block(2);
        cpu_regs.AX = R.cs_word(D::cs::play_idle);
    }
    R.block(2);
    R.leave();
    R.ret_far();
}
