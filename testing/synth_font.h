// The synthetic game's fonts: one font block, as the program holds a font in
// memory once its packed file is loaded, written for each of the program's
// font files. Every font is proportional, with glyphs of 8 rows of one byte
// each, 8 pixels wide but for the digits, 7 wide (so that a boxer's
// two-digit number, which the bout's panel writes at x 306, ends inside the
// screen), and a small readable set of 5 by 7 shapes: digits, capitals
// (small letters drawn as capitals) and some punctuation; any other
// printable character is a hollow box, so every text shows.
#pragma once

#include <cstdint>
#include <vector>

namespace synth_font {

constexpr int CELL = 8;          // glyph height, line height and the advance of all but the digits
constexpr int DIGIT_ADVANCE = 7;
constexpr uint8_t INK = 15;      // the colours a font starts with
constexpr uint8_t PAPER = 0;

// The rows of character c's glyph, top row first, bit 7 the leftmost pixel.
// False for a character without a glyph (below 20h and above 7Eh).
bool glyph(uint8_t c, uint8_t rows[CELL]);

// The pixels the cursor moves after character c: 0 for a character
// without a glyph.
int advance(uint8_t c);

// The sum of the advances of the text's characters.
int width(const char* text);

// The font block: the 22-byte text state, the 256 glyph offsets, the glyphs
// (each its width byte, then its rows).
std::vector<uint8_t> block();

}  // namespace synth_font
