// The renderer's byte loops poll on their back edges: a timer interrupt that
// waits for a poll point is taken inside the loop, before a byte the loop
// stores on a later pass, and the loop then goes on to store it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/first_tick.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t SHAPES = 0x6000, COPIES = 0x7000;  // a one-entry shape table and its copy's block
constexpr uint16_t LEFTS = 0x8100, RIGHTS = 0x8400;   // span tables in DGROUP

// The surface, its ground, and a bitmap of `width` bytes by `height` rows of one byte value.
void surface_and_bitmap(M& m, uint16_t width, uint16_t height, uint8_t value) {
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    write_bitmap(m, Bitmap{width, height, 0, 0, 0, 0}, [](int) { return uint8_t(0); });
    for (int i = 0; i < width * height; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {value});
}

// A dithered run-length bitmap 12 pixels wide at header y 0: the stream, then its end.
void dithered_bitmap(M& m, std::vector<uint8_t> stream) {
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), uint16_t(i == 0 ? 12 : 0));
    stream.push_back(0);
    for (size_t i = 0; i < stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {stream[i]});
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 256; c++)
            m.poke(Cga::dgroup, uint16_t(Cga::ds::dither_tables + 0x100 * k + c), {uint8_t(0x99 ^ (0x11 * k))});
}

// One shape table entry 12 pixels (or, for the planes, 3 bytes) wide and one
// row high with header bytes +12 and +13 and its data; the entry routine a
// stand-in that finds the entry of a one-entry table; every table byte 0xFF.
void shape_table(M& m, uint8_t b12, uint8_t b13, const std::vector<uint8_t>& data, bool planes) {
    const uint16_t header[6] = {uint16_t(planes ? 3 : 12), 1, 0, 0, 0, 0};
    m.poke_word(SHAPES, 4, 1);
    m.poke(SHAPES, 6, {'A', 'B', 'C', 'D'});
    m.poke_word(SHAPES, 10, 0), m.poke_word(SHAPES, 12, 0);
    for (int w = 0; w < 6; w++) m.poke_word(SHAPES, uint16_t(14 + 2 * w), header[w]);
    m.poke(SHAPES, 26, {b12, b13, 0, 0});
    for (size_t i = 0; i < data.size(); i++) m.poke(SHAPES, uint16_t(30 + i), {data[i]});
    m.fake(Rid::surf_shape_table_entry).action = [&m] {
        cpu_regs.DX = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)), cpu_regs.AX = 14;
    };
    for (int i = 0; i < 0x400; i++) m.poke(Cga::dgroup, uint16_t(Cga::ds::dither_tables + i), {0xFF});
    for (int i = 0; i < 0x100; i++) m.poke(Cga::dgroup, uint16_t(Cga::ds::dither16_table + i), {0xFF});
}

struct Loop {
    const char* what;
    std::function<void(M&)> set_up;
    std::function<CallResult(M&)> run;
    uint16_t seg, off;  // a byte the loop stores after its first back edge
    uint16_t target;    // the back edge's jump target, where one is known
};

const Far BMP{BITMAP, BITMAP_SEG};
uint16_t row2(int column) { return uint16_t(SURFACE.row(2) + column); }

const std::vector<Loop>& loops() {
    static const std::vector<Loop> all = {
        {"clipped copy, shifted bytes", [](M& m) { surface_and_bitmap(m, 3, 1, 0x5A); },
         [](M& m) { return m.call(Rid::gfx_draw_bitmap_at_cga, {BMP, int16_t(1), int16_t(2)}); }, SURFACE.seg, row2(2), 0},
        {"unclipped copy, shifted bytes", [](M& m) { surface_and_bitmap(m, 3, 1, 0x5A); },
         [](M& m) { return m.call(Rid::gfx_draw_bitmap_fast_at_cga, {BMP, int16_t(1), int16_t(2)}); }, SURFACE.seg, row2(2),
         0},
        {"unclipped AND, shifted bytes", [](M& m) { surface_and_bitmap(m, 3, 1, 0x00); },
         [](M& m) { return m.call(Rid::gfx_and_bitmap_at_cga, {BMP, int16_t(1), int16_t(2)}); }, SURFACE.seg, row2(2), 0},
        {"unclipped OR, shifted bytes", [](M& m) { surface_and_bitmap(m, 3, 1, 0xFF); },
         [](M& m) { return m.call(Rid::gfx_or_bitmap_at_cga, {BMP, int16_t(1), int16_t(2)}); }, SURFACE.seg, row2(2), 0},
        {"unclipped AND, whole bytes", [](M& m) { surface_and_bitmap(m, 3, 1, 0x00); },
         [](M& m) { return m.call(Rid::gfx_and_bitmap_at_cga, {BMP, int16_t(0), int16_t(2)}); }, SURFACE.seg, row2(2), 0},
        {"clipped AND, whole bytes", [](M& m) { surface_and_bitmap(m, 3, 1, 0x00); },
         [](M& m) { return m.call(Rid::gfx_and_bitmap_clipped_at_cga, {BMP, int16_t(0), int16_t(2)}); }, SURFACE.seg,
         row2(2), 0},
        {"clipped OR, shifted bytes", [](M& m) { surface_and_bitmap(m, 3, 1, 0xFF); },
         [](M& m) { return m.call(Rid::gfx_or_bitmap_clipped_at_cga, {BMP, int16_t(1), int16_t(2)}); }, SURFACE.seg,
         row2(2), 0},
        {"copy from the screen, shifted bytes",
         [](M& m) {
             write_tables(m);
             select(m, SCREEN);
             paint_ground(m, SCREEN);
             select(m, SURFACE);
             paint_ground(m, SURFACE);
         },
         [](M& m) { return m.call(Rid::gfx_copy_rect_from_screen_cga, {0, 0, 12, 1, uint16_t(2 * 36 + 1)}); }, SURFACE.seg,
         row2(2), 0},
        {"flip, byte pairs",
         [](M& m) {
             for (int b = 0; b < 256; b++) m.poke(Cga::dgroup, uint16_t(Cga::ds::pixel_reversal + b), {uint8_t(~b)});
             m.poke_word(BITMAP_SEG, BITMAP, 6), m.poke_word(BITMAP_SEG, BITMAP + 2, 1);
             m.poke(BITMAP_SEG, BITMAP + 16, {0x10, 0x21, 0x32, 0x43, 0x54, 0x65});
         },
         [](M& m) { return m.call(Rid::mod_flip_shape_horizontal_cga, {BMP}); }, BITMAP_SEG, BITMAP + 17, 0},
        {"dithered coloured run, whole bytes", [](M& m) { dithered_bitmap(m, {9, 0x40}); },
         [](M& m) { return m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {BMP, int16_t(0), int16_t(2)}); }, SURFACE.seg,
         row2(1), 0x5D75},
        {"dithered coloured run from pixel 1, pixel 3 back to whole bytes", [](M& m) { dithered_bitmap(m, {8, 0x40}); },
         [](M& m) { return m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {BMP, int16_t(1), int16_t(2)}); }, SURFACE.seg,
         row2(1), 0x5D75},
        {"dithered literals, pixel 3 back to pixel 0", [](M& m) { dithered_bitmap(m, {0xF8, 1, 2, 3, 4, 5, 6, 7, 8}); },
         [](M& m) { return m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {BMP, int16_t(0), int16_t(2)}); }, SURFACE.seg,
         row2(1), 0x5E72},
        {"XOR, whole bytes before a right edge", [](M& m) { prepare(m, SURFACE, whole(SURFACE)); },
         [](M& m) { return m.call(Rid::gfx_xor_rect_cga, {0, 2, 14, 1, 0xFFFF}); }, SURFACE.seg, row2(2), 0x8C4C},
        {"XOR, whole bytes after a left edge", [](M& m) { prepare(m, SURFACE, whole(SURFACE)); },
         [](M& m) { return m.call(Rid::gfx_xor_rect_cga, {1, 2, 15, 1, 0xFFFF}); }, SURFACE.seg, row2(3), 0x8CE6},
        {"XOR, whole bytes between two edges", [](M& m) { prepare(m, SURFACE, whole(SURFACE)); },
         [](M& m) { return m.call(Rid::gfx_xor_rect_cga, {1, 2, 16, 1, 0xFFFF}); }, SURFACE.seg, row2(3), 0x8D3A},
        {"XOR, words of an even count", [](M& m) { prepare(m, SURFACE, whole(SURFACE)); },
         [](M& m) { return m.call(Rid::gfx_xor_rect_cga, {0, 2, 24, 1, 0xFFFF}); }, SURFACE.seg, row2(2), 0x8BE8},
        {"XOR, words of an odd count", [](M& m) { prepare(m, SURFACE, whole(SURFACE)); },
         [](M& m) { return m.call(Rid::gfx_xor_rect_cga, {0, 2, 28, 1, 0xFFFF}); }, SURFACE.seg, row2(2), 0x8C13},
        {"shape dither, packed bytes", [](M& m) { shape_table(m, 0, 0, std::vector<uint8_t>(12, 7), false); },
         [](M& m) { return m.call(Rid::surf_shape_table_dither_cga, {Far{0, SHAPES}, Far{0, COPIES}}); }, COPIES, 30 + 2, 0},
        {"shape planes, plane bytes painted", [](M& m) { shape_table(m, 0x05, 0, {0xFF, 0xFF, 0xFF}, true); },
         [](M& m) { return m.call(Rid::surf_shape_table_dither_planes_cga, {Far{0, SHAPES}, Far{0, COPIES}}); }, COPIES,
         30 + 8, 0},
        {"shape planes, bytes compacted", [](M& m) { shape_table(m, 0, 0, {}, true); },
         [](M& m) { return m.call(Rid::surf_shape_table_dither_planes_cga, {Far{0, SHAPES}, Far{0, COPIES}}); }, COPIES,
         30 + 2, 0},
        {"pattern spans, whole bytes",
         [](M& m) {
             prepare(m, SURFACE, whole(SURFACE));
             paint_ground(m, SURFACE);
             m.poke_word(Cga::dgroup, LEFTS, 0), m.poke_word(Cga::dgroup, RIGHTS, 19);
             m.set_ds_word(Cga::ds::poly_pattern, 0xFFFF);
         },
         [](M& m) { return m.call(Rid::gfx_fill_spans_pattern_cga, {LEFTS, RIGHTS, int16_t(2), int16_t(1), uint16_t(0)}); },
         SURFACE.seg, row2(3), 0},
    };
    return all;
}

TEST(CgaLoopPolls, EachByteLoopPollsOnItsBackEdge) {
    for (const Loop& l : loops()) {
        uint8_t before = 0, after = 0;
        {
            M m;
            l.set_up(m);
            before = m.byte(l.seg, l.off);
            ASSERT_TRUE(l.run(m).returned) << l.what;
            after = m.byte(l.seg, l.off);
            ASSERT_NE(after, before) << l.what << ": the loop stores the byte watched";
        }
        M m;
        l.set_up(m);
        uint8_t seen = 0;
        uint16_t back = 0;
        bool taken = false;
        {
            FirstTick<M> tick(m, Rid::timer_isr, [&] { seen = m.byte(l.seg, l.off); });
            ASSERT_TRUE(l.run(m).returned) << l.what;
            taken = tick.taken(), back = tick.back;
        }
        EXPECT_TRUE(taken) << l.what << ": a poll inside the routine";
        if (!taken) continue;
        EXPECT_EQ(seen, before) << l.what << ": taken inside the loop";
        EXPECT_EQ(m.byte(l.seg, l.off), after) << l.what;
        if (l.target != 0) {
            EXPECT_EQ(back, l.target) << l.what;
        }
    }
}

// The XOR's byte and word loops poll on their back edges only, never after
// their last pass (CX 0), and the row loops after each row but the last:
// every poll point ticks, each listed with its target and CX (0 for a row's
// back edge, which jumps to its loop's head; the column's rows at 8C84h,
// 21 bytes past its start; the combine's jump back to the column XOR polls
// at 8C6Fh).
TEST(CgaLoopPolls, TheXorsLoopsPollBeforeTheirLastPassOnly) {
    using Trail = std::vector<std::pair<uint16_t, uint16_t>>;
    struct Case {
        const char* what;
        int16_t x, y, w, h;
        Trail polls;
    } cases[] = {
        {"whole bytes before a right edge", 0, 2, 14, 2,
         {{0x8C4C, 2}, {0x8C4C, 1}, {0x8C43, 0}, {0x8C4C, 2}, {0x8C4C, 1}}},
        {"whole bytes after a left edge", 1, 2, 15, 2,
         {{0x8CE6, 2}, {0x8CE6, 1}, {0x8CCE, 0}, {0x8CE6, 2}, {0x8CE6, 1}}},
        {"whole bytes between two edges", 1, 2, 16, 2,
         {{0x8D3A, 2}, {0x8D3A, 1}, {0x8D22, 0}, {0x8D3A, 2}, {0x8D3A, 1}}},
        {"words of an even count", 0, 2, 24, 2,
         {{0x8BE8, 2}, {0x8BE8, 1}, {0x8BDF, 0}, {0x8BE8, 2}, {0x8BE8, 1}}},
        {"words of an odd count", 0, 2, 28, 2,
         {{0x8C13, 2}, {0x8C13, 1}, {0x8C0A, 0}, {0x8C13, 2}, {0x8C13, 1}}},
        // Case 10's jump back to the column XOR (8C6Fh), the case word in CX.
        {"one byte column", 1, 2, 2, 3, {{0x8C6F, 10}, {0x8C84, 2}, {0x8C84, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        Trail got;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(Rid::gfx_xor_rect_cga, {c.x, c.y, c.w, c.h, 0xFFFF}).returned);
            for (const PollTrail::Poll& q : trail.polls) got.push_back({q.target, q.regs.CX});
        }
        EXPECT_EQ(got, c.polls);
    }
}

// The screen copy's row loops jump back to their row set-up: the plain
// copy's after its row count's load, each shifting copy's at its first
// instruction. Three rows: two row back edges each (CX 0 there; the shifting
// copies' byte loops poll with bytes left).
TEST(CgaLoopPolls, TheScreenCopysRowLoopsPollAtTheirRowSetUp) {
    const uint16_t heads[4] = {0x702F, 0x7073, 0x70AC, 0x70E9};
    for (uint16_t s = 0; s < 4; s++) {
        SCOPED_TRACE(s);
        M m;
        select(m, SCREEN);
        paint_ground(m, SCREEN);
        select(m, SURFACE);
        paint_ground(m, SURFACE);
        std::vector<uint16_t> rows;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(Rid::gfx_copy_rect_from_screen_cga, {0, 0, 12, 3, uint16_t(2 * 36 + s)}).returned);
            for (const PollTrail::Poll& q : trail.polls)
                if (q.regs.CX == 0) rows.push_back(q.target);
        }
        EXPECT_EQ(rows, std::vector<uint16_t>(2, heads[s]));
    }
}

// A dithered run or literal that goes on into the next row jumps back to its
// loop's head; the main loop's back edge follows the record (both with CX 0,
// the row's share done).
TEST(CgaLoopPolls, TheDitheredRecordsGoOnIntoTheNextRowAtTheirLoopsHead) {
    std::vector<uint8_t> literal = {0xEC};
    for (int i = 0; i < 20; i++) literal.push_back(uint8_t(i + 1));
    const struct {
        const char* what;
        std::vector<uint8_t> stream;
        uint16_t head;
    } cases[] = {{"coloured run", {20, 0x40}, 0x5D37}, {"literal", literal, 0x5E16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        dithered_bitmap(m, c.stream);
        std::vector<uint16_t> ends;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at_cga, {BMP, int16_t(0), int16_t(2)}).returned);
            for (const PollTrail::Poll& q : trail.polls)
                if (q.regs.CX == 0) ends.push_back(q.target);
        }
        EXPECT_EQ(ends, (std::vector<uint16_t>{c.head, 0x5CA4}));
    }
}

// Between an entry's two look-ups: the first's ADD SP and the pointer kept,
// the size step's fourteen, then DS = SS, the index and the table pushed and
// the CALL of the second.
TEST(CgaShapeCopies, TheSecondLookUpChargesItsPushesAndCall) {
    for (bool planes : {false, true}) {
        M m;
        shape_table(m, planes ? 0x05 : 0, 0, std::vector<uint8_t>(planes ? 3 : 12, 7), planes);
        std::vector<uint64_t> at;
        m.fake(Rid::surf_shape_table_entry).action = [&m, &at] {
            at.push_back(cpu_cycles);
            cpu_regs.DX = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 6)), cpu_regs.AX = 14;
        };
        const CallResult r = m.call(planes ? Rid::surf_shape_table_dither_planes_cga : Rid::surf_shape_table_dither_cga,
                                    {Far{0, SHAPES}, Far{0, COPIES}});
        ASSERT_TRUE(r.returned);
        ASSERT_EQ(at.size(), 2u);
        EXPECT_GE(at[1] - at[0], 4u + 14u + 6u) << planes;
    }
}

}  // namespace JABWELL_TEST_ID
