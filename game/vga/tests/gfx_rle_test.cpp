// Run-length bitmaps, with streams made by an encoder written here: the plain
// drawer and the clipped one against "decode, then clip" in every region of
// the window, the remapped drawer with skip runs, the AND and OR passes,
// streams that break the header's promises, and the cycle charges.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_blit.h"

namespace JABWELL_TEST_ID {

using namespace gfx_blit;

constexpr int SKIP = -1;  // a pixel the remapped drawer passes over

// Runs of 3 or more equal values become repeat runs (at most 127), the rest
// literal runs (at most 128); a SKIP pixel becomes a repeat run of FFh, and
// the value FFh is always sent as a literal.
std::vector<uint8_t> encode(const std::vector<int>& px) {
    std::vector<uint8_t> out;
    size_t i = 0, n = px.size();
    auto run_at = [&](size_t k) {
        size_t r = 1;
        while (k + r < n && px[k + r] == px[k] && r < 127) r++;
        return r;
    };
    while (i < n) {
        size_t r = run_at(i);
        if (px[i] == SKIP || (r >= 3 && px[i] != 0xFF)) {
            out.push_back(uint8_t(r));
            out.push_back(px[i] == SKIP ? 0xFF : uint8_t(px[i]));
            i += r;
            continue;
        }
        size_t start = i;
        while (i < n && i - start < 128 && px[i] != SKIP && (run_at(i) < 3 || px[i] == 0xFF)) i++;
        out.push_back(uint8_t(256 - (i - start)));
        for (size_t k = start; k < i; k++) out.push_back(uint8_t(px[k]));
    }
    out.push_back(0);
    return out;
}

std::vector<int> picture(int w, int h, int salt) {
    std::vector<int> v(static_cast<size_t>(w * h));
    for (int i = 0; i < w * h; i++) v[size_t(i)] = (i + salt) % 13 < 6 ? 0x30 + (i + salt) / 13 : uint8_t(i * 31 + 7 + salt);
    return v;
}

enum class Op { Copy, And, Or, Remap };

uint8_t table(uint8_t v) { return uint8_t(v ^ 0x5A); }
void write_table(M& m) {
    for (int v = 0; v < 256; v++) m.poke(CS, uint16_t(0x6F9A + v), {table(uint8_t(v))});
}

// Decode, then clip: pixel k of the picture goes to (x + k mod w, y + k / w).
void reference(Area& a, Op op, int x, int y, int w, int rows, const std::vector<int>& px, Clip c) {
    for (size_t k = 0; k < px.size(); k++) {
        int i = w ? int(k) % w : 0, j = w ? int(k) / w : int(k);
        int tx = x + i, ty = y + j;
        if (j >= rows || tx < c.x0 || tx >= c.x1 || ty < c.y0 || ty >= c.y1 || px[k] == SKIP) continue;
        uint8_t v = uint8_t(px[k]), &t = a.at(tx, ty);
        t = op == Op::Copy ? v : op == Op::And ? uint8_t(t & v) : op == Op::Or ? uint8_t(t | v) : table(v);
    }
}

struct Family {
    Op op;
    bool clipped;
    Rid origin, at, header;
    const char* name;
};
const Family FAMILIES[] = {
    {Op::Copy, false, Rid::gfx_draw_rle_bitmap_at_origin, Rid::gfx_draw_rle_bitmap_at, Rid::gfx_draw_rle_bitmap,
     "plain"},
    {Op::Copy, true, Rid::gfx_draw_rle_bitmap_clipped_at_origin, Rid::gfx_draw_rle_bitmap_clipped_alt,
     Rid::gfx_draw_rle_bitmap_clipped, "clipped"},
    {Op::Remap, false, Rid::gfx_draw_rle_bitmap_remapped_at_origin, Rid::gfx_draw_rle_bitmap_remapped_at,
     Rid::gfx_draw_rle_bitmap_remapped, "remapped"},
    {Op::And, false, Rid::gfx_and_rle_bitmap_at_origin, Rid::gfx_and_rle_bitmap_at, Rid::gfx_and_rle_bitmap, "and"},
    {Op::Or, false, Rid::gfx_or_rle_bitmap_at_origin, Rid::gfx_or_rle_bitmap_at, Rid::gfx_or_rle_bitmap, "or"},
};

CallResult draw(M& m, const Family& f, Entry e, int16_t x, int16_t y, uint16_t w, uint16_t h,
                const std::vector<uint8_t>& stream) {
    return draw_through(m, f.origin, f.at, f.header, e, x, y, w, h, int16_t(-4), int16_t(5), stream);
}

TEST(VgaRle, EveryDrawerEntryPositionAndWidthMatchesDecodeThenClip) {
    const Clip c = WINDOW;
    const int h = 4;
    for (const Family& f : FAMILIES)
        for (Entry e : {Entry::Origin, Entry::At, Entry::Header})
            for (int w : {1, 2, 3, 5, 10}) {
                struct Place {
                    int16_t x, y;
                    Clip clip;
                };
                std::vector<Place> places;
                if (f.clipped) {
                    for (int16_t y : {int16_t(c.y0 - 2), int16_t(c.y0 + 1), int16_t(c.y1 - 2)})
                        for (int16_t x : {int16_t(c.x0 - 2), int16_t(c.x0 + 1), int16_t(c.x1 - 2)})
                            places.push_back({x, y, c});
                    places.push_back({int16_t(c.x1), int16_t(c.y0), c});
                    places.push_back({int16_t(c.x0), int16_t(c.y1), c});
                    places.push_back({int16_t(c.x0 - 20), int16_t(c.y0 - 20), c});
                    places.push_back({int16_t(c.x0 + 1), int16_t(c.y0 + 1), Clip{9, 9, 3, 11}});
                    places.push_back({int16_t(c.x0 + 1), int16_t(c.y0 + 1), Clip{4, 18, 7, 6}});
                    places.push_back({int16_t(c.x0 - 3), int16_t(c.y0 + 1), Clip{4, 6, 3, 11}});  // both sides
                } else {
                    places.push_back({0, 1, Clip{10, 11, 10, 11}});
                    places.push_back({int16_t(BUF.width - w), int16_t(BUF.height - h), c});
                }
                std::vector<int> px = picture(w, h, w);
                if (f.op == Op::Remap)
                    for (size_t k = 2; k < px.size(); k += 7) px[k] = (k % 2) ? SKIP : 0xFF;
                if (f.op == Op::Remap && w == 10) std::fill(px.begin() + 12, px.begin() + 27, SKIP);
                std::vector<uint8_t> stream = encode(px);
                for (const Place& p : places) {
                    M m;
                    paint(m);
                    select(m, BUF, p.clip);
                    write_table(m);
                    Area want = grab(m);
                    reference(want, f.op, p.x, p.y, w, h, px, f.clipped ? p.clip : Clip{-999, 999, -999, 999});
                    ASSERT_TRUE(draw(m, f, e, p.x, p.y, uint16_t(w), uint16_t(h), stream).returned) << f.name;
                    Area got = grab(m);
                    EXPECT_EQ(differs(got, want), -1) << f.name << " " << name(e) << " width " << w << " at " << p.x
                                                      << "," << p.y << " window " << p.clip.x0 << "-" << p.clip.x1
                                                      << " by " << p.clip.y0 << "-" << p.clip.y1;
                    if (e == Entry::At && w == 10 && p.x == c.x0 - 2 && p.y == c.y0 - 2)
                        save_png(got, std::string("gfx_rle_") + f.name + "_10_top_left");
                }
            }
}

TEST(VgaRle, ClippedDrawerHandsAnUnclippedBitmapToThePlainTail) {
    M m;
    paint(m);
    select(m, BUF, WINDOW);
    std::vector<int> px = picture(5, 3, 1);
    // Two extra pixels past width x height: the tail does not look at the height.
    px.push_back(0x11);
    px.push_back(0x12);
    put_bitmap(m, 5, 3, 0, 0, 6, 5, encode(px));
    Area want = grab(m);
    reference(want, Op::Copy, 6, 5, 5, 99, px, Clip{-999, 999, -999, 999});
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped, {bitmap()}).returned);
    EXPECT_EQ(differs(grab(m), want), -1);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<Vga>::id_of(Rid::gfx_draw_rle_bitmap_tail)), 1);
    // Its JMP back from 4BC0 to the tail is a poll point, before the tail runs.
    ASSERT_FALSE(trail.polls.empty());
    EXPECT_EQ(trail.polls[0].target, 0x4A43);
    EXPECT_EQ(trail.polls[0].traces, 1u);
}

// The buffer painted and selected with a bitmap of five columns and `rows`
// rows of colour 1 in place.
void five_wide(M& m, uint16_t rows) {
    paint(m);
    select(m, BUF, WINDOW);
    put_bitmap(m, 5, rows, 0, 0, 0, 0, encode(picture(5, rows, 1)));
}

// Names of the reads of the corner and the width in the frame, the header's
// width and height and the clip cells, in the order made, from a call through an
// entry with four argument words.
std::vector<std::string> corner_and_clip_reads(M& m, Rid id, int16_t x, int16_t y) {
    const uint32_t bp = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8 - 6));
    const uint32_t hdr = cpu_linear(BMP_SEG, BMP_OFF), cells = cpu_linear(CS, uint16_t(CURRENT + 12));
    const char* clip[] = {"xmin", "xmax", "ymin", "ymax"};
    std::vector<std::string> seen;
    ReadLog log;
    EXPECT_TRUE(m.call(id, {bitmap(), x, y}).returned);
    for (const ReadSeen& r : log.all()) {
        if (r.linear == bp - 2) seen.push_back("x");
        else if (r.linear == bp - 4) seen.push_back("y");
        else if (r.linear == bp - 6) seen.push_back("frame w");
        else if (r.linear == hdr) seen.push_back("w");
        else if (r.linear == hdr + 2) seen.push_back("h");
        else if (r.linear >= cells && r.linear < cells + 8) seen.push_back(clip[(r.linear - cells) / 2]);
    }
    return seen;
}

// The clipped drawer reads the width, y, the height and the row minimum,
// the row maximum at its bottom test, then x, the frame's width (no register
// holds it after either way of the rows) and the column minimum and the
// column maximum only on the ways that test them; the reads of a way that
// returns stop there. A top cut reads the row minimum again and the height
// and width for its product, a left cut the column minimum again and the
// frame's width. Where it draws, the first row's y and x follow.
TEST(VgaRle, TheClippedSetUpReadsEachCellWhereItsTestStands) {
    struct Case {
        int16_t x, y;
        std::vector<std::string> reads;
    };
    const Case cases[] = {
        {6, 0, {"w", "y", "h", "ymin", "ymin"}},                        // above the window
        {6, 11, {"w", "y", "h", "ymin", "ymax"}},                       // below it
        {-10, 5, {"w", "y", "h", "ymin", "ymax", "x", "frame w", "xmin", "xmin"}},  // left of it
        {30, 5, {"w", "y", "h", "ymin", "ymax", "x", "frame w", "xmin", "xmax"}},  // right of it
        {2,
         1,
         {"w", "y", "h", "ymin", "ymin", "h", "w", "ymax", "x", "frame w", "xmin", "xmin", "frame w", "xmax", "y",
          "x"}},  // top, left
        {6, 5, {"w", "y", "h", "ymin", "ymax", "x", "frame w", "xmin", "xmax", "y", "x"}},  // whole: the plain tail
    };
    for (const Case& k : cases) {
        M m;
        five_wide(m, 3);
        std::vector<std::string> seen = corner_and_clip_reads(m, Rid::gfx_draw_rle_bitmap_clipped_alt, k.x, k.y);
        if (seen.size() > k.reads.size()) seen.resize(k.reads.size());  // the later rows' columns
        EXPECT_EQ(seen, k.reads) << k.x << "," << k.y;
    }
}

// The row set-up reads the row before the row table and each row's word
// before the column: the first row and the next, in the plain drawer and
// in the clipped drawer's own decode.
TEST(VgaRle, EachRowReadsItsTableWordBeforeTheColumn) {
    const uint32_t bp = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8 - 6));
    const uint32_t table = cpu_linear(CS, uint16_t(CURRENT + 10)), rows = cpu_linear(CS, BUF.row_table);
    struct Case {
        Rid id;
        int16_t x, y;
    };
    const Case cases[] = {{Rid::gfx_draw_rle_bitmap_at, 6, 5}, {Rid::gfx_draw_rle_bitmap_clipped_alt, 2, 5}};
    for (const Case& k : cases) {
        M m;
        five_wide(m, 2);
        std::vector<std::string> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(k.id, {bitmap(), k.x, k.y}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == bp - 2) seen.push_back("x");
                else if (r.linear == bp - 4) seen.push_back("y");
                else if (r.linear == table) seen.push_back("table");
                else if (r.linear >= rows && r.linear < rows + 2 * BUF.height) seen.push_back("row");
            }
        }
        // The clipped drawer's set-up reads the corner first.
        if (k.id == Rid::gfx_draw_rle_bitmap_clipped_alt) seen.erase(seen.begin(), seen.begin() + 2);
        ASSERT_GE(seen.size(), 6u) << int(k.id);
        seen.resize(6);
        EXPECT_EQ(seen, (std::vector<std::string>{"y", "table", "row", "x", "row", "x"})) << int(k.id);
    }
}

// The unclipped drawers' common part ends SI := BP-14; DX := BP-6: the 43
// bytes of the AND and OR parts (45 of the remapped, with its XOR AX,AX)
// hold the width's load from the frame, not from AX. The first row's word
// and column, then the width, before any row change.
TEST(VgaRle, TheFirstRowsCountComesFromTheFrame) {
    const uint32_t bp = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8 - 6));
    const uint32_t rows = cpu_linear(CS, BUF.row_table);
    for (Rid id : {Rid::gfx_draw_rle_bitmap_at, Rid::gfx_and_rle_bitmap_at, Rid::gfx_or_rle_bitmap_at,
                   Rid::gfx_draw_rle_bitmap_remapped_at}) {
        M m;
        five_wide(m, 2);
        std::vector<std::string> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(id, {bitmap(), int16_t(6), int16_t(5)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == bp - 16) seen.push_back("cursor");
                else if (r.linear == bp - 2) seen.push_back("x");
                else if (r.linear == bp - 6) seen.push_back("width");
                else if (r.linear >= rows && r.linear < rows + 2 * BUF.height) seen.push_back("row");
            }
        }
        ASSERT_GE(seen.size(), 3u) << int(id);
        seen.resize(3);
        EXPECT_EQ(seen, (std::vector<std::string>{"row", "x", "width"})) << int(id);
    }
}

// A row full moves on with ADD [BP-16],2 and MOV BX,[BP-16], then the row's
// word and the column; the plain, AND and OR rows take the width back from
// the frame after them. The first row change of a two-row bitmap.
TEST(VgaRle, ARowChangeReadsTheCursorTwiceThenTheRowAndTheColumn) {
    const uint32_t bp = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8 - 6));
    const uint32_t rows = cpu_linear(CS, BUF.row_table);
    const std::vector<std::string> with_width = {"cursor", "cursor", "row", "x", "width"};
    struct Case {
        Rid id;
        int16_t x;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {Rid::gfx_draw_rle_bitmap_at, 6, with_width},
        {Rid::gfx_and_rle_bitmap_at, 6, with_width},
        {Rid::gfx_or_rle_bitmap_at, 6, with_width},
        {Rid::gfx_draw_rle_bitmap_remapped_at, 6, with_width},
        {Rid::gfx_draw_rle_bitmap_clipped_alt, 2, {"cursor", "cursor", "row", "x"}},
    };
    for (const Case& k : cases) {
        M m;
        five_wide(m, 2);
        std::vector<std::string> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(k.id, {bitmap(), k.x, int16_t(5)}).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == bp - 16) seen.push_back("cursor");
                else if (!seen.empty() && r.linear == bp - 2) seen.push_back("x");
                else if (!seen.empty() && r.linear == bp - 6) seen.push_back("width");
                else if (!seen.empty() && r.linear >= rows && r.linear < rows + 2 * BUF.height) seen.push_back("row");
            }
        }
        ASSERT_GE(seen.size(), k.want.size()) << int(k.id);
        seen.resize(k.want.size());
        EXPECT_EQ(seen, k.want) << int(k.id);
    }
}

TEST(VgaRle, PlainEntriesReportTheTailAsTheyRunThroughIt) {
    // 4A43 is the tail's entry: each plain entry passes it once on the way
    // to its first fetch, after its own entry, however many rows it draws.
    for (Rid id : {Rid::gfx_draw_rle_bitmap_at_origin, Rid::gfx_draw_rle_bitmap_at, Rid::gfx_draw_rle_bitmap}) {
        M m;
        paint(m);
        select(m, BUF, WINDOW);
        put_bitmap(m, 2, 3, 0, 0, 6, 5, encode(picture(2, 3, 1)));
        ASSERT_TRUE(m.call(id, {bitmap(), 6, 5}).returned);
        const std::vector<uint32_t> want = {Here<Vga>::id_of(id), Here<Vga>::id_of(Rid::gfx_draw_rle_bitmap_tail)};
        EXPECT_EQ(m.traces, want) << Here<Vga>::id_of(id);
    }
}

TEST(VgaRle, StreamsBeyondTheHeaderGoOnAsTheyWould) {
    // Plain: more pixels than width x height write the rows below.
    {
        M m;
        paint(m);
        select(m, BUF, WINDOW);
        std::vector<int> px = picture(4, 5, 3);
        put_bitmap(m, 4, 2, 0, 0, 2, 3, encode(px));
        Area want = grab(m);
        reference(want, Op::Copy, 2, 3, 4, 99, px, Clip{-999, 999, -999, 999});
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap, {bitmap()}).returned);
        EXPECT_EQ(differs(grab(m), want), -1);
    }
    // Width 0: every pixel starts a new row at the left column.
    for (Rid id : {Rid::gfx_draw_rle_bitmap_at, Rid::gfx_or_rle_bitmap_at}) {
        M m;
        paint(m);
        select(m, BUF, WINDOW);
        std::vector<int> px = {0x41, 0x42, 0x42, 0x42, 0x43};
        put_bitmap(m, 0, 1, 0, 0, 0, 0, encode(px));
        Area want = grab(m);
        for (int k = 0; k < 5; k++)
            want.at(7, 2 + k) = id == Rid::gfx_draw_rle_bitmap_at ? uint8_t(px[size_t(k)])
                                                                  : uint8_t(want.at(7, 2 + k) | px[size_t(k)]);
        ASSERT_TRUE(m.call(id, {bitmap(), 7, 2}).returned);
        EXPECT_EQ(differs(grab(m), want), -1);
    }
    // Clipped: the height is trusted, the drawing stops at the last row in the window.
    {
        M m;
        paint(m);
        select(m, BUF, WINDOW);
        std::vector<int> px = picture(6, 6, 2);
        put_bitmap(m, 6, 3, 0, 0, 0, 0, encode(px));
        Area want = grab(m);
        reference(want, Op::Copy, 2, 4, 6, 3, px, WINDOW);
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt, {bitmap(), 2, 4}).returned);
        EXPECT_EQ(differs(grab(m), want), -1);
    }
}

TEST(VgaRle, RemappedSkipRunsCrossRowsAndLongRunsSpanThem) {
    M m;
    paint(m);
    select(m, BUF, WINDOW);
    more_rows(m);
    write_table(m);
    // Width 4: a skip of 7 crosses a row end; a literal of 128 spans many rows;
    // a repeat run ends exactly at a row end.
    std::vector<int> px(7, SKIP);
    for (int i = 0; i < 128; i++) px.push_back(uint8_t(i * 3 + 1) == 0xFF ? 0 : uint8_t(i * 3 + 1));
    for (int i = 0; i < 5; i++) px.push_back(0x77);
    std::vector<uint8_t> stream = {0x07, 0xFF, 0x80};
    for (int i = 7; i < 135; i++) stream.push_back(uint8_t(px[size_t(i)]));
    stream.insert(stream.end(), {0x05, 0x77, 0x00});
    ASSERT_EQ(px.size(), 140u);  // 35 whole rows of 4
    put_bitmap(m, 4, 35, 0, 0, 0, 0, stream);
    Area want = grab(m);
    reference(want, Op::Remap, 9, 0, 4, 99, px, Clip{-999, 999, -999, 999});
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at, {bitmap(), 9, 0}).returned);
    EXPECT_EQ(differs(grab(m), want), -1);
}

// The remapped drawer holds no register for the width: it takes it from
// the frame for the first row, at each pass of a skip's row loop (ADD
// [BP-16],2; ADD DX,[BP-6]) and for the column the skip reaches. A skip of 9
// at width 4 passes two rows.
TEST(VgaRle, RemappedSkipTakesTheWidthFromTheFrameAtEachRow) {
    const uint32_t bp = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 8 - 6));
    const uint32_t rows = cpu_linear(CS, BUF.row_table);
    M m;
    paint(m);
    select(m, BUF, WINDOW);
    write_table(m);
    put_bitmap(m, 4, 3, 0, 0, 0, 0, {0x09, 0xFF, 0x00});
    const Area before = grab(m);
    std::vector<std::string> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at, {bitmap(), 6, 2}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == bp - 16) seen.push_back("cursor");
            else if (r.linear == bp - 2) seen.push_back("x");
            else if (r.linear == bp - 6) seen.push_back("width");
            else if (r.linear >= rows && r.linear < rows + 2 * BUF.height) seen.push_back("row");
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"row", "x", "width", "cursor", "width", "cursor", "width", "cursor",
                                              "row", "x", "width"}));
    EXPECT_EQ(differs(grab(m), before), -1);
}

// The remapped drawer's row tests are SUB DX,CX or ADD DX,width with JG: a
// width word near 8000h makes them overflow, and the run then goes on where
// the signed comparison sends it, not where the wrapped result would.
TEST(VgaRle, RemappedRowTestsCompareBeforeTheOverflow) {
    struct Case {
        uint16_t w;
        std::vector<uint8_t> stream;
        int row;
        uint16_t column;  // of the pixel the closing literal stores, from x
        const char* what;
    };
    const Case cases[] = {
        // 8003h - 5 overflows: the skip leaves row 0; 7FFEh + 8003h is 1, row 1.
        {0x8003, {0x05, 0xFF, 0xFF, 0x42, 0x00}, 1, 0x8002, "skip's subtraction"},
        // C000h - 1 and + C000h overflow: below 0 still, row 2 at 3FFFh.
        {0xC000, {0x01, 0xFF, 0xFF, 0x42, 0x00}, 2, 0x8001, "skip's addition"},
    };
    for (const Case& c : cases) {
        M m;
        paint(m);
        select(m, BUF);
        more_rows(m);
        write_table(m);
        put_bitmap(m, c.w, 1, 0, 0, 0, 0, c.stream);
        const Area before = grab(m);
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at, {bitmap(), 3, 0}).returned) << c.what;
        const uint16_t at = uint16_t(BUF.base + c.row * BUF.stride + 3 + c.column);
        EXPECT_EQ(m.byte(BUF.seg, at), table(0x42)) << c.what;
        EXPECT_EQ(differs(grab(m), before), -1) << c.what << ": nothing stored in the rows' first bytes";
    }
    // A repeat run of 5 at width 8003h: 8003h - 5 overflows, so the run
    // stores up to the row's end (8003h bytes from x), and its rest (8002h)
    // fits the next row (8003h above it, signed).
    M m;
    paint(m);
    select(m, BUF);
    more_rows(m);
    write_table(m);
    put_bitmap(m, 0x8003, 1, 0, 0, 0, 0, {0x05, 0x42, 0x00});
    const uint16_t first = BUF.base + 3, end = uint16_t(BUF.base + BUF.stride + 3 + 0x8002);
    const uint8_t below = m.byte(BUF.seg, uint16_t(first - 1)), past = m.byte(BUF.seg, end);
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_at, {bitmap(), 3, 0}).returned);
    long stored = 0;
    for (uint16_t i = first; i != end; i++) stored += m.byte(BUF.seg, i) == table(0x42);
    EXPECT_EQ(stored, end - first);
    EXPECT_EQ(m.byte(BUF.seg, uint16_t(first - 1)), below);
    EXPECT_EQ(m.byte(BUF.seg, end), past);
}

TEST(VgaRle, MaskThenImageThroughTheRunLengthPasses) {
    M m;
    paint(m);
    select(m, BUF);
    const int w = 7, h = 5;
    std::vector<int> mask(w * h), image(w * h);
    for (int k = 0; k < w * h; k++) {
        bool in = (k % w) > 1 && (k % w) < 6 && k / w > 0;
        mask[size_t(k)] = in ? 0x00 : 0xFF;
        image[size_t(k)] = in ? 0x60 + k % 5 : 0x00;
    }
    Area want = grab(m);
    for (int k = 0; k < w * h; k++)
        if (mask[size_t(k)] == 0) want.at(8 + k % w, 6 + k / w) = uint8_t(image[size_t(k)]);
    put_bitmap(m, w, h, 0, 0, 8, 6, encode(mask));
    ASSERT_TRUE(m.call(Rid::gfx_and_rle_bitmap, {bitmap()}).returned);
    put_bitmap(m, w, h, 0, 0, 8, 6, encode(image));
    ASSERT_TRUE(m.call(Rid::gfx_or_rle_bitmap, {bitmap()}).returned);
    Area got = grab(m);
    EXPECT_EQ(differs(got, want), -1);
    save_png(got, "gfx_rle_sprite");
}

TEST(VgaRle, CyclesAndPollsOfTheRuns) {
    struct Case {
        Rid id;
        uint16_t w;
        std::vector<uint8_t> stream;
        uint64_t cycles;
        int polls;
        const char* what;
    };
    const Case cases[] = {
        {Rid::gfx_draw_rle_bitmap, 8, {0x00}, 27 + 10, 0, "plain end"},
        // Repeat of 3: 3 + 3 + 3 x 4 + 1; literal of 2: 3 + 1 + 3 + 2 x 4 + 1.
        {Rid::gfx_draw_rle_bitmap, 8, {0x03, 0x09, 0xFE, 1, 2, 0x00}, 27 + (7 + 12) + (8 + 8) + 10, 2 + 1 + 2, "plain"},
        // A row change costs 5 more.
        {Rid::gfx_draw_rle_bitmap, 2, {0x03, 0x09, 0x00}, 27 + 7 + 12 + 5 + 10, 3, "plain row change"},
        {Rid::gfx_and_rle_bitmap, 8, {0x03, 0x09, 0xFE, 1, 2, 0x00}, 27 + (7 + 15) + (8 + 12) + 10, 2 + 1 + 2,
         "and"},
        {Rid::gfx_or_rle_bitmap, 2, {0x03, 0x09, 0x00}, 27 + 7 + 15 + 5 + 10, 3, "or row change"},
        // Remapped: repeat 14 + n, skip 11, literal 10 + 5n, end 10.
        {Rid::gfx_draw_rle_bitmap_remapped, 8, {0x03, 0x09, 0x02, 0xFF, 0xFE, 1, 2, 0x00},
         28 + (14 + 3) + 11 + (10 + 10) + 10, 3 + 1, "remapped"},
        // The clipped header entry, nothing clipped: 24, 3, 9, 3, 5, 1, then
        // the tail, its JMP back to it a poll.
        {Rid::gfx_draw_rle_bitmap_clipped, 8, {0x00}, 24 + 3 + 9 + 3 + 5 + 1 + 10 + 10, 1, "clipped to the tail"},
    };
    for (const Case& k : cases) {
        M m;
        select(m, BUF);
        put_bitmap(m, k.w, 1, 0, 0, 2, 2, k.stream);
        cpu_countdown = 1'000'000;
        uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(k.id, {bitmap()}).returned) << k.what;
        EXPECT_EQ(cpu_cycles - before, k.cycles) << k.what;
        EXPECT_EQ(1'000'000 - cpu_countdown, k.polls) << k.what;
    }
}

TEST(VgaRle, ClipTestsTakeTheSignOfTheTrueDifference) {
    // Each of the clip computation's SUBs is followed by JG or JLE, which go
    // by the true difference of the two words (SF = OF), not by the sign of
    // the wrapped word. Bitmaps far out in the coordinates make each
    // subtraction overflow in turn; the stream is only the end byte, so the
    // path shows in the charge: 25 for the explicit entry with 4B09, then
    // the rows' blocks, 4B60's 9, the columns' blocks, 4BB3's 5, and 12 + 11
    // (4BC5, first skip 0), 12 + 10 (first skip) or 21 (the tail). A return
    // at 4B36 is 6.
    struct Case {
        Clip clip;
        int16_t x, y;
        uint16_t w, h;
        uint64_t cycles;
        const char* what;
    };
    const Case cases[] = {
        {{0, 320, -200, -100}, 0, 0x7F00, 8, 0xF0, 25 + 3 + 3 + 9 + 3 + 5 + 12 + 11, "4B28: y + h above y max"},
        {{0, 320, INT16_MIN, 200}, 0, int16_t(0x80C9), 8, 0x8000, 25 + 3 + 3 + 6, "4B31: h not above v"},
        {{0, 320, 100, 200}, 0, -32710, 8, 10, 25 + 5 + 6, "4B3D: y + h not above y min"},
        {{0, 320, -20000, 20000}, 0, -25000, 8, 10000, 25 + 5 + 8 + 9 + 3 + 5 + 12 + 10,
         "4B49: y min + rows not above y max"},
        {{0, 320, -100, 100}, 0, -200, 8, 0x8084, 25 + 5 + 8 + 2 + 6, "4B5C: rows not above v"},
        {{-200, -100, 0, 200}, 0x7F00, 0, 0xF0, 8, 25 + 3 + 9 + 3 + 2 + 3 + 5 + 12 + 11, "4B7A: x + w above x max"},
        {{INT16_MIN, 200, 0, 200}, int16_t(0x80C9), 0, 0x8000, 8, 25 + 3 + 9 + 3 + 2 + 6, "4B83: w not above v"},
        {{100, 200, 0, 200}, -32710, 0, 10, 8, 25 + 3 + 9 + 5 + 6, "4B8D: x + w not above x min"},
    };
    for (const Case& k : cases) {
        M m;
        paint(m);
        select(m, BUF, k.clip);
        put_bitmap(m, k.w, k.h, 0, 0, 0, 0, {0x00});
        Area before = grab(m);
        cpu_countdown = 1'000'000;
        uint64_t start = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt, {bitmap(), uint16_t(k.x), uint16_t(k.y)}).returned)
            << k.what;
        EXPECT_EQ(cpu_cycles - start, k.cycles) << k.what;
        EXPECT_EQ(differs(grab(m), before), -1) << k.what;
    }
}

TEST(VgaRle, ClippedPassOverCosts) {
    // Width 6 at x = clip x min - 2 with the window 4..18: first skip 2, row
    // skip 2, visible 4; one literal run of 12 over two rows.
    M m;
    paint(m);
    select(m, BUF, WINDOW);
    std::vector<uint8_t> stream = {0xF4};
    for (int i = 0; i < 12; i++) stream.push_back(uint8_t(0x50 + i));
    stream.push_back(0x00);
    put_bitmap(m, 6, 2, 0, 0, 0, 0, stream);
    cpu_countdown = 1'000'000;
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_alt, {bitmap(), 2, 5}).returned);
    // Entry 13 + 12; rows 3 (4B28); 4B60 9; left 5 + 7 + 3; 4BB3 5; 4BC5 12;
    // skip fetch 3 + literal 4; pass-over 3 + 1 + 2; 4 pixels of 3 + 1 (the
    // last without its 1), row full 2 + 6, pass-over 3 + 1 + 2, 4 pixels,
    // row full 2: the last row is done.
    uint64_t want = 13 + 12 + 3 + 9 + 15 + 5 + 12 + 8 + 6 + (4 * 3 + 3) + 8 + 6 + (4 * 3 + 3) + 2 + 6;
    EXPECT_EQ(cpu_cycles - before, want);
    Area got = grab(m);
    for (int j = 0; j < 2; j++)
        for (int i = 0; i < 4; i++) EXPECT_EQ(got.at(4 + i, 5 + j), 0x50 + j * 6 + 2 + i);
}

}  // namespace
