// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include "game/cga/program.h"
#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/glyph_surfaces.h"

namespace JABWELL_TEST_ID {

using glyph_surfaces::INK;

TEST(CgaTextRoom, AGlyphTallerThanTheRowsLeftStops) { glyph_surfaces::tall_glyph_stops<Cga>(); }

// Four pixels a byte, the first in the top bits; the ink's pattern all 3s,
// which the buffer's fill has none of; the widening table the game builds.
TEST(CgaTextRoom, AGlyphToTheLastRowDraws) {
    glyph_surfaces::glyph_to_the_last_row_draws<Cga>(
        [](GameMachine<Cga>& m) {
            m.set_ds_word(uint16_t(Cga::ds::text_patterns + 2 * INK), 0xFFFF);
            for (int k = 0; k < 256; k++) m.set_ds_word(uint16_t(Cga::ds::pixel_widen + 2 * k), cga_test::widen(uint8_t(k)));
        },
        [](const GameMachine<Cga>& m, uint16_t seg, uint16_t x, uint16_t y) {
            const uint8_t b = m.byte(seg, uint16_t(16 + 2 * y + x / 4));
            return ((b >> (6 - 2 * (x & 3))) & 3) == 3;
        });
}

}  // namespace JABWELL_TEST_ID
