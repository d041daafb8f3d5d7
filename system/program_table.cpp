// The program table. A program not translated yet has a start routine that
// says so and ends the run as a start failure, and a dispatcher that knows
// no routine.
#include "system/program_table.h"

#include <cstdio>

#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "machine/cpu.h"
#include "system/run_program.h"

namespace {

void start_not_translated() {
    std::snprintf(cpu_start_error, START_ERROR_SIZE, "%s is not translated yet",
                  program_table[cpu_running_program & 3].file_name);
    if (exe_print_start_errors) std::fprintf(stderr, "game: %s\n", cpu_start_error);
    cpu_exit_program(EXE_START_FAILED);
}

bool dispatch_nothing(uint16_t, uint16_t) { return false; }

struct Override {
    bool set;
    void (*start)();
    bool (*dispatcher)(uint16_t, uint16_t);
};
Override overrides[PROGRAM_COUNT];

}  // namespace

const ProgramEntry program_table[PROGRAM_COUNT] = {
    {"ZQKMCGA.EXE", Vga::dgroup, kit_entry<Vga>, kit_dispatch<Vga>},
    {"ZQKEGA.EXE", Ega::dgroup, kit_entry<Ega>, kit_dispatch<Ega>},
    {"ZQKCGA.EXE", Cga::dgroup, kit_entry<Cga>, kit_dispatch<Cga>},
    {"ZQKTDY.EXE", Tandy::dgroup, kit_entry<Tandy>, kit_dispatch<Tandy>},
};

ProgramEntry program_table_row(int row) {
    ProgramEntry e = program_table[row];
    if (overrides[row].set) {
        e.start_routine = overrides[row].start;
        e.far_call_dispatcher = overrides[row].dispatcher;
    }
    return e;
}

void program_table_override(int row, void (*start)(), bool (*dispatcher)(uint16_t, uint16_t)) {
    if (row >= 0 && row < PROGRAM_COUNT) overrides[row] = {true, start, dispatcher};
}

void program_table_restore() {
    for (Override& o : overrides) o = {};
}
