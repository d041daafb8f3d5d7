// The run-time start-up is the program's entry, which the host jumps to
// once, at the program's start: a far call to it from inside the game
// afterwards (through a pointer of the program's image damaged into the
// entry's address) is the program's stop, where the start-up begins.
#include <gtest/gtest.h>

#include <cstdio>

#include "game/common/tests/programs.h"
#include "game/kit/dispatch.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

JABWELL_PROGRAMS(RtlStartupDeathTest, Vga, Ega, Cga, Tandy);

TYPED_TEST(RtlStartupDeathTest, AFarCallToTheEntryAfterTheStartIsTheProgramsStop) {
    using P = TypeParam;
    GameMachine<P> m;
    // The state DOS leaves: an empty environment and command tail in the PSP.
    m.poke_word(0x0813, 0x2C, 0x07CA);
    m.poke(0x07CA, 0, {0, 0, 0, 0});
    m.poke(0x0813, 0x80, {0, 0x0D});
    cpu_regs.DS = cpu_regs.ES = 0x0813;
    Fake& main = m.fake(P::Rid::game_main);
    const CallResult r = m.run(kit_entry<P>, RoutineKind::FAR, {});
    ASSERT_EQ(main.count(), 1u);
    EXPECT_TRUE(r.exited) << "main's return ends the program";

    const Far entry = GameMachine<P>::far_to(P::Rid::rtl_startup);
    char line[96];
    std::snprintf(line, sizeof line, "rekode: call through the program's pointer %04X:%04X, where no routine", entry.seg,
                  entry.off);
    EXPECT_DEATH(
        {
            Routine::push(0x1111);  // the caller's return address, as a far call pushes it
            Routine::push(0x2222);
            kit_dispatch<P>(entry.seg, entry.off);
        },
        line);
    EXPECT_EQ(main.count(), 1u) << "the start-up ran once";
}

}  // namespace JABWELL_TEST_ID
