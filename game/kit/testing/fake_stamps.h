// The machine's instruction count as each of a test's fakes is entered, and
// the checks on the stretches between: every call's ADD SP (or its argument
// pushes) and the next CALL, and after the last call its ADD SP and the
// epilogue, run instructions the routine charges.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/kit/fixture.h"
#include "machine/cpu.h"

namespace fake_stamps {

inline void stamp(std::vector<uint64_t>& at, std::initializer_list<Fake*> fakes) {
    for (Fake* f : fakes) {
        auto before = f->action;
        f->action = [&at, before] {
            at.push_back(cpu_cycles);
            if (before) before();
        };
    }
}

// At least two instructions between one call and the next, and `exit` after
// the last call up to `end`, the clock after the return.
inline void expect_charged(const std::vector<uint64_t>& at, uint64_t end, uint64_t exit) {
    for (size_t i = 1; i < at.size(); i++) EXPECT_GE(at[i] - at[i - 1], 2u) << "before call " << i;
    ASSERT_FALSE(at.empty());
    EXPECT_GE(end - at.back(), exit) << "after the last call";
}

}  // namespace fake_stamps
