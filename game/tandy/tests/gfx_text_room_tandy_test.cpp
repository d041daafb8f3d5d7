// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/glyph_surfaces.h"
#include "game/common/tests/glyph_table.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using glyph_surfaces::INK;

TEST(TandyTextRoom, AGlyphTallerThanTheRowsLeftStops) { glyph_surfaces::tall_glyph_stops<Tandy>(); }

// The doubling table the game builds: both bits of a pair for each bit.
void write_spread_table(GameMachine<Tandy>& m) {
    for (uint16_t b = 0; b < 256; b++) {
        uint16_t w = 0;
        for (int i = 0; i < 8; i++)
            if (b >> i & 1) w = uint16_t(w | 3u << (2 * i));
        m.set_ds_word(uint16_t(Tandy::ds::spread_table + 2 * b), w);
    }
}

// Two pixels a byte, the even one in the high nibble; the ink's pattern
// solid.
TEST(TandyTextRoom, AGlyphToTheLastRowDraws) {
    glyph_surfaces::glyph_to_the_last_row_draws<Tandy>(
        [](GameMachine<Tandy>& m) {
            m.set_ds_word(uint16_t(Tandy::ds::text_pattern_table + 2 * INK), 0x1111 * INK);
            write_spread_table(m);
        },
        [](const GameMachine<Tandy>& m, uint16_t seg, uint16_t x, uint16_t y) {
            const uint8_t b = m.byte(seg, uint16_t(16 + 4 * y + x / 2));
            return (x & 1 ? b & 0x0F : b >> 4) == INK;
        });
}

// 16 pixels a row, eight bytes: the glyph's pixel the block's last nibble.
// A glyph at x FFFEh, whose row's pixels wrap past 10000h, is bound by the
// 32 KB of the row they can reach, not by its ink: on this small block it
// stops, though its ink's first byte would lie inside at the row's start.
TEST(TandyTextRoom, AOnePixelGlyphAtTheLastColumnDrawsTransparent) {
    glyph_surfaces::flush_right_glyph<Tandy>(
        16, 8,
        [](GameMachine<Tandy>& m) {
            m.set_ds_word(uint16_t(Tandy::ds::text_pattern_table + 2 * INK), 0x1111 * INK);
            write_spread_table(m);
        },
        [](const GameMachine<Tandy>& m, uint16_t seg, uint16_t row, uint16_t x) {
            const uint8_t b = m.byte(seg, uint16_t(row + x / 2));
            return (x & 1 ? b & 0x0F : b >> 4) == INK;
        },
        {{"transparent at x FFFEh, its row's pixels wrapping", false, 0xFFFE, false}});
}

// Two pixels a byte from x >> 1, the glyph's first in the low nibble at an
// odd x. The transparent drawer paints the +12 word's glyph bytes a row, 8
// pixels each; the opaque one as well where x and the width are both even,
// else exactly the width's pixels from the (width + 7) >> 3 glyph bytes
// that hold them. A row of no pixels writes nothing. Colour c is c in each
// nibble of its pattern.
struct TandyRows {
    using P = Tandy;
    static constexpr int PLANES = 1, PER_BYTE = 2;
    static constexpr bool STRIDED = false;
    static constexpr uint8_t INK = 0xC, PAPER = 0x5;
    static constexpr uint16_t WIDTHS[] = {8};
    // The transparent drawer rewrites the nibbles of clear bits unchanged:
    // only its ink's bytes are bound, where the row's pixels do not wrap.
    static bool by_ink(const glyph_table::Shape& s) { return !s.opaque && s.x + 8u * s.row_bytes <= 0x10000; }
    static CallResult create(GameMachine<Tandy>& m) {
        return m.call(Tandy::Rid::surf_create_buffer, {1280, glyph_table::BUFFER_ROWS});
    }
    static void prepare(GameMachine<Tandy>& m) {
        for (uint16_t c = 0; c < 16; c++) {
            m.set_ds_word(uint16_t(Tandy::ds::text_pattern_table + 2 * c), uint16_t(0x1111 * c));
            m.set_ds_word(uint16_t(Tandy::ds::text_opaque_pattern_table + 2 * c), uint16_t(0x1111 * c));
        }
        write_spread_table(m);
    }
    static glyph_table::Row row(const glyph_table::Shape& s) {
        const int phase = s.x & 1;
        const bool whole = !s.opaque || (phase == 0 && (s.width & 1) == 0);
        const uint32_t pixels = whole ? 8u * s.row_bytes : s.width;
        if (pixels == 0) return {false};
        return {true, uint16_t(s.x >> 1), phase, pixels, (phase + pixels + 1) / 2,
                whole ? uint32_t(s.row_bytes) : uint32_t((s.width + 7) >> 3)};
    }
    static void put(glyph_table::Picture& p, const std::vector<uint16_t>& segs, uint16_t off, int at, uint8_t c) {
        uint8_t& b = p.at(segs[0], off);
        b = at ? uint8_t((b & 0xF0) | c) : uint8_t((b & 0x0F) | c << 4);
    }
    static uint8_t get(glyph_table::Picture& p, const std::vector<uint16_t>& segs, uint16_t off, int at) {
        const uint8_t b = p.at(segs[0], off);
        return at ? b & 0x0F : b >> 4;
    }
};

TEST(TandyTextRoom, GlyphWidthsAndPlaces) { glyph_table::widths<TandyRows>("tandy"); }
TEST(TandyTextRoom, EveryBytesARowValue) { glyph_table::row_bytes<TandyRows>("tandy"); }
TEST(TandyTextRoom, HeightsAtTheRowLoopsEdges) { glyph_table::heights<TandyRows>("tandy"); }

}  // namespace JABWELL_TEST_ID
