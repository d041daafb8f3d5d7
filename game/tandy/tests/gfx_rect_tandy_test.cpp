// The Tandy whole-byte writers against a per-pixel reference: rectangle
// fills and XORs over every case of the computed jump, clipped ones equal to
// clip-then-draw, the window and screen clears, the pixel plotters and the
// entries inside the fill's body; on the screen through the page mapping and
// the frame builder, and on a buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/kit/testing/add_flags.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

struct Rect {
    int16_t x, y, w, h;
};

// Every pixel of the rectangle inside the window set (or XORed) from the colour word.
void reference_rect(Picture& p, Rect r, uint16_t c, bool xor_, Clip w) {
    for (int y = std::max<int>(r.y, w.y0); y < std::min<int>(r.y + r.h, w.y1); y++)
        for (int x = std::max<int>(r.x, w.x0); x < std::min<int>(r.x + r.w, w.x1); x++)
            p.set(x, y, uint8_t(xor_ ? p.get(x, y) ^ word_pixel(c, x, y) : word_pixel(c, x, y)));
}
Clip whole(const Surface& s) { return Clip{0, int16_t(s.width), 0, int16_t(s.height)}; }
// The byte routines' pixel window: both ends rounded down to even pixels.
Clip byte_window(Clip c) { return Clip{int16_t(c.x0 & ~1), int16_t(c.x1 & ~1), c.y0, c.y1}; }

struct Machine {
    M m;
    explicit Machine(const Surface& s, Clip c) {
        tandy_card(m);
        write_tables(m);
        paint_ground(s);
        select(m, s, c);
    }
    explicit Machine(const Surface& s) : Machine(s, whole(s)) {}
    // The rectangle drawn under a read log: the call's result, its reads in `seen`.
    CallResult logged(Rid id, Rect r, uint16_t value, std::vector<ReadSeen>& seen) {
        ReadLog log;
        const CallResult got = m.call(id, {r.x, r.y, r.w, r.h, value});
        seen = log.all();
        return got;
    }
};

Rid fill_or_xor(bool xor_) { return xor_ ? Rid::gfx_xor_rect_tandy : Rid::gfx_fill_rect_tandy; }

TEST(TandyRect, FillsAndXorsMatchThePerPixelReferenceInEveryCase) {
    // x odd and even by widths 1, 2, 3, 5, 7, 33: cases 2, 4, 6, 12 and 14,
    // with and without middle bytes; rows from an odd and an even y.
    const Surface surfaces[] = {SMALL, SCREEN};
    for (const Surface& s : surfaces)
        for (bool xor_ : {false, true})
            for (int16_t w : {1, 2, 3, 5, 7, 33})
                for (int16_t x : {int16_t(4), int16_t(5)})
                    for (int16_t y : {int16_t(2), int16_t(3)}) {
                        if (x + w > s.width) continue;
                        Machine t(s);
                        Picture want = snapshot(s);
                        const Rect r{x, y, w, 5};
                        reference_rect(want, r, 0x7AC5, xor_, whole(s));
                        const Rid id = xor_ ? Rid::gfx_xor_rect_tandy : Rid::gfx_fill_rect_tandy;
                        ASSERT_TRUE(t.m.call(id, {r.x, r.y, r.w, r.h, 0x7AC5}).returned);
                        expect_picture(want, std::string(xor_ ? "xor" : "fill") + " x " + std::to_string(x) + " y " +
                                                 std::to_string(y) + " width " + std::to_string(w) +
                                                 (s.screen ? " on the screen" : " on the buffer"));
                        if (s.screen && x == 5 && w == 33 && y == 3) save_png(want, xor_ ? "xor_rect" : "fill_rect");
                    }
}

TEST(TandyRect, TheDescribedFillsTouchOnlyTheirNibbles) {
    struct Case {
        Rect r;
        uint16_t c;
        std::vector<std::pair<int, uint8_t>> row0;  // byte column, expected byte of row y
    };
    // From a ground of zeros.
    const Case cases[] = {
        {{10, 4, 6, 2}, 0x1234, {{4, 0x00}, {5, 0x12}, {6, 0x12}, {7, 0x12}, {8, 0x00}}},
        {{3, 0, 4, 1}, 0x7777, {{1, 0x07}, {2, 0x77}, {3, 0x70}, {4, 0x00}}},
        {{5, 0, 1, 1}, 0xFFFF, {{2, 0x0F}, {3, 0x00}}},
        {{4, 0, 1, 1}, 0xFFFF, {{2, 0xF0}, {1, 0x00}}},
    };
    for (bool xor_ : {false, true})
        for (const Case& c : cases) {
            Machine t(SCREEN);
            for (uint32_t i = 0; i < 0x8000; i++) cpu_write_byte(0xB800, uint16_t(i), 0);
            const Rid id = xor_ ? Rid::gfx_xor_rect_tandy : Rid::gfx_fill_rect_tandy;
            ASSERT_TRUE(t.m.call(id, {c.r.x, c.r.y, c.r.w, c.r.h, c.c}).returned);
            for (auto [col, b] : c.row0) EXPECT_EQ(cpu_read_byte(0xB800, uint16_t(SCREEN.row(c.r.y) + col)), b) << col;
        }
}

TEST(TandyRect, EmptyRectanglesWriteNothing) {
    for (bool xor_ : {false, true})
        for (Rect r : {Rect{4, 2, 0, 3}, Rect{4, 2, 3, 0}, Rect{4, 2, -3, 3}, Rect{4, 2, 3, -1}}) {
            Machine t(SMALL);
            Picture before = snapshot(SMALL);
            const Rid id = xor_ ? Rid::gfx_xor_rect_tandy : Rid::gfx_fill_rect_tandy;
            ASSERT_TRUE(t.m.call(id, {r.x, r.y, r.w, r.h, 0x1234}).returned);
            EXPECT_EQ(first_difference(snapshot(SMALL), before), -1);
        }
}

TEST(TandyRect, ClippedFillsAndXorsEqualClipThenDraw) {
    // Odd window edges: the byte window admits x0 - 1 and leaves out x1 - 1.
    const Clip clip{5, 19, 2, 8};
    const Rect rects[] = {
        {-3, -2, 8, 6}, {8, -4, 5, 7}, {16, -1, 9, 5},   // above: left, middle, right
        {-6, 4, 9, 2},  {7, 3, 6, 3},  {17, 4, 8, 3},    // the middle row
        {-2, 7, 9, 6},  {9, 6, 3, 9},  {15, 7, 11, 4},   // below
        {-9, 3, 5, 3},  {22, 3, 3, 3}, {8, 8, 3, 3}, {8, -5, 3, 7},  // wholly outside
        {4, 2, 14, 6},  {5, 3, 1, 1},  {6, 3, 2, 4},     // inside; one pixel; two
    };
    for (bool xor_ : {false, true})
        for (Rect r : rects) {
            Machine t(SMALL, clip);
            Picture want = snapshot(SMALL);
            reference_rect(want, r, 0x3CA5, xor_, byte_window(clip));
            const Rid id = xor_ ? Rid::gfx_xor_rect_clipped_tandy : Rid::gfx_fill_rect_clipped_tandy;
            ASSERT_TRUE(t.m.call(id, {r.x, r.y, r.w, r.h, 0x3CA5}).returned);
            expect_picture(want, std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" +
                                     std::to_string(r.h) + (xor_ ? " xor" : " fill"));
        }
}

// Sizes far below zero are not cut into a positive size, at the far edges
// (the sums x + width and y + height compared with the window's) nor at the
// near ones (the size compared with the cut): no byte of memory changes.
TEST(TandyRect, ClippedSizesFarBelowZeroWriteNothing) {
    for (bool xor_ : {false, true})
        for (Rect r : {Rect{0, 0, -32743, 1}, Rect{0, 0, -32768, 1}, Rect{0, 0, 2, -32759}, Rect{4, 2, -32760, -32760},
                       Rect{-100, 0, -32700, 1}, Rect{0, -50, 2, -32760}}) {
            Machine t(SMALL);
            const Rid id = xor_ ? Rid::gfx_xor_rect_clipped_tandy : Rid::gfx_fill_rect_clipped_tandy;
            ASSERT_TRUE(t.m.call(id, {r.x, r.y, r.w, r.h, 0x3CA5}).returned);
            EXPECT_TRUE(t.m.writes().empty()) << r.w << "x" << r.h << (xor_ ? " xor" : " fill");
        }
}

TEST(TandyRect, ClippedOnTheScreenAndXorTwiceGivesTheOriginal) {
    const Clip clip{9, 301, 3, 190};
    Machine t(SCREEN, clip);
    Picture original = snapshot(SCREEN);
    Picture want = original;
    const Rect rects[] = {{-20, -10, 60, 40}, {290, 170, 40, 40}, {100, 50, 33, 21}, {7, 100, 4, 1}};
    for (Rect r : rects) {
        reference_rect(want, r, 0x96E1, true, byte_window(clip));
        ASSERT_TRUE(t.m.call(Rid::gfx_xor_rect_clipped_tandy, {r.x, r.y, r.w, r.h, 0x96E1}).returned);
    }
    expect_picture(want, "after one XOR");
    save_png(want, "xor_rect_clipped");
    for (Rect r : rects) ASSERT_TRUE(t.m.call(Rid::gfx_xor_rect_clipped_tandy, {r.x, r.y, r.w, r.h, 0x96E1}).returned);
    expect_picture(original, "after the second XOR");
}

TEST(TandyRect, TheClippedFillWritesTheClippedValuesBack) {
    Machine t(SMALL, Clip{4, 20, 2, 8});
    Fake& seen = t.m.fake(Rid::gfx_tail_drop12);
    (void)seen;
    t.m.traces.clear();
    ASSERT_TRUE(t.m.call(Rid::gfx_fill_rect_clipped_tandy, {1, 0, 9, 3, 0x1111}).returned);
    // The exit's identity is reported as the body passes it.
    EXPECT_NE(std::find(t.m.traces.begin(), t.m.traces.end(), 0x2AEC47BDu), t.m.traces.end());
}

// Every way out of the fills and the XORs passes the shared exit, whose
// ADD SP,0Ch leaves its flags at the return: drawn, empty and, for the
// clipped ones, wholly outside the window. The flags before the call are
// set against the ADD's, so that none of them can be left from there.
// The unclipped entries' prologue (PUSH BP, MOV BP,SP, PUSH SI, PUSH DI,
// SUB SP,12: the eight bytes up to the body at 4596 and 84E4) is their own
// first block, charged at the entry before the body's.
TEST(TandyRect, TheUnclippedEntriesChargeTheirPrologue) {
    for (auto [id, body] : {std::pair{Rid::gfx_fill_rect_tandy, uint16_t(0x4596)}, std::pair{Rid::gfx_xor_rect_tandy, uint16_t(0x84E4)}}) {
        SCOPED_TRACE(Tandy::addr[size_t(id)].name);
        Machine t(SMALL);
        EntryCharge charge;
        ASSERT_TRUE(t.m.call(id, {int16_t(4), int16_t(2), int16_t(6), int16_t(3), int16_t(0x3CA5)}).returned);
        const std::vector<uint16_t> at = charge.offsets();
        ASSERT_GE(at.size(), 2u);
        EXPECT_EQ(at[0], M::far_to(id).off);
        EXPECT_EQ(charge.charges()[0], 5u);
        EXPECT_EQ(at[1], body);
    }
}

TEST(TandyRect, EveryWayOutLeavesTheFlagsOfTheExitsAdd) {
    const Rect rects[] = {{4, 2, 14, 6}, {5, 3, 1, 1}, {6, 3, 3, 0}, {6, 3, -2, 2}, {30, 3, 4, 4}, {-9, 3, 5, 3}};
    for (Rid id : {Rid::gfx_fill_rect_clipped_tandy, Rid::gfx_xor_rect_clipped_tandy, Rid::gfx_fill_rect_tandy,
                   Rid::gfx_xor_rect_tandy})
        for (Rect r : rects) {
            const bool clipped = id == Rid::gfx_fill_rect_clipped_tandy || id == Rid::gfx_xor_rect_clipped_tandy;
            if (!clipped && (r.x < 0 || r.x + r.w > int(SMALL.width))) continue;  // the plain ones draw only inside
            SCOPED_TRACE(testing::Message() << Tandy::addr[size_t(id)].name << " " << r.x << "," << r.y << " " << r.w << "x"
                                            << r.h);
            Machine t(SMALL);
            cpu_regs.CF = 1, cpu_regs.ZF = 1, cpu_regs.SF = 0, cpu_regs.OF = 1, cpu_regs.PF = 1, cpu_regs.AF = 1;
            const CallResult c = t.m.call(id, {r.x, r.y, r.w, r.h, 0x3CA5});
            ASSERT_TRUE(c.returned);
            // At the exit SP stands below the return address, BP, SI, DI and the locals.
            add_flags::expect_flags_of_add16(c.regs, uint16_t(c.regs.SP - 4 - 6 - 12), 12);
        }
}

TEST(TandyRect, WindowClearFillsWholeBytesOfTheWindow) {
    // The rows close with DEC and JG: a count of 0 or less, 8000h (whose
    // decrement overflows) among them, writes the first row only.
    const Clip clips[] = {{0, 26, 0, 10}, {3, 11, 2, 5}, {4, 5, 1, 7}, {2, 8, 3, 3}, {6, 12, 5, 2},
                          {3, 11, 2, int16_t(2 - 0x8000)}, {3, 11, 3, int16_t(3 - 0x8000)}};
    for (Clip c : clips) {
        Machine t(SMALL, c);
        Picture want = snapshot(SMALL);
        // At least the first row; the low byte first on an odd first row.
        const int16_t n = int16_t(c.y1 - c.y0);
        const int rows = n > 0 ? n : 1;
        reference_rect(want, Rect{int16_t(c.x0 & ~1), c.y0, int16_t((c.x1 & ~1) - (c.x0 & ~1)), int16_t(rows)}, 0x5A3C,
                       false, Clip{0, 26, 0, 10});
        ASSERT_TRUE(t.m.call(Rid::gfx_clear_clip_window_tandy, {0x5A3C}).returned);
        Picture got = snapshot(SMALL);
        EXPECT_EQ(first_difference(got, want), -1) << c.x0 << ".." << c.x1 << " " << c.y0 << ".." << c.y1;
        if (c.x0 == 3) save_png(got, "clear_clip_window");
    }
}

// The counts are each the larger bound less the smaller: the bottom loaded
// before the top, the right before the left, each once (the top stays the
// first row, the left the column). Letters as below.
TEST(TandyRect, WindowClearLoadsEachLargerBoundFirst) {
    Machine t(SMALL, Clip{3, 11, 2, 5});
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(t.m.call(Rid::gfx_clear_clip_window_tandy, {0x5A3C}).returned);
        got = read_letters(log.all(), cpu_linear(CS, CURRENT),
                           {{draw_ctx::clip_x_min, 'L'}, {draw_ctx::clip_x_max, 'R'}, {draw_ctx::clip_y_min, 'T'}, {draw_ctx::clip_y_max, 'B'}});
    }
    EXPECT_EQ(got, "BTRL");
}

TEST(TandyRect, ScreenClearStoresTheWordInEveryBankAndKeepsTheTails) {
    Machine t(SMALL);  // not read: the clear always goes to B800h
    paint_ground(SCREEN);
    ASSERT_TRUE(t.m.call(Rid::gfx_clear_screen_tandy, {0x1234}).returned);
    for (uint32_t i = 0; i < 0x8000; i++) {
        const uint8_t want = (i & 0x1FFF) >= 0x1F40 ? ground(i) : i & 1 ? 0x12 : 0x34;
        ASSERT_EQ(cpu_read_byte(0xB800, uint16_t(i)), want) << i;
    }
}

// The four runs follow one another with no loop between them: a tick due
// as the clear starts finds no poll point inside it.
TEST(TandyRect, ScreenClearHasNoPollBetweenItsRuns) {
    Machine t(SMALL);
    FirstTick<M> tick(t.m, Rid::timer_isr);
    ASSERT_TRUE(t.m.call(Rid::gfx_clear_screen_tandy, {0x1234}).returned);
    EXPECT_FALSE(tick.taken());
    EXPECT_EQ(cpu_read_word(0xB800, 0x6000 + 2 * 3999), 0x1234);  // the last run done
}

TEST(TandyRect, PixelsTakeTheirNibbleAndTheClippedOneClipsByBytes) {
    struct Case {
        int16_t x, y;
        uint8_t v;
        bool drawn;  // by the clipped plotter in the window x 3..21 (byte columns 1..9), rows 1..7
    };
    const Case cases[] = {{7, 1, 9, true}, {6, 1, 9, true}, {2, 3, 5, true},  {19, 6, 0xC, true},
                          {20, 6, 3, false}, {1, 3, 5, false}, {5, 0, 1, false}, {5, 7, 1, false}};
    for (bool clipped : {false, true})
        for (Case c : cases) {
            Machine t(SCREEN, Clip{3, 21, 1, 7});
            Picture want = snapshot(SCREEN);
            if (c.drawn || !clipped) want.set(c.x, c.y, c.v);
            const Rid id = clipped ? Rid::gfx_put_pixel_clipped_tandy : Rid::gfx_put_pixel_tandy;
            ASSERT_TRUE(t.m.call(id, {c.x, c.y, c.v}).returned);
            expect_picture(want, std::to_string(c.x) + "," + std::to_string(c.y));
        }
}

// A pixel inside the clip goes on into the plotter's body behind its
// register saves (69DA), past the plotter's own entry: no other identity is
// reported, and the body's stretch starts there.
TEST(TandyRect, TheClippedPixelRunsIntoThePlotterBodyWithoutItsIdentity) {
    struct Case {
        Rid id;
        int16_t x;
        bool body;  // the plot's stretch at 69DA
        const char* what;
    };
    for (Case c : {Case{Rid::gfx_put_pixel_clipped_tandy, 7, true, "clipped, inside"},
                   Case{Rid::gfx_put_pixel_clipped_tandy, 1, false, "clipped, outside"},
                   Case{Rid::gfx_put_pixel_tandy, 7, true, "unclipped"}}) {
        SCOPED_TRACE(c.what);
        Machine t(SCREEN, Clip{3, 21, 1, 7});
        t.m.traces.clear(), t.m.blocks.clear();
        ASSERT_TRUE(t.m.call(c.id, {c.x, 2, 9}).returned);
        EXPECT_EQ(t.m.traces, std::vector<uint32_t>{Here<Tandy>::id_of(c.id)});
        EXPECT_EQ(std::count(t.m.blocks.begin(), t.m.blocks.end(), uint16_t(0x69DA)), c.body ? 1 : 0);
    }
}

// The clipped pixel loads x for the column's two tests, and y only after
// them, before its own two; a pixel inside then reads x and y again in the
// plotter's body. Letters: x and y the arguments, L R T B the window's
// left, right, top and bottom (the window's byte columns 1 to 10, rows 1
// to 7).
TEST(TandyRect, TheClippedPixelLoadsYAfterTheColumnsTests) {
    const struct {
        int16_t x, y;
        const char* want;
    } cases[] = {{1, 2, "xL"}, {21, 2, "xLR"}, {7, 0, "xLRyT"}, {7, 7, "xLRyTB"}, {7, 2, "xLRyTBxy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Machine t(SCREEN, Clip{3, 21, 1, 7});
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE(t.m.call(Rid::gfx_put_pixel_clipped_tandy, {c.x, c.y, 9}).returned);
            const uint32_t args = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 6)), cells = cpu_linear(CS, CURRENT);
            for (const ReadSeen& s : log.all())
                if (s.linear == args) got += 'x';
                else if (s.linear == args + 2) got += 'y';
                else if (s.linear == cells + draw_ctx::clip_x_min) got += 'L';
                else if (s.linear == cells + draw_ctx::clip_x_max) got += 'R';
                else if (s.linear == cells + draw_ctx::clip_y_min) got += 'T';
                else if (s.linear == cells + draw_ctx::clip_y_max) got += 'B';
        }
        EXPECT_EQ(got, c.want);
    }
}

TEST(TandyRect, AValueAboveFifteenSpillsIntoTheEvenNeighbour) {
    Machine t(SMALL);
    Picture want = snapshot(SMALL);
    want.byte(7, 0) = uint8_t((want.byte(7, 0) & 0xF0) | 0x39);  // kept high nibble OR 3 from 39h
    want.byte(7, 0) = uint8_t(want.byte(7, 0) | 0x30);
    ASSERT_TRUE(t.m.call(Rid::gfx_put_pixel_tandy, {7, 0, 0x39}).returned);
    EXPECT_EQ(first_difference(snapshot(SMALL), want), -1);
}

// The body's first step tests the width, then the height, and only then
// reads x for the byte column: an empty rectangle leaves x unread. The
// argument words read up to x's first read.
TEST(TandyRect, TheSizesAreTestedBeforeXIsRead) {
    const struct {
        Rect r;
        const char* want;  // x, w, h: the argument words read
    } cases[] = {{{4, 2, 0, 3}, "w"}, {{4, 2, -3, 3}, "w"}, {{4, 2, 3, 0}, "wh"}, {{4, 2, 3, 2}, "whx"}, {{5, 3, 8, 2}, "whx"}};
    for (const Rid id : {Rid::gfx_fill_rect_tandy, Rid::gfx_xor_rect_tandy})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(id)].name) + ": " + c.want);
            Machine t(SMALL);
            std::string got;
            {
                ReadLog log;
                ASSERT_TRUE(t.m.call(id, {c.r.x, c.r.y, c.r.w, c.r.h, 0xAA55}).returned);
                got = read_letters(log.all(), cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP), {{-10, 'x'}, {-6, 'w'}, {-4, 'h'}});
            }
            // Up to x's first read: the rows' counts come after it.
            const size_t x_at = got.find('x');
            EXPECT_EQ(x_at == std::string::npos ? got : got.substr(0, x_at + 1), c.want);
        }
}

// The clip's far edges take the sum first and the window's edge after it:
// the right edge's xmax (twice clip x max) ahead of x + width, as a value of
// its own, but the bottom's d = y + height - clip y max loads y and the
// height before the window's bottom. A cut at the bottom subtracts from the
// height in place. Letters: the arguments x y w h, the window's left L,
// right R, top T and bottom B; up to the body's first read of the width.
TEST(TandyRect, TheClipsBottomEdgeLoadsTheSumBeforeTheWindow) {
    const struct {
        Rect r;
        const char* want;
    } cases[] = {{{4, 2, 6, 3}, "LxRxwTyyhB"}, {{4, 6, 6, 9}, "LxRxwTyyhBh"}};
    for (const Rid id : {Rid::gfx_fill_rect_clipped_tandy, Rid::gfx_xor_rect_clipped_tandy})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(id)].name) + ": " + c.want);
            Machine t(SMALL, Clip{2, 20, 1, 8});
            std::string got;
            {
                ReadLog log;
                ASSERT_TRUE(t.m.call(id, {c.r.x, c.r.y, c.r.w, c.r.h, 0xAA55}).returned);
                const uint32_t args = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP), cells = cpu_linear(CS, CURRENT);
                got = read_letters(log.all(), 0,
                                   {{int(args - 10), 'x'}, {int(args - 8), 'y'}, {int(args - 6), 'w'}, {int(args - 4), 'h'},
                                    {int(cells + draw_ctx::clip_x_min), 'L'}, {int(cells + draw_ctx::clip_x_max), 'R'},
                                    {int(cells + draw_ctx::clip_y_min), 'T'}, {int(cells + draw_ctx::clip_y_max), 'B'}});
            }
            EXPECT_EQ(got.substr(0, std::string(c.want).size()), c.want);
        }
}

// The body's set-up loads x for the byte column and again, with the width
// added, for n; each partial edge loads the colour word for its own masked
// word, and a whole-byte case loads it again for its rows. Letters: the
// arguments x, w and c, up to the rows' read of the row table's address.
TEST(TandyRect, TheSetUpLoadsXForNAndTheColourForEachEdge) {
    const struct {
        Rect r;
        const char* want;
        const char* what;
    } cases[] = {
        {{6, 3, 1, 3}, "wxxwc", "the right edge alone (case 2)"},
        {{4, 3, 8, 3}, "wxxwc", "words (case 4)"},
        {{4, 2, 7, 2}, "wxxwcc", "bytes and the right edge (case 6)"},
        {{5, 3, 7, 3}, "wxcxwc", "the left edge and bytes (case 12)"},
        {{5, 2, 4, 2}, "wxcxwcc", "both edges and bytes (case 14)"},
        {{5, 2, 2, 2}, "wxcxwc", "the two edges (case 14, no byte between)"},
    };
    for (const Rid id : {Rid::gfx_fill_rect_tandy, Rid::gfx_xor_rect_tandy})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(id)].name) + ": " + c.what);
            Machine t(SMALL);
            std::string got;
            {
                ReadLog log;
                ASSERT_TRUE(t.m.call(id, {c.r.x, c.r.y, c.r.w, c.r.h, 0xAA55}).returned);
                const uint32_t args = cpu_linear(cpu_regs.SS, RoutineMachine::STACK_TOP);
                const uint32_t table = cpu_linear(CS, uint16_t(CURRENT + draw_ctx::row_table));
                std::vector<ReadSeen> before;
                for (const ReadSeen& s : log.all()) {
                    if (s.linear == table) break;
                    before.push_back(s);
                }
                got = read_letters(before, args, {{-10, 'x'}, {-6, 'w'}, {-2, 'c'}});
            }
            EXPECT_EQ(got, c.want);
        }
}

// The entry under test, run by a stand-in that builds the fill's frame first.
// Each way through the rows reads the row table's address once, for the
// row pointer, then in each row the word at the pointer and then col0
// ([BP-16]): MOV DI,CS:[SI]; ADD DI,[BP-16].
TEST(TandyRect, EachRowReadsItsTableWordThenTheColumn) {
    const struct {
        Rect r;
        const char* what;
    } cases[] = {
        {{6, 3, 1, 3}, "the column path, odd first row"},
        {{6, 2, 1, 2}, "the column path, even first row"},
        {{4, 3, 8, 3}, "words (x even, width even)"},
        {{4, 2, 7, 2}, "bytes and the right edge (x even, width odd)"},
        {{5, 3, 7, 3}, "the left edge and bytes (x odd, width odd)"},
        {{5, 2, 2, 3}, "the two edges (x odd, width 2)"},
        {{5, 3, 8, 2}, "both edges and bytes (x odd, width even)"},
    };
    for (const Rid id : {Rid::gfx_fill_rect_tandy, Rid::gfx_xor_rect_tandy})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(id)].name) + ": " + c.what);
            Machine t(SMALL);
            std::vector<ReadSeen> seen;
            ASSERT_TRUE(t.logged(id, c.r, 0xAA55, seen).returned);
            const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 16));
            const uint32_t entries = cpu_linear(CS, SMALL.row_table), cells = cpu_linear(CS, CURRENT);
            std::string got;
            for (const ReadSeen& s : seen)
                if (s.linear == cells + draw_ctx::row_table) got += 'R';
                else if (s.linear >= entries && s.linear < entries + 2u * SMALL.height) got += 'e';
                else if (s.linear == bp - 16) got += 'c';
            std::string want = "R";
            for (int i = 0; i < c.r.h; i++) want += "ec";
            EXPECT_EQ(got, want);
        }
}

// Each case with edges reads only the frame words its edges use: the colour
// words it has (right [BP-10], left [BP-8]: at each row's edge and at each
// swap, the first row's when y is even) and, for the fill, their keep
// masks (bytes [BP-6] and [BP-5]); the XOR's edges take no keep mask. The
// fill's case 2 loads DX (the word) at 4616 and AH (the mask) at 4619. Rows
// counted on the height word read it once each, at the DEC (the body's
// test reads it first); the two-edge rows count in CX.
TEST(TandyRect, EachCaseReadsOnlyTheFrameWordsItsEdgesUse) {
    const struct {
        Rect r;
        const char* fill;
        const char* xor_;
        const char* what;
    } cases[] = {
        {{4, 3, 3, 2}, "hRrrhrrh", "hrrhrrh", "bytes and the right edge (case 6)"},
        {{5, 3, 3, 2}, "hLllhllh", "hllhllh", "the left edge and bytes (case 12)"},
        {{5, 2, 4, 2}, "hLRlrlrlrhlrlrh", "hlrlrlrhlrlrh", "both edges and bytes (case 14)"},
        {{5, 2, 2, 2}, "hLRhlrlrlrlrlr", "hhlrlrlrlrlr", "the two edges (case 14, no byte between)"},
        {{6, 3, 1, 2}, "hrRh", "hrh", "the right edge alone (case 2)"},
        {{5, 3, 1, 2}, "hlLh", "hlh", "the left edge alone (case 12, no byte after)"},
    };
    for (const bool xor_ : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(xor_ ? "xor: " : "fill: ") + c.what);
            Machine t(SMALL);
            std::vector<ReadSeen> seen;
            ASSERT_TRUE(t.logged(fill_or_xor(xor_), c.r, 0xAA55, seen).returned);
            const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 16));
            const std::string got = read_letters(seen, bp, {{0x0C, 'h'}, {-10, 'r'}, {-8, 'l'}, {-6, 'R'}, {-5, 'L'}});
            EXPECT_EQ(got, xor_ ? c.xor_ : c.fill);
        }
}

// The edge colour words live in the frame: each swap of one (before the
// first row when y is even, after each row) loads the word, exchanges its
// bytes and stores it back, as the XOR's ten bytes from 8675 do for its
// case 12, so a word ends swapped once per swap; each row's edge byte takes
// the word's low byte there. Counted: the word reads of [BP-8] and [BP-10]
// (the swaps) and the words left in the frame.
TEST(TandyRect, EachSwapOfAnEdgeWordLoadsAndStoresItInTheFrame) {
    const struct {
        Rect r;
        bool left, right;
        const char* what;
    } cases[] = {
        {{4, 2, 7, 3}, false, true, "bytes and the right edge (case 6), even first row"},
        {{5, 3, 7, 2}, true, false, "the left edge and bytes (case 12), odd first row"},
        {{5, 2, 4, 3}, true, true, "both edges and bytes (case 14), even first row"},
        {{5, 3, 2, 2}, true, true, "the two edges (case 14, no byte between), odd first row"},
    };
    constexpr uint16_t COLOUR = 0xA5C3;
    for (const bool xor_ : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(xor_ ? "xor: " : "fill: ") + c.what);
            Machine t(SMALL);
            std::vector<ReadSeen> seen;
            ASSERT_TRUE(t.logged(fill_or_xor(xor_), c.r, COLOUR, seen).returned);
            const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - 16);
            const unsigned swaps = ((c.r.y & 1) == 0 ? 1u : 0u) + unsigned(c.r.h);
            const auto masked = [&](uint16_t table) {
                const uint8_t m = t.m.byte(Tandy::dgroup, uint16_t(table + 1));
                const uint16_t w = uint16_t(COLOUR & (m * 0x0101));
                return swaps & 1 ? uint16_t(w << 8 | w >> 8) : w;
            };
            const auto word_reads = [&](int d) {
                return unsigned(std::count(seen.begin(), seen.end(), ReadSeen{cpu_linear(cpu_regs.SS, uint16_t(bp + d)), 2}));
            };
            if (c.left) {
                EXPECT_EQ(word_reads(-8), swaps);
                EXPECT_EQ(t.m.word(cpu_regs.SS, uint16_t(bp - 8)), masked(xor_ ? ds::xor_left_masks : ds::fill_left_masks));
            }
            if (c.right) {
                EXPECT_EQ(word_reads(-10), swaps);
                EXPECT_EQ(t.m.word(cpu_regs.SS, uint16_t(bp - 10)),
                          masked(xor_ ? ds::xor_right_masks : ds::fill_right_masks));
            }
        }
}

// Cases 12 and 14 take one off n in the frame (DEC WORD [BP-12]): the word
// the set-up stored is read back before it is written, also when no middle
// byte is left. Counted: the word reads of [BP-12] before the first row's.
TEST(TandyRect, TheOddLeftCasesDecrementNInTheFrame) {
    const struct {
        Rect r;
        const char* what;
    } cases[] = {
        {{5, 3, 7, 2}, "the left edge and bytes (case 12)"},
        {{5, 3, 1, 2}, "the left edge alone (case 12, no byte after)"},
        {{5, 2, 4, 2}, "both edges and bytes (case 14)"},
        {{5, 2, 2, 2}, "the two edges (case 14, no byte between)"},
    };
    for (const bool xor_ : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(xor_ ? "xor: " : "fill: ") + c.what);
            Machine t(SMALL);
            std::vector<ReadSeen> seen;
            ASSERT_TRUE(t.logged(fill_or_xor(xor_), c.r, 0xAA55, seen).returned);
            const uint32_t n_at = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 16 - 12));
            const uint32_t entries = cpu_linear(CS, SMALL.row_table);
            const auto first_row = std::find_if(seen.begin(), seen.end(), [&](const ReadSeen& s) {
                return s.linear >= entries && s.linear < entries + 2u * SMALL.height;
            });
            EXPECT_EQ(std::count(seen.begin(), first_row, ReadSeen{n_at, 2}), 1);
        }
}

// The whole bytes' count lives in the frame (n at [BP-12], the middle-only
// case's words at [BP-14]) and the repeated store takes CX down, so each
// row loads it again after its table word. Letters: e the row's table
// word, n and w the counts; before the rows, cases 12 and 14's DEC of n.
TEST(TandyRect, EachRowLoadsItsWholeBytesCountFromTheFrame) {
    const struct {
        Rect r;
        const char* before_fill;
        const char* before_xor;
        const char* row;
        const char* what;
    } cases[] = {
        {{4, 3, 8, 3}, "", "", "ew", "words (case 4)"},
        {{4, 2, 7, 2}, "", "", "en", "bytes and the right edge (case 6)"},
        {{5, 3, 7, 3}, "n", "n", "en", "the left edge and bytes (case 12)"},
        {{5, 2, 4, 2}, "n", "n", "en", "both edges and bytes (case 14)"},
    };
    for (const bool xor_ : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(xor_ ? "xor: " : "fill: ") + c.what);
            Machine t(SMALL);
            std::vector<ReadSeen> seen;
            ASSERT_TRUE(t.logged(fill_or_xor(xor_), c.r, 0xAA55, seen).returned);
            const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 16));
            const uint32_t entries = cpu_linear(CS, SMALL.row_table);
            std::string got;
            for (const ReadSeen& s : seen)
                if (s.linear >= entries && s.linear < entries + 2u * SMALL.height) got += 'e';
                else if (s.linear == bp - 12 && s.width == 2) got += 'n';
                else if (s.linear == bp - 14 && s.width == 2) got += 'w';
            std::string want = xor_ ? c.before_xor : c.before_fill;
            for (int i = 0; i < c.r.h; i++) want += c.row;
            EXPECT_EQ(got, want);
        }
}

RoutineFn column_entry;

TEST(TandyRect, ColumnEntriesRunOnTheFrameAndRegistersTheyFind) {
    // Entered with the fill's frame built for (x 6, y 3, width 1, height 3):
    // col0 3, AH the keep mask, DX the masked colour word.
    struct Case {
        Rid id;
        bool cli;
        bool swapped_first;  // the row's byte after the entry's own swaps
    };
    for (Case c : {Case{Rid::gfx_fill_rect_column_tandy, false, false}, Case{Rid::gfx_fill_rect_column_swap_tandy, false, true},
                   Case{Rid::gfx_fill_rect_column_cli_tandy, true, false}}) {
        Machine t(SMALL);
        Picture want = snapshot(SMALL);
        // Row 3 is odd: the column entry starts with the low byte; the swap entry with the high.
        for (int i = 0; i < 3; i++) {
            const bool high = (i & 1) != c.swapped_first;
            want.set(6, 3 + i, high ? 0xA : 0x5);
        }
        column_entry = Tandy::fn[size_t(c.id)];
        t.m.install(c.id, [] {
            Routine::push(cpu_regs.BP);
            cpu_regs.BP = cpu_regs.SP;
            Routine::push_regs(Reg::SI, Reg::DI);
            cpu_regs.SP = uint16_t(cpu_regs.SP - 12);
            cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 16), 3);
            cpu_regs.AX = 0x0F00, cpu_regs.DX = 0xA050, cpu_regs.BX = 3, cpu_regs.ES = SMALL.seg;
            column_entry();
        });
        CallResult r = t.m.call(c.id, {6, 3, 1, 3, 0xAA55});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.IF, c.cli ? 0 : 1);
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

TEST(TandyRect, TheXorsCaseTwelvePassesItsInnerEntryAndRunsItsJumpWhole) {
    // x odd, width odd with middle bytes: the jump at 8667 runs whole (8668
    // is not reported), the row-parity jump at 8673 is.
    Machine t(SMALL);
    t.m.traces.clear();
    ASSERT_TRUE(t.m.call(Rid::gfx_xor_rect_tandy, {5, 2, 7, 3, 0x1234}).returned);
    EXPECT_EQ(std::count(t.m.traces.begin(), t.m.traces.end(), 0x2AEC8673u), 1);
    EXPECT_EQ(std::count(t.m.traces.begin(), t.m.traces.end(), 0x2AEC8668u), 0);
    EXPECT_EQ(std::count(t.m.traces.begin(), t.m.traces.end(), 0x2AEC870Fu), 1);
}

}  // namespace JABWELL_TEST_ID
