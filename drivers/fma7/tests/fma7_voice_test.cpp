// FMA7's voice engine: note on, off and stop, the output level, the sample
// voice's hand-over, and a note played on the OPL2 model at the pitch the
// driver's tables give.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/tests/sound_test_util.h"
#include "drivers/common/tests/fm_note_on_runs.h"
#include "drivers/common/tests/fm_notes_off_runs.h"
#include "drivers/common/tests/fm_sample_rate_runs.h"
#include "drivers/common/tests/fm_set_frequency_runs.h"
#include "drivers/fma7/tests/fma7_machine.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

using namespace fma7_test;

namespace JABWELL_TEST_ID {

uint8_t mod_of(int c) { return OP_OFFSETS[2 * c]; }
uint8_t car_of(int c) { return OP_OFFSETS[2 * c + 1]; }

TEST(Fma7Voice, NoteOnKeysTheChannelOnAndSetsItsLevel) {
    VoiceMachine m;
    m.set_instrument({});
    CallResult r = m.note_on(3, 60, 100, 100);
    ASSERT_TRUE(r.returned);
    uint16_t p = uint16_t(5 << 10 | FNUM_C);
    // L = 78; the carrier's 63 - 10 scaled to 32 gives 31; the modulator keeps its level (FM).
    EXPECT_EQ(m.opl_writes(), (std::vector<OplWrite>{{uint8_t(0x40 + mod_of(2)), 0x3F},
                                                      {uint8_t(0x40 + car_of(2)), 0x3F},
                                                      {0xA2, uint8_t(p)},
                                                      {0xB2, uint8_t((p >> 8) | 0x20)},
                                                      {uint8_t(0x40 + mod_of(2)), 0x80 | 20},
                                                      {uint8_t(0x40 + car_of(2)), 0x40 | 31}}));
    EXPECT_EQ(m.byte(DRV_SEG, Fma7::cs::note_velocity + 2), 100);
    EXPECT_EQ(m.byte(DATA_SEG, VOICE + 3), 60);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), p);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), p);
    EXPECT_EQ(r.regs.IF, 1);
}

TEST(Fma7Voice, OutputLevels) {
    struct Case {
        uint8_t use_velocity, connection, velocity, volume, tl;
        uint8_t mod, car;
        const char* what;
    };
    const Case cases[] = {
        {1, 0, 127, 127, 0, 0x80 | 0, 0x40 | 1, "loudest: the carrier at 1, not 0"},
        {1, 1, 127, 127, 0, 0x80 | 1, 0x40 | 1, "additive: both scaled"},
        {1, 1, 0, 127, 0, 0x80 | 63, 0x40 | 63, "velocity 0 silences"},
        {1, 1, 127, 0, 0, 0x80 | 63, 0x40 | 63, "volume 0 silences"},
        {0, 1, 0, 127, 0, 0x80 | 1, 0x40 | 1, "velocity ignored: 127"},
        {1, 1, 127, 64, 0, 0x80 | 31, 0x40 | 31, "level 63.5 rounds up to 64, 31.5 of 63 up to 32"},
    };
    for (const Case& c : cases) {
        VoiceMachine m;
        Instrument i;
        i.use_velocity = c.use_velocity;
        i.connection = c.connection;
        i.mod_tl = i.car_tl = c.tl;
        m.set_instrument(i);
        ASSERT_TRUE(m.note_on(1, 48, c.velocity, c.volume).returned) << c.what;
        auto w = m.opl_writes();
        ASSERT_EQ(w.size(), 6u) << c.what;
        EXPECT_EQ(w[4], (OplWrite{uint8_t(0x40 + mod_of(0)), c.mod})) << c.what;
        EXPECT_EQ(w[5], (OplWrite{uint8_t(0x40 + car_of(0)), c.car})) << c.what;
        EXPECT_EQ(m.byte(DRV_SEG, Fma7::cs::note_velocity), c.use_velocity ? c.velocity : 127) << c.what;
    }
}

TEST(Fma7Voice, FineTuneReachesTheChipAndNoteOffKeepsThePitch) {
    VoiceMachine m;
    Instrument i;
    i.fine_tune = -1;
    m.set_instrument(i);
    ASSERT_TRUE(m.note_on(2, 25, 64, 64).returned);  // octave 2, semitone 1
    uint16_t p0 = uint16_t(2 << 10 | (FNUM_C + 0x10));
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), p0);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), p0 - 1);
    EXPECT_EQ(m.opl_writes()[2], (OplWrite{0xA1, uint8_t(p0 - 1)}));
    m.outs.clear();
    ASSERT_TRUE(m.call_at(0x0C, {2, VOICE}).returned);
    EXPECT_EQ(m.opl_writes(), (std::vector<OplWrite>{{0xB1, uint8_t((p0 - 1) >> 8)}}));
}

TEST(Fma7Voice, KeyFFUsesThePitchTheVoiceHolds) {
    VoiceMachine m;
    m.set_instrument({});
    m.poke_word(DATA_SEG, VOICE + 4, 0x1111);
    m.poke_word(DATA_SEG, VOICE + 6, 0x1ABC);
    ASSERT_TRUE(m.note_on(1, 0xFF, 64, 64).returned);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), 0x1111);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), 0x1ABC);
    auto w = m.opl_writes();
    EXPECT_EQ(w[2], (OplWrite{0xA0, 0xBC}));
    EXPECT_EQ(w[3], (OplWrite{0xB0, 0x3A}));
}

// The sample start's place: what it finds on the stack, then RETF.
std::array<uint16_t, 7> sample_start_stack;
void record_sample_start() {
    for (int i = 0; i < 7; i++) sample_start_stack[size_t(i)] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.SP + 2 * i));
    Routine::ret_far();
}

// On the sample voice the key is read from the frame (k) only where a path
// takes it, after the +10 test (n) and the +5 test (f); the sample's far
// pointer is pushed segment word (s) first, then its offset (o).
TEST(Fma7Voice, SampleVoiceNoteOnReadsTheKeyWhereItsPathTakesIt) {
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 14 - 4 - 2);  // seven words, return address, BP
    for (const uint8_t sample_on : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(sample_on));
        VoiceMachine m;
        Instrument i;
        i.sample_on = sample_on;
        m.set_instrument(i);
        RoutineFn kept = Fma7::fn[size_t(Fma7::Rid::opl_sample_start)];
        Fma7::fn[size_t(Fma7::Rid::opl_sample_start)] = record_sample_start;
        std::vector<ReadSeen> seen;
        bool returned = false;
        {
            ReadLog log;
            returned = m.note_on(0, 70, 64, 64).returned;
            seen = log.all();
        }
        Fma7::fn[size_t(Fma7::Rid::opl_sample_start)] = kept;
        ASSERT_TRUE(returned);
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, cpu_linear(cpu_regs.SS, BP), {{12, 'k'}});
            got += read_letters({r}, cpu_linear(DATA_SEG, INST), {{10, 'n'}, {5, 'f'}, {8, 's'}, {6, 'o'}});
        }
        EXPECT_EQ(got, sample_on ? "nfkso" : "n");
    }
}

TEST(Fma7Voice, SampleVoiceNoteOn) {
    {
        VoiceMachine m;
        m.set_instrument({});  // no sample
        ASSERT_TRUE(m.note_on(0, 40, 64, 64).returned);
        EXPECT_TRUE(m.writes().empty());
        EXPECT_TRUE(m.outs.empty());
    }
    {
        // The rate word of key 59 for key 70, then the hand-over to the
        // sample start, which is not there yet and stops the run.
        VoiceMachine m;
        Instrument i;
        i.sample_on = 1;
        i.fine_tune = 2;
        m.set_instrument(i);
        RoutineFn kept = Fma7::fn[size_t(Fma7::Rid::opl_sample_start)];
        Fma7::fn[size_t(Fma7::Rid::opl_sample_start)] = record_sample_start;
        CallResult r = m.note_on(0, 70, 64, 64);
        Fma7::fn[size_t(Fma7::Rid::opl_sample_start)] = kept;
        EXPECT_TRUE(r.returned);  // the ten bytes removed after the far call
        EXPECT_EQ(m.byte(DATA_SEG, VOICE + 3), 70);
        EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), 0x1000 + 59);
        EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), 0x1000 + 61);
        // Its return address into the driver, then the five words.
        EXPECT_EQ(sample_start_stack,
                  (std::array<uint16_t, 7>{0x0138, DRV_SEG, 0, 0x1234, 0x5000, 0x1000 + 61, 1}));
    }
}

TEST(Fma7Voice, NoteOnsRunsAfterItsCallsStartAtTheirReturnPoints) {
    fm_note_on_test::expect_note_on_runs_after_calls<Fma7, Fma7Machine>(Fma7::Rid::opl_sample_start);
}

TEST(Fma7Voice, NoteOnsFmTailChargesItsWritesAndLevelsSetUp) {
    fm_note_on_test::expect_note_on_fm_tail_runs<Fma7, Fma7Machine>();
}

TEST(Fma7Voice, NoteOnLoadsTheKeyAsAByte) {
    fm_note_on_test::expect_note_on_loads_the_key_as_a_byte<Fma7, Fma7Machine>(Fma7::Rid::opl_sample_start);
}

// The return offset fm_sample_rate finds on the stack, while it stands in.
uint16_t g_rate_return;
void note_rate_return() {
    g_rate_return = cpu_read_word(cpu_regs.SS, cpu_regs.SP);
    Routine::ret_near();
}

// The slot's runs before its calls' return points: the head (nine, to the
// JNZ on the voice, PUSH SI among them); the FM path's key store and 255 test
// (four), AH and the CALL (two). The sample path, from 0101h: the +10 test
// (two) and the shared exit (four, POP SI first); the flag cleared, the +5
// test and its jump (three), the INC for a format other than 6 (one); the
// key's store and the CALL of the rate (three), which returns at 011Bh; from
// there the stores and the five pushed words, PUSH CS and the CALL
// (thirteen). Every way ends in a run that pops SI, DI and BP and returns:
// four, and ADD SP,10 before them after the sample start (five).
TEST(Fma7Voice, NoteOnsRunsByPath) {
    using fm_note_on_test::INST;
    driver_test::StandIn<Fma7> pitch(Fma7::Rid::fm_pitch_word), rate(Fma7::Rid::fm_sample_rate, note_rate_return),
        level(Fma7::Rid::fm_set_level), write(Fma7::Rid::opl_write);
    driver_test::StandIn<Fma7> start(Fma7::Rid::opl_sample_start, fm_note_on_test::far_ret);
    const uint16_t entry = 0x00EF;
    struct Case {
        const char* what;
        uint16_t voice;
        uint8_t sample_on, format;
        std::vector<driver_test::Run> head;
        driver_test::Run last;
    };
    const Case cases[] = {
        {"FM", 1, 0, 0, {{entry, 9}, {entry, 4}, {entry, 2}, {0x014E, 5}}, {entry, 4}},
        {"no sample", 0, 0, 0, {{entry, 9}, {entry, 2}, {entry, 4}}, {entry, 4}},
        {"8-bit sample", 0, 1, 0,
         {{entry, 9}, {entry, 2}, {entry, 3}, {entry, 1}, {entry, 3}, {0x011B, 13}, {0x0138, 5}}, {0x0138, 5}},
        {"delta sample", 0, 1, 6,
         {{entry, 9}, {entry, 2}, {entry, 3}, {entry, 3}, {0x011B, 13}, {0x0138, 5}}, {0x0138, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fma7Machine m;
        m.poke(DATA_SEG, INST + 10, {c.sample_on});
        m.poke(DATA_SEG, INST + 5, {c.format});
        g_rate_return = 0;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x09, {c.voice, fm_note_on_test::VOICE, fm_note_on_test::CHANNEL, uint16_t(60),
                                     uint16_t(100), Far{INST, DATA_SEG}})
                        .returned);
        std::vector<driver_test::Run> runs = driver_test::runs_of(blocks, blocks.find(entry), blocks.stamps.size() - 1);
        ASSERT_GE(runs.size(), c.head.size());
        EXPECT_EQ(runs.back(), c.last);
        runs.resize(c.head.size());
        EXPECT_EQ(runs, c.head);
        EXPECT_EQ(g_rate_return, c.voice == 0 && c.sample_on ? 0x011B : 0);
    }
}

// What note on keeps under its frame while it calls out, DI, then SI, as the
// caller had them, seen by a stand-in that then leaves SI changed: each way
// out pops both back and leaves the stack as it found it.
uint16_t g_frame[2];
void note_frame_spoil_si() {
    g_frame[0] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2));
    g_frame[1] = cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 4));
    cpu_regs.SI = 0xEEEE;
}
void frame_near() {
    note_frame_spoil_si();
    Routine::ret_near();
}
void frame_far() {
    note_frame_spoil_si();
    Routine::ret_far();
}

TEST(Fma7Voice, NoteOnKeepsDiAndSiUnderItsFrame) {
    using fm_note_on_test::INST;
    const struct {
        const char* what;
        uint16_t voice;
        Fma7::Rid callee;
        RoutineFn stand_in;
    } cases[] = {
        {"FM, at the pitch word", 1, Fma7::Rid::fm_pitch_word, frame_near},
        {"sample, at its start", 0, Fma7::Rid::opl_sample_start, frame_far},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver_test::StandIn<Fma7> callee(c.callee, c.stand_in);
        Fma7Machine m;
        m.poke(DATA_SEG, INST + 10, {1});
        g_frame[0] = g_frame[1] = 0;
        cpu_regs.SI = 0x5151;
        cpu_regs.DI = 0xD1D1;
        CallResult r = m.call_at(0x09, {c.voice, fm_note_on_test::VOICE, fm_note_on_test::CHANNEL, uint16_t(60),
                                        uint16_t(100), Far{INST, DATA_SEG}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(g_frame[0], 0xD1D1);
        EXPECT_EQ(g_frame[1], 0x5151);
        EXPECT_EQ(r.regs.SI, 0x5151);
        EXPECT_EQ(r.regs.DI, 0xD1D1);
        EXPECT_EQ(r.regs.SP, RoutineMachine::STACK_TOP - 14);  // the seven words the caller removes
    }
}

TEST(Fma7Voice, StopsAndStatus) {
    struct Case {
        uint16_t slot_off, voice;
        std::vector<OplWrite> writes;
        const char* what;
    };
    const std::vector<OplWrite> all = key_offs();
    const std::vector<OplWrite> key_off_2(all.begin() + 10, all.begin() + 15);
    const Case cases[] = {
        {0x0F, 3, {{uint8_t(0x40 + mod_of(2)), 0x3F}, {uint8_t(0x40 + car_of(2)), 0x3F}}, "voice stop: silence, key on"},
        {0x1E, 3, key_off_2, "channel notes off: fm_key_off"},
        {0x0F, 0, {}, "voice stop of the sample voice"},
        {0x1E, 0, {}, "notes off of the sample voice"},
        {0x0C, 0, {}, "note off of the sample voice"},
    };
    for (const Case& c : cases) {
        VoiceMachine m;
        CallResult r = m.call_at(c.slot_off, {c.voice, VOICE});
        ASSERT_TRUE(r.returned) << c.what;
        EXPECT_EQ(m.opl_writes(), c.writes) << c.what;
    }
    VoiceMachine m;
    m.poke_word(DRV_SEG, Fma7::cs::play_idle, 0x0005);
    EXPECT_EQ(m.call_at(0x36, {7}).regs.AX, 7);
    EXPECT_EQ(m.call_at(0x36, {0}).regs.AX, 5);
}

// Notes off's 22 bytes at 00D9h: the frame and the test, voice 0's CALL and
// JMP, an FM voice's DEC AX and CALL, POP BP; RETF.
TEST(Fma7Voice, NotesOffChargesEachWaysRuns) {
    fm_notes_off_test::expect_notes_off_runs<Fma7, VoiceMachine>(Fma7::Rid::opl_sample_stop);
}

TEST(Fma7Voice, SetLevelChargesItsScalingByConnection) {
    fm_notes_off_test::expect_set_level_runs<Fma7, VoiceMachine>(68);
}

TEST(Fma7Voice, SetLevelReadsEachLevelAndKeyScaleBeforeTheRegister) {
    fm_notes_off_test::expect_set_level_reads_level_key_then_register<Fma7, VoiceMachine>(68);
}

TEST(Fma7Voice, NoteOffChargesTheKeyOffsRegister) {
    fm_notes_off_test::expect_note_off_charge<Fma7, VoiceMachine>(0x0600);
}

TEST(Fma7Voice, VoiceStopChargesTheOperatorTablesIndex) {
    fm_notes_off_test::expect_voice_stop_charge<Fma7, VoiceMachine>(0x0600);
}

TEST(Fma7Voice, KeyOffChargesEachWriteAndTheKeyOffsRegister) {
    fm_notes_off_test::expect_key_off_runs<Fma7, VoiceMachine>();
}

TEST(Fma7Voice, SampleRateChargesItsInstructionsByTheKey) {
    fm_sample_rate_test::expect_sample_rate_costs<Fma7, VoiceMachine>();
}

TEST(Fma7Voice, TheSampleRatesClampRunsIntoItsJumpsLanding) {
    fm_sample_rate_test::expect_sample_rate_runs<Fma7, VoiceMachine>();
}

TEST(Fma7Voice, PitchWordChargesTheInstructionsItsBytesHold) {
    fm_pitch_word_test::expect_pitch_word_costs<Fma7, VoiceMachine>();
}

// The set frequency slot charges each way's tests and steps.
TEST(Fma7Voice, SetFrequencyChargesEachWaysTestsAndSteps) {
    fm_set_frequency_test::expect_set_frequency_costs<Fma7, VoiceMachine>(0);
}

// The sample status's runs, its 19 bytes at 042Ah: the frame, the voice and
// its test (5); voice 0's read of the idle word and the jump to the exit
// (2); the exit, POP BP; RETF (2).
TEST(Fma7Voice, SampleStatusChargesEachWaysInstructions) {
    for (auto [voice, runs] : {std::pair{uint16_t(0), std::vector<driver_test::Run>{{0x042A, 5}, {0x042A, 2}, {0x042A, 2}}},
                               std::pair{uint16_t(7), std::vector<driver_test::Run>{{0x042A, 5}, {0x042A, 2}}}}) {
        VoiceMachine m;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x36, {voice}).returned);
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(0x042A), blocks.stamps.size() - 1), runs) << voice;
    }
}

// It returns with the flags of the voice number's CMP AX,0 on both ways
// (the idle word's load and the jump leave them), not the caller's.
TEST(Fma7Voice, SampleStatusReturnsTheVoiceTestsFlags) {
    struct Case {
        uint16_t voice;
        uint8_t zf, sf, pf;
    };
    for (const Case& c : {Case{0, 1, 0, 1}, Case{7, 0, 0, 0}, Case{0x8003, 0, 1, 1}}) {
        VoiceMachine m;
        m.poke_word(DRV_SEG, Fma7::cs::play_idle, 0x0005);
        cpu_regs.CF = 1, cpu_regs.OF = 1, cpu_regs.AF = 1;
        cpu_regs.ZF = uint8_t(!c.zf), cpu_regs.SF = uint8_t(!c.sf), cpu_regs.PF = uint8_t(!c.pf);
        const CallResult r = m.call_at(0x36, {c.voice});
        ASSERT_TRUE(r.returned) << c.voice;
        EXPECT_EQ(std::vector<int>({r.regs.CF, r.regs.OF, r.regs.AF, r.regs.ZF, r.regs.SF, r.regs.PF}),
                  std::vector<int>({0, 0, 0, c.zf, c.sf, c.pf}))
            << c.voice;
    }
}

// A note on channel 0 with a plain sine carrier, rendered by the OPL2 model:
// key 60 (block 5) sounds at F x 49716 / 2^15 Hz, key 72 an octave higher.
TEST(Fma7Voice, NotePlaysOnTheChipAtTheTablePitch) {
    VoiceMachine m;
    ASSERT_TRUE(m.call_at(0x0).returned);  // the chip found and quiet
    cpu_out_byte(0x21, 0xFF);               // no timer interrupts: the image has no handlers
    m.set_instrument({});
    // The instrument's registers, written through the driver's own opl_write:
    // the modulator silent, the carrier a sustained sine at multiple 1.
    const OplWrite setup[] = {{0x20, 0x21}, {0x23, 0x21}, {0x60, 0xF0}, {0x63, 0xF0},
                              {0x80, 0x0F}, {0x83, 0x0F}, {0xC0, 0x00}, {0xE0, 0}, {0xE3, 0}};
    for (OplWrite w : setup) {
        cpu_regs.AX = uint16_t(w.reg << 8 | w.value);
        call_offset = 0x078C;
        ASSERT_TRUE(m.run([] { drv_fma7_entry(call_offset); }, RoutineKind::NEAR, {}).returned);
    }
    Instrument i;
    i.mod_tl = 63;
    i.car_tl = 0;
    i.mod_ksl = i.car_ksl = 0;
    m.set_instrument(i);
    std::vector<int16_t> sound;
    auto play = [&](uint16_t key) {
        std::vector<int16_t> before(sound_test::RATE);  // what the chip made so far, not kept
        opl_render(cpu_pit_from_cycles(), sound_test::RATE, before.data(), int32_t(before.size()));
        ASSERT_TRUE(m.note_on(1, key, 127, 127).returned);
        uint64_t t0 = cpu_pit_from_cycles();
        std::vector<int16_t> buf(sound_test::RATE / 2);
        int32_t n = opl_render(t0 + PIT_HZ / 2, sound_test::RATE, buf.data(), int32_t(buf.size()));
        sound.insert(sound.end(), buf.begin(), buf.begin() + n);
        cpu_cycles += uint64_t(cpu_cycles_per_ms) * 500;  // half a second of emulated time passes
        ASSERT_TRUE(m.call_at(0x0C, {1, VOICE}).returned);
    };
    play(60);
    size_t half = sound.size();
    play(72);
    double expected = FNUM_C * 49716.0 / 32768;
    EXPECT_NEAR(sound_test::measure_frequency(sound, half / 4, half), expected, 1.0);
    EXPECT_NEAR(sound_test::measure_frequency(sound, half + half / 4), 2 * expected, 2.0);
    double sox = sound_test::wav_strongest_frequency("fma7_note.wav", sound, 0.1, 0.3);
    if (sox >= 0) {
        EXPECT_NEAR(sox, expected, sound_test::SOX_LINE_HZ);
    }
}

}  // namespace
