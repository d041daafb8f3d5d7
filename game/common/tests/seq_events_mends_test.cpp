// The effect pass steps all eight effect channels, 16 to 23: an effect
// given the last channel sounds and ends like the others.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/tests/programs.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(SeqEventsMends, Vga);

TYPED_TEST(SeqEventsMends, TheEffectPassStepsChannels16To23) {
    using P = TypeParam;
    GameMachine<P> m;
    CallLog log;
    watch(m, log, P::Rid::seq_run_channel, "n");
    ASSERT_TRUE(m.call(P::Rid::seq_effects_tick).returned);
    std::vector<std::string> want;
    for (int c = 16; c <= 23; c++) want.push_back("seq_run_channel(" + std::to_string(c) + ")");
    EXPECT_EQ(log.lines, want);
}

}  // namespace JABWELL_TEST_ID
