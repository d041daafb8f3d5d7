// FMA7's sample player: the start's chip and timer set-up, the handlers'
// level writes through vector 8 at the sample rate, the BIOS tick chained,
// and the end of playback putting the timer back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/opl_sample_entries.h"
#include "drivers/fma7/tests/fma7_machine.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"

using namespace fma7_test;
using driver_test::wait;
using driver_test::wait_ms;

namespace JABWELL_TEST_ID {

constexpr uint16_t REC = 0x0800;  // SampleRecord in the caller's data
constexpr Far BIOS_TIMER{0xFE08, 0xF000};

class SampleMachine : public Fma7Machine {
public:
    SampleMachine() {
        for (int i = 0; i < 256; i++) poke(DRV_SEG, uint16_t(Fma7::cs::level_table + i), {uint8_t(i & 0x3F)});
        poke(DRV_SEG, Fma7::cs::last_level, {0xFF});
        poke_word(DRV_SEG, Fma7::cs::game_timer_divisor, 11932);
        poke_word(0, 0x20, BIOS_TIMER.off);
        poke_word(0, 0x22, BIOS_TIMER.seg);
    }
    void set_sample(uint8_t format, const std::vector<uint8_t>& data) { set_sound(REC, format, data); }
    CallResult start(uint16_t rate, uint16_t passes, uint16_t first = 0) {
        return call_at(0x33, {first, Far{REC, DATA_SEG}, rate, passes});
    }
    std::vector<uint8_t> levels() const {
        std::vector<uint8_t> v;
        for (OplWrite w : opl_writes())
            if (w.reg == 0x40) v.push_back(w.value);
        return v;
    }
};

const std::vector<OplWrite> SET_UP = {{0x01, 0x20}, {0x20, 0x21}, {0x60, 0xF0}, {0x80, 0xF0}, {0xC0, 0x01},
                                      {0xE0, 0x00}, {0x43, 0x3F}, {0xA0, 0x8F}, {0xB0, 0x2E}, {0xB0, 0x20},
                                      {0xA0, 0x00}};

TEST(Fma7Sample, StartSetsUpTheChipTheVectorAndTheRate) {
    SampleMachine m;
    m.set_sample(0, {10, 11, 12, 13, 14});
    CallResult r = m.start(8000, 1);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.opl_writes(), SET_UP);
    EXPECT_EQ(m.far_at(0, 0x20), (Far{0x09BB, DRV_SEG}));
    EXPECT_EQ(m.far_at(DRV_SEG, Fma7::cs::saved_timer_vector), BIOS_TIMER);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::chain_reload), 80);  // 11932 / 149
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::play_idle), 0);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::data_end), REC + 0x32 + 4);
    std::vector<std::pair<uint16_t, uint8_t>> pit;
    for (auto o : m.outs)
        if (o.first == 0x40 || (o.first == 0x43 && o.second == 0x36)) pit.push_back(o);
    EXPECT_EQ(pit, (std::vector<std::pair<uint16_t, uint8_t>>{
                       {0x43, 0x36}, {0x40, 0}, {0x40, 0}, {0x43, 0x36}, {0x40, 149}, {0x40, 0}}));
    EXPECT_EQ(r.regs.IF, 1);
}

TEST(Fma7Sample, StartEnteredAfterEachCallWritesWhatFollows) {
    opl_sample_test::expect_start_entries_write_what_follows<Fma7, Fma7Machine>();
}

TEST(Fma7Sample, SampleStartReadsTheRecordAfterThePassesAndOnlyWhereItsPathDoes) {
    opl_sample_test::expect_start_reads_the_record_after_the_passes<Fma7, Fma7Machine>();
}

TEST(Fma7Sample, StartsRunsAfterItsWritesBeginAtTheirReturns) {
    opl_sample_test::expect_start_runs_begin_at_the_writes_returns<Fma7, Fma7Machine>();
}

TEST(Fma7Sample, StartsPointsReportThemselvesOnce) {
    opl_sample_test::expect_start_points_report_once<Fma7, Fma7Machine>();
}

TEST(Fma7Sample, StartsWaysOutChargeTheirInstructions) {
    opl_sample_test::expect_start_ways_out_charge_their_instructions<Fma7, Fma7Machine>();
}

TEST(Fma7Sample, StartsTailChargesEachRatePath) {
    opl_sample_test::expect_start_tail_runs_by_rate<Fma7, Fma7Machine>();
}

TEST(Fma7Sample, PassCountIsReadAtItsTestAndItsDecrement) {
    opl_sample_test::expect_pass_count_read_at_its_test_and_decrement<Fma7, Fma7Machine>();
}

TEST(Fma7Sample, ThePositionIsSteppedInPlace) {
    opl_sample_test::expect_position_stepped_in_place<Fma7, Fma7Machine>();
}

TEST(Fma7Sample, EndOfPlaybacksWritesRunFromTheReturnBefore) {
    opl_sample_test::expect_end_of_playback_runs<Fma7, Fma7Machine>();
    opl_sample_test::expect_pass_decrement_charged<Fma7, Fma7Machine>();
}

TEST(Fma7OplSample, LevelWriteChargesItsTailAfterTheDelay) {
    opl_sample_test::expect_level_write_runs<Fma7, Fma7Machine>();
}

TEST(Fma7OplSample, ChainStepChargesBothWaysOut) {
    opl_sample_test::expect_chain_step_runs<Fma7, Fma7Machine>();
}

TEST(Fma7OplSample, StartChargesItsSetUpByFormatAndLength) {
    opl_sample_test::expect_start_first_runs_by_format<Fma7, Fma7Machine>();
}

TEST(Fma7OplSample, StartsSetUpWritesChargeTheirRuns) {
    opl_sample_test::expect_start_set_up_writes_charge_their_runs<Fma7, Fma7Machine>();
}

TEST(Fma7OplSample, StartsTimerWaitChargesEachPass) {
    opl_sample_test::expect_start_wait_passes_charge_eight<Fma7, Fma7Machine>();
}

TEST(Fma7OplSample, EachHandlerOpensWithItsPushes) {
    opl_sample_test::expect_handlers_open_with_their_pushes<Fma7, Fma7Machine>();
}

TEST(Fma7OplSample, DeltaHandlersTickChargesEachPhasesRuns) {
    opl_sample_test::expect_delta_tick_runs_by_phase<Fma7, Fma7Machine>();
}

TEST(Fma7OplSample, StartsRunAfterTheStopReportsItsReturn) {
    opl_sample_test::expect_start_runs_on_at_the_stops_return<Fma7, Fma7Machine>(0);
}

// The slot's JMP and the frame's test of the first word come before.
TEST(Fma7OplSample, TheStartSavesDsBeforeTheStop) {
    opl_sample_test::expect_start_saves_ds_before_the_stop<Fma7, Fma7Machine>(0, 1 + 4);
}

// The start's 17 bytes up to the stop's return at 0B5Ch: PUSH BP; MOV
// BP,SP; CMP word [BP+6],0; JZ (9), the way out POP BP; RETF (2), then the
// JZ's landing at 0B56h: PUSH DS; PUSH CS; POP DS; CALL (6). A first word
// of 0 runs from there; any other leaves on the run after the JZ.
TEST(Fma7OplSample, TheStartsTestJumpsOverItsWayOutToTheStop) {
    const struct {
        uint16_t first;
        std::vector<driver_test::Run> runs;
    } cases[] = {{0, {{0x0B4B, 4}, {0x0B56, 4}, {0x0B5C, 9}}}, {3, {{0x0B4B, 4}, {0x0B4B, 2}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        driver_test::StandIn<Fma7> stop(Fma7::Rid::opl_sample_stop);
        SampleMachine m;
        m.set_sample(0, {});
        BlockStamps blocks;
        ASSERT_TRUE(m.start(8000, 1, c.first).returned);
        const size_t at = blocks.find(0x0B4B);
        ASSERT_LT(at, blocks.stamps.size());
        EXPECT_EQ(driver_test::runs_of(blocks, at, at + c.runs.size() - 1), c.runs);
        if (c.first != 0) {
            EXPECT_EQ(blocks.stamps.size(), at + c.runs.size()) << "nothing after the way out";
        }
    }
}

TEST(Fma7Sample, RatesAreClampedAndAStartNotForThisVoiceDoesNothing) {
    const std::pair<uint16_t, uint16_t> rates[] = {{50, 11931}, {100, 11931}, {20000, 59}, {0x9000, 59}};
    for (auto [rate, d] : rates) {
        SampleMachine m;
        m.set_sample(0, {1, 2});
        ASSERT_TRUE(m.start(rate, 1).returned);
        EXPECT_EQ(m.outs.back(), (std::pair<uint16_t, uint8_t>{0x40, uint8_t(d >> 8)})) << rate;
        EXPECT_EQ(m.outs[m.outs.size() - 2], (std::pair<uint16_t, uint8_t>{0x40, uint8_t(d)})) << rate;
    }
    SampleMachine m;
    m.set_sample(0, {1, 2});
    ASSERT_TRUE(m.start(8000, 1, 1).returned);
    EXPECT_TRUE(m.outs.empty());
    EXPECT_TRUE(m.writes().empty());
}

TEST(Fma7Sample, EightBitSamplePlaysOnceAndEnds) {
    SampleMachine m;
    m.set_sample(0, {10, 11, 12, 13, 14});
    ASSERT_TRUE(m.start(8000, 1).returned);
    m.outs.clear();
    wait_ms = 20;
    ASSERT_TRUE(m.run(wait, RoutineKind::NEAR, {}).returned);
    // The last byte is not played; the end writes 40h = 01h.
    EXPECT_EQ(m.levels(), (std::vector<uint8_t>{10, 11, 12, 13, 1}));
    auto w = m.opl_writes();
    EXPECT_EQ(std::vector<OplWrite>(w.end() - 3, w.end()),
              (std::vector<OplWrite>{{0xB0, 0x01}, {0x40, 0x01}, {0x00, 0x00}}));
    EXPECT_EQ(m.far_at(0, 0x20), BIOS_TIMER);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::play_idle), 1);
    std::vector<std::pair<uint16_t, uint8_t>> pit;
    for (auto o : m.outs)
        if (o.first == 0x40 || o.first == 0x43) pit.push_back(o);
    EXPECT_EQ(pit, (std::vector<std::pair<uint16_t, uint8_t>>{{0x43, 0x36}, {0x40, 11932 & 0xFF}, {0x40, 11932 >> 8}}));
}

TEST(Fma7Sample, DeltaCodesStepFromTheReference) {
    SampleMachine m;
    for (int i = 0; i < 16; i++) m.poke(DRV_SEG, uint16_t(Fma7::cs::delta_table + i), {uint8_t(i < 8 ? i : i - 16)});
    m.set_sample(6, {20, 0x1F, 0x23, 0x00});  // +1, -1, +2, +3, then the end
    ASSERT_TRUE(m.start(8000, 1).returned);
    EXPECT_EQ(m.far_at(0, 0x20), (Far{0x0A66, DRV_SEG}));
    m.outs.clear();
    wait_ms = 20;
    ASSERT_TRUE(m.run(wait, RoutineKind::NEAR, {}).returned);
    EXPECT_EQ(m.levels(), (std::vector<uint8_t>{21, 20, 22, 25, 1}));
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::play_idle), 1);
}

// A tick that finds the data's end jumps back to the chain step: a poll
// point, after the end of playback when the last pass ran out (whose register
// writes poll in their own delays). Levels equal to the last one write no
// register, so the ticks that play pass no poll.
uint16_t isr_at;
void enter_isr() { EXPECT_TRUE(drv_fma7_entry(isr_at)); }

TEST(Fma7Sample, AnEndOfTheDataPollsOnItsWayToTheChainStep) {
    struct Case {
        const char* what;
        uint16_t isr;
        uint8_t plays_left;
    };
    for (Case c : {Case{"8-bit, a pass to come", 0x09BB, 2}, Case{"8-bit, the last pass", 0x09BB, 1},
                   Case{"delta, a pass to come", 0x0A66, 2}, Case{"delta, the last pass", 0x0A66, 1},
                   Case{"8-bit, endless", 0x09BB, 0}}) {
        SampleMachine m;
        m.poke(DRV_SEG, Fma7::cs::last_level, {0x00});
        m.set_sample(0, {0, 0, 0});
        m.poke_word(DRV_SEG, Fma7::cs::data_start, REC + 0x32);
        m.poke_word(DRV_SEG, uint16_t(Fma7::cs::data_start + 2), DATA_SEG);
        m.poke_word(DRV_SEG, Fma7::cs::play_pos, REC + 0x32 + 2);
        m.poke_word(DRV_SEG, uint16_t(Fma7::cs::play_pos + 2), DATA_SEG);
        m.poke_word(DRV_SEG, Fma7::cs::data_end, REC + 0x32 + 2);
        m.poke(DRV_SEG, Fma7::cs::plays_left, {c.plays_left});
        m.poke(DRV_SEG, Fma7::cs::nibble_phase, {0x00});
        m.poke_word(DRV_SEG, Fma7::cs::chain_count, 5);
        m.poke_word(DRV_SEG, Fma7::cs::play_idle, 0);
        std::vector<uint32_t> no_traces;
        PollTrail trail(no_traces);
        BlockStamps blocks;
        isr_at = c.isr;
        ASSERT_TRUE(m.run(enter_isr, RoutineKind::ISR, {}).returned) << c.what;
        size_t jumps = 0;
        for (const auto& p : trail.polls) jumps += p.target != 0x079E && p.target != 0x07AB;
        EXPECT_EQ(jumps, 1u) << c.what;
        EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::play_idle), c.plays_left == 1 ? 1 : 0) << c.what;
        // After the end of playback's last write the jump is a run of its
        // own: one instruction at the call's return offset.
        const size_t jump = blocks.find(c.isr == 0x09BB ? 0x0A64 : 0x0B49);
        ASSERT_EQ(jump < blocks.stamps.size(), c.plays_left == 1) << c.what;
        if (c.plays_left == 1) {
            EXPECT_EQ(blocks.charge(jump), 1u) << c.what;
        }
    }
}

TEST(Fma7Sample, RepeatingSampleRunsAtItsRateWithTheBiosTickChained) {
    SampleMachine m;
    std::vector<uint8_t> data(65, 0);
    for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i & 1 ? 30 : 40);  // a level write every tick
    m.set_sample(0, data);
    uint32_t ticks_before = m.word(0, 0x46C);
    ASSERT_TRUE(m.start(8000, 0).returned);
    m.outs.clear();
    wait_ms = 1000;
    m.budget = 200'000'000;
    ASSERT_TRUE(m.run(wait, RoutineKind::NEAR, {}).returned);
    // 1193182 / 149 sample ticks a second, one in 65 without a write; the
    // BIOS tick once in 80 of them.
    double tick_rate = 1193182.0 / 149;
    EXPECT_NEAR(double(m.levels().size()), tick_rate * 64 / 65, tick_rate * 0.01);
    EXPECT_NEAR(double(m.word(0, 0x46C) - ticks_before), tick_rate / 80, 2);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::play_idle), 0);
    // Silence stops it at the next tick and puts the timer back.
    ASSERT_TRUE(m.call_at(0x06).returned);
    EXPECT_EQ(m.far_at(0, 0x20), BIOS_TIMER);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::play_idle), 1);
}

}  // namespace
