// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/cga/program.h"
#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/glyph_surfaces.h"
#include "game/common/tests/glyph_table.h"

namespace JABWELL_TEST_ID {

using glyph_surfaces::INK;

TEST(CgaTextRoom, AGlyphTallerThanTheRowsLeftStops) { glyph_surfaces::tall_glyph_stops<Cga>(); }

// The shared ink check reads no arena word and no glyph byte through the log.
TEST(CgaTextRoom, TheInkCheckReadsThroughThePeek) {
    glyph_surfaces::room_check_reads_through_the_peek<Cga>([](GameMachine<Cga>&) {}, false);
}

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

// 32 pixels a row, eight bytes: the glyph's pixel the last of the block.
TEST(CgaTextRoom, AOnePixelGlyphAtTheLastColumnDrawsTransparent) {
    glyph_surfaces::flush_right_glyph<Cga>(
        32, 8,
        [](GameMachine<Cga>& m) {
            m.set_ds_word(uint16_t(Cga::ds::text_patterns + 2 * INK), 0xFFFF);
            for (int k = 0; k < 256; k++) m.set_ds_word(uint16_t(Cga::ds::pixel_widen + 2 * k), cga_test::widen(uint8_t(k)));
        },
        [](const GameMachine<Cga>& m, uint16_t seg, uint16_t row, uint16_t x) {
            const uint8_t b = m.byte(seg, uint16_t(row + x / 4));
            return ((b >> (6 - 2 * (x & 3))) & 3) == 3;
        });
}

// Four pixels a byte from x >> 2, the glyph's first at x & 3. The
// transparent drawer takes the +12 word's glyph bytes a row, counted down
// to 0, each a word of eight pixels at two bytes a glyph byte, and a third
// byte where it is shifted. The opaque one counts the row by +12 only at
// shift 0 with a width a multiple of 8 (a word a glyph byte); else by the
// width in pixels, a signed count: each glyph byte lays its pixels in the
// segments of its shift's row of the table below, the first landing in the
// byte of the last glyph byte's third, and a segment that starts once no
// pixel is left still rewrites its byte unchanged (not the third at shift
// 1). A count of 0 would run through 65536: the drawers take such a
// glyph's rows with no bytes in them.
struct CgaRows {
    using P = Cga;
    static constexpr int PLANES = 1, PER_BYTE = 4;
    static constexpr bool STRIDED = false;
    // The row loops close with DEC and JG: a height of 8000h draws one row.
    static bool jg_rows(const glyph_table::Shape&) { return true; }
    static constexpr uint8_t INK = 3, PAPER = 1;
    static constexpr uint16_t WIDTHS[] = {8, 16, 24};
    // The transparent drawer rewrites the bytes of clear bits unchanged:
    // only its ink's bytes are bound.
    static bool by_ink(const glyph_table::Shape& s) { return !s.opaque; }
    static CallResult create(GameMachine<Cga>& m) {
        return m.call(Cga::Rid::surf_create_buffer, {2560, glyph_table::BUFFER_ROWS});
    }
    static void prepare(GameMachine<Cga>& m) { cga_test::write_tables(m); }
    static glyph_table::Row row(const glyph_table::Shape& s) {
        const uint16_t column = uint16_t(s.x >> 2);
        const int shift = s.x & 3;
        const uint32_t n = s.row_bytes;
        if (!s.opaque) {
            if (n == 0) return {false};
            return {true, column, shift, 8 * n, 2 * n + (shift != 0), n};
        }
        if (shift == 0 && (s.width & 7) == 0) {
            if (n == 0) return {false};
            return {true, column, 0, 8 * n, 2 * n, n};
        }
        if (s.width == 0) return {false};
        static constexpr int SEGMENTS[4][3] = {{4, 4, 0}, {3, 4, 1}, {2, 4, 2}, {1, 4, 3}};
        int left = int16_t(s.width);
        uint32_t reach = 0;
        for (uint32_t first = 0;; first += 2) {
            bool ends = false;
            for (int k = 0; k < 3 && SEGMENTS[shift][k] != 0 && !ends; k++) {
                left -= SEGMENTS[shift][k];
                ends = left < 0;
                if (!ends || left + SEGMENTS[shift][k] > 0 || !(shift == 1 && k == 2))
                    reach = std::max(reach, first + uint32_t(k) + 1);
            }
            if (ends || left <= 0) break;
        }
        return {true, column, shift, s.width, reach, uint32_t((s.width + 7) >> 3)};
    }
    static void put(glyph_table::Picture& p, const std::vector<uint16_t>& segs, uint16_t off, int at, uint8_t c) {
        uint8_t& b = p.at(segs[0], off);
        const int up = 6 - 2 * at;
        b = uint8_t((b & ~(3 << up)) | c << up);
    }
    static uint8_t get(glyph_table::Picture& p, const std::vector<uint16_t>& segs, uint16_t off, int at) {
        return uint8_t((p.at(segs[0], off) >> (6 - 2 * at)) & 3);
    }
};

TEST(CgaTextRoom, GlyphWidthsAndPlaces) { glyph_table::widths<CgaRows>("cga"); }
TEST(CgaTextRoom, EveryBytesARowValue) { glyph_table::row_bytes<CgaRows>("cga"); }
TEST(CgaTextRoom, HeightsAtTheRowLoopsEdges) { glyph_table::heights<CgaRows>("cga"); }

}  // namespace JABWELL_TEST_ID
