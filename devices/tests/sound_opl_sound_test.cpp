// The OPL2's sound measured as physics: pitch, levels, tremolo, vibrato and
// envelope rates against the chip's datasheet figures, and the rendering
// rules (chunking, determinism, look-back, mixing). One test writes a short
// tune as a WAV file into the build folder and checks its notes with sox.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "devices/tests/sound_opl_fixture.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

namespace JABWELL_TEST_ID {

class OplSound : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_shadow_run = 0;
        opl_reset();
    }
};

// A quarter of a second of a tone, skipping nothing: the attack is immediate.
constexpr int32_t TONE_SAMPLES = OPL_TEST_RATE / 4;
std::vector<int16_t> tone(uint16_t fnum, uint8_t block, uint8_t mult = 1, uint8_t tl = 0) {
    opl_reset();
    opl_test_tone(0, fnum, block, mult, tl);
    return OplTestRenderer().next(TONE_SAMPLES);
}

TEST_F(OplSound, NoteSoundsAtTheDatasheetPitch) {
    struct Case {
        uint16_t fnum;
        uint8_t block, mult;
        double hz;
    } cases[] = {
        {580, 4, 1, 440.0}, {580, 5, 1, 880.0}, {580, 3, 1, 220.0},
        {580, 4, 2, 880.0}, {580, 4, 0, 220.0},  // multiple 0 is one half
        {345, 4, 1, 261.6}, {580, 4, 3, 1320.0},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> s = tone(c.fnum, c.block, c.mult);
        double f = sound_test::measure_frequency(s);
        EXPECT_NEAR(f, c.hz, c.hz * 0.005) << c.fnum << " block " << int(c.block) << " mult " << int(c.mult);
        // The datasheet's formula: F-number x multiple x fs / 2^(20 - block).
        double factor = c.mult == 0 ? 0.5 : c.mult;
        double datasheet = c.fnum * factor * OPL_TEST_CHIP_HZ / std::ldexp(1.0, 20 - c.block);
        EXPECT_NEAR(f, datasheet, datasheet * 0.001);
    }
}

TEST_F(OplSound, TotalLevelStepsAreThreeQuarterDecibels) {
    double full = sound_test::rms(tone(580, 4));
    EXPECT_GT(full, 3000);
    for (uint8_t tl : {1, 4, 8, 16, 32}) {
        double db = opl_test_db(sound_test::rms(tone(580, 4, 1, tl)), full);
        EXPECT_NEAR(db, -0.75 * tl, 0.15) << "total level " << int(tl);
    }
}

TEST_F(OplSound, KeyScaleLevelPerOctave) {
    // Datasheet: KSL 0 none, 1 3 dB, 2 1.5 dB, 3 6 dB per octave.
    const double per_octave[4] = {0, 3.0, 1.5, 6.0};
    for (uint8_t ksl = 0; ksl < 4; ++ksl) {
        double level[2];
        for (int i = 0; i < 2; ++i) {
            std::vector<int16_t> s = tone(580, uint8_t(4 + i), 1, uint8_t(ksl << 6));
            level[i] = sound_test::rms(s);
        }
        EXPECT_NEAR(opl_test_db(level[0], level[1]), per_octave[ksl], 0.2) << "ksl " << int(ksl);
    }
}

TEST_F(OplSound, RhythmDrumsSoundTwiceAsLoudAtTheirPitch) {
    // The bass drum (channel 6's carrier) and the tom (channel 8's
    // modulator) give twice their operator's output: 6 dB over the same
    // voice played as a melodic channel.
    double melodic = sound_test::rms(tone(580, 4));
    struct Case {
        const char* drum;
        uint8_t bd;
    } cases[] = {{"bass drum", 0x30}, {"tom", 0x24}};
    for (const Case& c : cases) {
        opl_reset();
        if (c.bd == 0x30) {
            opl_test_tone(6, 580, 4);
        } else {
            opl_test_reg(0x32, 0x21);
            opl_test_reg(0x52, 0x00);
            opl_test_reg(0x72, 0xF0);
            opl_test_reg(0x92, 0x0F);
            opl_test_reg(0xA8, 0x44);
            opl_test_reg(0xB8, 0x12);  // block 4, no channel key
        }
        opl_test_reg(0xBD, c.bd);
        std::vector<int16_t> s = OplTestRenderer().next(TONE_SAMPLES);
        EXPECT_NEAR(opl_test_db(sound_test::rms(s), melodic), 6.02, 0.2) << c.drum;
        EXPECT_NEAR(sound_test::measure_frequency(s), 440.0, 2.2) << c.drum;
    }
}

// Peak amplitude per 10 ms window.
std::vector<double> peaks(const std::vector<int16_t>& s, size_t window = 441) {
    std::vector<double> p;
    for (size_t i = 0; i + window <= s.size(); i += window) {
        int m = 0;
        for (size_t j = i; j < i + window; ++j) m = std::max(m, std::abs(int(s[j])));
        p.push_back(m);
    }
    return p;
}

TEST_F(OplSound, TremoloDepthAndRate) {
    // Datasheet: 3.7 Hz, 4.8 dB deep or 1 dB.
    struct Case {
        uint8_t bd;
        double depth_db;
    } cases[] = {{0x80, 4.8}, {0x00, 1.0}};
    for (const Case& c : cases) {
        opl_reset();
        opl_test_tone(0, 580, 4);
        opl_test_reg(0x23, 0xA1);  // tremolo on, sustained, multiple 1
        opl_test_reg(0xBD, c.bd);
        std::vector<double> p = peaks(OplTestRenderer().next(OPL_TEST_RATE * 5 / 4));
        double hi = *std::max_element(p.begin(), p.end()), lo = *std::min_element(p.begin(), p.end());
        EXPECT_NEAR(opl_test_db(hi, lo), c.depth_db, 0.35) << "BD " << int(c.bd);
        // Rate from the rising crossings of the envelope's middle.
        double mid = (hi + lo) / 2;
        std::vector<size_t> rises;
        for (size_t i = 1; i < p.size(); ++i)
            if (p[i - 1] < mid && p[i] >= mid) rises.push_back(i);
        ASSERT_GE(rises.size(), 4u);
        double hz = double(rises.size() - 1) * 100.0 / double(rises.back() - rises.front());
        EXPECT_NEAR(hz, 3.7, 0.15);
    }
}

TEST_F(OplSound, VibratoDepth) {
    // Datasheet: 14 cents deep, 7 cents otherwise; F-number 580 steps by
    // 4 or 2 (0.69% or 0.34%).
    struct Case {
        uint8_t bd;
        double low, high;  // largest deviation, in per cent
    } cases[] = {{0x40, 0.55, 0.85}, {0x00, 0.25, 0.45}};
    for (const Case& c : cases) {
        opl_reset();
        opl_test_tone(0, 580, 4);
        opl_test_reg(0x23, 0x61);  // vibrato on, sustained, multiple 1
        opl_test_reg(0xBD, c.bd);
        std::vector<int16_t> s = OplTestRenderer().next(OPL_TEST_RATE);
        double most = 0;
        for (size_t i = 0; i + 400 <= s.size(); i += 400)
            most = std::max(most, std::abs(sound_test::measure_frequency(s, i, i + 400) / 440.0 - 1.0) * 100.0);
        EXPECT_GT(most, c.low) << "BD " << int(c.bd);
        EXPECT_LT(most, c.high) << "BD " << int(c.bd);
        EXPECT_NEAR(sound_test::measure_frequency(s), 440.0, 2.2);  // the mean pitch stays
    }
}

TEST_F(OplSound, ReleaseRateDoublesSpeedPerStep) {
    // Time for a 1760 Hz note to fall 24 dB after key-off, for release rates
    // 6, 7 and 8: each step halves it.
    double times[3];
    for (int i = 0; i < 3; ++i) {
        opl_reset();
        opl_test_tone(0, 580, 6);
        opl_test_reg(0x83, uint8_t(6 + i));
        OplTestRenderer r;
        double full = peaks(r.next(4410), 100)[10];
        opl_test_reg(0xB0, 0x1A, r.now());
        std::vector<double> p = peaks(r.next(OPL_TEST_RATE / 2), 25);
        size_t k = 0;
        while (k < p.size() && p[k] > full / 16) ++k;
        ASSERT_LT(k, p.size());
        times[i] = double(k);
    }
    EXPECT_NEAR(times[0] / times[1], 2.0, 0.06);
    EXPECT_NEAR(times[1] / times[2], 2.0, 0.06);
    // About 190 ms at rate 6 with this note's key scaling.
    EXPECT_NEAR(times[0] * 25 / OPL_TEST_RATE, 0.19, 0.01);
}

TEST_F(OplSound, WaveformsNeedTheEnableBit) {
    std::vector<int16_t> sine = tone(580, 4);
    for (uint8_t wf : {1, 2, 3}) {
        for (uint8_t enable : {0x00, 0x20}) {
            opl_reset();
            opl_test_tone(0, 580, 4);
            opl_test_reg(0xE3, wf);
            opl_test_reg(0x01, enable);
            std::vector<int16_t> s = OplTestRenderer().next(TONE_SAMPLES);
            if (!enable) {
                EXPECT_EQ(s, sine) << "waveform " << int(wf);
                continue;
            }
            // Half, absolute and quarter sine never go below zero (the
            // silent modulator adds at most -1 a chip sample); the half
            // and quarter waves are silent half the time.
            int lowest = *std::min_element(s.begin(), s.end());
            EXPECT_GE(lowest, -2) << "waveform " << int(wf);
            double quiet = double(std::count_if(s.begin(), s.end(), [](int16_t v) { return std::abs(v) <= 2; })) /
                           double(s.size());
            EXPECT_NEAR(quiet, wf == 2 ? 0.0 : 0.5, 0.05) << "waveform " << int(wf);
            EXPECT_GT(sound_test::rms(s), 1000);
        }
    }
}

// A short tune: a scale with an FM voice, bass drum and hi-hat in rhythm mode
// and a closing chord. Events are (PIT time, register, value).
struct Event {
    uint64_t t;
    uint8_t reg, value;
};
std::vector<Event> tune() {
    std::vector<Event> ev;
    auto at = [&](double seconds, uint8_t reg, uint8_t value) {
        ev.push_back({uint64_t(seconds * double(PIT_HZ)), reg, value});
    };
    const uint8_t OFFSET[6] = {0, 1, 2, 8, 9, 10};
    for (int c = 0; c < 6; ++c) {
        uint8_t m = OFFSET[c], k = uint8_t(m + 3);
        at(0, uint8_t(0x20 + m), 0x01);
        at(0, uint8_t(0x40 + m), 0x1A);
        at(0, uint8_t(0x60 + m), 0xF4);
        at(0, uint8_t(0x80 + m), 0x46);
        at(0, uint8_t(0x20 + k), 0x01);
        at(0, uint8_t(0x40 + k), 0x04);
        at(0, uint8_t(0x60 + k), 0xF3);
        at(0, uint8_t(0x80 + k), 0x36);
        at(0, uint8_t(0xC0 + c), 0x06);  // feedback 3, FM
    }
    // Rhythm voices: bass drum on channel 6, hi-hat on channel 7.
    at(0, 0x30, 0x00); at(0, 0x50, 0x0C); at(0, 0x70, 0xF6); at(0, 0x90, 0x07);
    at(0, 0x33, 0x00); at(0, 0x53, 0x00); at(0, 0x73, 0xF6); at(0, 0x93, 0x07);
    at(0, 0x31, 0x01); at(0, 0x51, 0x04); at(0, 0x71, 0xF8); at(0, 0x91, 0x0A);
    at(0, 0xA6, 0x58); at(0, 0xB6, 0x09);
    at(0, 0xA7, 0x40); at(0, 0xB7, 0x0A);
    const uint16_t scale[8] = {345, 387, 434, 460, 517, 580, 651, 345};
    for (int n = 0; n < 8; ++n) {
        int c = n % 6;
        uint8_t block = n == 7 ? 5 : 4;
        double on = 0.25 * n;
        at(on, uint8_t(0xA0 + c), uint8_t(scale[n] & 0xFF));
        at(on, uint8_t(0xB0 + c), uint8_t(0x20 | block << 2 | scale[n] >> 8));
        at(on + 0.2, uint8_t(0xB0 + c), uint8_t(block << 2 | scale[n] >> 8));
        at(on, 0xBD, uint8_t(0x20 | (n % 2 == 0 ? 0x10 : 0x01)));
        at(on + 0.1, 0xBD, 0x20);
    }
    const uint16_t chord[3] = {345, 434, 517};
    for (int c = 0; c < 3; ++c) {
        at(2.0, uint8_t(0xA0 + c), uint8_t(chord[c] & 0xFF));
        at(2.0, uint8_t(0xB0 + c), uint8_t(0x30 | chord[c] >> 8));
        at(3.0, uint8_t(0xB0 + c), uint8_t(0x10 | chord[c] >> 8));
    }
    at(2.0, 0xBD, 0x30);
    at(2.1, 0xBD, 0x20);
    std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) { return a.t < b.t; });
    return ev;
}

void queue_tune() {
    for (const Event& e : tune()) opl_test_reg(e.reg, e.value, e.t);
}

constexpr uint64_t FRAME_TICKS = PIT_HZ / 70;

// The tune as the front end renders it: one call per 70 Hz frame.
std::vector<int16_t> render_tune(double seconds) {
    opl_reset();
    queue_tune();
    std::vector<int16_t> out;
    int16_t frame[4410];
    for (uint64_t now = FRAME_TICKS; double(now) < seconds * double(PIT_HZ); now += FRAME_TICKS) {
        std::fill(frame, frame + 4410, int16_t(0));
        int32_t n = opl_render(now, OPL_TEST_RATE, frame, 4410);
        out.insert(out.end(), frame, frame + n);
    }
    return out;
}

TEST_F(OplSound, ManySmallCallsMatchOneCall) {
    opl_reset();
    queue_tune();
    const uint64_t end = PIT_HZ / 2;
    std::vector<int16_t> whole(30000, 0);
    int32_t n = opl_render(end, OPL_TEST_RATE, whole.data(), 30000);
    whole.resize(size_t(n));
    EXPECT_GT(sound_test::rms(whole), 1000);

    // The same span in small calls: uneven counts and nows that stop mid-sample.
    opl_reset();
    queue_tune();
    std::vector<int16_t> chunked;
    uint64_t now = 0;
    int32_t counts[] = {1, 7, 64, 3, 500, 13};
    for (int i = 0; chunked.size() < whole.size(); ++i) {
        now = std::min(end, now + 997 + uint64_t(i % 5) * 311);
        int16_t buf[500] = {};
        int32_t got = opl_render(now, OPL_TEST_RATE, buf, counts[i % 6]);
        ASSERT_LE(got, counts[i % 6]);
        chunked.insert(chunked.end(), buf, buf + got);
        ASSERT_LT(i, 100000);
    }
    EXPECT_EQ(chunked, whole);
}

TEST_F(OplSound, TwoRunsAreIdentical) {
    std::vector<int16_t> a = render_tune(0.6), b = render_tune(0.6);
    EXPECT_GT(sound_test::rms(a), 1000);
    EXPECT_EQ(a, b);
}

TEST_F(OplSound, RenderStopsAtNowAndLooksBackHalfASecond) {
    opl_test_tone(0, 580, 4);
    int16_t buf[4410] = {};
    // Each 70 Hz frame makes 630 samples, give or take one.
    int32_t total = 0;
    for (uint64_t f = 1; f <= 70; ++f) {
        int32_t n = opl_render(f * FRAME_TICKS, OPL_TEST_RATE, buf, 4410);
        EXPECT_GE(n, 629);
        EXPECT_LE(n, 631);
        total += n;
    }
    EXPECT_NEAR(total, double(70 * FRAME_TICKS) * OPL_TEST_RATE / double(PIT_HZ), 1.0);
    EXPECT_EQ(opl_render(70 * FRAME_TICKS, OPL_TEST_RATE, buf, 4410), 0);
    // Ten seconds later only the last half second is made up.
    std::vector<int16_t> big(44100, 0);
    int32_t n = opl_render(80 * PIT_HZ, OPL_TEST_RATE, big.data(), 44100);
    EXPECT_NEAR(n, 596591.0 * OPL_TEST_RATE / double(PIT_HZ), 1.0);
    big.resize(size_t(n));
    EXPECT_NEAR(sound_test::measure_frequency(big), 440.0, 2.2);
}

TEST_F(OplSound, AddsToTheBufferAndClamps) {
    std::vector<int16_t> alone = tone(580, 4);
    for (int16_t base : {int16_t(1000), int16_t(32000), int16_t(-32000)}) {
        opl_reset();
        opl_test_tone(0, 580, 4);
        const int32_t n = TONE_SAMPLES;  // inside the look-back limit
        std::vector<int16_t> buf(size_t(n), base);
        double step = double(PIT_HZ) / OPL_TEST_RATE;
        ASSERT_EQ(opl_render(uint64_t(n * step) + 1, OPL_TEST_RATE, buf.data(), n), n);
        for (size_t i = 0; i < buf.size(); ++i)
            ASSERT_EQ(buf[i], std::clamp(base + alone[i], -32768, 32767)) << "sample " << i;
    }
}

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, p)) out += line;
        pclose(p);
    }
    return out;
}

TEST_F(OplSound, TuneWrittenAsAWavFilePlaysItsScale) {
    // The tune goes into the build folder to be listened to; sox's frequency
    // analysis of each scale note, between the drum's key-off and the
    // note's, finds the FM voice's strongest partial, its second harmonic.
    std::vector<int16_t> s = render_tune(3.6);
    ASSERT_GT(s.size(), size_t(3.5 * OPL_TEST_RATE));
    const std::string path = sound_test::write_wav("opl_tune.wav", s);
    ASSERT_FALSE(path.empty());
    const uint16_t scale[8] = {345, 387, 434, 460, 517, 580, 651, 345};
    for (int n = 0; n < 8; ++n) {
        double found = sound_test::sox_strongest_frequency(path, 0.25 * n + 0.11, 0.08);
        if (found < 0) GTEST_SKIP() << "sox is not installed";
        double pitch = scale[n] * OPL_TEST_CHIP_HZ / std::ldexp(1.0, 20 - (n == 7 ? 5 : 4));
        EXPECT_NEAR(found, 2 * pitch, sound_test::SOX_LINE_HZ) << "note " << n;
    }
}

TEST(SoundTestHelpers, WavWriterReadsBackThroughSox) {
    // A ramp whose loudest sample is known: sox reads the same rate, length
    // and peak.
    std::vector<int16_t> s(3000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(int(i % 300) * 100 - 15000);
    std::string path = sound_test::write_wav("sound_helper_ramp.wav", s, 22050);
    ASSERT_FALSE(path.empty());
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
    EXPECT_EQ(std::stoi(run("sox --i -r '" + path + "'")), 22050);
    EXPECT_EQ(std::stoul(run("sox --i -s '" + path + "'")), s.size());
    std::string stat = run("sox '" + path + "' -n stat 2>&1");
    size_t at = stat.find("Maximum amplitude:");
    ASSERT_NE(at, std::string::npos) << stat;
    EXPECT_NEAR(std::stod(stat.substr(at + 18)), 14900 / 32768.0, 1e-4);
}

}  // namespace
