// The CGA program started headless on the synthetic game (its folder form)
// through the system layer, a trace hook listing the routines as they are
// entered: the run-time start-up, then game_main, which runs its steps and
// loads its first pictures until the title sequence starts, where the test
// ends the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/cpu.h"
#include "system/run_program.h"
#include "testing/synth_game.h"

namespace JABWELL_TEST_ID {

// The title sequence (1000:0C18) ends the run: its title page would wait
// for a key for ever.
constexpr uint32_t TITLE_SEQUENCE = 0x10000C18u;

void print_entry(uint32_t id) {
    std::fprintf(stderr, "enter %04X:%04X\n", unsigned(id >> 16), unsigned(id & 0xFFFF));
    if (id == TITLE_SEQUENCE) {
        std::fflush(stderr);
        std::_Exit(3);
    }
}
bool keep_running(void*, uint64_t) { return true; }

[[noreturn]] void start_cga(const std::string& folder) {
    LaunchRecord launch{};
    launch.game_folder = folder.c_str();
    launch.program_name = "ZQKCGA.EXE";
    launch.command_tail = "n spk7.drv d";
    launch.frame_callback = keep_running;
    launch.cycles_per_ms = 22000;
    setenv("JABWELL_DUMP", "1", 1);  // a fatal stop ends the process with exit code 3
    cpu_trace_hook = print_entry;
    exe_run_program(&launch);
    std::exit(0);
}

TEST(CgaStart, RunsTheStartUpAndGameMainIntoTheTitleSequence) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("cga-start-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::string why;
    ASSERT_TRUE(synth_game_write_files(synth_game_build(), folder.string(), &why)) << why;
    // game_main installs the timer (2ADC:0D6A), which registers its restore
    // (2ADC:0AB6), sets up the memory manager (2ADC:21D5, 215E) and the
    // screen (4C1A, its clear 42FE, the video mode saved at 7B6A) with its
    // restore, compares its first word (34FA:02F6), reserves the picture
    // module's memory (2AA4:015A), turns Num Lock off (33FB:001D), installs
    // the keyboard, calibrates its timing (1916:0002) and binds its command
    // keys; its first file is there (113B:057E), then picture 15 (113B:000A)
    // through the shape module (342E:0000); the interface toolkit loads its
    // archive through the picture module, which packs it (34B8:0002,
    // 34B8:00C6), and the title sequence starts (1000:0C18).
    EXPECT_EXIT(start_cga(folder.string()), ::testing::ExitedWithCode(3),
                "^enter 34FA:001A\nenter 1000:0000\nenter 2ADC:0D6A\nenter 2ADC:0AB6\n"
                "enter 2ADC:21D5\nenter 2ADC:215E\nenter 2ADC:4C1A\nenter 2ADC:42FE\nenter 2ADC:7B6A\n"
                "enter 2ADC:0AB6\nenter 34FA:02F6\nenter 2AA4:015A\nenter 33FB:001D\n"
                ".*enter 1916:0002\n.*enter 2ADC:0FFA\n.*enter 113B:057E\n.*enter 113B:000A\nenter 113B:057E\n"
                ".*enter 342E:0000\n.*enter 34B8:0002\n.*enter 34B8:00C6\n.*enter 1000:0C18\n$");
    std::filesystem::remove_all(folder);
}

}  // namespace JABWELL_TEST_ID
