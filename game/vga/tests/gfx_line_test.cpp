// The line drawer against the closed form of each walk: pixel i of a record
// lies at the start point plus i steps, every coordinate rounded half up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

constexpr uint16_t REC = 0x9000;

struct Record {
    uint16_t frac_x;
    int16_t x;
    uint16_t frac_y;
    int16_t y;
    uint16_t slope, count, colour, direction;
};

void put(M& m, const Record& r) {
    const uint16_t w[] = {r.frac_x, uint16_t(r.x), r.frac_y, uint16_t(r.y), 0xDEAD, 0xBEEF, r.slope, r.count,
                          r.colour, r.direction, 0x1234, 0x1234, 0x1234, 0x1234};
    for (int i = 0; i < 14; i++) m.set_ds_word(uint16_t(REC + 2 * i), w[i]);
}

int rounded(int64_t fixed) { return int(std::floor((double(fixed) + 32768.0) / 65536.0)); }

// The closed form: pixel i of each walk.
void reference_line(Picture& p, const Record& r) {
    const int64_t x0 = int64_t(r.x) * 65536 + r.frac_x, y0 = int64_t(r.y) * 65536 + r.frac_y;
    const int rx = rounded(x0), ry = rounded(y0);
    const uint8_t c = uint8_t(r.colour);
    if (r.direction == 9) {
        p.at(rx, ry) = c;
        return;
    }
    for (int i = 0; i < r.count; i++) switch (r.direction) {
        case 0:
        case 1: p.at(rx + i, ry) = c; break;
        case 2: p.at(rx, r.y + i) = c; break;
        case 3: p.at(rx - i, r.y + i) = c; break;
        case 4: p.at(rx + i, r.y + i) = c; break;
        case 5: p.at(rounded(x0 - int64_t(i) * r.slope), r.y + i) = c; break;
        case 6: p.at(rounded(x0 + int64_t(i) * r.slope), r.y + i) = c; break;
        case 7: p.at(rx - i, rounded(y0 + int64_t(i) * r.slope)) = c; break;
        case 8: p.at(rx + i, rounded(y0 + int64_t(i) * r.slope)) = c; break;
        }
}

CallResult draw(M& m, const Record& r) {
    put(m, r);
    return m.call(Rid::gfx_draw_line, {REC});
}

TEST(VgaDrawLine, RandomRecordsFollowTheClosedForm) {
    std::mt19937 rng(19);
    M m;
    paint_ground(m, SCREEN);
    select(m, SCREEN);
    Picture want = snapshot(m, SCREEN);
    for (int n = 0; n < 400; n++) {
        Record r{};
        r.direction = uint16_t(rng() % 10);
        r.frac_x = uint16_t(rng()), r.frac_y = uint16_t(rng());
        r.count = uint16_t(rng() % 60);
        r.colour = uint16_t(rng());
        r.slope = uint16_t(rng());
        // Keep every pixel on the screen: 60 steps either way from the middle.
        r.x = int16_t(100 + rng() % 120), r.y = int16_t(20 + rng() % 100);
        reference_line(want, r);
        ASSERT_TRUE(draw(m, r).returned) << n;
        ASSERT_EQ(first_difference(snapshot(m, SCREEN), want), -1) << "record " << n << " code " << r.direction;
    }
    save_png(snapshot(m, SCREEN), "gfx_draw_line_random");
}

TEST(VgaDrawLine, WorkedCases) {
    struct Case {
        Record r;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {{0x8000, 10, 0, 3, 0, 1, 7, 1}, {{11, 3}}},               // 10.5 rounds up
        {{0x7FFF, 10, 0, 3, 0, 1, 7, 1}, {{10, 3}}},               // 10.4999 stays
        {{0, 4, 0xC000, 2, 0, 1, 7, 2}, {{4, 2}}},                 // code 2: the integer row
        {{0, 4, 0xC000, 2, 0, 1, 7, 8}, {{4, 3}}},                 // code 8: the rounded row
        {{0, 5, 0, 2, 0x8000, 5, 7, 6}, {{5, 2}, {6, 3}, {6, 4}, {7, 5}, {7, 6}}},
        {{0, 5, 0, 2, 0x8000, 5, 7, 5}, {{5, 2}, {5, 3}, {4, 4}, {4, 5}, {3, 6}}},
        {{0, 5, 0, 2, 0, 0, 7, 9}, {{5, 2}}},                      // code 9 ignores a count of 0
        {{0, 5, 0, 2, 0, 0, 7, 0}, {}},
        {{0, 5, 0, 2, 0, 0, 7, 1}, {}},
        {{0, 5, 0, 2, 0, 0, 7, 4}, {}},
    };
    for (const Case& c : cases) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        Picture want = snapshot(m, SMALL);
        for (auto [x, y] : c.pixels) want.at(x, y) = 7;
        ASSERT_TRUE(draw(m, c.r).returned);
        EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1) << "code " << c.r.direction << " x " << c.r.x;
    }
}

// The start's two words are loaded before the frame takes the accumulator:
// a whole x changed in the record as the x accumulator (BP-2) is stored
// does not move the pixel.
TEST(VgaDrawLine, TheStartIsReadBeforeTheAccumulatorIsStored) {
    M m;
    paint_ground(m, SMALL);
    select(m, SMALL);
    Picture want = snapshot(m, SMALL);
    want.at(5, 2) = 7;
    put(m, Record{0, 5, 0, 2, 0, 0, 7, 9});
    // The record's word, then the return address (4 bytes) and BP below it.
    const uint16_t x_acc = uint16_t(M::STACK_TOP - 2 - 4 - 2 - 2);
    cpu_write_watch_hook = [](uint32_t, uint16_t) { cpu_write_word(Vga::dgroup, REC + 2, 9); };
    cpu_set_write_watch(cpu_linear(cpu_regs.SS, x_acc));
    const CallResult r = m.call(Rid::gfx_draw_line, {REC});
    cpu_set_write_watch(0xFFFFFFFFu);
    cpu_write_watch_hook = nullptr;
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.ds_word(REC + 2), 9) << "the watch saw the store";
    EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1);
}

// After the dispatch each walk reads what its own steps name, in their
// order, up to its first row word: the run and the walks take the count and
// the colour first (the steep walks the step after them, the shallow ones
// before the colour), the single pixel its row and column first; the row
// walks start at the record's whole y, the others at the rounded y, each row
// number read before the table cell it is added to.
TEST(VgaDrawLine, EachWalkReadsItsOwnWordsInTheOrderOfItsSteps) {
    const uint32_t bp = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 2 - 4 - 2));
    const uint32_t rec = cpu_linear(Vga::dgroup, REC), rows = cpu_linear(CS, SMALL.row_table);
    const std::string run = "count colour ry table row rx ", rows_walk = "count colour rx iy table row ",
                      steep = "count colour step rx iy table row ", shallow = "count step colour rx ry table row ";
    const std::string want[] = {run, run, rows_walk, rows_walk, rows_walk, steep, steep, shallow, shallow,
                                "ry table row rx colour "};
    for (uint16_t code = 0; code <= 9; code++) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        put(m, Record{0, 8, 0, 2, 0x4000, 2, 7, code});
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_draw_line, {REC}).returned) << code;
            bool dispatched = false;
            for (const ReadSeen& r : log.all()) {
                const char* name = r.linear == rec + 18 ? "direction"
                                   : r.linear == rec + 14 ? "count"
                                   : r.linear == rec + 6 ? "iy"
                                   : r.linear == bp - 4 ? "rx"
                                   : r.linear == bp - 8 ? "ry"
                                   : r.linear == bp - 10 ? "step"
                                   : r.linear == bp - 14 ? "colour"
                                   : r.linear == cpu_linear(CS, uint16_t(CURRENT + 10)) ? "table"
                                   : r.linear >= rows && r.linear < rows + 2 * SMALL.height ? "row"
                                                                                             : nullptr;
                if (!name) continue;
                if (dispatched) seen += std::string(name) + " ";
                if (std::string(name) == "direction") dispatched = true;
            }
        }
        seen.resize(std::min(seen.size(), want[code].size()));
        EXPECT_EQ(seen, want[code]) << "code " << code;
    }
}

TEST(VgaDrawLine, DirectionWordAboveNineStops) {
    M m;
    select(m, SMALL);
    CallResult r = draw(m, Record{0, 1, 0, 1, 0, 1, 7, 0x00FF});
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(r.returned);
}

TEST(VgaDrawLine, CodeThreePassesItsInnerEntry) {
    M m;
    select(m, SMALL);
    m.traces.clear();
    ASSERT_TRUE(draw(m, Record{0, 9, 0, 1, 0, 3, 7, 3}).returned);
    EXPECT_EQ(m.traces, (std::vector<uint32_t>{0x2AFC42EC, 0x2AFC43A8}));
}

TEST(VgaDrawLine, CyclesAndPollsFollowTheBlockCharges) {
    struct Case {
        Record r;
        uint64_t cycles;
        int polls;
    };
    const Case cases[] = {
        {{0, 2, 0, 1, 0, 3, 7, 2}, 27 + 6 + 3 * 4 + 5, 2},
        {{0, 9, 0, 1, 0, 3, 7, 3}, 27 + 6 + 3 * 5 + 5, 2},
        {{0, 2, 0, 1, 0x4000, 4, 7, 6}, 27 + 7 + 4 * 6 + 5, 3},
        {{0, 9, 0, 1, 0x4000, 4, 7, 7}, 27 + 4 + 4 * 9 + 5, 3},
        {{0, 2, 0, 1, 0, 5, 7, 1}, 27 + 13 + 5, 0},
        {{0, 2, 0, 1, 0, 5, 7, 9}, 27 + 12, 0},
    };
    for (const Case& c : cases) {
        M m;
        select(m, SMALL);
        cpu_countdown = 1'000'000;
        uint64_t before = cpu_cycles;
        ASSERT_TRUE(draw(m, c.r).returned);
        EXPECT_EQ(cpu_cycles - before, c.cycles) << "code " << c.r.direction;
        EXPECT_EQ(1'000'000 - cpu_countdown, c.polls) << "code " << c.r.direction;
    }
}

}  // namespace
