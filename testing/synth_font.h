// The synthetic game's fonts: one font block, as the program holds a font in
// memory once its packed file is loaded, written for each of the program's
// font files. Every font has fixed cells of 8 by 8 pixels, one byte a glyph
// row, and a small readable set of 5 by 7 shapes: digits, capitals (small
// letters drawn as capitals) and some punctuation; any other printable
// character is a hollow box, so every text shows.
#pragma once

#include <cstdint>
#include <vector>

namespace synth_font {

constexpr int CELL = 8;          // advance, glyph height and line height
constexpr uint8_t INK = 15;      // the colours a font starts with
constexpr uint8_t PAPER = 0;

// The rows of character c's glyph, top row first, bit 7 the leftmost pixel.
// False for a character without a glyph (below 20h and above 7Eh).
bool glyph(uint8_t c, uint8_t rows[CELL]);

// The font block: the 22-byte text state, the 256 glyph offsets, the glyphs.
std::vector<uint8_t> block();

}  // namespace synth_font
