// The Sound Blaster DSP and 8237 DMA: the DSP handshake, time constants,
// interrupt timing, and DMA and direct output measured as sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "devices/sb.h"
#include "devices/tests/sb_adpcm_reference.h"
#include "devices/tests/sound_test_util.h"

using namespace sound_test;

namespace JABWELL_TEST_ID {

void out(uint16_t port, uint8_t v, uint64_t t = 0) { ASSERT_TRUE(sb_port_write(port, v, t)); }
uint8_t in(uint16_t port, uint64_t t = 0) {
    uint8_t v = 0;
    EXPECT_TRUE(sb_port_read(port, t, &v));
    return v;
}
void dsp(std::initializer_list<uint8_t> bytes, uint64_t t = 0) {
    for (uint8_t b : bytes) out(0x22C, b, t);
}
uint16_t channel1_count(uint64_t t) {
    out(0x0C, 0);
    uint8_t lo = in(0x03, t);
    return uint16_t(lo | in(0x03, t) << 8);
}

// Channel 1 reads from linear address `linear` with the given count.
void program_dma(uint32_t linear, uint16_t count) {
    out(0x0A, 0x05);
    out(0x0C, 0);
    out(0x0B, 0x59);
    out(0x02, uint8_t(linear));
    out(0x02, uint8_t(linear >> 8));
    out(0x83, uint8_t(linear >> 16));
    out(0x03, uint8_t(count));
    out(0x03, uint8_t(count >> 8));
    out(0x0A, 0x01);
}

// Polls sb_irq_due every `every` ticks from t until it answers; returns that time.
uint64_t poll_until_irq(uint64_t t, uint64_t every = 100) {
    for (int i = 0; i < 100000; ++i, t += every)
        if (sb_irq_due(t)) return t;
    ADD_FAILURE() << "no interrupt";
    return t;
}

std::vector<uint64_t> frames(uint64_t from, uint64_t to) {
    std::vector<uint64_t> ends = frame_ends(from, to);
    ends.insert(ends.begin(), from);  // the first render only fixes where rendering starts
    return ends;
}

class Sb : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_shadow_run = 0;
        std::memset(cpu_memory, 0x80, 0x100000);
        sb_reset();
    }
};

struct HandshakeCase {
    const char* what;
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    std::vector<std::pair<uint16_t, uint8_t>> reads;  // port, expected byte, in order
};

TEST_F(Sb, DspHandshake) {
    const HandshakeCase cases[] = {
        {"reset answers AAh once", {{0x226, 1}, {0x226, 0}}, {{0x22E, 0xFF}, {0x22A, 0xAA}, {0x22A, 0xFF}, {0x22E, 0x7F}}},
        {"0 without 1 first is no reset", {{0x226, 0}}, {{0x22E, 0x7F}, {0x22A, 0xFF}}},
        {"version 2.01", {{0x22C, 0xE1}}, {{0x22A, 0x02}, {0x22A, 0x01}, {0x22A, 0xFF}}},
        {"E0h inverts its byte", {{0x22C, 0xE0}, {0x22C, 0x5A}}, {{0x22E, 0xFF}, {0x22A, 0xA5}}},
        {"test byte", {{0x22C, 0xE4}, {0x22C, 0x33}, {0x22C, 0xE8}}, {{0x22A, 0x33}}},
        {"speaker status on", {{0x22C, 0xD1}, {0x22C, 0xD8}}, {{0x22A, 0xFF}}},
        {"speaker status off", {{0x22C, 0xD1}, {0x22C, 0xD3}, {0x22C, 0xD8}}, {{0x22A, 0x00}}},
        {"unknown command takes no data byte", {{0x22C, 0x55}, {0x22C, 0xE1}}, {{0x22A, 0x02}}},
        {"data bytes are not commands", {{0x22C, 0x40}, {0x22C, 0xE1}}, {{0x22A, 0xFF}}},
        {"write status always ready; other ports FFh", {}, {{0x22C, 0x7F}, {0x224, 0xFF}, {0x22F, 0xFF}}},
    };
    for (const HandshakeCase& c : cases) {
        SCOPED_TRACE(c.what);
        sb_reset();
        for (auto [port, v] : c.writes) out(port, v);
        for (auto [port, v] : c.reads) EXPECT_EQ(in(port), v) << std::hex << port;
    }
    EXPECT_FALSE(sb_port_write(0x230, 0, 0));
    EXPECT_FALSE(sb_port_write(0x10, 0, 0));
    uint8_t v;
    EXPECT_FALSE(sb_port_read(0x388, 0, &v));
}

TEST_F(Sb, TimeConstantSetsTheRateTheDmaCountFalls) {
    const std::pair<uint8_t, uint32_t> cases[] = {{0xA6, 11111}, {0x83, 8000}, {0xD2, 21739}, {0x00, 3906}};
    for (auto [tc, rate] : cases) {
        SCOPED_TRACE(int(tc));
        sb_reset();
        program_dma(0x12340, 0xFFFF);
        dsp({0x40, tc});
        dsp({0x14, 0xFF, 0xFF}, 1000);  // 65536 bytes
        EXPECT_EQ(channel1_count(1000), 0xFFFF);
        EXPECT_EQ(channel1_count(1000 + PIT_HZ), 0xFFFF - rate);  // one second later
        out(0x0C, 0);
        EXPECT_EQ(in(0x02, 1000 + PIT_HZ), uint8_t(0x2340 + rate));
        EXPECT_EQ(in(0x06, 1000 + PIT_HZ), 0);  // other channels show their base values
        EXPECT_EQ(in(0x83), 0x01);
        EXPECT_EQ(in(0x81), 0x00);
    }
}

TEST_F(Sb, SingleCycleRaisesOneInterruptWhenItsLengthHasPlayed) {
    program_dma(0x20000, 999);
    dsp({0x14, 0xE7, 0x03}, 5000);  // 1000 bytes at 11111 a second
    EXPECT_FALSE(sb_irq_due(5000 + 107387));
    EXPECT_EQ(channel1_count(5000 + 107387), 999 - 999);
    EXPECT_TRUE(sb_irq_due(5000 + 107388));
    EXPECT_FALSE(sb_irq_due(5000 + 200000));
    EXPECT_EQ(channel1_count(5000 + 200000), 999);  // ended: the base count again
}

TEST_F(Sb, AutoInitialisedLatePollsGiveOneInterrupt) {
    const double block_ticks = 100 * 1193182.0 / 11111;
    program_dma(0x20000, 99);
    dsp({0x48, 99, 0});
    dsp({0x1C}, 1000);
    EXPECT_FALSE(sb_irq_due(1000 + uint64_t(block_ticks) - 1));
    EXPECT_TRUE(sb_irq_due(1000 + uint64_t(2.5 * block_ticks)));  // two blocks ended: one interrupt
    EXPECT_FALSE(sb_irq_due(1000 + uint64_t(2.9 * block_ticks)));
    EXPECT_TRUE(sb_irq_due(1000 + uint64_t(3.1 * block_ticks)));
    EXPECT_EQ(channel1_count(1000 + uint64_t(3.56 * block_ticks)), 99 - 55);  // 355 played: 55 into block 4

    // 22Eh acknowledges without restarting the block count.
    in(0x22E, 1000 + uint64_t(3.2 * block_ticks));
    EXPECT_FALSE(sb_irq_due(1000 + uint64_t(3.5 * block_ticks)));

    // DAh: the transfer ends as a single-cycle one at the next poll.
    dsp({0xDA}, 1000 + uint64_t(3.6 * block_ticks));
    EXPECT_TRUE(sb_irq_due(1000 + uint64_t(3.7 * block_ticks)));
    EXPECT_FALSE(sb_irq_due(1000 + uint64_t(9 * block_ticks)));

    // D0h stops without an interrupt.
    dsp({0x1C}, 200000);
    dsp({0xD0}, 200000 + uint64_t(0.5 * block_ticks));
    EXPECT_FALSE(sb_irq_due(200000 + uint64_t(5 * block_ticks)));
}

// sb_next_due is the first time sb_irq_due can answer true, so that the tick
// may leave the card alone until then: exact for a single-cycle transfer,
// command F2h and each block of an auto-initialised transfer.
TEST_F(Sb, NextDueIsTheFirstTimeAnInterruptCanFall) {
    EXPECT_EQ(sb_next_due(), UINT64_MAX) << "idle";

    program_dma(0x20000, 999);
    dsp({0x14, 0xE7, 0x03}, 5000);  // 1000 bytes at 11111 a second
    EXPECT_EQ(sb_next_due(), 5000u + 107388);
    EXPECT_TRUE(sb_irq_due(5000 + 107388));
    EXPECT_EQ(sb_next_due(), UINT64_MAX) << "ended";

    dsp({0xF2}, 300000);
    EXPECT_EQ(sb_next_due(), 300000u);
    EXPECT_TRUE(sb_irq_due(300000));

    sb_reset();
    program_dma(0x20000, 99);
    dsp({0x48, 99, 0});
    dsp({0x1C}, 1000);
    EXPECT_EQ(sb_next_due(), 0u) << "the first asking marks where the blocks count from";
    EXPECT_FALSE(sb_irq_due(1000));
    for (int block = 1; block <= 3; ++block) {
        uint64_t due = sb_next_due();
        EXPECT_FALSE(sb_irq_due(due - 1)) << block;
        EXPECT_EQ(sb_next_due(), due) << block;
        EXPECT_TRUE(sb_irq_due(due)) << block;
        EXPECT_EQ(due, 1000 + (uint64_t(block) * 100 * PIT_HZ + 11110) / 11111) << block;
    }
}

TEST_F(Sb, CommandF2RaisesAnInterruptThatReadingStatusClears) {
    dsp({0xF2}, 3000);
    EXPECT_FALSE(sb_irq_due(2999));
    EXPECT_TRUE(sb_irq_due(3000));
    EXPECT_FALSE(sb_irq_due(3001));
    dsp({0xF2}, 4000);
    in(0x22E, 4000);
    EXPECT_FALSE(sb_irq_due(5000));
}

// A 32-byte sine table played auto-initialised at time constant A6h.
void play_sine_table(uint32_t linear, uint64_t t) {
    for (int i = 0; i < 32; ++i) cpu_memory[linear + i] = uint8_t(128 + std::lround(100 * std::sin(2 * std::numbers::pi * i / 32)));
    program_dma(linear, 31);
    dsp({0xD1, 0x40, 0xA6, 0x48, 31, 0}, t);
    dsp({0x1C}, t);
}

TEST_F(Sb, DmaSineTableAtA6hPlays11111SamplesASecond) {
    play_sine_table(0x12340, 0);
    std::vector<int16_t> s = render_in_steps(sb_render, frames(0, PIT_HZ));
    EXPECT_NEAR(measure_frequency(s, 100), 11111.0 / 32, 11111.0 / 32 * 0.001);
    EXPECT_NEAR(rms(s, 100), 100 * 64 / std::sqrt(2.0), 150);

    // Every byte of an alternating pattern is heard: 11111 changes in one second.
    sb_reset();
    for (uint32_t i = 0; i < 65536; ++i) cpu_memory[0x30000 + i] = (i & 1) ? 0x60 : 0xA0;
    program_dma(0x30000, 0xFFFF);
    dsp({0xD1, 0x40, 0xA6}, 0);
    dsp({0x14, 0xFF, 0xFF}, 0);
    s = render_in_steps(sb_render, frames(0, PIT_HZ));
    int changes = 0;
    for (size_t i = 1; i < s.size(); ++i) changes += s[i] != s[i - 1];
    EXPECT_NEAR(changes, 11111, 2);
}

TEST_F(Sb, DirectOutputTakesTheLastValueOfEachSampleAndClamps) {
    int16_t buf[8] = {0, 0, 0, 0, 30000, 30000, -30000, -30000};
    EXPECT_EQ(sb_render(0, RATE, buf, 8), 0);  // fixes the start of rendering at 0
    dsp({0xD1}, 0);
    dsp({0x10, 0xC0}, 100);
    dsp({0x10, 0x40}, 105);   // both inside the sample ending at tick 108
    dsp({0x10, 0xFF}, 110);
    dsp({0x10, 0x00}, 170);
    // Samples end at ticks 27, 54, 81, 108, 135, 162, 189, 216.
    ASSERT_EQ(sb_render(220, RATE, buf, 8), 8);
    const int16_t want[8] = {0, 0, 0, (0x40 - 128) * 64, 32767, 32767, -32768, -32768};  // sums clamp
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], want[i]) << i;
}

TEST_F(Sb, SpeakerOffSilencesDmaAndDirectOutput) {
    play_sine_table(0x12340, 0);
    dsp({0xD3, 0x10, 0xFF}, 0);
    std::vector<int16_t> s = render_in_steps(sb_render, frames(0, PIT_HZ / 10));
    EXPECT_GT(s.size(), 4000u);
    EXPECT_EQ(rms(s, 0), 0);
}

TEST_F(Sb, ChainedSingleCycleBlocksPlayToTheirLastByte) {
    std::memset(cpu_memory + 0x40000, 0xC0, 100);
    std::memset(cpu_memory + 0x50000, 0x40, 100);
    render_in_steps(sb_render, {0});
    dsp({0xD1}, 0);
    program_dma(0x40000, 99);
    dsp({0x14, 99, 0}, 0);
    uint64_t end_a = poll_until_irq(0);  // the interrupt bookkeeping ends block A here
    program_dma(0x50000, 99);
    dsp({0x14, 99, 0}, end_a);
    uint64_t end_b = poll_until_irq(end_a);
    std::vector<int16_t> s = render_in_steps(sb_render, {end_b + 1000});
    int a = 0, b = 0;
    for (int16_t v : s) {
        a += v == 64 * 64;
        b += v == -64 * 64;
    }
    // 100 bytes at 11111 a second are 396.9 output samples.
    EXPECT_NEAR(a, 100 * 44100.0 / 11111, 2);
    EXPECT_NEAR(b, 100 * 44100.0 / 11111, 2);
}

TEST_F(Sb, NewBlockSizeDuringAnAutoInitialisedTransferIsHeardAsItIsCounted) {
    // Bytes 0-99 are C0h, bytes 100-199 40h. Blocks of 100 replay only the
    // first half; after 48h makes them 200 long, the second half plays too.
    std::memset(cpu_memory + 0x40000, 0xC0, 100);
    std::memset(cpu_memory + 0x40064, 0x40, 100);
    render_in_steps(sb_render, {0});
    program_dma(0x40000, 199);
    dsp({0xD1, 0x48, 99, 0}, 0);
    dsp({0x1C}, 0);
    const double byte_ticks = 1193182.0 / 11111;
    dsp({0x48, 199, 0}, uint64_t(50 * byte_ticks));
    EXPECT_EQ(channel1_count(uint64_t(150.5 * byte_ticks)), 199 - 150);  // counted with the new size
    EXPECT_FALSE(sb_irq_due(uint64_t(150.5 * byte_ticks)));
    std::vector<int16_t> s = render_in_steps(sb_render, {uint64_t(200 * byte_ticks)});
    int low = 0;
    for (int16_t v : s) low += v == -64 * 64;
    EXPECT_NEAR(low, 100 * 44100.0 / 11111, 2);
}

// Direct writes, a DMA block and speaker switching at odd times.
void play_mixture() {
    for (int i = 0; i < 256; ++i) cpu_memory[0x60000 + i] = uint8_t(i * 7);
    dsp({0xD1}, 10);
    for (uint64_t t = 100; t < 30000; t += 333) dsp({0x10, uint8_t(t)}, t);
    program_dma(0x60000, 255);
    dsp({0x40, 0xD2}, 31000);
    dsp({0x14, 0xFF, 0x00}, 31000);
    dsp({0xD3}, 40000);
    dsp({0xD1}, 41234);
}

TEST_F(Sb, OneCallOrManyGiveTheSameSamplesEveryTime) {
    const uint64_t end = 60000;
    expect_same_samples_in_any_calls(sb_reset, play_mixture, sb_render, {0, end},
                                     {0, 1, 27, 28, 5000, 31001, 40000, 50003, end});
}

TEST_F(Sb, VisitRoundTripUndoesAShadowRun) {
    auto run = [](bool shadow_detour) {
        sb_reset();
        render_in_steps(sb_render, {0});
        play_sine_table(0x12340, 100);
        dsp({0xE4, 0x5C, 0xE1}, 200);
        if (shadow_detour) {
            std::vector<uint8_t> saved = save_state(sb_visit);
            cpu_shadow_run = 1;
            out(0x226, 1, 300);
            out(0x226, 0, 300);
            program_dma(0x70000, 5);
            dsp({0xD1, 0x40, 0x10, 0x14, 5, 0, 0xF2, 0x10, 0x00, 0xE4, 0x11}, 400);
            sb_irq_due(500);
            cpu_shadow_run = 0;
            load_state(sb_visit, saved);
        }
        std::vector<int> seen = {in(0x22A, 1000), channel1_count(5000), sb_irq_due(5000), sb_irq_due(20000)};
        dsp({0xE8}, 20000);
        seen.push_back(in(0x22A, 20000));
        std::vector<int16_t> s = render_in_steps(sb_render, frames(0, 60000));
        return std::make_pair(seen, s);
    };
    auto plain = run(false);
    auto restored = run(true);
    EXPECT_EQ(plain.first, restored.first);
    EXPECT_EQ(plain.second, restored.second);
}

struct AdpcmCase {
    const char* what;
    uint8_t first, later;  // the command with reference byte, the one without
    const sb_test::TestAdpcm* coding;
};

// Two chained blocks: the first starts from its reference byte, the second
// goes on without one. Each takes its two count bytes, lasts its samples at
// the time constant's rate and ends with its interrupt; what is heard is the
// decoded output, sample for sample.
TEST_F(Sb, AdpcmBlocksTakeTheirCountPlayTheirTimeAndDecode) {
    const AdpcmCase cases[] = {{"4-bit", 0x75, 0x74, &sb_test::ADPCM4}, {"2.6-bit", 0x77, 0x76, &sb_test::ADPCM26}, {"2-bit", 0x17, 0x16, &sb_test::ADPCM2}};
    for (const AdpcmCase& c : cases) {
        SCOPED_TRACE(c.what);
        sb_reset();
        uint32_t seed = 12345;
        auto next = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
        const uint32_t a = 0x40000, b = 0x50000;
        const uint16_t na = 300, nb = 200;
        cpu_memory[a] = 0x90;
        for (uint32_t i = 1; i < na; ++i) cpu_memory[a + i] = next();
        for (uint32_t i = 0; i < nb; ++i) cpu_memory[b + i] = next();
        // A run of largest rises and falls reaches both clamps.
        for (uint32_t i = 0; i < 40; ++i) cpu_memory[a + 100 + i] = i < 20 ? 0x77 : 0xFF;

        int level = 0, step = 0;
        std::vector<uint8_t> want = c.coding->decode(cpu_memory + a, na, true, &level, &step);
        std::vector<uint8_t> second = c.coding->decode(cpu_memory + b, nb, false, &level, &step);
        const size_t samples_a = want.size();
        want.insert(want.end(), second.begin(), second.end());
        EXPECT_TRUE(std::find(want.begin(), want.end(), 0) != want.end());
        EXPECT_TRUE(std::find(want.begin(), want.end(), 255) != want.end());

        render_in_steps(sb_render, {0});
        dsp({0xD1, 0x40, 0xA6}, 0);
        program_dma(a, na - 1);
        dsp({c.first, uint8_t(na - 1), uint8_t((na - 1) >> 8)}, 0);
        const uint64_t end_a = (uint64_t(samples_a) * PIT_HZ + 11110) / 11111;
        EXPECT_FALSE(sb_irq_due(end_a - 1));
        EXPECT_TRUE(sb_irq_due(end_a));
        program_dma(b, nb - 1);
        dsp({c.later, uint8_t(nb - 1), 0}, end_a);
        uint64_t end_b = poll_until_irq(end_a, 1);
        EXPECT_EQ(end_b, end_a + (uint64_t(second.size()) * PIT_HZ + 11110) / 11111);

        // Each output sample lasts about four rendered ones: the values heard
        // are the decoded ones in order, none skipped (a run of equal decoded
        // samples is heard as one value).
        std::vector<int16_t> s = render_in_steps(sb_render, {end_b - 1});
        size_t j = 0;
        for (size_t n = 0; n < s.size(); ++n) {
            int heard = s[n] / 64 + 128;
            if (heard != want[j]) {
                while (j + 1 < want.size() && want[j + 1] == want[j]) ++j;
                if (j + 1 < want.size()) ++j;
            }
            ASSERT_EQ(heard, want[j]) << "rendered sample " << n << ", decoded sample " << j;
        }
        EXPECT_GE(j + 2, want.size());
    }
}

TEST_F(Sb, TuneWavForListening) {
    // Four notes, each a one-cycle sine table of its own length played
    // auto-initialised, with a short rest between them.
    const int lengths[] = {42, 37, 33, 28};
    uint64_t t = 0;
    render_in_steps(sb_render, {0});
    dsp({0xD1, 0x40, 0xA6}, 0);
    for (int n = 0; n < 4; ++n) {
        uint32_t at = 0x20000 + uint32_t(n) * 0x100;
        for (int i = 0; i < lengths[n]; ++i)
            cpu_memory[at + i] = uint8_t(128 + std::lround(90 * std::sin(2 * std::numbers::pi * i / lengths[n])));
        program_dma(at, uint16_t(lengths[n] - 1));
        dsp({0x48, uint8_t(lengths[n] - 1), 0}, t);
        dsp({0x1C}, t);
        dsp({0xD0}, t + PIT_HZ / 5);
        t += PIT_HZ / 4;
    }
    std::vector<int16_t> s = render_in_steps(sb_render, frames(0, t));
    double peak = wav_strongest_frequency("sound_sb_tune.wav", s, 0.05, 0.1);
    if (peak < 0) GTEST_SKIP() << "sox not available";
    EXPECT_NEAR(peak, 11111.0 / 42, SOX_LINE_HZ);
}

}  // namespace
