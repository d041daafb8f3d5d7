// The synthetic game's EGA program file: an MZ image whose data segment
// (369Eh) and code segments hold the data the EGA program's routines read
// at its own offsets, and the EGA program's own game files (its pictures in
// the four-plane form its loaders take). The files both programs read alike
// are the MCGA/VGA program's (synth_game.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "testing/synth_fight.h"
#include "testing/synth_game.h"

// Where the EGA generator places its own texts and records in the data
// segment: above the highest offset the EGA program names (D676h) and well
// below its stack, the generator's own band first, then the exhibition
// bout's, then the career road's; the initialised image ends at
// SYNTH_EGA_TEXTS_END.
constexpr uint16_t SYNTH_EGA_TEXTS_MAIN = 0xD900;
constexpr uint16_t SYNTH_EGA_TEXTS_FIGHT = 0xDD00;
constexpr uint16_t SYNTH_EGA_TEXTS_FIGHT_END = 0xE100;
constexpr uint16_t SYNTH_EGA_TEXTS_CAREER = 0xE100;
constexpr uint16_t SYNTH_EGA_TEXTS_END = 0xE800;

// The EGA program's colours of the whole-screen pictures
// (testing/synth_picture.h): a blue paper, a red border, white and yellow
// text.
constexpr uint8_t SYNTH_EGA_PICTURE_COLOURS[5] = {1, 4, 15, 14, 0};

// The EGA program's own career data file, whose second career the career
// road fights with (testing/synth_ega.cpp says how it differs from the
// shared one).
constexpr const char* SYNTH_EGA_CAREER_FILE = "ECAREER.DAT";
// The records screen's colour of the row it highlights.
constexpr uint16_t SYNTH_EGA_RECORDS_HIGHLIGHT = 14;

// The program file; its own game files are added to `files`.
std::vector<uint8_t> synth_ega_program(std::vector<SynthFile>& files);

// The colour (0-15) of a picture slot's k-th entry.
uint8_t synth_ega_picture_colour(int slot, size_t k);

// The colour of the interface archives' i-th picture (FRM, BT1-BT5, YES,
// NO): 1 to 7, then NO 9, which is not the message boxes' fill.
uint8_t synth_ega_button_colour(size_t i);

// The EGA colour of a box colour of the synthetic result screen (the MCGA/
// VGA program's numbers in synth_result): the frame 7 (light grey, so that
// the result's lines, in colour 0, read on it), its six variants 1 to 6,
// the backdrop's halves 9 and 10, the boxes around the view 13, 8 and 15
// (the program gives none of its own; none a figure's colour).
uint8_t synth_ega_result_colour(uint8_t c);

// The message boxes' fill and frame colours.
constexpr uint16_t SYNTH_EGA_BOX_FILL = 8, SYNTH_EGA_BOX_FRAME = 14;

// The palette register the program starts colour c (0-15) with: the
// card's 6-bit colour (bits 0-2 blue, green, red; bits 3-5 their low halves).
uint8_t synth_ega_palette_register(int c);

// The fight view's backdrop: colour 0 with a block of colour
// SYNTH_EGA_BACKDROP_MARK, W by H pixels, at the view's top left (the
// program gives no colour of its own: one that no figure takes).
constexpr uint8_t SYNTH_EGA_BACKDROP_MARK = 13;
constexpr uint16_t SYNTH_EGA_BACKDROP_W = 16, SYNTH_EGA_BACKDROP_H = 8;

// The boxers' colours of the 16 (the dither maps show each index as its
// low four bits): light red for the player, light cyan for the opponent,
// yellow for the body, none of them a colour of the ropes or the panel.
constexpr uint16_t SYNTH_EGA_FIGURE_PLAYER = 12, SYNTH_EGA_FIGURE_OPPONENT = 11, SYNTH_EGA_FIGURE_BODY = 14;

// What the EGA program's bout draws with.
SynthBoutLook synth_bout_look_ega();
