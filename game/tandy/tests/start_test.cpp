// The Tandy program started as the host starts it, on the synthetic game:
// the run-time start-up, then game_main's steps in order, up to the title
// sequence, where the test stops the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/tandy/program.h"
#include "machine/cpu.h"
#include "system/run_program.h"
#include "testing/synth_game.h"

namespace JABWELL_TEST_ID {

namespace fs = std::filesystem;

// The routines entered, each once in the order of its first entry, as the
// trace hook reports them; written out at the stop, with the page mapping
// the program runs under and the timer's vector.
uint32_t entered[256];
size_t entered_count;

void on_stop();

// The title sequence (1000:0C18) ends the test's run.
constexpr uint32_t TITLE_SEQUENCE = 0x10000C18u;

void on_trace(uint32_t id) {
    for (size_t i = 0; i < entered_count; ++i)
        if (entered[i] == id) return;
    if (entered_count < 256) entered[entered_count++] = id;
    if (id == TITLE_SEQUENCE) {
        std::fprintf(stderr, "the title sequence starts\n");
        on_stop();
        std::fflush(stderr);
        std::_Exit(3);  // at once, from inside the game's run: nothing of the host is torn down
    }
}

void on_stop() {
    std::fprintf(stderr, "entered:");
    for (size_t i = 0; i < entered_count; ++i) std::fprintf(stderr, " %04X:%04X", entered[i] >> 16, entered[i] & 0xFFFF);
    // The page mapping in force: its base in the upper half of memory.
    std::fprintf(stderr, "\npage base %s\n", cpu_tandy_page_base >= 0x80000 ? "above 80000h" : "below 80000h");
    // Where the timer's vector points: the program's handler once it is installed.
    std::fprintf(stderr, "int 8 %04X:%04X\n", cpu_read_word(0, 0x22), cpu_read_word(0, 0x20));
}

bool no_frame_limit(void*, uint64_t frame) { return frame < 2000; }

void run_tandy(const std::string& folder) {
#ifdef _WIN32
    _putenv_s("JABWELL_DUMP", "1");
#else
    setenv("JABWELL_DUMP", "1", 1);
#endif
    LaunchRecord launch{};
    launch.game_folder = folder.c_str();
    launch.program_name = "ZQKTDY.EXE";
    launch.command_tail = " n spk7.drv d";
    launch.frame_callback = no_frame_limit;
    launch.cycles_per_ms = 22000;
    cpu_trace_hook = on_trace;
    cpu_fatal_hook = on_stop;
    exe_run_program(&launch);
    std::exit(0);  // not reached: the title sequence ends the run
}

TEST(TandyStart, RunsTheStartUpAndGameMainIntoTheTitleSequence) {
    const fs::path folder = fs::temp_directory_path() / "jabwell_tandy_start";
    std::string why;
    ASSERT_TRUE(synth_game_write_files(synth_game_build(), folder.string(), &why)) << why;
    // rtl_startup, game_main, the timer's installation (2AEC:0DAE) with its
    // exit handler, the memory manager's set-up (2AEC:2219, 21A2), the
    // screen's (4AF8, its clear 4228, the video mode saved at 7456), the
    // run-time library's string compare (34A4:02F6), the video module's
    // reserve (2AA4:0204) and the memory manager's (2AEC:2226), Num Lock off
    // (33A7:0015), the keyboard (1B5D, 18C4, 1B6C, 3BD0), the picture table
    // (345F:000A), the timing calibration (1916:0002) with the timer's
    // interrupt running, the command keys and the critical-error handler,
    // the screen's selection and the full-screen clip, the first file
    // (113B:057E), the first picture, 15 (113B:000A), through the shape
    // loader (33D9:0006); the mouse (1AE4:000C), the interface toolkit's
    // screen (1951:0002) with its archive through the picture loader
    // (3462:0002), the fonts (2AEC:1F2F), the sound (1000:11DA), the divide
    // handler (2AEC:0A6C), the 3D display (2550:0002), the scene (237B:0CD2),
    // then the title sequence (1000:0C18); the page mapping stands from the
    // program's first instruction and the timer's vector points at the
    // program.
    EXPECT_EXIT(run_tandy(folder.string()), testing::ExitedWithCode(3),
                "the title sequence starts\n"
                "entered: 34A4:001A 1000:0000 2AEC:0DAE 2AEC:0AFA 2AEC:2219 2AEC:21A2 2AEC:4AF8 2AEC:4228 "
                "2AEC:7456 34A4:02F6 2AA4:0204 2AEC:2226 33A7:0015 2AEC:1B5D 2AEC:18C4 2AEC:1B6C 2AEC:3BD0 "
                "345F:000A 1916:0002 2AEC:3C08 2AEC:0F37 1916:0074 34A4:0536 2AEC:0CB2 2AEC:103E 2AEC:095D "
                "34A4:02C4 34A4:0348 2AEC:6996 2AEC:6978 113B:3DD4 2AEC:41FB 2AEC:0B72 2AEC:0B91 113B:057E "
                "113B:000A 33D9:0006 .* 1AE4:000C .* 1951:0002 3462:0002 .* 2AEC:1F2F .* 1000:11DA .* "
                "2AEC:0A6C 2550:0002 .* 237B:0CD2 .* 1000:0C18\n"
                "page base above 80000h\n"
                "int 8 230F:0F37\n");
    fs::remove_all(folder);
    EXPECT_EQ(Tandy::addr[size_t(Tandy::Rid::career_draw_message_frame)].off, 0x39AE);
}

}  // namespace JABWELL_TEST_ID
