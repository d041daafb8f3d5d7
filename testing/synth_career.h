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

// The career record window's title and its ten row labels (bouts, wins,
// losses, draws, wins counted out, wins stopped, wins on points, wins on
// all three cards, losses stopped, earnings), each short enough in the
// synthetic font to end before the column where the game puts its row's
// number.
constexpr const char* SYNTH_RECORD_TITLE = "RECORD";
constexpr const char* SYNTH_RECORD_LABELS[10] = {"BOUTS", "W", "L", "D", "KO", "TKO", "POINTS", "3 CARDS", "KO'D", "CASH"};
