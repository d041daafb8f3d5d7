// The EGA program's pixels and rectangles against plain per-pixel pictures:
// on both screen pages through the frame builder and the test's card, on
// off-screen surfaces plane by plane, a surface without plane 2 included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/geometry/draw_context.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

struct Rect {
    int16_t x, y, w, h;
};

void fill(Picture& p, Rect r, uint8_t colour) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) p.at(x, y) = colour & 15;
}
template <class Op>
void apply(Picture& p, Rect r, Op op) {
    for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) p.at(x, y) = uint8_t(op(p.at(x, y)) & 15);
}

// Widths 1 to 17 at each of the eight bit phases: a grid of rectangles, one
// band per phase and half of the widths.
std::vector<std::pair<Rect, uint8_t>> grid() {
    std::vector<std::pair<Rect, uint8_t>> rects;
    for (int16_t phase = 0; phase < 8; phase++)
        for (int16_t w = 1; w <= 17; w++) {
            const int16_t half = w > 9, i = int16_t(half ? w - 10 : w - 1);
            const Rect r{int16_t(8 + i * 32 + phase), int16_t(4 + (phase * 2 + half) * 12), w, int16_t(1 + (w % 8))};
            rects.push_back({r, uint8_t(((w + phase) % 16) | (w % 3 == 0 ? 0x30 : 0))});
        }
    return rects;
}

TEST(EgaFillRect, EveryWidthAndPhaseOnBothPages) {
    for (int page : {0, 1}) {
        Bench b;
        b.paint_ground(0), b.paint_ground(PAGE_1);
        b.select_page(page);
        Picture want = ground_picture();
        for (auto [r, colour] : grid()) {
            b.m.outs.clear();
            ASSERT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {r.x, r.y, r.w, r.h, colour}).returned);
            fill(want, r, colour);
            b.expect_baseline("fill", 0xFF);
        }
        const uint16_t start = page ? PAGE_1 : 0, other = page ? 0 : PAGE_1;
        b.expect_page(start, want, "fill_rect_page" + std::to_string(page));
        EXPECT_EQ(difference(b.frame(other), ground_picture()), "") << "the other page";
    }
}

// A tall surface for the grid: 64 pixels wide, two rows a rectangle.
constexpr Surface TALL{64, 272, {0x5000, 0x5200, 0x5400, 0x5600}};
constexpr Surface TALL_NO_2{64, 272, {0x5000, 0x5200, 0, 0x5600}};

TEST(EgaFillRect, EveryWidthAndPhaseOffScreen) {
    for (const Surface& s : {TALL, TALL_NO_2}) {
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        Picture want = surface_ground(s);
        const uint8_t present = s.planes[2] ? 0x0F : 0x0B;
        for (int16_t phase = 0; phase < 8; phase++)
            for (int16_t w = 1; w <= 17; w++) {
                const Rect r{int16_t(8 + phase), int16_t(2 * ((w - 1) * 8 + phase)), w, 2};
                const uint8_t colour = uint8_t(w * 7 + phase);
                b.m.outs.clear();
                ASSERT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {r.x, r.y, r.w, r.h, colour}).returned);
                EXPECT_TRUE(b.m.outs.empty()) << "no register off the screen";
                fill(want, r, uint8_t(colour & present));
            }
        const Picture got = surface_picture(b, s);
        save_png(got, s.planes[2] ? "fill_rect_surface" : "fill_rect_surface_no_plane2");
        EXPECT_EQ(difference(got, want), "");
        expect_outside_untouched(b, s, "fill");
    }
}

TEST(EgaFillRect, OffScreenRowsChargeFiveOrEightAndTheMiddleBytes) {
    // Each instruction one cycle and a REP STOSB one more a byte: a row of a
    // present plane is 5 cycles where the rows are two bytes, 8 and the
    // middle bytes where they are three or more. From x = 11 a width of
    // 8 + 8m pixels reaches byte columns 1 to 2 + m.
    auto cost = [](const Surface& s, int16_t w, int16_t h) {
        Bench b;
        select_surface(b, s);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {int16_t(11), int16_t(4), w, h, int16_t(0x05)}).returned);
        return cpu_cycles - before;
    };
    for (const Surface& s : {TALL, TALL_NO_2}) {
        const uint64_t planes = s.planes[2] ? 4 : 3;
        for (int16_t middle : {int16_t(0), int16_t(1), int16_t(3)}) {
            const int16_t w = int16_t(8 + 8 * middle);
            const uint64_t row = middle == 0 ? 5 : 8 + uint64_t(middle);
            for (int16_t h : {int16_t(1), int16_t(6)}) {
                EXPECT_EQ(cost(s, w, int16_t(h + 1)) - cost(s, w, h), planes * row) << middle << " middle bytes, " << h << " rows";
                if (middle > 0) {
                    EXPECT_EQ(cost(s, int16_t(w + 8), h) - cost(s, w, h), planes * uint64_t(h)) << middle << " middle bytes";
                }
            }
        }
    }
}

// A present plane of the wide shape off the screen charges, past its
// segment's test and loads (5) and its rows (8 and the middle bytes
// each), its arm's own: MOV AL,0FFh and the JMP past the AND loop for a
// colour bit of 1; NOT DX, MOV AL,0 and NOT DX again for 0. Plane 2
// present against absent, from x = 11 over byte columns 1 to 3.
TEST(EgaFillRect, AWidePlanesColourArmChargesItsInstructions) {
    auto cost = [](const Surface& s, int16_t colour, int16_t h) {
        Bench b;
        select_surface(b, s);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {int16_t(11), int16_t(4), int16_t(16), h, colour}).returned);
        return cpu_cycles - before;
    };
    for (int16_t h : {int16_t(1), int16_t(3)}) {
        EXPECT_EQ(cost(TALL, 0x05, h) - cost(TALL_NO_2, 0x05, h), 5 + 1 + uint64_t(h) * (8 + 1) + 1) << "bit 1, " << h;
        EXPECT_EQ(cost(TALL, 0x01, h) - cost(TALL_NO_2, 0x01, h), 5 + 2 + uint64_t(h) * (8 + 1) + 1) << "bit 0, " << h;
    }
}

// A present plane of the one-column shape off the screen loads ES, DI and
// the row count and tests the colour's bit (5) before its rows (4 each),
// and its OR arm jumps past the AND arm after them (1): plane 2 present
// against absent, x = 11, width 2.
TEST(EgaFillRect, AOneColumnPlaneChargesItsLoads) {
    auto cost = [](const Surface& s, int16_t h) {
        Bench b;
        select_surface(b, s);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {int16_t(11), int16_t(4), int16_t(2), h, int16_t(0x05)}).returned);
        return cpu_cycles - before;
    };
    for (int16_t h : {int16_t(1), int16_t(3)}) EXPECT_EQ(cost(TALL, h) - cost(TALL_NO_2, h), 5 + 4 * uint64_t(h) + 1) << h;
}

TEST(EgaFillRect, EmptyRectanglesTouchNothing) {
    Bench b;
    b.paint_ground(0);
    for (Rect r : {Rect{10, 10, 0, 5}, Rect{10, 10, -3, 5}, Rect{10, 10, 5, 0}, Rect{10, 10, 5, -1}}) {
        b.m.outs.clear();
        ASSERT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {r.x, r.y, r.w, r.h, 4}).returned);
        EXPECT_TRUE(b.m.outs.empty()) << r.w << "x" << r.h;
    }
    EXPECT_EQ(difference(b.frame(0), ground_picture()), "");
}

// The clipped fill: byte columns of the clip window, rows, the arguments
// stored back.
TEST(EgaFillRect, ClippedToByteColumnsAndRows) {
    struct Case {
        Rect r;
        Rect kept;  // w 0: nothing, and no register written
    };
    const Case cases[] = {
        {{90, 20, 20, 4}, {90, 20, 6, 4}},     // right edge at pixel 96 (x1 = 100 gives column 12)
        {{1, 30, 10, 3}, {1, 30, 10, 3}},      // x0 = 4 gives column 0: not trimmed
        {{20, -5, 8, 10}, {20, 10, 8, 0}},     // above the window (rows 10 to 150)
        {{20, 5, 8, 10}, {20, 10, 8, 5}},      // the top rows cut
        {{20, 145, 8, 10}, {20, 145, 8, 5}},   // the bottom rows cut
        {{100, 40, 8, 3}, {100, 40, 0, 3}},    // right of the window
        {{-20, 40, 8, 3}, {0, 40, 0, 3}},      // left of it
        {{30, 40, 0, 3}, {30, 40, 0, 3}},      // empty
    };
    for (const Case& c : cases) {
        Bench b;
        b.paint_ground(0);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {4, 100, 10, 150}).returned);
        b.m.outs.clear();
        ASSERT_TRUE(b.m.call(Rid::gfx_fill_rect_clipped_ega, {c.r.x, c.r.y, c.r.w, c.r.h, 12}).returned);
        Picture want = ground_picture();
        if (c.kept.w > 0 && c.kept.h > 0) {
            fill(want, c.kept, 12);
            b.expect_baseline("clipped fill", 0xFF);
        } else {
            EXPECT_TRUE(b.m.outs.empty()) << c.r.x << "," << c.r.y;
        }
        EXPECT_EQ(difference(b.frame(0), want), "") << c.r.x << "," << c.r.y;
    }
}

TEST(EgaPixel, ClippedByByteColumnsAndRows) {
    struct Case {
        int16_t x, y;
        bool drawn;
    };
    const Case cases[] = {{2, 20, true}, {98, 20, false}, {95, 20, true}, {-1, 20, false},
                          {10, 10, true}, {10, 9, false}, {10, 149, true}, {10, 150, false}};
    Bench b;
    b.paint_ground(0);
    ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {4, 100, 10, 150}).returned);
    Picture want = ground_picture();
    for (const Case& c : cases) {
        b.m.outs.clear();
        ASSERT_TRUE(b.m.call(Rid::gfx_put_pixel_clipped_ega, {c.x, c.y, 0x19}).returned);
        if (c.drawn) {
            want.at(c.x, c.y) = 9;
            b.expect_baseline("clipped pixel", 0xFF);
        } else {
            EXPECT_TRUE(b.m.outs.empty()) << c.x << "," << c.y;
        }
    }
    b.expect_page(0, want, "pixels_clipped");
}

// Each word and byte read at its step: the clipped plotter's y at its row
// tests and x at its column tests, then the plain body's x and y, the
// target's test, the pixel's bit and the colour (on the screen the bit at
// the Bit Mask, the colour after the latches' read), and off the screen
// each present plane's word at its test and again for ES. Letters: x, y,
// c the arguments, b the bit, 0-3 the plane words (0 also the target).
TEST(EgaPixel, EachWordIsReadAtItsStep) {
    const std::string planes = "0011233";  // plane 2 absent
    struct Case {
        Rid id;
        bool screen;
        int16_t y;
        std::string want;
    };
    const Case cases[] = {
        {Rid::gfx_put_pixel_ega, true, 20, "xy0bc"},
        {Rid::gfx_put_pixel_ega, false, 3, "xy0bc" + planes},
        {Rid::gfx_put_pixel_clipped_ega, true, 20, "yxxy0bc"},
        {Rid::gfx_put_pixel_clipped_ega, false, 3, "yxxy0bc" + planes},
        {Rid::gfx_put_pixel_clipped_ega, true, 2, "y"},  // above the window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.id) << (c.screen ? " screen" : " surface") << " y " << c.y);
        Bench b;
        if (c.screen) b.select_page(0);
        else select_surface(b, NO_PLANE_2);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 64, 3, 30}).returned);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 6 - 6));
        const uint32_t ctx = cpu_linear(b.cs, Ega::cs::ctx_current);
        const uint32_t bit = cpu_linear(Ega::dgroup, uint16_t(Ega::ds::gfx_pixel_bits + 5));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(c.id, {int16_t(13), c.y, int16_t(0x0B)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == bp + 6) seen += 'x';
                if (r.linear == bp + 8) seen += 'y';
                if (r.linear == bp + 10) seen += 'c';
                if (r.linear == bit) seen += 'b';
                for (int p = 0; p < 4; p++)
                    if (r.linear == ctx + draw_ctx::target_segment + 2 * p) seen += char('0' + p);
            }
        }
        EXPECT_EQ(seen, c.want);
    }
}

TEST(EgaPixel, OneBitOfEachPlane) {
    Bench b;
    b.paint_ground(PAGE_1);
    b.select_page(1);
    Picture want = ground_picture();
    for (int16_t x = 0; x < 24; x++) {
        ASSERT_TRUE(b.m.call(Rid::gfx_put_pixel_ega, {int16_t(100 + x), int16_t(50 + x / 3), int16_t(x)}).returned);
        want.at(100 + x, 50 + x / 3) = uint8_t(x & 15);
        b.expect_baseline("pixel", 0xFF);
    }
    b.expect_page(PAGE_1, want, "pixels_page1");

    // Off the screen, plane 2 absent: colour 0Ah sets planes 1 and 3 and
    // clears plane 0; x = -1 is column 1FFFh of the row, unclipped.
    for (const Surface& s : {FOUR, NO_PLANE_2}) {
        Bench o;
        paint_surface(o, s);
        select_surface(o, s);
        o.m.outs.clear();
        ASSERT_TRUE(o.m.call(Rid::gfx_put_pixel_ega, {10, 3, 0x0A}).returned);
        ASSERT_TRUE(o.m.call(Rid::gfx_put_pixel_clipped_ega, {12, 3, 0x05}).returned);
        EXPECT_TRUE(o.m.outs.empty());
        Picture w = surface_ground(s);
        w.at(10, 3) = s.planes[2] ? 0x0A : 0x0A;
        w.at(12, 3) = s.planes[2] ? 0x05 : 0x01;
        EXPECT_EQ(difference(surface_picture(o, s), w), "");
        ASSERT_TRUE(o.m.call(Rid::gfx_put_pixel_ega, {-1, 0, 0x0F}).returned);
        EXPECT_EQ(o.m.byte(s.planes[0], uint16_t(s.row(0) + 0x1FFF)) & 1, 1) << "column 1FFFh";
    }
}

// On the screen both pixel routines load ES with A000h before the register
// writes and leave it so; a pixel clipped away returns before, ES as the
// caller had it.
TEST(EgaPixel, TheScreenPathLeavesEsAtTheScreen) {
    struct Case {
        Rid id;
        int16_t x, y;
        uint16_t es;
    };
    const Case cases[] = {{Rid::gfx_put_pixel_ega, 10, 20, 0xA000},
                          {Rid::gfx_put_pixel_clipped_ega, 10, 20, 0xA000},
                          {Rid::gfx_put_pixel_clipped_ega, -9, 20, 0x1234}};
    for (const Case& c : cases) {
        Bench b;
        b.paint_ground(0);
        cpu_regs.ES = 0x1234;
        ASSERT_TRUE(b.m.call(c.id, {c.x, c.y, 0x09}).returned);
        EXPECT_EQ(cpu_regs.ES, c.es) << (c.id == Rid::gfx_put_pixel_ega ? "unclipped" : "clipped") << " x " << c.x;
    }
}

// Off the screen a pixel is set plane by plane, a loop over the four planes
// whose back edge polls after every plane but the last, an absent plane's
// too; each poll is listed with the planes whose byte has the pixel's bit
// set by then.
TEST(EgaPixel, OffScreenPlaneLoopPollsAfterEveryPlaneButTheLast) {
    for (Rid id : {Rid::gfx_put_pixel_ega, Rid::gfx_put_pixel_clipped_ega}) {
        SCOPED_TRACE(id == Rid::gfx_put_pixel_ega ? "unclipped" : "clipped");
        const Surface& s = NO_PLANE_2;
        Bench o;
        paint_surface(o, s);
        select_surface(o, s);
        const uint16_t off = uint16_t(s.row(3) + 1);  // x = 10: bit 5 of column 1
        auto set_planes = [&] {
            long planes = 0;
            for (int p = 0; p < 4; p++)
                if (s.planes[size_t(p)] && (o.m.byte(s.planes[size_t(p)], off) & 0x20)) planes |= 1L << p;
            return planes;
        };
        for (int p = 0; p < 4; p++)
            if (s.planes[size_t(p)]) o.m.poke(s.planes[size_t(p)], off, {0x00});
        std::vector<long> seen;
        {
            PollTrail trail(o.m.traces, set_planes);
            ASSERT_TRUE(o.m.call(id, {10, 3, 0x0F}).returned);
            for (const PollTrail::Poll& q : trail.polls) seen.push_back(q.seen);
        }
        EXPECT_EQ(seen, (std::vector<long>{0x1, 0x3, 0x3}));
        EXPECT_EQ(set_planes(), 0xB);
    }
}

// AND, OR and XOR with and without the clip, on the screen and off it.
struct Combine {
    const char* name;
    Rid unclipped, clipped;
    uint8_t (*op)(uint8_t, uint8_t);
};
const Combine COMBINES[] = {
    {"and", Rid::gfx_and_colour_rect_ega, Rid::gfx_and_rect_clipped_ega, [](uint8_t p, uint8_t c) { return uint8_t(p & c); }},
    {"or", Rid::gfx_or_colour_rect_ega, Rid::gfx_or_rect_clipped_ega, [](uint8_t p, uint8_t c) { return uint8_t(p | c); }},
    {"xor", Rid::gfx_xor_rect_ega, Rid::gfx_xor_rect_clipped_ega, [](uint8_t p, uint8_t c) { return uint8_t(p ^ c); }},
};
const Rect SHAPES[] = {{3, 4, 2, 5}, {6, 12, 4, 6}, {0, 20, 64, 3}, {13, 26, 37, 9}, {21, 38, 1, 4}};

// Every rectangle's set-up reads as its instructions load: the target's
// segment for ES; x for the left column, x again for the left mask, x
// and the width for the right end, then the right mask; the left column
// back from the frame to count the columns; y, the row table and the row's
// word, the left column again for the start; the stride; then the target
// test.
TEST(EgaCombineRect, TheSetUpReadsEachArgumentAsItsInstructionsLoadIt) {
    struct Way {
        Rid id;
        uint16_t left_masks, right_masks;
    };
    const Way ways[] = {
        {Rid::gfx_fill_rect_ega, Ega::ds::gfx_left_edge_masks, Ega::ds::gfx_right_edge_masks},
        {Rid::gfx_fill_rect_clipped_ega, Ega::ds::gfx_left_edge_masks, Ega::ds::gfx_right_edge_masks},
        {Rid::gfx_and_colour_rect_ega, Ega::ds::and_fill_left_masks, Ega::ds::and_fill_right_masks},
        {Rid::gfx_and_rect_clipped_ega, Ega::ds::and_fill_left_masks, Ega::ds::and_fill_right_masks},
        {Rid::gfx_or_colour_rect_ega, Ega::ds::or_fill_left_masks, Ega::ds::or_fill_right_masks},
        {Rid::gfx_or_rect_clipped_ega, Ega::ds::or_fill_left_masks, Ega::ds::or_fill_right_masks},
        {Rid::gfx_xor_rect_ega, Ega::ds::xor_left_masks, Ega::ds::xor_right_masks},
        {Rid::gfx_xor_rect_clipped_ega, Ega::ds::xor_left_masks, Ega::ds::xor_right_masks},
    };
    const std::vector<std::string> want{"target", "x",     "x",   "left mask", "x",      "width",  "right mask",
                                        "left",   "y",     "table", "row",     "left",   "stride", "target"};
    for (const Way& w : ways) {
        Bench b;
        const uint16_t bp = uint16_t(M::STACK_TOP - 2 * 5 - 6);
        auto frame = [&](int d) { return cpu_linear(cpu_regs.SS, uint16_t(bp + d)); };
        auto context = [&](uint16_t f) { return cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + f)); };
        auto data = [](uint16_t off) { return cpu_linear(Ega::dgroup, off); };
        const uint16_t table = b.m.word(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::row_table));
        // x = 6, y = 3, width 4: the masks' sixth and second bytes.
        const std::pair<uint32_t, const char*> names[] = {
            {frame(6), "x"},
            {frame(8), "y"},
            {frame(10), "width"},
            {frame(-12), "left"},
            {data(uint16_t(w.left_masks + 6)), "left mask"},
            {data(uint16_t(w.right_masks + 1)), "right mask"},
            {context(draw_ctx::target_segment), "target"},
            {context(draw_ctx::row_table), "table"},
            {cpu_linear(b.cs, uint16_t(table + 2 * 3)), "row"},
            {context(draw_ctx::row_stride), "stride"}};
        std::vector<std::string> seen;
        {
            ReadLog log;
            ASSERT_TRUE(b.m.call(w.id, {6, 3, 4, 2, 0x05}).returned) << Ega::addr[size_t(w.id)].name;
            int targets = 0;
            for (const ReadSeen& r : log.all()) {
                for (const auto& [at, name] : names) {
                    if (r.linear != at) continue;
                    if (name == std::string("target")) targets++;
                    if (targets > 0) seen.push_back(name);
                }
                if (targets == 2) break;
            }
        }
        EXPECT_EQ(seen, want) << Ega::addr[size_t(w.id)].name;
    }
}

// On the screen every column pass and the middle rows load their first
// byte from [BP-6] again, and the middle rows take the step [BP-8] after
// it: one, two and three or more columns, each entry whose body has them.
TEST(EgaCombineRect, EachScreenPassLoadsTheStartFromTheFrame) {
    struct Shape {
        int16_t x, w;
        const char* loads;  // S: [BP-6], T: [BP-8], in the order read
    };
    const Shape shapes[] = {{3, 2, "S"}, {6, 4, "SS"}, {6, 20, "SSST"}};
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_and_colour_rect_ega, Rid::gfx_or_colour_rect_ega, Rid::gfx_xor_rect_ega})
        for (const Shape& sh : shapes) {
            Bench b;
            const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 2 * 5 - 6));
            ReadLog log;
            ASSERT_TRUE(b.m.call(id, {sh.x, 5, sh.w, 2, 0x05}).returned);
            EXPECT_EQ(read_letters(log.all(), bp, {{-6, 'S'}, {-8, 'T'}}), sh.loads)
                << Ega::addr[size_t(id)].name << ", width " << sh.w;
        }
}

// The middle count [BP-10] is read back where its loads stand: on the
// screen by the right column's start (ADD DI,[BP-10]) and by each line of
// the middle (MOV CX,[BP-10]), off the screen by each wide line of each
// plane the loop walks. The fill's screen stage keeps its count in a register. Three
// columns, two lines, colour 5 (the XOR walks planes 0 and 2 only).
TEST(EgaCombineRect, TheMiddleCountIsReadFromTheFrameAtEachLoad) {
    struct Case {
        Rid id;
        bool screen;
        const char* loads;  // S: [BP-6], T: [BP-8], M: [BP-10], in the order read
    };
    const std::string plane = "SMTMT";
    const std::string four = plane + plane + plane + plane, two = plane + plane;
    const Case cases[] = {
        {Rid::gfx_and_colour_rect_ega, true, "SSMSTMM"}, {Rid::gfx_or_colour_rect_ega, true, "SSMSTMM"},
        {Rid::gfx_xor_rect_ega, true, "SSMSTMM"},        {Rid::gfx_fill_rect_ega, true, "SSST"},
        {Rid::gfx_and_colour_rect_ega, false, four.c_str()}, {Rid::gfx_or_colour_rect_ega, false, four.c_str()},
        {Rid::gfx_xor_rect_ega, false, two.c_str()},         {Rid::gfx_fill_rect_ega, false, four.c_str()},
    };
    for (const Case& c : cases) {
        Bench b;
        if (!c.screen) select_surface(b, FOUR);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 2 * 5 - 6));
        ReadLog log;
        ASSERT_TRUE(b.m.call(c.id, {0, 2, 24, 2, 0x05}).returned);
        EXPECT_EQ(read_letters(log.all(), bp, {{-6, 'S'}, {-8, 'T'}, {-10, 'M'}}), c.loads)
            << Ega::addr[size_t(c.id)].name << (c.screen ? " on the screen" : " off the screen");
    }
}

// On the screen each column pass adds the context's stride at every row,
// read from the context each time (the set-up's read for the step comes
// first): one, two and three or more columns, three rows, every entry.
TEST(EgaCombineRect, EachScreenColumnRowReadsTheStride) {
    struct Shape {
        int16_t x, w;
        size_t reads;  // the set-up's one, then three a column pass
    };
    const Shape shapes[] = {{3, 2, 1 + 3}, {6, 4, 1 + 6}, {6, 20, 1 + 6}};
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_fill_rect_clipped_ega, Rid::gfx_and_colour_rect_ega,
                   Rid::gfx_and_rect_clipped_ega, Rid::gfx_or_colour_rect_ega, Rid::gfx_or_rect_clipped_ega,
                   Rid::gfx_xor_rect_ega, Rid::gfx_xor_rect_clipped_ega})
        for (const Shape& sh : shapes) {
            Bench b;
            const uint32_t stride = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::row_stride));
            ReadLog log;
            ASSERT_TRUE(b.m.call(id, {sh.x, 5, sh.w, 3, 0x05}).returned);
            EXPECT_EQ(log.within(stride, stride + 1).size(), sh.reads) << Ega::addr[size_t(id)].name << ", width " << sh.w;
        }
}

// On the screen each column pass and the middle load the colour into AL,
// a byte read of the argument alone: one, two and three or more columns,
// every entry.
TEST(EgaCombineRect, OnTheScreenTheColourIsLoadedAsAByte) {
    const std::pair<int16_t, int16_t> shapes[] = {{3, 2}, {6, 4}, {6, 20}};
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_fill_rect_clipped_ega, Rid::gfx_and_colour_rect_ega,
                   Rid::gfx_and_rect_clipped_ega, Rid::gfx_or_colour_rect_ega, Rid::gfx_or_rect_clipped_ega,
                   Rid::gfx_xor_rect_ega, Rid::gfx_xor_rect_clipped_ega})
        for (const auto& [x, w] : shapes) {
            SCOPED_TRACE(testing::Message() << Ega::addr[size_t(id)].name << ", width " << w);
            Bench b;
            const uint32_t colour = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 2));
            ReadLog log;
            ASSERT_TRUE(b.m.call(id, {x, 5, w, 3, 0x05}).returned);
            const std::vector<ReadSeen> reads = log.within(colour, colour + 1);
            ASSERT_FALSE(reads.empty());
            for (const ReadSeen& r : reads) EXPECT_EQ(r.width, 1);
        }
}

// Off the screen the rows step by [BP-8], in one column as in more; the
// context's stride is read once, by the set-up. The AND and OR rectangles
// read the step at each row, whether the plane's bit writes or only walks
// the rows; the fill's narrow shapes hold it in a register from their
// set-up. Four planes, three rows, colour 5.
TEST(EgaCombineRect, OffTheScreenRowsStepByTheFramesStep) {
    struct Case {
        Rid id;
        int16_t w;
        size_t steps;  // reads of [BP-8]
    };
    const Case cases[] = {
        {Rid::gfx_and_colour_rect_ega, 3, 12}, {Rid::gfx_and_colour_rect_ega, 8, 12}, {Rid::gfx_and_colour_rect_ega, 30, 12},
        {Rid::gfx_or_colour_rect_ega, 3, 12},  {Rid::gfx_or_colour_rect_ega, 8, 12},  {Rid::gfx_or_colour_rect_ega, 30, 12},
        {Rid::gfx_fill_rect_ega, 3, 1},        {Rid::gfx_fill_rect_ega, 8, 1},        {Rid::gfx_fill_rect_ega, 30, 12},
    };
    for (const Case& c : cases) {
        Bench b;
        select_surface(b, FOUR);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 2 * 5 - 6));
        const uint32_t stride = cpu_linear(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::row_stride));
        ReadLog log;
        ASSERT_TRUE(b.m.call(c.id, {17, 2, c.w, 3, 0x05}).returned);
        const std::string steps = read_letters(log.all(), bp, {{-8, 'T'}});
        EXPECT_EQ(steps, std::string(c.steps, 'T')) << Ega::addr[size_t(c.id)].name << ", width " << c.w;
        EXPECT_EQ(log.within(stride, stride + 1).size(), 1u) << Ega::addr[size_t(c.id)].name << ", width " << c.w;
    }
}

TEST(EgaCombineRect, OnTheScreenAndOffIt) {
    for (const Combine& k : COMBINES) {
        Bench b;
        b.paint_ground(0);
        Picture want = ground_picture();
        int n = 0;
        for (Rect r : SHAPES)
            for (uint8_t colour : {uint8_t(0x00), uint8_t(0x05), uint8_t(0x1A), uint8_t(0x0F)}) {
                const Rect at{int16_t(r.x + 70 * (n % 4)), int16_t(r.y + 50 * (n / 4 % 4)), r.w, r.h};
                ASSERT_TRUE(b.m.call(k.unclipped, {at.x, at.y, at.w, at.h, colour}).returned);
                apply(want, at, [&](uint8_t p) { return k.op(p, colour & 15); });
                b.expect_baseline(k.name, 0xFF);
                n++;
            }
        b.expect_page(0, want, std::string("combine_") + k.name);

        for (const Surface& s : {FOUR, NO_PLANE_2}) {
            Bench o;
            paint_surface(o, s);
            select_surface(o, s);
            Picture w = surface_ground(s);
            const uint8_t present = s.planes[2] ? 0x0F : 0x0B;
            for (Rect r : SHAPES) {
                o.m.outs.clear();
                ASSERT_TRUE(o.m.call(k.unclipped, {r.x, int16_t(r.y % 16), r.w, r.h, 0x16}).returned);
                EXPECT_TRUE(o.m.outs.empty());
                apply(w, Rect{r.x, int16_t(r.y % 16), r.w, r.h}, [&](uint8_t p) { return k.op(p, 0x06) & present; });
            }
            EXPECT_EQ(difference(surface_picture(o, s), w), "") << k.name;
            expect_outside_untouched(o, s, k.name);
        }
    }
}

TEST(EgaCombineRect, ClipsLikeTheFillAndNothingOutside) {
    for (const Combine& k : COMBINES) {
        Bench b;
        b.paint_ground(0);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {20, 100, 10, 150}).returned);
        Picture want = ground_picture();
        ASSERT_TRUE(b.m.call(k.clipped, {10, 5, 100, 20, 9}).returned);
        apply(want, Rect{16, 10, 80, 15}, [&](uint8_t p) { return k.op(p, 9); });
        for (Rect r : {Rect{0, 30, 16, 5}, Rect{96, 30, 10, 5}, Rect{30, 0, 5, 10}, Rect{30, 150, 5, 5}, Rect{30, 30, 0, 5}}) {
            b.m.outs.clear();
            ASSERT_TRUE(b.m.call(k.clipped, {r.x, r.y, r.w, r.h, 9}).returned);
            EXPECT_TRUE(b.m.outs.empty()) << k.name << " " << r.x << "," << r.y;
        }
        EXPECT_EQ(difference(b.frame(0), want), "") << k.name;
        b.expect_baseline(k.name, 0xFF);
    }
}

// Sizes far below zero are not cut into a positive size, at the far edges
// (the sums x + width and y + height compared with the window's) nor at the
// near ones (the size compared with the cut): on the screen no port is
// written, off it no byte of memory.
TEST(EgaCombineRect, ClippedEntriesDrawNothingForSizesFarBelowZero) {
    struct Entry {
        const char* name;
        Rid id;
    };
    for (const Entry& e : {Entry{"fill", Rid::gfx_fill_rect_clipped_ega}, Entry{"and", Rid::gfx_and_rect_clipped_ega},
                           Entry{"or", Rid::gfx_or_rect_clipped_ega}, Entry{"xor", Rid::gfx_xor_rect_clipped_ega}}) {
        Bench b;
        b.paint_ground(0);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 320, 0, 200}).returned);
        for (Rect r : {Rect{0, 0, -32449, 1}, Rect{0, 0, -32768, 1}, Rect{0, 0, 8, -32569}, Rect{8, 3, -32700, -32700},
                       Rect{-100, 0, -32700, 1}, Rect{0, -50, 8, -32760}}) {
            b.m.outs.clear();
            ASSERT_TRUE(b.m.call(e.id, {r.x, r.y, r.w, r.h, 9}).returned);
            EXPECT_TRUE(b.m.outs.empty()) << e.name << " " << r.w << "x" << r.h;
        }
        EXPECT_EQ(difference(b.frame(0), ground_picture()), "") << e.name;

        Bench o;
        paint_surface(o, FOUR);
        select_surface(o, FOUR);
        ASSERT_TRUE(o.m.call(Rid::gfx_set_clip_window_ega, {0, 64, 0, 24}).returned);
        for (Rect r : {Rect{0, 0, -32705, 1}, Rect{0, 0, 8, -32745}, Rect{8, 3, -32760, -32760}, Rect{-100, 0, -32700, 1}}) {
            ASSERT_TRUE(o.m.call(e.id, {r.x, r.y, r.w, r.h, 9}).returned);
            EXPECT_TRUE(o.m.writes().empty()) << e.name << " off the screen " << r.w << "x" << r.h;
        }
    }
}

// A cut at a near edge stores the trimmed size into its argument word
// before the edge: width before x, height before y. A rectangle from
// (10, 5), 100 x 20, in the window of columns 2-12 and rows 10-150: when x's
// word is written the width's already holds 94, and when y's is written the
// height's holds 15. A cut that leaves nothing stores the edge all the same.
// The first word seen is the call's own push of the edge, the size pushed
// before it.
TEST(EgaCombineRect, ClippedEntriesStoreTheSizeBeforeTheNearEdge) {
    struct Entry {
        const char* name;
        Rid id;
    };
    struct Case {
        Rect r;
        std::vector<uint16_t> width_at_x, height_at_y;
    };
    const Case cases[] = {
        {{10, 5, 100, 20}, {100, 94}, {20, 15}},
        {{10, 12, 6, 20}, {6, 0}, {20}},  // the width cut to 0: x stored, y left
        {{30, 2, 8, 8}, {8}, {8, 0}},     // the height cut to 0: y stored
    };
    for (const Entry& e : {Entry{"fill", Rid::gfx_fill_rect_clipped_ega}, Entry{"and", Rid::gfx_and_rect_clipped_ega},
                           Entry{"or", Rid::gfx_or_rect_clipped_ega}, Entry{"xor", Rid::gfx_xor_rect_clipped_ega}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(e.name) + " at " + std::to_string(c.r.x) + "," + std::to_string(c.r.y));
            Bench b;
            b.paint_ground(0);
            ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {20, 100, 10, 150}).returned);
            // The five argument words from SS:SP at the call: x, y, width, height, colour.
            const uint32_t x = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 10));
            const uint32_t y = x + 2, width = x + 4, height = x + 6;
            EXPECT_EQ(words_seen_at_writes(x, width, [&] { b.m.call(e.id, {c.r.x, c.r.y, c.r.w, c.r.h, 9}); }),
                      c.width_at_x);
            EXPECT_EQ(words_seen_at_writes(y, height, [&] { b.m.call(e.id, {c.r.x, c.r.y, c.r.w, c.r.h, 9}); }),
                      c.height_at_y);
        }
    }
}

// The fill's clip: its right edge's test begins with MOV AX,[BP+6] at
// 4D48, where the left edge's test jumps when nothing is cut there and its
// cut runs on when something is left; a cut that leaves nothing never
// reaches it. Window columns 2 to 12.
TEST(EgaCombineRect, FillClipTestsItsRightEdgeAt4D48) {
    struct Case {
        Rect r;
        long runs;  // runs at 4D48
    };
    for (const Case& c : {Case{{30, 12, 8, 8}, 1}, Case{{10, 12, 20, 8}, 1}, Case{{2, 12, 6, 8}, 0}}) {
        SCOPED_TRACE("x " + std::to_string(c.r.x) + ", width " + std::to_string(c.r.w));
        Bench b;
        b.paint_ground(0);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {20, 100, 10, 150}).returned);
        EntryCharge charge;
        ASSERT_TRUE(b.m.call(Rid::gfx_fill_rect_clipped_ega, {c.r.x, c.r.y, c.r.w, c.r.h, 9}).returned);
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> charges = charge.charges();
        EXPECT_EQ(std::count(at.begin(), at.end(), uint16_t(0x4D48)), c.runs);
        for (size_t i = 0; i < at.size(); i++) {
            if (at[i] == 0x4D48) {
                EXPECT_EQ(charges[i], 6u);
            }
        }
    }
}

// A present plane of the AND, OR and XOR rectangles off the screen loads
// ES, DI and the row count before its rows (5 each in one byte column):
// plane 2 present against absent, x = 11, width 2, a colour whose bit 2
// has each rectangle walk the plane.
TEST(EgaCombineRect, APresentPlaneOffTheScreenChargesItsLoads) {
    struct Entry {
        const char* name;
        Rid id;
        int16_t colour;
    };
    for (Entry e : {Entry{"and", Rid::gfx_and_colour_rect_ega, 0x01}, Entry{"or", Rid::gfx_or_colour_rect_ega, 0x05},
                    Entry{"xor", Rid::gfx_xor_rect_ega, 0x05}}) {
        auto cost = [&e](const Surface& s, int16_t h) {
            Bench b;
            select_surface(b, s);
            const uint64_t before = cpu_cycles;
            EXPECT_TRUE(b.m.call(e.id, {int16_t(11), int16_t(4), int16_t(2), h, e.colour}).returned);
            return cpu_cycles - before;
        };
        for (int16_t h : {int16_t(1), int16_t(3)})
            EXPECT_EQ(cost(TALL, h) - cost(TALL_NO_2, h), 3 + 5 * uint64_t(h)) << e.name << " " << h;
    }
}

TEST(EgaCombineRect, XorTwiceRestores) {
    Bench b;
    b.paint_ground(0);
    for (int i = 0; i < 2; i++)
        ASSERT_TRUE(b.m.call(Rid::gfx_xor_rect_ega, {5, 7, 100, 33, 0x0B}).returned);
    EXPECT_EQ(difference(b.frame(0), ground_picture()), "");
}

// The wide off-screen shapes test the colour in its argument slot and leave
// it shifted four times; the narrow ones keep it.
TEST(EgaCombineRect, WideOffScreenShiftsTheColourSlot) {
    const uint16_t colour_slot = RoutineMachine::STACK_TOP - 2;
    struct Case {
        Rid id;
        int16_t w;
        uint16_t left;
    };
    for (const Case& c : {Case{Rid::gfx_and_colour_rect_ega, 24, 0x00}, Case{Rid::gfx_or_colour_rect_ega, 24, 0x00},
                          Case{Rid::gfx_fill_rect_ega, 24, 0x00}, Case{Rid::gfx_or_colour_rect_ega, 8, 0x5A},
                          Case{Rid::gfx_fill_rect_ega, 12, 0x5A}}) {
        Bench o;
        paint_surface(o, FOUR);
        select_surface(o, FOUR);
        ASSERT_TRUE(o.m.call(c.id, {0, 0, c.w, 2, 0x5A}).returned);
        EXPECT_EQ(o.m.word(Ega::dgroup, colour_slot), c.w >= 24 ? 0x05 : c.left) << c.w;
    }
}

// The wide AND and OR shapes off the screen test the colour slot [BP+14]
// after a present plane's segment, start and height loads, and shift it in
// place after every plane, present or not; the slot is read nowhere else.
// Letters: g a plane's segment word, d [BP-6], h [BP+12], c [BP+14].
TEST(EgaCombineRect, WideOffScreenReadsTheColourSlotAtItsTestAndItsShift) {
    for (Rid id : {Rid::gfx_and_colour_rect_ega, Rid::gfx_or_colour_rect_ega}) {
        Bench o;
        select_surface(o, NO_PLANE_2);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 2 * 5 - 6));
        const uint32_t planes = cpu_linear(o.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::target_segment));
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(o.m.call(id, {0, 0, 24, 2, 0x5A}).returned);
            // From the target's test on: the set-up's ES and that test
            // read plane 0's word first.
            int targets = 0;
            for (const ReadSeen& r : log.all()) {
                if (r.linear == planes && ++targets <= 2) continue;
                if (targets < 2) continue;
                if (r.linear >= planes && r.linear < planes + 8 && (r.linear - planes) % 2 == 0) seen += 'g';
                if (r.linear == bp - 6) seen += 'd';
                if (r.linear == bp + 12) seen += 'h';
                if (r.linear == bp + 14) seen += 'c';
            }
        }
        EXPECT_EQ(seen, "gdhccgdhccgcgdhcc") << Ega::addr[size_t(id)].name;
    }
}

// The fill's entries inside its body, each run from the frame and registers
// the body leaves there, give the body's result; the body reports them.
uint16_t g_locals[4];
uint16_t g_regs[4];  // CX, DX, SI, AX
Rid g_entry;
// The fill's prologue (BP, SI, DI, four local words) and the registers the
// body holds where it leaves.
void enter_fill_frame(const Here<Ega>& R) {
    R.enter_saving(8, Reg::SI, Reg::DI);
    for (int i = 0; i < 4; i++) R.set_local(-6 - 2 * i, g_locals[i]);
    cpu_regs.CX = g_regs[0], cpu_regs.DX = g_regs[1], cpu_regs.SI = g_regs[2], cpu_regs.AX = g_regs[3];
    cpu_regs.BX = g_locals[1];
    cpu_regs.ES = R.word_at(R.cs, uint16_t(Ega::cs::ctx_current + 2));
    cpu_regs.DF = 0;
}
// The frame and registers the body leaves for a fill of r on rows `row`
// bytes into a surface `stride` bytes wide, for entering it at `entry`.
void set_fill_frame(const Rect& r, uint16_t row, uint16_t stride, Rid entry) {
    const int16_t left = int16_t(r.x >> 3), last = int16_t(r.x + r.w - 1);
    const uint16_t n = uint16_t((last >> 3) - left);
    g_locals[0] = uint16_t(row + left), g_locals[1] = uint16_t(stride - n), g_locals[2] = uint16_t(n - 1),
    g_locals[3] = uint16_t(left);
    g_regs[0] = n;
    g_regs[1] = uint16_t((0xFF >> (r.x & 7)) << 8 | uint8_t(0xFF00 >> ((last & 7) + 1)));
    g_regs[2] = uint16_t(Ega::cs::ctx_current + 2);
    g_regs[3] = 0;
    g_entry = entry;
}
void run_from_frame() {
    Here<Ega> R{Rid::gfx_fill_rect_ega};
    enter_fill_frame(R);
    Ega::fn[size_t(g_entry)]();
}

TEST(EgaFillRect, InnerEntriesGiveTheBodysResult) {
    struct Case {
        const char* name;
        bool screen;
        Rect r;
        Rid entry;
    };
    const Case cases[] = {
        {"stage", true, {13, 5, 40, 7}, Rid::gfx_fill_rect_planar_ega},
        {"stage_narrow", true, {6, 5, 4, 7}, Rid::gfx_fill_rect_planar_ega},
        {"wide_planes", false, {13, 5, 40, 7}, Rid::gfx_fill_rect_buffer_planes_ega},
    };
    for (const Case& c : cases) {
        const uint8_t colour = 0x0D;
        // The body's own run, its trace kept.
        Bench whole;
        Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
        if (c.screen) whole.paint_ground(0);
        else paint_surface(whole, s), select_surface(whole, s);
        whole.m.traces.clear();
        ASSERT_TRUE(whole.m.call(Rid::gfx_fill_rect_ega, {c.r.x, c.r.y, c.r.w, c.r.h, colour}).returned);
        const uint32_t entry_id = Here<Ega>::id_of(c.entry);
        EXPECT_EQ(std::count(whole.m.traces.begin(), whole.m.traces.end(), entry_id), 1) << c.name;

        Bench part;
        if (c.screen) part.paint_ground(0);
        else paint_surface(part, s), select_surface(part, s);
        set_fill_frame(c.r, c.screen ? uint16_t(c.r.y * 40) : s.row(c.r.y), c.screen ? 40 : s.stride(), c.entry);
        ASSERT_TRUE(part.m.run(run_from_frame, RoutineKind::FAR, {c.r.x, c.r.y, c.r.w, c.r.h, colour}).returned) << c.name;
        if (c.screen) {
            EXPECT_EQ(difference(part.frame(0), whole.frame(0)), "") << c.name;
            part.expect_baseline(c.name, 0xFF);
        } else {
            EXPECT_EQ(difference(surface_picture(part, s), surface_picture(whole, s)), "") << c.name;
        }
    }
}

// Reached by a far call through the dispatcher, on the fill's frame as the
// body leaves it, an inner entry's exit (ADD SP,8; POP DI; POP SI; POP BP;
// RETF) counts from SP, four bytes below where the body's own flow has it:
// DI and SI come from the row step and the start, BP from the saved DI, and
// the far return takes the saved SI and BP.
struct Left {
    uint16_t sp, bp, si, di;  // SP as the frame's BP less SP
};
Left g_left;
void call_from_frame() {
    Here<Ega> R{Rid::gfx_fill_rect_ega};
    cpu_regs.SI = 0x1357, cpu_regs.DI = 0x2468;
    enter_fill_frame(R);
    cpu_regs.ZF = 1, cpu_regs.SF = 0, cpu_regs.OF = 0;  // a plane count that reached 0
    const uint16_t bp = cpu_regs.BP;
    R.push(R.cs), R.push(R.entry);  // the far call's return address
    Ega::fn[size_t(g_entry)]();
    g_left = {uint16_t(bp - cpu_regs.SP), cpu_regs.BP, cpu_regs.SI, cpu_regs.DI};
    cpu_regs.BP = bp;
    R.leave_restoring(Reg::DI, Reg::SI);
    R.ret_far();
}

TEST(EgaFillRect, InnerEntriesCalledFarLeaveThroughTheListedExit) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    const Rect r{13, 5, 40, 7};
    for (Rid entry : {Rid::gfx_fill_rect_narrow_next_plane_ega, Rid::gfx_fill_rect_buffer_planes_ega}) {
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        set_fill_frame(r, s.row(r.y), s.stride(), entry);
        EntryCharge charge;
        ASSERT_TRUE(b.m.run(call_from_frame, RoutineKind::FAR, {r.x, r.y, r.w, r.h, 0x0D}).returned);
        const char* name = entry == Rid::gfx_fill_rect_buffer_planes_ega ? "4E91" : "4E7C";
        EXPECT_EQ(g_left.di, g_locals[1]) << name << ": DI from the row step";
        EXPECT_EQ(g_left.si, g_locals[0]) << name << ": SI from the start";
        EXPECT_EQ(g_left.bp, 0x2468) << name << ": BP from the saved DI";
        EXPECT_EQ(g_left.sp, 0xFFFE) << name << ": the return took the saved SI and BP";
        EXPECT_EQ(charge.block_at(0x4E39), 5u) << name << ": the exit's five at 2AF7:4E39";
    }
}

TEST(EgaFillRect, NarrowPlaneLoopReportsEachPlaneAndItsEntryRunsOn) {
    Bench whole;
    const Surface s{64, 24, {0x5000, 0, 0x5200, 0x5300}};
    paint_surface(whole, s);
    select_surface(whole, s);
    whole.m.traces.clear();
    ASSERT_TRUE(whole.m.call(Rid::gfx_fill_rect_ega, {6, 2, 4, 5, 0x0B}).returned);
    const uint32_t test_id = Here<Ega>::id_of(Rid::gfx_fill_rect_narrow_next_plane_ega);
    EXPECT_EQ(std::count(whole.m.traces.begin(), whole.m.traces.end(), test_id), 4);

    // Entered with the flags of a count that reached 0: the exit at once.
    Bench part;
    paint_surface(part, s);
    select_surface(part, s);
    g_entry = Rid::gfx_fill_rect_narrow_next_plane_ega;
    for (int i = 0; i < 4; i++) g_locals[i] = 0;
    g_regs[0] = 1, g_regs[1] = 0x03C0, g_regs[2] = uint16_t(Ega::cs::ctx_current + 2), g_regs[3] = 0x000B;
    cpu_regs.ZF = 1;
    EntryCharge charge;
    ASSERT_TRUE(part.m.run([] {
        Here<Ega> R{Rid::gfx_fill_rect_ega};
        R.enter_saving(8, Reg::SI, Reg::DI);
        cpu_regs.ZF = 1, cpu_regs.SF = 0, cpu_regs.OF = 0;
        Ega::fn[size_t(g_entry)]();
    }, RoutineKind::FAR, {6, 2, 4, 5, 0x0B}).returned);
    EXPECT_EQ(difference(surface_picture(part, s), surface_ground(s)), "");
    EXPECT_EQ(cpu_ip, 0x4E39) << "the jump to the exit, a poll point";
    // The JG that closes the loop falls through to the JMP to the exit at
    // 4E7E, then the exit's five: ADD SP,8; POP DI; POP SI; POP BP; RETF.
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{1, 1, 5}));
    EXPECT_EQ(charge.offsets(), (std::vector<uint16_t>{0x4E7C, 0x4E7E, 0x4E39}));
}

// The wide plane loop's last DEC AH falls through to the near JMP back to
// the exit at 2AF7:4E39, out of a short jump's reach: with every plane
// absent, AH = 4, each plane's test of its segment word and its four
// (SHR, ADD SI, DEC AH, the JNZ), then the JMP, then the exit's five.
TEST(EgaFillRect, WidePlaneLoopChargesTheJmpToTheExit) {
    Bench b;
    for (int i = 0; i < 4; i++) b.m.poke_word(b.cs, uint16_t(Ega::cs::ctx_current + 2 + 2 * i), 0);
    g_entry = Rid::gfx_fill_rect_buffer_planes_ega;
    g_locals[0] = 0, g_locals[1] = 1, g_locals[2] = 3, g_locals[3] = 0;
    g_regs[0] = 4, g_regs[1] = 0x0FF0, g_regs[2] = uint16_t(Ega::cs::ctx_current + 2), g_regs[3] = 0;
    EntryCharge charge;
    ASSERT_TRUE(b.m.run(run_from_frame, RoutineKind::FAR, {6, 2, 20, 3, 0x0B}).returned);
    EXPECT_EQ(cpu_ip, 0x4E39) << "the jump to the exit, a poll point";
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{1, 3, 4, 3, 4, 3, 4, 3, 4, 1, 5}));
    ASSERT_GE(charge.offsets().size(), 2u);
    EXPECT_EQ(charge.offsets().back(), 0x4E39);
}

// The wide plane loop's 82 bytes (4E91 to the screen stage at 4EE3) hold
// its instructions in their only short forms, so its places are fixed: each
// plane's pass begins at 4E93, past MOV AH,4, where the JNZ at its foot
// turns back, and the last pass falls into the near JMP to the exit at
// 4EE0. Two planes present and two absent, two rows; whichever way the run
// came in, from either entry of the fill or at 4E91.
TEST(EgaFillRect, WidePlaneLoopReportsItsHeadAndItsJumpToTheExitAtTheirPlaces) {
    const Surface s{64, 24, {0x5000, 0, 0x5200, 0}};
    const Rect r{6, 2, 20, 2};
    auto places = [](const std::vector<uint16_t>& at) {
        std::vector<uint16_t> v;
        for (uint16_t ip : at)
            if (ip == 0x4E93 || ip == 0x4EE0 || ip == 0x4E39) v.push_back(ip);
        return v;
    };
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_fill_rect_clipped_ega, Rid::gfx_fill_rect_buffer_planes_ega}) {
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        set_fill_frame(r, s.row(r.y), s.stride(), id);
        std::vector<uint16_t> blocks, polls;
        {
            EntryCharge charge;
            PollTrail trail(b.m.traces);
            if (id == Rid::gfx_fill_rect_buffer_planes_ega)
                ASSERT_TRUE(b.m.run(run_from_frame, RoutineKind::FAR, {r.x, r.y, r.w, r.h, 0x0B}).returned);
            else
                ASSERT_TRUE(b.m.call(id, {r.x, r.y, r.w, r.h, 0x0B}).returned);
            blocks = places(charge.offsets());
            for (const PollTrail::Poll& q : trail.polls) polls.push_back(q.target);
            polls = places(polls);
        }
        EXPECT_EQ(blocks, (std::vector<uint16_t>{0x4E93, 0x4E93, 0x4E93, 0x4E93, 0x4EE0, 0x4E39}));
        EXPECT_EQ(polls, (std::vector<uint16_t>{0x4E93, 0x4E93, 0x4E93, 0x4E39}));
    }
}

// The two-column plane loop's bytes (the 45 from its set-up at 4E4F to the
// JG at 4E7C, and the 17 of the AND arm from 4E80 to 4E91) fix its places:
// each plane's pass at 4E57, the OR arm's row at 4E6A, the plane's step at
// 4E75 (where the OR row's last pass, an absent plane's jump and the AND
// arm's jump back come), the JMP to the exit at 4E7E, the AND arm's row at
// 4E82 and its NOT DX after the row's last pass at 4E8D. Colour 1011b over
// planes 0, 2 and 3 (1 absent), two rows: OR, absent, AND, OR.
TEST(EgaFillRect, NarrowPlaneLoopReportsItsPlacesAtTheirOffsets) {
    const Surface s{64, 24, {0x5000, 0, 0x5200, 0x5300}};
    auto places = [](const std::vector<uint16_t>& at) {
        std::vector<uint16_t> v;
        for (uint16_t ip : at)
            for (uint16_t p : {0x4E57, 0x4E6A, 0x4E75, 0x4E7C, 0x4E7E, 0x4E82, 0x4E8D, 0x4E39})
                if (ip == p) v.push_back(ip);
        return v;
    };
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_fill_rect_clipped_ega}) {
        SCOPED_TRACE(id == Rid::gfx_fill_rect_ega ? "4D90" : "4D26");
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        std::vector<uint16_t> blocks, polls;
        {
            EntryCharge charge;
            PollTrail trail(b.m.traces);
            ASSERT_TRUE(b.m.call(id, {6, 2, 4, 2, 0x0B}).returned);
            blocks = places(charge.offsets());
            for (const PollTrail::Poll& q : trail.polls) polls.push_back(q.target);
            polls = places(polls);
        }
        EXPECT_EQ(blocks, (std::vector<uint16_t>{0x4E57, 0x4E6A, 0x4E6A, 0x4E75, 0x4E7C,                  // OR
                                                 0x4E57, 0x4E75, 0x4E7C,                                  // absent
                                                 0x4E57, 0x4E82, 0x4E82, 0x4E8D, 0x4E75, 0x4E7C,          // AND
                                                 0x4E57, 0x4E6A, 0x4E6A, 0x4E75, 0x4E7C, 0x4E7E, 0x4E39}));  // OR
        EXPECT_EQ(polls, (std::vector<uint16_t>{0x4E6A, 0x4E57, 0x4E57, 0x4E82, 0x4E75, 0x4E57, 0x4E6A, 0x4E39}));
    }
}

// Entered with the flags of a count still above 0 after plane 0, the loop
// fills the other planes as the body does.
TEST(EgaFillRect, NarrowPlaneLoopEntryGoesOnWithTheNextPlanes) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    const Rect r{6, 2, 4, 5};
    const uint8_t colour = 0x0B;
    std::vector<uint8_t> whole_planes;
    {
        Bench whole;
        paint_surface(whole, s);
        select_surface(whole, s);
        ASSERT_TRUE(whole.m.call(Rid::gfx_fill_rect_ega, {r.x, r.y, r.w, r.h, colour}).returned);
        for (int pl = 0; pl < 4; pl++)
            for (uint16_t i = 0; i < s.row(s.height); i++) whole_planes.push_back(whole.m.byte(s.planes[size_t(pl)], i));
    }
    Bench part;
    paint_surface(part, s);
    select_surface(part, s);
    std::vector<uint8_t> ground_plane0;
    for (uint16_t i = 0; i < s.row(s.height); i++) ground_plane0.push_back(part.m.byte(s.planes[0], i));
    g_entry = Rid::gfx_fill_rect_narrow_next_plane_ega;
    g_locals[0] = uint16_t(s.row(r.y) + 0), g_locals[1] = uint16_t(s.stride() - 1), g_locals[2] = 0, g_locals[3] = 0;
    g_regs[0] = 1, g_regs[1] = 0x03C0, g_regs[2] = uint16_t(Ega::cs::ctx_current + 4), g_regs[3] = 0x0300 | (colour >> 1);
    EntryCharge charge;
    ASSERT_TRUE(part.m.run([] {
        Here<Ega> R{Rid::gfx_fill_rect_ega};
        R.enter_saving(8, Reg::SI, Reg::DI);
        for (int i = 0; i < 4; i++) R.set_local(-6 - 2 * i, g_locals[i]);
        cpu_regs.CX = g_regs[0], cpu_regs.DX = g_regs[1], cpu_regs.SI = g_regs[2], cpu_regs.AX = g_regs[3];
        cpu_regs.BX = g_locals[1];
        cpu_regs.ZF = 0, cpu_regs.SF = 0, cpu_regs.OF = 0;
        Ega::fn[size_t(g_entry)]();
    }, RoutineKind::FAR, {r.x, r.y, r.w, r.h, colour}).returned);
    const size_t n = s.row(s.height);
    for (int pl = 0; pl < 4; pl++)
        for (uint16_t i = 0; i < n; i++)
            ASSERT_EQ(part.m.byte(s.planes[size_t(pl)], i), pl == 0 ? ground_plane0[i] : whole_planes[pl * n + i])
                << "plane " << pl << " byte " << i;
    // The JG taken back to the loop's top: no JMP on the way to the next
    // plane.
    EXPECT_EQ(charge.cycles(), 1u);
    // Its own identity once, on entry, though the three planes after it
    // come back to 4E7C.
    const uint32_t own = Here<Ega>::id_of(Rid::gfx_fill_rect_narrow_next_plane_ega);
    EXPECT_EQ(std::count(part.m.traces.begin(), part.m.traces.end(), own), 1);
}

// The jumps back to the exits are poll points. On the screen the fill's and
// the AND and OR rectangles' two-column and wider paths jump back to the
// common exit (the one-column path and the XOR rectangle's run on into it,
// and the AND's and OR's jump from there past their plane loops to the
// routine's exit goes forward: no tick inside the routine): with one row, where the
// passes' loops turn back nowhere, a timer interrupt waiting for a poll is
// taken there, after the last pixel and before the exit's bit mask FFh. Off
// the screen the fill's exit (2AF7:4E39) lies below its two-column and wider
// plane loops: the last poll point before the return is the jump to it.
TEST(EgaFillRect, TheJumpsBackToTheExitArePollPoints) {
    struct Case {
        Rid id;
        Rect r;
        bool tick;
    };
    const Case screen[] = {
        {Rid::gfx_fill_rect_ega, {6, 2, 4, 1}, true},          {Rid::gfx_fill_rect_ega, {6, 2, 12, 1}, true},
        {Rid::gfx_fill_rect_ega, {1, 2, 2, 1}, false},         {Rid::gfx_and_colour_rect_ega, {6, 2, 4, 1}, true},
        {Rid::gfx_and_colour_rect_ega, {6, 2, 12, 1}, true},   {Rid::gfx_or_colour_rect_ega, {6, 2, 4, 1}, true},
        {Rid::gfx_or_colour_rect_ega, {6, 2, 12, 1}, true},     {Rid::gfx_xor_rect_ega, {6, 2, 4, 1}, false},
        {Rid::gfx_xor_rect_ega, {6, 2, 12, 1}, false},        {Rid::gfx_and_colour_rect_ega, {1, 2, 2, 1}, false},
        {Rid::gfx_or_colour_rect_ega, {1, 2, 2, 1}, false},
    };
    for (const Case& c : screen) {
        SCOPED_TRACE(testing::Message() << "entry " << int(c.id) << " width " << c.r.w);
        Bench b;
        b.paint_ground(0);
        b.select_page(0);
        b.m.outs.clear();
        size_t outs_seen = 0;
        {
            FirstTick<M> tick(b.m, Rid::timer_isr, [&] { outs_seen = b.m.outs.size(); });
            ASSERT_TRUE(b.m.call(c.id, {c.r.x, c.r.y, c.r.w, c.r.h, 0x0B}).returned);
            ASSERT_EQ(tick.taken(), c.tick);
        }
        if (!c.tick) continue;
        ASSERT_GE(b.m.outs.size(), outs_seen + 2);
        EXPECT_EQ(b.m.outs[outs_seen], (std::pair<uint16_t, uint8_t>{0x3CE, 8})) << "the exit's first write after the tick";
        EXPECT_EQ(b.m.outs[outs_seen + 1], (std::pair<uint16_t, uint8_t>{0x3CF, 0xFF}));
    }
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (Rect r : {Rect{6, 2, 4, 3}, Rect{6, 2, 20, 3}}) {
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        ASSERT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {r.x, r.y, r.w, r.h, 0x0B}).returned);
        EXPECT_EQ(cpu_ip, 0x4E39) << "width " << r.w;
    }
}

// Every way out of the fill but its screen stage leaves through the exit at
// 2AF7:4E39 (ADD SP,8; POP DI; POP SI; POP BP; RETF): its block of five is
// the last, at that offset, whichever entry the run came in by.
TEST(EgaFillRect, EveryOffScreenAndEmptyWayLeavesThroughTheExit) {
    struct Case {
        const char* name;
        Rid id;
        Rect r;
    };
    const Case cases[] = {
        {"one column", Rid::gfx_fill_rect_ega, {9, 2, 3, 3}},
        {"two columns", Rid::gfx_fill_rect_ega, {6, 2, 4, 3}},
        {"wide", Rid::gfx_fill_rect_ega, {6, 2, 20, 3}},
        {"wide, clipped entry", Rid::gfx_fill_rect_clipped_ega, {6, 2, 20, 3}},
        {"no width", Rid::gfx_fill_rect_ega, {6, 2, 0, 3}},
        {"no height, clipped entry", Rid::gfx_fill_rect_clipped_ega, {6, 2, 4, -1}},
        {"clipped away", Rid::gfx_fill_rect_clipped_ega, {-40, 2, 8, 3}},
    };
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    for (const Case& c : cases) {
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        EntryCharge charge;
        ASSERT_TRUE(b.m.call(c.id, {c.r.x, c.r.y, c.r.w, c.r.h, 0x0B}).returned) << c.name;
        ASSERT_FALSE(charge.offsets().empty()) << c.name;
        EXPECT_EQ(charge.offsets().back(), 0x4E39) << c.name;
        EXPECT_EQ(charge.charges().back(), 5u) << c.name;
    }
}

// The fill's blocks that begin at a place inside its body report that
// place whichever entry the flow came in by: the screen stage's first seven
// at 2AF7:4EE3, the two-column plane loop's set-up (three) at 2AF7:4E4F and
// its closing JG at 2AF7:4E7C once per plane, the wide plane loop's AH = 4
// at 2AF7:4E91.
TEST(EgaFillRect, BlocksAtThePlacesInsideTheBodyReportThemFromEitherEntry) {
    struct Case {
        const char* name;
        bool screen;
        Rect r;
        std::vector<std::pair<uint16_t, std::vector<uint64_t>>> places;  // each place's charges in order
    };
    const Case cases[] = {
        {"screen, two columns", true, {6, 2, 4, 3}, {{0x4EE3, {7}}, {0x4E4F, {}}, {0x4E7C, {}}, {0x4E91, {}}}},
        {"screen, wide", true, {6, 2, 20, 3}, {{0x4EE3, {7}}, {0x4E4F, {}}, {0x4E7C, {}}, {0x4E91, {}}}},
        {"planes, two columns", false, {6, 2, 4, 3}, {{0x4EE3, {}}, {0x4E4F, {3}}, {0x4E7C, {1, 1, 1, 1}}, {0x4E91, {}}}},
        {"planes, wide", false, {6, 2, 20, 3}, {{0x4EE3, {}}, {0x4E4F, {}}, {0x4E7C, {}}, {0x4E91, {1}}}},
    };
    const Surface s{64, 24, {0x5000, 0, 0x5200, 0x5300}};
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_fill_rect_clipped_ega})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (id == Rid::gfx_fill_rect_ega ? "4D90 " : "4D26 ") << c.name);
            Bench b;
            if (c.screen) {
                b.paint_ground(0);
                b.select_page(0);
            } else {
                paint_surface(b, s);
                select_surface(b, s);
            }
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(id, {c.r.x, c.r.y, c.r.w, c.r.h, 0x0B}).returned);
            const std::vector<uint16_t> at = charge.offsets();
            const std::vector<uint64_t> cost = charge.charges();
            for (const auto& [place, want] : c.places) {
                std::vector<uint64_t> got;
                for (size_t i = 0; i < at.size(); i++)
                    if (at[i] == place) got.push_back(cost[i]);
                EXPECT_EQ(got, want) << "at " << std::hex << place;
            }
        }
}

// The screen stage's stretches, rows of two: the masks into BX and the
// mode and Map Mask writes (the fill's seven at 4EE3; the AND's and OR's
// nine, their function written too); n worked out and stored and the
// three-way test (the one column's JL taken: 3, the others' JZ too: 4);
// each column's Bit Mask write (the path's first with MOV DX,3CEh, the one
// column's with AND AH,BL), its DI, the height and the colour, then its
// rows, four each; the middle pass's Bit Mask, colour, DI, rows and step
// (8), each row's count, three a byte and its step; the JMP back; the
// close's Bit Mask, function and mode writes, two each; the exit. The
// fill's stage ends in its own exit; the AND's and OR's screen path lies
// before their off-screen planes and jumps past them to the one exit.
TEST(EgaFillRect, TheScreenStageChargesEachStepsInstructions) {
    struct Case {
        const char* name;
        Rect r;
        std::vector<uint64_t> passes;  // from the test on to the JMP back
    };
    const Case cases[] = {
        {"one column", {3, 4, 2, 2}, {3, 8, 4, 4}},
        {"two columns", {6, 4, 4, 2}, {3, 1, 7, 4, 4, 7, 4, 4, 1}},
        {"wide", {6, 4, 20, 2}, {3, 1, 7, 4, 4, 8, 4, 4, 8, 1, 3, 3, 3, 1, 3, 3, 3, 1}},
    };
    struct Entry {
        Rid id;
        uint64_t writes, close;
        bool jump;  // the JMP to the exit
    };
    for (Entry e : {Entry{Rid::gfx_fill_rect_ega, 7, 4, false}, Entry{Rid::gfx_and_colour_rect_ega, 9, 6, true},
                    Entry{Rid::gfx_or_colour_rect_ega, 9, 6, true}, Entry{Rid::gfx_and_rect_clipped_ega, 9, 6, true},
                    Entry{Rid::gfx_or_rect_clipped_ega, 9, 6, true}})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "entry " << int(e.id) << " " << c.name);
            Bench b;
            b.paint_ground(0);
            b.select_page(0);
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(e.id, {c.r.x, c.r.y, c.r.w, c.r.h, 0x0B}).returned);
            std::vector<uint64_t> want{e.writes};
            want.insert(want.end(), c.passes.begin(), c.passes.end());
            want.push_back(e.close);
            if (e.jump) want.push_back(1);
            want.push_back(5);
            const std::vector<uint64_t> got = charge.charges();
            ASSERT_GE(got.size(), want.size());
            EXPECT_EQ(std::vector<uint64_t>(got.end() - long(want.size()), got.end()), want);
        }
}

// The fill's, AND's and OR's common checks send an empty rectangle back to
// the JMP to the exit in the three bytes before the unclipped entry
// (2AF7:4D8D for the fill, AF0B for the AND): a poll point there, and the
// JMP one instruction more than the XOR rectangle's plain return. Both
// entries of each reach the checks: inside the clip window nothing is cut.
TEST(EgaCombineRect, TheEmptyRectanglesJumpBackToTheExitAndPoll) {
    struct Case {
        Rid id, xor_twin;
        uint16_t back;  // 0: no poll
    };
    const Case cases[] = {
        {Rid::gfx_fill_rect_ega, Rid::gfx_xor_rect_ega, 0x4D8D},
        {Rid::gfx_fill_rect_clipped_ega, Rid::gfx_xor_rect_clipped_ega, 0x4D8D},
        {Rid::gfx_and_colour_rect_ega, Rid::gfx_xor_rect_ega, 0xAF0B},
        {Rid::gfx_and_rect_clipped_ega, Rid::gfx_xor_rect_clipped_ega, 0xAF0B},
        {Rid::gfx_or_colour_rect_ega, Rid::gfx_xor_rect_ega, 0xB873},
        {Rid::gfx_or_rect_clipped_ega, Rid::gfx_xor_rect_clipped_ega, 0xB873},
        {Rid::gfx_xor_rect_ega, Rid::gfx_xor_rect_ega, 0},
        {Rid::gfx_xor_rect_clipped_ega, Rid::gfx_xor_rect_clipped_ega, 0},
    };
    auto cycles = [](Bench& b, Rid id, Rect r) {
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(b.m.call(id, {r.x, r.y, r.w, r.h, 0x05}).returned);
        return cpu_cycles - before;
    };
    for (const Case& c : cases)
        for (Rect r : {Rect{16, 4, 0, 3}, Rect{16, 4, 8, -1}}) {
            SCOPED_TRACE(testing::Message() << "entry " << int(c.id) << ", " << r.w << " by " << r.h);
            Bench b;
            b.paint_ground(0);
            b.select_page(0);
            ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 320, 0, 200}).returned);
            b.m.outs.clear();
            uint16_t back = 0;
            {
                FirstTick<M> tick(b.m, Rid::timer_isr);
                ASSERT_TRUE(b.m.call(c.id, {r.x, r.y, r.w, r.h, 0x05}).returned);
                if (tick.taken()) back = tick.back;
            }
            EXPECT_EQ(back, c.back);
            EXPECT_TRUE(b.m.outs.empty());
            if (c.back) {  // the JMP is charged where it lies
                EntryCharge charge;
                ASSERT_TRUE(b.m.call(c.id, {r.x, r.y, r.w, r.h, 0x05}).returned);
                EXPECT_EQ(charge.block_at(c.back), 1u) << ::testing::PrintToString(charge.offsets());
            }
            EXPECT_EQ(cycles(b, c.id, r), cycles(b, c.xor_twin, r) + (c.back ? 1 : 0));
        }
}

// A rectangle the clip leaves with no width or no height, at any of its
// four edges: the fill's, AND's and OR's clips jump forward to the JMP to
// the exit in the three bytes before the unclipped entry (the exit lies out
// of a short jump's reach), so no poll point on the way, and that JMP is
// one instruction more than the XOR clip's own return. Window: columns 2
// to 12 (pixels 16 to 96), rows 10 to 150.
TEST(EgaCombineRect, ARectangleTheClipEmptiesRunsOnToTheJmpToTheExit) {
    struct Case {
        Rid id;
        uint16_t jump;
    };
    const Case cases[] = {
        {Rid::gfx_fill_rect_clipped_ega, 0x4D8D},
        {Rid::gfx_and_rect_clipped_ega, 0xAF0B},
        {Rid::gfx_or_rect_clipped_ega, 0xB873},
    };
    auto cycles = [](Bench& b, Rid id, Rect r) {
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(b.m.call(id, {r.x, r.y, r.w, r.h, 0x05}).returned);
        return cpu_cycles - before;
    };
    for (const Case& c : cases)
        for (Rect r : {Rect{0, 30, 16, 5}, Rect{96, 30, 10, 5}, Rect{30, 0, 5, 10}, Rect{30, 150, 5, 5}}) {
            SCOPED_TRACE(testing::Message() << Ega::addr[size_t(c.id)].name << " at " << r.x << "," << r.y);
            Bench b;
            b.paint_ground(0);
            b.select_page(0);
            ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {20, 100, 10, 150}).returned);
            b.m.outs.clear();
            {
                FirstTick<M> tick(b.m, Rid::timer_isr);
                ASSERT_TRUE(b.m.call(c.id, {r.x, r.y, r.w, r.h, 0x05}).returned);
                EXPECT_FALSE(tick.taken());
            }
            EXPECT_TRUE(b.m.outs.empty());
            {
                EntryCharge charge;
                ASSERT_TRUE(b.m.call(c.id, {r.x, r.y, r.w, r.h, 0x05}).returned);
                EXPECT_EQ(charge.block_at(c.jump), 1u) << ::testing::PrintToString(charge.offsets());
                EXPECT_EQ(charge.charges().back(), 5u) << "the exit";
            }
            EXPECT_EQ(cycles(b, c.id, r), cycles(b, Rid::gfx_xor_rect_clipped_ega, r) + 1);
        }
}

// The AND's and OR's one exit has two ways in: the screen path jumps past
// the off-screen planes to it (see the screen stage's charges), and the
// plane loop's last pass runs on into it: the fourth plane's step (4),
// then the exit's five, from either entry and for every shape.
TEST(EgaCombineRect, OffTheScreenThePlaneLoopRunsOnIntoTheExit) {
    for (Rid id : {Rid::gfx_and_colour_rect_ega, Rid::gfx_and_rect_clipped_ega, Rid::gfx_or_colour_rect_ega,
                   Rid::gfx_or_rect_clipped_ega})
        for (Rect r : {Rect{9, 2, 3, 3}, Rect{6, 2, 4, 3}, Rect{6, 2, 20, 3}}) {
            SCOPED_TRACE(testing::Message() << Ega::addr[size_t(id)].name << " width " << r.w);
            Bench b;
            paint_surface(b, FOUR);
            select_surface(b, FOUR);
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(id, {r.x, r.y, r.w, r.h, 0x06}).returned);
            const std::vector<uint64_t> got = charge.charges();
            ASSERT_GE(got.size(), 2u);
            EXPECT_EQ(std::vector<uint64_t>(got.end() - 2, got.end()), (std::vector<uint64_t>{4, 5}));
        }
}

// The XOR rectangle's entries charge their frame (PUSH BP, MOV BP,SP, PUSH
// SI, PUSH DI, SUB SP,8) at their own places; the body's checks begin at
// 2AF7:C4F6 whichever entry came in: CLD and the width's CMP and JLE, then
// the height's two on their own, so an empty height pays for its test. One
// byte on the screen: the set-up's 28 (the target's test and jump
// among them), the masks kept and the three
// register writes (9), the three-way test (3), the column's Bit Mask,
// start, height and value (8), its row, the close's three writes (6).
TEST(EgaCombineRect, TheXorEntriesChargeTheirFrameAndTheBodyChecksAtC4F6) {
    struct Case {
        Rid id;
        Rect r;
        std::vector<uint64_t> tail;  // the charges from the block at C4F6 on
    };
    const Case cases[] = {
        {Rid::gfx_xor_rect_ega, {16, 4, 0, 3}, {3, 5}},
        {Rid::gfx_xor_rect_ega, {16, 4, 8, -1}, {3, 2, 5}},
        {Rid::gfx_xor_rect_clipped_ega, {16, 4, 8, -1}, {3, 2, 5}},
        {Rid::gfx_xor_rect_ega, {16, 4, 8, 1}, {3, 2, 28, 9, 3, 8, 4, 6, 5}},
    };
    for (const Case& c : cases) {
        const bool clipped = c.id == Rid::gfx_xor_rect_clipped_ega;
        SCOPED_TRACE(testing::Message() << (clipped ? "C484 " : "C4EE ") << c.r.w << " by " << c.r.h);
        Bench b;
        b.paint_ground(0);
        b.select_page(0);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 320, 0, 200}).returned);
        EntryCharge charge;
        ASSERT_TRUE(b.m.call(c.id, {c.r.x, c.r.y, c.r.w, c.r.h, 0x05}).returned);
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> cost = charge.charges();
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(at[0], clipped ? 0xC484 : 0xC4EE);
        EXPECT_EQ(cost[0], 5u) << "the frame";
        size_t body = 0;
        while (body < at.size() && at[body] != 0xC4F6) body++;
        ASSERT_LT(body, at.size()) << "no block at C4F6";
        EXPECT_EQ(body, clipped ? 5u : 1u) << "the clip's blocks between";
        EXPECT_EQ(std::vector<uint64_t>(cost.begin() + long(body), cost.end()), c.tail);
    }
}

// Every rectangle entry first charges its frame, five instructions at its
// own place, before the clip or the size checks.
TEST(EgaCombineRect, EveryEntryChargesItsFrameFirst) {
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_fill_rect_clipped_ega, Rid::gfx_and_colour_rect_ega,
                   Rid::gfx_and_rect_clipped_ega, Rid::gfx_or_colour_rect_ega, Rid::gfx_or_rect_clipped_ega,
                   Rid::gfx_xor_rect_ega, Rid::gfx_xor_rect_clipped_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        Bench b;
        b.paint_ground(0);
        b.select_page(0);
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 320, 0, 200}).returned);
        EntryCharge charge;
        ASSERT_TRUE(b.m.call(id, {16, 4, 8, 2, 0x05}).returned);
        ASSERT_FALSE(charge.offsets().empty());
        EXPECT_EQ(charge.offsets()[0], Ega::addr[size_t(id)].off);
        EXPECT_EQ(charge.charges()[0], 5u);
    }
}

// On the screen the fill and the AND and OR rectangles leave their two- and
// many-column paths by a JMP back to the common exit, an instruction of its
// own; the one-column path runs on into the exit, and the XOR body has no
// jump. Against the XOR twin each thus costs one more over two or more
// columns than over one.
TEST(EgaCombineRect, TheJumpsBackToTheScreenExitAreCharged) {
    auto cycles = [](Rid id, Rect r) {
        Bench b;
        b.paint_ground(0);
        b.select_page(0);
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(b.m.call(id, {r.x, r.y, r.w, r.h, 0x05}).returned);
        return int64_t(cpu_cycles - before);
    };
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_and_colour_rect_ega, Rid::gfx_or_colour_rect_ega}) {
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        auto over_xor = [&](Rect r) { return cycles(id, r) - cycles(Rid::gfx_xor_rect_ega, r); };
        const int64_t one = over_xor(Rect{17, 4, 5, 3});
        EXPECT_EQ(over_xor(Rect{17, 4, 12, 3}), one + 1) << "two columns";
        EXPECT_EQ(over_xor(Rect{17, 4, 40, 3}), one + 1) << "many columns";
    }
}

// Off the screen the AND and OR rectangles' middle bytes are a loop of their
// own, its back edge a poll point: with one row, a timer interrupt waiting
// for a poll is taken among plane 0's middle bytes, before the row's right
// edge byte is written.
TEST(EgaCombineRect, TheMiddleByteLoopOffScreenPolls) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    const uint16_t right_edge = uint16_t(s.row(2) + 6);  // x 8 to 55: byte columns 1 to 6
    for (auto [id, colour] : {std::pair{Rid::gfx_and_colour_rect_ega, 0x00}, std::pair{Rid::gfx_or_colour_rect_ega, 0x0F}}) {
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        const uint8_t before = b.m.byte(s.planes[0], right_edge);
        uint8_t seen = 0;
        {
            FirstTick<M> tick(b.m, Rid::timer_isr, [&] { seen = b.m.byte(s.planes[0], right_edge); });
            ASSERT_TRUE(b.m.call(id, {8, 2, 48, 1, colour}).returned);
            ASSERT_TRUE(tick.taken());
        }
        EXPECT_EQ(seen, before) << "entry " << int(id) << ": taken before the right edge";
        EXPECT_EQ(b.m.byte(s.planes[0], right_edge), colour ? 0xFF : 0x00);
    }
}

// Off the screen a one-column rectangle walks each present plane's rows, a
// loop whose back edge polls after every row but the last, then its plane
// loop's back edge polls after every plane but the last (an absent plane's
// too, and the XOR's planes whose colour bit is clear). Every poll point
// ticks; each is listed with ES:DI, the plane and the row it comes back to.
TEST(EgaFillRect, OneColumnOffScreenPollsAtEachRowAndPlaneBackEdgeOnly) {
    const Surface s{64, 24, {0x5000, 0, 0x5200, 0x5300}};
    const Rect r{9, 2, 3, 3};  // byte column 1 alone
    const uint16_t start = uint16_t(s.row(r.y) + 1);
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_and_colour_rect_ega, Rid::gfx_or_colour_rect_ega, Rid::gfx_xor_rect_ega})
        for (uint8_t colour : {uint8_t(0x0B), uint8_t(0x06)}) {
            SCOPED_TRACE(testing::Message() << "entry " << int(id) << " colour " << int(colour));
            std::vector<std::pair<uint16_t, uint16_t>> want;
            const std::pair<uint16_t, uint16_t> unknown{0xFFFF, 0xFFFF};  // before the first plane walked
            std::pair<uint16_t, uint16_t> at = unknown;
            for (int p = 0; p < 4; p++) {
                const bool walked = s.planes[size_t(p)] != 0 && (id != Rid::gfx_xor_rect_ega || (colour >> p & 1));
                if (walked) {
                    for (int k = 1; k < r.h; k++) want.push_back({s.planes[size_t(p)], uint16_t(start + k * s.stride())});
                    at = {s.planes[size_t(p)], uint16_t(start + r.h * s.stride())};
                }
                if (p < 3) want.push_back(at);
            }
            Bench b;
            paint_surface(b, s);
            select_surface(b, s);
            std::vector<std::pair<uint16_t, uint16_t>> got;
            {
                PollTrail trail(b.m.traces);
                ASSERT_TRUE(b.m.call(id, {r.x, r.y, r.w, r.h, colour}).returned);
                for (const PollTrail::Poll& q : trail.polls) got.push_back({q.regs.ES, q.regs.DI});
            }
            for (size_t i = 0; i < want.size() && i < got.size(); i++)
                if (want[i] == unknown) want[i] = got[i];
            EXPECT_EQ(got, want);
        }
}

// Off the screen a wider AND, OR or XOR rectangle walks each plane's rows:
// its middle-byte loop polls between its bytes (middle bytes - 1 a row),
// the row loop after every row but the last and the plane loop after every
// plane but the last. Every poll point ticks; each is listed with ES:DI.
TEST(EgaCombineRect, WideOffScreenPollsBetweenMiddleBytesRowsAndPlanes) {
    const Surface s{64, 24, {0x5000, 0x5100, 0x5200, 0x5300}};
    const Rect r{8, 2, 48, 2};  // byte columns 1 to 6: four middle bytes a row
    const uint16_t start = uint16_t(s.row(r.y) + 1);
    constexpr int MIDDLE = 4;
    std::vector<std::pair<uint16_t, uint16_t>> want;
    for (int p = 0; p < 4; p++) {
        for (int k = 0; k < r.h; k++) {
            const uint16_t row = uint16_t(start + k * s.stride());
            for (int j = 1; j < MIDDLE; j++) want.push_back({s.planes[size_t(p)], uint16_t(row + 1 + j)});
            if (k + 1 < r.h) want.push_back({s.planes[size_t(p)], uint16_t(row + s.stride())});
        }
        if (p < 3) want.push_back({s.planes[size_t(p)], uint16_t(start + r.h * s.stride())});
    }
    for (Rid id : {Rid::gfx_and_colour_rect_ega, Rid::gfx_or_colour_rect_ega, Rid::gfx_xor_rect_ega}) {
        SCOPED_TRACE(testing::Message() << "entry " << int(id));
        Bench b;
        paint_surface(b, s);
        select_surface(b, s);
        std::vector<std::pair<uint16_t, uint16_t>> got;
        {
            PollTrail trail(b.m.traces);
            ASSERT_TRUE(b.m.call(id, {r.x, r.y, r.w, r.h, uint16_t(0x0F)}).returned);
            for (const PollTrail::Poll& q : trail.polls) got.push_back({q.regs.ES, q.regs.DI});
        }
        EXPECT_EQ(got, want);
    }
}

// A right end past 32767 wraps: the rightmost byte column lies left of
// the first, the middle count is negative, and every rectangle takes the
// one-column shape off the screen, as it does on the screen: the first
// row's byte at column 4095, the second a step [BP-8] on (the stride less
// the negative column count CX = -8191), and nothing else. The XOR
// rectangle steps its rows by the stride itself.
TEST(EgaFillRect, ARightEndThatWrapsTakesTheOneColumnShapeOffScreen) {
    const Surface s{64, 24, {0x5000, 0x5400, 0x5800, 0x5C00}};
    const Rect r{32760, 1, 16, 2};
    const uint16_t first = uint16_t(s.row(1) + 4095);
    struct Case {
        Rid id;
        uint8_t colour;
        uint8_t (*want)(uint8_t);
    };
    const Case cases[] = {
        {Rid::gfx_fill_rect_ega, 0x0F, [](uint8_t) { return uint8_t(0xFF); }},
        {Rid::gfx_or_colour_rect_ega, 0x0F, [](uint8_t) { return uint8_t(0xFF); }},
        {Rid::gfx_and_colour_rect_ega, 0x00, [](uint8_t) { return uint8_t(0x00); }},
        {Rid::gfx_xor_rect_ega, 0x0F, [](uint8_t v) { return uint8_t(~v); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << int(k.id));
        Bench b;
        paint_surface(b, s);
        for (uint16_t seg : s.planes)
            for (uint16_t i = 0x1000; i < 0x4000; i++) b.m.poke(seg, i, {uint8_t(i * 13 + 5)});
        select_surface(b, s);
        std::vector<std::vector<uint8_t>> before;
        for (uint16_t seg : s.planes) {
            before.emplace_back();
            for (uint16_t i = 0; i < 0x4000; i++) before.back().push_back(b.m.byte(seg, i));
        }
        ASSERT_TRUE(b.m.call(k.id, {r.x, r.y, r.w, r.h, k.colour}).returned);
        const uint16_t second = uint16_t(first + s.stride() + (k.id == Rid::gfx_xor_rect_ega ? 0 : 8191));
        for (size_t p = 0; p < 4; p++)
            for (uint16_t i = 0; i < 0x4000; i++) {
                const bool in = i == first || i == second;
                const uint8_t old = before[p][i];
                ASSERT_EQ(b.m.byte(s.planes[p], i), in ? k.want(old) : old) << "plane " << p << " byte " << i;
            }
    }
}

TEST(EgaFillRect, ThirdEntryIsTheUntranslatedStop) {
    Bench b;
    CallResult r = b.m.call(Rid::gfx_fill_rect_third_entry_ega, {0, 0, 8, 8, 1});
    EXPECT_TRUE(r.stopped);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The charges from the first block past the size checks to the return, of
// `id` on `x`, one row high, in the colour given.
std::vector<uint64_t> rect_tail(Rid id, const Surface* s, int16_t x, int16_t w, int16_t colour) {
    Bench b;
    if (s) {
        select_surface(b, *s);
    } else {
        b.paint_ground(0);
        b.select_page(0);
    }
    EntryCharge charge;
    EXPECT_TRUE(b.m.call(id, {x, int16_t(4), w, int16_t(1), colour}).returned);
    const std::vector<uint64_t> c = charge.charges();
    EXPECT_GE(c.size(), 4u);
    return std::vector<uint64_t>(c.begin() + 3, c.end());  // the frame, CLD and the width's test, the height's
}

// Every rectangle's set-up charges the fewest instructions its steps take
// (ES, the left column and its mask, the last pixel, the right mask, CX,
// the start and the step: 26) with the target's compare and jump: 28, on
// the screen and off it.
TEST(EgaCombineRect, TheSetUpChargesEachStepAndTheTargetsTest) {
    const Surface one{64, 24, {0x5000, 0, 0, 0}};
    for (Rid id : {Rid::gfx_fill_rect_ega, Rid::gfx_and_colour_rect_ega, Rid::gfx_or_colour_rect_ega, Rid::gfx_xor_rect_ega})
        for (const Surface* s : {static_cast<const Surface*>(nullptr), &one}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + (s ? ", surface" : ", screen"));
            const std::vector<uint64_t> tail = rect_tail(id, s, 16, 8, 1);
            ASSERT_FALSE(tail.empty());
            EXPECT_EQ(tail[0], 28u);
        }
}

// Off the screen the AND, OR and XOR rectangles take the JMP to their plane
// loops past the screen path (1), choose the shape (DEC CX, MOV
// [BP-10],CX, JL; the JZ past it), then take each plane: its tests
// (4); where present ES, DI and the rows (3) and each row (one or two
// columns 5; wider 7 and 3 a middle byte); after it the colour shifted,
// SI + 2, the count and the jump back (4); then the exit (5). Plane 0 of
// four present, one row, the colour writing it: one column, two, and four
// (two middle bytes).
TEST(EgaCombineRect, OffTheScreenEachPlaneAndShapeChargesItsSteps) {
    const Surface one{64, 24, {0x5000, 0, 0, 0}};
    struct Shape {
        int16_t x, w;
        uint64_t choice, row;
    };
    for (Rid id : {Rid::gfx_and_colour_rect_ega, Rid::gfx_or_colour_rect_ega, Rid::gfx_xor_rect_ega})
        for (const Shape& sh : {Shape{17, 3, 3, 5}, Shape{20, 8, 4, 5}, Shape{16, 32, 4, 7 + 3 * 2}}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(id)].name) + ", width " + std::to_string(sh.w));
            const std::vector<uint64_t> tail = rect_tail(id, &one, sh.x, sh.w, id == Rid::gfx_and_colour_rect_ega ? 0 : 1);
            uint64_t sum = 0;
            for (size_t i = 1; i < tail.size(); i++) sum += tail[i];
            EXPECT_EQ(sum, 1 + sh.choice + (4 + 3 + sh.row + 4) + 3 * (4 + 4) + 5);
        }
}

// The fill off the screen: DEC CX, MOV [BP-10],CX, MOV SI,0BF8Ch and the
// JL; past it the JZ. One column: its set-up (4), each plane's segment test
// (3), where present ES, DI, the rows and the colour's test (5), the AND
// arm's NOT before and after its rows or the OR arm's JMP (1 or 2), each
// row 4; after each plane the colour shifted, SI + 2, the count and the
// jump back (4); the exit (5). Two columns: the set-up at 4E4F (3), each
// plane's test (3), where present its loads and test (5), each row 5, the
// AND arm's NOT DX before its rows and NOT DX and the JMP back after them
// (3; the OR arm none), the plane's step (3) and its JG at 4E7C (1), the
// JMP back to the exit (1) and the exit. Plane 0 of four present, one row,
// colour bit 0 set and clear.
TEST(EgaFillRect, OffTheScreenTheNarrowShapesChargeEachStep) {
    const Surface one{64, 24, {0x5000, 0, 0, 0}};
    for (int16_t colour : {0, 1}) {
        const uint64_t arm = colour ? 1 : 2, narrow_arm = colour ? 0 : 3;
        SCOPED_TRACE(testing::Message() << "colour " << colour);
        auto sum = [&](int16_t x, int16_t w) {
            const std::vector<uint64_t> tail = rect_tail(Rid::gfx_fill_rect_ega, &one, x, w, colour);
            uint64_t n = 0;
            for (size_t i = 1; i < tail.size(); i++) n += tail[i];
            return n;
        };
        EXPECT_EQ(sum(17, 3), 4 + 4 + (3 + 5 + arm + 4 + 4) + 3 * (3 + 4) + 5) << "one column";
        EXPECT_EQ(sum(20, 8), 4 + 1 + 3 + (3 + 5 + narrow_arm + 5 + 3 + 1) + 3 * (3 + 3 + 1) + 1 + 5) << "two columns";
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The pixels' charges by path, each exit's POP BP and RETF included: the
// clipped entry's frame and y's load with each compare and jump (5, 2),
// x's column with each of its (5, 2), then the JMP into the unclipped
// plotter's body behind its frame (1) and that body's column, offset, x AND
// 7 and the target's test (12); the unclipped entry's frame and body (14). On
// the screen ES, each register write's loads and OUT (4, 4, 2; 2, 2) and
// the latches' read with the colour's write (3); off it the bit, its
// complement, the colour, the plane word and count (6), each plane's test
// (2), a present one's ES, colour test and OR with its JMP (5) or AND (4),
// and each plane's step (4). Plane 0 alone present off the screen.
TEST(EgaPixel, EachPathChargesItsSteps) {
    const Surface one{64, 24, {0x5000, 0, 0, 0}};
    const uint64_t screen = 4 + 4 + 2 + 3 + 2 + 2 + 5 * uint64_t(cpu_io_wait_out_word);
    struct Case {
        const char* what;
        Rid id;
        bool on_screen;
        int16_t x, y, colour;
        uint64_t cost;
    };
    const Rid clipped = Rid::gfx_put_pixel_clipped_ega, plain = Rid::gfx_put_pixel_ega;
    const Case cases[] = {
        {"above the window", clipped, true, 40, 9, 1, 5 + 2},
        {"below it", clipped, true, 40, 30, 1, 5 + 2 + 2},
        {"left of it", clipped, true, 15, 20, 1, 7 + 5 + 2},
        {"right of it", clipped, true, 48, 20, 1, 7 + 7 + 2},
        {"clipped, on the screen", clipped, true, 40, 20, 1, 7 + 7 + 1 + 12 + screen + 2},
        {"clipped, set off it", clipped, false, 40, 20, 1, 7 + 7 + 1 + 12 + 6 + (2 + 5 + 4) + 3 * (2 + 4) + 2},
        {"clipped, cleared off it", clipped, false, 40, 20, 0, 7 + 7 + 1 + 12 + 6 + (2 + 4 + 4) + 3 * (2 + 4) + 2},
        {"on the screen", plain, true, 40, 20, 1, 14 + screen + 2},
        {"set off it", plain, false, 40, 20, 1, 14 + 6 + (2 + 5 + 4) + 3 * (2 + 4) + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        if (c.on_screen) {
            b.paint_ground(0);
            b.select_page(0);
        } else {
            select_surface(b, one);
        }
        ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {16, 48, 10, 30}).returned);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(b.m.call(c.id, {c.x, c.y, c.colour}).returned);
        EXPECT_EQ(cpu_cycles - before, c.cost);
    }
}

}  // namespace JABWELL_TEST_ID
