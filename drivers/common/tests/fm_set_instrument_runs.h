// The set-instrument slot's runs on a voice it leaves alone, for the drivers
// that carry the FM engine: its first run, the second sample voice's test
// where the driver has one, and the exit's run, POP BP; RETF.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "drivers/common/fm_instrument.h"
#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

namespace fm_set_instrument_test {

using driver_test::Run;

template <class D, class M>
void expect_sample_voice_runs(uint16_t voice_rec, uint16_t channel_rec, Far instrument) {
    const uint16_t start = D::addr[size_t(D::Rid::drv_slot_set_instrument)].off;
    std::vector<uint16_t> voices = {0};
    if constexpr (D::second_sample_voice != 0) voices.push_back(D::second_sample_voice);
    for (uint16_t v : voices) {
        SCOPED_TRACE(v);
        M m;
        BlockStamps blocks;
        CallResult r = m.call_at(0x21, {v, voice_rec, channel_rec, instrument});
        ASSERT_TRUE(r.returned);
        std::vector<Run> runs = {{start, 4}};
        if (v != 0) runs.push_back({start, 2});  // the second sample voice's test
        runs.push_back({start, 2});
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(start), blocks.stamps.size() - 1), runs);
    }
}

// The channel-volume slot on an FM voice, fm_set_level standing in: the
// frame and the voice's test (four; the second sample voice's test after
// it where the driver has one), then up to the CALL: the channel (MOV
// AX,[BP+6]; DEC AX), the instrument through the voice record (MOV SI; LES
// BX), the volume into CH, the channel's last velocity into CL by an index
// register (two), the CALL: eight, one run (no jump between); the exit,
// POP BP; RETF.
template <class D, class M>
void expect_channel_volume_runs(uint16_t voice_rec, Far instrument) {
    const uint16_t start = D::addr[size_t(D::Rid::drv_slot_channel_volume)].off;
    driver_test::StandIn<D> level(D::Rid::fm_set_level);
    M m;
    m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 16), instrument.off);
    m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 18), instrument.seg);
    BlockStamps blocks;
    ASSERT_TRUE(m.slot(6, {uint16_t(3), voice_rec, uint16_t(100)}).returned);
    std::vector<uint64_t> want = {4};
    if constexpr (D::second_sample_voice != 0) want.push_back(2);
    want.push_back(4 + 4);  // the channel and the instrument, the volume, the velocity, the CALL
    want.push_back(2);
    const std::vector<uint64_t> runs = blocks.charges_at(start);
    EXPECT_EQ(runs, want);
}

// The control-change slot on a voice in use, its callees standing in: the
// charges at its own place summed over the slot, by controller. The frame
// and both tests (seven; the second sample voice's two where the driver has
// one), the instrument's LES, a CMP and jump for each controller tried in
// the order 1, 7, 11, 12; before the call AX = c (two), CX or the
// velocity's index and the CALL (three, the level's four), the JMP to the
// exit after it (not after the last case's); the exit, POP BP; RETF.
template <class D, class M>
void expect_control_change_charges(uint16_t voice_rec, Far instrument) {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_control_change)].off;
    driver_test::StandIn<D> level(Rid::fm_set_level), effect(Rid::fm_effect);
    const uint64_t second = D::second_sample_voice != 0 ? 2 : 0;
    const struct {
        uint16_t controller;
        uint64_t charge;
    } cases[] = {{1, 19}, {7, 21}, {11, 23}, {12, 24}, {2, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        M m;
        m.poke(driver_test::DATA_SEG, uint16_t(voice_rec + 1), {1});
        m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 16), instrument.off);
        m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 18), instrument.seg);
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(7, {uint16_t(3), voice_rec, c.controller, uint16_t(64)}).returned);
        const std::vector<uint64_t> runs = blocks.charges_at(start);
        const uint64_t sum = std::accumulate(runs.begin(), runs.end(), uint64_t(0));
        EXPECT_EQ(sum, c.charge + second);
    }
}

// Set instrument on an FM voice, its callees standing in: the frame and the
// voice's test (four; the second sample voice's two where the driver has
// one), then from the test's fall-through one run to the feedback
// register's CALL (the channel, the instrument, the value formed: six, and
// the write's three), then each operator's table look-up and CALL (five).
template <class D, class M>
void expect_set_instrument_head_runs(uint16_t voice_rec, uint16_t channel_rec, Far instrument) {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_set_instrument)].off;
    driver_test::StandIn<D> load(Rid::fm_load_operator), effect(Rid::fm_effect), write(Rid::opl_write);
    M m;
    BlockStamps blocks;
    ASSERT_TRUE(m.call_at(0x21, {uint16_t(1), voice_rec, channel_rec, instrument}).returned);
    std::vector<uint64_t> want = {4};
    if constexpr (D::second_sample_voice != 0) want.push_back(2);
    for (uint64_t n : {6 + 3, 5, 5}) want.push_back(n);
    std::vector<uint64_t> runs = blocks.charges_at(start);
    runs.resize(std::min(runs.size(), want.size()));
    EXPECT_EQ(runs, want);
}

// fm_load_operator's runs, the register write standing in: the pushes run
// on into the first value and its write's loads and CALL (2 + 16 + 3);
// from each call's return point the next value and its write, up to the
// CALL (5 + 3, three times, then 2 + 3); the pops and RET (3).
template <class D, class M>
void expect_load_operator_runs() {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::fm_load_operator)].off;
    driver_test::StandIn<D> write(Rid::opl_write);
    M m;
    BlockStamps blocks;
    cpu_regs.AX = 0x0300;
    cpu_regs.ES = driver_test::DATA_SEG;
    cpu_regs.BX = 0x0900;
    ASSERT_TRUE(m.run(fm_load_operator<D>, RoutineKind::NEAR, {}).returned);
    EXPECT_EQ(blocks.charges_at(start), (std::vector<uint64_t>{2 + 16 + 3, 5 + 3, 5 + 3, 5 + 3, 2 + 3, 3}));
}

// fm_load_operator reads the operator's bytes one by one in the order the
// values are formed: +10, +9, +8, +7, +6; +5, +4; +0, +1; +2, +3; +11.
template <class D, class M>
void expect_load_operator_reads_in_order() {
    using Rid = typename D::Rid;
    constexpr uint16_t PARAMS = 0x0900;
    driver_test::StandIn<D> write(Rid::opl_write);
    M m;
    cpu_regs.AX = 0x0300;
    cpu_regs.ES = driver_test::DATA_SEG;
    cpu_regs.BX = PARAMS;
    std::vector<int> got;
    {
        ReadLog log;
        ASSERT_TRUE(m.run(fm_load_operator<D>, RoutineKind::NEAR, {}).returned);
        const uint32_t base = cpu_linear(driver_test::DATA_SEG, PARAMS);
        for (const ReadSeen& r : log.all())
            if (r.linear >= base && r.linear < base + 12) got.push_back(int(r.linear - base));
    }
    EXPECT_EQ(got, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 0, 1, 2, 3, 11}));
}

// The slots whose voice test compares the word in the frame (CMP word
// [BP+6] and, on a driver with a second sample voice, its CMP too) read it
// at each test and load it again for the channel: set instrument (slot 11)
// and channel volume (6) after the tests, set frequency (12) not again; the
// voice update (13) loads the record (r, [BP+8]) first and its body the
// channel. Voice 1, in use.
template <class D, class M>
void expect_voice_tests_read_the_frame_word() {
    using Rid = typename D::Rid;
    constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400;
    driver_test::StandIn<D> load(Rid::fm_load_operator), effect(Rid::fm_effect), write(Rid::opl_write),
        pitch(Rid::fm_pitch_word), level(Rid::fm_set_level);
    const std::string second = D::second_sample_voice ? "v" : "";
    const struct {
        int slot;
        std::string want;
    } cases[] = {
        {11, "v" + second + "v"},
        {6, "v" + second + "v"},
        {12, "v" + second},
        {13, "r" "v" + second + "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        M m;
        m.poke(driver_test::DATA_SEG, VOICE + 1, {1});
        m.poke_word(driver_test::DATA_SEG, VOICE + 16, INST);
        m.poke_word(driver_test::DATA_SEG, VOICE + 18, driver_test::DATA_SEG);
        const bool five = c.slot == 11;
        const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - (five ? 10 : 6) - 4 - 2);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            const CallResult r = five ? m.slot(c.slot, {uint16_t(1), VOICE, CHANNEL, Far{INST, driver_test::DATA_SEG}})
                                      : m.slot(c.slot, {uint16_t(1), VOICE, c.slot == 13 ? CHANNEL : uint16_t(0x4000)});
            ASSERT_TRUE(r.returned);
            seen = log.all();
        }
        std::string got = read_letters(seen, cpu_linear(cpu_regs.SS, bp), {{6, 'v'}, {8, 'r'}});
        if (c.slot != 13) got.erase(std::remove(got.begin(), got.end(), 'r'), got.end());
        EXPECT_EQ(got, c.want);
    }
}

// The voice record's in-use byte and its instrument's pointer.
template <class M>
void put_voice_record(M& m, uint16_t voice_rec, uint8_t in_use, Far instrument) {
    m.poke(driver_test::DATA_SEG, uint16_t(voice_rec + 1), {in_use});
    m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 16), instrument.off);
    m.poke_word(driver_test::DATA_SEG, uint16_t(voice_rec + 18), instrument.seg);
}

// The control-change slot's runs at its own place, in order, its callees
// standing in: the frame up to the in-use test's JE (five), the voice 0
// test's CMP and JE (two; the second sample voice's two after them where
// the driver has one), the LES with the first controller's CMP and jump
// (three), each further controller's CMP and jump (two), the case's set-up
// with the effect's loads and CALL (six) and its JMP to the exit (one), the
// exit (two). A voice not in use leaves at the first JE.
template <class D, class M>
void expect_control_change_runs(uint16_t voice_rec, Far instrument) {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_control_change)].off;
    driver_test::StandIn<D> level(Rid::fm_set_level), effect(Rid::fm_effect);
    const std::vector<uint64_t> second = D::second_sample_voice != 0 ? std::vector<uint64_t>{2} : std::vector<uint64_t>{};
    const struct {
        uint8_t in_use;
        uint16_t controller;
        std::vector<uint64_t> head, tail;  // the second sample voice's test between
    } cases[] = {
        {0, 11, {5}, {2}},
        {1, 11, {5, 2}, {3, 2, 2, 6, 1, 2}},
        {1, 7, {5, 2}, {3, 2, 6, 1, 2}},
        {1, 12, {5, 2}, {3, 2, 2, 2, 6, 2}},
        {1, 2, {5, 2}, {3, 2, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.in_use) << ", " << c.controller);
        M m;
        put_voice_record(m, voice_rec, c.in_use, instrument);
        BlockStamps blocks;
        ASSERT_TRUE(m.slot(7, {uint16_t(3), voice_rec, c.controller, uint16_t(64)}).returned);
        std::vector<uint64_t> want = c.head;
        if (c.in_use) want.insert(want.end(), second.begin(), second.end());
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(blocks.charges_at(start), want);
    }
}

// The control-change slot reads its frame words where its steps use them:
// the record (r) and its in-use byte (u) first, the voice (v) only for a
// voice in use (again for the second sample voice's test where the driver
// has one), the controller (n) at each compare, and the voice and the value
// (x) again as the chosen case's loads.
template <class D, class M>
void expect_control_change_reads(uint16_t voice_rec, Far instrument) {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> level(Rid::fm_set_level), effect(Rid::fm_effect);
    const std::string voice_test = D::second_sample_voice != 0 ? "vv" : "v";
    const struct {
        uint8_t in_use;
        uint16_t controller;
        std::string want;
    } cases[] = {
        {0, 1, "ru"},
        {1, 1, "ru" + voice_test + "n" "vx"},
        {1, 7, "ru" + voice_test + "nn" "vx"},
        {1, 10, "ru" + voice_test + "nnnn"},
        {1, 12, "ru" + voice_test + "nnnn" "vx"},
    };
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 8 - 4 - 2);  // four words, return address, BP
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.in_use) << ", " << c.controller);
        M m;
        put_voice_record(m, voice_rec, c.in_use, instrument);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.slot(7, {uint16_t(3), voice_rec, c.controller, uint16_t(64)}).returned);
            seen = log.all();
        }
        std::string got;
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, cpu_linear(cpu_regs.SS, BP), {{6, 'v'}, {8, 'r'}, {10, 'n'}, {12, 'x'}});
            if (r.linear == cpu_linear(driver_test::DATA_SEG, uint16_t(voice_rec + 1))) got += 'u';
        }
        EXPECT_EQ(got, c.want);
    }
}

// The set-pitch slot takes the record's offset into BX, then the word.
template <class D, class M>
void expect_set_pitch_reads(uint16_t voice_rec) {
    M m;
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 6 - 4 - 2);  // three words, return address, BP
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.slot(14, {uint16_t(3), voice_rec, uint16_t(0x1234)}).returned);
        seen = log.all();
    }
    EXPECT_EQ(m.word(driver_test::DATA_SEG, uint16_t(voice_rec + 4)), 0x1234);
    EXPECT_EQ(read_letters(seen, cpu_linear(cpu_regs.SS, BP), {{8, 'r'}, {10, 'w'}}), "rw");
}

// The return offsets fm_effect finds on the stack, while it stands in.
inline std::vector<uint16_t> effect_returns;
inline void note_effect_return() {
    effect_returns.push_back(cpu_read_word(cpu_regs.SS, cpu_regs.SP));
    Routine::ret_near();
}

// The number of runs reported before each return of fm_load_operator, while
// it stands in.
inline const BlockStamps* load_blocks = nullptr;
inline std::vector<size_t> load_returns;
inline void note_load_return() {
    if (load_blocks) load_returns.push_back(load_blocks->stamps.size());
    Routine::ret_near();
}

// Set instrument on voice 1 with the channel's values for the pairs given,
// fm_load_operator and fm_effect standing in: the runs from the carrier's
// load's return on, and the return offset each effect call pushes. From
// that return one straight run (CX and DX cleared, AX = c, ES:BX = the
// instrument: six) goes on into the first pair's test (MOV DL; the test of
// DX; the jump past it: three) and is charged and reported once, at the
// routine's start. A later pair's test is three, at the pair's place, a
// pair's code's load and CALL two, at the routine's start: the 15 bytes from
// 00B7h to 00C6h hold no more. The third pair is as long, so its call
// returns, and its jump past it lands, 15 bytes past 00C6h, where the exit,
// POP BP; RETF, stands.
template <class D, class M>
void expect_effect_pair_runs(uint16_t voice_rec, uint16_t channel_rec, Far instrument) {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_set_instrument)].off;
    const uint16_t second = D::addr[size_t(Rid::drv_slot_set_instrument_at_b7)].off;
    const uint16_t third = D::addr[size_t(Rid::drv_slot_set_instrument_at_c6)].off;
    const uint16_t exit = uint16_t(third + 15);
    driver_test::StandIn<D> load(Rid::fm_load_operator, note_load_return), effect(Rid::fm_effect, note_effect_return),
        write(Rid::opl_write);
    const struct {
        const char* what;
        uint8_t values[4];  // channel record +41 to +44
        std::vector<Run> runs;
        std::vector<uint16_t> returns;
    } cases[] = {
        {"all three",
         {1, 0, 1, 1},
         {{start, 6 + 3}, {start, 2}, {second, 3}, {start, 2}, {third, 3}, {start, 2}, {exit, 2}},
         {second, third, exit}},
        {"the first skipped",
         {0, 0, 1, 1},
         {{start, 6 + 3}, {second, 3}, {start, 2}, {third, 3}, {start, 2}, {exit, 2}},
         {third, exit}},
        {"the second skipped",
         {1, 0, 0, 1},
         {{start, 6 + 3}, {start, 2}, {second, 3}, {third, 3}, {start, 2}, {exit, 2}},
         {second, exit}},
        {"the third skipped",
         {1, 0, 1, 0},
         {{start, 6 + 3}, {start, 2}, {second, 3}, {start, 2}, {third, 3}, {exit, 2}},
         {second, third}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        m.poke(driver_test::DATA_SEG, uint16_t(channel_rec + 41), {c.values[0], c.values[1], c.values[2], c.values[3]});
        effect_returns.clear();
        BlockStamps blocks;
        load_blocks = &blocks, load_returns.clear();
        ASSERT_TRUE(m.call_at(0x21, {uint16_t(1), voice_rec, channel_rec, instrument}).returned);
        load_blocks = nullptr;
        ASSERT_EQ(load_returns.size(), 2u);
        EXPECT_EQ(driver_test::runs_of(blocks, load_returns[1], blocks.stamps.size() - 1), c.runs);
        EXPECT_EQ(effect_returns, c.returns);
    }
}

}  // namespace fm_set_instrument_test
