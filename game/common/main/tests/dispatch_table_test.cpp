// Each program's dispatcher over its routine table: every row answers at its
// own runtime address (and runs the row's function), and a row without a
// function answers false, so the call goes on to the unknown-call stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "game/cga/program.h"
#include "game/common/tests/programs.h"
#include "game/ega/program.h"
#include "game/kit/fixture.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(DispatchTable, Vga, Ega, Cga, Tandy);

TYPED_TEST(DispatchTable, EveryRowAnswersAtItsOwnAddressWithItsFunctionOrNotAtAll) {
    using P = TypeParam;
    GameMachine<P> m;
    static size_t reached;
    static const auto recorder = [] { ++reached; };
    const uint16_t null_driver_cs = kit_runtime_cs(P::null_driver_seg);  // answered before the table
    for (size_t i = 0; i < P::routine_count; ++i) {
        const uint16_t cs = kit_runtime_cs(P::addr[i].seg), ip = P::addr[i].off;
        if (cs == null_driver_cs) continue;
        std::fill(std::begin(P::fn), std::end(P::fn), nullptr);
        EXPECT_FALSE(kit_dispatch<P>(cs, ip)) << P::addr[i].name << " without a function";
        P::fn[i] = +recorder;
        reached = 0;
        EXPECT_TRUE(kit_dispatch<P>(cs, ip)) << P::addr[i].name;
        EXPECT_EQ(reached, 1u) << P::addr[i].name;
    }
}

}  // namespace JABWELL_TEST_ID
