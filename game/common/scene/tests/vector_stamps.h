// The vector routines' callees as stand-ins that stamp the clock at each
// call: a difference or a sum answers 6300h, a length `length`, a Q14
// quotient 2000h; `skip`, the routine under test, stays real.
#pragma once

#include <cstdint>
#include <vector>

#include "game/kit/fixture.h"
#include "machine/cpu.h"

template <class P, class Callees>
void stamp_vector_callees(GameMachine<P>& m, const Callees& callees, typename P::Rid skip, std::vector<uint64_t>& at,
                          const uint16_t& length) {
    using Rid = typename P::Rid;
    for (Rid id : callees)
        if (id != skip)
            m.fake(id).action = [&at, &length, id] {
                at.push_back(cpu_cycles);
                if (id == Rid::m3d_vec_sub || id == Rid::m3d_vec_add) cpu_regs.AX = 0x6300;
                if (id == Rid::m3d_vec_length) cpu_regs.AX = length;
                if (id == Rid::m3d_div_q14) cpu_regs.AX = 0x2000;
            };
}
