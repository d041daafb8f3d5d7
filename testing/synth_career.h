// The synthetic game's share for the career screens: the data the path from
// the main menu through the career screens and back reads.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/synth_game.h"

// Adds the career screens' files to `game` and writes their names and
// tables into its program file's data segment.
void synth_career_add(SynthGame& game);

// The career data file: its two careers, ALPHA and BRAVO, new (no bouts,
// no rank, no opponent open to a challenge).
std::vector<uint8_t> synth_career_data_file();
