// The timer drivers' init (drivers/common/timer_driver_impl.h) by the runs
// the instruction hook is told: MOV AL,B6h; OUT 43h,AL; PUSH CS; CALL the
// silence routine, four instructions in the bytes up to the silence's
// return point, charged at the init's start; the rest of init from that
// return point on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/common/tests/driver_machine.h"
#include "game/kit/fixture.h"

namespace driver_test {

// Each run the hook is told, with the cycle count at that moment: a run's
// charge is its count less the one before it, where no port lies between.
struct HookedRun {
    uint16_t ip;
    uint64_t cycles;
};
inline std::vector<HookedRun>* g_hooked_runs = nullptr;
inline void (*g_hook_under_runs)(uint16_t) = nullptr;
inline void note_hooked_run(uint16_t ip) {
    g_hooked_runs->push_back({ip, cpu_cycles});
    if (g_hook_under_runs) g_hook_under_runs(ip);
}
template <class Call>
std::vector<HookedRun> hooked_runs(Call call) {
    std::vector<HookedRun> runs;
    g_hooked_runs = &runs;
    g_hook_under_runs = cpu_insn_hook, cpu_insn_hook = note_hooked_run;
    call();
    cpu_insn_hook = g_hook_under_runs, g_hooked_runs = nullptr;
    return runs;
}

// Slot 0's runs inside the init's code (up to the shutdown's), which must
// be `inside`; the first charged its four instructions.
template <class D, class M>
void expect_init_runs(M& m, const std::vector<uint16_t>& inside) {
    const uint16_t lo = D::addr[size_t(D::Rid::drv_slot_init)].off;
    const uint16_t hi = D::addr[size_t(D::Rid::drv_slot_shutdown)].off;
    bool returned = false;
    const std::vector<HookedRun> runs = hooked_runs([&] { returned = m.slot(0).returned; });
    ASSERT_TRUE(returned);
    std::vector<uint16_t> ips;
    for (size_t i = 0; i < runs.size(); i++) {
        if (runs[i].ip < lo || runs[i].ip >= hi) continue;
        if (ips.empty()) {
            ASSERT_GT(i, 0u);  // the slot's JMP before it
            EXPECT_EQ(runs[i].cycles - runs[i - 1].cycles, 4u) << "the run at the init's start";
        }
        ips.push_back(runs[i].ip);
    }
    EXPECT_EQ(ips, inside);
}

}  // namespace driver_test
