// DSP7's digitised sound through the Sound Blaster model: blocks cut at 64 KB
// pages and chained from the card's interrupt, the time constants, 8-bit
// and ADPCM samples heard as the card plays them, and the stop putting the
// card's vector and the interrupt mask back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "devices/tests/sb_adpcm_reference.h"
#include "devices/tests/sound_test_util.h"
#include "drivers/dsp7/dsp_play.h"
#include "drivers/dsp7/tests/dsp7_machine.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

using namespace dsp7_test;

namespace JABWELL_TEST_ID {

using Bytes = std::vector<uint8_t>;
using Writes = std::vector<std::pair<uint16_t, uint8_t>>;

constexpr Far PLAY_HANDLER{0x0D19, DRV_SEG};

// A machine whose card was found at 220h on line 7, with the speaker on.
class PlayMachine : public Dsp7Machine {
public:
    PlayMachine() {
        poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        poke_word(DRV_SEG, Dsp7::cs::sb_irq_line, 7);
        sb_port_write(0x22C, 0xD1, 0);
        budget = 400'000'000;
    }
    // A SampleRecord whose data start at `linear` (a multiple of 16).
    Far record_at(uint32_t linear, uint8_t format, uint32_t length) {
        Far rec{0x000E, uint16_t((linear - 0x40) >> 4)};
        poke(rec.seg, uint16_t(rec.off + 4), {format});
        poke_word(rec.seg, uint16_t(rec.off + 8), uint16_t(length));
        poke_word(rec.seg, uint16_t(rec.off + 10), uint16_t(length >> 16));
        return rec;
    }
    // Slot 17 for voice 0.
    CallResult play(Far rec, uint16_t rate, uint16_t plays) { return call_at(0x33, {uint16_t(0), rec, rate, plays}); }
};

// The blocks of a sample in the order they were given to DMA channel 1:
// page, address and count, from the DMA writes.
struct Block {
    uint8_t page;
    uint16_t address, count;
    bool operator==(const Block&) const = default;
};
void PrintTo(const Block& b, std::ostream* os) {
    *os << std::hex << "{page " << int(b.page) << " at " << b.address << " count " << b.count << "}";
}
std::vector<Block> blocks(const Dsp7Machine& m) {
    std::vector<Block> v;
    Writes w = m.outs_to({0x02, 0x03, 0x83});
    for (size_t i = 0; i + 5 <= w.size(); i += 5)
        v.push_back({w[i + 2].second, uint16_t(w[i].second | w[i + 1].second << 8),
                     uint16_t(w[i + 3].second | w[i + 4].second << 8)});
    return v;
}

TEST(Dsp7Blocks, ABlockEndsWithTheSampleOrAtItsPagesEnd) {
    const struct {
        uint16_t offset;
        uint32_t left, count, left_after;
    } cases[] = {
        {0x8000, 0x25000, 0x7FFF, 0x1D000}, {0x0000, 0x1D000, 0xFFFF, 0xD000}, {0x0000, 0xD000, 0xCFFF, 0},
        {0xF000, 0x1000, 0x0FFF, 0},        {0xF000, 0x1001, 0x0FFF, 1},       {0x0000, 1, 0x0000, 0},
    };
    for (auto c : cases) {
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::dma_offset, c.offset);
        m.poke_word(DRV_SEG, Dsp7::cs::bytes_left, uint16_t(c.left));
        m.poke_word(DRV_SEG, uint16_t(Dsp7::cs::bytes_left + 2), uint16_t(c.left >> 16));
        cpu_regs.AX = 0x1357;
        CallResult r = m.run(dsp_block_count<Dsp7>, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.CX, c.count) << std::hex << c.offset << " " << c.left;
        EXPECT_EQ(m.dword(DRV_SEG, Dsp7::cs::bytes_left), c.left_after) << std::hex << c.offset << " " << c.left;
        EXPECT_EQ(r.regs.AX, 0x1357);
    }
}

// The block count reduces bytes_left in place: dma_offset first (its load),
// then the low and the high word each read and written (ADD, ADC), the low
// word again for the count, both words again for the mask's ANDs, and
// dma_offset again for the count's SUB. The words end as the values say,
// the room reached or not.
TEST(Dsp7Blocks, TheBlockCountReducesBytesLeftInPlaceAndReadsTheOffsetAgain) {
    const struct {
        uint16_t offset;
        uint32_t left, count, left_after;
    } cases[] = {{0x8000, 0x25000, 0x7FFF, 0x1D000}, {0xF000, 0x0800, 0x07FF, 0}};
    for (auto c : cases) {
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::dma_offset, c.offset);
        m.poke_word(DRV_SEG, Dsp7::cs::bytes_left, uint16_t(c.left));
        m.poke_word(DRV_SEG, uint16_t(Dsp7::cs::bytes_left + 2), uint16_t(c.left >> 16));
        std::string reads;
        CallResult r;
        {
            ReadLog log;
            r = m.run(dsp_block_count<Dsp7>, RoutineKind::NEAR, {});
            reads = read_letters(log.all(), cpu_linear(DRV_SEG, 0),
                                 {{Dsp7::cs::dma_offset, 'o'}, {Dsp7::cs::bytes_left, 'l'}, {Dsp7::cs::bytes_left + 2, 'h'}});
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(reads, "olhllho") << std::hex << c.left;
        EXPECT_EQ(r.regs.CX, c.count) << std::hex << c.left;
        EXPECT_EQ(m.dword(DRV_SEG, Dsp7::cs::bytes_left), c.left_after) << std::hex << c.left;
    }
}

TEST(Dsp7Blocks, TimeConstantIsTheByteNegationOfAMillionOverTheRate) {
    const std::pair<uint16_t, uint8_t> cases[] = {{8000, 0x83}, {11025, 0xA6}, {22050, 0xD3}, {0, 0x01},
                                                  {3906, 0x01}, {3907, 0x01}, {65535, 0xF1}};
    for (auto [rate, tc] : cases) {
        PlayMachine m;
        Far rec = m.record_at(0x40000, 1, 16);
        ASSERT_TRUE(m.play(rec, rate, 1).returned);
        EXPECT_EQ(m.dsp_bytes(), (Bytes{0x40, tc, 0x14, 0x0F, 0x00})) << rate;
    }
}

// The start entered at 0C8Ah, where its block count returns: the seven
// registers its start pushed lie above the return, the rate (CX) at SP+8.
uint16_t g_rate;
void enter_after_the_block_count() {
    for (uint16_t w : {uint16_t(0), uint16_t(0), g_rate, uint16_t(0), uint16_t(1), uint16_t(0), uint16_t(0)}) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
    }
    cpu_regs.CX = 0x000F, cpu_regs.SI = 1;  // the count, an 8-bit sample
    EXPECT_TRUE(drv_dsp7_entry(0x0C8A));
}

// From 0C8Ah every straight run is one block: the count's store up to the
// call that sends 40h; the rate's test, its raise to 3907 when lower, and
// the run from the dividend to the call that sends the constant; after the
// output command, the count's load with its low byte's call, its high
// byte's, and the way out. Entered there, the first of the start's runs
// reports 0C8Ah, once; the start's runs are counted between the starts of
// the DSP writes (the runs between the constant and the output command
// aside).
TEST(Dsp7Blocks, TheStartsStraightRunsAreOneBlockEach) {
    const uint16_t write_at = Dsp7::addr[size_t(Dsp7::Rid::dsp_write)].off;
    const uint16_t write_end = Dsp7::addr[size_t(Dsp7::Rid::dsp_read)].off;
    const uint16_t start = Dsp7::addr[size_t(Dsp7::Rid::dsp_play_start)].off;
    const uint16_t end = Dsp7::addr[size_t(Dsp7::Rid::dsp_block_isr)].off;
    auto in_write = [&](uint16_t ip) { return ip >= write_at && ip < write_end; };
    const struct {
        uint16_t rate;
        uint8_t constant;
        size_t rate_runs;
    } cases[] = {{8000, 0x83, 2}, {3000, 0x01, 3}};
    for (const auto& c : cases) {
        PlayMachine m;
        g_rate = c.rate;
        std::vector<size_t> runs{0};  // before the first write, then after each
        size_t at_point = 0;
        {
            BlockStamps stamps;
            ASSERT_TRUE(m.run(enter_after_the_block_count, RoutineKind::NEAR, {}).returned) << c.rate;
            uint16_t before = 0;
            for (const BlockStamps::Stamp& st : stamps.stamps) {
                if (st.ip == write_at && !in_write(before)) runs.push_back(0);
                if (st.ip >= start && st.ip < end) runs.back()++;
                at_point += st.ip == 0x0C8A;
                before = st.ip;
            }
        }
        ASSERT_EQ(m.dsp_bytes(), (Bytes{0x40, c.constant, 0x14, 0x0F, 0x00})) << c.rate;
        EXPECT_EQ(at_point, 1u) << c.rate;
        ASSERT_EQ(runs.size(), 6u) << c.rate;
        runs.erase(runs.begin() + 2);
        EXPECT_EQ(runs, (std::vector<size_t>{1, c.rate_runs, 1, 1, 1})) << c.rate;
    }
}

// A sample across three pages, each block started from the interrupt at
// the end of the one before; after the last, the end of playback.
TEST(Dsp7Blocks, LongSampleChainsItsBlocksFromTheCardsInterrupts) {
    PlayMachine m;
    Far rec = m.record_at(0x18000, 1, 0x25000);
    ASSERT_TRUE(m.play(rec, 65535, 1).returned);  // 66666 bytes a second
    EXPECT_EQ(m.far_at(0, 0x3C), PLAY_HANDLER);
    EXPECT_EQ(cpu_irq_mask, START_MASK & 0x7F);
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 0);
    EXPECT_EQ(blocks(m), (std::vector<Block>{{1, 0x8000, 0x7FFF}}));
    ASSERT_TRUE(m.wait_for(2200).returned);  // the third block starts at 1.47 s, ends at 2.27 s
    EXPECT_EQ(blocks(m), (std::vector<Block>{{1, 0x8000, 0x7FFF}, {2, 0, 0xFFFF}, {3, 0, 0xCFFF}}));
    EXPECT_EQ(m.dsp_bytes(), (Bytes{0x40, 0xF1, 0x14, 0xFF, 0x7F, 0x14, 0xFF, 0xFF, 0x14, 0xFF, 0xCF}));
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 0) << "the last block still plays";
    ASSERT_TRUE(m.wait_for(200).returned);
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 1);
    EXPECT_EQ(m.far_at(0, 0x3C), LINE7_VECTOR);
    EXPECT_EQ(cpu_irq_mask, START_MASK);
    EXPECT_EQ(m.dword(DRV_SEG, Dsp7::cs::play_vector_slot), 0u);
    EXPECT_EQ(m.outs_to({0x0A}).back(), (std::pair<uint16_t, uint8_t>{0x0A, 0x05}));
    EXPECT_EQ(m.dsp_bytes().size(), 11u) << "no halt at a natural end";
}

// Plays 3: the sample three times, its time constant sent once; a block of
// one byte at the page's start ends each play.
TEST(Dsp7Blocks, PlaysCountDownThenTheCardIsPutBack) {
    PlayMachine m;
    Far rec = m.record_at(0x1F000, 1, 0x1001);
    ASSERT_TRUE(m.play(rec, 22050, 3).returned);
    ASSERT_TRUE(m.wait_for(700).returned);  // 3 x 4097 bytes at 22222 a second: 553 ms
    const Bytes play = {0x14, 0xFF, 0x0F, 0x14, 0x00, 0x00};
    Bytes want = {0x40, 0xD3};
    for (int i = 0; i < 3; i++) want.insert(want.end(), play.begin(), play.end());
    EXPECT_EQ(m.dsp_bytes(), want);
    std::vector<Block> pair = {{1, 0xF000, 0x0FFF}, {2, 0, 0}};
    EXPECT_EQ(blocks(m), (std::vector<Block>{pair[0], pair[1], pair[0], pair[1], pair[0], pair[1]}));
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 1);
    EXPECT_EQ(m.far_at(0, 0x3C), LINE7_VECTOR);
}

// The end-of-block handler's runs on each of its paths: the saves, the
// request dropped, the end of interrupt, STI and the bytes-left test are one
// run up to the test's jump; the plays' test and the count's step end at
// their jumps; each CALL is a run of its own; the last run, POP DX, POP AX
// and IRET, stands at 0D4Bh, the return point of the end of playback's call;
// after the next block and after the sample again the call returns to 0D46h,
// whose short JMP over that call is a run of one. The three routines stand in.
void enter_block_isr() { EXPECT_TRUE(drv_dsp7_entry(0x0D19)); }
std::vector<Dsp7::Rid> g_isr_called;
template <Dsp7::Rid id>
void note_isr_call() {
    g_isr_called.push_back(id);
    Routine::ret_near();
}

TEST(Dsp7Blocks, TheHandlersExitRunsFromItsCallsReturnPoint) {
    using Rid = Dsp7::Rid;
    using driver_test::Run;
    const uint16_t isr = 0x0D19;
    const struct {
        uint32_t bytes_left;
        uint16_t plays_left;
        Rid called;
        uint16_t at;
        std::vector<Run> runs;
    } cases[] = {
        {0x100, 1, Rid::dsp_next_block, 0x0D4B, {{isr, 12}, {isr, 1}, {0x0D46, 1}, {0x0D4B, 3}}},
        {0, 0, Rid::dsp_play_restart, 0x0D4B, {{isr, 12}, {isr, 2}, {isr, 1}, {0x0D46, 1}, {0x0D4B, 3}}},
        {0, 2, Rid::dsp_play_restart, 0x0D4B, {{isr, 12}, {isr, 2}, {isr, 3}, {isr, 1}, {0x0D46, 1}, {0x0D4B, 3}}},
        {0, 1, Rid::dsp_play_finish, 0x0D4B, {{isr, 12}, {isr, 2}, {isr, 3}, {isr, 1}, {0x0D4B, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bytes_left << " " << c.plays_left);
        PlayMachine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        m.poke_word(DRV_SEG, Dsp7::cs::bytes_left, uint16_t(c.bytes_left));
        m.poke_word(DRV_SEG, uint16_t(Dsp7::cs::bytes_left + 2), uint16_t(c.bytes_left >> 16));
        m.poke_word(DRV_SEG, Dsp7::cs::dsp_plays_left, c.plays_left);
        g_isr_called.clear();
        driver_test::StandIn<Dsp7> next(Rid::dsp_next_block, note_isr_call<Rid::dsp_next_block>);
        driver_test::StandIn<Dsp7> restart(Rid::dsp_play_restart, note_isr_call<Rid::dsp_play_restart>);
        driver_test::StandIn<Dsp7> finish(Rid::dsp_play_finish, note_isr_call<Rid::dsp_play_finish>);
        EntryCharge charge;
        BlockStamps stamps;
        ASSERT_TRUE(m.run(enter_block_isr, RoutineKind::ISR, {}).returned);
        EXPECT_EQ(g_isr_called, std::vector<Rid>{c.called});
        ASSERT_FALSE(charge.offsets().empty());
        EXPECT_EQ(charge.offsets().back(), c.at);
        EXPECT_EQ(charge.charges().back(), 3u);
        EXPECT_EQ(driver_test::runs_of(stamps, 0, stamps.stamps.size() - 1), c.runs);
    }
}

// Entered at the next block's return point with the handler's saves on the
// stack, the handler takes the short JMP over the end of playback's call,
// then restores DX and AX on its way out.
void enter_block_isr_at_d46() {
    Routine::push(0x1234);  // AX
    Routine::push(0x5678);  // DX
    cpu_regs.AX = cpu_regs.DX = 0;
    EXPECT_TRUE(drv_dsp7_entry(0x0D46));
}
TEST(Dsp7Blocks, TheNextBlocksReturnPointJumpsToTheExit) {
    PlayMachine m;
    BlockStamps stamps;
    const CallResult r = m.run(enter_block_isr_at_d46, RoutineKind::ISR, {});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(cpu_regs.AX, 0x1234);
    EXPECT_EQ(cpu_regs.DX, 0x5678);
    EXPECT_EQ(driver_test::runs_of(stamps, 0, stamps.stamps.size()),
              (std::vector<driver_test::Run>{{0x0D46, 1}, {0x0D4B, 3}}));
}

// Renders the card from the time the test started it until now.
std::vector<int16_t> heard_since(uint64_t start) {
    return sound_test::render_in_steps(sb_render, sound_test::frame_ends(start, cpu_pit_now));
}

// An 8-bit tone of 500 Hz through the driver's start-up and slot 17, played
// twice: heard at its pitch for the length of two plays at 11111 bytes a
// second (time constant A6h), and kept as a WAV.
TEST(Dsp7Sound, EightBitSampleIsHeardAtItsRateForItsLength) {
    Dsp7Machine m;
    m.budget = 400'000'000;
    ASSERT_EQ(m.call_at(0x00).regs.AX, 11);
    const uint32_t n = 8000;
    Far rec{0x000E, uint16_t((0x40000 - 0x40) >> 4)};
    m.poke(rec.seg, uint16_t(rec.off + 4), {0x01});
    m.poke_word(rec.seg, uint16_t(rec.off + 8), uint16_t(n));
    for (uint32_t i = 0; i < n; i++)
        cpu_memory[0x40000 + i] = uint8_t(128 + std::lround(100 * std::sin(2 * std::numbers::pi * 500 * i / 11111.0)));
    uint64_t start = cpu_pit_now;
    int16_t none[1];
    sb_render(start, sound_test::RATE, none, 1);
    ASSERT_TRUE(m.call_at(0x33, {uint16_t(0), rec, uint16_t(11025), uint16_t(2)}).returned);
    ASSERT_TRUE(m.wait_for(1600).returned);
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 1);
    std::vector<int16_t> s = heard_since(start);
    size_t first = 0, last = 0;
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] != 0) {
            if (first == 0) first = i;
            last = i;
        }
    EXPECT_NEAR(double(last - first) / sound_test::RATE, 2.0 * n / 11111, 0.005);
    EXPECT_NEAR(sound_test::measure_frequency(s, first, last), 500, 1);
    double peak = sound_test::wav_strongest_frequency("dsp7_eight_bit.wav", s, 0.1, 1.0);
    if (peak < 0) GTEST_SKIP() << "sox not available";
    EXPECT_NEAR(peak, 500, sound_test::SOX_LINE_HZ);
}

struct AdpcmCase {
    const char* what;
    uint8_t format, first, later;
    const sb_test::TestAdpcm* coding;
};

// A sample of each ADPCM format across a page, played twice: the first
// block of each play takes the command with reference byte, the later one
// the command without; each block ends with its interrupt; and what the card
// plays is what the test's decoder makes of the bytes.
TEST(Dsp7Sound, AdpcmBlocksChainAndDecode) {
    const AdpcmCase cases[] = {{"4-bit", 3, 0x75, 0x74, &sb_test::ADPCM4},
                               {"2.6-bit", 4, 0x77, 0x76, &sb_test::ADPCM26},
                               {"2-bit", 5, 0x17, 0x16, &sb_test::ADPCM2}};
    for (const AdpcmCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlayMachine m;
        const uint32_t at = 0x4FF00, length = 0x200;
        Far rec = m.record_at(at, uint8_t(0x10 | c.format), length);  // bits 4-7 are not read
        uint32_t seed = 99;
        for (uint32_t i = 0; i < length; i++) cpu_memory[at + i] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        cpu_memory[at] = 0x70;

        int level = 0, step = 0;
        std::vector<uint8_t> one_play = c.coding->decode(cpu_memory + at, 0x100, true, &level, &step);
        std::vector<uint8_t> rest = c.coding->decode(cpu_memory + at + 0x100, 0x100, false, &level, &step);
        one_play.insert(one_play.end(), rest.begin(), rest.end());
        std::vector<uint8_t> want = one_play;
        want.insert(want.end(), one_play.begin(), one_play.end());

        uint64_t start = cpu_pit_now;
        int16_t none[1];
        sb_render(start, sound_test::RATE, none, 1);
        ASSERT_TRUE(m.play(rec, 11025, 2).returned);
        ASSERT_TRUE(m.wait_for(uint32_t(want.size() * 1000 / 11111 + 50)).returned);
        const Bytes play = {c.first, 0xFF, 0x00, c.later, 0xFF, 0x00};
        Bytes bytes = {0x40, 0xA6};
        bytes.insert(bytes.end(), play.begin(), play.end());
        bytes.insert(bytes.end(), play.begin(), play.end());
        EXPECT_EQ(m.dsp_bytes(), bytes);
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 1);

        // The values heard follow the decoded ones in order (a run of equal
        // samples heard as one); between blocks the card may be silent for
        // the moment the interrupt takes.
        std::vector<int16_t> s = heard_since(start);
        size_t last_run = want.size() - 1;  // where the final run of equal samples starts
        while (last_run > 0 && want[last_run - 1] == want.back()) last_run--;
        size_t j = 0, gaps = 0;
        bool started = false;
        for (size_t i = 0; i < s.size(); i++) {
            int heard = s[i] / 64 + 128;
            if (!started) {
                if (heard == 128 && want[0] != 128) continue;
                started = true;
            }
            if (heard == want[j]) continue;
            size_t k = j;
            while (k + 1 < want.size() && want[k + 1] == want[j]) k++;
            if (k + 1 < want.size() && heard == want[k + 1]) {
                j = k + 1;
                continue;
            }
            if (heard == 128 && j >= last_run) break;  // the end
            if (heard == 128) {
                gaps++;
                continue;
            }
            FAIL() << "rendered sample " << i << " is " << heard << ", decoded sample " << j << " is " << int(want[j]);
        }
        EXPECT_GE(j, last_run);
        EXPECT_LE(gaps, 6u);
    }
}

struct StopCase {
    const char* what;
    uint16_t slot;
    std::vector<FixtureArg> args;
    Bytes more;  // bytes to the DSP after the halt
};

// A sample repeating until stopped; each way of stopping it halts the DSP
// and puts back channel 1's mask, the interrupt mask and the vector.
TEST(Dsp7Sound, StopPutsTheVectorAndTheMaskBack) {
    const StopCase cases[] = {
        {"voice stop", 5, {uint16_t(0), uint16_t(0x100)}, {}},
        {"notes off", 10, {uint16_t(0)}, {}},
        {"silence", 2, {}, {}},
        {"shut-down", 1, {}, {0xD3}},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlayMachine m;
        Far rec = m.record_at(0x40000, 1, 300);
        ASSERT_TRUE(m.play(rec, 11025, 0).returned);
        ASSERT_TRUE(m.wait_for(100).returned);  // some three plays
        EXPECT_EQ(m.far_at(0, 0x3C), PLAY_HANDLER);
        EXPECT_EQ(m.call_at(0x36, {uint16_t(0)}).regs.AX, 0) << "playing";
        m.outs.clear();
        CallResult r;
        switch (c.args.size()) {
        case 0: r = m.call_at(uint16_t(3 * c.slot)); break;
        case 1: r = m.call_at(uint16_t(3 * c.slot), {c.args[0]}); break;
        default: r = m.call_at(uint16_t(3 * c.slot), {c.args[0], c.args[1]}); break;
        }
        ASSERT_TRUE(r.returned);
        Bytes want = {0xD0};
        want.insert(want.end(), c.more.begin(), c.more.end());
        EXPECT_EQ(m.dsp_bytes(), want);
        EXPECT_EQ(m.outs_to({0x0A, 0x21}), (Writes{{0x0A, 0x05}, {0x21, START_MASK}}));
        EXPECT_EQ(m.far_at(0, 0x3C), LINE7_VECTOR);
        EXPECT_EQ(cpu_irq_mask, START_MASK);
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 1);
        EXPECT_EQ(m.call_at(0x36, {uint16_t(0)}).regs.AX, 1);
        // Nothing plays on: no interrupt reaches the card's old vector.
        m.outs.clear();
        ASSERT_TRUE(m.wait_for(100).returned);
        EXPECT_TRUE(m.dsp_bytes().empty());
    }
}

// A sample of length 0 plays nothing, on an idle card and on one that
// plays: the playing sample is stopped as for any new one, and no block,
// command or vector follows.
TEST(Dsp7Sound, EmptySamplePlaysNothing) {
    for (bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        PlayMachine m;
        if (playing) {
            ASSERT_TRUE(m.play(m.record_at(0x40000, 1, 5000), 8000, 1).returned);
            ASSERT_TRUE(m.wait_for(20).returned);
        }
        m.outs.clear();
        ASSERT_TRUE(m.play(m.record_at(0x50000, 1, 0), 8000, 1).returned);
        EXPECT_EQ(m.dsp_bytes(), playing ? Bytes{0xD0} : Bytes{});
        EXPECT_TRUE(blocks(m).empty());
        EXPECT_EQ(m.far_at(0, 0x3C), LINE7_VECTOR);
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 1);
        EXPECT_EQ(m.call_at(0x36, {uint16_t(0)}).regs.AX, 1) << "idle";
    }
}

// The sample start's own runs, from 102Ch to the FM branch at 1064h: the
// frame, the voice's load and the test for 10 with its jump (7), the test
// for 0 (2), the CALL of dsp_play_stop, the record's reading after its
// return (10), the exit POP DI; POP SI; POP BP; RETF. The 56 bytes put the
// stop's return at 1040h and the exit, where the DSP start returns and the
// other voices' test jumps, at 1060h: those runs report there, an empty
// sample's (no DSP start) too.
TEST(Dsp7Sound, VoiceZerosStartChargesItsStopsCall) {
    using driver_test::Run;
    const struct {
        const char* what;
        uint16_t voice;
        uint32_t length;
        std::vector<Run> runs;
    } cases[] = {
        {"voice 0, empty", 0, 0, {{0x102C, 7}, {0x102C, 2}, {0x102C, 1}, {0x1040, 10}, {0x1060, 4}}},
        {"voice 0, a sample", 0, 16, {{0x102C, 7}, {0x102C, 2}, {0x102C, 1}, {0x1040, 10}, {0x1060, 4}}},
        {"voice 3", 3, 16, {{0x102C, 7}, {0x102C, 2}, {0x1060, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayMachine m;
        Far rec = m.record_at(0x50000, 1, c.length);
        BlockStamps stamps;
        ASSERT_TRUE(m.call_at(0x33, {c.voice, rec, uint16_t(8000), uint16_t(1)}).returned);
        std::vector<Run> runs;
        for (size_t i = 0; i < stamps.stamps.size(); i++)
            if (stamps.stamps[i].ip >= 0x102C && stamps.stamps[i].ip < 0x1064)
                runs.push_back({stamps.stamps[i].ip, stamps.charge(i)});
        EXPECT_EQ(runs, c.runs);
    }
}

// A new sample on voice 0 while one plays: the old one halted and undone,
// then the new one started with its own time constant; a stop while idle
// sends nothing.
TEST(Dsp7Sound, NewSampleEndsTheOneThatPlays) {
    PlayMachine m;
    Far a = m.record_at(0x40000, 1, 5000);
    Far b = m.record_at(0x50000, 3, 100);
    ASSERT_TRUE(m.play(a, 8000, 1).returned);
    ASSERT_TRUE(m.wait_for(20).returned);
    m.outs.clear();
    ASSERT_TRUE(m.play(b, 22050, 1).returned);
    EXPECT_EQ(m.dsp_bytes(), (Bytes{0xD0, 0x40, 0xD3, 0x75, 0x63, 0x00}));
    Writes masks = m.outs_to({0x21});
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0].second, START_MASK) << "the old start's mask back";
    EXPECT_EQ(m.far_at(0, 0x3C), PLAY_HANDLER);
    EXPECT_EQ(m.far_at(DRV_SEG, Dsp7::cs::play_vector_slot), LINE7_VECTOR);
    ASSERT_TRUE(m.wait_for(100).returned);
    EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 1);
    m.outs.clear();
    ASSERT_TRUE(m.call_at(0x0F, {uint16_t(0), uint16_t(0)}).returned);
    EXPECT_TRUE(m.outs.empty());
}

// The playback routines entered at their starts and at each of their
// points, with the words their starts pushed on the stack and every callee
// a bare RET: a run that starts at a point the routine's calls return to
// reports that point, whether the routine was entered there or ran into it
// from its start, and so does the way out after the high count byte's
// call, whose return the bytes up to the next routine fix (0D11h, 0D8Ah,
// 0DD0h); the runs after the calls whose return points are not known, and
// after jumps, stand at the routine's start. Entered at a point, the
// routine runs the runs from that point on. The end of playback saves its
// registers and puts the card back in one run up to the vector's call.
std::vector<uint16_t> g_pushed;
uint16_t g_point;
bool is_entry(uint16_t off) {
    for (const Dsp7::Accepted& a : Dsp7::accepted)
        if (a.off == off) return true;
    return false;
}
void enter_at_point() {
    for (uint16_t w : g_pushed) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
    }
    EXPECT_TRUE(drv_dsp7_entry(g_point));
}

TEST(Dsp7Blocks, ThePlaybackRoutinesRunsReportTheirReturnPoints) {
    using Rid = Dsp7::Rid;
    using driver_test::Run;
    const struct {
        const char* what;
        Rid routine, next;  // the routine and the one after it
        std::vector<uint16_t> pushed;  // the words its start pushes
        std::vector<Run> runs;         // from its start
    } cases[] = {
        {"start", Rid::dsp_play_start, Rid::dsp_block_isr, {0, 0, 8000, 0, 1, 0, 0},
         {{0x0C4C, 14}, {0x0C75, 5}, {0x0C8A, 5}, {0x0C4C, 4}, {0x0C4C, 6}, {0x0CB3, 4}, {0x0CC0, 1},
          {0x0CC3, 8}, {0x0C4C, 2}, {0x0C4C, 1}, {0x0D02, 3}, {0x0D0C, 2}, {0x0D11, 8}}},
        {"next block", Rid::dsp_next_block, Rid::dsp_play_restart, {0, 0},
         {{0x0D53, 5}, {0x0D64, 2}, {0x0D6C, 3}, {0x0D53, 1}, {0x0D7B, 3}, {0x0D85, 2}, {0x0D8A, 3}}},
        {"restart", Rid::dsp_play_restart, Rid::dsp_play_finish, {0, 0, 0},
         {{0x0D8D, 11}, {0x0DB1, 2}, {0x0DB9, 2}, {0x0DC1, 3}, {0x0DCB, 2}, {0x0DD0, 4}}},
        {"finish", Rid::dsp_play_finish, Rid::dsp_play_stop, {0, 0, 0}, {{0x0DD4, 10}, {0x0DEB, 9}}},
        {"stop", Rid::dsp_play_stop, Rid::dsp_halt, {0, 0, 0}, {{0x0DFF, 2}, {0x0DFF, 4}, {0x0E0D, 7}, {0x0E21, 9}}},
    };
    driver_test::StandIn<Dsp7> write(Rid::dsp_write), count(Rid::dsp_block_count), dma(Rid::dma1_setup),
        linear(Rid::dma_linear_address), install(Rid::irq_install), restore(Rid::irq_restore),
        halt(Rid::dsp_halt);
    for (const auto& c : cases) {
        const uint16_t start = Dsp7::addr[size_t(c.routine)].off, end = Dsp7::addr[size_t(c.next)].off;
        ASSERT_EQ(c.runs.front().at, start) << c.what;
        for (size_t from = 0; from < c.runs.size(); from++) {
            const uint16_t point = c.runs[from].at;
            if (from > 0 && (point == start || !is_entry(point))) continue;
            SCOPED_TRACE(testing::Message() << c.what << " at " << std::hex << point);
            PlayMachine m;
            cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
            m.poke(DRV_SEG, Dsp7::cs::output_command, {0x14});
            m.poke_word(DRV_SEG, Dsp7::cs::dsp_play_idle, 0);
            cpu_regs.CX = 8000, cpu_regs.SI = 1;  // the rate and an 8-bit sample, for the start's own pushes
            g_pushed = from == 0 ? std::vector<uint16_t>{} : c.pushed, g_point = point;
            BlockStamps stamps;
            ASSERT_TRUE(m.run(enter_at_point, RoutineKind::NEAR, {}).returned);
            std::vector<Run> runs;
            for (size_t i = 0; i < stamps.stamps.size(); i++)
                if (stamps.stamps[i].ip >= start && stamps.stamps[i].ip < end)
                    runs.push_back({stamps.stamps[i].ip, stamps.charge(i)});
            EXPECT_EQ(runs, std::vector<Run>(c.runs.begin() + std::ptrdiff_t(from), c.runs.end()));
        }
    }
}

// The stop's idle test and each pass of the halt's first wait compare the
// idle word in memory with one CMP: entered while idle, each reads it once.
TEST(Dsp7Blocks, TheStopAndTheHaltReadTheIdleWordOnceForTheirTest) {
    for (const Dsp7::Rid id : {Dsp7::Rid::dsp_play_stop, Dsp7::Rid::dsp_halt}) {
        SCOPED_TRACE(Dsp7::addr[size_t(id)].name);
        PlayMachine m;
        m.poke_word(DRV_SEG, Dsp7::cs::dsp_play_idle, 1);
        g_pushed = {}, g_point = Dsp7::addr[size_t(id)].off;
        size_t reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(m.run(enter_at_point, RoutineKind::NEAR, {}).returned);
            for (const ReadSeen& r : log.all()) reads += r.linear == cpu_linear(DRV_SEG, Dsp7::cs::dsp_play_idle);
        }
        EXPECT_EQ(reads, 1u);
    }
}

// The next block's runs, entered at its start and at 0D6Ch (after the DMA
// set-up) with every callee a bare RET: from 0D6Ch the command's load, CMP
// and JZ; DEC for an ADPCM command; the CALL of its write alone; then the
// count's load with its low byte's call at 0D7Bh, the high byte's MOV and
// CALL at 0D85h, and the way out. From the start the runs after its first
// two calls report their return points 0D64h and 0D6Ch. The command sent
// is the first block's less one for ADPCM.
std::vector<uint8_t> g_written;
void note_write() {
    g_written.push_back(uint8_t(cpu_regs.AX >> 8));
    Routine::ret_near();
}

TEST(Dsp7Blocks, TheNextBlocksCommandStretchChargesItsInstructions) {
    using Rid = Dsp7::Rid;
    using driver_test::Run;
    const uint16_t start = Dsp7::addr[size_t(Rid::dsp_next_block)].off;
    const std::vector<Run> after_dma = {{0x0D7B, 3}, {0x0D85, 2}, {0x0D8A, 3}};
    const struct {
        uint16_t point;
        uint8_t first, sent;
        std::vector<Run> runs;
    } cases[] = {
        {0x0D6C, 0x14, 0x14, driver_test::joined({{0x0D6C, 3}, {start, 1}}, after_dma)},
        {0x0D6C, 0x75, 0x74, driver_test::joined({{0x0D6C, 3}, {start, 1}, {start, 1}}, after_dma)},
        {start, 0x14, 0x14, driver_test::joined({{start, 5}, {0x0D64, 2}, {0x0D6C, 3}, {start, 1}}, after_dma)},
        {start, 0x17, 0x16,
         driver_test::joined({{start, 5}, {0x0D64, 2}, {0x0D6C, 3}, {start, 1}, {start, 1}}, after_dma)},
    };
    driver_test::StandIn<Dsp7> write(Rid::dsp_write, note_write), count(Rid::dsp_block_count),
        dma(Rid::dma1_setup);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.point << " " << int(c.first));
        PlayMachine m;
        m.poke(DRV_SEG, Dsp7::cs::output_command, {c.first});
        m.poke_word(DRV_SEG, Dsp7::cs::dma_count, 0x1234);
        g_pushed = c.point == start ? std::vector<uint16_t>{} : std::vector<uint16_t>{0, 0};
        g_point = c.point;
        g_written.clear();
        cpu_regs.CX = 0x1234;  // the count the stand-in block count leaves
        BlockStamps stamps;
        ASSERT_TRUE(m.run(enter_at_point, RoutineKind::NEAR, {}).returned);
        EXPECT_EQ(driver_test::runs_of(stamps, 0, stamps.stamps.size() - 1), c.runs);
        EXPECT_EQ(g_written, (std::vector<uint8_t>{c.sent, 0x34, 0x12}));
    }
}

// The halt's runs when the playback has already ended: PUSHF, three
// pushes, MOV AH,D0h, the port's MOV and ADD and MOV CX,100 before the
// first pass; DEC CX and JZ; STI with the idle test and its JZ out, one run;
// then MOV
// AL,AH, OUT, STI, three pops, POPF and RET. And when the card never shows
// busy: 99 passes (each polling at its jump back), then D0h.
TEST(Dsp7Blocks, TheHaltsRunsChargeTheirInstructions) {
    using driver_test::Run;
    const uint16_t at = Dsp7::addr[size_t(Dsp7::Rid::dsp_halt)].off;
    for (bool idle : {true, false}) {
        SCOPED_TRACE(idle ? "idle" : "never busy");
        PlayMachine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        m.poke_word(DRV_SEG, Dsp7::cs::dsp_play_idle, idle ? 1 : 0);
        BlockStamps stamps;
        ASSERT_TRUE(m.run(dsp_halt<Dsp7>, RoutineKind::NEAR, {}).returned);
        std::vector<Run> runs;
        for (size_t i = 0; i < stamps.stamps.size(); i++) runs.push_back({stamps.stamps[i].ip, stamps.charge(i)});
        std::vector<Run> want = {{at, 8}};
        for (int pass = 0; pass < (idle ? 1 : 99); pass++) {
            want.insert(want.end(), {{at, 2}, {at, 3}});
            if (!idle) want.push_back({at, 4});
        }
        if (!idle) want.push_back({at, 2});  // the count run down
        want.push_back({at, 8});
        EXPECT_EQ(runs, want);
    }
}

}  // namespace
