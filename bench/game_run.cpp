// The game workloads: the whole program run on the synthetic game with the
// key script of a headless play test, from its start through the title page
// and the main menu to the quit dialog and the game's own end, and the same
// with an exhibition bout of two computer boxers on the way. The
// generator writes the program file and the game files into a temporary
// folder of their own, afresh for every run (the game may write into its
// folder); the run is the composition root's own frame loop without the
// front end, unpaced. One step is the whole run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/game_workload.h"
#include "machine/links.h"
#include "system/run_program.h"
#include "testing/synth_game.h"
#include "testing/synth_keys.h"

namespace game_bench {
namespace {

// Space on the title page, Esc on the menu, Left and Enter in the quit
// dialog; the game ends with exit code 0.
const RunScript QUIT{"ZQKMCGA.EXE", SYNTH_KEYS_QUIT, 2000};
// From the title through the options and the menu to an exhibition bout of
// two computer boxers, its result screen, the menu again and the quit.
const RunScript BOUT{"ZQKMCGA.EXE", SYNTH_KEYS_BOUT, 20650};

const RunScript* script = &QUIT;
std::vector<SynthKey> keys;

struct Folder {
    std::filesystem::path path;
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};
Folder folder;
std::string folder_text;

bool on_frame(void*, uint64_t frame) {
    for (const SynthKey& k : keys)
        if (k.frame == frame) cpu_key_event(uint8_t(k.code), k.code > 0xFF, k.down);
    return frame < script->frame_limit;
}

}  // namespace

bool run_prepare(const RunScript& run) {
    script = &run;
    keys = synth_parse_keys(run.keys);
    static const SynthGame game = synth_game_build();
    std::error_code ec;
    if (folder.path.empty()) {
        // A name of its own: other runs of the benchmark may share the folder.
        folder.path = std::filesystem::temp_directory_path(ec) /
                      ("jabwell-bench-game-" + std::to_string(std::random_device{}()));
        folder_text = folder.path.string();
    }
    std::filesystem::remove_all(folder.path, ec);
    std::string error;
    if (!synth_game_write_files(game, folder_text, &error)) {
        std::fprintf(stderr, "bench_game: %s\n", error.c_str());
        return false;
    }
    // A machine as a fresh host has it: the fixture's hooks taken off.
    cpu_reset_machine();
    cpu_links = {};
    fixture_clear_hooks();
    return true;
}

bool run_step(M&) {
    LaunchRecord launch{};
    launch.game_folder = folder_text.c_str();
    launch.program_name = script->program;
    launch.command_tail = "n spk7.drv d";
    launch.frame_callback = on_frame;
    launch.cycles_per_ms = 22000;
    const int32_t code = exe_run_program(&launch);
    if (code != 0) {  // a run that went wrong gives no figures
        std::fprintf(stderr, "bench_game: the game run ended with %d, not 0\n", int(code));
        std::exit(1);
    }
    return false;
}

namespace {

bool prepare_quit(M&) { return run_prepare(QUIT); }
bool prepare_bout(M&) { return run_prepare(BOUT); }

}  // namespace

const Workload& game_workload() {
    static const Workload w{"game", "the synthetic game from its start through the title and the menu to its end",
                            prepare_quit, run_step};
    return w;
}

const Workload& bout_workload() {
    static const Workload w{"bout", "the synthetic game from its start through an exhibition bout to its end",
                            prepare_bout, run_step};
    return w;
}

}  // namespace game_bench
