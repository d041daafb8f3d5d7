// The run-time library's common return after a DOS call, jumped to on the
// frame of the routine that made the call: after an error (CF set) it
// near-calls the library's DOS-error mapper and returns -1 in DX:AX.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "game/common/tests/programs.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RtlErrorReturn, Ega, Cga, Tandy);

// A routine with a frame of its own that ends through the common return with
// a DOS call's AX, DX and carry.
uint8_t dos_carry;
template <class P>
void ends_through_the_common_return() {
    Routine::enter(4);
    cpu_regs.AX = 0x0012;
    cpu_regs.DX = 0x0034;
    cpu_regs.CF = dos_carry;
    P::fn[size_t(P::Rid::rtl_dos_error_return)]();
}

TYPED_TEST(RtlErrorReturn, ADosErrorGivesMinusOneThroughTheMapper) {
    using P = TypeParam;
    for (uint8_t cf : {0, 1}) {
        SCOPED_TRACE(int(cf));
        GameMachine<P> m;
        cpu_regs.BP = 0xB0B0;
        dos_carry = cf;
        CallResult r = m.run(ends_through_the_common_return<P>, RoutineKind::FAR, {});
        ASSERT_TRUE(r.returned);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.regs.BP, 0xB0B0);
        EXPECT_EQ(r.regs.AX, cf ? 0xFFFF : 0x0012);
        EXPECT_EQ(r.regs.DX, cf ? 0xFFFF : 0x0034);
        const uint32_t mapper = Here<P>::id_of(P::Rid::rtl_map_dos_error);
        EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), mapper), cf);
    }
}

}  // namespace JABWELL_TEST_ID
