// The EGA program started headless by the real front end on the synthetic
// game: its start-up runs the run-time library into the game's main, which
// goes as far as the routines written so far.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tests/synthetic_game.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

using PlayEga = SyntheticGame;

// Main installs the timer and the keyboard, sets up the memory manager,
// turns Num Lock off and calibrates its timing, and passes its first files
// through the disk gate. The synthetic program's data ends below 400h, so
// the name of the first picture is empty and no disk holds it: the gate
// opens the disk prompt, whose message frame (1519:39AE) is the first
// routine not written yet. The run stops there with its address in the
// game's numbering.
TEST_F(PlayEga, StartsAndRunsMainUntilTheFirstUnwrittenRoutine) {
    Outcome o = play("start", "n spk7.drv d", 50, {}, "", "JABWELL_PROGRAM=ZQKEGA.EXE JABWELL_DUMP=1");
    EXPECT_EQ(o.code, 3) << o.err;
    EXPECT_NE(o.err.find("rekode: call to 1519:39AE, which is not known\n"), std::string::npos) << o.err;
}

}  // namespace JABWELL_TEST_ID
