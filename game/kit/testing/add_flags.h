// The flags an ADD leaves: a routine whose exit releases its locals with
// ADD SP,n returns with them, and a test compares them one by one.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "machine/cpu.h"

namespace add_flags {

// The registers `r` hold the flags of the 16-bit ADD a + n.
inline void expect_flags_of_add16(const RegisterBlock& r, uint16_t a, uint16_t n) {
    const uint32_t sum = uint32_t(a) + n;
    const uint16_t res = uint16_t(sum);
    EXPECT_EQ(int(r.CF), int(sum > 0xFFFF)) << "CF";
    EXPECT_EQ(int(r.ZF), int(res == 0)) << "ZF";
    EXPECT_EQ(int(r.SF), int(res >> 15)) << "SF";
    EXPECT_EQ(int(r.OF), int(((a ^ res) & (n ^ res) & 0x8000) != 0)) << "OF";
    EXPECT_EQ(int(r.PF), int(std::popcount(unsigned(res & 0xFF)) % 2 == 0)) << "PF";
    EXPECT_EQ(int(r.AF), int(((a ^ n ^ res) & 0x10) != 0)) << "AF";
}

}  // namespace add_flags
