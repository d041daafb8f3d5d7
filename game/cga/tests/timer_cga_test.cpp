// The CGA program's timer installers: the four entries run one shared tail
// at 2ADC:0DC7, whose first block is charged at that place.
#include <gtest/gtest.h>

#include <string>

#include "game/cga/program.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using Rid = Cga::Rid;

TEST(CgaTimer, TheInstallersChargeTheirSharedTailAtItsPlace) {
    for (Rid id : {Rid::timer_install_100hz_chain, Rid::timer_install_100hz, Rid::timer_install_rate,
                   Rid::timer_install_rate_chain}) {
        SCOPED_TRACE(routine_name<Cga>(id));
        GameMachine<Cga> m;
        m.fake(Rid::sys_add_exit_handler);
        EntryCharge charge;
        const CallResult r = id == Rid::timer_install_rate || id == Rid::timer_install_rate_chain
                                 ? m.call(id, {uint16_t(11932)})
                                 : m.call(id);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.block_at(0x0DC7), 5u) << "CLI, the three clears, STI";
    }
}

}  // namespace JABWELL_TEST_ID
