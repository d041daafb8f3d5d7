// The CGA bitmap blits against per-pixel models: the clipped copy over every
// shift and clip region, the unclipped copy, AND and OR, and the entries
// inside their bodies run in the frames their bodies build.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/clipped_exit_cases.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/add_flags.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

uint8_t source_byte(int i) { return uint8_t(0x6C ^ (i * 41) ^ (i >> 2)); }
int source_pixel(const Bitmap& b, int i, int j) { return (source_byte(j * b.width + i / 4) >> (6 - 2 * (i & 3))) & 3; }

void write_bitmap(M& m, const Bitmap& b) { cga_test::write_bitmap(m, b, source_byte); }

enum class Op { Copy, And, Or };

// Every bitmap pixel whose byte column and row are inside the window is
// stored or combined; a height below 1 is one row.
void model(Image& p, const Bitmap& b, int x, int y, Clip c, Op op) {
    const int b0 = uint16_t(c.x0) >> 2, b1 = uint16_t(c.x1) >> 2;
    for (int j = 0; j < std::max<int>(int16_t(b.height), 1); j++)
        for (int i = 0; i < b.width * 4; i++) {
            const int px = x + i, py = y + j;
            if ((px >> 2) < b0 || (px >> 2) >= b1 || py < c.y0 || py >= c.y1 || !p.inside(px, py)) continue;
            const int v = source_pixel(b, i, j);
            p.set(px, py, op == Op::Copy ? v : op == Op::And ? p.get(px, py) & v : p.get(px, py) | v);
        }
}

std::string describe(const Bitmap& b, int x, int y, Clip c) {
    return std::to_string(b.width) + "x" + std::to_string(b.height) + " at " + std::to_string(x) + "," +
           std::to_string(y) + " clip " + std::to_string(c.x0) + "-" + std::to_string(c.x1) + "," +
           std::to_string(c.y0) + "-" + std::to_string(c.y1);
}

// Calls an entry with the bitmap and, for the positioned ones, (x, y); the
// model draws at (px, py).
void expect_blit(const Surface& s, Rid id, const Bitmap& b, int16_t x, int16_t y, int px, int py, Clip c, Op op,
                 const std::string& png = "") {
    M m;
    prepare(m, s, c);
    paint_ground(m, s);
    write_bitmap(m, b);
    Image want = snapshot(m, s);
    const bool header_only = id == Rid::gfx_draw_bitmap_cga || id == Rid::gfx_draw_bitmap_fast_cga ||
                             id == Rid::gfx_and_bitmap_cga || id == Rid::gfx_or_bitmap_cga;
    CallResult r = header_only ? m.call(id, {Far{BITMAP, BITMAP_SEG}}) : m.call(id, {Far{BITMAP, BITMAP_SEG}, x, y});
    ASSERT_TRUE(r.returned) << describe(b, px, py, c);
    model(want, b, px, py, c, op);
    expect_picture(m, want, describe(b, px, py, c), png);
}

TEST(CgaBlit, TheClippedCopyOverEveryShiftRegionAndWidth) {
    const Clip c{9, 29, 3, 10};  // bytes 2 to 7
    const int16_t xs[] = {-13, -3, -1, 1, 6, 8, 9, 10, 11, 15, 22, 25, 27, 29, 31};
    const int16_t ys[] = {-4, 1, 3, 6, 8, 11};
    for (uint16_t w = 1; w <= 5; w++)
        for (int16_t x : xs)
            for (int16_t y : ys)
                expect_blit(SURFACE, Rid::gfx_draw_bitmap_at_cga, Bitmap{w, 4, 0, 0, 0, 0}, x, y, x, y, c, Op::Copy);
}

TEST(CgaBlit, TheClippedCopysExamples) {
    const Clip all = whole(SCREEN);
    // x = -3: the first three pixels cut off.
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_at_cga, Bitmap{3, 5, 0, 0, 0, 0}, -3, 20, -3, 20, all, Op::Copy);
    // The pointer at x = 318 and y = 195 on the screen.
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_at_cga, Bitmap{3, 8, 0, 0, 0, 0}, 318, 195, 318, 195, all, Op::Copy,
                "bitmap_corner");
    // Whole bytes ending at the window's right edge, and at its left edge (shift 2 and 0).
    const Clip c{16, 40, 0, 14};  // bytes 4 to 10
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_at_cga, Bitmap{3, 2, 0, 0, 0, 0}, 28, 3, 28, 3, c, Op::Copy);
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_at_cga, Bitmap{2, 2, 0, 0, 0, 0}, 10, 3, 10, 3, c, Op::Copy);
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_at_cga, Bitmap{2, 2, 0, 0, 0, 0}, 8, 3, 8, 3, c, Op::Copy);
    // The anchored and header entries; a height of 0 inside the window draws one row.
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_anchored_cga, Bitmap{4, 6, 7, 2, 0, 0}, 107, 52, 100, 50, all, Op::Copy,
                "bitmap_anchored");
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_cga, Bitmap{4, 6, 0, 0, 53, 61}, 0, 0, 53, 61, all, Op::Copy);
    expect_blit(SURFACE, Rid::gfx_draw_bitmap_at_cga, Bitmap{2, 0, 0, 0, 0, 0}, 5, 4, 5, 4, whole(SURFACE), Op::Copy);
}

// The clipped copy's, AND's and OR's rows close with DEC and JG: a height of
// 8000h, whose decrement overflows, draws one row, aligned and shifted. Its
// bottom test passes only on the window's last row + 1 (y + 8000h - y max
// wraps below 0 there), where that one row lands.
// The clip reads the height first, each clip cell at the compare or MOV
// that names it (a cut's minimum twice), the width's low byte only in the
// cut top's product and the width word only once the rows are found.
TEST(CgaBlit, TheClipReadsEachWordWhereItsStepTakesIt) {
    struct Case {
        const char* what;
        int16_t x, y;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"inside", 16, 8, {"height", "ymin", "ymax", "width", "xmin", "xmax"}},
        {"above the window", 16, 0, {"height", "ymin", "ymin"}},
        {"the top", 16, 2, {"height", "ymin", "ymin", "width byte", "ymax", "width", "xmin", "xmax"}},
        {"below the window", 16, 20, {"height", "ymin", "ymax"}},
        {"the left", 0, 8, {"height", "ymin", "ymax", "width", "xmin", "xmin", "xmax"}},
        {"left of the window", -8, 8, {"height", "ymin", "ymax", "width", "xmin", "xmin"}},
    };
    const char* cell_names[] = {"xmin", "xmax", "ymin", "ymax"};
    for (Rid id : {Rid::gfx_draw_bitmap_at_cga, Rid::gfx_and_bitmap_clipped_at_cga, Rid::gfx_or_bitmap_clipped_at_cga})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            M m;
            prepare(m, SURFACE, Clip{8, 40, 4, 20});  // byte columns 2 to 9, rows 4 to 19
            write_bitmap(m, Bitmap{3, 4, 0, 0, 0, 0});
            const uint32_t cells = cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::clip_x_min));
            const uint32_t header = cpu_linear(BITMAP_SEG, BITMAP);
            std::vector<std::string> seen;
            {
                ReadLog log;
                ASSERT_TRUE(m.call(id, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
                for (const ReadSeen& r : log.all()) {
                    if (r.linear - cells < 8) seen.push_back(cell_names[(r.linear - cells) / 2]);
                    else if (r.linear == header) seen.push_back(r.width == 1 ? "width byte" : "width");
                    else if (r.linear == header + 2) seen.push_back("height");
                }
            }
            EXPECT_EQ(seen, c.want) << M::far_to(id).off;
        }
}

TEST(CgaBlit, TheClippedBodiesDrawOneRowForAHeightOf8000h) {
    const Clip window{0, 36, 0, 6};
    const Bitmap b{1, 0x8000, 0, 0, 0, 0};
    for (int16_t x : {4, 5})
        for (const auto& [id, op] : {std::pair{Rid::gfx_draw_bitmap_at_cga, Op::Copy},
                                     {Rid::gfx_and_bitmap_clipped_at_cga, Op::And},
                                     {Rid::gfx_or_bitmap_clipped_at_cga, Op::Or}}) {
            M m;
            prepare(m, SURFACE, window);
            paint_ground(m, SURFACE);
            write_bitmap(m, b);
            Image want = snapshot(m, SURFACE);
            ASSERT_TRUE(m.call(id, {Far{BITMAP, BITMAP_SEG}, x, int16_t(6)}).returned);
            model(want, b, x, 6, Clip{0, 36, 0, 7}, op);
            expect_picture(m, want, describe(b, x, 6, window));
        }
}

// The clip's SUB and JLE test the difference's true sign: a bitmap at
// y = -32768 whose rows end (y + 3) above the window's top draws nothing,
// though y + 3 - top wraps to 7FFFh.
TEST(CgaBlit, TheClippedBodiesTopCutTakesTheDifferencesTrueSign) {
    const Clip window{0, 36, 4, 10};
    const Bitmap b{1, 3, 0, 0, 0, 0};
    for (Rid id : {Rid::gfx_draw_bitmap_at_cga, Rid::gfx_and_bitmap_clipped_at_cga, Rid::gfx_or_bitmap_clipped_at_cga}) {
        M m;
        prepare(m, SURFACE, window);
        paint_ground(m, SURFACE);
        write_bitmap(m, b);
        const Image want = snapshot(m, SURFACE);
        ASSERT_TRUE(m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(4), int16_t(-32768)}).returned);
        expect_picture(m, want, describe(b, 4, -32768, window));
    }
}

// The clipped bodies' exit (the copy's 4CD0, the AND's 3CB6, the OR's 56DC)
// lies just after the bottom test of an uncut top, which runs on into it:
// every other way out is a jump back to it and polls there once, nothing
// drawn or the last row drawn; that one does not poll.
TEST(CgaBlit, TheClippedBodiesJumpBackToTheirExitFromPastIt) {
    struct Body {
        Rid rid;
        uint16_t exit;
    };
    const Body bodies[] = {{Rid::gfx_draw_bitmap_at_cga, 0x4CD0},
                           {Rid::gfx_and_bitmap_clipped_at_cga, 0x3CB6},
                           {Rid::gfx_or_bitmap_clipped_at_cga, 0x56DC}};
    const Clip window{8, 28, 4, 10};  // bytes 2 to 7
    std::vector<ClippedExitCase<Clip>> cases = clipped_exit_cases(window, 4, 1);
    cases.push_back({"drawn, one row", window, 8, 9, true});
    for (const Body& b : bodies)
        for (const ClippedExitCase<Clip>& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(b.exit));
            M m;
            prepare(m, SURFACE, c.c);
            write_bitmap(m, Bitmap{1, 2, 0, 0, 0, 0});
            std::vector<uint16_t> targets;
            {
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(b.rid, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
                for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
            }
            EXPECT_EQ(targets, c.polls ? std::vector<uint16_t>{b.exit} : std::vector<uint16_t>{});
        }
}

// The unclipped OR's exit (593F) follows its aligned rows, which run on into
// it; its shifted rows come after it and jump back to it, a poll. The AND's
// exit (3FCB) ends its body: every way there runs on.
TEST(CgaBlit, TheUnclippedOrsShiftedRowsJumpBackToItsExit) {
    struct Case {
        Rid rid;
        int16_t x;
        std::vector<uint16_t> targets;
    };
    const Case cases[] = {{Rid::gfx_or_bitmap_at_cga, 8, {}},
                          {Rid::gfx_or_bitmap_at_cga, 9, {0x593F}},
                          {Rid::gfx_or_bitmap_at_cga, 11, {0x593F}},
                          {Rid::gfx_and_bitmap_at_cga, 8, {}},
                          {Rid::gfx_and_bitmap_at_cga, 9, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.rid)) + " at " + std::to_string(c.x));
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_bitmap(m, Bitmap{1, 1, 0, 0, 0, 0});
        std::vector<uint16_t> targets;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(3)}).returned);
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
        }
        EXPECT_EQ(targets, c.targets);
    }
}

TEST(CgaBlit, TheUnclippedCopyAndAndOrAtEveryShift) {
    for (const Surface& s : {SURFACE, SCREEN})
        for (uint16_t w = 1; w <= 5; w++)
            for (int16_t x : {4, 5, 6, 7}) {
                const Bitmap b{w, 5, 0, 0, 0, 0};
                const Clip all = whole(s);
                expect_blit(s, Rid::gfx_draw_bitmap_fast_at_cga, b, x, 2, x, 2, all, Op::Copy);
                expect_blit(s, Rid::gfx_and_bitmap_at_cga, b, x, 2, x, 2, all, Op::And);
                expect_blit(s, Rid::gfx_or_bitmap_at_cga, b, x, 2, x, 2, all, Op::Or,
                            s.screen && w == 3 && x == 6 ? "or_at_6" : "");
            }
}

TEST(CgaBlit, TheUnclippedEntriesPlaceTheBitmap) {
    const Clip all = whole(SCREEN);
    const Bitmap b{3, 4, 5, 2, 61, 30};  // header x 61: drawn at 60, without a shift
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_fast_anchored_cga, b, 18, 12, 13, 10, all, Op::Copy);
    expect_blit(SCREEN, Rid::gfx_draw_bitmap_fast_cga, b, 0, 0, 60, 30, all, Op::Copy);
    expect_blit(SCREEN, Rid::gfx_and_bitmap_at_origin_cga, b, 18, 12, 13, 10, all, Op::And);
    expect_blit(SCREEN, Rid::gfx_and_bitmap_cga, b, 0, 0, 60, 30, all, Op::And);
    expect_blit(SCREEN, Rid::gfx_or_bitmap_at_origin_cga, b, 18, 12, 13, 10, all, Op::Or);
    expect_blit(SCREEN, Rid::gfx_or_bitmap_cga, b, 0, 0, 60, 30, all, Op::Or);
    // x = -1: byte column -1 with a shift of three pixels; heights of 0 draw one row.
    expect_blit(SURFACE, Rid::gfx_draw_bitmap_fast_at_cga, Bitmap{2, 3, 0, 0, 0, 0}, 7, 2, 7, 2, whole(SURFACE), Op::Copy);
    expect_blit(SURFACE, Rid::gfx_and_bitmap_at_cga, Bitmap{2, 0, 0, 0, 0, 0}, 5, 2, 5, 2, whole(SURFACE), Op::And);
    expect_blit(SURFACE, Rid::gfx_or_bitmap_at_cga, Bitmap{2, 0, 0, 0, 0, 0}, 6, 2, 6, 2, whole(SURFACE), Op::Or);
    expect_blit(SURFACE, Rid::gfx_draw_bitmap_fast_at_cga, Bitmap{2, 0, 0, 0, 0, 0}, 5, 2, 5, 2, whole(SURFACE), Op::Copy);
    // The rows close with DEC and JG: a height of 8000h, whose decrement
    // overflows, draws one row too, aligned and shifted.
    for (int16_t x : {4, 5})
        for (const auto& [id, op] : {std::pair{Rid::gfx_draw_bitmap_fast_at_cga, Op::Copy},
                                     {Rid::gfx_and_bitmap_at_cga, Op::And}, {Rid::gfx_or_bitmap_at_cga, Op::Or}})
            expect_blit(SURFACE, id, Bitmap{1, 0x8000, 0, 0, 0, 0}, x, 2, x, 2, whole(SURFACE), op);
}

// The unclipped entries' reads of ordinary memory up to the first row's
// word, named: the pointer's words as the entry loads DS:SI, each argument
// then the header word taken from it, then the body's y before the row
// table's address, the width, the target and x. The buffer's guard and
// the shifted copy's look at a width of 0 read nothing of the program's.
TEST(CgaBlit, TheUnclippedEntriesReadTheirWordsInTheirOrder) {
    const std::vector<std::string> body = {"top", "rows", "width", "target", "column", "height"};
    const std::vector<std::string> anchored = {"off", "seg", "x", "anchor x", "y", "anchor y"};
    struct Case {
        Rid id;
        std::vector<std::string> entry;
    };
    const Case cases[] = {
        {Rid::gfx_draw_bitmap_fast_at_cga, {"seg", "off", "x", "y"}},
        {Rid::gfx_draw_bitmap_fast_anchored_cga, anchored},
        {Rid::gfx_and_bitmap_at_origin_cga, anchored},
        {Rid::gfx_or_bitmap_at_origin_cga, anchored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(M::far_to(c.id).off);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_bitmap(m, Bitmap{2, 3, 1, 1, 0, 0});
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(c.id, {Far{BITMAP, BITMAP_SEG}, int16_t(9), int16_t(5)});  // x - 1 = 8: aligned
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP), bp = args - 6;
        const uint32_t header = cpu_linear(BITMAP_SEG, BITMAP), cells = cpu_linear(code_seg(), Cga::cs::ctx_current);
        const std::pair<uint32_t, const char*> names[] = {
            {args, "off"}, {args + 2, "seg"}, {args + 4, "x"}, {args + 6, "y"},
            {header, "width"}, {header + 2, "height"}, {header + 4, "anchor x"}, {header + 6, "anchor y"},
            {bp - 8, "column"}, {bp - 10, "top"}, {bp - 12, "bytes"},
            {cells + draw_ctx::target_segment, "target"}, {cells + draw_ctx::row_table, "rows"},
        };
        std::vector<std::string> got;
        for (const ReadSeen& s : seen) {
            const auto* n = std::find_if(std::begin(names), std::end(names), [&](const auto& e) { return e.first == s.linear; });
            if (n == std::end(names)) break;  // the first row's word
            got.push_back(n->second);
        }
        std::vector<std::string> want = c.entry;
        want.insert(want.end(), body.begin(), body.end());
        EXPECT_EQ(got, want);
    }
}

TEST(CgaBlit, AndThenOrGivesTheMaskedImageAndACopyRestores) {
    // The pointer's round: save what is under it, mask, image, restore.
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    paint_ground(m, SCREEN);
    const Image before = snapshot(m, SCREEN);
    write_bitmap(m, Bitmap{3, 6, 0, 0, 0, 0});
    constexpr uint16_t SAVE = 0x0400;  // a second bitmap: the save-under
    for (int i = 0; i < 16; i++) m.poke(BITMAP_SEG, uint16_t(SAVE + i), {m.byte(BITMAP_SEG, uint16_t(BITMAP + i))});
    m.poke_word(BITMAP_SEG, SAVE, 4);  // a byte more than the image: the shifted spill byte
    ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_a_cga, {Far{SAVE, BITMAP_SEG}, int16_t(101), int16_t(40)}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(101), int16_t(40)}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_or_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(101), int16_t(40)}).returned);
    Image want = before;
    model(want, Bitmap{3, 6, 0, 0, 0, 0}, 101, 40, whole(SCREEN), Op::And);
    model(want, Bitmap{3, 6, 0, 0, 0, 0}, 101, 40, whole(SCREEN), Op::Or);
    expect_picture(m, want, "masked image", "pointer");
    ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_at_cga, {Far{SAVE, BITMAP_SEG}, int16_t(100), int16_t(40)}).returned);
    EXPECT_EQ(first_difference(snapshot(m, SCREEN), before), -1);
}

TEST(CgaBlit, ScreenAccessesAreTheGames) {
    struct Case {
        Rid id;
        int16_t x;
        uint32_t accesses;  // one row of a 3-byte bitmap
    };
    const Case cases[] = {
        {Rid::gfx_draw_bitmap_at_cga, 8, 3},                // three stores
        {Rid::gfx_draw_bitmap_at_cga, 9, 1 + 3 + 2},        // the first byte read, three stores, the spill merged
        {Rid::gfx_draw_bitmap_at_cga, 10, 1 + 3 + 2},
        {Rid::gfx_draw_bitmap_at_cga, -3, 1 + 2 + 2},       // left-clipped at a shift of one: the extra read stays
        {Rid::gfx_draw_bitmap_at_cga, -2, 2 + 2},           // left-clipped at a shift of two: no read of the first byte
        {Rid::gfx_draw_bitmap_fast_at_cga, 9, 1 + 3 + 2},
        {Rid::gfx_and_bitmap_at_cga, 9, 4 * 2},
        {Rid::gfx_or_bitmap_at_cga, 8, 3 * 2},
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_bitmap(m, Bitmap{3, 1, 0, 0, 0, 0});
        ScreenAccesses accesses;
        ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(4)}).returned);
        EXPECT_EQ(accesses.count, c.accesses) << Cga::addr[size_t(c.id)].name << " at " << c.x;
    }
}

// ---- Entries inside the bodies, run in the frame their bodies build.

std::function<void()> inside;  // sets the locals and registers, then jumps

// The frame every blit builds (BP, DS, SI, DI, `locals` bytes), then `inside`.
template <uint16_t LOCALS>
void framed() {
    Here<Cga> R{Rid::gfx_draw_bitmap_at_cga};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::SI, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - LOCALS);
    inside();
}

CallResult run_framed(M& m, RoutineFn frame_builder, int16_t x, int16_t y) {
    m.install(Rid::gfx_draw_bitmap_at_cga, frame_builder);
    return m.call(Rid::gfx_draw_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, x, y});
}

void jump(Rid id) { Cga::fn[size_t(id)](); }
void set_local(int d, uint16_t v) { cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d), v); }

TEST(CgaBlit, TheNoFrameAndRowsEntriesRunTheClippedBody) {
    const Bitmap b{3, 4, 2, 1, 0, 0};
    {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_bitmap(m, b);
        Image want = snapshot(m, SURFACE);
        model(want, b, 11 - 2, 5 - 1, whole(SURFACE), Op::Copy);
        inside = [] {
            cpu_regs.DS = BITMAP_SEG;
            jump(Rid::gfx_draw_bitmap_anchored_noframe_cga);
        };
        ASSERT_TRUE(run_framed(m, framed<0x10>, 11, 5).returned);
        expect_picture(m, want, "no-frame entry");
        EXPECT_NE(std::find(m.traces.begin(), m.traces.end(), Here<Cga>::id_of(Rid::gfx_draw_bitmap_rows_cga)),
                  m.traces.end());
    }
    // The row stage from locals set as the clip would: column 2, shift 2, 3 rows from row 6.
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    write_bitmap(m, b);
    Image want = snapshot(m, SURFACE);
    model(want, Bitmap{3, 3, 0, 0, 0, 0}, 10, 6, whole(SURFACE), Op::Copy);
    inside = [] {
        set_local(-8, 2), set_local(-0x0A, 6), set_local(-0x0C, 3), set_local(-0x0E, 0), set_local(-0x10, 3);
        set_local(-0x12, BITMAP + 16), set_local(-0x16, 2);
        cpu_write_byte(cpu_regs.SS, uint16_t(cpu_regs.BP - 0x14), 3);
        cpu_regs.DS = BITMAP_SEG, cpu_regs.ES = SURFACE.seg;
        jump(Rid::gfx_draw_bitmap_rows_cga);
    };
    ASSERT_TRUE(run_framed(m, framed<0x10>, 0, 0).returned);
    expect_picture(m, want, "rows entry");
}

// A width of 0 is clipped like any other: inside the window the clip's
// frame words are written and the flow passes 4D74 into the rows, which
// draw nothing (at an unaligned x what they do is the body's choice); off
// the window's byte columns it leaves before them.
TEST(CgaBlit, AWidthOfZeroGoesOnToTheRowsInsideTheWindow) {
    const Bitmap b{0, 4, 2, 1, 0, 0};
    struct Case {
        int16_t x;
        bool rows;
    };
    for (const Case& c : {Case{10, true}, Case{11, true}, Case{-2, false}, Case{int16_t(SURFACE.width() + 2), false}}) {
        SCOPED_TRACE(c.x);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_bitmap(m, b);
        const Image want = snapshot(m, SURFACE);
        uint16_t frame[8] = {};  // BP-8 to BP-22 as the body leaves them
        inside = [&frame] {
            const uint16_t ss = cpu_regs.SS, bp = cpu_regs.BP;
            for (int d = 8; d <= 0x16; d += 2) set_local(-d, 0xEEEE);
            cpu_regs.DS = BITMAP_SEG;
            jump(Rid::gfx_draw_bitmap_anchored_noframe_cga);
            for (int i = 0; i < 8; i++) frame[i] = cpu_read_word(ss, uint16_t(bp - 8 - 2 * i));
        };
        ASSERT_TRUE(run_framed(m, framed<0x10>, c.x, 5).returned);
        expect_picture(m, want, "width 0");
        const bool passed = std::find(m.traces.begin(), m.traces.end(),
                                      Here<Cga>::id_of(Rid::gfx_draw_bitmap_rows_cga)) != m.traces.end();
        EXPECT_EQ(passed, c.rows);
        if (!c.rows) continue;
        auto local = [&](int d) { return frame[(d - 8) / 2]; };
        const int x = c.x - 2;
        EXPECT_EQ(local(8), x >> 2) << "first byte column";
        EXPECT_EQ(local(0x0A), 5 - 1) << "first row";
        EXPECT_EQ(local(0x0C), 0) << "bytes a row";
        EXPECT_EQ(local(0x0E), 0) << "bytes skipped a row";
        if ((x & 3) == 0) {
            EXPECT_EQ(local(0x10), 4) << "rows, the aligned case leaving before them";
        }
        EXPECT_EQ(local(0x12), BITMAP + 16) << "first source byte";
        EXPECT_EQ(local(0x14) & 0xFF, 3) << "edge flags";
        EXPECT_EQ(local(0x16), x & 3) << "shift";
    }
}

TEST(CgaBlit, TheFastTailAndStrayEntries) {
    {
        // 4EFAh with AX = 7: byte column 1, no shift, the row from header +10.
        M m;
        const Bitmap b{2, 3, 0, 0, 99, 4};
        Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
        model(want, b, 4, 4, whole(SURFACE), Op::Copy);
        inside = [] {
            cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP, cpu_regs.AX = 7;
            jump(Rid::gfx_draw_bitmap_fast_tail_cga);
        };
        ASSERT_TRUE(run_framed(m, framed<8>, 0, 0).returned);
        expect_picture(m, want, "fast tail entry");
    }
    // 4EC6h: IMUL and CMP, then BP = SP without a push: the words above the
    // return address are read one slot lower (segment at +8 is the x slot).
    M m;
    const Bitmap b{2, 2, 0, 0, 0, 0};
    Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
    model(want, b, 9, 3, whole(SURFACE), Op::Copy);
    struct Stand {
        static void in() {
            Here<Cga> R{Rid::gfx_draw_bitmap_fast_at_cga};
            const uint16_t sp = cpu_regs.SP, bp = cpu_regs.BP;
            // [BP] IP, [BP+2] CS, [BP+4] -, [BP+6] offset, [BP+8] segment, [BP+10] x, [BP+12] y.
            const uint16_t words[] = {0x0111, 0x0222, 0x0333, BITMAP, BITMAP_SEG, 9, 3};
            for (int i = 6; i >= 0; i--) R.push(words[i]);
            cpu_regs.AX = 0x00FE, cpu_regs.BX = 0x0003;  // -2 x 3 = -6
            jump(Rid::gfx_draw_bitmap_fast_stray_cga);
            cpu_regs.CX = cpu_regs.AX;
            cpu_regs.SP = sp, cpu_regs.BP = bp;
            R.ret_far();
        }
    };
    m.install(Rid::gfx_draw_bitmap_fast_at_cga, Stand::in);
    CallResult r = m.call(Rid::gfx_draw_bitmap_fast_at_cga, {Far{0, 0}, 0, 0});
    ASSERT_TRUE(r.returned);
    expect_picture(m, want, "fast stray entry");
}

// 4EC6h entered from a stand-in of the at entry, with the words the stray
// entry reads one slot lower: the bitmap at (stray_x, 3).
int16_t stray_x = 9;
void fast_stray_from_a_stand_in() {
    Here<Cga> R{Rid::gfx_draw_bitmap_fast_at_cga};
    const uint16_t sp = cpu_regs.SP, bp = cpu_regs.BP;
    const uint16_t words[] = {0x0111, 0x0222, 0x0333, BITMAP, BITMAP_SEG, uint16_t(stray_x), 3};
    for (int i = 6; i >= 0; i--) R.push(words[i]);
    jump(Rid::gfx_draw_bitmap_fast_stray_cga);
    cpu_regs.SP = sp, cpu_regs.BP = bp;
    R.ret_far();
}

// The stray entry runs two instructions of its own (IMUL BL, and CMP AX,
// whose last byte is the at entry's PUSH BP), then the at entry's twelve
// from 4ECB: MOV BP,SP to its jump to the body. The body's shifted rows
// jump back to their loop's start (4F66, 4F94, 4FC7), where the computed
// jump lands and each row's five are charged, from every entry,
// and after the last row back to the epilogue at 4F43, which the aligned
// rows run on into. The bytes fix the rest: the aligned rows' 16 bytes
// before the epilogue start at 4F33; a shifted row's bytes start 15 bytes
// past its loop's start, its spill byte 14, 18 or 16 further, its jump to
// the epilogue 15 past that (the next loop's start, or the next routine at
// 4FF8, 2 or 3 bytes on). The byte loops jump back to their head.
TEST(CgaBlit, TheFastStrayEntrysChargesAndTheFastBodysRowPolls) {
    struct Case {
        int16_t x;
        uint16_t loop;            // 0: the aligned copy
        uint16_t bytes, spill, out;  // the aligned copy's rows at `bytes`
    };
    for (const Case& c : {Case{8, 0, 0x4F33, 0, 0}, Case{9, 0x4F66, 0x4F75, 0x4F83, 0x4F92},
                          Case{10, 0x4F94, 0x4FA3, 0x4FB5, 0x4FC4}, Case{11, 0x4FC7, 0x4FD6, 0x4FE6, 0x4FF5}})
        for (bool from_stray : {false, true}) {
            SCOPED_TRACE(std::to_string(c.x) + (from_stray ? " from the stray entry" : " from the at entry"));
            M m;
            const Bitmap b{2, 3, 0, 0, 0, 0};
            Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
            model(want, b, c.x, 3, whole(SURFACE), Op::Copy);
            stray_x = c.x;
            if (from_stray) m.install(Rid::gfx_draw_bitmap_fast_at_cga, fast_stray_from_a_stand_in);
            std::vector<uint16_t> targets;
            {
                EntryCharge charge;
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_fast_at_cga, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(3)}).returned);
                for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
                if (from_stray) {
                    EXPECT_EQ(charge.cycles(), 2u);
                    EXPECT_EQ(charge.block_at(0x4ECB), 12u);
                }
                if (c.loop != 0) {
                    const std::vector<uint16_t> at_rows = charge.offsets();
                    EXPECT_EQ(std::count(at_rows.begin(), at_rows.end(), c.loop), 3) << "each row's start";
                    EXPECT_EQ(charge.block_at(c.loop), 5u);
                }
                std::vector<uint16_t> rows;
                for (uint16_t ip : charge.offsets())
                    if (ip >= 0x4F2D && ip < 0x4FF8 && ip != 0x4F43 && ip != 0x4F4B) rows.push_back(ip);
                std::vector<uint16_t> want_rows;
                if (c.loop == 0) want_rows = {0x4F2D, c.bytes, c.bytes, c.bytes};
                else {
                    for (int j = 0; j < 3; j++) want_rows.insert(want_rows.end(), {c.loop, c.bytes, c.bytes, c.spill});
                    want_rows.push_back(c.out);
                }
                EXPECT_EQ(rows, want_rows);
            }
            const std::vector<uint16_t> want_targets =
                c.loop == 0 ? std::vector<uint16_t>{c.bytes, c.bytes}
                            : std::vector<uint16_t>{c.bytes, c.loop, c.bytes, c.loop, c.bytes, 0x4F43};
            EXPECT_EQ(targets, want_targets);
            expect_picture(m, want, "fast blit at " + std::to_string(c.x),
                           from_stray ? "fast_stray_at_" + std::to_string(c.x) : "");
        }
}

// Each entry charges its own instructions before the body's fourteen at
// 4F06: the frame's six (PUSH BP, MOV BP,SP, three pushes, SUB SP,8), DS
// and SI from the bitmap pointer, then the anchored entry's x and y less
// the anchor through AX (three each) and its jump, the at entry's x and y
// through AX (two each) and its jump, the header entry's AX = header +8,
// on into 4EFA's four; then the shifted (4F4B) or aligned (4F2D) start.
// The blits' exits release their locals with ADD SP,n (16 for the clipped
// copy at 4CD0, 8 for the unclipped copy at 4F43 and the unclipped AND and
// OR), then POP DI, SI, DS, BP and RETF: the flags at return are the ADD's.
TEST(CgaBlit, TheExitsLeaveTheFlagsOfTheirAddToSp) {
    struct Case {
        Rid rid;
        uint16_t n;
    };
    const Case cases[] = {{Rid::gfx_draw_bitmap_cga, 16}, {Rid::gfx_draw_bitmap_at_cga, 16},
                          {Rid::gfx_draw_bitmap_fast_cga, 8}, {Rid::gfx_and_bitmap_cga, 8},
                          {Rid::gfx_or_bitmap_cga, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Cga::addr[size_t(c.rid)].name);
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_bitmap(m, Bitmap{2, 3, 0, 0, 21, 9});
        const CallResult r = c.rid == Rid::gfx_draw_bitmap_at_cga ? m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(21), int16_t(9)})
                                                                   : m.call(c.rid, {Far{BITMAP, BITMAP_SEG}});
        ASSERT_TRUE(r.returned);
        const uint16_t res = uint16_t(r.regs.SP - 4 - 8);  // before the RETF and the four POPs
        add_flags::expect_flags_of_add16(r.regs, uint16_t(res - c.n), uint16_t(c.n));
    }
}

TEST(CgaBlit, TheFastEntriesChargeTheirOwnInstructions) {
    struct Case {
        Rid rid;
        const char* name;
        std::vector<uint64_t> first;  // the first blocks' charges
        int px, py;                   // where the bitmap lands
    };
    const Case cases[] = {
        {Rid::gfx_draw_bitmap_fast_anchored_cga, "anchored", {15, 14, 6}, 13, 10},
        {Rid::gfx_draw_bitmap_fast_at_cga, "at", {13, 14, 6}, 18, 12},
        {Rid::gfx_draw_bitmap_fast_cga, "header", {9, 4, 14, 2}, 60, 30},
    };
    const Bitmap b{3, 4, 5, 2, 61, 30};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_bitmap(m, b);
        Image want = snapshot(m, SCREEN);
        model(want, b, c.px, c.py, whole(SCREEN), Op::Copy);
        std::vector<uint64_t> first;
        {
            EntryCharge charge;
            const CallResult r = c.rid == Rid::gfx_draw_bitmap_fast_cga
                                     ? m.call(c.rid, {Far{BITMAP, BITMAP_SEG}})
                                     : m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(18), int16_t(12)});
            ASSERT_TRUE(r.returned);
            first = charge.charges();
            EXPECT_EQ(charge.block_at(M::far_to(c.rid).off), c.first[0]);
            EXPECT_EQ(charge.block_at(0x4F06), 14u);
        }
        first.resize(std::min(first.size(), c.first.size()));
        EXPECT_EQ(first, c.first);
        expect_picture(m, want, std::string("fast ") + c.name + " entry", std::string("fast_entry_") + c.name);
    }
}

// The clipped copy's entries charge their own instructions up to the body
// at 4CB1: the anchored one its frame (six) and DS in the 12 bytes up to
// 4C60 and, behind it at 4C60, SI, x and y less the anchor and its jump; the at entry the frame, DS and SI, x
// and y and its jump in 30 bytes; the header entry the same with x and y
// from the header and no jump in 27.
TEST(CgaBlit, TheClippedCopysEntriesChargeTheirOwnInstructions) {
    struct Case {
        Rid rid;
        std::vector<uint64_t> first;
    };
    const Case cases[] = {{Rid::gfx_draw_bitmap_anchored_cga, {7, 8}},
                          {Rid::gfx_draw_bitmap_at_cga, {13}},
                          {Rid::gfx_draw_bitmap_cga, {12}}};
    const Bitmap b{3, 4, 5, 2, 61, 30};
    for (const Case& c : cases) {
        SCOPED_TRACE(Cga::addr[size_t(c.rid)].name);
        M m;
        screen_with_bitmap(m, b, source_byte);
        EntryCharge charge;
        const CallResult r = call_bitmap_entry(m, c.rid, c.rid == Rid::gfx_draw_bitmap_cga, 18, 12);
        ASSERT_TRUE(r.returned);
        std::vector<uint64_t> first = charge.charges();
        first.resize(std::min(first.size(), c.first.size()));
        EXPECT_EQ(first, c.first);
    }
}

// The clipped copy's clip charges from its own places: the rows at 4CB1,
// a cut top at 4CD8, the columns from their frame stores at 4CF9, a cut
// right at 4D2B, a cut left at 4D38.
TEST(CgaBlit, TheClippedCopysClipChargesAtItsPlaces) {
    const struct {
        int16_t x, y;
        std::vector<Place> places;
    } cases[] = {
        {8, -1, {{0x4CB1, 6}, {0x4CD8, 4}, {0x4CF9, 15}, {0x4D74, 7}}},
        {-4, 4, {{0x4CB1, 6}, {0x4CF9, 15}, {0x4D38, 4}, {0x4D74, 7}}},
        {4 * 7, 4, {{0x4CB1, 6}, {0x4CF9, 15}, {0x4D2B, 3}, {0x4D74, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        M m;
        ground_with_bitmap(m, SURFACE, Bitmap{2, 3, 0, 0, 0, 0}, source_byte);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
        expect_places(charge, c.places);
    }
}

// The clipped copy's shifted rows charge each way through a row: after
// the 4D74h block and the edge flags' MOV DL, a row's head (the one-pixel
// rows read the first destination byte before the edge test), the left
// edge inside (its read and AND, and the JMP over the cut) or cut (the
// byte before the first, moved up, and the count's test, as the AND's and
// OR's bodies have them), the bytes (the unclipped copy's eight, ten and nine), the
// spill byte's test and, inside the window, its read, AND, OR and STOSB,
// and the row step; then the JMP back to the exit at 4CD0h and the exit.
TEST(CgaBlit, TheClippedCopysShiftedRowsChargeEachPath) {
    enum Left { Inside, Cut };
    struct Case {
        std::string what;
        int16_t byte_x;  // the bitmap's byte column; the clip is the surface's
        Left left;
        int bytes;
        bool spill;
    };
    const Case cases[] = {{"inside", 2, Inside, 2, true},
                          {"cut at the left", -1, Cut, 1, true},
                          {"cut at the left to no byte", -2, Cut, 0, true},
                          {"cut at the right", 7, Inside, 2, false}};
    const uint64_t head[4] = {0, 6, 5, 5}, inside[4] = {0, 2, 3, 3}, cut[4] = {0, 6, 6, 5}, byte[4] = {0, 8, 10, 9};
    for (const Case& c : cases)
        for (int p = 1; p <= 3; p++) {
            SCOPED_TRACE(c.what + ", shift " + std::to_string(p));
            M m;
            ground_with_bitmap(m, SURFACE, Bitmap{2, 2, 0, 0, 0, 0}, source_byte);
            EntryCharge charge;
            const int16_t x = int16_t(4 * c.byte_x + p);
            ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, x, int16_t(3)}).returned);
            std::vector<uint64_t> want{1};
            for (int row = 0; row < 2; row++) {
                want.push_back(head[p]);
                want.push_back(c.left == Inside ? inside[p] : cut[p]);
                for (int k = 0; k < c.bytes; k++) want.push_back(byte[p]);
                want.push_back(2);
                if (c.spill) want.push_back(4);
                want.push_back(5);
            }
            want.push_back(1);
            want.push_back(6);
            const std::vector<uint16_t> at = charge.offsets();
            const auto rows = std::find(at.begin(), at.end(), uint16_t(0x4D74));
            ASSERT_NE(rows, at.end());
            EXPECT_EQ(charge.block_at(0x4D74), 7u);
            const std::vector<uint64_t> all = charge.charges();
            EXPECT_EQ(std::vector<uint64_t>(all.begin() + (rows - at.begin()) + 1, all.end()), want)
                << ::testing::PrintToString(all);
        }
}

// The clipped copy's aligned rows after the 4D74h block: the rows into DX,
// the count's test and its jump (three), each row's nine (MOV DI, ADD DI,
// MOV CX, REP MOVSB, ADD SI, INC BX twice, DEC DX, JG; the string move's
// repetitions counted in the block after it), the JMP back to the exit and
// the exit; a count of 0 leaves from the test by that JMP.
TEST(CgaBlit, TheClippedCopysAlignedRowsChargeTheirSteps) {
    const struct {
        uint16_t width;
        std::vector<uint64_t> charges;
    } cases[] = {{2, {3, 9, 9 + 2, 1 + 2, 6}}, {0, {3, 1, 6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        M m;
        ground_with_bitmap(m, SURFACE, Bitmap{c.width, 2, 0, 0, 0, 0}, source_byte);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(3)}).returned);
        const std::vector<uint16_t> at = charge.offsets();
        const auto rows = std::find(at.begin(), at.end(), uint16_t(0x4D74));
        ASSERT_NE(rows, at.end());
        const std::vector<uint64_t> all = charge.charges();
        EXPECT_EQ(std::vector<uint64_t>(all.begin() + (rows - at.begin()) + 1, all.end()), c.charges)
            << ::testing::PrintToString(all);
    }
}

// The clipped copy's clip charges each way through it as its bytes between
// its places hold the steps: from 4CB1 the rows and the top's test (six),
// an uncut top's bottom test (three) or a cut top's (four, then eight on),
// the bottom's cut (two); the frame stores and the columns up to the left
// edge's test at 4CF9 (fifteen), then the right edge's test (three) and a
// cut right at 4D2B (three, two more when a byte is left), or a cut left at
// 4D38 (four, eight more when a byte or its spill is left, two where the
// window is the narrower, three); the count's stores, CLD and ES (five)
// before the rows at 4D74. A way out that finds nothing jumps back to the
// exit at 4CD0, but for the bottom's cut of an uncut top, which runs on
// into it.
TEST(CgaBlit, TheClippedCopysClipChargesEachWayThroughIt) {
    const struct {
        std::string what;
        int16_t x, y;
        uint16_t width;
        Clip clip;
        std::vector<uint64_t> charges;  // from 4CB1 on, up to the rows or through the exit
    } cases[] = {
        {"inside", 8, 4, 2, whole(SURFACE), {6, 3, 15, 3, 5}},
        {"top cut", 8, -1, 2, whole(SURFACE), {6, 4, 8, 15, 3, 5}},
        {"top and bottom cut", 8, -1, 2, Clip{0, 36, 0, 1}, {6, 4, 8, 2, 15, 3, 5}},
        {"bottom cut", 8, 12, 2, whole(SURFACE), {6, 3, 2, 15, 3, 5}},
        {"left cut", -4, 4, 2, whole(SURFACE), {6, 3, 15, 4, 8, 3, 5}},
        {"both sides cut", -4, 4, 3, Clip{0, 4, 0, 14}, {6, 3, 15, 4, 8, 2, 3, 5}},
        {"right cut", 4 * 7, 4, 2, whole(SURFACE), {6, 3, 15, 3, 3, 2, 5}},
        {"right of the window", 4 * 9, 4, 2, whole(SURFACE), {6, 3, 15, 3, 3, 6}},
        {"above the window", 8, -5, 2, whole(SURFACE), {6, 4, 6}},
        {"below the window", 8, 14, 2, whole(SURFACE), {6, 3, 2, 6}},
        {"left of the window", -16, 4, 2, whole(SURFACE), {6, 3, 15, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, c.clip);
        paint_ground(m, SURFACE);
        write_bitmap(m, Bitmap{c.width, 3, 0, 0, 0, 0});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_FALSE(at.empty());
        ASSERT_EQ(at[1], 0x4CB1);
        const auto rows = std::find(at.begin(), at.end(), uint16_t(0x4D74));
        const std::vector<uint64_t> got(all.begin() + 1, all.begin() + (rows - at.begin()));
        EXPECT_EQ(got, c.charges) << ::testing::PrintToString(all);
    }
}

// The AND's and OR's entries charge their own instructions before the
// body's row pointer at 3EE0 (58FC) and its eleven from the width on (the
// 29 bytes up to 3F07, 5923): the frame's six and DS and SI, then the
// origin entry's x and y less the origin through AX and its jump, the at
// entry's x and y through AX and its jump, the header entry's x cleared of
// its low bits and y, with no jump. The entry at 3EEAh starts with the
// same eleven.
TEST(CgaBlit, TheAndAndOrEntriesChargeTheirOwnInstructions) {
    struct Case {
        Rid rid;
        Op op;
        std::vector<uint64_t> first;  // the first blocks' charges
        int px, py;                   // where the bitmap lands
    };
    const Case cases[] = {
        {Rid::gfx_and_bitmap_at_origin_cga, Op::And, {15, 3, 11}, 13, 10},
        {Rid::gfx_and_bitmap_at_cga, Op::And, {13, 3, 11}, 18, 12},
        {Rid::gfx_and_bitmap_cga, Op::And, {13, 3, 11, 2}, 60, 30},
        {Rid::gfx_or_bitmap_at_origin_cga, Op::Or, {15, 3, 11}, 13, 10},
        {Rid::gfx_or_bitmap_at_cga, Op::Or, {13, 3, 11}, 18, 12},
        {Rid::gfx_or_bitmap_cga, Op::Or, {13, 3, 11, 2}, 60, 30},
    };
    const Bitmap b{3, 4, 5, 2, 61, 30};
    for (const Case& c : cases) {
        const std::string name = Cga::addr[size_t(c.rid)].name;
        SCOPED_TRACE(name);
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_bitmap(m, b);
        Image want = snapshot(m, SCREEN);
        model(want, b, c.px, c.py, whole(SCREEN), c.op);
        const bool header_only = c.rid == Rid::gfx_and_bitmap_cga || c.rid == Rid::gfx_or_bitmap_cga;
        std::vector<uint64_t> first;
        {
            EntryCharge charge;
            const CallResult r = header_only ? m.call(c.rid, {Far{BITMAP, BITMAP_SEG}})
                                             : m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(18), int16_t(12)});
            ASSERT_TRUE(r.returned);
            first = charge.charges();
        }
        first.resize(std::min(first.size(), c.first.size()));
        EXPECT_EQ(first, c.first);
        expect_picture(m, want, name, name);
    }
    for (int16_t x : {int16_t(8), int16_t(9)}) {
        SCOPED_TRACE("3EEAh, x " + std::to_string(x));
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_bitmap(m, Bitmap{2, 2, 0, 0, 0, 0});
        inside = [x] {
            set_local(-8, uint16_t(x));
            cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP, cpu_regs.BX = uint16_t(SURFACE.row_table + 12);
            jump(Rid::gfx_and_bitmap_body_cga);
        };
        EntryCharge charge;
        ASSERT_TRUE(run_framed(m, framed<8>, 0, 0).returned);
        EXPECT_EQ(charge.block_at(0x3EEA), 11u);
        EXPECT_EQ(charge.block_at(x == 8 ? 0x3F07 : 0x3F2A), x == 8 ? 2u : 5u);
    }
}

// The unclipped aligned rows: each row's head (MOV DI,CS:[BX]; ADD
// DI,[BP-8]; MOV CX,[BP-12]) and tail (ADD BX,2; DEC DX; JG) are 6, and
// each byte of the OR's is LODSB, OR ES:[DI],AL, INC DI and LOOP, the 22
// bytes from 5929h to its exit; the AND's bytes are 6 (LODSB, its read,
// AND and write back through AH, INC DI and LOOP: what 3F0Dh-3F2Ah holds).
TEST(CgaBlit, AlignedCombineRowsChargeTheirBytes) {
    struct Case {
        Rid rid;
        uint64_t byte;
    };
    for (const Case& c : {Case{Rid::gfx_or_bitmap_at_cga, 4}, Case{Rid::gfx_and_bitmap_at_cga, 6}})
        for (uint16_t w : {uint16_t(1), uint16_t(3)}) {
            SCOPED_TRACE(std::string(Cga::addr[size_t(c.rid)].name) + " width " + std::to_string(w));
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            write_bitmap(m, Bitmap{w, 2, 0, 0, 0, 0});
            EntryCharge charge;
            ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(4)}).returned);
            const std::vector<uint64_t> got = charge.charges();
            std::vector<uint64_t> rows;
            for (int row = 0; row < 2; row++) {
                rows.push_back(6);
                rows.insert(rows.end(), w, c.byte);
            }
            EXPECT_NE(std::search(got.begin(), got.end(), rows.begin(), rows.end()), got.end())
                << ::testing::PrintToString(got);
        }
}

// The aligned paths' first stretch, height into DX and SI past the header
// (3F07h to 3F0Dh: MOV DX,[SI+2]; ADD SI,10h), and each path's way to the
// exit: the AND's aligned rows and its one- and two-pixel rows jump to
// 3FCBh, its three-pixel rows run on into it; the OR's aligned rows run on
// into 593Fh, its shifted rows jump back to it. The unclipped copy's
// aligned rows (4F2Dh on) run on into 4F43h, its shifted rows jump back.
// The clipped copy's, AND's and OR's rows jump back to 4CD0h, 3CB6h, 56DCh.
TEST(CgaBlit, EveryPathReachesItsExit) {
    struct Case {
        Rid rid;
        int16_t x;
        uint16_t exit;
        std::vector<uint64_t> last;  // the charges of the last blocks
    };
    const Case cases[] = {{Rid::gfx_and_bitmap_at_cga, 8, 0x3FCB, {6, 1, 6}},
                          {Rid::gfx_and_bitmap_at_cga, 9, 0x3FCB, {5, 1, 6}},
                          {Rid::gfx_and_bitmap_at_cga, 10, 0x3FCB, {5, 1, 6}},
                          {Rid::gfx_and_bitmap_at_cga, 11, 0x3FCB, {1, 4, 6}},
                          {Rid::gfx_or_bitmap_at_cga, 8, 0x593F, {4, 6}},
                          {Rid::gfx_or_bitmap_at_cga, 9, 0x593F, {5, 1, 6}},
                          {Rid::gfx_or_bitmap_at_cga, 11, 0x593F, {5, 1, 6}},
                          // The copy's aligned rows run on into 4F43h: eight
                          // a row, each REP MOVSB's one byte in the next.
                          {Rid::gfx_draw_bitmap_fast_at_cga, 8, 0x4F43, {2, 8, 9, 9, 7}},
                          // Its shifted rows, past it, jump back to it.
                          {Rid::gfx_draw_bitmap_fast_at_cga, 9, 0x4F43, {8, 1, 6}},
                          {Rid::gfx_draw_bitmap_fast_at_cga, 11, 0x4F43, {8, 1, 6}},
                          // The clipped bodies' row code lies past the reach
                          // of a conditional jump back to their exits: a JMP.
                          {Rid::gfx_draw_bitmap_at_cga, 8, 0x4CD0, {10, 2, 6}},
                          {Rid::gfx_draw_bitmap_at_cga, 9, 0x4CD0, {5, 1, 6}},
                          {Rid::gfx_and_bitmap_clipped_at_cga, 8, 0x3CB6, {5, 1, 6}},
                          {Rid::gfx_and_bitmap_clipped_at_cga, 9, 0x3CB6, {5, 1, 6}},
                          {Rid::gfx_or_bitmap_clipped_at_cga, 8, 0x56DC, {5, 1, 6}},
                          {Rid::gfx_or_bitmap_clipped_at_cga, 11, 0x56DC, {5, 1, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Cga::addr[size_t(c.rid)].name) + " at x " + std::to_string(c.x));
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_bitmap(m, Bitmap{1, 3, 0, 0, 0, 0});
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(2)}).returned);
        const uint16_t aligned = c.rid == Rid::gfx_and_bitmap_at_cga        ? 0x3F07
                                 : c.rid == Rid::gfx_or_bitmap_at_cga       ? 0x5923
                                 : c.rid == Rid::gfx_draw_bitmap_fast_at_cga ? 0x4F2D
                                                                             : 0;
        if (c.x == 8 && aligned != 0) {
            EXPECT_EQ(charge.block_at(aligned), 2u);
        }
        std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), c.last.size());
        EXPECT_EQ(std::vector<uint64_t>(all.end() - ptrdiff_t(c.last.size()), all.end()), c.last);
        EXPECT_EQ(charge.offsets().back(), c.exit);
    }
}

// Each byte of a shifted AND or OR row runs its shift's rotation: two
// RORs of AX for one pixel, four for two, two ROLs and an XCHG for three,
// around AH = 0, LODSB, OR, MOV, the combine, INC DI and LOOP. Two more
// bytes a row add two of these and nothing else; an aligned row's bytes
// are the OR's four and the AND's six.
TEST(CgaBlit, TheShiftedRowsBytesChargeTheirRotation) {
    struct Case {
        int16_t x;
        uint64_t per_byte;
    };
    const Case cases[] = {{8, 6}, {9, 9}, {10, 11}, {11, 10}};
    for (Rid rid : {Rid::gfx_and_bitmap_at_cga, Rid::gfx_or_bitmap_at_cga})
        for (const Case& c : cases) {
            uint64_t total[2] = {};
            for (int k = 0; k < 2; k++) {
                M m;
                prepare(m, SURFACE, whole(SURFACE));
                write_bitmap(m, Bitmap{uint16_t(1 + 2 * k), 1, 0, 0, 0, 0});
                EntryCharge charge;
                ASSERT_TRUE(m.call(rid, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(2)}).returned);
                for (uint64_t n : charge.charges()) total[k] += n;
            }
            const uint64_t per_byte = c.x == 8 && rid == Rid::gfx_or_bitmap_at_cga ? 4 : c.per_byte;
            EXPECT_EQ(total[1] - total[0], 2 * per_byte) << Cga::addr[size_t(rid)].name << " at x " << c.x;
        }
}

// The unclipped AND's shifted rows fill the bytes between their places:
// from 3F45h (31 bytes) a head of four (MOV DI,CS:[BX]; ADD DI,[BP-8]; MOV
// CX,[BP-0Ch]; MOV DH,C0h), the bytes, the right edge's OR DH,3Fh (one);
// from 3F64h to 3F70h (12 bytes) the spill's AND, INC BX twice, DEC
// [BP-0Eh] and JG (five) and the JMP to the exit; the two-pixel rows from
// 3F70h (47 bytes) the same; the three-pixel rows from 3F9Fh to the exit at
// 3FCBh (44 bytes) ADD BX,2 in the spill's four and no jump. The OR's rows
// have no edge step: a head of four and a spill of five (OR, INC BX twice,
// DEC, JG: the 128 bytes from 5962h to 59E2h cannot hold three ADD BX,2
// forms), then the jump back to its exit. The entry at 3F64h starts at the
// spill; the one at 3FA0h, one byte into the three-pixel head, runs its
// four. The unclipped copy's rows (46 bytes from 4F66h, 51 from 4F94h, 49
// from 4FC7h to the next routine at 4FF8h) have a head of five (the
// destination's first byte read into DH and masked), bytes of eight, ten
// and nine (STOSB for the combine and INC DI) and a spill of eight (MOV,
// AND, OR, STOSB, INC BX twice, DEC, JG) before their jump.
TEST(CgaBlit, TheShiftedRowsChargeTheirBytes) {
    struct Case {
        std::string what;
        std::function<CallResult(M&)> run;
        std::vector<uint64_t> charges;  // the last blocks: the rows, the jump, the exit
    };
    auto at = [](Rid rid, int16_t x) {
        return [rid, x](M& m) { return m.call(rid, {Far{BITMAP, BITMAP_SEG}, x, int16_t(2)}); };
    };
    constexpr uint16_t DS_WORD = 0x0600;
    const Case cases[] = {
        {"AND, one pixel", at(Rid::gfx_and_bitmap_at_cga, 9), {4, 9, 9, 1, 5, 4, 9, 9, 1, 5, 1, 6}},
        {"AND, two pixels", at(Rid::gfx_and_bitmap_at_cga, 10), {4, 11, 11, 1, 5, 4, 11, 11, 1, 5, 1, 6}},
        {"AND, three pixels", at(Rid::gfx_and_bitmap_at_cga, 11), {4, 10, 10, 1, 4, 4, 10, 10, 1, 4, 6}},
        {"OR, one pixel", at(Rid::gfx_or_bitmap_at_cga, 9), {4, 9, 9, 5, 4, 9, 9, 5, 1, 6}},
        {"OR, two pixels", at(Rid::gfx_or_bitmap_at_cga, 10), {4, 11, 11, 5, 4, 11, 11, 5, 1, 6}},
        {"OR, three pixels", at(Rid::gfx_or_bitmap_at_cga, 11), {4, 10, 10, 5, 4, 10, 10, 5, 1, 6}},
        {"copy, one pixel", at(Rid::gfx_draw_bitmap_fast_at_cga, 9), {5, 8, 8, 8, 5, 8, 8, 8, 1, 6}},
        {"copy, two pixels", at(Rid::gfx_draw_bitmap_fast_at_cga, 10), {5, 10, 10, 8, 5, 10, 10, 8, 1, 6}},
        {"copy, three pixels", at(Rid::gfx_draw_bitmap_fast_at_cga, 11), {5, 9, 9, 8, 5, 9, 9, 8, 1, 6}},
        {"3F64h",
         [](M& m) {
             inside = [] {
                 set_local(-8, 2), set_local(-0x0C, 2), set_local(-0x0E, 2);
                 cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP + 16, cpu_regs.ES = SURFACE.seg;
                 cpu_regs.BX = uint16_t(SURFACE.row_table + 2), cpu_regs.DI = uint16_t(SURFACE.row(1) + 4);
                 cpu_regs.DX = 0x5F00;
                 jump(Rid::gfx_and_bitmap_shift1_tail_cga);
             };
             return run_framed(m, framed<8>, 0, 0);
         },
         {5, 4, 9, 9, 1, 5, 1, 6}},
        {"3FA0h",
         [](M& m) {
             m.poke_word(BITMAP_SEG, DS_WORD, SURFACE.row(9));
             m.poke_word(code_seg(), uint16_t(DS_WORD + 2), SURFACE.row(4));
             inside = [] {
                 set_local(-8, 1), set_local(-0x0C, 2), set_local(-0x0E, 2);
                 cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP + 16, cpu_regs.ES = SURFACE.seg, cpu_regs.BX = DS_WORD;
                 jump(Rid::gfx_and_bitmap_shift3_rows_cga);
             };
             return run_framed(m, framed<8>, 0, 0);
         },
         {4, 10, 10, 1, 4, 4, 10, 10, 1, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_bitmap(m, Bitmap{2, 2, 0, 0, 0, 0});
        EntryCharge charge;
        ASSERT_TRUE(c.run(m).returned);
        const std::vector<uint64_t> all = charge.charges();
        ASSERT_GE(all.size(), c.charges.size());
        EXPECT_EQ(std::vector<uint64_t>(all.end() - ptrdiff_t(c.charges.size()), all.end()), c.charges)
            << ::testing::PrintToString(all);
    }
}

// The shifted AND and OR rows report their spill byte's block at the
// entry's own offset, except the one-pixel AND rows' at 3F64h; the exit's
// offset (3FCBh, 593Fh) comes once, at the exit.
TEST(CgaBlit, TheShiftedRowsSpillBlocksAreNotTheExits) {
    struct Case {
        Rid rid;
        uint16_t exit;
    };
    const Case cases[] = {{Rid::gfx_and_bitmap_at_cga, 0x3FCB}, {Rid::gfx_and_bitmap_at_origin_cga, 0x3FCB},
                          {Rid::gfx_or_bitmap_at_cga, 0x593F}, {Rid::gfx_or_bitmap_at_origin_cga, 0x593F}};
    const Bitmap b{2, 3, 0, 0, 0, 0};
    for (const Case& c : cases)
        for (int16_t x : {5, 6, 7}) {
            const std::string what = std::string(Cga::addr[size_t(c.rid)].name) + " at x " + std::to_string(x);
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            write_bitmap(m, b);
            m.blocks.clear();
            ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, x, int16_t(2)}).returned) << what;
            EXPECT_EQ(std::count(m.blocks.begin(), m.blocks.end(), c.exit), 1) << what;
            ASSERT_FALSE(m.blocks.empty());
            EXPECT_EQ(m.blocks.back(), c.exit) << what;
            const bool one_pixel_and = c.exit == 0x3FCB && x == 5;
            EXPECT_EQ(std::count(m.blocks.begin(), m.blocks.end(), uint16_t(0x3F64)), one_pixel_and ? 3 : 0) << what;
        }
}

// The unclipped AND's body reports its labels: the row pointer (3EE0h),
// the width (3EEAh), the aligned or shifted path (3F07h, 3F2Ah) and each
// row's head (3F0Dh; 3F45h, 3F70h, 3F9Fh by shift), where the rows' back
// edges go, the shifted path's computed jump at 3F38h between; the
// one-pixel rows' spill byte is 3F64h. The rows' bytes fix the rest: the
// aligned byte loop's head (3F16h) and JMP to the exit (3F27h); by shift
// the byte loop's head, the right edge's OR, the spill byte and the JMP
// (3F50h, 3F61h, 3F64h, 3F6Eh; 3F7Bh, 3F90h, 3F93h, 3F9Dh; 3FAAh, 3FBDh,
// 3FC0h, running on into the exit). The OR's: the row pointer (58FCh), its
// paths (5923h, 5947h), its aligned rows (5929h, their byte at 5932h) and
// its computed jump (5955h).
TEST(CgaBlit, TheUnclippedAndAndOrBodiesReportTheirLabels) {
    struct Case {
        int16_t x;
        std::vector<uint16_t> blocks;  // those of the body, its exit left out
        std::vector<uint16_t> polls;   // the AND's
    };
    const Case and_cases[] = {
        {8, {0x3EE0, 0x3EEA, 0x3F07, 0x3F0D, 0x3F16, 0x3F0D, 0x3F16, 0x3F0D, 0x3F16, 0x3F27}, {0x3F0D, 0x3F0D}},
        {9, {0x3EE0, 0x3EEA, 0x3F2A, 0x3F38, 0x3F45, 0x3F50, 0x3F61, 0x3F64, 0x3F45, 0x3F50, 0x3F61, 0x3F64, 0x3F45, 0x3F50,
             0x3F61, 0x3F64, 0x3F6E},
         {0x3F45, 0x3F45}},
        {10, {0x3EE0, 0x3EEA, 0x3F2A, 0x3F38, 0x3F70, 0x3F7B, 0x3F90, 0x3F93, 0x3F70, 0x3F7B, 0x3F90, 0x3F93, 0x3F70, 0x3F7B,
              0x3F90, 0x3F93, 0x3F9D},
         {0x3F70, 0x3F70}},
        {11, {0x3EE0, 0x3EEA, 0x3F2A, 0x3F38, 0x3F9F, 0x3FAA, 0x3FBD, 0x3FC0, 0x3F9F, 0x3FAA, 0x3FBD, 0x3FC0, 0x3F9F, 0x3FAA,
              0x3FBD, 0x3FC0},
         {0x3F9F, 0x3F9F}},
    };
    const Case or_cases[] = {{8, {0x58FC, 0x5923, 0x5929, 0x5932, 0x5929, 0x5932, 0x5929, 0x5932}, {}},
                             {9, {0x58FC, 0x5947, 0x5955}, {}},
                             {11, {0x58FC, 0x5947, 0x5955}, {}}};
    struct Body {
        Rid rid;
        uint16_t from, to, exit;  // the body's offsets, its exit among them
        const Case* cases;
        size_t count;
    };
    const Body bodies[] = {{Rid::gfx_and_bitmap_at_origin_cga, 0x3EE0, 0x3FCE, 0x3FCB, and_cases, std::size(and_cases)},
                           {Rid::gfx_and_bitmap_at_cga, 0x3EE0, 0x3FCE, 0x3FCB, and_cases, std::size(and_cases)},
                           {Rid::gfx_or_bitmap_at_origin_cga, 0x58FC, 0x59E2, 0x593F, or_cases, std::size(or_cases)},
                           {Rid::gfx_or_bitmap_at_cga, 0x58FC, 0x59E2, 0x593F, or_cases, std::size(or_cases)}};
    const Bitmap b{1, 3, 0, 0, 0, 0};  // one byte a row: no byte loop's back edge
    for (const Body& body : bodies)
        for (size_t i = 0; i < body.count; i++) {
            const Case& c = body.cases[i];
            const std::string what = std::string(Cga::addr[size_t(body.rid)].name) + " at x " + std::to_string(c.x);
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            write_bitmap(m, b);
            m.blocks.clear();
            std::vector<uint16_t> polls;
            {
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(body.rid, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(2)}).returned) << what;
                for (const PollTrail::Poll& p : trail.polls) polls.push_back(p.target);
            }
            std::vector<uint16_t> blocks;
            for (uint16_t ip : m.blocks)
                if (ip >= body.from && ip < body.to && ip != body.exit) blocks.push_back(ip);
            EXPECT_EQ(blocks, c.blocks) << what;
            if (body.from == 0x3EE0) {
                EXPECT_EQ(polls, c.polls) << what;
            }
        }
}

// The unclipped AND's and OR's byte loops jump back to their heads, where
// the rows' bytes put them: one row of two bytes, each byte loop's one
// back edge.
TEST(CgaBlit, TheUnclippedAndAndOrByteLoopsJumpBackToTheirHeads) {
    const struct {
        Rid rid;
        int16_t x;
        uint16_t head;
    } cases[] = {{Rid::gfx_and_bitmap_at_cga, 8, 0x3F16}, {Rid::gfx_and_bitmap_at_cga, 9, 0x3F50},
                 {Rid::gfx_and_bitmap_at_cga, 10, 0x3F7B}, {Rid::gfx_and_bitmap_at_cga, 11, 0x3FAA},
                 {Rid::gfx_or_bitmap_at_cga, 8, 0x5932}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Cga::addr[size_t(c.rid)].name) + " at x " + std::to_string(c.x));
        M m;
        const Bitmap b{2, 1, 0, 0, 0, 0};
        Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
        model(want, b, c.x, 2, whole(SURFACE), c.rid == Rid::gfx_or_bitmap_at_cga ? Op::Or : Op::And);
        std::vector<uint16_t> polls;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(c.rid, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(2)}).returned);
            for (const PollTrail::Poll& p : trail.polls) polls.push_back(p.target);
        }
        EXPECT_EQ(polls, std::vector<uint16_t>{c.head});
        expect_picture(m, want, "the blit");
    }
}

TEST(CgaBlit, TheAndBodysInnerEntriesAndTheirReports) {
    const Bitmap b{2, 3, 0, 0, 0, 0};
    {
        // 3EA4h passes 3EEAh, and its one-pixel rows report 3F64h once a row.
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_bitmap(m, b);
        ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(5), int16_t(2)}).returned);
        EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<Cga>::id_of(Rid::gfx_and_bitmap_body_cga)), 1);
        EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<Cga>::id_of(Rid::gfx_and_bitmap_shift1_tail_cga)), 3);
    }
    {
        // 3EEAh with BX at row 6's entry and x 6 in [BP-8].
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_bitmap(m, b);
        Image want = snapshot(m, SURFACE);
        model(want, b, 6, 6, whole(SURFACE), Op::And);
        inside = [] {
            set_local(-8, 6);
            cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP, cpu_regs.BX = uint16_t(SURFACE.row_table + 12);
            jump(Rid::gfx_and_bitmap_body_cga);
        };
        ASSERT_TRUE(run_framed(m, framed<8>, 0, 0).returned);
        expect_picture(m, want, "body entry");
    }
    {
        // 3F64h: DH ANDed into the byte at DI, then the one-pixel rows from the next row on.
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_bitmap(m, b);
        Image want = snapshot(m, SURFACE);
        const uint16_t spill = uint16_t(SURFACE.row(1) + 4);
        want.bytes[spill] = uint8_t(want.bytes[spill] & 0x5F);
        model(want, Bitmap{2, 2, 0, 0, 0, 0}, 9, 2, whole(SURFACE), Op::And);  // rows 2 and 3, source from its start
        inside = [] {
            set_local(-8, 2), set_local(-0x0C, 2), set_local(-0x0E, 3);
            cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP + 16, cpu_regs.ES = SURFACE.seg;
            cpu_regs.BX = uint16_t(SURFACE.row_table + 2), cpu_regs.DI = uint16_t(SURFACE.row(1) + 4);
            cpu_regs.DX = 0x5F00;
            jump(Rid::gfx_and_bitmap_shift1_tail_cga);
        };
        ASSERT_TRUE(run_framed(m, framed<8>, 0, 0).returned);
        expect_picture(m, want, "one-pixel tail entry");
        EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), Here<Cga>::id_of(Rid::gfx_and_bitmap_shift1_tail_cga)), 1)
            << "reported at its entry only";
    }
    // 3FA0h: the first row's offset read through DS:BX.
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    write_bitmap(m, b);
    constexpr uint16_t DS_WORD = 0x0600;  // in the bitmap's segment: the first row's offset
    m.poke_word(BITMAP_SEG, DS_WORD, SURFACE.row(9));
    m.poke_word(code_seg(), uint16_t(DS_WORD + 2), SURFACE.row(4));  // the next rows through CS
    m.poke_word(code_seg(), uint16_t(DS_WORD + 4), SURFACE.row(5));
    Image want = snapshot(m, SURFACE);
    for (int i = 7; i < 7 + 8; i++) {
        want.set(i, 9, want.get(i, 9) & source_pixel(b, i - 7, 0));
        want.set(i, 4, want.get(i, 4) & source_pixel(b, i - 7, 1));
        want.set(i, 5, want.get(i, 5) & source_pixel(b, i - 7, 2));
    }
    inside = [] {
        set_local(-8, 1), set_local(-0x0C, 2), set_local(-0x0E, 3);
        cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP + 16, cpu_regs.ES = SURFACE.seg, cpu_regs.BX = DS_WORD;
        jump(Rid::gfx_and_bitmap_shift3_rows_cga);
    };
    ASSERT_TRUE(run_framed(m, framed<8>, 0, 0).returned);
    expect_picture(m, want, "three-pixel rows entry");
}

// The spill and three-pixel row entries keep the direction flag they find:
// set, each source byte is the one below the last, from the bitmap's last
// byte down; clear, the bytes run up from its first.
TEST(CgaBlit, TheAndBodysInnerEntriesReadTheSourceAsTheDirectionFlagSteps) {
    constexpr uint16_t W = 2, H = 3, DS_WORD = 0x0600;
    const Bitmap b{W, H, 0, 0, 0, 0};
    struct Case {
        Rid id;
        int x;                  // the first pixel of each row
        std::vector<int> rows;  // the destination rows, in drawing order
    };
    const Case cases[] = {
        {Rid::gfx_and_bitmap_shift1_tail_cga, 9, {2, 3}},
        {Rid::gfx_and_bitmap_shift3_rows_cga, 7, {9, 4, 5}},
    };
    for (const Case& c : cases)
        for (bool down : {false, true}) {
            const std::string what = std::string(Cga::addr[size_t(c.id)].name) + (down ? " stepping down" : " stepping up");
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            paint_ground(m, SURFACE);
            write_bitmap(m, b);
            const bool tail = c.id == Rid::gfx_and_bitmap_shift1_tail_cga;
            if (!tail) {
                m.poke_word(BITMAP_SEG, DS_WORD, SURFACE.row(9));
                m.poke_word(code_seg(), uint16_t(DS_WORD + 2), SURFACE.row(4));
                m.poke_word(code_seg(), uint16_t(DS_WORD + 4), SURFACE.row(5));
            }
            const uint16_t spill = uint16_t(SURFACE.row(1) + 4);
            Image want = snapshot(m, SURFACE);
            if (tail) want.bytes[spill] = uint8_t(want.bytes[spill] & 0x5F);
            const int first = down ? W * H - 1 : 0;
            for (size_t r = 0; r < c.rows.size(); r++)
                for (int i = 0; i < 4 * W; i++) {
                    const int n = int(r) * W + i / 4, at = down ? first - n : first + n;
                    const int v = (source_byte(at) >> (6 - 2 * (i & 3))) & 3;
                    want.set(c.x + i, c.rows[r], want.get(c.x + i, c.rows[r]) & v);
                }
            inside = [&c, tail, down, first, spill] {
                set_local(-0x0C, W), set_local(-0x0E, H);
                cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = uint16_t(BITMAP + 16 + first), cpu_regs.ES = SURFACE.seg;
                cpu_regs.DF = down;
                if (tail) {
                    set_local(-8, 2);
                    cpu_regs.BX = uint16_t(SURFACE.row_table + 2), cpu_regs.DI = spill, cpu_regs.DX = 0x5F00;
                } else {
                    set_local(-8, 1);
                    cpu_regs.BX = DS_WORD;
                }
                jump(c.id);
            };
            ASSERT_TRUE(run_framed(m, framed<8>, 0, 0).returned) << what;
            expect_picture(m, want, what);
            EXPECT_EQ(cpu_regs.DF, uint8_t(down)) << what << ": the flag is left as found";
        }
    // 3EEAh clears the flag first: found set, its one-pixel rows still read upwards.
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    write_bitmap(m, b);
    Image want = snapshot(m, SURFACE);
    model(want, b, 5, 6, whole(SURFACE), Op::And);
    inside = [] {
        set_local(-8, 5);
        cpu_regs.DS = BITMAP_SEG, cpu_regs.SI = BITMAP, cpu_regs.BX = uint16_t(SURFACE.row_table + 12);
        cpu_regs.DF = 1;
        jump(Rid::gfx_and_bitmap_body_cga);
    };
    ASSERT_TRUE(run_framed(m, framed<8>, 0, 0).returned);
    expect_picture(m, want, "body entry found with the flag set");
    EXPECT_EQ(cpu_regs.DF, 0);
}

}  // namespace JABWELL_TEST_ID
