// The palette fade step's frame, for the programs that have the shared step:
// BP pushed and set, a local word, SI pushed, so the calls it makes find the
// caller's SI and BP above their return address; both are the caller's again
// at the return, on either way out (the two fade values each program gives).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/kit/fixture.h"

template <class P>
void expect_fade_step_calls_from_its_frame(typename P::Rid step, typename P::Rid set_register, uint16_t value_at,
                                           uint16_t target_at, uint8_t target, std::initializer_list<uint8_t> values) {
    for (uint8_t value : values) {
        GameMachine<P> m;
        Fake& retrace = m.fake(P::Rid::sys_wait_retrace);
        m.fake(set_register);
        m.poke(P::dgroup, value_at, {value});
        m.poke(P::dgroup, target_at, {target});
        cpu_regs.BP = 0x1234, cpu_regs.SI = 0x5678;
        const CallResult r = m.call(step);
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(retrace.count(), 1u);
        const Fake::Call& at = retrace.calls[0];
        EXPECT_EQ(at.regs.BP, uint16_t(at.regs.SP + 8)) << int(value);
        EXPECT_EQ(at.args[0], 0x5678) << "SI saved below the local word";
        EXPECT_EQ(at.args[2], 0x1234) << "the caller's BP at [BP]";
        EXPECT_EQ(r.regs.BP, 0x1234);
        EXPECT_EQ(r.regs.SI, 0x5678);
    }
}
