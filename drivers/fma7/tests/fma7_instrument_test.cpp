// FMA7's instruments, controllers and pitch slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "drivers/common/tests/fm_bend_runs.h"
#include "drivers/common/tests/fm_inner_entries.h"
#include "drivers/common/tests/fm_set_instrument_runs.h"
#include "drivers/fma7/tests/fma7_machine.h"

using namespace fma7_test;

namespace JABWELL_TEST_ID {

// The effect handlers' offsets in the image: code 81h + i at 0E00h + 10h i.
constexpr uint16_t handler(int i) { return uint16_t(0x0E00 + 0x10 * i); }

// The machine for driver slots that need an instrument: on top of the pitch and rate tables from
// VoiceMachine it adds the effect table, a filled instrument and a voice in use that points to it.
// A test overrides single bytes with poke before its call.
class InstrumentMachine : public VoiceMachine {
public:
    InstrumentMachine() {
        // Effect table entries are words in the driver's segment, so entry i lies 2 * i bytes in.
        // Code 83h takes entry 2, which holds 0E20h.
        for (int i = 0; i < 5; i++) poke_word(DRV_SEG, uint16_t(Fma7::cs::effect_table + 2 * i), handler(i));
        set_instrument({});
        // State 1 is a voice in use. Left at 0, a control change through slot 15h or a voice
        // update through slot 27h would do nothing.
        poke(DATA_SEG, VOICE + 1, {1});
        // The voice record holds a far pointer to the instrument, offset first and segment two
        // bytes on. Slots called without an instrument, such as 12h and 15h, depend on it.
        poke_word(DATA_SEG, VOICE + 16, INST);
        poke_word(DATA_SEG, VOICE + 18, DATA_SEG);
    }
    // How many times the run reached each effect handler.
    std::vector<int> handlers_reached() const {
        std::vector<int> n(5);
        // A handler counts once for each recorded block that begins exactly at its offset, so the
        // result is in code order: index 0 is 81h and index 4 is 85h.
        for (int i = 0; i < 5; i++) n[size_t(i)] = int(std::count(blocks.begin(), blocks.end(), handler(i)));
        return n;
    }
};

TEST(Fma7Instrument, SetInstrumentProgramsBothOperators) {
    InstrumentMachine m;
    // The two values share register C0h: feedback 5 shifted left by one, or'ed with connection 1,
    // gives 0Bh.
    m.poke(DATA_SEG, INST + 68, {1, 5});                          // connection 1, feedback 5
    // Bytes pair up into registers: 0Ah and 3 give A3h for 60h, 4 and 6 give 46h for 80h, and
    // level 20 with key scaling 1 gives 1 << 6 | 14h = 54h for 40h. The flags 0, 1, 0, 1 become
    // the high nibble Ah above the multiplier 2, which makes A2h for 20h; the last byte goes to
    // E0h as it is.
    m.poke(DATA_SEG, INST + 70, {0xA, 0x3, 0x4, 0x6, 20, 1, 2, 0, 1, 0, 1, 2});  // modulator
    m.poke(DATA_SEG, INST + 82, {0xF, 0x1, 0x2, 0x7, 9, 3, 1, 1, 0, 1, 0, 0});   // carrier
    m.poke(DATA_SEG, CHANNEL + 41, {0, 0, 5, 0});                  // only controller 11 set
    // All three codes have a handler in the table, so a controller at zero is the only reason for
    // 81h and 84h not to be reached.
    m.poke(DATA_SEG, INST + 22, {0x81, 0x83, 0x84});
    // Voice numbers count from 1 on the FM side: voice 1 is chip channel 0, with its operators at
    // offsets 0 and 3. Voice 0 is the sample voice and has no operators to program.
    CallResult r = m.call_at(0x21, {1, VOICE, CHANNEL, Far{INST, DATA_SEG}});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.opl_writes(), (std::vector<OplWrite>{{0xC0, 0x0B},
                                                      {0x20, 0xA2}, {0x40, 0x54}, {0x60, 0xA3}, {0x80, 0x46}, {0xE0, 2},
                                                      {0x23, 0x51}, {0x43, 0xC9}, {0x63, 0xF1}, {0x83, 0x27}, {0xE3, 0}}));
    EXPECT_EQ(m.handlers_reached(), (std::vector<int>{0, 0, 1, 0, 0}));  // code 83h, once
    EXPECT_EQ(r.regs.DX, 0);  // the last pair's channel byte
    EXPECT_EQ(r.regs.AX, 0);  // the channel, passed on unchanged by the handler
}

TEST(Fma7Instrument, SetInstrumentOnTheSampleVoiceDoesNothing) {
    InstrumentMachine m;
    ASSERT_TRUE(m.call_at(0x21, {0, VOICE, CHANNEL, Far{INST, DATA_SEG}}).returned);
    EXPECT_TRUE(m.outs.empty());
}

TEST(Fma7Instrument, InnerEntriesReportThemselvesOnceAndTheRestAtTheirStart) {
    fm_inner_test::expect_inner_entries_report_once<Fma7, InstrumentMachine>(VOICE, CHANNEL, Far{INST, DATA_SEG});
}

TEST(Fma7Instrument, PointsEnteredFromOutsidePopTheStackAsFound) {
    using Rid = Fma7::Rid;
    // The words are typed as 16 bits because each fills one stack word of the call. The bend is
    // positive so that the bend routine takes its upward way, where one of the points below lies.
    const uint16_t voice = 1, bend = 0x2000, range = 2;
    const Far inst{INST, DATA_SEG};
    fm_inner_test::expect_points_pop_the_stack_as_found<Fma7, InstrumentMachine>(VOICE, CHANNEL, inst, {
        {"set instrument after its first fm_effect", Rid::drv_slot_set_instrument_at_b7, 0, 0, {voice, VOICE, CHANNEL, inst}},
        {"set instrument after its second fm_effect", Rid::drv_slot_set_instrument_at_c6, 0, 0, {voice, VOICE, CHANNEL, inst}},
        {"voice update after its fm_pitch_word", Rid::drv_slot_voice_update_at_2d4, 1, 0, {voice, VOICE, CHANNEL}},
        {"bend pitch after its first fm_pitch_word", Rid::drv_slot_bend_pitch_at_3c7, 0, 0, {voice, uint16_t(50), bend, range}},
        {"bend pitch after the upward shifts", Rid::drv_slot_bend_pitch_at_3e8, 0, 0, {voice, uint16_t(50), bend, range}},
        {"note on after the sample start", Rid::drv_slot_note_on_at_138, 2, 5, {voice, VOICE, CHANNEL, uint16_t(60), uint16_t(40), inst}},
        {"note on after its fm_pitch_word", Rid::drv_slot_note_on_at_14e, 2, 0, {voice, VOICE, CHANNEL, uint16_t(60), uint16_t(40), inst}},
    });
}

TEST(Fma7Instrument, DetectionsPointsReportThemselvesOnEveryPath) {
    fm_inner_test::expect_detect_points_report_on_every_path<Fma7, InstrumentMachine>();
}

TEST(Fma7Instrument, DetectionsRunsFillTheirBytes) {
    fm_inner_test::expect_detect_runs_fill_their_bytes<Fma7, InstrumentMachine>();
}

TEST(Fma7Instrument, SetInstrumentOnTheSampleVoiceChargesItsExit) {
    fm_set_instrument_test::expect_sample_voice_runs<Fma7, InstrumentMachine>(VOICE, CHANNEL, Far{INST, DATA_SEG});
}

TEST(Fma7Instrument, SetInstrumentsEffectPairRuns) {
    fm_set_instrument_test::expect_effect_pair_runs<Fma7, InstrumentMachine>(VOICE, CHANNEL, Far{INST, DATA_SEG});
}

TEST(Fma7Instrument, ControlChange) {
    struct Case {
        uint8_t state, controller, value, code;
        std::vector<int> reached;
        size_t writes;
        const char* what;
    };
    // Codes 80h and 86h lie just outside the table's range of 81h to 85h and must not index it.
    // The controller 10 row uses the valid code 81h, so its silence comes from the controller and
    // not from the code.
    const Case cases[] = {
        {1, 1, 40, 0x82, {0, 1, 0, 0, 0}, 0, "modulation through its code"},
        {1, 11, 40, 0x85, {0, 0, 0, 0, 1}, 0, "controller 11"},
        {1, 1, 40, 0x80, {0, 0, 0, 0, 0}, 0, "code 80h: nothing"},
        {1, 1, 40, 0x86, {0, 0, 0, 0, 0}, 0, "code 86h: nothing"},
        {1, 1, 40, 0x90, {0, 0, 0, 0, 0}, 0, "code 90h: nothing here"},
        {1, 10, 40, 0x81, {0, 0, 0, 0, 0}, 0, "controller 10: nothing"},
        {1, 7, 0, 0x81, {0, 0, 0, 0, 0}, 2, "volume: two level writes"},
        {0, 7, 0, 0x81, {0, 0, 0, 0, 0}, 0, "voice not in use"},
    };
    for (const Case& c : cases) {
        // Port writes pile up from call to call, so each case needs a machine of its own for its
        // counts to start at zero.
        InstrumentMachine m;
        m.poke(DATA_SEG, VOICE + 1, {c.state});
        // The same code goes into all three places, so a case does not depend on which one its
        // controller picks. A count of 1 then also shows that a single place was used.
        m.poke(DATA_SEG, INST + 22, {c.code, c.code, c.code});
        ASSERT_TRUE(m.call_at(0x15, {2, VOICE, c.controller, c.value}).returned) << c.what;
        EXPECT_EQ(m.handlers_reached(), c.reached) << c.what;
        EXPECT_EQ(m.opl_writes().size(), c.writes) << c.what;
    }
}

TEST(Fma7Instrument, VolumeRescalesFromTheLastVelocity) {
    InstrumentMachine m;  // carrier TL 10, KSL 1; modulator unscaled (FM)
    // The stored velocities are one byte per chip channel, so voice 2 has its byte at index 1.
    // Neither slot called here receives a velocity; the new level has to be worked out from this
    // byte.
    m.poke(DRV_SEG, Fma7::cs::note_velocity + 1, {127});
    ASSERT_TRUE(m.call_at(0x15, {2, VOICE, 7, 0}).returned);
    // The modulator is written first, so index 1 is the carrier. Volume 0 leaves no level, which
    // is the full attenuation 63, while the key scaling bits 1 << 6 stay in place.
    EXPECT_EQ(m.opl_writes()[1], (OplWrite{uint8_t(0x40 + OP_OFFSETS[3]), 0x40 | 63}));
    m.outs.clear();
    m.poke(DATA_SEG, VOICE + 1, {0});  // channel volume acts on a voice not in use too
    // The carrier's loudness is 63 - 10 = 53 before scaling, and 63 - 52 = 11 is the attenuation
    // written. The modulator keeps its 20 because with connection 0 it shapes the tone and does
    // not sound by itself.
    ASSERT_TRUE(m.call_at(0x12, {2, VOICE, 127}).returned);
    // L = 126: 53 scaled to 52 gives 11.
    EXPECT_EQ(m.opl_writes(), (std::vector<OplWrite>{{uint8_t(0x40 + OP_OFFSETS[2]), 0x80 | 20},
                                                      {uint8_t(0x40 + OP_OFFSETS[3]), 0x40 | 11}}));
}

TEST(Fma7Pitch, SetFrequency) {
    // A pitch word is the block shifted left by 10 above the F-number. 389 is the last value in
    // block 0, with F-number 509; 390 goes to block 1 with the F-number halved to 255, or 04FFh.
    // 3119 likewise gives 4 << 10 | 255 = 10FFh.
    const std::pair<uint16_t, uint16_t> cases[] = {
        {0, 0x0000}, {389, 0x01FD}, {390, 0x04FF}, {3119, 0x10FF}, {65535, 0x214F}};
    for (auto [w, pitch] : cases) {
        InstrumentMachine m;
        ASSERT_TRUE(m.call_at(0x24, {1, VOICE, w}).returned) << w;
        EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), pitch) << w;
        // Both words of the record take the result: the base pitch at +4 and the word at +6 that a
        // voice update otherwise works out. The chip is not written by this slot.
        EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), pitch) << w;
        EXPECT_TRUE(m.outs.empty());
    }
    InstrumentMachine m;
    ASSERT_TRUE(m.call_at(0x24, {0, VOICE, 390}).returned);
    EXPECT_TRUE(m.writes().empty());
}

TEST(Fma7Pitch, SetPitchStoresTheWordBeforeFineTune) {
    InstrumentMachine m;
    // A marker that the slot must leave alone: unlike slot 24h, this one sets the base pitch only,
    // and +6 keeps its old value.
    m.poke_word(DATA_SEG, VOICE + 6, 0x7777);
    ASSERT_TRUE(m.call_at(0x2A, {5, VOICE, 0x1234}).returned);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), 0x1234);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), 0x7777);
}

// The fixture's pitch word of key k moved by s semitones.
uint16_t pitch_of(int k, int s) { return uint16_t((k / 12) << 10 | (FNUM_C + 0x10 * (k % 12 + s))); }

TEST(Fma7Pitch, BendPitch) {
    // Key 50 is 4 * 12 + 2, so its word is 4 << 10 | (16Bh + 20h) = 118Bh. Two semitones up is
    // 11ABh and two down is 116Bh, both within the same octave, which pitch_of needs because it
    // does not carry into the block.
    const int k = 50, r = 2;
    uint16_t base = pitch_of(k, 0), up = pitch_of(k, r), down = pitch_of(k, -r);
    struct Case {
        uint16_t bend, expected;
    };
    // The bend is signed and 2000h stands for the whole range, so E000h is a full bend down. Half
    // a bend up gives 118Bh + 10h = 119Bh. A bend of 32 gives 20h * 32 >> 13 = 0, so the smallest
    // bends leave the base word as it is.
    const Case cases[] = {
        {0, base},
        {0x2000, up},
        {0x1000, uint16_t(base + (up - base) / 2)},
        {0xE000, down},
        {32, uint16_t(base + (((up - base) * 32) >> 13))},
        {0xF000, uint16_t(base - (base - down) / 2)},
    };
    for (const Case& c : cases) {
        InstrumentMachine m;
        CallResult res = m.call_at(0x2D, {0, k, c.bend, r});
        ASSERT_TRUE(res.returned) << c.bend;
        EXPECT_EQ(res.regs.AX, c.expected) << std::hex << c.bend;
        EXPECT_TRUE(m.outs.empty());
    }
}

TEST(Fma7Pitch, BendPitchRunsStartAtItsReturnPointAndLoopEnd) {
    // This check runs on the plain Fma7Machine, which holds no pitch table, voice or instrument;
    // what it reads beyond the delays and operator offsets is its own to set up.
    fm_bend_test::expect_bend_pitch_runs<Fma7, Fma7Machine>();
}

TEST(Fma7Pitch, BendPitchReadsTheKeyAndTheRangeBeforeTheBend) {
    fm_bend_test::expect_bend_pitch_reads_key_range_then_bend<Fma7, Fma7Machine>();
}

TEST(Fma7Pitch, BendPitchLoadsTheKeyAndTheRangeAsBytesForTheBend) {
    fm_bend_test::expect_bend_pitch_loads_key_and_range_as_bytes<Fma7, Fma7Machine>();
}

TEST(Fma7Pitch, VoiceUpdateChargesEachWaysRuns) {
    fm_bend_test::expect_voice_update_runs<Fma7, Fma7Machine>();
}

TEST(Fma7Pitch, VoiceUpdateReadsTheKeyThenItsOffset) {
    fm_bend_test::expect_voice_update_key_reads<Fma7, Fma7Machine>();
}

TEST(Fma7Pitch, VoiceUpdateReadsEachCodeBeforeItsValue) {
    fm_bend_test::expect_voice_update_reads_codes_before_values<Fma7, Fma7Machine>();
}

TEST(Fma7Pitch, VoiceUpdateReadsTheChannelWithTheBendAndTheStateAfterTheLowWrite) {
    fm_bend_test::expect_voice_update_reads_channel_with_bend_and_state_after_low_write<Fma7, Fma7Machine>();
}

// FMA7 is also entered at the upward bend's loop end, 03E8h, with the frame
// built, DX:AX the shifted product and CX = p: one run of four there (the
// sum and the JMP past the downward way), as on the way through, then the exit's run (POP BP; RETF), whose place is not
// known and stands at the routine's start, 03BCh, and the far return with
// AX = p + bits 8-23.
void enter_up_end() {
    // These three lines do what PUSH BP; MOV BP,SP would have done. Without them the exit's POP BP
    // would take the return offset and RETF would leave to a wrong address.
    cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
    cpu_write_word(cpu_regs.SS, cpu_regs.SP, cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    // The product is 00012300h, whose bits 8 to 23 are 0123h. Added to p = 1000h this gives the
    // 1123h expected in AX.
    cpu_regs.DX = 0x0001, cpu_regs.AX = 0x2300, cpu_regs.CX = 0x1000;
    EXPECT_TRUE(drv_fma7_entry(0x03E8));
}
TEST(Fma7Pitch, BendPitchsLoopEndEntryRunsToTheExit) {
    Fma7Machine m;
    BlockStamps blocks;
    CallResult r = m.run(enter_up_end, RoutineKind::FAR, {uint16_t(0), uint16_t(50), uint16_t(0x2000), uint16_t(2)});
    ASSERT_TRUE(r.returned);
    // Each run is an offset with the number of instructions charged there. The list must match in
    // full, so an extra run on the downward way would fail it.
    EXPECT_EQ(driver_test::runs_of(blocks, 0, blocks.stamps.size() - 1), (std::vector<driver_test::Run>{{0x03E8, 4}, {0x03BC, 2}}));
    EXPECT_EQ(r.regs.AX, 0x1123);
}

TEST(Fma7Pitch, VoiceUpdate) {
    InstrumentMachine m;
    // Key 40 is 3 * 12 + 4, so its own word is 0DABh. Two semitones up is 0DCBh, and the fine tune
    // of -1 makes 0DCAh, the word expected below.
    m.poke(DATA_SEG, VOICE + 3, {40});
    m.poke_word(DATA_SEG, VOICE + 4, pitch_of(40, 0));
    m.poke(DATA_SEG, VOICE + 34, {12});
    m.poke(DATA_SEG, INST + 53, {0x91});  // key offset: an octave up
    m.poke(DATA_SEG, INST + 17, {0xFF});  // fine tune -1
    m.poke(DATA_SEG, INST + 18, {2});
    m.poke_word(DATA_SEG, CHANNEL + 38, 0x2000);  // full bend up, target from the note's own key
    m.poke(DATA_SEG, VOICE + 1, {2});     // released
    // The instrument argument is null on purpose: the fine tune and the bend range are taken
    // through the pointer in the voice record.
    ASSERT_TRUE(m.call_at(0x27, {4, VOICE, CHANNEL, Far{0, 0}}).returned);
    uint16_t p = uint16_t(pitch_of(40, 2) - 1);
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 6), p);
    // The base pitch must survive the update. Bend and fine tune are worked out from it afresh, so
    // repeated updates do not add up.
    EXPECT_EQ(m.word(DATA_SEG, VOICE + 4), pitch_of(40, 0));
    // Voice 4 is chip channel 3, hence A3h and B3h, low byte first. The state is released, so B3h
    // gets 0Dh without the key-on bit 20h, and the update does not start the note again.
    EXPECT_EQ(m.opl_writes(), (std::vector<OplWrite>{{0xA3, uint8_t(p)}, {0xB3, uint8_t(p >> 8)}}));

    // A voice with state 0 is left before anything is stored, so neither its record nor the chip
    // changes.
    InstrumentMachine idle;
    idle.poke(DATA_SEG, VOICE + 1, {0});
    ASSERT_TRUE(idle.call_at(0x27, {4, VOICE, CHANNEL, Far{0, 0}}).returned);
    EXPECT_TRUE(idle.writes().empty());
    EXPECT_TRUE(idle.outs.empty());
}

TEST(Fma7Instrument, ChannelVolumeChargesTheLevelsArguments) {
    // The voice at 0600h and the instrument at 0900h lie apart from the records the constructor
    // fills at 0100h and 0400h, so the fixture's defaults do not reach this check.
    fm_set_instrument_test::expect_channel_volume_runs<Fma7, InstrumentMachine>(0x0600, Far{0x0900, driver_test::DATA_SEG});
}

TEST(Fma7Instrument, ControlChangeChargesEachControllersTestsAndCall) {
    fm_set_instrument_test::expect_control_change_charges<Fma7, InstrumentMachine>(0x0600, Far{0x0900, driver_test::DATA_SEG});
}

TEST(Fma7Instrument, SetInstrumentsFeedbackWriteIsOneRunWithItsValue) {
    fm_set_instrument_test::expect_set_instrument_head_runs<Fma7, InstrumentMachine>(0x0600, 0x0700, Far{0x0900, driver_test::DATA_SEG});
}

TEST(Fma7Instrument, LoadOperatorWritesEachRegisterInOneRun) {
    fm_set_instrument_test::expect_load_operator_runs<Fma7, InstrumentMachine>();
}

TEST(Fma7Instrument, LoadOperatorReadsItsBytesInTheOrderTheyAreShiftedIn) {
    fm_set_instrument_test::expect_load_operator_reads_in_order<Fma7, InstrumentMachine>();
}

TEST(Fma7Instrument, VoiceTestsReadTheVoiceWordInTheFrame) {
    fm_set_instrument_test::expect_voice_tests_read_the_frame_word<Fma7, InstrumentMachine>();
}

TEST(Fma7Instrument, ControlChangeReadsEachFrameWordWhereItsStepUsesIt) {
    fm_set_instrument_test::expect_control_change_reads<Fma7, InstrumentMachine>(0x0600, Far{0x0900, driver_test::DATA_SEG});
}

TEST(Fma7Instrument, SetPitchReadsTheRecordBeforeTheWord) {
    fm_set_instrument_test::expect_set_pitch_reads<Fma7, InstrumentMachine>(0x0600);
}

TEST(Fma7Instrument, ControlChangeRunsEndAtEachTestsJump) {
    fm_set_instrument_test::expect_control_change_runs<Fma7, InstrumentMachine>(0x0600, Far{0x0900, driver_test::DATA_SEG});
}

}  // namespace
