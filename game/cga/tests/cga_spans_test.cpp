// The CGA span fills and the filled circle against per-pixel models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/kit/testing/read_log.h"
#include "game/common/geometry/draw_context.h"
#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t LEFTS = 0x8100, RIGHTS = 0x8400;  // the test's span tables in DGROUP
constexpr uint16_t LISTS = 0x9800;                   // the circle's half-width lists

int pattern_pixel(uint16_t pattern, int x, int y) {
    const uint8_t b = (y & 1) ? uint8_t(pattern) : uint8_t(pattern >> 8);
    return (b >> (6 - 2 * (x & 3))) & 3;
}

struct Span {
    int16_t l, r;
};

void write_spans(M& m, const std::vector<Span>& spans) {
    for (size_t i = 0; i < spans.size(); i++) {
        m.poke_word(Cga::dgroup, uint16_t(LEFTS + 2 * i), uint16_t(spans[i].l));
        m.poke_word(Cga::dgroup, uint16_t(RIGHTS + 2 * i), uint16_t(spans[i].r));
    }
}

void model_spans(Image& p, const std::vector<Span>& spans, int y0, int rows, uint16_t pattern) {
    for (int i = 0; i < rows; i++)
        for (int x = spans[size_t(i)].l; x <= spans[size_t(i)].r; x++) p.set(x, y0 + i, pattern_pixel(pattern, x, y0 + i));
}

TEST(CgaSpans, SpansAtEveryPhaseAndLength) {
    for (const Surface& s : {SURFACE, SCREEN})
        for (int16_t n : {1, 2, 3, 4, 5, 7, 33})
            for (int16_t p = 0; p < 4; p++)
                for (int16_t y0 : {2, 3}) {
                    // Four rows: the span, one empty (right below left), the span moved by one, the span again.
                    const int16_t l = int16_t(p + 1);
                    const std::vector<Span> spans = {{l, int16_t(l + n - 1)}, {int16_t(l + 3), l},
                                                     {int16_t(l + 1), int16_t(l + n)}, {l, int16_t(l + n - 1)}};
                    if (l + n >= s.width()) continue;
                    M m;
                    prepare(m, s, whole(s));
                    paint_ground(m, s);
                    write_spans(m, spans);
                    Image want = snapshot(m, s);
                    model_spans(want, spans, y0, 4, 0x55AA);
                    ASSERT_TRUE(m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, y0, int16_t(4), 0x55AA}).returned);
                    expect_picture(m, want, "spans " + std::to_string(p) + " " + std::to_string(n),
                                   s.screen && n == 33 && p == 1 && y0 == 3 ? "spans" : "");
                }
}

// The count is tested for 0 before the rows and by DEC and JG after each:
// 0 draws nothing, a count below 0 (8000h among them) the first row alone.
TEST(CgaSpans, ACountOfZeroDrawsNothingAndOneBelowZeroTheFirstRow) {
    for (int16_t rows : {int16_t(0), int16_t(-1), int16_t(-32768)}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_spans(m, {{0, 20}, {0, 20}});
        Image want = snapshot(m, SURFACE);
        if (rows != 0) model_spans(want, {{0, 20}}, 1, 1, 0xFFFF);
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, int16_t(1), rows, 0xFFFF}).returned);
        expect_picture(m, want, "count " + std::to_string(rows));
        if (rows == 0) {
            EXPECT_TRUE(m.writes().empty());
        }
    }
}

// Every row pays for what it runs beyond an empty row: its span's set-up,
// the masks and the merge of its first byte, the whole bytes' count and
// store, a last byte's test and merge; and every row, empty ones too, its
// head and its end (the pointers stepped, the pattern word's bytes
// exchanged, the count's DEC and JG). Lower bounds of a few instructions a
// step: none of these stretches is free.
TEST(CgaSpans, EveryRowChargesWhatItRuns) {
    auto cost = [](const std::vector<Span>& spans) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_spans(m, spans);
        const uint64_t start = cpu_cycles;
        EXPECT_TRUE(m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, int16_t(1), int16_t(spans.size()), 0xFFFF}).returned);
        return cpu_cycles - start;
    };
    const Span empty{5, 4};
    const uint64_t one_empty = cost({empty});
    EXPECT_GE(cost({empty, empty}) - one_empty, 7u + 6u) << "an empty row: its head and its end";
    const struct {
        Span s;
        uint64_t least;  // beyond an empty row
        const char* what;
    } cases[] = {
        {{1, 2}, 8 + 2 + 4, "inside its first byte: both masks and a merge"},
        {{4, 7}, 8 + 1 + 4, "one whole first byte, merged"},
        {{4, 11}, 8 + 1 + 4 + 1 + 4 + 2, "a first byte and a whole byte stored"},
        {{4, 13}, 8 + 1 + 4 + 1 + 4 + 2 + 1 + 4, "a first byte, a whole byte, a last byte merged"},
    };
    for (const auto& c : cases) EXPECT_GE(cost({c.s}) - one_empty, c.least) << c.what;
}

// ---- Pattern spans: the stipple's pixels only, columns from the byte offsets.

constexpr uint16_t STIPPLE_TABLE_FF = 0xFF, STIPPLE_TABLE_0 = 0x00;

void model_pattern_spans(Image& p, const std::vector<Span>& spans, int y0, int rows, uint16_t pattern, uint16_t stipple) {
    for (int i = 0; i < rows; i++) {
        const int y = y0 + i;
        const uint16_t e = widen((y & 1) ? uint8_t(stipple >> 8) : uint8_t(stipple));
        for (int x = spans[size_t(i)].l; x <= spans[size_t(i)].r; x++) {
            const uint16_t at = uint16_t(p.s.row(y) + (x >> 2));
            const uint8_t t = (at & 1) ? uint8_t(e) : uint8_t(e >> 8);
            if ((t >> (6 - 2 * (x & 3))) & 3) p.set(x, y, pattern_pixel(pattern, x, y));
        }
    }
}

void expect_pattern_spans(const Surface& s, const std::vector<Span>& spans, int16_t y0, uint16_t pattern,
                          uint16_t stipple, bool as_argument, const std::string& png = "") {
    M m;
    prepare(m, s, whole(s));
    paint_ground(m, s);
    write_spans(m, spans);
    Image want = snapshot(m, s);
    const int16_t rows = int16_t(spans.size());
    model_pattern_spans(want, spans, y0, rows, pattern, stipple);
    CallResult r;
    EntryCharge charge;
    if (as_argument) {
        r = m.call(Rid::gfx_fill_spans_with_pattern_cga, {LEFTS, RIGHTS, y0, rows, pattern, stipple});
        EXPECT_EQ(m.ds_word(Cga::ds::poly_pattern), stipple);
    } else {
        m.set_ds_word(Cga::ds::poly_pattern, stipple);
        r = m.call(Rid::gfx_fill_spans_pattern_cga, {LEFTS, RIGHTS, y0, rows, pattern});
    }
    ASSERT_TRUE(r.returned);
    // The exit: POP DI; POP SI; MOV SP,BP; POP BP; RETF.
    ASSERT_FALSE(charge.charges().empty());
    EXPECT_EQ(charge.charges().back(), 5u);
    expect_picture(m, want, "pattern spans from row " + std::to_string(y0), png);
    // The row stipple words end as those of the row after the last.
    const int next = y0 + rows;
    const uint8_t next_byte = (next & 1) ? uint8_t(stipple >> 8) : uint8_t(stipple);
    EXPECT_EQ(m.ds_word(Cga::ds::pspan_row_stipple), uint16_t(widen(next_byte) << 8 | widen(next_byte) >> 8));
}

TEST(CgaSpans, PatternSpansPaintTheStipplesPixels) {
    for (const Surface& s : {SURFACE, SCREEN})
        for (int16_t n : {1, 2, 3, 4, 5, 7, 33})
            for (int16_t p = 0; p < 4; p++) {
                const int16_t l = int16_t(p + 1);
                if (l + n >= s.width()) continue;
                const std::vector<Span> spans = {{l, int16_t(l + n - 1)}, {int16_t(l + 2), l}, {l, int16_t(l + n)},
                                                 {int16_t(l + 1), int16_t(l + n - 1)}};
                for (int16_t y0 : {2, 5})
                    expect_pattern_spans(s, spans, y0, 0x1BE4, 0x5AC3, (n & 1) != 0,
                                         s.screen && n == 33 && p == 2 && y0 == 5 ? "pattern_spans" : "");
            }
}

TEST(CgaSpans, FullAndEmptyStipplesAndSeamlessNeighbours) {
    // A stipple whose entry is FFFFh paints the whole span; 0 paints nothing.
    expect_pattern_spans(SCREEN, {{3, 40}, {3, 40}}, 4, 0xAAAA, STIPPLE_TABLE_FF * 0x0101, false);
    expect_pattern_spans(SCREEN, {{3, 40}, {3, 40}}, 4, 0xAAAA, STIPPLE_TABLE_0, false);
    // Two polygons side by side give the picture of one.
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    m.set_ds_word(Cga::ds::poly_pattern, 0x96A5);
    write_spans(m, {{0, 13}, {2, 17}, {1, 9}});
    ASSERT_TRUE(m.call(Rid::gfx_fill_spans_pattern_cga, {LEFTS, RIGHTS, int16_t(3), int16_t(3), 0xFFFF}).returned);
    write_spans(m, {{14, 30}, {18, 33}, {10, 27}});
    ASSERT_TRUE(m.call(Rid::gfx_fill_spans_pattern_cga, {LEFTS, RIGHTS, int16_t(3), int16_t(3), 0xFFFF}).returned);
    const Image two = snapshot(m, SURFACE);
    M one;
    prepare(one, SURFACE, whole(SURFACE));
    one.set_ds_word(Cga::ds::poly_pattern, 0x96A5);
    write_spans(one, {{0, 30}, {2, 33}, {1, 27}});
    ASSERT_TRUE(one.call(Rid::gfx_fill_spans_pattern_cga, {LEFTS, RIGHTS, int16_t(3), int16_t(3), 0xFFFF}).returned);
    EXPECT_EQ(first_difference(two, snapshot(one, SURFACE)), -1);
}

// The pattern body tests its count after a row, DEC and JG: a count of 0 or
// below draws the first row, as a count of 1 does, and no other; -32768,
// whose decrement overflows, among them.
TEST(CgaSpans, APatternCountBelowOneDrawsTheFirstRowOnly) {
    const auto drawn = [](Rid entry, int16_t rows) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_spans(m, {{0, 20}, {3, 30}});
        m.set_ds_word(Cga::ds::poly_pattern, 0x5AC3);
        EXPECT_TRUE(m.call(entry, {LEFTS, RIGHTS, int16_t(1), rows, 0x1BE4, 0x5AC3}).returned);
        return snapshot(m, SURFACE);
    };
    for (Rid entry : {Rid::gfx_fill_spans_pattern_cga, Rid::gfx_fill_spans_with_pattern_cga}) {
        const Image one = drawn(entry, 1);
        EXPECT_NE(first_difference(one, drawn(entry, 2)), -1) << "the second row is drawn with a count of 2";
        for (int16_t rows : {0, -1, -32767, INT16_MIN})
            EXPECT_EQ(first_difference(drawn(entry, rows), one), -1) << rows;
    }
}

// DGROUP's span tables and edge tables served from A000h with DS pointed there, every read
// listed: per row the left and right entries, then the first byte's count before its mask.
// The pattern entries' own instructions before the body at 88BDh: the
// frame's five (the eight bytes from 88B5h to 88BDh), and from 88A4h the
// stipple word stored through AX and the jump.
TEST(CgaSpans, ThePatternEntriesChargeTheirOwnInstructions) {
    for (Rid entry : {Rid::gfx_fill_spans_pattern_cga, Rid::gfx_fill_spans_with_pattern_cga}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        m.poke_word(Cga::dgroup, LEFTS, 4);
        m.poke_word(Cga::dgroup, RIGHTS, 9);
        EntryCharge charge;
        const CallResult r = entry == Rid::gfx_fill_spans_pattern_cga
                                 ? m.call(entry, {LEFTS, RIGHTS, int16_t(2), int16_t(1), 0xFFFF})
                                 : m.call(entry, {LEFTS, RIGHTS, int16_t(2), int16_t(1), 0xFFFF, 0xFFFF});
        ASSERT_TRUE(r.returned);
        const std::vector<uint16_t> offsets = charge.offsets();
        const std::vector<uint64_t> charges = charge.charges();
        uint64_t before = 0;
        size_t i = 0;
        for (; i < offsets.size() && offsets[i] != 0x88BD; i++) before += charges[i];
        ASSERT_LT(i, offsets.size());
        EXPECT_EQ(before, entry == Rid::gfx_fill_spans_pattern_cga ? 5u : 8u) << Cga::addr[size_t(entry)].name;
        EXPECT_EQ(charge.block_at(0x88BD), 18u) << "the body's set-up up to the row's parity test";
    }
}

// What a span adds to an empty row, exactly: the span's set-up (10), then
// by case the edge masks, the merge under a mask (6: one read, XOR, AND,
// XOR, one write) and the way out; the whole bytes' count, the pattern byte
// and the repeated store (5; its repetitions are the kit's charge, left out
// here with the waits); the last byte's count and test (3); a last byte's
// mask (2) and merge.
TEST(CgaSpans, EachSpanChargesItsMerges) {
    auto cost = [](const std::vector<Span>& spans) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_spans(m, spans);
        const uint64_t start = cpu_cycles, waits = cpu_video_wait_cycles;
        EXPECT_TRUE(m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, int16_t(1), int16_t(spans.size()), 0xFFFF}).returned);
        return (cpu_cycles - start) - (cpu_video_wait_cycles - waits);
    };
    const uint64_t empty = cost({{5, 4}});
    const struct {
        Span s;
        uint64_t steps;
        const char* what;
    } cases[] = {
        {{1, 2}, 10 + 2 + 6 + 1, "inside its first byte: both masks and a merge"},
        {{4, 7}, 10 + 1 + 6 + 1, "one whole first byte, merged"},
        {{4, 11}, 10 + 1 + 6 + 1 + 5 + 3, "a first byte and a whole byte stored"},
        {{4, 13}, 10 + 1 + 6 + 1 + 5 + 3 + 2 + 6, "a first byte, a whole byte, a last byte merged"},
    };
    for (const auto& c : cases) EXPECT_EQ(cost({c.s}) - empty, c.steps) << c.what;
}

// The plain spans' entry up to the rows: the frame's four, CLD, the colour
// word, the parity's test and jump (XCHG on an even row), the row's table
// entry in three, the segment, the count's test and jump.
TEST(CgaSpans, TheEntryChargesItsSetUp) {
    for (int16_t y : {1, 2}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_spans(m, {{4, 9}});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, y, int16_t(1), 0xFFFF}).returned);
        EXPECT_EQ(charge.cycles(), y == 2 ? 15u : 14u) << "first row " << y;
    }
}

// Each row of the pattern body charges the path it takes between its head
// (890Ch) and its end (89C9h): the span's set-up, then a case's masks,
// paint and way out (a one-byte span's JMP to the row's end, the first
// byte's INC), the whole bytes' count and its test, a block a whole byte,
// the last byte's count and test, a block for a last byte. An empty row
// goes straight to the end.
TEST(CgaSpans, PatternRowsChargeTheirCases) {
    struct Row {
        Span s;
        std::vector<uint64_t> charges;  // after the head's, before the end's
    };
    const Row rows[] = {
        {{1, 2}, {12, 12}},                   // ends inside its first byte
        {{4, 7}, {12, 11}},                   // ends with its first byte
        {{1, 13}, {12, 11, 4, 11, 11, 3, 11}},  // two whole bytes and a last byte
        {{0, 4}, {12, 11, 4, 3, 11}},           // no whole byte, a last byte
        {{0, 7}, {12, 11, 4, 11, 3}},           // one whole byte, no last byte
        {{5, 4}, {}},                         // empty
    };
    std::vector<Span> spans;
    for (const Row& r : rows) spans.push_back(r.s);
    for (Rid entry : {Rid::gfx_fill_spans_pattern_cga, Rid::gfx_fill_spans_with_pattern_cga}) {
        SCOPED_TRACE(Cga::addr[size_t(entry)].name);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_spans(m, spans);
        m.set_ds_word(Cga::ds::poly_pattern, 0x5AC3);
        EntryCharge charge;
        ASSERT_TRUE(m.call(entry, {LEFTS, RIGHTS, int16_t(2), int16_t(std::size(rows)), 0xFFFF, 0x5AC3}).returned);
        const std::vector<uint16_t> offsets = charge.offsets();
        const std::vector<uint64_t> charges = charge.charges();
        std::vector<std::vector<uint64_t>> got;
        for (size_t i = 0; i < offsets.size(); i++) {
            if (offsets[i] != 0x890C) continue;
            EXPECT_EQ(charges[i], 10u) << "the row's head";
            std::vector<uint64_t> row;
            for (i++; i < offsets.size() && offsets[i] != 0x89C9; i++) row.push_back(charges[i]);
            ASSERT_LT(i, offsets.size());
            EXPECT_EQ(charges[i], 12u) << "the row's end";
            got.push_back(row);
        }
        ASSERT_EQ(got.size(), std::size(rows));
        for (size_t k = 0; k < got.size(); k++) EXPECT_EQ(got[k], rows[k].charges) << "row " << k;
    }
}

TEST(CgaSpans, EdgeTablesReadCountFirst) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    write_spans(m, {{1, 2}, {1, 13}, {4, 3}});  // inside the first byte; past it to a partial byte; empty
    for (uint32_t off = 0x8000; off < 0x9000; off++)
        cpu_memory[M::lin(0xA000, uint16_t(off))] = cpu_memory[M::lin(Cga::dgroup, uint16_t(off))];
    cpu_regs.DS = 0xA000;
    std::vector<uint16_t> reads;
    {
        PlanarReads watch;
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, int16_t(1), int16_t(3), 0xFFFF}).returned);
        reads = watch.offsets;
    }
    cpu_regs.DS = Cga::dgroup;
    const uint16_t first = Cga::ds::span_first_counts, left = Cga::ds::span_left_masks, right = Cga::ds::span_right_masks;
    const uint8_t k = m.byte(Cga::dgroup, uint16_t(first + 1));  // pixels 1 to 3 of the first byte
    const int rest = 13 - k;
    const std::vector<uint16_t> want = {
        LEFTS, LEFTS + 1, RIGHTS, RIGHTS + 1, uint16_t(first + 1), uint16_t(left + 1), uint16_t(right + 2 + 1 - 1),
        LEFTS + 2, LEFTS + 3, RIGHTS + 2, RIGHTS + 3, uint16_t(first + 1), uint16_t(left + 1), uint16_t(right + (rest & 3) - 1),
        LEFTS + 4, LEFTS + 5, RIGHTS + 4, RIGHTS + 5};
    EXPECT_EQ(reads, want);
}

// The pattern rows read each row's table-2 word before its table-1 word,
// each through its pointer in the frame, and step both pointers and the
// count there; both entries run the same rows.
TEST(CgaSpans, PatternRowsReadTheRightXBeforeTheLeft) {
    for (const bool with : {false, true}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_spans(m, {{1, 13}, {2, 9}});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE((with ? m.call(Rid::gfx_fill_spans_with_pattern_cga,
                                       {LEFTS, RIGHTS, int16_t(1), int16_t(2), 0xFFFF, 0x1234})
                              : m.call(Rid::gfx_fill_spans_pattern_cga, {LEFTS, RIGHTS, int16_t(1), int16_t(2), 0xFFFF}))
                            .returned);
            seen = log.all();
        }
        const uint32_t bp = cpu_linear(Cga::dgroup, uint16_t(RoutineMachine::STACK_TOP - (with ? 18 : 16)));
        const uint32_t lefts = cpu_linear(Cga::dgroup, LEFTS), rights = cpu_linear(Cga::dgroup, RIGHTS);
        std::string got;
        for (const ReadSeen& r : seen)
            got += r.linear == bp + 6 ? "L" : r.linear == bp + 8 ? "R" : r.linear == bp + 0x0C ? "N"
                 : r.linear - lefts < 4 ? "l" : r.linear - rights < 4 ? "r" : "";
        EXPECT_EQ(got, "RrLl" "LRN" "RrLl" "LRN") << (with ? "88A4" : "88B5");
    }
}

// Each painted byte's mask is loaded before the stipple byte of its column
// is ANDed in: the first byte's count and left mask, then its stipple; the
// whole bytes' stipples; the last byte's right mask, then its stipple.
TEST(CgaSpans, PatternRowsLoadEachMaskBeforeTheStippleByte) {
    for (const bool with : {false, true}) {
        SCOPED_TRACE(with ? "88A4" : "88B5");
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_spans(m, {{1, 13}, {1, 2}});  // a first, two whole and a last byte; one inside its first byte
        m.set_ds_word(Cga::ds::poly_pattern, 0x5AC3);
        std::string got;
        {
            ReadLog log;
            ASSERT_TRUE((with ? m.call(Rid::gfx_fill_spans_with_pattern_cga,
                                       {LEFTS, RIGHTS, int16_t(1), int16_t(2), 0xFFFF, 0x5AC3})
                              : m.call(Rid::gfx_fill_spans_pattern_cga, {LEFTS, RIGHTS, int16_t(1), int16_t(2), 0xFFFF}))
                            .returned);
            const auto in = [](const ReadSeen& r, uint16_t at, uint32_t n) {
                return r.width == 1 && r.linear - cpu_linear(Cga::dgroup, at) < n;
            };
            for (const ReadSeen& r : log.all())
                got += in(r, Cga::ds::pspan_first_counts, 4) ? "C" : in(r, Cga::ds::pspan_left_masks, 4) ? "L"
                     : in(r, Cga::ds::pspan_right_masks, 3) ? "R" : in(r, Cga::ds::pspan_row_stipple, 2) ? "S" : "";
        }
        EXPECT_EQ(got, "CLS" "S" "S" "RS" "CLRS");
    }
}

// The plain spans take the colour word before the first row, whose parity
// says whether its bytes are exchanged, and then the row's table entry.
TEST(CgaSpans, TheColourWordIsReadBeforeTheFirstRow) {
    for (int16_t y0 : {2, 3}) {
        SCOPED_TRACE(y0);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        write_spans(m, {{1, 13}});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, y0, int16_t(1), 0x55AA}).returned);
            seen = log.all();
        }
        const uint32_t bp = cpu_linear(Cga::dgroup, uint16_t(RoutineMachine::STACK_TOP - 16));
        const uint32_t rows = cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::row_table));
        std::string got;
        for (const ReadSeen& r : seen) got += r.linear == bp + 0x0E ? "P" : r.linear == bp + 0x0A ? "y" : r.linear == rows ? "T" : "";
        EXPECT_EQ(got, "PyT");
    }
}

TEST(CgaSpans, ScreenAccessesAreTheGames) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    write_spans(m, {{1, 13}});  // a merged byte, two stored, a merged byte
    {
        ScreenAccesses accesses;
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, int16_t(0), int16_t(1), 0xFFFF}).returned);
        EXPECT_EQ(accesses.count, 2u + 2u + 2u);
    }
    ScreenAccesses accesses;  // every byte painted in one read and one write
    ASSERT_TRUE(m.call(Rid::gfx_fill_spans_with_pattern_cga, {LEFTS, RIGHTS, int16_t(0), int16_t(1), 0xFFFF, 0xFFFF}).returned);
    EXPECT_EQ(accesses.count, 4u * 2u);
}

// The pattern rows paint each byte of a span in one read and one write,
// the write landing the byte's final value: the edge bytes, a whole byte
// and a last byte of the span from x 1 to 13.
TEST(CgaSpans, PatternRowsReadAndWriteEachByteOnce) {
    constexpr uint16_t PATTERN = 0x1BE4, STIPPLE = 0x5AC3;
    for (Rid entry : {Rid::gfx_fill_spans_pattern_cga, Rid::gfx_fill_spans_with_pattern_cga})
        for (uint16_t column = 0; column < 4; column++) {
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            paint_ground(m, SURFACE);
            write_spans(m, {{1, 13}});
            m.set_ds_word(Cga::ds::poly_pattern, STIPPLE);
            Image want = snapshot(m, SURFACE);
            model_pattern_spans(want, {{1, 13}}, 3, 1, PATTERN, STIPPLE);
            const uint32_t at = cpu_linear(SURFACE.seg, uint16_t(SURFACE.row(3) + column));
            size_t reads = 0;
            const std::vector<uint16_t> before = words_seen_at_writes(at, at, [&] {
                ReadLog log;
                ASSERT_TRUE(m.call(entry, {LEFTS, RIGHTS, int16_t(3), int16_t(1), PATTERN, STIPPLE}).returned);
                reads = log.within(at, at + 1).size();
            });
            const std::string what = std::string(Cga::addr[size_t(entry)].name) + " column " + std::to_string(column);
            EXPECT_EQ(reads, 1u) << what;
            EXPECT_EQ(before.size(), 1u) << what;
            expect_picture(m, want, what);
        }
}

// The plain fill keeps no register for its table pointers or its count:
// the count is tested in its argument word, then each row loads the left
// pointer and the left x, the right pointer and the right x, and its end
// moves both pointers and the count on in place.
TEST(CgaSpans, PlainRowsTakeTheirPointersAndCountFromTheArguments) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    write_spans(m, {{1, 13}, {5, 4}});  // a span, an empty row
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, int16_t(1), int16_t(2), 0xFFFF});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    const uint16_t args = uint16_t(RoutineMachine::STACK_TOP - 10);
    const uint32_t bp = cpu_linear(Cga::dgroup, uint16_t(args - 6));
    const uint32_t lefts = cpu_linear(Cga::dgroup, LEFTS), rights = cpu_linear(Cga::dgroup, RIGHTS);
    std::string got;
    for (const ReadSeen& s : seen)
        got += s.linear == bp + 6 ? "L" : s.linear == bp + 8 ? "R" : s.linear == bp + 0x0C ? "N"
             : s.linear - lefts < 4 ? "l" : s.linear - rights < 4 ? "r" : "";
    EXPECT_EQ(got, "N" "LlRr" "LRN" "LlRr" "LRN");
    EXPECT_EQ(m.word(Cga::dgroup, args), LEFTS + 4);
    EXPECT_EQ(m.word(Cga::dgroup, uint16_t(args + 2)), RIGHTS + 4);
    EXPECT_EQ(m.word(Cga::dgroup, uint16_t(args + 6)), 0);
    EXPECT_EQ(r.regs.BX, uint16_t(SURFACE.row_table + 2 * 3));
}

// A timer tick at a row's back edge finds the frame moved on to the next
// row, SI at the last right pointer loaded and BX at the next row's table
// word; a tick that turns on a read log sees the rows after it take their
// words from the frame. Either way the rows come out as with a read log on
// throughout: cycles, registers, frame and picture.
std::vector<ReadSeen> seen_after_tick;
TEST(CgaSpans, PlainRowsLeaveTheFrameAndRegistersInPlaceAtEachPoll) {
    struct Run {
        uint64_t cycles;
        RegisterBlock regs;
        std::vector<uint16_t> frame, at_tick;
        Image picture;
        std::string after_tick;
    };
    const std::vector<Span> spans = {{3, 34}, {9, 2}, {2, 40}, {7, 7}, {0, 139}, {1, 1}};
    const uint16_t args = uint16_t(RoutineMachine::STACK_TOP - 10);
    enum Way { FAST, LOGGED, LOG_FROM_TICK };
    const auto run = [&](Way way) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        paint_ground(m, SCREEN);
        write_spans(m, spans);
        m.use_machine_interrupts();
        Fake& tick = m.fake(Rid::timer_isr);
        Run out{};
        seen_after_tick.clear();
        tick.action = [&] {
            for (int i : {0, 1, 3}) out.at_tick.push_back(cpu_read_word(cpu_regs.SS, uint16_t(args + 2 * i)));
            out.at_tick.push_back(cpu_regs.SI), out.at_tick.push_back(cpu_regs.BX), out.at_tick.push_back(cpu_regs.DX);
            if (way == LOG_FROM_TICK) cpu_set_read_log([](uint32_t at, uint8_t w) { seen_after_tick.push_back({at, w}); });
        };
        const Far isr = m.far_to(Rid::timer_isr);
        m.poke_word(0, 0x20, isr.off), m.poke_word(0, 0x22, isr.seg);
        cpu_regs.IF = 1, cpu_irq_mask = 0, cpu_irq_request = 0x01, cpu_countdown = 2;
        const uint64_t before = cpu_cycles;
        CallResult r;
        if (way == LOGGED) {
            ReadLog log;
            r = m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, int16_t(20), int16_t(spans.size()), 0x33CC});
        } else {
            cpu_insn_hook = nullptr, cpu_trace_hook = nullptr;  // nothing looks on
            r = m.call(Rid::gfx_fill_spans_cga, {LEFTS, RIGHTS, int16_t(20), int16_t(spans.size()), 0x33CC});
        }
        cpu_set_read_log(nullptr);
        cpu_irq_request = 0;
        EXPECT_TRUE(r.returned);
        EXPECT_EQ(tick.count(), 1u);
        out.cycles = cpu_cycles - before, out.regs = r.regs, out.picture = snapshot(m, SCREEN);
        for (int i = 0; i < 5; i++) out.frame.push_back(m.word(Cga::dgroup, uint16_t(args + 2 * i)));
        const uint32_t frame = cpu_linear(Cga::dgroup, args);
        for (const ReadSeen& s : seen_after_tick)
            if (s.linear >= frame && s.linear < frame + 10) out.after_tick += char('0' + (s.linear - frame) / 2);
        return out;
    };
    const Run logged = run(LOGGED);
    // The tick comes at the second row's back edge: the third row is next.
    EXPECT_EQ(logged.at_tick, (std::vector<uint16_t>{LEFTS + 4, RIGHTS + 4, uint16_t(spans.size() - 2), RIGHTS + 2,
                                                      uint16_t(SCREEN.row_table + 2 * 22), 0xCC33}));
    EXPECT_EQ(logged.frame, (std::vector<uint16_t>{uint16_t(LEFTS + 2 * spans.size()), uint16_t(RIGHTS + 2 * spans.size()),
                                                    20, 0, 0x33CC}));
    for (Way way : {FAST, LOG_FROM_TICK}) {
        SCOPED_TRACE(way == FAST ? "nothing looks on" : "a read log from the tick on");
        const Run got = run(way);
        EXPECT_EQ(got.cycles, logged.cycles);
        EXPECT_TRUE(got.regs == logged.regs);
        EXPECT_EQ(got.frame, logged.frame);
        EXPECT_EQ(got.at_tick, logged.at_tick);
        EXPECT_EQ(first_difference(got.picture, logged.picture), -1);
        if (way == LOG_FROM_TICK) {
            EXPECT_EQ(got.after_tick, "01" "013" "01" "013" "01" "013" "01" "013") << "the four rows after the tick";
        }
    }
}

// ---- The filled circle.

// Half-width lists for b = 1 to 11: an ellipse b rows high from its top to its middle.
void write_circle_lists(M& m, uint16_t limit) {
    m.set_ds_word(Cga::ds::poly_circle_table_count, limit);
    for (int b = 1; b < 12; b++) {
        const uint16_t at = uint16_t(LISTS + 16 * b);
        m.set_ds_word(uint16_t(Cga::ds::poly_circle_row_tables + 2 * b), at);
        const int w = b + (b >> 2);
        for (int k = 0; k < b; k++) {
            const double t = (b - k - 0.5) / b;
            m.poke(Cga::dgroup, uint16_t(at + k), {uint8_t(w * std::sqrt(std::max(0.0, 1 - t * t)))});
        }
    }
}

void model_circle(const M& m, Image& p, int x, int y, uint16_t d, uint16_t pattern, Clip c) {
    const int h = int16_t(d - (d >> 2) + (d >> 4));
    if (h <= 0) return;
    if (h == 1) {
        const int col = x >> 2;
        if (col >= (uint16_t(c.x0) >> 2) && col < (uint16_t(c.x1) >> 2) && y >= c.y0 && y < c.y1)
            p.set(x, y, pattern_pixel(pattern, x, y));
        return;
    }
    const int a = h >> 1, b = h - a;
    const uint16_t list = m.ds_word(uint16_t(Cga::ds::poly_circle_row_tables + 2 * b));
    for (int j = 0; j < h; j++) {
        const int row = y - a + j;
        if (row < c.y0 || row >= c.y1) continue;
        const int hw = m.byte(Cga::dgroup, uint16_t(list + std::min(j, h - 1 - j)));
        for (int px = std::max<int>(x - hw, c.x0); px <= std::min<int>(x + hw, c.x1 - 1); px++)
            p.set(px, row, pattern_pixel(pattern, px, row));
    }
}

TEST(CgaCircle, SmallCirclesFromTheListsClipped) {
    struct Case {
        int16_t x, y;
        uint16_t d;
        Clip clip;
    };
    const Case cases[] = {
        {160, 100, 16, {0, 320, 0, 200}},   // h 13: rows y - 6 to y + 6
        {160, 100, 13, {0, 320, 0, 200}},   // an even height
        {100, 50, 24, {0, 320, 0, 200}},
        {2, 3, 20, {0, 320, 0, 200}},       // cut by the screen's top left
        {318, 198, 20, {0, 320, 0, 200}},
        {50, 50, 22, {45, 57, 47, 53}},     // centre inside a small window
        {30, 50, 22, {45, 57, 40, 60}},     // centre outside, rows reach in
        {10, 50, 14, {45, 57, 40, 60}},     // the bounding box misses
        {50, 10, 14, {45, 57, 40, 60}},
        {7, 9, 1, {0, 320, 0, 200}},        // one pixel
        {7, 9, 0, {0, 320, 0, 200}},        // nothing
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, c.clip);
        write_circle_lists(m, 12);
        paint_ground(m, SCREEN);
        Image want = snapshot(m, SCREEN);
        model_circle(m, want, c.x, c.y, c.d, 0x6C93, c.clip);
        ASSERT_TRUE(m.call(Rid::poly_fill_circle, {c.x, c.y, c.d, 0x6C93}).returned);
        expect_picture(m, want, "circle " + std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.d),
                       c.d == 24 ? "circle" : "");
    }
}

TEST(CgaCircle, LargeCirclesBecomeAPolygon) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    write_circle_lists(m, 5);  // b 5 and over: a polygon
    Fake& polygon = m.fake(Rid::mod_draw_shape_polygon);
    std::vector<uint16_t> points;
    polygon.action = [&] {
        const uint16_t at = m.word(cpu_regs.SS, uint16_t(cpu_regs.SP + 4));
        for (int i = 0; i < 6; i++) points.push_back(m.word(Cga::dgroup, uint16_t(at + 2 * i)));
    };
    cpu_regs.SI = 0x1357, cpu_regs.DI = 0x2468;
    CallResult r = m.call(Rid::poly_fill_circle, {int16_t(100), int16_t(80), uint16_t(16), 0xAAAA});
    ASSERT_TRUE(r.returned);
    ASSERT_EQ(polygon.count(), 1u);
    EXPECT_EQ(polygon.arg(0, 1), 0xAAAA);
    EXPECT_EQ(points, (std::vector<uint16_t>{100, 80, 100, 86, 108, 80}));  // h 13, a 6
    EXPECT_EQ(r.regs.SI, 0x1357);
    EXPECT_EQ(r.regs.DI, 0x2468);
}

}  // namespace JABWELL_TEST_ID
