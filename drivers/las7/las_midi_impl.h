#pragma once

#include <array>

#include "drivers/las7/las_midi.h"
#include "drivers/las7/las_send.h"

namespace las_midi_detail {

using las_send_detail::Run;
using las_send_detail::Send;
using las_send_detail::frame_return;

namespace voice {
constexpr uint16_t key = 3, velocity = 4, sounding = 6, mod2 = 20, mod1 = 28, key_offset = 34;
}
namespace instrument {
constexpr uint16_t fixed_velocity = 21, mod2_to = 25, mod1_to = 40, key_mode = 53;
}
constexpr uint8_t TO_MODULATION = 4, TO_PITCH = 2;

// A routine of three sends after PUSH BP; MOV BP,SP: `from` already made.
// The sends are worked out from the arguments (BP is set at every entry).
// From the start, the status byte's run is 11 bytes up to its return point:
// PUSH BP; MOV BP,SP; MOV AL,[BP+n]; OR AL,E0h; CALL. The 24 bytes from
// 052Ch (26 from 054Fh) hold the value's working out, its low seven bits
// and their CALL, `low` instructions in one run (the bend's load, its
// 2000h added to the high byte, AL from the low byte, AND AL,7Fh, CALL: 5;
// the frequency's load, MOV CX,60, MUL CX, the copy kept, AND, CALL: 6);
// then the kept value shifted left once, AL from its high byte, AND
// AL,7Fh, CALL: 4; then POP BP; RETF, two bytes before the next routine,
// where the last send returns. The run after the second send's return
// point stands at the start of `routine` (its place is not fixed), charged
// once.
template <class D, class Status, class Value, class Split>
void three_sends(typename D::Rid id, typename D::Rid routine, int from, uint32_t low, const uint16_t (&ret)[3],
                 Status status, Value value, Split split) {
    DrvHere<D> R{id, routine};
    if (from == 0) {
        R.block(5);
        R.enter(0);
        las_send_detail::call_send(R, status(R), ret[0]);
    }
    // The value read once (kept in a register for its high half).
    const uint16_t v = split(value(R));
    R.block(low, Ip{ret[0]});
    las_send_detail::call_send(R, uint8_t(v & 0x7F), ret[1]);
    R.block(4, Ip{ret[1]});
    las_send_detail::call_send(R, uint8_t((v >> 7) & 0x7F), ret[2]);
    frame_return(R, ret[2]);
}

// A routine of three sends, a run each: PUSH BP; MOV BP,SP and `lead`
// more instructions before the first send's own, then each send from the
// return point before it, POP BP; RETF from the last. `from` sends made.
// Each byte is worked out in its own run, where that run reads it (the
// note off's key at +6 from 04BDh on): `byte(R, k)` for send k, whose
// return point and length `places` gives.
template <class D, class Byte>
void three_runs(typename D::Rid id, int from, uint32_t lead, const std::array<Run, 3>& places, Byte byte) {
    DrvHere<D> R{id};
    if (from == 0) {
        R.block(2 + lead + 2);
        R.enter(0);
        las_send_detail::call_send(R, byte(R, 0), places[0].ret);
        from = 1;
    }
    for (size_t k = size_t(from); k < places.size(); k++) {
        R.block(places[k].n, Ip{places[k - 1].ret});
        las_send_detail::call_send(R, byte(R, k), places[k].ret);
    }
    frame_return(R, places.back().ret);
}

// PUSH BP; MOV BP,SP (and MOV AX,00FFh for the status); POP BP; RETF: BP
// left in the word just below the stack.
template <class D>
void empty_frame(typename D::Rid id, bool status) {
    DrvHere<D> R{id};
    R.block(status ? 5 : 4);
    R.push(cpu_regs.BP);
    if (status) cpu_regs.AX = 0x00FF;
    cpu_regs.BP = R.pop();
    R.ret_far();
}

// 0477h the frame, the key stored, the instrument's byte tested: a run of
//       nine up to its JNZ; 7Fh loaded and the JMP past the argument's
//       load (two), or that load alone (one); from the join the velocity
//       stored and the status byte worked out, CALL (four). The 47 bytes up
//       to 04A6h hold more than one layout of these: the three runs stand
//       at the routine's start.
// 04A6h the key; CALL mpu_send; the velocity; CALL mpu_send
// 04B0h POP BP; RETF
// The twelve bytes from 04A6h to the note off hold the two loads in five
// (from registers, 2 and 2, or the key from its argument and the velocity
// by a one-byte exchange, 3 and 1): the last call returns to 04B0h in
// either; the key's return point, 04ABh or 04ACh, stands at the routine's
// own start, 0477h.
template <class D>
void note_on_from(const DrvHere<D>& R, int from) {
    uint16_t rec = R.arg(1);
    uint8_t key = uint8_t(R.arg(3));
    if (from == 0) {
        Far inst = R.arg_far(5);
        R.set_ds_byte(uint16_t(rec + voice::key), key);
        R.set_ds_byte(uint16_t(rec + voice::sounding), key);
        const bool fixed = R.byte_at(inst.seg, uint16_t(inst.off + instrument::fixed_velocity)) == 0;
        R.block(fixed ? 2 : 1);
        const uint8_t vel = fixed ? 0x7F : uint8_t(R.arg(4));
        R.block(4);
        R.set_ds_byte(uint16_t(rec + voice::velocity), vel);
    }
    const Run s[3] = {{uint8_t(0x90 | R.arg(0)), 0x04A6},
                      {key, 0x0477},
                      {R.ds_byte(uint16_t(rec + voice::velocity)), 0x04B0}};
    if (from == 0) las_send_detail::call_send(R, s[0].byte, s[0].ret), from = 1;
    frame_return(R, las_send_detail::run_sends(R, s, size_t(from), Ip{R.entry}, 0));
}

// 0506h MOV DH,0Fh; 0508h the status byte from DH; CALL mpu_send
// 050Fh, 0514h MOV AL,79h / 00h; CALL mpu_send
// 0519h DEC DH; JL out; JMP back to 0508h; RETF.
// The loop's head and the last send's return point stand where the
// instructions' lengths put them; the JMP's and the RETF's runs, which no
// text places, at the routine's start. DEC DH's flags are left at return.
template <class D>
void reset_controllers_from(const DrvHere<D>& R, int from) {
    const uint16_t start = DrvHere<D>::at(D::Rid::drv_slot_reset_controllers).off;
    constexpr uint16_t HEAD = 0x0508, LAST = 0x0519;
    if (from == 0) {
        R.block(1);
        cpu_regs.DX = uint16_t((cpu_regs.DX & 0x00FF) | 0x0F00);
    }
    for (;;) {
        uint8_t n = uint8_t(cpu_regs.DX >> 8);
        const Run s[3] = {{uint8_t(0xB0 | n), 0x050F, 3}, {0x79, 0x0514}, {0x00, LAST}};
        las_send_detail::run_sends(R, s, size_t(from), Ip{HEAD}, 0);
        from = 0;
        R.block(2, Ip{LAST});
        const uint8_t cf = cpu_regs.CF;
        const uint8_t next = uint8_t(kit_sub8(n, 1));  // DEC DH keeps CF
        cpu_regs.CF = cf;
        cpu_regs.DX = uint16_t((cpu_regs.DX & 0x00FF) | next << 8);
        if (int8_t(next) < 0) break;
        R.block(1, Ip{start});  // JMP back (DEC DH; JL out before it)
        R.poll(Ip{HEAD});
    }
    R.block(1, Ip{start});
    R.ret_far();
}

// The voice update's three parts: a moved key retriggered, then what the
// two modulation values drive. `from` names the send already made.
enum class Update { start, at_628, at_632, at_648, at_64d, at_66f, at_678, at_691, at_6b3, at_6bc, at_6d5 };

// The voice update's sends known by their return points: the first two
// bytes of the note off, of the note on and of each controller message,
// each pitch bend's status byte and the second one's 00h (06DAh, the
// eleven bytes from 06D5h fixing it). The bytes of the others are not
// known: they return to the routine's own start, 05FDh, where the runs
// after them and after its jumps also stand.
constexpr uint16_t UPDATE_START = 0x05FD;
// A status byte's send: MOV AL,[BP+6] (3), OR AL,n (2), CALL (3).
constexpr uint16_t STATUS_SEND_BYTES = 8;

// The voice update's runs, each charged once where it starts (the entry, a
// send's return point, or the start for a place not known) and closed by
// a CALL or a jump. A send's run is its byte's load and CALL after what
// the run holds from its return point: one instruction there, none at
// 0648h, whose five bytes up to 064Dh hold only MOV AL and the CALL, nor
// at 06D5h. The eleven bytes from 06D5h to the next slot's stub hold the
// pitch bend's 00h (MOV AL and the CALL), then the value's load and a jump
// back into the controller message's last send, whose CALL the exit
// follows: the second value's last byte, either message, is followed by
// POP BP and RETF alone, and that jump back is a poll point (its target,
// a place not known, at the start).
template <class D>
struct UpdateRuns {
    const DrvHere<D>& R;
    uint16_t at;
    uint32_t n = 0;
    static uint32_t lead(uint16_t ret) { return ret == 0x0648 || ret == 0x06D5 ? 0 : 1; }
    void add(uint32_t k) { n += k; }
    void jump() {
        if (n) R.block(n, Ip{at});
        n = 0;
        at = UPDATE_START;
    }
    void send(const Send& s) {
        R.block(n + 2, Ip{at});
        las_send_detail::call_send(R, s.byte, s.ret);
        at = s.ret;
        n = lead(s.ret);
    }
    template <size_t N>
    void sends(const Send (&s)[N], size_t from) {
        for (size_t i = from; i < N; i++) send(s[i]);
    }
};

// The voice update reads its frame words where each step uses them: the
// voice number [BP+6] for a status byte, the record's offset [BP+8] for a
// record byte, the instrument's pointer [BP+0Ch] (LES: the offset word
// first) for an instrument byte. Entered inside the routine, it reads only
// what the rest of its path reads. A modulation message's status byte
// loads the voice number's low byte (MOV AL,[BP+6]); the retrigger's,
// whose instructions are not known, the word (below).
template <class D>
uint8_t update_voice(const DrvHere<D>& R) {
    return uint8_t(R.arg(0));
}
template <class D>
uint8_t update_record_byte(const DrvHere<D>& R, uint16_t field) {
    const uint16_t rec = R.arg(1);
    return R.ds_byte(uint16_t(rec + field));
}
template <class D>
uint8_t update_instrument_byte(const DrvHere<D>& R, uint16_t field) {
    const Far inst = R.arg_far(3);
    return R.byte_at(inst.seg, uint16_t(inst.off + field));
}

// One modulation value's message, chosen by the instrument's byte at `to`:
// controller 1 (B0h, 01h, the value) or a coarse pitch bend (E0h, 00h, the
// value). Entered inside one of them (`from_mod` or `from_pitch` sends
// made), the rest of that message follows with no new look at `to`.
template <class D>
void modulation(UpdateRuns<D>& run, uint16_t to, uint16_t value_field, const uint16_t (&rets)[6], int from_mod,
                int from_pitch, bool exit_follows) {
    const DrvHere<D>& R = run.R;
    // The message's two first bytes from `from` on (the status built from
    // the voice number as it is sent), then the value's low byte, read as
    // it is sent. The second value's pitch bend ends in the value's load
    // and a JMP back to the controller message's last CALL: two runs, the
    // JMP's and the CALL's at its target, and the jump back polls there.
    auto message = [&](uint8_t status, uint8_t second, const uint16_t* ret, int from) {
        if (from <= 0) {
            // From the choice's jump, which lands on it: MOV AL,[BP+6]; OR
            // AL,status; CALL, the eight bytes before its named return.
            run.at = uint16_t(ret[0] - STATUS_SEND_BYTES);
            run.n = 1;
            run.send(Send{uint8_t(status | R.arg_byte(0)), ret[0]});
        }
        if (from <= 1) run.send(Send{second, ret[1]});
        if (exit_follows && ret == rets + 3) {
            // The six bytes after the 00h's return hold the value's load and
            // the JMP, no load of [BP+8]: the record's offset is still in the
            // register an earlier step loaded, which the host takes from the
            // frame word unread.
            const uint16_t rec = cpu_peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP + 8));
            const Send value{R.ds_byte(uint16_t(rec + value_field)), ret[2]};
            R.block(run.n + 1, Ip{run.at});
            R.poll(Ip{UPDATE_START});
            R.block(1, Ip{UPDATE_START});
            las_send_detail::call_send(R, value.byte, value.ret);
            run.at = value.ret;
            run.n = run.lead(value.ret);
        } else {
            run.send(Send{update_record_byte(R, value_field), ret[2]});
        }
    };
    if (from_mod > 0) message(0xB0, 0x01, rets, from_mod);
    else if (from_pitch > 0) message(0xE0, 0x00, rets + 3, from_pitch);
    else {
        // The byte against 4 (its load, CMP, the jump); then, where it is
        // not 4, against 2 in a run of its own (CMP, the jump). The first
        // value's JE to its controller message lands on its status eight
        // bytes before 066Fh, so the 34 bytes from 064Dh hold the velocity's
        // send with the record's load (three), the pointer's LES and these
        // three, then CMP AL,2, its JE and a JMP past both messages for
        // any other byte (six bytes).
        run.add(3);
        const uint8_t kind = update_instrument_byte(R, to);
        run.jump();
        if (kind != TO_MODULATION) {
            run.add(2);
            if (kind != TO_PITCH && !exit_follows) run.add(1);
            run.jump();
        }
        if (kind == TO_MODULATION) message(0xB0, 0x01, rets, 0);
        else if (kind == TO_PITCH) message(0xE0, 0x00, rets + 3, 0);
        else return;
    }
    if (exit_follows) run.n = 0;  // no jump: the exit follows the last CALL
    run.jump();
}

template <class D>
void voice_update_from(const DrvHere<D>& R, Update from) {
    using U = Update;
    UpdateRuns<D> run{R, R.entry};
    // From the start: PUSH BP; MOV BP,SP; the instrument's pointer loaded,
    // its +53 compared with 1 and the jump past the retrigger.
    if (from == U::start) {
        run.add(5);
        R.enter(0);
    }
    static constexpr uint16_t MOD1[6] = {0x066F, 0x0678, UPDATE_START, 0x0691, UPDATE_START, UPDATE_START};
    static constexpr uint16_t MOD2[6] = {0x06B3, 0x06BC, UPDATE_START, 0x06D5, 0x06DA, UPDATE_START};
    if (from != U::start) run.add(run.lead(R.entry));
    if (from <= U::at_64d) {
        // Sends of the six (note off, note on) already made; -1: none due yet.
        int retrigger_from = from == U::at_628 ? 1 : from == U::at_632 ? 2 : from == U::at_648 ? 4 : from == U::at_64d ? 5 : -1;
        // The moved key, worked out where the compare reads it (the record
        // taken once for the run: +34, then +3 added); entered after the
        // note off's sends, at its write (the new key's sends from 0648h on
        // read +6 and +4 alone).
        uint16_t rec = 0;
        auto moved_key = [&] {
            rec = R.arg(1);
            const uint8_t offset = R.ds_byte(uint16_t(rec + voice::key_offset));
            return uint8_t(offset + R.ds_byte(uint16_t(rec + voice::key)));
        };
        uint8_t k = 0;
        if (retrigger_from < 0) {
            const bool moves = update_instrument_byte(R, instrument::key_mode) == 1;
            run.jump();
            if (moves) {
                run.add(8);
                k = moved_key();
                if (k != R.ds_byte(uint16_t(rec + voice::sounding))) retrigger_from = 0;
                run.jump();
            }
        } else if (retrigger_from <= 2) {
            k = moved_key();
        }
        if (retrigger_from >= 0) {
            // The six sends from `retrigger_from` on, the record's bytes read
            // as each is sent: the old key after the note off's status
            // byte, the velocity after the new key.
            int i = 0;
            auto send = [&](auto byte, uint16_t ret) {
                if (i++ >= retrigger_from) run.send(Send{byte(), ret});
            };
            send([&] { return uint8_t(0x80 | update_voice(R)); }, 0x0628);
            send([&] { return update_record_byte(R, voice::sounding); }, 0x0632);
            send([] { return uint8_t(0x00); }, UPDATE_START);
            if (retrigger_from <= 2) {
                run.add(2);
                R.set_ds_byte(uint16_t(rec + voice::sounding), k);
            }
            send([&] { return uint8_t(0x90 | update_voice(R)); }, 0x0648);
            send([&] { return update_record_byte(R, voice::sounding); }, 0x064D);
            send([&] { return update_record_byte(R, voice::velocity); }, UPDATE_START);
            run.jump();
        }
    }
    if (from <= U::at_691) {
        int fm = from == U::at_66f ? 1 : from == U::at_678 ? 2 : 0;
        int fp = from == U::at_691 ? 1 : 0;
        modulation(run, instrument::mod1_to, voice::mod1, MOD1, fm, fp, false);
    }
    int fm = from == U::at_6b3 ? 1 : from == U::at_6bc ? 2 : 0;
    int fp = from == U::at_6d5 ? 1 : 0;
    modulation(run, instrument::mod2_to, voice::mod2, MOD2, fm, fp, true);
    run.add(2);  // POP BP; RETF
    run.jump();
    cpu_regs.BP = R.pop();
    R.ret_far();
}

}  // namespace las_midi_detail

// The next byte of the input ring (AH = 0), or FFFFh when it is empty.
// Its runs: the positions compared, up to the JZ past the read (6); the
// byte read and AH cleared, the position stepped and compared with 40, up
// to the JNZ past the wrap (5); the wrap (1); from the join the position
// stored (1); POP SI; RETF (2). The 39 bytes hold more than one layout:
// they stand at the routine's start.
template <class D>
void las_midi_read() {
    DrvHere<D> R{D::Rid::drv_slot_midi_read};
    R.block(6);
    R.push_regs(Reg::SI);
    cpu_regs.AX = 0xFFFF;
    uint16_t pos = R.cs_word(D::cs::midi_in_read_pos);
    if (pos != R.cs_word(D::cs::midi_in_write_pos)) {
        R.block(5);
        cpu_regs.AX = R.cs_byte(uint16_t(D::cs::midi_in_ring + pos));
        pos = uint16_t(pos + 1);
        if (pos == 40) {
            R.block(1);
            pos = 0;
        }
        R.block(1);
        R.set_cs_word(D::cs::midi_in_read_pos, pos);
    }
    R.block(2);
    R.pop_regs(Reg::SI);
    R.ret_far();
}

// The game's raw MIDI bytes as they stand (a count of 0 sends 65536):
// 03F3h PUSH BP; MOV BP,SP; MOV CX,[BP+6]; MOV BX,[BP+8]
// 03FCh MOV AL,[BX]; CALL mpu_send
// 0401h INC BX; LOOP 03FCh
// 0404h POP BP; RETF
template <class D>
void las_send_midi() {
    DrvHere<D> R{D::Rid::drv_slot_send_midi};
    R.block(4);
    R.enter(0);
    cpu_regs.CX = R.arg(0);
    cpu_regs.BX = R.arg(1);
    for (;;) {
        R.block(2, Ip{0x03FC});
        cpu_regs.AX = uint16_t((cpu_regs.AX & 0xFF00) | R.ds_byte(cpu_regs.BX));
        R.call_near(Ip{0x0401}, D::Rid::mpu_send);
        R.block(2, Ip{0x0401});
        cpu_regs.BX = drv_inc16(cpu_regs.BX);
        cpu_regs.CX = uint16_t(cpu_regs.CX - 1);
        if (cpu_regs.CX == 0) break;
        R.poll(Ip{0x03FC});
    }
    R.block(2, Ip{0x0404});
    cpu_regs.BP = R.pop();
    R.ret_far();
}

template <class D>
void las_note_on() {
    DrvHere<D> R{D::Rid::drv_slot_note_on};
    R.block(9);
    R.enter(0);
    las_midi_detail::note_on_from(R, 0);
}
template <class D>
void las_note_on_at_4a6() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_4a6};
    las_midi_detail::note_on_from(R, 1);
}

// A routine of sends by runs: `places` the return points, `b0`..`b2` each
// send's byte, worked out in its own run.
#define LAS_RUNS(name, rid, from, lead, places, b0, b1, b2)                                           \
    template <class D>                                                                                 \
    void las_##name() {                                                                                \
        las_midi_detail::three_runs<D>(D::Rid::rid, from, lead, places, [](const DrvHere<D>& R, size_t k) { \
            return k == 0 ? uint8_t(b0) : k == 1 ? uint8_t(b1) : uint8_t(b2);                           \
        });                                                                                            \
    }

// A status byte and a value sent in two seven-bit halves.
#define LAS_THREE(name, rid, routine, from, low, rets, status, value, split)                               \
    template <class D>                                                                                    \
    void las_##name() {                                                                                   \
        las_midi_detail::three_sends<D>(                                                                  \
            D::Rid::rid, D::Rid::routine, from, low, rets, [](const DrvHere<D>& R) { return uint8_t(status); }, \
            [](const DrvHere<D>& R) { return uint16_t(value); }, [](uint16_t v) { return uint16_t(split); });   \
    }

// 04B2h PUSH BP; MOV BP,SP; MOV AL,[BP+6]; OR AL,80h; CALL
// 04BDh MOV BX,[BP+8]; MOV AL,[BX+6]; CALL
// 04C6h MOV AL,0; CALL
// 04CBh POP BP; RETF
#define NOTE_OFF std::array<las_midi_detail::Run, 3>{{{0, 0x04BD}, {0, 0x04C6, 3}, {0, 0x04CB}}}
LAS_RUNS(note_off, drv_slot_note_off, 0, 1, NOTE_OFF, 0x80 | R.arg_byte(0), R.ds_byte(uint16_t(R.arg(1) + las_midi_detail::voice::sounding)), 0x00)
LAS_RUNS(note_off_at_4bd, drv_slot_note_off_at_4bd, 1, 1, NOTE_OFF, 0x80 | R.arg_byte(0), R.ds_byte(uint16_t(R.arg(1) + las_midi_detail::voice::sounding)), 0x00)
LAS_RUNS(note_off_at_4c6, drv_slot_note_off_at_4c6, 2, 1, NOTE_OFF, 0x80 | R.arg_byte(0), R.ds_byte(uint16_t(R.arg(1) + las_midi_detail::voice::sounding)), 0x00)
#undef NOTE_OFF

// 04D2h PUSH BP; MOV BP,SP; MOV AX,[BP+6]; AND AX,0Fh; OR AL,B0h; CALL: the
//       14 bytes up to 04E0h hold these six (one of the immediates a word
//       or a sign-extended byte); no seventh of the steps fits
// 04E0h MOV AL,07h; CALL
// 04E5h MOV AL,[BP+0Ah]; CALL
// 04EBh POP BP; RETF
#define VOLUME std::array<las_midi_detail::Run, 3>{{{0, 0x04E0}, {0, 0x04E5}, {0, 0x04EB}}}
LAS_RUNS(channel_volume, drv_slot_channel_volume, 0, 2, VOLUME, 0xB0 | (R.arg(0) & 0x0F), 0x07, R.arg_byte(2))
LAS_RUNS(channel_volume_at_4e0, drv_slot_channel_volume_at_4e0, 1, 2, VOLUME, 0xB0 | (R.arg(0) & 0x0F), 0x07, R.arg_byte(2))
LAS_RUNS(channel_volume_at_4e5, drv_slot_channel_volume_at_4e5, 2, 2, VOLUME, 0xB0 | (R.arg(0) & 0x0F), 0x07, R.arg_byte(2))
#undef VOLUME

// 04EDh PUSH BP; MOV BP,SP; MOV AL,[BP+6]; OR AL,B0h; CALL
// 04F8h MOV AL,[BP+0Ah]; CALL
// 04FEh MOV AL,[BP+0Ch]; CALL
// 0504h POP BP; RETF
#define CONTROL std::array<las_midi_detail::Run, 3>{{{0, 0x04F8}, {0, 0x04FE}, {0, 0x0504}}}
LAS_RUNS(control_change, drv_slot_control_change, 0, 1, CONTROL, 0xB0 | R.arg_byte(0), R.arg_byte(2), R.arg_byte(3))
LAS_RUNS(control_change_at_4f8, drv_slot_control_change_at_4f8, 1, 1, CONTROL, 0xB0 | R.arg_byte(0), R.arg_byte(2), R.arg_byte(3))
LAS_RUNS(control_change_at_4fe, drv_slot_control_change_at_4fe, 2, 1, CONTROL, 0xB0 | R.arg_byte(0), R.arg_byte(2), R.arg_byte(3))
#undef CONTROL

// 0521h the frame, the status byte; CALL
// 052Ch the two halves of the bend, a CALL each
// 0542h POP BP; RETF
// The last call returns two bytes before the next routine. Where the low
// half's call returns is not fixed (the value kept by MOV BX,AX or by
// PUSH AX, whose POP opens the high half's run: 0539h or 0538h): it stands
// at the routine's own start, 0521h (0544h for the frequency's below).
constexpr uint16_t LAS_BEND_RETS[3] = {0x052C, 0x0521, 0x0542};
LAS_THREE(pitch_bend, drv_slot_pitch_bend, drv_slot_pitch_bend, 0, 5, LAS_BEND_RETS, 0xE0 | R.arg_byte(2), R.arg(1), v + 0x2000)
LAS_THREE(pitch_bend_at_52c, drv_slot_pitch_bend_at_52c, drv_slot_pitch_bend, 1, 5, LAS_BEND_RETS, 0xE0 | R.arg_byte(2), R.arg(1), v + 0x2000)

// 0544h the frame, the status byte; CALL
// 054Fh the two halves of the value times 60, a CALL each
// 0567h POP BP; RETF
constexpr uint16_t LAS_FREQUENCY_RETS[3] = {0x054F, 0x0544, 0x0567};
LAS_THREE(set_frequency, drv_slot_set_frequency, drv_slot_set_frequency, 0, 6, LAS_FREQUENCY_RETS, 0xE0 | R.arg_byte(0), R.arg(2), v * 60u)
LAS_THREE(set_frequency_at_54f, drv_slot_set_frequency_at_54f, drv_slot_set_frequency, 1, 6, LAS_FREQUENCY_RETS, 0xE0 | R.arg_byte(0), R.arg(2), v * 60u)

// 0569h PUSH BP; MOV BP,SP; MOV AL,[BP+6]; OR AL,B0h; CALL
// 0574h, 0579h MOV AL,7Bh / 00h; CALL
// 057Eh POP BP; RETF
#define NOTES_OFF std::array<las_midi_detail::Run, 3>{{{0, 0x0574}, {0, 0x0579}, {0, 0x057E}}}
LAS_RUNS(notes_off, drv_slot_channel_notes_off, 0, 1, NOTES_OFF, 0xB0 | R.arg_byte(0), 0x7B, 0x00)
LAS_RUNS(notes_off_at_574, drv_slot_channel_notes_off_at_574, 1, 1, NOTES_OFF, 0xB0 | R.arg_byte(0), 0x7B, 0x00)
LAS_RUNS(notes_off_at_579, drv_slot_channel_notes_off_at_579, 2, 1, NOTES_OFF, 0xB0 | R.arg_byte(0), 0x7B, 0x00)
#undef NOTES_OFF
#undef LAS_RUNS
#undef LAS_THREE

// Channels 15 down to 0: reset all controllers, the channel in DH.
template <class D>
void las_reset_controllers() {
    DrvHere<D> R{D::Rid::drv_slot_reset_controllers};
    las_midi_detail::reset_controllers_from(R, 0);
}
template <class D>
void las_reset_controllers_at_50f() {
    DrvHere<D> R{D::Rid::drv_slot_reset_controllers_at_50f};
    las_midi_detail::reset_controllers_from(R, 1);
}
template <class D>
void las_reset_controllers_at_514() {
    DrvHere<D> R{D::Rid::drv_slot_reset_controllers_at_514};
    las_midi_detail::reset_controllers_from(R, 2);
}

#define LAS_UPDATE(x) \
    DRV_ENTRY_AT(las_voice_update_##x, drv_slot_voice_update_##x, las_midi_detail::voice_update_from, las_midi_detail::Update::x)
template <class D>
void las_voice_update() {
    DrvHere<D> R{D::Rid::drv_slot_voice_update};
    las_midi_detail::voice_update_from(R, las_midi_detail::Update::start);
}
LAS_UPDATE(at_628)
LAS_UPDATE(at_632)
LAS_UPDATE(at_648)
LAS_UPDATE(at_64d)
LAS_UPDATE(at_66f)
LAS_UPDATE(at_678)
LAS_UPDATE(at_691)
LAS_UPDATE(at_6b3)
LAS_UPDATE(at_6bc)
LAS_UPDATE(at_6d5)
#undef LAS_UPDATE

template <class D> void las_voice_stop() { las_midi_detail::empty_frame<D>(D::Rid::drv_slot_voice_stop, false); }
template <class D> void las_set_pitch() { las_midi_detail::empty_frame<D>(D::Rid::drv_slot_set_pitch, false); }
template <class D> void las_bend_pitch() { las_midi_detail::empty_frame<D>(D::Rid::drv_slot_bend_pitch, false); }
template <class D> void las_voices_tick() { las_midi_detail::empty_frame<D>(D::Rid::drv_slot_voices_tick, false); }
template <class D> void las_play_sample() { las_midi_detail::empty_frame<D>(D::Rid::drv_slot_play_sample, false); }
template <class D> void las_sample_status() { las_midi_detail::empty_frame<D>(D::Rid::drv_slot_sample_status, true); }
