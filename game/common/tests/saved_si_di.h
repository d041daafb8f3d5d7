// SI and DI marks for tests of routines that keep them: a call entered with
// SI = 5151h and DI = D1D1h gives both back, and a routine that saves them
// in its frame holds the marks at their stack words.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"

constexpr uint16_t SI_MARK = 0x5151, DI_MARK = 0xD1D1;

inline void mark_si_di() { cpu_regs.SI = SI_MARK, cpu_regs.DI = DI_MARK; }

// The marks at SS:si_at and SS:di_at and back in the registers.
inline void expect_si_di_kept(const CallResult& r, uint16_t si_at, uint16_t di_at) {
    EXPECT_EQ(cpu_read_word(r.regs.SS, si_at), SI_MARK) << "SI saved";
    EXPECT_EQ(cpu_read_word(r.regs.SS, di_at), DI_MARK) << "DI saved";
    EXPECT_EQ(r.regs.SI, SI_MARK);
    EXPECT_EQ(r.regs.DI, DI_MARK);
}
