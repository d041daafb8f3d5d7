// The EGA program's own scene case: the background pre-render's second
// entry keeps its identity.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/ega/program.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

// 1EB6:5806 is its own entry over the pre-render's body: the dispatcher
// reaches it at its runtime address under the fight module's segment.
TEST(EgaScene, ThePrerenderSecondEntryAnswersUnderTheFightSegment) {
    GameMachine<Ega> m;
    const RoutineAddr& a = Ega::addr[size_t(Ega::Rid::fight_prerender_alias)];
    EXPECT_EQ(kit_runtime_cs(a.seg), 0x16D9);
    m.set_ds_word(Ega::ds::view_surface_present, 0);
    Routine::push(0);  // on = 0, as the buffer stands: nothing to do
    Routine::push(0x1111);
    Routine::push(0x2222);
    EXPECT_TRUE(Ega::dispatch(0x16D9, 0x5806));
    EXPECT_EQ(m.traces, std::vector<uint32_t>{0x1EB65806u});
    EXPECT_EQ(cpu_regs.CS, 0x16D9);
    EXPECT_EQ(m.ds_word(Ega::ds::view_dirty), 0);
}

}  // namespace JABWELL_TEST_ID
