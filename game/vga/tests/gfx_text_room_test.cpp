// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include <vector>

#include "game/common/tests/glyph_surfaces.h"
#include "game/common/tests/glyph_table.h"
#include "game/vga/program.h"

namespace JABWELL_TEST_ID {

TEST(VgaTextRoom, AGlyphTallerThanTheRowsLeftStops) { glyph_surfaces::tall_glyph_stops<Vga>(); }

// The drawer's room check reads nothing the game would: both drawers read
// the same words on a buffer of the arena as where no block is checked.
TEST(VgaTextRoom, TheRoomCheckReadsThroughThePeek) {
    glyph_surfaces::room_check_reads_through_the_peek<Vga>([](GameMachine<Vga>&) {}, true);
}

TEST(VgaTextRoom, AGlyphToTheLastRowDraws) {
    glyph_surfaces::glyph_to_the_last_row_draws<Vga>([](GameMachine<Vga>&) {}, [](const GameMachine<Vga>& m, uint16_t seg, uint16_t x, uint16_t y) {
        const uint8_t v = m.byte(seg, uint16_t(16 + 8 * y + x));
        EXPECT_TRUE(v == glyph_surfaces::INK || v == glyph_surfaces::FILL) << int(v);
        return v == glyph_surfaces::INK;
    });
}

TEST(VgaTextRoom, AOnePixelGlyphAtTheLastColumnDrawsTransparent) {
    glyph_surfaces::flush_right_glyph<Vga>(8, 8, [](GameMachine<Vga>&) {}, [](const GameMachine<Vga>& m, uint16_t seg, uint16_t row, uint16_t x) {
        return m.byte(seg, uint16_t(row + x)) == glyph_surfaces::INK;
    });
}

// A byte a pixel from x on. Both drawers run the byte loop once, then close
// it with DEC DH and JG on the bytes-a-row byte: 1 to 7Fh bytes a row, any
// other value (80h, whose decrement overflows, among them) one.
struct VgaRows {
    using P = Vga;
    static constexpr int PLANES = 1, PER_BYTE = 1;
    static constexpr bool STRIDED = false;
    // The row loop closes with DEC and JG: a height of 8000h draws one row.
    static bool jg_rows(const glyph_table::Shape&) { return true; }
    static constexpr uint8_t INK = 0xC4, PAPER = 0x2B;
    static constexpr uint16_t WIDTHS[] = {8};
    static bool by_ink(const glyph_table::Shape& s) { return !s.opaque; }  // the transparent drawer writes its ink alone
    static CallResult create(GameMachine<Vga>& m) { return m.call(Vga::Rid::surf_create_buffer, {640, glyph_table::BUFFER_ROWS}); }
    static void prepare(GameMachine<Vga>&) {}
    static glyph_table::Row row(const glyph_table::Shape& s) {
        const uint8_t b = uint8_t(s.row_bytes);
        const uint32_t n = b >= 1 && b <= 0x7F ? b : 1;
        return {true, s.x, 0, 8 * n, 8 * n, n};
    }
    static void put(glyph_table::Picture& p, const std::vector<uint16_t>& segs, uint16_t off, int, uint8_t c) {
        p.at(segs[0], off) = c;
    }
    static uint8_t get(glyph_table::Picture& p, const std::vector<uint16_t>& segs, uint16_t off, int) {
        return p.at(segs[0], off);
    }
};

TEST(VgaTextRoom, GlyphWidthsAndPlaces) { glyph_table::widths<VgaRows>("vga"); }
TEST(VgaTextRoom, EveryBytesARowValue) { glyph_table::row_bytes<VgaRows>("vga"); }
TEST(VgaTextRoom, HeightsAtTheRowLoopsEdges) { glyph_table::heights<VgaRows>("vga"); }

}  // namespace JABWELL_TEST_ID
