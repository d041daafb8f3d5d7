// The CGA line drawer against a closed form of each direction code, and its
// entries inside the horizontal run and the shallow step loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t RECORD = 0x8000;  // the test's LineRecord in DGROUP

struct Line {
    uint16_t fx;
    int16_t x;
    uint16_t fy;
    int16_t y;
    uint16_t step, count;
    uint8_t colour;
    uint16_t code;
};

void write_line(M& m, const Line& l) {
    const uint16_t words[] = {l.fx, uint16_t(l.x), l.fy, uint16_t(l.y), 0, 0, l.step, l.count};
    for (int i = 0; i < 8; i++) m.poke_word(Cga::dgroup, uint16_t(RECORD + 2 * i), words[i]);
    m.poke(Cga::dgroup, RECORD + line_rec::colour, {l.colour, 0});
    m.poke_word(Cga::dgroup, RECORD + line_rec::direction, l.code);
}

// The pixels of a record, from the closed form of its code.
std::vector<std::pair<int, int>> line_pixels(const Line& l) {
    std::vector<std::pair<int, int>> px;
    int x = l.x + (l.fx >= 0x8000), y = l.y + (l.fy >= 0x8000);
    uint32_t fx = uint16_t(l.fx + 0x8000), fy = uint16_t(l.fy + 0x8000);
    const int code = l.code & 0x7FFF;
    if (code == 9) return {{l.x, l.y}};
    if (code >= 2 && code <= 6) y = l.y;
    for (int i = 0; i < l.count; i++) {
        px.push_back({x, y});
        switch (code) {
        case 0: case 1: x++; break;
        case 2: y++; break;
        case 3: x--, y++; break;
        case 4: x++, y++; break;
        case 5: x -= fx < l.step, fx = uint16_t(fx - l.step), y++; break;
        case 6: fx += l.step, x += int(fx >> 16), fx &= 0xFFFF, y++; break;
        case 7: x--, fy += l.step, y += int(fy >> 16), fy &= 0xFFFF; break;
        case 8: x++, fy += l.step, y += int(fy >> 16), fy &= 0xFFFF; break;
        }
    }
    return px;
}

// Each pixel takes the colour byte's bit pair at its own position.
void model_line(Image& p, const Line& l) {
    for (auto [x, y] : line_pixels(l)) p.set(x, y, (l.colour >> (6 - 2 * (x & 3))) & 3);
}

std::string describe(const Line& l) {
    return "code " + std::to_string(l.code) + " at " + std::to_string(l.x) + "." + std::to_string(l.fx) + "," +
           std::to_string(l.y) + "." + std::to_string(l.fy) + " count " + std::to_string(l.count) + " step " +
           std::to_string(l.step);
}

void expect_line(const Surface& s, const Line& l, const std::string& png = "") {
    M m;
    prepare(m, s, whole(s));
    paint_ground(m, s);
    write_line(m, l);
    Image want = snapshot(m, s);
    model_line(want, l);
    ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned) << describe(l);
    expect_picture(m, want, describe(l), png);
}

TEST(CgaLine, HorizontalRunsAtEveryPhaseAndLength) {
    for (const Surface& s : {SURFACE, SCREEN})
        for (uint16_t code : {0, 1})
            for (uint16_t n : {1, 2, 3, 4, 5, 7, 33})
                for (int16_t x = 0; x < 4; x++)
                    expect_line(s, Line{0, int16_t(x + 1), 0, 3, 0, n, 0x1B, code},
                                s.screen && n == 7 && x == 1 ? "line_run" : "");
}

// The drawer's exit after a run: POP DI; POP SI; MOV SP,BP; POP BP; RETF,
// a run of five at 2ADC:45B9.
TEST(CgaLine, TheExitChargesItsFiveInstructions) {
    for (uint16_t code : {0, 1}) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_line(m, Line{0, 2, 0, 3, 0, 5, 0x1B, code});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned);
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 5u) << code;
        EXPECT_EQ(charge.offsets().back(), 0x45B9) << code;
    }
}

// The single pixel: after the call its ADD SP, then the exit's five.
TEST(CgaLine, TheSinglePixelCallRemovesItsWordsBeforeTheExit) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    write_line(m, Line{0, 2, 0, 3, 0, 1, 0x1B, 9});
    uint64_t called = 0;
    m.fake(Rid::gfx_put_pixel_cga).action = [&called] { called = cpu_cycles; };
    ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned);
    ASSERT_NE(called, 0u);
    EXPECT_EQ(cpu_cycles - called, 1u + 5u) << "ADD SP; POP DI; POP SI; MOV SP,BP; POP BP; RETF";
}

// The entry up to the case jump, Yi kept in its frame word, is the same
// 27 instructions whatever the code.
TEST(CgaLine, TheEntryChargesItsSetUpAndCaseJump) {
    for (uint16_t code : {0, 2, 5, 7, 9}) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        m.fake(Rid::gfx_put_pixel_cga);
        write_line(m, Line{0, 20, 0, 30, 0x4000, 3, 0x1B, code});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned);
        EXPECT_EQ(charge.cycles(), 27u) << code;
    }
}

// Between the entry's block (the frame, the record's words and the
// computed jump, which fill the bytes up to the jump table and the run's
// case at 43C8h) and the first pass, each stepping case loads the count
// into CX and finds its row's table entry: four instructions for the steep
// and straight cases, five for the shallow ones (BX = x too). The
// left-stepping case loads the count before its loop's head at 457Dh.
TEST(CgaLine, EachSteppingCaseChargesItsCountAndRowEntry) {
    for (uint16_t code = 2; code <= 8; code++) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_line(m, Line{0, 20, 0, 30, 0x4000, 1, 0x1B, code});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned);
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GE(got.size(), 4u);
        const std::vector<uint64_t> head(got.begin() + 1, got.begin() + (code == 7 ? 3 : 2));
        const std::vector<uint64_t> want = code == 7 ? std::vector<uint64_t>{1, 4}
                                           : code == 8 ? std::vector<uint64_t>{5}
                                                       : std::vector<uint64_t>{4};
        EXPECT_EQ(head, want) << code;
    }
}

// What each code charges after the entry's block: the run's 34 bytes from
// 43C8h to 43EAh (12); a steep or straight pass after its row entry: the
// pixel, the row step and LOOP (14), the diagonals' column step (15), the
// leaning cases' fraction step and its carry (17); the single point's bit
// pair, pushes and call (12).
TEST(CgaLine, EachCodeChargesItsStepsInstructions) {
    struct Case {
        uint16_t code;
        size_t block;  // which block after the entry's
        uint64_t want;
    };
    const Case cases[] = {{0, 1, 12}, {1, 1, 12}, {2, 2, 14}, {3, 2, 15}, {4, 2, 15},
                          {5, 2, 17}, {6, 2, 17}, {9, 1, 12}};
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        m.fake(Rid::gfx_put_pixel_cga);
        write_line(m, Line{0, 20, 0, 30, 0x4000, 3, 0x1B, c.code});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned);
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GT(got.size(), c.block) << c.code;
        EXPECT_EQ(got[c.block], c.want) << "code " << c.code;
        if (c.code >= 2 && c.code <= 6) {
            ASSERT_GT(got.size(), c.block + 2) << c.code;
            EXPECT_EQ(got[c.block + 1], c.want) << "code " << c.code << ", second pass";
        }
    }
}

TEST(CgaLine, EveryCodeFollowsItsClosedForm) {
    const Line lines[] = {
        {0x4000, 10, 0xC000, 2, 0, 9, 0x66, 2},   // x rounds down, y unrounded
        {0xC000, 10, 0x0000, 2, 0, 9, 0x66, 2},   // x rounds up
        {0x8000, 20, 0, 1, 0, 9, 0xE4, 3},
        {0x8000, 5, 0, 1, 0, 9, 0xE4, 4},
        {0x0000, 20, 0, 0, 0x8000, 11, 0x1B, 5},  // two pixels a column, halves upward
        {0x7000, 20, 0, 0, 0x5555, 11, 0x1B, 6},
        {0, 30, 0x9000, 0, 0x6000, 13, 0xFF, 7},
        {0, 3, 0x9000, 0, 0x6000, 13, 0x55, 8},
        {0xC000, 10, 0x8000, 4, 0, 1, 0x66, 9},   // unrounded: (10, 4)
        {0, 1, 0, 4, 0, 1, 0x66, 9},              // colour 2 alone at x 1
        {0x8000, 20, 0, 1, 0, 9, 0xE4, 0x8003},   // the doubled code drops its top bit
    };
    for (const Line& l : lines) expect_line(SURFACE, l);
    expect_line(SCREEN, Line{0, 40, 0x2000, 20, 0x9000, 60, 0xAA, 8}, "line_shallow");
    expect_line(SCREEN, Line{0x1000, 200, 0, 20, 0x3000, 70, 0xFF, 5}, "line_steep");
}

TEST(CgaLine, TheRoundingExamples) {
    // Code 5 from fraction 0 with step 8000h: two pixels at X, then two at X - 1.
    std::vector<std::pair<int, int>> want = {{11, 0}, {11, 1}, {10, 2}, {10, 3}, {9, 4}};
    EXPECT_EQ(line_pixels(Line{0, 11, 0, 0, 0x8000, 5, 0xFF, 5}), want);
    // 10.75: code 9 at 10, code 2 at 11.
    EXPECT_EQ(line_pixels(Line{0xC000, 10, 0, 3, 0, 1, 0xFF, 9}).front(), (std::pair<int, int>{10, 3}));
    EXPECT_EQ(line_pixels(Line{0xC000, 10, 0, 3, 0, 1, 0xFF, 2}).front(), (std::pair<int, int>{11, 3}));
}

TEST(CgaLine, CodesPastTheTableStop) {
    for (uint16_t code : {10, 255}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_line(m, Line{0, 1, 0, 1, 0, 3, 0xFF, code});
        EXPECT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).stopped) << code;
    }
}

// A count of 0 would take codes 2 to 8 through 65536 pixels, out of any
// surface: the run stops before a pixel is written. The run code ends inside
// its first byte, which it writes back unchanged, and code 9 draws its pixel.
TEST(CgaLine, ACountOfZeroStopsThePixelLoops) {
    for (uint16_t code = 0; code <= 9; code++) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        const Line l{0, 5, 0, 3, 0x4000, 0, 0xFF, code};
        write_line(m, l);
        Image want = snapshot(m, SURFACE);
        if (code == 9) want.set(5, 3, 3);
        testing::internal::CaptureStderr();
        const CallResult r = m.call(Rid::gfx_draw_line_cga, {RECORD});
        const std::string said = testing::internal::GetCapturedStderr();
        const bool loops = code >= 2 && code <= 8;
        EXPECT_EQ(r.stopped, loops) << code;
        EXPECT_EQ(r.returned, !loops) << code;
        char place[16];
        std::snprintf(place, sizeof place, ":%04X took", M::far_to(Rid::gfx_draw_line_cga).off);
        EXPECT_EQ(said.find(std::string(place) + " pixel 0 of the line's pixels, which has 0\n") != std::string::npos,
                  loops)
            << code << ": " << said;
        expect_picture(m, want, describe(l));
    }
}

TEST(CgaLine, ScreenAccessesAreTheGames) {
    struct Case {
        Line l;
        uint32_t accesses;
    };
    const Case cases[] = {
        {{0, 0, 0, 3, 0, 9, 0xFF, 0}, 4 + 1 + 4},  // first byte merged twice, one stored, the last merged twice
        {{0, 1, 0, 3, 0, 2, 0xFF, 0}, 4},          // inside one byte
        {{0, 0, 0, 3, 0, 4, 0xFF, 0}, 4 + 4},      // the byte after the run rewritten unchanged
        {{0, 5, 0, 3, 0, 6, 0xFF, 2}, 6 * 4},      // two read-modify-writes a pixel
        {{0, 5, 0, 3, 0, 1, 0xFF, 9}, 2},
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_line(m, c.l);
        ScreenAccesses accesses;
        ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned);
        EXPECT_EQ(accesses.count, c.accesses) << describe(c.l);
    }
}

// ---- Entries inside the line drawer, run in its frame by a stand-in.

constexpr int X = -4, FY = -6, Y = -8, STEP = -10, COLOUR = -14;
struct Regs {
    uint16_t ax, bx, cx, di;
    bool push_si;  // the stray entry pops SI first
    uint16_t si;
};
Regs entry_regs;
Line entry_line;
RoutineFn entry_target;

void line_frame_then_entry() {
    Here<Cga> R{Rid::gfx_draw_line_cga};
    R.enter(0);
    cpu_regs.SP = uint16_t(cpu_regs.SP - 0x0E);
    R.push_regs(Reg::SI, Reg::DI);
    R.set_local(X, uint16_t(entry_line.x));
    R.set_local(FY, entry_line.fy);
    R.set_local(Y, uint16_t(entry_line.y));
    R.set_local(STEP, entry_line.step);
    R.set_local_byte(COLOUR, entry_line.colour);
    cpu_regs.ES = SURFACE.seg;
    cpu_regs.AX = entry_regs.ax, cpu_regs.BX = entry_regs.bx, cpu_regs.CX = entry_regs.cx, cpu_regs.DI = entry_regs.di;
    if (entry_regs.push_si) R.push(entry_regs.si);
    entry_target();
}

CallResult run_entry(M& m, Rid id) {
    entry_target = Cga::fn[size_t(id)];
    m.install(Rid::gfx_draw_line_cga, line_frame_then_entry);
    return m.call(Rid::gfx_draw_line_cga, {RECORD});
}

TEST(CgaLine, TheRunEntriesDrawFromTheRegistersTheyFind) {
    for (int16_t x = 0; x < 4; x++)
        for (uint16_t n : {1, 2, 3, 4, 9}) {
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            paint_ground(m, SURFACE);
            Image want = snapshot(m, SURFACE);
            const Line l{0, int16_t(x + 8), 0, 2, 0, n, 0x1B, 0};
            model_line(want, l);
            entry_line = l;
            entry_regs = Regs{from_pixel(x), uint16_t(x), n, uint16_t(SURFACE.row(2) + 2), false, 0};
            ASSERT_TRUE(run_entry(m, Rid::gfx_draw_line_hrun_cga).returned);
            expect_picture(m, want, "run entry " + std::to_string(x) + " " + std::to_string(n));
            const uint32_t rest = Here<Cga>::id_of(Rid::gfx_draw_line_hrun_rest_cga);
            EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), rest), x + n >= 4 ? 1 : 0);
        }
    // From 4408h with BX = CX = 9: two whole bytes and one pixel of the third.
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    Image want = snapshot(m, SURFACE);
    for (int x = 8; x < 17; x++) want.set(x, 2, (0x1B >> (6 - 2 * (x & 3))) & 3);
    entry_line = Line{0, 0, 0, 0, 0, 0, 0x1B, 0};
    entry_regs = Regs{0xFF1B, 9, 9, uint16_t(SURFACE.row(2) + 2), false, 0};
    ASSERT_TRUE(run_entry(m, Rid::gfx_draw_line_hrun_rest_cga).returned);
    expect_picture(m, want, "run rest entry");
}

// The run's instructions by path, exit included: the five to 43F8h, a run
// inside its first byte three more to the last byte; the first byte's seven,
// the four from 4408h (CLD and REP STOSB only with whole bytes, none here);
// the last byte's five, its jump to the exit and the exit's five.
TEST(CgaLine, TheRunEntriesChargeTheirPathsInstructions) {
    struct Case {
        Rid entry;
        uint16_t bx, cx;
        uint64_t want;
    };
    const Case cases[] = {{Rid::gfx_draw_line_hrun_cga, 1, 2, 19},
                          {Rid::gfx_draw_line_hrun_cga, 0, 4, 27},
                          {Rid::gfx_draw_line_hrun_rest_cga, 3, 3, 15}};
    for (const Case& c : cases) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        entry_line = Line{0, 0, 0, 2, 0, c.cx, 0x1B, 0};
        entry_regs = Regs{uint16_t(c.entry == Rid::gfx_draw_line_hrun_cga ? from_pixel(int16_t(c.bx)) : 0xFF1B), c.bx,
                          c.cx, uint16_t(SURFACE.row(2) + 2), false, 0};
        const uint64_t start = cpu_cycles;
        ASSERT_TRUE(run_entry(m, c.entry).returned);
        EXPECT_EQ(cpu_cycles - start, c.want) << Cga::addr[size_t(c.entry)].name << " " << c.bx << " " << c.cx;
    }
}

// The last byte ANDs AH with its end mask, merges the byte, then ANDs AL
// with the mask again from memory and merges it once more: the mask is read
// before each of the byte's two reads.
TEST(CgaLine, TheRunsLastByteReadsItsMaskForEachMerge) {
    struct Case {
        Rid entry;
        uint16_t bx, cx;
        uint16_t last;  // the last byte's offset from the entry's DI
    };
    const Case cases[] = {{Rid::gfx_draw_line_hrun_cga, 1, 2, 0},   // inside the first byte
                          {Rid::gfx_draw_line_hrun_cga, 0, 6, 1},   // after the first byte
                          {Rid::gfx_draw_line_hrun_rest_cga, 9, 9, 2}};
    for (const Case& c : cases) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        const uint16_t di = uint16_t(SURFACE.row(2) + 2);
        entry_line = Line{0, 0, 0, 2, 0, c.cx, 0x1B, 0};
        entry_regs = Regs{uint16_t(c.entry == Rid::gfx_draw_line_hrun_cga ? from_pixel(int16_t(c.bx)) : 0xFF1B), c.bx,
                          c.cx, di, false, 0};
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(run_entry(m, c.entry).returned);
            seen = log.all();
        }
        const uint32_t masks = RoutineMachine::lin(Cga::dgroup, Cga::ds::line_end_masks);
        const uint32_t last = cpu_linear(SURFACE.seg, uint16_t(di + c.last));
        std::string order;
        for (const ReadSeen& r : seen) {
            if (r.linear >= masks && r.linear < masks + 4) order += 'm';
            if (r.linear == last) order += 'd';
        }
        EXPECT_EQ(order, "mdmd") << Cga::addr[size_t(c.entry)].name << " " << c.bx << " " << c.cx;
    }
}

TEST(CgaLine, TheStrayLoopEntryTakesItsFirstRowFromThePoppedWord) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    Image want = snapshot(m, SURFACE);
    // First pixel: column 20 of row 6 (its table entry popped into SI); then
    // the frame's column 30 stepping left, rows from 3 by the fraction.
    const Line frame{0, 30, 0xC000, 3, 0x6000, 0, 0xE4, 7};
    std::vector<std::pair<int, int>> px = {{20, 6}};
    int x = 29, y = 3;
    uint32_t fy = 0xC000 + 0x6000;
    y += int(fy >> 16), fy &= 0xFFFF;
    for (int i = 1; i < 5; i++) {
        px.push_back({x, y});
        x--, fy += 0x6000, y += int(fy >> 16), fy &= 0xFFFF;
    }
    for (auto [px_x, px_y] : px) want.set(px_x, px_y, (0xE4 >> (6 - 2 * (px_x & 3))) & 3);
    entry_line = frame;
    entry_regs = Regs{0, 20, 5, 0, true, uint16_t(SURFACE.row_table + 2 * 6)};
    ASSERT_TRUE(run_entry(m, Rid::gfx_line_loop_stray_cga).returned);
    expect_picture(m, want, "stray loop entry");
}

// The shallow passes by their blocks, from the first pass's row entry to the
// exit: the left-stepping pass is the 17 instructions of 458Ah to 45B9h, run
// after the loop head's four at 457Dh, also from the stray entry at 4588h
// (its POP SI and CLD first); the right-stepping loop's 14 stand at the
// routine's entry, after its case's count and first row entry (5).
TEST(CgaLine, TheShallowPassesChargeTheirInstructions) {
    struct Case {
        const char* name;
        uint16_t code;
        bool stray;
        std::vector<std::pair<uint16_t, uint64_t>> blocks;
    };
    const std::vector<std::pair<uint16_t, uint64_t>> left = {
        {0x457D, 4}, {0x458A, 17}, {0x457D, 4}, {0x458A, 17}, {0x457D, 4}, {0x458A, 17}, {0x45B9, 5}};
    const Case cases[] = {
        {"code 7", 7, false, left},
        {"code 8", 8, false, {{0x436A, 5}, {0x436A, 14}, {0x436A, 4}, {0x436A, 14}, {0x436A, 4}, {0x436A, 14}, {0x45B9, 5}}},
        {"stray entry", 7, true,
         {{0x4588, 2}, {0x458A, 17}, {0x457D, 4}, {0x458A, 17}, {0x457D, 4}, {0x458A, 17}, {0x45B9, 5}}},
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        std::vector<uint16_t> at;
        std::vector<uint64_t> charged;
        {
            EntryCharge charge;
            if (c.stray) {
                entry_line = Line{0, 30, 0x9000, 3, 0x6000, 0, 0xFF, 7};
                entry_regs = Regs{0, 20, 3, 0, true, uint16_t(SURFACE.row_table + 2 * 6)};
                ASSERT_TRUE(run_entry(m, Rid::gfx_line_loop_stray_cga).returned) << c.name;
            } else {
                write_line(m, Line{0, 30, 0x9000, 3, 0x6000, 3, 0xFF, c.code});
                ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned) << c.name;
            }
            at = charge.offsets();
            charged = charge.charges();
        }
        ASSERT_GE(at.size(), c.blocks.size()) << c.name;
        std::vector<std::pair<uint16_t, uint64_t>> got;
        for (size_t i = at.size() - c.blocks.size(); i < at.size(); i++) got.push_back({at[i], charged[i]});
        EXPECT_EQ(got, c.blocks) << c.name;
    }
}

// The left-stepping shallow loop (code 7) is the one at 457Dh, its pass at
// 458Ah; code 8 steps right in a loop of its own, whose place no text gives:
// its passes poll at the routine's entry.
TEST(CgaLine, OnlyTheLeftShallowLoopPollsAt457D) {
    for (uint16_t code : {7, 8}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_line(m, Line{0, 30, 0x9000, 0, 0x6000, 4, 0xFF, code});
        std::vector<uint16_t> targets;
        std::vector<uint16_t> blocks;
        {
            PollTrail trail(m.traces);
            EntryCharge charge;
            ASSERT_TRUE(m.call(Rid::gfx_draw_line_cga, {RECORD}).returned);
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
            blocks = charge.offsets();
        }
        const uint16_t at = code == 7 ? 0x457D : 0x436A;
        // The left-stepping case begins with its loop: every pass's head, the
        // first one's too, is charged there.
        EXPECT_EQ(std::count(blocks.begin(), blocks.end(), uint16_t(0x457D)), code == 7 ? 4 : 0) << code;
        EXPECT_EQ(targets, std::vector<uint16_t>(3, at)) << code;
    }
}

// The names of the reads a call made from its last read of the record on:
// the frame's words, the DGROUP masks, the context's row-table cell, the row
// table's words and the surface's bytes (the stack's other words left out).
std::vector<std::string> line_reads(const std::vector<ReadSeen>& seen, uint32_t bp) {
    const uint32_t rec = cpu_linear(Cga::dgroup, RECORD), cells = cpu_linear(code_seg(), Cga::cs::ctx_current);
    const uint32_t masks = cpu_linear(Cga::dgroup, Cga::ds::line_start_masks);
    const uint32_t screen = cpu_linear(SURFACE.seg, 0), code = cpu_linear(code_seg(), 0);
    const char* locals[] = {"colour", "", "yi", "", "step", "", "y", "", "fy", "", "x", "", "fx", ""};
    std::vector<std::string> names;
    for (const ReadSeen& s : seen) {
        const uint32_t a = s.linear;
        if (a >= rec + line_rec::count && a < rec + line_rec::count + 2) continue;  // its own test below
        if (a >= rec && a < rec + 0x20) names.clear();
        else if (a >= bp - 14 && a < bp) names.push_back(locals[a - (bp - 14)]);
        else if (a >= masks && a < masks + 16) names.push_back("mask" + std::to_string((a - masks) / 4));
        else if (a == cells + draw_ctx::row_table) names.push_back("rows");
        else if (a - cells < 0x40) names.push_back("cell");
        else if (a - screen < 0x10000) names.push_back("screen");
        else if (a - code < 0x10000) names.push_back("row");
    }
    return names;
}

// Each pass reads the pixel mask and the pattern byte before the row's word,
// and moves the fraction and the column word in memory after the pixel: the
// step first, then the fraction, then the word its carry goes into; the
// shallow loop's head reads y, the row-table cell, then x.
TEST(CgaLine, EachPassReadsItsWordsInItsInstructionsOrder) {
    using V = std::vector<std::string>;
    const V pixel = {"mask3", "colour", "row", "screen", "screen"};
    auto cat = [](std::initializer_list<V> parts) {
        V v;
        for (const V& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const V shallow = cat({pixel, {"x", "step", "fy", "y"}}), head = {"y", "rows", "x"};
    struct Case {
        const char* name;
        uint16_t code;  // the record's code; 0xFFFF: the stray entry at 4588h
        V want;
    };
    const Case cases[] = {
        {"down", 2, cat({{"yi", "rows"}, {"x"}, pixel, {"x"}, pixel})},
        {"diagonal", 3, cat({{"yi", "rows"}, {"x"}, pixel, {"x", "x"}, pixel, {"x"}})},
        {"leaning left", 5, cat({{"yi", "rows"}, {"x"}, pixel, {"step", "fx", "x", "x"}, pixel, {"step", "fx", "x"}})},
        {"leaning right", 6, cat({{"yi", "rows"}, {"x"}, pixel, {"step", "fx", "x", "x"}, pixel, {"step", "fx", "x"}})},
        {"shallow left", 7, cat({head, shallow, head, shallow})},
        {"shallow right", 8, cat({head, shallow, head, shallow})},
        {"stray entry", 0xFFFF, cat({shallow, head, shallow})},
        {"run", 0,
         {"y", "rows", "row", "x", "mask0", "colour", "mask1", "screen", "screen", "colour", "mask2", "screen", "mask2",
          "screen"}},
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        // Column 7 (pixel 3 of its byte), two pixels (the run's two fill its
        // first byte's end), every fraction carrying at once.
        const Line l{0, 7, 0xFFFF, 2, 0xC000, 2, 0x1B, c.code == 0xFFFF ? uint16_t(7) : c.code};
        write_line(m, l);
        entry_line = l;
        entry_regs = Regs{0, 7, 2, 0, true, uint16_t(SURFACE.row_table + 2 * 3)};
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = c.code == 0xFFFF ? run_entry(m, Rid::gfx_line_loop_stray_cga) : m.call(Rid::gfx_draw_line_cga, {RECORD});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned) << c.name;
        // The frame's BP: below the argument, the far return and BP's own push.
        EXPECT_EQ(line_reads(seen, cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6))), c.want) << c.name;
    }
}

// The set-up before the case jump reads no count: the run loads it after its
// first byte's address and pixel, just before the start mask; the pixel
// loops of codes 2 to 8 load it once, past the jump; the one pixel of code 9
// never reads it.
TEST(CgaLine, EachCaseLoadsTheCountItself) {
    struct Case {
        uint16_t code;
        std::vector<std::string> want;  // from the code word on, where the texts give the order
    };
    const Case cases[] = {
        {0, {"code", "y", "x", "count", "start mask"}},
        {1, {"code", "y", "x", "count", "start mask"}},
        {2, {}},
        {5, {}},
        {7, {}},
        {8, {}},
        {9, {"code", "colour"}},
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_line(m, Line{0, 7, 0, 2, 0x4000, 2, 0x1B, c.code});
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(Rid::gfx_draw_line_cga, {RECORD});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned) << c.code;
        const uint32_t rec = cpu_linear(Cga::dgroup, RECORD), bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6));
        const uint32_t masks = cpu_linear(Cga::dgroup, Cga::ds::line_start_masks);
        std::vector<std::string> names;
        int counts = 0;
        bool jumped = false;
        for (const ReadSeen& s : seen) {
            const uint32_t a = s.linear;
            if (a == rec + line_rec::count) counts++, names.push_back("count");
            else if (a == rec + line_rec::direction) names = {"code"}, jumped = true;
            else if (!jumped) continue;
            else if (a == bp - 8) names.push_back("y");
            else if (a == bp - 4) names.push_back("x");
            else if (a == bp - 14) names.push_back("colour");
            else if (a >= masks && a < masks + 4) names.push_back("start mask");
        }
        EXPECT_EQ(counts, c.code == 9 ? 0 : 1) << "code " << c.code;
        if (c.want.empty()) continue;
        names.resize(std::min(names.size(), c.want.size()));
        EXPECT_EQ(names, c.want) << "code " << c.code;
    }
}

// The one pixel of code 9 reads x for its bit pair, then the colour byte;
// its pushes take y and then x from the record again, one PUSH each.
TEST(CgaLine, TheOnePixelPushesItsWordsFromTheRecord) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    write_line(m, Line{0x8000, 7, 0x8000, 2, 0, 1, 0x1B, 9});
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(Rid::gfx_draw_line_cga, {RECORD});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    const uint32_t rec = cpu_linear(Cga::dgroup, RECORD), bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6));
    std::vector<std::string> names;
    bool jumped = false;
    for (const ReadSeen& s : seen) {
        const uint32_t a = s.linear;
        if (a == rec + line_rec::direction) jumped = true;
        else if (!jumped) continue;
        else if (a == rec + line_rec::start_x) names.push_back("x");
        else if (a == rec + line_rec::start_y) names.push_back("y");
        else if (a == bp - 14) names.push_back("colour");
        if (names.size() == 4) break;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"x", "colour", "y", "x"}));
}

// Lines through the clipper (`poly_draw_line`): every pixel of a clipped line
// lies inside the window and on the same line drawn whole.
std::set<std::pair<int, int>> lit(const M& m) {
    const Image p = snapshot(m, SCREEN);
    std::set<std::pair<int, int>> px;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            if (p.get(x, y) != 0) px.insert({x, y});
    return px;
}

TEST(CgaLine, ClippedLinesStayInsideAndOnTheWholeLine) {
    std::mt19937 rng(20);
    const Clip window{40, 281, 30, 171};
    for (int n = 0; n < 200; n++) {
        const int16_t x1 = int16_t(rng() % 320), y1 = int16_t(rng() % 200), x2 = int16_t(rng() % 320),
                      y2 = int16_t(rng() % 200);
        // The whole line: its record set up without clipping, drawn on the whole screen.
        M whole;
        prepare(whole, SCREEN, cga_test::whole(SCREEN));
        whole.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
        ASSERT_TRUE(whole.call(Rid::geo_clip_edge, {x1, y1, x2, y2, RECORD}).returned);
        whole.poke(Cga::dgroup, RECORD + line_rec::colour, {0xFF, 0});
        ASSERT_TRUE(whole.call(Rid::gfx_draw_line_cga, {RECORD}).returned);
        const auto all = lit(whole);

        M m;
        prepare(m, SCREEN, window);
        m.poke_word(code_seg(), Cga::cs::geo_slope_limit, 0);
        ASSERT_TRUE(m.call(Rid::poly_draw_line, {x1, y1, x2, y2, uint16_t(0x00FF)}).returned);
        const auto part = lit(m);
        for (auto [x, y] : part) {
            ASSERT_TRUE(x >= window.x0 && x < window.x1 && y >= window.y0 && y < window.y1)
                << "line " << n << " pixel " << x << "," << y;
            ASSERT_TRUE(all.count({x, y})) << "line " << n << " (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                                           << ") pixel " << x << "," << y;
        }
        if (n == 0) {
            ASSERT_FALSE(part.empty());
            save_png(snapshot(m, SCREEN), "clipped_line_first");
        }
    }
}

}  // namespace JABWELL_TEST_ID
