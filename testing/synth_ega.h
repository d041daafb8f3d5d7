// The synthetic game's EGA program file: an MZ image whose data segment
// (369Eh) holds the start-up's command words, file names and tables at the
// EGA program's own offsets. The other game files are the MCGA/VGA
// program's (synth_game.h).
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> synth_ega_program();
