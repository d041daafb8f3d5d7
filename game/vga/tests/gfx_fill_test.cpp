// Pixels, the screen clear, the window clear and rectangle fills, against a
// per-pixel reference on a 16 x 8 buffer and on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/vga/gfx_fill.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

// dst = colour for every pixel of the rectangle inside the clip window.
void reference_fill(Picture& p, int x, int y, int w, int h, uint8_t colour, Clip c) {
    for (int j = std::max(y, int(c.y0)); j < std::min(y + h, int(c.y1)); j++)
        for (int i = std::max(x, int(c.x0)); i < std::min(x + w, int(c.x1)); i++) p.at(i, j) = colour;
}

TEST(VgaFill, RectanglesMatchThePerPixelReference) {
    const Surface surfaces[] = {SMALL, SCREEN};
    for (const Surface& s : surfaces)
        for (int16_t w : {1, 2, 3, 5, 7, 33})
            for (int16_t x : {2, 3}) {
                if (x + w > s.width) continue;
                M m;
                paint_ground(m, s);
                select(m, s);
                Picture want = snapshot(m, s);
                Rect r{x, 1, w, 4};
                reference_fill(want, r.x, r.y, r.w, r.h, 0xC5, Clip{0, 320, 0, 200});
                ASSERT_TRUE(m.call(Rid::gfx_fill_rect, {r.x, r.y, r.w, r.h, 0x7AC5}).returned);
                Picture got = snapshot(m, s);
                EXPECT_EQ(first_difference(got, want), -1) << "segment " << s.seg << " x " << x << " width " << w;
                if (s.seg == SMALL.seg && x == 3 && w == 7) save_png(got, "gfx_fill_rect_7_at_3");
            }
}

TEST(VgaFill, ClippedRectanglesStayInTheWindow) {
    const Clip clip{2, 13, 1, 6};
    const Rect rects[] = {
        {-5, 2, 10, 3}, {10, 2, 10, 3}, {4, -3, 5, 6}, {4, 4, 5, 9}, {-4, -4, 40, 40},  // cut on each side
        {-9, 2, 5, 3},  {13, 2, 5, 3},  {4, 6, 5, 2},  {4, -5, 5, 6},                   // wholly outside
        {4, 2, 0, 3},   {4, 2, 3, 0},   {4, 2, -3, 3}, {5, 3, 1, 1},                    // empty; one pixel
        {4, 5, 3, -3},                                                                  // negative height
    };
    for (Rect r : rects) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL, clip);
        Picture want = snapshot(m, SMALL);
        reference_fill(want, r.x, r.y, r.w, r.h, 0x3C, clip);
        ASSERT_TRUE(m.call(Rid::gfx_fill_rect_clipped, {r.x, r.y, r.w, r.h, 0x3C}).returned);
        EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

TEST(VgaFill, ClippedFillOnTheScreenEdges) {
    // The worked cases: left of clip x min, and past clip x max 320.
    M m;
    paint_ground(m, SCREEN);
    select(m, SCREEN);
    Picture want = snapshot(m, SCREEN);
    reference_fill(want, 0, 10, 5, 3, 9, Clip{0, 320, 0, 200});
    reference_fill(want, 318, 10, 2, 3, 9, Clip{0, 320, 0, 200});
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_clipped, {-5, 10, 10, 3, 9}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_clipped, {318, 10, 10, 3, 9}).returned);
    EXPECT_EQ(first_difference(snapshot(m, SCREEN), want), -1);
}

TEST(VgaFill, SignedTestsHoldWhereTheSubtractionOverflows) {
    // width 8000h less d = 1 is positive in 16 bits, but the signed branch
    // sees -32768 <= 1 and draws nothing.
    M m;
    paint_ground(m, SMALL);
    select(m, SMALL, Clip{1, 16, 0, 8});
    Picture before = snapshot(m, SMALL);
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_clipped, {0, 0, int16_t(-32768), 2, 7}).returned);
    EXPECT_EQ(first_difference(snapshot(m, SMALL), before), -1);
}

// Sizes far below zero are not cut into a positive size, at the far edges
// (the sums x + width and y + height compared with the window's) nor at the
// near ones (the size compared with the cut), by the fill or the XOR.
TEST(VgaFill, ClippedSizesFarBelowZeroWriteNothing) {
    struct Rect {
        int16_t x, y, w, h;
    };
    for (Rid id : {Rid::gfx_fill_rect_clipped, Rid::gfx_xor_rect_clipped})
        for (Rect r : {Rect{0, 0, -32768, 1}, Rect{0, 0, 4, -32768}, Rect{4, 2, -32760, -32760}, Rect{-100, 0, -32700, 1},
                       Rect{0, -50, 4, -32760}}) {
            M m;
            paint_ground(m, SMALL);
            select(m, SMALL);
            ASSERT_TRUE(m.call(id, {r.x, r.y, r.w, r.h, 7}).returned);
            EXPECT_TRUE(m.writes().empty()) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        }
}

TEST(VgaFill, WindowClearFillsTheClipWindowOnly) {
    const Clip clips[] = {{0, 16, 0, 8}, {3, 10, 2, 5}, {3, 4, 1, 7}, {2, 6, 0, 3}, {4, 4, 0, 8}, {0, 16, 5, 5}, {9, 3, 0, 8}};
    for (Clip c : clips) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL, c);
        Picture want = snapshot(m, SMALL);
        reference_fill(want, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, 0x81, c);
        ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window, {0x0281}).returned);
        Picture got = snapshot(m, SMALL);
        EXPECT_EQ(first_difference(got, want), -1) << c.x0 << ".." << c.x1 << " " << c.y0 << ".." << c.y1;
        if (c.x0 == 3 && c.x1 == 10) save_png(got, "gfx_clear_clip_window");
    }
}

// The window clear closes its rows with DEC DX and JG: a window of 8000h
// rows (whose count's decrement overflows) clears its first row only. Its
// first row, -32768, finds row 0's word of the row table.
TEST(VgaFill, WindowClearOfAnOverflowingRowCountClearsOneRow) {
    for (const int16_t x1 : {int16_t(4), int16_t(5), int16_t(1)}) {  // even, odd, one column
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL, Clip{0, x1, INT16_MIN, 0});
        Picture want = snapshot(m, SMALL);
        for (int x = 0; x < x1; x++) want.at(x, 0) = 0x81;
        ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window, {0x0281}).returned) << x1;
        EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1) << x1;
    }
}

TEST(VgaFill, OddWindowRowsPassTheInnerEntryOncePerRow) {
    M m;
    select(m, SMALL, Clip{3, 10, 2, 5});
    m.traces.clear();
    ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window, {1}).returned);
    const uint32_t inner = 0x2AFC4208;
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), inner), 3);
}

TEST(VgaFill, InnerEntryFinishesTheRowsFromTheRegisters) {
    // Entered at 4208 with a frame of saved BP, SI and DI: the byte at DI,
    // then two more rows of one word and a byte, then the exit.
    M m;
    paint_ground(m, SMALL);
    select(m, SMALL);
    Picture want = snapshot(m, SMALL);
    want.at(5, 0) = 0x44;
    for (int y = 1; y < 3; y++)
        for (int x = 3; x < 6; x++) want.at(x, y) = 0x44;
    m.install(Rid::gfx_clear_clip_window_odd_rows, [] {
        // The routine's own prologue, which the entry expects to have run.
        Routine::push(cpu_regs.BP);
        cpu_regs.BP = cpu_regs.SP;
        Routine::push_regs(Reg::SI, Reg::DI);
        cpu_regs.AX = 0x4444, cpu_regs.ES = SMALL.seg, cpu_regs.DI = 16 + 5;
        cpu_regs.SI = 16 - 3 + 1, cpu_regs.DX = 3, cpu_regs.BX = 1;
        gfx_clear_clip_window_odd_rows<Vga>();
    });
    ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window_odd_rows).returned);
    EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1);
    // Its own identity once, on entry: the two rows after it come back to
    // 4208 without reporting it again.
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), 0x2AFC4208u), 1);
}

// Each routine reads its arguments and the context's cells as its
// instructions take them: the clipped pixel loads x and y once for both of
// their compares before the store reads them again; the fill takes the
// stride before the width it subtracts, then halves the width word in place
// (SAR) and reads it back for its odd-width test and each row; the window clear holds the top row
// from its row test for the row table and reads the column minimum again
// for the width. The pixels store the colour's low byte, read alone ('.'
// after a byte read of an argument).
TEST(VgaFill, EachRoutineReadsItsWordsAsItsInstructionsTakeThem) {
    struct Case {
        Rid id;
        std::vector<uint16_t> args;
        std::string reads;
    };
    const Case cases[] = {
        {Rid::gfx_put_pixel_clipped, {5, 3, 0x5A}, "0ab1cd" "01TrG2."},
        {Rid::gfx_put_pixel, {5, 3, 0x5A}, "01TrG2."},
        {Rid::gfx_fill_rect, {2, 1, 5, 2, 0x5A}, "23" "G431Tr0S22" "2" "22"},  // odd: the count tested
        // Cut at the left and the top: x and y each read once by the SUB
        // whose flags the cut's test takes; the top's y from the window
        // minimum loaded again.
        {Rid::gfx_fill_rect_clipped, {0, 0, 5, 2, 0x5A}, "a02" "02b" "c13c" "13d" "23" "G431Tr0S22" "2"},
        {Rid::gfx_clear_clip_window, {0x5A}, "Gcd" "Traba" "S0"},
    };
    for (const Case& c : cases) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL, Clip{1, 12, 1, 4});
        const uint32_t args = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 2 * c.args.size()));
        const uint32_t cells = cpu_linear(CS, CURRENT), rows = cpu_linear(CS, SMALL.row_table);
        std::string seen;
        {
            ReadLog log;
            CallResult r = c.args.size() == 5   ? m.call(c.id, {c.args[0], c.args[1], c.args[2], c.args[3], c.args[4]})
                           : c.args.size() == 3 ? m.call(c.id, {c.args[0], c.args[1], c.args[2]})
                                                : m.call(c.id, {c.args[0]});
            ASSERT_TRUE(r.returned);
            for (const ReadSeen& s : log.all()) {
                if (s.linear >= args && s.linear < args + 2 * c.args.size()) {
                    seen += char('0' + (s.linear - args) / 2);
                    if (s.width == 1) seen += '.';
                }
                else if (s.linear >= rows && s.linear < rows + 2 * SMALL.height) seen += 'r';
                else if (s.linear >= cells && s.linear < cells + 30) {
                    const char* names = "-G---TabcdS";  // by word of the context
                    const uint32_t w = (s.linear - cells) / 2;
                    seen += w < 11 ? names[w] : '?';
                }
            }
        }
        EXPECT_EQ(seen, c.reads) << int(c.id);
    }
}

TEST(VgaFill, PixelsClipSignedAndHalfOpen) {
    struct Case {
        int16_t x, y;
        bool drawn;
    };
    const Clip clip{2, 12, 1, 7};
    for (Case c : {Case{2, 1, true}, Case{11, 6, true}, Case{12, 3, false}, Case{5, 7, false}, Case{1, 3, false},
                   Case{5, 0, false}, Case{-1, 3, false}, Case{5, -32768, false}}) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL, clip);
        Picture want = snapshot(m, SMALL);
        if (c.drawn) want.at(c.x, c.y) = 0x5A;
        ASSERT_TRUE(m.call(Rid::gfx_put_pixel_clipped, {c.x, c.y, 0x125A}).returned);
        EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1) << c.x << "," << c.y;
    }
}

TEST(VgaFill, UnclippedPixelGoesWhereTheRowTableLeads) {
    M m;
    paint_ground(m, SMALL);
    select(m, SMALL, Clip{0, 0, 0, 0});
    Picture want = snapshot(m, SMALL);
    want.bytes[16 + 2 * 16 + 20] = 0x77;  // x 20 on row 2: past the row's end
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_put_pixel, {20, 2, 0x77}).returned);
    EXPECT_EQ(cpu_cycles - before, 16u);
    EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1);
}

TEST(VgaFill, PixelBlocksAreTheOnesTheHookSees) {
    // The unclipped entry is one block that runs on into the shared store;
    // the clipped one reaches that store by its last test's jump.
    struct Case {
        Rid rid;
        int16_t x, y;
        std::vector<uint16_t> places;
        std::vector<uint64_t> charges;
    };
    const Case cases[] = {
        {Rid::gfx_put_pixel, 20, 2, {0x51A1}, {16}},
        {Rid::gfx_put_pixel_clipped, 3, 2, {0x5176, 0x5185, 0x518C, 0x5196, 0x51A6}, {7, 2, 3, 2, 12}},
        {Rid::gfx_put_pixel_clipped, 1, 2, {0x5176, 0x519D}, {7, 4}},
        {Rid::gfx_put_pixel_clipped, 3, 7, {0x5176, 0x5185, 0x518C, 0x5196, 0x519D}, {7, 2, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL, Clip{2, 12, 1, 7});
        EntryCharge seen;
        ASSERT_TRUE(m.call(c.rid, {uint16_t(c.x), uint16_t(c.y), 0x77}).returned);
        EXPECT_EQ(seen.offsets(), c.places) << c.x << "," << c.y;
        EXPECT_EQ(seen.charges(), c.charges) << c.x << "," << c.y;
    }
}

TEST(VgaFill, ScreenClearWritesTheWholeSegmentAndChargesEveryStore) {
    M m;
    select(m, SMALL);  // not read: the clear always goes to A000h
    paint_ground(m, SCREEN);
    m.poke(0xB000, 0, {0xEE});
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_clear_screen, {0x0102}).returned);
    EXPECT_EQ(cpu_cycles - before, 12u + 64000u);
    for (uint32_t i = 0; i < 0x10000; i++) ASSERT_EQ(m.byte(0xA000, uint16_t(i)), i & 1 ? 1 : 2) << i;
    EXPECT_EQ(m.byte(0xB000, 0), 0xEE) << "no store past the segment";
}

TEST(VgaFill, CyclesAndPollsFollowTheBlockCharges) {
    // 7 + 2 + 16, then per row and the exit; the rows' back edges poll.
    const RectTiming cases[] = {
        {{0, 0, 4, 3}, 7 + 2 + 16 + 1 + 3 * (5 + 2) + 4, 2},
        {{0, 0, 5, 3}, 7 + 2 + 16 + 3 + 3 * (6 + 2) + 1 + 4, 3},
        {{0, 0, 1, 3}, 7 + 2 + 16 + 2 + 3 * 4 + 1 + 4, 3},
        {{0, 0, 0, 3}, 7 + 4, 1},
        {{0, 0, 3, 0}, 7 + 2 + 4, 1},
    };
    for (const RectTiming& c : cases) expect_rect_timing(Rid::gfx_fill_rect, c);
}

}  // namespace
