// XOR rectangles against a per-pixel reference: clipped and unclipped, and
// the same rectangle twice leaves the surface as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

void reference_xor(Picture& p, Rect r, uint8_t v, Clip c) {
    for (int j = std::max(int(r.y), int(c.y0)); j < std::min(r.y + r.h, int(c.y1)); j++)
        for (int i = std::max(int(r.x), int(c.x0)); i < std::min(r.x + r.w, int(c.x1)); i++) p.at(i, j) ^= v;
}

TEST(VgaXorRect, UnclippedMatchesTheReferenceForEveryWidth) {
    const Surface surfaces[] = {SMALL, SCREEN};
    for (const Surface& s : surfaces)
        for (int16_t w : {1, 2, 3, 5, 7, 33})
            for (int16_t x : {2, 3}) {
                if (x + w > s.width) continue;
                M m;
                paint_ground(m, s);
                select(m, s, Clip{4, 5, 2, 3});  // not read: the body does no clipping
                Picture want = snapshot(m, s);
                Rect r{x, 1, w, 5};
                reference_xor(want, r, 0xA7, Clip{0, 320, 0, 200});
                ASSERT_TRUE(m.call(Rid::gfx_xor_rect, {r.x, r.y, r.w, r.h, 0x55A7}).returned);
                Picture got = snapshot(m, s);
                EXPECT_EQ(first_difference(got, want), -1) << "segment " << s.seg << " x " << x << " width " << w;
                if (s.seg == SMALL.seg && x == 3 && w == 7) save_png(got, "gfx_xor_rect_7_at_3");
            }
}

TEST(VgaXorRect, ClippedStaysInTheWindowAndTwiceRestores) {
    const Clip clip{2, 13, 1, 6};
    const Rect rects[] = {{-5, 2, 10, 3}, {10, 2, 10, 3}, {4, -3, 5, 6}, {4, 4, 5, 9}, {-4, -4, 40, 40},
                          {-9, 2, 5, 3},  {13, 2, 5, 3},  {4, 6, 5, 2},  {4, -5, 5, 6}, {4, 2, 0, 3},
                          {4, 2, 3, -1},  {5, 3, 1, 4}};
    for (Rect r : rects) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL, clip);
        Picture before = snapshot(m, SMALL), want = before;
        reference_xor(want, r, 0xFF, clip);
        ASSERT_TRUE(m.call(Rid::gfx_xor_rect_clipped, {r.x, r.y, r.w, r.h, 0xFF}).returned);
        EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        ASSERT_TRUE(m.call(Rid::gfx_xor_rect_clipped, {r.x, r.y, r.w, r.h, 0xFF}).returned);
        EXPECT_EQ(first_difference(snapshot(m, SMALL), before), -1) << "twice: " << r.x << "," << r.y;
    }
}

TEST(VgaXorRect, ScreenEdgesOfTheWorkedCases) {
    M m;
    paint_ground(m, SCREEN);
    select(m, SCREEN);
    Picture want = snapshot(m, SCREEN);
    reference_xor(want, Rect{0, 10, 5, 3}, 0xFF, Clip{0, 320, 0, 200});
    reference_xor(want, Rect{315, 0, 5, 1}, 0x0F, Clip{0, 320, 0, 200});
    ASSERT_TRUE(m.call(Rid::gfx_xor_rect_clipped, {-5, 10, 10, 3, 0xFF}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_xor_rect_clipped, {315, 0, 10, 1, 0x0F}).returned);
    EXPECT_EQ(first_difference(snapshot(m, SCREEN), want), -1);
}

TEST(VgaXorRect, CyclesAndPollsFollowTheBlockCharges) {
    const RectTiming cases[] = {
        // 7 and 2 to the set-up of 16; words loop 4 each with a poll on each repeat.
        {{0, 0, 4, 3}, 7 + 2 + 16 + 1 + 3 * (1 + 2 * 4 + 3) + 4, 3 * 1 + 2},
        {{0, 0, 5, 2}, 7 + 2 + 16 + 3 + 2 * (1 + 2 * 4 + 4) + 1 + 4, 2 * 1 + 1 + 1},
        {{0, 0, 1, 3}, 7 + 2 + 16 + 2 + 3 * 4 + 1 + 4, 2 + 1},
        // No width or no height: the jump back to the return at 7359 polls.
        {{0, 0, 0, 3}, 7 + 4, 1},
        {{0, 0, 4, 0}, 7 + 2 + 4, 1},
    };
    for (const RectTiming& c : cases) expect_rect_timing(Rid::gfx_xor_rect, c);
}

// Each width's word loop is its own: its blocks and its back edge report
// that loop's offset (the even width's, or the odd width's before its byte),
// and the first poll of a row of two words is that back edge.
TEST(VgaXorRect, TheWordLoopsReportTheirOwnOffsets) {
    struct Case {
        int16_t width;
        uint16_t loop, other;
    };
    for (Case c : {Case{4, 0x73A6, 0x73BE}, Case{5, 0x73BE, 0x73A6}}) {
        M m;
        select(m, SMALL);
        BlockStamps blocks;
        FirstTick<M> tick(m, Rid::timer_isr);
        ASSERT_TRUE(m.call(Rid::gfx_xor_rect, {0, 0, c.width, 3, 1}).returned);
        ASSERT_TRUE(tick.taken());
        EXPECT_EQ(tick.back, c.loop) << "width " << c.width;
        const std::vector<uint16_t> ips = blocks.ips_in(0x735D, 0x73DA);
        EXPECT_EQ(std::count(ips.begin(), ips.end(), c.loop), 3 * 2) << "width " << c.width;
        EXPECT_EQ(std::count(ips.begin(), ips.end(), c.other), 0) << "width " << c.width;
    }
}

// The set-up reads its words as its instructions take them: both size tests,
// the target segment, y for the table of line addresses and x, then the stride before the
// width it subtracts, the width again as it is halved in place (the word
// count replaces it in its argument word), then the value and the height;
// each line of the rectangle loads the word count from there (MOV CX,[BP+10]:
// 73A3's and 73BB's three bytes). The clipped entry cuts the argument words
// first and the body then reads the cut words.
TEST(VgaXorRect, TheSetUpReadsTheStrideBeforeTheWidth) {
    struct Case {
        Rid id;
        Rect r;
        std::string reads;
        uint16_t words;  // left in the width's argument word
    };
    const Case cases[] = {
        {Rid::gfx_xor_rect, {2, 1, 5, 2}, "23" "G1Tr0" "S22" "43" "22", 2},
        {Rid::gfx_xor_rect_clipped, {2, 1, 5, 2}, "a0" "02b" "c1" "13d" "23" "G1Tr0" "S22" "43" "22", 2},
        // Cut at the left and the top: x and y each read once by the SUB
        // whose flags the cut's test takes; the top's y from the window
        // minimum loaded again.
        {Rid::gfx_xor_rect_clipped, {0, 0, 5, 2}, "a02" "02b" "c13c" "13d" "23" "G1Tr0" "S22" "43" "2", 2},
        // Width 1: no word count is loaded for its lines.
        {Rid::gfx_xor_rect, {2, 1, 1, 2}, "23" "G1Tr0" "S22" "43", 0},
    };
    for (const Case& c : cases) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL, Clip{1, 12, 1, 4});
        const uint32_t args = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 2 * 5));
        const uint32_t cells = cpu_linear(CS, CURRENT), lines = cpu_linear(CS, SMALL.row_table);
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.id, {c.r.x, c.r.y, c.r.w, c.r.h, 0x5A}).returned);
            for (const ReadSeen& s : log.all()) {
                if (s.linear >= args && s.linear < args + 2 * 5) seen += char('0' + (s.linear - args) / 2);
                else if (s.linear >= lines && s.linear < lines + 2 * SMALL.height) seen += 'r';
                else if (s.linear >= cells && s.linear < cells + 30) {
                    const char* names = "-G---TabcdS";  // by word of the context
                    const uint32_t w = (s.linear - cells) / 2;
                    seen += w < 11 ? names[w] : '?';
                }
            }
        }
        EXPECT_EQ(seen, c.reads) << int(c.id);
        // The argument word left holding the word count.
        EXPECT_EQ(m.word(Vga::dgroup, uint16_t(M::STACK_TOP - 2 * 5 + 4)), c.words) << int(c.id);
    }
}

}  // namespace
