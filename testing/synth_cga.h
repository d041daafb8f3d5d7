// The synthetic game's CGA program file (ZQKCGA.EXE): an MZ image whose data
// segment (paragraph 3308h) and renderer code segment (2ADC) hold the CGA
// program's own data at its own offsets, and the CGA program's own picture
// files, added to `files`. The fonts, the options, the songs and the sound
// data are the files the MCGA/VGA program reads alike.
#pragma once

#include <cstdint>
#include <vector>

#include "testing/synth_game.h"

// Where the CGA generator places its own texts and records in the data
// segment: above the program's last variable (D8A8h) and below its stack.
constexpr uint16_t SYNTH_CGA_TEXTS_MAIN = 0xD900;
constexpr uint16_t SYNTH_CGA_TEXTS_END = 0xE800;

// The title picture: one entry of the CGA's own layout (bytes of four
// 2-bit pixels, the leftmost in the top bits), drawn at the top left.
constexpr uint16_t SYNTH_CGA_TITLE_BYTES = 4,
                   SYNTH_CGA_TITLE_ROWS = 8;    // 16 by 8 pixels
constexpr uint8_t SYNTH_CGA_TITLE_BYTE = 0xE4;  // pixels 3, 2, 1, 0

std::vector<uint8_t> synth_cga_program(std::vector<SynthFile>& files);
