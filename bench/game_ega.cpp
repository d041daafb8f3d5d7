// The EGA program's game workloads: the runs of the MCGA/VGA program's game
// and bout workloads with the EGA program's file on the same synthetic
// game, with the EGA play tests' key scripts: from the start through the
// title page and the main menu to the quit dialog and the game's own end,
// and the same through an exhibition bout of two computer boxers to its
// result screen. One step is the whole run. The report counts emulated
// time in MCGA/VGA frames; the tick's count is the EGA program's own
// (59.92 a second).
//
// Pinned (--runs=1; a host change that moves either changed what the game
// does): ega-game 176603089 cycles, 481 frames, memory hash
// 7342506d303882f9; ega-bout 7464319532 cycles, 20331 frames, memory hash
// d68a0f4deb3e9dba.
#include "bench/game_workload.h"
#include "testing/synth_keys.h"

namespace game_bench {
namespace {

constexpr const char* PROGRAM = "ZQKEGA.EXE";

bool prepare_quit(M&) { return prepare_run(PROGRAM, SYNTH_KEYS_QUIT, 2000); }
bool prepare_bout(M&) { return prepare_run(PROGRAM, SYNTH_KEYS_BOUT, 20650); }

}  // namespace

const Workload& ega_game_workload() {
    static const Workload w{"ega-game", "the EGA program on the synthetic game from its start through the menu to its end",
                            prepare_quit, run_step};
    return w;
}

const Workload& ega_bout_workload() {
    static const Workload w{"ega-bout", "the EGA program on the synthetic game through an exhibition bout to its end",
                            prepare_bout, run_step};
    return w;
}

}  // namespace game_bench
