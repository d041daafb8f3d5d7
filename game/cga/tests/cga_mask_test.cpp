// The CGA program's clipped AND and OR blits against a per-pixel model, the
// entries inside the AND body, and the copy of a surface rectangle into a
// bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/add_flags.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/testing/write_watch.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

uint8_t source_byte(int i) { return uint8_t(0x93 ^ (i * 53) ^ (i >> 3)); }

void write_bitmap(M& m, const Bitmap& b) { cga_test::write_bitmap(m, b, source_byte); }

// Every bitmap pixel whose target byte column and row lie in the window is
// ANDed or ORed into its target pixel.
void model_blit(Image& p, const Bitmap& b, int x, int y, Clip c, bool is_or) {
    const int b0 = uint16_t(c.x0) >> 2, b1 = uint16_t(c.x1) >> 2;
    for (int j = 0; j < b.height; j++)
        for (int i = 0; i < b.width * 4; i++) {
            const int px = x + i, py = y + j;
            if ((px >> 2) < b0 || (px >> 2) >= b1 || py < c.y0 || py >= c.y1 || !p.inside(px, py)) continue;
            const int v = (source_byte(j * b.width + i / 4) >> (6 - 2 * (i & 3))) & 3;
            p.set(px, py, is_or ? p.get(px, py) | v : p.get(px, py) & v);
        }
}

std::string describe(const Bitmap& b, int x, int y, Clip c) {
    return std::to_string(b.width) + "x" + std::to_string(b.height) + " at " + std::to_string(x) + "," +
           std::to_string(y) + " clip " + std::to_string(c.x0) + "-" + std::to_string(c.x1) + "," +
           std::to_string(c.y0) + "-" + std::to_string(c.y1);
}

void expect_blit(const Surface& s, Rid id, const Bitmap& b, int16_t x, int16_t y, Clip c, bool is_or,
                 const std::string& png = "") {
    M m;
    prepare(m, s, c);
    paint_ground(m, s);
    write_bitmap(m, b);
    Image want = snapshot(m, s);
    int px = x, py = y;
    CallResult r;
    if (id == Rid::gfx_and_bitmap_clipped_cga || id == Rid::gfx_or_bitmap_clipped_cga) {
        px = b.pos_x, py = b.pos_y;
        r = m.call(id, {Far{BITMAP, BITMAP_SEG}});
    } else {
        if (id == Rid::gfx_and_bitmap_clipped_anchored_cga || id == Rid::gfx_or_bitmap_clipped_anchored_cga)
            px = x - b.anchor_x, py = y - b.anchor_y;
        r = m.call(id, {Far{BITMAP, BITMAP_SEG}, x, y});
    }
    ASSERT_TRUE(r.returned) << describe(b, px, py, c);
    model_blit(want, b, px, py, c, is_or);
    expect_picture(m, want, describe(b, px, py, c), png);
}

TEST(CgaMask, EveryShiftClipRegionAndWidth) {
    // The window's nine regions around (8..28, 3..10) and beyond each edge.
    const Clip c{9, 29, 3, 10};  // bytes 2 to 7
    const int16_t xs[] = {-13, -1, 1, 6, 8, 9, 10, 11, 15, 22, 25, 27, 29, 31};
    const int16_t ys[] = {-4, 1, 3, 6, 8, 11};
    for (bool is_or : {false, true})
        for (uint16_t w = 1; w <= 5; w++)
            for (int16_t x : xs)
                for (int16_t y : ys)
                    expect_blit(SURFACE, is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                                Bitmap{w, 4, 0, 0, 0, 0}, x, y, c, is_or);
}

// The rows found (first source byte, row count, first row) and the edge
// flags 3 are in the frame before the columns are clipped, and a cut at the
// right puts 2 there before its test: a bitmap wholly right of the window
// leaves 2, one wholly left of it 3. The copy's clip is the same.
TEST(CgaMask, TheClippedBodiesKeepTheirRowsAndEdgeFlagsInTheFrame) {
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 8 - 4 - 2);  // four argument words
    const Clip c{9, 29, 3, 10};                                               // bytes 2 to 7
    const Bitmap b{2, 4, 1, 1, 0, 0};
    const struct {
        int16_t x;  // the corner
        uint8_t edges;
    } sides[] = {{28, 2}, {-13, 3}};
    for (Rid id : {Rid::gfx_or_bitmap_clipped_anchored_cga, Rid::gfx_and_bitmap_clipped_anchored_cga,
                   Rid::gfx_draw_bitmap_anchored_cga})
        for (auto side : sides) {
            SCOPED_TRACE(std::string(Cga::addr[size_t(id)].name) + " x " + std::to_string(side.x));
            M m;
            prepare(m, SURFACE, c);
            paint_ground(m, SURFACE);
            write_bitmap(m, b);
            Image want = snapshot(m, SURFACE);
            for (uint16_t off = uint16_t(BP - 0x16); off != uint16_t(BP - 6); off++) m.poke(cpu_regs.SS, off, {0xEE});
            ASSERT_TRUE(m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(side.x + b.anchor_x), int16_t(4 + b.anchor_y)}).returned);
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 0x12)), BITMAP + 16);
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 0x10)), 4);
            EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 0x0A)), 4);
            EXPECT_EQ(m.byte(cpu_regs.SS, uint16_t(BP - 0x14)), side.edges);
            expect_picture(m, want, "nothing drawn");
        }
}

TEST(CgaMask, TheThreeEntriesOfEachOnTheScreen) {
    const Bitmap b{3, 6, 5, 2, 317, 195};  // the pointer near the bottom right corner
    for (bool is_or : {false, true}) {
        const Rid at = is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga;
        const Rid anchored = is_or ? Rid::gfx_or_bitmap_clipped_anchored_cga : Rid::gfx_and_bitmap_clipped_anchored_cga;
        const Rid header = is_or ? Rid::gfx_or_bitmap_clipped_cga : Rid::gfx_and_bitmap_clipped_cga;
        expect_blit(SCREEN, at, b, -3, 10, whole(SCREEN), is_or);
        expect_blit(SCREEN, anchored, b, 100, 50, whole(SCREEN), is_or, is_or ? "or_anchored" : "and_anchored");
        expect_blit(SCREEN, header, b, 0, 0, whole(SCREEN), is_or);
        expect_blit(SCREEN, at, b, 318, 195, Clip{2, 318, 1, 199}, is_or);
    }
}

// Each entry charges its own instructions up to the body: the frame's six,
// SI and DS from the bitmap pointer, then x and y less the anchor and a
// jump (36 bytes), x and y as given and a jump (30), or x and y from the
// header on into the body (27).
TEST(CgaMask, TheEntriesChargeTheirOwnInstructions) {
    const Bitmap b{3, 6, 5, 2, 100, 50};
    for (bool is_or : {false, true}) {
        struct Case {
            Rid rid;
            uint64_t first;
        };
        const Case cases[] = {
            {is_or ? Rid::gfx_or_bitmap_clipped_anchored_cga : Rid::gfx_and_bitmap_clipped_anchored_cga, 15},
            {is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga, 13},
            {is_or ? Rid::gfx_or_bitmap_clipped_cga : Rid::gfx_and_bitmap_clipped_cga, 12}};
        for (const Case& c : cases) {
            SCOPED_TRACE(Cga::addr[size_t(c.rid)].name);
            M m;
            screen_with_bitmap(m, b, source_byte);
            EntryCharge charge;
            const CallResult r = call_bitmap_entry(m, c.rid, c.first == 12, 40, 20);
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(charge.cycles(), c.first);
        }
    }
}

// Both exits release the 16 bytes of locals with ADD SP,10h, then four POPs
// and RETF: the flags at return are the ADD's, on every way out (drawn, or
// wholly outside the window).
// Each body charges its clip from the body's start, the computed jump at
// its own place, and each row code from where the jump lands: the AND's
// shifted codes load DL with one MOV (three bytes to the row start), the
// one-pixel rows go on past their DI at 3DA6, the two-pixel spill byte is
// TEST DL,1 and JZ at 3E1E, then OR DH,0Fh and the AND at 3E23, and the
// three-pixel code's last instruction is the JMP to the exit at 3E7C. The
// four frame stores of the rows found open the column clip at 3CDF (5705).
// The bodies' first six instructions (the rows, the
// first pixel byte, the top's test) are the copy's from its start at 4CB1,
// and the column clip's eleven up to its left edge's test its own.
TEST(CgaMask, TheBodiesChargeTheirCodeAtItsPlaces) {
    const struct {
        bool is_or;
        int16_t x;
        std::vector<Place> places;
    } cases[] = {
        {false, 8, {{0x3C97, 6}, {0x3CDF, 15}, {0x3D6C, 1}, {0x3D79, 3}, {0x3CB6, 6}}},
        {false, 9, {{0x3C97, 6}, {0x3CDF, 15}, {0x3D6C, 1}, {0x3D9D, 1}, {0x3DA0, 2}, {0x3DA6, 4}, {0x3DA0, 2},
                    {0x3DA6, 4}, {0x3CB6, 6}}},
        {false, 10, {{0x3D6C, 1}, {0x3DE7, 1}, {0x3DEA, 2}, {0x3E1E, 2}, {0x3E23, 2}, {0x3E29, 5}, {0x3DEA, 2},
                     {0x3CB6, 6}}},
        {false, 11, {{0x3D6C, 1}, {0x3E36, 1}, {0x3E39, 2}, {0x3E39, 2}, {0x3E7C, 1}, {0x3CB6, 6}}},
        {true, 8, {{0x56BD, 6}, {0x5705, 15}, {0x5792, 1}, {0x579F, 3}, {0x56DC, 6}}},
        {true, 9, {{0x56BD, 6}, {0x5705, 15}, {0x5792, 1}, {0x57C3, 1}, {0x56DC, 6}}},
        {true, 10, {{0x5792, 1}, {0x580A, 1}, {0x56DC, 6}}},
        {true, 11, {{0x5792, 1}, {0x5856, 1}, {0x56DC, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.is_or ? "or" : "and") + " at " + std::to_string(c.x));
        M m;
        const Bitmap b{2, 2, 0, 0, 0, 0};
        Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
        model_blit(want, b, c.x, 4, whole(SURFACE), c.is_or);
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                           {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(4)})
                        .returned);
        expect_places(charge, c.places);
        expect_picture(m, want, "the blit");
    }
}

// Each row code fills its bytes up to the next code (the three-pixel AND
// code up to its JMP at 3E7C), so each of its runs is reported where its
// bytes put it: the row start the rows jump back to, the row past its DI,
// the left cut, the byte loop's head (its back edge's target), the spill
// byte's test and store (the OR's one run, at its OR when the cut leaves no
// byte), the row step and the JMP to the exit. Two rows of two bytes, and
// single rows cut at the left; the blocks inside the row code and every
// poll's target.
TEST(CgaMask, TheRowCodesRunAtThePlacesTheirBytesFix) {
    const struct {
        bool is_or;
        int16_t x;
        uint16_t height, lo, hi;
        std::vector<uint16_t> blocks, polls;
    } cases[] = {
        {false, 8, 2, 0x3D79, 0x3D9D, {0x3D79, 0x3D82, 0x3D8B, 0x3D8B, 0x3D92, 0x3D82, 0x3D8B, 0x3D8B, 0x3D92, 0x3D9A},
         {0x3D8B, 0x3D82, 0x3D8B, 0x3CB6}},
        {false, 10, 2, 0x3DE7, 0x3E36,
         {0x3DE7, 0x3DEA, 0x3DF0, 0x3E09, 0x3E09, 0x3E1E, 0x3E23, 0x3E29, 0x3DEA, 0x3DF0, 0x3E09, 0x3E09, 0x3E1E, 0x3E23,
          0x3E29, 0x3E33},
         {0x3E09, 0x3DEA, 0x3E09, 0x3CB6}},
        {false, 11, 2, 0x3E36, 0x3E80,
         {0x3E36, 0x3E39, 0x3E3F, 0x3E54, 0x3E54, 0x3E67, 0x3E6C, 0x3E72, 0x3E39, 0x3E3F, 0x3E54, 0x3E54, 0x3E67, 0x3E6C,
          0x3E72, 0x3E7C},
         {0x3E54, 0x3E39, 0x3E54, 0x3CB6}},
        {false, -3, 1, 0x3D9D, 0x3DE7, {0x3D9D, 0x3DA0, 0x3DA6, 0x3DB0, 0x3DBE, 0x3DCF, 0x3DD4, 0x3DDA, 0x3DE4}, {0x3CB6}},
        {false, -2, 1, 0x3DE7, 0x3E36, {0x3DE7, 0x3DEA, 0x3DF0, 0x3DFA, 0x3E09, 0x3E1E, 0x3E23, 0x3E29, 0x3E33}, {0x3CB6}},
        {false, -1, 1, 0x3E36, 0x3E80, {0x3E36, 0x3E39, 0x3E3F, 0x3E49, 0x3E54, 0x3E67, 0x3E6C, 0x3E72, 0x3E7C}, {0x3CB6}},
        {true, 8, 2, 0x579F, 0x57C3, {0x579F, 0x57A8, 0x57B1, 0x57B1, 0x57B8, 0x57A8, 0x57B1, 0x57B1, 0x57B8, 0x57C0},
         {0x57B1, 0x57A8, 0x57B1, 0x56DC}},
        {true, 9, 2, 0x57C3, 0x580A,
         {0x57C3, 0x57C6, 0x57CC, 0x57E4, 0x57E4, 0x57F5, 0x57FD, 0x57C6, 0x57CC, 0x57E4, 0x57E4, 0x57F5, 0x57FD, 0x5807},
         {0x57E4, 0x57C6, 0x57E4, 0x56DC}},
        {true, 10, 2, 0x580A, 0x5856,
         {0x580A, 0x580D, 0x5813, 0x582C, 0x582C, 0x5841, 0x5849, 0x580D, 0x5813, 0x582C, 0x582C, 0x5841, 0x5849, 0x5853},
         {0x582C, 0x580D, 0x582C, 0x56DC}},
        {true, 11, 2, 0x5856, 0x589C,
         {0x5856, 0x5859, 0x585F, 0x5874, 0x5874, 0x5887, 0x588F, 0x5859, 0x585F, 0x5874, 0x5874, 0x5887, 0x588F, 0x5899},
         {0x5874, 0x5859, 0x5874, 0x56DC}},
        {true, -3, 1, 0x57C3, 0x580A, {0x57C3, 0x57C6, 0x57CC, 0x57D6, 0x57E4, 0x57F5, 0x57FD, 0x5807}, {0x56DC}},
        {true, -6, 1, 0x580A, 0x5856, {0x580A, 0x580D, 0x5813, 0x581D, 0x5846, 0x5849, 0x5853}, {0x56DC}},
        {true, -1, 1, 0x5856, 0x589C, {0x5856, 0x5859, 0x585F, 0x5869, 0x5874, 0x5887, 0x588F, 0x5899}, {0x56DC}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.is_or ? "or" : "and") + " at " + std::to_string(c.x));
        M m;
        const Bitmap b{2, c.height, 0, 0, 0, 0};
        Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
        model_blit(want, b, c.x, 4, whole(SURFACE), c.is_or);
        std::vector<uint16_t> polls;
        EntryCharge charge;
        {
            PollTrail trail(m.traces);
            ASSERT_TRUE(m.call(c.is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                               {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(4)})
                            .returned);
            for (const PollTrail::Poll& p : trail.polls) polls.push_back(p.target);
        }
        std::vector<uint16_t> blocks;
        for (uint16_t ip : charge.offsets())
            if (ip >= c.lo && ip < c.hi) blocks.push_back(ip);
        EXPECT_EQ(blocks, c.blocks);
        EXPECT_EQ(polls, c.polls);
        expect_picture(m, want, "the blit");
    }
}

// A bitmap inside the window: the bodies' clip charges what the copy's
// charges from its start (the rows and the top's test, the bottom's test,
// the frame stores with the columns up to the left edge's test, the right
// edge's test, the count's stores with CLD and ES), then the row pointer,
// SI and the jump index (six) and the computed jump.
TEST(CgaMask, TheBodiesClipAsTheCopyDoesUpToTheirJump) {
    for (bool is_or : {false, true}) {
        SCOPED_TRACE(is_or ? "or" : "and");
        M m;
        ground_with_bitmap(m, SURFACE, Bitmap{2, 2, 0, 0, 0, 0}, source_byte);
        EntryCharge charge;
        ASSERT_TRUE(m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                           {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(4)})
                        .returned);
        const std::vector<uint16_t> at = charge.offsets();
        const std::vector<uint64_t> all = charge.charges();
        const auto jump = std::find(at.begin(), at.end(), uint16_t(is_or ? 0x5792 : 0x3D6C));
        ASSERT_NE(jump, at.end());
        const std::vector<uint64_t> got(all.begin() + 1, all.begin() + (jump - at.begin()) + 1);
        EXPECT_EQ(got, (std::vector<uint64_t>{6, 3, 15, 3, 5, 6, 1})) << ::testing::PrintToString(all);
    }
}

// The three clipped bodies have the same clip bytes and report each place
// at the same distance from their starts (the copy's 4CB1, the AND's 3C97,
// the OR's 56BD): a cut top 27h bytes on, the column clip with the rows'
// four frame stores 48h on, a cut right 7Ah on and a cut left 87h on.
TEST(CgaMask, TheBodiesCutAtThePlacesOfTheCopysBytes) {
    const struct {
        int16_t x, y;
        std::vector<Place> from_start;
    } cases[] = {
        {8, 4, {{0, 6}, {0x48, 15}}},
        {8, -1, {{0, 6}, {0x27, 4}, {0x48, 15}}},
        {-4, 4, {{0, 6}, {0x48, 15}, {0x87, 4}}},
        {4 * 7, 4, {{0, 6}, {0x48, 15}, {0x7A, 3}}},
    };
    const struct {
        const char* name;
        Rid entry;
        uint16_t start;
        bool is_or, modelled;
    } bodies[] = {
        {"and", Rid::gfx_and_bitmap_clipped_anchored_cga, 0x3C97, false, true},
        {"or", Rid::gfx_or_bitmap_clipped_anchored_cga, 0x56BD, true, true},
        {"copy", Rid::gfx_draw_bitmap_at_cga, 0x4CB1, false, false},
    };
    for (const auto& c : cases)
        for (const auto& body : bodies) {
            SCOPED_TRACE(std::string(body.name) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
            M m;
            const Bitmap b{2, 3, 0, 0, 0, 0};
            Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
            model_blit(want, b, c.x, c.y, whole(SURFACE), body.is_or);
            EntryCharge charge;
            ASSERT_TRUE(m.call(body.entry, {Far{BITMAP, BITMAP_SEG}, c.x, c.y}).returned);
            std::vector<Place> places;
            for (const Place& p : c.from_start) places.push_back({uint16_t(body.start + p.ip), p.charge});
            expect_places(charge, places);
            if (body.modelled) expect_picture(m, want, "the blit");
        }
}

// The aligned row code's 36 bytes: its head's three (the rows into DX, the
// count's test and jump), for each row its DI and CX (three), four a byte
// (LODSB, the AND or OR, INC DI, LOOP) and the step's five (SI, BX twice,
// DEC DX, JG), then the JMP to the exit. CX ends at 0.
TEST(CgaMask, TheAlignedRowsChargeTheirBytesAndTheirStep) {
    const struct {
        uint16_t width, height;
    } sizes[] = {{1, 3}, {2, 2}, {3, 1}};
    for (bool is_or : {false, true}) {
        for (const auto& z : sizes) {
            SCOPED_TRACE(std::string(is_or ? "or " : "and ") + std::to_string(z.width) + " x " +
                         std::to_string(z.height));
            M m;
            const Bitmap b{z.width, z.height, 0, 0, 0, 0};
            Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
            model_blit(want, b, 8, 4, whole(SURFACE), is_or);
            EntryCharge charge;
            const CallResult r =
                m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                       {Far{BITMAP, BITMAP_SEG}, int16_t(8), int16_t(4)});
            ASSERT_TRUE(r.returned);
            const uint16_t head = is_or ? 0x579F : 0x3D79, exit = is_or ? 0x56DC : 0x3CB6;
            const std::vector<uint16_t> at = charge.offsets();
            const std::vector<uint64_t> cost = charge.charges();
            size_t i = 0;
            while (i < at.size() && at[i] != head) i++;
            ASSERT_LT(i, at.size());
            uint64_t rows = 0;
            for (; i < at.size() && at[i] != exit; i++) rows += cost[i];
            EXPECT_EQ(rows, 3 + z.height * (3 + 4 * z.width + 5) + 1u);
            EXPECT_EQ(r.regs.CX, 0);
            expect_picture(m, want, "the blit");
        }
    }
}

// A shifted row's byte: LODSB, XOR AH,AH, the rotation of 00:AL in one-bit
// steps (CX holds the count: two for a pixel, four for two pixels, XCHG and
// two for three), OR AL,DH, MOV DH,AH, the AND or OR, INC DI and LOOP. A
// bitmap one byte wider, wholly inside, costs the call one byte more.
// The shifted bodies read the byte count only by each row's MOV CX,[BP-0Ch]:
// the host's check for a count of 0 with the left edge inside reads none.
TEST(CgaMask, TheShiftedRowsReadTheirCountOnlyAtEachRow) {
    for (bool is_or : {false, true})
        for (int p = 1; p <= 3; p++) {
            SCOPED_TRACE(std::string(is_or ? "or" : "and") + ", shift " + std::to_string(p));
            M m;
            ground_with_bitmap(m, SURFACE, Bitmap{2, 3, 0, 0, 0, 0}, source_byte);
            std::vector<ReadSeen> seen;
            CallResult r;
            {
                ReadLog log;
                r = m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                           {Far{BITMAP, BITMAP_SEG}, int16_t(8 + p), int16_t(4)});
                seen = log.all();
            }
            ASSERT_TRUE(r.returned);
            const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
            EXPECT_EQ(read_letters(seen, bp, {{-0x0C, 'n'}, {-0x14, 'e'}}), "ennn");  // the edges, then a count a row
        }
}

// Cut at the left, the two-pixel row code loads its count again after DH's
// carry-in from the byte before the first it puts (MOV CL,4 takes CL for the
// shift, MOV CX,[BP-0Ch] and JCXZ): a second read a row, after that byte's;
// the one- and three-pixel codes test the CX they hold (OR CX,CX).
// The clipped copy's rows (their 275 bytes hold the same cut) alike.
TEST(CgaMask, ARowCutAtTheLeftByTwoPixelsReadsItsCountAgain) {
    for (Rid id : {Rid::gfx_and_bitmap_clipped_at_cga, Rid::gfx_or_bitmap_clipped_at_cga, Rid::gfx_draw_bitmap_at_cga})
        for (int p = 1; p <= 3; p++) {
            SCOPED_TRACE(std::string(Cga::addr[size_t(id)].name) + ", shift " + std::to_string(p));
            M m;
            ground_with_bitmap(m, SURFACE, Bitmap{2, 3, 0, 0, 0, 0}, source_byte);
            std::vector<ReadSeen> seen;
            CallResult r;
            {
                ReadLog log;
                r = m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(-4 + p), int16_t(4)});
                seen = log.all();
            }
            ASSERT_TRUE(r.returned);
            const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
            const uint32_t pixels = cpu_linear(BITMAP_SEG, BITMAP + 16);
            std::string got;
            bool edges = false;
            for (const ReadSeen& s : seen) {
                edges = edges || s.linear == bp - 0x14;
                if (!edges) continue;
                got += s.linear == bp - 0x0C ? "n" : s.linear >= pixels && s.linear < pixels + 6 ? "b" : "";
            }
            const std::string row = p == 2 ? "nbnb" : "nbb";  // the count, DH's byte, (the count,) the byte
            EXPECT_EQ(got, row + row + row);
        }
}

// The clip ends with the count's stores and ES; the body's 18 bytes before
// its computed jump load y, the row table's address, the source and the
// shift back from the frame (MOV BX,[BP-0Ah]; SHL; ADD BX,CS:[86E2h]; MOV
// SI,[BP-12h]; MOV DI,[BP-16h]), in the AND's and OR's bodies as in the
// clipped copy's row stage, each once.
TEST(CgaMask, TheBodiesLoadTheirRowsFromTheFrameAfterTheClip) {
    for (Rid id : {Rid::gfx_and_bitmap_clipped_at_cga, Rid::gfx_or_bitmap_clipped_at_cga, Rid::gfx_draw_bitmap_at_cga})
        for (int16_t x : {int16_t(8), int16_t(10)}) {
            SCOPED_TRACE(std::string(Cga::addr[size_t(id)].name) + " at " + std::to_string(x));
            M m;
            ground_with_bitmap(m, SURFACE, Bitmap{2, 3, 0, 0, 0, 0}, source_byte);
            std::vector<ReadSeen> seen;
            CallResult r;
            {
                ReadLog log;
                r = m.call(id, {Far{BITMAP, BITMAP_SEG}, x, int16_t(4)});
                seen = log.all();
            }
            ASSERT_TRUE(r.returned);
            const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
            const uint32_t rows = cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::row_table));
            std::string got;
            for (const ReadSeen& s : seen)
                got += s.linear == bp - 0x0A ? "y" : s.linear == rows ? "T" : s.linear == bp - 0x12 ? "S"
                     : s.linear == bp - 0x16 ? "s" : "";
            EXPECT_EQ(got, "y" "yTSs");  // the clip's y, then the rows' loads
        }
}

TEST(CgaMask, TheShiftedRowsChargeEachByteItsRotation) {
    const uint64_t per_byte[4] = {0, 9, 11, 10};
    for (bool is_or : {false, true}) {
        for (int p = 1; p <= 3; p++) {
            SCOPED_TRACE(std::string(is_or ? "or" : "and") + ", shift " + std::to_string(p));
            uint64_t total[2] = {};
            for (uint16_t w : {uint16_t(2), uint16_t(3)}) {
                M m;
                const Bitmap b{w, 1, 0, 0, 0, 0};
                Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
                model_blit(want, b, int16_t(8 + p), 4, whole(SURFACE), is_or);
                EntryCharge charge;
                ASSERT_TRUE(m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                                   {Far{BITMAP, BITMAP_SEG}, int16_t(8 + p), int16_t(4)})
                                .returned);
                for (const uint64_t c : charge.charges()) total[w - 2] += c;
                expect_picture(m, want, "the blit");
            }
            EXPECT_EQ(total[1] - total[0], per_byte[p]);
        }
    }
}

// A row cut at the left charges DH's load from the byte before the first
// drawn, its move up and the jump on a count of 0: six, six and five, what
// the row codes' bytes leave for them. After the computed jump come the
// edge flags' load (one MOV), the row's DI (two), its count, DH and edge
// test (four), in the OR's rows as in the AND's, then these and the row's
// one byte.
TEST(CgaMask, ARowCutAtTheLeftChargesItsCarryIn) {
    const uint64_t cut[4] = {0, 6, 6, 5}, per_byte[4] = {0, 9, 11, 10};
    for (bool is_or : {false, true})
        for (int p = 1; p <= 3; p++) {
            SCOPED_TRACE(std::string(is_or ? "or" : "and") + ", shift " + std::to_string(p));
            M m;
            const Bitmap b{2, 1, 0, 0, 0, 0};
            Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
            model_blit(want, b, int16_t(-4 + p), 4, whole(SURFACE), is_or);
            EntryCharge charge;
            ASSERT_TRUE(m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                               {Far{BITMAP, BITMAP_SEG}, int16_t(-4 + p), int16_t(4)})
                            .returned);
            expect_picture(m, want, "the blit");
            const std::vector<uint16_t> at = charge.offsets();
            const auto jump = std::find(at.begin(), at.end(), uint16_t(is_or ? 0x5792 : 0x3D6C));
            ASSERT_NE(jump, at.end());
            const std::vector<uint64_t> all = charge.charges();
            const size_t i = size_t(jump - at.begin()) + 1;
            ASSERT_GE(all.size(), i + 5);
            const std::vector<uint64_t> want_row{1, 2, 4, cut[p], per_byte[p]};
            EXPECT_EQ(std::vector<uint64_t>(all.begin() + ptrdiff_t(i), all.begin() + ptrdiff_t(i + 5)), want_row)
                << ::testing::PrintToString(all);
        }
}

// Cut at the left to no whole byte, the OR's row jumps from its count test
// past the spill byte's test to its OR (one), the AND's runs the test (two)
// and its spill (two); then the row step.
TEST(CgaMask, ARowCutAtTheLeftToNoByteGoesToItsSpill) {
    for (bool is_or : {false, true}) {
        SCOPED_TRACE(is_or ? "or" : "and");
        M m;
        const Bitmap b{2, 1, 0, 0, 0, 0};
        Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
        model_blit(want, b, int16_t(-8 + 2), 4, whole(SURFACE), is_or);
        EntryCharge charge;
        ASSERT_TRUE(m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                           {Far{BITMAP, BITMAP_SEG}, int16_t(-8 + 2), int16_t(4)})
                        .returned);
        expect_picture(m, want, "the blit");
        const std::vector<uint64_t> all = charge.charges();
        const std::vector<uint64_t> tail = is_or ? std::vector<uint64_t>{6, 1, 5, 1, 6}
                                                 : std::vector<uint64_t>{6, 2, 2, 5, 1, 6};
        ASSERT_GE(all.size(), tail.size());
        EXPECT_EQ(std::vector<uint64_t>(all.end() - ptrdiff_t(tail.size()), all.end()), tail)
            << ::testing::PrintToString(all);
    }
}

// With the spill byte outside (the right edge cut) the spill code is its
// test and jump alone: the AND's at its places, the OR's JZ past its OR.
TEST(CgaMask, TheSpillByteOutsideChargesItsTestAlone) {
    for (bool is_or : {false, true}) {
        SCOPED_TRACE(is_or ? "or" : "and");
        M m;
        const Bitmap b{2, 1, 0, 0, 0, 0};
        ground_with_bitmap(m, SURFACE, b, source_byte);
        EntryCharge charge;
        ASSERT_TRUE(m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                           {Far{BITMAP, BITMAP_SEG}, int16_t(4 * 7 + 2), int16_t(4)})
                        .returned);
        if (!is_or) {
            expect_places(charge, {{0x3E1E, 2}, {0x3E29, 5}});
            EXPECT_EQ(charge.block_at(0x3E23), 0u);
            continue;
        }
        // The spill's test, the row step, the JMP back and the exit.
        const std::vector<uint64_t> all = charge.charges(), tail{2, 5, 1, 6};
        ASSERT_GE(all.size(), tail.size());
        EXPECT_EQ(std::vector<uint64_t>(all.end() - ptrdiff_t(tail.size()), all.end()), tail)
            << ::testing::PrintToString(all);
    }
}

TEST(CgaMask, TheExitsLeaveTheFlagsOfTheirAddToSp) {
    for (bool is_or : {false, true}) {
        for (int16_t x : {int16_t(41), int16_t(-40)}) {
            SCOPED_TRACE(std::string(is_or ? "or" : "and") + " at " + std::to_string(x));
            M m;
            prepare(m, SCREEN, whole(SCREEN));
            write_bitmap(m, Bitmap{2, 5, 0, 0, 0, 0});
            cpu_regs.CF = 1, cpu_regs.ZF = 1, cpu_regs.OF = 1;
            const CallResult r = m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                                        {Far{BITMAP, BITMAP_SEG}, x, int16_t(7)});
            ASSERT_TRUE(r.returned);
            const uint16_t res = uint16_t(r.regs.SP - 4 - 8);  // before the RETF and the four POPs
            add_flags::expect_flags_of_add16(r.regs, uint16_t(res - 0x10), 0x10);
        }
    }
}

TEST(CgaMask, AndThenOrGivesTheMaskedImage) {
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    paint_ground(m, SCREEN);
    Image want = snapshot(m, SCREEN);
    const Bitmap b{2, 5, 0, 0, 0, 0};
    write_bitmap(m, b);
    model_blit(want, b, 41, 7, whole(SCREEN), false);
    model_blit(want, b, 41, 7, whole(SCREEN), true);
    ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_clipped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(41), int16_t(7)}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_or_bitmap_clipped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(41), int16_t(7)}).returned);
    expect_picture(m, want, "and then or", "and_then_or");
}

TEST(CgaMask, HeightsOfZero) {
    // Each draws its one row: the rows' count is tested after a row.
    for (bool is_or : {false, true}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_bitmap(m, Bitmap{2, 1, 0, 0, 0, 0});
        m.poke_word(BITMAP_SEG, BITMAP + 2, 0);  // the row's bytes are there, the height word says 0
        Image want = snapshot(m, SURFACE);
        model_blit(want, Bitmap{2, 1, 0, 0, 0, 0}, 5, 3, whole(SURFACE), is_or);
        ASSERT_TRUE(m.call(is_or ? Rid::gfx_or_bitmap_clipped_at_cga : Rid::gfx_and_bitmap_clipped_at_cga,
                           {Far{BITMAP, BITMAP_SEG}, int16_t(5), int16_t(3)})
                        .returned);
        expect_picture(m, want, is_or ? "or" : "and");
    }
}

// The OR's width of 0 inside the window runs the whole set-up (the frame's
// rows, count and column, ES and the row pointer), then the aligned loop
// loads its row count and returns on the count of 0, jumping back to the
// exit; at a shift it draws nothing either. Both leave the surface as it was.
TEST(CgaMask, TheOrsWidthOfZeroRunsTheSetUp) {
    constexpr uint16_t BP = uint16_t(RoutineMachine::STACK_TOP - 8 - 4 - 2);  // four argument words
    for (int16_t x : {8, 9}) {
        SCOPED_TRACE("x " + std::to_string(x));
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_bitmap(m, Bitmap{0, 3, 0, 0, 0, 0});
        Image want = snapshot(m, SURFACE);
        for (uint16_t off = uint16_t(BP - 0x16); off != uint16_t(BP - 6); off++) m.poke(cpu_regs.SS, off, {0xEE});
        CallResult r;
        std::vector<uint16_t> targets;
        {
            PollTrail trail(m.traces);
            r = m.call(Rid::gfx_or_bitmap_clipped_at_cga, {Far{BITMAP, BITMAP_SEG}, x, int16_t(4)});
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
        }
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 0x0C)), 0) << "the count";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 0x10)), 3) << "the rows";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 0x0A)), 4) << "the first row";
        EXPECT_EQ(m.word(cpu_regs.SS, uint16_t(BP - 8)), 2) << "the byte column";
        EXPECT_EQ(m.byte(cpu_regs.SS, uint16_t(BP - 0x14)), 3) << "the edge flags";
        EXPECT_EQ(r.regs.ES, SURFACE.seg);
        EXPECT_EQ(r.regs.BX, uint16_t(SURFACE_ROW_TABLE + 2 * 4));
        EXPECT_EQ(targets, std::vector<uint16_t>{0x56DC}) << "the jump back to the exit";
        if (x == 8) {
            EXPECT_EQ(r.regs.DX, 3) << "the aligned loop's row count";
        }
        expect_picture(m, want, "nothing drawn");
    }
}

TEST(CgaMask, ScreenAccessesAreTheGames) {
    struct Case {
        Rid id;
        int16_t x;
        uint32_t accesses;  // one row of a 3-byte bitmap
    };
    const Case cases[] = {
        {Rid::gfx_and_bitmap_clipped_at_cga, 8, 3 * 2},      // three bytes, read and written
        {Rid::gfx_and_bitmap_clipped_at_cga, 9, 4 * 2},      // and the spill byte
        {Rid::gfx_or_bitmap_clipped_at_cga, 10, 4 * 2},
        {Rid::gfx_or_bitmap_clipped_at_cga, 318, 1 * 2},     // cut at the right: no spill
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        write_bitmap(m, Bitmap{3, 1, 0, 0, 0, 0});
        ScreenAccesses accesses;
        ASSERT_TRUE(m.call(c.id, {Far{BITMAP, BITMAP_SEG}, c.x, int16_t(4)}).returned);
        EXPECT_EQ(accesses.count, c.accesses) << c.x;
    }
}

// ---- The entries inside the AND body.

constexpr int COLUMN = -8, COUNT = -0x0C, SKIP = -0x0E, ROWS = -0x10;
struct Stray {
    uint16_t column, count, skip, rows;
    uint16_t si, bx, dx, di;
    uint8_t zf, sf, of;
};
Stray stray;
RoutineFn stray_target;

// The AND body's frame as its entries build it, the registers set, then a
// jump into the stray entry.
void and_frame_then_stray() {
    Here<Cga> R{Rid::gfx_and_bitmap_clipped_at_cga};
    R.enter(0);
    R.push_regs(Reg::DS, Reg::DI, Reg::SI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - 0x10);
    R.set_local(COLUMN, stray.column);
    R.set_local(COUNT, stray.count);
    R.set_local(SKIP, stray.skip);
    R.set_local(ROWS, stray.rows);
    cpu_regs.DS = BITMAP_SEG, cpu_regs.ES = SURFACE.seg;
    cpu_regs.SI = stray.si, cpu_regs.BX = stray.bx, cpu_regs.DX = stray.dx, cpu_regs.DI = stray.di;
    cpu_regs.ZF = stray.zf, cpu_regs.SF = stray.sf, cpu_regs.OF = stray.of;
    stray_target();
}

CallResult run_stray(M& m, Rid id) {
    stray_target = Cga::fn[size_t(id)];
    m.install(Rid::gfx_and_bitmap_clipped_at_cga, and_frame_then_stray);
    return m.call(Rid::gfx_and_bitmap_clipped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(0), int16_t(0)});
}

TEST(CgaMask, TheOnePixelStrayEntryWithoutTheJumpRunsTheRowCode) {
    M m;
    const Bitmap b{2, 3, 0, 0, 0, 0};
    Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
    // Rows 4 to 6 at pixel 1 of column 2, left and spill edges inside (DL = 3).
    model_blit(want, b, 9, 4, whole(SURFACE), false);
    stray = Stray{2, 2, 0, 3, uint16_t(BITMAP + 16), uint16_t(SURFACE.row_table + 8), 0x0003,
                  uint16_t(SURFACE.row(4) + 2), 0, 0, 0};
    int reads = 0;
    m.on_in(0x0003, [&] {
        reads++;
        return uint8_t(0);
    });
    ASSERT_TRUE(run_stray(m, Rid::gfx_and_bitmap_shift1_stray_cga).returned);
    expect_picture(m, want, "one-pixel stray");
    EXPECT_EQ(reads, 0) << "no jump back: no push, no port read";
}

// The taken JLE leaves its pushed word on the stack, so that the exit's
// pops are a word off and SP comes back two low: the test drops the word.
void and_frame_then_stray_dropping_its_push() {
    and_frame_then_stray();
    cpu_regs.SP = uint16_t(cpu_regs.SP + 2);
}

// The one-pixel row code's way back to a row's start is a jump to 3DA0,
// from the body and from the stray entry alike; the stray entry's JLE, when
// taken, jumps back to 3D9E; after the last row the code jumps back to the
// exit at 3CB6; the byte loop's back edge is a jump to its head at 3DBE.
// Each poll's target in order.
TEST(CgaMask, TheOnePixelRowCodesJumpsBackArePollPoints) {
    struct Case {
        const char* what;
        bool stray;
        uint8_t zf;
        std::vector<uint16_t> targets;
    };
    const Case cases[] = {
        {"the body at pixel 1", false, 0, {0x3DBE, 0x3DA0, 0x3DBE, 0x3DA0, 0x3DBE, 0x3CB6}},
        {"the stray entry, the jump not taken", true, 0, {0x3DBE, 0x3DA0, 0x3DBE, 0x3DA0, 0x3DBE, 0x3CB6}},
        {"the stray entry, the jump taken", true, 1, {0x3D9E, 0x3DBE, 0x3DA0, 0x3DBE, 0x3DA0, 0x3DBE, 0x3CB6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        const Bitmap b{2, 3, 0, 0, 0, 0};
        write_bitmap(m, b);
        stray = Stray{2, 2, 0, 3, uint16_t(BITMAP + 16), uint16_t(SURFACE.row_table + 8), 0x0003,
                      uint16_t(SURFACE.row(4) + 2), c.zf, 0, 0};
        m.on_in(0x0003, [] { return uint8_t(0); });
        std::vector<uint16_t> targets;
        {
            PollTrail trail(m.traces);
            if (c.stray) {
                stray_target = Cga::fn[size_t(Rid::gfx_and_bitmap_shift1_stray_cga)];
                m.install(Rid::gfx_and_bitmap_clipped_at_cga, c.zf ? and_frame_then_stray_dropping_its_push : and_frame_then_stray);
            }
            ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_clipped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(9), int16_t(4)}).returned);
            for (const PollTrail::Poll& p : trail.polls) targets.push_back(p.target);
        }
        EXPECT_EQ(targets, c.targets);
    }
}

// The one-pixel stray entry's own instructions: the JLE alone, then, where
// it is taken, the two at 3D9E (PUSH SI, IN AL,DX) and the row start's two
// at 3DA0 (MOV DI,CS:[BX], ADD DI,[BP-8]) before the row code at 3DA6.
TEST(CgaMask, TheOnePixelStrayEntryChargesItsJumpAndTheFourInstructionsItJumpsTo) {
    uint64_t total[2] = {};
    for (uint8_t zf : {0, 1}) {
        SCOPED_TRACE(zf ? "the jump taken" : "the jump not taken");
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_bitmap(m, Bitmap{2, 3, 0, 0, 0, 0});
        stray = Stray{2, 2, 0, 3, uint16_t(BITMAP + 16), uint16_t(SURFACE.row_table + 8), 0x0003,
                      uint16_t(SURFACE.row(4) + 2), zf, 0, 0};
        m.on_in(0x0003, [] { return uint8_t(0); });
        stray_target = Cga::fn[size_t(Rid::gfx_and_bitmap_shift1_stray_cga)];
        m.install(Rid::gfx_and_bitmap_clipped_at_cga, zf ? and_frame_then_stray_dropping_its_push : and_frame_then_stray);
        EntryCharge charge;
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_clipped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(9), int16_t(4)}).returned);
        total[zf] = cpu_cycles - before;
        EXPECT_EQ(charge.cycles(), 1u);
        EXPECT_EQ(charge.block_at(0x3D9E), zf ? 2u : 0u);
        if (zf) expect_places(charge, {{0x3D9E, 2}, {0x3DA0, 2}, {0x3DA6, 4}});
    }
    // The same rows either way: the taken jump adds its four and the port read.
    EXPECT_EQ(total[1] - total[0], 4u + cpu_io_wait_in_byte);
}

// The one-pixel code's 65 bytes from 3DA6 to the next code at 3DE7 put its
// byte loop at 3DBE, the spill's test at 3DCF and its store at 3DD4, the
// row step at 3DDA and the JMP to the exit at 3DE4: the stray entry, its
// jump taken, runs them at those places, with the spill byte inside (DL = 3)
// and outside (DL = 2).
TEST(CgaMask, TheOnePixelRowCodeRunsAtThePlacesItsBytesFix) {
    const uint16_t entry = M::far_to(Rid::gfx_and_bitmap_shift1_stray_cga).off;
    const struct {
        uint16_t dl;
        std::vector<uint16_t> blocks;
    } cases[] = {
        {3, {entry, 0x3D9E, 0x3DA0, 0x3DA6, 0x3DBE, 0x3DBE, 0x3DCF, 0x3DD4, 0x3DDA, 0x3DE4, 0x3CB6}},
        {2, {entry, 0x3D9E, 0x3DA0, 0x3DA6, 0x3DBE, 0x3DBE, 0x3DCF, 0x3DDA, 0x3DE4, 0x3CB6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dl);
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        paint_ground(m, SURFACE);
        write_bitmap(m, Bitmap{2, 1, 0, 0, 0, 0});
        stray = Stray{2, 2, 0, 1, uint16_t(BITMAP + 16), uint16_t(SURFACE.row_table + 8), c.dl,
                      uint16_t(SURFACE.row(4) + 2), 1, 0, 0};
        m.on_in(c.dl, [] { return uint8_t(0); });
        stray_target = Cga::fn[size_t(Rid::gfx_and_bitmap_shift1_stray_cga)];
        m.install(Rid::gfx_and_bitmap_clipped_at_cga, and_frame_then_stray_dropping_its_push);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_clipped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(9), int16_t(4)}).returned);
        EXPECT_EQ(charge.offsets(), c.blocks);
    }
}

// Each shifted AND row starts with its DI, two instructions (MOV DI,CS:[BX];
// ADD DI,[BP-8]) at the row start its loop jumps back to: the first row's
// and every later one's.
TEST(CgaMask, TheShiftedAndRowsStartWithTheTwoInstructionsOfTheirDi) {
    const uint16_t rows_at[] = {0x3DA0, 0x3DEA, 0x3E39};
    for (int shift = 1; shift <= 3; shift++) {
        SCOPED_TRACE(shift);
        M m;
        const Bitmap b{2, 3, 0, 0, 0, 0};
        Image want = ground_with_bitmap(m, SURFACE, b, source_byte);
        model_blit(want, b, 8 + shift, 4, whole(SURFACE), false);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_and_bitmap_clipped_at_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(8 + shift), int16_t(4)}).returned);
        const uint16_t at = rows_at[shift - 1];
        EXPECT_EQ(std::count(m.blocks.begin(), m.blocks.end(), at), 3);
        EXPECT_EQ(charge.block_at(at), 2u);
        expect_picture(m, want, "AND at shift " + std::to_string(shift), "and_rows_shift_" + std::to_string(shift));
    }
}

TEST(CgaMask, TheTwoPixelStrayEntryAddsSiThenEndsTheRow) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    const Bitmap b{2, 1, 0, 0, 0, 0};
    write_bitmap(m, b);
    const uint16_t si = uint16_t(BITMAP + 16), word_at = uint16_t(si + 6), before = m.word(BITMAP_SEG, word_at);
    Image want = snapshot(m, SURFACE);
    const uint16_t target = uint16_t(SURFACE.row(5) + 3);
    want.bytes[target] = uint8_t(want.bytes[target] & (0xA0 | 0x0F));
    stray = Stray{0, 2, 0, 1, si, uint16_t(SURFACE.row_table + 10), 0xA000, target, 0, 0, 0};
    EntryCharge charge;
    ASSERT_TRUE(run_stray(m, Rid::gfx_and_bitmap_shift2_stray_cga).returned);
    // Its instructions: the ADD; OR DH,0Fh and the AND at 3E23; the row
    // step's five at 3E29.
    EXPECT_EQ(charge.cycles(), 1u);
    EXPECT_EQ(charge.block_at(0x3E23), 2u);
    EXPECT_EQ(charge.block_at(0x3E29), 5u);
    EXPECT_EQ(m.word(BITMAP_SEG, word_at), uint16_t(before + si));
    expect_picture(m, want, "two-pixel stray");
}

TEST(CgaMask, TheNearPlaneSetterStoresAndRunsTheAndOneWordLower) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    // The setter's own frame word shifts the arguments: the bitmap is at
    // (the caller's return segment, the first argument).
    const uint16_t seg = BITMAP_SEG;
    const uint16_t ret_seg = 0x0123;  // what the stand-in pushes as the return segment
    m.poke_word(seg, ret_seg, 0);     // a bitmap of width 0 there: the AND draws nothing
    struct Stand {
        static void in() {
            Here<Cga> R{Rid::gfx_and_bitmap_clipped_cga};
            const uint16_t sp = cpu_regs.SP;
            const uint16_t words[] = {0x0456, 0x0123, BITMAP_SEG, 7, 9};  // IP, CS, then the arguments
            for (int i = 4; i >= 0; i--) R.push(words[i]);
            Cga::fn[size_t(Rid::geo_set_near_plane_cga)]();
            cpu_regs.DX = uint16_t(sp - cpu_regs.SP);  // what the return left on the stack
            cpu_regs.SP = sp;
            R.ret_far();
        }
    };
    m.install(Rid::gfx_and_bitmap_clipped_cga, Stand::in);
    EntryCharge charge;
    CallResult r = m.call(Rid::gfx_and_bitmap_clipped_cga, {Far{0, 0}});
    ASSERT_TRUE(r.returned);
    // Its four instructions (PUSH BP; MOV BP,SP; MOV AX,[BP+6]; MOV [depth],AX),
    // then the anchored entry's fifteen at 3C3Ah, where they stand.
    EXPECT_EQ(charge.cycles(), 4u);
    const std::vector<uint16_t> at = charge.offsets();
    ASSERT_GE(at.size(), 2u);
    EXPECT_EQ(std::vector<uint16_t>(at.begin(), at.begin() + 2), (std::vector<uint16_t>{0x3C31, 0x3C3A}));
    EXPECT_EQ(charge.charges()[1], 15u);
    EXPECT_EQ(m.ds_word(Cga::ds::geo_near_plane_depth), BITMAP_SEG);
    EXPECT_EQ(r.regs.DX, 3 * 2 + 2) << "three argument words and one of the setter's frame stay";
    EXPECT_NE(std::find(m.traces.begin(), m.traces.end(), Here<Cga>::id_of(Rid::gfx_and_bitmap_clipped_anchored_cga)),
              m.traces.end());
}

// ---- A surface rectangle copied into a bitmap.

TEST(CgaMask, CopiesFillTheBitmapFromTheSurface) {
    struct Case {
        Rid id;
        Bitmap b;
        int16_t x, y;
        int cx, cy;  // where the copy reads: byte column, row
    };
    const Case cases[] = {
        {Rid::gfx_grab_bitmap_cga, {3, 2, 0, 0, 8, 5}, 0, 0, 2, 5},
        {Rid::gfx_grab_bitmap_cga, {3, 2, 0, 0, 9, 5}, 0, 0, 2, 5},
        {Rid::gfx_draw_bitmap_variant_a_cga, {4, 3, 0, 0, 0, 0}, 13, 7, 3, 7},
        {Rid::gfx_draw_bitmap_variant_b_cga, {4, 3, 5, 2, 0, 0}, 13, 7, 2, 5},
        {Rid::gfx_grab_bitmap_cga, {2, 0, 0, 0, 4, 3}, 0, 0, 1, 3},  // height 0: one row
    };
    for (const Surface& s : {SURFACE, SCREEN})
        for (const Case& c : cases) {
            M m;
            prepare(m, s, Clip{20, 24, 0, 1});  // the window plays no part
            paint_ground(m, s);
            write_bitmap(m, c.b);
            EntryCharge charge;
            CallResult r = c.id == Rid::gfx_grab_bitmap_cga ? m.call(c.id, {Far{BITMAP, BITMAP_SEG}})
                                                            : m.call(c.id, {Far{BITMAP, BITMAP_SEG}, c.x, c.y});
            ASSERT_TRUE(r.returned);
            ASSERT_FALSE(charge.charges().empty());
            // The last row's string move repeats once a byte, counted
            // after its block; then POP DI, SI, DS; MOV SP,BP; POP BP; RETF.
            EXPECT_EQ(charge.charges().back(), uint64_t(c.b.width) + 6);
            // The rows' 21 bytes from 5B58h put that run at 5B6Dh, seven
            // bytes before the next routine.
            EXPECT_EQ(charge.offsets().back(), 0x5B6D);
            // Before the body at 5B27h: the frame's six, DI and DS from the
            // pointer, then the entry's own (the bytes to the next entry).
            uint64_t before = 0;
            const std::vector<uint16_t> offsets = charge.offsets();
            for (size_t i = 0; i < offsets.size() && offsets[i] != 0x5B27; i++) before += charge.charges()[i];
            EXPECT_EQ(before, c.id == Rid::gfx_grab_bitmap_cga ? 12u : 15u);
            // A row from 5B58h: the table word's address loaded from [BP-6],
            // the word read through CS, the column added, the count, the
            // move, [BP-6] stepped, DEC DX and JG.
            EXPECT_EQ(charge.block_at(0x5B58), 8u);
            const int rows = std::max<int>(c.b.height, 1);
            for (int j = 0; j < rows; j++)
                for (int i = 0; i < c.b.width; i++)
                    EXPECT_EQ(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + j * c.b.width + i)),
                              ground(uint16_t(s.row(c.cy + j) + c.cx + i)))
                        << j << "," << i;
            // The entry at a place given records it in the header; the others leave the header.
            const bool records = c.id == Rid::gfx_draw_bitmap_variant_a_cga;
            EXPECT_EQ(m.word(BITMAP_SEG, BITMAP + 8), uint16_t(records ? c.x : c.b.pos_x));
            EXPECT_EQ(m.word(BITMAP_SEG, BITMAP + 10), uint16_t(records ? c.y : c.b.pos_y));
            EXPECT_EQ(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + rows * c.b.width)), 0) << "nothing past the rows";
        }
    // The rows close with DEC and JG: a height of 8000h, whose decrement
    // overflows, copies one row as well.
    for (const Surface& s : {SURFACE, SCREEN}) {
        M m;
        prepare(m, s, Clip{20, 24, 0, 1});
        paint_ground(m, s);
        write_bitmap(m, Bitmap{2, 0, 0, 0, 4, 3});
        m.poke_word(BITMAP_SEG, BITMAP + 2, 0x8000);
        ASSERT_TRUE(m.call(Rid::gfx_grab_bitmap_cga, {Far{BITMAP, BITMAP_SEG}}).returned);
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + i)), ground(uint16_t(s.row(3) + 1 + i))) << i;
        EXPECT_EQ(m.byte(BITMAP_SEG, uint16_t(BITMAP + 16 + 2)), 0) << "nothing past the row";
    }
}

// The entry at a place given loads x, then y, once each through AX and
// stores each into the header and the frame before the next load: by the
// header's y store the frame holds x but not yet y, and the body's width and
// height come after both.
uint16_t g_frame_at_header_y[2];
TEST(CgaMask, TheCopyAtAPlaceLoadsEachArgumentOnce) {
    M m;
    prepare(m, SURFACE, Clip{20, 24, 0, 1});
    paint_ground(m, SURFACE);
    write_bitmap(m, Bitmap{4, 3, 0, 0, 0, 0});
    g_frame_at_header_y[0] = g_frame_at_header_y[1] = 0xEEEE;
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        WriteWatch w(cpu_linear(BITMAP_SEG, BITMAP + 10), [](uint32_t, uint16_t) {
            for (int k = 0; k < 2; k++)
                g_frame_at_header_y[k] = Routine::peek_word(cpu_regs.SS, uint16_t(cpu_regs.BP - 2 - 2 * k));
        });
        r = m.call(Rid::gfx_draw_bitmap_variant_a_cga, {Far{BITMAP, BITMAP_SEG}, int16_t(13), int16_t(7)});
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    const uint32_t bp = cpu_linear(r.regs.SS, r.regs.SP) - 6;
    EXPECT_EQ(read_letters(seen, 0, {{int(bp + 0x0A), 'x'}, {int(bp + 0x0C), 'y'},
                                     {int(cpu_linear(BITMAP_SEG, BITMAP)), 'w'},
                                     {int(cpu_linear(BITMAP_SEG, BITMAP + 2)), 'h'}}),
              "xywh");
    EXPECT_EQ(g_frame_at_header_y[0], 13) << "x in the frame before y goes into the header";
    EXPECT_NE(g_frame_at_header_y[1], 7) << "y in the frame only after the header";
}

// The computed jump on twice the shift: an index it has no target for (the
// shift word overwritten in the frame after the clip wrote it, which no call
// can do) stops the run naming the jump's own place in each body.
uint16_t g_frame_bp = 0;
void (*g_fixture_insn)(uint16_t) = nullptr;
void spoil_shift(uint16_t ip) {
    if (cpu_regs.BP == g_frame_bp) Routine::set_word_at(cpu_regs.SS, uint16_t(g_frame_bp - 0x16), 5);
    g_fixture_insn(ip);
}

TEST(CgaMask, AnIndexWithoutATargetStopsAtTheBodysJump) {
    for (auto [id, place] : {std::pair{Rid::gfx_and_bitmap_clipped_at_cga, "2ADC:3D6C"},
                             std::pair{Rid::gfx_or_bitmap_clipped_at_cga, "2ADC:5792"}}) {
        M m;
        prepare(m, SURFACE, Clip{0, 36, 0, 14});
        write_bitmap(m, Bitmap{2, 2, 0, 0, 0, 0});
        g_frame_bp = uint16_t(M::STACK_TOP - 8 - 4 - 2);  // below the four argument words, the far return and BP
        g_fixture_insn = cpu_insn_hook, cpu_insn_hook = spoil_shift;
        testing::internal::CaptureStderr();
        const CallResult r = m.call(id, {Far{BITMAP, BITMAP_SEG}, int16_t(5), int16_t(4)});
        const std::string said = testing::internal::GetCapturedStderr();
        cpu_insn_hook = g_fixture_insn;
        EXPECT_TRUE(r.stopped) << place;
        EXPECT_EQ(said, std::string("rekode: a jump table index out of range at ") + place +
                            " (Ghidra's segment): index 000A\n");
    }
}

}  // namespace JABWELL_TEST_ID
