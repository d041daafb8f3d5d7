// OPL2 FM chip: nine two-operator channels with rhythm mode, two timers and a
// status byte. Registers reach the synthesis through the time-stamped write
// queue, so each write takes effect at its own chip sample.
#include "devices/opl.h"

#include <algorithm>
#include <climits>

#include "devices/sound_queue.h"
#include "machine/memory.h"

namespace {

struct OplWrite {
    uint8_t index, value;
};

constexpr uint8_t KSL_ROM[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
constexpr uint8_t KSL_SHIFT[4] = {8, 1, 2, 0};
constexpr uint8_t MULTIPLIER[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
constexpr uint8_t ENV_INCREMENT[13][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2},
    {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2},
    {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4},
};
// Register offset within an operator group -> operator, -1 where none.
constexpr int8_t OPERATOR_OF_OFFSET[0x16] = {0,  1,  2,  3,  4,  5,  -1, -1, 6,  7,  8,
                                             9,  10, 11, -1, -1, 12, 13, 14, 15, 16, 17};
// The modulator of each channel; its carrier is three slots on.
constexpr uint8_t MODULATOR_OF_CHANNEL[OPL_CHANNELS] = {0, 1, 2, 6, 7, 8, 12, 13, 14};

OplOperator ops[OPL_OPERATORS];
OplChannel channels[OPL_CHANNELS];
uint8_t reg01, reg08, reg_bd, index_reg;
uint32_t env_counter, timer_counter, noise;
uint32_t tremolo_pos, vibrato_pos;
uint8_t timer_count[2];
uint8_t timer_control, status;
uint64_t timer_start[2];
SoundQueue<OplWrite, OPL_QUEUE_SLOTS> queue;

// Values derived from the registers that the synthesis needs every chip
// sample, worked out when a register they depend on is written (and afresh
// at each render, so that a loaded snapshot never meets stale ones). Not
// state of their own: nothing here is visited.
struct OplDerived {
    uint32_t phase_inc;                 // phase step without vibrato
    int32_t ksl_tl;                     // total level plus key-scale level, attenuation units
    int32_t rate_ar, rate_dr, rate_rr;  // rate register x 4 plus key scaling, before the limit of 63
};
OplDerived derived[OPL_OPERATORS];
int32_t tremolo_now;                    // this chip sample's tremolo attenuation

// Render state.
double rendered_to;
uint64_t next_chip_time;
int32_t chip_out, prev_chip_out;

// ------------------------------------------------------------ registers

void set_key(OplOperator& o, uint8_t bit, bool on) {
    uint8_t old = o.key;
    o.key = on ? uint8_t(o.key | bit) : uint8_t(o.key & ~bit);
    if (old == 0 && o.key != 0) {
        o.state = OPL_ATTACK;
        o.phase = 0;
    } else if (old != 0 && o.key == 0) {
        o.state = OPL_RELEASE;
    }
}

void derive(int i) {
    const OplOperator& o = ops[i];
    const OplChannel& ch = channels[o.channel];
    OplDerived& d = derived[i];
    int32_t k = ch.block * 2 + ((ch.fnum >> ((reg08 & 0x40) ? 8 : 9)) & 1);
    if (!o.ksr) k /= 4;
    d.rate_ar = o.ar * 4 + k;
    d.rate_dr = o.dr * 4 + k;
    d.rate_rr = o.rr * 4 + k;
    int32_t f = ch.fnum;
    d.phase_inc = uint32_t((((f << ch.block) >> 1) * MULTIPLIER[o.mult]) >> 1);
    int32_t ksl = std::max(0, KSL_ROM[ch.fnum >> 6] * 4 - (8 - ch.block) * 32) >> KSL_SHIFT[o.ksl];
    d.ksl_tl = o.tl * 4 + ksl;
}
void derive_all() {
    for (int i = 0; i < OPL_OPERATORS; ++i) derive(i);
}

void apply_operator_register(uint8_t group, OplOperator& o, uint8_t v) {
    switch (group) {
        case 0x20:
            o.am = (v >> 7) & 1;
            o.vib = (v >> 6) & 1;
            o.egt = (v >> 5) & 1;
            o.ksr = (v >> 4) & 1;
            o.mult = v & 15;
            break;
        case 0x40:
            o.ksl = v >> 6;
            o.tl = v & 63;
            break;
        case 0x60:
            o.ar = v >> 4;
            o.dr = v & 15;
            break;
        case 0x80:
            o.sl = v >> 4;
            o.rr = v & 15;
            break;
        case 0xE0:
            o.wf = v & 3;
            break;
    }
}

void apply_rhythm_keys(uint8_t v) {
    bool on = v & 0x20;
    set_key(ops[12], 2, on && (v & 0x10));  // bass drum: both operators
    set_key(ops[15], 2, on && (v & 0x10));
    set_key(ops[16], 2, on && (v & 0x08));  // snare
    set_key(ops[14], 2, on && (v & 0x04));  // tom
    set_key(ops[17], 2, on && (v & 0x02));  // cymbal
    set_key(ops[13], 2, on && (v & 0x01));  // hi-hat
}

void apply_write(uint8_t r, uint8_t v) {
    uint8_t group = r & 0xE0;
    if (group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0) {
        uint8_t offset = r & 0x1F;
        if (offset < 0x16 && OPERATOR_OF_OFFSET[offset] >= 0) {
            apply_operator_register(group, ops[OPERATOR_OF_OFFSET[offset]], v);
            derive(OPERATOR_OF_OFFSET[offset]);
        }
        return;
    }
    if (r == 0x01) {
        reg01 = v;
    } else if (r == 0x08) {
        reg08 = v;
        derive_all();
    } else if (r == 0xBD) {
        reg_bd = v;
        apply_rhythm_keys(v);
    } else if (r >= 0xA0 && r <= 0xA8) {
        OplChannel& ch = channels[r - 0xA0];
        ch.fnum = uint16_t((ch.fnum & 0x300) | v);
        derive(MODULATOR_OF_CHANNEL[r - 0xA0]);
        derive(MODULATOR_OF_CHANNEL[r - 0xA0] + 3);
    } else if (r >= 0xB0 && r <= 0xB8) {
        int c = r - 0xB0;
        OplChannel& ch = channels[c];
        ch.fnum = uint16_t((ch.fnum & 0xFF) | ((v & 3) << 8));
        ch.block = (v >> 2) & 7;
        ch.key_on = (v >> 5) & 1;
        derive(MODULATOR_OF_CHANNEL[c]);
        derive(MODULATOR_OF_CHANNEL[c] + 3);
        set_key(ops[MODULATOR_OF_CHANNEL[c]], 1, ch.key_on);
        set_key(ops[MODULATOR_OF_CHANNEL[c] + 3], 1, ch.key_on);
    } else if (r >= 0xC0 && r <= 0xC8) {
        OplChannel& ch = channels[r - 0xC0];
        ch.connection = v & 1;
        ch.feedback = (v >> 1) & 7;
    }
}

// --------------------------------------------------------------- timers

// The status with the timers' expiry brought up to PIT time t.
uint8_t status_at(uint64_t t) {
    uint8_t s = status;
    if ((timer_control & 0x01) && !(timer_control & 0x40) &&
        t >= timer_start[0] + uint64_t(256 - timer_count[0]) * 95)
        s |= 0x40;
    if ((timer_control & 0x02) && !(timer_control & 0x20) &&
        t >= timer_start[1] + uint64_t(256 - timer_count[1]) * 382)
        s |= 0x20;
    if (s & 0x60) s |= 0x80;
    return s;
}

void write_timer_control(uint8_t v, uint64_t stamp) {
    uint8_t work = status_at(stamp);
    if (v & 0x80) {
        status = 0;
        return;
    }
    uint8_t started = v & ~timer_control & 3;
    if (started & 1) timer_start[0] = stamp;
    if (started & 2) timer_start[1] = stamp;
    timer_control = v;
    if (v & 0x40) work &= uint8_t(~0x40);
    if (v & 0x20) work &= uint8_t(~0x20);
    status = (work & 0x60) ? uint8_t(work | 0x80) : uint8_t(work & 0x7F);
}

// ------------------------------------------------------------ synthesis

// Envelope increment at envelope counter value `counter` for a rate register
// value (ar, dr or rr) and its rate before the limit of 63.
int32_t envelope_increment(int32_t reg, int32_t r, uint32_t counter) {
    if (reg == 0) return 0;
    int32_t rate = std::min(63, r);
    if (rate < 52) {
        int32_t shift = 12 - rate / 4;
        if (counter & ((1u << shift) - 1)) return 0;
        return ENV_INCREMENT[rate & 3][(counter >> shift) & 7];
    }
    if (rate < 56) return ENV_INCREMENT[(rate & 3) + 4][counter & 7];
    if (rate < 60) return ENV_INCREMENT[(rate & 3) + 8][counter & 7];
    return ENV_INCREMENT[12][counter & 7];
}

void advance_envelope(OplOperator& o, const OplDerived& d, uint32_t counter) {
    switch (o.state) {
        case OPL_ATTACK: {
            int32_t inc = envelope_increment(o.ar, d.rate_ar, counter);
            if (o.ar != 0) {
                if (d.rate_ar >= 60)
                    o.level = 0;
                else
                    o.level += (~o.level * inc) >> 3;
            }
            if (o.level <= 0) {
                o.level = 0;
                o.state = OPL_DECAY;
            }
            break;
        }
        case OPL_DECAY: {
            int32_t target = o.sl == 15 ? 496 : o.sl * 16;
            int32_t inc = envelope_increment(o.dr, d.rate_dr, counter);
            if (o.level + inc < target) {
                o.level += inc;
            } else {
                o.level = target;
                o.state = OPL_SUSTAIN;
            }
            break;
        }
        case OPL_SUSTAIN:
            if (o.egt) break;
            [[fallthrough]];
        default:
            // A released operator at the bottom stays there.
            if (o.level < 511) o.level = std::min(511, o.level + envelope_increment(o.rr, d.rate_rr, counter));
            break;
    }
}

// The envelope counter values at which an operator's envelope step can change
// anything: those with (counter & mask) == 0, or none for ENV_NEVER. At every
// other value the step leaves level and state as they are (no increment, and
// no change of state waiting), so a batch of chip samples may skip it.
constexpr uint32_t ENV_NEVER = 0xFFFFFFFFu;
uint32_t rate_wait_mask(int32_t r) {
    int32_t rate = std::min(63, r);
    return rate < 52 ? (1u << (12 - rate / 4)) - 1 : 0;
}
uint32_t envelope_wait_mask(const OplOperator& o, const OplDerived& d) {
    switch (o.state) {
        case OPL_ATTACK:
            if (o.level <= 0) return 0;
            return o.ar == 0 ? ENV_NEVER : rate_wait_mask(d.rate_ar);
        case OPL_DECAY:
            if (o.level >= (o.sl == 15 ? 496 : o.sl * 16)) return 0;
            return o.dr == 0 ? ENV_NEVER : rate_wait_mask(d.rate_dr);
        case OPL_SUSTAIN:
            if (o.egt) return ENV_NEVER;
            [[fallthrough]];
        default:
            return o.level >= 511 || o.rr == 0 ? ENV_NEVER : rate_wait_mask(d.rate_rr);
    }
}

// An operator's phase step at this chip sample, vibrato included.
uint32_t phase_step(int i) {
    const OplOperator& o = ops[i];
    if (!o.vib) return derived[i].phase_inc;
    const OplChannel& ch = channels[o.channel];
    int32_t f = ch.fnum;
    int32_t range = (f >> 7) & 7;
    if ((vibrato_pos & 3) == 0) range = 0;
    if (vibrato_pos & 1) range >>= 1;
    if (!(reg_bd & 0x40)) range >>= 1;
    f += vibrato_pos < 4 ? range : -range;
    return uint32_t((((f << ch.block) >> 1) * MULTIPLIER[o.mult]) >> 1);
}

int32_t tremolo_value() {
    int32_t t = tremolo_pos <= 104 ? int32_t(tremolo_pos) : int32_t(210 - tremolo_pos);
    return t >> ((reg_bd & 0x80) ? 2 : 4);
}

// Rhythm mode drives the hi-hat, cymbal and snare phases from the noise
// generator and the hi-hat and cymbal phases.
void rhythm_phases() {
    uint32_t h = ops[13].phase_out, t = ops[17].phase_out;
    uint32_t x = (((h >> 3) ^ (t >> 5)) | ((h >> 2) ^ (h >> 7)) | ((t >> 3) ^ (t >> 5))) & 1;
    ops[13].phase_out = uint16_t((x << 9) | ((noise & 1) != x ? 0xD0 : 0x34));
    ops[17].phase_out = uint16_t((x << 9) | 0x80);
    ops[16].phase_out = uint16_t((((h >> 8) & 1) << 9) | ((((h >> 8) ^ noise) & 1) << 8));
}

// Per waveform and 10-bit phase: the wave's log-sine attenuation, or
// EXP_SILENT where the wave is silent, plus EXP_FLIPPED where the output's
// sign is flipped (the full sine's lower half).
constexpr int32_t EXP_SILENT = 3072;
constexpr int32_t EXP_FLIPPED = 8192;
uint16_t wave_log[4][1024];
// The output for a log plus an attenuation8() e, EXP_FLIPPED on for the
// flipped sign: the exponent ROM's value shifted by e's whole part, which
// from EXP_SILENT on shifts out entirely. A log and an attenuation8() add up
// to at most twice EXP_SILENT.
int16_t exp_out[EXP_FLIPPED + 2 * EXP_SILENT + 1];

void build_synthesis_tables() {
    for (int p = 0; p < 1024; ++p) {
        uint16_t log = opl_log_sine_rom[(p & 0x100) ? (~p & 0xFF) : (p & 0xFF)];
        wave_log[0][p] = (p & 0x200) ? uint16_t(EXP_FLIPPED + log) : log;
        wave_log[1][p] = (p & 0x200) ? uint16_t(EXP_SILENT) : log;
        wave_log[2][p] = log;
        wave_log[3][p] = (p & 0x100) ? uint16_t(EXP_SILENT) : log;
    }
    for (int e = 0; e <= 2 * EXP_SILENT; ++e) {
        int16_t v = e < EXP_SILENT ? int16_t((opl_exp_rom[e & 0xFF] * 2) >> (e >> 8)) : 0;
        exp_out[e] = v;
        exp_out[EXP_FLIPPED + e] = int16_t(~v);
    }
}

// One operator's output for a 10-bit phase (any higher bits are ignored) and
// its attenuation x 8 as attenuation8() gives it.
inline int32_t wave_output(const uint16_t* wave, uint32_t phase, int32_t att8) {
    return exp_out[wave[phase & 0x3FF] + uint32_t(att8)];
}
// Attenuation x 8 with tremolo: level, total and key-scale level, at most
// 384 (the point from which the output is its sign alone).
inline int32_t attenuation8(int i, int32_t tremolo) {
    const OplOperator& o = ops[i];
    return std::min(o.level + derived[i].ksl_tl + (o.am ? tremolo : 0), 384) * 8;
}
inline const uint16_t* wave_of(const OplOperator& o) { return wave_log[(reg01 & 0x20) ? o.wf : 0]; }

// One operator's output for phase modulation m, from its phase_out.
inline int32_t opl_operator_output(int i, int32_t m) {
    OplOperator& o = ops[i];
    o.prev_out = o.out;
    o.out = wave_output(wave_of(o), uint32_t(int32_t(o.phase_out) + m), attenuation8(i, tremolo_now));
    return o.out;
}

void advance_counters(int32_t n) {
    env_counter += uint32_t(n);
    timer_counter += uint32_t(n);
    next_chip_time += OPL_CHIP_TICKS * uint64_t(n);
    if (timer_counter % 64 == 0) tremolo_pos = (tremolo_pos + 1) % 210;
    if (timer_counter % 1024 == 0) vibrato_pos = (vibrato_pos + 1) % 8;
    // The noise generator nine steps at a time: the nine new bits come from
    // bits 0-8 and 14-22, which none of the nine steps has changed yet.
    uint32_t x = noise;
    for (; n >= 9; n -= 9) x = (x >> 9) | (((x ^ (x >> 14)) & 0x1FF) << 14);
    for (; n > 0; --n) x = ((((x >> 14) ^ x) & 1) << 22) | (x >> 1);
    noise = x;
}

// One chip sample operator by operator, as rhythm mode needs (its phases
// cross channels); answers the chip's output.
int32_t chip_sample_rhythm() {
    for (int i = 0; i < OPL_OPERATORS; ++i) {
        advance_envelope(ops[i], derived[i], env_counter);
        ops[i].phase += phase_step(i);
        ops[i].phase_out = uint16_t((ops[i].phase >> 9) & 0x3FF);
    }
    tremolo_now = tremolo_value();
    bool rhythm = reg_bd & 0x20;
    if (rhythm) rhythm_phases();

    int32_t sum = 0;
    for (int c = 0; c < OPL_CHANNELS; ++c) {
        const OplChannel& ch = channels[c];
        int mi = MODULATOR_OF_CHANNEL[c], ci = mi + 3;
        OplOperator& mod = ops[mi];
        OplOperator& car = ops[ci];
        if (rhythm && c >= 7) {
            sum += 2 * (opl_operator_output(mi, 0) + opl_operator_output(ci, 0));
            continue;
        }
        int32_t in = ch.feedback ? (mod.out + mod.prev_out) >> (9 - ch.feedback) : 0;
        opl_operator_output(mi, in);
        int32_t result;
        if (ch.connection == 0)
            result = opl_operator_output(ci, mod.out);
        else
            result = mod.out + opl_operator_output(ci, 0);
        if (rhythm && c == 6) result = 2 * car.out;
        sum += result;
    }
    advance_counters(1);
    return sum * 25 / 16;
}

// A channel's values that a batch of chip samples outside rhythm mode holds
// fixed between two envelope runs.
struct Voice {
    uint64_t steps;                     // the carrier's phase step << 32 | the modulator's
    int32_t mod_att, car_att;           // attenuation8()
    int32_t fb_shift, fb_mask;          // feedback: ((last two modulator outputs) >> shift) & mask
    int32_t fm_mask, add_mask;          // connection: the modulator into the carrier's phase, or into the sum
    const uint16_t* mod_wave;
    const uint16_t* car_wave;
};
// And those it carries from chip sample to chip sample.
// The two phases side by side, as far as the output reads them (bits 9-18):
// the modulator's in bits 0-31 and the carrier's from bit 32, each starting
// below 2^19. A phase step is below 2^20, so a batch's steps never carry
// out of the low half; the full phases are worked out at the batch's end.
struct Lane {
    uint64_t phases;
    int32_t mod_out, mod_prev;
};
constexpr uint32_t LANE_PHASE_MASK = 0x7FFFF;

// Channel c's values for this batch, at tremolo attenuation `tremolo`.
Voice voice_of(int c, int32_t tremolo) {
    int mi = MODULATOR_OF_CHANNEL[c], ci = mi + 3;
    const OplChannel& ch = channels[c];
    Voice x;
    x.steps = uint64_t(phase_step(ci)) << 32 | phase_step(mi);
    x.mod_att = attenuation8(mi, tremolo);
    x.car_att = attenuation8(ci, tremolo);
    x.fb_shift = ch.feedback ? 9 - ch.feedback : 0;
    x.fb_mask = ch.feedback ? -1 : 0;
    x.fm_mask = ch.connection ? 0 : -1;
    x.add_mask = ch.connection ? -1 : 0;
    x.mod_wave = wave_of(ops[mi]);
    x.car_wave = wave_of(ops[ci]);
    return x;
}
Lane lane_of(int c) {
    const OplOperator& m = ops[MODULATOR_OF_CHANNEL[c]];
    const OplOperator& k = ops[MODULATOR_OF_CHANNEL[c] + 3];
    return Lane{uint64_t(k.phase & LANE_PHASE_MASK) << 32 | (m.phase & LANE_PHASE_MASK), m.out, m.prev_out};
}

// One chip sample of one channel: answers its part of the sum; with TRACK it
// also puts the carrier's output in *car.
template <bool TRACK>
CPU_FORCE_INLINE int32_t lane_sample(Lane& l, const Voice& x, int32_t* car) {
    l.phases += x.steps;
    int32_t in = ((l.mod_out + l.mod_prev) >> x.fb_shift) & x.fb_mask;
    int32_t m = wave_output(x.mod_wave, uint32_t(l.phases >> 9) + uint32_t(in), x.mod_att);
    l.mod_prev = l.mod_out;
    l.mod_out = m;
    int32_t o = wave_output(x.car_wave, uint32_t(l.phases >> 41) + uint32_t(m & x.fm_mask), x.car_att);
    if (TRACK) *car = o;
    return o + (m & x.add_mask);
}

constexpr int32_t BATCH_MAX = 64;   // a batch ends at the next tremolo step
constexpr int GROUP = 3;            // channels worked on side by side

// Chip samples [k0, k1) of three channels at once: their feedback chains are
// independent, so the processor overlaps them. The carriers' outputs are kept
// from sample `track` on.
void group_samples(Lane* lanes, const Voice* v, int32_t (*car)[BATCH_MAX], int32_t* out, int32_t k0, int32_t k1,
                   int32_t track, bool first) {
    Lane a = lanes[0], b = lanes[1], c = lanes[2];
    const Voice va = v[0], vb = v[1], vc = v[2];
    int32_t* ca = car[0];
    int32_t* cb = car[1];
    int32_t* cc = car[2];
    int32_t k = k0;
    for (int32_t end = std::min(k1, track); k < end; ++k) {
        int32_t s = lane_sample<false>(a, va, ca) + lane_sample<false>(b, vb, cb) + lane_sample<false>(c, vc, cc);
        out[k] = first ? s : out[k] + s;
    }
    for (; k < k1; ++k) {
        int32_t s = lane_sample<true>(a, va, ca + k) + lane_sample<true>(b, vb, cb + k) + lane_sample<true>(c, vc, cc + k);
        out[k] = first ? s : out[k] + s;
    }
    lanes[0] = a;
    lanes[1] = b;
    lanes[2] = c;
}

// Whether every channel of the group is at a fixed point: no phase step,
// the feedback's two outputs equal, and the next sample's modulator output
// equal to them. Then each later sample is the same as the next one, while
// nothing else in the batch changes the channels' values.
bool static_group(const Lane* lanes, const Voice* v) {
    for (int j = 0; j < GROUP; ++j) {
        if (v[j].steps != 0 || lanes[j].mod_out != lanes[j].mod_prev) return false;
        Lane t = lanes[j];
        int32_t c;
        lane_sample<true>(t, v[j], &c);
        if (t.mod_out != lanes[j].mod_out) return false;
    }
    return true;
}

// n chip samples (at most BATCH_MAX) outside rhythm mode with no register
// write among them and no tremolo or vibrato step before the last. Channels
// are independent here, and an envelope runs only at the counter values
// where it can change.
void chip_batch(int32_t* out, int32_t n) {
    const int32_t tremolo = tremolo_value();
    const uint32_t counter = env_counter;
    auto next_run = [counter](int i, int32_t from) {
        uint32_t mask = envelope_wait_mask(ops[i], derived[i]);
        return mask == ENV_NEVER ? INT32_MAX : from + int32_t((0u - (counter + uint32_t(from))) & mask);
    };
    int32_t car[GROUP][BATCH_MAX];
    for (int g = 0; g < OPL_CHANNELS; g += GROUP) {
        Voice v[GROUP];
        Lane lane[GROUP];
        int op[2 * GROUP];
        int32_t next[2 * GROUP];
        int32_t next_any = INT32_MAX;
        for (int j = 0; j < GROUP; ++j) {
            int mi = MODULATOR_OF_CHANNEL[g + j], ci = mi + 3;
            v[j] = voice_of(g + j, tremolo);
            lane[j] = lane_of(g + j);
            op[2 * j] = mi;
            op[2 * j + 1] = ci;
        }
        for (int j = 0; j < 2 * GROUP; ++j) {
            next[j] = next_run(op[j], 0);
            next_any = std::min(next_any, next[j]);
        }
        // A group that no envelope step reaches in this batch and whose
        // channels stand still (no phase step, and one more sample would
        // leave every output as it is) gives the same sum at every sample:
        // the silent channels of a chip nobody plays.
        if (next_any >= n && static_group(lane, v)) {
            int32_t s = 0, c[GROUP];
            for (int j = 0; j < GROUP; ++j) {
                Lane t = lane[j];
                s += lane_sample<true>(t, v[j], &c[j]);
            }
            for (int32_t k = 0; k < n; ++k) out[k] = g == 0 ? s : out[k] + s;
            for (int j = 0; j < GROUP; ++j) std::fill(car[j], car[j] + n, c[j]);
        } else {
            for (int32_t k = 0; k < n;) {
                if (k == next_any) {
                    next_any = INT32_MAX;
                    for (int j = 0; j < 2 * GROUP; ++j) {
                        if (next[j] == k) {
                            int i = op[j];
                            advance_envelope(ops[i], derived[i], counter + uint32_t(k));
                            (j & 1 ? v[j / 2].car_att : v[j / 2].mod_att) = attenuation8(i, tremolo);
                            next[j] = next_run(i, k + 1);
                        }
                        next_any = std::min(next_any, next[j]);
                    }
                }
                int32_t end = std::min(n, next_any);
                group_samples(lane, v, car, out, k, end, n - 2, g == 0);
                k = end;
            }
        }
        for (int j = 0; j < GROUP; ++j) {
            OplOperator& m = ops[op[2 * j]];
            OplOperator& k = ops[op[2 * j + 1]];
            m.phase += uint32_t(n) * uint32_t(v[j].steps);
            k.phase += uint32_t(n) * uint32_t(v[j].steps >> 32);
            m.phase_out = uint16_t((m.phase >> 9) & 0x3FF);
            k.phase_out = uint16_t((k.phase >> 9) & 0x3FF);
            m.out = lane[j].mod_out;
            m.prev_out = lane[j].mod_prev;
            k.prev_out = n >= 2 ? car[j][n - 2] : k.out;
            k.out = car[j][n - 1];
        }
    }
    for (int32_t k = 0; k < n; ++k) out[k] = out[k] * 25 / 16;
    advance_counters(n);
}

// The next n chip samples into out, each after the writes due by its time.
void chip_samples(int32_t* out, int32_t n) {
    int32_t done = 0;
    while (done < n) {
        while (!queue.empty() && queue.front().stamp <= next_chip_time) {
            apply_write(queue.front().payload.index, queue.front().payload.value);
            queue.pop();
        }
        if (reg_bd & 0x20) {
            out[done++] = chip_sample_rhythm();
            continue;
        }
        // Up to the next write and the next tremolo step (vibrato steps fall on them).
        int32_t len = std::min(n - done, BATCH_MAX - int32_t(timer_counter % BATCH_MAX));
        if (!queue.empty()) {
            uint64_t wait = (queue.front().stamp - next_chip_time + OPL_CHIP_TICKS - 1) / OPL_CHIP_TICKS;
            if (wait < uint64_t(len)) len = int32_t(wait);
        }
        chip_batch(out + done, len);
        done += len;
    }
}

// Whether the chip stands still for the next chip samples up to PIT time
// `last`: outside rhythm mode, no write falling due, and every operator
// without a phase step at any vibrato position, with an envelope that no
// counter value moves, an attenuation that tremolo cannot change, and
// outputs that one more chip sample leaves as they are. Then every one of
// those chip samples is the same; its output goes to *out.
bool chip_at_rest(uint64_t last, int32_t* out) {
    if ((reg_bd & 0x20) || (!queue.empty() && queue.front().stamp <= last)) return false;
    for (int i = 0; i < OPL_OPERATORS; ++i) {
        const OplOperator& o = ops[i];
        const OplDerived& d = derived[i];
        if ((o.vib ? channels[o.channel].fnum != 0 : d.phase_inc != 0) || envelope_wait_mask(o, d) != ENV_NEVER ||
            (o.am && o.level + d.ksl_tl < 384) || o.out != o.prev_out)
            return false;
    }
    int32_t sum = 0;
    for (int c = 0; c < OPL_CHANNELS; ++c) {
        Lane l = lane_of(c);
        int32_t car;
        sum += lane_sample<true>(l, voice_of(c, 0), &car);
        if (l.mod_out != ops[MODULATOR_OF_CHANNEL[c]].out || car != ops[MODULATOR_OF_CHANNEL[c] + 3].out) return false;
    }
    *out = sum * 25 / 16;
    return true;
}

// n chip samples of a chip at rest: as chip_samples makes them, in batches
// that end at each tremolo step, of which only the counters and the phases'
// outputs move.
void rest_samples(uint64_t n) {
    for (int i = 0; i < OPL_OPERATORS; ++i) ops[i].phase_out = uint16_t((ops[i].phase >> 9) & 0x3FF);
    while (n > 0) {
        int32_t len = int32_t(std::min<uint64_t>(n, uint64_t(BATCH_MAX - int32_t(timer_counter % BATCH_MAX))));
        advance_counters(len);
        n -= uint64_t(len);
    }
}

}  // namespace

void opl_reset() {
    opl_build_tables();
    build_synthesis_tables();
    for (int i = 0; i < OPL_OPERATORS; ++i) {
        ops[i] = OplOperator{};
        ops[i].level = 511;
        ops[i].state = OPL_RELEASE;
    }
    for (int c = 0; c < OPL_CHANNELS; ++c) {
        ops[MODULATOR_OF_CHANNEL[c]].channel = c;
        ops[MODULATOR_OF_CHANNEL[c] + 3].channel = c;
        channels[c] = OplChannel{};
    }
    reg01 = reg08 = reg_bd = index_reg = 0;
    env_counter = timer_counter = 0;
    tremolo_pos = vibrato_pos = 0;
    noise = 1;
    timer_count[0] = timer_count[1] = 0;
    timer_control = status = 0;
    timer_start[0] = timer_start[1] = 0;
    queue.reset();
    rendered_to = 0;
    next_chip_time = 0;
    chip_out = prev_chip_out = 0;
    derive_all();
}

bool opl_port_write(uint16_t port, uint8_t value, uint64_t pit_time) {
    if (port != 0x388 && port != 0x389) return false;
    uint64_t stamp = queue.stamp(pit_time);
    if (port == 0x388) {
        index_reg = value;
        return true;
    }
    if (index_reg == 0x02)
        timer_count[0] = value;
    else if (index_reg == 0x03)
        timer_count[1] = value;
    else if (index_reg == 0x04)
        write_timer_control(value, stamp);
    queue.push(stamp, OplWrite{index_reg, value});
    return true;
}

bool opl_port_read(uint16_t port, uint64_t pit_time, uint8_t* out) {
    if (port != 0x388 && port != 0x389) return false;
    status = status_at(pit_time);
    *out = status;
    return true;
}

void opl_visit(StateVisitor visit, uint64_t* cursor) {
    visit(ops, sizeof ops, cursor);
    visit(channels, sizeof channels, cursor);
    visit(&reg01, sizeof reg01, cursor);
    visit(&reg08, sizeof reg08, cursor);
    visit(&reg_bd, sizeof reg_bd, cursor);
    visit(&index_reg, sizeof index_reg, cursor);
    visit(&env_counter, sizeof env_counter, cursor);
    visit(&noise, sizeof noise, cursor);
    visit(&tremolo_pos, sizeof tremolo_pos, cursor);
    visit(&vibrato_pos, sizeof vibrato_pos, cursor);
    visit(&timer_counter, sizeof timer_counter, cursor);
    visit(timer_count, sizeof timer_count, cursor);
    visit(&timer_control, sizeof timer_control, cursor);
    visit(&status, sizeof status, cursor);
    visit(timer_start, sizeof timer_start, cursor);
    visit(&queue.latest_stamp, sizeof queue.latest_stamp, cursor);
}

void opl_render_visit(StateVisitor visit, uint64_t* cursor) {
    sound_visit_each(visit, cursor, rendered_to, next_chip_time, chip_out, prev_chip_out, tremolo_now, queue.consumer);
}

int32_t opl_render(uint64_t now, int32_t rate, int16_t* buf, int32_t count) {
    if (rate <= 0 || count <= 0 || buf == nullptr) return 0;
    const double step = sound_sample_ticks(rate);
    double c = sound_apply_lookback(rendered_to, now);
    // After a skip the chip clock restarts at the chip sample at or below c.
    // Between two output samples it lags by less than one output interval,
    // which is no skip: resyncing there would drop chip samples.
    if (double(next_chip_time) + std::max(double(OPL_CHIP_TICKS), step) < c)
        next_chip_time = uint64_t(c) / OPL_CHIP_TICKS * OPL_CHIP_TICKS;
    derive_all();
    // The output samples this call makes and the chip samples they need,
    // counted with the same steps as the loop below.
    // A chip sample at (whole) time t is needed by an output sample at c when
    // t <= c, that is t <= floor(c).
    int32_t made = 0;
    uint64_t needed = 0;
    double e = c;
    {
        double last = c;
        while (made < count && e + step <= double(now)) {
            last = e;
            e += step;
            ++made;
        }
        uint64_t reach = uint64_t(last);
        if (made > 0 && reach >= next_chip_time) needed = (reach - next_chip_time) / OPL_CHIP_TICKS + 1;
    }
    // A chip at rest whose last two outputs are already its resting output:
    // every output sample interpolates between two equal values, which gives
    // that value whatever the fraction.
    int32_t rest;
    if (sound_shortcuts && needed > 0 && chip_at_rest(next_chip_time + (needed - 1) * OPL_CHIP_TICKS, &rest) &&
        prev_chip_out == rest && chip_out == rest) {
        if (rest != 0)
            for (int32_t n = 0; n < made; ++n) buf[n] = int16_t(std::clamp(buf[n] + rest, -32768, 32767));
        rest_samples(needed);
        rendered_to = e;
        return made;
    }
    // Chip samples are made a block at a time, never beyond those needed.
    constexpr int32_t BLOCK = 1024;
    int32_t chip[BLOCK];
    int32_t have = 0, used = 0;
    int32_t prev = prev_chip_out, cur = chip_out;
    uint64_t t = next_chip_time;
    for (int32_t n = 0; n < made; ++n) {
        for (uint64_t reach = uint64_t(c); t <= reach;) {
            if (used == have) {
                have = int32_t(std::min<uint64_t>(BLOCK, needed));
                needed -= uint64_t(have);
                chip_samples(chip, have);
                used = 0;
            }
            prev = cur;
            cur = chip[used++];
            t += OPL_CHIP_TICKS;
        }
        double frac = 1.0 - (double(t) - c) / double(OPL_CHIP_TICKS);
        int32_t s = int32_t(prev + (cur - prev) * frac);
        buf[n] = int16_t(std::clamp(buf[n] + s, -32768, 32767));
        c += step;
    }
    prev_chip_out = prev;
    chip_out = cur;
    rendered_to = c;
    return made;
}
