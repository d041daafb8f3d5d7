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
// asks for the disk, and goes on asking until the run's frames are done.
// The run ends there, by the host, with no stop on the way.
TEST_F(PlayEga, StartsAndRunsMainIntoTheDiskPrompt) {
    Outcome o = play("start", "n spk7.drv d", 50, {}, "", "JABWELL_PROGRAM=ZQKEGA.EXE JABWELL_DUMP=1");
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err.find("rekode:"), std::string::npos) << o.err;
}

}  // namespace JABWELL_TEST_ID
