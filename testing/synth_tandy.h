// The synthetic game's Tandy program file (ZQKTDY.EXE): an MZ image whose
// data segment (32AFh) and renderer code segment hold the data the Tandy
// program reads at its own offsets, and the Tandy program's own files (its
// pictures), added to `files`. The files both programs read alike are the
// MCGA/VGA program's (synth_game.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/synth_game.h"
#include "testing/synth_sound.h"

// Where the Tandy generator places its own texts: past the program's last
// variable (DS:D7EA is the highest the Tandy program names) and well below
// the stack. The initialised image ends at SYNTH_TANDY_TEXTS_END.
constexpr uint16_t SYNTH_TANDY_TEXTS_MAIN = 0xD900;
constexpr uint16_t SYNTH_TANDY_TEXTS_END = 0xE000;

// Colours the tests read back: the title picture's colour and the message
// boxes' colour words (fill, frame and text).
constexpr uint8_t SYNTH_TANDY_TITLE = 9;
constexpr uint16_t SYNTH_TANDY_BOX = 0x8888, SYNTH_TANDY_INK = 0xFFFF;

// The title sequence: the title song's marks on channel 0 at these
// sequencer steps (100 a second) from its start; the text pages' rows (y of
// the heading, then of the lines) and the heading's colour word (the lines
// take the entered text's, SYNTH_TANDY_INK); the text of line `line` (0 the
// heading) of page `page` (0 to 8).
constexpr synth_sound::Mark SYNTH_TANDY_MARKS[3] = {{800, 2}, {900, 4}, {1000, 5}};
constexpr uint16_t SYNTH_TANDY_PAGE_ROWS[5] = {30, 60, 80, 100, 120};
constexpr uint16_t SYNTH_TANDY_HEADING = 0xEEEE;
inline std::string synth_tandy_page_text(int page, int line) {
    const std::string n = std::to_string(page + 1);
    return line == 0 ? "PAGE " + n : "LINE " + n + "." + std::to_string(line);
}

// Every picture entry but the title's and the menu backdrop's is 4 bytes (8
// pixels) by 8 rows of one colour: 1 + (picture number + entry) % 15.
std::vector<uint8_t> synth_tandy_program(std::vector<SynthFile>& files);
