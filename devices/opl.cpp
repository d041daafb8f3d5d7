// OPL2 FM chip: nine two-operator channels with rhythm mode, two timers and a
// status byte. Registers reach the synthesis through the time-stamped write
// queue, so each write takes effect at its own chip sample.
#include "devices/opl.h"

#include <algorithm>

#include "devices/sound_queue.h"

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

// Envelope increment at this chip sample for a rate register value (ar, dr
// or rr) and its rate before the limit of 63.
int32_t envelope_increment(int32_t reg, int32_t r) {
    if (reg == 0) return 0;
    int32_t rate = std::min(63, r);
    if (rate < 52) {
        int32_t shift = 12 - rate / 4;
        if (env_counter & ((1u << shift) - 1)) return 0;
        return ENV_INCREMENT[rate & 3][(env_counter >> shift) & 7];
    }
    if (rate < 56) return ENV_INCREMENT[(rate & 3) + 4][env_counter & 7];
    if (rate < 60) return ENV_INCREMENT[(rate & 3) + 8][env_counter & 7];
    return ENV_INCREMENT[12][env_counter & 7];
}

void advance_envelope(OplOperator& o, const OplDerived& d) {
    switch (o.state) {
        case OPL_ATTACK: {
            int32_t inc = envelope_increment(o.ar, d.rate_ar);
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
            int32_t inc = envelope_increment(o.dr, d.rate_dr);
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
            if (o.level < 511) o.level = std::min(511, o.level + envelope_increment(o.rr, d.rate_rr));
            break;
    }
}

void advance_phase(OplOperator& o, const OplDerived& d) {
    if (o.vib) {
        const OplChannel& ch = channels[o.channel];
        int32_t f = ch.fnum;
        int32_t range = (f >> 7) & 7;
        if ((vibrato_pos & 3) == 0) range = 0;
        if (vibrato_pos & 1) range >>= 1;
        if (!(reg_bd & 0x40)) range >>= 1;
        f += vibrato_pos < 4 ? range : -range;
        o.phase += uint32_t((((f << ch.block) >> 1) * MULTIPLIER[o.mult]) >> 1);
    } else {
        o.phase += d.phase_inc;
    }
    o.phase_out = uint16_t((o.phase >> 9) & 0x3FF);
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

// One operator's output for phase modulation m.
inline int32_t opl_operator_output(OplOperator& o, const OplDerived& d, int32_t m) {
    o.prev_out = o.out;
    int32_t a = o.level + d.ksl_tl;
    if (o.am) a += tremolo_now;
    a = std::min(a, 511);
    uint32_t p = uint32_t(int32_t(o.phase_out) + m);
    int32_t wf = (reg01 & 0x20) ? o.wf : 0;
    // The sign of the full sine: ~0 where its magnitude has died away.
    int32_t flip = (wf == 0 && (p & 0x200)) ? -1 : 0;
    if (a >= 384) {
        // log + a x 8 is at least 3072: the exponent's 12 bits shift out.
        o.out = flip;
        return flip;
    }
    int32_t log_value;
    if ((wf == 1 && (p & 0x200)) || (wf == 3 && (p & 0x100)))
        log_value = 0x1000;  // the wave is silent here
    else
        log_value = opl_log_sine_rom[(p & 0x100) ? (~p & 0xFF) : (p & 0xFF)];
    int32_t e = std::min(0x1FFF, log_value + a * 8);
    int32_t out = ((opl_exp_rom[e & 0xFF] * 2) >> (e >> 8)) ^ flip;
    o.out = out;
    return out;
}

void chip_sample() {
    while (!queue.empty() && queue.front().stamp <= next_chip_time) {
        apply_write(queue.front().payload.index, queue.front().payload.value);
        queue.pop();
    }
    for (int i = 0; i < OPL_OPERATORS; ++i) {
        advance_envelope(ops[i], derived[i]);
        advance_phase(ops[i], derived[i]);
    }
    {
        int32_t t = tremolo_pos <= 104 ? int32_t(tremolo_pos) : int32_t(210 - tremolo_pos);
        tremolo_now = t >> ((reg_bd & 0x80) ? 2 : 4);
    }
    bool rhythm = reg_bd & 0x20;
    if (rhythm) rhythm_phases();

    int32_t sum = 0;
    for (int c = 0; c < OPL_CHANNELS; ++c) {
        const OplChannel& ch = channels[c];
        int mi = MODULATOR_OF_CHANNEL[c];
        OplOperator& mod = ops[mi];
        OplOperator& car = ops[mi + 3];
        const OplDerived& md = derived[mi];
        const OplDerived& cd = derived[mi + 3];
        if (rhythm && c >= 7) {
            sum += 2 * (opl_operator_output(mod, md, 0) + opl_operator_output(car, cd, 0));
            continue;
        }
        int32_t in = ch.feedback ? (mod.out + mod.prev_out) >> (9 - ch.feedback) : 0;
        opl_operator_output(mod, md, in);
        int32_t result;
        if (ch.connection == 0)
            result = opl_operator_output(car, cd, mod.out);
        else
            result = mod.out + opl_operator_output(car, cd, 0);
        if (rhythm && c == 6) result = 2 * car.out;
        sum += result;
    }
    prev_chip_out = chip_out;
    chip_out = sum * 25 / 16;

    ++env_counter;
    ++timer_counter;
    if (timer_counter % 64 == 0) tremolo_pos = (tremolo_pos + 1) % 210;
    if (timer_counter % 1024 == 0) vibrato_pos = (vibrato_pos + 1) % 8;
    noise = ((((noise >> 14) ^ noise) & 1) << 22) | (noise >> 1);
    next_chip_time += OPL_CHIP_TICKS;
}

}  // namespace

void opl_reset() {
    opl_build_tables();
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
    int32_t n = 0;
    while (n < count && c + step <= double(now)) {
        while (double(next_chip_time) <= c) chip_sample();
        double frac = 1.0 - (double(next_chip_time) - c) / double(OPL_CHIP_TICKS);
        int32_t s = int32_t(prev_chip_out + (chip_out - prev_chip_out) * frac);
        buf[n] = int16_t(std::clamp(buf[n] + s, -32768, 32767));
        c += step;
        ++n;
    }
    rendered_to = c;
    return n;
}
