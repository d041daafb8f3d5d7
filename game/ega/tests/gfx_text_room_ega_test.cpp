// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include "game/common/tests/glyph_surfaces.h"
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

}  // namespace JABWELL_TEST_ID
