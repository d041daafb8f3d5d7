// DSP7's slots as far as they differ from FMA7's: the voice map (voice 0
// through the DSP, voice 10 through the FM chip's sample player), the
// silence and shut-down slots, the sample status, and the offsets the
// driver can be entered at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "drivers/common/tests/fm_bend_runs.h"
#include "drivers/common/tests/fm_inner_entries.h"
#include "drivers/common/tests/fm_init_runs.h"
#include "drivers/common/tests/fm_note_on_runs.h"
#include "drivers/common/tests/fm_notes_off_runs.h"
#include "drivers/common/tests/fm_sample_rate_runs.h"
#include "drivers/common/tests/fm_set_frequency_runs.h"
#include "drivers/common/tests/fm_set_instrument_runs.h"
#include "drivers/common/tests/opl_flags.h"
#include "drivers/common/tests/opl_polls.h"
#include "drivers/common/tests/opl_sample_entries.h"
#include "drivers/dsp7/tests/dsp7_machine.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"

using namespace dsp7_test;

namespace JABWELL_TEST_ID {

constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400, REC = 0x0800;

TEST(Dsp7Slots, SilenceKeysEveryChannelOffAndShutDownTurnsTheSpeakerOff) {
    for (uint16_t slot : {2, 1}) {
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        CallResult r = m.call_at(uint16_t(3 * slot));
        ASSERT_TRUE(r.returned) << slot;
        EXPECT_EQ(m.opl_write_count(), 45u) << slot;
        EXPECT_EQ(m.dsp_bytes(), slot == 1 ? std::vector<uint8_t>{0xD3} : std::vector<uint8_t>{}) << slot;
        EXPECT_TRUE(m.outs_to({0x0A, 0x21, 0x20}).empty()) << slot;
    }
}

// Each step of slots 2 and 1 is charged at its own offset: the sample
// player's stop, the DSP's stop and the far return (slot 1: the speaker's
// command after them).
TEST(Dsp7Slots, SilenceAndShutDownChargeEachStepAtItsOffset) {
    struct Case {
        uint16_t slot;
        std::vector<std::pair<uint16_t, uint64_t>> blocks;
    };
    const Case cases[] = {
        {2, {{0x003F, 1}, {0x0042, 1}, {0x0045, 3}, {0x004B, 1}, {0x004E, 1}, {0x0051, 1}}},
        {1, {{0x0A05, 1}, {0x0A08, 1}, {0x0A0B, 3}, {0x0A11, 1}, {0x0A14, 1}, {0x0A17, 2}}},
    };
    for (const Case& c : cases) {
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        EntryCharge charge;
        ASSERT_TRUE(m.call_at(uint16_t(3 * c.slot)).returned) << c.slot;
        for (auto [ip, n] : c.blocks) EXPECT_EQ(charge.block_at(ip), n) << c.slot << " at " << std::hex << ip;
    }
}

// Init's end by its runs, from each place inside it the driver is entered
// at: the writes of 08h and BDh each from the return point of the write
// before it (09E2h, 09E9h), MOV AX,0 at 09F0h, the key-off loop's CALL and
// its return point, the speaker's command from 09FCh and the far return
// from its return point 0A01h.
TEST(Dsp7Slots, InitsRunsStartAtTheReturnPointsBeforeThem) {
    const driver_test::FmInitCode code{{0x09E2, 0x09E9, 0x09F0}, 0x09F3, 0x09F6, {0x09FC, 0x0A01}, 0x09E2, 0x0A05};
    for (uint16_t entry : code.points) {
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        driver_test::expect_fm_init_runs(m, entry, code);
    }
}

// Init entered at 09BFh, after the calibration: its own run there and the
// probe's return point 09C2h report once each; the 32 bytes from 09C2h to
// 09E2h put the MOV to the FM port at 09CBh, where the line's JNZ lands,
// the detection's return to its JNC at 09D5h and the first write at 09DBh,
// where that JNC lands; either failure's AX = 0, after a jump not taken,
// stands at init's start 0970h, as on the way through.
bool g_chip_absent;
uint16_t g_detect_ret;
void detect_stand_in() {
    g_detect_ret = cpu_read_word(cpu_regs.SS, cpu_regs.SP);
    cpu_regs.CF = g_chip_absent;
    Routine::ret_near();
}

TEST(Dsp7Slots, InitFromItsCalibrationsReturnReportsTheJumpsLandingsWhereTheBytesPutThem) {
    const struct {
        const char* what;
        Parts parts;
        bool chip_absent;
        uint16_t ax;
        std::vector<uint16_t> runs;
    } cases[] = {
        {"a line and a chip", {}, false, 11, {0x09BF, 0x09C2, 0x09CB, 0x09D5, 0x09DB}},
        {"no chip", {}, true, 0, {0x09BF, 0x09C2, 0x09CB, 0x09D5, 0x0970}},
        {"no line", {.card_irq = false}, false, 0, {0x09BF, 0x09C2, 0x0970}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Dsp7Machine m(c.parts);
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        driver_test::StandIn<Dsp7> detect(Dsp7::Rid::opl_detect, detect_stand_in);
        g_chip_absent = c.chip_absent, g_detect_ret = 0;
        BlockStamps runs;
        CallResult r = m.call_at(0x09BF);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, c.ax);
        EXPECT_EQ(runs.ips_in(0x0970, 0x09E2), c.runs);
        if (c.runs.size() > 3) {
            EXPECT_EQ(g_detect_ret, 0x09D5);
        }
    }
}

// Init's FM writes of 01h, 08h and BDh are MOV AH; MOV AL; CALL opl_write:
// 7 bytes each between the return points 09E2h, 09E9h and 09F0h. The first
// one's run stands at 09DBh, where the detection's JNC lands.
TEST(Dsp7Slots, InitsFmWritesChargeTheirThreeInstructions) {
    const struct {
        uint16_t entry, from;  // the runs from the first at `from`
        std::vector<driver_test::Run> runs;
    } cases[] = {
        {0x09BF, 0x09C2, {{0x09C2, 2}, {0x09CB, 2}, {0x09D5, 1}, {0x09DB, 3}, {0x09E2, 3}, {0x09E9, 3}}},
        {0x09E2, 0x09E2, {{0x09E2, 3}, {0x09E9, 3}}},
    };
    driver_test::StandIn<Dsp7> write(Dsp7::Rid::opl_write), detect(Dsp7::Rid::opl_detect, detect_stand_in);
    for (const auto& c : cases) {
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        g_chip_absent = false;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(c.entry).returned) << std::hex << c.entry;
        const size_t from = blocks.find(c.from);
        EXPECT_EQ(driver_test::runs_of(blocks, from, from + c.runs.size() - 1), c.runs) << std::hex << c.entry;
    }
}

TEST(Dsp7Slots, EntriesInsideTheStopSlots) {
    const struct {
        uint16_t off;
        bool accepted;
        std::vector<uint8_t> dsp;
    } cases[] = {{0x004E, true, {}}, {0x0A14, true, {0xD3}}, {0x0A17, true, {0xD3}}, {0x0433, false, {}}, {0x0042, false, {}}};
    for (auto c : cases) {
        Dsp7Machine m;
        m.poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        CallResult r = m.call_at(c.off);
        EXPECT_EQ(r.returned, c.accepted) << std::hex << c.off;
        EXPECT_EQ(r.stopped, !c.accepted) << std::hex << c.off;
        EXPECT_EQ(m.dsp_bytes(), c.dsp) << std::hex << c.off;
        EXPECT_EQ(m.opl_write_count(), 0u) << std::hex << c.off;
    }
}

// DSP7's copy of the FM chip's register write at 07CBh: its two delay
// loops poll at their reads, 07DDh and 07EAh.
void enter_opl_write() { EXPECT_TRUE(drv_dsp7_entry(0x07CB)); }

TEST(Dsp7Slots, FmWriteDelaysPollAtTheirReads) {
    Dsp7Machine m;
    m.poke_word(DRV_SEG, Dsp7::cs::opl_index_delay, 3);
    m.poke_word(DRV_SEG, Dsp7::cs::opl_data_delay, 2);
    opl_polls_test::expect_write_polls(m, enter_opl_write, 0x07DD, 0x07EA);
}

TEST(Dsp7Slots, FmWriteRunsAfterEachDelayStandWhereTheBytesPutThem) {
    Dsp7Machine m;
    m.poke_word(DRV_SEG, Dsp7::cs::opl_index_delay, 3);
    m.poke_word(DRV_SEG, Dsp7::cs::opl_data_delay, 2);
    opl_polls_test::expect_write_places(m, enter_opl_write, 0x07CB, 0x07DD, 0x07EA);
}

// Its status read at 07F3h returns XOR AX,AX's flags, the write DEC DX's.
void enter_opl_status() { EXPECT_TRUE(drv_dsp7_entry(0x07F3)); }

TEST(Dsp7Slots, FmWriteAndStatusLeaveTheFlagsOfTheirLastArithmetic) {
    Dsp7Machine m;
    opl_flags_test::expect_flags_at_return(m, DRV_SEG, Dsp7::cs::opl_base_port, enter_opl_write, enter_opl_status);
}

// DSP7's copy of the detection (07FEh): its wait polls at the status call,
// 082Ch; without a chip all 300 turns run.
void enter_opl_detect() { EXPECT_TRUE(drv_dsp7_entry(0x07FE)); }

TEST(Dsp7Slots, FmDetectionPollsAtItsStatusCall) {
    Dsp7Machine m(Parts{.chip = false});
    opl_polls_test::expect_detection_polls(m, enter_opl_detect, 0x082C, 0x07DD, 0x07EA);
}

// DSP7's copy of the calibration (04CAh): its read loop at 04E6h, the run
// after it at 04EAh.
void enter_calibration() { EXPECT_TRUE(drv_dsp7_entry(0x04CA)); }

TEST(Dsp7Slots, FmCalibrationRunsItsLoopFromItsHead) {
    Dsp7Machine m;
    opl_polls_test::expect_calibration_places(m, enter_calibration, 0x04CA, 0x04E6, 0x04EA);
}

TEST(Dsp7Slots, FmCalibrationRunsOnThroughItsDivisions) {
    opl_polls_test::expect_calibration_runs<Dsp7Machine>(enter_calibration, DRV_SEG, Dsp7::cs::opl_data_delay,
                                                         Dsp7::cs::opl_index_delay, 0x04CA, 0x04EA);
}

// DSP7's copy of the sample stop (0E7Eh): its wait's head at 0E93h, its
// RET at 0E9Ch.
void enter_sample_stop() { EXPECT_TRUE(drv_dsp7_entry(0x0E7E)); }

TEST(Dsp7Slots, FmSampleStopWaitsAtItsHead) {
    Dsp7Machine m;
    opl_polls_test::expect_sample_stop_places(m, enter_sample_stop, DRV_SEG, Dsp7::cs::play_idle, 0x0E7E, 0x0E93, 0x0E9C);
}

// DSP7's FM sample handlers (0E9Dh, 0F48h): a tick that finds the data's
// end polls once on its jump back to the chain step, after the end of
// playback when the last pass ran out.
uint16_t isr_at;
void enter_isr() { EXPECT_TRUE(drv_dsp7_entry(isr_at)); }

TEST(Dsp7Slots, FmSampleEndOfTheDataPollsOnItsWayToTheChainStep) {
    for (uint16_t isr : {0x0E9D, 0x0F48}) {
        for (uint8_t plays_left : {2, 1}) {
            Dsp7Machine m;
            m.poke(DRV_SEG, Dsp7::cs::last_level, {0x00});
            m.set_sound(REC, 0, {0, 0, 0});
            m.poke_word(DRV_SEG, Dsp7::cs::data_start, REC + 0x32);
            m.poke_word(DRV_SEG, uint16_t(Dsp7::cs::data_start + 2), DATA_SEG);
            m.poke_word(DRV_SEG, Dsp7::cs::play_pos, REC + 0x32 + 2);
            m.poke_word(DRV_SEG, uint16_t(Dsp7::cs::play_pos + 2), DATA_SEG);
            m.poke_word(DRV_SEG, Dsp7::cs::data_end, REC + 0x32 + 2);
            m.poke(DRV_SEG, Dsp7::cs::plays_left, {plays_left});
            m.poke(DRV_SEG, Dsp7::cs::nibble_phase, {0x00});
            m.poke_word(DRV_SEG, Dsp7::cs::chain_count, 5);
            m.poke_word(DRV_SEG, Dsp7::cs::play_idle, 0);
            std::vector<uint32_t> no_traces;
            PollTrail trail(no_traces);
            BlockStamps blocks;
            isr_at = isr;
            ASSERT_TRUE(m.run(enter_isr, RoutineKind::ISR, {}).returned) << isr;
            size_t jumps = 0;
            for (const auto& p : trail.polls) jumps += p.target != 0x07DD && p.target != 0x07EA;
            EXPECT_EQ(jumps, 1u) << std::hex << isr << " " << int(plays_left);
            EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::play_idle), plays_left == 1 ? 1 : 0) << isr;
            // The jump after the last write of the end of playback: one
            // instruction, a run of its own at the call's return offset.
            const size_t jump = blocks.find(isr == 0x0E9D ? 0x0F46 : 0x102A);
            ASSERT_EQ(jump < blocks.stamps.size(), plays_left == 1) << std::hex << isr;
            if (plays_left == 1) {
                EXPECT_EQ(blocks.charge(jump), 1u) << std::hex << isr;
            }
        }
    }
}

// The end of playback's inner entries, which only DSP7's own jumps reach
// (the last write's CALL at 0F43h, the PIT's low byte at 1000h): the run
// entered goes on to its CALL of opl_write (from 1000h the PIT's two OUTs
// and the first write's MOV AX and CALL), each later write is a run of two
// from the return point before it, and after the last write the jump back
// to the chain step is a run of its own at the call's return offset, as on
// the way through the handlers; the chain step's runs after it, whose
// places no text gives, stand at the handler's start (0E9Dh, 0F48h).
// opl_write stands in as a bare RET and the ports cost nothing, so that
// each stamp's charge is the run's.
// Entered as the handler's own jump would, with its pushes of AX, BX and DS
// on the stack for the chain step to take back.
void enter_inner() {
    for (uint16_t word : {cpu_regs.AX, cpu_regs.BX, cpu_regs.DS}) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, word);
    }
    EXPECT_TRUE(drv_dsp7_entry(isr_at));
}

TEST(Dsp7Slots, TheEndOfPlaybacksInnerEntriesRunTheJumpBackOnItsOwn) {
    struct Case {
        uint16_t entry, ret, handler;
        std::vector<driver_test::Run> runs;  // up to the jump back
    };
    driver_test::StandIn<Dsp7> bare(Dsp7::Rid::opl_write);
    for (const Case& c : {Case{0x0F43, 0x0F46, 0x0E9D, {{0x0F43, 1}, {0x0F46, 1}}},
                          Case{0x1000, 0x102A, 0x0F48, {{0x1000, 5}, {0x101F, 2}, {0x1025, 2}, {0x102A, 1}}}}) {
        Dsp7Machine m;
        cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
        m.poke_word(DRV_SEG, Dsp7::cs::chain_count, 5);
        BlockStamps blocks;
        isr_at = c.entry;
        ASSERT_TRUE(m.run(enter_inner, RoutineKind::ISR, {}).returned) << std::hex << c.entry;
        const size_t jump = blocks.find(c.ret);
        ASSERT_LT(jump, blocks.stamps.size()) << std::hex << c.entry;
        EXPECT_EQ(blocks.charge(jump), 1u) << std::hex << c.entry;
        EXPECT_EQ(driver_test::runs_of(blocks, 0, jump), c.runs) << std::hex << c.entry;
        ASSERT_GT(blocks.stamps.size(), jump + 1) << std::hex << c.entry;
        for (size_t i = jump + 1; i < blocks.stamps.size(); i++)
            EXPECT_EQ(blocks.stamps[i].ip, c.handler) << std::hex << c.entry << " run " << std::dec << i;
    }
}

// The delta handler's register-40h write entered at its PUSH CX (0FA0h),
// AL the level: its first run there, its delay reads and the chain step
// after it at the handler's start 0F48h.
TEST(Dsp7Slots, TheDeltaLevelWritesEntryReportsOnceTheRestAtTheHandler) {
    Dsp7Machine m;
    cpu_io_wait_in_byte = cpu_io_wait_out_byte = 0;
    m.poke_word(DRV_SEG, Dsp7::cs::chain_count, 5);
    BlockStamps blocks;
    isr_at = 0x0FA0;
    cpu_regs.AX = 0x0023;
    ASSERT_TRUE(m.run(enter_inner, RoutineKind::ISR, {}).returned);
    EXPECT_EQ(m.byte(DRV_SEG, Dsp7::cs::last_level), 0x23);
    ASSERT_GT(blocks.stamps.size(), 2u);
    EXPECT_EQ(driver_test::runs_of(blocks, 0, 0), (std::vector<driver_test::Run>{{0x0FA0, 8}}));
    for (size_t i = 1; i < blocks.stamps.size(); i++) EXPECT_EQ(blocks.stamps[i].ip, 0x0F48) << i;
}

TEST(Dsp7Slots, FmBendPitchRunsStartAtItsReturnPointAndLoopEnd) {
    fm_bend_test::expect_bend_pitch_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmBendPitchReadsTheKeyAndTheRangeBeforeTheBend) {
    fm_bend_test::expect_bend_pitch_reads_key_range_then_bend<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, BendPitchLoadsTheKeyAndTheRangeAsBytesForTheBend) {
    fm_bend_test::expect_bend_pitch_loads_key_and_range_as_bytes<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmVoiceUpdateChargesEachWaysRuns) {
    fm_bend_test::expect_voice_update_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmVoiceUpdateReadsTheKeyThenItsOffset) {
    fm_bend_test::expect_voice_update_key_reads<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmVoiceUpdateReadsEachCodeBeforeItsValue) {
    fm_bend_test::expect_voice_update_reads_codes_before_values<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmVoiceUpdateReadsTheChannelWithTheBendAndTheStateAfterTheLowWrite) {
    fm_bend_test::expect_voice_update_reads_channel_with_bend_and_state_after_low_write<Dsp7, Dsp7Machine>();
}

// Notes off's runs on the DSP's voice, the FM chip's sample voice and an FM
// voice.
TEST(Dsp7Slots, NotesOffChargesEachWaysRuns) {
    fm_notes_off_test::expect_notes_off_runs<Dsp7, Dsp7Machine>(Dsp7::Rid::dsp_play_stop);
}

TEST(Dsp7Slots, FmSetLevelChargesItsScalingByConnection) {
    fm_notes_off_test::expect_set_level_runs<Dsp7, Dsp7Machine>(68);
}

TEST(Dsp7Slots, FmSetLevelReadsEachLevelAndKeyScaleBeforeTheRegister) {
    fm_notes_off_test::expect_set_level_reads_level_key_then_register<Dsp7, Dsp7Machine>(68);
}

TEST(Dsp7Slots, FmNoteOffChargesTheKeyOffsRegister) {
    fm_notes_off_test::expect_note_off_charge<Dsp7, Dsp7Machine>(0x0600);
}

TEST(Dsp7Slots, FmKeyOffChargesEachWriteAndTheKeyOffsRegister) {
    fm_notes_off_test::expect_key_off_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, SampleRateChargesItsInstructionsByTheKey) {
    fm_sample_rate_test::expect_sample_rate_costs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, TheSampleRatesClampRunsIntoItsJumpsLanding) {
    fm_sample_rate_test::expect_sample_rate_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, PitchWordChargesTheInstructionsItsBytesHold) {
    fm_pitch_word_test::expect_pitch_word_costs<Dsp7, Dsp7Machine>();
}

// The set frequency slot charges each way's tests and steps; an FM voice
// is tested against the second sample voice, 10, too.
TEST(Dsp7Slots, SetFrequencyChargesEachWaysTestsAndSteps) {
    fm_set_frequency_test::expect_set_frequency_costs<Dsp7, Dsp7Machine>(2);
}

// Each of the sample status's ways charges its read of an idle word: voice
// 0's after the frame's run, voice 10's after its own test; every way ends
// in POP BP; RETF.
TEST(Dsp7Slots, SampleStatusChargesItsIdleWordsRead) {
    using driver_test::Run;
    const std::pair<uint16_t, std::vector<Run>> cases[] = {{0, {{0x119E, 6}, {0x119E, 1}, {0x119E, 2}}},
                                                           {10, {{0x119E, 6}, {0x119E, 2}, {0x119E, 1}, {0x119E, 2}}},
                                                           {5, {{0x119E, 6}, {0x119E, 2}, {0x119E, 2}}}};
    for (const auto& [voice, runs] : cases) {
        Dsp7Machine m;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x36, {voice}).returned);
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(0x119E), blocks.stamps.size() - 1), runs) << voice;
    }
}

TEST(Dsp7Slots, SampleStatusReadsTheIdleWordOfEachSampleVoice) {
    Dsp7Machine m;
    m.poke_word(DRV_SEG, Dsp7::cs::dsp_play_idle, 0);
    m.poke_word(DRV_SEG, Dsp7::cs::play_idle, 0x00AB);
    const std::pair<uint16_t, uint16_t> cases[] = {{0, 0}, {10, 0x00AB}, {5, 5}, {1, 1}};
    for (auto [voice, ax] : cases) EXPECT_EQ(m.call_at(0x36, {voice}).regs.AX, ax) << voice;
    for (uint16_t slot : {8, 9, 16, 19, 20}) EXPECT_EQ(m.call_at(uint16_t(3 * slot), {uint16_t(1)}).regs.AX, 0xFFFF) << slot;
}

// The FM slots leave the OPL sample voice alone as they leave voice 0.
TEST(Dsp7Slots, FmSlotsOnTheSampleVoicesWriteNothing) {
    for (uint16_t voice : {0, 10}) {
        Dsp7Machine m;
        m.poke(DATA_SEG, VOICE + 1, {1});  // in use
        ASSERT_TRUE(m.call_at(0x0C, {voice, VOICE}).returned);                                  // note off
        ASSERT_TRUE(m.call_at(0x12, {voice, VOICE, uint16_t(90)}).returned);                     // channel volume
        ASSERT_TRUE(m.call_at(0x15, {voice, VOICE, uint16_t(7), uint16_t(90)}).returned);        // control change
        ASSERT_TRUE(m.call_at(0x21, {voice, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned);    // set instrument
        ASSERT_TRUE(m.call_at(0x24, {voice, VOICE, uint16_t(440)}).returned);                    // set frequency
        ASSERT_TRUE(m.call_at(0x27, {voice, VOICE, CHANNEL}).returned);                          // voice update
        EXPECT_TRUE(m.outs.empty()) << voice;
        EXPECT_TRUE(m.writes().empty()) << voice;
        ASSERT_TRUE(m.call_at(0x2A, {voice, VOICE, uint16_t(0x1234)}).returned);                 // set pitch
        EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), 0x1234) << voice;
    }
}

TEST(Dsp7Slots, FmInnerEntriesReportThemselvesOnceAndTheRestAtTheirStart) {
    fm_inner_test::expect_inner_entries_report_once<Dsp7, Dsp7Machine>(VOICE, CHANNEL, Far{INST, DATA_SEG});
}

TEST(Dsp7Slots, PointsEnteredFromOutsidePopTheStackAsFound) {
    using Rid = Dsp7::Rid;
    const uint16_t voice = 1, bend = 0x2000, range = 2;
    const Far inst{INST, DATA_SEG};
    fm_inner_test::expect_points_pop_the_stack_as_found<Dsp7, Dsp7Machine>(VOICE, CHANNEL, inst, {
        {"set instrument after its first fm_effect", Rid::drv_slot_set_instrument_at_b7, 0, 0, {voice, VOICE, CHANNEL, inst}},
        {"set instrument after its second fm_effect", Rid::drv_slot_set_instrument_at_c6, 0, 0, {voice, VOICE, CHANNEL, inst}},
        {"voice update after its fm_pitch_word", Rid::drv_slot_voice_update_at_2d4, 1, 0, {voice, VOICE, CHANNEL}},
        {"bend pitch after its first fm_pitch_word", Rid::drv_slot_bend_pitch_at_3c7, 0, 0, {voice, uint16_t(50), bend, range}},
        {"note on after the sample start", Rid::drv_slot_note_on_at_156, 2, 5, {voice, VOICE, CHANNEL, uint16_t(60), uint16_t(40), inst}},
        {"note on after its fm_pitch_word", Rid::drv_slot_note_on_at_16c, 2, 0, {voice, VOICE, CHANNEL, uint16_t(60), uint16_t(40), inst}},
    });
}

TEST(Dsp7Slots, FmDetectionsPointsReportThemselvesOnEveryPath) {
    fm_inner_test::expect_detect_points_report_on_every_path<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmDetectionsRunsFillTheirBytes) {
    fm_inner_test::expect_detect_runs_fill_their_bytes<Dsp7, Dsp7Machine>();
}

// The five words the sample start finds above its return address, the
// first (the voice) nearest.
uint16_t g_started[5];
void capture_sample_start() {
    for (uint16_t k = 0; k < 5; k++) g_started[k] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4 + 2 * k));
    Routine::ret_far();
}

// The return offset fm_sample_rate finds on the stack, while it stands in.
uint16_t g_rate_return;
void note_rate_return() {
    g_rate_return = cpu_read_word(cpu_regs.SS, cpu_regs.SP);
    Routine::ret_near();
}

// Note on's two points inside the instructions of its sample path, 0120h
// and 012Ch, entered from outside with note on's frame (BP, DI, SI) and
// ES:BX the instrument, DI the voice record: the run at the point reports
// there once, the run after the rate's call at its return point 0139h, and
// the other later runs, which no text places, at note on's start. From 012Ch
// the JE at 012Dh and the INC work on the flags and DX as found.
int g_inner_row;
uint16_t g_inner_at;
void enter_note_on_inside() {
    for (uint16_t w : {cpu_regs.BP, VOICE, uint16_t(0)}) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, w);
        if (w == cpu_regs.BP) cpu_regs.BP = cpu_regs.SP;
    }
    cpu_regs.ES = DATA_SEG, cpu_regs.BX = INST, cpu_regs.DI = VOICE;
    cpu_regs.DX = 5, cpu_regs.ZF = 0;
    EXPECT_TRUE(driver_table[g_inner_row].entry(g_inner_at));
    // 012Ch's PUSH ES stays on the stack: the frame's pops and RETF take
    // the words as they lie, two bytes short of the caller's return.
    if (g_inner_at == 0x012C) cpu_regs.SP = uint16_t(cpu_regs.SP + 2);
}
TEST(Dsp7Slots, NoteOnsPointsInsideItsSamplePathReportThemselvesOnce) {
    using Rid = Dsp7::Rid;
    driver_test::StandIn<Dsp7> rate(Rid::fm_sample_rate, note_rate_return),
        start(Rid::dsp7_sample_start, capture_sample_start);
    const uint16_t entry = Dsp7::addr[size_t(Rid::drv_slot_note_on)].off;
    for (uint16_t at : {uint16_t(0x0120), uint16_t(0x012C)}) {
        SCOPED_TRACE(at);
        Dsp7Machine m;
        m.poke(DATA_SEG, INST + 10, {1});
        g_inner_row = Dsp7::row, g_inner_at = at;
        g_rate_return = 0;
        BlockStamps blocks;
        ASSERT_TRUE(m.run(enter_note_on_inside, RoutineKind::FAR, {uint16_t(0), VOICE, CHANNEL, uint16_t(60),
                                                                   uint16_t(100), Far{INST, DATA_SEG}})
                        .returned);
        std::vector<uint16_t> ips;
        for (const auto& b : blocks.stamps)
            if (b.ip >= entry && b.ip < 0x0180) ips.push_back(b.ip);
        ASSERT_FALSE(ips.empty());
        EXPECT_EQ(ips.front(), at);
        EXPECT_EQ(std::count(ips.begin(), ips.end(), at), 1);
        // Then (0120h) the +5 test's run at 0126h, the INC at 012Fh and the
        // run before the rate's call at 0130h; the one after it at the
        // call's return point.
        EXPECT_EQ(std::count(ips.begin(), ips.end(), 0x0126), at == 0x0120 ? 1 : 0);
        EXPECT_EQ(std::count(ips.begin(), ips.end(), 0x012F), 1);
        EXPECT_EQ(std::count(ips.begin(), ips.end(), 0x0130), 1);
        EXPECT_EQ(std::count(ips.begin(), ips.end(), entry), 0);
        EXPECT_EQ(std::count(ips.begin(), ips.end(), 0x0139), 1);
        EXPECT_EQ(g_rate_return, 0x0139);
        EXPECT_EQ(g_started[4], at == 0x0120 ? 1 : 6) << "the plays word";
        EXPECT_EQ(ips.back(), 0x0156);                            // after the sample start's far call
    }
}

// On either sample voice set instrument's exit, POP BP; RETF, is a run of its own.
TEST(Dsp7Slots, SetInstrumentOnTheSampleVoicesChargesItsExit) {
    fm_set_instrument_test::expect_sample_voice_runs<Dsp7, Dsp7Machine>(VOICE, CHANNEL, Far{INST, DATA_SEG});
}

TEST(Dsp7Slots, SetInstrumentsEffectPairRuns) {
    fm_set_instrument_test::expect_effect_pair_runs<Dsp7, Dsp7Machine>(VOICE, CHANNEL, Far{INST, DATA_SEG});
}

// Voice stop and notes off on each kind of voice: the DSP's sound stopped
// for voice 0, the FM sample player's for voice 10, and for any other the
// channel's operators muted (voice stop) or the channel keyed off.
int dsp_stops, fm_sample_stops;
void count_dsp_stop() { dsp_stops++, Routine::ret_near(); }
void count_fm_sample_stop() { fm_sample_stops++, Routine::ret_near(); }

TEST(Dsp7Slots, VoiceStopAndNotesOffRouteEachVoice) {
    using Writes = std::vector<std::pair<uint16_t, uint8_t>>;
    const Writes mute = {{0x388, 0x42}, {0x389, 0x3F}, {0x388, 0x45}, {0x389, 0x3F}};
    const struct {
        uint16_t slot, voice;
        int dsp, fm_sample;
        size_t opl_writes;
    } cases[] = {{5, 0, 1, 0, 0}, {5, 10, 0, 1, 0}, {5, 3, 0, 0, 2}, {10, 0, 1, 0, 0}, {10, 10, 0, 1, 0}, {10, 3, 0, 0, 5}};
    // The two stops swapped for counters while the test runs.
    struct Swap {
        RoutineFn& entry;
        RoutineFn saved;
        Swap(Dsp7::Rid id, RoutineFn f) : entry(Dsp7::fn[size_t(id)]), saved(entry) { entry = f; }
        ~Swap() { entry = saved; }
    } swaps[2] = {{Dsp7::Rid::dsp_play_stop, count_dsp_stop}, {Dsp7::Rid::opl_sample_stop, count_fm_sample_stop}};
    for (auto c : cases) {
        Dsp7Machine m;
        dsp_stops = fm_sample_stops = 0;
        CallResult r = m.slot(c.slot, {c.voice, VOICE});
        ASSERT_TRUE(r.returned) << c.slot << " " << c.voice;
        EXPECT_EQ(dsp_stops, c.dsp) << c.slot << " " << c.voice;
        EXPECT_EQ(fm_sample_stops, c.fm_sample) << c.slot << " " << c.voice;
        EXPECT_EQ(m.opl_write_count(), c.opl_writes) << c.slot << " " << c.voice;
        Writes opl = m.outs_to({0x388, 0x389});
        // Channel 2's modulator and carrier levels at 3Fh first, either way.
        if (c.opl_writes) {
            ASSERT_GE(opl.size(), 4u);
            EXPECT_EQ(Writes(opl.begin(), opl.begin() + 4), mute) << c.slot;
        }
    }
}

// Voice stop's runs on an FM voice, as FMA7's after DSP7's second voice
// test: the frame and voice 0's test (5), CMP AX,10 and JNZ (2); at the
// jump's target the operator table's index (MOV SI,AX; ADD SI,SI) and the
// first write of 3Fh (three), the second write (three); POP BP and RETF.
TEST(Dsp7Slots, VoiceStopOnAnFmVoiceChargesItsRuns) {
    driver_test::StandIn<Dsp7> write(Dsp7::Rid::opl_write);
    Dsp7Machine m;
    BlockStamps blocks;
    ASSERT_TRUE(m.slot(5, {uint16_t(3), VOICE}).returned);
    EXPECT_EQ(blocks.charges_at(0x020B), (std::vector<uint64_t>{5, 2, 5, 3, 2}));
}

class NoteMachine : public Dsp7Machine {
public:
    NoteMachine() {
        for (int k = 0; k < 60; k++) poke_word(DRV_SEG, uint16_t(Dsp7::cs::sample_rate_table + 2 * k), uint16_t(8000 + k));
        poke_word(DRV_SEG, Dsp7::cs::sb_base_port, 0x220);
        poke_word(DRV_SEG, Dsp7::cs::sb_irq_line, 7);
        poke_word(DRV_SEG, Dsp7::cs::game_timer_divisor, 11932);
        poke(DATA_SEG, REC + 4, {0x01});
        poke_word(DATA_SEG, REC + 8, 40);
        poke_word(DATA_SEG, INST + 6, REC);
        poke_word(DATA_SEG, INST + 8, DATA_SEG);
        poke(DATA_SEG, INST + 17, {uint8_t(-3)});
        budget = 50'000'000;
    }
    CallResult note_on(uint16_t voice, uint16_t key) {
        return call_at(0x09, {voice, VOICE, CHANNEL, key, uint16_t(100), Far{INST, DATA_SEG}});
    }
};

// Note on for the sample voices: the key's rate word fine-tuned, the
// sample started through the DSP (voice 0) or the FM chip (voice 10), once
// or (instrument format 6) until stopped; nothing at all while the
// instrument's sample switch is off.
TEST(Dsp7Slots, NoteOnStartsTheSampleOfTheVoicesPath) {
    {
        NoteMachine m;
        m.poke(DATA_SEG, INST + 10, {1});
        m.poke(DATA_SEG, INST + 5, {6});
        CallResult r = m.note_on(0, 70);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), 8059);  // keys above 59 take 59's rate
        EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), 8056);
        EXPECT_EQ(m.dsp_bytes(), (std::vector<uint8_t>{0x40, 0x84, 0x14, 39, 0}));
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_plays_left), 0) << "until stopped";
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 0);
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::play_idle), 1) << "the FM chip's player untouched";
    }
    {
        NoteMachine m;
        m.poke(DATA_SEG, INST + 10, {1});
        m.poke(DATA_SEG, INST + 5, {6});
        ASSERT_TRUE(m.note_on(10, 12).returned);
        EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), 8009);
        EXPECT_EQ(m.far_at(0, 0x20), (Far{0x0E9D, DRV_SEG})) << "the FM chip's player on the timer";
        EXPECT_EQ(m.byte(DRV_SEG, Dsp7::cs::plays_left), 0);
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::play_idle), 0);
        EXPECT_TRUE(m.dsp_bytes().empty());
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::dsp_play_idle), 1);
    }
    for (uint16_t voice : {0, 10}) {
        NoteMachine m;
        m.poke(DATA_SEG, INST + 10, {0});
        ASSERT_TRUE(m.note_on(voice, 12).returned);
        EXPECT_TRUE(m.outs.empty()) << voice;
        EXPECT_TRUE(m.writes().empty()) << voice;
    }
}

// Note on's first run at 0105h, the 26 bytes to the +10 test at 011Fh:
// PUSH BP; MOV BP,SP; PUSH DI; PUSH SI; LES BX; MOV DI; MOV AX with the
// voice; OR AX,AX; JZ (9), on every voice's way; then CMP AX,10; JZ for
// any but voice 0, and the JMP at 011Ch for an FM voice.
TEST(Dsp7Slots, NoteOnsEntryRunHoldsItsFrameAndVoiceZerosTest) {
    const uint16_t entry = Dsp7::addr[size_t(Dsp7::Rid::drv_slot_note_on)].off;
    for (uint16_t voice : {0, 10, 5}) {
        SCOPED_TRACE(voice);
        NoteMachine m;
        m.poke(DATA_SEG, INST + 10, {0});
        BlockStamps stamps;
        ASSERT_TRUE(m.note_on(voice, 12).returned);
        const std::vector<uint64_t> runs = stamps.charges_at(entry);
        ASSERT_GE(runs.size(), voice == 0 ? 1u : 2u);
        EXPECT_EQ(runs[0], 9u);
        if (voice != 0) {
            EXPECT_EQ(runs[1], 2u);
        }
        if (voice == 5) {
            ASSERT_GE(runs.size(), 3u);
            EXPECT_EQ(runs[2], 1u) << "the JMP to the FM path, a run of its own";
        }
    }
}

// Note on's head loads the instrument (LES: i, I) before the voice record
// (d) and the voice (v); a sample voice then takes the key (k) for its
// rate and pushes the sample's segment word (s) before its offset (o), then
// the voice again.
TEST(Dsp7Slots, NoteOnLoadsTheInstrumentFirstAndPushesTheSampleSegmentFirst) {
    using Rid = Dsp7::Rid;
    driver_test::StandIn<Dsp7> rate(Rid::fm_sample_rate, note_rate_return),
        start(Rid::dsp7_sample_start, capture_sample_start);
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 14 - 4 - 2);  // seven words, return address, BP
    for (uint16_t voice : {0, 10}) {
        SCOPED_TRACE(voice);
        NoteMachine m;
        m.poke(DATA_SEG, INST + 10, {1});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.note_on(voice, 12).returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, cpu_linear(cpu_regs.SS, BP), {{16, 'i'}, {18, 'I'}, {8, 'd'}, {6, 'v'}, {12, 'k'}});
            got += read_letters({r}, cpu_linear(DATA_SEG, INST), {{8, 's'}, {6, 'o'}});
        }
        EXPECT_EQ(got, "iIdv" "k" "so" "v");
    }
}

// Note on's runs by path up to its calls' return points. FM: the JMP at
// 011Ch, then FMA7's key store and 255 test (four), AH and the CALL (two).
// The sample path, FMA7's voice-0 path: the +10 test at 011Fh and its JE
// (two), the shared exit with POP SI (four); the flag cleared at 0126h, the
// +5 test at 0128h and its JE (three), the INC at 012Fh for a format other
// than 6 (one); from 0130h the key's store and the rate's CALL (three),
// which returns at 0139h; from
// there the stores, the five pushed words with the voice by PUSH [BP+6], PUSH
// CS and the CALL (twelve).
TEST(Dsp7Slots, NoteOnsRunsByPath) {
    using Rid = Dsp7::Rid;
    driver_test::StandIn<Dsp7> pitch(Rid::fm_pitch_word), rate(Rid::fm_sample_rate, note_rate_return),
        level(Rid::fm_set_level), write(Rid::opl_write), start(Rid::dsp7_sample_start, capture_sample_start);
    const uint16_t entry = Dsp7::addr[size_t(Rid::drv_slot_note_on)].off;
    struct Case {
        const char* what;
        uint16_t voice;
        uint8_t sample_on, format;
        std::vector<driver_test::Run> head;
        uint16_t plays;
    };
    const Case cases[] = {
        {"FM", 5, 0, 0, {{entry, 9}, {entry, 2}, {entry, 1}, {entry, 4}, {entry, 2}, {0x016C, 5}}, 0},
        {"DSP, no sample", 0, 0, 0, {{entry, 9}, {0x011F, 2}, {entry, 4}}, 0},
        {"FM chip, no sample", 10, 0, 0, {{entry, 9}, {entry, 2}, {0x011F, 2}, {entry, 4}}, 0},
        {"DSP, 8-bit", 0, 1, 0,
         {{entry, 9}, {0x011F, 2}, {0x0126, 3}, {0x012F, 1}, {0x0130, 3}, {0x0139, 12}, {0x0156, 5}}, 1},
        {"FM chip, repeat", 10, 1, 6,
         {{entry, 9}, {entry, 2}, {0x011F, 2}, {0x0126, 3}, {0x0130, 3}, {0x0139, 12}, {0x0156, 5}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dsp7Machine m;
        m.poke(DATA_SEG, INST + 10, {c.sample_on});
        m.poke(DATA_SEG, INST + 5, {c.format});
        m.poke_word(DATA_SEG, INST + 6, REC);
        m.poke_word(DATA_SEG, INST + 8, DATA_SEG);
        std::fill(std::begin(g_started), std::end(g_started), uint16_t(0xAAAA));
        g_rate_return = 0;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x09, {c.voice, VOICE, CHANNEL, uint16_t(60), uint16_t(100), Far{INST, DATA_SEG}})
                        .returned);
        EXPECT_EQ(g_rate_return, c.sample_on ? 0x0139 : 0);
        std::vector<driver_test::Run> runs = driver_test::runs_of(blocks, blocks.find(entry), blocks.stamps.size() - 1);
        ASSERT_GE(runs.size(), c.head.size());
        runs.resize(c.head.size());
        EXPECT_EQ(runs, c.head);
        if (c.sample_on) {
            EXPECT_EQ(g_started[0], c.voice);
            EXPECT_EQ(g_started[1], REC);
            EXPECT_EQ(g_started[2], DATA_SEG);
            EXPECT_EQ(g_started[4], c.plays);
        }
    }
}

TEST(Dsp7Slots, NoteOnsRunsAfterItsCallsStartAtTheirReturnPoints) {
    fm_note_on_test::expect_note_on_runs_after_calls<Dsp7, Dsp7Machine>(Dsp7::Rid::dsp7_sample_start);
}

TEST(Dsp7Slots, NoteOnsFmTailChargesItsWritesAndLevelsSetUp) {
    fm_note_on_test::expect_note_on_fm_tail_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, NoteOnLoadsTheKeyAsAByte) {
    fm_note_on_test::expect_note_on_loads_the_key_as_a_byte<Dsp7, Dsp7Machine>(Dsp7::Rid::dsp7_sample_start);
}

// Slot 17 on voice 10 keeps SI and DI, as a far routine of the driver must.
TEST(Dsp7Slots, SampleStartOnTheFmVoiceKeepsTheCallersRegisters) {
    NoteMachine m;
    cpu_regs.SI = 0x5151;
    cpu_regs.DI = 0xD1D1;
    CallResult r = m.call_at(0x33, {uint16_t(10), Far{REC, DATA_SEG}, uint16_t(8000), uint16_t(1)});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.SI, 0x5151);
    EXPECT_EQ(r.regs.DI, 0xD1D1);
    EXPECT_EQ(r.regs.DS, DATA_SEG);
    // The other voices do nothing.
    m.outs.clear();
    ASSERT_TRUE(m.call_at(0x33, {uint16_t(3), Far{REC, DATA_SEG}, uint16_t(8000), uint16_t(1)}).returned);
    EXPECT_TRUE(m.outs.empty());
}

TEST(Dsp7Slots, FmSampleStartEnteredAfterEachCallWritesWhatFollows) {
    opl_sample_test::expect_start_entries_write_what_follows<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, SampleStartReadsTheRecordAfterThePassesAndOnlyWhereItsPathDoes) {
    opl_sample_test::expect_start_reads_the_record_after_the_passes<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmSampleStartsRunsAfterItsWritesBeginAtTheirReturns) {
    opl_sample_test::expect_start_runs_begin_at_the_writes_returns<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmSampleStartsPointsReportThemselvesOnce) {
    opl_sample_test::expect_start_points_report_once<Dsp7, Dsp7Machine>();
}

// Slot 17 on voice 10: the voice's test jumps to the FM chip's sample
// player at 1064h, whose saves and call of the player's stop are one run
// of four there, before the run after the stop at 106Ah.
TEST(Dsp7Slots, FmSampleBranchOfTheSampleStartRunsFromItsOwnPlace) {
    driver_test::StandIn<Dsp7> stop(Dsp7::Rid::opl_sample_stop);
    Dsp7Machine m;
    m.set_sound(REC, 0, {1, 2, 3});
    m.poke_word(DRV_SEG, Dsp7::cs::game_timer_divisor, 11932);
    EntryCharge charge;
    CallResult r = m.slot(17, {uint16_t(10), Far{REC, DATA_SEG}, uint16_t(8000), uint16_t(1)});
    ASSERT_TRUE(r.returned);
    const std::vector<uint16_t> offsets = charge.offsets();
    auto start = std::find(offsets.begin(), offsets.end(), uint16_t(0x102C));
    ASSERT_GE(offsets.end() - start, 3);
    EXPECT_EQ((std::vector<uint16_t>(start, start + 3)), (std::vector<uint16_t>{0x102C, 0x1064, 0x106A}));
    EXPECT_EQ(charge.block_at(0x1064), 4u);
    EXPECT_EQ(std::count(offsets.begin(), offsets.end(), uint16_t(0x1064)), 1);
}

TEST(Dsp7Slots, FmSampleStartsWaysOutChargeTheirInstructions) {
    opl_sample_test::expect_start_ways_out_charge_their_instructions<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmSampleStartsTailChargesEachRatePath) {
    opl_sample_test::expect_start_tail_runs_by_rate<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmSamplePassCountIsReadAtItsTestAndItsDecrement) {
    opl_sample_test::expect_pass_count_read_at_its_test_and_decrement<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, TheFmChipHandlersStepThePositionInPlace) {
    opl_sample_test::expect_position_stepped_in_place<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmSampleEndOfPlaybacksWritesRunFromTheReturnBefore) {
    opl_sample_test::expect_end_of_playback_runs<Dsp7, Dsp7Machine>();
    opl_sample_test::expect_pass_decrement_charged<Dsp7, Dsp7Machine>();
}

TEST(Dsp7OplSample, LevelWriteChargesItsTailAfterTheDelay) {
    opl_sample_test::expect_level_write_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7OplSample, ChainStepChargesBothWaysOut) {
    opl_sample_test::expect_chain_step_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7OplSample, StartChargesItsSetUpByFormatAndLength) {
    opl_sample_test::expect_start_first_runs_by_format<Dsp7, Dsp7Machine>();
}

TEST(Dsp7OplSample, StartsSetUpWritesChargeTheirRuns) {
    opl_sample_test::expect_start_set_up_writes_charge_their_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7OplSample, StartsTimerWaitChargesEachPass) {
    opl_sample_test::expect_start_wait_passes_charge_eight<Dsp7, Dsp7Machine>();
}

TEST(Dsp7OplSample, EachHandlerOpensWithItsPushes) {
    opl_sample_test::expect_handlers_open_with_their_pushes<Dsp7, Dsp7Machine>();
}

TEST(Dsp7OplSample, DeltaHandlersTickChargesEachPhasesRuns) {
    opl_sample_test::expect_delta_tick_runs_by_phase<Dsp7, Dsp7Machine>();
}

TEST(Dsp7OplSample, StartsRunAfterTheStopReportsItsReturn) {
    opl_sample_test::expect_start_runs_on_at_the_stops_return<Dsp7, Dsp7Machine>(10);
}

// The slot's JMP and the frame's test of the first word (PUSH BP; MOV BP,SP;
// PUSH SI; PUSH DI; MOV AX,[BP+6]; CMP AX,10; JZ) come before.
TEST(Dsp7OplSample, TheStartSavesDsBeforeTheStop) {
    opl_sample_test::expect_start_saves_ds_before_the_stop<Dsp7, Dsp7Machine>(10, 1 + 7);
}

// Voice 10 through the FM chip's sample player, 8-bit and delta-coded: the
// level writes at the sample rate, the end putting the timer back. The
// delta handler waits a fixed 5 status reads between register 40h's index
// and its value where the 8-bit handler waits the index delay (3 here).
TEST(Dsp7Slots, FmSampleVoicePlaysThroughTheTimer) {
    const struct {
        uint8_t format;
        uint16_t handler;
        size_t reads;
    } cases[] = {{1, 0x0E9D, 3}, {6, 0x0F48, 5}};
    for (auto c : cases) {
        NoteMachine m;
        cpu_irq_mask = 0xB8;  // the timer on
        m.poke_word(0, 0x20, 0xFE08);
        m.poke_word(0, 0x22, 0xF000);
        for (int i = 0; i < 256; i++) m.poke(DRV_SEG, uint16_t(Dsp7::cs::level_table + i), {uint8_t(i & 0x3F)});
        for (int i = 0; i < 16; i++) m.poke(DRV_SEG, uint16_t(Dsp7::cs::delta_table + i), {uint8_t(i)});
        m.poke(DRV_SEG, Dsp7::cs::last_level, {0xFF});
        m.poke(DATA_SEG, REC + 4, {c.format});
        for (int i = 0; i < 40; i++) m.poke(DATA_SEG, uint16_t(REC + 0x32 + i), {uint8_t(i * 3 + 1)});
        std::vector<size_t> reads;  // the number of port writes before each status read
        m.on_in(0x388, [&] {
            reads.push_back(m.outs.size());
            return uint8_t(0);
        });
        ASSERT_TRUE(m.call_at(0x33, {uint16_t(10), Far{REC, DATA_SEG}, uint16_t(8000), uint16_t(1)}).returned);
        EXPECT_EQ(m.far_at(0, 0x20), (Far{c.handler, DRV_SEG})) << int(c.format);
        size_t start = m.outs.size();
        ASSERT_TRUE(m.wait_for(30).returned);
        EXPECT_EQ(m.word(DRV_SEG, Dsp7::cs::play_idle), 1) << int(c.format);
        EXPECT_EQ(m.far_at(0, 0x20), (Far{0xFE08, 0xF000})) << int(c.format);
        size_t levels = 0;
        for (size_t i = start; i + 1 < m.outs.size(); i++) {
            if (m.outs[i] != std::pair<uint16_t, uint8_t>{0x388, 0x40} || m.outs[i + 1].first != 0x389) continue;
            if (m.outs[i + 1].second == 0x01) continue;  // the end's write through opl_write
            levels++;
            EXPECT_EQ(size_t(std::count(reads.begin(), reads.end(), i + 1)), c.reads) << int(c.format);
        }
        EXPECT_GE(levels, 20u) << int(c.format);
    }
}

TEST(Dsp7Slots, ChannelVolumeChargesTheLevelsArguments) {
    fm_set_instrument_test::expect_channel_volume_runs<Dsp7, Dsp7Machine>(0x0600, Far{0x0900, driver_test::DATA_SEG});
}

TEST(Dsp7Slots, ControlChangeChargesEachControllersTestsAndCall) {
    fm_set_instrument_test::expect_control_change_charges<Dsp7, Dsp7Machine>(0x0600, Far{0x0900, driver_test::DATA_SEG});
}

TEST(Dsp7Slots, SetInstrumentsFeedbackWriteIsOneRunWithItsValue) {
    fm_set_instrument_test::expect_set_instrument_head_runs<Dsp7, Dsp7Machine>(0x0600, 0x0700, Far{0x0900, driver_test::DATA_SEG});
}

TEST(Dsp7Slots, LoadOperatorWritesEachRegisterInOneRun) {
    fm_set_instrument_test::expect_load_operator_runs<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, LoadOperatorReadsItsBytesInTheOrderTheyAreShiftedIn) {
    fm_set_instrument_test::expect_load_operator_reads_in_order<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, FmVoiceTestsReadTheVoiceWordInTheFrame) {
    fm_set_instrument_test::expect_voice_tests_read_the_frame_word<Dsp7, Dsp7Machine>();
}

TEST(Dsp7Slots, ControlChangeReadsEachFrameWordWhereItsStepUsesIt) {
    fm_set_instrument_test::expect_control_change_reads<Dsp7, Dsp7Machine>(0x0600, Far{0x0900, driver_test::DATA_SEG});
}

TEST(Dsp7Slots, SetPitchReadsTheRecordBeforeTheWord) {
    fm_set_instrument_test::expect_set_pitch_reads<Dsp7, Dsp7Machine>(0x0600);
}

TEST(Dsp7Slots, ControlChangeRunsEndAtEachTestsJump) {
    fm_set_instrument_test::expect_control_change_runs<Dsp7, Dsp7Machine>(0x0600, Far{0x0900, driver_test::DATA_SEG});
}

}  // namespace
