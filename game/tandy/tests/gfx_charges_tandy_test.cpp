// The Tandy drawers' string stores as emulated time: a horizontal line's
// inner bytes, a whole-byte bitmap row and a coloured run of a dithered
// picture each go out with one repeated store, which charges one cycle a
// repetition on top of the loop's own blocks. Each case compares two calls
// that differ only in the repetitions: one more byte a row costs exactly one
// cycle a row; so does a plain span's whole byte, where the patterned and
// dithered spans' byte loops cost the same for each whole byte. The entries
// that take the pattern as arguments cost their stores and jump more.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/common/geometry/draw_context.h"
#include "game/kit/testing/block_stamps.h"
#include "game/tandy/tests/gfx_tandy.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t SEG = 0x7000, AT = 0x0100;  // the test's bitmaps
constexpr uint16_t RECORD = 0x0500;            // the test's LineRecord

// The cycles of one call on a fresh machine with the screen current.
uint64_t cost(const std::function<CallResult(M&)>& draw) {
    M m;
    prepare_screen(m);
    const uint64_t before = cpu_cycles;
    EXPECT_TRUE(draw(m).returned);
    return cpu_cycles - before;
}

void write_bitmap(M& m, uint16_t bytes, uint16_t rows, int16_t x, int16_t y) {
    const uint16_t header[8] = {bytes, rows, 0, 0, uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(SEG, uint16_t(AT + 2 * i), header[i]);
    for (int i = 0; i < bytes * rows; i++) m.poke(SEG, uint16_t(AT + 16 + i), {uint8_t(i * 29 + 3)});
}

TEST(TandyCharges, AHorizontalRunsInnerBytesAreOneRepeatedStore) {
    // From an even x the first byte takes two pixels; the rest go out whole,
    // count - 2 >> 1 of them, then the masked tail.
    auto line = [](uint16_t count) {
        return cost([count](M& m) {
            m.set_ds_dword(uint16_t(RECORD + line_rec::frac_x), uint32_t(40) << 16);
            m.set_ds_dword(uint16_t(RECORD + line_rec::frac_y), uint32_t(20) << 16);
            m.set_ds_word(uint16_t(RECORD + line_rec::slope), 0);
            m.set_ds_word(uint16_t(RECORD + line_rec::count), count);
            m.set_ds_word(uint16_t(RECORD + line_rec::colour), 0x77);
            m.poke(Tandy::dgroup, uint16_t(RECORD + line_rec::direction), {1, 0});
            return m.call(Rid::gfx_draw_line_tandy, {RECORD});
        });
    };
    for (uint16_t count : {uint16_t(4), uint16_t(5), uint16_t(20), uint16_t(21)}) {
        EXPECT_EQ(line(uint16_t(count + 2)) - line(count), 1u) << "count " << count;
        EXPECT_EQ(line(uint16_t(count + 10)) - line(count), 5u) << "count " << count;
    }
}

TEST(TandyCharges, WholeByteBitmapRowsAreOneStringMoveEach) {
    // At an even x: the clipped copy inside its window, the fast copy, and
    // the grab, which moves the rows the other way.
    struct Case {
        Rid rid;
        const char* name;
    };
    const Case cases[] = {{Rid::gfx_draw_bitmap_at_tandy, "copy"},
                          {Rid::gfx_draw_bitmap_fast_at_tandy, "fast copy"},
                          {Rid::gfx_draw_bitmap_variant_a_tandy, "grab"}};
    for (const Case& c : cases)
        for (uint16_t rows : {uint16_t(1), uint16_t(4)})
            for (uint16_t bytes : {uint16_t(1), uint16_t(6)}) {
                auto blit = [&](uint16_t n) {
                    return cost([&](M& m) {
                        write_bitmap(m, n, rows, 40, 30);
                        return m.call(c.rid, {Far{AT, SEG}, int16_t(40), int16_t(30)});
                    });
                };
                EXPECT_EQ(blit(uint16_t(bytes + 1)) - blit(bytes), rows)
                    << c.name << " " << bytes << " bytes, " << rows << " rows";
                EXPECT_EQ(blit(uint16_t(bytes + 3)) - blit(bytes), 3u * rows)
                    << c.name << " " << bytes << " bytes, " << rows << " rows";
            }
}

TEST(TandyCharges, ADitheredPicturesColouredRunIsOneRepeatedByteStore) {
    // A run of n pixels from a high nibble stores n >> 1 whole bytes, then
    // one masked nibble when n is odd.
    auto run = [](uint8_t n, int16_t x) {
        return cost([n, x](M& m) {
            const uint16_t header[8] = {60, 1, 0, 0, uint16_t(x), 8, 0, 0};
            for (int i = 0; i < 8; i++) m.poke_word(SEG, uint16_t(AT + 2 * i), header[i]);
            m.poke(SEG, uint16_t(AT + 16), {n, 0x05, 0x00});
            return m.call(Rid::gfx_draw_rle_bitmap_remapped_tandy, {Far{AT, SEG}});
        });
    };
    for (int16_t x : {int16_t(10), int16_t(11)})
        for (uint8_t n : {uint8_t(3), uint8_t(4), uint8_t(30)}) {
            EXPECT_EQ(run(uint8_t(n + 2), x) - run(n, x), 1u) << int(n) << " pixels at x " << x;
            EXPECT_EQ(run(uint8_t(n + 8), x) - run(n, x), 4u) << int(n) << " pixels at x " << x;
        }
}

// Each part of a coloured run charges its own steps: a low nibble first
// (read, AND, OR, store, DEC, JLE: six), the test for two pixels, the whole
// bytes' set-up (five) with the repetitions, the test for an odd pixel and
// its masked store (four). A skipped run that passes row ends costs five a
// row passed and seven to find its place in the row it ends in (DI from the
// row entry, q from the first nibble and the width less left) where one
// that ends in its own row finds q in three.
TEST(TandyCharges, ADitheredPicturesRunsChargeTheirParts) {
    auto run = [](uint8_t n, uint8_t colour, int16_t x) {
        return cost([=](M& m) {
            const uint16_t header[8] = {10, 4, 0, 0, uint16_t(x), 8, 0, 0};
            for (int i = 0; i < 8; i++) m.poke_word(SEG, uint16_t(AT + 2 * i), header[i]);
            m.poke(SEG, uint16_t(AT + 16), {n, colour, 0x00});
            return m.call(Rid::gfx_draw_rle_bitmap_remapped_tandy, {Far{AT, SEG}});
        });
    };
    struct Case {
        int16_t x;
        uint8_t colour, from, to;
        uint64_t more;
        const char* what;
    };
    const Case cases[] = {
        {10, 0x05, 1, 2, 5 + 1 - 4, "a byte, not a high nibble"},
        {10, 0x05, 1, 3, 5 + 1, "a byte more"},
        {11, 0x05, 1, 2, 2 + 2 + 4, "a low nibble, then a high one"},
        {11, 0x05, 1, 4, 2 + 5 + 1 + 2 + 4, "a low nibble, a byte, a high nibble"},
        {10, 0xFF, 5, 15, 5 + 7 - 3, "over one row end"},
        {10, 0xFF, 15, 25, 5, "over a second"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.to, c.colour, c.x) - run(c.from, c.colour, c.x), c.more) << c.what;
}

TEST(TandyCharges, ASpansWholeBytesAreChargedOneCycleEach) {
    // After the first byte (two pixels from an even x, one from an odd x) a
    // span of n pixels has rest = n - 2 or n - 1 left: rest SHR 1 whole
    // bytes, then a masked tail when rest is odd. Two pixels more are one
    // whole byte more, eight are four, in every row, for an odd and an even
    // rest: one cycle each for the plain routine's repeated store, the same
    // pass each for the patterned and dithered routines' byte loops.
    constexpr uint16_t TABLE1 = 0x0600, TABLE2 = 0x0700;
    constexpr int16_t ROWS = 3;
    const Rid routines[] = {Rid::gfx_fill_spans_tandy, Rid::gfx_fill_spans_pattern_tandy, Rid::gfx_fill_spans_dither_tandy};
    for (Rid rid : routines)
        for (int16_t x : {int16_t(10), int16_t(11)}) {
            auto spans = [&](int16_t n) {
                return cost([&](M& m) {
                    m.set_ds_word(Tandy::ds::poly_pattern, 0x5AA5);
                    for (int i = 0; i < ROWS; i++) {
                        m.set_ds_word(uint16_t(TABLE1 + 2 * i), uint16_t(x));
                        m.set_ds_word(uint16_t(TABLE2 + 2 * i), uint16_t(x + n - 1));
                    }
                    return m.call(rid, {TABLE1, TABLE2, int16_t(20), ROWS, int16_t(0x6B)});
                });
            };
            const int16_t first = int16_t(x & 1 ? 1 : 2);
            for (int16_t rest : {int16_t(1), int16_t(2), int16_t(3), int16_t(4), int16_t(21), int16_t(22)}) {
                const int16_t n = int16_t(first + rest);
                const std::string what = std::string(Tandy::addr[size_t(rid)].name) + ", rest " + std::to_string(rest) +
                                         " at x " + std::to_string(x);
                const uint64_t one = spans(int16_t(n + 2)) - spans(n);
                if (rid == Rid::gfx_fill_spans_tandy) {
                    EXPECT_EQ(one, uint64_t(ROWS)) << what;
                }
                EXPECT_EQ(spans(int16_t(n + 8)) - spans(n), 4u * one) << what;
            }
        }
}

// A span's edge bytes charge their case: a lone pixel its two masks, its
// write and the JMP to the row's end; a first byte alone its mask, write and
// JMP; with more, INC DI, the whole bytes' count (and the repeated store's
// AL and REP STOSB), the tail's TEST and JZ, and an odd tail's mask and
// write. A write is four (read, keep, put in, write), three more for the
// byte's pattern, four more for the dithered colour.
TEST(TandyCharges, ASpansEdgeBytesChargeTheirCase) {
    constexpr uint16_t TABLE1 = 0x0600, TABLE2 = 0x0700;
    struct Routine {
        Rid rid;
        uint64_t put, whole_setup;
    };
    const Routine routines[] = {{Rid::gfx_fill_spans_tandy, 4, 5},
                                {Rid::gfx_fill_spans_pattern_tandy, 7, 3},
                                {Rid::gfx_fill_spans_dither_tandy, 11, 3}};
    for (const Routine& r : routines) {
        auto span = [&](int16_t x, int16_t n) {
            return cost([&](M& m) {
                m.set_ds_word(Tandy::ds::poly_pattern, 0x5AA5);
                m.set_ds_word(TABLE1, uint16_t(x));
                m.set_ds_word(TABLE2, uint16_t(x + n - 1));
                return m.call(r.rid, {TABLE1, TABLE2, int16_t(20), int16_t(1), int16_t(0x6B)});
            });
        };
        const std::string what = Tandy::addr[size_t(r.rid)].name;
        // From x 10 (even): one pixel is the lone case, two the first byte alone.
        EXPECT_EQ(int64_t(span(10, 1)) - int64_t(span(10, 2)), 1) << what;
        // Three pixels: the first byte, no whole byte, an odd tail.
        EXPECT_EQ(span(10, 3) - span(10, 2), r.whole_setup + 2 + 1 + r.put - 1) << what;
        // Four: the first byte, one whole byte (a repetition, or a pass of
        // the byte loop), no tail.
        const int64_t whole = r.whole_setup == 5 ? 1 : 10;
        EXPECT_EQ(int64_t(span(10, 4)) - int64_t(span(10, 3)), whole - int64_t(1 + r.put)) << what;
    }
}

// The entries that take the pattern (and the second colour) as arguments
// share the plain entries' frame (eight bytes: BP, the local word, SI, DI)
// and body; the bytes between the two entries leave room for their stores
// and the near jump past the plain entry's frame: 7A56..7A6D's 15 bytes
// after the frame are two byte and two word moves and the jump (five),
// 821E..822F's 9 are a word load, its store and the jump (three).
TEST(TandyCharges, TheArgumentEntriesChargeTheirStoresAndTheJump) {
    constexpr uint16_t TABLE1 = 0x0600, TABLE2 = 0x0700;
    constexpr uint16_t PATTERN = 0x5AA5;
    constexpr uint8_t SECOND = 0x8D;
    const struct {
        Rid args, plain;
        uint64_t more;
    } cases[] = {{Rid::gfx_fill_spans_dither_args_tandy, Rid::gfx_fill_spans_dither_tandy, 5},
                 {Rid::gfx_fill_spans_pattern_arg_tandy, Rid::gfx_fill_spans_pattern_tandy, 3}};
    for (const auto& c : cases) {
        auto run = [&](Rid rid) {
            return cost([&](M& m) {
                m.set_ds_word(Tandy::ds::poly_pattern, PATTERN);
                m.poke(Tandy::dgroup, Tandy::ds::poly_second_colour, {SECOND});
                for (int i = 0; i < 2; i++) {
                    m.set_ds_word(uint16_t(TABLE1 + 2 * i), uint16_t(5 + i));
                    m.set_ds_word(uint16_t(TABLE2 + 2 * i), uint16_t(30 - i));
                }
                const int16_t second = int16_t(SECOND), pattern = int16_t(PATTERN);
                if (rid == Rid::gfx_fill_spans_dither_args_tandy)
                    return m.call(rid, {TABLE1, TABLE2, int16_t(20), int16_t(2), int16_t(0x6B), second, pattern});
                if (rid == Rid::gfx_fill_spans_pattern_arg_tandy)
                    return m.call(rid, {TABLE1, TABLE2, int16_t(20), int16_t(2), int16_t(0x6B), pattern});
                return m.call(rid, {TABLE1, TABLE2, int16_t(20), int16_t(2), int16_t(0x6B)});
            });
        };
        EXPECT_EQ(run(c.args) - run(c.plain), c.more) << Tandy::addr[size_t(c.args)].name;
    }
}

// The patterned and dithered spans expand the pattern word once a call:
// the frame's five, the pattern's load, each byte's first look-up (four)
// and its two second-level look-ups with their swaps and stores (six
// each), the first row's parity test and jump: 40 up to the rows' set-up.
// Their two halves are exchanged (six: MOV, XCHG, MOV for each word pair)
// when the first row is even and after every row, an empty one too; the
// plain routine has no halves, its entry only the frame's five. Empty rows
// leave the rows' own blocks alone: the set-up's 10, each row's 8 and 6,
// the exit's 5 (POP DI, POP SI, MOV SP,BP, POP BP, RETF).
TEST(TandyCharges, TheSpansPatternSetUpAndItsHalvesExchangeAreCharged) {
    constexpr uint16_t TABLE1 = 0x0600, TABLE2 = 0x0700;
    const struct {
        Rid rid;
        uint64_t entry, set_up, exchange;  // the entry's own stores; the set-up; each exchange
    } cases[] = {{Rid::gfx_fill_spans_tandy, 0, 5, 0},
                 {Rid::gfx_fill_spans_pattern_tandy, 0, 40, 6},
                 {Rid::gfx_fill_spans_pattern_arg_tandy, 3, 40, 6},
                 {Rid::gfx_fill_spans_dither_tandy, 0, 40, 6},
                 {Rid::gfx_fill_spans_dither_args_tandy, 5, 40, 6}};
    for (const auto& c : cases) {
        auto empty_rows = [&](int16_t first, int16_t rows) {
            return cost([&](M& m) {
                m.set_ds_word(Tandy::ds::poly_pattern, 0x5AA5);
                for (int i = 0; i < rows; i++) {
                    m.set_ds_word(uint16_t(TABLE1 + 2 * i), uint16_t(10));
                    m.set_ds_word(uint16_t(TABLE2 + 2 * i), uint16_t(9));
                }
                const int16_t colour = int16_t(0x6B);
                if (c.rid == Rid::gfx_fill_spans_dither_args_tandy)
                    return m.call(c.rid, {TABLE1, TABLE2, first, rows, colour, int16_t(0x8D), int16_t(0x5AA5)});
                if (c.rid == Rid::gfx_fill_spans_pattern_arg_tandy)
                    return m.call(c.rid, {TABLE1, TABLE2, first, rows, colour, int16_t(0x5AA5)});
                return m.call(c.rid, {TABLE1, TABLE2, first, rows, colour});
            });
        };
        SCOPED_TRACE(Tandy::addr[size_t(c.rid)].name);
        for (int16_t first : {int16_t(21), int16_t(20)}) {
            const uint64_t even = first % 2 == 0 ? c.exchange : 0;
            EXPECT_EQ(empty_rows(first, 1), c.entry + c.set_up + even + 10 + 8 + 6 + c.exchange + 5) << "first row " << first;
            EXPECT_EQ(empty_rows(first, 4) - empty_rows(first, 3), 8 + 6 + c.exchange) << "first row " << first;
        }
    }
}

// Each pattern entry charges its own frame where it runs: 821E its frame,
// the pattern word's load and store and the jump (eight), 822F its frame
// (five); both go on at 8237 with the rest of the set-up (35 for an odd
// first row, the halves' exchange more for an even one). The dither pair
// alike: 7A56 its frame, the second colour's and the pattern's moves and the
// jump (ten), 7A6D its frame, both on at 7A75, eight bytes past 7A6D.
TEST(TandyCharges, ThePatternEntriesChargeTheirFramesAtTheirOwnPlaces) {
    constexpr uint16_t TABLE1 = 0x0600, TABLE2 = 0x0700;
    const struct {
        Rid rid;
        uint16_t entry;
        uint64_t own;
        uint16_t body;
        int extra;  // argument words after the colour
    } cases[] = {{Rid::gfx_fill_spans_pattern_arg_tandy, 0x821E, 8, 0x8237, 1},
                 {Rid::gfx_fill_spans_pattern_tandy, 0x822F, 5, 0x8237, 0},
                 {Rid::gfx_fill_spans_dither_args_tandy, 0x7A56, 10, 0x7A75, 2},
                 {Rid::gfx_fill_spans_dither_tandy, 0x7A6D, 5, 0x7A75, 0}};
    for (const auto& c : cases) {
        for (int16_t first : {int16_t(21), int16_t(20)}) {
            SCOPED_TRACE(std::string(Tandy::addr[size_t(c.rid)].name) + " first row " + std::to_string(first));
            M m;
            prepare_screen(m);
            m.set_ds_word(Tandy::ds::poly_pattern, 0x5AA5);
            m.set_ds_word(TABLE1, 10);
            m.set_ds_word(TABLE2, 9);
            const uint64_t before = cpu_cycles;
            BlockStamps blocks;
            const int16_t colour = int16_t(0x6B);
            if (c.extra == 2)
                ASSERT_TRUE(m.call(c.rid, {TABLE1, TABLE2, first, int16_t(1), colour, int16_t(0x8D), int16_t(0x5AA5)}).returned);
            else if (c.extra == 1)
                ASSERT_TRUE(m.call(c.rid, {TABLE1, TABLE2, first, int16_t(1), colour, int16_t(0x5AA5)}).returned);
            else
                ASSERT_TRUE(m.call(c.rid, {TABLE1, TABLE2, first, int16_t(1), colour}).returned);
            ASSERT_GE(blocks.stamps.size(), 2u);
            EXPECT_EQ(blocks.stamps[0].ip, c.entry);
            EXPECT_EQ(blocks.stamps[0].cycles - before, c.own);
            EXPECT_EQ(blocks.stamps[1].ip, c.body);
            EXPECT_EQ(blocks.charge(1), 35u + (first % 2 == 0 ? 6u : 0u));
        }
    }
}

}  // namespace JABWELL_TEST_ID
