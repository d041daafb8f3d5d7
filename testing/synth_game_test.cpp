// The synthetic game written into a folder that cannot take it: the folder
// given is named with the reason, never a path of the writer's own inside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "testing/synth_game.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;

TEST(SynthGameWrite, AFolderThatCannotTakeTheGameIsNamedWithTheReason) {
    const fs::path work = fs::temp_directory_path() / "jabwell_synth_game_write";
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string file = (work / "a-file").string();
    std::ofstream(file) << "x";
    const SynthGame game = synth_game_build();
    struct Case {
        std::string folder;
        bool images;
        std::string error;
    };
    const Case cases[] = {
        {file, false, "cannot write the game into " + file + ": it is a file, not a folder"},
#ifndef _WIN32
        // Below a file: the system's reason.
        {file + "/sub", false, "cannot write the game into " + file + "/sub: " +
                                   std::error_code(ENOTDIR, std::generic_category()).message()},
        {file, true, "cannot write the game into " + file + ": it is a file, not a folder"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + (c.images ? " (images)" : " (files)"));
        std::string error;
        EXPECT_FALSE(c.images ? synth_game_write_images(game, c.folder, &error)
                              : synth_game_write_files(game, c.folder, &error));
        EXPECT_EQ(error, c.error);
    }
    fs::remove_all(work);
}

}  // namespace
