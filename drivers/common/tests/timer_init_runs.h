// The timer drivers' init (drivers/common/timer_driver_impl.h) by the runs
// the instruction hook is told: MOV AL,B6h; OUT 43h,AL; PUSH CS; CALL the
// silence routine, four instructions in the bytes up to the silence's
// return point, charged at the init's start; the rest of init from that
// return point on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"

namespace driver_test {

// Slot 0's runs inside the init's code (up to the shutdown's), which must
// be `inside`; the first charged its four instructions.
template <class D, class M>
void expect_init_runs(M& m, const std::vector<uint16_t>& inside) {
    const uint16_t lo = D::addr[size_t(D::Rid::drv_slot_init)].off;
    const uint16_t hi = D::addr[size_t(D::Rid::drv_slot_shutdown)].off;
    BlockStamps runs;
    ASSERT_TRUE(m.slot(0).returned);
    std::vector<uint16_t> ips;
    for (size_t i = 0; i < runs.stamps.size(); i++) {
        const uint16_t ip = runs.stamps[i].ip;
        if (ip < lo || ip >= hi) continue;
        if (ips.empty()) {
            ASSERT_GT(i, 0u);  // the slot's JMP before it
            EXPECT_EQ(runs.charge(i), 4u) << "the run at the init's start";
        }
        ips.push_back(ip);
    }
    EXPECT_EQ(ips, inside);
}

}  // namespace driver_test
