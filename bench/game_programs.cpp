// The EGA, CGA and Tandy programs' workloads: each program run whole on the
// synthetic game with the key scripts of its headless play tests, from its
// start through the title page and the main menu to the quit dialog and the
// game's own end, and the same through an exhibition bout of two computer
// boxers to its result screen and back. One step is the whole run, counted
// in the programs' own frames of 59.92 a second; each run's cycle count and
// memory hash are pinned (a host change that moves either changed what the
// game does).
#include <string>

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

// Program `program`'s workload `kind` ("game", start to quit; "bout",
// through an exhibition bout) with its pinned cycle count and memory hash.
template <const RunScript& RUN>
Workload workload(const char* name, const char* program, const char* kind, uint64_t cycles, uint64_t hash) {
    static const std::string what = std::string("the ") + program + " program on the synthetic game " +
                                    (std::string(kind) == "bout" ? "through an exhibition bout to its end"
                                                                 : "from its start through the menu to its end");
    return {name, what.c_str(), prepare<RUN>, run_step, FRAME_HZ, cycles, hash};
}

}  // namespace

const Workload& ega_game_workload() {
    static const Workload w = workload<EGA_QUIT>("ega-game", "EGA", "game", 176603389u, 0x7bd197f1f1d494a9u);
    return w;
}

const Workload& ega_bout_workload() {
    static const Workload w = workload<EGA_BOUT>("ega-bout", "EGA", "bout", 7574462447u, 0x4a145d33261e81beu);
    return w;
}

const Workload& cga_game_workload() {
    static const Workload w = workload<CGA_QUIT>("cga-game", "CGA", "game", 213332665u, 0x88410d2723a8bb8eu);
    return w;
}

const Workload& cga_bout_workload() {
    static const Workload w = workload<CGA_BOUT>("cga-bout", "CGA", "bout", 6730058286u, 0x7182de2ccc788cb2u);
    return w;
}

const Workload& tandy_game_workload() {
    static const Workload w = workload<TANDY_QUIT>("tandy-game", "Tandy", "game", 176600923u, 0x73bd3892d983436du);
    return w;
}

const Workload& tandy_bout_workload() {
    static const Workload w = workload<TANDY_BOUT>("tandy-bout", "Tandy", "bout", 7574459922u, 0x514a44ef4b285993u);
    return w;
}

}  // namespace game_bench
