// The clock stamped at each of a routine's calls: every straight stretch,
// from entry to the first call, between each call and the next and from the
// last to the return, moves it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/cpu.h"

namespace stretch_clock {

// start: the clock before the call of the routine; at: the clock at each of
// its calls, as the fakes saw it; lines: the calls, as the log wrote them.
// Called right after the routine has returned.
inline void expect_every_stretch_charged(uint64_t start, std::vector<uint64_t> at,
                                         const std::vector<std::string>& lines) {
    ASSERT_EQ(at.size(), lines.size());
    at.insert(at.begin(), start);
    at.push_back(cpu_cycles);
    for (size_t i = 1; i < at.size(); i++)
        EXPECT_GT(at[i], at[i - 1]) << "the stretch before " << (i <= lines.size() ? lines[i - 1] : "the return");
}

// The same where the calls have no log: each stretch named by its place.
inline void expect_every_stretch_charged(uint64_t start, const std::vector<uint64_t>& at) {
    std::vector<std::string> lines;
    for (size_t i = 1; i <= at.size(); i++) lines.push_back("stop " + std::to_string(i));
    expect_every_stretch_charged(start, at, lines);
}

}  // namespace stretch_clock
