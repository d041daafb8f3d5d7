// The synthetic game's share for the career screens: the data the path from
// the main menu through the career screens and back reads.
#pragma once

#include "testing/synth_game.h"

// Adds the career screens' files to `game` and writes their names and
// tables into its program file's data segment.
void synth_career_add(SynthGame& game);
