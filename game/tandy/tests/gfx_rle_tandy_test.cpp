// The Tandy run-length decoders against an encoder and a per-pixel
// reference written here: stored, ANDed and ORed at the header's position,
// at a point and with the anchor on a point, at odd and even x, on a buffer
// and on the screen; the clipped decoder equal to decode-then-clip in the
// nine regions, and through the unclipped body when nothing is clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BITMAP_SEG = 0x7000, BITMAP = 0x0040;  // the test's bitmap
constexpr int16_t ANCHOR_X = 5, ANCHOR_Y = 3;

// Runs of two or more equal bytes as runs (up to 127), the rest as literal
// groups (up to 128), then the end byte.
std::vector<uint8_t> encode(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < bytes.size()) {
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 127) run++;
        if (run >= 2) {
            out.push_back(uint8_t(run));
            out.push_back(bytes[i]);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < bytes.size() && lit < 128 && !(i + lit + 1 < bytes.size() && bytes[i + lit] == bytes[i + lit + 1])) lit++;
        out.push_back(uint8_t(256 - lit));
        out.insert(out.end(), bytes.begin() + long(i), bytes.begin() + long(i + lit));
        i += lit;
    }
    out.push_back(0);
    return out;
}

// A picture of n bytes a row and h rows with runs and literal stretches.
std::vector<uint8_t> picture(uint16_t n, uint16_t h) {
    std::vector<uint8_t> v(size_t(n) * h);
    for (size_t i = 0; i < v.size(); i++) v[i] = (i / 5) % 3 == 0 ? uint8_t(0x3C + i / 15) : uint8_t(i * 41 + 7);
    return v;
}

void write_bitmap(M& m, uint16_t n, uint16_t h, int16_t x, int16_t y, const std::vector<uint8_t>& stream) {
    const uint16_t header[8] = {n, h, uint16_t(ANCHOR_X), uint16_t(ANCHOR_Y), uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    for (size_t i = 0; i < stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {stream[i]});
}

enum class Op { store, and_, or_ };

// Decode, then copy: byte i at byte column (x SAR 1) + i mod n of row y + i div n,
// when inside the byte window.
void reference(Picture& p, Op op, const std::vector<uint8_t>& bytes, uint16_t n, int x, int y, Clip bytes_window) {
    for (size_t i = 0; i < bytes.size(); i++) {
        const int col = (x >> 1) + int(i % n), row = y + int(i / n);
        if (col < bytes_window.x0 || col >= bytes_window.x1 || row < bytes_window.y0 || row >= bytes_window.y1) continue;
        uint8_t& b = p.bytes[uint16_t(p.s.row(row) + col)];
        b = op == Op::store ? bytes[i] : op == Op::and_ ? uint8_t(b & bytes[i]) : uint8_t(b | bytes[i]);
    }
}

struct Decoder {
    Rid rid;
    Op op;
    int entry;  // 0 header, 1 at, 2 anchored
    const char* name;
};

TEST(TandyRle, UnclippedDecodingEqualsDecodeThenCopy) {
    const Decoder decoders[] = {
        {Rid::gfx_draw_rle_bitmap_tandy, Op::store, 0, "store"},
        {Rid::gfx_draw_rle_bitmap_at_tandy, Op::store, 1, "store at"},
        {Rid::gfx_draw_rle_bitmap_anchored_tandy, Op::store, 2, "store anchored"},
        {Rid::gfx_and_rle_bitmap_tandy, Op::and_, 0, "AND"},
        {Rid::gfx_and_rle_bitmap_at_tandy, Op::and_, 1, "AND at"},
        {Rid::gfx_and_rle_bitmap_at_hotspot_tandy, Op::and_, 2, "AND at the hot spot"},
        {Rid::gfx_or_rle_bitmap_tandy, Op::or_, 0, "OR"},
        {Rid::gfx_or_rle_bitmap_at_tandy, Op::or_, 1, "OR at"},
        {Rid::gfx_or_rle_bitmap_at_hotspot_tandy, Op::or_, 2, "OR at the hot spot"},
    };
    const Clip everything{-1000, 1000, -1000, 1000};
    for (const Surface& s : {SMALL, SCREEN})
        for (const Decoder& d : decoders)
            for (int16_t x : {int16_t(4), int16_t(5)}) {
                const uint16_t n = 5, h = 6;
                const std::vector<uint8_t> bytes = picture(n, h);
                M m;
                tandy_card(m);
                paint_ground(s);
                select(m, s);
                Picture want = snapshot(s);
                reference(want, d.op, bytes, n, x, 2, everything);
                write_bitmap(m, n, h, x, 2, encode(bytes));
                const Far bm{BITMAP, BITMAP_SEG};
                CallResult r = d.entry == 0   ? m.call(d.rid, {bm})
                               : d.entry == 1 ? m.call(d.rid, {bm, x, 2})
                                              : m.call(d.rid, {bm, int16_t(x + ANCHOR_X), int16_t(2 + ANCHOR_Y)});
                ASSERT_TRUE(r.returned);
                expect_picture(want, std::string(d.name) + " x " + std::to_string(x) + (s.screen ? " screen" : ""));
                if (s.screen && d.op == Op::store && d.entry == 1 && x == 5) save_png(want, "rle");
            }
}

// The three decoders' entries that take x and y.
const Decoder AT_DECODERS[] = {{Rid::gfx_draw_rle_bitmap_at_tandy, Op::store, 1, "store"},
                               {Rid::gfx_and_rle_bitmap_at_tandy, Op::and_, 1, "AND"},
                               {Rid::gfx_or_rle_bitmap_at_tandy, Op::or_, 1, "OR"}};

// The reads of one call of an entry that takes x and y, drawing a 3 by 3
// picture at (4, 2) on the small surface (an anchored entry given the point
// the anchor lands on); r holds the call's result.
std::vector<ReadSeen> reads_at_4_2(M& m, Rid rid, CallResult& r, bool anchored = false) {
    const uint16_t n = 3, h = 3;
    tandy_card(m);
    select(m, SMALL);
    write_bitmap(m, n, h, 4, 2, encode(picture(n, h)));
    const int16_t dx = anchored ? ANCHOR_X : 0, dy = anchored ? ANCHOR_Y : 0;
    ReadLog log;
    r = m.call(rid, {Far{BITMAP, BITMAP_SEG}, int16_t(4 + dx), int16_t(2 + dy)});
    return log.all();
}

// Each row step takes the column and the row length from the frame again
// (MOV DI,CS:[BX]; ADD DI,[BP-2]; MOV DX,[BP-6]), after the set-up's reads.
TEST(TandyRle, EachRowStepReadsTheColumnAndTheRowLengthAgain) {
    for (const Decoder& d : AT_DECODERS) {
        M m;
        CallResult r;
        const std::vector<ReadSeen> seen = reads_at_4_2(m, d.rid, r);
        ASSERT_TRUE(r.returned) << d.name;
        const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6));
        std::vector<std::string> got;
        for (const ReadSeen& s : seen)
            if (s.linear == bp - 2) got.push_back("x");
            else if (s.linear == bp - 6) got.push_back("n");
        // The halving of x, the set-up's column and length, then each row's step.
        const std::vector<std::string> want = {"x", "x", "n", "x", "n", "x", "n", "x", "n"};
        EXPECT_EQ(got, want) << d.name;
    }
}

// From the join on, the store decoder's body stores the stream, loads n
// (header +0) and then halves x; its row set-up reads y, the row table's
// cell (R stored), the row's entry at CS:R, then x's column, the target
// segment's cell, the stream and last the row length. The AND and OR
// bodies halve x first and then load n, and their row set-ups take the row
// length before the stream. Every entry that takes x and y.
TEST(TandyRle, TheJoinAndTheRowSetUpReadInEachBodysOrder) {
    const struct {
        Decoder d;
        const char* want;
    } cases[] = {
        {{Rid::gfx_draw_rle_bitmap_at_tandy, Op::store, 1, "store"}, "hxyrextsn"},
        {{Rid::gfx_draw_rle_bitmap_anchored_tandy, Op::store, 2, "store anchored"}, "hxyrextsn"},
        {{Rid::gfx_and_rle_bitmap_at_tandy, Op::and_, 1, "AND"}, "xhyrextns"},
        {{Rid::gfx_and_rle_bitmap_at_hotspot_tandy, Op::and_, 2, "AND at the hot spot"}, "xhyrextns"},
        {{Rid::gfx_or_rle_bitmap_at_tandy, Op::or_, 1, "OR"}, "xhyrextns"},
        {{Rid::gfx_or_rle_bitmap_at_hotspot_tandy, Op::or_, 2, "OR at the hot spot"}, "xhyrextns"},
    };
    for (const auto& c : cases) {
        M m;
        CallResult r;
        const std::vector<ReadSeen> seen = reads_at_4_2(m, c.d.rid, r, c.d.entry == 2);
        ASSERT_TRUE(r.returned) << c.d.name;
        const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6)), cells = cpu_linear(CS, CURRENT);
        const std::string got = read_letters(seen, 0,
                                             {{int(cpu_linear(BITMAP_SEG, BITMAP)), 'h'},
                                              {int(bp - 4), 'y'},
                                              {int(bp - 2), 'x'},
                                              {int(bp - 6), 'n'},
                                              {int(bp - 14), 's'},
                                              {int(cells + draw_ctx::row_table), 'r'},
                                              {int(cells + draw_ctx::target_segment), 't'},
                                              {int(cpu_linear(CS, uint16_t(SMALL.row_table + 2 * 2))), 'e'}});
        EXPECT_EQ(got.substr(0, 9), c.want) << c.d.name;
    }
}

// The next row starts when the bytes left, less the byte just put, are 0 or
// negative (signed): a row length of 0 or less moves on after every byte,
// the stream's bytes going down one byte column, but 8000h, which leaves
// 7FFFh, keeps them in the row. Each decoder's body, on a buffer and on the
// screen.
TEST(TandyRle, ARowLengthOfOneOrLessButNot8000hMovesOnAfterEveryByte) {
    const struct {
        Rid rid;
        Op op;
    } decoders[] = {{Rid::gfx_draw_rle_bitmap_tandy, Op::store},
                    {Rid::gfx_and_rle_bitmap_tandy, Op::and_},
                    {Rid::gfx_or_rle_bitmap_tandy, Op::or_}};
    const std::vector<uint8_t> bytes = {0x5A, 0x5A, 0x5A, 0x17, 0xC3};
    for (const Surface& s : {SMALL, SCREEN})
        for (const auto& d : decoders)
            for (uint16_t n : {2, 1, 0, 0x8000, 0x8001, 0xFFFF}) {
                M m;
                tandy_card(m);
                paint_ground(s);
                select(m, s);
                Picture want = snapshot(s);
                reference(want, d.op, bytes, int16_t(n) > 1 || n == 0x8000 ? n : 1, 6, 2, Clip{-1000, 1000, -1000, 1000});
                write_bitmap(m, n, 2, 6, 2, encode(bytes));
                ASSERT_TRUE(m.call(d.rid, {Far{BITMAP, BITMAP_SEG}}).returned);
                expect_picture(want, std::to_string(int(d.op)) + " row length " + std::to_string(n) + (s.screen ? " screen" : ""));
            }
}

// The card, a painted surface selected, and a picture of n bytes a row and
// h rows placed at (4, 2) in its header.
void ready_at_4_2(M& m, const Surface& s, uint16_t n, uint16_t h) {
    tandy_card(m);
    paint_ground(s);
    select(m, s);
    write_bitmap(m, n, h, 4, 2, encode(picture(n, h)));
}

// Only the store decoder's row set-up is the plain body's 4FF2: the AND and
// OR decoders' blocks are their own and never told at the other's offset.
std::vector<uint16_t>* g_told = nullptr;
void (*g_next_hook)(uint16_t) = nullptr;
void note_told(uint16_t ip) {
    g_told->push_back(ip);
    if (g_next_hook) g_next_hook(ip);
}

TEST(TandyRle, OnlyTheStoreDecoderTellsTheBodysRowSetUp) {
    const struct {
        Rid rid;
        bool store;
    } decoders[] = {{Rid::gfx_draw_rle_bitmap_tandy, true},
                    {Rid::gfx_and_rle_bitmap_tandy, false},
                    {Rid::gfx_and_rle_bitmap_at_hotspot_tandy, false},
                    {Rid::gfx_or_rle_bitmap_tandy, false},
                    {Rid::gfx_or_rle_bitmap_at_hotspot_tandy, false}};
    for (const auto& d : decoders) {
        M m;
        ready_at_4_2(m, SCREEN, 5, 3);
        std::vector<uint16_t> told;
        g_told = &told, g_next_hook = cpu_insn_hook, cpu_insn_hook = note_told;
        const Far bm{BITMAP, BITMAP_SEG};
        const bool returned = m.call(d.rid, {bm, int16_t(4 + ANCHOR_X), int16_t(2 + ANCHOR_Y)}).returned;
        cpu_insn_hook = g_next_hook;
        ASSERT_TRUE(returned);
        const bool at_body = std::find(told.begin(), told.end(), uint16_t(0x4FF2)) != told.end();
        EXPECT_EQ(at_body, d.store) << int(d.rid);
    }
}

TEST(TandyRle, TheDescribedStreamCarriesRunsAcrossRowEnds) {
    M m;
    paint_ground(SMALL);
    select(m, SMALL);
    const std::vector<uint8_t> stream = {0xFD, 0x11, 0x22, 0x33, 0x02, 0xAB, 0xFC, 0x01, 0x02, 0x03, 0x04, 0x03, 0xCD, 0x00};
    write_bitmap(m, 4, 3, 3, 1, stream);
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
    const uint8_t rows[3][4] = {{0x11, 0x22, 0x33, 0xAB}, {0xAB, 0x01, 0x02, 0x03}, {0x04, 0xCD, 0xCD, 0xCD}};
    for (int j = 0; j < 3; j++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(1 + j) + 1 + k)), rows[j][k]) << j << "," << k;
}

TEST(TandyRle, ClippedDecodingEqualsDecodeThenClipInEveryRegion) {
    // The window: pixels 6 to 20 (byte columns 3 to 10), rows 2 to 8.
    const Clip window{6, 20, 2, 8};
    const Clip bytes_window{3, 10, 2, 8};
    const uint16_t n = 4, h = 3;
    struct Position {
        int16_t x, y;
    };
    const Position positions[] = {{1, 0}, {10, 0}, {17, 0}, {1, 4}, {17, 4}, {1, 7}, {10, 7}, {17, 7},
                                  {-8, 4}, {22, 4}, {10, -4}, {10, 9}, {0, -1}};
    for (const Surface& s : {SMALL, SCREEN})
        for (Position pos : positions)
            for (int parity : {0, 1})
                for (int entry : {0, 1, 2}) {
                    const int16_t x = int16_t(pos.x + parity);
                    const std::vector<uint8_t> bytes = picture(n, h);
                    M m;
                    tandy_card(m);
                    paint_ground(s);
                    select(m, s, window);
                    Picture want = snapshot(s);
                    reference(want, Op::store, bytes, n, x, pos.y, bytes_window);
                    std::vector<uint8_t> stream = encode(bytes);
                    stream.back() = 0x7F;  // no end byte: the last row ends the drawing
                    stream.push_back(0x99);
                    stream.push_back(0x00);
                    write_bitmap(m, n, h, x, pos.y, stream);
                    const Far bm{BITMAP, BITMAP_SEG};
                    CallResult r = entry == 0 ? m.call(Rid::gfx_draw_rle_bitmap_clipped_tandy, {bm})
                                   : entry == 1
                                       ? m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_tandy, {bm, x, pos.y})
                                       : m.call(Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy,
                                                {bm, int16_t(x + ANCHOR_X), int16_t(pos.y + ANCHOR_Y)});
                    ASSERT_TRUE(r.returned);
                    expect_picture(want, std::to_string(x) + "," + std::to_string(pos.y) + " entry " + std::to_string(entry) +
                                             (s.screen ? " screen" : ""));
                }
}

// Each row step of the clipped decoding takes the row pointer, the column,
// the bytes a row and the pass-over count from the frame again (ADD
// [BP-10h],2; MOV BX,[BP-10h]; MOV DI,CS:[BX]; ADD DI,[BP-2]; then [BP-6]
// and [BP-0Ch]), after the set-up's halving of x and the columns' load of
// it. Cuts at the right, the left, the top and the bottom.
TEST(TandyRle, EachClippedRowStepReadsItsWordsFromTheFrameAgain) {
    struct Case {
        int16_t x, y;
        int steps;
    };
    const uint16_t n = 4, h = 3;
    for (const Case c : {Case{17, 4, 2}, Case{1, 4, 2}, Case{10, 1, 1}, Case{5, 6, 1}}) {
        M m;
        tandy_card(m);
        select(m, SMALL, Clip{6, 20, 2, 8});
        write_bitmap(m, n, h, c.x, c.y, encode(picture(n, h)));
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_tandy, {Far{BITMAP, BITMAP_SEG}, c.x, c.y});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned) << c.x << "," << c.y;
        const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6));
        std::vector<std::string> got;
        for (const ReadSeen& s : seen)
            if (s.linear == bp - 2) got.push_back("x");
            else if (s.linear == bp - 6) got.push_back("n");
            else if (s.linear == bp - 0x0C) got.push_back("g");
            else if (s.linear == bp - 0x10) got.push_back("p");
        std::vector<std::string> want = {"x", "x"};
        for (int i = 0; i < c.steps; i++) want.insert(want.end(), {"p", "p", "x", "n", "g"});
        EXPECT_EQ(got, want) << c.x << "," << c.y;
    }
}

// The clipped drawer through one of its entries: 0 the plain one (the
// position in the header), 1 the one argued the corner, 2 the one argued the
// hot spot.
CallResult call_clipped(M& m, int entry, Far bm, int16_t x, int16_t y) {
    return entry == 0   ? m.call(Rid::gfx_draw_rle_bitmap_clipped_tandy, {bm})
           : entry == 1 ? m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_tandy, {bm, x, y})
                        : m.call(Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy,
                                 {bm, int16_t(x + ANCHOR_X), int16_t(y + ANCHOR_Y)});
}

// Each cut's SUB and signed jump take the difference's true sign, where
// the wrapped difference has the other: rows ending above the window's top
// (y = -32768, 1 row, top 2) and bytes ending left of its left edge (byte
// column -16384, C000h bytes a row: -32768 less 3) draw nothing, though the
// stream would have bytes for the rows and columns the wrapped difference
// keeps; y + h and c + n that wrap to a negative word are not cut at the
// bottom or the right, and the stream's end byte ends the drawing.
TEST(TandyRle, EachCutTakesItsDifferencesTrueSign) {
    const struct {
        int16_t x, y;
        uint16_t n, h;
        std::vector<uint8_t> bytes;
        Clip drawn;  // bytes window of what is drawn; empty: nothing
        const char* name;
        Clip window = Clip{6, 20, 2, 8};  // byte columns 3 to 10
    } cases[] = {
        {8, -32768, 4, 1, std::vector<uint8_t>(64, 0x55), Clip{0, 0, 0, 0}, "above the top"},
        {-32768, 4, 0xC000, 1, std::vector<uint8_t>(16600, 0x55), Clip{0, 0, 0, 0}, "left of the left edge"},
        {10, 2, 4, 0x7FFF, picture(4, 8), Clip{3, 10, 2, 10}, "y + h wraps"},
        {10, 4, 0x7FFE, 1, picture(8, 1), Clip{3, 13, 2, 8}, "c + n wraps"},
        // Cut at the top of a window whose bottom lies far above it: Y0 + R
        // - Y1 wraps to a negative word, yet the bottom's cut leaves no rows.
        {10, 0, 4, 8, picture(4, 8), Clip{0, 0, 0, 0}, "Y0 + R - Y1 wraps", Clip{6, 20, 2, -32760}},
    };
    for (const auto& c : cases)
        for (int entry : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.name) + " entry " + std::to_string(entry));
            M m;
            tandy_card(m);
            paint_ground(SMALL);
            select(m, SMALL, c.window);
            Picture want = snapshot(SMALL);
            reference(want, Op::store, c.bytes, c.n, c.x, c.y, c.drawn);
            write_bitmap(m, c.n, c.h, c.x, c.y, encode(c.bytes));
            const Far bm{BITMAP, BITMAP_SEG};
            const CallResult r = call_clipped(m, entry, bm, c.x, c.y);
            ASSERT_TRUE(r.returned);
            expect_picture(want, c.name);
        }
}

// The window's words are read at the steps that take them: the top (T) at
// y's compare, the bottom (B) at the bottom's SUB, the left (L) at the
// column's compare, the right (R) at the right's SUB; each cut reads them
// again where its MOV or SUB loads them (a cut top: the rows left, the first
// row, S and the bottom's MOV; a cut left: the bytes left, the first
// column, S and the window's width), and a way out reads no further.
TEST(TandyRle, TheClipWindowIsReadWhereEachCutTakesIt) {
    struct Case {
        int16_t x, y;
        uint16_t h;
        const char* want;
        const char* why;
    };
    // Four bytes a row; the window's byte columns 3 to 10, rows 2 to 8.
    const Case cases[] = {{10, 3, 3, "TBLR", "nothing cut"},
                          {10, 6, 3, "TBBLR", "the bottom"},
                          {10, 0, 3, "TTTTTBLR", "the top"},
                          {10, 0, 9, "TTTTTBBTLR", "the top and the bottom"},
                          {10, -4, 3, "TT", "above the window"},
                          {17, 3, 3, "TBLRRR", "the right"},
                          {1, 3, 3, "TBLLLLRL", "the left"},
                          {-8, 3, 3, "TBLL", "left of the window"}};
    const uint32_t ctx = cpu_linear(CS, CURRENT);
    for (const Case& c : cases)
        for (int entry : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.why) + " entry " + std::to_string(entry));
            M m;
            tandy_card(m);
            select(m, SMALL, Clip{6, 20, 2, 8});
            write_bitmap(m, 4, c.h, c.x, c.y, encode(picture(4, c.h)));
            const Far bm{BITMAP, BITMAP_SEG};
            std::string got;
            {
                ReadLog log;
                const CallResult r = call_clipped(m, entry, bm, c.x, c.y);
                ASSERT_TRUE(r.returned);
                got = read_letters(log.all(), ctx,
                                   {{draw_ctx::clip_x_min, 'L'},
                                    {draw_ctx::clip_x_max, 'R'},
                                    {draw_ctx::clip_y_min, 'T'},
                                    {draw_ctx::clip_y_max, 'B'}});
            }
            EXPECT_EQ(got, c.want);
        }
}

// The clipped set-up halves x in the frame (SAR WORD [BP-2],1) after n's
// store and before h's load, and the columns' test loads the byte column
// from there again; a way out above the window leaves it halved. Letters:
// [BP-2] x, header +2 h, the window's top T and left L, up to the decoding's
// or the body's read of the row table's address.
TEST(TandyRle, TheClippedSetUpHalvesXInTheFrameAndLoadsItAgainForTheColumns) {
    const struct {
        int16_t x, y;
        const char* want;
        const char* why;
    } cases[] = {{10, 3, "xhTxL", "nothing cut"}, {1, 3, "xhTxLLLLL", "the left"}, {10, -4, "xhTT", "above the window"}};
    const uint32_t ctx = cpu_linear(CS, CURRENT), hd = cpu_linear(BITMAP_SEG, BITMAP);
    for (const auto& c : cases)
        for (int entry : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.why) + " entry " + std::to_string(entry));
            M m;
            tandy_card(m);
            select(m, SMALL, Clip{6, 20, 2, 8});
            write_bitmap(m, 4, 3, c.x, c.y, encode(picture(4, 3)));
            const Far bm{BITMAP, BITMAP_SEG};
            // BP below the arguments, the far return address and the saved BP.
            const uint16_t bp = uint16_t(M::STACK_TOP - (entry == 0 ? 4 : 8) - 6);
            std::string got;
            {
                ReadLog log;
                const CallResult r = call_clipped(m, entry, bm, c.x, c.y);
                ASSERT_TRUE(r.returned);
                const uint32_t frame_x = cpu_linear(r.regs.SS, uint16_t(bp - 2));
                for (const ReadSeen& s : log.all()) {
                    if (s.linear == ctx + draw_ctx::row_table) break;
                    if (s.linear == frame_x) got += 'x';
                    else if (s.linear == hd + 2) got += 'h';
                    else if (s.linear == ctx + draw_ctx::clip_y_min) got += 'T';
                    else if (s.linear == ctx + draw_ctx::clip_x_min) got += 'L';
                }
            }
            EXPECT_EQ(got, c.want);
            if (c.y < 0) {
                EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 2)), uint16_t(c.x >> 1));
            }
        }
}

// The clipped decoder passes over a literal group's dropped bytes by moving
// the stream pointer: it reads neither those above the window nor those
// right of it between rows, and nothing after the last row. The bitmap lies
// where the planar hooks serve its reads, which they record.
namespace literal_reads {
std::vector<uint32_t> reads;
uint8_t read(uint16_t seg, uint16_t off) {
    reads.push_back(cpu_linear(seg, off));
    return cpu_memory[cpu_linear(seg, off)];
}
}  // namespace literal_reads

TEST(TandyRle, ClippedDecodingPassesOverALiteralGroupUnread) {
    using namespace literal_reads;
    constexpr uint16_t SEG = 0xA800;
    // 4 bytes a row, 3 rows at byte column 1, row -1; the window keeps byte
    // columns 0 to 2 and rows 0 on: bitmap row 0 is passed over, then 2
    // bytes a row are drawn and 2 passed over. One literal group of 12.
    const uint16_t header[8] = {4, 3, 0, 0, 2, uint16_t(-1), 0, 0};
    M m;
    paint_ground(SMALL);
    select(m, SMALL, Clip{0, 6, 0, 10});
    for (int i = 0; i < 8; i++) m.poke_word(SEG, uint16_t(BITMAP + 2 * i), header[i]);
    m.poke(SEG, BITMAP + 16, {0xF4});
    for (int i = 0; i < 12; i++) m.poke(SEG, uint16_t(BITMAP + 17 + i), {uint8_t(0xD0 + i)});
    m.poke(SEG, BITMAP + 29, {0x00});
    reads.clear();
    cpu_planar_on = 1;
    cpu_planar_read_hook = read;
    const bool returned = m.call(Rid::gfx_draw_rle_bitmap_clipped_alt_tandy, {Far{BITMAP, SEG}, 2, -1}).returned;
    cpu_planar_read_hook = nullptr, cpu_planar_on = 0;
    ASSERT_TRUE(returned);
    std::vector<int> literal_read;  // the group's bytes read, by index
    for (uint32_t at : reads) {
        const int i = int(at) - int(cpu_linear(SEG, BITMAP + 17));
        if (i >= 0 && i < 12) literal_read.push_back(i);
    }
    EXPECT_EQ(literal_read, (std::vector<int>{4, 5, 8, 9}));
    EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(0) + 1)), 0xD4);
    EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(0) + 2)), 0xD5);
    EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(1) + 1)), 0xD8);
    EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(1) + 2)), 0xD9);
}

// The clipped decoder's groups the same way: the control byte's read and
// tests, the count (and a run's byte), a part passed over, a block a byte
// written, the row's end (the rows' DEC and jump) and change (the pointer,
// the table word, the column, the bytes a row and the pass-over count: six),
// the JMP back; the last row's last byte ends it after its rows' test. Rows
// of four at byte column 1, the window to byte column 2: a run of three (two
// written, one passed over, that part's counts after the row's change), one
// literal passed over, a run of two written.
TEST(TandyRle, TheClippedGroupsChargeTheirSetUpAndTheJumpBack) {
    M m;
    tandy_card(m);
    paint_ground(SMALL);
    select(m, SMALL, Clip{0, 6, 0, 10});
    write_bitmap(m, 4, 2, 2, 0, {0x03, 0xAA, 0xFF, 0x11, 0x02, 0xBB, 0x00});
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
    const std::vector<uint64_t> want{4, 3, 4, 4, 2, 6, 4, 1, 4, 3, 4, 1, 4, 3, 4, 4, 2, 6};
    const std::vector<uint64_t> got = charge.charges();
        ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<uint64_t>(got.end() - long(want.size()), got.end()), want);
    EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(1) + 1)), 0xBB);
    EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(1) + 2)), 0xBB);
}

// A cut at the bottom or at the right charges its steps in the window's
// tests: the set-up to y's test (11), the top inside (S cleared, the
// bottom's test: 4) or cut (5, then the first row, S's product, R and the
// bottom's test: 11), the bottom's cut (5), the columns' test (3), the left
// inside (G cleared, the right's test: 4) or cut, the right's cut (9), the six
// stores with the edge count's test (8), then the JMP into the unclipped
// body (1) or the clipped decoding's set-up (10).
TEST(TandyRle, EachCutChargesItsSteps) {
    struct Case {
        int16_t x, y;
        uint16_t h;
        std::vector<uint64_t> want;  // the blocks after the entry's
        const char* why;
    };
    // Four bytes a row; the window's byte columns 2 to 9, rows 2 to 8.
    const Case cases[] = {{8, 3, 3, {11, 4, 3, 4, 8, 1}, "nothing cut"},
                          {8, 7, 3, {11, 4, 5, 3, 4, 8, 10}, "the bottom"},
                          {14, 3, 3, {11, 4, 3, 4, 9, 8, 10}, "the right"},
                          {8, 0, 3, {11, 5, 11, 3, 4, 8, 10}, "the top"},
                          {8, 0, 10, {11, 5, 11, 5, 3, 4, 8, 10}, "the top and the bottom"},
                          // The left's cut (5), then the first column, S, V
                          // as the smaller, its test and G (13).
                          {2, 3, 3, {11, 4, 3, 5, 13, 8, 10}, "the left"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        M m;
        tandy_card(m);
        select(m, SMALL, Clip{4, 20, 2, 8});
        write_bitmap(m, 4, c.h, c.x, c.y, encode(picture(4, c.h)));
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_clipped_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
        std::vector<uint64_t> got = charge.charges();
                ASSERT_GT(got.size(), c.want.size());
        EXPECT_EQ(std::vector<uint64_t>(got.begin() + 1, got.begin() + 1 + long(c.want.size())), c.want);
    }
}

// A picture the window leaves out whole returns before drawing, its frame's
// [BP-6] already holding the bytes a row (n), as the set-up stores it first.
TEST(TandyRle, APictureClippedWholeLeavesItsRowBytesInTheFrame) {
    const Clip window{6, 20, 2, 8};
    const uint16_t n = 4, h = 3;
    struct Position {
        int16_t x, y;
        const char* why;
    };
    const Position positions[] = {{10, 9, "below the window"}, {10, -4, "above it"}, {22, 4, "right of it"},
                                  {-8, 4, "left of it"}};
    for (Position pos : positions)
        for (int entry : {0, 1, 2}) {
            M m;
            select(m, SMALL, window);
            write_bitmap(m, n, h, pos.x, pos.y, encode(picture(n, h)));
            const Far bm{BITMAP, BITMAP_SEG};
            CallResult r = call_clipped(m, entry, bm, pos.x, pos.y);
            ASSERT_TRUE(r.returned);
            // BP below the arguments, the far return address and the saved BP.
            const uint16_t bp = uint16_t(M::STACK_TOP - (entry == 0 ? 4 : 8) - 6);
            EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 6)), n) << pos.why << ", entry " << entry;
        }
}

TEST(TandyRle, NothingClippedGoesOnInTheUnclippedBody) {
    M m;
    tandy_card(m);
    paint_ground(SCREEN);
    select(m, SCREEN, Clip{0, 320, 0, 200});
    const uint16_t n = 6, h = 4;
    const std::vector<uint8_t> bytes = picture(n, h);
    Picture want = snapshot(SCREEN);
    reference(want, Op::store, bytes, n, 41, 10, Clip{-1000, 1000, -1000, 1000});
    write_bitmap(m, n, h, 41, 10, encode(bytes));
    m.traces.clear();
    CallResult r = m.call(Rid::gfx_draw_rle_bitmap_clipped_tandy, {Far{BITMAP, BITMAP_SEG}});
    ASSERT_TRUE(r.returned);  // the caller's stack balanced
    expect_picture(want, "through the body");
    const std::vector<uint32_t> entered{0x2AEC4DF6, 0x2AEC4FF2};
    EXPECT_EQ(m.traces, entered);
}

// The decoders' exit: POP DI, SI, DS; MOV SP,BP; POP BP; RETF, six, after
// the stream's end in the body and where the clip leaves nothing.
TEST(TandyRle, TheExitChargesItsSixInstructions) {
    struct Case {
        Rid id;
        int16_t x;
    };
    for (const Case c : {Case{Rid::gfx_draw_rle_bitmap_clipped_tandy, 41}, Case{Rid::gfx_draw_rle_bitmap_clipped_tandy, 400}}) {
        M m;
        tandy_card(m);
        paint_ground(SCREEN);
        select(m, SCREEN, Clip{0, 320, 0, 200});
        const uint16_t n = 6, h = 4;
        write_bitmap(m, n, h, c.x, 10, encode(picture(n, h)));
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}}).returned);
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 6u) << c.x;
    }
}

// The resume entry on the frame the anchored entry has built by its CLD:
// DS:SI the bitmap, x and y in pixels in the position locals.
RoutineFn g_resume = nullptr;
void resume_frame() {
    Here<Tandy> R{Rid::gfx_draw_rle_bitmap_anchored_tandy};
    R.enter_saving(16, Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP;
    R.set_local(-2, 4), R.set_local(-4, 2);
    g_resume();
}

// Every entry of a decoder joins its body where the position is known, and
// the body's first block (the stream, the bytes a row, the byte column) is
// charged there, whichever entry came in: 4FE3 to 4FF2's 15 bytes are CLD,
// LEA AX,[SI+16], its store, the row length's load and store and SAR of x
// in the frame, six; the AND and OR decoders have the same layout. The
// clipped decoder's entries share its body from 4E11, whose first block
// runs to the window's first test: CLD, the stream's LEA and store, n's load
// and store, x's SAR, the edge count cleared, h's load, y's load, compare
// and jump (11). The clipped hot-spot entry runs into its inner entry 4DC6,
// whose block (the anchor off, both stores, the jump: 6) is told there.
TEST(TandyRle, EachEntryJoinsItsDecodersBodyAtTheJoin) {
    const struct {
        Rid rid;
        int entry;  // 0 header, 1 at, 2 anchored, 3 the resume entry on its frame
        uint16_t join;
        uint64_t charge = 6;
    } cases[] = {
        {Rid::gfx_draw_rle_bitmap_tandy, 0, 0x4FE3},
        {Rid::gfx_draw_rle_bitmap_at_tandy, 1, 0x4FE3},
        {Rid::gfx_draw_rle_bitmap_anchored_tandy, 2, 0x4FE3},
        {Rid::gfx_draw_rle_bitmap_resume_tandy, 3, 0x4FE3},
        {Rid::gfx_and_rle_bitmap_tandy, 0, 0x3F67},
        {Rid::gfx_and_rle_bitmap_at_tandy, 1, 0x3F67},
        {Rid::gfx_and_rle_bitmap_at_hotspot_tandy, 2, 0x3F67},
        {Rid::gfx_or_rle_bitmap_tandy, 0, 0x5615},
        {Rid::gfx_or_rle_bitmap_at_tandy, 1, 0x5615},
        {Rid::gfx_or_rle_bitmap_at_hotspot_tandy, 2, 0x5615},
        {Rid::gfx_draw_rle_bitmap_clipped_tandy, 0, 0x4E11, 11},
        {Rid::gfx_draw_rle_bitmap_clipped_alt_tandy, 1, 0x4E11, 11},
        {Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy, 2, 0x4E11, 11},
        {Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy, 2, 0x4DC6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << M::far_to(c.rid).off);
        M m;
        ready_at_4_2(m, SMALL, 3, 2);
        if (c.entry == 3) g_resume = Tandy::fn[size_t(c.rid)], m.install(c.rid, resume_frame);
        const Far bm{BITMAP, BITMAP_SEG};
        EntryCharge charge;
        const CallResult r = c.entry == 0 ? m.call(c.rid, {bm})
                             : c.entry == 2 ? m.call(c.rid, {bm, int16_t(4 + ANCHOR_X), int16_t(2 + ANCHOR_Y)})
                                            : m.call(c.rid, {bm, int16_t(4), int16_t(2)});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(charge.block_at(c.join), c.charge);
    }
}

// The three unclipped decoders share one layout: each row set-up's ten
// stand 15 bytes past its join, the store's at 4FF2 (past 4FE3), the AND's
// at 3F76 (past 3F67), the OR's at 5624 (past 5615).
TEST(TandyRle, EachDecodersRowSetUpChargesAtItsPlace) {
    const struct {
        Rid rid;
        uint16_t at;
    } cases[] = {{Rid::gfx_draw_rle_bitmap_tandy, 0x4FF2}, {Rid::gfx_and_rle_bitmap_tandy, 0x3F76}, {Rid::gfx_or_rle_bitmap_tandy, 0x5624}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.rid)].name);
        M m;
        ready_at_4_2(m, SMALL, 3, 2);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}}).returned);
        EXPECT_EQ(charge.block_at(c.at), 10u);
    }
}

// Each group of the unclipped decoders: its control byte's read and tests,
// its count (and a run's byte), a block a byte, and the JMP back to the
// next control byte; then the end byte and the exit. A byte is the store
// decoder's STOSB or MOVSB, DEC DX, JG and LOOP (4), the AND's and OR's run
// byte AND/OR ES:[DI],AL, INC DI and the same three (5), their literal byte
// LODSB more (6); a row full, its step's five. Rows of two: a run of three
// over the first row's end, one literal ending the second row, the end.
// Run with nothing looking on, the loops' bytes counted after they ran
// come to the same cycles.
TEST(TandyRle, TheUnclippedGroupsChargeTheirSetUpAndTheJumpBack) {
    const struct {
        Rid rid;
        uint64_t run_byte, literal_byte;
    } cases[] = {
        {Rid::gfx_draw_rle_bitmap_tandy, 4, 4},
        {Rid::gfx_and_rle_bitmap_tandy, 5, 6},
        {Rid::gfx_or_rle_bitmap_tandy, 5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << M::far_to(c.rid).off);
        const std::vector<uint8_t> stream{0x03, 0xAA, 0xFF, 0x11, 0x00};
        M m;
        ready_at_4_2(m, SMALL, 3, 2);
        write_bitmap(m, 2, 2, 4, 2, stream);
        uint64_t charged = 0;
        std::vector<uint64_t> got;
        {
            EntryCharge charge;
            ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}}).returned);
            got = charge.charges();
            for (uint64_t k : got) charged += k;
        }
        const uint64_t r = c.run_byte, l = c.literal_byte;
        const std::vector<uint64_t> want{4, 3, r, r, 5, r, 1, 4, 3, l, 5, 1, 4, 6};
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(std::vector<uint64_t>(got.end() - long(want.size()), got.end()), want);
        M plain;
        ready_at_4_2(plain, SMALL, 3, 2);
        write_bitmap(plain, 2, 2, 4, 2, stream);
        cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(plain.call(c.rid, {Far{BITMAP, BITMAP_SEG}}).returned);
        EXPECT_EQ(cpu_cycles - before, charged) << "the loops counted after they ran";
    }
}

// Each entry's first block is its own instructions, which the places of
// the entries and joins fix: the frame (PUSH BP, MOV BP,SP, SUB SP, three
// PUSHes: nine bytes), the bitmap's two loads, then the position through
// AX into the frame: an anchored entry's MOV, SUB, MOV for each (36 bytes
// with its jump: 15), a point entry's MOV, MOV (30 bytes: 13), the header
// entry's, which runs on into the join (27 bytes: 12). The clipped hot-spot
// entry stops after x's load at its inner entry 4DC6 (18 bytes: 9), which
// takes the anchor off, stores both and jumps (18 bytes: 6).
TEST(TandyRle, EachEntryChargesTheInstructionsItsBytesHold) {
    const struct {
        Rid rid;
        bool point;
        std::vector<uint64_t> first;
    } cases[] = {
        {Rid::gfx_draw_rle_bitmap_anchored_tandy, true, {15}},
        {Rid::gfx_draw_rle_bitmap_at_tandy, true, {13}},
        {Rid::gfx_draw_rle_bitmap_tandy, false, {12}},
        {Rid::gfx_and_rle_bitmap_at_hotspot_tandy, true, {15}},
        {Rid::gfx_and_rle_bitmap_at_tandy, true, {13}},
        {Rid::gfx_and_rle_bitmap_tandy, false, {12}},
        {Rid::gfx_or_rle_bitmap_at_hotspot_tandy, true, {15}},
        {Rid::gfx_or_rle_bitmap_at_tandy, true, {13}},
        {Rid::gfx_or_rle_bitmap_tandy, false, {12}},
        {Rid::gfx_draw_rle_bitmap_clipped_at_hotspot_tandy, true, {9, 6}},
        {Rid::gfx_draw_rle_bitmap_clipped_alt_tandy, true, {13}},
        {Rid::gfx_draw_rle_bitmap_clipped_tandy, false, {12}},
        {Rid::gfx_draw_rle_bitmap_remapped_anchored_tandy, true, {15}},
        {Rid::gfx_draw_rle_bitmap_remapped_at_tandy, true, {13}},
        {Rid::gfx_draw_rle_bitmap_remapped_tandy, false, {12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << std::hex << M::far_to(c.rid).off);
        M m;
        ready_at_4_2(m, SMALL, 3, 2);
        const Far bm{BITMAP, BITMAP_SEG};
        EntryCharge charge;
        const CallResult r = c.point ? m.call(c.rid, {bm, int16_t(4 + ANCHOR_X), int16_t(2 + ANCHOR_Y)}) : m.call(c.rid, {bm});
        ASSERT_TRUE(r.returned);
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GE(got.size(), c.first.size());
        EXPECT_EQ(std::vector<uint64_t>(got.begin(), got.begin() + long(c.first.size())), c.first);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Colour pairs: index i shows colour K[i] >> 4 where row + column is even.
uint8_t pair_of(int i) { return uint8_t(i * 37 + 0x5A); }

void write_nibble_maps(M& m) {
    for (int i = 0; i < 256; i++) {
        const uint8_t k = pair_of(i);
        m.poke(Tandy::dgroup, uint16_t(ds::nibble_maps + i), {uint8_t(k & 0xF0)});
        m.poke(Tandy::dgroup, uint16_t(ds::nibble_maps + 0x100 + i), {uint8_t(k & 0x0F)});
        m.poke(Tandy::dgroup, uint16_t(ds::nibble_maps + 0x200 + i), {uint8_t((k & 0x0F) << 4)});
        m.poke(Tandy::dgroup, uint16_t(ds::nibble_maps + 0x300 + i), {uint8_t(k >> 4)});
    }
}

// The byte-a-pixel decoder's fixture: the card, the colour maps and the
// small surface selected over its ground.
void ready_small(M& m) {
    tandy_card(m);
    write_nibble_maps(m);
    paint_ground(SMALL);
    select(m, SMALL);
}

// A bitmap's eight header words at BITMAP, its stream after them.
void poke_bitmap(M& m, const std::array<uint16_t, 8>& header, const std::vector<uint8_t>& stream, uint16_t at = BITMAP + 16) {
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[size_t(i)]);
    for (size_t i = 0; i < stream.size(); i++) m.poke(BITMAP_SEG, uint16_t(at + i), {stream[i]});
}

// The pixels of a byte-a-pixel stream, -1 for a transparent one.
std::vector<int> decode_pixels(const std::vector<uint8_t>& stream) {
    std::vector<int> px;
    for (size_t i = 0; stream[i] != 0;) {
        const uint8_t b = stream[i++];
        if (b < 0x80) {
            const uint8_t c = stream[i++];
            px.insert(px.end(), b, c == 0xFF ? -1 : c);
        } else {
            for (int k = 0; k < 256 - b; k++) px.push_back(stream[i++]);
        }
    }
    return px;
}

TEST(TandyRle, ByteAPixelPicturesFollowTheNibbleMapRules) {
    const std::vector<uint8_t> stream = {0x03, 0x05, 0x0D, 0xFF, 0xFB, 0x01, 0x02, 0xFF, 0x04, 0x05, 0x09, 0x07,
                                         0xFE, 0x08, 0x09, 0x04, 0xFF, 0x06, 0x10, 0x02, 0xFF, 0x05, 0x2C, 0x00};
    const std::vector<int> px = decode_pixels(stream);
    const uint16_t width = 7;
    for (const Surface& s : {SMALL, SCREEN})
        for (int entry : {0, 1, 2})
            for (int16_t x : {int16_t(4), int16_t(5)})
                for (int16_t header_y : {int16_t(2), int16_t(3)}) {
                    const int16_t y = entry == 0 ? header_y : int16_t(1);  // the at entries draw elsewhere
                    M m;
                    tandy_card(m);
                    write_nibble_maps(m);
                    paint_ground(s);
                    select(m, s);
                    Picture want = snapshot(s);
                    // The first row's phase is header +10's bit 0, whatever row is drawn.
                    for (size_t k = 0; k < px.size(); k++) {
                        if (px[k] < 0) continue;
                        const int row = int(k / width), col = x + int(k % width);
                        const bool phase = ((header_y & 1) + row) & 1;
                        const uint8_t pair = pair_of(px[k]);
                        want.set(col, y + row, (col & 1) != phase ? pair & 0x0F : pair >> 4);
                    }
                    poke_bitmap(m, {width, 9, 2, 1, uint16_t(x), uint16_t(header_y), 0, 0}, stream);
                    const Far bm{BITMAP, BITMAP_SEG};
                    CallResult r = entry == 0 ? m.call(Rid::gfx_draw_rle_bitmap_remapped_tandy, {bm})
                                   : entry == 1 ? m.call(Rid::gfx_draw_rle_bitmap_remapped_at_tandy, {bm, x, y})
                                                : m.call(Rid::gfx_draw_rle_bitmap_remapped_anchored_tandy, {bm, int16_t(x + 2), int16_t(y + 1)});
                    ASSERT_TRUE(r.returned);
                    expect_picture(want, "entry " + std::to_string(entry) + " x " + std::to_string(x) + " header y " +
                                             std::to_string(header_y) + (s.screen ? " screen" : ""));
                    if (s.screen && entry == 0 && x == 5 && header_y == 3) save_png(want, "rle_remapped");
                }
}

// The byte-a-pixel entries take x, then y: the argument, then its anchor
// (the anchored entry), or the header's x word, then its y word.
TEST(TandyRle, TheByteAPixelEntriesTakeXThenY) {
    const struct {
        Rid id;
        int args;
        const char* want;
    } cases[] = {{Rid::gfx_draw_rle_bitmap_remapped_anchored_tandy, 4, "X4Y6"},
                 {Rid::gfx_draw_rle_bitmap_remapped_at_tandy, 4, "XY"},
                 {Rid::gfx_draw_rle_bitmap_remapped_tandy, 2, "8A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.id)].name);
        M m;
        ready_small(m);
        poke_bitmap(m, {3, 2, 2, 1, 5, 3, 0, 0}, {0x00});
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            const Far bm{BITMAP, BITMAP_SEG};
            r = c.args == 2 ? m.call(c.id, {bm}) : m.call(c.id, {bm, int16_t(7), int16_t(4)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 2 * c.args)), hd = cpu_linear(BITMAP_SEG, BITMAP);
        std::string got;
        for (const ReadSeen& s : seen) {
            if (s.linear == hd + 10 && s.width == 2) got += 'A';  // the y word, not the phase's byte
            for (const auto& [at, letter] : {std::pair{args + 4, 'X'}, {args + 6, 'Y'}, {hd + 4, '4'}, {hd + 6, '6'}, {hd + 8, '8'}})
                if (s.linear == at) got += letter;
        }
        EXPECT_EQ(got, c.want);
    }
}

// The byte-a-pixel entries leave x and y at [BP-2] and [BP-4]; from 584B
// the set-up reads the width, x back from the frame, the byte at header +10
// once for the phase's test, then y for the row entry; a coloured run reads
// DH, DL, CH and CL from the four maps in that order, then the phase once.
// A run of one pixel of colour 5 at x = 4, with header y odd and even.
TEST(TandyRle, TheByteAPixelDecoderReadsEachWordAtItsStep) {
    const struct {
        Rid id;
        int args;
        std::vector<std::string> entry;  // the entry's reads of the header
    } entries[] = {{Rid::gfx_draw_rle_bitmap_remapped_tandy, 2, {"h8", "h10"}},
                   {Rid::gfx_draw_rle_bitmap_remapped_at_tandy, 4, {}},
                   {Rid::gfx_draw_rle_bitmap_remapped_anchored_tandy, 4, {"h4", "h6"}}};
    const std::vector<uint8_t> stream = {0x01, 0x05, 0x00};
    for (const auto& e : entries)
        for (int16_t y : {int16_t(3), int16_t(2)}) {
            SCOPED_TRACE(std::to_string(e.args) + " argument words, y " + std::to_string(y));
            M m;
            ready_small(m);
            poke_bitmap(m, {3, 2, uint16_t(ANCHOR_X), uint16_t(ANCHOR_Y), 4, uint16_t(y), 0, 0}, stream);
            const Far bm{BITMAP, BITMAP_SEG};
            std::vector<ReadSeen> seen;
            {
                ReadLog log;
                const CallResult r = e.args == 2 ? m.call(e.id, {bm})
                                     : e.id == Rid::gfx_draw_rle_bitmap_remapped_at_tandy
                                         ? m.call(e.id, {bm, int16_t(4), y})
                                         : m.call(e.id, {bm, int16_t(4 + ANCHOR_X), int16_t(y + ANCHOR_Y)});
                ASSERT_TRUE(r.returned);
                seen = log.all();
            }
            const uint32_t hd = cpu_linear(BITMAP_SEG, BITMAP), bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 2 * e.args - 6));
            const uint32_t ctx = cpu_linear(CS, CURRENT), maps = cpu_linear(cpu_regs.SS, ds::nibble_maps);
            const uint32_t row = cpu_linear(CS, uint16_t(SMALL.row_table + 2 * y)), target = cpu_linear(SMALL.seg, 0);
            std::vector<std::string> got;
            for (const ReadSeen& r : seen) {
                std::string name;
                if (r.linear >= hd && r.linear < hd + 16) name = "h" + std::to_string(r.linear - hd) + (r.width == 1 ? "b" : "");
                else if (r.linear >= hd + 16 && r.linear < hd + 16 + stream.size()) name = "s" + std::to_string(r.linear - hd - 16);
                else if (r.linear >= bp - 0x20 && r.linear < bp) name = "f-" + std::to_string(bp - r.linear);
                else if (r.linear >= ctx && r.linear < ctx + 30) name = "c" + std::to_string(r.linear - ctx);
                else if (r.linear == row) name = "row";
                else if (r.linear >= maps && r.linear < maps + 0x400) name = "m" + std::to_string((r.linear - maps) >> 8) + ":" + std::to_string((r.linear - maps) & 0xFF);
                else if (r.linear >= target && r.linear < target + 0x10000) name = "t";
                else continue;  // the arguments, the return address and the saved words
                got.push_back(name);
                if (name == "s2") break;  // the end byte
            }
            std::vector<std::string> want = e.entry;
            // The set-up; the run's count and colour, its four maps and the
            // phase; its part (the nibble, left, left again for its SUB), its
            // odd pixel, left's test and SI back; the end byte.
            for (const char* w : {"h0", "f-2", "h10b", "f-4", "c10", "row", "f-2", "c2", "s0", "s1", "m0:5", "m1:5", "m2:5",
                                  "m3:5", "f-18", "f-14", "f-10", "f-10", "t", "f-10", "f-20", "s2"})
                want.push_back(w);
            EXPECT_EQ(got, want);
        }
}

// A coloured run's part compares its length with left ([BP-0Ah]) in memory
// and takes left from there again: for the count where the run fills the
// row (MOV CX,[BP-0Ah]), for the SUB where it ends in it. n the next
// nibble, l left; rows of three pixels from x = 4, header y 3.
TEST(TandyRle, ACodedPartTakesLeftFromTheFrameAgainForItsCountOrItsSub) {
    const struct {
        uint8_t run;
        const char* want;
    } cases[] = {
        {1, "nll" "l"},            // ends in the row: the SUB; then left's test
        {3, "nll" "l" "n"},        // fills it: the count; left's test, the next row's nibble
        {5, "nll" "l" "nll" "l"},  // fills it and owes two to the next row, where it ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.run) + " pixels");
        M m;
        ready_small(m);
        poke_bitmap(m, {3, 2, 0, 0, 4, 3, 0, 0}, {c.run, 0x05, 0x00});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
            seen = log.all();
        }
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6));
        EXPECT_EQ(read_letters(seen, bp, {{-18, 'n'}, {-10, 'l'}}), c.want);
    }
}

// A transparent run passing row ends adds the width to left through AX in
// each pass: the width's load, then left's read and write.
TEST(TandyRle, ATransparentRunAddsTheWidthThroughAxToLeftInEachPass) {
    const std::vector<uint8_t> stream = {0x07, 0xFF, 0x00};  // 7 transparent pixels over rows of 3
    M m;
    ready_small(m);
    poke_bitmap(m, {3, 4, 0, 0, 4, 2, 0, 0}, stream);
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(Rid::gfx_draw_rle_bitmap_remapped_tandy, {Far{BITMAP, BITMAP_SEG}});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6));
    const std::string got = read_letters(seen, bp, {{-6, 'w'}, {-10, 'l'}});
    // The set-up stores both; the run's subtraction reads left and its jump
    // takes the SUB's flags; then two passes (3 - 7 + 3 + 3 = 2 > 0), each
    // width then left, the JLE on the ADD's flags; q's width less left.
    EXPECT_EQ(got, "lwlwlwl");
}

// The byte-a-pixel decoder's walk, seen by the stream pointer SI at each
// poll, and its frame after the call. Width 3 at x = 5, header y 3: a
// literal group of 5 (3 pixels, the row change, 2), a transparent run of 5
// passing over two row ends, a coloured run of 3 (2 pixels, the row
// change, 1). The literal pixel loop polls after every second pixel of a
// row's part while pixels are left (its body draws two, its jump back comes
// after the second); the run's part loops after each part but the last; the
// transparent run's row loop only while it goes round; the control byte
// loop after each group.
TEST(TandyRle, TheByteAPixelDecoderKeepsItsWalkInTheFrameAndPollsItsLoops) {
    constexpr uint16_t S = BITMAP + 16;  // the stream
    const std::vector<uint8_t> stream = {0xFB, 0x10, 0x11, 0x12, 0x13, 0x14, 0x05, 0xFF, 0x03, 0x07, 0x00};
    M m;
    ready_small(m);
    poke_bitmap(m, {3, 2, 0, 0, 5, 3, 0, 0}, stream, S);
    const uint16_t bp = uint16_t(M::STACK_TOP - 4 - 6);  // below the argument, the far return address and BP
    for (uint16_t at = uint16_t(bp - 0x20); at < bp; at++) m.poke(Tandy::dgroup, at, {0xEE});
    PollTrail trail(m.traces);
    const CallResult r = m.call(Rid::gfx_draw_rle_bitmap_remapped_tandy, {Far{BITMAP, BITMAP_SEG}});
    ASSERT_TRUE(r.returned);
    const std::vector<uint16_t> polls = {S + 3, S + 4, S + 6, S + 8, S + 8, S + 10, S + 10};
    EXPECT_EQ(trail.reg(&RegisterBlock::SI), polls);
    auto frame = [&](int at) { return m.word(r.regs.SS, uint16_t(bp + at)); };
    // Four row changes from row 3: the phase (4 from the odd header y) back
    // at 4; the coloured run's last part leaves 2 pixels and nothing owed.
    const std::vector<uint16_t> words = {frame(-0x02), frame(-0x04), frame(-0x06), frame(-0x0A), frame(-0x0C), frame(-0x0E),
                                         frame(-0x10), frame(-0x12), frame(-0x14), frame(-0x16)};
    const std::vector<uint16_t> want = {2, 3, 3, 2, uint16_t(SMALL.row_table + 2 * (3 + 4)), 0, 2, 4, S + 10, 0};
    EXPECT_EQ(words, want);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The byte-a-pixel decoder's stretches (entry to the first poll, poll to
// poll, the last to the return) against the least their steps need. The
// header entry's twelve; from 584B the set-up's 23 (CLD, the width's load
// and two stores, x's load, copy, SAR, store, its parity's AND, doubling and
// two stores, the phase's test, clear and jump, the row entry's four, DI
// from its word and col, ES, SI); a control byte's LODSB, test and two
// jumps (4); the exit's six.
TEST(TandyRle, TheRemappedDecodersStretchesHoldTheirSteps) {
    constexpr uint64_t ENTRY = 12, SET_UP = 23, CONTROL = 4, EXIT = 6;
    // A run's count and colour read with its compare and jump (5).
    constexpr uint64_t RUN = 5;
    // A part's nibble load, compare and jump, then ending in the row
    // (excess cleared, left's SUB, the next nibble's five) or filling it
    // (count, excess's two, left cleared, the JMP).
    constexpr uint64_t PART_ENDS = 3 + 7, PART_FILLS = 3 + 5;
    // A coloured part from a high nibble: the nibble's test (2), the two
    // pixels' CMP and JL, the whole bytes' five and their repetitions, the
    // odd pixel's TEST and JZ and its four.
    auto from_high = [](uint64_t pixels) { return 2 + 2 + (pixels >= 2 ? 5 + pixels / 2 : 0) + 2 + (pixels & 1 ? 4 : 0); };
    struct Case {
        uint16_t width;
        int16_t x;
        std::vector<uint8_t> stream;
        size_t stretch;  // which stretch is measured
        uint64_t least;
        const char* what;
    };
    const Case cases[] = {
        {8, 10, {0x00}, 0, ENTRY + SET_UP + CONTROL + EXIT, "an empty stream"},
        // left's SUB and jump, q (three), the nibble and DI (five), the JMP.
        {8, 10, {0x03, 0xFF, 0x00}, 0, ENTRY + SET_UP + CONTROL + RUN + 2 + 3 + 5 + 1, "a skipped run in its row"},
        // SI saved, the index's two, four table loads, the phase's compare and
        // jump, BX = CX; after the part left's test and jump, SI back, JMP.
        {8, 10, {0x03, 0x05, 0x00}, 0,
         ENTRY + SET_UP + CONTROL + RUN + 10 + PART_ENDS + from_high(3) + 2 + 2, "a coloured run in its row"},
        // Over the row's end: the second part's stretch, after the jump back
        // from the row change.
        {4, 10, {0x06, 0x05, 0x00}, 1, PART_ENDS + from_high(2) + 2 + 2, "a coloured run's part on the next row"},
        // The row change (entry, phase, DI's three, nibble and left through a
        // register: nine), the exchange, excess's test and n's load with the
        // JMP back: in the first part's stretch.
        {4, 10, {0x06, 0x05, 0x00}, 0,
         ENTRY + SET_UP + CONTROL + RUN + 10 + PART_FILLS + from_high(4) + 2 + 9 + 3 + 2, "a coloured run's first part"},
        // A literal's count (NEG, the move), its part, the dispatch (MOV, ADD,
        // CMP, JA, the JMP through the table), a high pixel (six) and a low
        // one (seven) up to the pixel loop's jump back.
        {8, 10, {0xFD, 1, 2, 3, 0x00}, 0, ENTRY + SET_UP + CONTROL + 2 + PART_ENDS + 5 + 6 + 7, "a literal's first two pixels"},
        // A high pixel with left's test and the JMP.
        {8, 10, {0xFD, 1, 2, 3, 0x00}, 1, 6 + 2 + 1, "a literal's last pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        tandy_card(m);
        paint_ground(SMALL);
        select(m, SMALL);
        poke_bitmap(m, {c.width, 2, 0, 0, uint16_t(c.x), 2, 0, 0}, c.stream);
        std::vector<uint64_t> at;
        uint64_t start = 0;
        {
            PollTrail trail(m.traces);
            start = cpu_cycles;
            ASSERT_TRUE(m.call(Rid::gfx_draw_rle_bitmap_remapped_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
            for (const PollTrail::Poll& p : trail.polls) at.push_back(p.cycles);
        }
        at.push_back(cpu_cycles);
        ASSERT_LT(c.stretch, at.size());
        const uint64_t from = c.stretch == 0 ? start : at[c.stretch - 1];
        EXPECT_GE(at[c.stretch] - from, c.least);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The nibble maps' build, by what its 68 bytes hold: the frame and set-up
// (8), then each of the 256 passes (the byte's read and copy, both ANDs,
// four shifts each way, the four stores, INC BX and LOOP: 20), then POP SI,
// POP BP and RETF (3); it leaves CX = 0, BX = 256 and ES the map's segment.
TEST(TandyRle, TheNibbleMapsBuildChargesWhatItsBytesHold) {
    constexpr uint16_t MAP_SEG = 0x6000, MAP = 0x0120;
    M m;
    for (int c = 0; c < 256; c++) m.poke(MAP_SEG, uint16_t(MAP + c), {uint8_t(c * 7 + 3)});
    std::vector<uint64_t> got;
    CallResult r;
    {
        EntryCharge charge;
        r = m.call(Rid::surf_build_nibble_maps_tandy, {Far{MAP, MAP_SEG}});
        got = charge.charges();
    }
    ASSERT_TRUE(r.returned);
    std::vector<uint64_t> want(258, 20);
    want.front() = 8, want.back() = 3;
    EXPECT_EQ(got, want);
    EXPECT_EQ(r.regs.CX, 0);
    EXPECT_EQ(r.regs.BX, 256);
    EXPECT_EQ(r.regs.ES, MAP_SEG);
    EXPECT_EQ(m.byte(Tandy::dgroup, uint16_t(ds::nibble_maps + 0x200 + 0x41)), uint8_t(((0x41 * 7 + 3) & 0x0F) << 4));
}

// Its LOOP falls into the first pass from the set-up and jumps back, a
// poll, after every pass but the last: 255 polls, the first after the
// set-up and one pass, 20 apart, the last pass and the return after them.
TEST(TandyRle, TheNibbleMapsBuildPollsWhereItsLoopJumpsBack) {
    constexpr uint16_t MAP_SEG = 0x6000, MAP = 0x0120;
    M m;
    std::vector<uint64_t> at;
    const uint64_t start = cpu_cycles;
    {
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(Rid::surf_build_nibble_maps_tandy, {Far{MAP, MAP_SEG}}).returned);
        for (const PollTrail::Poll& p : trail.polls) at.push_back(p.cycles);
    }
    const uint64_t end = cpu_cycles;
    ASSERT_EQ(at.size(), 255u);
    EXPECT_EQ(at.front() - start, 8u + 20u);
    for (size_t i = 1; i < at.size(); i++) ASSERT_EQ(at[i] - at[i - 1], 20u) << i;
    EXPECT_EQ(end - at.back(), 20u + 3u);
}

// Its 68 bytes put the pass at 7DA4, 16 bytes in (the poll's target and
// every pass's run, the first too, which the set-up falls into), and the
// exit the last pass falls into at 7DD4.
TEST(TandyRle, TheNibbleMapsBuildRunsWhereItsBytesPutIt) {
    constexpr uint16_t MAP_SEG = 0x6000, MAP = 0x0120;
    M m;
    std::vector<uint16_t> ips, polls;
    {
        PollTrail trail(m.traces);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Rid::surf_build_nibble_maps_tandy, {Far{MAP, MAP_SEG}}).returned);
        ips = blocks.ips_in(0x7D94, 0x7DD8);
        for (const PollTrail::Poll& p : trail.polls) polls.push_back(p.target);
    }
    std::vector<uint16_t> want(258, 0x7DA4);
    want.front() = 0x7D94, want.back() = 0x7DD4;
    EXPECT_EQ(ips, want);
    EXPECT_EQ(polls, std::vector<uint16_t>(255, 0x7DA4));
}

}  // namespace JABWELL_TEST_ID
