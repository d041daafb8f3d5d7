// The Tandy reveal against a reference written here: each phase writes
// exactly its masked bits in the passes' row order, the eight phases
// together give the whole bitmap, and the fast copy after any phase does too.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/kit/testing/read_log.h"
#include "game/tandy/tests/gfx_tandy.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

using namespace gfx_tandy_test;

constexpr uint16_t BITMAP_SEG = 0x7000, BITMAP = 0x0010;  // the test's bitmap
constexpr uint8_t PASS_ROWS[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};
constexpr uint8_t MASKS[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint16_t N = 9, H = 30;

uint8_t source(int i) { return uint8_t(i * 91 + 13); }

void write_reveal(M& m, int16_t x, int16_t y) {
    for (int i = 0; i < 12; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_pass_rows + i), {PASS_ROWS[i]});
    for (int i = 0; i < 8; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_masks + i), {MASKS[i]});
    const uint16_t header[8] = {N, H, 0, 0, uint16_t(x), uint16_t(y), 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    for (int i = 0; i < N * H; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 16 + i), {source(i)});
}

// One phase: the k-th row drawn (passes from the table's last byte back)
// starts at mask (phase + k) AND 7, turned right a bit a byte.
void reference_phase(Picture& p, int phase, int x, int y) {
    int k = 0;
    for (int pass = 11; pass >= 0; pass--)
        for (int r = PASS_ROWS[pass]; r < H; r += 12, k++) {
            uint8_t m = MASKS[(phase + k) & 7];
            for (int j = 0; j < N; j++) {
                uint8_t& d = p.bytes[uint16_t(p.s.row(y + r) + (x >> 1) + j)];
                d = uint8_t((source(r * N + j) & m) | (d & ~m));
                m = uint8_t(m >> 1 | m << 7);
            }
        }
}

TEST(TandyReveal, EachPhaseWritesItsMaskedBitsAndEightMakeTheWhole) {
    for (bool at : {false, true})
        for (int16_t x : {int16_t(40), int16_t(41)}) {
            M m;
            tandy_card(m);
            paint_ground(SCREEN);
            select(m, SCREEN);
            write_reveal(m, at ? 0 : x, at ? 0 : 20);
            Picture want = snapshot(SCREEN);
            for (int phase = 0; phase < 8; phase++) {
                reference_phase(want, phase, x, 20);
                const Far bm{BITMAP, BITMAP_SEG};
                CallResult r = at ? m.call(Rid::gfx_draw_bitmap_variant_c_at_tandy, {bm, int16_t(phase + 8 * (phase & 1)), x, 20})
                                  : m.call(Rid::gfx_draw_bitmap_variant_c_tandy, {bm, int16_t(phase + 8 * (phase & 1))});
                ASSERT_TRUE(r.returned);
                expect_picture(want, "phase " + std::to_string(phase) + " x " + std::to_string(x) + (at ? " at" : ""));
                if (!at && x == 40 && phase == 2) save_png(want, "reveal_phase_2");
            }
            // The whole bitmap at byte column x SAR 1.
            for (int r = 0; r < H; r++)
                for (int j = 0; j < N; j++)
                    ASSERT_EQ(cpu_read_byte(0xB800, uint16_t(SCREEN.row(20 + r) + (x >> 1) + j)), source(r * N + j)) << r << "," << j;
        }
}

// The walk lives in the frame. Each pass's head tests and loads the counter
// [BP-18], reads its row byte from CS:4816 + i, the product's n [BP-16],
// the pixels' offset [BP-12] with the product [BP-2] for the source, and
// first [BP-8]; each row loads the row pointer [BP-6] against the end
// [BP-10], reads its table word, the column [BP-14], the mask, n [BP-16],
// then steps [BP-6] and adds skip [BP-4]; each pass ends with the pointer's
// last test and the counter's DEC; the last head's test ends the walk.
TEST(TandyReveal, EachPassAndRowLoadsItsWalkFromTheFrame) {
    for (bool at : {false, true}) {
        SCOPED_TRACE(at ? "at" : "header");
        M m;
        tandy_card(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
        write_reveal(m, 40, 20);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            const Far bm{BITMAP, BITMAP_SEG};
            r = at ? m.call(Rid::gfx_draw_bitmap_variant_c_at_tandy, {bm, 3, int16_t(40), int16_t(20)})
                   : m.call(Rid::gfx_draw_bitmap_variant_c_tandy, {bm, 3});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - (at ? 16 : 12)));
        const uint32_t entries = cpu_linear(CS, SCREEN.row_table), table = cpu_linear(CS, Tandy::cs::reveal_pass_rows);
        const uint32_t masks = cpu_linear(CS, Tandy::cs::reveal_masks);
        std::string got;
        for (const ReadSeen& s : seen) {
            const uint32_t a = s.linear;
            if (a >= table && a < table + 12) got += 'T';
            else if (a >= masks && a < masks + 8) got += 'M';
            else if (a >= entries && a < entries + 2u * SCREEN.height) got += 'E';
            else
                for (const auto& [d, letter] : {std::pair{2u, 'p'}, {4u, 'k'}, {6u, 'r'}, {8u, 'f'}, {10u, 'e'}, {12u, 'd'},
                                                {14u, 'c'}, {16u, 'n'}, {18u, 'i'}})
                    if (a == bp - d) got += letter;
        }
        std::string want;
        for (int pass = 11; pass >= 0; pass--) {
            want += "iiTndpf";
            for (int row = PASS_ROWS[pass]; row < H; row += 12) want += "reEcMnrk";
            want += "rei";
        }
        want += "i";
        EXPECT_EQ(got, want);
    }
}

TEST(TandyReveal, TheFastCopyAfterAnyPhaseLeavesTheWholeBitmap) {
    for (int k = 0; k < 8; k++) {
        M m;
        tandy_card(m);
        paint_ground(SCREEN);
        select(m, SCREEN);
        write_reveal(m, 40, 20);
        for (int phase = 0; phase <= k; phase++)
            ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_tandy, {Far{BITMAP, BITMAP_SEG}, phase}).returned);
        ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_fast_tandy, {Far{BITMAP, BITMAP_SEG}}).returned);
        for (int r = 0; r < H; r++)
            for (int j = 0; j < N; j++) ASSERT_EQ(cpu_read_byte(0xB800, uint16_t(SCREEN.row(20 + r) + 20 + j)), source(r * N + j));
    }
}


// The frame the passes keep: [BP-2] the pass's first-row offset in the
// pixels and [BP-6] the pass's row pointer, both set as each pass starts.
// The last pass's first row lies below a two-row bitmap, so that pass draws
// nothing and leaves its own start values.
TEST(TandyReveal, EachPassStartsWithItsRowOffsetAndRowPointerInTheFrame) {
    constexpr uint8_t ROWS_FROM[12] = {9, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    constexpr uint16_t n = 3, h = 2, UNSET = 0xA5A5;
    constexpr int16_t y = 4;
    M m;
    tandy_card(m);
    paint_ground(SMALL);
    select(m, SMALL);
    for (int i = 0; i < 12; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_pass_rows + i), {ROWS_FROM[i]});
    for (int i = 0; i < 8; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_masks + i), {MASKS[i]});
    const uint16_t header[8] = {n, h, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
    const uint16_t bp = uint16_t(M::STACK_TOP - 10 - 6);  // below the five argument words, the return and BP
    m.set_ds_word(uint16_t(bp - 2), UNSET), m.set_ds_word(uint16_t(bp - 6), UNSET);  // SS is the data segment
    const CallResult r = m.call(Rid::gfx_draw_bitmap_variant_c_at_tandy, {Far{BITMAP, BITMAP_SEG}, 0, 4, y});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 2)), n * 9);
    EXPECT_EQ(m.word(r.regs.SS, uint16_t(bp - 6)), uint16_t(SMALL.row_table + 2 * y + 2 * 9));
}

// One more row costs its set-up (the pointer's test, the destination, BX's
// AND and the mask: eight), its bytes (eight each) and its end: INC BX, the
// row pointer and the source moved on, the JMP back to the test.
TEST(TandyReveal, EachRowChargesItsSetUpBytesAndEnd) {
    for (uint16_t n : {uint16_t(1), uint16_t(3)}) {
        uint64_t total[2] = {};
        for (uint16_t h : {uint16_t(1), uint16_t(2)}) {
            M m;
            tandy_card(m);
            select(m, SMALL);
            for (int i = 0; i < 12; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_pass_rows + i), {PASS_ROWS[i]});
            for (int i = 0; i < 8; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_masks + i), {MASKS[i]});
            const uint16_t header[8] = {n, h, 0, 0, 0, 0, 0, 0};
            for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
            const uint64_t before = cpu_cycles;
            ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_at_tandy, {Far{BITMAP, BITMAP_SEG}, 0, 4, int16_t(2)}).returned);
            total[h - 1] = cpu_cycles - before;
        }
        EXPECT_EQ(total[1] - total[0], 8u + 8u * n + 4u) << n;
    }
}

// Twelve passes that draw no row: the entry's frame and loads (14 for the
// point entry, 13 for the header's), the body's set-up with its CLD (17), each pass's
// head test and set-up (13) and its failing row test, DEC and JMP back (5),
// then the head's last test and the exit's six.
TEST(TandyReveal, EachPassChargesItsTestsAndTheExitItsPops) {
    struct Entry {
        Rid rid;
        uint64_t entry;
    };
    for (const Entry e : {Entry{Rid::gfx_draw_bitmap_variant_c_at_tandy, 14}, Entry{Rid::gfx_draw_bitmap_variant_c_tandy, 13}}) {
        M m;
        tandy_card(m);
        select(m, SMALL);
        for (int i = 0; i < 12; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_pass_rows + i), {5});
        for (int i = 0; i < 8; i++) m.poke(CS, uint16_t(Tandy::cs::reveal_masks + i), {MASKS[i]});
        const uint16_t header[8] = {2, 1, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < 8; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), header[i]);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(e.rid, {Far{BITMAP, BITMAP_SEG}, 0, 4, int16_t(2)}).returned);
        EXPECT_EQ(cpu_cycles - before, e.entry + 17 + 12 * (13 + 5) + 2 + 6);
    }
}

}  // namespace JABWELL_TEST_ID
