// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include "game/common/tests/glyph_surfaces.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using glyph_surfaces::INK;

TEST(TandyTextRoom, AGlyphTallerThanTheRowsLeftStops) { glyph_surfaces::tall_glyph_stops<Tandy>(); }

// Two pixels a byte, the even one in the high nibble; the ink's pattern
// solid, the doubling table the game builds.
TEST(TandyTextRoom, AGlyphToTheLastRowDraws) {
    glyph_surfaces::glyph_to_the_last_row_draws<Tandy>(
        [](GameMachine<Tandy>& m) {
            m.set_ds_word(uint16_t(Tandy::ds::text_pattern_table + 2 * INK), 0x1111 * INK);
            for (uint16_t b = 0; b < 256; b++) {
                uint16_t w = 0;
                for (int i = 0; i < 8; i++)
                    if (b >> i & 1) w = uint16_t(w | 3u << (2 * i));
                m.set_ds_word(uint16_t(Tandy::ds::spread_table + 2 * b), w);
            }
        },
        [](const GameMachine<Tandy>& m, uint16_t seg, uint16_t x, uint16_t y) {
            const uint8_t b = m.byte(seg, uint16_t(16 + 4 * y + x / 2));
            return (x & 1 ? b & 0x0F : b >> 4) == INK;
        });
}

}  // namespace JABWELL_TEST_ID
