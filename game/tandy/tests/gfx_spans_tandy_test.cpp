// The Tandy span routines against a per-pixel reference: plain, patterned
// (also with the pattern as an argument) and dithered spans at odd and even
// x and rows, on the screen and on a buffer whose rows start off a multiple
// of four bytes, so that the pattern follows the byte offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t TABLE1 = 0x0600, TABLE2 = 0x0700;  // the test's span tables
constexpr uint8_t COLOUR = 0x6B, SECOND = 0x8D;

struct Span {
    int16_t left, right;
};
// Odd and even ends, one pixel at each parity, an empty row, two bytes' worth.
const std::vector<Span> SPANS = {{3, 8}, {6, 6}, {7, 7}, {4, 7}, {9, 8}, {0, 25}, {1, 2}, {10, 21}};

enum class Kind { plain, pattern, dither };

// Pixel x of row y by the kind's rule; the pattern's bit for the byte's
// offset in the target (AND 3) and the pixel's parity.
void reference_spans(Picture& p, int first, const std::vector<Span>& spans, Kind kind, uint16_t pattern) {
    for (size_t i = 0; i < spans.size(); i++) {
        const int y = first + int(i);
        const uint8_t bits = uint8_t(y & 1 ? pattern >> 8 : pattern);
        for (int x = spans[i].left; x <= spans[i].right; x++) {
            const uint16_t a = uint16_t(p.s.row(y) + (x >> 1));
            const bool set = bits >> (7 - 2 * (a & 3) - (x & 1)) & 1;
            const uint8_t c = kind == Kind::dither && set ? SECOND : COLOUR;
            if (kind == Kind::pattern && !set) continue;
            p.set(x, y, x & 1 ? c & 0x0F : c >> 4);
        }
    }
}

void write_spans(M& m, const std::vector<Span>& spans) {
    for (size_t i = 0; i < spans.size(); i++) {
        m.set_ds_word(uint16_t(TABLE1 + 2 * i), uint16_t(spans[i].left));
        m.set_ds_word(uint16_t(TABLE2 + 2 * i), uint16_t(spans[i].right));
    }
}

struct Machine {
    M m;
    explicit Machine(const Surface& s) {
        tandy_card(m);
        write_tables(m);
        paint_ground(s);
        select(m, s);
        write_spans(m, SPANS);
    }
};

TEST(TandySpans, PlainPatternAndDitheredRowsMatchTheReference) {
    const uint16_t patterns[] = {0x00FF, 0xAA55, 0x0000, 0xFFFF, 0x3C96};
    const uint16_t count = uint16_t(SPANS.size());
    for (const Surface& s : {SMALL, SCREEN})
        for (Kind kind : {Kind::plain, Kind::pattern, Kind::dither})
            for (uint16_t pattern : patterns)
                for (uint16_t first : {uint16_t(1), uint16_t(2)}) {
                    if (kind == Kind::plain && pattern != 0x3C96) continue;
                    Machine t(s);
                    t.m.set_ds_word(ds::poly_pattern, pattern);
                    t.m.set_ds_word(ds::poly_second_colour, uint16_t(SECOND * 0x0101));
                    Picture want = snapshot(s);
                    reference_spans(want, first, SPANS, kind, pattern);
                    const Rid id = kind == Kind::plain     ? Rid::gfx_fill_spans_tandy
                                   : kind == Kind::pattern ? Rid::gfx_fill_spans_pattern_tandy
                                                           : Rid::gfx_fill_spans_dither_tandy;
                    ASSERT_TRUE(t.m.call(id, {TABLE1, TABLE2, first, count, COLOUR}).returned);
                    const std::string what = std::to_string(int(kind)) + " pattern " + std::to_string(pattern) +
                                             " first row " + std::to_string(first) + (s.screen ? " screen" : " buffer");
                    expect_picture(want, what);
                    EXPECT_EQ(t.m.ds_word(ds::poly_pattern), pattern) << what;
                    if (s.screen && pattern == 0xAA55 && first == 1)
                        save_png(want, kind == Kind::plain ? "spans" : kind == Kind::pattern ? "spans_pattern" : "spans_dither");
                }
}

TEST(TandySpans, ThePatternMasksStayInTheDataSegment) {
    // One row from an odd row: the groups exchanged once, the low byte's first.
    Machine t(SMALL);
    t.m.set_ds_word(ds::poly_pattern, 0x3C96);
    ASSERT_TRUE(t.m.call(Rid::gfx_fill_spans_pattern_tandy, {TABLE1, TABLE2, 3, 1, COLOUR}).returned);
    const uint8_t want[8] = {0xF0, 0x0F, 0x0F, 0xF0, 0x00, 0xFF, 0xFF, 0x00};
    for (int i = 0; i < 8; i++) EXPECT_EQ(t.m.byte(Tandy::dgroup, uint16_t(ds::pattern_row_masks + i)), want[i]) << i;
}

// The count closes the rows with DEC and JG: 0, FFFFh and 8000h (whose
// decrement overflows to 7FFFh) draw the first row only.
TEST(TandySpans, ACountBelowOneDrawsTheFirstRow) {
    for (Rid id : {Rid::gfx_fill_spans_tandy, Rid::gfx_fill_spans_pattern_tandy, Rid::gfx_fill_spans_dither_tandy})
        for (uint16_t count : {uint16_t(0), uint16_t(0xFFFF), uint16_t(0x8000)}) {
            Machine t(SMALL);
            t.m.set_ds_word(ds::poly_pattern, 0xFFFF);
            t.m.set_ds_word(ds::poly_second_colour, COLOUR);
            Picture want = snapshot(SMALL);
            reference_spans(want, 4, {SPANS[0]}, Kind::plain, 0);
            ASSERT_TRUE(t.m.call(id, {TABLE1, TABLE2, 4, count, COLOUR}).returned);
            EXPECT_EQ(first_difference(snapshot(SMALL), want), -1) << Tandy::addr[size_t(id)].name << " count " << count;
        }
}

// The dithered routine keeps its span pointers and its count in the
// argument words: each row loads a pointer there before its x (MOV BX,
// [BP+6]; then [BP+8]), and the row's end adds 2 to each pointer and takes
// the count down in place (ADD, ADD, DEC: each word read before it is
// written), the count's DEC last. Letters: l and r the pointers' words, n
// the count's, through the rows (the set-up reads none of them).
TEST(TandySpans, TheDitheredRowsStepTheirPointersAndCountInTheArguments) {
    for (const Rid id : {Rid::gfx_fill_spans_dither_tandy, Rid::gfx_fill_spans_dither_args_tandy}) {
        SCOPED_TRACE(Tandy::addr[size_t(id)].name);
        Machine t(SMALL);
        const bool args = id == Rid::gfx_fill_spans_dither_args_tandy;
        std::string got;
        uint32_t at = 0;
        {
            ReadLog log;
            CallResult r = args ? t.m.call(id, {TABLE1, TABLE2, 6, 3, COLOUR, SECOND, 0x55AA})
                                : t.m.call(id, {TABLE1, TABLE2, 6, 3, COLOUR});
            ASSERT_TRUE(r.returned);
            at = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - (args ? 14 : 10)));
            got = read_letters(log.all(), at, {{0, 'l'}, {2, 'r'}, {6, 'n'}});
        }
        EXPECT_EQ(got, "lrlrn" "lrlrn" "lrlrn");
    }
}

// A row of one pixel at an even x: the plain and the patterned routines
// narrow the first-byte mask with their tail-mask byte, the dithered ones
// with F0h itself; the dithered tail after the whole bytes still takes its
// tail-mask byte. With every tail-mask byte FFh the two ways part.
TEST(TandySpans, OnePixelAtAnEvenXTakesTheLeftNibble) {
    struct Case {
        Rid rid;
        int16_t left, right;
        int16_t last;  // the last pixel written
    };
    const Case cases[] = {
        {Rid::gfx_fill_spans_tandy, 6, 6, 7},          // m AND the tail byte
        {Rid::gfx_fill_spans_pattern_tandy, 6, 6, 7},
        {Rid::gfx_fill_spans_dither_tandy, 6, 6, 6},   // m AND F0h
        {Rid::gfx_fill_spans_dither_args_tandy, 6, 6, 6},
        {Rid::gfx_fill_spans_dither_tandy, 6, 10, 11}, // the tail after a whole byte: the tail byte
        {Rid::gfx_fill_spans_dither_args_tandy, 6, 10, 11},
    };
    for (const Case& c : cases) {
        Machine t(SMALL);
        for (uint16_t at : {ds::span_tail_mask, ds::pattern_tail_mask, ds::dither_tail_mask}) t.m.poke(Tandy::dgroup, at, {0xFF});
        t.m.set_ds_word(ds::poly_pattern, 0xFFFF);
        t.m.set_ds_word(ds::poly_second_colour, COLOUR);
        write_spans(t.m, {{c.left, c.right}});
        Picture want = snapshot(SMALL);
        reference_spans(want, 4, {{c.left, c.last}}, Kind::plain, 0);
        ASSERT_TRUE(t.m.call(c.rid, {TABLE1, TABLE2, 4, 1, COLOUR, COLOUR, 0xFFFF}).returned);
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1) << Tandy::addr[size_t(c.rid)].name << " " << c.right;
    }
}

TEST(TandySpans, EntriesWithThePatternAsArgumentsStoreItAndDrawAlike) {
    const uint16_t count = uint16_t(SPANS.size());
    {
        Machine t(SMALL);
        Picture want = snapshot(SMALL);
        reference_spans(want, 1, SPANS, Kind::pattern, 0xA5C3);
        ASSERT_TRUE(t.m.call(Rid::gfx_fill_spans_pattern_arg_tandy, {TABLE1, TABLE2, 1, count, COLOUR, 0xA5C3}).returned);
        EXPECT_EQ(first_difference(snapshot(SMALL), want), -1);
        EXPECT_EQ(t.m.ds_word(ds::poly_pattern), 0xA5C3);
    }
    {
        Machine t(SCREEN);
        Picture want = snapshot(SCREEN);
        reference_spans(want, 6, SPANS, Kind::dither, 0x55AA);
        ASSERT_TRUE(
            t.m.call(Rid::gfx_fill_spans_dither_args_tandy, {TABLE1, TABLE2, 6, count, COLOUR, SECOND, 0x55AA}).returned);
        expect_picture(want, "dithered with arguments");
        EXPECT_EQ(t.m.ds_word(ds::poly_pattern), 0x55AA);
        EXPECT_EQ(t.m.byte(Tandy::dgroup, ds::poly_second_colour), SECOND);
    }
}

// Only the edge bytes of a span are read back: the plain and the dithered
// routines store each whole byte without reading it, the patterned one
// reads every byte it masks. The surface lies where the planar hooks serve
// its accesses, which they record. Pixels 3 to 12 of row 2: the first byte
// (pixel 3), four whole bytes, the tail byte (pixel 12).
// The set-up reads the row table's cell and the first row (the first row's
// entry), then the target segment's cell, then the colour: in each of the
// three, none of them earlier.
TEST(TandySpans, TheSetUpReadsTheRowEntryThenTheTargetThenTheColour) {
    for (const Rid id : {Rid::gfx_fill_spans_tandy, Rid::gfx_fill_spans_pattern_tandy, Rid::gfx_fill_spans_dither_tandy}) {
        SCOPED_TRACE(Tandy::addr[size_t(id)].name);
        Machine t(SMALL);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = t.m.call(id, {TABLE1, TABLE2, 2, 2, COLOUR});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP), cells = cpu_linear(CS, CURRENT);
        std::vector<std::string> before, from;
        for (const ReadSeen& s : seen) {
            const char* name = s.linear == cells + draw_ctx::row_table        ? "rows"
                               : s.linear == cells + draw_ctx::target_segment ? "target"
                               : s.linear == args + 4                         ? "first"
                               : s.linear == args + 8                         ? "colour"
                                                                              : nullptr;
            if (name == nullptr) continue;
            if (from.empty() && std::string(name) != "rows") before.push_back(name);
            else from.push_back(name);
        }
        for (const std::string& n : before) EXPECT_TRUE(n == "first") << n << " before the row table's cell";
        ASSERT_GE(from.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(from.begin(), from.begin() + 4),
                  (std::vector<std::string>{"rows", "first", "target", "colour"}));
    }
}

// The patterned and dithered set-up loads the pattern word, expands it and
// only then tests the first row's parity; the first row is read again for
// the row entry. Each entry, from an odd and an even first row: the pattern
// word (p) and the first row (f) up to the row table's cell, then f.
TEST(TandySpans, ThePatternSetUpTestsTheFirstRowAfterTheExpansion) {
    const struct {
        Rid id;
        int extra;  // argument words after the colour
    } entries[] = {{Rid::gfx_fill_spans_pattern_tandy, 0},
                   {Rid::gfx_fill_spans_pattern_arg_tandy, 1},
                   {Rid::gfx_fill_spans_dither_tandy, 0},
                   {Rid::gfx_fill_spans_dither_args_tandy, 2}};
    for (const auto& e : entries)
        for (int16_t first : {int16_t(3), int16_t(2)}) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(e.id)].name) + " first row " + std::to_string(first));
            Machine t(SMALL);
            t.m.set_ds_word(ds::poly_pattern, 0x5AA5);
            std::vector<ReadSeen> seen;
            CallResult r;
            {
                ReadLog log;
                r = e.extra == 2   ? t.m.call(e.id, {TABLE1, TABLE2, first, 2, COLOUR, int16_t(SECOND), int16_t(0x5AA5)})
                    : e.extra == 1 ? t.m.call(e.id, {TABLE1, TABLE2, first, 2, COLOUR, int16_t(0x5AA5)})
                                   : t.m.call(e.id, {TABLE1, TABLE2, first, 2, COLOUR});
                seen = log.all();
            }
            ASSERT_TRUE(r.returned);
            const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP), rows = cpu_linear(CS, uint16_t(CURRENT + draw_ctx::row_table));
            const uint32_t pattern = cpu_linear(Tandy::dgroup, ds::poly_pattern);
            std::string got;
            for (const ReadSeen& s : seen) {
                if (s.linear == rows) got += '|';
                else if (s.linear == pattern) got += 'p';
                else if (s.linear == args + 4) got += 'f';
                if (got.find('|') != std::string::npos && got.back() == 'f') break;
            }
            EXPECT_EQ(got, "pf|f");
        }
}

TEST(TandySpans, WholeBytesAreStoredUnreadWhereNoPatternMasksThem) {
    constexpr Surface WATCHED{0xA000, 16, 13, 26, 10, 0x5400, false};
    const uint16_t row = WATCHED.row(2);
    const struct {
        Rid id;
        std::vector<uint16_t> read;
    } cases[] = {
        {Rid::gfx_fill_spans_tandy, {uint16_t(row + 1), uint16_t(row + 6)}},
        {Rid::gfx_fill_spans_dither_tandy, {uint16_t(row + 1), uint16_t(row + 6)}},
        {Rid::gfx_fill_spans_pattern_tandy,
         {uint16_t(row + 1), uint16_t(row + 2), uint16_t(row + 3), uint16_t(row + 4), uint16_t(row + 5), uint16_t(row + 6)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Tandy::addr[size_t(c.id)].name);
        M m;
        tandy_card(m);
        write_tables(m);
        paint_ground(WATCHED);
        select(m, WATCHED);
        write_spans(m, {{3, 12}});
        m.set_ds_word(ds::poly_pattern, 0xFFFF);
        m.set_ds_word(ds::poly_second_colour, uint16_t(SECOND * 0x0101));
        Picture want = snapshot(WATCHED);
        reference_spans(want, 2, {{3, 12}}, c.id == Rid::gfx_fill_spans_tandy ? Kind::plain : Kind::dither, 0xFFFF);
        std::vector<uint16_t> reads;
        {
            PlanarReads watch;
            ASSERT_TRUE(m.call(c.id, {TABLE1, TABLE2, 2, 1, COLOUR}).returned);
            reads = watch.offsets;
        }
        EXPECT_EQ(reads, c.read);
        if (c.id != Rid::gfx_fill_spans_pattern_tandy) {
            EXPECT_EQ(first_difference(snapshot(WATCHED), want), -1);
        }
    }
}

// The halves are exchanged word by word as MOV AX,[a]; XCHG AX,[a+4];
// MOV [a],AX: the XCHG writes the far word before the MOV writes the near
// one. Each patterned and dithered entry from an even first row over two
// rows (the set-up's exchange and one after each row): at each exchange's
// write of a near word, its far word already holds what the near word held.
TEST(TandySpans, TheHalvesExchangeWritesTheFarWordFirst) {
    const struct {
        Rid id;
        uint16_t halves;
    } entries[] = {{Rid::gfx_fill_spans_pattern_tandy, ds::pattern_row_masks},
                   {Rid::gfx_fill_spans_pattern_arg_tandy, ds::pattern_row_masks},
                   {Rid::gfx_fill_spans_dither_tandy, ds::dither_row_masks},
                   {Rid::gfx_fill_spans_dither_args_tandy, ds::dither_row_masks}};
    for (const auto& e : entries)
        for (uint16_t k : {uint16_t(0), uint16_t(2)}) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(e.id)].name) + " word " + std::to_string(k));
            const auto run = [&](uint16_t seen) {
                Machine t(SMALL);
                t.m.set_ds_word(ds::poly_pattern, 0x55AA);
                const uint32_t near = cpu_linear(Tandy::dgroup, uint16_t(e.halves + k));
                return words_seen_at_writes(near, cpu_linear(Tandy::dgroup, seen), [&] {
                    const CallResult r = e.id == Rid::gfx_fill_spans_dither_args_tandy
                                             ? t.m.call(e.id, {TABLE1, TABLE2, 2, 2, COLOUR, int16_t(SECOND), int16_t(0x55AA)})
                                         : e.id == Rid::gfx_fill_spans_pattern_arg_tandy
                                             ? t.m.call(e.id, {TABLE1, TABLE2, 2, 2, COLOUR, int16_t(0x55AA)})
                                             : t.m.call(e.id, {TABLE1, TABLE2, 2, 2, COLOUR});
                    ASSERT_TRUE(r.returned);
                });
            };
            const std::vector<uint16_t> near = run(uint16_t(e.halves + k)), far = run(uint16_t(e.halves + 4 + k));
            // The expansion's store, then the set-up's exchange and one a row.
            ASSERT_EQ(near.size(), 4u);
            ASSERT_EQ(far.size(), 4u);
            for (size_t i = 1; i < 4; i++) {
                EXPECT_EQ(far[i], near[i]) << "exchange " << i;
            }
        }
}

}  // namespace JABWELL_TEST_ID
