// The CGA program's workloads: the whole program run on the synthetic game
// with the key scripts of its headless play tests, from its start through
// the title page and the main menu to the quit dialog and the game's own
// end, and the same through an exhibition bout of two computer boxers to its
// result screen and back. Counted in the CGA's frames of 59.92 a second;
// each run's cycle count and memory hash are pinned.
#include "bench/game_workload.h"
#include "testing/synth_keys.h"

namespace game_bench {
namespace {

constexpr double CGA_FRAME_HZ = 59.92;

const RunScript CGA_QUIT{"ZQKCGA.EXE", SYNTH_KEYS_CGA_QUIT, 2000};
const RunScript CGA_BOUT{"ZQKCGA.EXE", SYNTH_KEYS_CGA_BOUT, 18600};

bool prepare_quit(M&) { return run_prepare(CGA_QUIT); }
bool prepare_bout(M&) { return run_prepare(CGA_BOUT); }

}  // namespace

const Workload& cga_game_workload() {
    static const Workload w{"cga-game",
                            "the CGA program on the synthetic game from its start through the title and the menu to its end",
                            prepare_quit, run_step, CGA_FRAME_HZ, 213331083u, 0x0f8063b2ed5e3ae2u};
    return w;
}

const Workload& cga_bout_workload() {
    static const Workload w{"cga-bout",
                            "the CGA program on the synthetic game from its start through an exhibition bout to its end",
                            prepare_bout, run_step, CGA_FRAME_HZ, 6674983099u, 0x25db0f2e77aaff62u};
    return w;
}

}  // namespace game_bench
