#include "testing/synth_sound.h"

#include "testing/synth_game.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace synth_sound {

namespace {


// The header entry's name, as the three strings of the program give it.
constexpr const char* HEADER = "HDR";

constexpr uint8_t NOTE_TICKS = 6;   // a note sounds this many ticks
constexpr uint8_t NOTE_STEP = 8;    // and the next starts this many ticks after it
constexpr uint8_t SET_INSTRUMENT = 0xDC, RESTART = 0xDB, END = 0xDA;
constexpr uint8_t MARK = 0xEA;      // sets the channel's mark byte

// A track's first four bytes: its size, counted from its start. The walk
// that links its calls covers the entry's extent and does not read them.
void sized(Bytes& track) {
    const auto n = uint32_t(track.size());
    for (size_t k = 0; k < 4; ++k) track[k] = uint8_t(n >> (8 * k));
}

}  // namespace

Bytes song(const std::vector<uint8_t>& notes, bool loop, const char* instrument) {
    // The header: 4 unread bytes, 0, not prepared, one instrument named
    // like the bank's, one track record naming the track entry.
    Bytes header = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 'T', 'R', 'K', 0, 0};
    for (size_t k = 0; k < 3 && instrument[k]; ++k) header[7 + k] = uint8_t(instrument[k]);
    // The track: its size in 4 bytes, then events (a delta time, a code and its
    // operands): the instrument, the notes (keys below 80h take the
    // channel's velocity; their duration follows), the end or the restart.
    Bytes track = {0, 0, 0, 0, 0, SET_INSTRUMENT, 0};
    for (size_t i = 0; i < notes.size(); ++i) {
        track.push_back(i == 0 ? 0 : NOTE_STEP);
        track.push_back(notes[i] & 0x7F);
        track.push_back(NOTE_TICKS);
    }
    track.push_back(NOTE_STEP);
    track.push_back(loop ? RESTART : END);
    sized(track);
    return synth_archive({{HEADER, header}, {"TRK", track}});
}

Bytes marked_song(const std::vector<uint8_t>& notes, const std::vector<Mark>& marks, const char* instrument) {
    // The header and the first event as song() writes them.
    Bytes header = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 'T', 'R', 'K', 0, 0};
    for (size_t k = 0; k < 3 && instrument[k]; ++k) header[7 + k] = uint8_t(instrument[k]);
    Bytes track = {0, 0, 0, 0, 0, SET_INSTRUMENT, 0};
    // A note every NOTE_STEP ticks, each mark after the note it falls
    // behind (delta times below NOTE_STEP), whole rounds of the notes up to
    // the last mark; the restart where the next round's first note would be.
    auto event = [&](uint32_t& at, uint32_t tick, uint8_t code, uint8_t operand) {
        track.insert(track.end(), {uint8_t(tick - at), code, operand});
        at = tick;
    };
    const uint32_t last = marks.empty() ? 0 : marks.back().tick;
    uint32_t at = 0, k = 0;
    for (size_t m = 0; k * NOTE_STEP <= last || k % notes.size() != 0; ++k) {
        event(at, k * NOTE_STEP, uint8_t(notes[k % notes.size()] & 0x7F), NOTE_TICKS);
        for (; m < marks.size() && marks[m].tick < (k + 1) * NOTE_STEP; ++m) event(at, marks[m].tick, MARK, marks[m].value);
    }
    track.push_back(uint8_t(k * NOTE_STEP - at));
    track.push_back(RESTART);
    sized(track);
    return synth_archive({{HEADER, header}, {"TRK", track}});
}

Bytes packed_literally(const Bytes& data) {
    constexpr uint8_t ESCAPE = 0xF7;
    if (std::find(data.begin(), data.end(), ESCAPE) != data.end())
        throw std::logic_error("a literally packed file holds its escape byte");
    // The method, the unpacked size in 3 bytes and the packed one in 4, the
    // stages (the run stage alone), the escape code; the decoder copies a
    // 16-byte header, so the file is at least 20 bytes.
    const auto n = uint32_t(data.size());
    Bytes out;
    out.reserve(data.size() + 20);
    out.push_back(1);
    for (int k = 0; k < 3; ++k) out.push_back(uint8_t(n >> (8 * k)));
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(n >> (8 * k)));
    out.push_back(0x81);
    out.push_back(ESCAPE);
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() < 20) out.push_back(0);
    return out;
}

Bytes instrument(uint8_t midi_channel) {
    Bytes b(96, 0);
    auto word = [&](size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    b[5] = 0;             // a plain instrument: no sample, no drum kit
    word(12, 0x0001);     // plays on the tone voices (mask bit 0)
    word(28, 0x2000);     // envelope: start, peak, attack, decay, sustain, release
    word(30, 0x7F00);
    word(32, 0x1000);
    word(34, 0x0400);
    word(36, 0x6000);
    word(38, 0x0800);
    b[67] = midi_channel;
    b[68] = 0;            // FM: the modulator feeds the carrier
    b[69] = 3;            // feedback
    // The two operators: attack, decay, sustain, release, total level, key
    // scale, multiple, rate scaling, sustaining, vibrato, tremolo, waveform.
    const uint8_t modulator[12] = {15, 2, 2, 4, 24, 0, 1, 0, 1, 0, 0, 0};
    const uint8_t carrier[12] = {15, 2, 2, 5, 0, 0, 1, 0, 1, 0, 0, 0};
    for (int i = 0; i < 12; ++i) {
        b[70 + size_t(i)] = modulator[i];
        b[82 + size_t(i)] = carrier[i];
    }
    return b;
}

Bytes sample_instrument(uint8_t midi_channel) {
    Bytes b = instrument(midi_channel);
    b[5] = 3;  // a sample, played once
    for (size_t k = 0; k < 4; ++k) b[6 + k] = k < 3 ? uint8_t(SAMPLE_NAME[k]) : 0;
    b[10] = 0;    // linked when the game loads the samples
    b[12] = 0x0002;  // the sample voice only
    return b;
}

Bytes sample(size_t length) {
    constexpr size_t HEADER = 0x32;
    Bytes b(HEADER + length, 0);
    b[4] = 1;  // 8-bit levels (the code the Sound Blaster plays as such)
    b[8] = uint8_t(length);
    b[9] = uint8_t(length >> 8);
    // A square wave of 16-byte half periods about the middle level 80h.
    for (size_t i = 0; i < length; ++i) b[HEADER + i] = (i / 16) % 2 ? 0x20 : 0xE0;
    return b;
}

std::vector<Word> program_words() {
    // Voice 0 of the speaker is its sample voice (mask bit 1); the others
    // play tones (bit 0).
    std::vector<Word> w = {{0x81BE, 0x0002}};
    for (uint16_t i = 1; i < 17; ++i) w.push_back({uint16_t(0x81BE + 2 * i), 0x0001});
    return w;
}

namespace {

// The Tandy driver's tables at their places in its file. Keys follow the
// equal-tempered scale with key 69 at 440 Hz. The chip's voices take its
// 10-bit divisor (its clock 3579545 Hz over 32 per cycle), clamped at 3FFh
// below key 45; voice 0's tone takes the same divisors (the update bends
// voice 0 within that table too); the speaker voice takes the PIT count.
// A note's level is the smaller of the channel's volume and the note's
// velocity / 8, at its loudest 15 (attenuation 0). The command bytes latch
// the chip's tone channels 0 to 2 and its noise channel, entry 0 (the DAC
// voice's, which writes the chip only to stop) the same as voice 1's.
void tandy_tables(Bytes& b) {
    auto put = [&](size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    constexpr size_t VOLUME_MATRIX = 0x003F, LEVELS = 0x013F, SPEAKER = 0x023F, RATES = 0x032F, CHIP = 0x03A7,
                     DAC = 0x0497, NOISE = 0x0557, VELOCITY = 0x0567, ATTENUATION = 0x05B5, TONE = 0x05BA;
    for (int k = 0; k < 120; ++k) {
        double hz = 440.0 * std::pow(2.0, (k - 69) / 12.0);
        auto chip = uint16_t(std::min(1023.0, std::round(3579545.0 / 32.0 / hz)));
        put(CHIP + 2 * size_t(k), chip);
        put(SPEAKER + 2 * size_t(k), uint16_t(std::min(65535.0, std::round(1193182.0 / hz))));
        if (k < 96) put(DAC + 2 * size_t(k), chip);
    }
    for (int k = 0; k < 60; ++k) put(RATES + 2 * size_t(k), uint16_t(4000 + 100 * k));
    for (int k = 0; k < 8; ++k) put(NOISE + 2 * size_t(k), uint16_t(k));
    for (size_t i = 0; i < 16; ++i) b[VELOCITY + i] = uint8_t(i);
    for (size_t i = 0; i < 256; ++i) {
        b[VOLUME_MATRIX + i] = uint8_t(std::min(i >> 4, i & 15));
        b[LEVELS + i] = uint8_t(i & 15);
    }
    static const uint8_t tone[5] = {0x80, 0x80, 0xA0, 0xC0, 0xE0}, attenuation[5] = {0x90, 0x90, 0xB0, 0xD0, 0xF0};
    for (size_t v = 0; v < 5; ++v) {
        b[TONE + v] = tone[v];
        b[ATTENUATION + v] = attenuation[v];
    }
}

}  // namespace

void driver_tables(const std::vector<DriverFile>& drivers) {
    for (const DriverFile& d : drivers)
        if (std::strcmp(d.name, "TNS7.DRV") == 0) tandy_tables(*d.bytes);
    // The FM tables of the OPL driver and of the Sound Blaster's (its FM
    // data lies 3Fh further on).
    struct Fm {
        const char* name;
        size_t operators, fnums, rates, levels;
    };
    static const Fm fm[2] = {{"FMA7.DRV", 0x081F, 0x0861, 0x08A9, 0x0CBD},
                             {"DSP7.DRV", 0x085E, 0x08A0, 0x08E8, 0x121B}};
    for (const DriverFile& d : drivers)
        for (const Fm& f : fm) {
            if (std::strcmp(d.name, f.name) != 0) continue;
            Bytes& b = *d.bytes;
            // The nine channels' modulator and carrier operators.
            static const uint8_t modulators[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
            for (size_t c = 0; c < 9; ++c) {
                b[f.operators + 2 * c] = modulators[c];
                b[f.operators + 2 * c + 1] = uint8_t(modulators[c] + 3);
            }
            // F-numbers by semitone above the octave's C, with the block
            // taken from the key's octave (key 69 at 440 Hz).
            for (int n = 0; n < 36; ++n) {
                double fnum = 440.0 * std::pow(2.0, (n - 69) / 12.0) * 1048576.0 / 49716.0;
                auto w = uint16_t(std::lround(std::min(fnum, 1023.0)));
                b[f.fnums + 2 * size_t(n)] = uint8_t(w);
                b[f.fnums + 2 * size_t(n) + 1] = uint8_t(w >> 8);
            }
            // The OPL sample player's attenuation (total level) by sample
            // byte: 3Fh for the lowest, 0 for the highest.
            for (size_t v = 0; v < 256; ++v) b[f.levels + v] = uint8_t(63 - v / 4);
            // The sample voice's rate in Hz by key.
            for (size_t k = 0; k < 60; ++k) {
                auto hz = uint16_t(8000 + 100 * k);
                b[f.rates + 2 * k] = uint8_t(hz);
                b[f.rates + 2 * k + 1] = uint8_t(hz >> 8);
            }
        }
}

std::vector<Text> program_texts() {
    std::vector<Text> t = {{0x81B4, HEADER}, {0x8297, HEADER}, {0x82BF, HEADER}};
    static const char* const drums[7] = {"DRA", "DRB", "DRC", "DRD", "DRE", "DRF", "DRG"};
    for (uint16_t d = 0; d < 7; ++d) t.push_back({uint16_t(0x829C + 5 * d), drums[d]});
    return t;
}

}  // namespace synth_sound
