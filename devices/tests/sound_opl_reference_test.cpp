// The OPL2 against a reference of one channel written from the chip's
// formulas: envelope levels chip sample by chip sample, and the rendered
// samples of a channel with feedback, waveforms, vibrato and key scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "devices/tests/sound_opl_fixture.h"

namespace JABWELL_TEST_ID {

// The chip's envelope increment table: 13 rows of 8 steps.
constexpr int INCREMENT[13][8] = {
    {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 2, 4, 2, 2, 2, 4}, {2, 4, 2, 4, 2, 4, 2, 4}, {2, 4, 4, 4, 2, 4, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4},
};
// Indexed by the top four bits of the 10-bit f-number. output() multiplies an entry by 4 and takes
// off 32 for each block below 8.
constexpr int KSL_ROM[16] = {0, 32, 40, 45, 48, 51, 53, 55, 56, 58, 59, 60, 61, 62, 63, 64};
// Indexed by the ksl field, whose order is not by strength: 1 halves the attenuation, 2 quarters
// it, 3 keeps it whole. Shift 8 turns it off, since the largest value before the shift is 64 * 4 -
// 32 = 224.
constexpr int KSL_SHIFT[4] = {8, 1, 2, 0};
// Held doubled so that multiple 0, one half, stays an integer; advance() halves the product again.
constexpr int MULTIPLIER_X2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// With these defaults an operator jumps to full level on the first chip sample and holds it:
// attack 15 is instant, sustain level 0 ends the decay at once and egt keeps the level there.
struct RefOperator {
    // Registers.
    int vib = 0, egt = 1, ksr = 0, mult = 1, ksl = 0, tl = 0, ar = 15, dr = 0, sl = 0, rr = 0, wf = 0;
    // Keyed at the first chip sample: attack from full attenuation.
    int level = 511, state = OPL_ATTACK;
    // Bits 9 to 18 are the position in the wave, so one period is 2^19 phase units.
    uint32_t phase = 0;
    // The last two outputs; the modulator's feedback uses their sum.
    int out = 0, prev_out = 0;
};

// Channel 0 of a freshly reset chip, keyed at time 0, every other channel
// silent, rhythm mode and tremolo off.
struct RefChannel {
    RefOperator mod, car;
    // F-number 580 in block 4 sounds at 440 Hz. Connection 1 adds the two operators; 0 lets the
    // modulator shift the carrier's phase.
    int fnum = 580, block = 4, feedback = 0, connection = 1;
    int reg01 = 0x20, reg08 = 0, bd = 0;
    uint32_t counter = 0;  // the envelope and timer counters run together
    int vibrato_pos = 0;

    // Attenuation step for this chip sample at register rate `reg`. The effective rate is four
    // times the register value plus the key scale k, which drops to a quarter with ksr off; `raw`
    // receives it before the cap at 63.
    int increment(const RefOperator& o, int reg, int* raw = nullptr) const {
        int k = block * 2 + ((fnum >> ((reg08 & 0x40) ? 8 : 9)) & 1);
        if (!o.ksr) k /= 4;
        int r = reg * 4 + k;
        if (raw) *raw = r;
        // Register rate 0 stands still whatever the key scale adds, so this comes before the table
        // lookup.
        if (reg == 0) return 0;
        int rate = std::min(63, r);
        // Slow rates act only when the counter's low `shift` bits are zero. Rate 36 has shift 3,
        // so it looks at row 0 on every 8th chip sample and moves on half of those; at rates 48 to
        // 51 the shift is 0 and each sample counts.
        if (rate < 52) {
            int shift = 12 - rate / 4;
            if (counter & ((1u << shift) - 1)) return 0;
            return INCREMENT[rate & 3][(counter >> shift) & 7];
        }
        // Fast rates step through the row on each chip sample: 52 to 55 use rows 4 to 7, 56 to 59
        // rows 8 to 11, and from 60 on the row of fours. Rate 57 takes row 9.
        int row = rate < 56 ? (rate & 3) + 4 : rate < 60 ? (rate & 3) + 8 : 12;
        return INCREMENT[row][counter & 7];
    }

    // Moves one operator by one chip sample. A state change takes effect on the next sample, so a
    // finished attack shows level 0 once before decay begins.
    void envelope(RefOperator& o) const {
        if (o.state == OPL_ATTACK) {
            int raw = 0, inc = increment(o, o.ar, &raw);
            // Level is attenuation, so attack counts down. ~level is negative and the shift rounds
            // down, so a nonzero increment moves it by at least 1 and it does reach 0: with
            // increment 1, 511 goes to 447, then 391. Attack rate 0 leaves the operator at 511.
            if (o.ar != 0) o.level = raw >= 60 ? 0 : o.level + ((~o.level * inc) >> 3);
            if (o.level <= 0) {
                o.level = 0;
                o.state = OPL_DECAY;
            }
        } else if (o.state == OPL_DECAY) {
            // Sustain level 15 stands for 496, not 15 * 16 = 240. The level is set to the target
            // when a step would reach or pass it, as steps of 4 may overshoot.
            int target = o.sl == 15 ? 496 : o.sl * 16, inc = increment(o, o.dr);
            if (o.level + inc < target) {
                o.level += inc;
            } else {
                o.level = target;
                o.state = OPL_SUSTAIN;
            }
        } else if (o.state == OPL_RELEASE || !o.egt) {
            o.level = std::min(511, o.level + increment(o, o.rr));
        }
    }

    void advance(RefOperator& o) const {
        int f = fnum;
        if (o.vib) {
            // The f-number's top three bits set the depth. For 580 that is 4, so deep vibrato adds
            // 0, 2, 4, 2, 0, -2, -4, -2 over the eight positions; without the depth bit each
            // offset is halved.
            int range = (f >> 7) & 7;
            if ((vibrato_pos & 3) == 0) range = 0;
            if (vibrato_pos & 1) range >>= 1;
            if (!(bd & 0x40)) range >>= 1;
            f += vibrato_pos < 4 ? range : -range;
        }
        // The order of the shifts matters, as each drops a bit. For 580, block 4, multiple 1: 9280
        // >> 1 = 4640, times 2, halved, gives 4640 per chip sample.
        o.phase += uint32_t((((f << block) >> 1) * MULTIPLIER_X2[o.mult]) >> 1);
    }

    int output(RefOperator& o, int m) const {
        o.prev_out = o.out;
        // F-number 580 picks entry 9: 58 * 4 = 232. Block 6 takes off 64, leaving 168 for ksl 3,
        // 84 for ksl 1 and 42 for ksl 2. Low notes are held at 0 rather than boosted.
        int ksl_att = std::max(0, KSL_ROM[fnum >> 6] * 4 - (8 - block) * 32) >> KSL_SHIFT[o.ksl];
        int a = std::min(511, o.level + o.tl * 4 + ksl_att);
        // A negative m wraps as unsigned, which leaves the low ten bits right; only those are
        // looked at below.
        uint32_t p = ((o.phase >> 9) & 0x3FF) + uint32_t(m);
        int wf = (reg01 & 0x20) ? o.wf : 0;
        bool silent = (wf == 1 && (p & 0x200)) || (wf == 3 && (p & 0x100));
        // The ROM holds a quarter sine, read backwards in the second quarter of each half. 0x1000
        // shifts the result right by 16 or more, which leaves 0.
        int log = silent ? 0x1000 : opl_log_sine_rom[(p & 0x100) ? (~p & 0xFF) : (p & 0xFF)];
        int e = std::min(0x1FFF, log + a * 8);
        // Each 256 in e halves the output, so 32 units of attenuation, or 8 total level steps, are
        // one halving. e is at most 0x1000 + 511 * 8 = 8184, which keeps the shift within 31.
        o.out = (opl_exp_rom[e & 0xFF] * 2) >> (e >> 8);
        // The negative half is the one's complement, so a silent sine operator gives -1 there, not
        // 0. Waveform 2 skips this and stays positive.
        if (wf == 0 && (p & 0x200)) o.out = ~o.out;
        return o.out;
    }

    // One chip sample; answers the chip's output.
    int sample() {
        // Envelope and phase move before the output is formed, so the first chip sample already
        // has both advanced, with the counter still at 0.
        envelope(mod);
        envelope(car);
        advance(mod);
        advance(car);
        // Has to be read before output(mod) replaces the two stored outputs. Feedback 7 shifts
        // their sum by 2, feedback 1 by 8.
        int in = feedback ? (mod.out + mod.prev_out) >> (9 - feedback) : 0;
        output(mod, in);
        // The modulator runs first because the carrier uses its output from this same chip sample.
        int sum = connection == 0 ? output(car, mod.out) : mod.out + output(car, 0);
        ++counter;
        if (counter % 1024 == 0) vibrato_pos = (vibrato_pos + 1) % 8;
        return sum * 25 / 16;
    }

    // The registers that program this channel, written at time 0.
    void program() const {
        const RefOperator* o[2] = {&mod, &car};
        for (int i = 0; i < 2; ++i) {
            uint8_t off = uint8_t(i * 3);
            opl_test_reg(uint8_t(0x20 + off), uint8_t(o[i]->vib << 6 | o[i]->egt << 5 | o[i]->ksr << 4 | o[i]->mult));
            opl_test_reg(uint8_t(0x40 + off), uint8_t(o[i]->ksl << 6 | o[i]->tl));
            opl_test_reg(uint8_t(0x60 + off), uint8_t(o[i]->ar << 4 | o[i]->dr));
            opl_test_reg(uint8_t(0x80 + off), uint8_t(o[i]->sl << 4 | o[i]->rr));
            opl_test_reg(uint8_t(0xE0 + off), uint8_t(o[i]->wf));
        }
        opl_test_reg(0x01, uint8_t(reg01));
        opl_test_reg(0x08, uint8_t(reg08));
        opl_test_reg(0xBD, uint8_t(bd));
        opl_test_reg(0xC0, uint8_t(feedback << 1 | connection));
        opl_test_reg(0xA0, uint8_t(fnum & 0xFF));
        // The key-on bit goes out in the last write, when the rest of the voice is set.
        opl_test_reg(0xB0, uint8_t(0x20 | block << 2 | fnum >> 8));
    }

    // The output samples at the test rate: chip samples every 24 PIT ticks,
    // linearly interpolated at each output sample's time.
    std::vector<int16_t> render(int32_t n) {
        std::vector<int16_t> s;
        const double step = double(PIT_HZ) / OPL_TEST_RATE;
        double c = 0;
        uint64_t next_chip = 0;
        int current = 0, previous = 0;
        for (int32_t i = 0; i < n; ++i) {
            while (double(next_chip) <= c) {
                previous = current;
                current = sample();
                next_chip += 24;
            }
            // next_chip is one period past `current`, so at current's own time frac is 0 and
            // `previous` comes out. The output thus runs one chip sample behind and its first
            // sample is 0.
            double frac = 1.0 - (double(next_chip) - c) / 24.0;
            s.push_back(int16_t(std::clamp(int32_t(previous + (current - previous) * frac), -32768, 32767)));
            c += step;
        }
        return s;
    }
};

class OplReference : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_shadow_run = 0;
        opl_reset();
    }
};

// Finds the counter by its place in the visit order, region 6, so this index has to follow any
// change to the order in opl_visit.
uint32_t envelope_counter(const OplTestState& s) {
    uint32_t v;
    std::memcpy(&v, s.regions[6].data(), 4);
    return v;
}

TEST_F(OplReference, EnvelopeLevelsFollowTheRateTable) {
    // The carrier's level after every chip sample, through attack, decay and
    // sustain or release. k is the key scale: block x 2 + the f-number's bit
    // 9 (ksr on).
    struct Case {
        // The rates in the names are register * 4 + k: attack 10 in block 1 with f-number 200h
        // gives 40 + 2 + 1 = 43.
        const char* what;
        int ar, dr, sl, egt, rr, block, fnum;
    } cases[] = {
        {"attack rate 36", 9, 0, 0, 1, 0, 0, 0},
        {"attack rate 43", 10, 0, 0, 1, 0, 1, 0x200},
        {"attack rate 50", 12, 0, 0, 1, 0, 1, 0},
        {"attack rate 53", 13, 0, 0, 1, 0, 0, 0x200},
        {"attack rate 55", 13, 0, 0, 1, 0, 1, 0x200},
        {"attack rate 57", 14, 0, 0, 1, 0, 0, 0x200},
        {"attack rate 59", 14, 0, 0, 1, 0, 1, 0x200},
        {"attack rate 60: at once", 14, 0, 0, 1, 0, 2, 0},
        {"attack rate 64: at once", 13, 0, 0, 1, 0, 6, 0},
        {"decay rate 52", 15, 13, 15, 1, 0, 0, 0},
        {"decay rate 53", 15, 13, 15, 1, 0, 0, 0x200},
        {"decay rate 54", 15, 13, 15, 1, 0, 1, 0},
        {"decay rate 55", 15, 13, 15, 1, 0, 1, 0x200},
        {"decay rate 56", 15, 14, 15, 1, 0, 0, 0},
        {"decay rate 57", 15, 14, 15, 1, 0, 0, 0x200},
        {"decay rate 58", 15, 14, 15, 1, 0, 1, 0},
        {"decay rate 59", 15, 14, 15, 1, 0, 1, 0x200},
        {"decay rate 60", 15, 15, 15, 1, 0, 0, 0},
        {"decay rate 61", 15, 15, 15, 1, 0, 0, 0x200},
        {"decay rate 62", 15, 15, 15, 1, 0, 1, 0},
        {"decay rate 63", 15, 15, 15, 1, 0, 1, 0x200},
        {"decay rate 41 to sl 3, released at rate 45", 15, 10, 3, 0, 11, 0, 0x200},
    };
    for (const Case& c : cases) {
        opl_reset();
        RefChannel ref;
        ref.fnum = c.fnum;
        ref.block = c.block;
        ref.mod.ar = 0;
        ref.mod.tl = 63;
        RefOperator& o = ref.car;
        o.ksr = 1;
        o.ar = c.ar;
        o.dr = c.dr;
        o.sl = c.sl;
        o.egt = c.egt;
        o.rr = c.rr;
        ref.program();
        std::vector<int> levels;  // the level after chip sample i
        OplTestRenderer r;
        bool attack_ended = false;
        for (int i = 0; i < 700; ++i) {
            r.next(1);
            OplTestState s = opl_test_state();
            uint32_t n = envelope_counter(s);
            // One output sample spans one or two chip samples, so the reference catches up to the
            // model's own counter before the levels are compared.
            while (levels.size() < n) {
                ref.sample();
                levels.push_back(ref.car.level);
            }
            ASSERT_EQ(s.op(3).level, levels[n - 1]) << c.what << ", chip sample " << n - 1;
            attack_ended |= s.op(3).state != OPL_ATTACK;
        }
        EXPECT_TRUE(attack_ended) << c.what;
        // The instant attack takes one chip sample; slower ones more.
        bool instant = std::string(c.what).find("at once") != std::string::npos || c.ar == 15;
        // Checked both ways: a slower attack must still be above 0 after the first chip sample.
        EXPECT_EQ(levels[0] == 0, instant) << c.what;
    }
}

TEST_F(OplReference, ChannelSamplesFollowTheFormulas) {
    // Each case renders more than 8192 chip samples, a whole vibrato cycle.
    struct Case {
        const char* what;
        // Edits a channel whose modulator is already silenced. The plain feedback cases silence
        // the carrier instead, so the modulator is heard alone.
        void (*set)(RefChannel&);
    } cases[] = {
        {"plain sine: the output scale", [](RefChannel&) {}},
        {"feedback 1", [](RefChannel& c) { c.feedback = 1, c.mod.ar = 15, c.mod.tl = 0, c.car.tl = 63, c.car.ar = 0; }},
        {"feedback 4", [](RefChannel& c) { c.feedback = 4, c.mod.ar = 15, c.mod.tl = 0, c.car.tl = 63, c.car.ar = 0; }},
        {"feedback 7", [](RefChannel& c) { c.feedback = 7, c.mod.ar = 15, c.mod.tl = 0, c.car.tl = 63, c.car.ar = 0; }},
        {"FM with feedback 3", [](RefChannel& c) { c.connection = 0, c.feedback = 3, c.mod.ar = 15, c.mod.tl = 20; }},
        {"waveform 1", [](RefChannel& c) { c.car.wf = 1; }},
        {"waveform 2", [](RefChannel& c) { c.car.wf = 2; }},
        {"waveform 3", [](RefChannel& c) { c.car.wf = 3; }},
        {"waveform 3 without the enable bit", [](RefChannel& c) { c.car.wf = 3, c.reg01 = 0; }},
        {"vibrato", [](RefChannel& c) { c.car.vib = 1, c.fnum = 0x3FF, c.block = 3; }},
        {"deep vibrato", [](RefChannel& c) { c.car.vib = 1, c.fnum = 0x3FF, c.block = 3, c.bd = 0x40; }},
        {"ksl 1 block 6", [](RefChannel& c) { c.car.ksl = 1, c.block = 6; }},
        {"ksl 2 block 6", [](RefChannel& c) { c.car.ksl = 2, c.block = 6; }},
        {"ksl 3 block 6", [](RefChannel& c) { c.car.ksl = 3, c.block = 6; }},
        {"ksl 3 block 2", [](RefChannel& c) { c.car.ksl = 3, c.block = 2; }},
        {"ksl 3 f-number 3C0h block 7", [](RefChannel& c) { c.car.ksl = 3, c.fnum = 0x3C0, c.block = 7; }},
        {"envelope and multiple", [](RefChannel& c) { c.car.ar = 11, c.car.dr = 7, c.car.sl = 5, c.car.mult = 3; }},
    };
    // At about 1.13 chip samples per output sample this comes to some 8450.
    const int32_t n = 7500;
    for (const Case& c : cases) {
        opl_reset();
        RefChannel ref;
        ref.mod.ar = 0;  // silent unless the case plays it
        ref.mod.tl = 63;
        c.set(ref);
        ref.program();
        std::vector<int16_t> got = OplTestRenderer().next(n);
        // program() leaves the reference's state untouched, so it starts here from counter 0 like
        // the reset chip.
        std::vector<int16_t> want = ref.render(n);
        ASSERT_EQ(got.size(), want.size());
        ASSERT_GE(ref.counter, 8192u);
        // The size check above makes this safe to walk, as only got's end is given. A result equal
        // to the size means no difference.
        size_t first = std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
        EXPECT_EQ(first, got.size()) << c.what << ": first difference at sample " << first << ", "
                                     << (first < got.size() ? got[first] : 0) << " for "
                                     << (first < got.size() ? want[first] : 0);
        // Keeps two silent outputs from passing as a match.
        EXPECT_GT(sound_test::rms(want), 20) << c.what << " is too quiet to show anything";
    }
    // The scale itself: the loudest full-level sine sample is the exponent
    // ROM's top entry doubled, times 25/16.
    RefChannel plain;
    plain.mod.ar = 0;
    plain.mod.tl = 63;
    std::vector<int16_t> s = plain.render(4000);
    // The expected peak is 4084 * 25 / 16 = 6381. The tolerance allows for interpolation, which
    // can miss the exact top, and for the silent modulator's -1.
    EXPECT_NEAR(*std::max_element(s.begin(), s.end()), 2042 * 2 * 25 / 16, 8);
}

}  // namespace
