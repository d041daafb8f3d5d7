#pragma once

#include "drivers/common/fm_instrument.h"
#include "drivers/common/fm_voice_impl.h"
#include "drivers/kit/driver.h"

namespace fm_instrument_detail {

using fm_voice_detail::low;
using fm_voice_detail::write_reg;

namespace voice {
constexpr uint16_t state = 1, key = 3, pitch = 4, tuned_pitch = 6, mod_a = 20, mod_b = 28, key_offset = 34;
constexpr uint16_t instrument = 16;
}
namespace channel {
constexpr uint16_t bend = 38;
constexpr uint16_t effect_values[3] = {41, 43, 44};
}
namespace instrument {
constexpr uint16_t fine_tune = 17, bend_range = 18, effect_codes = 22, code_a = 25, code_b = 40, code_key = 53;
constexpr uint16_t connection = 68, feedback = 69, modulator = 70, carrier = 82;
}
constexpr uint8_t EFFECT_PITCH_WORD = 0x90, EFFECT_KEY = 0x91;

// The controller pairs of set-instrument from pair `first` on (AX = c,
// ES:BX = instrument, CX and DX as the previous pair left them); `charged`:
// the first pair's test is charged already, in the caller's run. The third
// pair has the second's 15 bytes (the same instructions, their
// displacements a byte each), so its call returns 15 bytes past 00C6h, at
// 00D5h, where its jump past the pair lands too: the exit stands there.
template <class D>
void effect_pairs(const DrvHere<D>& R, int first, bool charged = false) {
    static constexpr uint16_t rets[3] = {D::code(0x00B7), D::code(0x00C6), uint16_t(D::code(0x00C6) + 15)};
    uint16_t s = R.arg(2);
    for (int i = first; i < 3; i++) {
        // A pair's run starts where the pair before it ends, past its call:
        // at that call's return point. MOV DL from the channel record; the
        // test of DX; the jump past the pair (the 15 bytes from 00B7h to
        // 00C6h hold these three and the code's load and CALL).
        if (!(charged && i == first)) R.block(3, i == 0 ? Ip{R.entry} : Ip{rets[i - 1]});
        cpu_regs.DX = uint16_t((cpu_regs.DX & 0xFF00u) | R.byte_at(cpu_regs.DS, uint16_t(s + channel::effect_values[i])));
        if (cpu_regs.DX == 0) continue;
        R.block(2);
        cpu_regs.CX = uint16_t((cpu_regs.CX & 0xFF00u) |
                               R.byte_at(cpu_regs.ES, uint16_t(cpu_regs.BX + instrument::effect_codes + i)));
        R.call_near(Ip{rets[i]}, D::Rid::fm_effect);
    }
    // POP BP; RETF (the four bytes to the next routine at 00D9h hold two
    // more, which this code does not know).
    R.block(2, Ip{rets[2]});
    cpu_regs.BP = R.pop();  // entered from outside, the pop takes what lies there
    R.ret_far();
}

// The instrument of a voice record: ES:BX.
template <class D>
void instrument_of(const DrvHere<D>& R, uint16_t v_rec) {
    Far i = R.far_at(cpu_regs.DS, uint16_t(v_rec + voice::instrument));
    cpu_regs.ES = i.seg;
    cpu_regs.BX = i.off;
}

// fm_set_level for channel c with its last velocity and volume x; `before`:
// the instructions of the caller's run ahead of the volume's load.
template <class D>
void set_level(const DrvHere<D>& R, uint16_t c, uint8_t x, uint32_t before = 0) {
    R.block(4 + before);
    cpu_regs.AX = c;
    cpu_regs.CX = uint16_t(x << 8 | R.cs_byte(uint16_t(D::cs::note_velocity + c)));
    R.call_near(Ip{R.entry}, D::Rid::fm_set_level);
}

// CL = code, DX = value, AX = c: fm_effect, in a run of `instructions`
// (the code's and the value's loads and the CALL where the rest is set).
template <class D>
void effect(const DrvHere<D>& R, uint8_t code, uint16_t value, uint16_t c, uint32_t instructions = 3) {
    R.block(instructions);
    cpu_regs.CX = code;
    cpu_regs.DX = value;
    cpu_regs.AX = c;
    R.call_near(Ip{R.entry}, D::Rid::fm_effect);
}

// The bend step from the shifts on: DX:AX = the product, CX = p; the
// shifted product's bits 8-23 added to p (up) or taken from it (down).
inline uint16_t bend_finish(bool up) {
    uint16_t w = uint16_t((cpu_regs.AX >> 8) | (cpu_regs.DX << 8));
    return up ? uint16_t(cpu_regs.CX + w) : uint16_t(cpu_regs.CX - w);
}

// Five single arithmetic shifts of DX:AX, each a loop turn; their place is
// not known and stands at `at`, the routine's start.
template <class D>
void shift_product(const DrvHere<D>& R, Ip at) {
    for (int i = 0; i < 5; i++) {
        R.block(3, at);
        uint32_t v = uint32_t(cpu_regs.DX) << 16 | cpu_regs.AX;
        v = uint32_t(int32_t(v) >> 1);
        cpu_regs.DX = uint16_t(v >> 16);
        cpu_regs.AX = uint16_t(v);
        if (i < 4) R.poll(at);
    }
}

// The bend from its test of b on, that test's run charged already: p bent
// by b towards the key moved by r semitones, the product and p kept in DX:AX
// and CX; the upward bend's run after its shifts starts at `up_end`. The
// jump on b's sign is a run of its own; the CALL of fm_pitch_word is one
// upwards, where the jump falls through, and downwards, at its target, the
// range's NEG comes first. The places the texts do not give (those runs,
// the call's return point, the shifts, the downward end) stand at `at`,
// the start of the routine the bend lies in, from every entry of it alike.
template <class D>
uint16_t bend_from_test(const DrvHere<D>& R, uint16_t p, uint8_t k, uint8_t r, uint16_t b, Ip at, Ip up_end) {
    if (b == 0) return p;
    bool up = int16_t(b) > 0;
    R.block(1, at);
    R.block(up ? 1 : 2, at);
    cpu_regs.CX = p;
    cpu_regs.AX = uint16_t((up ? r : uint8_t(-r)) << 8 | k);
    R.call_near(at, D::Rid::fm_pitch_word);
    // Upwards d = t - p, the product and the shift count up to the loop's
    // head: the 33 bytes from 03C7h to 03E8h hold the arguments' run, the
    // direction's, these three and one turn of the shifts (SAR; RCR; LOOP).
    // Downwards d = p - t (two), b negated, the product and the count.
    R.block(up ? 3 : 6, at);
    uint16_t t = cpu_regs.AX;
    int16_t d = int16_t(up ? uint16_t(t - p) : uint16_t(p - t));
    int16_t m = int16_t(up ? b : uint16_t(-b));
    uint32_t product = uint32_t(int32_t(d) * int32_t(m));
    cpu_regs.AX = uint16_t(product);
    cpu_regs.DX = uint16_t(product >> 16);
    shift_product(R, at);
    // Bits 8-23 of the product into AX (two) and added to p, then the JMP
    // past the downward way (the upward way lies first, at the sign jump's
    // fall-through); downwards the word taken from p and the difference
    // moved back into AX.
    R.block(4, up ? up_end : at);
    return bend_finish(up);
}

// Voice update's bend: p into CX, the key and the range into AL and AH, the
// channel record's pointer, the test of its bend and the jump past the bend.
template <class D>
uint16_t bend(const DrvHere<D>& R, uint16_t p, uint8_t k, uint8_t r, uint16_t b, Ip at) {
    R.block(6, at);
    return bend_from_test(R, p, k, r, b, at, at);
}

// voice update from step 4 on: AX = p, DI = the voice record, ES:BX = the instrument.
template <class D>
void voice_update_from_p(const DrvHere<D>& R) {
    uint16_t v = R.arg(0), vr = cpu_regs.DI;
    uint16_t c = uint16_t(v - 1);
    uint16_t es = cpu_regs.ES, bx = cpu_regs.BX;
    auto ib = [&](uint16_t off) { return R.byte_at(es, uint16_t(bx + off)); };
    uint16_t p = cpu_regs.AX;
    R.block(4, Ip{D::code(0x02D4)});  // from the key's fm_pitch_word call's return point, or past it
    if (ib(instrument::code_b) == EFFECT_PITCH_WORD) p = uint16_t(p + R.word_at(cpu_regs.DS, uint16_t(vr + voice::mod_b)));
    R.block(4);
    if (ib(instrument::code_a) == EFFECT_PITCH_WORD) p = uint16_t(p + R.word_at(cpu_regs.DS, uint16_t(vr + voice::mod_a)));
    const uint8_t key = R.byte_at(cpu_regs.DS, uint16_t(vr + voice::key));
    const uint8_t range = ib(instrument::bend_range);
    const uint16_t s = R.arg(2);  // the channel record's pointer, loaded for the test of its bend
    const uint16_t by = R.word_at(cpu_regs.DS, uint16_t(s + channel::bend));
    p = bend(R, p, key, range, by, Ip{R.entry});
    // The fine tune added and stored (5), on into the low byte's write (3).
    R.block(5 + 3);
    p = uint16_t(p + uint16_t(int16_t(int8_t(ib(instrument::fine_tune)))));
    R.set_word_at(cpu_regs.DS, uint16_t(vr + voice::tuned_pitch), p);
    write_reg(R, uint8_t(0xA0 + c), low(p), 0);
    // The key-on bit: MOV AL,2; SUB AL,[DI+1]; MOV CL,5; SHL AL,CL; p's high
    // byte ORed in; the register stepped to B0h + c; CALL.
    const uint8_t st = R.byte_at(cpu_regs.DS, uint16_t(vr + voice::state));
    write_reg(R, uint8_t(0xB0 + c), uint8_t(uint8_t((2 - st) << 5) | (p >> 8)), 7);
    cpu_regs.ES = es;
    cpu_regs.BX = bx;
    // CX and DX cleared and AX = c (four) before the first effect's code and
    // value loads and CALL.
    // Each effect's code loaded before its value.
    const uint8_t key_code = ib(instrument::code_key);
    effect(R, key_code, R.byte_at(cpu_regs.DS, uint16_t(vr + voice::key_offset)), c, 7);
    const uint8_t b_code = ib(instrument::code_b);
    effect(R, b_code, R.word_at(cpu_regs.DS, uint16_t(vr + voice::mod_b)), c);
    const uint8_t a_code = ib(instrument::code_a);
    effect(R, a_code, R.word_at(cpu_regs.DS, uint16_t(vr + voice::mod_a)), c);
    R.block(3);
    cpu_regs.DI = R.pop();
    cpu_regs.BP = R.pop();
    R.ret_far();
}

}  // namespace fm_instrument_detail

// AH = operator offset, ES:BX = OperatorParams: its five registers.
template <class D>
void fm_load_operator() {
    using fm_instrument_detail::write_reg;
    DrvHere<D> R{D::Rid::fm_load_operator};
    // Each register's value formed and written in one run: the pushes (2)
    // run on into the first value (16); after each call's return the next
    // value (5, the last 2); every write's three with it.
    R.block(2 + 16 + 3);
    R.push_regs(Reg::AX, Reg::CX);
    uint8_t op = uint8_t(cpu_regs.AX >> 8);
    auto P = [&](int i) { return R.byte_at(cpu_regs.ES, uint16_t(cpu_regs.BX + i)); };
    // Each value's bytes read one by one, in the order they are shifted in.
    uint8_t v = P(10);
    for (int i : {9, 8, 7}) {
        const uint8_t next = P(i);
        v = uint8_t(v << 1 | next);
    }
    const uint8_t multiplier = P(6);
    write_reg(R, uint8_t(0x20 + op), uint8_t(uint8_t(v << 4) | multiplier), 0);
    R.block(5 + 3);
    auto pair = [&](int high, int shift, int low_byte) {
        const uint8_t h = P(high);
        const uint8_t l = P(low_byte);
        return uint8_t(uint8_t(h << shift) | l);
    };
    write_reg(R, uint8_t(0x40 + op), pair(5, 6, 4), 0);
    R.block(5 + 3);
    write_reg(R, uint8_t(0x60 + op), pair(0, 4, 1), 0);
    R.block(5 + 3);
    write_reg(R, uint8_t(0x80 + op), pair(2, 4, 3), 0);
    R.block(2 + 3);
    write_reg(R, uint8_t(0xE0 + op), P(11), 0);
    R.block(3);
    R.pop_regs(Reg::CX, Reg::AX);
    R.ret_near();
}

// CX = effect code, DX = value: codes 81h-85h call their handler from the
// effect table. The handlers are the driver file's own code, which this
// translation does not carry: the call comes straight back, every register
// as it was.
template <class D>
void fm_effect() {
    DrvHere<D> R{D::Rid::fm_effect};
    R.block(6);
    R.push_regs(Reg::CX, Reg::SI);
    if (cpu_regs.CX >= 0x81 && cpu_regs.CX <= 0x85) {
        R.block(5);
        cpu_regs.CX = cpu_regs.SI = uint16_t(2 * (cpu_regs.CX - 0x81));
        uint16_t handler = R.cs_word(uint16_t(D::cs::effect_table + cpu_regs.SI));
        R.push(R.entry);
        R.block(1, Ip{handler});  // its RET
        R.ret_near();
    }
    R.block(3);
    R.pop_regs(Reg::SI, Reg::CX);
    R.ret_near();
}

// Voice, voice record (not read), channel record, far instrument: the FM
// channel programmed with the instrument, then the channel's controller
// values applied through the instrument's effect codes.
template <class D>
void drv_slot_set_instrument() {
    using namespace fm_instrument_detail;
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::drv_slot_set_instrument};
    // The voice's tests compare the word in the frame (CMP word [BP+6]);
    // the channel is loaded from it again after them.
    R.block(4);
    R.enter(0);
    if (drv_sample_voice_arg(R, 0)) {
        R.block(2);
        R.leave();
        return R.ret_far();
    }
    const uint16_t c = uint16_t(R.arg(0) - 1);
    Far i = R.arg_far(3);
    cpu_regs.ES = i.seg;
    cpu_regs.BX = i.off;
    auto ib = [&](uint16_t off) { return R.byte_at(i.seg, uint16_t(i.off + off)); };
    R.block(6 + 3);  // in one run with the feedback register's write
    const uint8_t feedback = ib(instrument::feedback);
    const uint8_t connection = ib(instrument::connection);
    write_reg(R, uint8_t(0xC0 + c), uint8_t(uint8_t(feedback << 1) | connection), 0);
    for (auto [which, params] : {std::pair{0, instrument::modulator}, std::pair{1, instrument::carrier}}) {
        R.block(5);
        cpu_regs.ES = i.seg;
        cpu_regs.BX = uint16_t(i.off + params);
        uint8_t op = R.cs_byte(uint16_t(D::cs::op_offset_table + 2 * c + which));
        cpu_regs.AX = uint16_t(op << 8);
        R.call_near(Ip{R.entry}, Rid::fm_load_operator);
    }
    // From the carrier's return CX and DX cleared, AX = c, ES:BX = the
    // instrument (six), on without a jump into the first pair's test (three):
    // one run.
    R.block(6 + 3);
    cpu_regs.CX = cpu_regs.DX = 0;
    cpu_regs.AX = c;
    cpu_regs.ES = i.seg;
    cpu_regs.BX = i.off;
    effect_pairs(R, 0, true);
}

template <class D>
void drv_slot_set_instrument_at_b7() {
    DrvHere<D> R{D::Rid::drv_slot_set_instrument_at_b7, D::Rid::drv_slot_set_instrument};
    fm_instrument_detail::effect_pairs(R, 1);
}

template <class D>
void drv_slot_set_instrument_at_c6() {
    DrvHere<D> R{D::Rid::drv_slot_set_instrument_at_c6, D::Rid::drv_slot_set_instrument};
    fm_instrument_detail::effect_pairs(R, 2);
}

// Voice, voice record, controller, value: modulation (1) and controllers 11
// and 12 through the instrument's effect codes, volume (7) as a new level.
template <class D>
void drv_slot_control_change() {
    using namespace fm_instrument_detail;
    DrvHere<D> R{D::Rid::drv_slot_control_change};
    // PUSH BP; MOV BP,SP; MOV SI,[BP+8]; CMP byte [SI+1],0; JE; CMP
    // word [BP+6],0; JE: a run each up to its JE. The voice word is read
    // only for a voice in use.
    R.block(5);
    R.enter(0);
    const uint16_t vr = R.arg(1);
    const bool in_use = R.byte_at(cpu_regs.DS, uint16_t(vr + voice::state)) != 0;
    if (in_use) R.block(2);
    if (in_use && !drv_sample_voice_arg(R, 0)) {
        instrument_of(R, vr);
        auto code = [&](int k) { return R.byte_at(cpu_regs.ES, uint16_t(cpu_regs.BX + instrument::effect_codes + k)); };
        // LES BX,[SI+16], then a CMP of the controller word and a
        // conditional jump for each controller tried, 1, 7, 11 and 12 in
        // turn, each jump ending a run.
        uint8_t n = 0;
        for (const uint8_t k : {uint8_t(1), uint8_t(7), uint8_t(11), uint8_t(12)}) {
            R.block(k == 1 ? 1 + 2 : 2);
            if (low(R.arg(2)) == k) {
                n = k;
                break;
            }
        }
        // Before each call: AX = c (MOV AX,[BP+6]; DEC AX) and the upper
        // byte of the code cleared, or for the level the index register of
        // the velocity, in one run with the call's loads (the value from
        // [BP+0Ch]) and CALL; after it the JMP to the exit (the last case's
        // code runs into it).
        auto channel = [&] { return uint16_t(R.arg(0) - 1); };
        auto run_effect = [&](int k, uint32_t after) {
            const uint16_t c = channel();
            const uint8_t e = code(k);
            effect(R, e, low(R.arg(3)), c, 3 + 3);
            if (after) R.block(after);
        };
        switch (n) {
        case 1: run_effect(0, 1); break;
        case 7: {
            const uint16_t c = channel();
            set_level(R, c, low(R.arg(3)), 2);
            R.block(1);
            break;
        }
        case 11: run_effect(1, 1); break;
        case 12: run_effect(2, 0); break;
        default: break;
        }
    }
    R.block(2);
    R.leave();
    R.ret_far();
}

// Voice, voice record, volume: the channel's levels for its last velocity.
template <class D>
void drv_slot_channel_volume() {
    using namespace fm_instrument_detail;
    DrvHere<D> R{D::Rid::drv_slot_channel_volume};
    R.block(4);
    R.enter(0);
    if (!drv_sample_voice_arg(R, 0)) {
        // MOV AX,[BP+6]; DEC AX; MOV SI,[BP+8]; LES BX,[SI+16], and on in
        // the same run the level's volume, velocity and CALL.
        const uint16_t c = uint16_t(R.arg(0) - 1);
        instrument_of(R, R.arg(1));
        set_level(R, c, low(R.arg(2)), 4);
    }
    R.block(2);
    R.leave();
    R.ret_far();
}

// Voice, voice record, frequency word: the pitch word of that frequency in
// both pitch fields, for a note on with key 255. The entry, PUSH BP;
// MOV BP,SP and the voice's test and jump (four); the exit POP BP; RETF.
template <class D>
void drv_slot_set_frequency() {
    using namespace fm_instrument_detail;
    DrvHere<D> R{D::Rid::drv_slot_set_frequency};
    R.block(4);
    R.enter(0);
    if (!drv_sample_voice_arg(R, 0)) {
        R.block(3);  // x: the word into DX, AX cleared; n: CX cleared
        uint32_t x = uint32_t(R.arg(2)) << 16;
        uint8_t n = 0;
        // The 32-bit compare with 0185DCB0h by way: the high words' CMP and
        // JB below it, and JA above it; on equal high words the low words'
        // CMP and JBE too. Each jump ends a run: the JA is one of its own.
        auto above = [&] {
            const uint16_t hi = uint16_t(x >> 16);
            R.block(2);
            if (hi < 0x0185) return false;
            R.block(1);
            if (hi > 0x0185) return true;
            R.block(2);
            return uint16_t(x) > 0xDCB0;
        };
        while (above()) {
            R.block(4);  // SHR DX,1; RCR AX,1; INC CX; the jump back
            x >>= 1;
            n = uint8_t(n + 1);
            R.poll();
        }
        // MOV BX,50000; DIV BX; n shifted twice and ORed into AH; the
        // record read and both stores.
        R.block(8);
        cpu_regs.DX = uint16_t(x >> 16);
        cpu_regs.AX = uint16_t(x);
        R.div16(50000);
        uint16_t p = uint16_t(cpu_regs.AX | uint16_t(uint8_t(n << 2)) << 8);
        uint16_t vr = R.arg(1);
        R.set_word_at(cpu_regs.DS, uint16_t(vr + voice::pitch), p);
        R.set_word_at(cpu_regs.DS, uint16_t(vr + voice::tuned_pitch), p);
    }
    R.block(2);
    R.leave();
    R.ret_far();
}

// Voice (not read), voice record, pitch word: the word stored before fine tune.
template <class D>
void drv_slot_set_pitch() {
    DrvHere<D> R{D::Rid::drv_slot_set_pitch};
    R.block(7);
    R.enter(0);
    const uint16_t vr = R.arg(1);  // MOV BX,[BP+8], then the word's MOV AX,[BP+0Ah]
    R.set_word_at(cpu_regs.DS, uint16_t(vr + fm_instrument_detail::voice::pitch), R.arg(2));
    R.leave();
    R.ret_far();
}

// Voice (not read), key, bend, range: AX = the key's pitch word bent.
// 03BCh the frame, the key's low byte zero-extended into AX; CALL fm_pitch_word
// 03C7h the bend's arguments and its test of b, one run
// 03E8h the upward bend's shifted product added to p
// every way out ends in the exit's own run: POP BP; RETF
namespace fm_instrument_detail {
template <class D>
void bend_pitch_from_3c7(const DrvHere<D>& R) {
    const Ip start{DrvHere<D>::at(D::Rid::drv_slot_bend_pitch).off};
    R.block(3 + 3, Ip{D::code(0x03C7)});
    // The key and the range into AL and AH (MOV AL,[BP+8]; MOV AH,[BP+0Ch]),
    // then the bend for its test.
    const uint8_t key = R.arg_byte(1);
    const uint8_t range = R.arg_byte(3);
    const uint16_t bend = R.arg(2);
    cpu_regs.AX = bend_from_test(R, cpu_regs.AX, key, range, bend, start, Ip{D::code(0x03E8)});
    R.block(2, start);
    cpu_regs.BP = R.pop();
    R.ret_far();
}
}  // namespace fm_instrument_detail

template <class D>
void drv_slot_bend_pitch() {
    DrvHere<D> R{D::Rid::drv_slot_bend_pitch};
    R.block(5);
    R.enter(0);
    cpu_regs.AX = fm_instrument_detail::low(R.arg(1));
    R.call_near(Ip{D::code(0x03C7)}, D::Rid::fm_pitch_word);
    fm_instrument_detail::bend_pitch_from_3c7(R);
}

template <class D>
void drv_slot_bend_pitch_at_3c7() {
    DrvHere<D> R{D::Rid::drv_slot_bend_pitch_at_3c7};
    fm_instrument_detail::bend_pitch_from_3c7(R);
}

// After the upward bend's shifts: DX:AX the product, CX = p.
template <class D>
void drv_slot_bend_pitch_at_3e8() {
    DrvHere<D> R{D::Rid::drv_slot_bend_pitch_at_3e8};
    R.block(4);  // the two moves, the ADD and the JMP past the downward way
    cpu_regs.AX = fm_instrument_detail::bend_finish(true);
    R.block(2, Ip{DrvHere<D>::at(D::Rid::drv_slot_bend_pitch).off});  // the exit's place is not known
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// Voice, voice record, channel record: a sounding or released voice re-tuned
// from its modulation fields and the channel's bend, its frequency registers
// rewritten and its effect values applied again.
template <class D>
void drv_slot_voice_update() {
    using namespace fm_instrument_detail;
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::drv_slot_voice_update};
    R.block(6);
    R.enter(0);
    R.push(cpu_regs.DI);
    // MOV DI,[BP+8]; then the voice's tests on the word in the frame.
    cpu_regs.DI = R.arg(1);
    bool idle = drv_sample_voice_arg(R, 0);
    if (!idle) {
        R.block(2);  // CMP byte [DI+1],0; JE to the exit
        idle = R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::state)) == 0;
    }
    if (idle) {
        R.block(3);
        cpu_regs.DI = R.pop();
        R.leave();
        return R.ret_far();
    }
    instrument_of(R, cpu_regs.DI);
    R.block(5);
    cpu_regs.AX = R.word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::pitch));
    if (R.byte_at(cpu_regs.ES, uint16_t(cpu_regs.BX + instrument::code_key)) == EFFECT_KEY) {
        R.block(4);
        // MOV AL,[DI+3], then ADD AL,[DI+34].
        const uint8_t key = R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::key));
        const uint8_t offset = R.byte_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::key_offset));
        cpu_regs.AX = uint8_t(key + offset);
        R.call_near(Ip{D::code(0x02D4)}, Rid::fm_pitch_word);
    }
    voice_update_from_p(R);
}

template <class D>
void drv_slot_voice_update_at_2d4() {
    DrvHere<D> R{D::Rid::drv_slot_voice_update_at_2d4, D::Rid::drv_slot_voice_update};
    fm_instrument_detail::voice_update_from_p(R);
}
