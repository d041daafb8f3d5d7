// FMA7's entry, its slot jumps and its start, silence and stop slots, driven
// by far calls on a driver image that holds only the data the code reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "drivers/common/tests/fm_init_runs.h"
#include "drivers/common/tests/opl_flags.h"
#include "drivers/common/tests/opl_polls.h"
#include "drivers/fma7/tests/fma7_machine.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"

using namespace fma7_test;

namespace JABWELL_TEST_ID {

const std::vector<OplWrite> DETECTION = {{0x01, 0x00}, {0x04, 0x60}, {0x04, 0x80}, {0x02, 0xFF},
                                         {0x04, 0x21}, {0x04, 0x60}, {0x04, 0x80}};

TEST(Fma7Entry, AcceptsExactlyItsOffsets) {
    const std::vector<uint16_t> expected = {
        0x0, 0x3, 0x6, 0x9, 0xC, 0xF, 0x12, 0x15, 0x18, 0x1B, 0x1E, 0x21, 0x24, 0x27, 0x2A, 0x2D, 0x30, 0x33,
        0x36, 0x39, 0x3C, 0x3F, 0xB7, 0xC6, 0x138, 0x14E, 0x2D4, 0x3C7, 0x3E8, 0x48B, 0x4E7, 0x544, 0x68A,
        0x6B8, 0x6DF, 0x6F5, 0x78C, 0x7B4, 0x7BF, 0x7C9, 0x7D0, 0x7D7, 0x7DA, 0x7E3, 0x801, 0x808, 0x967,
        0x96E, 0x975, 0x97C, 0x99C, 0x9BB, 0xA59, 0xA5F, 0xA64, 0xA66, 0xB3E, 0xB44, 0xB49, 0xB4B, 0xB5C,
        0xBEF, 0xBF5, 0xBFB, 0xC01, 0xC07, 0xC0D, 0xC13, 0xC1D, 0xC23, 0xC45, 0xC4B};
    ASSERT_EQ(expected.size(), 72u);
    std::vector<uint16_t> got;
    for (const auto& a : Fma7::accepted) got.push_back(a.off);
    EXPECT_EQ(got, expected);  // sorted, so the entry's search finds each
}

TEST(Fma7Entry, DeclinesOtherOffsetsAndRunsNothing) {
    Fma7Machine m;
    RegisterBlock before = cpu_regs;
    uint64_t cycles = cpu_cycles;
    for (uint16_t off : {0x42, 0x930, 0x487, 0x1, 0xFFFF}) {
        EXPECT_FALSE(drv_fma7_entry(off)) << std::hex << off;
    }
    EXPECT_EQ(cpu_regs, before);
    EXPECT_EQ(cpu_cycles, cycles);
}

TEST(Fma7Entry, UnloadedDriverIsNotEntered) {
    Fma7Machine m;
    *driver_table[Fma7::row].segment = 0;
    call_offset = 0x18;
    CallResult r = m.call_at(0x18);
    EXPECT_TRUE(r.stopped);  // nothing answers a far call there
}

TEST(Fma7Slots, UnsupportedSlotsAnswerFFFFAndLeaveTheArguments) {
    for (uint16_t slot : {8, 9, 16, 19, 20}) {
        Fma7Machine m;
        cpu_regs.AX = 0x1234;
        CallResult r = m.call_at(uint16_t(3 * slot), {0x11, 0x22});
        EXPECT_TRUE(r.returned) << slot;
        EXPECT_EQ(r.regs.AX, 0xFFFF) << slot;
        EXPECT_EQ(r.regs.SP, RoutineMachine::STACK_TOP - 4) << slot;  // the caller removes them
        EXPECT_TRUE(m.outs.empty()) << slot;
    }
}

TEST(Fma7Slots, InitFindsTheChipCalibratesAndKeysEveryChannelOff) {
    Fma7Machine m;
    CallResult r = m.call_at(0x0);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 10);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::opl_base_port), 0x388);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::opl_data_delay), 21);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::opl_index_delay), 3);
    std::vector<OplWrite> expected = DETECTION;
    expected.insert(expected.end(), {{0x01, 0x20}, {0x08, 0x00}, {0xBD, 0x00}});
    auto k = key_offs();
    expected.insert(expected.end(), k.begin(), k.end());
    EXPECT_EQ(m.opl_writes(), expected);
    EXPECT_EQ(r.regs.IF, 1);
    for (auto [port, value] : m.outs) EXPECT_TRUE(port != 0x318 && port != 0x288 && port != 0x218);
}

TEST(Fma7Slots, InitWithoutAChipTriesEveryPortAndAnswersZero) {
    Fma7Machine m(false);
    CallResult r = m.call_at(0x0);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.AX, 0);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::opl_base_port), 0x218);
    EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::opl_data_delay), 21);  // not calibrated
    for (uint16_t base : {0x388, 0x318, 0x288, 0x218}) EXPECT_EQ(m.opl_writes(base), DETECTION) << base;
    // Each try is a 7-byte MOV of the port, CALL, JNC from 0930h: the last
    // detection returns to 095Eh, below the stack after the far return.
    EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 6)), 0x095E);
}

TEST(Fma7Slots, InitStopsWithTheDivideErrorWhenTheCountReadsZero) {
    Fma7Machine m;
    m.on_in(0x42, [] { return uint8_t(0); });
    testing::internal::CaptureStderr();
    CallResult r = m.call_at(0x0);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: divide error at 2000:04C2\n");
}

// Init's tries by their runs: each MOV of the port and CALL, the JNC a run
// of its own at the detection's return point ten bytes into its 12, then
// the calibration's CALL at 0964h, where the JNC lands, or, when every try
// misses, MOV AX,0 and RETF. The tries after the first and the failure run
// on from a JNC not taken: they stand at the start, 0930h.
inline int detect_misses;
inline void detect_stand_in() {
    cpu_regs.CF = detect_misses-- > 0 ? 1 : 0;
    Routine::ret_near();
}

TEST(Fma7Slots, InitsTriesChargeTheJncAfterEachDetection) {
    using driver_test::Run;
    const struct {
        int misses;
        std::vector<Run> runs;
    } cases[] = {
        {0, {{0x0930, 2}, {0x093A, 1}, {0x0964, 1}, {0x0967, 3}}},
        {1, {{0x0930, 2}, {0x093A, 1}, {0x0930, 2}, {0x0946, 1}, {0x0964, 1}}},
        {3, {{0x0930, 2}, {0x093A, 1}, {0x0930, 2}, {0x0946, 1}, {0x0930, 2}, {0x0952, 1}, {0x0930, 2}, {0x095E, 1},
             {0x0964, 1}}},
        {4, {{0x0930, 2}, {0x093A, 1}, {0x0930, 2}, {0x0946, 1}, {0x0930, 2}, {0x0952, 1}, {0x0930, 2}, {0x095E, 1},
             {0x0930, 2}}},
    };
    driver_test::StandIn<Fma7> detect(Fma7::Rid::opl_detect, detect_stand_in), calibrate(Fma7::Rid::pit2_calibrate),
        write(Fma7::Rid::opl_write), key_off(Fma7::Rid::fm_key_off);
    for (const auto& c : cases) {
        Fma7Machine m;
        detect_misses = c.misses;
        BlockStamps blocks;
        CallResult r = m.call_at(0x0);
        ASSERT_TRUE(r.returned) << c.misses;
        EXPECT_EQ(driver_test::runs_of(blocks, 1, c.runs.size()), c.runs) << c.misses;  // after the slot's JMP
        EXPECT_EQ(r.regs.AX, c.misses < 4 ? 10 : 0) << c.misses;
    }
}

// Init's end by its runs, from each place it is entered at: the writes of
// 01h, 08h and BDh each from the return point of the call before it
// (0967h, 096Eh, 0975h), MOV AX,0 at 097Ch, the key-off loop's CALL and
// its return point, and AX = 10 with the far return from 0988h.
TEST(Fma7Slots, InitsRunsStartAtTheReturnPointsBeforeThem) {
    const driver_test::FmInitCode code{{0x0967, 0x096E, 0x0975, 0x097C}, 0x097F, 0x0982, {0x0988}, 0x0967, 0x098C};
    for (uint16_t entry : {0x0000, 0x0967, 0x096E, 0x0975, 0x097C}) {
        Fma7Machine m;
        driver_test::expect_fm_init_runs(m, entry, code);
    }
}

// Init's writes of 01h, 08h and BDh are MOV AH; MOV AL; CALL opl_write, the
// 7 bytes between their return points 0967h, 096Eh, 0975h and 097Ch.
TEST(Fma7Slots, InitsWritesChargeTheirThreeInstructions) {
    const struct {
        uint16_t entry;
        std::vector<driver_test::Run> runs;
    } cases[] = {
        {0x0967, {{0x0967, 3}, {0x096E, 3}, {0x0975, 3}}},
        {0x0975, {{0x0975, 3}}},
    };
    driver_test::StandIn<Fma7> write(Fma7::Rid::opl_write);
    for (const auto& c : cases) {
        Fma7Machine m;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(c.entry).returned) << std::hex << c.entry;
        EXPECT_EQ(driver_test::runs_of(blocks, 0, c.runs.size() - 1), c.runs) << std::hex << c.entry;
    }
}

TEST(Fma7Slots, SilenceAndShutdownKeyOffAllChannels) {
    for (uint16_t off : {0x3, 0x6, 0x3F}) {
        Fma7Machine m;
        m.poke_word(DRV_SEG, Fma7::cs::play_pos, 0x1234);
        CallResult r = m.call_at(off);
        ASSERT_TRUE(r.returned) << off;
        EXPECT_EQ(m.opl_writes(), key_offs()) << off;
        EXPECT_EQ(r.regs.AX, 1) << off;  // the idle word
        EXPECT_EQ(m.word(DRV_SEG, Fma7::cs::play_pos), 0xFFFF) << off;
        EXPECT_EQ(m.byte(DRV_SEG, Fma7::cs::plays_left), 1) << off;
        EXPECT_EQ(m.byte(DRV_SEG, Fma7::cs::nibble_phase), 0) << off;
    }
    Fma7Machine twice;
    twice.call_at(0x3);
    twice.call_at(0x3);
    auto k = key_offs();
    std::vector<OplWrite> both = k;
    both.insert(both.end(), k.begin(), k.end());
    EXPECT_EQ(twice.opl_writes(), both);
}

// Slots 2 and 1 charge each step at its own offset: MOV AX,0, the key-off
// CALL, INC/CMP/JB, the sample stop's CALL and the far return (slot 2 from
// 003Fh, slot 1 from 098Ch).
TEST(Fma7Slots, SilenceAndShutdownChargeEachStepAtItsOffset) {
    struct Case {
        uint16_t slot;
        std::vector<std::pair<uint16_t, uint64_t>> steps;
    };
    const Case cases[] = {
        {0x6, {{0x003F, 1}, {0x0042, 1}, {0x0045, 3}, {0x004B, 1}, {0x004E, 1}}},
        {0x3, {{0x098C, 1}, {0x098F, 1}, {0x0992, 3}, {0x0998, 1}, {0x099B, 1}}},
    };
    for (const Case& c : cases) {
        Fma7Machine m;
        EntryCharge charge;
        ASSERT_TRUE(m.call_at(c.slot).returned) << c.slot;
        for (auto [ip, n] : c.steps) EXPECT_EQ(charge.block_at(ip), n) << "slot at " << c.slot << ", step at " << std::hex << ip;
    }
}

// The loop that keys the nine channels off ends init and is the start of
// silence and shutdown: MOV AX,0; CALL fm_key_off; INC AX; CMP AX,9; JB back
// to the CALL. Each taken JB polls at the CALL, with AX the next channel,
// and each CALL leaves its return point below the stack.
TEST(Fma7Slots, TheKeyOffLoopsPollAtTheirCalls) {
    struct Case {
        uint16_t entry, call, ret;
    };
    for (Case c : {Case{0x0, 0x097F, 0x0982}, Case{0x3, 0x098F, 0x0992}, Case{0x6, 0x0042, 0x0045}}) {
        Fma7Machine m;
        std::vector<uint32_t> no_traces;
        std::vector<uint16_t> return_points;
        PollTrail trail(no_traces, [&] { return long(m.word(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 6))); });
        CallResult r = m.call_at(c.entry);
        ASSERT_TRUE(r.returned) << c.entry;
        std::vector<uint16_t> channels;
        for (const auto& p : trail.polls) {
            if (p.target == c.call) channels.push_back(p.regs.AX);
            EXPECT_NE(p.target, 0x0930) << c.entry;  // init's own start is no loop's target
        }
        EXPECT_EQ(channels, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8})) << std::hex << c.entry;
        for (const auto& p : trail.polls)
            if (p.target == c.call) return_points.push_back(uint16_t(p.seen));
        for (uint16_t w : return_points) EXPECT_EQ(w, c.ret) << std::hex << c.entry;
    }
}

// opl_write and opl_status alone, near calls to their offsets: the status
// read returns XOR AX,AX's flags, the write DEC DX's.
void enter_opl_write() { EXPECT_TRUE(drv_fma7_entry(0x078C)); }
void enter_opl_status() { EXPECT_TRUE(drv_fma7_entry(0x07B4)); }

TEST(Fma7Opl, WriteAndStatusLeaveTheFlagsOfTheirLastArithmetic) {
    Fma7Machine m;
    opl_flags_test::expect_flags_at_return(m, DRV_SEG, Fma7::cs::opl_base_port, enter_opl_write, enter_opl_status);
}

// The two delays are IN AL,DX; LOOP at 079Eh (after the register number)
// and at 07ABh (after the value): each taken LOOP polls at its IN.
TEST(Fma7Opl, WriteDelaysPollAtTheirReads) {
    Fma7Machine m;
    m.poke_word(DRV_SEG, Fma7::cs::opl_index_delay, 3);
    m.poke_word(DRV_SEG, Fma7::cs::opl_data_delay, 2);
    opl_polls_test::expect_write_polls(m, enter_opl_write, 0x079E, 0x07AB);
}

TEST(Fma7Opl, WriteRunsAfterEachDelayStandWhereTheBytesPutThem) {
    Fma7Machine m;
    m.poke_word(DRV_SEG, Fma7::cs::opl_index_delay, 3);
    m.poke_word(DRV_SEG, Fma7::cs::opl_data_delay, 2);
    opl_polls_test::expect_write_places(m, enter_opl_write, 0x078C, 0x079E, 0x07AB);
}

// The detection's wait for timer 1: CALL opl_status at 07EDh, AND, CMP, JZ,
// LOOP back to the CALL. Without a chip every status is FFh, so the 300
// turns run out: 299 taken LOOPs, each a poll at 07EDh.
void enter_opl_detect() { EXPECT_TRUE(drv_fma7_entry(0x07BF)); }

TEST(Fma7Opl, DetectionPollsAtItsStatusCall) {
    Fma7Machine m(false);
    EXPECT_EQ(opl_polls_test::expect_detection_polls(m, enter_opl_detect, 0x07ED, 0x079E, 0x07AB).regs.CF, 1);
}

// The calibration's read loop, IN AL,61h; LOOP at 04A7h, and the run after
// its last pass at 04ABh, where the 55 bytes to its first DIV put them.
void enter_calibration() { EXPECT_TRUE(drv_fma7_entry(0x048B)); }

TEST(Fma7Opl, CalibrationRunsItsLoopFromItsHead) {
    Fma7Machine m;
    opl_polls_test::expect_calibration_places(m, enter_calibration, 0x048B, 0x04A7, 0x04AB);
}

TEST(Fma7Opl, CalibrationRunsOnThroughItsDivisions) {
    opl_polls_test::expect_calibration_runs<Fma7Machine>(enter_calibration, DRV_SEG, Fma7::cs::opl_data_delay,
                                                         Fma7::cs::opl_index_delay, 0x048B, 0x04AB);
}

// The sample stop's wait for the idle word: its head at 09B1h, past the
// CLI, the three stores and the STI; its RET at 09BAh.
void enter_sample_stop() { EXPECT_TRUE(drv_fma7_entry(0x099C)); }

TEST(Fma7Opl, SampleStopWaitsAtItsHead) {
    Fma7Machine m;
    opl_polls_test::expect_sample_stop_places(m, enter_sample_stop, DRV_SEG, Fma7::cs::play_idle, 0x099C, 0x09B1, 0x09BA);
}

TEST(Fma7Opl, WriteCostsItsDelaysAndEnablesInterrupts) {
    for (uint16_t n : {1, 3, 7}) {
        Fma7Machine m;
        m.poke_word(DRV_SEG, Fma7::cs::opl_index_delay, n);
        m.poke_word(DRV_SEG, Fma7::cs::opl_data_delay, uint16_t(2 * n));
        cpu_regs.IF = 0;
        cpu_regs.AX = 0x20A5;
        cpu_regs.CX = 0x5555;
        uint64_t start = cpu_cycles;
        CallResult r = m.run(enter_opl_write, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        uint64_t ports = 2 * cpu_io_wait_out_byte + 3 * n * uint64_t(cpu_io_wait_in_byte);
        EXPECT_EQ(cpu_cycles - start, 9 + 2 * n + 6 + 4 * n + 6 + ports) << n;
        EXPECT_EQ(m.opl_writes(), (std::vector<OplWrite>{{0x20, 0xA5}}));
        EXPECT_EQ(r.regs.IF, 1);
        EXPECT_EQ(r.regs.AX, 0x20A5);
        EXPECT_EQ(r.regs.CX, 0x5555);
    }
}

}  // namespace
