// The Tandy sound chip: three square-wave voices and a noise voice on a clock
// of 3/16 of the PIT's, averaged per output sample and DC-blocked.
#include "devices/psg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/sound_queue.h"

namespace {

struct PsgVoice {
    uint16_t value;        // tone: 10-bit period; noise: bits 0-1 rate, bit 2 white
    uint8_t attenuation;   // 0 loudest .. 15 silent
    int32_t counter;       // chip ticks to the next polarity change
    int32_t polarity;      // +1 or -1
};

constexpr double CHIP_TICKS_PER_PIT_TICK = 0.1875;
constexpr int NOISE = 3;
// 2 dB per attenuation step; 15 is off.
constexpr double ATTENUATION[16] = {1.0,      0.794328, 0.630957, 0.501187, 0.398107, 0.316228,
                                    0.251189, 0.199526, 0.158489, 0.125893, 0.1,      0.079433,
                                    0.063096, 0.050119, 0.039811, 0.0};

PsgVoice psg_voices[4];
uint8_t psg_latched;       // bits 2-1 voice, bit 0 attenuation
uint16_t psg_shift;        // 15-bit noise shift register
SoundQueue<uint8_t, 16384> psg_queue;

double psg_rendered_to;    // PIT ticks
double psg_chip_time;      // chip ticks
double psg_previous_average;
double psg_filter;

void apply_byte(uint8_t b) {
    if (b & 0x80) psg_latched = (b >> 4) & 7;
    PsgVoice& v = psg_voices[psg_latched >> 1];
    if (psg_latched & 1) {
        v.attenuation = b & 0x0F;
    } else if ((psg_latched >> 1) == NOISE) {
        v.value = b & 7;
        psg_shift = 0x4000;
    } else if (b & 0x80) {
        v.value = uint16_t((v.value & 0x3F0) | (b & 0x0F));
    } else {
        v.value = uint16_t(((b << 4) & 0x3F0) | (v.value & 0x0F));
    }
}

// A tone voice's period in chip ticks (0 counts as 1024), and the noise
// voice's: its rate, or tone voice 2's.
int32_t tone_period(const PsgVoice& v) { return v.value ? v.value : 1024; }
int32_t noise_period() {
    switch (psg_voices[NOISE].value & 3) {
    case 0: return 16;
    case 1: return 32;
    case 2: return 64;
    default: return tone_period(psg_voices[2]);
    }
}

// One step of the noise register, as every second flip of the noise voice
// makes it.
void shift_noise() {
    uint16_t white = (psg_voices[NOISE].value >> 2) & 1;
    uint16_t feedback = (psg_shift & 1) ^ (white & ((psg_shift >> 1) & 1));
    psg_shift = uint16_t((psg_shift >> 1) | (feedback << 14));
}

// Runs one chip tick and returns the chip's summed output.
double chip_tick() {
    while (!psg_queue.empty() && double(psg_queue.front().stamp) * CHIP_TICKS_PER_PIT_TICK <= psg_chip_time) {
        apply_byte(psg_queue.front().payload);
        psg_queue.pop();
    }
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        PsgVoice& v = psg_voices[i];
        if (v.counter <= 1) {
            v.counter = tone_period(v);
            v.polarity = -v.polarity;
        } else {
            --v.counter;
        }
        int level = v.value == 1 ? 1 : v.polarity;
        sum += level * ATTENUATION[v.attenuation];
    }
    PsgVoice& nv = psg_voices[NOISE];
    if (nv.counter <= 1) {
        nv.counter = noise_period();
        bool was_low = nv.polarity == -1;
        nv.polarity = -nv.polarity;
        if (was_low) shift_noise();  // the register moves on every second flip
    } else {
        --nv.counter;
    }
    sum += ((psg_shift & 1) ? 1 : -1) * ATTENUATION[nv.attenuation];
    psg_chip_time += 1;
    return sum;
}

// The chip ticks the render loop runs from psg_chip_time while it stays
// below end, counted as it counts them.
int32_t ticks_before(double end) {
    int32_t n = 0;
    for (double t = psg_chip_time; t < end; t += 1) ++n;
    return n;
}

// A voice's counter and polarity after n ticks, as n chip_tick()s leave
// them: it flips first at tick max(counter, 1), then every period ticks;
// answers the flips.
int32_t run_voice(PsgVoice& v, int32_t period, int32_t n) {
    const int32_t first = v.counter <= 1 ? 1 : v.counter;
    if (n < first) {
        v.counter -= n;
        return 0;
    }
    const int32_t flips = 1 + (n - first) / period;
    v.counter = period - (n - first) % period;
    if (flips & 1) v.polarity = -v.polarity;
    return flips;
}

// n ticks while every voice is silent and no byte falls due: each tick's
// sum is zero, so only the counters, polarities and the noise register move.
// Without the chip clock, which the render loop moves sample by sample.
void run_silent(int32_t n) {
    for (int i = 0; i < 3; ++i) run_voice(psg_voices[i], tone_period(psg_voices[i]), n);
    PsgVoice& nv = psg_voices[NOISE];
    const bool low = nv.polarity == -1;
    const int32_t flips = run_voice(nv, noise_period(), n);
    // The register moves on every flip from low, the first one's if low.
    for (int32_t k = low ? (flips + 1) / 2 : flips / 2; k > 0; --k) shift_noise();
}

bool all_silent() {
    for (const PsgVoice& v : psg_voices)
        if (v.attenuation != 15) return false;
    return true;
}

}  // namespace

void psg_reset() {
    psg_latched = 0;
    for (PsgVoice& v : psg_voices) {
        std::memset(&v, 0, sizeof v);  // its padding too: a snapshot's bytes never depend on the stack
        v.attenuation = 15;
        v.polarity = 1;
    }
    psg_shift = 0x4000;
    psg_queue.reset();
    psg_rendered_to = psg_chip_time = psg_previous_average = psg_filter = 0;
}

bool psg_port_write(uint16_t port, uint8_t value, uint64_t pit_time) {
    // The Tandy sound driver sends its tone data bytes to C1h.
    if (port != 0xC0 && port != 0xC1) return false;
    psg_queue.push(psg_queue.stamp(pit_time), value);
    return true;
}


void psg_visit(StateVisitor visit, uint64_t* cursor) {
    visit(psg_voices, sizeof psg_voices, cursor);
    visit(&psg_shift, sizeof psg_shift, cursor);
    visit(&psg_queue.latest_stamp, sizeof psg_queue.latest_stamp, cursor);
}

void psg_render_visit(StateVisitor visit, uint64_t* cursor) {
    sound_visit_each(visit, cursor, psg_latched, psg_rendered_to, psg_chip_time, psg_previous_average, psg_filter,
                     psg_queue.consumer);
}

int32_t psg_render(uint64_t now, int32_t rate, int16_t* buf, int32_t count) {
    // The silent samples' ticks are owed to the voices and run at once
    // before a tick or the caller sees them: n ticks and then m leave the
    // counters, polarities and noise register as n + m ticks do, and nothing
    // a silent stretch reads (the periods, the attenuations) moves with them.
    int32_t owed = 0;
    auto settle = [&owed] {
        if (owed > 0) run_silent(owed);
        owed = 0;
    };
    // Once the blocker holds (sound_dc_held) with a sample that adds
    // nothing, each sample with the same level leaves its sample as it is.
    bool held = false;
    const int32_t made = sound_render_intervals(&psg_rendered_to, now, rate, count, [&](int32_t i, double from, double to) {
        double begin = from * CHIP_TICKS_PER_PIT_TICK;
        double end = to * CHIP_TICKS_PER_PIT_TICK;
        if (psg_chip_time < begin) psg_chip_time = begin;
        double average = 0;
        if (psg_chip_time < end) {
            // Silent voices sum to zero at every tick: the ticks are counted
            // at once while no byte falls due before the last of them.
            const int32_t n = all_silent() ? ticks_before(end) : 0;
            if (n > 0 && (psg_queue.empty() ||
                          double(psg_queue.front().stamp) * CHIP_TICKS_PER_PIT_TICK > psg_chip_time + (n - 1))) {
                owed += n;
                if (!sound_shortcuts) settle();
                psg_chip_time += n;
            } else {
                settle();
                double sum = 0;
                int ticks = 0;
                while (psg_chip_time < end) {
                    sum += chip_tick();
                    ++ticks;
                }
                average = sum / ticks;
            }
        }
        if (held && std::bit_cast<uint64_t>(average) == std::bit_cast<uint64_t>(psg_previous_average)) return;
        const double filter = psg_filter, previous = psg_previous_average;
        const double added = std::trunc(5000.0 * sound_dc_block(&psg_filter, &psg_previous_average, average));
        double v = buf[i] + added;
        buf[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
        held = sound_shortcuts && added == 0 && sound_dc_held(filter, previous, psg_filter, psg_previous_average);
    });
    settle();
    return made;
}
