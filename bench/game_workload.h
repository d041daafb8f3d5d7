// A workload of the MCGA/VGA program's benchmark: a machine prepared once,
// then stepped until the run is over. Each step runs translated code on the
// emulated machine; the benchmark reads the emulated time it charged from
// cpu_cycles, so a workload only has to run code. A further workload is one
// more entry of the list in game_bench.cpp.
#pragma once

#include <memory>
#include <vector>

#include "game/kit/fixture.h"
#include "game/vga/program.h"

namespace game_bench {

using M = GameMachine<Vga>;

struct Workload {
    const char* name;
    const char* what;  // one line for the report
    // Sets up the machine's memory and stand-ins; false when it failed.
    bool (*prepare)(M& m);
    // One step (a fight frame, a drawn scene); false when the run is over
    // and the machine must be prepared again.
    bool (*step)(M& m);
    // The emulated frame rate the report counts in; 0 for the MCGA/VGA's.
    double frame_hz = 0;
    // What one run must charge and leave in memory (its memory hash), where
    // pinned (non-zero): a faster host path that changes either is refused.
    uint64_t pinned_cycles = 0, pinned_hash = 0;
};

// A whole-program run on the synthetic game: the program file, one of the
// headless play tests' key scripts and the frame at which a run that never
// ends is stopped.
struct RunScript {
    const char* program;
    const char* keys;
    uint64_t frame_limit;
};
// Writes the synthetic game afresh into the run's folder and readies the
// machine for `run`; false when it failed.
bool run_prepare(const RunScript& run);
// The run prepared last, whole, as one step: the composition root's own
// frame loop without the front end, unpaced.
bool run_step(M& m);

// A far call straight into the routine with the words pushed (first lowest),
// without the fixture's checks and memory snapshots, so that the host time
// is the routine's own. The caller removes the arguments, as the game does.
void call(Vga::Rid id, std::initializer_list<uint16_t> words = {});

// Puts a stand-in into the entry that returns at once, as the entry's kind
// returns, and records nothing (the fixture's fakes record every call, which
// a run does not). A stand-in with an effect is its own function ending in
// the return.
void stub(M& m, Vga::Rid id);

// The machine's hooks as a run of the program has them: the fixture's
// recorders of routine entries and blocks are taken off.
void as_in_a_run();

const Workload& fight_workload();
const Workload& ring_workload();
const Workload& game_workload();  // the whole program on the synthetic game
const Workload& bout_workload();  // the same, through an exhibition bout
const Workload& ega_game_workload();  // the EGA program's, title to quit
const Workload& ega_bout_workload();  // the EGA program's, through an exhibition bout
const Workload& cga_game_workload();  // the CGA program's, title to quit
const Workload& cga_bout_workload();  // the CGA program's, through an exhibition bout
const Workload& tandy_game_workload();  // the Tandy program's, title to quit
const Workload& tandy_bout_workload();  // the Tandy program's, through an exhibition bout

}  // namespace game_bench
