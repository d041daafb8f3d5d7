// The bend pitch slot's runs, for the drivers that carry the FM engine
// (their offsets through D::code): entered at its start and at the return
// point of its first fm_pitch_word call, with no bend, upwards and
// downwards. fm_pitch_word stands in with a pitch word of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

namespace fm_bend_test {

using driver_test::Run;

// fm_pitch_word's stand-in: AX = 1000h plus 20h a semitone of the shift in AH.
inline void pitch_word() {
    cpu_regs.AX = uint16_t(0x1000 + int16_t(int8_t(cpu_regs.AX >> 8)) * 0x20);
    Routine::ret_near();
}

inline uint16_t g_at;
inline int g_row;
inline bool g_inside;
// The slot's JMP (slot 15 at 002Dh) to its start, or the frame the slot has
// built by its inner entry, p in AX, and the jump there.
inline void enter_bend() {
    if (g_inside) {
        cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
        cpu_write_word(cpu_regs.SS, cpu_regs.SP, cpu_regs.BP);
        cpu_regs.BP = cpu_regs.SP;
        cpu_regs.AX = 0x1000;
    }
    EXPECT_TRUE(driver_table[g_row].entry(g_inside ? g_at : uint16_t(0x002D))) << std::hex << g_at;
}

// The voice record at voice in the state given, its instrument's far
// pointer (V+16, V+18) on inst in the data segment.
template <class M>
void put_voice(M& m, uint16_t voice, uint8_t state, uint16_t inst) {
    m.poke(driver_test::DATA_SEG, uint16_t(voice + 1), {state});
    m.poke_word(driver_test::DATA_SEG, uint16_t(voice + 16), inst);
    m.poke_word(driver_test::DATA_SEG, uint16_t(voice + 18), driver_test::DATA_SEG);
}

// The run from the first call's return point (the bend's arguments and its
// test of b) is one, reported there; the upward bend's run after its shifts
// is reported at the end of its shift loop (03E8h in FMA7's numbering). The
// runs whose places are not known stand at the routine's start, from either
// entry.
template <class D, class M>
void expect_bend_pitch_runs() {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_bend_pitch)].off;
    const uint16_t after_call = D::addr[size_t(Rid::drv_slot_bend_pitch_at_3c7)].off;
    const uint16_t up_end = D::code(0x03E8);
    driver_test::StandIn<D> stand_in(Rid::fm_pitch_word, pitch_word);
    // The first run is the 11 bytes up to the call's return point: PUSH BP;
    // MOV BP,SP; the key's byte into AL; AH cleared; CALL fm_pitch_word.
    // The jump on b's sign, a run of its own; then the second CALL, alone
    // upwards where the jump falls through, after the range's NEG downwards
    // at the jump's target (1 + 1 up, 1 + 2 down: a jump ends a run). The shift
    // loop's five turns, at the entry; before them the product's run, three
    // upwards (SUB; IMUL; the count), six downwards. The end of the shifts:
    // bits 8-23 of the product into AX and added to p upwards, and the JMP
    // past the downward way, which lies after it (four); downwards taken
    // from p and moved back into AX, the slot's result (four). Every way out ends in the exit's run, POP BP; RETF, at the
    // entry.
    auto shifts = [](uint16_t at) { return std::vector<Run>(5, Run{at, 3}); };
    using driver_test::joined;
    struct Case {
        const char* what;
        uint16_t at;
        uint16_t bend;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"no bend", start, 0, {{start, 5}, {after_call, 6}, {start, 2}}},
        {"up", start, 0x2000,
         joined(joined({{start, 5}, {after_call, 6}, {start, 1}, {start, 1}, {start, 3}}, shifts(start)), {{up_end, 4}, {start, 2}})},
        {"down", start, 0xE000,
         joined(joined({{start, 5}, {after_call, 6}, {start, 1}, {start, 2}, {start, 6}}, shifts(start)), {{start, 4}, {start, 2}})},
        {"no bend, after the call", after_call, 0, {{after_call, 6}, {start, 2}}},
        {"up, after the call", after_call, 0x2000,
         joined(joined({{after_call, 6}, {start, 1}, {start, 1}, {start, 3}}, shifts(start)), {{up_end, 4}, {start, 2}})},
        {"down, after the call", after_call, 0xE000,
         joined(joined({{after_call, 6}, {start, 1}, {start, 2}, {start, 6}}, shifts(start)), {{start, 4}, {start, 2}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        g_at = c.at, g_row = D::row, g_inside = c.at != start;
        BlockStamps blocks;
        CallResult r = m.run(enter_bend, RoutineKind::FAR, {uint16_t(0), uint16_t(50), c.bend, uint16_t(2)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(driver_test::runs_of(blocks, blocks.find(c.at), blocks.stamps.size() - 1), c.runs);
        // 1000h, and the target two semitones away 40h from it, bent fully.
        EXPECT_EQ(r.regs.AX, c.bend == 0 ? 0x1000 : c.bend == 0x2000 ? 0x1040 : 0x0FC0);
    }
}

// Slot 15 entered with key 50, a full bend up and a range of 2, its pitch
// word standing in: the reads it made, in order.
constexpr uint16_t BEND_BP = uint16_t(RoutineMachine::STACK_TOP - 8 - 4 - 2);  // four words, return address, BP

template <class D, class M>
std::vector<ReadSeen> bend_pitch_reads() {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> stand_in(Rid::fm_pitch_word, pitch_word);
    M m;
    g_at = D::addr[size_t(Rid::drv_slot_bend_pitch)].off, g_row = D::row, g_inside = false;
    ReadLog log;
    EXPECT_TRUE(m.run(enter_bend, RoutineKind::FAR, {uint16_t(0), uint16_t(50), uint16_t(0x2000), uint16_t(2)}).returned);
    return log.all();
}

// Slot 15 reads the key (k) for its pitch word, then for the bend's
// arguments the key again and the range (r), then the bend (b) for its
// test, as the voice update's bend takes them.
template <class D, class M>
void expect_bend_pitch_reads_key_range_then_bend() {
    const std::vector<ReadSeen> seen = bend_pitch_reads<D, M>();
    EXPECT_EQ(read_letters(seen, cpu_linear(cpu_regs.SS, BEND_BP), {{8, 'k'}, {10, 'b'}, {12, 'r'}}), "k" "krb");
}

// The bend's arguments go into AL and AH, the key's and the range's low
// bytes each read alone; the bend is a word, as is the key for the pitch
// word at the entry (its load's form not known). Each frame read with its
// width, in order.
template <class D, class M>
void expect_bend_pitch_loads_key_and_range_as_bytes() {
    const std::vector<ReadSeen> seen = bend_pitch_reads<D, M>();
    std::string got;
    for (const ReadSeen& r : seen)
        for (const auto& [d, letter] : std::initializer_list<std::pair<int, char>>{{8, 'k'}, {10, 'b'}, {12, 'r'}})
            if (r.linear == cpu_linear(cpu_regs.SS, uint16_t(BEND_BP + d)))
                got += std::string(got.empty() ? "" : " ") + letter + char('0' + r.width);
    EXPECT_EQ(got, "k2 k1 r1 b2");
}

// The voice update slot on voice 1 (slot 13 at 0027h), its callees standing
// in, the runs at its own places: the frame and the voice's test (six; the
// second sample voice's test where the driver has one), the state's test
// and its jump (two); a free voice leaves by POP DI; POP BP; RETF. A voice
// in use: the instrument, p and the 91h test (five), the 90h tests (four
// each, the first at fm_pitch_word's return point); the bend's arguments and
// its test (six) and, for a bend, the bend's runs; the fine tune and V+6
// (five); A0h + c (three); B0h + c with the key-on bit from the state (MOV
// AL,2; SUB; MOV CL,5; SHL; OR; the register stepped; CALL: seven); CX and
// DX cleared and AX = c before the first effect (seven), the other two
// effects (three each); the exit.
template <class D, class M>
void expect_voice_update_runs() {
    using Rid = typename D::Rid;
    const uint16_t start = D::addr[size_t(Rid::drv_slot_voice_update)].off, after_pitch = D::code(0x02D4);
    constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400;
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word, pitch_word), effect(Rid::fm_effect), write(Rid::opl_write);
    std::vector<Run> head = {{start, 6}};
    if constexpr (D::second_sample_voice != 0) head.push_back({start, 2});
    head.push_back({start, 2});
    const std::vector<Run> to_bend = {{start, 5}, {after_pitch, 4}, {start, 4}, {start, 6}};
    // The fine tune and its store run on into the low byte's write (5 + 3).
    const std::vector<Run> end = {{start, 5 + 3}, {start, 7}, {start, 7}, {start, 3}, {start, 3}, {start, 3}};
    using driver_test::joined;
    const std::vector<Run> shifts(5, Run{start, 3});
    // The sign's jump alone, then the CALL (with the range's NEG downwards).
    const std::vector<Run> up = joined(joined({{start, 1}, {start, 1}, {start, 3}}, shifts), {{start, 4}});  // with the JMP past the way down
    const std::vector<Run> down = joined(joined({{start, 1}, {start, 2}, {start, 6}}, shifts), {{start, 4}});
    const struct {
        const char* what;
        uint8_t state;
        uint16_t bend;
        std::vector<Run> runs;
    } cases[] = {
        {"free", 0, 0, joined(head, {{start, 3}})},
        {"sounding, no bend", 1, 0, joined(joined(head, to_bend), end)},
        {"sounding, bent up", 1, 0x2000, joined(joined(joined(head, to_bend), up), end)},
        {"released, bent down", 2, 0xE000, joined(joined(joined(head, to_bend), down), end)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        put_voice(m, VOICE, c.state, INST);
        m.poke_word(driver_test::DATA_SEG, CHANNEL + 38, c.bend);
        m.poke(driver_test::DATA_SEG, INST + 18, {2});
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x27, {uint16_t(1), VOICE, CHANNEL}).returned);
        std::vector<Run> own;
        for (size_t i = 0; i < blocks.stamps.size(); i++)
            if (blocks.stamps[i].ip == start || blocks.stamps[i].ip == after_pitch)
                own.push_back({blocks.stamps[i].ip, blocks.charge(i)});
        EXPECT_EQ(own, c.runs);
    }
}

// A voice update with the instrument's key code 91h reads the state, the
// instrument's far pointer (LES: the offset first), p, the code, then the
// key and, for the ADD, the key offset.
template <class D, class M>
void expect_voice_update_key_reads() {
    using Rid = typename D::Rid;
    constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400;
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word, pitch_word), effect(Rid::fm_effect), write(Rid::opl_write);
    M m;
    put_voice(m, VOICE, 1, INST);
    m.poke(driver_test::DATA_SEG, INST + 53, {0x91});
    const uint32_t v = cpu_linear(driver_test::DATA_SEG, VOICE), i = cpu_linear(driver_test::DATA_SEG, INST);
    std::vector<std::pair<char, uint16_t>> reads;  // 'v': the voice record (+n), 'i': the instrument (+n)
    {
        ReadLog log;
        ASSERT_TRUE(m.call_at(0x27, {uint16_t(1), VOICE, CHANNEL}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear >= v && r.linear < v + 46) reads.push_back({'v', uint16_t(r.linear - v)});
            if (r.linear >= i && r.linear < i + 68) reads.push_back({'i', uint16_t(r.linear - i)});
        }
    }
    using Reads = std::vector<std::pair<char, uint16_t>>;
    const Reads want = {{'v', 1}, {'v', 16}, {'v', 18}, {'v', 4}, {'i', 53}, {'v', 3}, {'v', 34}};
    ASSERT_GE(reads.size(), want.size());
    EXPECT_EQ(Reads(reads.begin(), reads.begin() + long(want.size())), want);
}

// A voice update in use with no effect codes reads, after the 90h tests
// (K, B, A: the codes at I+53, I+40, I+25), the bend's range (r, I+18)
// before the channel's bend (b, S+38), and for each effect its code
// before its value (k V+34, m V+28, n V+20).
template <class D, class M>
void expect_voice_update_reads_codes_before_values() {
    using Rid = typename D::Rid;
    constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400;
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word, pitch_word), effect(Rid::fm_effect), write(Rid::opl_write);
    M m;
    put_voice(m, VOICE, 1, INST);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call_at(0x27, {uint16_t(1), VOICE, CHANNEL}).returned);
        const std::vector<ReadSeen> seen = log.all();
        for (const ReadSeen& r : seen) {
            got += read_letters({r}, cpu_linear(driver_test::DATA_SEG, INST),
                                {{53, 'K'}, {40, 'B'}, {25, 'A'}, {18, 'r'}});
            got += read_letters({r}, cpu_linear(driver_test::DATA_SEG, VOICE), {{34, 'k'}, {28, 'm'}, {20, 'n'}});
            got += read_letters({r}, cpu_linear(driver_test::DATA_SEG, CHANNEL), {{38, 'b'}});
        }
    }
    EXPECT_EQ(got, "KBA" "rb" "Kk" "Bm" "An");
}

// The voice update's tail reads the channel record's pointer ([BP+0Ah], s)
// with the bend's run, after the key and the range and just before the
// channel's bend; and the voice's state (t) for the key-on bit after the
// A0h register's write (W: each write to the chip). Entered at slot 13.
inline void marked_write() {
    (void)cpu_read_byte(driver_test::DATA_SEG, 0x0700);
    Routine::ret_near();
}
template <class D, class M>
void expect_voice_update_reads_channel_with_bend_and_state_after_low_write() {
    using Rid = typename D::Rid;
    constexpr uint16_t VOICE = 0x0100, CHANNEL = 0x0200, INST = 0x0400;
    driver_test::StandIn<D> pitch(Rid::fm_pitch_word, pitch_word), effect(Rid::fm_effect),
        write(Rid::opl_write, marked_write);
    M m;
    put_voice(m, VOICE, 1, INST);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call_at(0x27, {uint16_t(1), VOICE, CHANNEL}).returned);
        for (const ReadSeen& r : log.all()) {
            got += read_letters({r}, cpu_linear(driver_test::DATA_SEG, INST), {{40, 'B'}, {25, 'A'}, {18, 'r'}});
            got += read_letters({r}, cpu_linear(driver_test::DATA_SEG, VOICE), {{1, 't'}, {3, 'k'}});
            got += read_letters({r}, cpu_linear(driver_test::DATA_SEG, CHANNEL), {{38, 'b'}});
            got += read_letters({r}, cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2)), {{0, 's'}});
            if (r.linear == cpu_linear(driver_test::DATA_SEG, 0x0700)) got += 'W';
        }
    }
    const size_t bend = got.find("krsb");
    EXPECT_NE(bend, std::string::npos) << got;
    EXPECT_EQ(got.substr(bend == std::string::npos ? 0 : bend), "krsb" "WtW" "BA") << got;
}

}  // namespace fm_bend_test
