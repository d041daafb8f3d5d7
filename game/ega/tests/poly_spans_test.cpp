// The EGA span routines pixel by pixel against references written here: on
// the screen read back through the planar frame builder, off screen plane by
// plane with a plane missing; the pattern word they leave; the registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/ega/tests/planar_surface.h"
#include "game/common/geometry/draw_context.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"
#include "machine/cpu.h"
#include "machine/links.h"

namespace JABWELL_TEST_ID {

using namespace planar_test;

constexpr uint16_t LEFT_TAB = 0xD000, RIGHT_TAB = 0xD400;  // the test's own places in DGROUP
constexpr Planes NO_PLANE_2{0x5000, 0x5400, 0, 0x5C00};

// Rows from `first` on: one byte, single pixels at the byte's ends, a span
// ending at its byte's end, two bytes, whole bytes with and without a last
// partial byte, empty rows, the whole row.
const int FIRST = 11;
const std::vector<std::pair<int, int>> ROWS = {
    {5, 5},   {0, 0},     {7, 7},     {11, 15},  {2, 4},    {6, 12},   {8, 31},    {3, 50},   {40, 39},
    {100, 99}, {0, 319},  {317, 319}, {150, 151}, {64, 71},  {65, 70},  {9, 200},   {123, 300}, {1, 8},
};

struct Spans {
    M m;
    Planes planes;
    Picture before;
    Spans(const Planes& p) : planes(p) {
        attach(m);
        select(m, planes);
        write_span_masks(m);
        before = masked(ground(), planes);
        paint(m, planes, ground());
        for (size_t i = 0; i < ROWS.size(); i++) {
            m.set_ds_word(uint16_t(LEFT_TAB + 2 * i), uint16_t(ROWS[i].first));
            m.set_ds_word(uint16_t(RIGHT_TAB + 2 * i), uint16_t(ROWS[i].second));
        }
    }
    ~Spans() { detach(); }
    // The reference: `pixel(x, y)` for every covered pixel, -1 to keep it.
    Picture want(const std::function<int(int, int)>& pixel) const {
        Picture p = before;
        for (size_t i = 0; i < ROWS.size(); i++)
            for (int x = ROWS[i].first; x <= ROWS[i].second; x++) {
                const int y = FIRST + int(i);
                const int c = pixel(x, y);
                if (c >= 0) p[size_t(y * W + x)] = uint8_t(c);
            }
        return masked(p, planes);
    }
    void check(const Picture& w, const std::string& name) {
        const Picture got = read(m, planes);
        EXPECT_EQ(first_difference(got, w), -1) << name << " first at " << where(first_difference(got, w));
        save_png(got, name);
        if (planes[0] == 0xA000)
            expect_baseline(m);
        else
            EXPECT_TRUE(m.outs.empty()) << name;
    }
};

std::string label(const Planes& p) { return p[0] == 0xA000 ? "screen" : "planes"; }

TEST(EgaSpans, PlainRowsOnTheScreenAndInThePlanes) {
    for (const Planes& p : {SCREEN, NO_PLANE_2}) {
        Spans s(p);
        ASSERT_TRUE(s.m.call(Rid::gfx_fill_spans_ega, {LEFT_TAB, RIGHT_TAB, FIRST, int16_t(ROWS.size()), 0x1A})
                        .returned);
        s.check(s.want([](int, int) { return 0x0A; }), "ega_spans_plain_" + label(p));
    }
}

// The plain routine draws its first row before it looks at the count and
// closes its row loops with DEC and JG: a count of 0 or below, 8000h (whose
// decrement overflows) among them, draws that row alone.
TEST(EgaSpans, PlainCountsOfZeroOrBelowDrawOneRow) {
    for (const Planes& p : {SCREEN, NO_PLANE_2})
        for (uint16_t count : {0x0000, 0x0001, 0x8000, 0xFFFF}) {
            Spans s(p);
            ASSERT_TRUE(s.m.call(Rid::gfx_fill_spans_ega, {LEFT_TAB, RIGHT_TAB, FIRST, count, 0x1A}).returned)
                << label(p) << " count " << std::hex << count;
            Picture w = s.before;
            for (int x = ROWS[0].first; x <= ROWS[0].second; x++) w[size_t(FIRST * W + x)] = 0x0A;
            const Picture got = read(s.m, p);
            EXPECT_EQ(first_difference(got, masked(w, p)), -1) << label(p) << " count " << std::hex << count;
        }
}

uint8_t pattern_byte(uint16_t word, int y) { return uint8_t(y % 2 == 0 ? word >> 8 : word); }
bool pattern_bit(uint16_t word, int x, int y) { return (pattern_byte(word, y) >> (7 - (x & 7))) & 1; }
uint16_t swapped(uint16_t w) { return uint16_t(w << 8 | w >> 8); }

// The first row's number is read by the pattern's parity test alone (its
// charge looks ahead through the peek), then loaded, doubled and added to
// the row table's address for SI: the number before the table's word.
// Letters: f the first row's argument, t the row table's address.
TEST(EgaSpans, TheFirstRowIsReadByItsTestThenBeforeTheRowTable) {
    struct Case {
        Rid id;
        std::string want;
    };
    const Case cases[] = {{Rid::gfx_fill_spans_ega, "ft"}, {Rid::gfx_fill_spans_pattern_ega, "fft"}};
    for (const Case& c : cases)
        for (int first : {FIRST, FIRST - 1}) {
            SCOPED_TRACE(testing::Message() << Ega::addr[size_t(c.id)].name << " from row " << first);
            Spans s(SCREEN);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xA5C3);
            const uint32_t arg = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 10 + 4));
            const uint32_t table = cpu_linear(M::far_to(Rid::gfx_draw_text_ega).seg, uint16_t(Ega::cs::ctx_current + draw_ctx::row_table));
            std::string seen;
            {
                ReadLog log;
                const int16_t n = int16_t(ROWS.size());
                ASSERT_TRUE(s.m.call(c.id, {LEFT_TAB, RIGHT_TAB, first, n, 0x35}).returned);
                for (const ReadSeen& r : log.all()) {
                    if (r.linear == arg) seen += 'f';
                    if (r.linear == table && seen.find('t') == std::string::npos) seen += 't';
                }
            }
            EXPECT_EQ(seen, c.want);
        }
}

TEST(EgaSpans, PatternRowsFromAnOddAndAnEvenRow) {
    const uint16_t word = 0xA5C3;
    for (const Planes& p : {SCREEN, NO_PLANE_2})
        for (int first : {FIRST, FIRST - 1}) {
            Spans s(p);
            s.m.set_ds_word(Ega::ds::poly_pattern, word);
            const int16_t n = int16_t(ROWS.size());
            ASSERT_TRUE(s.m.call(Rid::gfx_fill_spans_pattern_ega, {LEFT_TAB, RIGHT_TAB, first, n, 0x35}).returned);
            Picture w = s.before;
            for (size_t i = 0; i < ROWS.size(); i++)
                for (int x = ROWS[i].first; x <= ROWS[i].second; x++)
                    if (pattern_bit(word, x, first + int(i))) w[size_t((first + int(i)) * W + x)] = 0x05;
            s.check(masked(w, p), "ega_spans_pattern_" + label(p) + std::to_string(first % 2));
            // the screen swaps the word once per row after its alignment, the planes only at entry
            const uint16_t aligned = first % 2 == 0 ? swapped(word) : word;
            EXPECT_EQ(s.m.ds_word(Ega::ds::poly_pattern), p[0] == 0xA000 && n % 2 ? swapped(aligned) : aligned);
        }
}

// The pattern routine closes its row loops with DEC and JG: a count of 0
// or below, 8000h (whose decrement overflows) among them, processes the
// first row once, and the screen swaps the word once after it.
TEST(EgaSpans, PatternCountsOfZeroOrBelowProcessOneRow) {
    const uint16_t word = 0xA5C3;
    for (const Planes& p : {SCREEN, NO_PLANE_2})
        for (uint16_t count : {0x0000, 0x0001, 0x8000, 0xFFFF}) {
            Spans s(p);
            s.m.set_ds_word(Ega::ds::poly_pattern, word);
            ASSERT_TRUE(s.m.call(Rid::gfx_fill_spans_pattern_ega, {LEFT_TAB, RIGHT_TAB, FIRST, count, 0x35}).returned)
                << label(p) << " count " << std::hex << count;
            Picture w = s.before;
            for (int x = ROWS[0].first; x <= ROWS[0].second; x++)
                if (pattern_bit(word, x, FIRST)) w[size_t(FIRST * W + x)] = 0x05;
            const Picture got = read(s.m, p);
            EXPECT_EQ(first_difference(got, masked(w, p)), -1) << label(p) << " count " << std::hex << count;
            EXPECT_EQ(s.m.ds_word(Ega::ds::poly_pattern), p[0] == 0xA000 ? swapped(word) : word)
                << label(p) << " count " << std::hex << count;
        }
}

TEST(EgaSpans, PatternArgumentEntryStoresTheWordFirst) {
    Spans a(SCREEN);
    ASSERT_TRUE(a.m.call(Rid::gfx_fill_spans_pattern_arg_ega, {LEFT_TAB, RIGHT_TAB, FIRST, 4, 0x07, 0x55AA}).returned);
    const Picture via_arg = read(a.m, SCREEN);
    const uint16_t left = a.m.ds_word(Ega::ds::poly_pattern);
    detach();
    Spans b(SCREEN);
    b.m.set_ds_word(Ega::ds::poly_pattern, 0x55AA);
    ASSERT_TRUE(b.m.call(Rid::gfx_fill_spans_pattern_ega, {LEFT_TAB, RIGHT_TAB, FIRST, 4, 0x07}).returned);
    EXPECT_EQ(first_difference(read(b.m, SCREEN), via_arg), -1);
    EXPECT_EQ(b.m.ds_word(Ega::ds::poly_pattern), left);
}

TEST(EgaSpans, TwoColourRowsAnchoredToTheSurface) {
    const uint16_t word = 0xAA55;  // the checkerboard: second colour where x + y is even
    for (const Planes& p : {SCREEN, NO_PLANE_2})
        for (int first : {FIRST, FIRST - 1}) {
            Spans s(p);
            s.m.set_ds_word(Ega::ds::poly_pattern, word);
            s.m.set_ds_word(Ega::ds::poly_second_colour, 0x0F08);
            ASSERT_TRUE(s.m.call(Rid::poly_span_dither_ega, {LEFT_TAB, RIGHT_TAB, first, int16_t(ROWS.size()), 0x14})
                            .returned);
            Picture w = s.before;
            for (size_t i = 0; i < ROWS.size(); i++)
                for (int x = ROWS[i].first; x <= ROWS[i].second; x++) {
                    const int y = first + int(i);
                    w[size_t(y * W + x)] = (x + y) % 2 == 0 ? 0x08 : 0x04;
                }
            s.check(masked(w, p), "ega_spans_two_colour_" + label(p) + std::to_string(first % 2));
        }
}

// Both two-colour entries close their row loops with DEC and JG: a count
// of 0 or below, 8000h (whose decrement overflows) among them, draws the
// first row once; the screen swaps the word once after it, the planes leave
// it complemented.
TEST(EgaSpans, TwoColourCountsOfZeroOrBelowDrawOneRow) {
    const uint16_t word = 0xA5C3;
    for (const bool set_entry : {true, false})
        for (const Planes& p : {SCREEN, NO_PLANE_2})
            for (uint16_t count : {0x0000, 0x0001, 0x8000, 0xFFFF}) {
                const std::string name = std::string(set_entry ? "set entry " : "entry ") + label(p) + " count " +
                                         std::to_string(count);
                Spans s(p);
                bool returned;
                if (set_entry) {
                    returned = s.m.call(Rid::poly_span_dither_set_ega,
                                        {LEFT_TAB, RIGHT_TAB, FIRST, count, 0x14, 0x08, word})
                                   .returned;
                } else {
                    s.m.set_ds_word(Ega::ds::poly_pattern, word);
                    s.m.set_ds_word(Ega::ds::poly_second_colour, 0x08);
                    returned = s.m.call(Rid::poly_span_dither_ega, {LEFT_TAB, RIGHT_TAB, FIRST, count, 0x14}).returned;
                }
                if (!returned) {
                    ADD_FAILURE() << name << " did not return";
                    continue;
                }
                Picture w = s.before;
                for (int x = ROWS[0].first; x <= ROWS[0].second; x++)
                    w[size_t(FIRST * W + x)] = pattern_bit(word, x, FIRST) ? 0x08 : 0x04;
                EXPECT_EQ(first_difference(read(s.m, p), masked(w, p)), -1) << name;
                EXPECT_EQ(s.m.ds_word(Ega::ds::poly_pattern), p[0] == 0xA000 ? swapped(word) : uint16_t(~word)) << name;
            }
}

TEST(EgaSpans, TwoColourSetEntryStoresTheColourByteAndThePattern) {
    Spans s(NO_PLANE_2);
    s.m.set_ds_word(Ega::ds::poly_second_colour, 0xEEEE);
    ASSERT_TRUE(s.m.call(Rid::poly_span_dither_set_ega, {LEFT_TAB, RIGHT_TAB, FIRST, 3, 0x01, 0x0105, 0xFFFF})
                    .returned);
    EXPECT_EQ(s.m.ds_word(Ega::ds::poly_second_colour), 0xEE05);
    // pattern FFFFh: the second colour only; the word is left complemented off screen
    s.check(s.want([](int, int y) { return y < FIRST + 3 ? 0x05 : -1; }), "ega_spans_two_colour_set");
    EXPECT_EQ(s.m.ds_word(Ega::ds::poly_pattern), 0x0000);
}

// The two-colour routine's frame off screen, seen at each of its poll
// points: the plane slot [BP-4] and the rows left [BP-6]. One row of one
// byte and no plane 2: the plane loop's back edge after planes 3, 2 and 1,
// a setting plane's jump back to the step before it, the pass loop's back
// edge once; pass 1 sets planes 0 and 2 (second colour 5), pass 2 planes 1
// and 3 (first colour 0Ah).
constexpr uint16_t SPAN_BP = M::STACK_TOP - 10 - 4 - 2;  // five argument words, CS:IP, BP
std::vector<std::pair<uint16_t, uint16_t>>* frames_at_polls = nullptr;
bool note_frame(uint64_t) {
    frames_at_polls->push_back({cpu_read_word(Ega::dgroup, uint16_t(SPAN_BP - 4)),
                                cpu_read_word(Ega::dgroup, uint16_t(SPAN_BP - 6))});
    cpu_countdown = 1;
    return false;
}

TEST(EgaSpans, TwoColourOffScreenFrameAtEachPoll) {
    Spans s(NO_PLANE_2);
    s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
    s.m.set_ds_word(Ega::ds::poly_second_colour, 0x05);
    for (int k = 2; k <= 10; k += 2) s.m.poke_word(Ega::dgroup, uint16_t(SPAN_BP - k), 0x7777);
    std::vector<std::pair<uint16_t, uint16_t>> seen;
    frames_at_polls = &seen;
    cpu_links.sb_irq_due = note_frame;
    cpu_links.sb_next_due = nullptr;
    cpu_device_due = 0, cpu_countdown = 1;
    const bool returned = s.m.call(Rid::poly_span_dither_ega, {LEFT_TAB, RIGHT_TAB, FIRST, 1, 0x0A}).returned;
    cpu_links.sb_irq_due = nullptr;
    ASSERT_TRUE(returned);
    using F = std::pair<uint16_t, uint16_t>;
    const std::vector<F> want = {{4, 0}, {2, 0}, {0, 0}, {0, 0}, {0xFFFE, 0},  // pass 1, its back edge
                                 {6, 0}, {4, 0}, {2, 0}, {2, 0}, {0, 0}};      // pass 2
    EXPECT_EQ(seen, want);
    EXPECT_EQ(s.m.word(Ega::dgroup, uint16_t(SPAN_BP - 8)), 0);  // passes left
    EXPECT_EQ(s.m.word(Ega::dgroup, uint16_t(SPAN_BP - 2)), s.m.word(Ega::dgroup, uint16_t(SPAN_BP - 10)));
}

// The two-colour routine's words off screen in its order: the passes left
// before the first row's entry, the plane slot before that entry's copy, the
// cursors before the pattern's working copy, and each row's cursor step
// before the copy's swap. A watch on the word written second reads the other.
TEST(EgaSpans, TwoColourOffScreenWritesItsWordsInOrder) {
    const uint32_t at = uint32_t(Ega::dgroup) * 16;
    struct Case {
        uint16_t watched, seen;
        std::vector<uint16_t> want;
        const char* why;
    };
    const Case cases[] = {
        {uint16_t(SPAN_BP - 10), uint16_t(SPAN_BP - 8), {2}, "[BP-8] = 2, then [BP-10]"},
        {uint16_t(SPAN_BP - 2), uint16_t(SPAN_BP - 4), {6, 6}, "[BP-4] = 6, then [BP-2], in each pass"},
        {Ega::ds::dither_pattern_work, Ega::ds::dither_x_cursors,
         {LEFT_TAB, uint16_t(LEFT_TAB + 2), LEFT_TAB, uint16_t(LEFT_TAB + 2), LEFT_TAB, uint16_t(LEFT_TAB + 2),
          LEFT_TAB, uint16_t(LEFT_TAB + 2), LEFT_TAB, uint16_t(LEFT_TAB + 2), LEFT_TAB, uint16_t(LEFT_TAB + 2)},
         "per plane the cursors, then the copy; per row the cursor's step, then its swap"},
    };
    for (const Case& c : cases) {
        Spans s(NO_PLANE_2);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        s.m.set_ds_word(Ega::ds::poly_second_colour, 0x05);
        s.m.set_ds_word(Ega::ds::dither_x_cursors, 0x7777);
        for (int k = 2; k <= 10; k += 2) s.m.poke_word(Ega::dgroup, uint16_t(SPAN_BP - k), 0x7777);
        const std::vector<uint16_t> got = words_seen_at_writes(at + c.watched, at + c.seen, [&] {
            EXPECT_TRUE(s.m.call(Rid::poly_span_dither_ega, {LEFT_TAB, RIGHT_TAB, FIRST, 1, 0x0A}).returned);
        });
        EXPECT_EQ(got, c.want) << c.why;
    }
}

// The pattern routine's words off screen in its order, by either entry: per
// plane the cursors and the rows left before the pattern's working copy;
// each row then steps the cursors, swaps the copy and counts itself.
// Colour 5 over planes 3, 1 and 0 (plane 2 absent), one row.
TEST(EgaSpans, PatternOffScreenWritesItsWordsInOrder) {
    const uint32_t at = uint32_t(Ega::dgroup) * 16;
    struct Entry {
        Rid id;
        uint16_t bp;  // five or six argument words, CS:IP, BP
    };
    const Entry entries[] = {{Rid::gfx_fill_spans_pattern_ega, SPAN_BP},
                             {Rid::gfx_fill_spans_pattern_arg_ega, uint16_t(SPAN_BP - 2)}};
    struct Seen {
        uint16_t seen;
        std::vector<uint16_t> want;
        const char* why;
    };
    for (const Entry& e : entries) {
        const Seen cases[] = {
            {Ega::ds::span_pattern_cursors,
             {LEFT_TAB, uint16_t(LEFT_TAB + 2), LEFT_TAB, uint16_t(LEFT_TAB + 2), LEFT_TAB, uint16_t(LEFT_TAB + 2)},
             "the left cursor before the copy, its step before the swap"},
            {uint16_t(Ega::ds::span_pattern_cursors + 2),
             {RIGHT_TAB, uint16_t(RIGHT_TAB + 2), RIGHT_TAB, uint16_t(RIGHT_TAB + 2), RIGHT_TAB, uint16_t(RIGHT_TAB + 2)},
             "the right cursor before the copy, its step before the swap"},
            {uint16_t(e.bp - 6), std::vector<uint16_t>(6, 1), "the rows left before the copy, counted after the swap"},
        };
        for (const Seen& c : cases) {
            Spans s(NO_PLANE_2);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
            s.m.set_ds_word(Ega::ds::span_pattern_cursors, 0x7777);
            s.m.set_ds_word(uint16_t(Ega::ds::span_pattern_cursors + 2), 0x7777);
            for (int k = 2; k <= 6; k += 2) s.m.poke_word(Ega::dgroup, uint16_t(e.bp - k), 0x7777);
            const std::vector<uint16_t> got = words_seen_at_writes(at + Ega::ds::span_pattern_work, at + c.seen, [&] {
                if (e.id == Rid::gfx_fill_spans_pattern_ega)
                    EXPECT_TRUE(s.m.call(e.id, {LEFT_TAB, RIGHT_TAB, FIRST, 1, 0x05}).returned);
                else
                    EXPECT_TRUE(s.m.call(e.id, {LEFT_TAB, RIGHT_TAB, FIRST, 1, 0x05, 0xAA55}).returned);
            });
            EXPECT_EQ(got, c.want) << int(e.id) << ": " << c.why;
        }
    }
}

// One call of a span entry: the spans' table arguments, the first row, three
// rows and colour 5, then the entry's own arguments after the colour.
CallResult call_spans(Spans& s, Rid id, const std::vector<int16_t>& extra) {
    std::vector<int16_t> args{int16_t(LEFT_TAB), int16_t(RIGHT_TAB), FIRST, 3, 0x05};
    args.insert(args.end(), extra.begin(), extra.end());
    switch (args.size()) {
    case 5: return s.m.call(id, {args[0], args[1], args[2], args[3], args[4]});
    case 6: return s.m.call(id, {args[0], args[1], args[2], args[3], args[4], args[5]});
    default: return s.m.call(id, {args[0], args[1], args[2], args[3], args[4], args[5], args[6]});
    }
}

// On the screen each row takes its left end first, its pointer word and
// the word it points at, then the right end's, as the planes' rows do; the
// advance then steps the two pointer words in place. Every entry, three
// rows. Letters: L, R the pointer words [BP+6] and [BP+8]; l, r the ends.
TEST(EgaSpans, OnTheScreenEachRowReadsItsLeftEndBeforeItsRight) {
    struct Case {
        Rid id;
        std::vector<int16_t> extra;
    };
    const Case cases[] = {{Rid::gfx_fill_spans_ega, {}},
                          {Rid::gfx_fill_spans_pattern_ega, {}},
                          {Rid::gfx_fill_spans_pattern_arg_ega, {0x55AA}},
                          {Rid::poly_span_dither_ega, {}},
                          {Rid::poly_span_dither_set_ega, {0x03, int16_t(0xAA55)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        Spans s(SCREEN);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        const uint32_t left_arg = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 10 - 2 * c.extra.size()));
        const uint32_t ds = cpu_linear(Ega::dgroup, 0);
        std::string seen;
        {
            ReadLog log;
            ASSERT_TRUE(call_spans(s, c.id, c.extra).returned);
            for (const ReadSeen& r : log.all()) {
                if (r.linear == left_arg) seen += 'L';
                if (r.linear == left_arg + 2) seen += 'R';
                if (r.linear >= ds + LEFT_TAB && r.linear < ds + LEFT_TAB + 6) seen += 'l';
                if (r.linear >= ds + RIGHT_TAB && r.linear < ds + RIGHT_TAB + 6) seen += 'r';
            }
        }
        EXPECT_EQ(seen, "LlRrLR" "LlRrLR" "LlRrLR");
    }
}

// Each span fill loads its colour as a byte after the target's test: on
// the screen once, off it into DL at the plane loop's start; the two-colour
// body off the screen loads it for its second pass alone, and its set entry
// stores the second colour's byte loaded alone. Letters: t plane 0's
// segment word, c the colour byte [BP+14], s the second colour [BP+16];
// capitals a word read there.
TEST(EgaSpans, EachFillLoadsItsColourByteAfterTheTargetsTest) {
    struct Case {
        Rid id;
        std::vector<int16_t> extra;
        const char *screen, *planes;
    };
    const Case cases[] = {{Rid::gfx_fill_spans_ega, {}, "tc", "tct"},
                          {Rid::gfx_fill_spans_pattern_ega, {}, "tc", "tct"},
                          {Rid::gfx_fill_spans_pattern_arg_ega, {0x55AA}, "tc", "tct"},
                          {Rid::poly_span_dither_ega, {}, "tc", "ttct"},
                          {Rid::poly_span_dither_set_ega, {0x03, int16_t(0xAA55)}, "stc", "sttct"}};
    for (const Case& c : cases)
        for (const Planes& p : {SCREEN, NO_PLANE_2}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + " " + label(p));
            Spans s(p);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
            const uint16_t bp6 = uint16_t(M::STACK_TOP - 10 - 2 * c.extra.size());
            const uint32_t colour = cpu_linear(cpu_regs.SS, uint16_t(bp6 + 8));
            const uint32_t second = cpu_linear(cpu_regs.SS, uint16_t(bp6 + 10));
            const uint32_t plane0 = cpu_linear(M::far_to(Rid::gfx_draw_text_ega).seg,
                                               uint16_t(Ega::cs::ctx_current + draw_ctx::target_segment));
            const bool set = c.id == Rid::poly_span_dither_set_ega;
            std::string seen;
            {
                ReadLog log;
                ASSERT_TRUE(call_spans(s, c.id, c.extra).returned);
                for (const ReadSeen& r : log.all()) {
                    if (r.linear == plane0) seen += 't';
                    if (r.linear == colour) seen += r.width == 1 ? 'c' : 'C';
                    if (set && r.linear == second) seen += r.width == 1 ? 's' : 'S';
                }
            }
            EXPECT_EQ(seen, p[0] == 0xA000 ? c.screen : c.planes);
        }
}

// Every span routine leaves through POP DI; POP SI; MOV SP,BP; POP BP;
// RETF, a run of five, on the screen and off it; on the screen after the
// two word OUTs that put back the bit mask and the mode (MOV AX and OUT
// each).
TEST(EgaSpans, EachEntryChargesItsExitsFiveInstructions) {
    struct Case {
        Rid id;
        std::vector<int16_t> extra;  // the arguments after the colour
    };
    for (const Planes& p : {SCREEN, NO_PLANE_2})
        for (const Case& c : {Case{Rid::gfx_fill_spans_ega, {}}, Case{Rid::gfx_fill_spans_pattern_ega, {}},
                              Case{Rid::gfx_fill_spans_pattern_arg_ega, {0x55AA}}, Case{Rid::poly_span_dither_ega, {}},
                              Case{Rid::poly_span_dither_set_ega, {0x03, int16_t(0xAA55)}}}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + " " + label(p));
            Spans s(p);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
            EntryCharge charge;
            const CallResult r = call_spans(s, c.id, c.extra);
            ASSERT_TRUE(r.returned);
            const std::vector<uint64_t> charges = charge.charges();
            ASSERT_GE(charges.size(), 3u);
            EXPECT_EQ(charges.back(), 5u);
            if (p[0] == 0xA000) {
                EXPECT_EQ(charges[charges.size() - 3], 2u) << "MOV AX,0FF08h; OUT DX,AX";
                EXPECT_EQ(charges[charges.size() - 2], 2u) << "MOV AX,0005h; OUT DX,AX";
            }
        }
}

// The cycle count at each port write of a screen call: the map mask's
// OUT, then MOV DL,0CEh; MOV AX,0205h; OUT DX,AX before the mode's; at the
// end MOV AX,0005h; OUT DX,AX between the bit mask's and the mode's.
std::vector<std::pair<uint16_t, uint64_t>> port_times;
bool (*fixture_out)(uint16_t, uint8_t) = nullptr;
bool timed_out(uint16_t port, uint8_t v) {
    port_times.push_back({uint16_t(port << 8 | v), cpu_cycles});
    return fixture_out ? fixture_out(port, v) : false;
}
TEST(EgaSpans, OnTheScreenEachWordOutEndsItsOwnRun) {
    struct Case {
        Rid id;
        std::vector<int16_t> extra;
    };
    for (const Case& c : {Case{Rid::gfx_fill_spans_ega, {}}, Case{Rid::gfx_fill_spans_pattern_ega, {}},
                          Case{Rid::gfx_fill_spans_pattern_arg_ega, {0x55AA}}, Case{Rid::poly_span_dither_ega, {}},
                          Case{Rid::poly_span_dither_set_ega, {0x03, int16_t(0xAA55)}}}) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        Spans s(SCREEN);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        port_times.clear();
        fixture_out = cpu_port_out_hook;
        cpu_port_out_hook = timed_out;
        const CallResult r = call_spans(s, c.id, c.extra);
        cpu_port_out_hook = fixture_out;
        ASSERT_TRUE(r.returned);
        // The low byte of each word: index 02h to 3C4h, 05h and 08h to 3CEh.
        std::vector<uint64_t> at;
        for (const auto& [pv, t] : port_times)
            if (pv == 0xC402 || pv == 0xCE05 || pv == 0xCE08) at.push_back(t);
        ASSERT_GE(at.size(), 4u);
        const uint64_t wait = cpu_io_wait_out_word;
        EXPECT_EQ(at[1] - at[0], 3u + wait) << "the mode's OUT after the map mask's";
        EXPECT_EQ(at.back() - at[at.size() - 2], 2u + wait) << "the mode's OUT after the bit mask's";
    }
}

// The two-colour routine's byte of one row (the first three rows are one
// byte each): between the mask's OUT and the OUT of the mask ANDed with
// the pattern byte, the latch read, the first colour's write, the AND and
// the OUT.
TEST(EgaSpans, TwoColourByteRunsFourBetweenItsTwoMasks) {
    for (const Rid id : {Rid::poly_span_dither_ega, Rid::poly_span_dither_set_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        Spans s(SCREEN);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        port_times.clear();
        fixture_out = cpu_port_out_hook;
        cpu_port_out_hook = timed_out;
        const CallResult r = call_spans(s, id, id == Rid::poly_span_dither_set_ega
                                                   ? std::vector<int16_t>{0x03, int16_t(0xAA55)}
                                                   : std::vector<int16_t>{});
        cpu_port_out_hook = fixture_out;
        ASSERT_TRUE(r.returned);
        std::vector<uint64_t> masks;  // each bit mask write's low byte
        for (const auto& [pv, t] : port_times)
            if (pv == 0xCE08) masks.push_back(t);
        ASSERT_EQ(masks.size(), 7u) << "two a row, then FF08h";
        for (size_t row = 0; row < 3; row++)
            EXPECT_EQ(masks[2 * row + 1] - masks[2 * row], 4u + cpu_io_wait_out_word) << "row " << row;
    }
}

// The plain and the pattern span routines off screen keep the same frame
// words and poll points: colour 5 sets planes 0 and 2 (absent) and clears
// planes 3 and 1.
TEST(EgaSpans, PlainAndPatternOffScreenFrameAtEachPoll) {
    for (Rid id : {Rid::gfx_fill_spans_ega, Rid::gfx_fill_spans_pattern_ega}) {
        Spans s(NO_PLANE_2);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        for (int k = 2; k <= 6; k += 2) s.m.poke_word(Ega::dgroup, uint16_t(SPAN_BP - k), 0x7777);
        std::vector<std::pair<uint16_t, uint16_t>> seen;
        frames_at_polls = &seen;
        cpu_links.sb_irq_due = note_frame;
        cpu_links.sb_next_due = nullptr;
        cpu_device_due = 0, cpu_countdown = 1;
        const bool returned = s.m.call(id, {LEFT_TAB, RIGHT_TAB, FIRST, 1, 0x05}).returned;
        cpu_links.sb_irq_due = nullptr;
        ASSERT_TRUE(returned);
        using F = std::pair<uint16_t, uint16_t>;
        EXPECT_EQ(seen, (std::vector<F>{{4, 0}, {2, 0}, {0, 0}, {0, 0}})) << int(id);
    }
}

// A change a test makes to memory in the middle of a call, once: the word
// at the linear address `at` becomes `to` at the first write to a watched
// byte (of `value`, or of any value) or at the first read of a screen offset.
struct Change {
    uint32_t at;
    uint16_t to;
    int value = -1;  // -1: any
    uint16_t screen_off = 0;
    bool done = false;
};
Change change;
void make_change() {
    change.done = true;
    cpu_memory[change.at] = uint8_t(change.to), cpu_memory[change.at + 1] = uint8_t(change.to >> 8);
}
void change_at_write(uint32_t, uint16_t v) {
    if (!change.done && (change.value < 0 || v == change.value)) make_change();
}
uint8_t change_at_screen_read(uint16_t seg, uint16_t off) {
    if (!change.done && off == change.screen_off) make_change();
    return vga_planar_read(seg, off);
}

// The span routines read the last byte's mask when they draw that byte,
// after the first byte and the whole bytes: a mask changed at the first
// byte's latch read (screen) or at the last whole byte's write (plane 0
// alone) is the one the last byte takes. Pixels 3 to 50: five whole bytes,
// then three pixels, under the right mask for three pixels (E0h) made A0h;
// pattern word FFFFh, both colours alike.
TEST(EgaSpans, TheLastBytesMaskIsReadWhereThatByteIsDrawn) {
    struct Routine {
        Rid id;
        uint16_t right_masks;
        const char* name;
    };
    const Routine routines[] = {{Rid::gfx_fill_spans_ega, Ega::ds::span_right_masks, "plain"},
                                {Rid::gfx_fill_spans_pattern_ega, Ega::ds::span_pattern_right_masks, "pattern"},
                                {Rid::poly_span_dither_ega, Ega::ds::dither_right_masks, "two-colour"}};
    const Planes only_0{0x5000, 0, 0, 0};
    const uint16_t row = uint16_t(FIRST * PITCH);
    for (const Routine& r : routines)
        for (const Planes& p : {SCREEN, only_0}) {
            Spans s(p);
            s.m.set_ds_word(LEFT_TAB, 3), s.m.set_ds_word(RIGHT_TAB, 50);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xFFFF);
            const uint8_t colour = p[0] == 0xA000 ? 0x0B : 0x01;
            s.m.set_ds_word(Ega::ds::poly_second_colour, colour);
            const uint32_t mask = uint32_t(Ega::dgroup) * 16 + r.right_masks + 2;
            change = Change{mask, uint16_t(0xA0 | cpu_memory[mask + 1] << 8)};
            bool returned;
            if (p[0] == 0xA000) {
                change.screen_off = row;
                cpu_planar_read_hook = change_at_screen_read;
                returned = s.m.call(r.id, {LEFT_TAB, RIGHT_TAB, FIRST, 1, colour}).returned;
            } else {
                WriteWatch w(uint32_t(p[0]) * 16 + row + 5, change_at_write);
                returned = s.m.call(r.id, {LEFT_TAB, RIGHT_TAB, FIRST, 1, colour}).returned;
            }
            ASSERT_TRUE(returned) << r.name;
            EXPECT_TRUE(change.done) << r.name;
            Picture w = s.before;
            for (int x = 3; x <= 50; x++)
                if (x != 49) w[size_t(FIRST * W + x)] = colour;
            s.check(masked(w, p), std::string("ega_spans_last_mask_") + r.name + "_" + label(p));
        }
}

// The plain routine off screen sets the plane slot [BP-4] before the first
// row's entry [BP-2]; the pattern routine keeps that entry before it sets
// the slot.
TEST(EgaSpans, OffScreenTheSlotAndTheFirstRowsEntryInEachRoutinesOrder) {
    const uint32_t at = uint32_t(Ega::dgroup) * 16;
    struct Case {
        Rid id;
        uint16_t slot_seen;
        const char* why;
    };
    const Case cases[] = {{Rid::gfx_fill_spans_ega, 6, "plain: [BP-4] = 6, then [BP-2]"},
                          {Rid::gfx_fill_spans_pattern_ega, 0x7777, "pattern: [BP-2], then [BP-4]"}};
    for (const Case& c : cases) {
        Spans s(NO_PLANE_2);
        for (int k = 2; k <= 6; k += 2) s.m.poke_word(Ega::dgroup, uint16_t(SPAN_BP - k), 0x7777);
        const std::vector<uint16_t> got = words_seen_at_writes(at + SPAN_BP - 2, at + SPAN_BP - 4, [&] {
            EXPECT_TRUE(s.m.call(c.id, {LEFT_TAB, RIGHT_TAB, FIRST, 1, 0x05}).returned);
        });
        EXPECT_EQ(got, std::vector<uint16_t>{c.slot_seen}) << c.why;
    }
}

// Off screen each plane takes its first row's entry from [BP-2] and counts
// its rows down in [BP-6], in place: the entry moved one row on at the slot's
// step after plane 3 draws planes 2 to 0 a row lower; the rows left raised
// to 3 at plane 3's first cursor step draw two more rows there. One byte a
// row (pixels 0 to 7), all four planes set, pattern word FFFFh.
TEST(EgaSpans, OffScreenPlanesTakeTheirFirstRowAndTheirCountFromTheFrame) {
    struct Routine {
        Rid id;
        uint16_t cursors;
        const char* name;
    };
    const Routine routines[] = {{Rid::gfx_fill_spans_ega, Ega::ds::span_x_cursors, "plain"},
                                {Rid::gfx_fill_spans_pattern_ega, Ega::ds::span_pattern_cursors, "pattern"},
                                {Rid::poly_span_dither_ega, Ega::ds::dither_x_cursors, "two-colour"}};
    const uint32_t ds = uint32_t(Ega::dgroup) * 16;
    for (const Routine& r : routines)
        for (const bool entry : {true, false}) {
            Spans s(FOUR);
            for (uint16_t i = 0; i < 3; i++)
                s.m.set_ds_word(uint16_t(LEFT_TAB + 2 * i), 0), s.m.set_ds_word(uint16_t(RIGHT_TAB + 2 * i), 7);
            for (uint16_t seg : FOUR)
                for (int y = FIRST; y < FIRST + 3; y++) s.m.poke(seg, uint16_t(y * PITCH), {0});
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xFFFF);
            s.m.set_ds_word(Ega::ds::poly_second_colour, 0x0F);
            bool returned;
            if (entry) {
                change = Change{ds + SPAN_BP - 2, uint16_t(ROW_TABLE + 2 * (FIRST + 1)), 4};
                WriteWatch w(ds + SPAN_BP - 4, change_at_write);
                returned = s.m.call(r.id, {LEFT_TAB, RIGHT_TAB, FIRST, 1, 0x0F}).returned;
            } else {
                change = Change{ds + SPAN_BP - 6, 3, RIGHT_TAB + 2};
                WriteWatch w(ds + r.cursors + 2, change_at_write);
                returned = s.m.call(r.id, {LEFT_TAB, RIGHT_TAB, FIRST, 1, 0x0F}).returned;
            }
            ASSERT_TRUE(returned) << r.name;
            EXPECT_TRUE(change.done) << r.name;
            for (int p = 0; p < 4; p++)
                for (int y = FIRST; y < FIRST + 3; y++) {
                    const bool drawn = entry ? y == (p == 3 ? FIRST : FIRST + 1) : y == FIRST || p == 3;
                    EXPECT_EQ(s.m.byte(FOUR[size_t(p)], uint16_t(y * PITCH)), drawn ? 0xFF : 0x00)
                        << r.name << (entry ? ", entry moved" : ", rows raised") << ": plane " << p << " row " << y;
                }
        }
}

// Off screen the two-colour body's two passes each end by DEC [BP-8] and
// its JZ: the passes left read once a pass, both entries of the body.
TEST(EgaSpans, TwoColourPassesCountDownByOneDecEach) {
    for (const Rid id : {Rid::poly_span_dither_ega, Rid::poly_span_dither_set_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        const bool set = id == Rid::poly_span_dither_set_ega;
        Spans s(FOUR);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        const uint32_t passes = cpu_linear(Ega::dgroup, uint16_t(SPAN_BP - (set ? 4 : 0) - 8));
        size_t reads = 0;
        {
            ReadLog log;
            ASSERT_TRUE(call_spans(s, id, set ? std::vector<int16_t>{0x03, int16_t(0xAA55)} : std::vector<int16_t>{}).returned);
            reads = log.within(passes, passes + 2).size();
        }
        EXPECT_EQ(reads, 2u);
    }
}

// Off screen a whole byte costs 4 in a setting plane, 3 in a clearing one:
// a row of three whole bytes against one of two, plane 0 alone, set or
// cleared in both passes.
TEST(EgaSpans, TwoColourOffScreenWholeByteCharges) {
    const Planes only_0{0x5000, 0, 0, 0};
    for (uint16_t colour : {0x01, 0x00}) {
        uint64_t cost[2] = {};
        for (int more = 0; more < 2; more++) {
            Spans s(only_0);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
            s.m.set_ds_word(Ega::ds::poly_second_colour, colour);
            s.m.set_ds_word(LEFT_TAB, 0), s.m.set_ds_word(RIGHT_TAB, uint16_t(more ? 31 : 23));
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(s.m.call(Rid::poly_span_dither_ega, {LEFT_TAB, RIGHT_TAB, FIRST, 1, colour}).returned);
            cost[more] = cpu_cycles - before;
        }
        EXPECT_EQ(cost[1] - cost[0], colour ? 8u : 6u) << colour;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each span entry's first block takes in its frame (PUSH BP; MOV BP,SP;
// SUB SP,n; PUSH SI; PUSH DI) and what runs on from it: the plain routine's
// CLD and its row-table and target tests; the second entries' stores and
// their jump into the routine's step 2; the two-colour routine's CLD.
TEST(EgaSpans, EachEntrysFirstBlockChargesItsFrame) {
    struct Case {
        Rid id;
        std::vector<int16_t> extra;
        uint64_t first;
    };
    for (const Case& c : {Case{Rid::gfx_fill_spans_ega, {}, 12}, Case{Rid::gfx_fill_spans_pattern_ega, {}, 5},
                          Case{Rid::gfx_fill_spans_pattern_arg_ega, {0x55AA}, 8}, Case{Rid::poly_span_dither_ega, {}, 6},
                          Case{Rid::poly_span_dither_set_ega, {0x03, int16_t(0xAA55)}, 11}}) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        Spans s(SCREEN);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        EntryCharge charge;
        const CallResult r = call_spans(s, c.id, c.extra);
        ASSERT_TRUE(r.returned);
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.offsets()[0], Ega::addr[size_t(c.id)].off);
        EXPECT_EQ(charge.charges()[0], c.first);
    }
}

// The two-colour routine's step 2 (the row parity's test) starts at B2E4,
// past B2DB's frame and CLD; the B2C4 entry's 23 bytes end in CLD and the
// JMP that lands there. Both entries report its run there, second.
TEST(EgaSpans, TheTwoColourStepTwoStandsWhereTheSetEntrysJumpLands) {
    for (const Rid id : {Rid::poly_span_dither_ega, Rid::poly_span_dither_set_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        Spans s(SCREEN);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        EntryCharge charge;
        const CallResult r =
            call_spans(s, id, id == Rid::poly_span_dither_set_ega ? std::vector<int16_t>{0x03, int16_t(0xAA55)} : std::vector<int16_t>{});
        ASSERT_TRUE(r.returned);
        ASSERT_GE(charge.offsets().size(), 2u);
        EXPECT_EQ(charge.offsets()[1], 0xB2E4);
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// On the screen, the run from the mode's OUT to the first row's first bit
// mask OUT: each end read through its pointer word, w and its jump (7);
// the byte's address, its index and r with the first case jump (11); then
// r < 0 the right mask ANDed in (3), r = 0 the second jump (1), r > 0 that
// and the whole bytes' count and the last byte's pixels (6); the mask put
// together with its OUT's index (3, two-colour 2).
TEST(EgaSpans, EachRowsWayToItsFirstMaskIsCharged) {
    struct Case {
        int16_t x0, x1;
        uint64_t way;
    };
    for (const Rid id : {Rid::gfx_fill_spans_ega, Rid::gfx_fill_spans_pattern_ega, Rid::poly_span_dither_ega})
        for (const Case& c : {Case{3, 3, 3}, Case{3, 7, 1}, Case{3, 20, 6}}) {
            SCOPED_TRACE(testing::Message() << Ega::addr[size_t(id)].name << " " << c.x0 << ".." << c.x1);
            Spans s(SCREEN);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
            s.m.set_ds_word(LEFT_TAB, uint16_t(c.x0)), s.m.set_ds_word(RIGHT_TAB, uint16_t(c.x1));
            port_times.clear();
            fixture_out = cpu_port_out_hook;
            cpu_port_out_hook = timed_out;
            const CallResult r = s.m.call(id, {int16_t(LEFT_TAB), int16_t(RIGHT_TAB), FIRST, 1, 0x05});
            cpu_port_out_hook = fixture_out;
            ASSERT_TRUE(r.returned);
            std::vector<uint64_t> at;  // the mode's OUT, then the bit mask's
            for (const auto& [pv, t] : port_times)
                if (pv == 0xCE05 || pv == 0xCE08) at.push_back(t);
            ASSERT_GE(at.size(), 2u);
            const uint64_t mask = id == Rid::poly_span_dither_ega ? 2 : 3;
            EXPECT_EQ(at[1] - at[0], 7 + 11 + c.way + mask + cpu_io_wait_out_word);
        }
}

// On the screen, the runs between a row's bit mask OUTs and on to the
// exit's: the first byte's latch read and write; on a row that goes on, INC
// DI with the whole bytes' test (and MOV AX,0FF08h before that OUT, the
// count, colour and REP STOSB after it, the two-colour routine DI kept and
// taken back with the count, the pattern byte and its index; the pattern
// routine the pattern byte and index, then a read, STOSB and LOOP a byte),
// the last byte's test, its mask and index; the row's
// step and the exit's MOV AX,0FF08h; the repeated store's byte is one
// more. Rows of 13 pixels past the first byte (a whole byte and 5), of 5
// and of 8 (a whole byte alone).
TEST(EgaSpans, EachRunBetweenARowsMasksIsCharged) {
    struct Case {
        Rid id;
        int16_t x1;
        std::vector<uint64_t> gaps;
    };
    const Case cases[] = {
        {Rid::gfx_fill_spans_ega, 20, {5, 8, 9}},
        {Rid::gfx_fill_spans_ega, 12, {8, 9}},
        {Rid::gfx_fill_spans_ega, 15, {5, 12}},
        {Rid::gfx_fill_spans_pattern_ega, 20, {6, 7, 11}},
        {Rid::gfx_fill_spans_pattern_ega, 12, {8, 11}},
        {Rid::gfx_fill_spans_pattern_ega, 15, {6, 13}},
        {Rid::poly_span_dither_ega, 20, {4, 5, 9, 6, 4, 11}},
        {Rid::poly_span_dither_ega, 12, {4, 7, 4, 11}},
        {Rid::poly_span_dither_ega, 15, {4, 5, 9, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Ega::addr[size_t(c.id)].name << " 3.." << c.x1);
        Spans s(SCREEN);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        s.m.set_ds_word(LEFT_TAB, 3), s.m.set_ds_word(RIGHT_TAB, uint16_t(c.x1));
        port_times.clear();
        fixture_out = cpu_port_out_hook;
        cpu_port_out_hook = timed_out;
        const CallResult r = s.m.call(c.id, {int16_t(LEFT_TAB), int16_t(RIGHT_TAB), FIRST, 1, 0x05});
        cpu_port_out_hook = fixture_out;
        ASSERT_TRUE(r.returned);
        std::vector<uint64_t> at, gaps;  // each bit mask OUT
        for (const auto& [pv, t] : port_times)
            if (pv == 0xCE08) at.push_back(t);
        for (size_t k = 1; k < at.size(); k++) gaps.push_back(at[k] - at[k - 1] - cpu_io_wait_out_word);
        EXPECT_EQ(gaps, c.gaps);
    }
}

// Off screen, a setting plane's row that goes on past its first byte
// against one that ends there: r's way (6 against 1), INC DI with the whole
// bytes' test (2), the last byte's test (1), then 5 pixels' last byte (2)
// or a whole byte (the plain routine's count, value and REP STOSB with its
// byte, 4; the pattern routine's OR in place, INC DI and LOOP, 3; the
// two-colour routine's 4), in each of the two-colour routine's two passes.
TEST(EgaSpans, OffScreenARowPastItsFirstByteChargesItsTests) {
    const Planes only_0{0x5000, 0, 0, 0};
    struct Case {
        Rid id;
        uint64_t last, whole;
    };
    for (const Case& c : {Case{Rid::gfx_fill_spans_ega, 10, 12}, Case{Rid::gfx_fill_spans_pattern_ega, 10, 11},
                          Case{Rid::poly_span_dither_ega, 20, 24}}) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        uint64_t cost[3] = {};
        const int16_t ends[3] = {7, 12, 15};
        for (int k = 0; k < 3; k++) {
            Spans s(only_0);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
            s.m.set_ds_word(Ega::ds::poly_second_colour, 0x01);
            s.m.set_ds_word(LEFT_TAB, 3), s.m.set_ds_word(RIGHT_TAB, uint16_t(ends[k]));
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(s.m.call(c.id, {int16_t(LEFT_TAB), int16_t(RIGHT_TAB), FIRST, 1, 0x01}).returned);
            cost[k] = cpu_cycles - before;
        }
        EXPECT_EQ(cost[1] - cost[0], c.last);
        EXPECT_EQ(cost[2] - cost[0], c.whole);
    }
}

// Off screen, plane 0 alone and one empty row, every run in order: the
// entry's, the plane loop's set-up (DL and [BP-2]: 2; DH and the slot: 2),
// each plane's segment test (4) and step (3: SUB, SHR, jump), the present
// plane's rows and its jump to the step (1); the two-colour routine's
// passes set up (3), each pass's [BP-2] (2), the passes' count (3) and the
// second pass's colour, NOT and jump back (2 more).
TEST(EgaSpans, OffScreenPlaneLoopAndPassesChargeEachRun) {
    const Planes only_0{0x5000, 0, 0, 0};
    const std::vector<uint64_t> plane_loop = {2, 4, 3, 4, 3, 4, 3, 4, 8};
    auto cat = [](std::initializer_list<std::vector<uint64_t>> parts) {
        std::vector<uint64_t> v;
        for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
        return v;
    };
    const std::vector<uint64_t> pass = cat({{2}, plane_loop, {4, 7, 5, 2, 1, 3}});
    struct Case {
        Rid id;
        std::vector<uint64_t> want;
    };
    const Case cases[] = {
        {Rid::gfx_fill_spans_ega, cat({{12, 2}, plane_loop, {2, 7, 5, 1, 3, 5}})},
        {Rid::gfx_fill_spans_pattern_ega, cat({{5, 4, 6, 2}, plane_loop, {4, 7, 5, 2, 1, 3, 5}})},
        {Rid::poly_span_dither_ega, cat({{6, 4, 6, 3}, pass, {3, 2}, pass, {3, 5}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Ega::addr[size_t(c.id)].name);
        Spans s(only_0);
        s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
        s.m.set_ds_word(Ega::ds::poly_second_colour, 0x01);
        s.m.set_ds_word(LEFT_TAB, 9), s.m.set_ds_word(RIGHT_TAB, 8);
        EntryCharge charge;
        ASSERT_TRUE(s.m.call(c.id, {int16_t(LEFT_TAB), int16_t(RIGHT_TAB), FIRST, 1, 0x01}).returned);
        EXPECT_EQ(charge.charges(), c.want);
    }
}

// The entries' runs before the screen's OUTs: the pattern routine's CLD,
// parity test and jump, with the swap one more on an even first row (the
// two-colour routine's CLD is in its first run); the row table's entry and
// the target's test (6) in both.
TEST(EgaSpans, TheSetUpChargesTheSwapAndTheTargetTest) {
    for (const Rid id : {Rid::gfx_fill_spans_pattern_ega, Rid::poly_span_dither_ega})
        for (const int16_t first : {int16_t(FIRST), int16_t(FIRST + 1)}) {
            SCOPED_TRACE(testing::Message() << Ega::addr[size_t(id)].name << " row " << first);
            Spans s(SCREEN);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
            EntryCharge charge;
            ASSERT_TRUE(s.m.call(id, {int16_t(LEFT_TAB), int16_t(RIGHT_TAB), first, 1, 0x05}).returned);
            const std::vector<uint64_t> all = charge.charges();
            ASSERT_GE(all.size(), 3u);
            const uint64_t frame = id == Rid::poly_span_dither_ega ? 6 : 5;  // the two-colour CLD in its first
            EXPECT_EQ(all[0], frame);
            // The two-colour routine's 4 hold its parity test and swap.
            const uint64_t even = id == Rid::poly_span_dither_ega ? 4 : 5;
            EXPECT_EQ(all[1], (first & 1) ? 4u : even);
            EXPECT_EQ(all[2], 6u);
        }
}

// Off screen, one plane and one empty row: the plane's segment test (4),
// its set-up (ES, the cursors, SI, the count: 8), the plain routine's
// colour test (2) or the pattern routines' work word (4 set, 5 cleared),
// the row's ends and w (7), the row's step (5) with, in the pattern
// routines, the work word's swap (2).
TEST(EgaSpans, OffScreenEachPlanesSetUpAndRowAreCharged) {
    const Planes only_0{0x5000, 0, 0, 0};
    for (const Rid id : {Rid::gfx_fill_spans_ega, Rid::gfx_fill_spans_pattern_ega, Rid::poly_span_dither_ega})
        for (const uint16_t colour : {0x01, 0x00}) {
            SCOPED_TRACE(testing::Message() << Ega::addr[size_t(id)].name << " colour " << colour);
            Spans s(only_0);
            s.m.set_ds_word(Ega::ds::poly_pattern, 0xAA55);
            s.m.set_ds_word(Ega::ds::poly_second_colour, colour);
            s.m.set_ds_word(LEFT_TAB, 9), s.m.set_ds_word(RIGHT_TAB, 8);
            EntryCharge charge;
            ASSERT_TRUE(s.m.call(id, {int16_t(LEFT_TAB), int16_t(RIGHT_TAB), FIRST, 1, int16_t(colour)}).returned);
            const std::vector<uint64_t> all = charge.charges();
            const bool plain = id == Rid::gfx_fill_spans_ega;
            const std::vector<uint64_t> want = plain ? std::vector<uint64_t>{4, 8, 2, 7, 5}
                                                     : std::vector<uint64_t>{4, 8, colour ? 4u : 5u, 7, 5, 2};
            EXPECT_NE(std::search(all.begin(), all.end(), want.begin(), want.end()), all.end())
                << testing::PrintToString(all);
        }
}

}  // namespace JABWELL_TEST_ID
