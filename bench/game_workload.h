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
};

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

// A run of the whole program `program` on the synthetic game with a key
// script, stopped at `frame_limit` if it has not ended by then: the game
// workloads' preparation, and their one step, the run.
bool prepare_run(const char* program, const char* script_keys, uint64_t frame_limit);
bool run_step(M& m);

const Workload& fight_workload();
const Workload& ring_workload();
const Workload& game_workload();  // the whole program on the synthetic game
const Workload& bout_workload();  // the same, through an exhibition bout
const Workload& ega_game_workload();  // the EGA program's game and bout
const Workload& ega_bout_workload();

}  // namespace game_bench
