// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/glyph_surfaces.h"
#include "game/common/tests/glyph_table.h"
#include "game/ega/program.h"

namespace JABWELL_TEST_ID {

TEST(EgaTextRoom, AGlyphTallerThanTheRowsLeftStops) { glyph_surfaces::tall_glyph_stops<Ega>(); }

// One byte a row in each of four planes of 16 bytes after the header:
// colour 1 sets a pixel's bit in plane 0 and clears it in plane 1, where the
// fill has the same bit in both.
TEST(EgaTextRoom, AGlyphToTheLastRowDraws) {
    glyph_surfaces::glyph_to_the_last_row_draws<Ega>([](GameMachine<Ega>&) {}, [](const GameMachine<Ega>& m, uint16_t seg, uint16_t x, uint16_t y) {
        const auto bit = [&](uint16_t plane) { return (m.byte(uint16_t(seg + plane), uint16_t(16 + y)) >> (7 - x)) & 1; };
        return bit(0) == 1 && bit(1) == 0;
    });
}

// Off the screen, four planes a bit a pixel from x >> 3, each row a row
// stride after the one before (the row table read for the first). Each row takes the
// +12 word's bytes, counted down to 0 after each; a glyph shifted within its
// first byte (x & 7) writes each byte as a word, one byte more a row. A
// count of 0 runs through 65536, past any buffer's block.
struct EgaRows {
    using P = Ega;
    static constexpr int PLANES = 4, PER_BYTE = 8;
    static constexpr bool STRIDED = true;
    static constexpr uint8_t INK = 0x9, PAPER = 0x6;
    static constexpr uint16_t WIDTHS[] = {8};
    // The row loop closes by DEC and JG.
    static bool jg_rows(const glyph_table::Shape&) { return true; }
    static CallResult create(GameMachine<Ega>& m) {
        return m.call(Ega::Rid::surf_create_buffer, {1280, glyph_table::BUFFER_ROWS, 0x0F});
    }
    static void prepare(GameMachine<Ega>&) {}
    static glyph_table::Row row(const glyph_table::Shape& s) {
        const uint32_t n = s.row_bytes == 0 ? 0x10000 : s.row_bytes;
        const int shift = s.x & 7;
        return {true, uint16_t(s.x >> 3), shift, 8 * n, n + (shift != 0), n};
    }
    static void put(glyph_table::Picture& p, const std::vector<uint16_t>& segs, uint16_t off, int at, uint8_t c) {
        for (int k = 0; k < PLANES; k++) {
            uint8_t& b = p.at(segs[size_t(k)], off);
            b = uint8_t((c >> k) & 1 ? b | 0x80 >> at : b & ~(0x80 >> at));
        }
    }
    static uint8_t get(glyph_table::Picture& p, const std::vector<uint16_t>& segs, uint16_t off, int at) {
        uint8_t c = 0;
        for (int k = 0; k < PLANES; k++) c = uint8_t(c | ((p.at(segs[size_t(k)], off) >> (7 - at)) & 1) << k);
        return c;
    }
};

TEST(EgaTextRoom, GlyphWidthsAndPlaces) { glyph_table::widths<EgaRows>("ega"); }
TEST(EgaTextRoom, EveryBytesARowValue) { glyph_table::row_bytes<EgaRows>("ega"); }
TEST(EgaTextRoom, HeightsAtTheRowLoopsEdges) { glyph_table::heights<EgaRows>("ega"); }

}  // namespace JABWELL_TEST_ID
