// A glyph's rows stay inside the buffer it is drawn on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/common/tests/glyph_surfaces.h"
#include "game/common/tests/glyph_table.h"
#include "game/common/geometry/draw_context.h"
#include "game/kit/testing/read_log.h"
#include "game/tandy/program.h"

namespace JABWELL_TEST_ID {

using glyph_surfaces::INK;

TEST(TandyTextRoom, AGlyphTallerThanTheRowsLeftStops) { glyph_surfaces::tall_glyph_stops<Tandy>(); }

// The shared ink check reads no arena word and no glyph byte through the log.
TEST(TandyTextRoom, TheInkCheckReadsThroughThePeek) {
    glyph_surfaces::room_check_reads_through_the_peek<Tandy>([](GameMachine<Tandy>&) {}, false);
}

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

// The room check looks at the row table and the glyph's bytes through the
// host's peek: each of the glyph's rows reads its table entry once, at its
// own row (MOV BX,[BP-8]; MOV DI,CS:[BX]), and each glyph byte once, in
// both drawers.
TEST(TandyTextRoom, EachRowEntryIsReadOnceByItsRow) {
    for (bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        glyph_surfaces::Scene<Tandy> s({0xA5, 0x3C}, 8, 4, 1);
        s.m.set_ds_word(uint16_t(Tandy::ds::text_pattern_table + 2 * INK), 0x1111 * INK);
        write_spread_table(s.m);
        const uint16_t cs = GameMachine<Tandy>::far_to(Tandy::Rid::gfx_draw_text_tandy).seg;
        const uint16_t table = s.m.word(cs, uint16_t(Tandy::cs::ctx_current + draw_ctx::row_table));
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(s.draw(opaque, 0, 2).returned);
            seen = log.all();
        }
        for (uint16_t row = 0; row < 4; row++)
            EXPECT_EQ(std::count(seen.begin(), seen.end(), ReadSeen{cpu_linear(cs, uint16_t(table + 2 * row)), 2}), row >= 2 ? 1 : 0)
                << "row " << row;
        // The transparent drawer's look at the glyph's ink peeks too: each
        // glyph byte is read by its row alone.
        for (uint16_t k = 0; k < 2; k++)
            EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                                    [&](const ReadSeen& r) { return r.linear == cpu_linear(s.font, uint16_t(glyph_surfaces::GLYPH + k)); }),
                      1)
                << "glyph byte " << k;
    }
}

// 16 pixels a row, eight bytes: the glyph's pixel the block's last nibble.
// A glyph at x FFFEh, whose row's pixels run past 10000h, writes its words
// from row + 7FFFh on, not from the row's start: on this small block its
// ink lies far past the end and it stops.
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

// A 256 x 260 buffer, a block of 8220h bytes, its row 0 laid by its row
// table `before_end` bytes before the block's end, and a glyph of one byte
// a row at an x near FFFFh. From an even x the transparent drawer writes
// its glyph bytes' words on from row + (x >> 1), past row + 8000h where x
// is near FFFFh; from an odd x its groups' bytes run on from there as well,
// pixel i in byte row + (x >> 1) + ((i + 1) >> 1), the offset wrapping in
// the segment, not at the row's start. A glyph whose ink stays inside the
// block draws, its ink's nibbles and nothing else changed; one whose bytes
// leave it stops, nothing written.
TEST(TandyTextRoom, AGlyphNearTheSegmentsEnd) {
    struct Case {
        const char* what;
        bool opaque;
        uint16_t x;
        uint8_t glyph;
        uint16_t before_end;
        bool draws;
    } cases[] = {
        {"transparent at x FFF8h, its last byte the block's last", false, 0xFFF8, 0xFF, 0x8000, true},
        {"transparent at x FFFAh, its last byte a byte past the end", false, 0xFFFA, 0xFF, 0x8000, false},
        {"transparent at x FFFEh, its words three bytes past the end", false, 0xFFFE, 0xFF, 0x8000, false},
        {"transparent at x FFFEh, its ink the block's last byte", false, 0xFFFE, 0xC0, 0x8000, true},
        // From x FFFFh the first pixel's byte is row + 7FFFh, the block's
        // last here, and the rest run on past its end.
        {"transparent at x FFFFh, its bytes running on past the end", false, 0xFFFF, 0xFF, 0x8000, false},
        // The row's start the block's end: row + 7FFFh on wraps in the
        // segment to 021Fh, inside.
        {"transparent at x FFFFh, the row's start the block's end", false, 0xFFFF, 0xFF, 0, true},
        // Bound by its ink: the first pixel's byte, row + 7FFFh, lies past
        // the end though the row's start is inside.
        {"transparent at x FFFFh, its first pixel's ink a byte past the end", false, 0xFFFF, 0x80, 0x7FFF, false},
        // The last pixel's byte row + 8000h, wrapped in the segment, 0220h:
        // inside, as the row's start, the block's end, is not.
        {"transparent at x FFF9h, its last pixel's ink wrapped in the segment", false, 0xFFF9, 0x01, 0, true},
        {"opaque at x FFFEh, its words three bytes past the end", true, 0xFFFE, 0xFF, 0x8000, false},
        {"opaque at x FFFFh, its exact row four bytes past the end", true, 0xFFFF, 0xFF, 0x8000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glyph_surfaces::Scene<Tandy> s({c.glyph}, 256, 260, 1);
        s.m.set_ds_word(uint16_t(Tandy::ds::text_pattern_table + 2 * INK), 0x1111 * INK);
        s.m.set_ds_word(uint16_t(Tandy::ds::text_opaque_pattern_table + 2 * INK), 0x1111 * INK);
        write_spread_table(s.m);
        const uint16_t seg = s.pixels(0);
        const uint32_t end = pack_room::block_holding<Tandy>(uint32_t(seg) << 4).end - (uint32_t(seg) << 4);
        ASSERT_EQ(end, 0x8220u);
        const uint16_t row = uint16_t(end - c.before_end);
        const Far ctx = s.surfaces[0];
        s.m.poke_word(ctx.seg, s.m.word(ctx.seg, uint16_t(ctx.off + draw_ctx::row_table)), row);
        std::vector<uint8_t> want(end);
        for (uint32_t k = 0; k < end; k++) want[k] = s.m.byte(seg, uint16_t(k));
        if (c.draws)
            for (unsigned i = 0; i < 8; i++) {
                if ((c.glyph & 0x80 >> i) == 0) continue;
                const unsigned nibble = (c.x & 1) + i;
                uint8_t& b = want[uint16_t(row + (c.x >> 1) + (nibble >> 1))];
                b = nibble & 1 ? uint8_t((b & 0xF0) | INK) : uint8_t((b & 0x0F) | INK << 4);
            }
        const CallResult r = s.draw(c.opaque, c.x, 0);
        EXPECT_EQ(s.a.strays(), "");
        EXPECT_EQ(r.returned, c.draws);
        EXPECT_EQ(s.a.stop.hit, !c.draws);
        if (!c.draws) {
            EXPECT_EQ(s.a.stop.msg, Tandy::ds::msg_packed_failed);
            EXPECT_EQ(s.a.stop.arg, pack_arena::slot(1));
        }
        for (uint32_t k = 0; k < end; k++) EXPECT_EQ(s.m.byte(seg, uint16_t(k)), want[k]) << k;
    }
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
    // The opaque body closes its rows with DEC and JG: a height of 8000h
    // draws one row. The transparent one counts the height unsigned: 8000h
    // to FFFFh draw as many rows (past the buffer's, the stop).
    static bool jg_rows(const glyph_table::Shape& s) { return s.opaque; }
    static bool unsigned_rows(const glyph_table::Shape& s) { return !s.opaque; }
    // The transparent drawer rewrites the nibbles of clear bits unchanged:
    // only its ink's bytes are bound.
    static bool by_ink(const glyph_table::Shape& s) { return !s.opaque; }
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
