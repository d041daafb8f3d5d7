// The line clipper's and the depth cut's worked cases of the CGA program's
// own texts, as one table each, in a window of rows 0-199 and columns 0-319
// with every step divided.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/program.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/fixture.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Cga>;
using Rid = Cga::Rid;

// Offsets in the program's data segment. The line record's checked fields end at byte 27, well
// short of VECS, and the three vectors at VECS take 18 bytes, six for each.
constexpr uint16_t REC = 0x9000, VECS = 0x9100;  // the test's own places
// The value lies outside what any 8- or 16-bit field can read as, signed or unsigned, so it cannot
// be mistaken for an expected result.
constexpr int ANY = 0x7FFFFFFF;                   // a field the case does not give

// The clipper reads its limits from a draw context in its own code segment, so they are poked
// there and not in the data segment. The maxima are exclusive: 200 and 320 make row 199 and column
// 319 the last ones inside. Call it on the new machine before the clipper runs.
void window(M& m) {
    const uint16_t cs = M::far_to(Rid::geo_clip_line).seg;
    auto cell = [&](uint16_t f, uint16_t v) { m.poke_word(cs, uint16_t(Cga::cs::ctx_current + f), v); };
    cell(draw_ctx::clip_y_min, 0), cell(draw_ctx::clip_y_max, 200);
    cell(draw_ctx::line_clip_x_min, 0), cell(draw_ctx::line_clip_x_max, 320);
    m.poke_word(cs, Cga::cs::geo_slope_limit, 0);
}

// Calls the clipper or its edge entry once per row and compares AX and the record's fields with
// the row's numbers, skipping the ones marked ANY. The record's fields have mixed widths and
// signs, so they are read through three small helpers into one array of plain ints.
TEST(CgaClipLine, WorkedCases) {
    // The order of the result fields is that of got, want and names below. The last four count the
    // rows cut off at the left before and after the visible part, then the same at the right.
    struct Case {
        const char* what;
        bool edge;
        int x1, y1, x2, y2;
        int ax, direction, sx, sy, syf, ex, ey, step, count, status, lrb, lra, rrb, rra;
    };
    // AX is 0 for a line with a visible part, else 4 above, 8 below, 2 left or 1 right, with a
    // count of 0. Steps are 16-bit fractions: "shallow" falls 40 rows in 90 columns, 40 * 65536 /
    // 90 = 71C7h, and counts 91 points. "across" enters at column 14, 64 columns on: 64 * C71Ch =
    // 31C700h, so y is -50 + 49 = -1 with fraction C700h. "steep to the right" shows 39 rows, 10
    // to 48, and cuts the other 42. "mode 1 reduction" halves coordinates whose difference, 40000,
    // overflows a signed word.
    const Case cases[] = {
        {"shallow", false, 10, 10, 100, 50, 0, 8, 10, 10, ANY, 100, 50, 0x71C7, 91, ANY, ANY, ANY, ANY, ANY},
        {"shallow reversed", false, 100, 50, 10, 10, 0, 8, 10, 10, ANY, 100, 50, 0x71C7, 91, ANY, ANY, ANY, ANY, ANY},
        {"horizontal reversed", false, 100, 10, 10, 10, 0, 0, 10, ANY, ANY, 100, ANY, ANY, 91, ANY, ANY, ANY, ANY, ANY},
        {"point", false, 10, 10, 10, 10, 0, 9, ANY, ANY, ANY, ANY, ANY, ANY, 1, ANY, ANY, ANY, ANY, ANY},
        {"vertical", false, 10, -20, 10, 500, 0, 2, 10, 0, ANY, 10, 199, ANY, 200, ANY, ANY, ANY, ANY, ANY},
        {"across", false, -50, -50, 400, 300, 0, ANY, 14, -1, 0xC700, 270, 199, 0xC71C, 257, ANY, ANY, ANY, ANY, ANY},
        {"shallow leftward", false, -50, 100, 400, 50, 0, 7, 319, 59, 0x0012, 0, 94, ANY, 320, ANY, ANY, 6, 9, ANY},
        {"diagonal", false, 30, -10, -10, 30, 0, 3, 20, 0, ANY, 0, 20, ANY, 21, ANY, ANY, 10, ANY, ANY},
        {"steep from the left", false, -30, 10, 10, 90, 0, 6, 0, 70, ANY, 10, 90, 0x8000, 21, ANY, 60, ANY, ANY, ANY},
        {"steep to the right", false, 300, 10, 340, 90, 0, 6, ANY, ANY, ANY, 319, 48, ANY, 39, ANY, ANY, ANY, ANY, 42},
        {"flat above", false, 10, -5, 100, -5, 4, ANY, ANY, 0, ANY, ANY, 0, ANY, 0, 4, ANY, ANY, ANY, ANY},
        {"flat below", false, 10, 205, 100, 205, 8, ANY, ANY, 200, ANY, ANY, 200, ANY, 0, 8, ANY, ANY, ANY, ANY},
        {"below before classifying", false, 10, 200, 10, 300, 8, 255, ANY, 200, ANY, ANY, 300, ANY, 0, 8, ANY, ANY, ANY, ANY},
        {"above", false, 10, -30, 10, -1, 4, ANY, ANY, 0, ANY, ANY, -1, ANY, 0, 4, ANY, ANY, ANY, ANY},
        {"wholly left", false, -10, 10, -5, 50, 2, ANY, ANY, 10, ANY, ANY, 9, ANY, 0, 2, ANY, 41, ANY, ANY},
        {"wholly right", false, 330, 10, 350, 50, 1, ANY, ANY, ANY, ANY, ANY, ANY, ANY, 0, 1, ANY, ANY, ANY, 41},
        {"left, above to below", false, -300, -10, -100, 250, 2, ANY, ANY, 0, ANY, ANY, -1, ANY, 0, 2, ANY, 200, ANY, ANY},
        {"last column", false, 319, 10, 319, 50, 0, ANY, ANY, ANY, ANY, ANY, ANY, ANY, 41, ANY, ANY, ANY, ANY, ANY},
        {"first column beyond", false, 320, 10, 320, 50, 1, ANY, ANY, ANY, ANY, ANY, ANY, ANY, 0, 1, ANY, ANY, ANY, ANY},
        {"flat wholly left", false, -10, 10, -5, 10, 2, ANY, ANY, ANY, ANY, ANY, 9, ANY, 0, 2, ANY, 1, ANY, ANY},
        {"range reduction", false, -20000, -20000, 20000, 20000, 0, 4, 0, 0, ANY, 199, 199, ANY, 200, ANY, ANY, ANY, ANY, ANY},
        {"mode 1 across", true, -50, -50, 400, 300, 0, 8, ANY, ANY, ANY, ANY, ANY, ANY, 451, ANY, ANY, ANY, ANY, ANY},
        {"mode 1 flat above", true, 10, -5, 100, -5, 0, ANY, ANY, ANY, ANY, ANY, ANY, ANY, 91, ANY, ANY, ANY, ANY, ANY},
        {"mode 1 reduction", true, -20000, -20000, 20000, 20000, 0, ANY, -10000, -10000, ANY, 10000, 10000, ANY, 0x4E21, ANY, ANY, ANY, ANY, ANY},
    };
    for (const Case& c : cases) {
        M m;
        window(m);
        // Both entries take the same five arguments: the two end points, cut to signed words, and
        // the offset of the record to fill.
        CallResult r = m.call(c.edge ? Rid::geo_clip_edge : Rid::geo_clip_line,
                              {int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), REC});
        ASSERT_TRUE(r.returned) << c.what;
        // Coordinates are signed, since a start row may be -1. The fraction and the step need the
        // unsigned reader: C71Ch read as signed would be -14564 and never match the table.
        auto w = [&](int f) { return int(int16_t(m.ds_word(uint16_t(REC + f)))); };
        auto uw = [&](int f) { return int(m.ds_word(uint16_t(REC + f))); };
        auto b = [&](int f) { return int(m.byte(Cga::dgroup, uint16_t(REC + f))); };
        // Bytes 18 and 19 are the direction and the status; the rest are words. This list, want
        // and names must keep the same order and the same 14 entries, or a failure is reported
        // under the wrong field.
        const int got[] = {int(r.regs.AX), b(18), w(2), w(6), uw(4), w(8), w(10), uw(12), w(14), b(19), w(20), w(22), w(24), w(26)};
        const int want[] = {c.ax, c.direction, c.sx, c.sy, c.syf, c.ex, c.ey, c.step, c.count, c.status, c.lrb, c.lra, c.rrb, c.rra};
        const char* names[] = {"AX", "direction", "start x", "start y", "y fraction", "end x", "end y", "step", "count",
                               "status", "left before", "left after", "right before", "right after"};
        for (int i = 0; i < 14; i++) {
            if (want[i] != ANY) {
                EXPECT_EQ(got[i], want[i]) << c.what << ": " << names[i];
            }
        }
    }
}

// The routine finds where the line through two points reaches a given depth, and writes that point
// as a third vector. Two points at the same depth leave nothing to divide by, which is the stop
// checked at the end.
TEST(CgaClipLine, DepthCutsAndTheirStop) {
    struct Case {
        int px, py, pz, qx, qy, qz, z;
        int ox, oy;
    };
    // The result is Q + (P - Q) * (z - qz) / (pz - qz). Row one: (200 - 100) / (300 - 100) is a
    // half, so x = -100 + 100 = 0 and y = 20. Row two has a depth beyond both points and a ratio
    // of 2, which gives 300 and 80: the line is extended, not cut off. Row three needs unsigned
    // depths: 9000h is 36864, and 20380 / 36764 of 200 is 110, so x = 10.
    const Case cases[] = {
        {100, 40, 300, -100, 0, 100, 200, 0, 20},
        {100, 40, 300, -100, 0, 100, 500, 300, 80},
        {100, 40, 0x9000, -100, 0, 100, 0x5000, 10, 22},
    };
    for (const Case& c : cases) {
        M m;
        const int vals[] = {c.px, c.py, c.pz, c.qx, c.qy, c.qz};
        // P fills the words at VECS, Q those at VECS + 6; the result goes to VECS + 12, so it
        // overwrites neither input.
        for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(VECS + 2 * i), uint16_t(vals[i]));
        ASSERT_TRUE(m.call(Rid::geo_segment_at_depth, {VECS, VECS + 6, VECS + 12, uint16_t(c.z)}).returned);
        EXPECT_EQ(int16_t(m.ds_word(VECS + 12)), c.ox) << c.z;
        EXPECT_EQ(int16_t(m.ds_word(VECS + 14)), c.oy) << c.z;
        // The third word of the result is the requested depth itself, not an interpolated one.
        EXPECT_EQ(m.ds_word(VECS + 16), uint16_t(c.z));
    }
    M m;
    // Both depths are 300, so the divisor pz - qz is 0. The capture has to start before the call,
    // because the divide error's message is written while the routine runs.
    const int vals[] = {100, 40, 300, -100, 0, 300};
    for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(VECS + 2 * i), uint16_t(vals[i]));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(m.call(Rid::geo_segment_at_depth, {VECS, VECS + 6, VECS + 12, 200}).stopped);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "rekode: divide error at 22FF:3C12\n");
}

// A line that leaves the window at the bottom runs the bottom pass from
// 03F3 and its direction's case from the case's own place, each charged
// there; the case is one block there, the rest of 7's and 8's (past their
// sign test's jump) at the entry.
TEST(CgaClipLine, TheBottomPassChargesAtItsCases) {
    struct Case {
        int x1, y1, x2, y2;
        uint8_t direction;
        uint16_t at;
        uint64_t first;  // the case's first block
    };
    // The start points lie inside the window and the end rows, 210 or 250, lie below row 199, so
    // the bottom limit is the one these lines cross. Direction 2 is straight down, 3 and 4 are the
    // diagonals to the left and right, 5 and 6 the steep lines, 7 and 8 the shallow ones. For
    // example, 300,150 to 0,210 moves 300 columns in 60 rows to the left, which is 7.
    const Case cases[] = {
        {50, 100, 50, 250, 2, 0x041D, 2},   {200, 100, 50, 250, 3, 0x0423, 3}, {50, 100, 200, 250, 4, 0x042C, 3},
        {100, 100, 50, 250, 5, 0x0435, 12}, {50, 100, 100, 250, 6, 0x0459, 12}, {300, 150, 0, 210, 7, 0x0478, 4},
        {0, 150, 300, 210, 8, 0x04A1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << int(c.direction));
        M m;
        window(m);
        // Created after the window is set and before the call, so that the blocks looked up below
        // are the clipper's.
        EntryCharge charge;
        CallResult r = m.call(Rid::geo_clip_line, {int16_t(c.x1), int16_t(c.y1), int16_t(c.x2), int16_t(c.y2), REC});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.byte(Cga::dgroup, uint16_t(REC + line_rec::direction)), c.direction);
        EXPECT_EQ(charge.block_at(0x03F3), 9u);  // the rows below, the direction, the jump
        EXPECT_EQ(charge.block_at(c.at), c.first);
        // The offsets stand in the order in which the blocks were charged, so a neighbour in this
        // list is the block that ran next. The assertions on pass and pass + 1 keep the indexing
        // below inside the vector.
        const std::vector<uint16_t> places = charge.offsets();
        const auto pass = std::find(places.begin(), places.end(), uint16_t(0x03F3));
        ASSERT_NE(pass, places.end());
        ASSERT_NE(pass + 1, places.end());
        EXPECT_EQ(pass[1], c.at) << "the case follows the pass's jump";
        EXPECT_EQ(std::count(places.begin(), places.end(), c.at), 1) << "one block at the case's start";
        if (c.direction >= 7) {
            ASSERT_NE(pass + 2, places.end());
            EXPECT_EQ(pass[2], M::far_to(Rid::geo_clip_line).off) << "the rest of the case";
        }
    }
}

}  // namespace JABWELL_TEST_ID
