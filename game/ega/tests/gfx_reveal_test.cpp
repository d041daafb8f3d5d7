// The EGA program's reveal: twelve interleaved passes of rows, every plane
// group of a row merged into the screen under a mask that rotates a pixel a
// byte and moves on a table entry a row; eight steps draw the whole bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/geometry/draw_context.h"
#include "game/ega/tests/planar_card.h"
#include "game/kit/testing/planar_reads.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/add_flags.h"
#include "machine/cpu.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

constexpr uint16_t BITMAP_SEG = 0x6000, BITMAP = 0x0010;
constexpr uint16_t SPAN = 0x5234;
constexpr uint8_t PASS_ROWS[12] = {5, 0, 9, 2, 11, 7, 1, 10, 4, 8, 3, 6};
constexpr uint8_t MASKS[8] = {0x80, 0x08, 0x40, 0x04, 0x20, 0x02, 0x10, 0x01};

// The code-segment tables: pass rows, masks, and for each plane set its
// lowest plane and the span routine.
void put_tables(Bench& b, uint16_t span = SPAN) {
    for (int k = 0; k < 12; k++) b.m.poke(b.cs, uint16_t(Ega::cs::gfx_reveal_pass_rows + k), {PASS_ROWS[k]});
    for (int k = 0; k < 8; k++) b.m.poke(b.cs, uint16_t(Ega::cs::gfx_reveal_masks + k), {MASKS[k]});
    for (int m = 1; m < 16; m++) {
        int p = 0;
        while (!((m >> p) & 1)) p++;
        b.m.poke_word(b.cs, uint16_t(Ega::cs::gfx_plane_pick + 2 * m), uint16_t(p << 8 | 1 << p));
        b.m.poke_word(b.cs, uint16_t(Ega::cs::gfx_plane_handlers + 2 * m), span);
    }
}

struct Bitmap {
    uint16_t w, h;  // bytes a row, rows
    int16_t x, y;
    uint8_t list[4];
    uint8_t pad;
    std::vector<std::vector<uint8_t>> blocks;  // one per list byte with planes

    uint16_t block_size() const { return uint16_t((h & 0xFF) * (w & 0xFF) + pad); }
};
Bitmap make(uint16_t w, uint16_t h, int16_t x, int16_t y, std::vector<uint8_t> list, uint8_t pad = 0) {
    Bitmap bm{w, h, x, y, {0, 0, 0, 0}, pad, {}};
    for (size_t i = 0; i < 4; i++) bm.list[i] = i < list.size() ? list[i] : 0;
    for (size_t i = 0; i < 4 && (bm.list[i] & 0x0F); i++) {
        std::vector<uint8_t> d(bm.block_size());
        for (size_t k = 0; k < d.size(); k++) d[k] = uint8_t(k * 37 + i * 101 + (k >> 3) * 11 + 0x5A);
        bm.blocks.push_back(d);
    }
    return bm;
}
// The data after the header: the blocks back to back, then bytes that a
// walk past the last block reads.
std::vector<uint8_t> source(const Bitmap& bm) {
    std::vector<uint8_t> s;
    for (const auto& d : bm.blocks) s.insert(s.end(), d.begin(), d.end());
    for (int k = 0; k < 64; k++) s.push_back(uint8_t(k * 29 + 0xC3));
    return s;
}
void put(M& m, const Bitmap& bm) {
    const uint16_t words[6] = {bm.w, bm.h, 0, 0, uint16_t(bm.x), uint16_t(bm.y)};
    for (int i = 0; i < 6; i++) m.poke_word(BITMAP_SEG, uint16_t(BITMAP + 2 * i), words[i]);
    for (int i = 0; i < 4; i++) m.poke(BITMAP_SEG, uint16_t(BITMAP + 12 + i), {uint8_t(bm.list[i] | (i == 3 ? bm.pad << 4 : 0))});
    uint16_t at = BITMAP + 16;
    for (uint8_t v : source(bm)) m.poke(BITMAP_SEG, at++, {v});
}

// The reference: one call's rows in drawing order, each plane of each list
// byte merged from the block's row under the rotating mask. A one-byte row
// leaves the source a byte further on after each plane group, so its
// groups read on through the data: group g of the j-th row of a pass reads
// j x (groups a row) + g bytes past the block's row.
void reveal(Picture& pic, const Bitmap& bm, int16_t x, int16_t y, uint8_t step) {
    const std::vector<uint8_t> data = source(bm);
    int groups = 0;
    for (size_t b = 0; b < bm.blocks.size(); b++) groups += std::popcount(unsigned(bm.list[b] & 0x0F));
    const int col = x >> 3;
    int drawn = 0;
    for (int k = 11; k >= 0; k--)
        for (int r = PASS_ROWS[k], j = 0; r < bm.h; r += 12, drawn++, j++) {
            uint8_t mask = MASKS[(step + drawn) & 7];
            int g = 0;
            for (size_t b = 0; b < bm.blocks.size(); b++)
                for (int p = 0; p < 4; p++) {
                    if (!((bm.list[b] >> p) & 1)) continue;
                    const size_t drift = bm.w == 1 ? size_t(j * groups + g) : 0;
                    g++;
                    for (int i = 0; i < bm.w; i++) {
                        const uint8_t v = data[b * bm.block_size() + size_t(r * bm.w + i) + drift];
                        for (int d = 0; d < 8; d++)
                            if ((mask >> (7 - d)) & 1) {
                                uint8_t& c = pic.at((col + i) * 8 + d, y + r);
                                c = uint8_t((c & ~(1 << p)) | ((v >> (7 - d)) & 1) << p);
                            }
                        mask = uint8_t(mask >> 1 | mask << 7);
                    }
                }
        }
}
// The whole bitmap as drawn at once.
void whole(Picture& pic, const Bitmap& bm, int16_t x, int16_t y) {
    for (int r = 0; r < bm.h; r++)
        for (size_t b = 0; b < bm.blocks.size(); b++)
            for (int p = 0; p < 4; p++)
                if ((bm.list[b] >> p) & 1)
                    for (int i = 0; i < bm.w * 8; i++) {
                        uint8_t& c = pic.at((x >> 3) * 8 + i, y + r);
                        c = uint8_t((c & ~(1 << p)) | ((bm.blocks[b][size_t(r * bm.w + i / 8)] >> (7 - i % 8)) & 1) << p);
                    }
}

// Eight steps of a four-block bitmap with a pad, at x = 13 (byte column 1):
// each call draws every row once with its mask, the eight together the
// whole bitmap.
TEST(EgaReveal, EightStepsDrawTheWholeBitmap) {
    Bench b;
    put_tables(b);
    b.paint_ground(0);
    const Bitmap bm = make(5, 30, 13, 20, {0x01, 0x02, 0x04, 0x08}, 3);
    put(b.m, bm);
    Picture want = ground_picture();
    for (uint8_t step = 0; step < 8; step++) {
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, step}).returned);
        reveal(want, bm, bm.x, bm.y, step);
        b.expect_page(0, want, "reveal_step_" + std::to_string(step));
    }
    Picture all = ground_picture();
    whole(all, bm, bm.x, bm.y);
    EXPECT_EQ(difference(want, all), "") << "the eight steps";
    b.expect_baseline("after the reveal", 0x08);
    EXPECT_EQ(b.ref->gc[4], 3) << "read map select of the last plane";
}

// A row starts from the row pointer the row test left in DI: after the
// test's reads of the pointer and the end, the row's word in the row table
// is read without the pointer's being read again.
TEST(EgaReveal, ARowStartsFromThePointerItsTestLoaded) {
    Bench b;
    put_tables(b);
    const Bitmap bm = make(5, 30, 13, 20, {0x01, 0x02, 0x04, 0x08}, 3);
    put(b.m, bm);
    const uint16_t bp = uint16_t(M::STACK_TOP - 2 * 3 - 6);
    const uint32_t pointer = cpu_linear(cpu_regs.SS, uint16_t(bp - 0x0C)), end = cpu_linear(cpu_regs.SS, uint16_t(bp - 0x10));
    const uint16_t table = b.m.word(b.cs, uint16_t(Ega::cs::ctx_current + draw_ctx::row_table));
    const uint32_t rows = cpu_linear(b.cs, table);
    std::string seen;
    {
        ReadLog log;
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, 5}).returned);
        for (const ReadSeen& r : log.all()) {
            if (r.linear == pointer) seen += 'P';
            else if (r.linear == end) seen += 'E';
            else if (r.linear >= rows && r.linear < rows + 2 * H) seen += 'W';
        }
    }
    ASSERT_NE(seen.find("PEW"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("EPW"), std::string::npos) << seen;
}

// One block for all four planes and a block shared by two; x and y as
// arguments; a phase whose low byte wraps; one-byte rows, whose groups
// read on through the data.
TEST(EgaReveal, SharedBlocksAndThePositionAsArguments) {
    struct Case {
        const char* name;
        std::vector<uint8_t> list;
        uint16_t w, h;
        int16_t x, y;
        uint16_t step;
    };
    for (const Case& c : {Case{"one_block_four_planes", {0x0F}, 3, 17, 8, 100, 6},
                          Case{"two_and_two", {0x05, 0x0A}, 1, 25, 301, 3, 0x12FE},
                          Case{"one_byte_four_blocks", {0x01, 0x02, 0x04, 0x08}, 1, 14, 40, 7, 2}}) {
        Bench b;
        put_tables(b);
        b.paint_ground(0);
        const Bitmap bm = make(c.w, c.h, 0, 0, c.list);
        put(b.m, bm);
        const CallResult r =
            b.m.call(Rid::gfx_draw_bitmap_variant_c_at_ega, {Far{BITMAP, BITMAP_SEG}, c.step, uint16_t(c.x), uint16_t(c.y)});
        ASSERT_TRUE(r.returned) << c.name;
        // The step's low byte went on by one a row, its high byte untouched.
        EXPECT_EQ(b.m.word(r.regs.SS, uint16_t(r.regs.SP + 4)), uint16_t((c.step & 0xFF00) | uint8_t(c.step + c.h)))
            << c.name;
        Picture want = ground_picture();
        reveal(want, bm, c.x, c.y, uint8_t(c.step));
        b.expect_page(0, want, std::string("reveal_") + c.name);
    }
}

// The way out at 2AF7:5223 releases the 44 bytes of locals with ADD SP,2Ch,
// whose flags stay through the POPs of DI, SI, DS and BP and the far return.
TEST(EgaReveal, TheReturnLeavesTheFlagsOfItsAddToSp) {
    for (const uint8_t step : {uint8_t(0), uint8_t(5)}) {
        Bench b;
        put_tables(b);
        b.paint_ground(0);
        put(b.m, make(2, 6, 16, 10, {0x01, 0x02}));
        const CallResult r = b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, step});
        ASSERT_TRUE(r.returned);
        const uint16_t res = uint16_t(r.regs.SP - 4 - 8);  // before the RETF and the four POPs
        add_flags::expect_flags_of_add16(r.regs, uint16_t(res - 0x2C), 0x2C);
    }
}

TEST(EgaReveal, HeightZeroDrawsNothingAndWritesNoPort) {
    Bench b;
    put_tables(b);
    b.paint_ground(0);
    put(b.m, make(4, 0, 0, 0, {0x01}));
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, 0}).returned);
    EXPECT_TRUE(b.m.outs.empty());
    b.expect_page(0, ground_picture(), "reveal_height_0");
}

// The second and third kinds and a span routine the table has no entry
// for end the run at their first row.
TEST(EgaReveal, SpanRoutinesWithoutARoutineStop) {
    {
        Bench b;
        put_tables(b);
        Bitmap bm = make(2, 4, 0, 0, {0x01});
        bm.list[0] = 0x21;  // plane 1 of the second kind
        put(b.m, bm);
        EXPECT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, 0}).stopped);
    }
    {
        Bench b;
        put_tables(b, 0x5236);
        put(b.m, make(2, 4, 0, 0, {0x01}));
        EXPECT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, 0}).stopped);
    }
}

// The whole screen in four groups: 800 span hand-overs nest in one call.
TEST(EgaReveal, AWholeScreenInFourGroups) {
    Bench b;
    put_tables(b);
    b.paint_ground(0);
    const Bitmap bm = make(40, 200, 0, 0, {0x01, 0x02, 0x04, 0x08});
    put(b.m, bm);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, 3}).returned);
    Picture want = ground_picture();
    reveal(want, bm, 0, 0, 3);
    b.expect_page(0, want, "reveal_whole_screen");
}

// The span routine lies above the loop it hands back to and jumps back to
// 2AF7:5207 after its merge, a poll point: every return to the loop's next
// plane group is preceded by a poll whose target is 5207.
TEST(EgaReveal, TheSpanRoutinesJumpBackPolls) {
    Bench b;
    put_tables(b);
    b.paint_ground(0);
    put(b.m, make(2, 3, 16, 20, {0x03, 0x04}));
    b.m.traces.clear();
    PollTrail ticks(b.m.traces);
    ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, 0}).returned);
    const uint32_t next = Here<Ega>::id_of(Rid::gfx_draw_bitmap_variant_c_next_plane_ega);
    int returns = 0;
    for (size_t i = 0; i < b.m.traces.size(); i++) {
        if (b.m.traces[i] != next) continue;
        returns++;
        const bool polled = std::any_of(ticks.polls.begin(), ticks.polls.end(),
                                        [&](const auto& p) { return p.traces == i && p.target == 0x5207; });
        EXPECT_TRUE(polled) << "return " << returns;
    }
    EXPECT_EQ(returns, 9) << "three rows of three plane groups";
}

// The loop's other poll points, by target: the jump to the plane-group
// step (51CF) after every group of a row but its last, the jump to the row
// test (51AE) after every row, the jump to the pass set-up (518E) after
// every pass but the last; the merge loop's repeats (to its head in the
// span routine, 525A) after every byte of a span but its last; the span's jump back to
// 5207. Three rows, three plane groups, two bytes a row.
TEST(EgaReveal, TheLoopsJumpsPollAtTheirTargets) {
    Bench b;
    put_tables(b);
    b.paint_ground(0);
    put(b.m, make(2, 3, 16, 20, {0x03, 0x04}));
    std::vector<uint16_t> targets;
    {
        PollTrail ticks(b.m.traces);
        ASSERT_TRUE(b.m.call(Rid::gfx_draw_bitmap_variant_c_ega, {Far{BITMAP, BITMAP_SEG}, 0}).returned);
        for (const auto& p : ticks.polls) targets.push_back(p.target);
    }
    const auto n = [&](uint16_t t) { return std::count(targets.begin(), targets.end(), t); };
    EXPECT_EQ(n(0x51CF), 3 * 2);
    EXPECT_EQ(n(0x51AE), 3);
    EXPECT_EQ(n(0x518E), 11);
    EXPECT_EQ(n(0x525A), 9 * 1);
    EXPECT_EQ(n(SPAN), 0) << "the span routine's entry is no loop head";
    EXPECT_EQ(n(0x5207), 9);
}

// Every block of the loop reports its own step, from either main entry:
// pass set-up 518E, row test 51AE, row set-up 51B6, plane-group step 51CF
// (split at its four port writes, the runs after them at the entry of the
// routine that runs them: the main entry for the call's first group, the
// next-group step 5207 for every later one),
// next plane group 5207, next row 520F, next pass 521B (its DEC and JL; the
// JMP back at 5220 only where another pass follows), return 5223. The
// span routine's blocks report its entry, but for its merge loop's passes,
// which report the loop's head 525A, and the run its last pass falls into,
// 526D. Passes of rows 12 apart, one and two
// plane groups, one- and two-byte rows.
TEST(EgaReveal, TheLoopsBlocksReportTheirSteps) {
    struct Case {
        const char* name;
        Rid entry;
        std::vector<uint8_t> list;
        uint16_t w, h;
    };
    for (const Case& c : {Case{"one_group", Rid::gfx_draw_bitmap_variant_c_ega, {0x01}, 1, 1},
                          Case{"two_groups_rows_twelve_apart", Rid::gfx_draw_bitmap_variant_c_ega, {0x03}, 2, 14},
                          Case{"at_two_blocks", Rid::gfx_draw_bitmap_variant_c_at_ega, {0x01, 0x02}, 1, 3}}) {
        Bench b;
        put_tables(b);
        const Bitmap bm = make(c.w, c.h, 0, 0, c.list);
        put(b.m, bm);
        std::vector<std::pair<uint16_t, uint64_t>> want;
        const uint16_t entry = Ega::addr[size_t(c.entry)].off;
        bool first = true;
        int groups = 0;
        for (uint8_t m : c.list) groups += std::popcount(unsigned(m));
        for (int k = 11; k >= 0; k--) {
            want.push_back({0x518E, 12});
            for (int r = PASS_ROWS[k]; r < c.h; r += 12) {
                want.insert(want.end(), {{0x51AE, 3}, {0x51B6, 8}});
                for (int g = 0; g < groups; g++) {
                    // The plane-group step's run ends at each of its four port writes.
                    const uint16_t e = first ? entry : uint16_t(0x5207);
                    first = false;
                    want.insert(want.end(), {{0x51CF, 5}, {e, 3}, {e, 3}, {e, 3}, {e, 2}});
                    want.push_back({SPAN, 2});
                    for (int i = 0; i < c.w; i++) want.push_back({0x525A, 10});
                    // A row of more bytes takes its length off SI at 526D,
                    // where the merge loop's 19 bytes from 525A end.
                    want.push_back(c.w == 1 ? std::pair<uint16_t, uint64_t>{SPAN, 1} : std::pair<uint16_t, uint64_t>{0x526D, 2});
                    want.push_back({0x5207, 3});
                }
                want.push_back({0x520F, 4});
            }
            want.insert(want.end(), {{0x51AE, 3}, {0x521B, 2}});
            if (k > 0) want.push_back({0x5220, 1});  // the JMP back to the next pass
        }
        want.push_back({0x5223, 6});
        EntryCharge charge;
        const CallResult r = c.entry == Rid::gfx_draw_bitmap_variant_c_ega
                                 ? b.m.call(c.entry, {Far{BITMAP, BITMAP_SEG}, 0})
                                 : b.m.call(c.entry, {Far{BITMAP, BITMAP_SEG}, 0, 0, 0});
        ASSERT_TRUE(r.returned) << c.name;
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> cycles = charge.charges();
        const size_t loop = size_t(std::find(at.begin(), at.end(), uint16_t(0x518E)) - at.begin());
        ASSERT_LT(loop, at.size()) << c.name << ": no block at the pass set-up";
        std::vector<std::pair<uint16_t, uint64_t>> got;
        for (size_t i = loop; i < at.size(); i++) got.push_back({at[i], cycles[i]});
        EXPECT_EQ(got, want) << c.name;
    }
}

// The step after each row is INC BYTE PTR [BP+0Ah]: the argument's high
// byte is never written, by either entry. The watch is armed as the routine
// is entered, after the call's pushes.
uint32_t g_step_high = 0;
int g_high_writes = 0;
void (*g_trace_before)(uint32_t) = nullptr;
void arm_step_watch(uint32_t id) {
    if (cpu_write_watch_addr != g_step_high) cpu_set_write_watch(g_step_high);
    g_trace_before(id);
}
TEST(EgaReveal, ThePhaseStepWritesItsLowByteAlone) {
    struct Case {
        Rid entry;
        uint16_t words;  // the argument words: the step is the third
    };
    for (const Case& c : {Case{Rid::gfx_draw_bitmap_variant_c_ega, 3}, Case{Rid::gfx_draw_bitmap_variant_c_at_ega, 5}}) {
        Bench b;
        put_tables(b);
        put(b.m, make(1, 3, 0, 0, {0x01}));
        const uint16_t step_at = uint16_t(RoutineMachine::STACK_TOP - 2 * c.words + 4);
        g_step_high = RoutineMachine::lin(Ega::dgroup, uint16_t(step_at + 1)), g_high_writes = 0;
        g_trace_before = cpu_trace_hook, cpu_trace_hook = arm_step_watch;
        cpu_write_watch_hook = [](uint32_t, uint16_t) { g_high_writes++; };
        const CallResult r = c.words == 3 ? b.m.call(c.entry, {Far{BITMAP, BITMAP_SEG}, 0x12FE})
                                          : b.m.call(c.entry, {Far{BITMAP, BITMAP_SEG}, 0x12FE, 0, 0});
        cpu_set_write_watch(0xFFFFFFFFu);
        cpu_write_watch_hook = nullptr, cpu_trace_hook = g_trace_before;
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(b.m.word(Ega::dgroup, step_at), 0x1201) << c.words;
        EXPECT_EQ(g_high_writes, 0) << c.words;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// A variant C entry on the bitmap at `bm` at step 0; the placed one at 0,0.
CallResult call_variant_c(Bench& b, Rid id, Far bm) {
    return id == Rid::gfx_draw_bitmap_variant_c_ega ? b.m.call(id, {bm, 0}) : b.m.call(id, {bm, 0, 0, 0});
}

// The shared set-up reads the height first, for the end of the rows (step
// 1), then the width for the sizes (step 2), then the height's and the
// width's low bytes again for the layer size's MUL, and the pad nibble.
TEST(EgaReveal, TheSetUpReadsTheHeightBeforeTheWidth) {
    constexpr uint16_t WATCHED = 0xA000, AT = 0xF000;  // above both pages
    for (const Rid id : {Rid::gfx_draw_bitmap_variant_c_at_ega, Rid::gfx_draw_bitmap_variant_c_ega}) {
        Bench b;
        put_tables(b);
        put(b.m, make(4, 0, 0, 0, {0x01}));  // no row: nothing handed to a plane routine
        std::memcpy(cpu_memory + cpu_linear(WATCHED, AT), cpu_memory + cpu_linear(BITMAP_SEG, BITMAP), 16);
        std::vector<int> fields;
        {
            PlanarReads watch;
            const CallResult r = call_variant_c(b, id, Far{AT, WATCHED});
            ASSERT_TRUE(r.returned);
            for (uint16_t off : watch.offsets) {
                const int f = off - AT;
                if (f == 0 || f == 2 || f == 15) fields.push_back(f);
            }
        }
        ASSERT_GE(fields.size(), 5u);
        EXPECT_EQ(std::vector<int>(fields.begin(), fields.begin() + 5), (std::vector<int>{2, 0, 2, 0, 15}))
            << Ega::addr[size_t(id)].name;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each entry's own code is its first block: the frame (PUSH BP; MOV BP,SP;
// PUSH DS, SI, DI; SUB SP,2Ch), the bitmap's two loads, ES from the
// context, x's load, three shifts and store, y's load, and for 5060 the
// jump to 50A9: 16 and 15 instructions, the 38 and 35 bytes to the next
// entry and to 50A9. The set-up both share follows at 50A9, its first
// block (the rows' two stores) charged there.
TEST(EgaReveal, EachEntryChargesItsOwnCode) {
    for (const auto& [id, cycles] : {std::pair{Rid::gfx_draw_bitmap_variant_c_at_ega, 16u},
                                     std::pair{Rid::gfx_draw_bitmap_variant_c_ega, 15u}}) {
        Bench b;
        put_tables(b);
        put(b.m, make(4, 0, 0, 0, {0x01}));
        std::vector<uint64_t> charges;
        std::vector<uint16_t> offsets;
        {
            EntryCharge charge;
            const CallResult r = call_variant_c(b, id, Far{BITMAP, BITMAP_SEG});
            ASSERT_TRUE(r.returned);
            charges = charge.charges(), offsets = charge.offsets();
        }
        ASSERT_GE(charges.size(), 2u);
        EXPECT_EQ(offsets[0], Ega::addr[size_t(id)].off);
        EXPECT_EQ(charges[0], uint64_t(cycles)) << Ega::addr[size_t(id)].name;
        EXPECT_EQ(offsets[1], 0x50A9) << Ega::addr[size_t(id)].name;
        EXPECT_EQ(charges[1], 8u) << Ega::addr[size_t(id)].name;
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// The shared set-up from 50A9 to the first pass, by list shape, with no
// rows (nothing is handed to a plane routine): the rows' stores 8; the
// sizes and the list's start 18; a list byte 4 to its nibble's test, then
// the advance 1, 9 a plane and the byte's foot test 2 (a byte whose low
// nibble is 0 stops after its 4); the step-back word 3; each of the two
// high-nibble sets 4, then 8 a plane; the last stores and the jump 5. A
// plane loop polls only on its jumps back, the list byte loop only where
// it goes on to the next byte.
TEST(EgaReveal, TheSetUpChargesEachListByteAndPlane) {
    struct Case {
        const char* name;
        std::vector<uint8_t> list;
        uint64_t cycles;
        size_t polls;
    };
    for (const Rid id : {Rid::gfx_draw_bitmap_variant_c_ega, Rid::gfx_draw_bitmap_variant_c_at_ega}) {
        for (const Case& c : {Case{"one plane", {0x01}, 8 + 18 + 16 + 4 + 3 + 4 + 4 + 5, 1},
                              Case{"two bytes", {0x03, 0x04}, 8 + 18 + 25 + 16 + 4 + 3 + 4 + 4 + 5, 3},
                              Case{"four bytes", {0x01, 0x02, 0x04, 0x08}, 8 + 18 + 4 * 16 + 3 + 4 + 4 + 5, 3},
                              Case{"four planes in one byte", {0x0F}, 8 + 18 + 43 + 3 + 4 + 4 + 5, 3},
                              Case{"high nibbles", {0x31, 0x20}, 8 + 18 + 16 + 4 + 3 + 20 + 12 + 5, 2}}) {
            SCOPED_TRACE(c.name);
            Bench b;
            put_tables(b);
            Bitmap bm = make(2, 0, 0, 0, {0x01});
            for (size_t i = 0; i < 4; i++) bm.list[i] = i < c.list.size() ? c.list[i] : 0;
            put(b.m, bm);
            const uint16_t entry = Ega::addr[size_t(id)].off;
            uint64_t cycles = 0;
            size_t polls = 0;
            {
                PollTrail ticks(b.m.traces);
                EntryCharge charge;
                const CallResult r = call_variant_c(b, id, Far{BITMAP, BITMAP_SEG});
                ASSERT_TRUE(r.returned);
                const std::vector<uint16_t> at = charge.offsets();
                const std::vector<uint64_t> k = charge.charges();
                for (size_t i = 1; i < at.size() && at[i] != 0x518E; i++) cycles += k[i];
                for (const auto& p : ticks.polls) polls += p.target == entry;
            }
            EXPECT_EQ(cycles, c.cycles);
            EXPECT_EQ(polls, c.polls);
        }
    }
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each data-plane entry reads its select word (the table at 5020h) and
// then its plane routine's offset (5040h); the high-nibble sets read the
// select word alone. Plane-set bytes 01h, 02h with set A's plane 0 in the
// first; no rows, so nothing is handed to a plane routine.
TEST(EgaReveal, EachEntryReadsItsSelectWordBeforeItsRoutine) {
    for (const Rid id : {Rid::gfx_draw_bitmap_variant_c_at_ega, Rid::gfx_draw_bitmap_variant_c_ega}) {
        SCOPED_TRACE(Ega::addr[size_t(id)].name);
        Bench b;
        put_tables(b);
        put(b.m, make(2, 0, 0, 0, {0x11, 0x02}));
        const uint32_t from = cpu_linear(b.cs, Ega::cs::gfx_plane_pick), to = cpu_linear(b.cs, Ega::cs::gfx_plane_handlers + 32);
        std::vector<uint16_t> seen;
        {
            ReadLog log;
            const CallResult r = call_variant_c(b, id, Far{BITMAP, BITMAP_SEG});
            ASSERT_TRUE(r.returned);
            for (const ReadSeen& s : log.within(from, to)) seen.push_back(uint16_t(s.linear - cpu_linear(b.cs, 0)));
        }
        const uint16_t pick = Ega::cs::gfx_plane_pick, routine = Ega::cs::gfx_plane_handlers;
        EXPECT_EQ(seen, (std::vector<uint16_t>{uint16_t(pick + 2), uint16_t(routine + 2), uint16_t(pick + 4),
                                               uint16_t(routine + 4), uint16_t(pick + 2)}));
    }
}

}  // namespace JABWELL_TEST_ID
