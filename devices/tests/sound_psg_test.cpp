// The Tandy sound chip measured as sound: tone and noise frequencies against
// the chip's clock, 2 dB attenuation steps, and the register protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "devices/psg.h"
#include "devices/tests/sound_test_util.h"

using namespace sound_test;

namespace JABWELL_TEST_ID {

constexpr double CHIP_HZ = 3579545.0 / 16;  // the chip's tick rate

void out(uint8_t v, uint64_t t, uint16_t port = 0xC0) { ASSERT_TRUE(psg_port_write(port, v, t)); }

// Sets a tone voice's divisor (low nibble by latch at C0h, the rest as a data
// byte at C1h, as the Tandy driver does) and its attenuation.
void tone(int voice, uint16_t n, uint8_t attenuation, uint64_t t) {
    out(uint8_t(0x80 | voice << 5 | (n & 0x0F)), t);
    out(uint8_t((n >> 4) & 0x3F), t, 0xC1);
    out(uint8_t(0x90 | voice << 5 | attenuation), t);
}
void noise(uint8_t control, uint8_t attenuation, uint64_t t) {
    out(uint8_t(0xE0 | control), t);
    out(uint8_t(0xF0 | attenuation), t);
}

std::vector<int16_t> render_until(uint64_t to) { return render_in_steps(psg_render, frame_ends(0, to)); }

class Psg : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_shadow_run = 0;
        psg_reset();
    }
};

TEST_F(Psg, ToneSoundsAtChipClockOver32TimesDivisor) {
    const std::pair<uint16_t, double> cases[] = {{100, 100}, {254, 254}, {500, 500}, {1000, 1000}, {0, 1024}};
    for (auto [n, divisor] : cases) {
        SCOPED_TRACE(n);
        psg_reset();
        tone(0, n, 0, 0);
        std::vector<int16_t> s = render_until(PIT_HZ);
        double want = 3579545.0 / (32 * divisor);
        EXPECT_NEAR(measure_frequency(s, 4410), want, want * 0.001);
    }
    EXPECT_FALSE(psg_port_write(0xC4, 0x9F, 0));
}

TEST_F(Psg, EachAttenuationStepIsTwoDecibels) {
    double previous = 0;
    for (uint8_t a = 0; a < 16; ++a) {
        psg_reset();
        tone(1, 200, a, 0);
        double level = rms(render_until(PIT_HZ / 5), 2205);
        if (a == 15) {
            EXPECT_EQ(level, 0) << "attenuation 15 is silent";
        } else if (a > 0) {
            EXPECT_NEAR(20 * std::log10(level / previous), -2.0, 0.05) << int(a);
        }
        previous = level;
    }
}

TEST_F(Psg, DataByteAfterAnAttenuationLatchSetsTheAttenuation) {
    tone(0, 300, 0, 0);
    out(0x90, 0);          // latch voice 0's attenuation (0)
    out(0x05, 0, 0xC1);    // data: attenuation 5, not the period
    std::vector<int16_t> s = render_until(PIT_HZ / 5);
    psg_reset();
    tone(0, 300, 5, 0);
    std::vector<int16_t> want = render_until(PIT_HZ / 5);
    EXPECT_EQ(s, want);
}

TEST_F(Psg, PeriodOneIsALevelThatWritingAttenuationsTurnsIntoSamples) {
    tone(2, 1, 15, 0);
    out(0xD0, 10000);      // attenuation 0: the constant level appears at once
    std::vector<int16_t> s = render_until(10000 + 700 * 28);
    size_t k = size_t(10000 / (1193182.0 / RATE));
    int peak = 0;
    for (size_t i = k; i < k + 3; ++i) peak = std::max(peak, int(s[i]));
    EXPECT_NEAR(peak, 5000, 300);
    EXPECT_LT(std::abs(s[k + 650]), 5000 * 0.05);  // the DC blocker lets it decay
}

TEST_F(Psg, PeriodicNoiseRepeatsEvery15ShiftsAndRate3FollowsVoice2) {
    // Rate 0: the register shifts every 2 x 16 chip ticks, one pulse in 15 shifts.
    noise(0x00, 0, 0);
    std::vector<int16_t> s = render_until(PIT_HZ / 2);
    EXPECT_NEAR(measure_frequency(s, 2205), CHIP_HZ / (2 * 16 * 15), 0.5);

    psg_reset();
    tone(2, 100, 15, 0);   // voice 2 silent; its period still drives the noise
    noise(0x03, 0, 0);
    tone(2, 50, 15, PIT_HZ / 2);
    s = render_until(PIT_HZ);
    std::vector<int16_t> first(s.begin(), s.begin() + 22050), second(s.begin() + 22050, s.end());
    EXPECT_NEAR(measure_frequency(first, 2205), CHIP_HZ / (2 * 100 * 15), 0.3);
    EXPECT_NEAR(measure_frequency(second, 2205), CHIP_HZ / (2 * 50 * 15), 0.3);
}

TEST_F(Psg, NoiseShiftRegisterFeedsBackItsTaps) {
    // Each shift moves the 15-bit register right and feeds bit 0 back into
    // bit 14, XORed with bit 1 for white noise. Followed sample by sample
    // through the state visit: every change is exactly one such shift.
    for (uint8_t control : {0x04, 0x00}) {
        psg_reset();
        noise(control, 0, 0);
        auto shift_register = [] {
            // The visit's second region, after the four voice records.
            static int region;
            static uint16_t value;
            region = 0;
            uint64_t cursor = 0;
            psg_visit([](void* p, uint64_t, uint64_t*) { if (region++ == 1) std::memcpy(&value, p, 2); }, &cursor);
            return value;
        };
        uint16_t reg = shift_register();
        int shifts = 0;
        const double step = 1193182.0 / RATE;
        for (int i = 1; i <= 4000; ++i) {
            int16_t buf[1] = {};
            ASSERT_EQ(psg_render(uint64_t(std::ceil(i * step)), RATE, buf, 1), 1);
            uint16_t now = shift_register();
            if (now == reg) continue;
            uint16_t feedback = (reg ^ ((control & 4) ? reg >> 1 : 0)) & 1;
            ASSERT_EQ(now, uint16_t(reg >> 1 | feedback << 14)) << "control " << int(control) << " shift " << shifts;
            reg = now;
            ++shifts;
        }
        EXPECT_GT(shifts, 400);
    }
}

TEST_F(Psg, NoiseControlWriteRestartsTheShiftRegister) {
    // Two runs with the same shift rate but different register contents
    // (white against periodic noise) become the same sound once the same
    // control byte is written to both, although it repeats run A's own.
    noise(0x04, 0, 0);
    noise(0x04, 0, PIT_HZ / 4);
    std::vector<int16_t> a = render_until(PIT_HZ / 2);
    psg_reset();
    noise(0x00, 0, 0);
    noise(0x04, 0, PIT_HZ / 4);
    std::vector<int16_t> b = render_until(PIT_HZ / 2);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(std::vector<int16_t>(a.begin(), a.begin() + 11000), std::vector<int16_t>(b.begin(), b.begin() + 11000));
    int worst = 0;  // what remains is the DC blocker's memory of the past
    for (size_t i = 11025 + 2000; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    EXPECT_LE(worst, 1);
    EXPECT_GT(rms(a, 11025), 1000);
}

TEST_F(Psg, BacklogRendersOnlyTheLastHalfSecondWithEarlierWritesApplied) {
    tone(0, 254, 0, 0);
    std::vector<int16_t> buf(RATE * 2);
    int32_t n = psg_render(2 * PIT_HZ, RATE, buf.data(), int32_t(buf.size()));
    EXPECT_NEAR(n, 596591 / (1193182.0 / RATE), 1.0);
    buf.resize(size_t(n));
    EXPECT_NEAR(measure_frequency(buf, 2205), 3579545.0 / (32 * 254), 0.5);
}

// Three voices and the noise, changed at odd times.
void play_tune(uint64_t note_ticks) {
    static const uint16_t notes[] = {427, 380, 339, 320, 285, 254, 226, 213};
    for (int i = 0; i < 8; ++i) {
        uint64_t t = uint64_t(i) * note_ticks + 13 * uint64_t(i);
        tone(0, notes[i], 2, t);
        tone(1, uint16_t(notes[i] * 3 / 2), 6, t + note_ticks / 3);
        tone(2, uint16_t(notes[i] * 2), 8, t + note_ticks / 2);
        noise(uint8_t(i % 2 ? 0x05 : 0x02), uint8_t(i % 2 ? 4 : 15), t);
        noise(0x05, 15, t + note_ticks / 8);
        out(0x9F, t + note_ticks * 7 / 8);
    }
}

TEST_F(Psg, OneCallOrManyGiveTheSameSamplesEveryTime) {
    const uint64_t end = 8 * 20011 + 5000;
    expect_same_samples_in_any_calls(psg_reset, [] { play_tune(20011); }, psg_render, {end},
                                     {1, 27, 30, 1000, 1001, 50000, 100003, end - 1, end});
}

TEST_F(Psg, VisitRoundTripUndoesAShadowRun) {
    auto run = [](bool shadow_detour) {
        psg_reset();
        tone(0, 300, 3, 0);
        noise(0x06, 5, 1000);
        std::vector<int16_t> s = render_until(30000);
        if (shadow_detour) {
            std::vector<uint8_t> saved = save_state(psg_visit);
            cpu_shadow_run = 1;
            tone(1, 100, 0, 90000);         // not heard, but stamps far ahead
            cpu_shadow_run = 0;
            load_state(psg_visit, saved);
        }
        tone(2, 200, 0, 40000);              // stamped at its own time again
        std::vector<int16_t> more = render_in_steps(psg_render, frame_ends(30000, 80000));
        s.insert(s.end(), more.begin(), more.end());
        return s;
    };
    EXPECT_EQ(run(false), run(true));
}

// While every voice is silent the ticks are counted at once; the voices'
// counters, polarities and the noise register must come out as ticking them
// one by one leaves them, which the sound after the voices return shows. A
// byte due inside a sample makes that sample tick one by one, so the same
// run with a byte that changes nothing at every sample is the long way.
TEST_F(Psg, ASilentStretchLeavesTheVoicesAsTickingThemWould) {
    constexpr uint64_t SILENT = 30011, BACK = 97003, END = 140000;
    auto run = [](bool tick_by_tick) {
        psg_reset();
        tone(0, 301, 2, 0);
        tone(1, 77, 4, 0);
        tone(2, 1000, 6, 0);
        noise(0x04, 3, 0);  // white noise at the fastest rate
        for (int v = 0; v < 4; ++v) out(uint8_t(0x9F | v << 5), SILENT);
        if (tick_by_tick)
            for (uint64_t t = SILENT + 1; t < BACK; t += 27) out(0x9F, t);  // voice 0 silent again
        for (int v = 0; v < 4; ++v) out(uint8_t(0x90 | v << 5 | (v == 3 ? 2 : 1)), BACK);
        return render_until(END);
    };
    const std::vector<int16_t> at_once = run(false), one_by_one = run(true);
    ASSERT_EQ(at_once.size(), one_by_one.size());
    EXPECT_EQ(at_once, one_by_one);
    const size_t back = size_t(double(BACK) * RATE / 1193182.0) + 50;
    EXPECT_GT(rms(at_once, back), 1000);
}

// Silent voices' ticks are owed and run at once, and a blocker at rest
// leaves the samples alone: through those shortcuts and the long way the
// samples and state come out the same, for voices of period 0 and 1, every
// noise rate (voice 2's among them, also after its period changes while
// silent), bytes falling due inside silent stretches and a look-back skip.
TEST_F(Psg, SilentStretchesGiveWhatTheLongWayGives) {
    const uint64_t S = PIT_HZ;
    std::vector<ShortcutScript> scripts;
    scripts.push_back(ShortcutScript{"never written", [](uint64_t, uint64_t) {},
                                     frame_ends(0, 2 * S, 17045)});
    scripts.back().ends.push_back(3 * S);  // a look-back skip
    for (uint64_t t = 3 * S + 17045; t <= 4 * S; t += 17045) scripts.back().ends.push_back(t);
    for (uint8_t control : {0x00, 0x01, 0x02, 0x03, 0x04, 0x07}) {
        scripts.push_back(ShortcutScript{"voices silenced and back", [control, S](uint64_t from, uint64_t to) {
                                             auto due = [&](uint64_t t) { return t >= from && t < to; };
                                             if (due(0)) {
                                                 tone(0, 0, 2, 0);
                                                 tone(1, 1, 4, 0);
                                                 tone(2, 77, 6, 0);
                                                 noise(control, 3, 0);
                                             }
                                             if (due(S / 10 + 3))
                                                 for (int v = 0; v < 4; ++v) out(uint8_t(0x9F | v << 5), S / 10 + 3);
                                             if (due(S / 3 + 5)) out(0x9F, S / 3 + 5);  // changes nothing
                                             if (due(3 * S / 2)) tone(2, 150, 15, 3 * S / 2);
                                             if (due(2 * S + 17)) out(0xBF, 2 * S + 17);
                                             if (due(5 * S + 3))
                                                 for (int v = 0; v < 4; ++v) out(uint8_t(0x91 | v << 5), 5 * S + 3);
                                         },
                                         frame_ends(0, 5 * S / 2)});
        scripts.back().ends.push_back(7 * S / 2);
        for (uint64_t t = 7 * S / 2 + 17045; t <= 6 * S; t += 17045) scripts.back().ends.push_back(t);
    }
    scripts.push_back(ShortcutScript{"a blocker that comes to rest off zero", [](uint64_t from, uint64_t) {
                                         if (from == 0) {
                                             tone(0, 300, 0, 0);
                                             out(0x9F, PIT_HZ / 20);
                                         }
                                     },
                                     frame_ends(0, 5 * S)});
    ShortcutRun run;
    for (const ShortcutScript& script : scripts)
        run = expect_shortcuts_exact(script, psg_reset, psg_render, psg_visit, psg_render_visit);
    // The last stretch's blocker holds a denormal that it no longer shrinks.
    const double filter = region_double(run.render_state.at(4));
    EXPECT_NE(filter, 0);
    EXPECT_EQ(filter * 0.995, filter);
}

TEST_F(Psg, TuneWavForListening) {
    play_tune(PIT_HZ / 6);
    std::vector<int16_t> s = render_until(8 * (PIT_HZ / 6) + 20000);
    double peak = wav_strongest_frequency("sound_psg_tune.wav", s, 0.01, 0.04);  // voice 0 alone, before voice 1 enters
    if (peak < 0) GTEST_SKIP() << "sox not available";
    EXPECT_NEAR(peak, 3579545.0 / (32 * 427), SOX_LINE_HZ);
}

}  // namespace
