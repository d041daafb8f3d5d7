// The Tandy whole-byte writers' charges against the least their steps need
// in 8086 instructions: each stretch between two time points (the entry, a
// poll at a loop's jump back, the return) holds at least the instructions
// of what runs in it. A row of a rectangle fill is one stretch; the XOR's
// rows split at its whole-byte passes, so its row's head (up to the first
// pass) and tail (from the last pass to the row's jump back) are measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <initializer_list>
#include <utility>
#include <vector>

#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

// The cycles of every stretch of one call: entry to the first poll, poll to
// poll, the last poll to the return.
std::vector<uint64_t> stretches(M& m, Rid id, std::initializer_list<FixtureArg> args) {
    std::vector<uint64_t> at;
    uint64_t start = 0;
    {
        PollTrail trail(m.traces);
        start = cpu_cycles;
        EXPECT_TRUE(m.call(id, args).returned);
        for (const PollTrail::Poll& p : trail.polls) at.push_back(p.cycles);
    }
    at.push_back(cpu_cycles);
    std::vector<uint64_t> out;
    for (uint64_t c : at) out.push_back(c - start), start = c;
    return out;
}

// Three rows from an even row 2 of the small surface. A fill's row is one
// stretch: its least is the row's first byte from the table (two), each
// edge's read, AND, OR and store (four), the whole bytes' row byte, count
// and repeated store (three) with its repetitions, one swap for each
// colour word in use and the row's end (pointer step, count, jump back:
// three); case 4's rows store words with an odd byte after them and
// exchange AX and DX. The XOR's head is the row's first byte, its left edge
// (XOR and the step past it), the count and the first pass (XOR, step,
// LOOP: three); its tail the last pass, the right edge's XOR, the swaps and
// the row's end. Its column path and two-edge rows are whole stretches.
TEST(TandyRectCharges, EachRowsStretchHoldsItsSteps) {
    struct Case {
        bool xor_;
        int16_t x, w;
        unsigned passes;  // the XOR's whole-byte (word) passes a row; 0: a row is one stretch
        uint64_t head, tail;  // a row's least (head alone where passes is 0)
        const char* what;
    };
    const Case cases[] = {
        {false, 10, 1, 0, 9, 0, "fill, the column path"},
        {false, 10, 12, 0, 2 + 1 + 1 + 3 + 4, 0, "fill, case 4, three words"},
        {false, 10, 14, 0, 2 + 1 + 1 + 3 + 1 + 4, 0, "fill, case 4, three words and a byte"},
        {false, 10, 2, 0, 2 + 1 + 1 + 1 + 4, 0, "fill, case 4, one byte alone"},
        {false, 10, 11, 0, 2 + 3 + 5 + 4 + 2 + 3, 0, "fill, case 6"},
        {false, 11, 11, 0, 2 + 4 + 3 + 5 + 2 + 3, 0, "fill, case 12"},
        {false, 11, 12, 0, 2 + 4 + 3 + 5 + 4 + 3 + 3, 0, "fill, case 14"},
        {false, 11, 2, 0, 2 + 4 + 4 + 2 + 2, 0, "fill, case 14's two edges"},
        {true, 10, 1, 0, 6, 0, "XOR, the column path"},
        {true, 10, 12, 3, 2 + 1 + 1 + 3, 3 + 4, "XOR, case 4, three words"},
        {true, 10, 14, 3, 2 + 1 + 1 + 3, 3 + 1 + 4, "XOR, case 4, three words and a byte"},
        {true, 10, 2, 0, 2 + 1 + 1 + 1 + 4, 0, "XOR, case 4, one byte alone"},
        {true, 10, 11, 5, 2 + 1 + 3, 3 + 1 + 2 + 3, "XOR, case 6"},
        {true, 11, 11, 5, 2 + 2 + 1 + 3, 3 + 2 + 3, "XOR, case 12"},
        {true, 11, 12, 5, 2 + 2 + 1 + 3, 3 + 1 + 3 + 3, "XOR, case 14"},
        {true, 11, 2, 0, 2 + 1 + 1 + 2 + 2, 0, "XOR, case 14's two edges"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare_screen(m);
        const Rid id = c.xor_ ? Rid::gfx_xor_rect_tandy : Rid::gfx_fill_rect_tandy;
        const std::vector<uint64_t> s = stretches(m, id, {c.x, int16_t(2), c.w, int16_t(3), int16_t(0x5AA5)});
        // A row's polls: one between each two passes, then its jump back.
        const size_t per_row = c.passes ? c.passes : 1;
        ASSERT_EQ(s.size(), 3 * per_row);
        if (c.passes == 0) {
            EXPECT_GE(s[1], c.head) << "the second row";
        } else {
            EXPECT_GE(s[per_row], c.head) << "the second row's head";
            EXPECT_GE(s[per_row - 1], c.tail) << "the first row's tail";
            for (size_t k = per_row + 1; k < 2 * per_row; k++) EXPECT_GE(s[k], 3u) << "pass " << k;
        }
    }
}

// One call as one stretch (no loop runs twice): the least of each way,
// from the prologue (five) to the exit (ADD SP, three POPs, RETF: five).
TEST(TandyRectCharges, EveryWayThroughTheSetUpHoldsItsSteps) {
    struct Case {
        Rid id;
        int16_t x, y, w, h;
        uint64_t least;
        const char* what;
    };
    constexpr uint64_t PROLOGUE = 5, EXIT = 5;
    const Case cases[] = {
        // The clip's left edge: load, double, subtract, jump; its right
        // edge's six and the cut's two; the JMP to the exit.
        {Rid::gfx_fill_rect_clipped_tandy, 330, 2, 4, 3, PROLOGUE + 4 + 6 + 2 + 1 + EXIT, "cut at the right"},
        {Rid::gfx_xor_rect_clipped_tandy, 330, 2, 4, 3, PROLOGUE + 4 + 6 + 2 + 1 + EXIT, "cut at the right, XOR"},
        {Rid::gfx_fill_rect_clipped_tandy, -20, 2, 4, 3, PROLOGUE + 4 + 3 + 1 + EXIT, "cut at the left"},
        // One row of case 6 from an even row: F1 five, ES, the flags,
        // col0's load, SAR and store, the left edge's JNC, n's load, add,
        // SAR, subtraction and jump with its OR and store, the right edge's
        // test (its sum kept, TEST, jump) and its eight, the dispatch's
        // compare, jump, index and JMP; the row pointer, parity test, two
        // swaps; the row's nineteen.
        {Rid::gfx_fill_rect_tandy, 10, 2, 11, 1,
         PROLOGUE + 5 + 5 + 1 + 7 + 3 + 8 + 4 + 7 + (2 + 3 + 5 + 4 + 2 + 3) + EXIT, "one row of case 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare_screen(m);
        const std::vector<uint64_t> s = stretches(m, c.id, {c.x, c.y, c.w, c.h, int16_t(0x5AA5)});
        ASSERT_EQ(s.size(), 1u);
        EXPECT_GE(s[0], c.least);
    }
}

// The fill's case 4 (whole bytes only) lies below the column path, out of
// a short jump's reach of the exit: the last row's stretch holds the row
// (its first byte, the count, the repeated store with its repetitions, the
// odd byte, the exchange and the row's end), the JMP and the exit's five.
TEST(TandyRectCharges, TheFillsWordRowsJumpToTheExitAfterTheLastRow) {
    struct Case {
        int16_t w;
        uint64_t row;  // the row's least
    };
    for (Case c : {Case{12, 2 + 1 + 1 + 3 + 4}, Case{14, 2 + 1 + 1 + 3 + 1 + 4}, Case{2, 2 + 1 + 1 + 1 + 4}}) {
        SCOPED_TRACE(c.w);
        M m;
        prepare_screen(m);
        const std::vector<uint64_t> s = stretches(m, Rid::gfx_fill_rect_tandy, {int16_t(10), int16_t(2), c.w, int16_t(3), int16_t(0x5AA5)});
        ASSERT_EQ(s.size(), 3u);
        EXPECT_GE(s.back(), c.row + 1 + 5);
    }
}

// The body's size checks (CLD, the width's CMP and JLE, the height's) send
// an empty rectangle to the exit at 47BD (870F), out of a short jump's
// reach: their JLE goes back to the clip's JMP to the exit at 458B (84D9),
// a poll point, and the JMP and the exit's five are the last stretch. The
// clipped entries reach the checks uncut inside the window.
TEST(TandyRectCharges, AnEmptyRectangleJumpsBackToTheClipsJmpToTheExit) {
    struct Case {
        Rid id;
        uint16_t jump;
        uint64_t before;  // the least of the stretch up to the jump back, with no height
    };
    constexpr uint64_t PROLOGUE = 5, EXIT = 5;
    const Case cases[] = {
        {Rid::gfx_fill_rect_tandy, 0x458B, PROLOGUE + 5},
        {Rid::gfx_xor_rect_tandy, 0x84D9, PROLOGUE + 5},
        {Rid::gfx_fill_rect_clipped_tandy, 0x458B, PROLOGUE + 4 + 6 + 3 + 4 + 1 + 5},
        {Rid::gfx_xor_rect_clipped_tandy, 0x84D9, PROLOGUE + 4 + 6 + 3 + 4 + 1 + 5},
    };
    for (const Case& c : cases)
        for (auto [w, h] : {std::pair{int16_t(0), int16_t(3)}, std::pair{int16_t(6), int16_t(0)}, std::pair{int16_t(-2), int16_t(-1)}}) {
            SCOPED_TRACE(testing::Message() << Tandy::addr[size_t(c.id)].name << " " << w << "x" << h);
            M m;
            prepare_screen(m);
            std::vector<uint16_t> targets;
            std::vector<uint64_t> s;
            {
                PollTrail trail(m.traces);
                const uint64_t start = cpu_cycles;
                ASSERT_TRUE(m.call(c.id, {int16_t(4), int16_t(2), w, h, int16_t(0x5AA5)}).returned);
                for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
                if (!trail.polls.empty()) s = {trail.polls[0].cycles - start, cpu_cycles - trail.polls[0].cycles};
            }
            EXPECT_EQ(targets, std::vector<uint16_t>{c.jump});
            if (s.size() != 2) continue;
            EXPECT_GE(s[0], c.before - (w <= 0 ? 2 : 0));
            EXPECT_EQ(s[1], 1 + EXIT) << "the JMP and the exit";
        }
}

// The plotters: the prologue (PUSH BP, MOV BP,SP, PUSH SI, PUSH DI); the
// clipped one's x loaded and shifted before its first compare, y loaded
// before its third, each compare with its jump, the last a JL into 69DA; the
// body's sixteen (column and parity, the row's offset, ES, the shift and
// keep mask through the parity, the value shifted, the byte's read, AND,
// OR and store); the exit's three POPs and RETF.
TEST(TandyRectCharges, ThePlottersChargeEachWay) {
    struct Case {
        Rid id;
        int16_t x, y;
        uint64_t least;
        const char* what;
    };
    constexpr uint64_t BODY = 16, EXIT = 4;
    const Case cases[] = {
        {Rid::gfx_put_pixel_tandy, 7, 2, 4 + BODY + EXIT, "unclipped"},
        {Rid::gfx_put_pixel_clipped_tandy, 7, 2, 4 + 11 + BODY + EXIT, "inside"},
        {Rid::gfx_put_pixel_clipped_tandy, -8, 2, 4 + 4 + EXIT, "left of the window"},
        {Rid::gfx_put_pixel_clipped_tandy, 7, 200, 4 + 11 + EXIT, "below the window"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare_screen(m);
        const std::vector<uint64_t> s = stretches(m, c.id, {c.x, c.y, int16_t(9)});
        ASSERT_EQ(s.size(), 1u);
        EXPECT_GE(s[0], c.least);
    }
    // The same pixel plotted both ways: the clip's eleven are all the
    // difference, the body and its waits being the same.
    auto charged = [](Rid id) {
        M m;
        prepare_screen(m);
        return stretches(m, id, {7, 2, 9});
    };
    const std::vector<uint64_t> plain = charged(Rid::gfx_put_pixel_tandy);
    const std::vector<uint64_t> clipped = charged(Rid::gfx_put_pixel_clipped_tandy);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(clipped.size(), 1u);
    EXPECT_EQ(clipped[0] - plain[0], 11u);
}

// The clipped plotter's 45 bytes from 69A8: the prologue, x's load and
// SAR, four CS: compares (five bytes each) with their jumps and y's load
// fit one layout: the second compare at 69B9, y's load at 69C0, the fourth
// compare at 69CA and the exit 41 bytes in, at 69D1, where the three jumps
// out land and the last compare's way out falls; a pixel inside leaves
// through the plotter's body at 69DA.
TEST(TandyRectCharges, TheClippedPlottersTestsAndExitStandWhereItsBytesPutThem) {
    struct Case {
        int16_t x, y;
        std::vector<uint16_t> want;  // the stretches' places from the entry to the body
        const char* what;
    };
    const Case cases[] = {{-8, 2, {0x69A8, 0x69D1}, "left"},
                          {330, 2, {0x69A8, 0x69B9, 0x69D1}, "right"},
                          {7, -1, {0x69A8, 0x69B9, 0x69C0, 0x69D1}, "above"},
                          {7, 200, {0x69A8, 0x69B9, 0x69C0, 0x69CA, 0x69D1}, "below"},
                          {7, 2, {0x69A8, 0x69B9, 0x69C0, 0x69CA}, "inside"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare_screen(m);
        BlockStamps blocks;
        ASSERT_TRUE(m.call(Rid::gfx_put_pixel_clipped_tandy, {c.x, c.y, 9}).returned);
        // Up to the plotter's body, if the pixel goes on into it.
        const std::vector<uint16_t> ips = blocks.ips_in(0x69A8, 0x6A10);
        const auto body = std::find(ips.begin(), ips.end(), uint16_t(0x69DA));
        EXPECT_EQ(std::vector<uint16_t>(ips.begin(), body), c.want);
        EXPECT_EQ(body != ips.end(), c.want.back() != 0x69D1);
    }
}

// The window clear: the prologue (five, DS, SI and DI pushed), the set-up
// (the bottom and the top loaded and the row count subtracted, the right
// and the left loaded and the byte count subtracted, the colour, ES, the first row's bit 0
// tested with its jump, the swap for an even row, the pointer's doubling
// and the table added), each row's offset, column, count, repeated store
// with its repetitions, swap, step, DEC and JG, and the exit's four POPs
// and RETF. A row's stretch lies between two polls.
TEST(TandyRectCharges, TheWindowClearChargesItsSetUpRowsAndExit) {
    for (int16_t y0 : {2, 3}) {
        SCOPED_TRACE(y0);
        M m;
        prepare_screen(m);
        select(m, SCREEN, Clip{8, 28, y0, int16_t(y0 + 3)});
        const uint64_t k = 10, row = 8 + k;
        const std::vector<uint64_t> s = stretches(m, Rid::gfx_clear_clip_window_tandy, {int16_t(0x5AA5)});
        ASSERT_EQ(s.size(), 3u);
        EXPECT_GE(s[0], 5 + 12 + (y0 % 2 == 0 ? 1 : 0) + row) << "the set-up and the first row";
        EXPECT_GE(s[1], row) << "the second row";
        EXPECT_GE(s[2], row + 5) << "the last row and the exit";
    }
}

// The start-up's first stretch: AX cleared, pushed twice, PUSH CS and the
// near CALL into the screen clear (the same segment).
TEST(TandyRectCharges, TheStartUpChargesItsCallOfTheScreenClear) {
    M m;
    prepare_screen(m);
    // No mode is set or kept: the BIOS and the mode's keeper stand aside.
    m.on_int(0x10, [] {});
    m.fake(Rid::gfx_save_video_mode);
    static uint64_t start, at_clear;
    static void (*before)(uint16_t);
    start = cpu_cycles, at_clear = 0, before = cpu_insn_hook;
    cpu_insn_hook = [](uint16_t ip) {
        if (ip == 0x4228 && at_clear == 0) at_clear = cpu_cycles;
        if (before) before(ip);
    };
    start = cpu_cycles;
    const bool returned = m.call(Rid::gfx_init_video_tandy, {}).returned;
    cpu_insn_hook = before;
    ASSERT_TRUE(returned);
    ASSERT_NE(at_clear, 0u);
    // The clear's first block (its frame, DI pushed, ES and the word) is in
    // the count at its hook.
    EXPECT_GE(at_clear - start, 5u + 6u);
}

}  // namespace JABWELL_TEST_ID
