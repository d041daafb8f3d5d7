// DSP7's own slot routines.
#include "drivers/dsp7/dsp_slots.h"

#include "drivers/common/fm_voice_impl.h"
#include "drivers/common/lifecycle_impl.h"
#include "drivers/common/opl_write_call.h"
#include "drivers/dsp7/dsp_card_io.h"
#include "drivers/kit/driver.h"

namespace {

constexpr uint16_t DSP7_VOICE_COUNT = 11;
using dsp_io::OPL_SAMPLE_VOICE;
constexpr uint16_t OPL_PORT = 0x388;
constexpr uint16_t NO_LINE = 0xFFFF;
constexpr uint8_t SPEAKER_ON = 0xD1, SPEAKER_OFF = 0xD3;
constexpr uint8_t FORMAT_REPEAT = 6;

// POP BP; RETF.
template <class D>
void slot_end(const DrvHere<D>& R) {
    R.block(2);
    R.leave();
    R.ret_far();
}

// The frame of the slots that take a voice: voice 0 stops the DSP's sound,
// voice 10 the FM chip's, any other goes to `fm_channel` with the voice.
template <class D, class FmChannel>
void voice_slot(typename D::Rid id, FmChannel fm_channel) {
    fm_voice_detail::voice_slot<D>(id, D::Rid::dsp_play_stop, [&](const DrvHere<D>& R, uint16_t v) {
        R.block(2);
        if (v == OPL_SAMPLE_VOICE) fm_voice_detail::call_stop(R, D::Rid::opl_sample_stop);
        else fm_channel(R, v);
    });
}

enum class InitFrom { start, at_9bf, at_9e2, at_9e9, at_9f0, at_a01 };
constexpr uint16_t FM_PORT_SET = 0x09CB, AFTER_OPL_DETECT = 0x09D5, FIRST_FM_WRITE = 0x09DB;

template <class D>
void init_from(const DrvHere<D>& R, InitFrom from) {
    using Rid = typename D::Rid;
    using F = InitFrom;
    // Each write's run from the return point of the call before it, the
    // first's where the detection's JNC lands. The places not known stand at
    // init's start 0970h from whichever point it is entered at.
    auto write = [&](uint16_t at, uint8_t reg, uint8_t value, uint16_t ret) { opl_write_call(R, Ip{at}, reg, value, ret); };
    switch (from) {
    case F::start: {
        // The DSP at the first base that resets.
        // Six tries of 12 bytes from 0970h (MOV of the base, CALL, JNC),
        // then AX = 0 and RETF at 09B8h, and the calibration's CALL at 09BCh,
        // where each JNC lands. Each JNC is a run of its own at the reset's
        // return, ten bytes into its try; the next try's MOV and CALL and
        // the failure after the last, which a JNC not taken falls into,
        // stand at the start.
        static constexpr uint16_t bases[6] = {0x240, 0x220, 0x210, 0x230, 0x250, 0x260};
        bool found = false;
        for (uint16_t k = 0; k < 6; k++) {
            const uint16_t at = uint16_t(0x0970 + 12 * k);
            R.block(2);
            R.set_cs_word(D::cs::sb_base_port, bases[k]);
            R.call_near(Ip{uint16_t(at + 10)}, Rid::dsp_reset);
            R.block(1, Ip{uint16_t(at + 10)});
            if (!cpu_regs.CF) {
                found = true;
                break;
            }
        }
        if (!found) return lifecycle_detail::init_fail(R);
        R.block(1, Ip{0x09BC});
        R.call_near(Ip{0x09BF}, Rid::pit2_calibrate);
        [[fallthrough]];
    }
    case F::at_9bf:
        R.block(1, Ip{0x09BF});
        R.call_near(Ip{0x09C2}, Rid::sb_irq_probe);
        R.block(2, Ip{0x09C2});
        kit_sub16(cpu_regs.AX, NO_LINE);
        if (cpu_regs.AX == NO_LINE) return lifecycle_detail::init_fail(R);
        // The 32 bytes from 09C2h to 09E2h hold CMP AX,0FFFFh; JNZ; MOV
        // AX,0; RETF (3, 2, 3, 1); the FM port's MOV (7); CALL (3); JNC; MOV
        // AX,0; RETF (2, 3, 1) and the first write's three (7): the JNZ
        // lands at 09CBh, the detection returns to its JNC at 09D5h, which
        // lands at 09DBh.
        R.block(2, Ip{FM_PORT_SET});
        R.set_cs_word(D::cs::opl_base_port, OPL_PORT);
        R.call_near(Ip{AFTER_OPL_DETECT}, Rid::opl_detect);
        R.block(1, Ip{AFTER_OPL_DETECT});
        if (cpu_regs.CF) return lifecycle_detail::init_fail(R);
        write(FIRST_FM_WRITE, 0x01, 0x20, 0x09E2);  // waveform select on
        [[fallthrough]];
    case F::at_9e2: write(0x09E2, 0x08, 0x00, 0x09E9); [[fallthrough]];
    case F::at_9e9: write(0x09E9, 0xBD, 0x00, 0x09F0); [[fallthrough]];  // no rhythm, depths low
    case F::at_9f0:
        lifecycle_detail::key_off_all(R, 0x09F3, 0x09F6);
        R.block(2, Ip{0x09FC});
        cpu_regs.AX = uint16_t((cpu_regs.AX & 0x00FFu) | SPEAKER_ON << 8);
        R.call_near(Ip{0x0A01}, Rid::dsp_write);
        [[fallthrough]];
    case F::at_a01: break;
    }
    R.block(2, Ip{0x0A01});
    cpu_regs.AX = DSP7_VOICE_COUNT;
    R.ret_far();
}

// The end of slots 2 and 1 from the DSP's stop on: its CALL, three bytes
// before `ret`.
template <class D>
void stop_dsp(const DrvHere<D>& R, uint16_t ret) {
    R.block(1, Ip{uint16_t(ret - 3)});
    R.call_near(Ip{ret}, D::Rid::dsp_play_stop);
}
template <class D>
void speaker_off(const DrvHere<D>& R) {
    R.block(2, Ip{0x0A17});
    cpu_regs.AX = uint16_t((cpu_regs.AX & 0x00FFu) | SPEAKER_OFF << 8);
    R.call_near(Ip{0x0A1C}, D::Rid::dsp_write);
    R.block(1, Ip{0x0A1C});
    R.ret_far();
}

// Note on's sample path, for voices 0 and 10: FMA7's voice-0 path, its
// first pushed word the voice. Entered at 0120h the +10 test reads
// DS:[BX+0Ah]; at 012Ch the stray PUSH ES comes first and the JE at 012Dh
// follows the flags as found, the flag's register DX as found too. Either
// point's own run reports there, the runs after it where the bytes put
// them.
enum class SampleFrom { start, at_120, at_12c };

template <class D>
void note_on_sample(const DrvHere<D>& R, SampleFrom from) {
    using namespace fm_voice_detail;
    using Rid = typename D::Rid;
    bool skip_inc;
    if (from == SampleFrom::at_12c) {
        // PUSH ES; JE past the INC.
        R.block(2, Ip{0x012C});
        R.push(cpu_regs.ES);
        skip_inc = cpu_regs.ZF;
    } else {
        // ES: CMP BYTE [BX+0Ah],0 at 011Fh; JE to the exit the path's end
        // shares (POP SI; POP DI; POP BP; RETF).
        const bool at_120 = from == SampleFrom::at_120;
        R.block(2, Ip{at_120 ? uint16_t(0x0120) : uint16_t(0x011F)});
        uint16_t seg = at_120 ? cpu_regs.DS : cpu_regs.ES;
        uint8_t on = R.byte_at(seg, uint16_t(cpu_regs.BX + instrument::sample_on));
        kit_sub8(on, 0);
        if (on == 0) {
            R.block(4);
            return note_on_leave(R);
        }
        // The flag cleared at 0126h, ES: CMP BYTE [BX+5],6 at 0128h, the JE
        // at 012Dh past the INC.
        R.block(3, Ip{0x0126});
        cpu_regs.DX = 0;
        uint8_t format = R.byte_at(cpu_regs.ES, uint16_t(cpu_regs.BX + instrument::format));
        kit_sub8(format, FORMAT_REPEAT);
        skip_inc = format == FORMAT_REPEAT;
    }
    if (!skip_inc) {
        R.block(1, Ip{0x012F});  // INC DX
        cpu_regs.DX = uint16_t(cpu_regs.DX + 1);
    }
    uint16_t plays = cpu_regs.DX;
    // The key's byte into AL and into the record; CALL fm_sample_rate. The
    // JE at 012Dh (two) and the INC (one) put the key's load at 0130h; it
    // (MOV AL,[BP+0Ch]), the store (MOV [DI+3],AL) and the CALL take three
    // bytes each, so the call returns at 0139h.
    R.block(3, Ip{0x0130});
    uint8_t key = R.arg_byte(3);
    R.set_byte_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::key), key);
    cpu_regs.AX = key;
    constexpr uint16_t after_rate = 0x0139;
    R.call_near(Ip{after_rate}, Rid::fm_sample_rate);
    // r0 stored, the fine tune's load, CBW, ADD, r stored (five); PUSH DX,
    // PUSH AX, the sample's segment and offset pushed, PUSH [BP+6], PUSH CS
    // and CALL (seven).
    R.block(12, Ip{after_rate});
    uint16_t es = cpu_regs.ES, bx = cpu_regs.BX;
    R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::pitch), cpu_regs.CX);
    int8_t tune = int8_t(R.byte_at(es, uint16_t(bx + instrument::fine_tune)));
    uint16_t r = uint16_t(kit_add16(cpu_regs.CX, uint16_t(int16_t(tune))));
    cpu_regs.AX = r;
    R.set_word_at(cpu_regs.DS, uint16_t(cpu_regs.DI + voice::tuned_pitch), r);
    R.push(plays);
    R.push(r);
    // PUSH ES:[BX+8]; PUSH ES:[BX+6]: the sample's segment word read first.
    R.push(R.word_at(es, uint16_t(bx + instrument::sample + 2)));
    R.push(R.word_at(es, uint16_t(bx + instrument::sample)));
    R.push(R.arg(0));
    R.push(R.cs);  // a far call inside the driver
    R.call_near(Ip{0x0156}, Rid::dsp7_sample_start);
    note_on_sample_tail(R);
}

}  // namespace

// AX = 11 when a DSP resets at one of the six bases, raises its interrupt
// on line 2, 3, 5 or 7, and an FM chip answers at 388h: the delays
// calibrated, every channel keyed off, the speaker on. AX = 0 otherwise.
template <class D>
void dsp7_slot_init() {
    DrvHere<D> R{D::Rid::drv_slot_init};
    init_from(R, InitFrom::start);
}
#define DSP7_SLOT_INIT_AT(x) \
    DRV_INNER_AT(dsp7_slot_init_##x, drv_slot_init_##x, drv_slot_init, init_from, InitFrom::x)
DSP7_SLOT_INIT_AT(at_9bf)
DSP7_SLOT_INIT_AT(at_9e2)
DSP7_SLOT_INIT_AT(at_9e9)
DSP7_SLOT_INIT_AT(at_9f0)
DSP7_SLOT_INIT_AT(at_a01)
#undef DSP7_SLOT_INIT_AT

// Every FM channel keyed off, then both sample voices stopped; the speaker
// stays as it is.
template <class D>
void dsp7_slot_silence() {
    DrvHere<D> R{D::Rid::drv_slot_silence};
    lifecycle_detail::silence_fm(R);
    stop_dsp(R, 0x0051);
    R.block(1, Ip{0x0051});
    R.ret_far();
}

template <class D>
void dsp7_slot_silence_at_4e() {
    DrvHere<D> R{D::Rid::drv_slot_silence_at_4e};
    stop_dsp(R, 0x0051);
    R.block(1, Ip{0x0051});
    R.ret_far();
}

// As silence, then the speaker off.
template <class D>
void dsp7_slot_shutdown() {
    DrvHere<D> R{D::Rid::drv_slot_shutdown};
    lifecycle_detail::key_off_all(R, 0x0A08, 0x0A0B);
    R.block(1, Ip{0x0A11});
    R.call_near(Ip{0x0A14}, D::Rid::opl_sample_stop);
    stop_dsp(R, 0x0A17);
    speaker_off(R);
}

template <class D>
void dsp7_slot_shutdown_at_a14() {
    DrvHere<D> R{D::Rid::drv_slot_shutdown_at_a14};
    stop_dsp(R, 0x0A17);
    speaker_off(R);
}

template <class D>
void dsp7_slot_shutdown_at_a17() {
    DrvHere<D> R{D::Rid::drv_slot_shutdown_at_a17};
    speaker_off(R);
}

// Voice, voice record, channel record, key, velocity, far instrument: an FM
// note on voices 1 to 9 as FMA7 plays it; on voices 0 and 10 the
// instrument's sample started through the DSP or the FM chip.
template <class D>
void dsp7_slot_note_on() {
    using namespace fm_voice_detail;
    using Rid = typename D::Rid;
    DrvHere<D> R{Rid::drv_slot_note_on};
    // The 26 bytes to 011Fh: PUSH BP; MOV BP,SP; PUSH DI; PUSH SI; LES BX;
    // MOV DI; MOV AX; OR AX,AX; JZ, then CMP AX,10; JZ; JMP to the FM path.
    R.block(9);
    R.enter(0);
    R.push_regs(Reg::DI, Reg::SI);
    const Far inst = R.arg_far(5);
    cpu_regs.ES = inst.seg;
    cpu_regs.BX = inst.off;
    cpu_regs.DI = R.arg(1);
    cpu_regs.AX = R.arg(0);
    if (drv_sample_voice(R, cpu_regs.AX)) return note_on_sample(R, SampleFrom::start);
    R.block(1);  // the JMP at 011Ch to FMA7's FM path
    note_on_fm_path(R);
}

template <class D>
void dsp7_slot_note_on_at_120() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_120, D::Rid::drv_slot_note_on};
    note_on_sample(R, SampleFrom::at_120);
}

template <class D>
void dsp7_slot_note_on_at_12c() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_12c, D::Rid::drv_slot_note_on};
    note_on_sample(R, SampleFrom::at_12c);
}

template <class D>
void dsp7_slot_note_on_at_156() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_156};
    fm_voice_detail::note_on_sample_tail(R);
}

template <class D>
void dsp7_slot_note_on_at_16c() {
    DrvHere<D> R{D::Rid::drv_slot_note_on_at_16c, D::Rid::drv_slot_note_on};
    fm_voice_detail::note_on_fm_tail(R, true);
}

// Voice: the DSP's sample stopped (voice 0), the FM chip's (voice 10), or
// the FM channel silenced at once, its key left on.
template <class D>
void dsp7_slot_voice_stop() {
    voice_slot<D>(D::Rid::drv_slot_voice_stop, [](const DrvHere<D>& R, uint16_t v) {
        using namespace fm_voice_detail;
        uint16_t c = uint16_t(v - 1);
        // The jump's target: the operator table's index from the voice (MOV
        // SI,AX; ADD SI,SI), then the first write's three in the same run.
        write_reg(R, uint8_t(0x40 + mod_of(R, c)), 0x3F, 5);
        write_reg(R, uint8_t(0x40 + car_of(R, c)), 0x3F);
    });
}

// Voice: as voice stop for the sample voices; an FM channel keyed off with
// a fast release.
template <class D>
void dsp7_slot_channel_notes_off() {
    voice_slot<D>(D::Rid::drv_slot_channel_notes_off, [](const DrvHere<D>& R, uint16_t v) {
        R.block(2);  // DEC AX; CALL
        cpu_regs.AX = uint16_t(v - 1);
        R.call_near(Ip{R.entry}, D::Rid::fm_key_off);
    });
}

// Voice: AX = the DSP's idle word for voice 0, the FM sample player's for
// voice 10, the number itself for any other.
template <class D>
void dsp7_slot_sample_status() {
    DrvHere<D> R{D::Rid::drv_slot_sample_status};
    R.block(6);
    R.enter(0);
    cpu_regs.AX = R.arg(0);
    if (cpu_regs.AX == 0) {
        R.block(1);
        cpu_regs.AX = R.cs_word(D::cs::dsp_play_idle);
        return slot_end(R);
    }
    R.block(2);
    if (cpu_regs.AX == OPL_SAMPLE_VOICE) {
        R.block(1);
        cpu_regs.AX = R.cs_word(D::cs::play_idle);
    }
    slot_end(R);
}

#define DSP7_MODULE_dsp_slots KIT_THIS_MODULE
#include "drivers/dsp7/instantiate.h"
