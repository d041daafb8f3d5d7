// The synthetic game's CGA program file: an MZ image whose data segment
// (paragraph 3308h) holds the start-up's words, names and tables at the CGA
// program's own offsets.
#include <cstdint>
#include <vector>

#include "game/cga/program.h"
#include "testing/synth_game.h"
#include "testing/synth_program.h"

std::vector<uint8_t> synth_cga_program() {
    ProgramImageOf<Cga::dgroup, SYNTH_TEXTS_END> p;
    synth_start_up<Cga>(p);
    // Neither memory gate is open (DS:6810 and DS:680C stay 0), and the
    // critical-error words in the system code segment stay equal (0).
    return p.file();
}
