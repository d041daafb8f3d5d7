// The channel notes-off slot's runs, for the drivers that carry the FM
// engine: the frame, the voice and its test (5); a sample voice's CALL of
// its stop and the JMP to the exit after it, a run each (after the second
// sample voice's own test, where the driver has one); an FM voice's DEC AX
// and CALL fm_key_off; and the exit, POP BP; RETF. The callees stand in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/testing/block_stamps.h"

namespace fm_notes_off_test {

template <class D, class M>
void expect_notes_off_runs(typename D::Rid voice_0_stop) {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> key_off(Rid::fm_key_off), stop_0(voice_0_stop), stop(Rid::opl_sample_stop);
    const uint16_t start = D::addr[size_t(Rid::drv_slot_channel_notes_off)].off;
    const bool second = D::second_sample_voice != 0;
    struct Case {
        uint16_t voice;
        std::vector<uint64_t> runs;
    };
    std::vector<Case> cases = {{0, {5, 1, 1, 2}}, {3, {5, 2, 2}}};
    if (second) {
        cases[1].runs = {5, 2, 2, 2};
        cases.push_back({D::second_sample_voice, {5, 2, 1, 1, 2}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        M m;
        BlockStamps blocks;
        ASSERT_TRUE(m.call_at(0x1E, {c.voice}).returned);
        std::vector<uint64_t> runs;
        for (size_t i = 0; i < blocks.stamps.size(); i++)
            if (blocks.stamps[i].ip == start) runs.push_back(blocks.charge(i));
        EXPECT_EQ(runs, c.runs);
    }
}

// fm_key_off's runs, AX = the channel and the register write standing in:
// PUSH AX, PUSH SI and the channel's index into the operator table (five);
// each operator write MOV AX, the operator's offset added, CALL (three); the
// key-off write, whose register needs the channel back from the index (MOV
// AX,SI; SHR AX,1; XCHG AH,AL; ADD AX,B001h; CALL: five); POP SI, POP AX,
// RET.
inline uint16_t g_key_off_at;
inline int g_key_off_row;
inline void enter_key_off() { EXPECT_TRUE(driver_table[g_key_off_row].entry(g_key_off_at)); }

template <class D, class M>
void expect_key_off_runs() {
    using Rid = typename D::Rid;
    driver_test::StandIn<D> write(Rid::opl_write);
    g_key_off_at = D::addr[size_t(Rid::fm_key_off)].off;
    g_key_off_row = D::row;
    for (uint16_t channel : {uint16_t(0), uint16_t(8)}) {
        SCOPED_TRACE(channel);
        M m;
        BlockStamps blocks;
        cpu_regs.AX = channel;
        CallResult r = m.run(enter_key_off, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, channel);
        std::vector<uint64_t> runs;
        for (size_t i = 0; i < blocks.stamps.size(); i++)
            if (blocks.stamps[i].ip == g_key_off_at) runs.push_back(blocks.charge(i));
        EXPECT_EQ(runs, (std::vector<uint64_t>{5, 3, 3, 3, 3, 5, 3}));
    }
}

}  // namespace fm_notes_off_test
