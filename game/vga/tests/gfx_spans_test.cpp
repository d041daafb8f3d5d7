// The polygon span fill against a per-pixel reference: plain spans of every
// width class, empty rows, the pattern's rows and its word afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_surface.h"

namespace JABWELL_TEST_ID {

using namespace gfx_test;

constexpr uint16_t LEFT = 0x9000, RIGHT = 0x9100, PATTERN = 0x7E26;

struct Span {
    int16_t left, right;
};

void put_tables(M& m, const std::vector<Span>& spans) {
    for (size_t i = 0; i < spans.size(); i++) {
        m.set_ds_word(uint16_t(LEFT + 2 * i), uint16_t(spans[i].left));
        m.set_ds_word(uint16_t(RIGHT + 2 * i), uint16_t(spans[i].right));
    }
}

// Row first + i from left to right, where `paint` says so.
template <class Paint>
void reference_spans(Picture& p, const std::vector<Span>& spans, int first, uint8_t colour, Paint paint) {
    for (size_t i = 0; i < spans.size(); i++)
        for (int x = spans[i].left; x <= spans[i].right; x++)
            if (paint(x, first + int(i))) p.at(x, first + int(i)) = colour;
}

TEST(VgaSpans, PlainSpansMatchTheReference) {
    // Widths 1 to 7 at odd and even x, empty rows, and on the screen the
    // word paths from 32 pixels on at both parities.
    const std::vector<Span> small = {{2, 2}, {3, 4}, {2, 4}, {3, 7}, {2, 8}, {5, 4}, {9, -30000}, {0, 15}};
    const std::vector<Span> screen = {{3, 34}, {2, 33}, {2, 34}, {3, 35}, {100, 132}, {101, 133}, {7, 7}, {0, 319}};
    struct Case {
        Surface s;
        const std::vector<Span>* spans;
        int16_t first;
    };
    for (Case c : {Case{SMALL, &small, 0}, Case{SCREEN, &screen, 150}}) {
        M m;
        paint_ground(m, c.s);
        select(m, c.s, Clip{0, 1, 0, 1});  // not read: no clipping
        put_tables(m, *c.spans);
        Picture want = snapshot(m, c.s);
        reference_spans(want, *c.spans, c.first, 0x6B, [](int, int) { return true; });
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans, {LEFT, RIGHT, c.first, int16_t(c.spans->size()), 0x116B}).returned);
        Picture got = snapshot(m, c.s);
        EXPECT_EQ(first_difference(got, want), -1) << "segment " << c.s.seg;
        if (c.s.seg == SMALL.seg) save_png(got, "gfx_fill_spans");
    }
}

// The plain fill keeps no register for its table pointers or its count:
// each row reads the pointers from their argument words, then the row's
// left and right x, and moves the pointers and the count on in place; BX
// walks the row table. So a handler at a row's poll finds the frame
// pointing at the next row.
TEST(VgaSpans, PlainRowsTakeTheirPointersAndCountFromTheArguments) {
    M m;
    paint_ground(m, SMALL);
    select(m, SMALL);
    put_tables(m, {{2, 4}, {5, 3}});
    const uint16_t args_at = uint16_t(M::STACK_TOP - 10);
    const uint32_t args = cpu_linear(Vga::dgroup, args_at);
    const uint32_t cells = cpu_linear(CS, CURRENT), rows = cpu_linear(CS, SMALL.row_table);
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans, {LEFT, RIGHT, 1, 2, 0x5A}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear >= args && r.linear < args + 10) seen += char('0' + (r.linear - args) / 2);
            else if (r.linear == cpu_linear(DS, LEFT) || r.linear == cpu_linear(DS, LEFT + 2)) seen += 'l';
            else if (r.linear == cpu_linear(DS, RIGHT) || r.linear == cpu_linear(DS, RIGHT + 2)) seen += 'r';
            else if (r.linear == cells + 10) seen += 'T';
            else if (r.linear == cells + 2) seen += 'G';
            else if (r.linear >= rows && r.linear < rows + 2 * SMALL.height) seen += 'w';
        }
    }
    EXPECT_EQ(seen, "3" "T2G4" "0l1r" "w" "013" "0l1r" "013");
    EXPECT_EQ(m.word(Vga::dgroup, args_at), LEFT + 4);
    EXPECT_EQ(m.word(Vga::dgroup, uint16_t(args_at + 2)), RIGHT + 4);
    EXPECT_EQ(m.word(Vga::dgroup, uint16_t(args_at + 6)), 0);
    EXPECT_EQ(cpu_regs.BX, uint16_t(SMALL.row_table + 2 * 3));
}

// A timer tick at the first row's back edge finds the frame moved on to
// the second row and BX at its row table word; the caller finds the
// pointers past the last row and the count at 0. A tick that turns on a
// read log sees the rows after it take their pointers from the frame.
std::vector<ReadSeen> seen_after_tick;
TEST(VgaSpans, PlainRowsLeaveTheFrameMovedOnAtEachPoll) {
    for (bool log_from_tick : {false, true}) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        const std::vector<Span> spans = {{2, 4}, {1, 6}, {3, 3}};
        put_tables(m, spans);
        Picture want = snapshot(m, SMALL);
        reference_spans(want, spans, 4, 0x5A, [](int, int) { return true; });
        const uint16_t args_at = uint16_t(M::STACK_TOP - 10);
        m.use_machine_interrupts();
        Fake& tick = m.fake(Rid::timer_isr);
        std::vector<uint16_t> at_tick;
        seen_after_tick.clear();
        tick.action = [&] {
            for (int i : {0, 1, 3}) at_tick.push_back(cpu_read_word(cpu_regs.SS, uint16_t(args_at + 2 * i)));
            at_tick.push_back(cpu_regs.BX);
            if (log_from_tick) cpu_set_read_log([](uint32_t at, uint8_t w) { seen_after_tick.push_back({at, w}); });
        };
        const Far isr = m.far_to(Rid::timer_isr);
        m.poke_word(0, 0x20, isr.off), m.poke_word(0, 0x22, isr.seg);
        cpu_regs.IF = 1, cpu_irq_mask = 0, cpu_irq_request = 0x01, cpu_countdown = 1;
        CallResult r = m.call(Rid::gfx_fill_spans, {LEFT, RIGHT, 4, 3, 0x5A});
        cpu_set_read_log(nullptr);
        cpu_irq_request = 0;
        ASSERT_TRUE(r.returned) << log_from_tick;
        ASSERT_EQ(tick.count(), 1u) << log_from_tick;
        EXPECT_EQ(at_tick, (std::vector<uint16_t>{LEFT + 2, RIGHT + 2, 2, uint16_t(SMALL.row_table + 2 * 5)}));
        EXPECT_EQ(m.word(Vga::dgroup, args_at), LEFT + 6) << log_from_tick;
        EXPECT_EQ(m.word(Vga::dgroup, uint16_t(args_at + 2)), RIGHT + 6) << log_from_tick;
        EXPECT_EQ(m.word(Vga::dgroup, uint16_t(args_at + 6)), 0) << log_from_tick;
        EXPECT_EQ(r.regs.BX, uint16_t(SMALL.row_table + 2 * 7)) << log_from_tick;
        EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1) << log_from_tick;
        if (log_from_tick) {
            const uint32_t args = cpu_linear(Vga::dgroup, args_at);
            std::string frame;
            for (const ReadSeen& s : seen_after_tick)
                if (s.linear >= args && s.linear < args + 10) frame += char('0' + (s.linear - args) / 2);
            EXPECT_EQ(frame, "01" "013" "01" "013") << "the last two rows read and move their words in place";
        }
    }
}

// The rows' host way, where nothing looks on, leaves the cycles, the
// registers, the frame and the picture as the way a read log takes.
TEST(VgaSpans, PlainRowsComeOutAlikeWithAReadLog) {
    struct Run {
        uint64_t cycles;
        RegisterBlock regs;
        std::vector<uint16_t> frame;
        Picture picture;
    };
    const auto run = [](bool logged) {
        M m;
        paint_ground(m, SCREEN);
        select(m, SCREEN);
        put_tables(m, {{3, 34}, {9, 2}, {2, 40}, {7, 7}, {0, 319}});
        const uint64_t before = cpu_cycles;
        CallResult r;
        if (logged) {
            ReadLog log;
            r = m.call(Rid::gfx_fill_spans, {LEFT, RIGHT, 20, 5, 0x33});
        } else {
            r = m.call(Rid::gfx_fill_spans, {LEFT, RIGHT, 20, 5, 0x33});
        }
        EXPECT_TRUE(r.returned);
        Run out{cpu_cycles - before, r.regs, {}, snapshot(m, SCREEN)};
        for (int i = 0; i < 5; i++) out.frame.push_back(m.word(Vga::dgroup, uint16_t(M::STACK_TOP - 10 + 2 * i)));
        return out;
    };
    const Run fast = run(false), logged = run(true);
    EXPECT_EQ(fast.cycles, logged.cycles);
    EXPECT_TRUE(fast.regs == logged.regs);
    EXPECT_EQ(fast.frame, logged.frame);
    EXPECT_EQ(first_difference(fast.picture, logged.picture), -1);
}

TEST(VgaSpans, NoRowsPaintNothing) {
    for (int16_t count : {0, -1, -32768}) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        put_tables(m, {{0, 15}});
        uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans, {LEFT, RIGHT, 0, count, 1}).returned);
        EXPECT_TRUE(m.writes().empty()) << count;
        EXPECT_EQ(cpu_cycles - before, 7u + 5u);
    }
}

TEST(VgaSpans, WideSpanCyclesFollowTheBlockCharges) {
    // 32 pixels from an odd address: a byte, 15 words and a byte.
    M m;
    select(m, SCREEN);
    put_tables(m, {{3, 34}});
    cpu_countdown = 1'000'000;
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_fill_spans, {LEFT, RIGHT, 0, 1, 1}).returned);
    EXPECT_EQ(cpu_cycles - before, 7u + 8 + 7 + 4 + 2 + 2 + 5 + 15 + 5 + 5);
    EXPECT_EQ(1'000'000 - cpu_countdown, 1) << "the word path's jump to the row end";
}

bool pattern_paints(uint16_t pattern, int x, int y) {
    uint8_t mask = y % 2 == 0 ? uint8_t(pattern >> 8) : uint8_t(pattern);
    return (mask >> (7 - (x & 7))) & 1;
}

TEST(VgaSpans, PatternIsAnchoredToTheSurface) {
    const std::vector<Span> spans = {{0, 15}, {3, 12}, {5, 4}, {1, 14}, {7, 9}, {2, 2}};
    for (uint16_t pattern : {0x33CC, 0xFFFF, 0x0000, 0x8001})
        for (int16_t first : {0, 1}) {
            M m;
            paint_ground(m, SMALL);
            select(m, SMALL);
            put_tables(m, spans);
            m.set_ds_word(PATTERN, pattern);
            Picture want = snapshot(m, SMALL);
            reference_spans(want, spans, first, 0x2E, [&](int x, int y) { return pattern_paints(pattern, x, y); });
            ASSERT_TRUE(m.call(Rid::gfx_fill_spans_pattern, {LEFT, RIGHT, first, int16_t(spans.size()), 0x2E}).returned);
            Picture got = snapshot(m, SMALL);
            EXPECT_EQ(first_difference(got, want), -1) << std::hex << pattern << " first row " << first;
            if (pattern == 0x33CC && first == 1) save_png(got, "gfx_fill_spans_pattern");
        }
}

TEST(VgaSpans, PatternWordIsLeftSwappedOncePerRowAndForAnEvenStart) {
    struct Case {
        int16_t first, count;
        uint16_t after;
    };
    for (Case c : {Case{10, 3, 0x33CC}, Case{11, 3, 0xCC33}, Case{10, 2, 0xCC33}, Case{11, 2, 0x33CC}}) {
        M m;
        select(m, SCREEN);
        put_tables(m, {{0, 3}, {5, 4}, {0, 3}});
        m.set_ds_word(PATTERN, 0x33CC);
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans_pattern, {LEFT, RIGHT, c.first, c.count, 1}).returned);
        EXPECT_EQ(m.ds_word(PATTERN), c.after) << c.first << " " << c.count;
    }
}

// The pattern rows close with DEC and JG: a count of 0 or below, 8000h
// (whose decrement overflows) among them, paints the first row alone.
TEST(VgaSpans, PatternCountsOfOneOrBelowPaintOneRow) {
    const std::vector<Span> spans = {{0, 15}, {0, 15}, {0, 15}};
    struct Case {
        uint16_t count;
        size_t rows;
    };
    for (Case c : {Case{1, 1}, Case{2, 2}, Case{0, 1}, Case{0xFFFF, 1}, Case{0x8000, 1}}) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        put_tables(m, spans);
        m.set_ds_word(PATTERN, 0xFFFF);
        Picture want = snapshot(m, SMALL);
        reference_spans(want, {spans.begin(), spans.begin() + ptrdiff_t(c.rows)}, 1, 0x2E, [](int, int) { return true; });
        ASSERT_TRUE(m.call(Rid::gfx_fill_spans_pattern, {LEFT, RIGHT, 1, c.count, 0x2E}).returned) << std::hex << c.count;
        EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1) << "count " << std::hex << c.count;
    }
}

TEST(VgaSpans, PatternWordEntryStoresItsSixthArgument) {
    M m;
    paint_ground(m, SMALL);
    select(m, SMALL);
    const std::vector<Span> spans = {{0, 15}, {0, 15}};
    put_tables(m, spans);
    m.set_ds_word(PATTERN, 0xFFFF);
    Picture want = snapshot(m, SMALL);
    reference_spans(want, spans, 2, 9, [](int x, int y) { return pattern_paints(0xF00F, x, y); });
    ASSERT_TRUE(m.call(Rid::gfx_fill_spans_pattern_word, {LEFT, RIGHT, 2, 2, 9, 0xF00F}).returned);
    EXPECT_EQ(first_difference(snapshot(m, SMALL), want), -1);
    EXPECT_EQ(m.ds_word(PATTERN), 0x0FF0) << "swapped three times";
}

// Both pattern entries load the store byte from the colour's low byte
// alone, once, at the set-up.
TEST(VgaSpans, PatternEntriesReadTheColourAsOneByte) {
    for (Rid id : {Rid::gfx_fill_spans_pattern, Rid::gfx_fill_spans_pattern_word}) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        put_tables(m, {{0, 3}, {2, 5}});
        m.set_ds_word(PATTERN, 0xFFFF);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = id == Rid::gfx_fill_spans_pattern ? m.call(id, {LEFT, RIGHT, 2, 2, 0x1209})
                                                  : m.call(id, {LEFT, RIGHT, 2, 2, 0x1209, 0xFFFF});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t colour = cpu_linear(r.regs.SS, uint16_t(r.regs.SP + 8));
        std::vector<int> widths;
        for (const ReadSeen& s : seen)
            if (s.linear == colour) widths.push_back(s.width);
        EXPECT_EQ(widths, std::vector<int>{1}) << int(id);
        EXPECT_EQ(snapshot(m, SMALL).at(2, 2), 0x09) << "the low byte drawn";
    }
}

// Each span loads its mask from the low byte of the pattern word alone (the
// colour holds AL, both table values DX and DI, so the mask goes into AH);
// the swaps read the whole word. The first y even: the swap, then per span
// the mask and the swap.
TEST(VgaSpans, PatternMasksAreReadAsTheLowByte) {
    for (Rid id : {Rid::gfx_fill_spans_pattern, Rid::gfx_fill_spans_pattern_word}) {
        M m;
        paint_ground(m, SMALL);
        select(m, SMALL);
        put_tables(m, {{0, 3}, {5, 4}});
        m.set_ds_word(PATTERN, 0x33CC);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE((id == Rid::gfx_fill_spans_pattern ? m.call(id, {LEFT, RIGHT, 2, 2, 9})
                                                           : m.call(id, {LEFT, RIGHT, 2, 2, 9, 0x33CC}))
                            .returned);
            seen = log.all();
        }
        std::vector<int> widths;
        for (const ReadSeen& s : seen)
            if (s.linear == cpu_linear(DS, PATTERN) || s.linear == cpu_linear(DS, PATTERN + 1))
                widths.push_back(s.width);
        EXPECT_EQ(widths, (std::vector<int>{2, 1, 2, 1, 2})) << int(id);
    }
}

TEST(VgaSpans, PatternCyclesChargeEveryPixel) {
    // Row 1, x 0 to 3 with mask A0h: store, skip, store, skip; the last
    // pixel skipped jumps back to the row end.
    M m;
    select(m, SMALL);
    put_tables(m, {{0, 3}});
    m.set_ds_word(PATTERN, 0xA0A0);
    cpu_countdown = 1'000'000;
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_fill_spans_pattern, {LEFT, RIGHT, 1, 1, 1}).returned);
    EXPECT_EQ(cpu_cycles - before, 8u + 6 + 12 + 2 + 4 * 4 + 1 + 8 + 4);
    EXPECT_EQ(1'000'000 - cpu_countdown, 4) << "three repeats and the jump to the row end";
}

// The 7462 entry charges its frame and the parity test as one block; only
// the word entry, after its pattern's store, charges the test at 7467.
TEST(VgaSpans, PatternEntriesChargeTheirFirstBlocksWhereTheyStart) {
    struct Case {
        Rid id;
        std::vector<uint16_t> offsets;
        std::vector<uint64_t> charges;
    };
    const Case cases[] = {{Rid::gfx_fill_spans_pattern, {0x7462}, {8}},
                          {Rid::gfx_fill_spans_pattern_word, {0x7454, 0x7467}, {7, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Vga::addr[size_t(c.id)].name);
        M m;
        select(m, SMALL);
        put_tables(m, {{0, 3}});
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.id, {LEFT, RIGHT, 1, 1, 1, 0xA0A0}).returned);
        const std::vector<uint16_t> offsets = charge.offsets();
        const std::vector<uint64_t> charges = charge.charges();
        ASSERT_GT(offsets.size(), c.offsets.size());
        EXPECT_EQ(std::vector<uint16_t>(offsets.begin(), offsets.begin() + long(c.offsets.size())), c.offsets);
        EXPECT_EQ(std::vector<uint64_t>(charges.begin(), charges.begin() + long(c.charges.size())), c.charges);
    }
}

}  // namespace
