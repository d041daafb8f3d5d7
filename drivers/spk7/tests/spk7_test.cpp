// SPK7 on a fixture image holding only the data its code reads: the entry's
// offsets, init and silence, the voice chosen per tick, the PIT counts of
// keys, frequencies and bends, the voice update, sample playback through
// its own timer interrupt, and a tone measured from the speaker model.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "devices/pit.h"
#include "devices/tests/sound_test_util.h"
#include "drivers/common/tests/driver_machine.h"
#include "drivers/common/tests/timer_init_runs.h"
#include "drivers/common/tests/timer_pass_end.h"
#include "drivers/common/tests/timer_play_runs.h"
#include "drivers/common/tests/timer_sample_reads.h"
#include "drivers/common/tests/timer_reset_wait.h"
#include "drivers/common/tests/timer_sample_done.h"
#include "drivers/spk7/program.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/read_log.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using namespace driver_test;

constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400, REC = 0x0800;
constexpr Far BIOS_TIMER{0xFE08, 0xF000};

using Outs = std::vector<std::pair<uint16_t, uint8_t>>;

class Spk7Machine : public DriverMachine<Spk7> {
public:
    Spk7Machine() : DriverMachine(drv_spk7_entry) {
        for (int k = 0; k < 120; k++) poke_word(DRV_SEG, uint16_t(Spk7::cs::key_divisors + 2 * k), uint16_t(9000 - 60 * k));
        for (int k = 0; k < 60; k++) poke_word(DRV_SEG, uint16_t(Spk7::cs::sample_rates + 2 * k), uint16_t(4000 + 100 * k));
        poke_word(DRV_SEG, Spk7::cs::game_timer_divisor, 11932);
        poke_word(0, 0x20, BIOS_TIMER.off);
        poke_word(0, 0x22, BIOS_TIMER.seg);
    }
    Outs outs_to(uint16_t port) const {
        Outs o;
        for (auto w : outs)
            if (w.first == port) o.push_back(w);
        return o;
    }
};

TEST(Spk7Frame, ExactlyTheDriversOffsetsAnswer) {
    Spk7Machine m;
    int answered = 0;
    for (uint32_t off = 0; off < 0x1000; off++) {
        // Only the lookup: nothing runs for an offset the driver does not take.
        bool known = false;
        for (const Spk7::Accepted& a : Spk7::accepted) known |= a.off == off;
        answered += known;
    }
    EXPECT_EQ(answered, 33);
    EXPECT_FALSE(drv_spk7_entry(0x0001));
    EXPECT_FALSE(drv_spk7_entry(0x0048));
    cpu_regs.AX = 0x1234;
    for (int n : {4, 7, 8, 9, 11, 19, 21, 22, 23}) {
        CallResult r = m.slot(n, {0, 0, 0});
        ASSERT_TRUE(r.returned) << n;
        EXPECT_EQ(r.regs.AX, 0x1234) << n;
    }
    EXPECT_EQ(m.slot(20).regs.AX, 0xFFFF);
}

// The empty slots build and drop a frame: every register as it was, BP in
// the word just below the stack.
// The play routine's run after its playback_reset call starts at 08ACh.
TEST(Spk7Sample, ThePlayRunsFromItsReturnPointAndItsStart) {
    expect_play_runs_from_either_entry<Spk7, Spk7Machine>(0x0400);
}

TEST(Spk7Sample, ThePlaysTestJumpsOverItsWayOutToTheReset) {
    expect_play_test_jumps_over_its_way_out<Spk7, Spk7Machine>(0x0400);
}

TEST(Spk7Frame, TheEmptySlotsPushAndPopBp) {
    Spk7Machine m;
    for (int n : {4, 7, 9, 11, 19}) m.expect_empty_slot(n);
}

// The channel volume's store takes the voice word into BX, then the
// volume's byte alone (MOV AL,[BP+0Ah]).
TEST(Spk7Frame, TheChannelVolumeReadsTheVoiceBeforeTheVolume) {
    Spk7Machine m;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 6 - 4 - 2);  // three words, return address, BP
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.slot(6, {3, 0x0100, 90}).returned);
        seen = log.all();
    }
    EXPECT_EQ(m.drv(uint16_t(Spk7::cs::voice_volume + 3)), 90);
    EXPECT_EQ(read_letters(seen, cpu_linear(cpu_regs.SS, BP), {{6, 'v'}, {10, 'x'}}), "vx");
    const uint32_t frame = cpu_linear(cpu_regs.SS, BP);
    std::vector<ReadSeen> args;
    for (const ReadSeen& r : seen)
        if (r.linear >= frame + 6 && r.linear < frame + 12) args.push_back(r);
    EXPECT_EQ(args, (std::vector<ReadSeen>{{frame + 6, 2}, {frame + 10, 1}}));
}

TEST(Spk7Frame, InitAndSilenceTouchVoicesZeroToFourOnly) {
    Spk7Machine m;
    // Tone voices on (a sample voice on with no sound playing would wait for
    // an interrupt that never comes, as the driver does).
    m.poke(DRV_SEG, Spk7::cs::voice_active, {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    m.poke(DRV_SEG, Spk7::cs::voice_volume, {1, 2, 3, 4, 5, 0, 9});
    m.poke_word(DRV_SEG, Spk7::cs::old_timer_vector, 0x1111);
    for (int twice = 0; twice < 2; twice++) {
        CallResult r = m.slot(0);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0x0007);
    }
    for (int v = 0; v < 7; v++) {
        EXPECT_EQ(m.drv(uint16_t(Spk7::cs::voice_active + v)), v < 5 ? 0 : 0xFF) << v;
        EXPECT_EQ(m.drv(uint16_t(Spk7::cs::voice_volume + v)), v < 5 ? 0x7F : (v == 5 ? 0 : 9)) << v;
    }
    EXPECT_EQ(m.far_at(DRV_SEG, Spk7::cs::old_timer_vector), (Far{0, 0}));
    EXPECT_EQ(m.outs_to(0x43).front(), (std::pair<uint16_t, uint8_t>{0x43, 0xB6}));
    // An entry at 031Ch does only the end of init.
    m.outs.clear();
    m.poke(DRV_SEG, Spk7::cs::voice_active, {0xFF});
    EXPECT_EQ(m.call_at(0x031C).regs.AX, 7);
    EXPECT_TRUE(m.outs.empty());
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0xFF);
}

// The flags at the return: silence leaves AND AL,FCh's (AL = 0 takes
// none), init from 031Ch the XOR AX,AX its 36 bytes hold for the vector's
// two words.
TEST(Spk7Frame, InitAndSilenceLeaveTheFlagsOfTheirLastLogic) {
    const struct {
        uint16_t entry;
        uint8_t port61;
        uint8_t zf, sf, pf;  // CF, OF, AF 0 from either
    } cases[] = {
        {0x0006, 0xB1, 0, 1, 0},  // B0h
        {0x0006, 0x03, 1, 0, 1},  // 00h
        {0x0000, 0xB1, 1, 0, 1},
        {0x031C, 0xB1, 1, 0, 1},
    };
    for (const auto& c : cases) {
        Spk7Machine m;
        m.on_in(0x61, [&] { return c.port61; });
        cpu_regs.CF = cpu_regs.OF = cpu_regs.AF = 1;
        cpu_regs.ZF = uint8_t(!c.zf), cpu_regs.SF = uint8_t(!c.sf), cpu_regs.PF = uint8_t(!c.pf);
        CallResult r = m.call_at(c.entry);
        ASSERT_TRUE(r.returned) << std::hex << c.entry;
        EXPECT_EQ((std::vector<int>{r.regs.CF, r.regs.OF, r.regs.AF, r.regs.ZF, r.regs.SF, r.regs.PF}),
                  (std::vector<int>{0, 0, 0, c.zf, c.sf, c.pf}))
            << std::hex << c.entry << " " << int(c.port61);
    }
}

// Init's runs: its start and the silence's return point 031Ch.
TEST(Spk7Frame, InitRunsFromItsStartAndTheSilencesReturn) {
    Spk7Machine m;
    expect_init_runs<Spk7>(m, {0x0314, 0x031C});
    // The rest from 031Ch is one run of the eleven instructions its 36 bytes
    // up to the shutdown slot hold.
    EntryCharge charge;
    ASSERT_TRUE(m.call_at(0x031C).returned);
    EXPECT_EQ(charge.offsets(), std::vector<uint16_t>{0x031C});
    EXPECT_EQ(charge.charges(), std::vector<uint64_t>{11});
}

// The tick's whole charge on each way through it: the set-up (7), the
// voice loop (6 a voice, 7 a muted one), the sample's test (3), each
// voice's test (2), the pair's tick test (2), the chosen count and its
// jump (2) with the ports' six, or the gate's switch-off (4), and the end (4).
TEST(Spk7Voices, TheTickChargesEachWayThroughIt) {
    struct Case {
        const char* why;
        std::vector<int> on;  // a negative voice: muted
        uint8_t tick;
        uint64_t want;
    } cases[] = {
        {"a sample plays", {0}, 0, 7 + 36 + 3 + 4},
        {"no voice", {}, 0, 7 + 36 + 3 + 12 + 4 + 4},
        {"voice 6", {6, 1}, 0, 7 + 36 + 3 + 2 + 8 + 4},
        {"voice 5", {5}, 0, 7 + 36 + 3 + 4 + 8 + 4},
        {"1 and 3, bit 1 clear: 3", {1, 3}, 0, 7 + 36 + 3 + 6 + 2 + 2 + 8 + 4},
        {"1 and 3, bit 1 set: 1", {1, 3}, 2, 7 + 36 + 3 + 6 + 2 + 2 + 8 + 4},
        {"2 and 4, bit 1 set: 2", {2, 4}, 2, 7 + 36 + 3 + 8 + 2 + 4 + 8 + 4},
        {"4 alone, bit 1 set: 4", {4}, 2, 7 + 36 + 3 + 8 + 2 + 4 + 2 + 8 + 4},
        {"2 alone", {2}, 0, 7 + 36 + 3 + 12 + 8 + 4},
        {"a muted voice's pass", {1, -3}, 0, 7 + 37 + 3 + 10 + 8 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Spk7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        for (int v = 1; v <= 6; v++) m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_volume + v), {0x7F});
        for (int v : c.on) {
            if (v < 0) m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_volume - v), {0});
            m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_active + (v < 0 ? -v : v)), {0xFF});
        }
        m.poke(DRV_SEG, Spk7::cs::tick_count, {c.tick});
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(16, {0xC900}).returned);
        uint64_t total = 0;
        for (size_t i = blocks.find(0x0625); i < blocks.stamps.size(); i++) total += blocks.charge(i);
        EXPECT_EQ(total, c.want);
    }
}

// Which voice's count reaches channel 2 on each tick.
TEST(Spk7Voices, TheTickChoosesOneVoice) {
    struct Case {
        const char* why;
        std::vector<int> on;
        std::vector<int> chosen;  // per tick from tick_count 0; 0 = gate off
    } cases[] = {
        {"none", {}, {0, 0}},
        {"1 and 3 alternate two ticks each", {1, 3}, {3, 3, 1, 1, 3, 3}},
        {"2 and 4", {2, 4}, {4, 4, 2, 2}},
        {"1 and 2: the lower", {1, 2}, {1, 1, 1, 1}},
        {"5 over the pairs", {1, 3, 5}, {5, 5, 5, 5}},
        {"6 over 5", {5, 6}, {6, 6}},
        {"a muted voice takes no turn", {1, 3, -3}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Spk7Machine m;
        for (int v = 1; v <= 6; v++) {
            m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_volume + v), {0x7F});
            m.poke_word(DRV_SEG, uint16_t(Spk7::cs::voice_divisor + 2 * v), uint16_t(1000 * v + 1));
        }
        for (int v : c.on) {
            if (v < 0) m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_volume - v), {0});
            else m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_active + v), {0xFF});
        }
        for (size_t t = 0; t < c.chosen.size(); t++) {
            m.outs.clear();
            ASSERT_TRUE(m.slot(16, {0xC900}).returned);
            int v = c.chosen[t];
            if (v == 0) {
                EXPECT_TRUE(m.outs_to(0x42).empty()) << c.why << " tick " << t;
                EXPECT_EQ(m.outs_to(0x61).back().second & 1, 0) << c.why;
            } else {
                uint16_t d = uint16_t(1000 * v + 1);
                EXPECT_EQ(m.outs_to(0x42), (Outs{{0x42, uint8_t(d)}, {0x42, uint8_t(d >> 8)}})) << c.why << " tick " << t;
                EXPECT_EQ(m.outs_to(0x61).back().second & 3, 3) << c.why;
            }
        }
        EXPECT_EQ(m.drv(Spk7::cs::tick_count), c.chosen.size()) << c.why;
    }
}

// The tick's end is a run of its own, reached from the sample's test, from
// the gate's switch-off (IN, AND, OUT and its jump there) and from the tone:
// the count's increment, POP DS, POP BP and RETF.
TEST(Spk7Voices, TheTicksEndChargesItsFourInstructions) {
    struct Case {
        const char* why;
        int active;  // the voice made active, -1 none
        std::vector<uint64_t> last;
    } cases[] = {{"a sample plays", 0, {4}}, {"no voice: the gate off", -1, {4, 4}}, {"voice 6's tone", 6, {6, 4}}};
    for (const Case& c : cases) {
        Spk7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        for (int v = 1; v <= 6; v++) m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_volume + v), {0x7F});
        if (c.active >= 0) m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_active + c.active), {0xFF});
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(16, {0xC900}).returned);
        ASSERT_GE(blocks.stamps.size(), c.last.size());
        std::vector<uint64_t> last;
        for (size_t i = blocks.stamps.size() - c.last.size(); i < blocks.stamps.size(); i++) last.push_back(blocks.charge(i));
        EXPECT_EQ(last, c.last) << c.why;
    }
}

// The tick's masking of voices 6 down to 1 is a loop: its five jumps back
// poll, at the entry, where the loop's head is not known.
TEST(Spk7Voices, TheTicksVoiceLoopPollsOnEachJumpBack) {
    Spk7Machine m;
    std::vector<uint32_t> no_traces;
    PollTrail polls(no_traces);
    ASSERT_TRUE(m.slot(16, {0xC900}).returned);
    std::vector<uint16_t> targets;
    for (const auto& p : polls.polls) targets.push_back(p.target);
    EXPECT_EQ(targets, std::vector<uint16_t>(5, 0x0625));
}

TEST(Spk7Voices, CountsOfKeysFrequenciesAndBends) {
    Spk7Machine m;
    // A frequency in sixteenths of a hertz, then a note on with key FFh keeps it.
    struct F {
        uint16_t f, count;
    } freqs[] = {{7040, 2711}, {304, 0}, {305, 62593}};
    for (F f : freqs) {
        ASSERT_TRUE(m.slot(12, {2, VOICE, f.f}).returned);
        EXPECT_EQ(m.ds_word(VOICE + 4), f.count) << f.f;
        EXPECT_EQ(m.ds_word(VOICE + 6), f.count) << f.f;
    }
    ASSERT_TRUE(m.slot(12, {2, VOICE, 7040}).returned);
    ASSERT_TRUE(m.slot(3, {2, VOICE, DATA_SEG, 0xFF, 100, Far{INST, DATA_SEG}}).returned);
    EXPECT_EQ(m.ds_word(VOICE + 4), 2711);
    EXPECT_EQ(m.drv(uint16_t(Spk7::cs::voice_active + 2)), 0xFF);
    ASSERT_TRUE(m.slot(3, {2, VOICE, DATA_SEG, 10, 100, Far{INST, DATA_SEG}}).returned);
    EXPECT_EQ(m.ds_word(VOICE + 6), 9000 - 600);
    ASSERT_TRUE(m.slot(12, {0, VOICE, 7040}).returned);  // voice 0: nothing
    EXPECT_EQ(m.ds_word(VOICE + 6), 9000 - 600);

    // Bends from T(k) = 4560 towards T(k + 2) = 4063 or T(k - 2) = 5120.
    m.poke_word(DRV_SEG, Spk7::cs::key_divisors + 2 * 40, 4560);
    m.poke_word(DRV_SEG, Spk7::cs::key_divisors + 2 * 42, 4063);
    m.poke_word(DRV_SEG, Spk7::cs::key_divisors + 2 * 38, 5120);
    struct B {
        int16_t bend;
        uint16_t count;
    } bends[] = {{0, 4560}, {2048, 4436}, {8191, 4056}, {-8192, 5120}};
    for (B b : bends) EXPECT_EQ(m.slot(15, {0, 40, uint16_t(b.bend), 2}).regs.AX, b.count) << b.bend;
}

TEST(Spk7Voices, TheVoiceUpdate) {
    struct Case {
        const char* why;
        uint8_t key_mode, key, key_offset;
        int8_t detune;
        int16_t bend;
        uint8_t range, mod1_to, mod2_to;
        uint16_t base, mod1, mod2;
        uint16_t want;
        uint8_t want_key;
    } cases[] = {
        {"base unchanged", 0, 60, 0, 0, 0, 2, 0, 0, 4000, 0, 0, 4000, 60},
        {"key plus offset", 1, 60, 12, 0, 0, 2, 0, 0, 1, 0, 0, uint16_t(9000 - 60 * 72), 72},
        {"detune -3", 0, 60, 0, -3, 0, 2, 0, 0, 4000, 0, 0, 4003, 60},
        {"detune 5", 0, 60, 0, 5, 0, 2, 0, 0, 4000, 0, 0, 3995, 60},
        {"bend up 4096", 0, 10, 0, 0, 4096, 3, 0, 0, 4000, 0, 0, 3485, 10},
        {"bend down -8192", 0, 20, 0, 0, -8192, 3, 0, 0, 4000, 0, 0, 5000, 20},
        {"both modulations wrap", 0, 60, 0, 0, 0, 2, 2, 2, 4000, 0xF000, 0x1000, 4000, 60},
        {"modulation 1 only", 0, 60, 0, 0, 0, 2, 2, 1, 4000, 7, 100, 4007, 60},
    };
    for (const Case& c : cases) {
        Spk7Machine m;
        m.poke_word(DRV_SEG, Spk7::cs::key_divisors + 2 * 13, 3000);  // 3 keys above key 10
        m.poke_word(DRV_SEG, Spk7::cs::key_divisors + 2 * 17, 5000);  // 3 keys below key 20
        m.poke(DATA_SEG, VOICE + 1, {1});
        m.poke(DATA_SEG, VOICE + 3, {c.key});
        m.poke_word(DATA_SEG, VOICE + 4, c.base);
        m.poke_word(DATA_SEG, VOICE + 20, c.mod2);
        m.poke_word(DATA_SEG, VOICE + 28, c.mod1);
        m.poke(DATA_SEG, VOICE + 34, {c.key_offset});
        m.poke_word(DATA_SEG, CHANNEL + 38, uint16_t(c.bend));
        m.poke(DATA_SEG, INST + 17, {uint8_t(c.detune), c.range});
        m.poke(DATA_SEG, INST + 25, {c.mod2_to});
        m.poke(DATA_SEG, INST + 40, {c.mod1_to});
        m.poke(DATA_SEG, INST + 53, {c.key_mode});
        ASSERT_TRUE(m.slot(13, {3, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned) << c.why;
        EXPECT_EQ(m.ds_word(VOICE + 6), c.want) << c.why;
        EXPECT_EQ(m.drv_word(Spk7::cs::voice_divisor + 6), c.want) << c.why;
        EXPECT_EQ(m.drv(Spk7::cs::effective_key), c.want_key) << c.why;
    }
    Spk7Machine m;  // a sample playing, or a free voice: nothing written
    m.poke(DATA_SEG, VOICE + 1, {1});
    m.poke(DRV_SEG, Spk7::cs::voice_active, {0xFF});
    m.poke(DRV_SEG, Spk7::cs::effective_key, {0x55});
    ASSERT_TRUE(m.slot(13, {3, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned);
    m.poke(DRV_SEG, Spk7::cs::voice_active, {0});
    m.poke(DATA_SEG, VOICE + 1, {0});
    ASSERT_TRUE(m.slot(13, {3, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned);
    EXPECT_EQ(m.drv(Spk7::cs::effective_key), 0x55);
    EXPECT_EQ(m.ds_word(VOICE + 6), 0);
}

// The voice update's and the key divisor's whole charge, each way: the
// update's entry and sample test (6), its free voice's test (3), the key's
// read and test (4), a key offset's lookup (7) or the base's load (1), the
// key stored and the detune (4), the bend's read and tests (6), a bend up
// (19, 1 more from 1000h) or down (17), the modulations' tests (6), the stores
// (5) and the exit (3); the key divisor's entry (8), a bend up (21, 1 more
// from 1000h) or down (19) and its exit (2).
TEST(Spk7Voices, TheVoiceUpdateAndTheKeyDivisorChargeEachWay) {
    struct Case {
        const char* why;
        int slot;
        uint8_t busy, in_use, key_mode;
        int16_t bend;
        uint64_t want;
    } cases[] = {
        {"update, a sample plays", 13, 0xFF, 1, 0, 0, 6 + 3},
        {"update, a free voice", 13, 0, 0, 0, 0, 6 + 3 + 3},
        {"update, the base", 13, 0, 1, 0, 0, 6 + 3 + 4 + 1 + 4 + 6 + 6 + 5 + 3},
        {"update, a key offset", 13, 0, 1, 1, 0, 6 + 3 + 4 + 7 + 4 + 6 + 6 + 5 + 3},
        {"update, bend 2048", 13, 0, 1, 0, 2048, 6 + 3 + 4 + 1 + 4 + 6 + 19 + 6 + 5 + 3},
        {"update, bend 4096", 13, 0, 1, 0, 4096, 6 + 3 + 4 + 1 + 4 + 6 + 20 + 6 + 5 + 3},
        {"update, bend -4096", 13, 0, 1, 0, -4096, 6 + 3 + 4 + 1 + 4 + 6 + 17 + 6 + 5 + 3},
        {"key divisor, no bend", 15, 0, 0, 0, 0, 8 + 2},
        {"key divisor, bend 2048", 15, 0, 0, 0, 2048, 8 + 21 + 2},
        {"key divisor, bend 4096", 15, 0, 0, 0, 4096, 8 + 22 + 2},
        {"key divisor, bend -4096", 15, 0, 0, 0, -4096, 8 + 19 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Spk7Machine m;
        m.poke(DRV_SEG, Spk7::cs::voice_active, {c.busy});
        m.poke(DATA_SEG, VOICE + 1, {c.in_use});
        m.poke(DATA_SEG, VOICE + 3, {60});
        m.poke(DATA_SEG, INST + 18, {2});
        m.poke(DATA_SEG, INST + 53, {c.key_mode});
        m.poke_word(DATA_SEG, CHANNEL + 38, uint16_t(c.bend));
        BlockStamps blocks;
        const uint16_t start = c.slot == 13 ? 0x045F : 0x058E;
        if (c.slot == 13) ASSERT_TRUE(m.slot(13, {3, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned);
        else ASSERT_TRUE(m.slot(15, {0, 60, uint16_t(c.bend), 2}).returned);
        uint64_t total = 0;
        for (size_t i = blocks.find(start); i < blocks.stamps.size(); i++) total += blocks.charge(i);
        EXPECT_EQ(total, c.want);
    }
}

// The update leaves DX alone unless it bends (it changes DX only then), so
// the key is not kept in DL past the detune: a bend's run loads it again
// from effective_key. The update's runs, all at its entry, on each way: the
// key's store and the detune run on into the bend's load and test; a bend up
// ends a run at the compare with 1000h's jump, the ADD of 80h is one of its
// own (before the MUL's), and the join's run goes to the jump past the down
// way.
TEST(Spk7Voices, TheVoiceUpdateTakesItsKeyBackForABend) {
    const struct {
        int16_t bend;
        std::vector<uint64_t> runs;
    } cases[] = {{0, {6, 3, 4, 1, 4 + 6, 6, 5, 3}},
                 {2048, {6, 3, 4, 1, 4 + 6, 9, 10, 6, 5, 3}},
                 {4096, {6, 3, 4, 1, 4 + 6, 9, 1, 10, 6, 5, 3}},
                 {-4096, {6, 3, 4, 1, 4 + 6, 17, 6, 5, 3}}};
    for (const auto& c : cases) {
        Spk7Machine m;
        m.poke(DATA_SEG, VOICE + 1, {1});
        m.poke(DATA_SEG, VOICE + 3, {60});
        m.poke(DATA_SEG, INST + 18, {2});
        m.poke_word(DATA_SEG, CHANNEL + 38, uint16_t(c.bend));
        cpu_regs.DX = 0x5A5A;
        BlockStamps blocks;
        CallResult r = m.slot(13, {3, VOICE, CHANNEL, Far{INST, DATA_SEG}});
        ASSERT_TRUE(r.returned) << c.bend;
        EXPECT_EQ(blocks.charges_at(0x045F), c.runs) << c.bend;
        if (c.bend == 0) {
            EXPECT_EQ(r.regs.DX, 0x5A5A);
        }
    }
}

// The voice update's instrument pointer (LES BX,[BP+0Ch]: i, s) is loaded
// at its head and, for a key from the table (+53 = 1), again after the
// key's word, whose index took BX; a bend, whose other key's index takes
// BX too, loads it once more after its count's change, either way.
TEST(Spk7Voices, TheVoiceUpdateLoadsTheInstrumentAgainAfterTheKeysWord) {
    const struct {
        uint8_t mode;
        int16_t bend;
        const char* want;
    } cases[] = {{0, 0, "is"}, {1, 0, "isis"}, {0, 2048, "isis"}, {0, -4096, "isis"}, {1, 2048, "isisis"}};
    for (const auto& [mode, bend, want] : cases) {
        Spk7Machine m;
        m.poke(DATA_SEG, VOICE + 1, {1});
        m.poke(DATA_SEG, VOICE + 3, {60});
        m.poke(DATA_SEG, INST + 18, {2});
        m.poke(DATA_SEG, INST + 53, {mode});
        m.poke_word(DATA_SEG, CHANNEL + 38, uint16_t(bend));
        constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 10 - 4 - 2);  // five words, return address, BP
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.slot(13, {3, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned);
            seen = log.all();
        }
        EXPECT_EQ(read_letters(seen, cpu_linear(cpu_regs.SS, BP), {{12, 'i'}, {14, 's'}}), want)
            << int(mode) << ", bend " << bend;
    }
}

// The key divisor's runs, all at its entry: the entry to the zero bend's
// jump (8), the sign's jump alone, then up to the compare with 1000h's jump,
// the ADD of 80h from 1000h on, and the join's run to the jump past the down
// way, or down the sign jump's target to the exit; the exit (2), a target.
TEST(Spk7Voices, TheKeyDivisorEndsARunAtEachJumpAndTarget) {
    const struct {
        int16_t bend;
        std::vector<uint64_t> runs;
    } cases[] = {{0, {8, 2}},
                 {2048, {8, 1, 10, 10, 2}},
                 {4096, {8, 1, 10, 1, 10, 2}},
                 {-4096, {8, 1, 18, 2}}};
    for (const auto& c : cases) {
        Spk7Machine m;
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(15, {0, 60, uint16_t(c.bend), 2}).returned) << c.bend;
        EXPECT_EQ(blocks.charges_at(0x058E), c.runs) << c.bend;
    }
}

class SampleMachine : public Spk7Machine {
public:
    void set_sample(uint8_t format, const std::vector<uint8_t>& data) { set_sound(REC, format, data); }
    CallResult play(uint16_t rate, uint16_t passes, uint16_t voice = 0) {
        return slot(17, {voice, Far{REC, DATA_SEG}, rate, passes});
    }
    // Port 61h's gate and data after each interrupt that changed them.
    std::vector<uint8_t> speaker() const {
        std::vector<uint8_t> v;
        for (auto o : outs)
            if (o.first == 0x61) v.push_back(o.second & 3);
        return v;
    }
};

// With passes left to play, a pass's end costs the count's decrement and the
// jump on it more than an endless sound's, in both handlers.
uint16_t g_isr_at = 0;
void enter_spk_isr() { EXPECT_TRUE(drv_spk7_entry(g_isr_at)); }
TEST(Spk7Sample, APassEndChargesTheCountsDecrement) {
    driver_test::expect_pass_end_charges_decrement<Spk7, SampleMachine>(REC, {0x070C, 0x07B2}, enter_spk_isr, g_isr_at);
}

TEST(Spk7Sample, APassEndReadsTheCountAtItsTestAndItsDecrement) {
    driver_test::expect_pass_end_reads_count_at_test_and_decrement<Spk7, SampleMachine>(REC, {0x070C, 0x07B2},
                                                                                        enter_spk_isr, g_isr_at);
}

TEST(Spk7Sample, TheChainStepChargesBothWaysOut) {
    driver_test::expect_chain_step_ways_out<Spk7, SampleMachine>(REC, {0x070C, 0x07B2}, enter_spk_isr, g_isr_at);
}

// One interrupt of each handler, its whole charge: the entry's pushes and
// port writes (7); the 8-bit handler's read and test (6) and the step (2),
// or the pass's end (3), the count's test and decrement (5) and the stop
// with its jump on to the chain step (21); the delta handler's phase (4), a
// byte's read and test (5), its high code (9) or the held low code (2), the
// level (6) and, when it changed, its store (1), or the pass's end (8); the
// level to port 61h: 7 below 56h, 9 from it; the chain step (10).
TEST(Spk7Sample, EachInterruptChargesItsWay) {
    driver_test::expect_handler_charges<Spk7, SampleMachine>(REC, {
        {"8-bit 55h: data off", 0x070C, 0x55, 0, 0, 0, 0, false, 7 + 6 + 2 + 7 + 10},
        {"8-bit 56h: gate and data on", 0x070C, 0x56, 0, 0, 0, 0, false, 7 + 6 + 2 + 9 + 10},
        {"8-bit AAh: gate off, data on", 0x070C, 0xAA, 0, 0, 0, 0, false, 7 + 6 + 2 + 9 + 10},
        {"8-bit, the last pass ends", 0x070C, 0x55, 0, 0, 0, 0, true, 7 + 6 + 3 + 5 + 21 + 10},
        {"delta, the last pass ends", 0x07B2, 0x30, 0, 0, 0x40, 0, true, 7 + 4 + 5 + 8 + 5 + 21 + 10},
        {"delta, a high code to a new level", 0x07B2, 0x30, 0, 0, 0x40, 0, false, 7 + 4 + 5 + 9 + 6 + 1 + 7 + 10},
        {"delta, a high code to a level from 56h", 0x07B2, 0x30, 0, 0, 0x60, 0, false, 7 + 4 + 5 + 9 + 6 + 1 + 9 + 10},
        {"delta, a high code to the same level", 0x07B2, 0x30, 0, 0, 0x40, 0x41, false, 7 + 4 + 5 + 9 + 6 + 10},
        {"delta, the held low code", 0x07B2, 0x00, 0xFF, 0x03, 0x40, 0, false, 7 + 4 + 2 + 6 + 1 + 7 + 10},
    }, enter_spk_isr, g_isr_at);
}

// The play routine's whole charge from its return point after playback_reset
// on, each way: the record read (12, a delta sound's first byte 6 more), the
// positions kept and the length read and tested (8), the end and the
// vector (11, then the 8-bit handler's offset and its jump 2, the delta
// handler's 1), the timer's counts (11), the ports (16) and
// STI, POP DS, POP BP, RETF (4).
TEST(Spk7Sample, ThePlaysRestChargesEachWay) {
    driver_test::expect_play_rest_charges<SampleMachine>(0x08AC, {
        {"8-bit", 0, 8000, 12 + 8 + 11 + 2 + 11 + 16 + 4},
        {"delta", 6, 8000, 12 + 6 + 8 + 11 + 1 + 11 + 16 + 4},
    });
}

// From the handler choice's join to the RETF the play routine is one run of
// 31 (the vector's segment, the counts, the ports, STI, POP DS, POP BP,
// RETF): its PIT writes and the mask see the whole of it charged.
TEST(Spk7Sample, ThePlaysPortsLieInItsLastRunChargedWhole) {
    driver_test::expect_play_ports_in_one_run<SampleMachine>(0x089B, 11 + 16 + 4, {0x43, 0x40, 0x40, 0x43, 0x42, 0x42, 0x21}, 0);
}

// Each handler's first run goes on past its OUT 21h and OUT 43h to its first
// jump: 7 and the 8-bit handler's read and test (6), or the delta handler's
// phase (4).
TEST(Spk7Sample, EachHandlersFirstRunHoldsItsStartsPorts) {
    for (auto [at, first] : {std::pair<uint16_t, uint64_t>{0x070C, 7 + 6}, {0x07B2, 7 + 4}}) {
        SCOPED_TRACE(at);
        driver_test::expect_handler_start_in_one_run<Spk7, SampleMachine>(REC, at, enter_spk_isr, g_isr_at, first, {0x21, 0x43});
    }
}

TEST(Spk7Sample, TheStartReadsTheLengthWithTheWordAfterIt) {
    Spk7Machine m;
    expect_the_length_read_with_the_word_after_it(m, [](auto& m, Far rec) { return m.slot(17, {uint16_t(0), rec, uint16_t(8000), uint16_t(1)}); });
}

TEST(Spk7Sample, NothingPlayedChargesItsWaysOut) {
    Spk7Machine m;
    expect_nothing_played_charges_its_ways_out(
        m, [](auto& m, uint16_t voice, Far rec) { return m.slot(17, {voice, rec, uint16_t(8000), uint16_t(1)}); },
        {5});
}

TEST(Spk7Sample, EightBitLevelsThenTheEnd) {
    SampleMachine m;
    m.set_sample(0, {0x55, 0x56, 0xA9, 0xAA, 0x00});
    CallResult r = m.play(8000, 1);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.far_at(0, 0x20), (Far{0x070C, DRV_SEG}));
    EXPECT_EQ(m.far_at(DRV_SEG, Spk7::cs::old_timer_vector), BIOS_TIMER);
    EXPECT_EQ(m.drv_word(Spk7::cs::chain_reload), 11932 / 149);
    EXPECT_EQ(m.drv_word(Spk7::cs::sample_end), REC + 50 + 4);
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0xFF);
    EXPECT_EQ(m.slot(18, {0}).regs.AX, 0);
    EXPECT_EQ(m.slot(18, {3}).regs.AX, 1);
    m.outs.clear();
    wait_ms = 20;
    ASSERT_TRUE(m.run(wait, RoutineKind::NEAR, {}).returned);
    // Data off; gate and data on twice; gate off, data on; then the stop turns both off.
    EXPECT_EQ(m.speaker(), (std::vector<uint8_t>{0, 3, 3, 2, 0}));
    EXPECT_EQ(m.far_at(0, 0x20), BIOS_TIMER);
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0);
    EXPECT_EQ(m.slot(18, {0}).regs.AX, 1);
    // Every interrupt first wrote FCh to the mask and B6h to the PIT.
    EXPECT_EQ(m.outs.front(), (std::pair<uint16_t, uint8_t>{0x21, 0xFC}));
}

TEST(Spk7Sample, DeltaCodesHighNibbleFirstAndRepeats) {
    SampleMachine m;
    for (int i = 0; i < 16; i++) m.poke(DRV_SEG, uint16_t(Spk7::cs::delta_table + i), {uint8_t(i < 8 ? 0x40 * i : 0)});
    m.poke(DRV_SEG, Spk7::cs::last_level, {0x10});
    m.set_sample(6, {0x10, 0x10, 0x01, 0x00});  // 10h, +40h, +0, +0, +40h, then the end
    ASSERT_TRUE(m.play(8000, 2).returned);
    EXPECT_EQ(m.far_at(0, 0x20), (Far{0x07B2, DRV_SEG}));
    m.outs.clear();
    wait_ms = 20;
    ASSERT_TRUE(m.run(wait, RoutineKind::NEAR, {}).returned);
    // Levels 50h (data off), 50h again (nothing sent), 50h, 90h (on); the
    // second pass starts from 10h: 50h (off), 90h (on); then the stop.
    EXPECT_EQ(m.speaker(), (std::vector<uint8_t>{0, 3, 0, 3, 0}));
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0);
}

TEST(Spk7Sample, ResetStopsAnEndlessSoundAndOtherVoicesChangeNothing) {
    SampleMachine m;
    m.set_sample(0, {0x80, 0x80, 0x80});
    ASSERT_TRUE(m.play(8000, 0).returned);
    wait_ms = 5;
    ASSERT_TRUE(m.run(wait, RoutineKind::NEAR, {}).returned);
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0xFF);
    ASSERT_TRUE(m.play(8000, 1, 3).returned);  // voice 3: nothing at all
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0xFF);
    ASSERT_TRUE(m.slot(5, {0}).returned);      // voice 0 stopped: waits for the handler
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0);
    EXPECT_EQ(m.far_at(0, 0x20), BIOS_TIMER);
    m.set_sample(0, {});
    ASSERT_TRUE(m.play(8000, 1).returned);     // length 0: nothing plays
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0);
    EXPECT_EQ(m.far_at(0, 0x20), BIOS_TIMER);
}

TEST(Spk7Sample, NoteOnOfVoiceZeroPlaysTheInstrumentsSound) {
    SampleMachine m;
    m.set_sample(0, {0x80, 0x80, 0x80});
    m.poke(DATA_SEG, INST + 5, {6});
    m.poke_word(DATA_SEG, INST + 6, REC);
    m.poke_word(DATA_SEG, INST + 8, DATA_SEG);
    m.poke(DATA_SEG, INST + 10, {0});
    ASSERT_TRUE(m.slot(3, {0, VOICE, DATA_SEG, 5, 0, Far{INST, DATA_SEG}}).returned);
    EXPECT_EQ(m.ds_word(VOICE + 4), 0);
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0);
    m.poke(DATA_SEG, INST + 10, {1});
    // The ports' waits left out: the play routine's last run holds its port
    // writes, so their waits would fall after its record.
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    EntryCharge charge;
    CallResult r = m.slot(3, {0, VOICE, DATA_SEG, 5, 0, Far{INST, DATA_SEG}});
    ASSERT_TRUE(r.returned);
    // After the play routine, the run from its call's return point: ADD SP,0Ah; POP BP; RETF.
    ASSERT_FALSE(charge.offsets().empty());
    EXPECT_EQ(charge.offsets().back(), 0x03E9);
    EXPECT_EQ(charge.charges().back(), 3u);
    EXPECT_EQ(m.ds_word(VOICE + 4), 4500);
    EXPECT_EQ(m.drv(Spk7::cs::voice_active), 0xFF);
    EXPECT_EQ(m.drv(Spk7::cs::repeat_count), 0);  // byte +5 = 6: endless
    EXPECT_EQ(m.drv_word(Spk7::cs::voice_divisor), 1193180 / 4500);
}

// Note on reads each argument where its way loads it: the voice's compare
// first; a tone voice's record offset and key after it, the offset again
// for the count's stores (BX held the table index) and the voice again for
// its byte; voice 0 the instrument (LES) and its +10 byte, nothing more when
// that is 0, else its +5, the record and the key, the record again for the
// rate's stores, then LES again and the sample's far pointer pushed from
// memory, its segment first.
TEST(Spk7Sample, NoteOnReadsEachArgumentWhereItsWayLoadsIt) {
    struct Case {
        const char* what;
        uint16_t voice;
        uint8_t key, has_sound;
        std::vector<std::pair<char, uint16_t>> reads;  // 'f': frame (BP+n), 'i': the instrument (+n)
    };
    const Case cases[] = {
        {"a tone voice", 2, 10, 0, {{'f', 6}, {'f', 8}, {'f', 12}, {'f', 8}, {'f', 6}}},
        {"a tone voice, key FFh", 2, 0xFF, 0, {{'f', 6}, {'f', 8}, {'f', 12}, {'f', 6}}},
        {"voice 0, no sound", 0, 5, 0, {{'f', 6}, {'f', 16}, {'f', 18}, {'i', 10}}},
        {"voice 0 with a sound", 0, 5, 1,
         {{'f', 6}, {'f', 16}, {'f', 18}, {'i', 10}, {'i', 5}, {'f', 8}, {'f', 12}, {'f', 8}, {'f', 16}, {'f', 18},
          {'i', 8}, {'i', 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleMachine m;
        m.set_sample(0, {0x80, 0x80, 0x80});
        m.poke(DATA_SEG, INST + 5, {1});
        m.poke_word(DATA_SEG, INST + 6, REC);
        m.poke_word(DATA_SEG, INST + 8, DATA_SEG);
        m.poke(DATA_SEG, INST + 10, {c.has_sound});
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 2 * 7 - 6);
        const uint32_t frame = cpu_linear(cpu_regs.SS, bp), inst = cpu_linear(DATA_SEG, INST);
        std::vector<std::pair<char, uint16_t>> reads;
        {
            ReadLog log;
            ASSERT_TRUE(m.slot(3, {c.voice, VOICE, DATA_SEG, c.key, 100, Far{INST, DATA_SEG}}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear >= frame + 6 && r.linear < frame + 20) reads.push_back({'f', uint16_t(r.linear - frame)});
                if (r.linear >= inst && r.linear < inst + 68) reads.push_back({'i', uint16_t(r.linear - inst)});
                if (r.linear == frame + 12) {
                    EXPECT_EQ(r.width, 1) << "the key's byte (MOV AL,[BP+12])";
                }
            }
        }
        EXPECT_EQ(reads, c.reads);
    }
}

// The note on's rest after its call of the play routine (03E9h) drops the
// five argument words above SP and pops BP from the word after them,
// whatever BP holds: ADD SP,0Ah; POP BP; RETF.
constexpr uint16_t CALLERS_BP = 0xB0B0;
void enter_note_on_rest() {
    Routine::push(CALLERS_BP);
    const uint16_t words[] = {1, 8000, DATA_SEG, REC, 0};  // the play routine's, pushed last first
    for (uint16_t w : words) Routine::push(w);
    cpu_regs.BP = uint16_t(cpu_regs.SP - 0x20);  // not the frame's
    EXPECT_TRUE(drv_spk7_entry(0x03E9));
}

TEST(Spk7Voices, TheNoteOnsRestDropsTheFiveWordsAndPopsBp) {
    Spk7Machine m;
    CallResult r = m.run(enter_note_on_rest, RoutineKind::FAR, {});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.BP, CALLERS_BP);
}

// The slots that return at once for a voice they leave alone end in a run
// of their own, POP BP; RETF: note on of voice 0 with an instrument without
// a sound, set frequency of voice 0.
TEST(Spk7Voices, TheWaysOutAtOnceChargeTheirPopAndRetf) {
    const struct {
        const char* what;
        uint16_t slot, start;
        std::initializer_list<FixtureArg> args;
    } cases[] = {{"note on, no sound", 3, 0x0365, {0, VOICE, DATA_SEG, 60, 100, Far{INST, DATA_SEG}}},
                 {"set frequency, voice 0", 12, 0x0435, {0, VOICE, 1000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Spk7Machine m;
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(c.slot, c.args).returned);
        const size_t first = blocks.find(c.start);
        ASSERT_LT(first + 1, blocks.stamps.size());
        EXPECT_EQ(blocks.stamps.back().ip, c.start);
        EXPECT_EQ(blocks.charge(blocks.stamps.size() - 1), 2u);
    }
}

// The note on's and set frequency's runs at their entries, on each way
// through them (set frequency's landings below).
TEST(Spk7Voices, NoteOnAndSetFrequencyChargeEachWay) {
    struct Case {
        const char* why;
        int slot;
        uint16_t start;
        std::initializer_list<FixtureArg> args;
        uint8_t repeat_byte;
        std::vector<uint64_t> want;
    } cases[] = {
        // The voice's test (4); the key stored and tested (5); its count
        // looked up through BX and stored with the record's offset loaded
        // again (7); the voice's byte set, POP BP, RETF (4).
        {"note on, a key", 3, 0x0365, {2, VOICE, DATA_SEG, 60, 100, Far{INST, DATA_SEG}}, 0, {4, 5, 7, 4}},
        {"note on, key FFh", 3, 0x0365, {2, VOICE, DATA_SEG, 0xFF, 100, Far{INST, DATA_SEG}}, 0, {4, 5, 4}},
        // The sound's test (3); the repeat count's test (3); an endless
        // sound's 0 (1); the stores, the five words pushed and the call,
        // BX loaded again for the record and for the instrument (19).
        {"note on, voice 0, once", 3, 0x0365, {0, VOICE, DATA_SEG, 5, 100, Far{INST, DATA_SEG}}, 1, {4, 3, 3, 19}},
        {"note on, voice 0, endless", 3, 0x0365, {0, VOICE, DATA_SEG, 5, 100, Far{INST, DATA_SEG}}, 6, {4, 3, 3, 1, 19}},
        // The voice's test (4); voice 0's POP BP, RETF (2); the division
        // (3), after the JBE not taken.
        {"set frequency, voice 0", 12, 0x0435, {0, VOICE, 7040}, 0, {4, 2}},
        {"set frequency, 304", 12, 0x0435, {2, VOICE, 304}, 0, {4}},
        {"set frequency, 305", 12, 0x0435, {2, VOICE, 305}, 0, {4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SampleMachine m;
        m.set_sample(0, {0x80, 0x80, 0x80});
        m.poke(DATA_SEG, INST + 5, {c.repeat_byte});
        m.poke_word(DATA_SEG, INST + 6, REC);
        m.poke_word(DATA_SEG, INST + 8, DATA_SEG);
        m.poke(DATA_SEG, INST + 10, {1});
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(c.slot, c.args).returned);
        const std::vector<uint64_t> got = blocks.charges_at(c.start);
        EXPECT_EQ(got, c.want);
    }
}

// Set frequency's 42 bytes up to the voice update at 045Fh: PUSH BP; MOV
// BP,SP; CMP word [BP+6],0; JNZ (9); voice 0's POP BP; RETF (2); at the
// JNZ's landing 0440h MOV AX,0; MOV CX,[BP+10]; CMP CX,130h; JBE (12); MOV
// DX,123h; MOV AX,4DC0h; DIV CX (8); at the JBE's landing 0454h MOV
// BX,[BP+8]; MOV [BX+4],AX; MOV [BX+6],AX; POP BP; RETF (11). The runs after
// jumps not taken stand at the start.
TEST(Spk7Voices, SetFrequencysJumpsLandWhereItsBytesPutThem) {
    const struct {
        uint16_t voice, f;
        std::vector<driver_test::Run> runs;
    } cases[] = {
        {0, 7040, {{0x0435, 4}, {0x0435, 2}}},
        {2, 304, {{0x0435, 4}, {0x0440, 4}, {0x0454, 5}}},
        {2, 305, {{0x0435, 4}, {0x0440, 4}, {0x0435, 3}, {0x0454, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f);
        Spk7Machine m;
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(12, {c.voice, VOICE, c.f}).returned);
        EXPECT_EQ(runs_of(blocks, blocks.find(0x0435), blocks.stamps.size() - 1), c.runs);
    }
}

// Set divisor is one run of the eight instructions its 17 bytes hold, up to
// the key divisor at 058Eh.
TEST(Spk7Voices, SetDivisorChargesItsEightInstructions) {
    Spk7Machine m;
    BlockStamps blocks;
    ASSERT_TRUE(m.slot(14, {0, VOICE, 0x1234}).returned);
    EXPECT_EQ(runs_of(blocks, blocks.find(0x057D), blocks.stamps.size() - 1), (std::vector<driver_test::Run>{{0x057D, 8}}));
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), 0x1234);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), 0x1234);
}

// The voice stop's rest, which clears the voice's byte and returns, is a
// run at 0422h: after voice 0's call of playback_reset, and for the other
// voices, which go there past the call. Its start charges the four
// instructions up to the voice test's jump.
TEST(Spk7Voices, TheVoiceStopsRestRunsAtItsReturnPoint) {
    for (uint16_t voice : {0, 3}) {
        Spk7Machine m;
        if (voice != 0) m.poke(DRV_SEG, uint16_t(Spk7::cs::voice_active + voice), {0xFF});  // voice 0's: a sound plays
        EntryCharge charge;
        ASSERT_TRUE(m.slot(5, {voice}).returned) << voice;
        EXPECT_EQ(m.drv(uint16_t(Spk7::cs::voice_active + voice)), 0) << voice;
        ASSERT_FALSE(charge.offsets().empty()) << voice;
        EXPECT_EQ(charge.offsets().back(), 0x0422) << voice;
        EXPECT_EQ(charge.charges().back(), 5u) << voice;
        // 0416h-0422h, 12 bytes: PUSH BP; MOV BP,SP; CMP word [BP+6],0; JNZ
        // to 0422h; voice 0's CALL.
        ASSERT_GE(charge.charges().size(), 2u) << voice;
        EXPECT_EQ(charge.charges()[1], 4u) << voice << ": after the slot table's jump";
    }
}

// A tone voice through the tick, rendered by the speaker model.
TEST(Spk7Sound, AToneAtThePitClockOverTheCount) {
    Spk7Machine m;
    ASSERT_TRUE(m.slot(0).returned);
    constexpr uint16_t COUNT = 2711;  // 440.1 Hz
    m.poke_word(DRV_SEG, Spk7::cs::voice_divisor + 2, COUNT);
    m.poke(DRV_SEG, Spk7::cs::voice_active + 1, {0xFF});
    std::vector<int16_t> before(sound_test::RATE);
    pit_speaker_render(cpu_pit_from_cycles(), sound_test::RATE, before.data(), int32_t(before.size()));
    ASSERT_TRUE(m.slot(16, {0xC900}).returned);
    uint64_t t0 = cpu_pit_from_cycles();
    std::vector<int16_t> sound(sound_test::RATE / 2);
    int32_t n = pit_speaker_render(t0 + PIT_HZ / 2, sound_test::RATE, sound.data(), int32_t(sound.size()));
    sound.resize(size_t(n));
    double expected = double(PIT_HZ) / COUNT;
    EXPECT_NEAR(sound_test::measure_frequency(sound, sound.size() / 4), expected, 1.0);
    double sox = sound_test::wav_strongest_frequency("spk7_tone.wav", sound, 0.1, 0.3);
    if (sox >= 0) {
        EXPECT_NEAR(sox, expected, sound_test::SOX_LINE_HZ);
    }
}

// playback_reset (06EEh): CLI, its three fields, STI (21 bytes), then CMP of
// the playing byte and JNZ back to it at 0703h, RET: each turn of the wait
// polls there. Here the sound ends at the first poll.
void enter_playback_reset() { EXPECT_TRUE(drv_spk7_entry(0x06EE)); }

TEST(Spk7Sample, TheResetsWaitPollsAtItsTest) {
    Spk7Machine m;
    expect_reset_wait_polls_at_its_test<Spk7>(m, enter_playback_reset, 0x0703);
}

TEST(Spk7Sample, TheResetChargesItsInstructions) {
    Spk7Machine m;
    expect_reset_charges_its_instructions<Spk7>(m, enter_playback_reset);
}

TEST(Spk7Sample, TheResetRunsFromItsPlaces) {
    Spk7Machine m;
    expect_reset_runs_from_their_places<Spk7>(m, enter_playback_reset, 0x06EE, 0x0703, 0x070B);
}

// Slot 18's three ways out, each charged by its instructions.
TEST(Spk7Sample, TheSampleDoneChargesEachWay) {
    Spk7Machine m;
    expect_sample_done_charges_each_way<Spk7>(m);
}

TEST(Spk7Sample, ThePlaySavesDsBeforeTheReset) {
    Spk7Machine m;
    expect_play_saves_ds_before_the_reset<Spk7>(m);
}

// A bend's other key is formed on its way only: the voice update takes the
// key kept in effective_key (k) and the instrument's range (r) after the
// channel's bend (b); the key divisor reads its key (k) for the key's count,
// the bend (b) for its test, then the key's and the range's (r) bytes and the
// bend again from the frame. A bend of 0 reads neither the range nor the key again.
TEST(Spk7Voices, ABendsKeyAndRangeAreReadOnlyOnItsWay) {
    const struct {
        int16_t bend;
        const char *update, *divisor;
    } cases[] = {{0, "b", "kb"}, {2048, "bkr", "kbkrb"}, {-8192, "bkr", "kbkrb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bend);
        {
            Spk7Machine m;
            m.poke(DATA_SEG, VOICE + 1, {1});
            m.poke(DATA_SEG, VOICE + 3, {20});
            m.poke_word(DATA_SEG, CHANNEL + 38, uint16_t(c.bend));
            m.poke(DATA_SEG, INST + 18, {3});
            std::vector<ReadSeen> seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.slot(13, {3, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned);
                seen = log.all();
            }
            std::string got;
            for (const ReadSeen& r : seen) {
                if (r.linear == cpu_linear(DATA_SEG, CHANNEL + 38)) got += 'b';
                if (r.linear == cpu_linear(DRV_SEG, Spk7::cs::effective_key)) got += 'k';
                if (r.linear == cpu_linear(DATA_SEG, INST + 18)) got += 'r';
            }
            EXPECT_EQ(got, c.update) << "voice update";
        }
        Spk7Machine m;
        constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 8 - 4 - 2);  // four words, return address, BP
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.slot(15, {0, 20, uint16_t(c.bend), 3}).returned);
            seen = log.all();
        }
        // The other key's index takes the key and the range as bytes (MOV
        // BL,[BP+8]; ADD or SUB BL,[BP+12]): a capital is a word read.
        std::string widths;
        for (const ReadSeen& r : seen) {
            if (r.linear == cpu_linear(cpu_regs.SS, BP + 8)) widths += r.width == 1 ? 'k' : 'K';
            if (r.linear == cpu_linear(cpu_regs.SS, BP + 12)) widths += r.width == 1 ? 'r' : 'R';
        }
        EXPECT_EQ(widths.substr(1), c.bend == 0 ? "" : "kr") << "the index's bytes";
        EXPECT_EQ(read_letters(seen, cpu_linear(cpu_regs.SS, BP), {{8, 'k'}, {10, 'b'}, {12, 'r'}}), c.divisor)
            << "key divisor";
    }
}

}  // namespace
