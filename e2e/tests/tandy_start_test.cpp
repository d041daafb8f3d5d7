// The Tandy program started on the synthetic game (its folder form) through
// the system layer, with the quit script: the game takes the timer and
// keyboard interrupts and the PIT's rate while it runs, and its exit through
// the quit dialog gives all three back as the BIOS had them. With the bout
// script: the screen page stays out of the game's memory all through.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "devices/pit.h"
#include "game/tandy/program.h"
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

// The Tandy program run by the system layer on the synthetic game's files,
// in a folder of the run's own: `frame_callback` presses the script's keys
// and ends the run. The program's exit code, -1 when the files could not be
// written.
int32_t run_tandy(const char* name, const char* script, bool (*frame_callback)(void*, uint64_t)) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::string why;
    if (!synth_game_write_files(synth_game_build(), folder.string(), &why)) {
        ADD_FAILURE() << why;
        return -1;
    }
    keys = synth_parse_keys(script);
    LaunchRecord launch{};
    const std::string game = folder.string();
    launch.game_folder = game.c_str();
    launch.program_name = "ZQKTDY.EXE";
    launch.command_tail = "n spk7.drv d";
    launch.frame_callback = frame_callback;
    launch.cycles_per_ms = 22000;
    const int32_t code = exe_run_program(&launch);
    exe_free_images();
    std::filesystem::remove_all(folder);
    return code;
}

TEST(TandyStart, TheQuitDialogsExitGivesTheTimerTheKeyboardAndThePitBack) {
    cpu_trace_hook = on_trace;
    const int32_t code = run_tandy("tandy-start", SYNTH_KEYS_QUIT, on_frame);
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
}

// The exhibition bout's whole run (the bout script, to the game's own end
// through the quit dialog): once the program has set its mode, the screen
// shows CRT page 6 at every frame, and no block of the game's memory
// manager (its descriptor table from the bottom sentinel to the top one,
// 18 bytes each: size and segment at +12 and +14, kind at +16, 0 free)
// reaches past 9800h, so the screen page at 98000h is never the game's
// memory.
struct Watched {
    uint64_t frames = 0, off_page = 0, past_top = 0;
    uint16_t highest_end = 0;
} watched;

constexpr uint64_t MODE_SET_BY = 100;  // a frame of the title page
constexpr uint16_t SCREEN_PAGE = 0x9800;

void watch_page_and_blocks() {
    ++watched.frames;
    watched.off_page += cpu_tandy_crt_page != 6;
    const uint16_t first = cpu_read_word(Tandy::dgroup, Tandy::ds::mem_table_first);
    const uint16_t last = cpu_read_word(Tandy::dgroup, Tandy::ds::mem_table_last);
    for (uint32_t d = first; d <= last; d += 18) {
        if (cpu_read_word(Tandy::dgroup, uint16_t(d + 16)) == 0) continue;
        const uint32_t end = uint32_t(cpu_read_word(Tandy::dgroup, uint16_t(d + 14))) + cpu_read_word(Tandy::dgroup, uint16_t(d + 12));
        if (end > SCREEN_PAGE) ++watched.past_top;
        if (end > watched.highest_end) watched.highest_end = uint16_t(end > 0xFFFF ? 0xFFFF : end);
    }
}

bool on_bout_frame(void*, uint64_t frame) {
    for (const SynthKey& k : keys)
        if (k.frame == frame) cpu_key_event(uint8_t(k.code), k.code > 0xFF, k.down);
    if (frame >= MODE_SET_BY) watch_page_and_blocks();
    return frame < 21000;
}

TEST(TandyStart, TheBoutKeepsTheScreenPageOutOfTheGamesMemory) {
    watched = {};
    EXPECT_EQ(run_tandy("tandy-bout", SYNTH_KEYS_BOUT, on_bout_frame), 0);
    EXPECT_GT(watched.frames, 20000u);  // the whole bout, not an early end
    EXPECT_EQ(watched.off_page, 0u);
    EXPECT_EQ(watched.past_top, 0u);
    EXPECT_EQ(watched.highest_end, SCREEN_PAGE);  // the arena reaches up to the page, the top sentinel's
}

}  // namespace JABWELL_TEST_ID
