#pragma once

#include "drivers/common/key_bend.h"
#include "drivers/kit/driver.h"
#include "drivers/spk7/spk_voice.h"

namespace spk_voice_detail {

namespace voice {
constexpr uint16_t in_use = 1, key = 3, base = 4, current = 6, mod2 = 20, mod1 = 28, key_offset = 34;
}
namespace instrument {
constexpr uint16_t repeat = 5, sample = 6, has_sound = 10, detune = 17, bend_range = 18, mod2_to = 25, mod1_to = 40,
                   key_mode = 53;
}
constexpr uint16_t channel_bend = 38;
constexpr uint8_t FORMAT_ENDLESS = 6;

template <class D>
uint16_t key_count(const DrvHere<D>& R, uint8_t key) {
    return R.cs_word(uint16_t(D::cs::key_divisors + 2 * key));
}

// 03E9h ADD SP,0Ah (the play routine's five argument words); POP BP; RETF
template <class D>
void note_on_tail(const DrvHere<D>& R) {
    R.block(3, Ip{0x03E9});
    cpu_regs.SP = uint16_t(cpu_regs.SP + 10);
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// The voice's byte cleared and the far return: the run at 0422h, the
// return point of voice 0's call of playback_reset, which the other voices
// jump to. Its 14 bytes up to the set-instrument slot at 0430h hold five
// instructions (the voice loaded, its byte's address formed or AL zeroed,
// the store, POP BP, RETF); four would leave three bytes over.
template <class D>
void voice_stop_tail(const DrvHere<D>& R) {
    R.block(5, Ip{0x0422});
    R.set_cs_byte(uint16_t(D::cs::voice_active + R.arg(0)), 0);
    R.leave();
    R.ret_far();
}

}  // namespace spk_voice_detail

// A tone voice takes the key's count (key FFh: the count set before) and
// sounds; voice 0 plays the instrument's sound at the key's rate.
template <class D>
void spk_note_on() {
    namespace v = spk_voice_detail::voice;
    namespace ins = spk_voice_detail::instrument;
    DrvHere<D> R{D::Rid::drv_slot_note_on};
    R.block(4);
    R.enter(0);
    if (R.arg(0) != 0) {
        // MOV BX,[BP+8]; MOV AL,[BP+12]; MOV [BX+3],AL; CMP AL,FFh; JZ.
        R.block(5);
        const uint16_t rec = R.arg(1);
        const uint8_t key = R.arg_byte(3);
        R.set_ds_byte(uint16_t(rec + v::key), key);
        if (key != 0xFF) {
            // The key widened and doubled into BX (MOV BL,AL; XOR BH,BH;
            // SHL BX,1), the table's word loaded, the record's offset
            // loaded again (SI and DI are the caller's: BX is the one index
            // register free) and the word stored twice.
            R.block(7);
            const uint16_t count = spk_voice_detail::key_count(R, key);
            const uint16_t again = R.arg(1);
            R.set_ds_word(uint16_t(again + v::base), count);
            R.set_ds_word(uint16_t(again + v::current), count);
        }
        // The voice loaded into an index register, its byte set, POP BP; RETF.
        R.block(4);
        R.set_cs_byte(uint16_t(D::cs::voice_active + R.arg(0)), 0xFF);
        R.leave();
        return R.ret_far();
    }
    Far inst = R.arg_far(5);
    R.block(3);
    if (R.byte_at(inst.seg, uint16_t(inst.off + ins::has_sound)) == 0) {
        R.block(2);  // POP BP; RETF
        R.leave();
        return R.ret_far();
    }
    // The repeat count: 1 loaded, the instrument's +5 tested and the jump on
    // it; an endless sound's 0 in a run of its own before the jump's target.
    R.block(3);
    uint16_t repeat = R.byte_at(inst.seg, uint16_t(inst.off + ins::repeat)) == spk_voice_detail::FORMAT_ENDLESS ? 0 : 1;
    if (repeat == 0) R.block(1);
    // BX serves the record, the rate's index and the instrument in turn:
    // the key stored (MOV BX,[BP+8]; MOV AL,[BP+12]; MOV [BX+3],AL), its
    // rate looked up (MOV BL,AL; XOR BH,BH; SHL BX,1; MOV AX,CS:[BX+138h])
    // and stored twice after the record's offset is loaded again (3), the
    // five argument words pushed with LES BX taking the instrument back
    // (PUSH CX; PUSH AX; LES; two PUSH ES:[BX+n]; the constant voice 0 by
    // MOV and PUSH), PUSH CS and the CALL.
    R.block(19);
    const uint16_t rec = R.arg(1);
    const uint8_t key = R.arg_byte(3);
    R.set_ds_byte(uint16_t(rec + v::key), key);
    const uint16_t rate = R.cs_word(uint16_t(D::cs::sample_rates + 2 * key));
    const uint16_t again = R.arg(1);
    R.set_ds_word(uint16_t(again + v::base), rate);
    R.set_ds_word(uint16_t(again + v::current), rate);
    R.push(repeat);
    R.push(rate);
    inst = R.arg_far(5);
    // PUSH ES:[BX+8], then PUSH ES:[BX+6]: the sample's segment read first.
    R.push(R.word_at(inst.seg, uint16_t(inst.off + ins::sample + 2)));
    R.push(R.word_at(inst.seg, uint16_t(inst.off + ins::sample)));
    R.push(0);
    R.push(R.cs);
    R.push(0x03E9);
    DrvHere<D>::run(D::Rid::drv_slot_play_sample);
    cpu_regs.CS = R.cs;
    spk_voice_detail::note_on_tail(R);
}

template <class D>
void spk_note_on_at_3e9() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_3e9};
    spk_voice_detail::note_on_tail(R);
}

template <class D>
void spk_channel_volume() {
    DrvHere<D> R{D::Rid::drv_slot_channel_volume};
    R.block(8);
    R.enter(0);
    const uint16_t v = R.arg(0);  // MOV BX,[BP+6], then the volume's MOV AL,[BP+0Ah]
    R.set_cs_byte(uint16_t(D::cs::voice_volume + v), R.arg_byte(2));
    R.leave();
    R.ret_far();
}

// Voice 0 stops its sample first; the voice is then off. The 12 bytes up to
// 0422h: PUSH BP; MOV BP,SP; CMP word [BP+6],0; JNZ to 0422h; CALL.
template <class D>
void spk_voice_stop() {
    DrvHere<D> R{D::Rid::drv_slot_voice_stop};
    R.block(4);
    R.enter(0);
    if (R.arg(0) == 0) {
        R.block(1);
        R.call_near(Ip{0x0422}, D::Rid::playback_reset);
    }
    spk_voice_detail::voice_stop_tail(R);
}

template <class D>
void spk_voice_stop_at_422() {
    DrvHere<D> R{D::Rid::drv_slot_voice_stop_at_422};
    spk_voice_detail::voice_stop_tail(R);
}

// A frequency in sixteenths of a hertz to a PIT count: 1234DC0h / f, 0 up to 304.
template <class D>
void spk_set_frequency() {
    namespace v = spk_voice_detail::voice;
    DrvHere<D> R{D::Rid::drv_slot_set_frequency};
    // Its 42 bytes up to the voice update at 045Fh: PUSH BP; MOV BP,SP;
    // CMP word [BP+6],0; the jump; POP BP; RETF for voice 0; MOV AX,0;
    // MOV CX,[BP+10]; CMP CX,130h; JBE; MOV DX,123h; MOV AX,4DC0h; DIV CX;
    // and the stores' run.
    R.block(4);
    R.enter(0);
    if (R.arg(0) == 0) {
        R.block(2);  // POP BP; RETF
        R.leave();
        return R.ret_far();
    }
    R.block(4, Ip{uint16_t(R.entry + 0x0B)});  // the JNZ's landing, past voice 0's way out
    uint16_t f = R.arg(2);
    uint16_t count = 0;
    cpu_regs.AX = 0;
    cpu_regs.CX = f;
    if (f > 0x130) {
        R.block(3);
        cpu_regs.DX = 0x0123;
        cpu_regs.AX = 0x4DC0;
        R.div16(f);
        count = cpu_regs.AX;
    }
    // MOV BX,[BP+8]; MOV [BX+4],AX; MOV [BX+6],AX; POP BP; RETF: the JBE's
    // landing, the last 11 bytes.
    R.block(5, Ip{uint16_t(R.entry + 0x1F)});
    uint16_t rec = R.arg(1);
    R.set_ds_word(uint16_t(rec + v::base), count);
    R.set_ds_word(uint16_t(rec + v::current), count);
    R.leave();
    R.ret_far();
}

// The voice's sounding count from its key or base count, the instrument's
// detune, the channel's bend and the selected modulation words.
template <class D>
void spk_voice_update() {
    namespace v = spk_voice_detail::voice;
    namespace ins = spk_voice_detail::instrument;
    DrvHere<D> R{D::Rid::drv_slot_voice_update};
    R.block(6);
    R.enter(0);
    R.push_regs(Reg::SI);
    auto done = [&] {
        R.block(3);
        R.pop_regs(Reg::SI);
        R.leave();
        R.ret_far();
    };
    if (R.cs_byte(D::cs::voice_active) != 0) return done();
    uint16_t rec = R.arg(1);
    R.block(3);
    if (R.ds_byte(uint16_t(rec + v::in_use)) == 0) return done();
    Far inst = R.arg_far(3);
    cpu_regs.ES = inst.seg;
    auto ins_byte = [&](uint16_t field) { return R.byte_at(inst.seg, uint16_t(inst.off + field)); };
    // LES BX,instrument; MOV AL,[SI+3]; CMP byte ES:[BX+53],1; the jump.
    R.block(4);
    uint8_t key = R.ds_byte(uint16_t(rec + v::key));
    uint16_t count;
    if (ins_byte(ins::key_mode) == 1) {
        // ADD AL,[SI+34]; the key into BX, doubled (MOV BL,AL; XOR BH,BH;
        // SHL BX,1); its word; the jump past the base's load; LES BX again.
        R.block(7);
        key = uint8_t(key + R.ds_byte(uint16_t(rec + v::key_offset)));
        count = spk_voice_detail::key_count(R, key);
        inst = R.arg_far(3);  // LES BX again: the key's index took BX
        cpu_regs.ES = inst.seg;
    } else {
        R.block(1);  // MOV CX,[SI+4]
        count = R.ds_word(uint16_t(rec + v::base));
    }
    // The key stored; the detune's MOV AL, CBW, SUB. DX is left as it was
    // on every way without a bend, so no register keeps the key: a bend
    // takes it back from effective_key. The same run (no jump or target
    // between) goes on with the bend's load, its test and jump (6).
    R.block(4 + 6);
    R.set_cs_byte(D::cs::effective_key, key);
    count = uint16_t(count - uint16_t(int16_t(int8_t(ins_byte(ins::detune)))));
    int16_t bend = int16_t(R.ds_word(uint16_t(R.arg(2) + spk_voice_detail::channel_bend)));
    // The key loaded again (MOV DL,CS:[effective_key]), the other key's
    // index formed from it (ADD or SUB DL,range; XOR DH,DH; MOV BX,DX;
    // SHL BX,1), its word and the difference (2), then up the compare and
    // its jump (9 to there), or down NEG; MUL, the shift (three SHL AX,1;
    // RCL DX,1: CX holds the count), the count's change, LES BX to take the
    // instrument back, and up the jump past the down way's code (10 from the
    // join): 19 up, 17 down.
    count = key_bend::bent(
        R, D::cs::key_divisors, count, bend, [&] { return R.cs_byte(D::cs::effective_key); },
        [&] { return ins_byte(ins::bend_range); },
        [&] {
            inst = R.arg_far(3);  // LES BX again: the other key's index took BX
            cpu_regs.ES = inst.seg;
        },
        {0, 9, 10, 17});
    R.block(6);
    if (ins_byte(ins::mod1_to) == 2) count = uint16_t(count + R.ds_word(uint16_t(rec + v::mod1)));
    if (ins_byte(ins::mod2_to) == 2) count = uint16_t(count + R.ds_word(uint16_t(rec + v::mod2)));
    R.block(5);
    R.set_cs_word(uint16_t(D::cs::voice_divisor + 2 * R.arg(0)), count);
    R.set_ds_word(uint16_t(rec + v::current), count);
    done();
}

template <class D>
void spk_set_divisor() {
    namespace v = spk_voice_detail::voice;
    DrvHere<D> R{D::Rid::drv_slot_set_divisor};
    // Its 17 bytes: PUSH BP; MOV BP,SP; MOV BX,[BP+8]; MOV AX,[BP+10];
    // MOV [BX+4],AX; MOV [BX+6],AX; POP BP; RETF.
    R.block(8);
    R.enter(0);
    uint16_t rec = R.arg(1), count = R.arg(2);
    R.set_ds_word(uint16_t(rec + v::base), count);
    R.set_ds_word(uint16_t(rec + v::current), count);
    R.leave();
    R.ret_far();
}

template <class D>
void spk_key_divisor() {
    DrvHere<D> R{D::Rid::drv_slot_key_divisor};
    R.block(8);
    R.enter(0);
    uint8_t key = uint8_t(R.arg(1));
    uint16_t count = spk_voice_detail::key_count(R, key);
    // The sign's jump, a run of its own; then the count moved from AX to CX;
    // the other key's index (MOV BL,[BP+8]; ADD or SUB BL,[BP+12]; XOR BH,BH;
    // SHL BX,1), its word and the difference (2); the bend loaded; up the
    // compare with 1000h and its jump (10 to there), or down NEG; MUL; the
    // shift (three SHL AX,1; RCL DX,1: SI is kept, CX holds the count); the
    // count's change and MOV AX,CX; up the jump past the down way's code (10
    // from the join): 21 up, 19 down.
    // The bend's test, then on its way the key and the range from the frame
    // for the index and the bend loaded again after the other key's word.
    const int16_t bend = int16_t(R.arg(2));
    cpu_regs.AX = key_bend::bent(
        R, D::cs::key_divisors, count, bend, [&] { return R.arg_byte(1); }, [&] { return R.arg_byte(3); },
        [&] { (void)R.arg(2); }, {1, 10, 10, 18});
    R.block(2);
    R.leave();
    R.ret_far();
}

// The one voice the speaker plays this tick: a sample leaves it alone;
// else voice 6, 5, then the pairs 3/4 and 1/2 two ticks each in turn. Where
// its runs lie is not known: they stand at the entry, each charged on the
// way that runs it (a voice's test is CMP and the jump on it).
template <class D>
void spk_voices_tick() {
    DrvHere<D> R{D::Rid::drv_slot_voices_tick};
    // PUSH BP; PUSH DS; MOV AX,CS; MOV DS,AX; voice 0's byte copied (MOV AL;
    // MOV); the loop's count loaded.
    R.block(7);
    R.push(cpu_regs.BP);
    R.push(cpu_regs.DS);
    cpu_regs.AX = R.cs;
    cpu_regs.DS = cpu_regs.AX;
    auto sounding = [&](int v) { return R.cs_byte(uint16_t(D::cs::voice_sounding + v)) != 0; };
    R.set_cs_byte(D::cs::voice_sounding, R.cs_byte(D::cs::voice_active));
    for (int v = 6;; v--) {
        // The voice's byte loaded, its volume tested and the jump on it; a
        // muted voice's AL = 0 before the jump's target; the store, the
        // count's decrement and the jump back.
        R.block(3);
        uint8_t on = R.cs_byte(uint16_t(D::cs::voice_active + v));
        if (R.cs_byte(uint16_t(D::cs::voice_volume + v)) == 0) {
            R.block(1);
            on = 0;
        }
        R.block(3);
        R.set_cs_byte(uint16_t(D::cs::voice_sounding + v), on);
        if (v == 1) break;
        R.poll();  // the loop's head: its place is not known
    }
    R.block(3);
    if (!sounding(0)) {
        auto test = [&](int v) {
            R.block(2);
            return sounding(v);
        };
        int chosen = 0;
        if (test(6)) chosen = 6;
        else if (test(5)) chosen = 5;
        else if (test(3) || test(4)) {
            R.block(2);  // TEST of tick_count's bit 1 and the jump on it
            if (R.cs_byte(D::cs::tick_count) & 2) {
                if (test(1)) chosen = 1;
                else if (test(2)) chosen = 2;
            }
            if (chosen == 0) chosen = test(3) ? 3 : 4;
        } else if (test(1)) chosen = 1;
        else if (test(2)) chosen = 2;
        if (chosen == 0) {
            R.block(4);  // IN, AND, OUT and the jump to the end
            R.out8(0x61, uint8_t(R.in8(0x61) & 0xFE));
        } else {
            R.block(2);  // the chosen voice's count loaded and the jump to the ports
            uint16_t count = R.cs_word(uint16_t(D::cs::voice_divisor + 2 * chosen));
            // OUT 42h,AL; MOV AL,AH; OUT 42h,AL; IN AL,61h; OR AL,3; OUT 61h,AL.
            R.block(6);
            R.out8(0x42, uint8_t(count));
            R.out8(0x42, uint8_t(count >> 8));
            R.out8(0x61, uint8_t(R.in8(0x61) | 0x03));
        }
    }
    R.block(4);  // the count's increment, POP DS, POP BP, RETF
    R.set_cs_byte(D::cs::tick_count, uint8_t(R.cs_byte(D::cs::tick_count) + 1));
    cpu_regs.DS = R.pop();
    cpu_regs.BP = R.pop();
    R.ret_far();
}
