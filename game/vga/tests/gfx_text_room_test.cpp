// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include "game/common/tests/glyph_surfaces.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

TEST(VgaTextRoom, AGlyphTallerThanTheRowsLeftStops) { glyph_surfaces::tall_glyph_stops<Vga>(); }

TEST(VgaTextRoom, AGlyphToTheLastRowDraws) {
    glyph_surfaces::glyph_to_the_last_row_draws<Vga>([](GameMachine<Vga>&) {}, [](const GameMachine<Vga>& m, uint16_t seg, uint16_t x, uint16_t y) {
        const uint8_t v = m.byte(seg, uint16_t(16 + 8 * y + x));
        EXPECT_TRUE(v == glyph_surfaces::INK || v == glyph_surfaces::FILL) << int(v);
        return v == glyph_surfaces::INK;
    });
}

}  // namespace JABWELL_TEST_ID
