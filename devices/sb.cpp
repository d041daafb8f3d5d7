// The Sound Blaster DSP and the 8237 DMA controller.
#include "devices/sb.h"

#include "devices/sb_adpcm.h"

#include <algorithm>
#include <cstring>

#include "devices/sound_queue.h"

namespace {

struct SbDsp {
    uint8_t reset_flag;
    uint8_t speaker_on;
    uint8_t read_buffer[8];
    int32_t read_size;
    int32_t read_position;
    uint8_t command;
    uint8_t data[4];
    int32_t data_needed;      // 0: the next byte at 22Ch is a command
    int32_t data_received;
    int32_t time_constant;
    uint8_t dac_value;
    uint64_t dac_time;
    uint8_t test_byte;
};

struct SbDma {
    uint16_t address[4];      // as written, byte by byte
    uint16_t base_address[4];
    uint16_t count[4];
    uint16_t base_count[4];
    uint8_t flip_flop;        // 0: the next address or count byte is the low byte
    uint8_t mask;             // bits 0-3, 1 = masked
    uint8_t mode[4];
    uint8_t page[4];          // by channel: ports 87h, 83h, 81h, 82h
};

struct SbTransfer {
    uint8_t active;
    uint8_t auto_init;
    uint64_t start;
    uint32_t rate;            // samples a second
    uint32_t address;         // 20-bit linear start
    uint32_t length;          // output samples of a single-cycle transfer
    uint32_t block_size;      // bytes between interrupts
    uint32_t bytes;           // data bytes of a single-cycle transfer
    SbFormat format;          // 8-bit samples or one of the ADPCM codings
    uint8_t reference;        // an ADPCM block whose first byte is the reference
    uint8_t irq_pending;      // interrupt asked for by command F2h
    uint64_t irq_time;        // its time; also marks the auto-initialised transfer counted from
    uint32_t blocks_signalled;
};

// What the render plays from a stamp on: the transfer and the speaker switch.
// Queued at each change so that a frame rendered afterwards hears every change
// at its time (a single-cycle transfer ended by the interrupt bookkeeping still
// plays to its last byte).
struct SbPlay {
    uint8_t speaker_on;
    uint8_t active;
    uint8_t auto_init;
    uint64_t start;
    uint32_t rate, address, length, block_size;
    SbFormat format;
    uint8_t reference;
};

SbDsp sb_dsp;
SbDma sb_dma;
SbTransfer sb_transfer;
SoundQueue<uint8_t, 4096> sb_dac_queue;
SoundQueue<SbPlay, 256> sb_play_queue;

// Render state.
uint8_t sb_render_started;
double sb_rendered_to;
uint8_t sb_render_dac;
SbPlay sb_render_play;
SbAdpcm sb_render_adpcm;    // the decoder of the ADPCM block that plays
uint64_t sb_render_decoded; // its output samples decoded so far

// Samples played by time t at the transfer's rate, counted from start.
uint64_t samples_played(uint32_t rate, uint64_t start, uint64_t t) {
    if (t <= start) return 0;
    uint64_t d = t - start;
    return d / PIT_HZ * rate + d % PIT_HZ * rate / PIT_HZ;  // rate x d / PIT_HZ without overflow
}

// The first time t at which samples_played(rate, start, t) reaches n, or a
// time before it where n is too large to say exactly.
uint64_t sample_time(uint32_t rate, uint64_t start, uint64_t n) {
    if (n == 0) return 0;
    if (rate == 0) return UINT64_MAX;
    uint64_t d;
    if (n <= (uint64_t(1) << 40)) {
        d = (n * PIT_HZ + rate - 1) / rate;  // d x rate >= n x PIT_HZ
    } else {
        uint64_t s = n / rate;
        d = s >= (uint64_t(1) << 40) ? UINT64_MAX : s * PIT_HZ;
    }
    return d > UINT64_MAX - start ? UINT64_MAX : start + d;
}

void queue_play(uint64_t stamp) {
    const SbTransfer& x = sb_transfer;
    sb_play_queue.push(stamp, SbPlay{sb_dsp.speaker_on, x.active, x.auto_init, x.start, x.rate, x.address,
                                     x.length, x.block_size, x.format, x.reference});
}

void clear_render_side() {
    sb_dac_queue.reset();
    sb_play_queue.reset();
    sb_render_started = 0;
    sb_rendered_to = 0;
    sb_render_dac = 0x80;
    sb_render_play = SbPlay{};
    sb_render_adpcm = SbAdpcm{0x80, 0};
    sb_render_decoded = 0;
}

// Everything both resets clear; the DMA registers' values stay.
void clear_dsp() {
    sb_dsp = SbDsp{};
    sb_dsp.time_constant = 0xA6;
    sb_dsp.dac_value = 0x80;
    sb_transfer = SbTransfer{};
    sb_dma.mask = 0x0F;
    sb_dma.flip_flop = 0;
    // The render side is not part of the snapshot: the shadow run must leave it alone.
    if (!cpu_shadow_run) clear_render_side();
}

void set_read_buffer(const uint8_t* bytes, int32_t n) {
    memcpy(sb_dsp.read_buffer, bytes, size_t(n));
    sb_dsp.read_size = n;
    sb_dsp.read_position = 0;
}

// Output samples of a single-cycle block of n data bytes.
uint32_t block_samples(SbFormat f, uint8_t reference, uint32_t n) {
    if (f == SbFormat::pcm8) return n;
    if (reference) return 1 + (n - 1) * sb_samples_per_byte(f);
    return n * sb_samples_per_byte(f);
}

// Data bytes taken by the first n output samples of a block.
uint64_t bytes_taken(const SbTransfer& x, uint64_t n) {
    if (x.format == SbFormat::pcm8 || n == 0) return n;
    uint32_t k = sb_samples_per_byte(x.format);
    if (x.reference) return 1 + (n - 1 + k - 1) / k;
    return (n + k - 1) / k;
}

void start_transfer(uint64_t t, uint8_t auto_init, uint32_t length, SbFormat format = SbFormat::pcm8,
                    uint8_t reference = 0) {
    SbTransfer& x = sb_transfer;
    x.format = format;
    x.reference = reference;
    x.bytes = length;
    x.start = t;
    x.irq_pending = 0;
    x.active = 1;
    x.auto_init = auto_init;
    x.rate = uint32_t(1000000 / (256 - sb_dsp.time_constant));
    x.address = uint32_t(sb_dma.page[1]) * 0x10000 + sb_dma.base_address[1];
    x.length = block_samples(format, reference, length);
    x.block_size = length;
    queue_play(t);
}

void dsp_command(uint8_t v, uint64_t t) {
    static constexpr uint8_t VERSION[2] = {0x02, 0x01};
    sb_dsp.command = v;
    sb_dsp.data_received = 0;
    switch (v) {
    case 0x10: case 0x40: case 0xE0: case 0xE4: sb_dsp.data_needed = 1; break;
    case 0x14: case 0x48: case 0x80: sb_dsp.data_needed = 2; break;
    // ADPCM output: each takes its count like 14h.
    case 0x16: case 0x17: case 0x74: case 0x75: case 0x76: case 0x77: sb_dsp.data_needed = 2; break;
    case 0x1C: start_transfer(t, 1, sb_transfer.block_size ? sb_transfer.block_size : 1); break;
    case 0xD0: sb_transfer.active = 0; queue_play(t); break;
    case 0xD1: sb_dsp.speaker_on = 1; queue_play(t); break;
    case 0xD3: sb_dsp.speaker_on = 0; queue_play(t); break;
    case 0xD8: { uint8_t b = sb_dsp.speaker_on ? 0xFF : 0x00; set_read_buffer(&b, 1); break; }
    case 0xDA: sb_transfer.auto_init = 0; queue_play(t); break;
    case 0xE1: set_read_buffer(VERSION, 2); break;
    case 0xE8: set_read_buffer(&sb_dsp.test_byte, 1); break;
    case 0xF2: sb_transfer.irq_pending = 1; sb_transfer.irq_time = t; break;
    default: break;
    }
}

void dsp_data(uint8_t v, uint64_t t) {
    sb_dsp.data[sb_dsp.data_received++] = v;
    if (sb_dsp.data_received < sb_dsp.data_needed) return;
    sb_dsp.data_needed = 0;
    sb_dsp.data_received = 0;
    uint32_t word = uint32_t(sb_dsp.data[0]) | uint32_t(sb_dsp.data[1]) << 8;
    switch (sb_dsp.command) {
    case 0x10:
        sb_dsp.dac_value = v;
        sb_dsp.dac_time = t;
        sb_dac_queue.push(t, v);
        break;
    case 0x14: start_transfer(t, 0, word + 1); break;
    case 0x74: start_transfer(t, 0, word + 1, SbFormat::adpcm4, 0); break;
    case 0x75: start_transfer(t, 0, word + 1, SbFormat::adpcm4, 1); break;
    case 0x76: start_transfer(t, 0, word + 1, SbFormat::adpcm26, 0); break;
    case 0x77: start_transfer(t, 0, word + 1, SbFormat::adpcm26, 1); break;
    case 0x16: start_transfer(t, 0, word + 1, SbFormat::adpcm2, 0); break;
    case 0x17: start_transfer(t, 0, word + 1, SbFormat::adpcm2, 1); break;
    case 0x40: sb_dsp.time_constant = v; break;
    case 0x48:
        // A running auto-initialised transfer wraps at the new size from now on,
        // in its interrupts, its DMA count and what is heard.
        sb_transfer.block_size = word + 1;
        if (sb_transfer.active) queue_play(t);
        break;
    case 0xE0: { uint8_t b = uint8_t(~v); set_read_buffer(&b, 1); break; }
    case 0xE4: sb_dsp.test_byte = v; break;
    default: break;
    }
}

void dsp_write(uint16_t port, uint8_t v, uint64_t t) {
    if (port == 0x226) {
        if (v & 1) {
            sb_dsp.reset_flag = 1;
        } else if (sb_dsp.reset_flag) {
            clear_dsp();
            uint8_t ready = 0xAA;
            set_read_buffer(&ready, 1);
        }
    } else if (port == 0x22C) {
        if (sb_dsp.data_needed == 0) dsp_command(v, t);
        else dsp_data(v, t);
    }
}

void dma_write(uint16_t port, uint8_t v) {
    if (port <= 0x07) {
        int ch = port / 2;
        uint16_t& reg = (port & 1) ? sb_dma.count[ch] : sb_dma.address[ch];
        uint16_t& base = (port & 1) ? sb_dma.base_count[ch] : sb_dma.base_address[ch];
        if (!sb_dma.flip_flop) {
            reg = uint16_t((reg & 0xFF00) | v);
        } else {
            reg = uint16_t((reg & 0x00FF) | v << 8);
            base = reg;
        }
        sb_dma.flip_flop ^= 1;
    } else if (port == 0x0A) {
        uint8_t bit = uint8_t(1 << (v & 3));
        sb_dma.mask = (v & 4) ? (sb_dma.mask | bit) : (sb_dma.mask & ~bit);
    } else if (port == 0x0B) {
        sb_dma.mode[v & 3] = v;
    } else if (port == 0x0C) {
        sb_dma.flip_flop = 0;
    } else if (port == 0x0D) {
        sb_dma.mask = 0x0F;
        sb_dma.flip_flop = 0;
    } else if (port == 0x87) {
        sb_dma.page[0] = v;
    } else if (port == 0x83) {
        sb_dma.page[1] = v;
    } else if (port == 0x81) {
        sb_dma.page[2] = v;
    } else if (port == 0x82) {
        sb_dma.page[3] = v;
    }
}

uint8_t dma_read(uint16_t port, uint64_t t) {
    if (port <= 0x07) {
        int ch = port / 2;
        const SbTransfer& x = sb_transfer;
        uint64_t e = 0;
        if (ch == 1 && x.active) {
            uint64_t n = samples_played(x.rate, x.start, t);
            e = x.auto_init ? n % std::max<uint32_t>(x.block_size, 1) : bytes_taken(x, std::min<uint64_t>(n, x.length));
        }
        uint16_t v = (port & 1) ? uint16_t(sb_dma.base_count[ch] - e) : uint16_t(sb_dma.base_address[ch] + e);
        uint8_t b = sb_dma.flip_flop ? uint8_t(v >> 8) : uint8_t(v);
        sb_dma.flip_flop ^= 1;
        return b;
    }
    if (port == 0x83) return sb_dma.page[1];
    return 0;
}

}  // namespace

void sb_reset() {
    cpu_device_due = 0;
    clear_dsp();
    clear_render_side();
}

bool sb_port_write(uint16_t port, uint8_t value, uint64_t pit_time) {
    cpu_device_due = 0;
    if (port <= 0x0F || (port >= 0x80 && port <= 0x8F)) {
        dma_write(port, value);
        return true;
    }
    if (port < 0x220 || port > 0x22F) return false;
    dsp_write(port, value, sb_dac_queue.stamp(pit_time));
    return true;
}

bool sb_port_read(uint16_t port, uint64_t pit_time, uint8_t* out) {
    cpu_device_due = 0;
    if (port <= 0x0F || (port >= 0x80 && port <= 0x8F)) {
        *out = dma_read(port, pit_time);
        return true;
    }
    if (port < 0x220 || port > 0x22F) return false;
    if (port == 0x22C) {
        *out = 0x7F;  // always ready for a write
    } else if (port == 0x22E) {
        *out = sb_dsp.read_position < sb_dsp.read_size ? 0xFF : 0x7F;
        sb_transfer.irq_pending = 0;  // acknowledges the interrupt
    } else if (port == 0x22A) {
        if (sb_dsp.read_position < sb_dsp.read_size) *out = sb_dsp.read_buffer[sb_dsp.read_position++];
        else *out = 0xFF;
        if (sb_dsp.read_position >= sb_dsp.read_size) sb_dsp.read_position = sb_dsp.read_size = 0;
    } else {
        *out = 0xFF;
    }
    return true;
}

bool sb_irq_due(uint64_t now) {
    SbTransfer& x = sb_transfer;
    cpu_device_due = 0;
    if (x.irq_pending && now >= x.irq_time) {
        x.irq_pending = 0;
        return true;
    }
    if (!x.active) return false;
    uint64_t n = samples_played(x.rate, x.start, now);
    if (!x.auto_init) {
        if (n < x.length) return false;
        x.active = 0;
        return true;
    }
    if (x.irq_time < x.start) {
        x.blocks_signalled = 0;
        x.irq_time = x.start;
    }
    // One interrupt however many blocks ended since the last poll.
    uint64_t done = n / std::max<uint32_t>(x.block_size, 1);
    if (now > x.start && done > x.blocks_signalled) {
        x.blocks_signalled = uint32_t(done);
        return true;
    }
    return false;
}

uint64_t sb_next_due() {
    const SbTransfer& x = sb_transfer;
    uint64_t due = x.irq_pending ? x.irq_time : UINT64_MAX;
    if (!x.active) return due;
    if (!x.auto_init) return std::min(due, sample_time(x.rate, x.start, x.length));
    if (x.irq_time < x.start) return 0;  // the next asking marks the transfer's start
    uint64_t blocks = uint64_t(x.blocks_signalled) + 1;
    uint64_t t = sample_time(x.rate, x.start, blocks * std::max<uint32_t>(x.block_size, 1));
    return std::min(due, std::max(t, x.start + 1));
}

void sb_visit(StateVisitor visit, uint64_t* cursor) {
    cpu_device_due = 0;
    visit(&sb_dsp, sizeof sb_dsp, cursor);
    visit(&sb_dma, sizeof sb_dma, cursor);
    visit(&sb_transfer, sizeof sb_transfer, cursor);
}

namespace {

// Decodes the ADPCM block p up to (not including) output sample n.
void adpcm_decode_to(const SbPlay& p, uint64_t n) {
    const uint32_t k = sb_samples_per_byte(p.format);
    for (; sb_render_decoded < n; ++sb_render_decoded) {
        uint64_t i = sb_render_decoded;
        if (p.reference) {
            if (i == 0) {
                sb_render_adpcm = SbAdpcm{cpu_memory[p.address & 0xFFFFF], 0};
                continue;
            }
            i += k - 1;  // the codes start at byte 1
        }
        uint8_t byte = cpu_memory[(p.address + i / k) & 0xFFFFF];
        sb_adpcm_decode(p.format, &sb_render_adpcm, sb_adpcm_code(p.format, byte, uint32_t(i % k)));
    }
}

// Takes the play record q: a new ADPCM block goes on from the state in which
// the block before it stopped (played to its end, or to q's start).
void take_play(const SbPlay& q) {
    const SbPlay& old = sb_render_play;
    bool new_block = q.active && (q.start != old.start || q.address != old.address || !old.active);
    if (new_block) {
        if (old.active && old.format != SbFormat::pcm8 && !old.auto_init)
            adpcm_decode_to(old, std::min<uint64_t>(old.length, samples_played(old.rate, old.start, q.start)));
        sb_render_decoded = 0;
    }
    sb_render_play = q;
}

}  // namespace

int32_t sb_render(uint64_t now, int32_t rate, int16_t* buf, int32_t count) {
    if (count <= 0 || rate <= 0) return 0;
    if (!sb_render_started) {
        sb_render_started = 1;
        sb_rendered_to = double(now);
    }
    const double step = sound_sample_ticks(rate);
    int32_t n = 0;
    while (n < count && sb_rendered_to + step <= double(now)) {
        uint64_t t = uint64_t(sb_rendered_to + step);  // each sample is taken at its interval's end
        while (!sb_dac_queue.empty() && sb_dac_queue.front().stamp <= t) {
            sb_render_dac = sb_dac_queue.front().payload;
            sb_dac_queue.pop();
        }
        while (!sb_play_queue.empty() && sb_play_queue.front().stamp <= t) {
            take_play(sb_play_queue.front().payload);
            sb_play_queue.pop();
        }
        const SbPlay& p = sb_render_play;
        int32_t v = sb_render_dac;
        // An ended single-cycle transfer stays "active" here: it plays while w < length.
        if (p.active && t >= p.start) {
            uint64_t w = samples_played(p.rate, p.start, t);
            if (p.auto_init) v = cpu_memory[(p.address + w % std::max<uint32_t>(p.block_size, 1)) & 0xFFFFF];
            else if (w < p.length && p.format == SbFormat::pcm8) v = cpu_memory[(p.address + w) & 0xFFFFF];
            else if (w < p.length) {
                adpcm_decode_to(p, w + 1);
                v = sb_render_adpcm.level;
            }
        }
        if (p.speaker_on) buf[n] = int16_t(std::clamp(buf[n] + (v - 128) * 64, -32768, 32767));
        ++n;
        sb_rendered_to += step;
    }
    return n;
}
