// The 8253 PIT and the PC speaker.
#include "devices/pit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "devices/sound_queue.h"

namespace {

struct PitChannel {
    uint8_t mode;           // 0-5
    uint8_t access;         // 1 low, 2 high, 3 low then high; 0 acts as 1
    uint32_t reload;        // 0 stands for 65536
    uint8_t counting;
    uint8_t write_flip_flop;
    uint8_t read_flip_flop;
    uint8_t latched;
    uint8_t low_byte;
    uint16_t latched_count;
    uint64_t start_time;
};

// What the speaker does from a stamp on.
struct SpeakerState {
    uint8_t bits;           // port 61h bits 0-1
    uint8_t square;         // channel 2 plays a square wave
    uint32_t period;        // channel 2's reload, 1..65536
    uint64_t origin;        // PIT time at which the wave's phase is 0 (may wrap below 0)
};

struct SpeakerLog {
    uint64_t time;
    SpeakerState state;
};

PitChannel pit_channels[3];
uint8_t pit_port61;
uint8_t pit_port21_copy;
SpeakerLog pit_previous;
SoundQueue<SpeakerState, 65536> pit_queue;

// Render state.
SpeakerState pit_current;
double pit_rendered_to;
double pit_previous_duty;
double pit_filter;

uint32_t effective_reload(const PitChannel& c) { return c.reload ? c.reload : 65536u; }

uint32_t counter_value(const PitChannel& c, uint64_t t) {
    if (!c.counting) return 0;
    uint64_t r = effective_reload(c);
    uint64_t e = t > c.start_time ? t - c.start_time : 0;
    uint64_t k = c.mode == 3 ? 2 : 1;
    return uint32_t(r - (k * (e % r)) % r);
}

void log_speaker_change(uint64_t t) {
    const PitChannel& c2 = pit_channels[2];
    SpeakerState s{};
    s.period = effective_reload(c2);
    s.origin = pit_previous.state.origin;
    bool same = true;
    if (c2.counting && c2.mode == 3 && (pit_port61 & 1)) {
        const SpeakerState& p = pit_previous.state;
        s.square = 1;
        if (p.square && (p.bits & 1)) {
            // A new period keeps the wave's phase: the origin moves to the same
            // fraction of the new period.
            if (s.period != p.period && p.period != 0) {
                uint64_t o = t - uint64_t(s.period) * ((t - s.origin) % p.period) / p.period;
                same = o == s.origin;
                s.origin = o;
            }
        } else {
            same = t == s.origin;
            s.origin = t;
        }
    }
    s.bits = pit_port61 & 3;
    const SpeakerState& p = pit_previous.state;
    if (s.bits == p.bits && s.square == p.square && s.period == p.period && same) return;
    pit_previous = SpeakerLog{t, s};
    pit_queue.push(t, s);
}

// Ticks in [x, y) during which the speaker is driven, for state s.
uint64_t driven_ticks(const SpeakerState& s, uint64_t x, uint64_t y) {
    if (!(s.bits & 2) || y <= x) return 0;
    if (!s.square) return y - x;
    int64_t p = s.period;
    int64_t h = (p + 1) / 2;
    auto high_before = [&](uint64_t z) {
        int64_t d = int64_t(z - s.origin);  // the origin may lie "below 0" as a wrapped value
        int64_t q = d / p, r = d % p;
        if (r < 0) { r += p; --q; }
        return std::min(h, r) + h * q;
    };
    return uint64_t(high_before(y) - high_before(x));
}

}  // namespace

void pit_reset() {
    cpu_device_due = 0;
    for (PitChannel& c : pit_channels) {
        std::memset(&c, 0, sizeof c);  // its padding too: a snapshot's bytes never depend on the stack
        c.mode = 3;
        c.access = 3;
        c.counting = 1;
    }
    pit_port61 = 0x30;
    pit_port21_copy = 0xB8;
    pit_queue.reset();
    pit_previous = SpeakerLog{0, SpeakerState{0, 0, 65536, 0}};
    pit_current = pit_previous.state;
    pit_rendered_to = 0;
    pit_previous_duty = 0;
    pit_filter = 0;
}

bool pit_port_write(uint16_t port, uint8_t value, uint64_t pit_time) {
    if (!((port >= 0x40 && port <= 0x43) || port == 0x61 || port == 0x21)) return false;
    cpu_device_due = 0;
    uint64_t t = pit_queue.stamp(pit_time);
    if (port >= 0x40 && port <= 0x42) {
        int n = port - 0x40;
        PitChannel& c = pit_channels[n];
        if (c.access == 3) {
            if (!c.write_flip_flop) {
                c.low_byte = value;
                c.write_flip_flop = 1;
                return true;
            }
            c.write_flip_flop = 0;
            c.reload = uint32_t(value) * 256 + c.low_byte;
        } else if (c.access == 2) {
            c.reload = uint32_t(value) * 256;
        } else {
            c.reload = value;
        }
        c.counting = 1;
        c.start_time = t;
        if (n == 2) log_speaker_change(t);
    } else if (port == 0x43) {
        if (value >= 0xC0) return true;  // read-back: not modelled
        int n = value >> 6;
        PitChannel& c = pit_channels[n];
        if (value & 0x30) {
            c.mode = (value >> 1) & 7;
            if (c.mode >= 6) c.mode -= 4;
            c.access = (value >> 4) & 3;
            c.counting = c.write_flip_flop = c.read_flip_flop = c.latched = 0;
            if (n == 2) log_speaker_change(t);
        } else {
            c.latched_count = uint16_t(counter_value(c, t));
            c.read_flip_flop = 0;
            c.latched = 1;
        }
    } else if (port == 0x61) {
        if (!(pit_port61 & 1) && (value & 1)) pit_channels[2].start_time = t;
        pit_port61 = value;
        log_speaker_change(t);
    } else {
        pit_port21_copy = value;
    }
    return true;
}

bool pit_port_read(uint16_t port, uint64_t pit_time, uint8_t* out) {
    if (port == 0x61) { *out = pit_port61; return true; }
    if (port == 0x21) { *out = pit_port21_copy; return true; }
    if (port < 0x40 || port > 0x42) return false;
    PitChannel& c = pit_channels[port - 0x40];
    uint16_t v = c.latched ? c.latched_count : uint16_t(counter_value(c, pit_time));
    bool high = c.access == 2 || (c.access == 3 && c.read_flip_flop);
    *out = high ? uint8_t(v >> 8) : uint8_t(v);
    if (c.access == 3) {
        if (c.read_flip_flop) c.latched = 0;  // the latch holds until its high byte is read
        c.read_flip_flop ^= 1;
    } else {
        c.latched = 0;
    }
    return true;
}

// The answer for one channel-0 setting and time, kept because the tick asks
// the same question until the next interrupt falls due; the key holds every
// input, so a reprogrammed channel or a loaded snapshot never sees a stale one.
namespace {
struct NextIrq0 {
    uint64_t t, start, answer;
    uint32_t reload;
    uint8_t valid;
};
NextIrq0 pit_next_irq0_seen;
}  // namespace

uint64_t pit_next_irq0_time(uint64_t t) {
    const PitChannel& c = pit_channels[0];
    if (!c.counting) return UINT64_MAX;
    uint64_t s = c.start_time, r = effective_reload(c);
    NextIrq0& seen = pit_next_irq0_seen;
    if (seen.valid && seen.t == t && seen.start == s && seen.reload == r) return seen.answer;
    uint64_t answer = t < s ? s + r : s + r * ((t - s) / r + 1);
    seen = NextIrq0{t, s, answer, uint32_t(r), 1};
    return answer;
}

void pit_visit(StateVisitor visit, uint64_t* cursor) {
    cpu_device_due = 0;
    visit(pit_channels, sizeof pit_channels, cursor);
    visit(&pit_port61, sizeof pit_port61, cursor);
    visit(&pit_port21_copy, sizeof pit_port21_copy, cursor);
    visit(&pit_previous, sizeof pit_previous, cursor);
    visit(&pit_queue.latest_stamp, sizeof pit_queue.latest_stamp, cursor);
}

void pit_render_visit(StateVisitor visit, uint64_t* cursor) {
    sound_visit_each(visit, cursor, pit_current, pit_rendered_to, pit_previous_duty, pit_filter, pit_queue.consumer);
}

int32_t pit_speaker_render(uint64_t now, int32_t rate, int16_t* buf, int32_t count) {
    // A level without a wave has the same duty in every sample without a
    // change (1 or 0, whatever the sample's length), so once the blocker
    // holds (sound_dc_held) the samples that follow are its held sample.
    bool held = false;
    int16_t held_sample = 0;
    return sound_render_intervals(&pit_rendered_to, now, rate, count, [&](int32_t i, double begin, double end) {
        uint64_t a = uint64_t(begin);
        uint64_t b = uint64_t(end);
        while (!pit_queue.empty() && pit_queue.front().stamp <= a) {
            pit_current = pit_queue.front().payload;
            pit_queue.pop();
            held = false;
        }
        const bool level = b > a && (!pit_current.square || !(pit_current.bits & 2)) &&
                           (pit_queue.empty() || pit_queue.front().stamp >= b);
        if (held && level) {
            buf[i] = held_sample;
            return;
        }
        // Integrate the driven time exactly across every change inside the sample.
        uint64_t high = 0, l = a;
        while (!pit_queue.empty() && pit_queue.front().stamp < b) {
            high += driven_ticks(pit_current, l, pit_queue.front().stamp);
            l = pit_queue.front().stamp;
            pit_current = pit_queue.front().payload;
            pit_queue.pop();
        }
        high += driven_ticks(pit_current, l, b);
        double duty = b > a ? double(high) / double(b - a) : 0.0;
        const double filter = pit_filter, previous = pit_previous_duty;
        double v = std::trunc(sound_dc_block(&pit_filter, &pit_previous_duty, duty) * 9000.0);
        buf[i] = int16_t(std::clamp(v, -32768.0, 32767.0));
        held = sound_shortcuts && level && sound_dc_held(filter, previous, pit_filter, pit_previous_duty);
        held_sample = buf[i];
    });
}
