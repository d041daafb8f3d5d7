// The Tandy line drawer: each direction code's record against the closed
// form of its pixels, on the screen and on a buffer; the jump's stop; the
// entries inside its loops on frames built as its own flow builds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t RECORD = 0x0500;  // the test's LineRecord
constexpr uint8_t COLOUR = 0x7C;     // 7 for even x, C for odd x

struct Line {
    uint8_t direction;
    int32_t x, y;  // 16.16 start
    uint16_t slope, count;
};

void write_record(M& m, const Line& l, uint8_t reject = 0) {
    m.set_ds_dword(uint16_t(RECORD + line_rec::frac_x), uint32_t(l.x));
    m.set_ds_dword(uint16_t(RECORD + line_rec::frac_y), uint32_t(l.y));
    m.set_ds_word(uint16_t(RECORD + line_rec::slope), l.slope);
    m.set_ds_word(uint16_t(RECORD + line_rec::count), l.count);
    m.set_ds_word(uint16_t(RECORD + line_rec::colour), COLOUR);
    m.poke(Tandy::dgroup, uint16_t(RECORD + line_rec::direction), {l.direction, reject});
}

uint8_t nibble(int x) { return x & 1 ? COLOUR & 0x0F : COLOUR >> 4; }

// The pixels of a record in closed form: positions rounded to the nearest.
void reference_line(Picture& p, const Line& l) {
    auto round = [](int32_t v) { return int32_t((int64_t(v) + 0x8000) >> 16); };
    int32_t x = l.x + 0x8000, y = l.y + 0x8000;  // 16.16 accumulators as the drawer keeps them
    const int row0 = int16_t(uint32_t(l.y) >> 16);
    switch (l.direction) {
    case 0:
    case 1:
        for (int i = 0; i < l.count; i++) p.set(round(l.x) + i, round(l.y), nibble(round(l.x) + i));
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        for (int i = 0; i < l.count; i++) {
            const int px = x >> 16;
            p.set(px, row0 + i, nibble(px));
            if (l.direction == 3) x -= 0x10000;
            if (l.direction == 4) x += 0x10000;
            if (l.direction == 5) x -= l.slope;
            if (l.direction == 6) x += l.slope;
        }
        break;
    case 7:
    case 8:
        for (int i = 0; i < l.count; i++) {
            const int px = (x >> 16) + (l.direction == 7 ? -i : i);
            p.set(px, y >> 16, nibble(px));
            y += l.slope;
        }
        break;
    default:
        p.set(int16_t(uint32_t(l.x) >> 16), row0, nibble(int16_t(uint32_t(l.x) >> 16)));
    }
}

const Line LINES[] = {
    {1, 10 << 16, 5 << 16, 0, 11},             // 10..20: whole bytes and a last high nibble
    {0, 11 << 16, 6 << 16, 0, 10},             // from an odd x
    {1, 14 << 16, 7 << 16, 0, 1},              // one pixel at an even x
    {1, (12 << 16) + 0x8000, 8 << 16, 0, 2},   // a half rounds up: from 13
    {2, 7 << 16, 1 << 16, 0, 6},               // vertical, odd x
    {3, 15 << 16, 2 << 16, 0, 6},              // (15, 2) to (10, 7)
    {4, 3 << 16, 1 << 16, 0, 7},
    {5, 13 << 16, 0, 16384, 9},                // (13, 0) to (10, 8): steep to the left
    {6, 10 << 16, 0, 16384, 10},               // (10, 0) to (13, 9)
    {7, 22 << 16, 1 << 16, 21845, 12},         // shallow to the left
    {8, 2 << 16, 2 << 16, 21845, 20},          // shallow to the right: the row changes at x 4
    {9, 11 << 16, 3 << 16, 0, 1},              // one point, odd x: its low nibble only
    {9, 10 << 16, 4 << 16, 0, 1},              // even x: the high nibble only
};

TEST(TandyLine, EachDirectionDrawsItsClosedFormOnTheScreenAndOnABuffer) {
    for (const Surface& s : {SMALL, SCREEN}) {
        M m;
        tandy_card(m);
        write_tables(m);
        paint_ground(s);
        select(m, s);
        Picture want = snapshot(s);
        for (const Line& l : LINES) {
            reference_line(want, l);
            write_record(m, l);
            ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned) << int(l.direction);
            expect_picture(want, "direction " + std::to_string(l.direction) + (s.screen ? " on the screen" : ""));
        }
        if (s.screen) save_png(want, "lines");
    }
}

// One more pixel costs its loop's pass: the plot's eight (x's mask and
// byte column) where the loop works them out again, DI, the AND and OR
// into the byte, the row pointer or row entry, the step of x or y, LOOP.
TEST(TandyLine, EachLoopsPassChargesItsInstructions) {
    struct Case {
        uint8_t direction;
        uint64_t pass;
    };
    const Case cases[] = {{2, 5}, {3, 8 + 6}, {4, 8 + 6}, {5, 8 + 8}, {6, 8 + 8}, {7, 19}, {8, 19}};
    for (const Case& c : cases) {
        uint64_t cost[2] = {};
        for (uint16_t count : {uint16_t(1), uint16_t(2)}) {
            M m;
            tandy_card(m);
            write_tables(m);
            select(m, SMALL);
            write_record(m, Line{c.direction, 10 << 16, 4 << 16, 0x4000, count});
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
            cost[count - 1] = cpu_cycles - before;
        }
        EXPECT_EQ(cost[1] - cost[0], c.pass) << "direction " << int(c.direction);
    }
}

// A run with whole bytes takes CLD and REP STOSB (and a repetition a byte)
// on top of a run without: from an even x, counts 2 and 3 store no whole
// byte, 4 and 5 one, 6 and 7 two.
TEST(TandyLine, ARunsWholeBytesChargeTheirStringStore) {
    auto cost = [](uint16_t count) {
        M m;
        tandy_card(m);
        write_tables(m);
        select(m, SMALL);
        write_record(m, Line{1, 10 << 16, 4 << 16, 0, count});
        const uint64_t before = cpu_cycles;
        EXPECT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
        return cpu_cycles - before;
    };
    const uint64_t none = cost(2);
    const struct {
        uint16_t count;
        uint64_t more;
    } cases[] = {{3, 0}, {4, 2 + 1}, {5, 2 + 1}, {6, 2 + 2}, {7, 2 + 2}};
    for (const auto& c : cases) EXPECT_EQ(cost(c.count) - none, c.more) << "count " << c.count;
}

// The cases whose places are known charge their own instructions there,
// as many as their bytes hold up to the next known place: 4302 to the ADD
// at 4307 two, 4466 to the steep loop at 4473 four, 44A6 and 44E9 to the
// column loops at 44A9 and 44EC one (the load of the count). Before them
// the entry's 27, all the 69 bytes up to the case jump at 42E9 hold with
// the jump itself.
TEST(TandyLine, EachKnownCaseChargesAtItsPlace) {
    struct Case {
        uint8_t direction;
        uint16_t at;
        uint64_t charge;
    };
    const Case cases[] = {{0, 0x4302, 2}, {1, 0x4302, 2}, {6, 0x4466, 4}, {7, 0x44A6, 1}, {8, 0x44E9, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << int(c.direction));
        M m;
        tandy_card(m);
        write_tables(m);
        select(m, SMALL);
        write_record(m, Line{c.direction, 10 << 16, 4 << 16, 0x4000, 3});
        std::vector<uint16_t> at;
        std::vector<uint64_t> charges;
        {
            EntryCharge charge;
            ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
            at = charge.offsets(), charges = charge.charges();
        }
        ASSERT_GE(at.size(), 3u);
        EXPECT_EQ(at[0], 0x42A4);
        EXPECT_EQ(charges[0], 27u);
        EXPECT_EQ(at[1], c.at);
        EXPECT_EQ(charges[1], c.charge);
    }
}

// The single point: after the call its ADD SP, then the exit's five.
TEST(TandyLine, TheSinglePointCallRemovesItsWordsBeforeTheExit) {
    M m;
    tandy_card(m);
    write_tables(m);
    select(m, SMALL);
    write_record(m, Line{9, 10 << 16, 4 << 16, 0, 1});
    uint64_t called = 0;
    m.fake(Rid::gfx_put_pixel_tandy).action = [&called] { called = cpu_cycles; };
    ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
    ASSERT_NE(called, 0u);
    EXPECT_EQ(cpu_cycles - called, 1u + 5u) << "ADD SP; POP DI; POP SI; MOV SP,BP; POP BP; RETF";
}

// The single point takes its value from the record's colour word at +16,
// read there as a word after the entry's load of its byte; the pixel's
// nibble is the same either way, the high byte taking no part.
TEST(TandyLine, TheSinglePointReadsTheRecordsColourWord) {
    for (const int32_t x : {int32_t(10 << 16), int32_t(11 << 16)}) {
        SCOPED_TRACE("x " + std::to_string(x >> 16));
        M m;
        tandy_card(m);
        write_tables(m);
        select(m, SMALL);
        write_record(m, Line{9, x, 4 << 16, 0, 1});
        m.set_ds_word(uint16_t(RECORD + line_rec::colour), uint16_t(0x5A00 | COLOUR));
        Fake& put = m.fake(Rid::gfx_put_pixel_tandy);
        const uint32_t at = uint32_t(Tandy::dgroup) * 16 + RECORD + line_rec::colour;
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
        EXPECT_EQ(log.within(at, at + 1), (std::vector<ReadSeen>{{at, 1}, {at, 2}}));
        ASSERT_EQ(put.count(), 1u);
        EXPECT_EQ(put.arg(0, 2), nibble(x >> 16));
    }
}

TEST(TandyLine, TheRowTableIsReadThroughTheCodeSegment) {
    // The CS-prefixed ADD at 2AEC:4307 runs whole: DS:805C is not read.
    M m;
    write_tables(m);
    paint_ground(SMALL);
    select(m, SMALL);
    m.set_ds_word(uint16_t(CURRENT + draw_ctx::row_table), 0x9990);
    Picture want = snapshot(SMALL);
    const Line l{1, 3 << 16, 4 << 16, 0, 7};
    reference_line(want, l);
    write_record(m, l);
    ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
    EXPECT_EQ(first_difference(snapshot(SMALL), want), -1);
}

TEST(TandyLine, ACodeWithoutACaseIsTheJumpTableStop) {
    for (auto [direction, reject] : {std::pair<uint8_t, uint8_t>{10, 0}, {255, 0}, {1, 1}}) {
        M m;
        select(m, SMALL);
        write_record(m, Line{direction, 0, 0, 0, 1}, reject);
        EXPECT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).stopped) << int(direction) << " " << int(reject);
    }
}

TEST(TandyLine, TheSteepLoopReportsItsInnerEntryOnceARow) {
    M m;
    write_tables(m);
    select(m, SMALL);
    write_record(m, Line{6, 10 << 16, 0, 16384, 5});
    m.traces.clear();
    ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
    const uint32_t steep = 0x2AEC4488;
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), steep), 5);
}

TEST(TandyLine, OnlyTheSteepLoopToTheRightRunsAtItsOwnOffsets) {
    // Directions 2 to 5 have no offsets of their own: every block, poll and
    // the return are at the routine's entry. Direction 6 sets up at its
    // case (4466), plots at 4473 and 4488, polls back to 4473 and returns
    // at 44A0.
    constexpr uint16_t ENTRY = 0x42A4, CASE = 0x4466, PLOT = 0x4473, WRITE = 0x4488, DONE = 0x44A0;
    const Line lines[] = {{2, 7 << 16, 1 << 16, 0, 4},
                          {3, 15 << 16, 1 << 16, 0, 4},
                          {4, 3 << 16, 1 << 16, 0, 4},
                          {5, 13 << 16, 0, 16384, 4},
                          {6, 10 << 16, 0, 16384, 4}};
    for (const Line& l : lines) {
        SCOPED_TRACE("direction " + std::to_string(l.direction));
        M m;
        write_tables(m);
        select(m, SMALL);
        write_record(m, l);
        BlockStamps blocks;
        PollTrail trail(m.traces);
        ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
        std::vector<uint16_t> ips, polls;
        for (const BlockStamps::Stamp& b : blocks.stamps) ips.push_back(b.ip);
        for (const PollTrail::Poll& p : trail.polls) polls.push_back(p.target);
        // The set-up at the entry, then the loop's blocks and the return.
        const auto loop = std::find_if(ips.begin(), ips.end(), [](uint16_t ip) { return ip != ENTRY; });
        EXPECT_GE(loop - ips.begin(), l.direction == 6 ? 1 : l.count);
        std::vector<uint16_t> want_loop, want_polls(size_t(l.count - 1), l.direction == 6 ? PLOT : ENTRY);
        if (l.direction == 6) {
            want_loop.push_back(CASE);
            for (int row = 0; row < l.count; row++) want_loop.insert(want_loop.end(), {PLOT, WRITE});
            want_loop.push_back(DONE);
        }
        EXPECT_EQ(std::vector<uint16_t>(loop, ips.end()), want_loop);
        EXPECT_EQ(polls, want_polls);
    }
}

TEST(TandyLine, AVerticalLineKeepsTheMaskItReadBeforeItsFirstRow) {
    // The line is drawn into the data segment, its first row onto the very
    // mask byte it reads: the rows after it still take the mask as it was.
    // The ground's bits outside the mask would show a mask read again.
    const Surface data{Tandy::dgroup, 0x0800, 13, 26, 10, 0x5400, false};
    constexpr uint8_t GROUND = 0x83;
    for (const int16_t x : {int16_t(7), int16_t(6)}) {
        SCOPED_TRACE("x " + std::to_string(x));
        M m;
        write_tables(m);
        select(m, data);
        const uint16_t mask_at = uint16_t(ds::line_pixel_masks + (x & 1)), column = uint16_t(x >> 1);
        const uint8_t mask = m.byte(Tandy::dgroup, mask_at);
        m.poke_word(CS, data.row_table, uint16_t(mask_at - column));
        for (int y = 1; y < 4; y++) m.poke(Tandy::dgroup, uint16_t(data.row(y) + column), {GROUND});
        write_record(m, Line{2, x << 16, 0, 0, 4});
        ASSERT_TRUE(m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned);
        auto masked = [&](uint8_t old) { return uint8_t((old & ~mask) | (COLOUR & mask)); };
        EXPECT_EQ(m.byte(Tandy::dgroup, mask_at), masked(mask));
        for (int y = 1; y < 4; y++)
            EXPECT_EQ(m.byte(Tandy::dgroup, uint16_t(data.row(y) + column)), masked(GROUND)) << "row " << y;
    }
}

// A line of the given direction from (7.75, 2.75), slope 6000h, count 2,
// on the small screen, drawn by run: its result, its reads kept in seen.
template <class F>
CallResult line_reads(M& m, uint8_t direction, std::vector<ReadSeen>& seen, F run) {
    write_tables(m);
    select(m, SMALL);
    write_record(m, Line{direction, (7 << 16) | 0xC000, (2 << 16) | 0xC000, 0x6000, 2});
    ReadLog log;
    const CallResult r = run();
    seen = log.all();
    return r;
}

// Each step moves a position by MOV AX,[step], ADD or SUB [fraction],AX and
// ADC or SBB [integer],0; a row entry is y, SHL, then the row table's cell
// added: each word read by its own instruction, in that order.
TEST(TandyLine, EachPassReadsItsStepFractionAndIntegerInOrder) {
    using V = std::vector<std::string>;
    const V steep = {"xi", "step", "xf", "xi"}, column = {"yi", "rows", "xi", "xi", "step", "yf", "yi"};
    const struct {
        uint8_t direction;
        V want;
    } cases[] = {
        {5, {"rows", "xi", "step", "xf", "xi", "xi", "step", "xf", "xi"}},
        {6, {"rows", "xi", "step", "xf", "xi", "xi", "step", "xf", "xi"}},
        {7, {column[0], column[1], column[2], column[3], column[4], column[5], column[6], column[0], column[1],
             column[2], column[3], column[4], column[5], column[6]}},
        {8, {column[0], column[1], column[2], column[3], column[4], column[5], column[6], column[0], column[1],
             column[2], column[3], column[4], column[5], column[6]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        M m;
        std::vector<ReadSeen> seen;
        const CallResult r =
            line_reads(m, c.direction, seen, [&] { return m.call(Rid::gfx_draw_line_tandy, {RECORD}); });
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6)), rec = cpu_linear(Tandy::dgroup, RECORD);
        const uint32_t rows = cpu_linear(CS, uint16_t(CURRENT + draw_ctx::row_table));
        const char* locals[] = {"step", "", "yi", "", "yf", "", "xi", "", "xf", ""};
        V got;
        for (const ReadSeen& s : seen) {
            if (s.linear >= rec && s.linear < rec + 0x20) got.clear();
            else if (s.linear == rows) got.push_back("rows");
            else if (s.linear >= bp - 10 && s.linear < bp && locals[s.linear - (bp - 10)][0] != 0)
                got.push_back(locals[s.linear - (bp - 10)]);
        }
        EXPECT_EQ(got, c.want);
    }
}

// The pixel loops' write is AND ES:[BX+DI],AH then OR ES:[BX+DI],AL (the
// bytes from 4488h hold both): a watch on the byte sees the pixel's bits
// cleared, then the colour's set. Pixel (10, 3) on a ground of FFh.
TEST(TandyLine, ThePixelLoopsWriteTheAndThenTheOr) {
    for (uint8_t direction = 2; direction <= 8; direction++) {
        SCOPED_TRACE("direction " + std::to_string(direction));
        M m;
        write_tables(m);
        select(m, SMALL);
        const uint16_t at = uint16_t(SMALL.row(3) + 5);
        m.poke(SMALL.seg, at, {0xFF});
        write_record(m, Line{direction, 10 << 16, 3 << 16, 0, 1});
        static std::vector<uint16_t> seen;
        seen.clear();
        cpu_write_watch_hook = [](uint32_t, uint16_t v) { seen.push_back(uint8_t(v)); };
        cpu_set_write_watch(uint32_t(SMALL.seg) * 16 + at);
        const bool returned = m.call(Rid::gfx_draw_line_tandy, {RECORD}).returned;
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr;
        ASSERT_TRUE(returned);
        EXPECT_EQ(seen, (std::vector<uint16_t>{0x0F, uint8_t(0x0F | (COLOUR & 0xF0))}));
    }
}

// Entries inside the loops, run by a stand-in that builds the drawer's frame
// (x 6.5, y 3.25, step 8000h, colour 7Ch) with CX pixels to go.
RoutineFn loop_entry;
uint16_t loop_count;

void in_frame() {
    Routine::push(cpu_regs.BP);
    cpu_regs.BP = cpu_regs.SP;
    cpu_regs.SP = uint16_t(cpu_regs.SP - 14);
    cpu_regs.DI = 0x1234;
    Routine::push_regs(Reg::SI, Reg::DI);
    auto local = [](int d, uint16_t v) { cpu_write_word(cpu_regs.SS, uint16_t(cpu_regs.BP + d), v); };
    local(-2, 0x8000), local(-4, 6), local(-6, 0x4000), local(-8, 3), local(-10, 0x8000), local(-14, COLOUR);
    cpu_regs.CX = loop_count;
    cpu_regs.ES = SMALL.seg;
    cpu_regs.SI = uint16_t(SMALL.row_table + 2 * 3);  // the steep loop's row pointer
    cpu_regs.BX = 3, cpu_regs.AX = 0x0F70;  // byte column 3, the even pixel's masks
    loop_entry();
}

CallResult run_loop_entry(M& m, Rid id, uint16_t count) {
    loop_entry = Tandy::fn[size_t(id)];
    loop_count = count;
    m.install(id, in_frame);
    return m.call(id);
}

// The loop entries with one pass to go, each with the epilogue's five
// (POP DI, POP SI, MOV SP,BP, POP BP, RETF): 4488 the write's eight; 451C
// its bytes' TEST, CLI, ADC and LOOP; 44A8 PUSH CS and a column's pass.
TEST(TandyLine, LoopEntriesChargeWhatTheirBytesHold) {
    struct Case {
        Rid id;
        uint64_t want;
    };
    for (const Case c : {Case{Rid::gfx_draw_line_loop_steep_tandy, 8 + 5}, Case{Rid::gfx_draw_line_loop_right_tandy, 4 + 5},
                         Case{Rid::gfx_draw_line_loop_left_tandy, 1 + 19 + 5}}) {
        M m;
        write_tables(m);
        paint_ground(SMALL);
        select(m, SMALL);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(run_loop_entry(m, c.id, 1).returned);
        EXPECT_EQ(cpu_cycles - before, c.want) << int(c.id);
    }
}

TEST(TandyLine, LoopEntriesRunTheLoopsOnTheFrameTheyFind) {
    {
        // 4488 with CX 1: the pixel at BX + the row's offset, then the return.
        M m;
        write_tables(m);
        paint_ground(SMALL);
        select(m, SMALL);
        Picture want = snapshot(SMALL);
        want.set(6, 3, 7);
        ASSERT_TRUE(run_loop_entry(m, Rid::gfx_draw_line_loop_steep_tandy, 1).returned);
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1);
    }
    {
        // 451C with CX 1: no pixel, IF cleared.
        M m;
        write_tables(m);
        paint_ground(SMALL);
        select(m, SMALL);
        Picture want = snapshot(SMALL);
        CallResult r = run_loop_entry(m, Rid::gfx_draw_line_loop_right_tandy, 1);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.IF, 0);
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1);
    }
    {
        // 44A8 with CX 2: two pixels of the left loop, then DI = CS and SI the saved DI.
        M m;
        write_tables(m);
        paint_ground(SMALL);
        select(m, SMALL);
        Picture want = snapshot(SMALL);
        want.set(6, 3, 7), want.set(5, 3, 0xC);
        CallResult r = run_loop_entry(m, Rid::gfx_draw_line_loop_left_tandy, 2);
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(r.regs.DI, CS);
        EXPECT_EQ(r.regs.SI, 0x1234);
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1);
    }
    {
        // 4488 with CX 3: its own identity once, on entry, though the loop
        // comes back to it for the two rows after the first.
        M m;
        write_tables(m);
        paint_ground(SMALL);
        select(m, SMALL);
        ASSERT_TRUE(run_loop_entry(m, Rid::gfx_draw_line_loop_steep_tandy, 3).returned);
        EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), 0x2AEC4488u), 1);
    }
}


// A column pass's plot works out x's mask and the masked colour, then loads
// DI with the row's word, then writes: x, the mask, the colour, the row word,
// the byte's AND and OR, then x again for its INC or DEC. Through the drawer
// (directions 7, 8) and through the entries at 44A8 and 451C, two pixels.
TEST(TandyLine, EachColumnPassLoadsTheRowWordAfterTheMasks) {
    const struct {
        const char* name;
        uint8_t direction;  // through the drawer, or 0 for the entry below
        Rid entry;
        std::string want;
    } cases[] = {
        {"direction 7", 7, Rid::gfx_draw_line_tandy, "xmcrssx" "xmcrssx"},
        {"direction 8", 8, Rid::gfx_draw_line_tandy, "xmcrssx" "xmcrssx"},
        {"entry 44A8", 0, Rid::gfx_draw_line_loop_left_tandy, "xmcrssx" "xmcrssx"},
        {"entry 451C", 0, Rid::gfx_draw_line_loop_right_tandy, "xmcrssx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        M m;
        std::vector<ReadSeen> seen;
        const CallResult r = line_reads(m, c.direction, seen, [&] {
            return c.direction != 0 ? m.call(c.entry, {RECORD}) : run_loop_entry(m, c.entry, 2);
        });
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 6));
        const uint32_t masks = cpu_linear(Tandy::dgroup, ds::line_pixel_masks);
        const uint32_t rows = cpu_linear(CS, SMALL.row_table), screen = cpu_linear(SMALL.seg, SMALL.base);
        std::string got;
        for (const ReadSeen& s : seen) {
            if (s.linear == bp - 4) got += 'x';
            else if (s.linear == bp - 14) got += 'c';
            else if (s.linear == masks || s.linear == masks + 1) got += 'm';
            else if (s.linear >= rows && s.linear < rows + 2u * SMALL.height) got += 'r';
            else if (s.linear >= screen && s.linear < screen + 1u * SMALL.stride * SMALL.height) got += 's';
        }
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace JABWELL_TEST_ID
