// Raw bitmaps against a per-pixel reference: copy, AND and OR, each through
// its three entries, clipped at every side and corner of the window and not
// clipped, at widths that take each row path; the mask-then-image pass; the
// cycle charges and poll points of each row path; the frame word the top
// clip leaves behind when nothing is drawn after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <cstring>
#include <functional>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/vga/tests/gfx_blit.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace gfx_blit;

enum class Op { Copy, And, Or };

uint8_t apply(Op op, uint8_t t, uint8_t v) { return op == Op::Copy ? v : op == Op::And ? uint8_t(t & v) : uint8_t(t | v); }

struct Family {
    Op op;
    bool clipped;
    Rid origin, at, header;
    const char* name;
};
const Family FAMILIES[] = {
    {Op::Copy, true, Rid::gfx_draw_bitmap_at_origin, Rid::gfx_draw_bitmap_at, Rid::gfx_draw_bitmap, "copy"},
    {Op::And, true, Rid::gfx_and_bitmap_clipped_at_origin, Rid::gfx_and_bitmap_clipped_at,
     Rid::gfx_and_bitmap_clipped, "and_clipped"},
    {Op::Or, true, Rid::gfx_or_bitmap_clipped_at_origin, Rid::gfx_or_bitmap_clipped_at, Rid::gfx_or_bitmap_clipped,
     "or_clipped"},
    {Op::Copy, false, Rid::gfx_draw_bitmap_fast_at_origin, Rid::gfx_draw_bitmap_fast_at, Rid::gfx_draw_bitmap_fast,
     "fast"},
    {Op::And, false, Rid::gfx_and_bitmap_at_origin, Rid::gfx_and_bitmap_at, Rid::gfx_and_bitmap, "and"},
    {Op::Or, false, Rid::gfx_or_bitmap_at_origin, Rid::gfx_or_bitmap_at, Rid::gfx_or_bitmap, "or"},
};

void reference(Area& a, Op op, int x, int y, int w, int h, const std::vector<uint8_t>& data, Clip c) {
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            int px = x + i, py = y + j;
            if (px < c.x0 || px >= c.x1 || py < c.y0 || py >= c.y1) continue;
            uint8_t& t = a.at(px, py);
            t = apply(op, t, data[size_t(j * w + i)]);
        }
}

// Draws through one entry with the corner (x, y); the origin entry gets an
// origin of (3, -2) and the corner moved by it, the header entry the corner
// in the header.
CallResult draw(M& m, const Family& f, Entry e, int16_t x, int16_t y, uint16_t w, uint16_t h,
                const std::vector<uint8_t>& data) {
    return draw_through(m, f.origin, f.at, f.header, e, x, y, w, h, int16_t(3), int16_t(-2), data);
}

TEST(VgaBitmap, EveryOperationEntryPositionAndWidthMatchesTheReference) {
    const Clip c = WINDOW;
    const uint16_t h = 4;
    for (const Family& f : FAMILIES)
        for (Entry e : {Entry::Origin, Entry::At, Entry::Header})
            for (uint16_t w : {1, 2, 3, 5, 10}) {
                struct Place {
                    int16_t x, y;
                    Clip clip;
                    const char* what;
                };
                std::vector<Place> places;
                const int16_t xs[3] = {int16_t(c.x0 - 2), int16_t(c.x0 + 1), int16_t(c.x1 - 2)};
                const int16_t ys[3] = {int16_t(c.y0 - 2), int16_t(c.y0 + 1), int16_t(c.y1 - 2)};
                if (f.clipped) {
                    for (int16_t y : ys)
                        for (int16_t x : xs) places.push_back({x, y, c, "grid"});
                    places.push_back({int16_t(c.x1 + 1), int16_t(c.y0 + 1), c, "outside right"});
                    places.push_back({int16_t(c.x0 + 1), c.y1, c, "at the bottom limit"});
                    places.push_back({int16_t(c.x0 - 12), int16_t(c.y0 - 6), c, "outside above left"});
                    places.push_back({int16_t(c.x0 + 1), int16_t(c.y0 + 1), Clip{8, 8, 3, 11}, "empty window"});
                    places.push_back({int16_t(c.x0 + 1), int16_t(c.y0 + 1), Clip{4, 18, 6, 5}, "empty rows"});
                } else {
                    // Nothing is clipped: the window is ignored, the bitmap stays on the surface.
                    places.push_back({1, 0, Clip{10, 11, 10, 11}, "top left"});
                    places.push_back({int16_t(BUF.width - w), int16_t(BUF.height - h), c, "bottom right"});
                }
                for (const Place& p : places) {
                    M m;
                    paint(m);
                    select(m, BUF, p.clip);
                    std::vector<uint8_t> data = pixels(w * h, uint8_t(w));
                    Area want = grab(m);
                    reference(want, f.op, p.x, p.y, w, h, data,
                              f.clipped ? p.clip : Clip{-1000, 1000, -1000, 1000});
                    CallResult r = draw(m, f, e, p.x, p.y, w, h, data);
                    ASSERT_TRUE(r.returned) << f.name;
                    Area got = grab(m);
                    EXPECT_EQ(differs(got, want), -1) << f.name << " " << name(e) << " width " << w << " at "
                                                      << p.x << "," << p.y << " (" << p.what << ")";
                    if (e == Entry::At && w == 10 && p.x == xs[2] && p.y == ys[0])
                        save_png(got, std::string("gfx_bitmap_") + f.name + "_10_top_right");
                }
            }
}

TEST(VgaBitmap, WiderThanTheWindowAndTopClipBeyondOneSegment) {
    // A bitmap wider than the window on both sides draws exactly the window's columns.
    {
        M m;
        paint(m);
        select(m, BUF, WINDOW);
        std::vector<uint8_t> data = pixels(22 * 3, 9);
        Area want = grab(m);
        reference(want, Op::Copy, 1, 5, 22, 3, data, WINDOW);
        put_bitmap(m, 22, 3, 0, 0, 0, 0, data);
        ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_at, {bitmap(), 1, 5}).returned);
        EXPECT_EQ(differs(grab(m), want), -1);
    }
    // 3000 rows above the window of a 30-wide bitmap skip 90000 bytes, of
    // which the source offset keeps the low 16 bits (90000 - 65536 = 24464).
    {
        M m;
        paint(m);
        select(m, BUF, WINDOW);
        const uint16_t w = 30, h = 3003;
        put_bitmap(m, w, h, 0, 0, 0, 0, {});
        for (uint16_t i = 0; i < 3 * w; i++) m.poke(BMP_SEG, uint16_t(BMP_OFF + 16 + 24464 + i), {uint8_t(i + 1)});
        std::vector<uint8_t> last(size_t(w) * h, 0);
        for (uint16_t i = 0; i < 3 * w; i++) last[size_t(3000 * w + i)] = uint8_t(i + 1);
        Area want = grab(m);
        reference(want, Op::Copy, -8, int16_t(WINDOW.y0 - 3000), w, h, last, WINDOW);
        ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_at, {bitmap(), -8, int16_t(WINDOW.y0 - 3000)}).returned);
        EXPECT_EQ(differs(grab(m), want), -1);
    }
}

TEST(VgaBitmap, MaskThenImageKeepsTheBackgroundWhereTheMaskIsSet) {
    // A 6 x 4 sprite: the mask clears a diamond, the image fills it.
    const uint16_t w = 6, h = 4;
    std::vector<uint8_t> mask(w * h), image(w * h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) {
            bool in = std::abs(2 * i - 5) + std::abs(2 * j - 3) <= 5;
            mask[size_t(j * w + i)] = in ? 0x00 : 0xFF;
            image[size_t(j * w + i)] = in ? uint8_t(0x40 + i + j) : 0x00;
        }
    const struct {
        Rid and_id, or_id;
        int16_t x, y;
        Clip clip;
    } passes[] = {{Rid::gfx_and_bitmap_at, Rid::gfx_or_bitmap_at, 5, 5, Clip{0, 24, 0, 16}},
                  {Rid::gfx_and_bitmap_clipped_at, Rid::gfx_or_bitmap_clipped_at, 15, 1, WINDOW}};
    for (const auto& p : passes) {
        M m;
        paint(m);
        select(m, BUF, p.clip);
        Area want = grab(m);
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) {
                int x = p.x + i, y = p.y + j;
                if (x < p.clip.x0 || x >= p.clip.x1 || y < p.clip.y0 || y >= p.clip.y1) continue;
                if (mask[size_t(j * w + i)] == 0) want.at(x, y) = image[size_t(j * w + i)];
            }
        put_bitmap(m, w, h, 0, 0, 0, 0, mask);
        ASSERT_TRUE(m.call(p.and_id, {bitmap(), p.x, p.y}).returned);
        put_bitmap(m, w, h, 0, 0, 0, 0, image);
        ASSERT_TRUE(m.call(p.or_id, {bitmap(), p.x, p.y}).returned);
        Area got = grab(m);
        EXPECT_EQ(differs(got, want), -1) << p.x;
        if (p.x == 15) save_png(got, "gfx_bitmap_sprite_clipped");
    }
}

TEST(VgaBitmap, OrHeaderEntryPassesItsInnerIdentity) {
    M m;
    paint(m);
    select(m, BUF, WINDOW);
    std::vector<uint8_t> data = pixels(5 * 3, 4);
    put_bitmap(m, 5, 3, 0, 0, 15, 9, data);
    Area want = grab(m);
    reference(want, Op::Or, 15, 9, 5, 3, data, WINDOW);
    ASSERT_TRUE(m.call(Rid::gfx_or_bitmap_clipped, {bitmap()}).returned);
    EXPECT_EQ(differs(grab(m), want), -1);
    const uint32_t inner = Here<Vga>::id_of(Rid::gfx_or_bitmap_clipped_inner);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), inner), 1);
    // Every return passes the exit's identity, also when nothing is drawn.
    const uint32_t exit = Here<Vga>::id_of(Rid::gfx_or_bitmap_clipped_exit);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), exit), 1);
    ASSERT_TRUE(m.call(Rid::gfx_or_bitmap_clipped_at, {bitmap(), 30, 9}).returned);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), exit), 2);
}

// The header entry is one block of twelve from 4CBE that runs on through its
// inner identity into 4CD9, and the exit one block of six at 4CF8 that runs
// on through the exit identity: both charged at their start, before those
// reports, and the instruction hook sees neither 4CC6 nor 4CFA. Each case:
// the cycles at the inner report, at the exit report and in all.
TEST(VgaBitmap, OrClippedChargesItsBlocksBeforeItsInnerReports) {
    static std::vector<std::pair<uint32_t, uint64_t>> seen;
    struct Case {
        Rid id;
        int16_t x;
        uint64_t at_inner, at_exit, total;
        const char* what;
    };
    // A 5 x 3 bitmap at (10, 5), inside the window: vertical 6 + 3, horizontal
    // 9 + 3, width test 2, set-up 16, word count 4, odd 1 + 1, three odd rows
    // of 1 + 2 x 5 + 5, jump 1; then the exit 6.
    const uint64_t body = 9 + 12 + 2 + 16 + 4 + 2 + 3 * 16 + 1;
    const Case cases[] = {
        {Rid::gfx_or_bitmap_clipped, 10, 12, 12 + body + 6, 12 + body + 6, "header entry"},
        // At x = clip x max: the right clip leaves nothing.
        {Rid::gfx_or_bitmap_clipped_at, 18, 0, 13 + 9 + 12 + 2 + 6, 13 + 9 + 12 + 2 + 6, "nothing drawn"},
    };
    for (const Case& k : cases) {
        M m;
        paint(m);
        select(m, BUF, WINDOW);
        put_bitmap(m, 5, 3, 0, 0, k.x, 5, pixels(5 * 3, 4));
        seen.clear();
        cpu_trace_hook = [](uint32_t id) { seen.push_back({id, cpu_cycles}); };
        const uint64_t before = cpu_cycles;
        EntryCharge blocks;
        CallResult r = k.id == Rid::gfx_or_bitmap_clipped ? m.call(k.id, {bitmap()}) : m.call(k.id, {bitmap(), k.x, 5});
        ASSERT_TRUE(r.returned) << k.what;
        EXPECT_EQ(cpu_cycles - before, k.total) << k.what;
        const std::vector<uint16_t> places = blocks.offsets();
        EXPECT_EQ(std::count(places.begin(), places.end(), 0x4CC6), 0) << k.what;
        EXPECT_EQ(std::count(places.begin(), places.end(), 0x4CFA), 0) << k.what;
        if (k.id == Rid::gfx_or_bitmap_clipped) {
            EXPECT_EQ(blocks.block_at(0x4CBE), 12u) << k.what;
        }
        EXPECT_EQ(blocks.block_at(0x4CF8), 6u) << k.what;
        const uint32_t inner = Here<Vga>::id_of(Rid::gfx_or_bitmap_clipped_inner);
        const uint32_t exit = Here<Vga>::id_of(Rid::gfx_or_bitmap_clipped_exit);
        bool inner_seen = false, exit_seen = false;
        for (auto [id, at] : seen) {
            if (id == inner) {
                inner_seen = true;
                EXPECT_EQ(at - before, k.at_inner) << k.what;
            }
            if (id == exit) {
                exit_seen = true;
                EXPECT_EQ(at - before, k.at_exit) << k.what;
            }
        }
        EXPECT_EQ(inner_seen, k.at_inner != 0) << k.what;
        EXPECT_TRUE(exit_seen) << k.what;
    }
}

// The top clip keeps the pixel offset (header + 16) in the skip's word
// while it forms the rows' product; when nothing is drawn after it, the word
// keeps it, as the exit's poll and the frame after the return show. Above
// the window and then below its bottom, or above it and right of it.
TEST(VgaBitmap, TheTopClipLeavesThePixelOffsetInTheSkipWord) {
    struct Place {
        int16_t x, y;
        Clip clip;
        const char* what;
    };
    const Place places[] = {{5, 4, Clip{4, 18, 6, 5}, "empty rows"}, {30, 1, WINDOW, "right of the window"}};
    const Rid ids[] = {Rid::gfx_draw_bitmap_at, Rid::gfx_and_bitmap_clipped_at, Rid::gfx_or_bitmap_clipped_at};
    const uint16_t bp = uint16_t(M::STACK_TOP - 8 - 6);  // below the 4 arguments, the far return and BP
    for (Rid id : ids)
        for (const Place& p : places) {
            M m;
            paint(m);
            select(m, BUF, p.clip);
            put_bitmap(m, 4, 4, 0, 0, 0, 0, pixels(16, 5));
            for (uint16_t at = uint16_t(bp - 0x20); at < bp; at++) m.poke(Vga::dgroup, at, {0xEE});
            const Area before = grab(m);
            CallResult r;
            {
                PollTrail trail(m.traces, [] { return long(cpu_read_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 8))); });
                r = m.call(id, {bitmap(), p.x, p.y});
                ASSERT_EQ(trail.polls.size(), 1u) << p.what;
                EXPECT_EQ(trail.polls[0].seen, BMP_OFF + 16) << p.what;
            }
            ASSERT_TRUE(r.returned) << p.what;
            EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 8)), BMP_OFF + 16) << p.what;
            EXPECT_EQ(differs(grab(m), before), -1) << p.what;
        }
}

// The clipped set-up reads each window edge where its test stands: a way
// that returns before a test reads no edge of it, the bottom edge after the
// top test's way, the right edge after the left test's. Above the window,
// left of it, and over its top and left edges.
TEST(VgaBitmap, TheClippedSetUpReadsAnEdgeOnlyOnTheWaysThatTestIt) {
    struct Place {
        int16_t x, y;
        const char* reads;  // the edges read, in order: x min a, x max b, y min c, y max d
    };
    const Place places[] = {
        {5, int16_t(WINDOW.y0 - 9), "c"},                         // above: gone at the top test
        {int16_t(WINDOW.x0 - 9), 4, "cda"},                       // left: gone at the left test
        {int16_t(WINDOW.x0 + 1), int16_t(WINDOW.y0 + 1), "cdab"},  // inside
        {int16_t(WINDOW.x0 - 2), int16_t(WINDOW.y0 - 2), "cdab"},  // over the top and left edges
    };
    const Rid ids[] = {Rid::gfx_draw_bitmap_at, Rid::gfx_and_bitmap_clipped_at, Rid::gfx_or_bitmap_clipped_at};
    const uint32_t cells = cpu_linear(CS, uint16_t(CURRENT + 12));
    for (Rid id : ids)
        for (const Place& p : places) {
            M m;
            paint(m);
            select(m, BUF, WINDOW);
            put_bitmap(m, 4, 4, 0, 0, 0, 0, pixels(16, 5));
            std::string seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(id, {bitmap(), p.x, p.y}).returned);
                for (const ReadSeen& r : log.within(cells, cells + 8)) seen += char('a' + (r.linear - cells) / 2);
            }
            EXPECT_EQ(seen, p.reads) << int(id) << " at " << p.x << "," << p.y;
        }
}

// Left of the window the source's pixel offset grows in its frame word: the
// add reads BP-12 after the left edge and before the right edge's test, and
// the set-up loads it again for SI; inside the window only the set-up reads
// it. For the copy, the AND and the OR.
TEST(VgaBitmap, TheLeftCutAddsToThePixelOffsetInItsFrameWord) {
    struct Place {
        int16_t x;
        const char* reads;  // x min a, x max b, the frame's pixel offset F
    };
    const Place places[] = {{int16_t(WINDOW.x0 - 2), "aFbF"}, {int16_t(WINDOW.x0 + 1), "abF"}};
    const Rid ids[] = {Rid::gfx_draw_bitmap_at, Rid::gfx_and_bitmap_clipped_at, Rid::gfx_or_bitmap_clipped_at};
    const uint32_t cells = cpu_linear(CS, uint16_t(CURRENT + 12));
    const uint32_t first = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8 - 6 - 12));
    for (Rid id : ids)
        for (const Place& p : places) {
            M m;
            paint(m);
            select(m, BUF, WINDOW);
            put_bitmap(m, 4, 3, 0, 0, 0, 0, pixels(12, 5));
            std::string seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(id, {bitmap(), p.x, int16_t(WINDOW.y0 + 1)}).returned);
                for (const ReadSeen& r : log.all()) {
                    if (r.linear == cells) seen += 'a';
                    else if (r.linear == cells + 2) seen += 'b';
                    else if (r.linear == first) seen += 'F';
                }
            }
            EXPECT_EQ(seen, p.reads) << int(id) << " at x " << p.x;
        }
}

// The clipped rows take the drawn width, the source skip and the word count
// from the frame at each row: the skip's test, then the rows with a skip
// read the width at the row's start and the skip at its end, the rows
// without one the width once for the word count and the count at each row.
// Three rows at each row path, for the copy, the AND and the OR.
TEST(VgaBitmap, ClippedRowsReadTheFrameWordsAtEachRow) {
    struct Case {
        uint16_t w;
        int16_t x;
        std::vector<int> words;  // BP offsets of the reads of -6, -8 and -14, in order
    };
    const std::vector<int> skip_rows = {-8, -6, -8, -6, -8, -6, -8};
    const Case cases[] = {
        {16, int16_t(WINDOW.x1 - 5), skip_rows},
        {4, 5, {-8, -6, -14, -14, -14}},
        {5, 5, {-8, -6, -14, -14, -14}},
        {1, 5, {-8, -6}},
    };
    const Rid ids[] = {Rid::gfx_draw_bitmap_at, Rid::gfx_and_bitmap_clipped_at, Rid::gfx_or_bitmap_clipped_at};
    const uint16_t bp = uint16_t(M::STACK_TOP - 8 - 6);  // below the 4 arguments, the far return and BP
    for (Rid id : ids)
        for (const Case& k : cases) {
            M m;
            paint(m);
            select(m, BUF, WINDOW);
            put_bitmap(m, k.w, 3, 0, 0, 0, 0, pixels(k.w * 3, 5));
            const uint32_t base = cpu_linear(Vga::dgroup, bp);
            std::vector<int> seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(id, {bitmap(), k.x, int16_t(4)}).returned);
                for (const ReadSeen& r : log.within(base - 14, base))
                    if (int off = int(r.linear) - int(base); off == -6 || off == -8 || off == -14) seen.push_back(off);
            }
            EXPECT_EQ(seen, k.words) << int(id) << " width " << k.w;
        }
}

// The unclipped rows load their word count from the frame at each row
// (the one-pixel rows have none): three rows of each width, each family.
TEST(VgaBitmap, UnclippedRowsReadTheWordCountAtEachRow) {
    const uint32_t count = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8 - 6 - 6));
    const Rid ids[] = {Rid::gfx_draw_bitmap_fast_at, Rid::gfx_and_bitmap_at, Rid::gfx_or_bitmap_at};
    for (Rid id : ids)
        for (const auto& [w, reads] : {std::pair<uint16_t, size_t>{4, 3}, {5, 3}, {1, 0}}) {
            M m;
            paint(m);
            select(m, BUF);
            put_bitmap(m, w, 3, 0, 0, 0, 0, pixels(w * 3, 5));
            size_t seen = 0;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(id, {bitmap(), 5, 4}).returned);
                for (const ReadSeen& r : log.all()) seen += r.linear == count && r.width == 2;
            }
            EXPECT_EQ(seen, reads) << int(id) << " width " << w;
        }
}

TEST(VgaBitmap, CyclesAndPollsOfEachRowPath) {
    struct Case {
        Rid id;
        int16_t x, y;
        uint16_t w, h;
        uint64_t cycles;
        int polls;
        const char* what;
    };
    const Clip c = WINDOW;  // 4..18 by 3..11
    const Case cases[] = {
        // Entry 13, vertical 6 + 3, horizontal 9 + 3, width test 2, set-up 16,
        // word count 4, two even rows of 5 + 2 words, jump 1, exit 6.
        {Rid::gfx_draw_bitmap_at, 5, 4, 4, 2, 13 + 9 + 12 + 2 + 16 + 4 + 2 * (5 + 2) + 1 + 6, 2, "copy even"},
        {Rid::gfx_draw_bitmap_at, 5, 4, 3, 2, 13 + 9 + 12 + 2 + 16 + 4 + 1 + 2 * (6 + 1) + 1 + 6, 2, "copy odd"},
        {Rid::gfx_draw_bitmap_at, 5, 4, 1, 3, 13 + 9 + 12 + 2 + 16 + 4 + 1 + 3 * 5 + 1 + 6, 3, "copy width 1"},
        // Right clip 2 + 2: 5 of 10 pixels drawn by the byte move, source skip 5.
        {Rid::gfx_draw_bitmap_at, 13, 4, 10, 2, 13 + 9 + 12 + 4 + 2 + 16 + 2 * (6 + 5) + 1 + 6, 2, "copy skip"},
        // At the bottom limit: the bottom clip leaves nothing, no poll.
        {Rid::gfx_draw_bitmap_at, 5, 11, 4, 2, 13 + 6 + 3 + 2 + 6, 0, "copy below"},
        // Left of the window: left test 4, then the exit with its poll.
        {Rid::gfx_draw_bitmap_at, -10, 4, 4, 2, 13 + 9 + 9 + 4 + 6, 1, "copy left"},
        {Rid::gfx_and_bitmap_clipped_at, 13, 4, 10, 2, 13 + 9 + 12 + 4 + 2 + 16 + 2 * (1 + 5 * 4 + 4) + 1 + 6,
         2 * 4 + 1 + 1, "and skip"},
        {Rid::gfx_or_bitmap_clipped_at, 5, 4, 5, 2, 13 + 9 + 12 + 2 + 16 + 4 + 1 + 1 + 2 * (1 + 2 * 5 + 5) + 1 + 6,
         2 * 1 + 1 + 1, "or odd"},
        {Rid::gfx_and_bitmap_clipped_at, 5, 4, 1, 2, 13 + 9 + 12 + 2 + 16 + 4 + 1 + 1 + 2 * 6 + 1 + 6, 2,
         "and width 1"},
        // Unclipped: entry 13, set-up 15, rows, exit.
        {Rid::gfx_draw_bitmap_fast_at, 1, 1, 3, 2, 13 + 15 + 1 + 2 * (6 + 1) + 6, 1, "fast odd"},
        {Rid::gfx_draw_bitmap_fast_at, 1, 1, 4, 2, 13 + 15 + 2 * (5 + 2) + 1 + 6, 2, "fast even"},
        {Rid::gfx_draw_bitmap_fast, 1, 1, 1, 2, 12 + 15 + 1 + 2 * 4 + 1 + 6, 2, "fast width 1"},
        {Rid::gfx_and_bitmap_at, 1, 1, 5, 2, 13 + 15 + 2 + 2 * (1 + 2 * 5 + 5) + 6, 2 * 1 + 1, "and odd"},
        {Rid::gfx_or_bitmap, 1, 1, 4, 2, 27 + 2 * (1 + 2 * 5 + 3) + 1 + 6, 2 * 1 + 1 + 1, "or even"},
        {Rid::gfx_or_bitmap_at_origin, 1, 1, 1, 3, 15 + 15 + 2 + 3 * 5 + 1 + 6, 3, "or width 1"},
    };
    for (const Case& k : cases) {
        M m;
        select(m, BUF, c);
        put_bitmap(m, k.w, k.h, 0, 0, k.x, k.y, pixels(k.w * k.h, 1));
        cpu_countdown = 1'000'000;
        uint64_t before = cpu_cycles;
        bool two = k.id == Rid::gfx_draw_bitmap_fast || k.id == Rid::gfx_or_bitmap;
        CallResult r = two ? m.call(k.id, {bitmap()}) : m.call(k.id, {bitmap(), k.x, k.y});
        ASSERT_TRUE(r.returned) << k.what;
        EXPECT_EQ(cpu_cycles - before, k.cycles) << k.what;
        EXPECT_EQ(1'000'000 - cpu_countdown, k.polls) << k.what;
    }
}

TEST(VgaBitmap, UnclippedRowsFollowTheStrideAndHeightZeroDrawsOneRow) {
    M m;
    paint(m);
    select(m, BUF);
    // Row 3's table word points elsewhere: rows after the first are found by the stride.
    m.poke_word(CS, uint16_t(BUF.row_table + 2 * 3), 0x0300);
    std::vector<uint8_t> data = pixels(4 * 2, 2);
    put_bitmap(m, 4, 0, 0, 0, 2, 2, data);  // height 0: one row all the same
    Area want = grab(m);
    reference(want, Op::Or, 2, 2, 4, 1, data, Clip{0, 24, 0, 16});
    ASSERT_TRUE(m.call(Rid::gfx_or_bitmap, {bitmap()}).returned);
    put_bitmap(m, 4, 2, 0, 0, 2, 2, data);
    ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_fast, {bitmap()}).returned);
    reference(want, Op::Copy, 2, 2, 4, 2, data, Clip{0, 24, 0, 16});
    EXPECT_EQ(differs(grab(m), want), -1);
}

// Every row loop closes with DEC DX and JG: another row follows while the
// count was above 1, so 0, 1 and the counts with the top bit set draw one
// row, 8000h (whose decrement overflows to 7FFFh) among them. Each family at
// each row path: odd, even and one pixel wide, and a clipped row with a
// source skip at the window's right edge.
TEST(VgaBitmap, EveryRowLoopTakesACountWithTheTopBitSetAsOneRow) {
    const Clip c = WINDOW;
    for (const Family& f : FAMILIES)
        for (const auto& [w, x] : {std::pair<uint16_t, int16_t>{1, 5}, {4, 5}, {5, 5}, {5, int16_t(c.x1 - 3)}}) {
            if (!f.clipped && x != 5) continue;
            for (uint16_t h : {0, 1, 2, 0x8000, 0x8001, 0xFFFF}) {
                M m;
                paint(m);
                select(m, BUF, c);
                const int rows = int16_t(h) > 1 ? int(h) : 1;
                std::vector<uint8_t> data = pixels(w * 2, uint8_t(w + 1));
                Area want = grab(m);
                reference(want, f.op, x, 4, w, rows, data, f.clipped ? c : Clip{-1000, 1000, -1000, 1000});
                ASSERT_TRUE(draw(m, f, Entry::Header, x, 4, w, h, data).returned) << f.name;
                EXPECT_EQ(differs(grab(m), want), -1)
                    << f.name << " width " << w << " at x " << x << " height " << std::hex << h;
            }
        }
}

}  // namespace

namespace JABWELL_TEST_ID {

using namespace gfx_blit;

// Width 0 gives the unclipped AND a pair count of 0, which its pair loop
// (testing after each pair) runs as 65536 pairs: the whole target segment
// twice over, ANDed with the bitmap's segment from its pixels on.
TEST(VgaBitmap, UnclippedAndOfWidthZeroRunsTheWholeSegment) {
    M m;
    const Surface target{BUF.seg, 0, 0, 0, 0, BUF.row_table};
    paint_ground(m, target);
    select(m, BUF);
    for (uint32_t i = 0; i < 0x10000; i++) m.poke(BMP_SEG, uint16_t(i), {uint8_t(~(i * 13 + (i >> 8)))});
    put_bitmap(m, 0, 1, 0, 0, 0, 0, {});
    std::vector<uint8_t> want(0x10000);
    for (uint32_t t = 0; t < 0x10000; t++)
        want[t] = uint8_t(m.byte(BUF.seg, uint16_t(t)) & m.byte(BMP_SEG, uint16_t(t - BUF.base + BMP_OFF + 16)));
    cpu_countdown = 1'000'000;
    ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_at, {bitmap(), 0, 0}).returned);
    long first_bad = -1;
    for (uint32_t t = 0; t < 0x10000 && first_bad < 0; t++)
        if (m.byte(BUF.seg, uint16_t(t)) != want[t]) first_bad = long(t);
    EXPECT_EQ(first_bad, -1);
    EXPECT_EQ(1'000'000 - cpu_countdown, 65535 + 1);  // every pair but the last, and the way to the return
}

}  // namespace

namespace JABWELL_TEST_ID {

using namespace gfx_blit;

// The unclipped bodies' room check is the host's: the read log sees the
// header's height, the target segment cell and the frame's row once each,
// as the body itself reads them.
TEST(VgaBitmap, UnclippedRoomCheckReadsThroughThePeek) {
    const Rid entries[] = {Rid::gfx_draw_bitmap_fast_at, Rid::gfx_and_bitmap_at, Rid::gfx_or_bitmap_at};
    const uint16_t bp = uint16_t(M::STACK_TOP - 8 - 6);
    for (Rid id : entries) {
        M m;
        paint(m);
        select(m, BUF);
        put_bitmap(m, 3, 2, 0, 0, 0, 0, pixels(6, 7));
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {bitmap(), 5, 4}).returned);
            seen = log.all();
        }
        const auto reads = [&seen](uint32_t at) { return std::count(seen.begin(), seen.end(), ReadSeen{at, 2}); };
        EXPECT_EQ(reads(cpu_linear(BMP_SEG, BMP_OFF + 2)), 1) << int(id) << " height";
        EXPECT_EQ(reads(cpu_linear(CS, CURRENT + 2)), 1) << int(id) << " target";
        EXPECT_EQ(reads(cpu_linear(Vga::dgroup, uint16_t(bp - 4))), 1) << int(id) << " row";
    }
}

// The unclipped bodies read the header's height and then its width (after
// the guard's look at the height): the bitmap at A000h under the read
// watch, one table row for the copy, the AND and the OR.
TEST(VgaBitmap, UnclippedBodiesReadTheHeightBeforeTheWidth) {
    constexpr uint16_t WATCHED = 0xA000;
    const Rid entries[] = {Rid::gfx_draw_bitmap_fast_at, Rid::gfx_and_bitmap_at, Rid::gfx_or_bitmap_at};
    for (Rid id : entries) {
        M m;
        paint(m);
        select(m, BUF);
        put_bitmap(m, 3, 2, 0, 0, 0, 0, pixels(6, 7));
        std::memcpy(cpu_memory + cpu_linear(WATCHED, BMP_OFF), cpu_memory + cpu_linear(BMP_SEG, BMP_OFF), 16 + 6);
        std::vector<uint16_t> header;
        {
            PlanarReads watch;
            ASSERT_TRUE(m.call(id, {Far{BMP_OFF, WATCHED}, 5, 4}).returned);
            for (uint16_t off : watch.offsets)
                if (off < BMP_OFF + 16) header.push_back(uint16_t(off - BMP_OFF));
        }
        EXPECT_EQ(header, (std::vector<uint16_t>{2, 3, 2, 3, 0, 1})) << int(id);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

using namespace gfx_blit;

// The entries that load DS from BP+8 before SI from BP+6 (two MOVs): the
// arguments' slots read segment, offset, then x and y where the entry takes
// them. A header entry takes no corner from the stack.
TEST(VgaBitmap, EntriesThatLoadTheSegmentFirstReadTheirArgumentsInOrder) {
    struct Case {
        Rid id;
        int args;  // words on the stack
        bool run_length;
    };
    const Case cases[] = {
        {Rid::gfx_draw_rle_bitmap_remapped_at_origin, 4, true},
        {Rid::gfx_draw_rle_bitmap_remapped_at, 4, true},
        {Rid::gfx_draw_rle_bitmap_remapped, 2, true},
        {Rid::gfx_and_bitmap_at_origin, 4, false},
        {Rid::gfx_and_bitmap_at, 4, false},
        {Rid::gfx_and_bitmap, 2, false},
        {Rid::gfx_or_bitmap_at_origin, 4, false},
        {Rid::gfx_or_bitmap_at, 4, false},
        {Rid::gfx_or_bitmap, 2, false},
    };
    for (const Case& c : cases) {
        M m;
        paint(m);
        select(m, BUF);
        if (c.run_length) put_bitmap(m, 2, 1, 0, 0, 5, 4, {0x00});
        else put_bitmap(m, 2, 1, 0, 0, 5, 4, pixels(2, 3));
        const uint32_t slots = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 2 * c.args));
        std::string order;
        {
            ReadLog log;
            const CallResult r = c.args == 4 ? m.call(c.id, {bitmap(), 5, 4}) : m.call(c.id, {bitmap()});
            ASSERT_TRUE(r.returned) << int(c.id);
            order = read_letters(log.all(), slots, {{0, 'o'}, {2, 's'}, {4, 'x'}, {6, 'y'}});
        }
        EXPECT_EQ(order, c.args == 4 ? "soxy" : "so") << int(c.id);
    }
}

// An origin entry takes each coordinate less its origin word in turn: x,
// the header's origin x, then y and the origin y; in every family.
TEST(VgaBitmap, OriginEntriesSubtractEachOriginAfterItsCoordinate) {
    const struct {
        Rid id;
        bool run_length;
    } cases[] = {
        {Rid::gfx_draw_bitmap_at_origin, false},
        {Rid::gfx_and_bitmap_clipped_at_origin, false},
        {Rid::gfx_or_bitmap_clipped_at_origin, false},
        {Rid::gfx_draw_bitmap_fast_at_origin, false},
        {Rid::gfx_and_bitmap_at_origin, false},
        {Rid::gfx_or_bitmap_at_origin, false},
        {Rid::gfx_save_bitmap_at_origin, false},
        {Rid::gfx_draw_rle_bitmap_at_origin, true},
        {Rid::gfx_draw_rle_bitmap_clipped_at_origin, true},
        {Rid::gfx_draw_rle_bitmap_remapped_at_origin, true},
        {Rid::gfx_and_rle_bitmap_at_origin, true},
        {Rid::gfx_or_rle_bitmap_at_origin, true},
    };
    for (const auto& c : cases) {
        M m;
        paint(m);
        select(m, BUF);
        if (c.run_length) put_bitmap(m, 2, 1, 1, 1, 0, 0, {0x00});
        else put_bitmap(m, 2, 1, 1, 1, 0, 0, pixels(2, 3));
        const uint32_t slots = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8));
        const uint32_t header = cpu_linear(BMP_SEG, BMP_OFF);
        std::string order;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(c.id, {bitmap(), 6, 5}).returned) << int(c.id);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == slots + 4) order += 'x';
                else if (r.linear == slots + 6) order += 'y';
                else if (r.linear == header + 4) order += 'X';
                else if (r.linear == header + 6) order += 'Y';
            }
        }
        EXPECT_EQ(order, "xXyY") << int(c.id);
    }
}

}  // namespace JABWELL_TEST_ID
