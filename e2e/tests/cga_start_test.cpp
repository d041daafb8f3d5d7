// The CGA program started headless on the synthetic game (its folder form)
// through the system layer, a trace hook listing the routines as they are
// entered: the run-time start-up, then game_main, which runs its steps and
// loads its first pictures until the title sequence starts, where the test
// ends the run. With the bout script, the system layer plays the whole
// exhibition bout to the game's own end, and the random seed the timing
// calibration leaves and the run's B800h wait cycles are pinned.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <vector>

#include "game/cga/program.h"
#include "machine/cpu.h"
#include "system/run_program.h"
#include "testing/synth_game.h"
#include "testing/synth_keys.h"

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

// The synthetic game's files written into a fresh folder of the test's own.
std::filesystem::path write_game(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::string why;
    if (!synth_game_write_files(synth_game_build(), folder.string(), &why)) ADD_FAILURE() << why;
    return folder;
}

// The CGA program's launch in `folder`, each frame through `on_frame`.
LaunchRecord cga_launch(const std::string& folder, bool (*on_frame)(void*, uint64_t)) {
    LaunchRecord launch{};
    launch.game_folder = folder.c_str();
    launch.program_name = "ZQKCGA.EXE";
    launch.command_tail = "n spk7.drv d";
    launch.frame_callback = on_frame;
    launch.cycles_per_ms = 22000;
    return launch;
}

[[noreturn]] void start_cga(const std::string& folder) {
    const LaunchRecord launch = cga_launch(folder, keep_running);
    setenv("JABWELL_DUMP", "1", 1);  // a fatal stop ends the process with exit code 3
    cpu_trace_hook = print_entry;
    exe_run_program(&launch);
    std::exit(0);
}

TEST(CgaStart, RunsTheStartUpAndGameMainIntoTheTitleSequence) {
    const std::filesystem::path folder = write_game("cga-start");
    ASSERT_FALSE(HasFailure());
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

// The whole bout run through the system layer, the trace hook watching for
// the end of the timing calibration (1916:0002): game_main's next call binds
// its first command key (2ADC:0FFA). There the seed (its dword) and the wait
// cycles the B800h accesses have cost so far are taken. The calibration's
// count follows the emulated time its loop takes, and the waits are part of
// that time, so the seed moves with the number of video accesses before it;
// the run's total waits then pin every video access of the whole bout.
constexpr uint64_t BOUT_FRAMES = 21000;  // a bound past the game's own end

uint32_t routine_id(Cga::Rid rid) {
    const RoutineAddr& a = Cga::addr[size_t(rid)];
    return uint32_t(a.seg) << 16 | a.off;
}

struct Calibrated {
    bool calibrating = false, taken = false;
    uint32_t seed = 0;
    uint64_t waits = 0;
} calibrated;
std::vector<SynthKey> bout_keys;

void take_seed(uint32_t id) {
    if (calibrated.taken) return;
    if (id == routine_id(Cga::Rid::calibrate_timing)) calibrated.calibrating = true;
    if (!calibrated.calibrating || id != routine_id(Cga::Rid::input_add_hotkey)) return;
    calibrated.taken = true;
    calibrated.seed = uint32_t(cpu_read_word(Cga::dgroup, uint16_t(Cga::ds::rand_seed + 2))) << 16 |
                      cpu_read_word(Cga::dgroup, Cga::ds::rand_seed);
    calibrated.waits = cpu_video_wait_cycles;
}

uint64_t bout_frames = 0;
bool press_bout_keys(void*, uint64_t frame) {
    bout_frames = frame;
    for (const SynthKey& k : bout_keys)
        if (k.frame == frame) cpu_key_event(uint8_t(k.code), k.code > 0xFF, k.down);
    return frame < BOUT_FRAMES;
}

TEST(CgaStart, TheBoutPinsTheSeedAfterCalibrationAndTheRunsVideoWaits) {
    const std::filesystem::path folder = write_game("cga-bout");
    ASSERT_FALSE(HasFailure());
    bout_keys = synth_parse_keys(SYNTH_KEYS_CGA_BOUT);
    calibrated = {};
    const std::string game = folder.string();
    const LaunchRecord launch = cga_launch(game, press_bout_keys);
    cpu_trace_hook = take_seed;
    const int32_t code = exe_run_program(&launch);
    cpu_trace_hook = nullptr;
    exe_free_images();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bout_frames, 18330u) << "the quit dialog's Enter ends the game";
    ASSERT_TRUE(calibrated.taken);
    EXPECT_EQ(calibrated.seed, 0x4F15448Bu);
    EXPECT_EQ(calibrated.waits, 230374u);  // the start-up's screen clear
    EXPECT_EQ(cpu_video_wait_cycles, 990633295u);  // a chaotic total: any cycle the bout's routines charge moves it
}

}  // namespace JABWELL_TEST_ID
