#include "testing/synth_ega.h"

#include "game/ega/program.h"
#include "testing/synth_program.h"

std::vector<uint8_t> synth_ega_program() {
    ProgramImageOf<Ega::dgroup, 0x0400> p;  // the start-up's data lies below 400h
    synth_start_up<Ega>(p);
    // Paragraphs each sound device needs: little enough for any machine.
    for (int i = 0; i < 6; ++i) p.ds_word(uint16_t(Ega::ds::memory_table + 2 * i), 0x0100);
    return p.file();
}
