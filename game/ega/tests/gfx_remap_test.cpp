// The EGA program's remapped run-length bitmap against the closed form of
// its dither: pixel c of bitmap row r takes the first table's colour when
// c + r + the header's y is even, the second's otherwise; index FFh in a
// run leaves the screen alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t BITMAP_SEG = 0x6C00, BITMAP = 0x0010;

uint8_t first(uint8_t v) { return uint8_t(v & 15); }
uint8_t second(uint8_t v) { return uint8_t(v >> 4); }

// The tables through the program's own split of a dither map (its byte v
// packs the first colour high, the second low); the mask table as data.
void put_tables(M& m) {
    for (int v = 0; v < 256; v++) m.poke(0x6D00, uint16_t(0xFFF0 + v), {uint8_t(first(uint8_t(v)) << 4 | second(uint8_t(v)))});
    ASSERT_TRUE(m.call(Rid::gfx_set_dither_tables_ega, {Far{0xFFF0, 0x6D00}}).returned);
    uint16_t at = Ega::ds::gfx_remap_part_masks;
    for (int p = 0; p < 6; p++)
        for (int n = 0; n < 8 - p; n++) m.poke(Ega::dgroup, at++, {uint8_t((0xFF >> p) & ~(0xFF >> (p + n)))});
}

struct Bitmap {
    uint16_t w;
    int16_t hot_x, hot_y, x, y;
    std::vector<uint8_t> codes;  // ends with 00h
};
void put_bitmap(M& m, const Bitmap& b) {
    const uint16_t words[6] = {b.w, 99, uint16_t(b.hot_x), uint16_t(b.hot_y), uint16_t(b.x), uint16_t(b.y)};
    for (int i = 0; i < 6; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    uint16_t at = BITMAP + 16;
    for (uint8_t v : b.codes) m.poke(BITMAP_SEG, at++, {v});
}
void render(Picture& p, const Bitmap& b, int x, int y) {
    int i = 0;
    auto pixel = [&](uint8_t v, bool drawn) {
        const int c = i % b.w, r = i / b.w;
        if (drawn) p.at(x + c, y + r) = ((c + r + b.y) & 1) ? second(v) : first(v);
        i++;
    };
    for (size_t k = 0; k < b.codes.size() && b.codes[k] != 0;) {
        const uint8_t code = b.codes[k++];
        if (code < 0x80) {
            const uint8_t v = b.codes[k++];
            for (int n = 0; n < code; n++) pixel(v, v != 0xFF);
        } else {
            for (int n = 0; n < 256 - code; n++) pixel(b.codes[k++], true);
        }
    }
}

Bitmap sample(uint16_t w, int16_t x, int16_t y) {
    Bitmap b{w, 0, 0, x, y, {}};
    auto& c = b.codes;
    c = {0x08, 0x12, 0x14, 0x33, 0x03, 0x5A, 0x01, 0x77, 0x23, 0xFF, 0x07, 0x9C};
    c.push_back(0xF3);  // 13 literal indexes, FFh among them
    for (int i = 0; i < 13; i++) c.push_back(uint8_t(i == 5 ? 0xFF : i * 19 + 1));
    c.insert(c.end(), {0x1F, 0x44, 0x02, 0xFF, 0x0B, 0xE1, 0x00});
    return b;
}

TEST(EgaRemap, DitheredRunsAndLiteralsOnBothPages) {
    for (int page : {0, 1}) {
        Bench b;
        put_tables(b.m);
        b.paint_ground(0), b.paint_ground(PAGE_1);
        b.select_page(page);
        Picture want;
        for (int yy = 0; yy < H; yy++)
            for (int xx = 0; xx < W; xx++) want.at(xx, yy) = ground(xx, yy);
        struct Case {
            Rid id;
            uint16_t w;
            int16_t x, y, ax, ay;  // arguments (the entries that take them)
            int16_t px, py;        // where the bitmap lands
        };
        for (const Case& c : {Case{Rid::gfx_draw_rle_bitmap_remapped_ega, 10, 0, 0, 0, 0, 4, 3},
                              Case{Rid::gfx_draw_rle_bitmap_remapped_ega, 23, 0, 0, 0, 0, 41, 20},
                              Case{Rid::gfx_draw_rle_bitmap_remapped_at_ega, 17, 2, 5, 102, 40, 102, 40},
                              Case{Rid::gfx_draw_rle_bitmap_remapped_anchored_ega, 9, 7, 6, 200, 90, 197, 88},
                              Case{Rid::gfx_draw_rle_bitmap_remapped_at_ega, 64, 1, 1, 14, 140, 14, 140}}) {
            Bitmap bm = sample(c.w, c.px, c.py);
            if (c.id == Rid::gfx_draw_rle_bitmap_remapped_anchored_ega) bm.hot_x = 3, bm.hot_y = 2, bm.x = 1, bm.y = 0;
            if (c.id == Rid::gfx_draw_rle_bitmap_remapped_at_ega) bm.x = c.x, bm.y = c.y;
            put_bitmap(b.m, bm);
            if (c.id == Rid::gfx_draw_rle_bitmap_remapped_ega) {
                ASSERT_TRUE(b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}}).returned);
            } else {
                ASSERT_TRUE(b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, c.ax, c.ay}).returned);
            }
            render(want, bm, c.px, c.py);
            b.expect_baseline("remap", 0x0F);
        }
        b.expect_page(page ? PAGE_1 : 0, want, "remap_page" + std::to_string(page));
    }
}

// A literal pixel costs 9, 10 at position 7, 11 when the unrolled loop then
// wraps to position 0; the wrap is a poll point, and so is the string's
// going on in the next row and each return to the decoding loop. A
// dithered run polls between its whole bytes, not after its last. Each
// poll seen with SI, the stream's place.
TEST(EgaRemap, LiteralPixelChargesAndPolls) {
    auto run = [](const std::vector<uint8_t>& codes, uint16_t w, std::vector<uint16_t>* polls) {
        Bench b;
        put_tables(b.m);
        Bitmap bm{w, 0, 0, 0, 0, codes};
        bm.codes.push_back(0x00);
        put_bitmap(b.m, bm);
        std::optional<PollTrail> trail;
        if (polls) trail.emplace(b.m.traces);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_at_ega, {Far{BITMAP, BITMAP_SEG}, 16, 10}).returned);
        if (polls)
            for (const PollTrail::Poll& p : trail->polls) polls->push_back(p.regs.SI);
        return cpu_cycles - before;
    };
    auto literals = [](int n) {
        std::vector<uint8_t> c{uint8_t(256 - n)};
        for (int i = 0; i < n; i++) c.push_back(uint8_t(i * 7 + 1));
        return c;
    };
    EXPECT_EQ(run(literals(7), 64, nullptr) - run(literals(6), 64, nullptr), 9u);
    EXPECT_EQ(run(literals(8), 64, nullptr) - run(literals(7), 64, nullptr), 10u);   // the last pixel at position 7
    EXPECT_EQ(run(literals(9), 64, nullptr) - run(literals(8), 64, nullptr), 1u + 9);  // position 7 now wraps
    const uint16_t data = BITMAP + 17;                                                // the first pixel's index
    struct Case {
        const char* what;
        std::vector<uint8_t> codes;
        uint16_t w;
        std::vector<uint16_t> polls;
    } cases[] = {
        {"ten literals", literals(10), 64, {uint16_t(data + 8), uint16_t(data + 10)}},
        // Six pixels a row: the string goes on in the next row after six.
        {"ten literals, six a row", literals(10), 6, {uint16_t(data + 6), uint16_t(data + 10)}},
        {"a run of 16 from position 0", {0x10, 0x5A}, 64, {uint16_t(data + 1), uint16_t(data + 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint16_t> polls;
        run(c.codes, c.w, &polls);
        EXPECT_EQ(polls, c.polls);
    }
}

// A code's own stretch, whatever its pixels: the same pixels as one code
// or as two cost the second code's load and tests (3), the split at the
// rest (8), the handler's choice (4 for a run of one colour, 3 for a
// literal string), for a run of whole bytes the shared code's head and
// JCXZ (3), and the tests after it (2), then a run's set-up (8) and
// stream position back with the jump (2), or a string's jump (1). Two
// whole one-colour bytes and two literal pixels, inside one row.
TEST(EgaRemap, EachCodeChargesItsSplitAndHandlerChoice) {
    struct Case {
        const char* what;
        std::vector<uint8_t> one, two;
        uint64_t cost;
    };
    const Case cases[] = {
        // Each code: its load and test (3) and the JS (1); a run's or a
        // skip's n, value and test (5); a literal's n (3).
        // Each run's whole byte ends in the shared code's head and the
        // JCXZ that finds nothing left (3).
        {"run", {0x10, 0x11}, {0x08, 0x11, 0x08, 0x11}, 3 + 1 + 5 + 8 + 8 + 4 + 3 + 2 + 2},
        {"literal string", {0xFE, 0x21, 0x43}, {0xFF, 0x21, 0xFF, 0x43}, 3 + 1 + 3 + 8 + 3 + 2 + 1},
        // A skip inside the row: the rest's step and test (4), the position
        // and DI (11).
        // A run in the second row, the phase 10h there: XCHG BL,BH (1 more).
        {"run in phase 10h", {0x40, 0x11, 0x10, 0x11}, {0x40, 0x11, 0x08, 0x11, 0x08, 0x11}, 3 + 1 + 5 + 9 + 8 + 4 + 3 + 2 + 2},
        {"skip in the row", {0x03, 0xFF}, {0x01, 0xFF, 0x02, 0xFF}, 3 + 1 + 5 + 4 + 11},
        // A skip past the row's end: one pass of the row loop (4), then the
        // rest, DI, the position and the JMP (17).
        {"skip past the row", {}, {0x46, 0xFF}, 3 + 1 + 5 + 4 + 4 + 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint64_t cost[2] = {};
        for (int split = 0; split < 2; split++) {
            Bench b;
            put_tables(b.m);
            Bitmap bm{64, 0, 0, 0, 0, split ? c.two : c.one};
            bm.codes.push_back(0x00);
            put_bitmap(b.m, bm);
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 10}).returned);
            cost[split] = cpu_cycles - before;
        }
        EXPECT_EQ(cost[1] - cost[0], c.cost);
    }
}

// Each code ends with the jump back to the decoding loop's head (8325h):
// a passed-over run, a dithered run and a literal string, each too short
// for a poll of its own. Each code, the end's too, opens with a block
// there: its load and test.
TEST(EgaRemap, EachCodeReturnsToTheDecodingLoopsHead) {
    for (const Rid id : {Rid::gfx_draw_rle_bitmap_remapped_ega, Rid::gfx_draw_rle_bitmap_remapped_at_ega}) {
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{64, 0, 0, 8, 10, {0x03, 0xFF, 0x01, 0x5A, 0xFF, 0x23, 0x00}});
        PollTrail trail(b.m.traces);
        std::vector<uint16_t> offsets;
        {
            EntryCharge charge;
            if (id == Rid::gfx_draw_rle_bitmap_remapped_ega) ASSERT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}}).returned);
            else ASSERT_TRUE(b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 16, 10}).returned);
            offsets = charge.offsets();
        }
        std::vector<uint16_t> got;
        for (const PollTrail::Poll& p : trail.polls) got.push_back(p.target);
        EXPECT_EQ(got, (std::vector<uint16_t>{0x8325, 0x8325, 0x8325})) << Ega::addr[size_t(id)].name;
        EXPECT_EQ(std::count(offsets.begin(), offsets.end(), uint16_t(0x8325)), 4) << Ega::addr[size_t(id)].name;
    }
}

// Code 00h ends the bitmap: MOV AX,0FF08h; OUT DX,AX; MOV AX,0005h;
// OUT DX,AX (bit mask FFh, write mode 0), then POP DI, SI, DS; MOV SP,BP;
// POP BP; RETF: ten instructions in three runs, AX left 0005h, from each
// entry.
TEST(EgaRemap, TheEndCodeChargesItsTwoWordOutsAndTheEpilogue) {
    for (const Rid id : {Rid::gfx_draw_rle_bitmap_remapped_ega, Rid::gfx_draw_rle_bitmap_remapped_at_ega,
                         Rid::gfx_draw_rle_bitmap_remapped_anchored_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{8, 0, 0, 8, 10, {0x00}});
        std::vector<uint64_t> charges;
        CallResult r;
        {
            EntryCharge charge;
            if (id == Rid::gfx_draw_rle_bitmap_remapped_ega) r = b.m.call(id, {Far{BITMAP, BITMAP_SEG}});
            else r = b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 16, 10});
            charges = charge.charges();
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.AX, 0x0005);
        // The run ends at each OUT: 2 up to the first, 2 up to the second
        // (after the first's wait), the six of the way out.
        ASSERT_GE(charges.size(), 3u);
        const uint64_t wait = cpu_io_wait_out_word;
        EXPECT_EQ(std::vector<uint64_t>(charges.end() - 3, charges.end()), (std::vector<uint64_t>{2, 2 + wait, 6 + wait}));
    }
}

// With an off-screen surface current the stores go to ES, the surface's
// first plane, as plain bytes: each byte holds the colour of the last
// pixel stored into it, the other planes and the screen are left alone.
// Indexes whose two table colours agree keep the reference plain. A run
// that covers a whole aligned byte stores it in one write, which goes to
// ES too.
TEST(EgaRemap, AnOffScreenSurfaceTakesPlainBytesInItsFirstPlane) {
    const struct {
        const char* what;
        int16_t px, py;
        uint16_t w;
        std::vector<uint8_t> codes;
    } cases[] = {
        {"runs and literals from x = 3, no byte whole", 3, 2, 12,
         {0x05, 0x33, 0xF7, 0x11, 0x22, 0x44, 0x55, 0x66, 0x77, 0x99, 0x04, 0xFF, 0x14, 0xAA, 0x02, 0xCC, 0x00}},
        {"a run of 8 from x = 0, one whole byte", 0, 5, 8, {0x08, 0x55, 0x00}},
    };
    for (const auto& c : cases) {
        for (Rid id : {Rid::gfx_draw_rle_bitmap_remapped_ega, Rid::gfx_draw_rle_bitmap_remapped_at_ega,
                       Rid::gfx_draw_rle_bitmap_remapped_anchored_ega}) {
            SCOPED_TRACE(std::string(c.what) + ", " + Ega::addr[size_t(id)].name);
            const int16_t px = c.px, py = c.py;
            const uint16_t w = c.w;
            const std::vector<uint8_t>& codes = c.codes;
            Bench b;
            put_tables(b.m);
            b.paint_ground(0);
            select_surface(b, FOUR);
            paint_surface(b, FOUR);
            std::vector<std::vector<uint8_t>> want(4, std::vector<uint8_t>(0x1000));
            for (int pl = 0; pl < 4; pl++)
                for (uint16_t i = 0; i < 0x1000; i++) want[size_t(pl)][i] = b.m.byte(FOUR.planes[size_t(pl)], i);
            int i = 0;
            auto pixel = [&](uint8_t v, bool drawn) {
                if (drawn) want[0][FOUR.row(py + i / w) + (px + i % w) / 8] = uint8_t(v & 15);
                i++;
            };
            for (size_t k = 0; codes[k] != 0;) {
                const uint8_t code = codes[k++];
                if (code < 0x80) {
                    const uint8_t v = codes[k++];
                    for (int n = 0; n < code; n++) pixel(v, v != 0xFF);
                } else {
                    for (int n = 0; n < 256 - code; n++) pixel(codes[k++], true);
                }
            }
            Bitmap bm{w, 0, 0, px, py, codes};
            CallResult r;
            if (id == Rid::gfx_draw_rle_bitmap_remapped_ega) {
                put_bitmap(b.m, bm);
                r = b.m.call(id, {Far{BITMAP, BITMAP_SEG}});
            } else if (id == Rid::gfx_draw_rle_bitmap_remapped_at_ega) {
                put_bitmap(b.m, bm);
                r = b.m.call(id, {Far{BITMAP, BITMAP_SEG}, px, py});
            } else {
                bm.hot_x = 5, bm.hot_y = 1;
                put_bitmap(b.m, bm);
                r = b.m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(px + 5), int16_t(py + 1)});
            }
            ASSERT_TRUE(r.returned);
            for (int pl = 0; pl < 4; pl++)
                for (uint16_t k = 0; k < 0x1000; k++)
                    ASSERT_EQ(b.m.byte(FOUR.planes[size_t(pl)], k), want[size_t(pl)][k]) << "plane " << pl << " byte " << k;
            b.expect_page(0, ground_picture(), "remap_surface_screen");
        }
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

TEST(EgaRemap, DitherMapSplitsIntoTwoTables) {
    M m;
    for (int v = 0; v < 256; v++) m.poke(0x6D00, uint16_t(0xFF80 + v), {uint8_t(v * 7 + 0x5A)});  // wraps in its segment
    for (uint16_t i = 0; i < 16; i++) m.poke(Ega::dgroup, uint16_t(Ega::ds::dither_table_high + 256 + i), {0xCC});
    CallResult r;
    {
        EntryCharge charge;
        r = m.call(Rid::gfx_set_dither_tables_ega, {Far{0xFF80, 0x6D00}});
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_EQ(got.size(), 1u + 256u + 1u);
        // The routine's 46 bytes: the entry's eight, twelve a byte, the exit's three.
        EXPECT_EQ(got[0], 8u) << "PUSH BP; MOV BP,SP; PUSH SI; SI and ES; CLD; BX; CX";
        EXPECT_EQ(got[1], 12u) << "a byte's pass";
        EXPECT_EQ(got.back(), 3u) << "POP SI; POP BP; RETF after the loop";
    }
    ASSERT_TRUE(r.returned);
    for (int v = 0; v < 256; v++) {
        const uint8_t b = uint8_t(v * 7 + 0x5A);
        EXPECT_EQ(m.byte(Ega::dgroup, uint16_t(Ega::ds::dither_table_high + v)), b >> 4) << v;
        EXPECT_EQ(m.byte(Ega::dgroup, uint16_t(Ega::ds::dither_table_low + v)), b & 15) << v;
    }
    for (uint16_t i = 0; i < 16; i++) EXPECT_EQ(m.byte(Ega::dgroup, uint16_t(Ega::ds::dither_table_high + 256 + i)), 0xCC);
    EXPECT_EQ(r.regs.BX, 0x100);
    EXPECT_EQ(r.regs.CX, 0);
    const uint8_t last = uint8_t(255 * 7 + 0x5A);
    EXPECT_EQ(r.regs.AX, uint16_t((last >> 4) << 8 | (last & 15)));
}

// The pass and the exit stand where the 46 bytes put them: the pass's head
// 16 bytes in (B600), where its LOOP polls, and the exit its last LOOP
// falls into 27 bytes on (B61B).
TEST(EgaRemap, DitherMapPassAndExitRunWhereTheirBytesPutThem) {
    M m;
    std::vector<uint16_t> blocks, targets;
    {
        PollTrail trail(m.traces);
        BlockStamps stamps;
        ASSERT_TRUE(m.call(Rid::gfx_set_dither_tables_ega, {Far{0xFF00, 0x6D00}}).returned);
        blocks = stamps.ips_in(0xB5F0, 0xB61E);
        for (const auto& p : trail.polls) targets.push_back(p.target);
    }
    std::vector<uint16_t> want{0xB5F0};
    want.insert(want.end(), 256, 0xB600);
    want.push_back(0xB61B);
    EXPECT_EQ(blocks, want);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(0xB600)), 255);
    EXPECT_EQ(std::count(targets.begin(), targets.end(), uint16_t(0xB5F0)), 0);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each entry's own code is one block at its entry, charged before the
// frame is pushed: the frame's six instructions, the two loads of DS:SI and
// the position's stores (three each with the hot spot subtracted, two
// each without), and the jump for the two that do not run on into 82BF.
// The body then starts its own block at 82BF, its set-up up to the
// decoding loop.
TEST(EgaRemap, EachEntryChargesItsOwnInstructions) {
    struct Case {
        Rid id;
        uint64_t cycles;
    };
    for (const Case& c : {Case{Rid::gfx_draw_rle_bitmap_remapped_anchored_ega, 15},
                          Case{Rid::gfx_draw_rle_bitmap_remapped_at_ega, 13}, Case{Rid::gfx_draw_rle_bitmap_remapped_ega, 12}}) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{8, 0, 0, 8, 10, {0x00}});
        std::vector<uint16_t> offsets;
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            const CallResult r = c.id == Rid::gfx_draw_rle_bitmap_remapped_ega
                                     ? b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}})
                                     : b.m.call(c.id, {Far{BITMAP, BITMAP_SEG}, 16, 10});
            ASSERT_TRUE(r.returned);
            offsets = charge.offsets(), charges = charge.charges();
        }
        ASSERT_GE(offsets.size(), 2u);
        EXPECT_EQ(offsets[0], Ega::addr[size_t(c.id)].off);
        EXPECT_EQ(charges[0], c.cycles);
        EXPECT_EQ(offsets[1], 0x82BF);
        // The set-up's 34 instructions end a run at each of its two OUTs.
        EXPECT_EQ(charges[1], 31u) << "the body's set-up up to the Map Mask's OUT";
        ASSERT_GE(offsets.size(), 4u);
        EXPECT_EQ(charges[2], 3u) << "MOV DX,3CEh; MOV AX,0205h; OUT DX,AX";
        EXPECT_EQ(offsets[3], 0x8325) << "the decoding loop's head: the code's load and test";
        EXPECT_EQ(charges[3], 3u + cpu_io_wait_out_word);
    }
}

// The shared set-up reads the header's width, then its y position and the
// x the entry stored at [BP-2] for the phase's XOR; the byte column's steps
// load x again (AX holds the phase by then), and the destination adds the
// column from [BP-2]. Letters: w the width, y the header's y, x [BP-2].
TEST(EgaRemap, TheSetUpReadsTheHeadersYBeforeXAndXAgainForTheColumn) {
    for (Rid id : {Rid::gfx_draw_rle_bitmap_remapped_anchored_ega, Rid::gfx_draw_rle_bitmap_remapped_at_ega,
                   Rid::gfx_draw_rle_bitmap_remapped_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{8, 0, 0, 8, 10, {0x00}});
        const bool header = id == Rid::gfx_draw_rle_bitmap_remapped_ega;
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - (header ? 4 : 8) - 6));
        std::string seen;
        {
            ReadLog log;
            const CallResult r = header ? b.m.call(id, {Far{BITMAP, BITMAP_SEG}}) : b.m.call(id, {Far{BITMAP, BITMAP_SEG}, 16, 10});
            ASSERT_TRUE(r.returned);
            for (const ReadSeen& e : log.all()) {
                if (e.linear == cpu_linear(BITMAP_SEG, BITMAP)) seen += 'w';
                if (e.linear == cpu_linear(BITMAP_SEG, BITMAP + 10)) seen += 'y';
                if (e.linear == bp - 2) seen += 'x';
            }
        }
        const size_t from = seen.find('w');
        ASSERT_NE(from, std::string::npos) << seen;
        EXPECT_EQ(seen.substr(from), "wyxxx");
    }
}

// A run code reads its two colours, BL's first (8318h + v), then BH's
// (8428h + v), then the phase by its compare alone (the charge looks ahead
// through the peek). Letters: f the first colour's byte, s the second's,
// p the phase [BP-18].
TEST(EgaRemap, ARunReadsItsColoursThenThePhase) {
    Bench b;
    put_tables(b.m);
    put_bitmap(b.m, Bitmap{8, 0, 0, 8, 10, {0x03, 0x12, 0x00}});
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6));
    const uint32_t low = cpu_linear(Ega::dgroup, Ega::ds::dither_table_low), high = cpu_linear(Ega::dgroup, Ega::ds::dither_table_high);
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
        for (const ReadSeen& e : log.all()) {
            if (e.linear == bp - 18) seen += 'p';
            if (e.linear >= high && e.linear < high + 256) seen += 'f';
            if (e.linear >= low && e.linear < low + 256) seen += 's';
        }
    }
    EXPECT_EQ(seen, "fsp");
}

// A part's split reads the row's rest, then the position its handler starts
// from, once; a literal's handler index then takes the phase. Each part's
// end tests the rest again. Letters: l the rest [BP-10], q the position
// [BP-14], p the phase [BP-18].
TEST(EgaRemap, EachSplitReadsTheRestThenThePositionAndALiteralThePhaseAfter) {
    struct Case {
        const char* what;
        std::vector<uint8_t> codes;
        const char* reads;
    };
    for (const Case& c : {Case{"a run", {0x03, 0x12, 0x00}, "plql"}, Case{"a literal", {0xFE, 0x05, 0x06, 0x00}, "lqpl"},
                          Case{"a run, then a literal", {0x03, 0x12, 0xFE, 0x05, 0x06, 0x00}, "plqllqpl"}}) {
        SCOPED_TRACE(c.what);
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{8, 0, 0, 8, 10, c.codes});
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
            for (const ReadSeen& e : log.all()) {
                if (e.linear == bp - 10) seen += 'l';
                if (e.linear == bp - 14) seen += 'q';
                if (e.linear == bp - 18) seen += 'p';
            }
        }
        EXPECT_EQ(seen, c.reads);
    }
}

// A literal pixel takes its index from the stream, reads the destination
// byte (the latches), then its colour from the table, and writes. Letters:
// s a stream byte, d a screen read, t a colour table's byte.
namespace literal_order {
std::string seen;
uint32_t stream, stream_end, tables, tables_end;
}  // namespace literal_order
TEST(EgaRemap, ALiteralPixelReadsTheScreenBeforeItsColour) {
    using namespace literal_order;
    Bench b;
    put_tables(b.m);
    put_bitmap(b.m, Bitmap{8, 0, 0, 8, 10, {0xFE, 0x05, 0x06, 0x00}});
    stream = cpu_linear(BITMAP_SEG, BITMAP + 16), stream_end = stream + 4;
    tables = cpu_linear(Ega::dgroup, std::min(Ega::ds::dither_table_high, Ega::ds::dither_table_low));
    tables_end = cpu_linear(Ega::dgroup, std::max(Ega::ds::dither_table_high, Ega::ds::dither_table_low)) + 256;
    seen.clear();
    cpu_planar_read_hook = [](uint16_t seg, uint16_t off) {
        seen += 'd';
        return Bench::read_through(seg, off);
    };
    cpu_set_read_log([](uint32_t linear, uint8_t) {
        if (linear >= stream && linear < stream_end) seen += 's';
        if (linear >= tables && linear < tables_end) seen += 't';
    });
    const bool returned = b.m.call(Rid::gfx_draw_rle_bitmap_remapped_ega, {Far{BITMAP, BITMAP_SEG}}).returned;
    cpu_set_read_log(nullptr);
    ASSERT_TRUE(returned);
    EXPECT_EQ(seen, "ssdtsdts");
}

// A run or a literal string exactly as long as the row's rest is drawn
// within the row: its split stores the position after it, (BP-0Eh + 2k)
// AND 0Fh, before the next row puts the first position back; only a part
// longer than the rest leaves the position alone. Width 5 at x = 3: the
// rows start at position 3 (BP-0Eh 6). The words each store to BP-0Eh
// writes, in order.
TEST(EgaRemap, APartAsLongAsTheRestStoresThePositionAfterIt) {
    struct Case {
        const char* what;
        std::vector<uint8_t> codes;
        std::vector<uint16_t> stores;
    };
    for (const Case& c : {Case{"a run of the rest", {0x05, 0x12, 0x00}, {6, 0, 6}},
                          Case{"a run of one colour of the rest", {0x05, 0x11, 0x00}, {6, 0, 6}},
                          Case{"a literal of the rest", {0xFB, 1, 2, 3, 4, 5, 0x00}, {6, 0, 6}},
                          Case{"a run short of the rest", {0x04, 0x12, 0x00}, {6, 14}},
                          Case{"a run past the rest", {0x06, 0x12, 0x00}, {6, 6, 8}}}) {
        SCOPED_TRACE(c.what);
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{5, 0, 0, 3, 10, c.codes});
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6));
        static std::vector<uint16_t> stores;
        stores.clear();
        {
            WriteWatch w(bp - 14, [](uint32_t, uint16_t v) { stores.push_back(v); });
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_ega, {Far{BITMAP, BITMAP_SEG}}).returned);
        }
        EXPECT_EQ(stores, c.stores);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A run code's cost over an empty bitmap's, the OUTs' waits taken off, by
// the part's start p, length and colours: the code's load and tests (3, 1,
// 5), the value's colours (8), then a part each row: the split (8), the
// handler's choice (4, 5 for two colours), the part, the rest's test (2);
// a row's end: the next row (9), XCHG, MOV CX and JCXZ (3) and, when the
// run goes on, its JMP back (1); the stream position back and the jump
// (2). Parts: a first byte reaching its end 9 (two colours 14); a part
// inside one byte 8 (15, 14 at p = 6); whole bytes 9 (14) each, with the
// shared code's head and JCXZ 3 where nothing is left, or with a last
// byte 8 (15).
TEST(EgaRemap, RunPartsChargeTheirTestsAndJumps) {
    struct Case {
        const char* what;
        uint16_t w, x;
        uint8_t n, v;  // v 11h: one colour, 12h: two
        uint64_t cost;
    };
    constexpr uint64_t OPEN = 3 + 1 + 5 + 8, CLOSE = 2, ONE = 8 + 4, TWO = 8 + 5, REST = 2, ROW = 9 + 3;
    const Case cases[] = {
        {"8 whole", 64, 0, 8, 0x11, OPEN + ONE + 9 + 3 + REST + CLOSE},
        {"16 whole, two colours", 64, 0, 16, 0x12, OPEN + TWO + 2 * 14 + 3 + REST + CLOSE},
        {"5 in a byte, two colours", 64, 0, 5, 0x12, OPEN + TWO + 15 + REST + CLOSE},
        {"11 from 0", 64, 0, 11, 0x11, OPEN + ONE + 9 + 8 + REST + CLOSE},
        {"6 from 2: the byte's end", 64, 2, 6, 0x11, OPEN + ONE + 9 + REST + CLOSE},
        {"10 from 2", 64, 2, 10, 0x11, OPEN + ONE + 9 + 8 + REST + CLOSE},
        {"3 from 2", 64, 2, 3, 0x11, OPEN + ONE + 8 + REST + CLOSE},
        {"3 from 2, two colours", 64, 2, 3, 0x12, OPEN + TWO + 15 + REST + CLOSE},
        {"1 from 6, two colours", 64, 6, 1, 0x12, OPEN + TWO + 14 + REST + CLOSE},
        // Rows of 8: two whole rows and 4 pixels of a third.
        {"20 in rows of 8", 8, 0, 20, 0x11,
         OPEN + 2 * (ONE + 9 + 3 + REST + ROW + 1) + ONE + 8 + REST + CLOSE},
    };
    const uint64_t wait = cpu_io_wait_out_word;
    auto cost = [&](const std::vector<uint8_t>& codes, uint16_t w, uint16_t x) {
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{w, 0, 0, 0, 0, codes});
        const size_t outs = b.m.outs.size();
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_at_ega, {Far{BITMAP, BITMAP_SEG}, x, 10}).returned);
        return cpu_cycles - before - (b.m.outs.size() - outs) / 2 * wait;  // a word OUT: two port writes, one wait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cost({c.n, c.v, 0x00}, c.w, c.x) - cost({0x00}, c.w, c.x), c.cost);
    }
    // A literal string of 10 in rows of 6 goes on in the next row the same
    // way, without the XCHG: its load and n (3, 1, 3), the split (8), the
    // choice (3), 9 a pixel, the rest's test (2); the next row (9), MOV CX
    // and JCXZ (2), the JMP back (1); then the jump to the loop's head (1).
    std::vector<uint8_t> literal{0xF6};
    for (int i = 0; i < 10; i++) literal.push_back(uint8_t(i * 7 + 1));
    literal.push_back(0x00);
    EXPECT_EQ(cost(literal, 6, 0) - cost({0x00}, 6, 0),
              uint64_t(3 + 1 + 3 + (8 + 3 + 6 * 9 + 2) + (9 + 2 + 1) + (8 + 3 + 4 * 9 + 2) + 1));
}

// A passed-over run reads the rest for its SUB; across row ends each row
// adds the width from the frame, and the position after the last one takes
// the width and the rest back from it. Letters: w the width [BP-8], l the
// rest [BP-10]; the bitmap 4 wide.
TEST(EgaRemap, ASkipAcrossRowsAddsTheWidthFromTheFrameEachRow) {
    struct Case {
        uint8_t n;
        const char* reads;
    };
    for (const Case& c : {Case{3, "l"}, Case{4, "lwwl"}, Case{10, "lwwwl"}, Case{13, "lwwwwl"}}) {
        SCOPED_TRACE(int(c.n));
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{4, 0, 0, 0, 0, {c.n, 0xFF, 0x00}});
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 6));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 10}).returned);
            for (const ReadSeen& e : log.all()) {
                if (e.linear == bp - 8) seen += 'w';
                if (e.linear == bp - 10) seen += 'l';
            }
        }
        EXPECT_EQ(seen, c.reads);
    }
}

// A passed-over run across row ends: its row loop tests at its foot and
// polls where it jumps back, not after the pass that ends it; then the
// jump back to the decoding loop's head.
TEST(EgaRemap, ASkipsRowLoopPollsOnlyWhereItJumpsBack) {
    struct Case {
        uint8_t n;
        size_t row_polls;
    };
    for (const Case& c : {Case{4, 0}, Case{10, 1}, Case{13, 2}}) {
        SCOPED_TRACE(int(c.n));
        Bench b;
        put_tables(b.m);
        put_bitmap(b.m, Bitmap{4, 0, 0, 0, 0, {c.n, 0xFF, 0x00}});
        PollTrail trail(b.m.traces);
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_at_ega, {Far{BITMAP, BITMAP_SEG}, 0, 10}).returned);
        std::vector<uint16_t> got;
        for (const PollTrail::Poll& p : trail.polls) got.push_back(p.target);
        std::vector<uint16_t> want(c.row_polls, Ega::addr[size_t(Rid::gfx_draw_rle_bitmap_remapped_at_ega)].off);
        want.push_back(0x8325);
        EXPECT_EQ(got, want);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each Bit Mask OUT ends a run: a run byte charges its tests and mask up to
// the first OUT, its read, write and second mask up to the second, and the
// rest after the last (each after the OUT's wait); a literal pixel 3 up to
// its OUT and 6 after it. The charges from the handler's choice to the
// rest's test, at x = 0 (a whole byte and a last byte) and x = 2.
TEST(EgaRemap, EachBitMaskOutEndsARun) {
    const uint64_t w = cpu_io_wait_out_word;
    struct Case {
        const char* what;
        uint16_t x;
        std::vector<uint8_t> codes;
        std::vector<uint64_t> charges;  // from the handler's choice on
    };
    const Case cases[] = {
        {"a whole byte, one colour", 0, {0x08, 0x11}, {4, 2, 7 + w, 3, 2}},
        {"a whole byte, two colours", 0, {0x08, 0x12}, {5, 3, 5 + w, 6 + w, 3, 2}},
        {"three pixels, one colour", 0, {0x03, 0x11}, {4, 6, 2 + w, 2}},
        {"three pixels, two colours", 0, {0x03, 0x12}, {5, 8, 5 + w, 2 + w, 2}},
        {"to the byte's end from 2", 2, {0x06, 0x11}, {4, 4, 5 + w, 2}},
        {"inside the byte from 2, two colours", 2, {0x03, 0x12}, {5, 7, 5 + w, 3 + w, 2}},
        {"two literal pixels", 0, {0xFE, 0x21, 0x43}, {3, 3, 6 + w, 3, 6 + w, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        put_tables(b.m);
        Bitmap bm{64, 0, 0, 0, 0, c.codes};
        bm.codes.push_back(0x00);
        put_bitmap(b.m, bm);
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(Rid::gfx_draw_rle_bitmap_remapped_at_ega, {Far{BITMAP, BITMAP_SEG}, c.x, 10}).returned);
            charges = charge.charges();
        }
        // The split's 8 comes right before the handler's choice.
        const auto at = std::search(charges.begin(), charges.end(), c.charges.begin(), c.charges.end());
        EXPECT_NE(at, charges.end());
        EXPECT_EQ(at != charges.end() && at != charges.begin() ? *(at - 1) : 0u, 8u);
    }
}

}  // namespace JABWELL_TEST_ID
