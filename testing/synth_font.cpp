/*
 * Holds a table of drawn letter shapes and turns it into the font's bytes. A character is first
 * checked against the printable range, then looked up as a shape, and the shape is packed into one
 * byte per row. The measuring functions and the block builder share the same range check and
 * advances, so the widths stored in the block agree with what callers measure. Nothing here keeps
 * state between calls; the block is built afresh each time.
 */
#include "testing/synth_font.h"

#include <cstring>

namespace synth_font {

namespace {

// A shape: seven rows of five columns, '#' for ink. It sits in the cell's
// columns 1 to 5 and rows 0 to 6.
struct Shape {
    char c;
    // Each string needs its full five characters, blanks included, because the packing loop
    // indexes columns 0 to 4 without checking the length.
    const char* rows[7];
};

// Searched from the top by character, so the order is free and the first of two equal entries
// would win.
const Shape SHAPES[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'=', {"     ", "     ", "#####", "     ", "#####", "     ", "     "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'/', {"     ", "    #", "   # ", "  #  ", " #   ", "#    ", "     "}},
    {'%', {"##   ", "##  #", "   # ", "  #  ", " #   ", "#  ##", "   ##"}},
};
// Its character is 0 because it is never searched for; the lookup falls back to it.
const Shape BOX = {0, {"#####", "#   #", "#   #", "#   #", "#   #", "#   #", "#####"}};

// Always yields a shape, so a printable character missing from the table still gets a glyph. The
// range check is left to the caller.
const Shape& shape_of(uint8_t c) {
    // The table has no small letters, so 'a' (61h) must become 'A' (41h) before the search or it
    // would end as the box.
    if (c >= 'a' && c <= 'z') c = uint8_t(c - 'a' + 'A');
    for (const Shape& s : SHAPES)
        if (uint8_t(s.c) == c) return s;
    return BOX;
}

// Stores a word low byte first. The buffer must already reach at + 1, since nothing is grown or
// checked.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// These bounds also size the block: 95 codes, each with a stored glyph.
constexpr uint8_t FIRST = 0x20, LAST = 0x7E;
// Text state fields and the glyph table.
constexpr size_t INK_AT = 0, PAPER_AT = 2, ROW_BYTES = 12, HEIGHT = 14, ADVANCE = 16, LINE_HEIGHT = 18, PROPORTIONAL = 20,
                 GLYPHS = 22,
                 FIRST_GLYPH = GLYPHS + 2 * 256;

}  // namespace

// On false, `rows` is left untouched; on true all eight bytes are overwritten.
bool glyph(uint8_t c, uint8_t rows[CELL]) {
    if (c < FIRST || c > LAST) return false;
    const Shape& s = shape_of(c);
    // Clearing first matters because bits are only ORed in, and because the eighth row, which no
    // shape fills, must be blank to separate lines.
    std::memset(rows, 0, CELL);
    // Starting at 40h rather than 80h leaves the leftmost pixel blank. The row "#  ##" sets 40h,
    // 08h and 04h, giving 4Ch.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (s.rows[y][x] == '#') rows[y] = uint8_t(rows[y] | (0x40 >> x));
    return true;
}

int advance(uint8_t c) {
    if (c < FIRST || c > LAST) return 0;
    // Ink stops at cell column 5, so a digit's narrower step drops only a blank column.
    return c >= '0' && c <= '9' ? DIGIT_ADVANCE : CELL;
}

int width(const char* text) {
    int w = 0;
    // The cast keeps codes above 7Fh from turning negative where char is signed; they add 0.
    // "Quit? 09" gives 6 x 8 + 2 x 7 = 62, an empty text 0.
    for (; *text; ++text) w += advance(uint8_t(*text));
    return w;
}

std::vector<uint8_t> block() {
    constexpr size_t GLYPH_BYTES = 1 + CELL;  // the width byte and the rows
    // The glyphs start at 22 + 512 = 534 and take 95 x 9 = 855 bytes, so the block is 1389 bytes
    // long. Zero filling also leaves the offsets of codes without a glyph at 0.
    std::vector<uint8_t> b(FIRST_GLYPH + size_t(LAST - FIRST + 1) * GLYPH_BYTES, 0);
    // Margin and cursor stay 0. The drawing routines rewrite the bytes per
    // row and the advance from each glyph's width.
    b[PROPORTIONAL] = 1;
    put16(b, INK_AT, INK);
    put16(b, PAPER_AT, PAPER);
    put16(b, ROW_BYTES, 1);
    put16(b, HEIGHT, CELL);
    put16(b, ADVANCE, CELL);
    put16(b, LINE_HEIGHT, CELL);
    for (int c = FIRST; c <= LAST; ++c) {
        size_t at = FIRST_GLYPH + size_t(c - FIRST) * GLYPH_BYTES;
        // The offset table is indexed by the full code but the glyphs are packed from the first
        // printable one: 'A' (41h) has its offset at 22 + 130 = 152, pointing to 534 + 33 x 9 =
        // 831.
        put16(b, GLYPHS + 2 * size_t(c), uint16_t(at));
        b[at] = uint8_t(advance(uint8_t(c)));
        // The result can be ignored because the loop stays within the printable range. The rows
        // follow the width byte, and the last glyph ends exactly at the block's end.
        glyph(uint8_t(c), &b[at + 1]);
    }
    return b;
}

}  // namespace synth_font
