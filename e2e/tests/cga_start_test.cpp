// The CGA program started headless on the synthetic game (its folder form)
// through the system layer, a trace hook listing the routines as they are
// entered: the run-time start-up, then game_main, which runs its steps until
// the disk prompt for its first picture opens its box, where the test ends
// the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "machine/cpu.h"
#include "system/run_program.h"
#include "testing/synth_game.h"

namespace JABWELL_TEST_ID {

// The disk prompt's box (1519:39AE) ends the run: the prompt would wait for
// a key for ever.
constexpr uint32_t PROMPT_BOX = 0x151939AEu;

void print_entry(uint32_t id) {
    std::fprintf(stderr, "enter %04X:%04X\n", unsigned(id >> 16), unsigned(id & 0xFFFF));
    if (id == PROMPT_BOX) {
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

TEST(CgaStart, RunsTheStartUpAndGameMainIntoTheDiskPrompt) {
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
    // keys; its first file is there (113B:057E), then the title picture
    // (113B:000A), whose file the synthetic program does not name, so the
    // disk prompt opens its box (1519:39AE).
    EXPECT_EXIT(start_cga(folder.string()), ::testing::ExitedWithCode(3),
                "^enter 34FA:001A\nenter 1000:0000\nenter 2ADC:0D6A\nenter 2ADC:0AB6\n"
                "enter 2ADC:21D5\nenter 2ADC:215E\nenter 2ADC:4C1A\nenter 2ADC:42FE\nenter 2ADC:7B6A\n"
                "enter 2ADC:0AB6\nenter 34FA:02F6\nenter 2AA4:015A\nenter 33FB:001D\n"
                ".*enter 1916:0002\n.*enter 2ADC:0FFA\n.*enter 113B:057E\n.*enter 113B:000A\nenter 113B:057E\n"
                ".*enter 2ADC:3752\n.*enter 1519:39AE\n$");
    std::filesystem::remove_all(folder);
}

}  // namespace JABWELL_TEST_ID
