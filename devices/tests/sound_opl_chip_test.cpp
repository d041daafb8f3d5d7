// The OPL2's registers, timers, status, keys, envelopes and state visits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <tuple>

#include "devices/tests/sound_opl_fixture.h"

namespace JABWELL_TEST_ID {

class OplChip : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_shadow_run = 0;
        opl_reset();
    }
    void TearDown() override { cpu_shadow_run = 0; }
};

TEST_F(OplChip, TablesReproduceTheChipsFirstEntries) {
    EXPECT_EQ(opl_log_sine_rom[0], 2137);
    EXPECT_EQ(opl_log_sine_rom[1], 1731);
    EXPECT_EQ(opl_log_sine_rom[2], 1543);
    EXPECT_EQ(opl_exp_rom[0], 2042);
    EXPECT_EQ(opl_exp_rom[1], 2037);
    EXPECT_EQ(opl_exp_rom[2], 2031);
    // The ends: the top of the quarter wave has no attenuation, the last
    // exponent entry is exactly 1.0 in 1024ths.
    EXPECT_EQ(opl_log_sine_rom[255], 0);
    EXPECT_EQ(opl_exp_rom[255], 1024);
}

TEST_F(OplChip, TablesTogetherTraceAQuarterSine) {
    // The exponent of the log-sine is the sine itself: 4096 sin(x) within a
    // few units across the whole quarter wave.
    for (int i = 0; i < 256; ++i) {
        int e = opl_log_sine_rom[i];
        int v = (opl_exp_rom[e & 0xFF] * 2) >> (e >> 8);
        double want = 4096.0 * std::sin((i + 0.5) * std::numbers::pi / 512.0);
        EXPECT_NEAR(v, want, 0.004 * want + 2) << "entry " << i;
        if (i > 0) {
            EXPECT_LE(opl_log_sine_rom[i], opl_log_sine_rom[i - 1]);
        }
    }
}

TEST_F(OplChip, OwnsOnlyItsTwoPorts) {
    struct Case {
        uint16_t port;
        bool owned;
    } cases[] = {{0x388, true}, {0x389, true}, {0x387, false}, {0x38A, false}, {0x220, false}, {0x228, false}};
    for (const Case& c : cases) {
        uint8_t out = 0x5A;
        EXPECT_EQ(opl_port_write(c.port, 0, 0), c.owned) << std::hex << c.port;
        EXPECT_EQ(opl_port_read(c.port, 0, &out), c.owned) << std::hex << c.port;
        if (!c.owned) {
            EXPECT_EQ(out, 0x5A);
        }
    }
}

TEST_F(OplChip, TimerStatusAppearsAfterItsPeriod) {
    struct Case {
        uint8_t count_reg, count, control;
        uint64_t period;  // 0: never fires
        uint8_t fired;
    } cases[] = {
        {0x02, 0xFF, 0x01, 95, 0xC0},        {0x03, 0xFF, 0x02, 382, 0xA0},
        {0x02, 0x00, 0x01, 256 * 95, 0xC0},  {0x03, 0x10, 0x02, 240 * 382, 0xA0},
        {0x02, 0xFF, 0x41, 0, 0},            {0x03, 0xFF, 0x22, 0, 0},
        {0x02, 0xFF, 0x00, 0, 0},
    };
    for (const Case& c : cases) {
        opl_reset();
        const uint64_t t0 = 1000;
        opl_test_reg(c.count_reg, c.count, t0);
        opl_test_reg(0x04, c.control, t0);
        uint64_t end = c.period ? c.period : 200000;
        EXPECT_EQ(opl_test_status(t0 + end - 1), 0) << int(c.control) << " " << int(c.count);
        EXPECT_EQ(opl_test_status(t0 + end), c.fired) << int(c.control) << " " << int(c.count);
        EXPECT_EQ(opl_test_status(t0 + end + 50000), c.fired);
    }
}

TEST_F(OplChip, StatusResetKeepsTheControlByte) {
    opl_test_reg(0x02, 0xFF, 0);
    opl_test_reg(0x04, 0x21, 0);
    EXPECT_EQ(opl_test_status(100), 0xC0);
    opl_test_reg(0x04, 0x80, 200);
    OplTestState s = opl_test_state();
    EXPECT_EQ(s.byte(OPL_REGION_STATUS), 0);
    EXPECT_EQ(s.byte(OPL_REGION_TIMER_CONTROL), 0x21);
    // Masking timer 1 drops its bit from the status and with it bit 7.
    EXPECT_EQ(opl_test_status(300), 0xC0);
    opl_test_reg(0x04, 0x61, 400);
    EXPECT_EQ(opl_test_status(500), 0x00);
}

TEST_F(OplChip, TimerStartsAtTheLatestStamp) {
    // A write stamped earlier than one already made takes the later stamp.
    opl_test_reg(0x02, 0xFF, 5000);
    opl_test_reg(0x04, 0x01, 100);
    EXPECT_EQ(opl_test_status(5000 + 94), 0);
    EXPECT_EQ(opl_test_status(5000 + 95), 0xC0);
    // A timer already running keeps its start when its start bit stays set.
    opl_test_reg(0x04, 0x80, 6000);
    opl_test_reg(0x04, 0x01, 6000);
    EXPECT_EQ(opl_test_status(6000), 0xC0);
}

TEST_F(OplChip, ShadowRunAnswersTimersButIsNotHeard) {
    cpu_shadow_run = 1;
    opl_test_tone(0, 580, 4);
    opl_test_reg(0x02, 0xFF, 0);
    opl_test_reg(0x04, 0x01, 0);
    EXPECT_EQ(opl_test_status(95), 0xC0);
    cpu_shadow_run = 0;
    OplTestRenderer r;
    std::vector<int16_t> s = r.next(2000);
    EXPECT_EQ(sound_test::rms(s), 0);
}

TEST_F(OplChip, FullQueueDropsTheWrite) {
    // The ring holds one record fewer than its size: the key-on comes last.
    for (int filler : {int(OPL_QUEUE_SLOTS) - 11, int(OPL_QUEUE_SLOTS) - 10}) {
        opl_reset();
        for (int i = 0; i < filler; ++i) opl_test_reg(0x06, 0);
        opl_test_tone(0, 580, 4);  // ten writes, the last one keys on
        OplTestRenderer r;
        double rms = sound_test::rms(r.next(1000));
        if (filler == int(OPL_QUEUE_SLOTS) - 10)
            EXPECT_EQ(rms, 0) << "queued past a full ring";
        else
            EXPECT_GT(rms, 1000);
    }
}

TEST_F(OplChip, OperatorRegistersReachTheirSlots) {
    struct Case {
        uint8_t offset;
        int op;
    } cases[] = {{0x00, 0}, {0x05, 5}, {0x08, 6}, {0x0D, 11}, {0x10, 12}, {0x15, 17}};
    for (const Case& c : cases) {
        opl_reset();
        opl_test_reg(uint8_t(0x20 + c.offset), 0xD5);  // am, vib, ksr, mult 5
        opl_test_reg(uint8_t(0x40 + c.offset), 0x8B);  // ksl 2, tl 11
        opl_test_reg(uint8_t(0x60 + c.offset), 0x3C);
        opl_test_reg(uint8_t(0x80 + c.offset), 0xE7);
        opl_test_reg(uint8_t(0xE0 + c.offset), 0xFE);
        OplTestRenderer().next(1);
        OplTestState s = opl_test_state();
        for (int i = 0; i < OPL_OPERATORS; ++i) {
            const OplOperator& o = s.op(i);
            if (i != c.op) {
                EXPECT_EQ(o.mult + o.tl + o.ar + o.sl + o.wf, 0) << "operator " << i;
                continue;
            }
            EXPECT_EQ(o.am, 1);
            EXPECT_EQ(o.vib, 1);
            EXPECT_EQ(o.egt, 0);
            EXPECT_EQ(o.ksr, 1);
            EXPECT_EQ(o.mult, 5);
            EXPECT_EQ(o.ksl, 2);
            EXPECT_EQ(o.tl, 11);
            EXPECT_EQ(o.ar, 3);
            EXPECT_EQ(o.dr, 12);
            EXPECT_EQ(o.sl, 14);
            EXPECT_EQ(o.rr, 7);
            EXPECT_EQ(o.wf, 2);
        }
    }
}

TEST_F(OplChip, WritesWithoutAnOperatorOrFunctionChangeNothing) {
    OplTestRenderer r;
    r.next(1);
    OplTestState before = opl_test_state();
    for (uint8_t reg : {0x26, 0x27, 0x2E, 0x2F, 0x36, 0x3F, 0x46, 0x5E, 0x66, 0x7F, 0x86, 0x9F, 0xE6,
                        0xFF, 0xA9, 0xAF, 0xB9, 0xBC, 0xC9, 0xCF, 0x00, 0x05, 0x10})
        opl_test_reg(reg, 0xFF, r.now());
    r.next(1);
    OplTestState after = opl_test_state();
    EXPECT_EQ(before.regions[0], after.regions[0]);  // operators
    EXPECT_EQ(before.regions[1], after.regions[1]);  // channels
    for (size_t i = 2; i <= 4; ++i) EXPECT_EQ(before.regions[i], after.regions[i]);  // 01h, 08h, BDh
}

TEST_F(OplChip, ChannelRegistersDecode) {
    opl_test_reg(0xA4, 0x9C);
    opl_test_reg(0xB4, 0x2E);  // key on, block 3, f-number bits 8-9 = 2
    opl_test_reg(0xC4, 0x0B);  // feedback 5, additive
    OplTestRenderer().next(1);
    OplTestState s = opl_test_state();
    EXPECT_EQ(s.channel(4).fnum, 0x29C);
    EXPECT_EQ(s.channel(4).block, 3);
    EXPECT_EQ(s.channel(4).key_on, 1);
    EXPECT_EQ(s.channel(4).feedback, 5);
    EXPECT_EQ(s.channel(4).connection, 1);
    // Channel 4 is operators 7 and 10.
    for (int i = 0; i < OPL_OPERATORS; ++i)
        EXPECT_EQ(s.op(i).key, (i == 7 || i == 10) ? 1 : 0) << "operator " << i;
}

TEST_F(OplChip, RhythmBitsKeyTheirOperators) {
    struct Case {
        uint8_t bd;
        std::vector<int> ops;
    } cases[] = {
        {0x30, {12, 15}}, {0x28, {16}}, {0x24, {14}}, {0x22, {17}}, {0x21, {13}},
        {0x1F, {}},  // rhythm mode off: no rhythm keys
    };
    for (const Case& c : cases) {
        opl_reset();
        opl_test_reg(0xBD, c.bd);
        OplTestRenderer().next(1);
        OplTestState s = opl_test_state();
        for (int i = 0; i < OPL_OPERATORS; ++i) {
            bool keyed = std::find(c.ops.begin(), c.ops.end(), i) != c.ops.end();
            EXPECT_EQ(s.op(i).key, keyed ? 2 : 0) << "BD " << int(c.bd) << " operator " << i;
            EXPECT_EQ(s.op(i).state, keyed ? OPL_ATTACK : OPL_RELEASE) << "operator " << i;
        }
    }
}

TEST_F(OplChip, KeyOnRestartsThePhaseOnlyFromFullyOff) {
    // Channel 6 is keyed at time T together with a reference channel 0 of the
    // same pitch; its phase matches the reference only if it was fully off.
    struct Case {
        uint8_t bd_before;  // rhythm register before T
        bool restarts;
    } cases[] = {{0x00, true}, {0x30, false}, {0x20, true}};
    for (const Case& c : cases) {
        opl_reset();
        opl_test_reg(0xBD, c.bd_before);
        opl_test_reg(0x33, 0x01);  // carrier multiple 1, as the reference's
        opl_test_reg(0xA6, 0x44);
        opl_test_reg(0xB6, 0x11);  // f-number 144h, block 4, not keyed
        OplTestRenderer r;
        r.next(300);
        opl_test_tone(0, 0x144, 4, 1, 0, r.now());
        opl_test_reg(0xB6, 0x31, r.now());
        r.next(300);
        OplTestState s = opl_test_state();
        EXPECT_EQ(s.op(15).phase == s.op(3).phase, c.restarts) << "BD " << int(c.bd_before);
        EXPECT_EQ(s.op(12).phase == s.op(0).phase, c.restarts);
    }
}

TEST_F(OplChip, EnvelopeSettlesAtTheSustainLevel) {
    struct Case {
        uint8_t sl, egt;
        int32_t level, state;
    } cases[] = {
        {15, 1, 496, OPL_SUSTAIN},  // sustain level 15 is 496, not 480
        {14, 1, 224, OPL_SUSTAIN},
        {0, 1, 0, OPL_SUSTAIN},
        {4, 0, 511, OPL_SUSTAIN},  // not sustained: goes on as release
    };
    for (const Case& c : cases) {
        opl_reset();
        opl_test_reg(0x23, uint8_t(c.egt << 5 | 1));
        opl_test_reg(0x63, 0xFF);                   // fastest attack and decay
        opl_test_reg(0x83, uint8_t(c.sl << 4 | 10));
        opl_test_reg(0xA0, 0x44);
        opl_test_reg(0xB0, 0x32);
        OplTestRenderer r;
        r.next(OPL_TEST_RATE / 5);
        OplTestState s = opl_test_state();
        EXPECT_EQ(s.op(3).level, c.level) << "sl " << int(c.sl);
        EXPECT_EQ(s.op(3).state, c.state) << "sl " << int(c.sl);
    }
}

TEST_F(OplChip, KeyScaleRateTakesTheNoteSelectBit) {
    // Decay from level 0 at dr 10 on f-number 200h: the key scale adds
    // block x 2 + bit 9 (note select 0) or bit 8 (note select 1), a quarter of
    // that without ksr. Rates 40, 41 and 43 add 1 in 8, 5 in 32 and 7 in 16
    // chip samples.
    struct Case {
        uint8_t reg08, ksr, block;
        int per_32;  // level gained per 32 chip samples
    } cases[] = {
        {0x00, 1, 0, 5},  // k 1: rate 41
        {0x40, 1, 0, 4},  // k 0: rate 40
        {0x00, 0, 0, 4},  // k 1 / 4 = 0
        {0x00, 1, 1, 7},  // k 3: rate 43
        {0x00, 0, 1, 4},  // k 3 / 4 = 0
        {0x00, 0, 3, 5},  // k 7 / 4 = 1
    };
    for (const Case& c : cases) {
        opl_reset();
        opl_test_reg(0x08, c.reg08);
        opl_test_reg(0x23, uint8_t(0x20 | c.ksr << 4));
        opl_test_reg(0x63, 0xFA);  // attack 15: level 0 at once; decay 10
        opl_test_reg(0x83, 0xF0);  // sustain level 15: 496
        opl_test_reg(0xA0, 0x00);
        opl_test_reg(0xB0, uint8_t(0x22 | c.block << 2));
        OplTestRenderer().next(1200);
        OplTestState s = opl_test_state();
        uint32_t chip_samples;
        std::memcpy(&chip_samples, s.regions[6].data(), 4);  // envelope counter
        EXPECT_EQ(s.op(3).state, OPL_DECAY);
        EXPECT_NEAR(s.op(3).level, double(chip_samples) * c.per_32 / 32, 3)
            << "08h " << int(c.reg08) << " ksr " << int(c.ksr) << " block " << int(c.block);
    }
}

// The noise generator takes one step a chip sample outside rhythm mode too,
// where the samples are made in batches, from any value a snapshot left (bits
// above its 23 shift out).
TEST_F(OplChip, NoiseStepsOnceAChipSampleFromAnyLoadedValue) {
    static uint32_t loaded;
    static int region;
    for (uint32_t start : {1u, 0x5A5A5Au, 0xFFFFFFFFu, 0x80000001u}) {
        opl_reset();
        loaded = start;
        region = 0;
        uint64_t cursor = 0;
        opl_visit([](void* p, uint64_t, uint64_t*) { if (region++ == 7) std::memcpy(p, &loaded, 4); }, &cursor);
        opl_test_tone(0, 0x200, 4);
        OplTestRenderer().next(1000);
        OplTestState s = opl_test_state();
        uint32_t chip_samples, noise;
        std::memcpy(&chip_samples, s.regions[6].data(), 4);  // envelope counter
        std::memcpy(&noise, s.regions[7].data(), 4);
        uint32_t want = start;
        for (uint32_t k = 0; k < chip_samples; ++k) want = ((((want >> 14) ^ want) & 1) << 22) | (want >> 1);
        EXPECT_GT(chip_samples, 1000u);
        EXPECT_EQ(noise, want) << std::hex << start;
    }
}

TEST_F(OplChip, RhythmPhasesComeFromTheNoiseAndTheHiHatAndCymbal) {
    // Hi-hat (13), snare (16) and cymbal (17) phases are replaced each chip
    // sample from the hi-hat's and cymbal's own phase and the noise bit. The
    // accumulators keep running; the noise bit used is recovered from the
    // register after its shift (old bit 0 = new bit 22 XOR new bit 13).
    opl_test_reg(0x31, 0x03);  // hi-hat multiple 3
    opl_test_reg(0x35, 0x07);  // cymbal multiple 7
    opl_test_reg(0xA7, 0x55);
    opl_test_reg(0xB7, 0x0E);  // block 3, f-number 255h, not keyed
    opl_test_reg(0xA8, 0x9A);
    opl_test_reg(0xB8, 0x19);  // block 6, f-number 19Ah
    opl_test_reg(0xBD, 0x20);
    OplTestRenderer r;
    int high_bits[3] = {0, 0, 0};
    for (int i = 0; i < 3000; ++i) {
        r.next(1);
        OplTestState s = opl_test_state();
        uint32_t noise;
        std::memcpy(&noise, s.regions[7].data(), 4);
        uint32_t n = ((noise >> 22) ^ (noise >> 13)) & 1;
        uint32_t h = (s.op(13).phase >> 9) & 0x3FF, t = (s.op(17).phase >> 9) & 0x3FF;
        uint32_t x = (((h >> 3) ^ (t >> 5)) | ((h >> 2) ^ (h >> 7)) | ((t >> 3) ^ (t >> 5))) & 1;
        ASSERT_EQ(s.op(13).phase_out, (x << 9) | (n != x ? 0xD0u : 0x34u)) << "chip sample " << i;
        ASSERT_EQ(s.op(17).phase_out, (x << 9) | 0x80u) << "chip sample " << i;
        ASSERT_EQ(s.op(16).phase_out, (((h >> 8) & 1) << 9) | ((((h >> 8) ^ n) & 1) << 8)) << "chip sample " << i;
        high_bits[0] += s.op(13).phase_out >> 9;
        high_bits[1] += (s.op(16).phase_out >> 8) & 1;
        high_bits[2] += n;
    }
    // The cases really vary.
    for (int b : high_bits) {
        EXPECT_GT(b, 100);
        EXPECT_LT(b, 2900);
    }
}

TEST_F(OplChip, ResetLeavesEveryOperatorSilentUntilKeyed) {
    opl_test_tone(0, 580, 4);
    OplTestRenderer().next(500);
    opl_reset();
    OplTestState s = opl_test_state();
    for (int i = 0; i < OPL_OPERATORS; ++i) {
        EXPECT_EQ(s.op(i).level, 511);
        EXPECT_EQ(s.op(i).state, OPL_RELEASE);
        EXPECT_EQ(s.op(i).channel, (i / 6) * 3 + i % 3) << "operator " << i;
    }
    // Programmed but not keyed: silence (the chip's ones' complement leaves
    // at most a few units of a running phase); keyed: sound.
    opl_test_tone(0, 580, 4);
    opl_test_reg(0xB0, 0x12);
    OplTestRenderer r;
    std::vector<int16_t> quiet = r.next(2000);
    for (int16_t v : quiet) ASSERT_LE(std::abs(v), 4);
    opl_test_reg(0xB0, 0x32, r.now());
    EXPECT_GT(sound_test::rms(r.next(2000)), 1000);
}

// A chip at rest (no phase moves, no envelope step, tremolo without effect,
// outputs that one more sample leaves alone) renders its resting output
// without making the chip samples. That and the long way give the same
// samples and state: a chip never written with a timer written inside a
// call and a look-back skip, loud waves frozen by a zero frequency (one with
// vibrato, which then does nothing, and one with tremolo, which keeps it
// moving) that are released and keyed again at odd times, and rhythm mode.
TEST_F(OplChip, RestingChipGivesWhatTheLongWayGives) {
    const uint64_t S = PIT_HZ;
    // Calls a frame long, but one output sample long around the changes
    // (so that a call can start at rest right after the outputs moved).
    auto ends = [](std::vector<std::pair<uint64_t, uint64_t>> stretches, std::vector<uint64_t> changes = {}) {
        std::vector<uint64_t> e;
        for (auto [from, to] : stretches) {
            for (uint64_t t = from + 17045; t < to; t += 17045) {
                e.push_back(t);
                for (uint64_t c : changes)
                    if (c >= t && c < t + 17045)
                        for (uint64_t u = c - 300; u < c + 300; u += 27) e.push_back(u);
            }
            e.push_back(to);
        }
        return e;
    };
    using Writes = std::vector<std::tuple<uint64_t, uint8_t, uint8_t>>;
    auto script = [](const char* what, Writes writes, std::vector<uint64_t> ends) {
        return sound_test::ShortcutScript{what, [writes](uint64_t from, uint64_t to) {
                                              if (from == 0) {
                                                  opl_test_tone(0, 580, 4);
                                                  opl_test_tone(1, 400, 5);
                                                  opl_test_tone(2, 500, 4);
                                              }
                                              for (auto [t, r, v] : writes)
                                                  if (t >= from && t < to) opl_test_reg(r, v, t);
                                          },
                                          ends};
    };
    const sound_test::ShortcutScript scripts[] = {
        {"never written", [S](uint64_t from, uint64_t to) {
             if (from <= 7 * S / 10 + 11 && 7 * S / 10 + 11 < to) {
                 opl_test_reg(0x02, 0x20, 7 * S / 10 + 11);
                 opl_test_reg(0x04, 0x01, 7 * S / 10 + 11);
             }
         },
         ends({{0, 2 * S}, {3 * S, 4 * S}})},
        script("frozen, released and keyed again",
               {{0, 0x23, 0x61},                               // carrier 0: vibrato, sustained
                {0, 0x24, 0xA1},                               // carrier 1: tremolo, sustained
                {0, 0x83, 0x0F}, {0, 0x84, 0x0F},
                {3 * S / 10 + 5, 0xA0, 0x00}, {3 * S / 10 + 5, 0xB0, 0x30},  // frozen where they are
                {3 * S / 10 + 5, 0xA1, 0x00}, {3 * S / 10 + 5, 0xB1, 0x34},
                {3 * S / 10 + 5, 0xA2, 0x00}, {3 * S / 10 + 5, 0xB2, 0x30}, {3 * S / 10 + 5, 0x85, 0x03},
                {0, 0x28, 0x21}, {0, 0x48, 0x00}, {0, 0x68, 0xF0}, {0, 0x88, 0xF0},  // channel 3: a loud
                {0, 0x2B, 0x21}, {0, 0x4B, 0x3F}, {0, 0x6B, 0x00}, {0, 0xC3, 0x00},  // modulator into a
                {0, 0xA3, 0x44}, {0, 0xB3, 0x31}, {3 * S / 10 + 5, 0xA3, 0x00},      // silent carrier
                {3 * S / 10 + 5, 0xB3, 0x30},
                {S + 9, 0xB2, 0x10},                           // a slow release
                {3 * S / 2 + 1, 0xB1, 0x14},                   // released
                {2 * S + 3, 0xB0, 0x10},
                {3 * S + 7, 0xB0, 0x30},                       // keyed again at phase 0
                {7 * S / 2 + 2, 0xC0, 0x0E}},                  // feedback on its silent modulator
               ends({{0, 2 * S}, {3 * S, 4 * S}}, {3 * S / 10 + 5, S + 9, 3 * S / 2 + 1, 2 * S + 3, 3 * S + 7})),
        {"rhythm mode", [S](uint64_t from, uint64_t to) {
             if (from == 0) {  // the hi-hat, loud, its phase from the noise
                 opl_test_reg(0x31, 0x20);
                 opl_test_reg(0x51, 0x00);
                 opl_test_reg(0x71, 0xF0);
                 opl_test_reg(0x91, 0xF0);
                 opl_test_reg(0xBD, 0x21);
             }
             if (from <= S / 2 + 7 && S / 2 + 7 < to) opl_test_reg(0xBD, 0x00, S / 2 + 7);
         },
         ends({{0, S}}, {S / 2 + 7})},
    };
    for (const sound_test::ShortcutScript& s : scripts)
        sound_test::expect_shortcuts_exact(s, opl_reset, opl_render, opl_visit, opl_render_visit);
}

TEST_F(OplChip, StateVisitRoundTripRestoresTheModel) {
    opl_test_tone(0, 580, 4);
    opl_test_tone(3, 400, 5);
    opl_test_reg(0xBD, 0xE6);
    opl_test_reg(0x02, 0x20);
    opl_test_reg(0x04, 0x01);
    OplTestRenderer r;
    r.next(3000);
    std::vector<uint8_t> saved = sound_test::save_state(opl_visit);
    OplTestState before = opl_test_state();

    // Change everything the visit covers, then load.
    opl_test_reg(0xBD, 0x00, r.now());
    opl_test_reg(0xB0, 0x00, r.now());
    opl_test_reg(0x04, 0x80, r.now());
    opl_test_reg(0x03, 0x11, r.now());
    r.next(5000);
    EXPECT_NE(opl_test_state().regions, before.regions);
    EXPECT_EQ(sound_test::load_state(opl_visit, saved), saved.size());
    EXPECT_EQ(opl_test_state().regions, before.regions);
    EXPECT_EQ(before.regions.size(), 16u);
}

}  // namespace
