// The timer drivers' play routine (drivers/common/timer_driver_impl.h) by
// the runs the instruction hook is told, entered at its slot and at its
// call's return point (play_return): the run after playback_reset starts at
// that return point from either entry, once, and the places no text gives
// stand at the routine's start. The sound has length 0, so the start ends
// at once after reading it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"

namespace driver_test {

template <class D>
void enter_play_after_reset() {
    // The frame the start built before its call (PUSH BP; MOV BP,SP; PUSH DS).
    cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
    cpu_write_word(cpu_regs.SS, cpu_regs.SP, cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    cpu_regs.SP = uint16_t(cpu_regs.SP - 2);
    cpu_write_word(cpu_regs.SS, cpu_regs.SP, cpu_regs.DS);
    EXPECT_TRUE(driver_table[D::row].entry(D::timer_driver::play_return));
}

template <class D, class M>
void expect_play_runs_from_either_entry(uint16_t record) {
    const uint16_t start = D::addr[size_t(D::Rid::drv_slot_play_sample)].off, ret = D::timer_driver::play_return;
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "entered at the return point" : "from the slot");
        M m;
        BlockStamps runs;
        const std::initializer_list<FixtureArg> args = {uint16_t(0), Far{record, DATA_SEG}, uint16_t(8000), uint16_t(1)};
        CallResult r = inside ? m.run(enter_play_after_reset<D>, RoutineKind::FAR, args) : m.call_at(0x33, args);
        ASSERT_TRUE(r.returned);
        std::vector<uint16_t> ips;
        for (const auto& s : runs.stamps)
            if (s.ip >= start && s.ip <= ret) ips.push_back(s.ip);
        ASSERT_FALSE(ips.empty());
        std::vector<uint16_t> after_call(std::find(ips.begin(), ips.end(), ret), ips.end());
        ASSERT_FALSE(after_call.empty()) << "no run at " << std::hex << ret;
        for (size_t i = 1; i < after_call.size(); i++) EXPECT_EQ(after_call[i], start) << i;
    }
}

// The play routine's 17 bytes up to the return point: PUSH BP; MOV BP,SP;
// CMP word [BP+6],0; JZ (9), the way out POP BP; RETF (2), then the JZ's
// landing, 11 bytes in: PUSH DS; PUSH CS; POP DS; CALL playback_reset (6).
// A first word of 0 runs from that landing; any other leaves on the run
// after the JZ, at the start. playback_reset stands in as a bare RET.
template <class D, class M>
void expect_play_test_jumps_over_its_way_out(uint16_t record) {
    const uint16_t start = D::addr[size_t(D::Rid::drv_slot_play_sample)].off;
    const struct {
        uint16_t first;
        std::vector<Run> runs;
    } cases[] = {{0, {{start, 4}, {uint16_t(start + 0x0B), 4}, {D::timer_driver::play_return, 12}}},
                 {3, {{start, 4}, {start, 2}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        StandIn<D> reset(D::Rid::playback_reset);
        M m;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x33, {c.first, Far{record, DATA_SEG}, uint16_t(8000), uint16_t(1)}).returned);
        const size_t at = blocks.find(start);
        ASSERT_LT(at, blocks.stamps.size());
        EXPECT_EQ(runs_of(blocks, at, at + c.runs.size() - 1), c.runs);
        if (c.first != 0) {
            EXPECT_EQ(blocks.stamps.size(), at + c.runs.size()) << "nothing after the way out";
        }
    }
}

}  // namespace driver_test
