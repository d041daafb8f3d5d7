// The CGA dither tables and the bitmap flip.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/pack_arena.h"
#include "game/cga/tests/cga_screen.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t PATTERNS = 0x0100, PATTERN_SEG = 0x6000;  // the test's pattern bytes

uint8_t pattern(int c) { return uint8_t(c * 77 + 0x1B); }

TEST(CgaDither, TheTwoHundredFiftySixColourTables) {
    M m;
    for (int c = 0; c < 256; c++) m.poke(PATTERN_SEG, uint16_t(PATTERNS + c), {pattern(c)});
    m.poke(PATTERN_SEG, PATTERNS + 0, {0x1B});
    m.poke(PATTERN_SEG, PATTERNS + 1, {0x00});
    m.poke(PATTERN_SEG, PATTERNS + 2, {0xFF});
    ASSERT_TRUE(m.call(Rid::gfx_build_dither256_cga, {Far{PATTERNS, PATTERN_SEG}}).returned);
    auto entry = [&](int k, int c) { return m.byte(Cga::dgroup, uint16_t(Cga::ds::dither_tables + 0x100 * k + c)); };
    const uint8_t first[4] = {0x00, 0x55, 0xAA, 0xFF};  // 1Bh: the pairs 0, 1, 2, 3
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(entry(k, 0), first[k]);
        EXPECT_EQ(entry(k, 1), 0x00);
        EXPECT_EQ(entry(k, 2), 0xFF);
    }
    for (int c = 3; c < 256; c++)
        for (int k = 0; k < 4; k++) ASSERT_EQ(entry(k, c), ((pattern(c) >> (6 - 2 * k)) & 3) * 0x55) << c << " " << k;
}

TEST(CgaDither, TheSixteenColourTable) {
    M m;
    for (int c = 0; c < 16; c++) m.poke(PATTERN_SEG, uint16_t(PATTERNS + c), {pattern(c)});
    ASSERT_TRUE(m.call(Rid::gfx_build_dither16_cga, {Far{PATTERNS, PATTERN_SEG}}).returned);
    for (int i = 0; i < 256; i++) {
        const uint8_t want = uint8_t((pattern(i >> 4) & 0xCC) | (pattern(i & 15) & 0x33));
        ASSERT_EQ(m.byte(Cga::dgroup, uint16_t(Cga::ds::dither16_table + i)), want) << i;
    }
    for (int a = 0; a < 16; a++) EXPECT_EQ(m.byte(Cga::dgroup, uint16_t(Cga::ds::dither16_table + a * 17)), pattern(a));
    // Sixteen equal patterns: every entry is that pattern.
    for (int c = 0; c < 16; c++) m.poke(PATTERN_SEG, uint16_t(PATTERNS + c), {0x9C});
    ASSERT_TRUE(m.call(Rid::gfx_build_dither16_cga, {Far{PATTERNS, PATTERN_SEG}}).returned);
    for (int i = 0; i < 256; i++) ASSERT_EQ(m.byte(Cga::dgroup, uint16_t(Cga::ds::dither16_table + i)), 0x9C);
}

// Neither builder changes DS, and the 256-colour one uses no DI: the
// 16-colour builder keeps SI and DI under BP, the 256-colour one SI alone,
// and the words below them are not written.
TEST(CgaDither, TheBuildersSaveOnlyTheRegistersTheyChange) {
    for (const auto& [id, keeps_di] : {std::pair{Rid::gfx_build_dither16_cga, true},
                                       std::pair{Rid::gfx_build_dither256_cga, false}}) {
        SCOPED_TRACE(Cga::addr[size_t(id)].name);
        M m;
        constexpr uint16_t SI_AT = M::STACK_TOP - 4 - 4 - 2 - 2, UNTOUCHED = 0xEEEE;
        const uint16_t below = keeps_di ? uint16_t(SI_AT - 2) : SI_AT;
        m.poke_word(Cga::dgroup, uint16_t(below - 2), UNTOUCHED);
        m.poke_word(Cga::dgroup, uint16_t(below - 4), UNTOUCHED);
        cpu_regs.SI = 0x5151, cpu_regs.DI = 0xD1D1;
        const CallResult r = m.call(id, {Far{PATTERNS, PATTERN_SEG}});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(Cga::dgroup, SI_AT), 0x5151) << "SI saved under BP";
        if (keeps_di) {
            EXPECT_EQ(m.word(Cga::dgroup, below), 0xD1D1) << "DI saved under SI";
        }
        EXPECT_EQ(m.word(Cga::dgroup, uint16_t(below - 2)), UNTOUCHED) << (keeps_di ? "no DS pushed" : "no DI pushed");
        EXPECT_EQ(m.word(Cga::dgroup, uint16_t(below - 4)), UNTOUCHED) << "nothing more pushed";
        EXPECT_EQ(r.regs.SI, 0x5151);
        EXPECT_EQ(r.regs.DI, 0xD1D1);
        EXPECT_EQ(r.regs.DS, Cga::dgroup);
    }
}

uint8_t reverse_pixels(uint8_t b) {
    return uint8_t((b >> 6 & 3) | (b >> 2 & 0x0C) | (b << 2 & 0x30) | (b << 6 & 0xC0));
}

TEST(CgaFlip, RowsAreMirroredAndTheOriginWithThem) {
    constexpr uint16_t SEG = 0x6000, AT = 0x0300;
    for (int16_t w : {0, 1, 2, 3, 5})
        for (int16_t h : {-1, 0, 1, 3}) {
            M m;
            for (int b = 0; b < 256; b++) m.poke(Cga::dgroup, uint16_t(Cga::ds::pixel_reversal + b), {reverse_pixels(uint8_t(b))});
            m.poke_word(SEG, AT, uint16_t(w));
            m.poke_word(SEG, AT + 2, uint16_t(h));
            m.poke_word(SEG, AT + 4, 3);
            std::vector<uint8_t> before;
            for (int i = 0; i < 32; i++) {
                before.push_back(uint8_t(i * 37 + 5));
                m.poke(SEG, uint16_t(AT + 16 + i), {before.back()});
            }
            ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal_cga, {Far{AT, SEG}}).returned);
            EXPECT_EQ(m.word(SEG, AT + 4), uint16_t(4 * w - 3));
            for (int i = 0; i < 32; i++) {
                const int row = w > 0 ? i / w : 0, col = w > 0 ? i % w : 0;
                const bool flipped = w > 0 && row < h;
                const uint8_t want = flipped ? reverse_pixels(before[size_t(row * w + (w - 1 - col))]) : before[size_t(i)];
                ASSERT_EQ(m.byte(SEG, uint16_t(AT + 16 + i)), want) << "w " << w << " h " << h << " byte " << i;
            }
            ASSERT_TRUE(m.call(Rid::mod_flip_shape_horizontal_cga, {Far{AT, SEG}}).returned);
            EXPECT_EQ(m.word(SEG, AT + 4), 3) << "twice is the bitmap again";
            for (int i = 0; i < 32; i++) ASSERT_EQ(m.byte(SEG, uint16_t(AT + 16 + i)), before[size_t(i)]);
        }
}

// The 16-colour builder's and the flip's frames push BP, SI, DI and DS and
// leave through POP DS, DI, SI, BP and RETF (5); the 256-colour builder's
// pushes BP and SI and leaves through POP SI, BP and RETF (3). The table builders: the frame with the
// pointer's load and the indices' starts (the 16-colour one's three, the
// 256-colour one's one with 55h and its shift count), then a pass a colour: the 16-colour one's two reads,
// ANDs, OR and store, the 256-colour one's four entries of at least their
// isolating, spreading and store. The flip of a 3-byte bitmap two rows
// high: its set-up (15), each row's pointers, count, tests and loop (10),
// a swap (10), the middle byte (4), the origin (6).
TEST(CgaDither, EachRoutineChargesItsFrameItsPassesAndItsExit) {
    struct Case {
        Rid id;
        std::vector<uint64_t> head;  // the first blocks
        uint64_t exit;
        const char* what;
    };
    constexpr uint16_t SEG = 0x6000, AT = 0x0300;
    const Case cases[] = {{Rid::gfx_build_dither16_cga, {8, 10, 10}, 4, "16 colours"},
                          {Rid::gfx_build_dither256_cga, {7, 24, 24}, 3, "256 colours"},
                          {Rid::mod_flip_shape_horizontal_cga, {15, 10, 10, 4, 10, 10, 4, 6, 5}, 5, "flip"}};
    for (const Case& c : cases) {
        M m;
        m.poke_word(SEG, AT, 3);
        m.poke_word(SEG, AT + 2, 2);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.id, {Far{AT, SEG}}).returned) << c.what;
        const std::vector<uint64_t> got = charge.charges();
        ASSERT_GE(got.size(), c.head.size()) << c.what;
        EXPECT_EQ(std::vector<uint64_t>(got.begin(), got.begin() + std::ptrdiff_t(c.head.size())), c.head) << c.what;
        EXPECT_EQ(got.back(), c.exit) << c.what;
    }
}

// The loops poll where they jump back, never after their last pass: the
// 16-colour table's two loops of 16 (the sixteenth entry's 10 and the outer
// step's 4 before the outer jump back), the 256-colour table's one loop,
// the flip's swaps (LOOP) and rows (DEC, JG).
TEST(CgaDither, LoopsPollOnlyWhereTheyJumpBack) {
    struct Case {
        Rid id;
        uint16_t w, h;
        size_t polls;
        const char* what;
    };
    constexpr uint16_t SEG = 0x6000, AT = 0x0300;
    const Case cases[] = {{Rid::gfx_build_dither16_cga, 0, 0, 255, "16 colours"},
                          {Rid::gfx_build_dither256_cga, 0, 0, 255, "256 colours"},
                          {Rid::mod_flip_shape_horizontal_cga, 3, 2, 1, "flip, one swap a row"},
                          {Rid::mod_flip_shape_horizontal_cga, 6, 3, 3 * 2 + 2, "flip, three swaps a row"},
                          {Rid::mod_flip_shape_horizontal_cga, 4, 1, 1, "flip, one row"}};
    for (const Case& c : cases) {
        M m;
        m.poke_word(SEG, AT, c.w);
        m.poke_word(SEG, AT + 2, c.h);
        std::vector<uint32_t> traces;
        PollTrail trail(traces);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(c.id, {Far{AT, SEG}}).returned) << c.what;
        EXPECT_EQ(trail.polls.size(), c.polls) << c.what;
        if (c.id == Rid::gfx_build_dither16_cga) {
            EXPECT_EQ(cpu_cycles - before, 8u + 256 * 10 + 16 * 4 + 4u);
            EXPECT_EQ(trail.polls[15].cycles - trail.polls[14].cycles, 10u + 4u) << "the outer jump back";
        }
    }
}

TEST(CgaFlip, AShapeWhoseRowsLeaveItsBlockIsADamagedFile) {
    pack_arena::flip_keeps_to_its_block<Cga>(Cga::Rid::mod_flip_shape_horizontal_cga);
}

}  // namespace JABWELL_TEST_ID
