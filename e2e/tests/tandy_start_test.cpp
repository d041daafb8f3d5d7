// The Tandy program started on the synthetic game (its folder form) through
// the system layer, with the quit script: the game takes the timer and
// keyboard interrupts and the PIT's rate while it runs, and its exit through
// the quit dialog gives all three back as the BIOS had them.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/pit.h"
#include "machine/cpu.h"
#include "system/run_program.h"
#include "testing/synth_game.h"
#include "testing/synth_keys.h"

namespace JABWELL_TEST_ID {

constexpr uint16_t RENDERER_CS = 0x230F;  // the runtime segment of the library code at 2AEC
constexpr uint64_t SEEN_AT = 200;         // a frame of the title page

uint32_t vector_of(int n) { return uint32_t(cpu_read_word(0, uint16_t(4 * n + 2))) << 16 | cpu_read_word(0, uint16_t(4 * n)); }
// The PIT ticks between two interrupts of channel 0.
uint64_t irq0_period() {
    const uint64_t next = pit_next_irq0_time(cpu_pit_now);
    return pit_next_irq0_time(next) - next;
}

struct Seen {
    bool started = false;
    uint32_t bios[2] = {}, running[2] = {};
    uint64_t bios_period = 0, running_period = 0;
} seen;
std::vector<SynthKey> keys;

// The first routine entered is the run-time start-up: the vectors are still
// the BIOS's.
void on_trace(uint32_t) {
    if (seen.started) return;
    seen.started = true;
    seen.bios[0] = vector_of(8), seen.bios[1] = vector_of(9);
    seen.bios_period = irq0_period();
}

bool on_frame(void*, uint64_t frame) {
    for (const SynthKey& k : keys)
        if (k.frame == frame) cpu_key_event(uint8_t(k.code), k.code > 0xFF, k.down);
    if (frame == SEEN_AT) {
        seen.running[0] = vector_of(8), seen.running[1] = vector_of(9);
        seen.running_period = irq0_period();
    }
    return frame < 1000;
}

TEST(TandyStart, TheQuitDialogsExitGivesTheTimerTheKeyboardAndThePitBack) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("tandy-start-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::string why;
    ASSERT_TRUE(synth_game_write_files(synth_game_build(), folder.string(), &why)) << why;
    keys = synth_parse_keys(SYNTH_KEYS_QUIT);
    LaunchRecord launch{};
    const std::string game = folder.string();
    launch.game_folder = game.c_str();
    launch.program_name = "ZQKTDY.EXE";
    launch.command_tail = "n spk7.drv d";
    launch.frame_callback = on_frame;
    launch.cycles_per_ms = 22000;
    cpu_trace_hook = on_trace;
    const int32_t code = exe_run_program(&launch);
    cpu_trace_hook = nullptr;
    EXPECT_EQ(code, 0);
    // While the title shows, both handlers are the program's and the timer
    // runs at 100 Hz (a count of 11932).
    ASSERT_TRUE(seen.started);
    EXPECT_EQ(seen.running[0] >> 16, RENDERER_CS);
    EXPECT_EQ(seen.running[1] >> 16, RENDERER_CS);
    EXPECT_EQ(seen.running_period, 11932u);
    // After the exit both are the BIOS's again, and so is the rate.
    EXPECT_NE(seen.bios[0] >> 16, RENDERER_CS);
    EXPECT_EQ(vector_of(8), seen.bios[0]);
    EXPECT_EQ(vector_of(9), seen.bios[1]);
    EXPECT_EQ(irq0_period(), seen.bios_period);
    EXPECT_EQ(seen.bios_period, 65536u);
    exe_free_images();
    std::filesystem::remove_all(folder);
}

}  // namespace JABWELL_TEST_ID
