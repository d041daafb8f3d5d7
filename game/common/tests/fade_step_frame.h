// The palette fade step's frame, for the programs that have the shared step:
// BP pushed and set, a local word, SI pushed, so the calls it makes find the
// caller's SI and BP above their return address; both are the caller's again
// at the return, on either way out (the two fade values each program gives).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/kit/fixture.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"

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

// The step's two calls return where its 78 bytes put them, 0Ch and 1Ah in:
// each pushes that word and the run after it reports there, on either way
// out (the fade at its target, or not).
template <class P>
void expect_fade_step_returns_where_its_bytes_put_them(typename P::Rid step, typename P::Rid set_register,
                                                        uint16_t value_at, uint16_t target_at, uint8_t target,
                                                        std::initializer_list<uint8_t> values) {
    const uint16_t entry = GameMachine<P>::far_to(step).off;
    const uint16_t waited = uint16_t(entry + 0x0C), written = uint16_t(entry + 0x1A);
    for (uint8_t value : values) {
        GameMachine<P> m;
        std::vector<uint16_t> returns;
        const auto note = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
        m.fake(P::Rid::sys_wait_retrace).action = note;
        m.fake(set_register).action = note;
        m.poke(P::dgroup, value_at, {value});
        m.poke(P::dgroup, target_at, {target});
        BlockStamps blocks;
        ASSERT_TRUE(m.call(step).returned);
        EXPECT_EQ(returns, (std::vector<uint16_t>{waited, written})) << int(value);
        const std::vector<uint16_t> ips = blocks.ips_in(uint16_t(entry + 1), uint16_t(entry + 0x4E));
        EXPECT_EQ(ips, (std::vector<uint16_t>{waited, written})) << int(value);
    }
}

// The value (v) and target (t) bytes as the step reads them: the value for
// the register call, the value and target compared, then the arm's own read
// (the target moved in, or the value's SUB of a level) before its store; the
// end reads nothing after the compare. Each case: value, target, letters.
struct FadeStepReads {
    uint8_t value, target;
    const char* want;
};

template <class P>
void expect_fade_step_reads_in_order(typename P::Rid step, typename P::Rid set_register, uint16_t value_at,
                                     uint16_t target_at) {
    for (const FadeStepReads c : {FadeStepReads{0x40, 0x05, "vvtv"}, FadeStepReads{0x10, 0x05, "vvtt"},
                                  FadeStepReads{0x05, 0x05, "vvt"}}) {
        GameMachine<P> m;
        m.fake(P::Rid::sys_wait_retrace);
        m.fake(set_register);
        m.poke(P::dgroup, value_at, {c.value});
        m.poke(P::dgroup, target_at, {c.target});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(step).returned);
            seen = log.all();
        }
        const uint32_t ds = cpu_linear(P::dgroup, 0);
        EXPECT_EQ(read_letters(seen, ds, {{value_at, 'v'}, {target_at, 't'}}), c.want) << int(c.value);
    }
}
