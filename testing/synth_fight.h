// The synthetic game's exhibition bout: what the program reads from the main
// menu's bout choice to the result screen, added to the program file's data
// segment and to the game files.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "testing/synth_game.h"

// What the bout adds to the program file: data-segment writes (offset,
// bytes), its own texts from `texts_from` on.
struct SynthFightData {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> writes;
    uint16_t texts_from = SYNTH_TEXTS_FIGHT;
};

// The bout's data for the program file; its game files are appended to `files`.
SynthFightData synth_fight_build(std::vector<SynthFile>& files);
