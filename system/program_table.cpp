// The program table: each of the game's four programs with its start
// routine and far-call dispatcher; tests may put others in a row's place.
#include "system/program_table.h"

#include "game/cga/program.h"
#include "game/ega/program.h"
#include "game/tandy/program.h"
#include "game/vga/program.h"
#include "machine/cpu.h"
#include "system/run_program.h"

namespace {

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
