// The CGA reveal step and the copies from the screen into a surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/geometry/draw_context.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t BITMAP_SEG = 0x6000, BITMAP = 0x0040;
constexpr const uint8_t (&ROW_ORDER)[12] = REVEAL_ROW_ORDER;
constexpr const uint8_t (&MASKS)[8] = REVEAL_MASKS;

uint8_t source_byte(int i) { return uint8_t(0xB4 ^ (i * 67) ^ (i >> 1)); }

void write_reveal(M& m, uint16_t width, uint16_t height, int16_t x, int16_t y) {
    const uint16_t words[] = {width, height, 0, 0, uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    for (int i = 0; i < width * height; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {source_byte(i)});
    write_reveal_tables(m);
}

// The closed form: passes 11 down to 0, rows d, d + 12, ...; the n-th row
// drawn starts with mask (step + n) AND 7, rotated right by one a byte.
void model_reveal(Image& p, int width, int height, int x, int y, int step) {
    int n = 0;
    for (int k = 11; k >= 0; k--)
        for (int r = ROW_ORDER[k]; r < height; r += 12, n++) {
            uint8_t m = MASKS[(step + n) & 7];
            for (int j = 0; j < width; j++) {
                uint8_t& d = p.bytes.at(uint16_t(p.s.row(y + r) + (x >> 2) + j));
                d = uint8_t((d & ~m) | (source_byte(r * width + j) & m));
                m = uint8_t(m >> 1 | m << 7);
            }
        }
}

// The reveal's two prologues charge their instructions before the body's
// first block at 492Bh: fourteen from 490Ah, running on into it; fifteen
// from 49BEh, its jump back to 492Bh among them.
TEST(CgaReveal, TheProloguesChargeTheirInstructions) {
    for (const bool at : {false, true}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_reveal(m, 2, 3, 8, 4);
        EntryCharge charge;
        const CallResult r = at ? m.call(Rid::gfx_draw_bitmap_variant_c_at_cga,
                                         {Far{BITMAP, BITMAP_SEG}, uint16_t(0), int16_t(8), int16_t(4)})
                                : m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(0)});
        ASSERT_TRUE(r.returned);
        ASSERT_GE(charge.offsets().size(), 2u);
        EXPECT_EQ(charge.offsets()[1], 0x492B);
        EXPECT_EQ(charge.cycles(), at ? 15u : 14u) << at;
    }
}

// The body's blocks charge the instructions their named places' bytes hold:
// the set-up's 16 in its 46 bytes from 492Bh; the pass loop 12 at 4959h;
// the row loop's test 3 at 4979h and the row's set-up 5 after it at 4981h,
// past the JAE; 11 a byte at 4992h; the end of a row 4 at 49A8h; the pass
// end 2 at 49B2h; the exit 6 at 49B7h, whose RETF ends the body at 49BDh.
// Both entries run the one body.
TEST(CgaReveal, TheBodysBlocksChargeTheirInstructions) {
    constexpr uint16_t WIDTH = 3, HEIGHT = 14;
    for (const bool at : {false, true}) {
        SCOPED_TRACE(at ? "at a position" : "at the header's position");
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_reveal(m, WIDTH, HEIGHT, 8, 4);
        const uint16_t entry = at ? 0x49BE : 0x490A;
        std::vector<std::pair<uint16_t, uint64_t>> want = {{entry, at ? 15u : 14u}, {0x492B, 16}};
        for (int k = 11; k >= 0; k--) {
            want.push_back({0x4959, 12});
            for (int r = ROW_ORDER[k]; r < HEIGHT; r += 12) {
                want.push_back({0x4979, 3}), want.push_back({0x4981, 5});
                for (int j = 0; j < WIDTH; j++) want.push_back({0x4992, 11});
                want.push_back({0x49A8, 4});
            }
            want.push_back({0x4979, 3}), want.push_back({0x49B2, 2});
        }
        want.push_back({0x49B7, 6});
        EntryCharge charge;
        const CallResult r = at ? m.call(Rid::gfx_draw_bitmap_variant_c_at_cga,
                                         {Far{BITMAP, BITMAP_SEG}, uint16_t(0), int16_t(8), int16_t(4)})
                                : m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(0)});
        ASSERT_TRUE(r.returned);
        std::vector<std::pair<uint16_t, uint64_t>> got;
        const std::vector<uint16_t> offsets = charge.offsets();
        const std::vector<uint64_t> charges = charge.charges();
        for (size_t i = 0; i < offsets.size(); i++) got.push_back({offsets[i], charges[i]});
        EXPECT_EQ(got, want);
    }
}

// The reveal's reads of ordinary memory, named, in order (the bitmap's and
// the surface's bytes left out): each pass reads its row-order byte, the
// width's low byte from the frame and the first row's table address; each
// row test reads [BP-6] once, which the row's word is read through; the end
// row's address is the sum the set-up holds, not read back.
TEST(CgaReveal, TheRevealReadsItsFrameWordsAsItsStepsTakeThem) {
    constexpr uint16_t WIDTH = 1, HEIGHT = 2;
    for (const bool at : {false, true}) {
        SCOPED_TRACE(at ? "at a position" : "at the header's position");
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_reveal(m, WIDTH, HEIGHT, 8, 4);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = at ? m.call(Rid::gfx_draw_bitmap_variant_c_at_cga,
                            {Far{BITMAP, BITMAP_SEG}, uint16_t(0), int16_t(8), int16_t(4)})
                   : m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(0)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP), bp = args - 6;
        const uint32_t header = cpu_linear(BITMAP_SEG, BITMAP), cells = cpu_linear(code_seg(), Cga::cs::ctx_current);
        const uint32_t code = cpu_linear(code_seg(), 0);
        const std::pair<uint32_t, const char*> names[] = {
            {args, "off"}, {args + 2, "seg"}, {args + 4, "step"}, {args + 6, "x"}, {args + 8, "y"},
            {header, "width"}, {header + 2, "height"}, {header + 8, "x"}, {header + 10, "y"},
            {bp - 2, "source"}, {bp - 4, "skip"}, {bp - 6, "at"}, {bp - 8, "first"}, {bp - 10, "end"},
            {bp - 12, "pixels"}, {bp - 14, "column"}, {bp - 16, "width"}, {bp - 18, "pass"},
            {cells + draw_ctx::target_segment, "target"}, {cells + draw_ctx::row_table, "rows"},
        };
        std::vector<std::string> got;
        for (const ReadSeen& s : seen) {
            const auto* n = std::find_if(std::begin(names), std::end(names), [&](const auto& e) { return e.first == s.linear; });
            if (n != std::end(names)) got.push_back(std::string(n->second) + (s.width == 1 ? " byte" : ""));
            else if (s.linear - (code + 0x48F6) < 12) got.push_back("order");
            else if (s.linear - (code + 0x4902) < 8) got.push_back("mask");
            else if (s.linear - code < 0x10000) got.push_back("row");
        }
        std::vector<std::string> want = {"off", "seg", "target", "x", "y", "rows", "height", "width", "step"};
        for (int k = 11; k >= 0; k--) {
            for (const char* w : {"pass", "order", "width byte", "first", "pixels", "source"}) want.push_back(w);
            for (int row = ROW_ORDER[k]; row < HEIGHT; row += 12)
                for (const char* w : {"at", "end", "row", "column", "width", "mask", "at", "skip"}) want.push_back(w);
            for (const char* w : {"at", "end", "pass"}) want.push_back(w);
        }
        EXPECT_EQ(got, want);
    }
}

// The screen copies' reads of ordinary memory up to the first row's word,
// named: each row pointer reads y before its table's address; the copy by
// offset reads x again for the offset's sum and for the remainder's.
TEST(CgaScreenCopies, TheirSetUpsReadTheirWordsAsTheirStepsTakeThem) {
    struct Case {
        Rid id;
        CallResult (*call)(M&);
        std::vector<const char*> arg_names, local_names;  // words from [BP+6] up; from [BP-2] down
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {Rid::gfx_copy_rect_from_screen_cga,
         [](M& m) { return m.call(Rid::gfx_copy_rect_from_screen_cga, {8, 2, 8, 2, 0}); },
         {"x", "y", "width", "height", "offset"},
         {"bytes", "source column", "target column", "source row", "target row"},
         {"target", "screen target", "x", "width", "y", "screen rows", "rows", "offset", "x", "surface width", "x",
          "target column", "height", "bytes", "source row"}},
        {Rid::gfx_copy_screen_rect_cga, [](M& m) { return m.call(Rid::gfx_copy_screen_rect_cga, {8, 2, 4, 3, 8, 2}); },
         {"sx", "sy", "dx", "dy", "width", "height"},
         {"from row", "to row", "bytes"},
         {"width", "sy", "screen rows", "dy", "rows", "target", "sx", "dx", "height", "from row"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(M::far_to(c.id).off);
        M m;
        write_tables(m);
        select(m, SCREEN);
        select(m, SURFACE);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = c.call(m);
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t at = cpu_linear(r.regs.SS, r.regs.SP), bp = at - 6;
        const uint32_t cells = cpu_linear(code_seg(), Cga::cs::ctx_current), screen = cpu_linear(code_seg(), Cga::cs::ctx_default);
        std::vector<std::pair<uint32_t, std::string>> names = {
            {cells + draw_ctx::target_segment, "target"}, {screen + draw_ctx::target_segment, "screen target"},
            {cells + draw_ctx::row_table, "rows"}, {screen + draw_ctx::row_table, "screen rows"},
            {cells + draw_ctx::width, "surface width"}};
        for (size_t i = 0; i < c.arg_names.size(); i++) names.push_back({uint32_t(at + 2 * i), c.arg_names[i]});
        for (size_t i = 0; i < c.local_names.size(); i++) names.push_back({uint32_t(bp - 2 - 2 * i), c.local_names[i]});
        std::vector<std::string> got;
        for (const ReadSeen& s : seen) {
            const auto n = std::find_if(names.begin(), names.end(), [&](const auto& e) { return e.first == s.linear; });
            if (n == names.end()) break;  // the first row's word
            got.push_back(n->second);
        }
        EXPECT_EQ(got, c.want);
    }
}

TEST(CgaReveal, EveryStepAgainstTheClosedFormAndTheWholeRound) {
    for (const Surface& s : {SURFACE, SCREEN}) {
        const int16_t x = s.screen ? 41 : 6, y = 1;
        const uint16_t width = s.screen ? 9 : 5, height = s.screen ? 30 : 13;
        M m;
        prepare(m, s, whole(s));
        paint_ground(m, s);
        write_reveal(m, width, height, x, y);
        Image want = snapshot(m, s);
        for (int step = 0; step < 8; step++) {
            model_reveal(want, width, height, x, y, step);
            if (s.screen) {
                ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(step)}).returned);
            } else {
                ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_at_cga,
                                   {Far{BITMAP, BITMAP_SEG}, uint16_t(step + 8), x, y})
                                .returned);
            }
            expect_picture(m, want, "step " + std::to_string(step), s.screen && step == 3 ? "reveal_step_3" : "");
        }
        // After the eight steps every byte is the bitmap's.
        for (int r = 0; r < height; r++)
            for (int j = 0; j < width; j++)
                EXPECT_EQ(m.byte(s.seg, uint16_t(s.row(y + r) + (x >> 2) + j)), source_byte(r * width + j));
    }
}

TEST(CgaReveal, AccessesAndHeightZero) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    write_reveal(m, 2, 0, 8, 8);
    ScreenAccesses none;
    ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(0)}).returned);
    EXPECT_EQ(ScreenAccesses::count, 0u);
    write_reveal(m, 2, 3, 8, 8);
    ScreenAccesses accesses;  // each byte read once and written twice
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(0)}).returned);
    EXPECT_EQ(ScreenAccesses::count, 2u * 3u * 3u);
    // After the last pass: POP DI, SI, DS; MOV SP,BP; POP BP; RETF.
    ASSERT_FALSE(charge.charges().empty());
    EXPECT_EQ(charge.charges().back(), 6u);
}

// The byte loop's back edge to 4992 polls after every byte but a row's last,
// 11 cycles apart; the row and pass loops poll at 4979 and 4959. The entry
// with a position jumps back from its own prologue into the body at 492B, a
// poll point before the first row; the header entry runs on into it. However
// far off the tick is when the reveal starts, it falls on the pass it is due
// at, with that pass's cycle count.
TEST(CgaReveal, TheByteLoopPollsAtEachPassAndTheTickFallsOnItsOwn) {
    constexpr uint16_t WIDTH = 4, HEIGHT = 14;
    constexpr int16_t X = 6, Y = 1;
    struct Seen {
        uint16_t target;
        uint64_t cycles;
    };
    for (const bool at : {false, true}) {
        SCOPED_TRACE(at ? "at a position" : "at the header's position");
        auto run = [&](int32_t countdown) {
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            paint_ground(m, SURFACE);
            write_reveal(m, WIDTH, HEIGHT, X, Y);
            PollTrail ticks(m.traces);
            cpu_countdown = countdown;
            const uint64_t start = cpu_cycles;
            const CallResult r = at ? m.call(Rid::gfx_draw_bitmap_variant_c_at_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(0), X, Y})
                                    : m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(0)});
            EXPECT_TRUE(r.returned);
            std::vector<Seen> seen;
            for (const auto& p : ticks.polls) seen.push_back({p.target, p.cycles - start});
            return seen;
        };
        const std::vector<Seen> all = run(1);
        std::vector<uint16_t> want;
        if (at) want.push_back(0x492B);
        for (int k = 11; k >= 0; k--) {
            for (int r = ROW_ORDER[k]; r < HEIGHT; r += 12) {
                for (int j = 1; j < WIDTH; j++) want.push_back(0x4992);
                want.push_back(0x4979);
            }
            if (k > 0) want.push_back(0x4959);
        }
        std::vector<uint16_t> targets;
        for (const Seen& s : all) targets.push_back(s.target);
        ASSERT_EQ(targets, want);
        for (size_t i = 1; i < all.size(); i++) {
            if (all[i].target == 0x4992 && all[i - 1].target == 0x4992) {
                EXPECT_EQ(all[i].cycles - all[i - 1].cycles, 11u) << i;
            }
        }
        for (size_t k = 2; k <= all.size(); k++) {
            const std::vector<Seen> late = run(int32_t(k));
            ASSERT_EQ(late.size(), all.size() - (k - 1)) << "countdown " << k;
            EXPECT_EQ(late[0].target, all[k - 1].target) << "countdown " << k;
            EXPECT_EQ(late[0].cycles, all[k - 1].cycles) << "countdown " << k;
        }
    }
}

// While nothing looks on, a row whose ticks have nothing to do is run
// without its polls and they are counted at once: the reveal ends as poll
// by poll (cycles, countdown, ticks, pictures), and a tick that has
// something to do (the devices asked) still comes at the pass and cycle
// it comes at poll by poll.
TEST(CgaReveal, RowsCountedAtOnceEndAsPollByPoll) {
    struct End {
        uint64_t cycles, ticks;
        int32_t countdown;
        std::vector<uint64_t> asked;  // the cycle counts at which the devices were asked
        std::vector<uint8_t> screen;
    };
    auto run = [](bool hooks, uint64_t due_after) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_reveal(m, 40, 30, 8, 4);
        End e{};
        DeviceAsks asks(hooks, due_after);
        const uint64_t start = asks.start_cycles, ticks = asks.start_ticks;
        EXPECT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(5)}).returned);
        e.cycles = cpu_cycles - start, e.ticks = cpu_tick_count - ticks, e.countdown = cpu_countdown;
        e.asked = asks.since_start();
        for (int r = 0; r < 30; r++)
            for (int j = 0; j < 40; j++) e.screen.push_back(m.byte(SCREEN.seg, uint16_t(SCREEN.row(4 + r) + 2 + j)));
        return e;
    };
    for (uint64_t due_after : {uint64_t(1) << 40, uint64_t(300)}) {
        const End slow = run(true, due_after), fast = run(false, due_after);
        EXPECT_GT(slow.ticks, 100u);
        EXPECT_EQ(fast.cycles, slow.cycles) << due_after;
        EXPECT_EQ(fast.ticks, slow.ticks) << due_after;
        EXPECT_EQ(fast.countdown, slow.countdown) << due_after;
        EXPECT_EQ(fast.asked, slow.asked) << due_after;
        EXPECT_EQ(fast.asked.empty(), due_after > 1000) << due_after;
        EXPECT_TRUE(fast.screen == slow.screen) << due_after;
    }
}

// With an instrument on, a row the countdown outlasts still runs on and has
// its polls counted after: each of its bytes is a block of its own, so the
// instrument records the same blocks at the same cycles as when every poll
// ticks and the rows go byte by byte.
TEST(CgaReveal, WithAnInstrumentOnARowRunOnRecordsTheBlocksOfARowPolledByteByByte) {
    struct Seen {
        std::vector<uint16_t> blocks;
        std::vector<uint64_t> charges;
        size_t ticks;
    };
    auto run = [](bool every_poll_ticks) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_reveal(m, 6, 14, 8, 4);
        Seen s{};
        EntryCharge charge;
        PollTrail trail(m.traces);
        if (!every_poll_ticks) cpu_countdown = 1 << 30;
        EXPECT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_cga, {Far{BITMAP, BITMAP_SEG}, uint16_t(3)}).returned);
        s.blocks = m.blocks, s.charges = charge.charges(), s.ticks = trail.polls.size();
        return s;
    };
    const Seen polled = run(true), run_on = run(false);
    EXPECT_GT(polled.ticks, 12u * 5u);
    EXPECT_EQ(run_on.ticks, 0u);
    EXPECT_EQ(std::count(run_on.blocks.begin(), run_on.blocks.end(), uint16_t(0x4992)), 6 * 14);
    EXPECT_EQ(run_on.blocks, polled.blocks);
    EXPECT_EQ(run_on.charges, polled.charges);
}

// ---- From the screen (the default context) into the current surface.

TEST(CgaCopy, TheRectangleFromTheScreenAtALinearOffset) {
    struct Case {
        int16_t x, y, width, height;
        uint16_t offset;
        int row, column, shift;  // where it lands, and by how many pixels it moves in its bytes
    };
    // The surface is 36 pixels (9 bytes) wide.
    const Case cases[] = {
        {12, 3, 16, 4, 0, 3, 3, 0},
        {12, 3, 16, 4, 36 * 2, 5, 3, 0},
        {12, 3, 7, 2, 0, 3, 3, 0},      // 7 pixels: one byte a row
        {8, 2, 12, 3, 1, 2, 2, 1},
        {8, 2, 12, 3, 38, 3, 2, 2},      // (38 + 8) / 36 = 1, remainder 10: column 2 + (10 - 8) >> 2
        {4, 1, 8, 2, 39, 2, 1, 3},
        // A height of 0 or less copies one row, -32768 (whose decrement
        // overflows) among them, in the plain copy and the shifting ones.
        {12, 3, 16, INT16_MIN, 0, 3, 3, 0},
        {8, 2, 12, INT16_MIN, 1, 2, 2, 1},
        {4, 1, 8, 0, 39, 2, 1, 3},
    };
    for (const Case& c : cases) {
        M m;
        write_tables(m);
        select(m, SCREEN);
        paint_ground(m, SCREEN);
        select(m, SURFACE);
        paint_ground(m, SURFACE);
        Image want = snapshot(m, SURFACE);
        const int bytes = c.width >> 2, k = 2 * c.shift;
        for (int r = 0; r < std::max<int>(c.height, 1); r++) {
            uint8_t carry = 0;
            for (int j = 0; j < bytes; j++) {
                const uint8_t b = ground(uint16_t(SCREEN.row(c.y + r) + (c.x >> 2) + j));
                want.bytes.at(uint16_t(SURFACE.row(c.row + r) + c.column + j)) = k ? uint8_t((b >> k) | carry) : b;
                carry = k ? uint8_t(b << (8 - k)) : 0;
            }
        }
        EntryCharge charge;
        CallResult r = m.call(Rid::gfx_copy_rect_from_screen_cga, {c.x, c.y, c.width, c.height, c.offset});
        ASSERT_TRUE(r.returned);
        // The return: POP DS, DI, SI; MOV SP,BP; POP BP; RETF.
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 6u);
        expect_picture(m, want, "offset " + std::to_string(c.offset));
        const uint16_t counted = c.height >= 1 ? 0 : uint16_t(c.height - 1);  // the shifting copies' word, one row down
        EXPECT_EQ(m.word(Cga::dgroup, uint16_t(M::STACK_TOP - 10 + 6)), c.shift ? counted : uint16_t(c.height))
            << "the height word";
    }
    M m;
    select(m, SCREEN);
    select(m, SURFACE);
    m.poke_word(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::width), 0);
    EXPECT_TRUE(m.call(Rid::gfx_copy_rect_from_screen_cga, {0, 0, 8, 1, 0}).stopped) << "a width of 0 divides by 0";
}

// The copy from the screen charges what its bytes fix: 30 to the division
// at 7004h, ten to the copy's start from 7009h, past the IDIV (their 27
// bytes and the table of four end at 702Ch), the plain copy's MOV DX at
// 702Ch; a
// plain row is nine to its JC at 702Fh, then the words' repetitions with
// REP MOVSW and the row's end (ADD, ADD, DEC, JG) at 7048h, or the odd
// path at 705Ch: its JCXZ, which lands on the MOVSB at 7060h when no word
// is left; a shifting row is eight at its head, a byte 8, 10 or 9 by the
// shift at the byte loop's head, then the row's end where the loop's last
// pass runs into it (the bytes from each head to its epilogue put both);
// each returns through the epilogue just past its own JG.
TEST(CgaCopy, TheRectangleFromTheScreenChargesWhatItsBytesFix) {
    struct Case {
        const char* what;
        int16_t width;
        uint16_t offset;
        std::vector<std::pair<uint16_t, uint64_t>> row;  // one row's blocks: place and charge
        uint16_t epilogue;
    };
    const Case cases[] = {
        {"two words", 16, 0, {{0x702F, 9}, {0x7048, 2 + 5}}, 0x7055},
        {"a word and a byte", 12, 0, {{0x702F, 9}, {0x705C, 1 + 7}}, 0x706C},
        {"one byte", 4, 0, {{0x702F, 9}, {0x705C, 1}, {0x7060, 5}}, 0x706C},
        {"one pixel", 8, 1, {{0x7073, 8}, {0x708A, 8}, {0x708A, 8}, {0x7098, 4}}, 0x70A5},
        {"two pixels", 8, 2, {{0x70AC, 8}, {0x70C3, 10}, {0x70C3, 10}, {0x70D5, 4}}, 0x70E2},
        {"three pixels", 8, 3, {{0x70E9, 8}, {0x7100, 9}, {0x7100, 9}, {0x7110, 4}}, 0x711D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        write_tables(m);
        select(m, SCREEN);
        select(m, SURFACE);
        EntryCharge charge;
        std::vector<uint16_t> targets;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(Rid::gfx_copy_rect_from_screen_cga,
                               {int16_t(8), int16_t(2), c.width, int16_t(2), c.offset})
                            .returned);
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
        }
        std::vector<uint64_t> want{30, 10};
        std::vector<uint16_t> want_ips, want_targets;
        if (c.offset == 0) want.push_back(1), want_ips.push_back(0x702C);
        for (int r = 0; r < 2; r++) {
            if (r > 0) want_targets.push_back(c.row.front().first);
            for (size_t i = 0; i < c.row.size(); i++) {
                want.push_back(c.row[i].second), want_ips.push_back(c.row[i].first);
                // The byte loop polls at its head after each byte but the last.
                if (i + 1 < c.row.size() && c.row[i + 1].first == c.row[i].first) want_targets.push_back(c.row[i].first);
            }
        }
        want.push_back(6), want_ips.push_back(c.epilogue);
        EXPECT_EQ(charge.charges(), want);
        const std::vector<uint16_t> offsets = charge.offsets();
        ASSERT_GE(offsets.size(), 2u);
        EXPECT_EQ(offsets[1], 0x7009);
        EXPECT_EQ(std::vector<uint16_t>(offsets.begin() + 2, offsets.end()), want_ips);
        EXPECT_EQ(targets, want_targets);
    }
}

TEST(CgaCopy, AScreenRectangleIntoTheCurrentSurface) {
    struct Case {
        int16_t sx, sy, dx, dy, width, height;
    };
    // A height of 0 or less copies one row, -32768 (whose decrement
    // overflows) among them.
    for (const Case& c : {Case{64, 85, 0, 0, 24, 6}, Case{66, 3, 5, 2, 15, 4}, Case{8, 9, 0, 0, 3, 2},
                          Case{8, 9, 4, 1, 8, 0}, Case{12, 7, 8, 3, 8, INT16_MIN}}) {
        M m;
        write_tables(m);
        select(m, SCREEN);
        paint_ground(m, SCREEN);
        select(m, SURFACE);
        paint_ground(m, SURFACE);
        Image want = snapshot(m, SURFACE);
        for (int r = 0; r < std::max<int>(c.height, 1); r++)
            for (int j = 0; j < (c.width >> 2); j++)
                want.bytes.at(uint16_t(SURFACE.row(c.dy + r) + (c.dx >> 2) + j)) =
                    ground(uint16_t(SCREEN.row(c.sy + r) + (c.sx >> 2) + j));
        {
            EntryCharge charge;
            ASSERT_TRUE(m.call(Rid::gfx_copy_screen_rect_cga, {c.sx, c.sy, c.dx, c.dy, c.width, c.height}).returned);
            // The return: POP DI, SI, DS; MOV SP,BP; POP BP; RETF, after the
            // last row's REP MOVSB, at 86D1h: the seven bytes before the
            // current context at 86D8h.
            ASSERT_FALSE(charge.charges().empty());
            EXPECT_EQ(charge.charges().back(), 6u + uint64_t(c.width >> 2));
            EXPECT_EQ(charge.offsets().back(), 0x86D1);
            // The set-up's 31 instructions (79 bytes to 86AFh), each row's 12.
            EXPECT_EQ(charge.cycles(), 31u);
            EXPECT_EQ(charge.block_at(0x86AF), 12u);
        }
        expect_picture(m, want, "from " + std::to_string(c.sx) + "," + std::to_string(c.sy));
        EXPECT_EQ(m.word(Cga::dgroup, uint16_t(M::STACK_TOP - 12)), uint16_t(c.sx >> 2));
        EXPECT_EQ(m.word(Cga::dgroup, uint16_t(M::STACK_TOP - 12 + 4)), uint16_t(c.dx >> 2));
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

TEST(CgaCopy, AScreenRectangleSavedAndDrawnBackRoundTrips) {
    M m;
    write_tables(m);
    select(m, SCREEN);
    paint_ground(m, SCREEN);
    const Image before = snapshot(m, SCREEN);
    // The surface is a bitmap too: its header at offset 0, rows from 16.
    m.poke_word(SURFACE.seg, 0, SURFACE.stride);
    m.poke_word(SURFACE.seg, 2, SURFACE.rows);
    for (int i = 4; i < 16; i += 2) m.poke_word(SURFACE.seg, uint16_t(i), 0);
    select(m, SURFACE);
    ASSERT_TRUE(m.call(Rid::gfx_copy_screen_rect_cga, {int16_t(41), int16_t(11), int16_t(0), int16_t(0),
                                                         int16_t(SURFACE.width()), int16_t(SURFACE.rows)})
                    .returned);
    select(m, SCREEN);
    ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window_cga, {0}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_at_cga, {Far{0, SURFACE.seg}, int16_t(40), int16_t(11)}).returned);
    Image want = snapshot(m, SCREEN);
    for (int y = 11; y < 11 + SURFACE.rows; y++)
        for (int x = 40; x < 40 + SURFACE.width(); x++) want.set(x, y, before.get(x, y));
    EXPECT_EQ(first_difference(want, snapshot(m, SCREEN)), -1) << "the saved rectangle is back";
}

}  // namespace JABWELL_TEST_ID
