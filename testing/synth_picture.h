// The synthetic game's whole-screen pictures, drawn once in four logical
// colours and handed to each program's generator, which stores them in its
// own picture form and colours: the title page, which says what the game is
// and how to go on, in the synthetic font, and the plain backgrounds that
// cover the screen under the career screens, as a real game's pictures do
// (a fill and a border, so that nothing a freed block left behind shows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace synth_picture {

constexpr int W = 320, H = 200;

// The logical colours; each program maps them to its own (see its header).
enum Colour : uint8_t { PAPER = 0, BORDER = 1, INK = 2, SHADE = 3, BLACK = 4 };

// A program's colours for PAPER, BORDER, INK, SHADE and BLACK (its colour 0).
using Colours = uint8_t[5];

// A picture of logical colours, row by row: a whole screen unless said.
struct Screen {
    int w = W, h = H;
    std::vector<uint8_t> px = std::vector<uint8_t>(size_t(W) * H, PAPER);
    uint8_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

// The title page's lines, top first, and the scale each is drawn at (its
// glyphs' pixels doubled for 2); each line is centred.
struct Line {
    const char* text;
    int y, scale;
    Colour colour;
};
constexpr Line TITLE_LINES[] = {
    {"JABWELL", 48, 3, INK},
    {"THE SYNTHETIC GAME", 92, 1, SHADE},
    {"A STAND-IN FOR THE GAME'S FILES", 108, 1, SHADE},
    {"PRESS SPACE", 148, 2, INK},
};
constexpr int BORDER_WIDTH = 4;

// The title page: PAPER framed by BORDER, the title lines on it.
Screen title();

// A screen's background: PAPER framed by BORDER.
Screen background();

// The boxers' preview frame (slot 6's first entry, a shape): the career
// screens draw it into a preview's 88 by 112 surface 8 pixels left of and
// 6 above its corner, so that its inside is the preview's background, and
// the opponent list draws it beside the list too. BORDER around BLACK, the
// colour the previews' 3D view clears to.
constexpr int PREVIEW_FRAME_W = 104, PREVIEW_FRAME_H = 124, PREVIEW_FRAME_X = 8, PREVIEW_FRAME_Y = 6;
Screen preview_frame();

// The picture a slot's entry holds, when it is one of these: the title
// page (slot 11's first entry); a whole-screen background: the records
// screen's (slot 0's first), the boxer editor's (slot 1's first, drawn
// after the editor's other pictures), the attribute screen's (slot 2's
// first, drawn before the others), the opponent list's (slot 9's first)
// and the boxer views' (slot 12's second, the first of that slot that
// either view draws); or the preview frame. False for every other entry.
bool whole_screen(int slot, size_t entry, Screen& screen);

// The picture's pixels in a program's form, each logical colour as
// `colours` gives it: a byte a pixel (the MCGA/VGA program's, and the CGA
// program's 256-colour title); four planes of a bit a pixel, plane k's rows
// after plane k - 1's, bit 7 the leftmost (the EGA program's); two pixels
// a byte, the left one in the high half (the Tandy program's); four 2-bit
// pixels a byte, the leftmost in bits 7-6 (the CGA program's). The width
// is a multiple of 8.
std::vector<uint8_t> bytes(const Screen& s, const Colours& colours);
std::vector<uint8_t> planes(const Screen& s, const Colours& colours);
std::vector<uint8_t> nibbles(const Screen& s, const Colours& colours);
std::vector<uint8_t> pairs(const Screen& s, const Colours& colours);

}  // namespace synth_picture
