// The OPL2's output pinned by checksum on register streams that reach every
// path of the synthesis: writes in the middle of notes, every waveform with
// and without the waveform enable, feedback and both connections, rhythm
// mode, vibrato and tremolo at both depths, key-scale levels and rates, and a
// long pseudo-random stream. Any change to the model's arithmetic changes a
// sample or the final state; a faster model must keep every figure.
#include <gtest/gtest.h>

#include <functional>

#include "devices/tests/sound_opl_fixture.h"

namespace JABWELL_TEST_ID {

uint64_t fnv(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}
constexpr uint64_t FNV_START = 0xCBF29CE484222325ull;

// Operator register offsets of channel c's modulator; its carrier is 3 on.
constexpr uint8_t OFFSET[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
constexpr uint64_t MS = PIT_HZ / 1000;

struct Pinned {
    uint64_t samples, state;
};

// Resets the chip, issues the stream's writes (in time order), renders the
// given number of samples and answers the checksums of the samples and of
// the visited state at the end.
Pinned run(const std::function<void()>& stream, int32_t samples) {
    cpu_shadow_run = 0;
    opl_reset();
    stream();
    std::vector<int16_t> s = OplTestRenderer().next(samples);
    EXPECT_EQ(s.size(), size_t(samples));
    OplTestState st = opl_test_state();
    uint64_t h = FNV_START;
    for (const auto& r : st.regions) h = fnv(h, r.data(), r.size());
    return Pinned{fnv(FNV_START, s.data(), s.size() * sizeof s[0]), h};
}

// A two-operator voice on channel c: modulator and carrier registers.
void voice(int c, uint8_t r20m, uint8_t r40m, uint8_t r60m, uint8_t r80m, uint8_t r20c, uint8_t r40c,
           uint8_t r60c, uint8_t r80c, uint8_t rc0, uint64_t t) {
    uint8_t m = OFFSET[c], k = uint8_t(OFFSET[c] + 3);
    opl_test_reg(uint8_t(0x20 + m), r20m, t);
    opl_test_reg(uint8_t(0x40 + m), r40m, t);
    opl_test_reg(uint8_t(0x60 + m), r60m, t);
    opl_test_reg(uint8_t(0x80 + m), r80m, t);
    opl_test_reg(uint8_t(0x20 + k), r20c, t);
    opl_test_reg(uint8_t(0x40 + k), r40c, t);
    opl_test_reg(uint8_t(0x60 + k), r60c, t);
    opl_test_reg(uint8_t(0x80 + k), r80c, t);
    opl_test_reg(uint8_t(0xC0 + c), rc0, t);
}
void note(int c, uint16_t fnum, uint8_t block, bool on, uint64_t t) {
    opl_test_reg(uint8_t(0xA0 + c), uint8_t(fnum), t);
    opl_test_reg(uint8_t(0xB0 + c), uint8_t((on ? 0x20 : 0) | (block << 2) | (fnum >> 8)), t);
}

void mid_note_stream() {
    voice(0, 0x21, 0x18, 0xF3, 0x24, 0x21, 0x00, 0xA4, 0x35, 0x0A, 0);
    voice(1, 0x01, 0x3F, 0x00, 0x00, 0x22, 0x04, 0xF6, 0x12, 0x01, 0);
    note(0, 580, 4, true, 0);
    note(1, 345, 3, true, 0);
    note(0, 620, 4, true, 40 * MS);               // a new pitch while sounding
    opl_test_reg(0x43, 0x10, 60 * MS);             // carrier level mid-note
    opl_test_reg(0x20, 0x27, 80 * MS);             // modulator multiple mid-note
    opl_test_reg(0xC0, 0x0D, 100 * MS);            // feedback and connection
    opl_test_reg(0x83, 0x7A, 120 * MS);            // sustain and release
    note(0, 620, 4, false, 150 * MS);              // release
    note(0, 700, 5, true, 170 * MS);               // retrigger during release
    note(1, 345, 3, false, 200 * MS);
    opl_test_reg(0x64, 0x1F, 210 * MS);            // decay rate while releasing
    note(1, 400, 3, true, 230 * MS);
    opl_test_reg(0x24, 0x02, 250 * MS);            // percussive carrier
}

void waveform_stream(bool enable) {
    opl_test_reg(0x01, enable ? 0x20 : 0x00, 0);
    for (int c = 0; c < 8; ++c) {
        uint8_t wf_mod = uint8_t(c & 3), wf_car = uint8_t((c >> 1) & 3);
        voice(c, uint8_t(0x21 + (c & 1)), uint8_t(0x10 + 4 * c), 0xF2, 0x13, 0x21, uint8_t(2 * c), 0xF4, 0x14,
              uint8_t((c & 1) | ((c & 7) << 1)), 0);
        opl_test_reg(uint8_t(0xE0 + OFFSET[c]), wf_mod, 0);
        opl_test_reg(uint8_t(0xE3 + OFFSET[c]), wf_car, 0);
        note(c, uint16_t(300 + 60 * c), uint8_t(2 + c % 4), true, uint64_t(c) * 5 * MS);
    }
    for (int c = 0; c < 8; ++c) opl_test_reg(uint8_t(0xE3 + OFFSET[c]), uint8_t(3 - (c & 3)), 120 * MS);
}

void rhythm_stream() {
    voice(6, 0x01, 0x0A, 0xF8, 0x47, 0x01, 0x00, 0xF6, 0x66, 0x08, 0);  // bass drum
    voice(7, 0x01, 0x00, 0xF7, 0x57, 0x01, 0x00, 0xF7, 0x58, 0x00, 0);  // hi-hat, snare
    voice(8, 0x05, 0x00, 0xF8, 0x5A, 0x01, 0x00, 0xD6, 0x6A, 0x00, 0);  // tom, cymbal
    note(6, 600, 2, false, 0);
    note(7, 500, 3, false, 0);
    note(8, 450, 3, false, 0);
    uint64_t t = 0;
    const uint8_t hits[] = {0x30, 0x28, 0x24, 0x22, 0x21, 0x3F, 0x20, 0x31, 0x2A, 0x3F};
    for (uint8_t h : hits) {
        opl_test_reg(0xBD, h, t);
        opl_test_reg(0xBD, 0x20, t + 20 * MS);
        t += 30 * MS;
    }
    voice(0, 0x21, 0x20, 0xF2, 0x14, 0x21, 0x00, 0xF4, 0x15, 0x02, t);
    note(0, 580, 4, true, t);                     // a melodic voice beside the drums
    opl_test_reg(0xBD, 0x3F, t + 10 * MS);
    opl_test_reg(0xBD, 0x00, t + 60 * MS);        // rhythm mode off with keys held
}

void modulation_stream(uint8_t depth) {
    opl_test_reg(0xBD, depth, 0);
    voice(0, 0x00, 0x3F, 0x00, 0x00, 0xE1, 0x00, 0xF0, 0x0F, 0x01, 0);   // tremolo and vibrato carrier
    voice(1, 0xC2, 0x12, 0xF3, 0x24, 0x41, 0x00, 0xF3, 0x25, 0x06, 0);   // vibrato on both operators
    voice(2, 0x81, 0x1A, 0xF3, 0x24, 0x81, 0x08, 0xF3, 0x25, 0x04, 0);   // tremolo on both operators
    note(0, 0x3FF, 5, true, 0);                   // the widest vibrato range
    note(1, 0x180, 4, true, 0);
    note(2, 580, 3, true, 0);
    opl_test_reg(0xBD, uint8_t(depth ^ 0xC0), 400 * MS);
}

void key_scale_stream() {
    opl_test_reg(0x08, 0x40, 0);                  // note select from the F-number's bit 8
    for (int c = 0; c < 9; ++c) {
        uint8_t ksl = uint8_t((c & 3) << 6);
        uint8_t ksr = uint8_t(c & 1 ? 0x10 : 0x00);
        voice(c, uint8_t(0x01 | ksr), uint8_t(ksl | 0x18), 0x85, 0x43, uint8_t(0x21 | ksr), uint8_t(ksl | 0x04),
              uint8_t(0x6A - c), uint8_t(0x37 + c), uint8_t(c & 1), 0);
        note(c, uint16_t(0x80 * (c + 1) - 1), uint8_t(c % 8), true, uint64_t(c) * 3 * MS);
    }
    opl_test_reg(0x08, 0x00, 200 * MS);
    for (int c = 0; c < 9; ++c) note(c, uint16_t(0x3FF - 0x70 * c), uint8_t(7 - c % 8), c % 3 != 0, 250 * MS);
}

// Writes of every kind at pseudo-random times, with the rhythm and
// modulation bits among them.
void random_stream() {
    uint32_t x = 0x2545F491u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const uint8_t GROUPS[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
    opl_test_reg(0x01, 0x20, 0);
    uint64_t t = 0;
    for (int i = 0; i < 3000; ++i) {
        t += next() % (2 * MS);
        uint32_t r = next();
        uint8_t v = uint8_t(next());
        switch (r % 8) {
            case 0: case 1: case 2:
                opl_test_reg(uint8_t(GROUPS[(r >> 8) % 5] + OFFSET[(r >> 12) % 9] + ((r >> 16) & 1) * 3), v, t);
                break;
            case 3: opl_test_reg(uint8_t(0xA0 + (r >> 8) % 9), v, t); break;
            case 4: case 5: opl_test_reg(uint8_t(0xB0 + (r >> 8) % 9), uint8_t(v & 0x3F), t); break;
            case 6: opl_test_reg(uint8_t(0xC0 + (r >> 8) % 9), v, t); break;
            default: opl_test_reg((r >> 8) & 1 ? 0xBD : 0x08, v, t); break;
        }
    }
}

struct Case {
    const char* name;
    std::function<void()> stream;
    int32_t samples;
    Pinned expected;
};

TEST(OplPin, StreamsKeepTheirChecksums) {
    const Case cases[] = {
        {"mid-note writes", mid_note_stream, 22050, {0x9672FCA3B9013E6Full, 0xAE1538DE2AFF0107ull}},
        {"waveforms enabled", [] { waveform_stream(true); }, 11025, {0x1FF910808ACFB37Bull, 0xDB3A6BEE87704B98ull}},
        {"waveforms disabled", [] { waveform_stream(false); }, 11025, {0xCC1F025C7319AF53ull, 0xD15CFF1202EAF2A2ull}},
        {"rhythm", rhythm_stream, 22050, {0x2DCB4E28FF4EC204ull, 0x13E948DD47AEFD77ull}},
        {"shallow modulation", [] { modulation_stream(0x00); }, 44100, {0x05E121A282FD2646ull, 0xA286D4B7A0D7E568ull}},
        {"deep modulation", [] { modulation_stream(0xC0); }, 44100, {0x1629B2FFB4E5CC02ull, 0xE6609A80C0CE2F02ull}},
        {"key scaling", key_scale_stream, 22050, {0xEBE887BBC22C8647ull, 0xCA930838171CB2ACull}},
        {"random writes", random_stream, 132300, {0x4976B2C20DE7032Cull, 0x4EA37BB52563B4BBull}},
    };
    for (const Case& c : cases) {
        Pinned got = run(c.stream, c.samples);
        EXPECT_EQ(got.samples, c.expected.samples) << c.name;
        EXPECT_EQ(got.state, c.expected.state) << c.name;
    }
}

// The checksums above must see sound: a stream that stayed silent would pin
// nothing.
TEST(OplPin, EveryStreamIsAudible) {
    const std::function<void()> streams[] = {mid_note_stream, [] { waveform_stream(true); }, rhythm_stream,
                                             [] { modulation_stream(0xC0); }, key_scale_stream, random_stream};
    for (const auto& s : streams) {
        cpu_shadow_run = 0;
        opl_reset();
        s();
        std::vector<int16_t> out = OplTestRenderer().next(22050);
        EXPECT_GT(sound_test::rms(out), 100.0);
    }
}

}  // namespace
