// The EGA and CGA programs' workloads: each program run whole on the
// synthetic game with the key scripts of its headless play tests, from its
// start through the title page and the main menu to the quit dialog and the
// game's own end, and the same through an exhibition bout of two computer
// boxers to its result screen and back. One step is the whole run, counted
// in the programs' own frames of 59.92 a second; each run's cycle count and
// memory hash are pinned (a host change that moves either changed what the
// game does).
#include "bench/game_workload.h"
#include "testing/synth_keys.h"

namespace game_bench {
namespace {

constexpr double FRAME_HZ = 59.92;

const RunScript EGA_QUIT{"ZQKEGA.EXE", SYNTH_KEYS_QUIT, 2000};
const RunScript EGA_BOUT{"ZQKEGA.EXE", SYNTH_KEYS_BOUT, 20650};
const RunScript CGA_QUIT{"ZQKCGA.EXE", SYNTH_KEYS_CGA_QUIT, 2000};
const RunScript CGA_BOUT{"ZQKCGA.EXE", SYNTH_KEYS_CGA_BOUT, 18600};

template <const RunScript& RUN>
bool prepare(M&) {
    return run_prepare(RUN);
}

}  // namespace

const Workload& ega_game_workload() {
    static const Workload w{"ega-game", "the EGA program on the synthetic game from its start through the menu to its end",
                            prepare<EGA_QUIT>, run_step, FRAME_HZ, 176603089u, 0x7342506d303882f9u};
    return w;
}

const Workload& ega_bout_workload() {
    static const Workload w{"ega-bout", "the EGA program on the synthetic game through an exhibition bout to its end",
                            prepare<EGA_BOUT>, run_step, FRAME_HZ, 7464319532u, 0xd68a0f4deb3e9dbau};
    return w;
}

const Workload& cga_game_workload() {
    static const Workload w{"cga-game",
                            "the CGA program on the synthetic game from its start through the title and the menu to its end",
                            prepare<CGA_QUIT>, run_step, FRAME_HZ, 213331083u, 0x0f8063b2ed5e3ae2u};
    return w;
}

const Workload& cga_bout_workload() {
    static const Workload w{"cga-bout",
                            "the CGA program on the synthetic game from its start through an exhibition bout to its end",
                            prepare<CGA_BOUT>, run_step, FRAME_HZ, 6674983099u, 0x25db0f2e77aaff62u};
    return w;
}

}  // namespace game_bench
