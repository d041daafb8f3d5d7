// The FM drivers' init (drivers/common/lifecycle_impl.h, DSP7's slots) by
// the runs it starts from a place it is entered at: the writes' runs from
// the return points at `points` that lie from `entry` on, MOV AX,0 and the
// key-off loop's CALL and return point for each of the nine channels, then
// the runs of `tail`. The runs inside [lo, hi) of an entry at `entry` must
// be those.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"

namespace driver_test {

struct FmInitCode {
    std::vector<uint16_t> points;  // the writes' return points and MOV AX,0
    uint16_t call, ret;            // the key-off loop's
    std::vector<uint16_t> tail;
    uint16_t lo, hi;
};

template <class M>
void expect_fm_init_runs(M& m, uint16_t entry, const FmInitCode& code) {
    BlockStamps runs;
    ASSERT_TRUE(m.call_at(entry).returned) << std::hex << entry;
    std::vector<uint16_t> want;
    for (uint16_t p : code.points)
        if (p >= entry) want.push_back(p);
    for (int c = 0; c < 9; c++) want.insert(want.end(), {code.call, code.ret});
    want.insert(want.end(), code.tail.begin(), code.tail.end());
    EXPECT_EQ(runs.ips_in(code.lo, code.hi), want) << std::hex << entry;
}

}  // namespace driver_test
