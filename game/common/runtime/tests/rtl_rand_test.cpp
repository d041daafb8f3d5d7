// The run-time library's rand: the seed's step, the result and its charge.
#include <gtest/gtest.h>

#include "game/kit/fixture.h"
#include "game/common/tests/programs.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RtlRand, Vga, Ega, Cga, Tandy);

// seed := seed x 214013 + 2531011; AX = bits 16 to 30. The three partial
// products, the sum, the stores and the result take seventeen steps with
// the RETF.
TYPED_TEST(RtlRand, StepsTheSeedAndChargesTheProductsSteps) {
    using P = TypeParam;
    for (uint32_t seed : {0u, 1u, 0x89ABCDEFu, 0xFFFFFFFFu}) {
        GameMachine<P> m;
        m.set_ds_word(P::ds::rand_seed, uint16_t(seed));
        m.set_ds_word(uint16_t(P::ds::rand_seed + 2), uint16_t(seed >> 16));
        const uint64_t before = cpu_cycles;
        CallResult r = m.call(P::Rid::rtl_rand, {});
        ASSERT_TRUE(r.returned);
        const uint32_t next = seed * 214013u + 2531011u;
        EXPECT_EQ(r.regs.AX, (next >> 16) & 0x7FFF) << std::hex << seed;
        EXPECT_EQ(uint32_t(m.ds_word(P::ds::rand_seed)) | (uint32_t(m.ds_word(uint16_t(P::ds::rand_seed + 2))) << 16), next);
        EXPECT_EQ(cpu_cycles - before, 17u);
    }
}

}  // namespace
