// The EGA program's small video module: the palette flash, set up from the
// palette values and stepped down by one intensity level a step to the
// register's own value; the preview models' colour; triangles and shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "game/ega/program.h"
#include "game/common/tests/point_shapes_time.h"
#include "game/kit/testing/read_log.h"
#include "game/kit/fixture.h"
#include "game/kit/testing/planar_reads.h"

#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/fade_step_frame.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"

namespace JABWELL_TEST_ID {

using M = GameMachine<Ega>;
using Rid = Ega::Rid;

TEST(EgaPalette, FlashStepsDownToTheRegistersOwnValue) {
    M m;
    Fake& retrace = m.fake(Rid::sys_wait_retrace);
    std::vector<uint16_t> written;
    m.on_int(0x10, [&] { written.push_back(cpu_regs.BX); });
    for (uint16_t i = 0; i < 16; i++) m.poke(Ega::dgroup, uint16_t(Ega::ds::ega_palette_values + i), {uint8_t(i == 15 ? 0x3F : i == 3 ? 0x01 : 0x20 + i)});
    m.set_ds_word(Ega::ds::replay_searching, 0);
    ASSERT_TRUE(m.call(Rid::gfx_start_palette_fade_ega, {20, 3, 15}).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::fade_active), 1);
    EXPECT_EQ(m.ds_word(Ega::ds::fade_countdown), 0);
    EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_register), 3);
    for (int step = 0; step < 5; step++) {
        m.set_ds_word(Ega::ds::fade_countdown, 0xFFFF);
        ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step_ega).returned);
        EXPECT_EQ(m.ds_word(Ega::ds::fade_active), step < 4 ? 1 : 0) << step;
        EXPECT_EQ(m.ds_word(Ega::ds::fade_countdown), step < 4 ? 20 : 0xFFFF) << step;
    }
    EXPECT_EQ(written, (std::vector<uint16_t>{0x3F03, 0x2F03, 0x1F03, 0x0F03, 0x0103}));
    EXPECT_EQ(retrace.count(), 5u) << "each step waits for the retrace first";

    // A start value of 16 or less goes to the target at the next step.
    written.clear();
    m.poke(Ega::dgroup, Ega::ds::palette_fade_value, {0x10});
    ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step_ega).returned);
    ASSERT_TRUE(m.call(Rid::gfx_palette_fade_step_ega).returned);
    EXPECT_EQ(written, (std::vector<uint16_t>{0x1003, 0x0103}));

    // Locked: nothing is set up.
    m.set_ds_word(Ega::ds::replay_searching, 1);
    m.set_ds_word(Ega::ds::fade_active, 0);
    ASSERT_TRUE(m.call(Rid::gfx_start_palette_fade_ega, {20, 5, 15}).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::fade_active), 0);
    EXPECT_EQ(m.ds_word(Ega::ds::palette_fade_register), 3);
}

TEST(EgaPalette, PreviewModelsTakeColourSix) {
    M m;
    m.set_ds_word(Ega::ds::preview_colour_0, 0x1111);
    m.set_ds_word(Ega::ds::colour_r_opponent, 0x2222);
    ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_ega, {1, 9}).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::preview_colour_0), 0x1111);
    EXPECT_EQ(m.ds_word(Ega::ds::colour_r_opponent), 6);
    ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_ega, {0, 200}).returned);
    EXPECT_EQ(m.ds_word(Ega::ds::preview_colour_0), 6);
}

// The side word is read by the one compare, once on either side; the model
// word is not read at all.
TEST(EgaPalette, PreviewColourReadsItsSideOnce) {
    for (const uint16_t side : {uint16_t(0), uint16_t(1)}) {
        M m;
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 4 - 6));
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_ega, {side, 9}).returned);
        EXPECT_EQ(read_letters(log.all(), bp, {{6, 's'}, {8, 'm'}}), "s") << "side " << side;
    }
}

TEST(EgaVideoModule, TrianglePlainOrInTwoColours) {
    M m;
    CallLog log;
    Fake& plain = watch(m, log, Rid::poly_fill, "www");
    Fake& two = watch(m, log, Rid::poly_fill_dither_ega, "wwwww");
    for (uint16_t flag : {0, 1}) {
        CallStretches stretches(log);
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_fill_triangle_ega, {flag, 0x0C, 0x8000}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        // The 58 bytes: the frame, the test and its jump, each way's pushes
        // (a constant MOV and PUSH), the CALL and ADD SP (the first way's
        // jump to the exit), POP BP and RETF.
        EXPECT_EQ(cpu_cycles - before, flag == 0 ? 4u + 5u + 2u + 2u : 4u + 9u + 1u + 2u) << flag;
    }
    ASSERT_EQ(plain.count(), 1u);
    EXPECT_EQ((std::vector<uint16_t>{plain.arg(0, 0), plain.arg(0, 1), plain.arg(0, 2)}), (std::vector<uint16_t>{0x0C, 3, 0x8000}));
    ASSERT_EQ(two.count(), 1u);
    EXPECT_EQ((std::vector<uint16_t>{two.arg(0, 0), two.arg(0, 1), two.arg(0, 2), two.arg(0, 3), two.arg(0, 4)}),
              (std::vector<uint16_t>{0x55AA, 0x0C, 8, 3, 0x8000}));
}

// The triangle's 58 bytes and the preview colour's 26 put their POP BP and
// RETF 37h and 17h in, whichever way is laid out first: the first way's
// JMP lands there and the second runs into it. The ways themselves stand
// at the entry.
TEST(EgaVideoModule, TheTwoWayExitsStandWhereTheirBytesPutThem) {
    struct Case {
        Rid id;
        uint16_t exit, room;
    };
    for (const Case& c : {Case{Rid::gfx_fill_triangle_ega, 0x37, 0x3A}, Case{Rid::gfx_select_palette_colour_ega, 0x17, 0x1A}}) {
        for (uint16_t flag : {0, 1}) {
            SCOPED_TRACE(std::string(Ega::addr[size_t(c.id)].name) + " " + std::to_string(flag));
            M m;
            m.fake(Rid::poly_fill);
            m.fake(Rid::poly_fill_dither_ega);
            const uint16_t entry = M::far_to(c.id).off;
            BlockStamps blocks;
            ASSERT_TRUE(m.call(c.id, {flag, 0x0C, 0x8000}).returned);
            const std::vector<uint16_t> ips = blocks.ips_in(entry, uint16_t(entry + c.room));
            ASSERT_FALSE(ips.empty());
            EXPECT_EQ(ips.back(), uint16_t(entry + c.exit));
            EXPECT_EQ(std::count(ips.begin(), ips.end(), uint16_t(entry + c.exit)), 1);
        }
    }
}

// Shapes: the points gathered from the projected points, a point nearer
// than depth 2 dropping the shape, the facing test unless two-sided, then
// a disc, a two-colour or a plain fill.
TEST(EgaVideoModule, PointShapes) {
    constexpr uint16_t SCREEN_POINTS = 0x8000, DEPTHS = 0x8100, SHAPE = 0x8200;
    struct Case {
        std::vector<int8_t> points;
        uint8_t second;
        uint16_t two_sided, facing;
        int depth_of_1;
        const char* drawn;  // "disc", "two", "plain" or ""
    };
    const Case cases[] = {
        {{2}, 0x03, 1, 1, 9, "disc"},   {{0, 1, 2}, 0x0F, 0, 1, 9, "two"}, {{0, 1, 2}, 0x10, 0, 1, 9, "plain"},
        {{0, 1, 2}, 0x10, 0, 0, 9, ""}, {{0, 1, 2}, 0x10, 1, 0, 9, "plain"}, {{0, 1, 2}, 0x10, 1, 1, 1, ""},
    };
    for (const Case& c : cases) {
        M m;
        CallLog log;
        uint64_t sorted = 0, filled = 0;
        Fake& disc = watch(m, log, Rid::poly_fill_circle, "wwww");
        Fake& two = watch(m, log, Rid::poly_fill_dither_ega, "wwwww", [&filled] { filled = cpu_cycles; });
        Fake& plain = watch(m, log, Rid::poly_fill, "www");
        Fake& facing = watch(m, log, Rid::scene_sort_depth, "w", [&sorted, f = c.facing] {
            cpu_regs.AX = f;
            sorted = cpu_cycles;
        });
        CallStretches stretches(log);
        for (uint16_t i = 0; i < 3; i++) {
            m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i), uint16_t(10 + i));
            m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i + 2), uint16_t(20 + i));
            m.set_ds_word(uint16_t(DEPTHS + 6 * i + 4), i == 1 ? uint16_t(c.depth_of_1) : 50);
        }
        m.poke(Ega::dgroup, uint16_t(SHAPE + 5), {0xFE, c.second});
        m.poke(Ega::dgroup, uint16_t(SHAPE + 11), {uint8_t(c.points.size())});
        for (size_t i = 0; i < c.points.size(); i++) m.poke(Ega::dgroup, uint16_t(SHAPE + 12 + i), {uint8_t(c.points[i])});
        m.set_ds_word(Ega::ds::point_disc_width, 7);
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_ega, {SCREEN_POINTS, DEPTHS, SHAPE, c.two_sided}).returned);
        const std::string drawn = disc.count() ? "disc" : two.count() ? "two" : plain.count() ? "plain" : "";
        EXPECT_EQ(drawn, c.drawn) << c.points.size() << " points, second " << int(c.second);
        EXPECT_EQ(facing.count(), c.two_sided == 0 && c.depth_of_1 >= 2 ? 1u : 0u);
        if (disc.count()) {
            EXPECT_EQ((std::vector<uint16_t>{disc.arg(0, 0), disc.arg(0, 1), disc.arg(0, 2), disc.arg(0, 3)}),
                      (std::vector<uint16_t>{12, 22, 7, 0xFFFE}));
        }
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        if (two.count()) {
            // After the facing test: ADD SP, the test of AX and its jump
            // (3); the record's pointer and the one-point test (3); the
            // second colour's test and jump (2), then the five words (the
            // list and the pattern by MOV and PUSH, 2 each; the count and the
            // two colours loaded, widened and pushed, 3 each) and the CALL.
            EXPECT_GE(filled - sorted, 3u + 3u + 2u + 4u + 9u + 1u);
            EXPECT_EQ((std::vector<uint16_t>{two.arg(0, 0), two.arg(0, 1), two.arg(0, 2), two.arg(0, 3), two.arg(0, 4)}),
                      (std::vector<uint16_t>{0x55AA, 0xFFFE, 0x0F, 3, Ega::ds::shape_points}));
            EXPECT_EQ(m.ds_word(uint16_t(Ega::ds::shape_points + 8)), 12);
        }
    }
}

// After the points, each way reads the record's pointer again and tests
// its count byte, and loads each byte it pushes at its push: the disc its
// colour (then the width, y and x), the two-colour fill the second colour
// at its test and the count and both colours at their pushes, the plain
// fill the count and the colour. Letters: r the record's pointer, n the
// count, c the colour, s the second colour, w the disc's width, y and x
// the point's. Before them the loop's tests read the pointer and the count
// at each pass.
// One shape drawn from the screen points, depths and shape at these data
// offsets, with draw mode 1, under the read log: the letters of the places
// it read (each name a linear address), in order.
template <size_t N>
std::string point_shape_letters(M& m, const std::array<uint16_t, 3>& at, const std::pair<uint32_t, char> (&names)[N]) {
    ReadLog log;
    EXPECT_TRUE(m.call(Rid::gfx_draw_point_shapes_ega, {at[0], at[1], at[2], 1}).returned);
    std::string seen;
    for (const ReadSeen& r : log.all())
        for (const auto& [place, letter] : names)
            if (r.linear == place) seen += letter;
    return seen;
}

TEST(EgaVideoModule, PointShapesLoadEachRecordByteAtItsPush) {
    constexpr uint16_t SCREEN_POINTS = 0x8000, DEPTHS = 0x8100, SHAPE = 0x8200;
    struct Case {
        uint8_t points, second;
        std::string want;
    };
    const Case cases[] = {{1, 0x03, "rrnrnrncwyx"}, {3, 0x0F, "rrnrnrnrnrnsnsc"}, {3, 0x10, "rrnrnrnrnrnsnc"}};
    for (const Case& c : cases) {
        M m;
        m.fake(Rid::poly_fill_circle), m.fake(Rid::poly_fill_dither_ega), m.fake(Rid::poly_fill);
        for (uint16_t i = 0; i < 3; i++) m.set_ds_word(uint16_t(DEPTHS + 6 * i + 4), 50);
        m.poke(Ega::dgroup, uint16_t(SHAPE + 5), {0xFE, c.second});
        m.poke(Ega::dgroup, uint16_t(SHAPE + 11), {c.points, 0, 1, 2});
        const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 6));
        auto ds = [](uint16_t off) { return cpu_linear(Ega::dgroup, off); };
        const std::pair<uint32_t, char> names[] = {
            {bp + 10, 'r'}, {ds(SHAPE + 11), 'n'}, {ds(SHAPE + 5), 'c'}, {ds(SHAPE + 6), 's'},
            {ds(Ega::ds::point_disc_width), 'w'}, {ds(uint16_t(Ega::ds::shape_points + 2)), 'y'}, {ds(Ega::ds::shape_points), 'x'}};
        const std::string seen = point_shape_letters(m, {SCREEN_POINTS, DEPTHS, SHAPE}, names);
        EXPECT_EQ(seen, c.want) << int(c.points) << " points, second " << int(c.second);
    }
}

// Each pass of the point loop reads its words where it uses them: the
// record's pointer and its count byte at the loop's test, then the index
// byte, the depth table's pointer and the depth, then the index byte again,
// the screen table's pointer and the point's x and y. Letters: r, n; i, d,
// z; i, s, x, y (the shape's entry reads the record's pointer once first).
TEST(EgaVideoModule, PointShapesReadTheirPointersAndCountAtEachPass) {
    constexpr uint16_t SCREEN_POINTS = 0x8000, DEPTHS = 0x8100, SHAPE = 0x8200;
    M m;
    m.fake(Rid::poly_fill);
    for (uint16_t i = 0; i < 2; i++) m.set_ds_word(uint16_t(DEPTHS + 6 * i + 4), 50);
    m.poke(Ega::dgroup, uint16_t(SHAPE + 5), {0x02, 0x10});
    m.poke(Ega::dgroup, uint16_t(SHAPE + 11), {2, 0, 1});
    const uint32_t bp = cpu_linear(cpu_regs.SS, uint16_t(M::STACK_TOP - 8 - 6));
    auto ds = [](uint16_t off) { return cpu_linear(Ega::dgroup, off); };
    const std::pair<uint32_t, char> names[] = {
        {bp + 6, 's'},         {bp + 8, 'd'},           {bp + 10, 'r'},         {ds(SHAPE + 11), 'n'},
        {ds(SHAPE + 12), 'i'}, {ds(SHAPE + 13), 'i'},   {ds(DEPTHS + 4), 'z'},  {ds(DEPTHS + 10), 'z'},
        {ds(SCREEN_POINTS), 'x'}, {ds(SCREEN_POINTS + 2), 'y'}, {ds(SCREEN_POINTS + 4), 'x'}, {ds(SCREEN_POINTS + 6), 'y'}};
    const std::string seen = point_shape_letters(m, {SCREEN_POINTS, DEPTHS, SHAPE}, names);
    // The loop's three tests and two passes, then the drawing's own reads.
    const std::string loop = "r" "rn" "idzisxy" "rn" "idzisxy" "rn";
    EXPECT_EQ(seen.substr(0, loop.size()), loop);
}

// A point's index byte is read at the depth test and again for its copy,
// then the count at the next test and the next point's; the pass runs on a copy of the data segment at
// A000h, where the planar hooks serve its reads and log their offsets.
TEST(EgaVideoModule, PointShapesReadEachIndexByteTwice) {
    constexpr uint16_t SCREEN_POINTS = 0x8000, DEPTHS = 0x8100, SHAPE = 0x8200;
    M m;
    for (uint16_t i = 0; i < 2; i++) {
        m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i), uint16_t(10 + i));
        m.set_ds_word(uint16_t(SCREEN_POINTS + 4 * i + 2), uint16_t(20 + i));
        m.set_ds_word(uint16_t(DEPTHS + 6 * i + 4), i == 1 ? 1 : 50);  // the second point too near
    }
    m.poke(Ega::dgroup, uint16_t(SHAPE + 11), {2, 0, 1});
    const std::vector<uint16_t> reads = data_segment_reads(Ega::dgroup, [&] {
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_ega, {SCREEN_POINTS, DEPTHS, SHAPE, 1}).returned);
    });
    const std::vector<uint16_t> want = {SHAPE + 11,        SHAPE + 12,        DEPTHS + 4,        DEPTHS + 5,
                                        SHAPE + 12,        SCREEN_POINTS,     SCREEN_POINTS + 1, SCREEN_POINTS + 2,
                                        SCREEN_POINTS + 3, SHAPE + 11,        SHAPE + 13,        DEPTHS + 10,
                                        DEPTHS + 11};
    EXPECT_EQ(reads, want);
    EXPECT_EQ(cpu_read_word(WATCHED_DATA, Ega::ds::shape_points), 10);
    EXPECT_EQ(cpu_read_word(WATCHED_DATA, uint16_t(Ega::ds::shape_points + 2)), 20);
}

// The cycles and polls of drawn, dropped and turned-away shapes; the plain
// fill's call takes 11 here: the two-colour test and its jump (2), the list
// by MOV and PUSH (2), the count and the colour each loaded, widened and
// pushed (3 each) and the CALL.
TEST(EgaVideoModule, PointShapesTakeTheirTimeAndPollOnEachPassIntoTheLoop) { point_shapes_time::check<Ega>(0, 11); }

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// What each path of the palette routines charges in all, the calls
// faked: the fade step's frame and retrace call (5), its register call's
// pushes (6), ADD SP and the compare (4), then the end (5) or the next value
// and the countdown (10), each with the exit's POP SI, MOV SP,BP, POP BP and
// RETF; the start's entry (4), then POP BP and RETF (2) when
// searching, else the stores (14); the preview colour's frame, test, store
// and exit, with the JMP on side 0.
TEST(EgaPalette, EachPathChargesItsInstructions) {
    struct Case {
        const char* what;
        Rid id;
        std::vector<int16_t> args;
        uint8_t value;
        uint16_t searching;
        uint64_t total;
    };
    for (const Case& c : {Case{"step to the end", Rid::gfx_palette_fade_step_ega, {}, 0x01, 0, 5 + 6 + 4 + 5},
                          Case{"step down", Rid::gfx_palette_fade_step_ega, {}, 0x3F, 0, 5 + 6 + 4 + 10},
                          Case{"step to the target", Rid::gfx_palette_fade_step_ega, {}, 0x10, 0, 5 + 6 + 4 + 10},
                          Case{"start", Rid::gfx_start_palette_fade_ega, {20, 3, 15}, 0, 0, 4 + 14},
                          Case{"start while searching", Rid::gfx_start_palette_fade_ega, {20, 3, 15}, 0, 1, 4 + 2},
                          Case{"preview side 0", Rid::gfx_select_palette_colour_ega, {0, 9}, 0, 0, 8},
                          Case{"preview side 1", Rid::gfx_select_palette_colour_ega, {1, 9}, 0, 0, 7}}) {
        SCOPED_TRACE(c.what);
        M m;
        m.fake(Rid::sys_wait_retrace);
        m.fake(Rid::gfx_set_palette_register_ega);
        m.set_ds_word(Ega::ds::replay_searching, c.searching);
        m.poke(Ega::dgroup, Ega::ds::palette_fade_value, {c.value});
        m.poke(Ega::dgroup, Ega::ds::palette_fade_target, {0x01});
        uint64_t total = 0;
        {
            EntryCharge charge;
            CallResult r = c.args.empty()   ? m.call(c.id)
                           : c.args.size() == 2 ? m.call(c.id, {c.args[0], c.args[1]})
                                                : m.call(c.id, {c.args[0], c.args[1], c.args[2]});
            ASSERT_TRUE(r.returned);
            for (uint64_t k : charge.charges()) total += k;
        }
        EXPECT_EQ(total, c.total);
    }
}

// The fade step's frame, on either way out.
TEST(EgaPalette, TheFadeStepCallsFromItsFrame) {
    expect_fade_step_calls_from_its_frame<Ega>(Rid::gfx_palette_fade_step_ega, Rid::gfx_set_palette_register_ega,
                                               Ega::ds::palette_fade_value, Ega::ds::palette_fade_target, 0x01,
                                               {0x01, 0x3F});
}

// The step's calls return where its bytes put them, on either way out.
TEST(EgaPalette, TheFadeStepReturnsWhereItsBytesPutThem) {
    expect_fade_step_returns_where_its_bytes_put_them<Ega>(
        Rid::gfx_palette_fade_step_ega, Rid::gfx_set_palette_register_ega,
        Ega::ds::palette_fade_value, Ega::ds::palette_fade_target, 0x01, {0x01, 0x3F});
}

// The step reads the value and target bytes where its instructions do.
TEST(EgaPalette, TheFadeStepReadsItsBytesInOrder) {
    expect_fade_step_reads_in_order<Ega>(Rid::gfx_palette_fade_step_ega, Rid::gfx_set_palette_register_ega,
                                         Ega::ds::palette_fade_value, Ega::ds::palette_fade_target);
}

}  // namespace JABWELL_TEST_ID
