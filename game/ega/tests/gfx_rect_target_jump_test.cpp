// The jumps inside the EGA rectangles' bodies. The test of the target
// segment: a conditional jump reaches 127 bytes, so the way whose code lies
// farther off goes through the near JMP the jump skips on the other way,
// one instruction of its own. The fill's screen stage at 2AF7:4EE3 lies
// past its off-screen paths and exit: its screen way runs the JMP. The
// AND's, OR's and XOR's screen path lies right behind the test and spans
// far more than 127 bytes: their off-screen way runs it. Then the fill's
// two-column plane loop, whose AND arm lies out of line.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/ega/tests/planar_card.h"

namespace JABWELL_TEST_ID {

using namespace ega_test;

// The blocks from the set-up's 28 (its last two the target's compare and
// jump) on: the first `want.size()` of them, with their places where the
// case names one (0: the entry's own).
TEST(EgaRectTarget, TheWayOutOfTheJumpsReachRunsTheNearJmp) {
    const Surface s{64, 24, {0x5000, 0x5400, 0x5800, 0x5C00}};
    constexpr uint16_t ENTRY = 0;
    struct Case {
        const char* name;
        bool screen;
        int16_t x, w;
        std::vector<uint64_t> want;
        std::vector<uint16_t> at;
    };
    // The fill: the JMP, then the stage's first seven at 4EE3; off the
    // screen its DEC CX, MOV [BP-10],CX, MOV SI and JL (4), then the one
    // column's set-up (4), or the JZ and the two columns' three at 4E4F.
    const Case fill[] = {
        {"screen", true, 16, 24, {1, 7}, {ENTRY, 0x4EE3}},
        {"one column", false, 17, 3, {4, 4}, {ENTRY, ENTRY}},
        {"two columns", false, 20, 8, {4, 1, 3}, {ENTRY, ENTRY, 0x4E4F}},
    };
    // The AND, OR and XOR: on the screen MOV BX,DX and the three writes (9),
    // then the shape's test (3); off it the JMP, the shape's test (3) and
    // the first plane's tests (4), whatever the shape.
    const Case combine[] = {
        {"screen", true, 16, 24, {9, 3}, {ENTRY, ENTRY}},
        {"one column", false, 17, 3, {1, 3, 4}, {ENTRY, ENTRY, ENTRY}},
        {"wide", false, 16, 32, {1, 3, 1, 4}, {ENTRY, ENTRY, ENTRY, ENTRY}},
    };
    struct Routine {
        Rid id;
        const Case* cases;
        size_t n;
    };
    const Routine routines[] = {
        {Rid::gfx_fill_rect_ega, fill, std::size(fill)},
        {Rid::gfx_fill_rect_clipped_ega, fill, std::size(fill)},
        {Rid::gfx_and_colour_rect_ega, combine, std::size(combine)},
        {Rid::gfx_and_rect_clipped_ega, combine, std::size(combine)},
        {Rid::gfx_or_colour_rect_ega, combine, std::size(combine)},
        {Rid::gfx_or_rect_clipped_ega, combine, std::size(combine)},
        {Rid::gfx_xor_rect_ega, combine, std::size(combine)},
        {Rid::gfx_xor_rect_clipped_ega, combine, std::size(combine)},
    };
    for (const Routine& r : routines)
        for (size_t i = 0; i < r.n; i++) {
            const Case& c = r.cases[i];
            SCOPED_TRACE(std::string(Ega::addr[size_t(r.id)].name) + ", " + c.name);
            Bench b;
            if (c.screen) {
                b.paint_ground(0);
                b.select_page(0);
                ASSERT_TRUE(b.m.call(Rid::gfx_set_clip_window_ega, {0, 320, 0, 200}).returned);
            } else {
                paint_surface(b, s);
                select_surface(b, s);
            }
            EntryCharge charge;
            ASSERT_TRUE(b.m.call(r.id, {c.x, int16_t(4), c.w, int16_t(2), int16_t(0x05)}).returned);
            const std::vector<uint64_t> got = charge.charges();
            const std::vector<uint16_t> places = charge.offsets();
            size_t k = 0;
            while (k < got.size() && got[k] != 28) k++;
            ASSERT_LE(k + 1 + c.want.size(), got.size()) << ::testing::PrintToString(got);
            EXPECT_EQ(std::vector<uint64_t>(got.begin() + long(k + 1), got.begin() + long(k + 1 + c.want.size())), c.want)
                << ::testing::PrintToString(got);
            const uint16_t entry = Ega::addr[size_t(r.id)].off;
            for (size_t j = 0; j < c.at.size(); j++)
                EXPECT_EQ(places[k + 1 + j], c.at[j] ? c.at[j] : entry) << "block " << j;
        }
}

// The fill's two-column plane loop: its OR arm runs on into the plane's
// step, and its AND arm lies behind the JMP to the exit and jumps back to
// the step, a poll point. Colour 5 on four planes, one row (no row back
// edge): planes 0 and 2 take the OR arm (the set-up 3, then the test 3, the
// loads 5, the row 5, the step 3 and the JG 1), planes 1 and 3 the AND arm
// (NOT DX before the row, NOT DX and the JMP after it: 3 more), and each
// AND plane polls before its step (SI still at its segment word) as well
// as at the JG's back edge and the exit's JMP (SI past it).
TEST(EgaFillRect, TheTwoColumnAndArmJumpsBackToThePlanesStep) {
    const Surface s{64, 24, {0x5000, 0x5400, 0x5800, 0x5C00}};
    Bench b;
    paint_surface(b, s);
    select_surface(b, s);
    const std::vector<uint64_t> planes = [&] {
        EntryCharge charge;
        EXPECT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {int16_t(20), int16_t(4), int16_t(8), int16_t(1), int16_t(5)}).returned);
        const std::vector<uint64_t> got = charge.charges();
        const std::vector<uint16_t> at = charge.offsets();
        size_t k = 0;
        while (k < at.size() && at[k] != 0x4E4F) k++;
        uint64_t plane = 0;
        std::vector<uint64_t> v;
        for (size_t i = k + 1; i < got.size(); i++) {
            plane += got[i];
            if (at[i] == 0x4E7C) v.push_back(plane), plane = 0;
        }
        return v;
    }();
    EXPECT_EQ(planes, (std::vector<uint64_t>{17, 20, 17, 20}));
    PollTrail trail(b.m.traces);
    ASSERT_TRUE(b.m.call(Rid::gfx_fill_rect_ega, {int16_t(20), int16_t(4), int16_t(8), int16_t(1), int16_t(5)}).returned);
    EXPECT_EQ(trail.reg(&RegisterBlock::SI), (std::vector<uint16_t>{0xBF8E, 0xBF8E, 0xBF90, 0xBF92, 0xBF92, 0xBF94}));
}

}  // namespace JABWELL_TEST_ID
