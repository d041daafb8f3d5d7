// The synthetic game's exhibition bout: what the program reads from the main
// menu's bout choice to the result screen, added to the program file's data
// segment and to the game files.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "testing/synth_game.h"

// What the bout adds to the program file: data-segment writes (offset,
// bytes) and far pointers in the data segment to code (offset, segment and
// offset in the game's numbering, the segment relocated at load).
struct SynthFightData {
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> writes;
    struct CodePointer {
        uint16_t at, seg, off;
    };
    std::vector<CodePointer> code_pointers;
};

// The bout's data for the program file; its game files are appended to `files`.
SynthFightData synth_fight_build(std::vector<SynthFile>& files);

// The career data file (an entry count byte, then ten 208-byte entries):
// one entry, enough for the bout's boxer selection to open.
std::vector<uint8_t> synth_fight_career_file();
