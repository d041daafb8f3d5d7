#pragma once

#include "drivers/common/key_bend.h"
#include "drivers/kit/driver.h"
#include "drivers/tns7/tns_voice.h"

namespace tns_voice_detail {

namespace voice {
constexpr uint16_t in_use = 1, key = 3, base = 4, current = 6, mod2 = 20, mod1 = 28, key_offset = 34;
}
namespace instrument {
constexpr uint16_t repeat = 5, sample = 6, has_sound = 10, detune = 17, bend_range = 18, fixed_velocity = 21,
                   mod2_to = 25, mod1_to = 40, key_mode = 53;
}
namespace channel {
constexpr uint16_t bend = 38, volume = 40;
}
constexpr uint8_t FORMAT_ENDLESS = 6;

// The word of the voice's table for a note on's key.
template <class D>
uint16_t note_count(const DrvHere<D>& R, uint16_t voice, uint8_t key) {
    if (voice == 0) return R.cs_word(uint16_t(D::cs::dac_divisors + 2 * key));
    if (voice <= 3) return R.cs_word(uint16_t(D::cs::chip_divisors + 2 * key));
    if (voice == 4) return R.cs_word(uint16_t(D::cs::noise_codes + ((2 * key) & 0x0F)));
    return R.cs_word(uint16_t(D::cs::speaker_divisors + 2 * key));
}

// The table the voice update reads: the chip's for voices 0 to 3.
template <class D>
uint16_t update_table(uint16_t voice) {
    if (voice <= 3) return D::cs::chip_divisors;
    if (voice == 4) return D::cs::noise_codes;
    return D::cs::speaker_divisors;
}

template <class D>
void chip_write(const DrvHere<D>& R, uint8_t voice, uint16_t divisor, uint16_t ret) {
    R.block(2);
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | voice);
    cpu_regs.DX = divisor;
    R.call_near(Ip{ret}, D::Rid::tandy_chip_write);
}

// `before`: the instructions of the caller's run ahead of the MOV AL.
template <class D>
void chip_attenuation(const DrvHere<D>& R, uint8_t voice, uint8_t level, uint16_t ret, uint32_t before = 0) {
    R.block(2 + before);
    cpu_regs.AX = uint16_t(level << 8 | voice);
    R.call_near(Ip{ret}, D::Rid::tandy_chip_attenuation);
}

// The rest of note on after its far-style call of the play routine, a run
// from that call's return point.
template <class D>
void note_on_tail(const DrvHere<D>& R) {
    R.block(4, Ip{0x0739});
    cpu_regs.SP = uint16_t(cpu_regs.SP + 10);
    R.pop_regs(Reg::SI);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// The rest of a routine after its far-style call, a run from the call's
// return point `at`: the call's words dropped, BP restored, far return.
template <class D>
void drop_and_return(const DrvHere<D>& R, uint16_t words, uint16_t at) {
    R.block(3, Ip{at});
    cpu_regs.SP = uint16_t(cpu_regs.SP + 2 * words);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// A far-style call of another slot's code with its stacked words.
template <class D>
void call_slot(const DrvHere<D>& R, std::initializer_list<uint16_t> words_last_first, uint16_t ret,
               typename D::Rid id) {
    for (uint16_t w : words_last_first) R.push(w);
    R.push(R.cs);
    R.push(ret);
    DrvHere<D>::run(id);
    cpu_regs.CS = R.cs;
}

}  // namespace tns_voice_detail

// AL = voice, DX = divisor (at most 3FFh): the latch byte to C0h, the rest to C1h.
// Its 55 bytes, 05BFh up to 05F6h, hold at least 21 instructions: PUSH DS;
// PUSH CS; POP DS; CMP DX,400h; JB; MOV BL,AL; XOR BH,BH; MOV AL,[BX+table];
// MOV AH,DL; AND AH,0Fh; OR AL,AH; OUT C0h,AL; four SHR DX,1 (CX is kept);
// MOV AL,DL; OUT C1h,AL; POP DS; RET; and MOV DX,3FFh when it clamps.
template <class D>
void tns_chip_write() {
    DrvHere<D> R{D::Rid::tandy_chip_write};
    // Runs: to the JB (5), the clamp's MOV (1), from the JB's target on (16).
    R.block(5);
    R.push(cpu_regs.DS);
    cpu_regs.DS = R.cs;
    if (cpu_regs.DX >= 0x400) {
        R.block(1);
        cpu_regs.DX = 0x3FF;
    }
    R.block(16);
    cpu_regs.BX = uint8_t(cpu_regs.AX);
    uint8_t command = R.cs_byte(uint16_t(D::cs::tone_commands + cpu_regs.BX));
    R.out8(0xC0, uint8_t(command | (cpu_regs.DX & 0x0F)));
    cpu_regs.DX = uint16_t(cpu_regs.DX >> 4);
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | uint8_t(cpu_regs.DX));
    R.out8(0xC1, uint8_t(cpu_regs.DX));
    cpu_regs.DS = R.pop();
    R.ret_near();
}

// AL = voice, AH = level 0 to 15: the attenuation byte to C0h. Its 19
// bytes, up to the code at 0609h, hold 11 instructions: PUSH DS; MOV BX,CS;
// MOV DS,BX; MOV CL,0Fh; SUB CL,AH; MOV BX,attenuation_commands; XLAT;
// OR AL,CL; OUT C0h,AL; POP DS; RET. BX is left at the table.
template <class D>
void tns_chip_attenuation() {
    DrvHere<D> R{D::Rid::tandy_chip_attenuation};
    R.block(11);
    R.push(cpu_regs.DS);
    cpu_regs.DS = R.cs;
    uint8_t cl = uint8_t(15 - uint8_t(cpu_regs.AX >> 8));
    cpu_regs.CX = uint16_t((cpu_regs.CX & 0xFF00) | cl);
    cpu_regs.BX = D::cs::attenuation_commands;
    uint8_t b = uint8_t(R.cs_byte(uint16_t(cpu_regs.BX + uint8_t(cpu_regs.AX))) | cl);
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | b);
    R.out8(0xC0, b);
    cpu_regs.DS = R.pop();
    R.ret_near();
}

// The key's divisor and the velocity's level; voice 0 with a sound plays it.
// The 208 bytes up to the play call's return point hold, by path: the
// frame, SI kept, the record and the key read, the key stored, its compare
// with FFh and the jump (eight); the table chosen by the voice's compares
// and the key's word read from it (seven for voice 0, nine for 1 to 3,
// twelve for 4 with its AND, ten for 5), stored twice; the instrument's
// velocity test, the velocity shifted to its level's index and the level
// stored (twelve); the voice's compare with 0 and the jump (two); the
// sound's test; the play call's repeat count, rate and sample pushed.
// Those counts fit only a look-up of its own on each voice's way: the
// compares with 0, 3 and 4, each with its jump and a run of its own, then
// MOV BL,key; XOR BH,BH; SHL BX,1 (AND BX,0Fh for the noise codes); MOV
// AX,CS:[BX+table] and the JMP to the two stores (the speaker's runs on
// into them), whose join starts a run.
template <class D>
void tns_note_on() {
    namespace v = tns_voice_detail::voice;
    namespace ins = tns_voice_detail::instrument;
    DrvHere<D> R{D::Rid::drv_slot_note_on};
    R.block(8);
    R.enter(0);
    R.push_regs(Reg::SI);
    // The entry's eight load the record and the key alone: the voice is
    // compared in the frame (CMP word [BP+6],n) at each of its tests and
    // loaded again for the level's store, the instrument loaded (LES) for
    // the velocity's test.
    const uint16_t rec = R.arg(1);
    const uint8_t key = uint8_t(R.arg(3));
    R.set_ds_byte(uint16_t(rec + v::key), key);
    if (key != 0xFF) {
        R.block(2);
        uint16_t voice = R.arg(0);  // compared with 0
        if (voice != 0) {
            R.block(2);
            voice = R.arg(0);  // with 3
        }
        if (voice > 3) {
            R.block(2);
            voice = R.arg(0);  // with 4
        }
        R.block(voice <= 3 ? 5 : voice == 4 ? 6 : 4);
        R.block(2);
        uint16_t count = tns_voice_detail::note_count(R, voice, key);
        R.set_ds_word(uint16_t(rec + v::base), count);
        R.set_ds_word(uint16_t(rec + v::current), count);
    }
    R.block(12);
    const Far inst = R.arg_far(5);
    uint8_t velocity = R.byte_at(inst.seg, uint16_t(inst.off + ins::fixed_velocity)) == 0 ? 0x7F : uint8_t(R.arg(4));
    const uint8_t level = R.cs_byte(uint16_t(D::cs::velocity_levels + (velocity >> 3)));
    R.set_cs_byte(uint16_t(D::cs::velocity_volume + R.arg(0)), level);
    auto done = [&] {
        R.block(3);
        R.pop_regs(Reg::SI);
        cpu_regs.BP = R.pop();
        R.ret_far();
    };
    // The voice compared with 0 in the frame again, as at the table's
    // choice.
    if (R.arg(0) != 0) {
        R.block(2);  // the voice's compare with 0 and the jump
        return done();
    }
    R.block(2);  // the voice's compare with 0 and the jump
    R.block(3);  // the sound's test, at the jump's fall-through
    if (R.byte_at(inst.seg, uint16_t(inst.off + ins::has_sound)) == 0) return done();
    R.block(20);
    uint16_t repeat = R.byte_at(inst.seg, uint16_t(inst.off + ins::repeat)) == tns_voice_detail::FORMAT_ENDLESS ? 0 : 1;
    uint16_t rate = R.cs_word(uint16_t(D::cs::sample_rates + 2 * key));
    R.set_ds_word(uint16_t(rec + v::base), rate);
    R.set_ds_word(uint16_t(rec + v::current), rate);
    // The sample's far pointer pushed from the instrument, segment word first.
    const uint16_t sample_seg = R.word_at(inst.seg, uint16_t(inst.off + ins::sample + 2));
    const uint16_t sample_off = R.word_at(inst.seg, uint16_t(inst.off + ins::sample));
    tns_voice_detail::call_slot(R, {repeat, rate, sample_seg, sample_off, 0}, 0x0739, D::Rid::drv_slot_play_sample);
    tns_voice_detail::note_on_tail(R);
}

template <class D>
void tns_note_on_at_739() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_739};
    tns_voice_detail::note_on_tail(R);
}

template <class D>
void tns_channel_volume() {
    DrvHere<D> R{D::Rid::drv_slot_channel_volume};
    // PUSH BP; MOV BP,SP; PUSH SI; MOV SI,[BP+6]; MOV AL,[BP+10]; SHR AL,1
    // three times; the store through CS:; OR AL,AL and its jump: with the
    // compare (CMP SI,5; JNZ), the switch-off and the exit, the 39 bytes to
    // 076Bh. CX is not touched; AL keeps the shifted volume.
    R.block(11);
    R.enter(0);
    R.push_regs(Reg::SI);
    uint16_t voice = R.arg(0);
    uint8_t volume = uint8_t(R.arg_byte(2) >> 3);
    set_lo(cpu_regs.AX, volume);
    R.set_cs_byte(uint16_t(D::cs::voice_volume + voice), volume);
    kit_or8(volume, volume);
    if (volume == 0) {
        R.block(2);  // the voice's compare with 5 and its jump
        kit_sub16(voice, 5);
    }
    if (volume == 0 && voice == 5) {
        // IN AL,61h; AND AL,FCh; OUT 61h,AL: AL and the flags stay as the
        // AND leaves them through POP SI, POP BP and RETF.
        R.block(3);
        set_lo(cpu_regs.AX, uint8_t(kit_and8(R.in8(0x61), 0xFC)));
        R.out8(0x61, uint8_t(cpu_regs.AX));
    }
    // POP SI; POP BP; RETF: the last three bytes, where both jumps land.
    R.block(3, Ip{uint16_t(R.entry + 0x24)});
    R.pop_regs(Reg::SI);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// Controller 7 is the channel volume; any other does nothing. Up to the
// call's return point, 24 bytes: PUSH BP; MOV BP,SP; MOV AL,[BP+10];
// CMP AL,7; JNZ; MOV AL,[BP+12]; PUSH AX (the word whose low byte is the
// value); PUSH word [BP+8]; PUSH word [BP+6]; PUSH CS; CALL. Then ADD SP,6
// at 0783h and POP BP; RETF at 0786h, where the JNZ lands.
template <class D>
void tns_control_change() {
    constexpr uint16_t CALL_RETURN = 0x0783, NOT_VOLUME = 0x0786;
    DrvHere<D> R{D::Rid::drv_slot_control_change};
    R.block(5);
    R.enter(0);
    set_lo(cpu_regs.AX, R.arg_byte(2));
    kit_sub8(uint8_t(cpu_regs.AX), 7);
    if (uint8_t(cpu_regs.AX) != 7) {
        R.block(2, Ip{NOT_VOLUME});
        cpu_regs.BP = R.pop();
        return R.ret_far();
    }
    R.block(6);
    set_lo(cpu_regs.AX, R.arg_byte(3));
    tns_voice_detail::call_slot(R, {cpu_regs.AX, R.arg(1), R.arg(0)}, CALL_RETURN, D::Rid::drv_slot_channel_volume);
    tns_voice_detail::drop_and_return(R, 3, CALL_RETURN);
}

template <class D>
void tns_control_change_at_783() {
    DrvHere<D> R{D::Rid::drv_slot_control_change_at_783};
    tns_voice_detail::drop_and_return(R, 3, 0x0783);
}

// Voices 0 to 4: the chip's divisor 0 and attenuation 15; voice 5: the speaker off.
// Its 32 bytes up to 07B3h: PUSH BP; MOV BP,SP; MOV AL,[BP+6]; CMP AL,4;
// JA; a chip voice's MOV DX,0; CALL; MOV AX,[BP+6]; CALL; POP BP; RETF;
// the speaker's IN, AND, OUT; POP BP; RETF. A chip voice runs 11 of them
// (no layout of its steps holds fewer), the speaker 10.
template <class D>
void tns_voice_stop() {
    DrvHere<D> R{D::Rid::drv_slot_voice_stop};
    R.block(5);
    R.enter(0);
    const uint8_t voice = R.arg_byte(0);  // MOV AL,[BP+6]; CMP AL,4
    if (voice <= 4) {
        // The bytes past the entry are not known: both calls return to 0793h.
        // The voice is read again for the second (MOV AX,[BP+6]).
        tns_voice_detail::chip_write(R, voice, 0, 0x0793);
        tns_voice_detail::chip_attenuation(R, uint8_t(R.arg(0)), 0, 0x0793);
        R.block(2);  // POP BP; RETF
    } else {
        // IN AL,61h; AND AL,FCh; OUT 61h,AL; POP BP; RETF, one run (the
        // OUT ends none): AL and the flags stay as the AND leaves them up
        // to the far return.
        R.block(5);
        set_lo(cpu_regs.AX, uint8_t(kit_and8(R.in8(0x61), 0xFC)));
        R.out8(0x61, uint8_t(cpu_regs.AX));
    }
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// The voice takes its channel's volume, through the control change's code.
// Up to the call's return point, 26 bytes: PUSH BP; MOV BP,SP;
// MOV BX,[BP+10]; MOV AL,[BX+40]; MOV AH,0; PUSH AX; MOV AX,7; PUSH AX;
// PUSH word [BP+8]; PUSH word [BP+6]; PUSH CS; CALL.
template <class D>
void tns_set_instrument() {
    DrvHere<D> R{D::Rid::drv_slot_set_instrument};
    R.block(12);
    R.enter(0);
    cpu_regs.BX = R.arg(2);
    uint16_t volume = R.ds_byte(uint16_t(cpu_regs.BX + tns_voice_detail::channel::volume));
    cpu_regs.AX = 7;
    tns_voice_detail::call_slot(R, {volume, 7, R.arg(1), R.arg(0)}, 0x07DB, D::Rid::drv_slot_control_change);
    tns_voice_detail::drop_and_return(R, 4, 0x07DB);
}

template <class D>
void tns_set_instrument_at_7db() {
    DrvHere<D> R{D::Rid::drv_slot_set_instrument_at_7db};
    tns_voice_detail::drop_and_return(R, 4, 0x07DB);
}

// A frequency in sixteenths of a hertz: the PIT's count for voices 0 and 5,
// the chip's 10-bit divisor for voices 1 to 4. The 97 bytes to the next
// slot hold, by path: PUSH BP; MOV BP,SP; the voice read, its test for 0
// and the jump (five); for a voice above 0 its compare with 4 and the
// jump (two); the default divisor, the frequency's compare with the
// threshold and the jump (three); the dividend's two words and the DIV,
// the PIT's way with its jump over the chip's (four, three); the record
// read, the two stores, POP BP and RETF (five).
template <class D>
void tns_set_frequency() {
    namespace v = tns_voice_detail::voice;
    DrvHere<D> R{D::Rid::drv_slot_set_frequency};
    R.block(5);
    R.enter(0);
    uint16_t voice = R.arg(0), f = R.arg(2);
    uint16_t d;
    if (voice != 0) R.block(2);
    R.block(3);
    if (voice == 0 || voice > 4) {
        d = 0;
        if (f > 0x124) {
            R.block(4);
            cpu_regs.DX = 0x0123;
            cpu_regs.AX = 0x4DC0;
            R.div16(f);
            d = cpu_regs.AX;
        }
    } else {
        d = 0x3FF;
        if (f > 0x6D6) {
            R.block(3);
            cpu_regs.DX = 0x001B;
            cpu_regs.AX = 0x5030;
            R.div16(f);
            d = cpu_regs.AX;
        }
    }
    R.block(5);
    uint16_t rec = R.arg(1);
    R.set_ds_word(uint16_t(rec + v::base), d);
    R.set_ds_word(uint16_t(rec + v::current), d);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

template <class D>
void tns_set_divisor() {
    namespace v = tns_voice_detail::voice;
    DrvHere<D> R{D::Rid::drv_slot_set_divisor};
    R.block(8);
    R.enter(0);
    uint16_t rec = R.arg(1), d = R.arg(2);
    R.set_ds_word(uint16_t(rec + v::base), d);
    R.set_ds_word(uint16_t(rec + v::current), d);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// The voice's divisor (key or base, detune, bend, modulation) and level
// written to its source. Where its runs lie is not known: they stand at the
// entry, each way charged the instructions its steps need with BX the voice
// record, ES:DI the instrument, SI the divisor table and CX the divisor.
template <class D>
void tns_voice_update() {
    namespace v = tns_voice_detail::voice;
    namespace ins = tns_voice_detail::instrument;
    DrvHere<D> R{D::Rid::drv_slot_voice_update};
    R.block(5);
    R.enter(0);
    const uint16_t rec = R.arg(1);
    if (R.ds_byte(uint16_t(rec + v::in_use)) == 0) {
        R.block(2);  // POP BP; RETF
        cpu_regs.BP = R.pop();
        return R.ret_far();
    }
    // PUSH SI; PUSH DI; LES DI,instrument; the table by the voice:
    // CMP word [BP+6],3; JA; MOV SI,table and the jump past the others (0
    // to 3), or CMP with 4 and its jump and the noise table's MOV and jump
    // (4) or the speaker's MOV (5), which runs on into the join. A run
    // ends at each of those jumps.
    R.block(5);
    R.block(2);
    R.push_regs(Reg::SI, Reg::DI);
    const Far inst = R.arg_far(3);                     // LES DI: the offset word, then the segment
    cpu_regs.ES = inst.seg;
    const uint16_t voice = R.arg(0);                   // CMP word [BP+6],3
    if (voice > 3) R.block(R.arg(0) == 4 ? 2 : 1);  // CMP word [BP+6],4
    auto ins_byte = [&](uint16_t field) { return R.byte_at(inst.seg, uint16_t(inst.off + field)); };
    uint16_t table = tns_voice_detail::update_table<D>(voice);
    auto T = [&](uint8_t n) { return R.cs_word(uint16_t(table + 2 * n)); };
    // MOV AL,[BX+3]; CMP byte ES:[DI+53],1; the jump.
    R.block(3);
    uint8_t key = R.ds_byte(uint16_t(rec + v::key));
    uint16_t d;
    if (ins_byte(ins::key_mode) == 1) {
        // ADD AL,[BX+34]; PUSH BX; MOV BL,AL; XOR BH,BH; SHL BX,1;
        // MOV CX,CS:[BX+SI]; POP BX; the jump past the base's load.
        R.block(8);
        key = uint8_t(key + R.ds_byte(uint16_t(rec + v::key_offset)));
        d = T(key);
    } else {
        R.block(1);  // MOV CX,[BX+4]
        d = R.ds_word(uint16_t(rec + v::base));
    }
    // The key stored and kept in DL; MOV AL,detune; CBW; SUB CX,AX (5), and
    // on in the same run (no jump or target between) the bend's load, its
    // test and jump (6).
    R.block(5 + 6);
    R.set_cs_byte(D::cs::effective_key, key);
    d = uint16_t(d - uint16_t(int16_t(int8_t(ins_byte(ins::detune)))));
    int16_t bend = int16_t(R.ds_word(uint16_t(R.arg(2) + tns_voice_detail::channel::bend)));
    // A bend: the other key's index from DL (ADD or SUB DL,range; XOR DH,DH;
    // SHL DX,1; PUSH BX; MOV BX,DX), its word and the difference (2), POP BX;
    // the compare with 1000h and its jump (up; the ADD of 80h one more) or
    // NEG (down); MUL; the shift (three SHL AX,1; RCL DX,1: CX holds the
    // divisor); the divisor's change; the up way's jump past the down way's.
    // Runs: the sign's jump (1); up, to the compare's jump (11), the ADD
    // (1) and from its join to the jump (7); down, the jump's target on (16).
    d = key_bend::bent(
        R, table, d, bend, [&] { return key; }, [&] { return ins_byte(ins::bend_range); }, [] {}, {1, 11, 7, 16});
    R.block(8);
    if (ins_byte(ins::mod1_to) == 2) d = uint16_t(d + R.ds_word(uint16_t(rec + v::mod1)));
    if (ins_byte(ins::mod2_to) == 2) d = uint16_t(d + R.ds_word(uint16_t(rec + v::mod2)));
    R.set_ds_word(uint16_t(rec + v::current), d);
    // The level (10) and, in the same run (its steps hold no jump), the
    // second modulation's target compared with 3 and the jump (2).
    // The level indexes both volume tables by the voice, loaded from the
    // frame (no register holds it: the head compared it in memory, the
    // bend's product took AX, CX and DX) into the index register its
    // tables' XLATs then take over.
    R.block(10 + 2);
    auto level_of = [&](uint8_t index) {
        return R.cs_byte(uint16_t(D::cs::level_table + R.cs_byte(uint16_t(D::cs::volume_matrix + index))));
    };
    const uint16_t index = R.arg(0);
    const uint8_t volume = R.cs_byte(uint16_t(D::cs::voice_volume + index));
    const uint8_t velocity = R.cs_byte(uint16_t(D::cs::velocity_volume + index));
    uint8_t level = level_of(uint8_t(volume << 4 | velocity));
    if (ins_byte(ins::mod2_to) == 3) {
        // MOV CL,4; SHL AL,CL; MOV BX,[BP+8]; OR AL,[BX+21]; the two tables'
        // MOV BX and CS: XLAT.
        R.block(8);
        const uint16_t record = R.arg(1);
        level = level_of(uint8_t(level << 4 | R.ds_byte(uint16_t(record + v::mod2 + 1))));
    }
    // The source by the voice: its compare with 0 and the jump, then for
    // the others its compare with 4 and the jump, and for voice 5 the
    // volume's test and its jump: a run each. Each compare reads the word
    // in the frame (CMP word [BP+6]): BX holds a table by now.
    R.block(2);
    const bool first = R.arg(0) == 0;
    if (!first) R.block(2);
    const bool chip = !first && R.arg(0) <= 4;
    if (!first && !chip) R.block(2);
    if (first) {
        // MOV BL,AL; MOV AL,DL; OUT C6h,AL; MOV AL,BL; MOV CL,4; SHL AL,CL;
        // AND AL,E0h; MOV AH,DH; AND AH,0Fh; OR AL,AH; OUT C7h,AL; the jump
        // to the exit.
        R.block(12);
        R.out8(0xC6, uint8_t(d));
        R.out8(0xC7, uint8_t(((level << 4) & 0xE0) | ((d >> 8) & 0x0F)));
    } else if (chip) {
        // Where the two calls lie in the code is not known: they return to
        // the entry. The level moved to AH in the run of the attenuation's
        // MOV AL and CALL; the jump to the exit after the divisor's call.
        tns_voice_detail::chip_attenuation(R, uint8_t(voice), level, R.entry, 1);
        tns_voice_detail::chip_write(R, uint8_t(voice), d, R.entry);
        R.block(1);
    } else if (R.cs_byte(uint16_t(D::cs::voice_volume + 5)) != 0) {
        R.block(8);
        R.out8(0x42, uint8_t(d));
        R.out8(0x42, uint8_t(d >> 8));
        R.out8(0x61, uint8_t(R.in8(0x61) | 0x03));
    } else {
        R.block(4);
        R.out8(0x61, uint8_t(R.in8(0x61) & 0xFC));
    }
    R.block(4);
    R.pop_regs(Reg::DI, Reg::SI);
    cpu_regs.BP = R.pop();
    R.ret_far();
}
