// The Tandy bitmap blitters against a per-pixel reference: copy, fast copy,
// AND and OR, clipped and not, at the header's position, at a point and
// with the anchor on a point, inside, across each side and corner and
// outside the window, widths of 1, 2, 3 and 5 bytes at odd and even x, on a
// buffer and on the screen; the grab and the draw back.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/pack_arena.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "game/kit/testing/add_flags.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BITMAP_SEG = 0x7000, BITMAP = 0x0100;  // the test's bitmap, its header off offset 0
constexpr int16_t ANCHOR_X = 3, ANCHOR_Y = 2, ROWS = 3;

enum class Op { copy, and_, or_ };
enum class Entry { header, at, anchored };

struct Blit {
    Rid rid;
    Op op;
    Entry entry;
    bool clipped, header_even;  // header_even: the header's x loses bit 0
    const char* name;
};
const Blit BLITS[] = {
    {Rid::gfx_draw_bitmap_tandy, Op::copy, Entry::header, true, false, "copy"},
    {Rid::gfx_draw_bitmap_at_tandy, Op::copy, Entry::at, true, false, "copy at"},
    {Rid::gfx_draw_bitmap_anchored_tandy, Op::copy, Entry::anchored, true, false, "copy anchored"},
    {Rid::gfx_draw_bitmap_fast_tandy, Op::copy, Entry::header, false, true, "fast copy"},
    {Rid::gfx_draw_bitmap_fast_at_tandy, Op::copy, Entry::at, false, false, "fast copy at"},
    {Rid::gfx_draw_bitmap_fast_anchored_tandy, Op::copy, Entry::anchored, false, false, "fast copy anchored"},
    {Rid::gfx_and_bitmap_clipped_tandy, Op::and_, Entry::header, true, false, "AND-blit"},
    {Rid::gfx_and_bitmap_clipped_at_tandy, Op::and_, Entry::at, true, false, "AND-blit at"},
    {Rid::gfx_and_bitmap_clipped_anchored_tandy, Op::and_, Entry::anchored, true, false, "AND-blit anchored"},
    {Rid::gfx_and_bitmap_tandy, Op::and_, Entry::header, false, true, "AND"},
    {Rid::gfx_and_bitmap_at_tandy, Op::and_, Entry::at, false, false, "AND at"},
    {Rid::gfx_and_bitmap_at_hotspot_tandy, Op::and_, Entry::anchored, false, false, "AND anchored"},
    {Rid::gfx_or_bitmap_clipped_tandy, Op::or_, Entry::header, true, false, "OR clipped"},
    {Rid::gfx_or_bitmap_clipped_at_tandy, Op::or_, Entry::at, true, false, "OR clipped at"},
    {Rid::gfx_or_bitmap_clipped_anchored_tandy, Op::or_, Entry::anchored, true, false, "OR clipped anchored"},
    {Rid::gfx_or_bitmap_tandy, Op::or_, Entry::header, false, true, "OR"},
    {Rid::gfx_or_bitmap_at_tandy, Op::or_, Entry::at, false, false, "OR at"},
    {Rid::gfx_or_bitmap_at_hotspot_tandy, Op::or_, Entry::anchored, false, false, "OR anchored"},
};

uint8_t source_byte(int i) { return uint8_t(i * 73 + 0x1F) ^ uint8_t(i >> 2); }

// ROWS rows of pixels; `rows` the header's row count.
void write_bitmap(M& m, uint16_t bytes, int16_t x, int16_t y, uint16_t rows = ROWS) {
    const uint16_t header[8] = {bytes, rows, uint16_t(ANCHOR_X), uint16_t(ANCHOR_Y), uint16_t(x), uint16_t(y), 0xEEEE, 0xEEEE};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    for (int i = 0; i < bytes * ROWS; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {source_byte(i)});
}

// The bitmap's first `rows` rows at (x, y) through the operation, inside
// the window. `past`: the clipped copy and OR (see lands_at_bound).
void reference_blit(Picture& p, Op op, uint16_t bytes, int x, int y, Clip w, int rows = ROWS, bool past = false) {
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < 2 * bytes; i++) {
            const int px = x + i, py = y + j;
            const bool tail = past && lands_at_bound(w, x, i, 2 * bytes, py);
            if (!tail && (px < w.x0 || px >= w.x1 || py < w.y0 || py >= w.y1)) continue;
            const uint8_t b = source_byte(j * bytes + i / 2);
            const uint8_t s = i & 1 ? b & 0x0F : b >> 4;
            const uint8_t old = p.get(px, py);
            p.set(px, py, op == Op::copy ? s : op == Op::and_ ? uint8_t(old & s) : uint8_t(old | s));
        }
}

// Runs one blit with its corner at (x, y); the header holds the position too.
CallResult run_blit(M& m, const Blit& b, uint16_t bytes, int16_t x, int16_t y, uint16_t rows = ROWS) {
    write_bitmap(m, bytes, x, y, rows);
    const Far bm{BITMAP, BITMAP_SEG};
    switch (b.entry) {
    case Entry::header:
        return m.call(b.rid, {bm});
    case Entry::at:
        return m.call(b.rid, {bm, x, y});
    default:
        return m.call(b.rid, {bm, int16_t(x + ANCHOR_X), int16_t(y + ANCHOR_Y)});
    }
}

TEST(TandyBlit, EveryOperationEntryPositionWidthAndParity) {
    // The window on the buffer: pixels 5 to 21 (byte columns 2 to 10), rows 2 to 8.
    const Clip window{5, 21, 2, 8};
    const Clip bytes_window{4, 20, 2, 8};
    struct Position {
        int16_t x, y;
        const char* name;
        bool inside;  // wholly inside: the unclipped blits take it
    };
    for (const Surface& s : {SMALL, SCREEN})
        for (const Blit& b : BLITS)
            for (uint16_t bytes : {uint16_t(1), uint16_t(2), uint16_t(3), uint16_t(5)})
                for (int parity : {0, 1}) {
                    const int16_t w = int16_t(2 * bytes);
                    const std::vector<Position> positions = {
                        {8, 3, "inside", true},           {int16_t(4 - w + 2), 3, "left", false},
                        {int16_t(20 - 2), 3, "right", false}, {8, 0, "top", false},
                        {8, 6, "bottom", false},          {int16_t(4 - w + 2), 0, "top left", false},
                        {int16_t(20 - 2), 7, "bottom right", false}, {int16_t(4 - w), 3, "left, touching", false},
                        {20, 3, "right, outside", false}, {8, 8, "below", false}, {8, -3, "above", false},
                    };
                    for (const Position& pos : positions) {
                        if (!b.clipped && !pos.inside) continue;
                        if (s.screen && std::string(pos.name) != "inside" && std::string(pos.name) != "top left") continue;
                        M m;
                        tandy_card(m);
                        paint_ground(s);
                        select(m, s, window);
                        Picture want = snapshot(s);
                        const int16_t x = int16_t(pos.x + parity);
                        const int drawn_x = b.entry == Entry::header && b.header_even ? (x & ~1) : x;
                        reference_blit(want, b.op, bytes, drawn_x, pos.y,
                                       b.clipped ? bytes_window : Clip{-100, 400, -100, 400}, ROWS,
                                       b.clipped && b.op != Op::and_);
                        ASSERT_TRUE(run_blit(m, b, bytes, x, pos.y).returned);
                        expect_picture(want, std::string(b.name) + " " + pos.name + " x " + std::to_string(x) + " bytes " +
                                                 std::to_string(bytes) + (s.screen ? " screen" : " buffer"));
                        if (s.screen && bytes == 5 && parity && std::string(pos.name) == "top left" && b.op == Op::copy &&
                            b.entry == Entry::at)
                            save_png(want, "bitmap_clipped");
                    }
                }
}

// The rows found (first source byte, row count, first row) and the edge
// mode 3 are in the frame before the columns are clipped, and a cut at the
// right puts 2 there before its test: a bitmap wholly right of the window
// leaves 2, one wholly left of it 3. A cut at the left puts 1 there, and
// one that also reaches the window's right edge (visible bytes as many as
// the window's) clears it to 0; the first source byte then steps past the
// byte cut off.
TEST(TandyBlit, TheClippedBodiesKeepTheirRowsAndEdgeModeInTheFrame) {
    const Clip window{5, 21, 2, 8};  // byte columns 2 to 10, rows 2 to 8
    const struct {
        int16_t x;
        uint16_t bytes;
        uint8_t edges;
        uint16_t cut;  // source bytes left of the window
    } sides[] = {{20, 2, 2, 0}, {-2, 2, 3, 0}, {2, 8, 1, 1}, {2, 9, 0, 1}, {2, 12, 0, 1}};
    for (const Blit& b : BLITS) {
        if (!b.clipped) continue;
        for (auto side : sides) {
            SCOPED_TRACE(std::string(b.name) + " x " + std::to_string(side.x) + " bytes " + std::to_string(side.bytes));
            M m;
            tandy_card(m);
            paint_ground(SMALL);
            select(m, SMALL, window);
            const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - (b.entry == Entry::header ? 4 : 8) - 4 - 2);
            for (uint16_t off = uint16_t(bp - 22); off != uint16_t(bp - 8); off++) m.poke(cpu_regs.SS, off, {0xEE});
            ASSERT_TRUE(run_blit(m, b, side.bytes, side.x, 3).returned);
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 18)), BITMAP + 16 + side.cut);
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 16)), ROWS);
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 10)), 3);
            EXPECT_EQ(m.byte(cpu_regs.SS, uint16_t(bp - 20)), side.edges);
        }
    }
}

// A bitmap whose last byte lies in the window's last byte column: the copy
// and the OR cut the right edge only when the bytes pass the bound (JLE
// past the cut), the AND already when they reach it (JL). Window bytes 2 to
// 10, five bytes from byte column 5: the copy and the OR keep the edge mode
// 3 and at an odd x write the trailing byte at column 10, its high nibble
// the last pixel; the AND leaves 2 there and column 10 as it was.
TEST(TandyBlit, TheRightCutAtTheBoundFollowsEachFamily) {
    constexpr uint16_t BYTES = 5;
    for (const Blit& b : BLITS) {
        if (!b.clipped) continue;
        for (int16_t x : {int16_t(10), int16_t(11)}) {
            SCOPED_TRACE(std::string(b.name) + " x " + std::to_string(x));
            M m;
            tandy_card(m);
            paint_ground(SMALL);
            select(m, SMALL, Clip{4, 20, 2, 8});
            const bool cut = b.op == Op::and_;
            const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - (b.entry == Entry::header ? 4 : 8) - 4 - 2);
            std::vector<uint8_t> bound;
            for (int j = 0; j < ROWS; j++) bound.push_back(m.byte(SMALL.seg, uint16_t(SMALL.row(3 + j) + 10)));
            ASSERT_TRUE(run_blit(m, b, BYTES, x, 3).returned);
            EXPECT_EQ(m.byte(cpu_regs.SS, uint16_t(bp - 20)), cut ? 2 : 3);
            for (int j = 0; j < ROWS; j++) {
                const uint8_t last = source_byte(j * BYTES + BYTES - 1) & 0x0F, old = bound[size_t(j)];
                const uint8_t want = cut || !(x & 1) ? old : b.op == Op::copy ? uint8_t(last << 4 | (old & 0x0F)) : uint8_t(old | last << 4);
                EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(3 + j) + 10)), want) << "row " << j;
            }
        }
    }
}

TEST(TandyBlit, TheTopClipSkipsByTheLowBytesProduct) {
    // 300 rows of 3 bytes, 280 rows above the window: drawing starts 24 x 3
    // bytes into the pixels (24 is 280's low byte).
    M m;
    constexpr uint16_t TALL = 300;
    select(m, SMALL, Clip{0, 26, 0, 10});
    const uint16_t header[8] = {3, TALL, 0, 0, 4, uint16_t(-280), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(2 * i), header[i]);
    for (int i = 0; i < 3 * TALL; i++) m.poke(BITMAP_SEG, uint16_t(16 + i), {source_byte(i)});
    paint_ground(SMALL);
    ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_tandy, {Far{0, BITMAP_SEG}}).returned);
    for (int j = 0; j < 10; j++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(j) + 2 + k)), source_byte((24 + j) * 3 + k));
}

// The clip's SUB and signed jump take the difference's true sign: a bitmap
// whose rows end above the window's top (y = -32768, 3 rows, top 4: the
// difference wraps to 7FFFh) or whose bytes end left of its left edge
// (byte column -16384 and C000h bytes a row: -32768 less 2 wraps to 7FFEh)
// draws nothing, in every clipped blit.
TEST(TandyBlit, TheClipTakesEachDifferencesTrueSign) {
    const struct {
        int16_t x, y;
        uint16_t bytes;
        const char* name;
    } cases[] = {{8, -32768, 2, "above the top"}, {-32768, 5, 0xC000, "left of the left edge"}};
    for (const Blit& b : BLITS) {
        if (!b.clipped) continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(b.name) + " " + c.name);
            M m;
            tandy_card(m);
            paint_ground(SMALL);
            select(m, SMALL, Clip{5, 21, 4, 8});
            const uint16_t header[8] = {c.bytes, ROWS, uint16_t(ANCHOR_X), uint16_t(ANCHOR_Y), uint16_t(c.x), uint16_t(c.y), 0, 0};
            for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
            for (int i = 0; i < 64; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {source_byte(i)});
            const Picture want = snapshot(SMALL);
            const Far bm{BITMAP, BITMAP_SEG};
            const CallResult r = b.entry == Entry::header ? m.call(b.rid, {bm})
                                 : b.entry == Entry::at   ? m.call(b.rid, {bm, c.x, c.y})
                                                          : m.call(b.rid, {bm, int16_t(c.x + ANCHOR_X), int16_t(c.y + ANCHOR_Y)});
            ASSERT_TRUE(r.returned);
            expect_picture(want, std::string(b.name) + " " + c.name);
        }
    }
}

// The same at the bottom and the right, where y + h or the column plus the
// bytes wraps to a word with the top bit set, at or below the window's end
// as a signed value: neither is cut. 7FFFh rows from the window's top row,
// right of the window (which ends the routine after the rows are in the
// frame), keep their 7FFFh rows; a row of 7FFEh bytes from byte column 5
// of a buffer runs on past the window's right edge (byte column 10).
TEST(TandyBlit, TheBottomAndRightCutsTakeTheirDifferencesTrueSign) {
    for (const Blit& b : BLITS) {
        if (!b.clipped) continue;
        SCOPED_TRACE(b.name);
        {
            M m;
            tandy_card(m);
            paint_ground(SMALL);
            select(m, SMALL, Clip{5, 21, 4, 8});
            const uint16_t bp = uint16_t(RoutineMachine::STACK_TOP - (b.entry == Entry::header ? 4 : 8) - 4 - 2);
            ASSERT_TRUE(run_blit(m, b, 2, 40, 4, 0x7FFF).returned);
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(bp - 16)), 0x7FFF);
        }
        if (b.op != Op::copy) continue;
        M m;
        tandy_card(m);
        paint_ground(SMALL);
        select(m, SMALL, Clip{4, 20, 2, 8});
        const uint16_t header[8] = {0x7FFE, 1, uint16_t(ANCHOR_X), uint16_t(ANCHOR_Y), 10, 5, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
        for (int i = 0; i < 64; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {source_byte(i)});
        const Far bm{BITMAP, BITMAP_SEG};
        const CallResult r = b.entry == Entry::header ? m.call(b.rid, {bm})
                             : b.entry == Entry::at   ? m.call(b.rid, {bm, 10, 5})
                                                      : m.call(b.rid, {bm, int16_t(10 + ANCHOR_X), int16_t(5 + ANCHOR_Y)});
        ASSERT_TRUE(r.returned);
        for (int k = 0; k < 8; k++) EXPECT_EQ(m.byte(SMALL.seg, uint16_t(SMALL.row(5) + 5 + k)), source_byte(k)) << k;
    }
}

// Every row loop closes with DEC and JG: another row follows while the
// count was above 1, so 0 and the counts with the top bit set draw one row,
// 8000h (whose decrement overflows to 7FFFh) among them. Each family at
// each row path, even and odd x, on the screen (whose rows no bound check
// counts) and on a buffer; and the grabs, which take one row into the
// bitmap. The clipped ones at the window's bottom row (8): y + h - 8 is
// then h itself, so the counts with the top bit set and 0 go uncut, and
// draw their one row below the window, while 1 and 2 are cut to nothing.
TEST(TandyBlit, EveryRowLoopTakesACountWithTheTopBitSetAsOneRow) {
    const Clip window{5, 21, 2, 8};
    const Clip bytes_below{4, 20, -100, 400};
    constexpr uint16_t BYTES = 2;
    const struct {
        uint16_t h;
        int plain_rows, clipped_rows;  // at row 3, at row 8
    } heights[] = {{0, 1, 1}, {1, 1, 0}, {2, 2, 0}, {0x8000, 1, 1}, {0x8001, 1, 1}, {0xFFFF, 1, 1}};
    for (const Surface& s : {SCREEN, SMALL})
        for (const Blit& b : BLITS)
            for (int16_t x : {int16_t(8), int16_t(9)})
                for (const auto& c : heights) {
                    M m;
                    tandy_card(m);
                    paint_ground(s);
                    select(m, s, window);
                    Picture want = snapshot(s);
                    const int drawn_x = b.entry == Entry::header && b.header_even ? (x & ~1) : x;
                    const int16_t y = b.clipped ? 8 : 3;
                    reference_blit(want, b.op, BYTES, drawn_x, y, b.clipped ? bytes_below : Clip{-100, 400, -100, 400},
                                   b.clipped ? c.clipped_rows : c.plain_rows);
                    ASSERT_TRUE(run_blit(m, b, BYTES, x, y, c.h).returned) << b.name << " height " << std::hex << c.h;
                    expect_picture(want, std::string(b.name) + " x " + std::to_string(x) + " height " + std::to_string(c.h) +
                                             (s.screen ? " screen" : " buffer"));
                }
    for (Rid id : {Rid::gfx_draw_bitmap_variant_a_tandy, Rid::gfx_draw_bitmap_variant_b_tandy, Rid::gfx_capture_bitmap_tandy})
        for (const auto& c : heights) {
            const uint16_t h = c.h;
            const int rows = c.plain_rows;
            M m;
            paint_ground(SMALL);
            select(m, SMALL);
            write_bitmap(m, 2, 9, 4, h);
            CallResult r = id == Rid::gfx_capture_bitmap_tandy ? m.call(id, {Far{BITMAP, BITMAP_SEG}})
                           : id == Rid::gfx_draw_bitmap_variant_b_tandy
                               ? m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(9 + ANCHOR_X), int16_t(4 + ANCHOR_Y)})
                               : m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(9), int16_t(4)});
            ASSERT_TRUE(r.returned);
            for (int j = 0; j < ROWS; j++)
                for (int k = 0; k < 2; k++)
                    EXPECT_EQ(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + 2 * j + k)),
                              j < rows ? m.byte(SMALL.seg, uint16_t(SMALL.row(4 + j) + 4 + k)) : source_byte(2 * j + k))
                        << int(id) << " height " << std::hex << h << " row " << j;
        }
}

TEST(TandyBlit, GrabThenDrawBackRestoresTheAreaByteForByte) {
    for (const Surface& s : {SMALL, SCREEN})
        for (int16_t x : {int16_t(6), int16_t(7)}) {
            M m;
            tandy_card(m);
            paint_ground(s);
            select(m, s);
            Picture before = snapshot(s);
            write_bitmap(m, 4, 0, 0);
            ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_a_tandy, {Far{BITMAP, BITMAP_SEG}, x, 2}).returned);
            // The position as given; the bytes from byte column 3 whatever x's parity.
            EXPECT_EQ(m.word(BITMAP_SEG, BITMAP + 8), x);
            EXPECT_EQ(m.word(BITMAP_SEG, BITMAP + 10), 2);
            for (int j = 0; j < ROWS; j++)
                for (int k = 0; k < 4; k++)
                    EXPECT_EQ(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + 4 * j + k)), before.bytes[uint16_t(s.row(2 + j) + 3 + k)]);
            // Paint over the area, then draw the grab back at its (even) position.
            ASSERT_TRUE(m.call(Rid::gfx_fill_rect_tandy, {6, 2, 8, ROWS, 0x1111}).returned);
            m.poke_word(BITMAP_SEG, BITMAP + 8, 6);
            ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
            expect_picture(before, "drawn back");
        }
}

TEST(TandyBlit, TheOtherGrabEntriesTakeTheAnchorAndTheHeader) {
    for (Rid id : {Rid::gfx_draw_bitmap_variant_b_tandy, Rid::gfx_capture_bitmap_tandy}) {
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        write_bitmap(m, 2, 9, 4);
        const bool anchored = id == Rid::gfx_draw_bitmap_variant_b_tandy;
        CallResult r = anchored ? m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(9 + ANCHOR_X), int16_t(4 + ANCHOR_Y)})
                                : m.call(id, {Far{BITMAP, BITMAP_SEG}});
        ASSERT_TRUE(r.returned);
        for (int j = 0; j < ROWS; j++)
            for (int k = 0; k < 2; k++)
                EXPECT_EQ(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + 2 * j + k)), m.byte(SMALL.seg, uint16_t(SMALL.row(4 + j) + 4 + k)));
    }
}

// After the grab its frame holds the byte column, y, the row table's
// pointer past the last row, the row length and the row count.
TEST(TandyBlit, TheGrabsLeaveTheirWalkInTheFrame) {
    const Rid ids[] = {Rid::gfx_draw_bitmap_variant_a_tandy, Rid::gfx_draw_bitmap_variant_b_tandy,
                       Rid::gfx_capture_bitmap_tandy};
    for (Rid id : ids)
        for (int16_t x : {int16_t(7), int16_t(-3)}) {
            M m;
            paint_ground(SMALL);
            select(m, SMALL);
            write_bitmap(m, 2, x, 4);
            const bool header = id == Rid::gfx_capture_bitmap_tandy;
            CallResult r = header ? m.call(id, {Far{BITMAP, BITMAP_SEG}})
                           : id == Rid::gfx_draw_bitmap_variant_b_tandy
                               ? m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(x + ANCHOR_X), int16_t(4 + ANCHOR_Y)})
                               : m.call(id, {Far{BITMAP, BITMAP_SEG}, x, 4});
            ASSERT_TRUE(r.returned);
            // BP below the arguments, the far return address and the saved BP.
            const uint16_t bp = uint16_t(M::STACK_TOP - (header ? 4 : 8) - 6);
            auto frame = [&](int at) { return m.word(r.regs.SS, uint16_t(bp + at)); };
            EXPECT_EQ((std::vector<uint16_t>{frame(-2), frame(-4), frame(-6), frame(-8), frame(-10)}),
                      (std::vector<uint16_t>{uint16_t(x >> 1), 4, uint16_t(SMALL.row_table + 2 * (4 + ROWS)), 2, ROWS}))
                << int(id) << " at " << x;
        }
}

TEST(TandyBlit, TheBodiesReportTheEntriesTheyPass) {
    struct Case {
        Rid id;
        int16_t x;
        std::vector<uint32_t> passed;  // each with its count
        std::vector<int> counts;
    };
    const Case cases[] = {
        {Rid::gfx_draw_bitmap_at_tandy, 6, {0x2AEC4B60}, {1}},
        {Rid::gfx_and_bitmap_clipped_at_tandy, -1, {0x2AEC3CDB, 0x2AEC3DEA}, {1, ROWS}},
        {Rid::gfx_and_bitmap_at_tandy, 6, {0x2AEC3E64, 0x2AEC3EA0, 0x2AEC3EB0}, {1, 1, ROWS}},
    };
    for (const Case& c : cases) {
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        write_bitmap(m, 2, c.x, 2);
        m.traces.clear();
        ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}, c.x, 2}).returned);
        for (size_t i = 0; i < c.passed.size(); i++)
            EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), c.passed[i]), c.counts[i]) << std::hex << c.passed[i];
    }
}

// The epilogues charge their instructions, the far return among them: the
// clipped bodies' and the unclipped ones' ADD SP,n; POP DI; POP SI; POP DS;
// POP BP; RETF, the grab's POP DI; POP SI; POP DS; MOV SP,BP; POP BP; RETF.
// What the cycles show at the epilogue's start is its six and what the
// last row charged after its last block: the grab's two repetitions; the
// bodies charge their bytes as they run and end their rows with a block
// (the row's close, and the clipped ones' JMP back to the epilogue).
// The body's first 31 bytes, up to the copy's epilogue at 4BA6 (the OR's
// 53AE), hold an uncut top's way: the row, the count and the source's LEA,
// the top's CMP and JL (5), the bottom's MOV, ADD, SUB and JLE (4). A cut
// at the bottom lowers the rows by the excess and tests them: SUB and JG,
// two more between the bottom's test and the columns'. A cut top's ten
// lie past the epilogue and jump back to the bottom's test. So in each
// clipped family.
TEST(TandyBlit, TheBottomCutChargesItsSubtractionAndTest) {
    struct Case {
        int16_t y, window_end;
        std::vector<uint64_t> want;  // from the body's join on
        const char* what;
    };
    // Three rows; the window's rows from 2.
    const Case cases[] = {{2, 5, {5, 4, 14}, "inside"},
                          {3, 5, {5, 4, 2, 14}, "the bottom"},
                          {1, 3, {5, 4, 6, 4, 2, 14}, "the top and the bottom"}};
    for (Rid rid : {Rid::gfx_draw_bitmap_at_tandy, Rid::gfx_and_bitmap_clipped_at_tandy, Rid::gfx_or_bitmap_clipped_at_tandy})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(rid)].name) + ", " + c.what);
            M m;
            select(m, SMALL, Clip{0, 26, 2, c.window_end});
            write_bitmap(m, 2, 6, c.y);
            EntryCharge charge;
            ASSERT_TRUE(m.call(rid, {Far{BITMAP, BITMAP_SEG}, int16_t(6), c.y}).returned);
            const std::vector<uint64_t> got = charge.charges();
            // The at entry's own, and the copy's 4B60 stretch, before the join.
            const size_t join = rid == Rid::gfx_draw_bitmap_at_tandy ? 2 : 1;
            ASSERT_GT(got.size(), join + c.want.size());
            EXPECT_EQ(std::vector<uint64_t>(got.begin() + long(join), got.begin() + long(join + c.want.size())), c.want);
        }
}

// What one more source byte a row costs: at an even start one REP MOVSB
// repetition for the copies, LODSB, the AND (OR), INC DI and LOOP for the
// others; at an odd start the nibble shift's eleven (AH = 0, LODSB, four
// RORs, OR, MOV, the store, INC DI, LOOP), clipped or not.
TEST(TandyBlit, EachSourceByteChargesItsLoopsInstructions) {
    struct Case {
        Rid rid;
        int16_t x;
        uint64_t per_byte;
    };
    const Case cases[] = {
        {Rid::gfx_draw_bitmap_fast_at_tandy, 8, 1},    {Rid::gfx_draw_bitmap_fast_at_tandy, 9, 11},
        {Rid::gfx_and_bitmap_at_tandy, 8, 4},          {Rid::gfx_and_bitmap_at_tandy, 9, 11},
        {Rid::gfx_or_bitmap_at_tandy, 8, 4},           {Rid::gfx_or_bitmap_at_tandy, 9, 11},
        {Rid::gfx_draw_bitmap_at_tandy, 8, 1},         {Rid::gfx_draw_bitmap_at_tandy, 9, 11},
        {Rid::gfx_and_bitmap_clipped_at_tandy, 8, 4},  {Rid::gfx_and_bitmap_clipped_at_tandy, 9, 11},
        {Rid::gfx_or_bitmap_clipped_at_tandy, 8, 4},   {Rid::gfx_or_bitmap_clipped_at_tandy, 9, 11},
    };
    for (const Case& c : cases) {
        uint64_t total[2] = {};
        for (int k = 0; k < 2; k++) {
            M m;
            select(m, SMALL);
            write_bitmap(m, uint16_t(1 + 2 * k), c.x, 2, 1);
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(2)}).returned);
            total[k] = cpu_cycles - before;
        }
        EXPECT_EQ(total[1] - total[0], 2 * c.per_byte) << Tandy::addr[size_t(c.rid)].name << " at x " << c.x;
    }
}

// One more row at an even start in the clipped bodies: MOV DI,CS:[BX];
// ADD DI,[BP-8]; MOV CX,[BP-12]; the copy's REP MOVSB; ADD SI,[BP-14];
// ADD BX,2; DEC DX; JG, and the row's bytes (a repetition each for the copy,
// four instructions each for AND and OR).
TEST(TandyBlit, EachClippedEvenRowChargesItsInstructions) {
    constexpr uint16_t BYTES_A_ROW = 2;
    const struct {
        Rid rid;
        uint64_t row, per_byte;
    } cases[] = {{Rid::gfx_draw_bitmap_at_tandy, 8, 1},
                 {Rid::gfx_and_bitmap_clipped_at_tandy, 7, 4},
                 {Rid::gfx_or_bitmap_clipped_at_tandy, 7, 4}};
    for (const auto& c : cases) {
        uint64_t total[2] = {};
        for (uint16_t rows : {uint16_t(1), uint16_t(2)}) {
            M m;
            select(m, SMALL);
            write_bitmap(m, BYTES_A_ROW, 8, 2, rows);
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(2)}).returned);
            total[rows - 1] = cpu_cycles - before;
        }
        EXPECT_EQ(total[1] - total[0], c.row + BYTES_A_ROW * c.per_byte) << Tandy::addr[size_t(c.rid)].name;
    }
}

TEST(TandyBlit, EachEpilogueChargesItsSixInstructions) {
    const struct {
        Rid rid;
        uint64_t bytes;  // what the last row charged after its last block
    } cases[] = {{Rid::gfx_draw_bitmap_at_tandy, 0}, {Rid::gfx_and_bitmap_clipped_at_tandy, 0},
                 {Rid::gfx_or_bitmap_clipped_at_tandy, 0}, {Rid::gfx_and_bitmap_at_tandy, 0},
                 {Rid::gfx_or_bitmap_at_tandy, 0}, {Rid::gfx_draw_bitmap_variant_a_tandy, 2}};
    for (const auto& c : cases) {
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        write_bitmap(m, 2, 6, 2);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(6), int16_t(2)}).returned);
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), c.bytes + 6u) << Tandy::addr[size_t(c.rid)].name;
    }
}

// The clipped bodies' ADD SP,16 and the unclipped ones' ADD SP,8 leave
// their flags through the POPs and the RETF.
TEST(TandyBlit, TheEpiloguesLeaveTheFlagsOfTheirAddToSp) {
    const struct {
        Rid rid;
        uint16_t n;
    } cases[] = {{Rid::gfx_draw_bitmap_at_tandy, 16}, {Rid::gfx_or_bitmap_clipped_at_tandy, 16},
                 {Rid::gfx_and_bitmap_clipped_at_tandy, 16}, {Rid::gfx_and_bitmap_at_tandy, 8},
                 {Rid::gfx_or_bitmap_at_tandy, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.rid)].name);
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        write_bitmap(m, 2, 6, 2);
        const CallResult r = m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(6), int16_t(2)});
        ASSERT_TRUE(r.returned);
        const uint16_t res = uint16_t(r.regs.SP - 4 - 8);  // before the RETF and the four POPs
        add_flags::expect_flags_of_add16(r.regs, uint16_t(res - c.n), uint16_t(c.n));
    }
}

// The AND's odd rows entered at 3DEA (the carried nibble's source byte just
// read, the left edge clipped), on a frame built as the clipped body leaves
// it: three rows of two bytes from the bitmap's pixels into rows 2 to 4 at
// byte column 3. The rows after the first come back to 3DEA; the entry
// reports itself once, on entry, all the same.
void odd_rows_from_3dea() {
    Routine::enter_saving(16, Reg::DS, Reg::SI, Reg::DI);
    auto local = [](int d, uint16_t v) { cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d), v); };
    local(-8, 3), local(-12, 2), local(-14, 1), local(-16, 3);  // column, count, skip, rows
    cpu_regs.DS = BITMAP_SEG, cpu_regs.ES = SMALL.seg;
    cpu_regs.SI = uint16_t(BITMAP + 16 + 1);
    cpu_regs.BX = uint16_t(SMALL.row_table + 2 * 2);
    cpu_regs.DI = uint16_t(SMALL.row(2) + 3);
    cpu_regs.CX = 2;
    cpu_regs.DX = uint16_t(cpu_read_byte(BITMAP_SEG, BITMAP + 16) << 8 | 1);  // the right edge inside
    Tandy::fn[size_t(Rid::gfx_and_bitmap_clipped_odd_rows_tandy)]();
}

TEST(TandyBlit, TheOddRowsEntryReportsItselfOnceOnEntry) {
    M m;
    paint_ground(SMALL);
    select(m, SMALL);
    write_bitmap(m, 3, 5, 2);
    ASSERT_TRUE(m.run(odd_rows_from_3dea, RoutineKind::FAR, {}).returned);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), 0x2AEC3DEAu), 1);
}

// Where the fast copy takes the timer, seen by DI at each poll: from an
// even x a row moves as one string, so only the row loop's back edge polls,
// after each row but the last; from an odd x the shifted bytes' loop polls
// after each byte of a row but its last, the trailing byte written at DI
// after it.
// The header's entry drops x's bit 0 and takes the whole-byte way for both.
// The unclipped bodies keep the column and the row length in the frame:
// each row reads [BP-8] into DI and then [BP-12] into CX (the odd rows then
// count [BP-14] down); nothing reads the length before the rows.
TEST(TandyBlit, EachUnclippedRowReadsItsColumnThenItsLength) {
    for (const Blit& b : BLITS) {
        if (b.clipped) continue;
        for (int16_t x : {int16_t(6), int16_t(7)}) {
            M m;
            paint_ground(SMALL);
            select(m, SMALL);
            std::vector<ReadSeen> seen;
            CallResult r;
            {
                ReadLog log;
                r = run_blit(m, b, 3, x, 2);
                seen = log.all();
            }
            ASSERT_TRUE(r.returned) << b.name;
            // BP: below the arguments, the far return and BP's own push.
            const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6));
            std::vector<std::string> got;
            for (const ReadSeen& s : seen) {
                if (s.linear == bp - 10) got.clear();  // from the row pointer's y on
                else if (s.linear == bp - 8) got.push_back("x");
                else if (s.linear == bp - 12) got.push_back("n");
                else if (s.linear == bp - 14) got.push_back("left");
            }
            const bool odd = (x & 1) && !b.header_even;
            std::vector<std::string> want = {"x"};  // AX = x for its halving
            for (int row = 0; row < ROWS; row++) {
                want.insert(want.end(), {"x", "n"});
                if (odd) want.push_back("left");
            }
            EXPECT_EQ(got, want) << b.name << " at " << x;
        }
    }
}

// The clipped bodies read each word where its instruction stands: the
// corner's y, the rows and y min first; the width (header +0) only once the
// rows are clipped, the cut top's product taking its byte; each clip cell
// at each compare, subtraction or load that names it, the left cut adding
// to and then subtracting from the first source byte in the frame; after
// the set-up each row's entry, column and count (an even row's skip too),
// the odd rows the edge mode first, then each row's words and its count
// down in the frame.
TEST(TandyBlit, TheClippedBodiesReadEachWordWhereItsStepStands) {
    const Clip window{4, 20, 2, 8};  // byte columns 2 to 10, rows 2 to 8
    const struct {
        int16_t x, y;
        uint16_t bytes;
        std::string want;
        const char* what;
    } cases[] = {
        {8, 9, 3, "yH<>", "wholly below"},
        {8, 0, 3, "yH<<b<>wx[]TyRophcExcs", "cut at the top, even"},
        {16, 3, 4, "yH<>wx[]TyRophcExcsExcsExcs", "cut at the right, even"},
        {1, 6, 4, "yH<>wx[[oo[]TyRopeExcshExcsh", "cut at the left and bottom, odd"},
    };
    for (const Blit& b : BLITS) {
        if (!b.clipped || b.entry != Entry::at) continue;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(b.name) + ": " + c.what);
            M m;
            paint_ground(SMALL);
            select(m, SMALL, window);
            std::vector<ReadSeen> seen;
            CallResult r;
            {
                ReadLog log;
                r = run_blit(m, b, c.bytes, c.x, c.y);
                seen = log.all();
            }
            ASSERT_TRUE(r.returned);
            const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 14));
            const uint32_t header = cpu_linear(BITMAP_SEG, BITMAP), cells = cpu_linear(CS, CURRENT);
            const uint32_t entries = cpu_linear(CS, SMALL.row_table);
            std::string got;
            for (const ReadSeen& s : seen) {
                const uint32_t a = s.linear;
                if (a == header) got += s.width == 1 ? 'b' : 'w';
                else if (a == header + 2) got += 'H';
                else if (a >= entries && a < entries + 2u * SMALL.height) got += 'E';
                for (const auto& [at, letter] : {std::pair{bp - 8, 'x'}, {bp - 10, 'y'}, {bp - 12, 'c'}, {bp - 14, 's'},
                                                 {bp - 16, 'h'}, {bp - 18, 'o'}, {bp - 20, 'e'}, {bp - 22, 'p'},
                                                 {cells + draw_ctx::clip_y_min, '<'}, {cells + draw_ctx::clip_y_max, '>'},
                                                 {cells + draw_ctx::clip_x_min, '['}, {cells + draw_ctx::clip_x_max, ']'},
                                                 {cells + draw_ctx::target_segment, 'T'}, {cells + draw_ctx::row_table, 'R'}})
                    if (a == at) got += letter;
            }
            EXPECT_EQ(got, c.want);
        }
    }
}

// The grabs load the bitmap's segment, then its offset (MOV DS,[BP+8];
// MOV DI,[BP+6]); x, then y, each loaded (less its anchor) and stored
// ('|': a write to [BP-2]) before the next; then the row length and count,
// y before the row table's cell, the surface's segment, the bitmap's
// segment again for ES, the column's shift in place and the rows into DX;
// each row its pointer, the table word, the column, the length, and the
// pointer's step in place.
TEST(TandyBlit, TheGrabsReadTheirFrameAndHeaderInTheirStepsOrder) {
    const struct {
        Rid id;
        const char* entry;
    } cases[] = {{Rid::gfx_capture_bitmap_tandy, "SO8|A"},
                 {Rid::gfx_draw_bitmap_variant_a_tandy, "SOX|Y"},
                 {Rid::gfx_draw_bitmap_variant_b_tandy, "SOX4|Y6"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.id)].name);
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        write_bitmap(m, 3, 6, 2, 2);
        const bool header = c.id == Rid::gfx_capture_bitmap_tandy;
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - (header ? 10 : 14)));
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            WriteWatch w(bp - 2, [](uint32_t, uint16_t) { read_log_detail::seen.push_back({0xFFFFFFFF, 0}); });
            const Far bm{BITMAP, BITMAP_SEG};
            r = header ? m.call(c.id, {bm}) : m.call(c.id, {bm, int16_t(6 + ANCHOR_X), int16_t(2 + ANCHOR_Y)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t hd = cpu_linear(BITMAP_SEG, BITMAP), cells = cpu_linear(CS, CURRENT);
        const uint32_t entries = cpu_linear(CS, SMALL.row_table);
        std::string got;
        for (const ReadSeen& s : seen) {
            const uint32_t a = s.linear;
            if (a == 0xFFFFFFFF) got += '|';
            else if (a >= entries && a < entries + 2u * SMALL.height) got += 'E';
            for (const auto& [at, letter] : {std::pair{bp + 8, 'S'}, {bp + 6, 'O'}, {bp + 10, 'X'}, {bp + 12, 'Y'},
                                             {hd + 0, '0'}, {hd + 2, '2'}, {hd + 4, '4'}, {hd + 6, '6'}, {hd + 8, '8'},
                                             {hd + 10, 'A'}, {bp - 2, 'x'}, {bp - 4, 'y'}, {bp - 6, 'r'}, {bp - 8, 'n'},
                                             {bp - 10, 'c'}, {cells + draw_ctx::row_table, 'R'},
                                             {cells + draw_ctx::target_segment, 'T'}})
                if (a == at) got += letter;
        }
        EXPECT_EQ(got, std::string(c.entry) + "02yRTSx|c" + "rExnr" + "rExnr");
    }
}

// The entries load the bitmap's segment, then its offset (DS = [BP+8];
// SI = [BP+6]), then x and y through AX, each loaded (less its anchor) and
// stored ('|': the write to [BP-8]) before the next. The unclipped body's
// room check peeks: its first reads are y, then the row table's cell for
// BX, the row length, the target segment.
std::string entry_letters(const Blit& b) {
    return b.entry == Entry::header ? "SO8|A" : b.entry == Entry::at ? "SOX|Y" : "SOX4|Y6";
}
std::string blit_letters(const std::vector<ReadSeen>& seen, uint32_t bp) {
    const uint32_t hd = cpu_linear(BITMAP_SEG, BITMAP), cells = cpu_linear(CS, CURRENT);
    std::string got;
    for (const ReadSeen& s : seen) {
        const uint32_t a = s.linear;
        if (a == 0xFFFFFFFF) got += '|';
        for (const auto& [at, letter] : {std::pair{bp + 8, 'S'}, {bp + 6, 'O'}, {bp + 10, 'X'}, {bp + 12, 'Y'},
                                         {hd + 0, '0'}, {hd + 2, '2'}, {hd + 4, '4'}, {hd + 6, '6'}, {hd + 8, '8'},
                                         {hd + 10, 'A'}, {bp - 10, 'y'}, {cells + draw_ctx::row_table, 'R'},
                                         {cells + draw_ctx::target_segment, 'T'}})
            if (a == at) got += letter;
    }
    return got;
}
std::vector<ReadSeen> blit_reads(M& m, const Blit& b, uint32_t bp) {
    std::vector<ReadSeen> seen;
    ReadLog log;
    WriteWatch w(bp - 8, [](uint32_t, uint16_t) { read_log_detail::seen.push_back({0xFFFFFFFF, 0}); });
    EXPECT_TRUE(run_blit(m, b, 3, 6, 2).returned);
    return log.all();
}
TEST(TandyBlit, TheUnclippedEntriesReadTheBitmapAndCornerInTheirStepsOrder) {
    for (const Blit& b : BLITS) {
        if (b.clipped) continue;
        SCOPED_TRACE(b.name);
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - (b.entry == Entry::header ? 10 : 14)));
        EXPECT_EQ(blit_letters(blit_reads(m, b, bp), bp).substr(0, entry_letters(b).size() + 4), entry_letters(b) + "yR0T");
    }
}

// The clipped entries alike; their body starts with y and the row count.
TEST(TandyBlit, TheClippedEntriesReadTheBitmapAndCornerInTheirStepsOrder) {
    for (const Blit& b : BLITS) {
        if (!b.clipped) continue;
        SCOPED_TRACE(b.name);
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - (b.entry == Entry::header ? 10 : 14)));
        EXPECT_EQ(blit_letters(blit_reads(m, b, bp), bp).substr(0, entry_letters(b).size() + 2), entry_letters(b) + "y2");
    }
}

TEST(TandyBlit, TheFastCopyPollsBetweenWholeByteRowsOnly) {
    constexpr uint16_t BYTES = 3;
    constexpr int16_t Y = 2;
    for (const Blit& b : BLITS) {
        if (b.clipped || b.op != Op::copy) continue;
        for (int16_t x : {int16_t(6), int16_t(7)}) {
            M m;
            paint_ground(SMALL);
            select(m, SMALL);
            PollTrail trail(m.traces);
            ASSERT_TRUE(run_blit(m, b, BYTES, x, Y).returned);
            const bool shifted = (x & 1) && !b.header_even;
            std::vector<uint16_t> want;
            for (int16_t r = 0; r < ROWS; r++) {
                const uint16_t row = uint16_t(SMALL.row(Y + r) + 3);
                if (shifted)
                    for (uint16_t k = 1; k < BYTES; k++) want.push_back(uint16_t(row + k));
                if (r + 1 < ROWS) want.push_back(uint16_t(row + BYTES));  // the trailing byte's DI unmoved
            }
            EXPECT_EQ(trail.reg(&RegisterBlock::DI), want) << b.name << " at " << x;
        }
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

TEST(TandyBlit, TheScreenRectangleGoesIntoTheSurfaceThroughTheScreensRows) {
    // The default context keeps the screen's rows; the current one is a buffer.
    struct Case {
        int16_t x1, y1, x2, y2;
        uint16_t width, height;
    };
    // A height of 0 or less copies one row, 8000h (whose decrement overflows) among them.
    for (Case c : {Case{64, 85, 0, 0, 24, 6}, Case{81, 88, 3, 1, 17, 4}, Case{0, 190, 0, 0, 1, 3}, Case{10, 10, 2, 2, 8, 0},
                   Case{12, 20, 4, 3, 8, 0x8000}}) {
        M m;
        tandy_card(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
        paint_ground(SMALL);
        select(m, SMALL);
        Picture want = snapshot(SMALL);
        const Picture screen = snapshot(SCREEN);
        for (int j = 0; j < std::max<int>(int16_t(c.height), 1); j++)
            for (int k = 0; k < c.width / 2; k++)
                want.bytes[uint16_t(SMALL.row(c.y2 + j) + (c.x2 >> 1) + k)] = screen.bytes[uint16_t(SCREEN.row(c.y1 + j) + (c.x1 >> 1) + k)];
        ASSERT_TRUE(m.call(Rid::gfx_copy_screen_rect_tandy, {c.x1, c.y1, c.x2, c.y2, c.width, c.height}).returned);
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1) << c.x1 << "," << c.y1;
    }
}

TEST(TandyBlit, TheFlipMirrorsRowsAndHotSpot) {
    struct Case {
        uint16_t row_bytes, rows;
        int16_t hot;
        std::vector<uint8_t> before, after;
        int16_t hot_after;
    };
    const Case cases[] = {
        {4, 2, 0, {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87}, {0x34, 0x23, 0x12, 0x01, 0x78, 0x67, 0x56, 0x45}, 8},
        {5, 1, 3, {0x10, 0x21, 0x32, 0x43, 0x54}, {0x45, 0x34, 0x23, 0x12, 0x01}, 7},
        {3, 1, -1, {0x1A, 0x2B, 0x3C}, {0xC3, 0xB2, 0xA1}, 7},
        {0, 2, 5, {0x99}, {0x99}, -5},
        {2, 0, 1, {0x12, 0x34}, {0x12, 0x34}, 3},
    };
    constexpr uint16_t SEG = 0x6000, AT = 0x0020;
    for (const Case& c : cases) {
        M m;
        for (int b = 0; b < 256; b++) m.poke(Tandy::dgroup, uint16_t(ds::flip_swap_table + b), {uint8_t(b << 4 | b >> 4)});
        for (uint16_t i = 0; i < 16; i += 2) m.poke_word(SEG, uint16_t(AT + i), uint16_t(0xA0A0 + i));
        m.poke_word(SEG, AT + 0, c.row_bytes), m.poke_word(SEG, AT + 2, c.rows), m.poke_word(SEG, AT + 4, uint16_t(c.hot));
        for (size_t i = 0; i < c.before.size(); i++) m.poke(SEG, uint16_t(AT + 16 + i), {c.before[i]});
        m.poke(SEG, uint16_t(AT + 16 + c.before.size()), {0x77});
        CallResult r = m.call(Rid::mod_flip_shape_horizontal_tandy, {Far{AT, SEG}});
        ASSERT_TRUE(r.returned);
        for (size_t i = 0; i < c.after.size(); i++) EXPECT_EQ(m.byte(SEG, uint16_t(AT + 16 + i)), c.after[i]) << i;
        EXPECT_EQ(int16_t(m.word(SEG, AT + 4)), c.hot_after);
        EXPECT_EQ(m.byte(SEG, uint16_t(AT + 16 + c.before.size())), 0x77);
        for (uint16_t i = 6; i < 16; i += 2) EXPECT_EQ(m.word(SEG, uint16_t(AT + i)), uint16_t(0xA0A0 + i));
        // Twice gives the original.
        ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal_tandy, {Far{AT, SEG}}).returned);
        for (size_t i = 0; i < c.before.size(); i++) EXPECT_EQ(m.byte(SEG, uint16_t(AT + 16 + i)), c.before[i]) << i;
        EXPECT_EQ(int16_t(m.word(SEG, AT + 4)), c.hot);
    }
}

// A row length of 0 on the screen, which no buffer's block bounds: the
// AND's byte loop closes with LOOP and runs 65536 times, through the whole
// segment from the row's start, the source running on as far. A source of
// 0Fh leaves every byte of the screen's rows its low nibble.
TEST(TandyBlit, ARowLengthOfZeroRunsTheAndsLoopThroughTheWholeSegment) {
    M m;
    tandy_card(m);
    paint_ground(SCREEN);
    select(m, SCREEN);
    for (uint32_t i = 0; i < 0x10000; i++) m.poke(BITMAP_SEG, uint16_t(i), {0x0F});
    write_bitmap(m, 0, 0, 0, 1);
    Picture want = snapshot(SCREEN);
    ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_at_tandy, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(0)}).returned);
    const Picture got = snapshot(SCREEN);
    for (int y = 0; y < int(SCREEN.height); y++)
        for (int x = 0; x < int(SCREEN.width); x += 2) ASSERT_EQ(got.bytes[SCREEN.row(y) + uint16_t(x >> 1)], want.byte(x, y) & 0x0F) << x << "," << y;
}

TEST(TandyBlit, AShapeWhoseRowsLeaveItsBlockIsADamagedFile) {
    pack_arena::flip_keeps_to_its_block<Tandy>(Tandy::Rid::mod_flip_shape_horizontal_tandy);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The cycles between consecutive polls of one call, from its first poll on.
std::vector<uint64_t> poll_gaps(const PollTrail& trail) {
    std::vector<uint64_t> gaps;
    for (size_t i = 1; i < trail.polls.size(); i++) gaps.push_back(trail.polls[i].cycles - trail.polls[i - 1].cycles);
    return gaps;
}

// What each stretch between two polls should charge over ROWS rows of
// `count` bytes: `byte` between two byte polls of a row, `to_row` from a
// row's last byte poll to the row loop's, `next` from there to the next
// row's first byte poll (to its row poll where a row is one string move),
// `to_exit` from the last row's last poll to the jump back to the epilogue
// (0: the way out does not poll).
std::vector<uint64_t> stretches(bool string_rows, uint16_t count, uint64_t byte, uint64_t to_row, uint64_t next,
                                uint64_t to_exit) {
    std::vector<uint64_t> v;
    if (string_rows) {
        // Polls after each row but the last, and at the way out.
        for (int r = 1; r + 1 < ROWS; r++) v.push_back(next);
        if (to_exit != 0) v.push_back(to_exit);
        return v;
    }
    // Polls after each byte of a row but its last (count of 2 or more), then
    // the row loop's, or the way out's after the last row.
    for (int r = 0; r < ROWS; r++) {
        if (r > 0) v.push_back(next);
        for (uint16_t k = 2; k < count; k++) v.push_back(byte);
        if (r + 1 < ROWS)
            v.push_back(to_row);
        else if (to_exit != 0)
            v.push_back(to_exit);
    }
    return v;
}

// The clipped bodies' columns, on a window of byte columns 2 to 10 (2 to 5
// for the cut on both sides), five bytes a row: every way through the
// columns charges its instructions, and the copying's set-up its eleven
// (the three stores, CLD, ES, the row-table pointer's three, SI, the
// parity's CMP and JNZ), from the bottom's test (MOV, ADD, SUB, JLE) and
// the frame's fourteen on. Inside: MOV AX,BX; ADD AX,CX; SUB AX,CS:[8060];
// JL (4). The right edge reached: those and MOV BYTE [BP-20],2; SUB CX,AX;
// JLE; MOV DX,AX; JMP (9). A cut at the left: MOV, ADD, SUB, JL; ADD and SUB
// into [BP-18]; the edge mode's store; BX = clip x min; the window's width
// (MOV, SUB), CMP and JL; MOV DX,CX; SUB DX,AX; MOV CX,AX (15), with the
// right edge too MOV AX,DX and the edge mode's 0 (17). Then to the first
// poll: at an even x MOV DX,[BP-16], CMP and JZ (3) and the first row (the
// copy's eight and its five repetitions; AND and OR MOV DI, ADD DI,
// MOV CX and the first byte's four); at an odd x MOV DL,[BP-20], the row's
// MOV DI, ADD DI, MOV CX, TEST DL,2, JZ (5), the carry (left edge inside:
// the copy's MOV DH,ES:[DI] and AND, the others' MOV DH, and the JMP;
// clipped: MOV DH,[SI-1], the copy's and OR's AND DH,0Fh, four SHL DH,1 and
// JCXZ) and the first byte's eleven.
TEST(TandyBlit, TheClippedColumnsChargeEveryWayThrough) {
    constexpr uint16_t BYTES = 5;
    struct Way {
        const char* what;
        Clip window;
        int16_t x;  // even; x + 1 the odd start
        uint64_t columns;
        bool left_clipped;
    };
    const Way ways[] = {{"inside", {4, 20, 0, 10}, 8, 4, false},
                        {"the right edge reached", {4, 20, 0, 10}, 14, 9, false},
                        {"cut at the left", {4, 20, 0, 10}, 0, 15, true},
                        {"cut on both sides", {4, 10, 0, 10}, 0, 17, true}};
    for (const Blit& b : BLITS)
        for (const Way& w : ways)
            for (int16_t odd : {int16_t(0), int16_t(1)}) {
                if (!b.clipped) continue;
                SCOPED_TRACE(std::string(b.name) + ", " + w.what + (odd ? ", odd" : ", even"));
                const uint16_t body = b.op == Op::copy ? 0x4B87 : b.op == Op::and_ ? 0x3CDB : 0x538F;
                M m;
                paint_ground(SMALL);
                select(m, SMALL, w.window);
                const int16_t x = int16_t(w.x + odd);
                const uint16_t count = w.x == 8 ? 5 : 3;
                uint64_t rest;
                if (!odd)
                    rest = 3 + (b.op == Op::copy ? 8 + count : 3 + 4);
                else
                    rest = 1 + 5 + (w.left_clipped ? 1 + (b.op == Op::and_ ? 5 : 6) : b.op == Op::copy ? 3 : 2) + 11;
                EntryCharge charge;
                const uint64_t start = cpu_cycles;
                PollTrail trail(m.traces);
                ASSERT_TRUE(run_blit(m, b, BYTES, x, 2).returned);
                // The cycles when the body's first block (its five) ends.
                const std::vector<uint16_t> at = charge.offsets();
                const std::vector<uint64_t> each = charge.charges();
                const size_t join = size_t(std::find(at.begin(), at.end(), body) - at.begin());
                ASSERT_LT(join, at.size());
                uint64_t joined = start;
                for (size_t i = 0; i <= join; i++) joined += each[i];
                ASSERT_FALSE(trail.polls.empty());
                EXPECT_EQ(trail.polls[0].cycles - joined, 4 + 14 + w.columns + 11 + rest);
            }
}

// The stretches between the polls of the rows: the clipped odd rows' byte
// (eleven), after the bytes TEST DL,1 and JZ, the trailing byte where the
// right edge is inside (the AND's two, the copy's four, the OR's two), the
// row's close (ADD SI, ADD BX, DEC, JG) and past the last row the JMP back
// to the epilogue (not the AND's, whose odd rows close on an epilogue of
// their own: the 62 bytes from 3DEA to 3E28 hold no JMP); the next row's
// start as at the first. The clipped even
// rows: MOV DI, ADD DI, MOV CX, four a byte, ADD SI, ADD BX, DEC DX, JG
// (the copy's eight with REP MOVSB and a repetition a byte). The unclipped
// odd rows: MOV DI, ADD DI, MOV CX and the carry (the copy's MOV and AND,
// the others' one), eleven a byte, the trailing byte (the copy's four, the
// AND's two, the OR's one) and ADD BX, DEC, JG; their even rows the next
// row's MOV DI, ADD DI, MOV CX (the copy's REP MOVSB), four a byte,
// ADD BX, DEC DX, JG (the OR's INC BX twice); the unclipped ways out run
// into their epilogue.
TEST(TandyBlit, EveryRowStretchChargesItsInstructions) {
    constexpr uint16_t BYTES = 4;
    // Each case runs every entry of its family (the header's entries of the
    // unclipped ones, which take an even start, at even x only).
    struct Case {
        Op op;
        bool clipped;
        Clip window;
        int16_t x;
        uint16_t count;
        bool string_rows;
        uint64_t byte, to_row, next, to_exit;
        const char* what;
    };
    const Clip wide{4, 20, 0, 10}, narrow{4, 10, 0, 10};
    const Case cases[] = {
        // Clipped, odd: inside, right cut, left cut, both cut.
        {Op::and_, true, wide, 9, 4, false, 11, 11 + 2 + 2 + 4, 5 + 2 + 11, 0, "AND odd inside"},
        {Op::copy, true, wide, 9, 4, false, 11, 11 + 2 + 4 + 4, 5 + 3 + 11, 11 + 2 + 4 + 4 + 1, "copy odd inside"},
        {Op::or_, true, wide, 9, 4, false, 11, 11 + 2 + 2 + 4, 5 + 2 + 11, 11 + 2 + 2 + 4 + 1, "OR odd inside"},
        {Op::and_, true, wide, 15, 3, false, 11, 11 + 2 + 4, 5 + 2 + 11, 0, "AND odd right cut"},
        {Op::copy, true, wide, 15, 3, false, 11, 11 + 2 + 4, 5 + 3 + 11, 11 + 2 + 4 + 1, "copy odd right cut"},
        {Op::and_, true, wide, 1, 2, false, 11, 11 + 2 + 2 + 4, 5 + 1 + 5 + 11, 0, "AND odd left cut"},
        {Op::copy, true, wide, 1, 2, false, 11, 11 + 2 + 4 + 4, 5 + 1 + 6 + 11, 11 + 2 + 4 + 4 + 1,
         "copy odd left cut"},
        {Op::or_, true, wide, 1, 2, false, 11, 11 + 2 + 2 + 4, 5 + 1 + 6 + 11, 11 + 2 + 2 + 4 + 1,
         "OR odd left cut"},
        {Op::or_, true, narrow, 3, 3, false, 11, 11 + 2 + 4, 5 + 1 + 6 + 11, 11 + 2 + 4 + 1,
         "OR odd both cut"},
        // Clipped, even.
        {Op::and_, true, wide, 8, 4, false, 4, 4 + 4, 3 + 4, 4 + 4 + 1, "AND even"},
        {Op::or_, true, wide, 8, 4, false, 4, 4 + 4, 3 + 4, 4 + 4 + 1, "OR even"},
        {Op::copy, true, wide, 8, 4, true, 0, 0, 8 + 4, 8 + 4 + 1, "copy even"},
        // Unclipped.
        {Op::and_, false, wide, 9, 4, false, 11, 11 + 2 + 3, 4 + 11, 0, "unclipped AND odd"},
        {Op::copy, false, wide, 9, 4, false, 11, 11 + 4 + 3, 5 + 11, 0, "fast copy odd"},
        {Op::or_, false, wide, 9, 4, false, 11, 11 + 1 + 3, 4 + 11, 0, "unclipped OR odd"},
        {Op::and_, false, wide, 8, 4, false, 4, 4 + 3, 1 + 2 + 4, 0, "unclipped AND even"},
        {Op::or_, false, wide, 8, 4, false, 4, 4 + 4, 1 + 2 + 4, 0, "unclipped OR even"},
        {Op::copy, false, wide, 8, 4, true, 0, 0, 1 + 3 + 4 + 3, 0, "fast copy even"},
    };
    for (const Case& c : cases)
        for (const Blit& b : BLITS) {
            if (b.op != c.op || b.clipped != c.clipped || (b.header_even && (c.x & 1))) continue;
            SCOPED_TRACE(std::string(c.what) + ": " + b.name);
            M m;
            paint_ground(SMALL);
            select(m, SMALL, c.window);
            PollTrail trail(m.traces);
            ASSERT_TRUE(run_blit(m, b, BYTES, c.x, 2).returned);
            EXPECT_EQ(poll_gaps(trail), stretches(c.string_rows, c.count, c.byte, c.to_row, c.next, c.to_exit));
        }
}

// The unclipped OR's 58 bytes from its body at 553A to its epilogue at 5574
// hold the AND's set-up (eight up to AX = x; SAR AX,1, its store and JC),
// the even start's row count, source and row offset (three) and an even row
// that runs on into the epilogue: ADD DI,[BP-8], MOV CX,[BP-12] and four a
// byte up to the byte loop's first back edge, then INC BX twice, DEC DX, JG.
TEST(TandyBlit, TheUnclippedOrsPlacesFixItsEvenStart) {
    for (const Blit& b : BLITS) {
        if (b.clipped || b.op != Op::or_) continue;
        SCOPED_TRACE(b.name);
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        EntryCharge charge;
        const uint64_t start = cpu_cycles;
        PollTrail trail(m.traces);
        ASSERT_TRUE(run_blit(m, b, 3, 8, 2).returned);
        EXPECT_EQ(charge.block_at(0x553A), 8u);
        ASSERT_FALSE(trail.polls.empty());
        EXPECT_EQ(trail.polls[0].cycles - start - charge.cycles(), 8u + 3u + 3u + 2u + 4u);
    }
}

// The three unclipped bodies fill the same 130 bytes (the AND's 3E88 to the
// next routine at 3F0A, the copy's 4D32 to 4DB4, the OR's 553A to 55B8),
// and the AND's and the OR's are filled exactly by the same set-up: the
// eight up to AX = x, SAR AX,1, its store and JC, then the even start's row
// count, source and row offset or the odd start's count, its store and
// source, three each. The copy's rows differ from the AND's by a few bytes
// only, so its set-up is the same fourteen. The body's first block is the
// eight; from there to the first poll: the halving's three and the start's
// three, then at an even x the first row (the copy's ADD DI, MOV CX,
// REP MOVSB with its three repetitions, ADD BX, DEC DX, JG; the others'
// ADD DI, MOV CX and the first byte's four), at an odd x the row's head
// (the copy's five, the others' four) and the first byte's eleven.
TEST(TandyBlit, TheUnclippedBodiesSetUpAlike) {
    for (const Blit& b : BLITS)
        for (int16_t x : {int16_t(8), int16_t(9)}) {
            if (b.clipped || (b.header_even && (x & 1))) continue;
            SCOPED_TRACE(std::string(b.name) + (x & 1 ? ", odd" : ", even"));
            const uint16_t body = b.op == Op::copy ? 0x4D32 : b.op == Op::and_ ? 0x3E88 : 0x553A;
            M m;
            paint_ground(SMALL);
            select(m, SMALL);
            EntryCharge charge;
            const uint64_t start = cpu_cycles;
            PollTrail trail(m.traces);
            ASSERT_TRUE(run_blit(m, b, 3, x, 2).returned);
            EXPECT_EQ(charge.block_at(body), 8u);
            // The cycles when the body's first block ends.
            const std::vector<uint16_t> at = charge.offsets();
            const std::vector<uint64_t> each = charge.charges();
            const size_t join = size_t(std::find(at.begin(), at.end(), body) - at.begin());
            ASSERT_LT(join, at.size());
            uint64_t joined = start;
            for (size_t i = 0; i <= join; i++) joined += each[i];
            const uint64_t row = x & 1 ? (b.op == Op::copy ? 5 : 4) + 11 : b.op == Op::copy ? 3 + 3 + 3 : 2 + 4;
            ASSERT_FALSE(trail.polls.empty());
            EXPECT_EQ(trail.polls[0].cycles - joined, 3u + 3u + row);
        }
}

// The AND's odd rows entered at 3DEA: four SHL DH,1 and JCXZ, then the
// first byte's eleven up to the byte loop's first back edge.
TEST(TandyBlit, TheOddRowsEntryChargesItsShiftAndTest) {
    M m;
    paint_ground(SMALL);
    select(m, SMALL);
    write_bitmap(m, 3, 5, 2);
    const uint64_t start = cpu_cycles;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.run(odd_rows_from_3dea, RoutineKind::FAR, {}).returned);
    ASSERT_FALSE(trail.polls.empty());
    EXPECT_EQ(trail.polls[0].cycles - start, 5u + 11u);
}

// The last odd row's trailing byte (the AND's and the OR's two, the copy's
// four) and close (four), then the way out: the copy's and the OR's JMP back
// to their epilogue, a poll there, and its six; the AND's 62 bytes from
// 3DEA to the next entry at 3E28 hold the row's rest and an epilogue of its
// own, so its six follow the close with no jump and no poll, entered at
// 3DEA too.
TEST(TandyBlit, TheAndsOddRowsCloseOnAnEpilogueOfTheirOwn) {
    struct Case {
        Rid rid;  // none: the AND's odd rows entered at 3DEA
        std::vector<uint64_t> tail;
        size_t polls;  // the rows' polls: one a byte but a row's last, one between rows
        const char* name;
    };
    const Case cases[] = {{Rid::gfx_and_bitmap_clipped_at_tandy, {2, 4, 6}, 2 * 2 + 1, "AND"},
                          {Rid::gfx_draw_bitmap_at_tandy, {4, 4, 1, 6}, 2 * 2 + 1 + 1, "copy"},
                          {Rid::gfx_or_bitmap_clipped_at_tandy, {2, 4, 1, 6}, 2 * 2 + 1 + 1, "OR"},
                          {Rid::gfx_and_bitmap_clipped_odd_rows_tandy, {2, 4, 6}, 3 * 1 + 2, "3DEA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        std::vector<uint64_t> got;
        size_t polls = 0;
        {
            EntryCharge charge;
            PollTrail trail(m.traces);
            if (c.rid == Rid::gfx_and_bitmap_clipped_odd_rows_tandy) {
                write_bitmap(m, 3, 5, 2);  // three rows of two bytes from 3DEA
                ASSERT_TRUE(m.run(odd_rows_from_3dea, RoutineKind::FAR, {}).returned);
            } else {
                write_bitmap(m, 3, 9, 2, 2);  // two rows of three bytes
                ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(9), int16_t(2)}).returned);
            }
            got = charge.charges();
            polls = trail.polls.size();
        }
        ASSERT_GE(got.size(), c.tail.size());
        EXPECT_EQ(std::vector<uint64_t>(got.end() - long(c.tail.size()), got.end()), c.tail);
        EXPECT_EQ(polls, c.polls);
    }
}

// The AND's 62 bytes from 3DEA to the next entry at 3E28 fix its odd rows'
// byte loop at 3DF4 (after the four SHL DH,1 and JCXZ) and the TEST DL,1
// its last pass runs into at 3E09, however the row came to the loop (the
// left edge inside jumps there); a row with no whole byte takes JCXZ past
// both. The row loop's head lies before 3DEA, where nothing fixes it: its
// polls stay at the entry.
TEST(TandyBlit, TheAndsOddRowsReportTheirByteLoopAndItsEndWhereTheBytesPutThem) {
    constexpr uint16_t BYTE_LOOP = 0x3DF4, AFTER_BYTES = 0x3E09;
    struct Case {
        Rid rid;  // the odd rows entry: entered at 3DEA on a frame of its own
        Entry entry;
        Clip window;
        uint16_t bytes;
        int16_t x;
        uint16_t drawn, rows;  // bytes drawn a row, rows
        const char* what;
    };
    const Case cases[] = {
        {Rid::gfx_and_bitmap_clipped_anchored_tandy, Entry::anchored, Clip{4, 26, 0, 10}, 4, 3, 3, 2,
         "anchored, left edge cut"},
        {Rid::gfx_and_bitmap_clipped_at_tandy, Entry::at, Clip{0, 26, 0, 10}, 3, 9, 3, 2, "at, left edge inside"},
        {Rid::gfx_and_bitmap_clipped_tandy, Entry::header, Clip{4, 12, 0, 10}, 6, 3, 4, 2, "header, both edges cut"},
        {Rid::gfx_and_bitmap_clipped_tandy, Entry::header, Clip{4, 26, 0, 10}, 1, 3, 0, 2, "header, no whole byte"},
        {Rid::gfx_and_bitmap_clipped_odd_rows_tandy, Entry::header, Clip{0, 26, 0, 10}, 3, 5, 2, 3, "3DEA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        paint_ground(SMALL);
        select(m, SMALL, c.window);
        const uint16_t entry = M::far_to(c.rid).off;
        std::vector<uint16_t> targets;
        size_t after = 0;
        {
            BlockStamps blocks;
            PollTrail trail(m.traces);
            if (c.rid == Rid::gfx_and_bitmap_clipped_odd_rows_tandy) {
                write_bitmap(m, c.bytes, c.x, 2);
                ASSERT_TRUE(m.run(odd_rows_from_3dea, RoutineKind::FAR, {}).returned);
            } else {
                const Blit b{c.rid, Op::and_, c.entry, true, false, c.what};
                ASSERT_TRUE(run_blit(m, b, c.bytes, c.x, 2, c.rows).returned);
            }
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
            after = blocks.charges_at(AFTER_BYTES).size();
        }
        // A poll at the loop's head after each byte of a row but its last,
        // the row loop's between rows; the AND closes with no poll.
        std::vector<uint16_t> want;
        for (uint16_t r = 0; r < c.rows; r++) {
            if (r > 0) want.push_back(entry);
            for (uint16_t k = 1; k < c.drawn; k++) want.push_back(BYTE_LOOP);
        }
        EXPECT_EQ(targets, want);
        EXPECT_EQ(after, c.drawn ? c.rows : 0u) << "the TEST DL,1 after each row's bytes";
    }
}

// The unclipped AND's and OR's 130 bytes (3E88 to 3F0A, 553A to 55B8, the
// OR's even rows closing on its epilogue at 5574) fix their places: the
// body, the halving of x 24 bytes on, the even start after its JC and the
// odd start after the even rows' epilogue; the byte loops poll at their
// heads and the row loops at the row's start their JG goes back to (the
// even rows' MOV DI,CS:[BX] in front of the row, whose run goes on at the
// row's ADD DI), and the run each loop's last pass falls into stands where
// it falls: the row's close after the bytes, after the rows the epilogue
// (the odd rows' own).
TEST(TandyBlit, TheUnclippedAndAndOrReportTheirRowsPlacesWhereTheBytesPutThem) {
    struct Places {
        uint16_t start, row, bytes, byte, after, exit;
    };
    struct Body {
        Op op;
        uint16_t body, column;
        Places even, odd;
        uint16_t end;
    };
    const Body bodies[] = {{Op::and_, 0x3E88, 0x3EA0, {0x3EA7, 0x3EAD, 0x3EB0, 0x3EB6, 0x3EBD, 0x3EC3},
                            {0x3ECB, 0x3ED4, 0, 0x3EDF, 0x3EF4, 0x3F02}, 0x3F0A},
                           {Op::or_, 0x553A, 0x5552, {0x5559, 0x555F, 0x5562, 0x5568, 0x556F, 0x5574},
                            {0x557C, 0x5585, 0, 0x5590, 0x55A5, 0x55B0}, 0x55B8}};
    constexpr uint16_t BYTES = 3, ROWS_DRAWN = 2;
    for (const Body& body : bodies)
        for (const Blit& b : BLITS)
            for (int16_t x : {int16_t(8), int16_t(9)}) {
                if (b.clipped || b.op != body.op || (b.header_even && (x & 1))) continue;
                SCOPED_TRACE(std::string(b.name) + (x & 1 ? ", odd" : ", even"));
                const Places& p = x & 1 ? body.odd : body.even;
                M m;
                paint_ground(SMALL);
                select(m, SMALL);
                std::vector<uint16_t> targets, ips;
                {
                    BlockStamps blocks;
                    PollTrail trail(m.traces);
                    ASSERT_TRUE(run_blit(m, b, BYTES, x, 2, ROWS_DRAWN).returned);
                    for (const PollTrail::Poll& poll : trail.polls) targets.push_back(poll.target);
                    ips = blocks.ips_in(body.body, body.end);
                }
                std::vector<uint16_t> want_polls, want_blocks{body.body, body.column, p.start};
                for (uint16_t r = 0; r < ROWS_DRAWN; r++) {
                    if (r > 0) want_polls.push_back(p.row);
                    for (uint16_t k = 1; k < BYTES; k++) want_polls.push_back(p.byte);
                    // The odd rows' start is a block of its own on every row;
                    // the even rows' is the MOV DI in front, after the JG,
                    // the first row's taken with the even start.
                    if (x & 1 || r > 0) want_blocks.push_back(p.row);
                    if (p.bytes) want_blocks.push_back(p.bytes);
                    want_blocks.push_back(p.after);
                }
                want_blocks.push_back(p.exit);
                EXPECT_EQ(targets, want_polls);
                EXPECT_EQ(ips, want_blocks);
            }
}

// The grab's body fills 5729 to its epilogue at 5768: the set-up's
// fourteen, then the row loop's eight in the 21 bytes before the epilogue,
// so each row starts at 5753 and the loop's back edge polls there.
TEST(TandyBlit, TheGrabsRowLoopStandsAtItsHead) {
    const Rid ids[] = {Rid::gfx_draw_bitmap_variant_a_tandy, Rid::gfx_draw_bitmap_variant_b_tandy,
                       Rid::gfx_capture_bitmap_tandy};
    for (Rid id : ids) {
        SCOPED_TRACE(Tandy::addr[size_t(id)].name);
        M m;
        paint_ground(SMALL);
        select(m, SMALL);
        write_bitmap(m, 2, 6, 4);
        std::vector<uint16_t> targets, ips;
        {
            BlockStamps blocks;
            PollTrail trail(m.traces);
            const Far bm{BITMAP, BITMAP_SEG};
            const CallResult r = id == Rid::gfx_capture_bitmap_tandy ? m.call(id, {bm})
                                 : id == Rid::gfx_draw_bitmap_variant_b_tandy
                                     ? m.call(id, {bm, int16_t(6 + ANCHOR_X), int16_t(4 + ANCHOR_Y)})
                                     : m.call(id, {bm, int16_t(6), int16_t(4)});
            ASSERT_TRUE(r.returned);
            for (const PollTrail::Poll& poll : trail.polls) targets.push_back(poll.target);
            ips = blocks.ips_in(0x5729, 0x576A);
        }
        EXPECT_EQ(targets, std::vector<uint16_t>(ROWS - 1, 0x5753));
        std::vector<uint16_t> want{0x5729};
        for (int r = 0; r < ROWS; r++) want.push_back(0x5753);
        want.push_back(0x5768);
        EXPECT_EQ(ips, want);
    }
}

// Each row of the screen rectangle's copy: the two table words through
// base registers (BX one pointer, the other moved into DI first), the
// columns' ADDs, the count into CX, REP MOVSB with a repetition a byte,
// both pointers' ADDs, DEC DX, JG: eleven and the row's bytes between two
// polls.
TEST(TandyBlit, EachScreenRectangleRowChargesItsInstructions) {
    M m;
    tandy_card(m);
    paint_ground(SCREEN);
    select(m, SCREEN);
    select(m, SMALL);
    constexpr uint16_t WIDTH = 10, HEIGHT = 4;
    PollTrail trail(m.traces);
    ASSERT_TRUE(m.call(Rid::gfx_copy_screen_rect_tandy, {int16_t(8), int16_t(3), int16_t(2), int16_t(1), WIDTH, HEIGHT}).returned);
    EXPECT_EQ(poll_gaps(trail), std::vector<uint64_t>(HEIGHT - 2, 11u + WIDTH / 2));
}

}  // namespace JABWELL_TEST_ID
