// The bend pitch slot's runs, for the drivers that carry the FM engine
// (their offsets through D::code): entered at its start and at the return
// point of its first fm_pitch_word call, with no bend, upwards and
// downwards. fm_pitch_word stands in with a pitch word of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/driver_machine.h"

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
    // The run that picks the direction, up to the second CALL: 2 upwards (the
    // jump on b's sign, CALL), 3 downwards (with the range's NEG). The shift
    // loop's five turns, at the entry. Every way out ends in the exit's run,
    // POP BP; RETF, at the entry.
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
         joined(joined({{start, 5}, {after_call, 6}, {start, 2}, {start, 6}}, shifts(start)), {{up_end, 3}, {start, 2}})},
        {"down", start, 0xE000,
         joined(joined({{start, 5}, {after_call, 6}, {start, 3}, {start, 6}}, shifts(start)), {{start, 3}, {start, 2}})},
        {"no bend, after the call", after_call, 0, {{after_call, 6}, {start, 2}}},
        {"up, after the call", after_call, 0x2000,
         joined(joined({{after_call, 6}, {start, 2}, {start, 6}}, shifts(start)), {{up_end, 3}, {start, 2}})},
        {"down, after the call", after_call, 0xE000,
         joined(joined({{after_call, 6}, {start, 3}, {start, 6}}, shifts(start)), {{start, 3}, {start, 2}})},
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

}  // namespace fm_bend_test
