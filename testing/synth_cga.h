// The synthetic game's CGA program file (ZQKCGA.EXE): an MZ image whose data
// segment (paragraph 3308h) and renderer code segment (2ADC) hold the CGA
// program's own data at its own offsets, and the CGA program's own picture
// files, added to `files`. The fonts, the options, the songs and the sound
// data are the files the MCGA/VGA program reads alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "testing/synth_game.h"
#include "testing/synth_result.h"

// Where the CGA generator places its own texts and records in the data
// segment: above the program's last variable (D8A8h) and below its stack,
// the generator's own first, then the exhibition bout's.
constexpr uint16_t SYNTH_CGA_TEXTS_MAIN = 0xD900;
constexpr uint16_t SYNTH_CGA_TEXTS_FIGHT = 0xDD00;
constexpr uint16_t SYNTH_CGA_TEXTS_CAREER = 0xE100;  // the career road's band
constexpr uint16_t SYNTH_CGA_TEXTS_END = 0xE800;

// The bout's look, the generator's choice (the game gives no values of its own here):
// the player's figure words in colour 2, the opponent's in colour 1, their
// bodies in colour 3 (colour words of four 2-bit pixels a byte). The fight
// view's backdrop covers the view from the top left, 80 bytes (320 pixels)
// by 159 rows in colour 0, with a mark of colour 2, 4 bytes (16 pixels) by
// 8 rows, at its top left.
constexpr uint16_t SYNTH_CGA_FIGURE_PLAYER = 0xAAAA, SYNTH_CGA_FIGURE_OPPONENT = 0x5555,
                   SYNTH_CGA_FIGURE_BODY = 0xFFFF;
constexpr uint16_t SYNTH_CGA_BACKDROP_BYTES = 80, SYNTH_CGA_BACKDROP_ROWS = 159;
constexpr uint16_t SYNTH_CGA_MARK_BYTES = 4, SYNTH_CGA_MARK_ROWS = 8;
constexpr uint8_t SYNTH_CGA_MARK_BYTE = 0xAA;

// The whole-screen pictures' colours (testing/synth_picture.h): a black
// paper, a magenta border, white and cyan text. The title page (slot 11's
// first entry) is a 256-colour entry of the whole screen, a byte a pixel in
// these colours, which the colour map below keeps solid. The slot's file is
// a 256-colour archive (.R8), dithered by the loader from its colour map
// (entry "MAQ"); its other entries are 8 by 8 pixels of one colour 1 to 3.
// The career screens' backgrounds are CGA pictures of the program's own
// layout in the same colours.
constexpr uint8_t SYNTH_CGA_PICTURE_COLOURS[5] = {0, 2, 3, 1, 0};

// The main menu's pictures (slot 8) in a 16-colour archive of bit planes
// (.R4), dithered from its colour map (entry "MAP"): its first a whole
// screen (40 groups of 8 pixels by 200 rows) of the background colour 0 and
// no plane; the others 8 by 8 pixels of background colour s (1 to 3) and
// one plane, all set, of colour 8, so that each pixel is colour 8 + s.
constexpr uint8_t SYNTH_CGA_MENU_PLANE = 8;

// The colour (0-3) of the interface archives' i-th picture (FRM, BT1-BT5,
// YES, NO): 1, 2, 3 in turn, but YES 3, which is not the message boxes'
// fill (1).
constexpr uint8_t synth_cga_button_colour(size_t i) { return uint8_t(i == 6 ? 3 : 1 + i % 3); }

// The colour maps: a 2 x 2 pattern of CGA colours for each source colour,
// a byte of four 2-bit colours, the top pair for even rows' even columns,
// then even rows' odd columns, odd rows' even and odd columns. In the
// 256-colour map colours 0 to 3 are solid, the rest a mix; in the 16-colour
// map colours 8 + s are solid s and colours 1 to 7 a mix, so that a lost
// plane shows.
constexpr uint8_t synth_cga_map256(int c) {
    return c < 4 ? uint8_t(c * 0x55) : uint8_t((c * 0x1D) ^ 0x6C);
}
constexpr uint8_t synth_cga_map16(int c) {
    return (c & 8) ? uint8_t((c & 3) * 0x55) : uint8_t(c == 0 ? 0 : ((c + 1) & 3) * 0x55 ^ 0x0F);
}
// The CGA colour the 2 x 2 rule gives a pixel of pattern `map` at (x, y),
// with the entry's rows counted from its first row's parity.
constexpr uint8_t synth_cga_dithered(uint8_t map, int x, int y) {
    return uint8_t(map >> (6 - 2 * ((y & 1) * 2 + (x & 1))) & 3);
}

// The result screen's pictures 17 and 18 at synth_result's places, in the
// CGA's form (a row's width in bytes of four pixels, each box of one
// colour): picture 17's frame in colour 1 and its six variants all in
// colour 2, so that whichever the screen draws shows alike; picture 18's
// backdrop half with its left half in colour 3 and its right half in colour
// 0, and the three boxes around the view in colours 1, 1 and 3.
constexpr uint8_t SYNTH_CGA_RESULT_FRAME = 1, SYNTH_CGA_RESULT_VARIANT = 2;
constexpr uint8_t SYNTH_CGA_RESULT_BACKDROP_LEFT = 3, SYNTH_CGA_RESULT_BACKDROP_RIGHT = 0;
constexpr uint8_t SYNTH_CGA_RESULT_AROUND[3] = {1, 1, 3};
// The screen draws into a fresh back buffer that it does not clear, and the
// game's own pictures cover what the synthetic boxes leave open: so that the
// screen shows no leftover bytes, the three boxes around the view are drawn
// inside larger ones of colour 0, the first two reaching out to the screen's
// sides, the third down below the view's last row.
constexpr synth_result::Box SYNTH_CGA_RESULT_COVER[3] = {{0, 71, 80, 102, 0}, {240, 71, 80, 102, 0}, {64, 173, 192, 16, 0}};

std::vector<uint8_t> synth_cga_program(std::vector<SynthFile>& files);
