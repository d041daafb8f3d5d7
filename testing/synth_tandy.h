// The synthetic game's Tandy program file (ZQKTDY.EXE): an MZ image whose
// data segment (32AFh) and renderer code segment hold the data the Tandy
// program reads at its own offsets, and the Tandy program's own files (its
// pictures), added to `files`. The files both programs read alike are the
// MCGA/VGA program's (synth_game.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/synth_game.h"
#include "testing/synth_sound.h"

// Where the Tandy generator places its own texts: past the program's last
// variable (DS:D7EA is the highest the Tandy program names) and well below
// the stack, the generator's own from SYNTH_TANDY_TEXTS_MAIN, the exhibition
// bout's from SYNTH_TANDY_TEXTS_FIGHT, the career road's from
// SYNTH_TANDY_TEXTS_CAREER (the build stops when one band runs into the
// next). The initialised image ends at SYNTH_TANDY_TEXTS_END.
constexpr uint16_t SYNTH_TANDY_TEXTS_MAIN = 0xD900;
constexpr uint16_t SYNTH_TANDY_TEXTS_FIGHT = 0xDD00;
constexpr uint16_t SYNTH_TANDY_TEXTS_CAREER = 0xE100;
constexpr uint16_t SYNTH_TANDY_TEXTS_END = 0xE800;

// Colours the tests read back: the whole-screen pictures' colours
// (testing/synth_picture.h: a blue paper, a red border, white and yellow
// text) and the message boxes' colour words (fill, frame and text).
constexpr uint8_t SYNTH_TANDY_PICTURE_COLOURS[5] = {1, 4, 15, 14, 0};
constexpr uint16_t SYNTH_TANDY_BOX = 0x8888, SYNTH_TANDY_INK = 0xFFFF;

// The colour of the interface archives' i-th picture (FRM, BT1-BT5, YES,
// NO): 2 to 7, then YES 9 and NO 10, past the message boxes' fill (8).
constexpr uint8_t synth_tandy_button_colour(size_t i) { return uint8_t(i < 6 ? 2 + i : 3 + i); }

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

// The bout's colour words (a colour in all four nibbles): the boxers' own
// colours, the player's and the opponent's, and their bodies' colour; and
// the fight view's backdrop, black with a 16 by 8 block of
// SYNTH_TANDY_BACKDROP_MARK at its top left.
constexpr uint16_t SYNTH_TANDY_PLAYER = 0xDDDD, SYNTH_TANDY_OPPONENT = 0xBBBB, SYNTH_TANDY_BODY = 0xEEEE;
constexpr uint8_t SYNTH_TANDY_BACKDROP_MARK = 10;
constexpr int SYNTH_TANDY_MARK_W = 16, SYNTH_TANDY_MARK_H = 8;

// The result screen's pictures at the places of synth_result's boxes, in
// the Tandy colours: picture 17's frame and its variants (image k, 1 to 6,
// in SYNTH_TANDY_RESULT_VARIANT + k - 1), picture 18's backdrop (its halves)
// and the three boxes around the view. None that reaches the replay's view
// is a boxer's colour or a colour of the lines drawn across it.
constexpr uint8_t SYNTH_TANDY_RESULT_FRAME = 7, SYNTH_TANDY_RESULT_VARIANT = 9;
constexpr uint8_t SYNTH_TANDY_RESULT_BACKDROP = 2, SYNTH_TANDY_RESULT_BACKDROP_RIGHT = 3;
constexpr uint8_t SYNTH_TANDY_RESULT_AROUND[3] = {5, 12, 8};

// Every picture entry but the title's, the menu backdrop's and the result
// screen's is 4 bytes (8 pixels) by 8 rows of one colour: 1 + (picture
// number + entry) % 15.
std::vector<uint8_t> synth_tandy_program(std::vector<SynthFile>& files);
