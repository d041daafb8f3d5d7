// The EGA, CGA and Tandy programs' workloads: each program run whole on the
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
const RunScript TANDY_QUIT{"ZQKTDY.EXE", SYNTH_KEYS_QUIT, 2000};
const RunScript TANDY_BOUT{"ZQKTDY.EXE", SYNTH_KEYS_BOUT, 20650};

template <const RunScript& RUN>
bool prepare(M&) {
    return run_prepare(RUN);
}

}  // namespace

const Workload& ega_game_workload() {
    static const Workload w{"ega-game", "the EGA program on the synthetic game from its start through the menu to its end",
                            prepare<EGA_QUIT>, run_step, FRAME_HZ, 176603076u, 0xde0db122d5d87853u};
    return w;
}

const Workload& ega_bout_workload() {
    static const Workload w{"ega-bout", "the EGA program on the synthetic game through an exhibition bout to its end",
                            prepare<EGA_BOUT>, run_step, FRAME_HZ, 7464319620u, 0x07be5a363906bf91u};
    return w;
}

const Workload& cga_game_workload() {
    static const Workload w{"cga-game",
                            "the CGA program on the synthetic game from its start through the title and the menu to its end",
                            prepare<CGA_QUIT>, run_step, FRAME_HZ, 213329683u, 0x24b6f5bbc1a5f3dcu};
    return w;
}

const Workload& cga_bout_workload() {
    static const Workload w{"cga-bout",
                            "the CGA program on the synthetic game from its start through an exhibition bout to its end",
                            prepare<CGA_BOUT>, run_step, FRAME_HZ, 6674983092u, 0x37036a9f149cfe1fu};
    return w;
}

const Workload& tandy_game_workload() {
    static const Workload w{"tandy-game", "the Tandy program on the synthetic game from its start through the menu to its end",
                            prepare<TANDY_QUIT>, run_step, FRAME_HZ, 176600525u, 0x5280b1e250756df1u};
    return w;
}

const Workload& tandy_bout_workload() {
    static const Workload w{"tandy-bout", "the Tandy program on the synthetic game through an exhibition bout to its end",
                            prepare<TANDY_BOUT>, run_step, FRAME_HZ, 7464317432u, 0x550be481f3bcb8e4u};
    return w;
}

}  // namespace game_bench
