// The Tandy program chosen by the setting video = tandy, played headless by
// the real front end on the synthetic game: it starts, runs game_main's
// steps into the disk prompt for the first picture, which the synthetic
// program does not name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "e2e/tests/synthetic_game.h"

namespace JABWELL_TEST_ID {

using namespace e2e;

TEST_F(SyntheticGame, TheTandySettingRunsTheTandyProgramIntoTheDiskPrompt) {
    const fs::path work = root / "tandy";
    fs::create_directories(work);
    const fs::path exe = own_program(work);
    std::ofstream(work / "Jabwell.ini") << "[General]\nvideo = tandy\n";
    const std::string command = "cd '" + work.string() +
                                "' && env -u DISPLAY -u JABWELL_FAST SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy"
                                " JABWELL_EPOCH=0 JABWELL_FRAMES=600 JABWELL_DUMP=1 '" +
                                exe.string() + "' '" + game.string() + "' n spk7.drv d 2>err";
    const int code = shell(command);
    const std::string err = read_file(work / "err");
    // The timer, the memory manager, the screen, the keyboard and the timing
    // are set up; the first picture's file is missing, and the disk prompt
    // asks for it until the run's frames are done: no stop on the way.
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(err.find("rekode:"), std::string::npos) << err;
}

}  // namespace JABWELL_TEST_ID
