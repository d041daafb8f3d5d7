// The 8253 PIT: counts, latches and access modes from time, the channel-0
// event times, and the PC speaker measured as sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "devices/pit.h"
#include "devices/tests/sound_test_util.h"
#include "machine/links.h"

using namespace sound_test;

namespace JABWELL_TEST_ID {

void out(uint16_t port, uint8_t v, uint64_t t) { ASSERT_TRUE(pit_port_write(port, v, t)); }
uint8_t in(uint16_t port, uint64_t t) {
    uint8_t v = 0;
    EXPECT_TRUE(pit_port_read(port, t, &v));
    return v;
}
uint16_t in_word(uint16_t port, uint64_t t) {
    uint8_t lo = in(port, t);
    return uint16_t(lo | in(port, t) << 8);
}

// Programs channel 2 for a square wave of divisor n and switches the speaker on.
void speaker_tone(uint16_t n, uint64_t t) {
    out(0x43, 0xB6, t);
    out(0x42, uint8_t(n), t);
    out(0x42, uint8_t(n >> 8), t);
    out(0x61, 0x03, t);
}

std::vector<int16_t> render_until(uint64_t to, uint64_t from = 0) { return render_in_steps(pit_speaker_render, frame_ends(from, to)); }

class Pit : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_shadow_run = 0;
        pit_reset();
    }
};

struct CountCase {
    const char* what;
    uint8_t control;        // channel 0
    std::vector<uint8_t> bytes;
    uint64_t elapsed;
    uint16_t expected;      // what the program reads (one byte for access 1 or 2)
};

TEST_F(Pit, CountsFollowModeAccessAndTime) {
    const CountCase cases[] = {
        {"mode 2 counts down by one a tick", 0x34, {0xE8, 0x03}, 300, 700},
        {"mode 3 counts down by two a tick", 0x36, {0xE8, 0x03}, 300, 400},
        {"mode 3 reloads after half the period", 0x36, {0xE8, 0x03}, 600, 800},
        {"mode 6 acts as mode 2", 0x3C, {0xE8, 0x03}, 300, 700},
        {"mode 7 acts as mode 3", 0x3E, {0xE8, 0x03}, 300, 400},
        {"access 1: low byte only", 0x14, {0x50}, 30, 50},
        {"access 2: high byte only", 0x24, {0x12}, 0x100, 0x11},
        {"reload 0 counts from 65536", 0x34, {0x00, 0x00}, 1, 0xFFFF},
        {"at the start the count is the reload", 0x34, {0x34, 0x12}, 0, 0x1234},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.what);
        pit_reset();
        const uint64_t t0 = 50000;
        out(0x43, c.control, t0);
        for (uint8_t b : c.bytes) out(0x40, b, t0);
        uint16_t got = ((c.control >> 4) & 3) == 3 ? in_word(0x40, t0 + c.elapsed) : in(0x40, t0 + c.elapsed);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(Pit, AfterResetEveryChannelRunsMode3From65536) {
    EXPECT_EQ(in_word(0x40, 100), 65536 - 200);
    EXPECT_EQ(in_word(0x42, 100), 65536 - 200);
    EXPECT_EQ(pit_next_irq0_time(0), 65536u);  // about 18.2 a second
    EXPECT_EQ(pit_next_irq0_time(65535), 65536u);
    EXPECT_EQ(pit_next_irq0_time(65536), 131072u);
}

// The tick asks the PIT again only at the channel-0 event it is waiting for,
// unless the PIT changed: a reload written before that event is heard at the
// next tick.
TEST_F(Pit, TickHearsAChannel0ReloadWrittenBeforeTheEventItWaitsFor) {
    cpu_reset_machine();
    pit_reset();
    cpu_links.pit_next_irq0_time = pit_next_irq0_time;
    cpu_regs.IF = 0;
    cpu_next_frame_time = UINT64_MAX;
    auto tick_at = [](uint64_t pit) {
        cpu_cycles = (pit * 22000000 + PIT_HZ - 1) / PIT_HZ;
        cpu_tick();
        EXPECT_EQ(cpu_pit_now, pit);
        uint8_t r = cpu_irq_request;
        cpu_irq_request = 0;
        return r;
    };
    out(0x43, 0x34, 0);  // channel 0, mode 2, every 1000 ticks
    out(0x40, 0xE8, 0);
    out(0x40, 0x03, 0);
    EXPECT_EQ(tick_at(500), 0);
    EXPECT_EQ(tick_at(1000), 0x01);
    EXPECT_EQ(tick_at(1500), 0);
    out(0x43, 0x34, 1600);  // every 100 ticks from 1600: the next event at 1700, not 2000
    out(0x40, 100, 1600);
    out(0x40, 0, 1600);
    EXPECT_EQ(tick_at(1650), 0);
    EXPECT_EQ(tick_at(1750), 0x01);
    EXPECT_EQ(tick_at(1790), 0);
    EXPECT_EQ(tick_at(1800), 0x01);
    cpu_reset_machine();
    cpu_links.pit_next_irq0_time = nullptr;
}

TEST_F(Pit, LatchHoldsUntilItsHighByteIsRead) {
    out(0x43, 0x36, 0);
    out(0x40, 0xE8, 0);
    out(0x40, 0x03, 0);                  // 1000, mode 3
    out(0x43, 0x00, 100);                // latch: 1000 - 200 = 800
    EXPECT_EQ(in(0x40, 200), 800 & 0xFF);
    EXPECT_EQ(in(0x40, 300), 800 >> 8);  // still the latched value
    EXPECT_EQ(in_word(0x40, 300), 400);  // released: the live count again

    // With access 1 a single read releases the latch.
    out(0x43, 0x14, 1000);
    out(0x40, 200, 1000);
    out(0x43, 0x00, 1050);
    EXPECT_EQ(in(0x40, 1100), 150);
    EXPECT_EQ(in(0x40, 1100), 100);
}

TEST_F(Pit, ModeWordStopsCountingUntilBothBytesArrive) {
    out(0x43, 0x34, 1000);
    EXPECT_EQ(pit_next_irq0_time(1000), UINT64_MAX);
    out(0x40, 0xE8, 1000);
    EXPECT_EQ(in_word(0x40, 2000), 0);   // one byte written: still not counting
    EXPECT_EQ(pit_next_irq0_time(1000), UINT64_MAX);
    out(0x40, 0x03, 5000);
    EXPECT_EQ(pit_next_irq0_time(4999), 6000u);
    EXPECT_EQ(pit_next_irq0_time(5000), 6000u);
    EXPECT_EQ(pit_next_irq0_time(6999), 7000u);
    EXPECT_EQ(pit_next_irq0_time(7000), 8000u);

    out(0x43, 0xC2, 7000);               // read-back: ignored
    EXPECT_EQ(pit_next_irq0_time(7000), 8000u);
}

TEST_F(Pit, WriteStampedBeforeTheLatestStampTakesTheLatest) {
    out(0x61, 0x00, 1000);
    out(0x43, 0x34, 500);
    out(0x40, 0x10, 500);
    out(0x40, 0x27, 500);                // 10000, started at 1000, not 500
    EXPECT_EQ(in_word(0x40, 1100), 10000 - 100);
}

TEST_F(Pit, SpeakerToneSoundsAtPitRateOverDivisor) {
    for (uint16_t n : {600, 1193, 2711, 9000}) {
        SCOPED_TRACE(n);
        pit_reset();
        speaker_tone(n, 0);
        std::vector<int16_t> s = render_until(PIT_HZ);
        ASSERT_GE(s.size(), 44099u);
        EXPECT_NEAR(measure_frequency(s, 4410), 1193182.0 / n, 1193182.0 / n * 0.001);
        EXPECT_GT(rms(s, 4410), 4000);  // a full square wave: +-4500 after the DC blocker
    }
}

TEST_F(Pit, DrivenLevelWithGateOffIsADecayingClick) {
    out(0x61, 0x02, 0);
    int16_t buf[200] = {};
    ASSERT_EQ(pit_speaker_render(200 * 28, RATE, buf, 200), 200);
    EXPECT_EQ(buf[0], 9000);
    EXPECT_NEAR(buf[100], 9000 * std::pow(0.995, 100), 2);
    EXPECT_NEAR(buf[199], 9000 * std::pow(0.995, 199), 2);
}

TEST_F(Pit, PeriodOfTwoTicksIsNearlySilent) {
    speaker_tone(2, 0);
    std::vector<int16_t> quiet = render_until(PIT_HZ / 2);
    pit_reset();
    speaker_tone(1193, 0);
    std::vector<int16_t> tone = render_until(PIT_HZ / 2);
    EXPECT_LT(rms(quiet, 11025), rms(tone, 11025) * 0.05);
}

TEST_F(Pit, OddPeriodIsHighForTheLargerHalf) {
    // Mode 3 with an odd period P is high for (P + 1) / 2 ticks, then low.
    // The first sample, before the DC blocker has anything to remove, is
    // the driven share of its ticks [0, 27).
    for (uint16_t p : {3, 5, 7, 9, 11, 13}) {
        pit_reset();
        speaker_tone(p, 0);
        int16_t buf[1] = {};
        ASSERT_EQ(pit_speaker_render(28, RATE, buf, 1), 1);
        const uint64_t h = (p + 1) / 2, ticks = 27;
        uint64_t high = h * (ticks / p) + std::min<uint64_t>(h, ticks % p);
        EXPECT_EQ(buf[0], int16_t(std::trunc(9000.0 * double(high) / double(ticks)))) << "period " << p;
    }
}

TEST_F(Pit, NewReloadKeepsTheWavesPhase) {
    // 1000 ticks from t = 0; at 1250 (a quarter into a period) the reload becomes
    // 2000: the wave stays high for the rest of the new half period, 500 ticks,
    // rather than starting afresh (1000 ticks high).
    speaker_tone(1000, 0);
    out(0x42, 2000 & 0xFF, 1250);
    out(0x42, 2000 >> 8, 1250);
    std::vector<int16_t> s = render_until(6000);
    const double step = 1193182.0 / RATE;
    size_t fall = 0;
    for (size_t k = size_t(1250 / step) + 1; k < s.size() && !fall; ++k)
        if (s[k] - s[k - 1] < -4000) fall = k;
    EXPECT_NEAR(double(fall), 1750 / step, 1.0);
}

TEST_F(Pit, ShadowRunChangesCountsButIsNotHeard) {
    cpu_shadow_run = 1;
    speaker_tone(1193, 0);
    cpu_shadow_run = 0;
    EXPECT_EQ(in_word(0x42, 100), 1193 - 200);
    std::vector<int16_t> s = render_until(PIT_HZ / 10);
    EXPECT_EQ(rms(s, 0), 0);
}

TEST_F(Pit, BacklogRendersOnlyTheLastHalfSecondWithEarlierChangesApplied) {
    speaker_tone(1193, 0);
    std::vector<int16_t> buf(RATE * 2);
    int32_t n = pit_speaker_render(2 * PIT_HZ, RATE, buf.data(), int32_t(buf.size()));
    EXPECT_NEAR(n, 596591 / (1193182.0 / RATE), 1.0);
    buf.resize(size_t(n));
    EXPECT_NEAR(measure_frequency(buf, 2205), 1193182.0 / 1193, 1.0);
}

// A little tune of changes at odd times, with reloads, gates and data-bit toggles.
void play_tune(uint64_t note_ticks) {
    static const uint16_t notes[] = {4560, 4063, 3620, 3417, 3044, 2712, 2416, 2280};
    uint64_t t = 0;
    for (int i = 0; i < 8; ++i) {
        speaker_tone(notes[i], t);
        out(0x61, 0x01, t + note_ticks / 2 + 7 * i);   // a short rest inside each note
        out(0x61, 0x03, t + note_ticks / 2 + 400);
        t += note_ticks;
    }
    out(0x61, 0x00, t);
}

TEST_F(Pit, OneCallOrManyGiveTheSameSamplesEveryTime) {
    const uint64_t end = 8 * 20011 + 5000;
    expect_same_samples_in_any_calls(pit_reset, [] { play_tune(20011); }, pit_speaker_render, {end},
                                     {1, 27, 30, 1000, 1001, 50000, 100003, end - 1, end});
}

TEST_F(Pit, VisitRoundTripUndoesAShadowRun) {
    auto run = [](bool shadow_detour) {
        pit_reset();
        speaker_tone(3000, 0);
        out(0x43, 0x34, 10);
        out(0x40, 0x9C, 10);
        out(0x40, 0x2E, 10);            // channel 0: 11932, mode 2
        out(0x43, 0x00, 500);           // a latch waiting to be read
        if (shadow_detour) {
            std::vector<uint8_t> saved = save_state(pit_visit);
            cpu_shadow_run = 1;
            out(0x43, 0x36, 700);
            out(0x40, 0x01, 700);
            speaker_tone(500, 800);
            out(0x61, 0x00, 900);
            out(0x21, 0xFF, 900);
            cpu_shadow_run = 0;
            load_state(pit_visit, saved);
        }
        std::vector<uint16_t> reads = {in_word(0x40, 1000), in_word(0x40, 1000), in_word(0x42, 1000),
                                       in(0x61, 1000), in(0x21, 1000), uint16_t(pit_next_irq0_time(20000))};
        speaker_tone(2000, 30000);      // measured from the restored previous state
        std::vector<int16_t> s = render_until(60000);
        return std::make_pair(reads, s);
    };
    auto plain = run(false);
    auto restored = run(true);
    EXPECT_EQ(plain.first, restored.first);
    EXPECT_EQ(plain.second, restored.second);
}

// The start of output sample k of a stretch rendered from time 0 without a
// look-back skip, as the render loop counts it.
uint64_t sample_start(int k) {
    double t = 0;
    for (int i = 0; i < k; ++i) t += 1193182.0 / RATE;
    return uint64_t(t);
}

struct SpeakerWrite {
    uint64_t t;
    uint16_t port;
    uint8_t value;
};
ShortcutScript speaker_script(const char* what, std::vector<SpeakerWrite> writes, std::vector<uint64_t> ends,
                              int32_t rate = RATE) {
    return ShortcutScript{what, [writes](uint64_t from, uint64_t to) {
                              for (const SpeakerWrite& w : writes)
                                  if (w.t >= from && w.t < to) out(w.port, w.value, w.t);
                          },
                          ends, rate};
}
std::vector<uint64_t> operator+(std::vector<uint64_t> a, const std::vector<uint64_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A level without a wave whose blocker has come to rest (zero, or a denormal
// that 0.995 no longer shrinks) writes its held sample without the
// arithmetic. That and the long way give the same samples and state across
// changes inside a sample and at a sample's start, a look-back skip, a gated
// wave that is not driven, and samples shorter than a tick.
TEST_F(Pit, HeldLevelsGiveWhatTheLongWayGives) {
    const uint64_t S = PIT_HZ;
    const ShortcutScript scripts[] = {
        speaker_script("driven level",
                       {{0, 0x61, 0x02}, {5 * S + 13, 0x61, 0x00}, {sample_start(400000), 0x61, 0x02},
                        {sample_start(420000), 0x61, 0x02}, {11 * S, 0x61, 0x00}},
                       frame_ends(0, 4 * S) + frame_ends(5 * S, 16 * S)),
        speaker_script("gated wave, driven and not",
                       {{0, 0x43, 0xB6}, {0, 0x42, 0xE8}, {0, 0x42, 0x03}, {0, 0x61, 0x01},
                        {4 * S + 7, 0x61, 0x03}, {9 * S / 2 + 3, 0x42, 0x35}, {9 * S / 2 + 3, 0x42, 0x02},
                        {sample_start(200000), 0x42, 0xE8}, {sample_start(200000), 0x42, 0x03},  // new periods
                        {5 * S, 0x61, 0x01}, {5 * S + 20, 0x42, 0x10}, {5 * S + 20, 0x42, 0x01}},
                       frame_ends(0, 10 * S)),
        speaker_script("samples shorter than a tick", {{0, 0x61, 0x02}, {30000, 0x61, 0x00}},
                       frame_ends(0, S / 5), 2000000),
    };
    for (const ShortcutScript& script : scripts) {
        ShortcutRun run = expect_shortcuts_exact(script, pit_reset, pit_speaker_render, pit_visit, pit_render_visit);
        if (script.rate == RATE) {
            // Each stretch ends long enough after its last change for the blocker to hold.
            const double filter = region_double(run.render_state.at(3));
            EXPECT_EQ(filter * 0.995, filter) << script.what;
        }
    }
}

TEST_F(Pit, TuneWavForListening) {
    play_tune(PIT_HZ / 6);
    std::vector<int16_t> s = render_until(8 * (PIT_HZ / 6) + 20000);
    // The first note (divisor 4560, 261.7 Hz) is the strongest line of sox's
    // frequency analysis of its stretch, to within one bin (44100 / 4096 Hz).
    double peak = wav_strongest_frequency("sound_pit_tune.wav", s, 0.02, 0.1);
    if (peak < 0) GTEST_SKIP() << "sox not available";
    EXPECT_NEAR(peak, 1193182.0 / 4560, SOX_LINE_HZ);
}

}  // namespace
