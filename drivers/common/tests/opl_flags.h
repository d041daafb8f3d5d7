// The flags the FM drivers' chip access leaves: the status read's XOR AX,AX,
// and the register write's INC DX and DEC DX around the value's OUT (CF as
// the caller left it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "game/kit/fixture.h"

namespace opl_flags_test {

struct Flags {
    uint8_t CF, ZF, SF, OF, PF, AF;
    bool operator==(const Flags&) const = default;
};
inline void PrintTo(const Flags& f, std::ostream* os) {
    *os << "CF" << int(f.CF) << " ZF" << int(f.ZF) << " SF" << int(f.SF) << " OF" << int(f.OF) << " PF" << int(f.PF)
        << " AF" << int(f.AF);
}

// `write` and `status` entered as near calls, with the base port at 388h
// (`base` its cell in the driver's segment `seg`) and the flags set against
// what each leaves.
template <class M>
void expect_flags_at_return(M& m, uint16_t seg, uint16_t base, RoutineFn write, RoutineFn status) {
    const struct {
        RoutineFn enter;
        Flags in, out;
    } cases[] = {
        {write, {1, 1, 1, 1, 0, 1}, {1, 0, 0, 0, 1, 0}},  // DEC DX to 388h: PF of 88h; CF kept
        {write, {0, 1, 1, 1, 0, 1}, {0, 0, 0, 0, 1, 0}},
        {status, {1, 0, 1, 1, 0, 1}, {0, 1, 0, 0, 1, 0}},  // XOR AX,AX
    };
    m.poke_word(seg, base, 0x0388);
    for (const auto& c : cases) {
        cpu_regs.AX = 0x20A5;
        cpu_regs.CF = c.in.CF, cpu_regs.ZF = c.in.ZF, cpu_regs.SF = c.in.SF;
        cpu_regs.OF = c.in.OF, cpu_regs.PF = c.in.PF, cpu_regs.AF = c.in.AF;
        CallResult r = m.run(c.enter, RoutineKind::NEAR, {});
        ASSERT_TRUE(r.returned);
        const RegisterBlock& g = r.regs;
        EXPECT_EQ((Flags{g.CF, g.ZF, g.SF, g.OF, g.PF, g.AF}), c.out) << (c.enter == write ? "write" : "status");
    }
}

}  // namespace opl_flags_test
