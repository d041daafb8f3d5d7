// The CGA program's video and picture modules: what they hand to the
// polygon, line and loading routines (stand-ins here), in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/call_stretches.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/common/tests/point_shapes_time.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

constexpr uint16_t VERTICES = 0x8000, POINTS = 0x8100, RECORDS = 0x8200, SHAPE = 0x8300;  // the test's places

std::vector<uint16_t> args(const Fake& f, size_t call, int n) {
    std::vector<uint16_t> a;
    for (int i = 0; i < n; i++) a.push_back(f.arg(call, i));
    return a;
}

TEST(CgaVideo, TrianglesFilledOrOutlinedOnColourZero) {
    for (uint16_t flag : {0, 1}) {
        M m;
        const uint16_t v[6] = {10, 20, 30, 25, 15, 40};
        for (int i = 0; i < 6; i++) m.set_ds_word(uint16_t(VERTICES + 2 * i), v[i]);
        CallLog log;
        uint64_t filled = 0, first_line = 0;
        Fake& fill = watch(m, log, Rid::poly_fill, "www", [&filled] { filled = cpu_cycles; });
        Fake& line = watch(m, log, Rid::poly_draw_line, "wwwww", [&first_line] {
            if (first_line == 0) first_line = cpu_cycles;
        });
        const uint64_t start = cpu_cycles;
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::gfx_fill_triangle_cga, {flag, 0x5A5A, VERTICES}).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        ASSERT_EQ(fill.count(), 1u);
        // The frame and the test (5), then the fill's pushes and CALL (the
        // outline's 0 pushed by MOV and PUSH); after it its ADD SP, then
        // the jump and the exit or the lines' set-up.
        EXPECT_EQ(filled - start, flag ? 5u + 6u : 5u + 5u);
        EXPECT_GE((flag ? first_line : cpu_cycles) - filled, flag ? 2u + 5u : 2u + 3u);
        EXPECT_EQ(args(fill, 0, 3), (std::vector<uint16_t>{uint16_t(flag ? 0 : 0x5A5A), 3, VERTICES}));
        if (!flag) {
            EXPECT_EQ(line.count(), 0u);
            continue;
        }
        ASSERT_EQ(line.count(), 3u);
        EXPECT_EQ(args(line, 0, 5), (std::vector<uint16_t>{10, 20, 30, 25, 0x5A5A}));
        EXPECT_EQ(args(line, 1, 5), (std::vector<uint16_t>{30, 25, 15, 40, 0x5A5A}));
        EXPECT_EQ(args(line, 2, 5), (std::vector<uint16_t>{10, 20, 15, 40, 0x5A5A})) << "vertex 0 to 2 last";
    }
}

// The triangle reads each argument word where its push or load stands: the
// flag at its test, the vertices' pointer and the pattern at the fill's
// pushes, the pointer again into SI, and the pattern again at each line's,
// before that line's vertex words (the second vertex's y first).
TEST(CgaVideo, TheTriangleReadsItsArgumentsAtItsPushes) {
    for (uint16_t flag : {0, 1}) {
        SCOPED_TRACE(flag);
        M m;
        m.fake(Rid::poly_fill);
        m.fake(Rid::poly_draw_line);
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(Rid::gfx_fill_triangle_cga, {flag, 0x5A5A, VERTICES});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP), v = cpu_linear(Cga::dgroup, VERTICES);
        std::string got;
        for (const ReadSeen& s : seen) {
            if (s.linear - args < 6) got += "fpv"[(s.linear - args) / 2];
            else if (s.linear - v < 12) got += char('0' + (s.linear - v) / 2);
        }
        EXPECT_EQ(got, flag ? "fvvp3210p5432p5410" : "fvp");
    }
}

// The flag is read once, by its CMP, for both the jump and the word
// stored; the index is never read.
TEST(CgaVideo, ThePreviewColourReadsItsFlagOnceAndNotTheIndex) {
    for (uint16_t flag : {0, 1}) {
        M m;
        std::vector<ReadSeen> seen;
        CallResult r;
        {
            ReadLog log;
            r = m.call(Rid::gfx_select_palette_colour_cga, {flag, uint16_t(5)});
            seen = log.all();
        }
        ASSERT_TRUE(r.returned);
        const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP);
        EXPECT_EQ(read_letters(seen, args, {{0, 'f'}, {2, 'i'}}), "f") << flag;
    }
}

TEST(CgaVideo, ThePreviewColourIsAlwaysColourTwo) {
    M m;
    for (auto [flag, index] : {std::pair{0, 5}, {0, 0}, {1, 3}}) {
        const uint64_t before = cpu_cycles;
        ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_cga, {flag, index}).returned);
        // The frame, CMP and JZ, the colour word's MOV and the store, the
        // set flag's JMP, POP BP and RETF.
        EXPECT_EQ(cpu_cycles - before, flag ? 9u : 8u) << flag;
    }
    // The 25 bytes and the pad from 008Eh put POP BP and RETF at 00A5h,
    // whichever side is laid out first; the sides stand at the entry.
    for (uint16_t flag : {0, 1}) {
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_select_palette_colour_cga, {flag, 0}).returned);
        EXPECT_EQ(charge.offsets(), (std::vector<uint16_t>{0x008E, 0x008E, 0x00A5})) << flag;
    }
    EXPECT_EQ(m.ds_word(Cga::ds::preview_colour_0), 0xAAAA);
    EXPECT_EQ(m.ds_word(Cga::ds::colour_r_opponent), 0xAAAA);
    EXPECT_EQ(m.call(Rid::gfx_video_constant_cga).regs.AX, 8);
}

struct PointShape {
    std::vector<int8_t> indices;
    std::vector<uint16_t> levels;  // record word +4 of each point
};

void write_shape(M& m, const PointShape& s) {
    for (size_t k = 0; k < s.levels.size(); k++) {
        m.set_ds_word(uint16_t(POINTS + 4 * k), uint16_t(100 + k));
        m.set_ds_word(uint16_t(POINTS + 4 * k + 2), uint16_t(50 + 2 * k));
        m.set_ds_word(uint16_t(RECORDS + 6 * k + 4), s.levels[k]);
    }
    m.set_ds_word(SHAPE + 8, 0x6C6C);
    m.poke(Cga::dgroup, SHAPE + 11, {uint8_t(s.indices.size())});
    for (size_t i = 0; i < s.indices.size(); i++) m.poke(Cga::dgroup, uint16_t(SHAPE + 12 + i), {uint8_t(s.indices[i])});
    m.set_ds_word(Cga::ds::point_disc_width, 14);
}

TEST(CgaVideo, PointShapesBecomeDiscsOrPolygons) {
    {
        M m;
        write_shape(m, {{2}, {2, 2, 3}});
        Fake& disc = m.fake(Rid::poly_fill_circle);
        Fake& fill = m.fake(Rid::poly_fill);
        Fake& sort = m.fake(Rid::scene_sort_depth);
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_cga, {POINTS, RECORDS, SHAPE, 1}).returned);
        EXPECT_EQ(sort.count(), 0u);
        EXPECT_EQ(fill.count(), 0u);
        ASSERT_EQ(disc.count(), 1u);
        EXPECT_EQ(args(disc, 0, 4), (std::vector<uint16_t>{102, 54, 14, 0x6C6C}));
    }
    {
        M m;
        write_shape(m, {{0, 2, 1}, {2, 5, 2}});
        Fake& fill = m.fake(Rid::poly_fill);
        Fake& sort = m.fake(Rid::scene_sort_depth);
        sort.action = [] { cpu_regs.AX = 1; };
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_cga, {POINTS, RECORDS, SHAPE, 0}).returned);
        ASSERT_EQ(sort.count(), 1u);
        EXPECT_EQ(sort.arg(0, 0), Cga::ds::shape_points);
        ASSERT_EQ(fill.count(), 1u);
        EXPECT_EQ(args(fill, 0, 3), (std::vector<uint16_t>{0x6C6C, 3, Cga::ds::shape_points}));
        const uint16_t list[6] = {100, 50, 102, 54, 101, 52};
        for (int i = 0; i < 6; i++) EXPECT_EQ(m.ds_word(uint16_t(Cga::ds::shape_points + 2 * i)), list[i]);
    }
    // A point below level 2 draws nothing; so does a sort that answers 0.
    for (auto [levels, answer] : {std::pair{std::vector<uint16_t>{2, 1, 2}, 1}, {std::vector<uint16_t>{2, 2, 2}, 0}}) {
        M m;
        write_shape(m, {{0, 1, 2}, levels});
        Fake& fill = m.fake(Rid::poly_fill);
        Fake& disc = m.fake(Rid::poly_fill_circle);
        Fake& sort = m.fake(Rid::scene_sort_depth);
        sort.action = [a = answer] { cpu_regs.AX = uint16_t(a); };
        ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_cga, {POINTS, RECORDS, SHAPE, 0}).returned);
        EXPECT_EQ(fill.count() + disc.count(), 0u);
    }
}

// The vertex loop's test compares with the shape's count byte each time it
// comes, through the shape's pointer loaded from the frame: once before
// each point and once to leave. After the loop (and the facing call, after
// which no register holds either) the pointer is loaded again and the count
// compared with 1; each way reads the pattern word at its push through it,
// last argument first: a disc's before its width, y and x; a polygon's
// after the count, read and widened again for its push.
TEST(CgaVideo, PointShapesReadTheCountByteAtEachTestAndThePatternAtItsPush) {
    const struct {
        size_t points;
        uint16_t flag;
        const char* want;  // S: the shape's pointer, N: its count byte, P: its pattern, W, Y, X: a
                           // disc's words, |: the facing call
    } cases[] = {
        {1, 1, "S" "SNSN" "SN" "PWYX"},  {3, 1, "S" "SNSNSNSN" "SN" "NP"},  // the entry's SI first
        {1, 0, "S" "SNSN|" "SN" "PWYX"}, {3, 0, "S" "SNSNSNSN|" "SN" "NP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.points) + " points, flag " + std::to_string(c.flag));
        M m;
        write_shape(m, {c.points == 3 ? std::vector<int8_t>{0, 1, 2} : std::vector<int8_t>{1}, {2, 2, 2}});
        m.fake(Rid::poly_fill);
        m.fake(Rid::poly_fill_circle);
        Fake& facing = m.fake(Rid::scene_sort_depth);
        facing.action = [] {
            cpu_regs.AX = 1;
            read_log_detail::seen.push_back({0xFFFFFFFF, 0});  // the call's mark
        };
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_cga, {POINTS, RECORDS, SHAPE, c.flag}).returned);
            seen = log.all();
        }
        const uint32_t ds = cpu_linear(Cga::dgroup, 0);
        const uint32_t shape_arg = cpu_linear(Cga::dgroup, uint16_t(RoutineMachine::STACK_TOP - 8 + 4));
        std::string got;
        for (const ReadSeen& s : seen)
            for (const auto& [at, letter] :
                 {std::pair{0xFFFFFFFFu, '|'}, {shape_arg, 'S'}, {ds + SHAPE + 11, 'N'}, {ds + SHAPE + 8, 'P'},
                  {ds + Cga::ds::point_disc_width, 'W'}, {ds + Cga::ds::shape_points + 2, 'Y'},
                  {ds + Cga::ds::shape_points, 'X'}})
                if (s.linear == at) got += letter;
        EXPECT_EQ(got, c.want);
    }
}

// Each pass loads the point records' pointer from the frame for the level
// test of its point, then the points' pointer for its x and y: no register
// keeps either across the loop. A point below level 2 ends the loop at its
// test.
TEST(CgaVideo, PointShapesLoadTheirTablePointersAtEachPass) {
    const struct {
        std::vector<uint16_t> levels;
        const char* want;  // R: the records' pointer, L: a level word, P: the points' pointer, x, y
    } cases[] = {
        {{2, 2, 2}, "RLPxy" "RLPxy" "RLPxy"},
        {{2, 1, 2}, "RLPxy" "RL"},
    };
    for (const auto& c : cases) {
        M m;
        write_shape(m, {{0, 1, 2}, c.levels});
        m.fake(Rid::poly_fill);
        m.fake(Rid::poly_fill_circle);
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_draw_point_shapes_cga, {POINTS, RECORDS, SHAPE, 1}).returned);
            seen = log.all();
        }
        const uint32_t ds = cpu_linear(Cga::dgroup, 0);
        const uint32_t args_at = cpu_linear(Cga::dgroup, uint16_t(RoutineMachine::STACK_TOP - 8));
        std::string got;
        for (const ReadSeen& s : seen) {
            if (s.linear == args_at) got += 'P';
            if (s.linear == args_at + 2) got += 'R';
            for (uint32_t k = 0; k < 3; k++) {
                if (s.linear == ds + RECORDS + 6 * k + 4) got += 'L';
                if (s.linear == ds + POINTS + 4 * k) got += 'x';
                if (s.linear == ds + POINTS + 4 * k + 2) got += 'y';
            }
        }
        EXPECT_EQ(got, c.want);
    }
}

TEST(CgaPicture, TheDisplayIsSwitchedOnAndPicturesDrawnAtTheirPlace) {
    M m;
    ASSERT_TRUE(m.call(Rid::ui_show_picture_with_palette_cga).returned);
    EXPECT_EQ(m.outs, (std::vector<std::pair<uint16_t, uint8_t>>{{0x3D8, 0x0E}}));
    EXPECT_TRUE(m.writes().empty());
    Fake& draw = m.fake(Rid::gfx_draw_rle_bitmap_cga);
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::ui_draw_picture, {Far{0x0040, 0x6000}}).returned);
    // The frame, the far pointer's two pushes and the CALL; ADD SP,4, POP BP
    // and RETF.
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{5, 3}));
    ASSERT_EQ(draw.count(), 1u);
    EXPECT_EQ(args(draw, 0, 2), (std::vector<uint16_t>{0x0040, 0x6000}));
    EXPECT_TRUE(m.call(Rid::ui_picture_module_init).returned);
}

// PUSH [BP+8] and then PUSH [BP+6]: the pointer's segment word is read
// before its offset word.
TEST(CgaPicture, ThePicturesPointerIsPushedSegmentWordFirst) {
    M m;
    m.fake(Rid::gfx_draw_rle_bitmap_cga);
    std::string got;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::ui_draw_picture, {Far{0x0040, 0x6000}}).returned);
        got = read_letters(log.all(), cpu_linear(Cga::dgroup, RoutineMachine::STACK_TOP), {{-4, 'o'}, {-2, 's'}});
    }
    EXPECT_EQ(got, "so");
}

// The display switch's 18 bytes and the picture's 20 (its far pointer
// pushed from [BP+8] and [BP+6]) each hold one byte less and the pad, which
// puts the CALL's return at 0010h and 0222h: pushed and reported there.
TEST(CgaPicture, TheCallsReturnWhereTheirBytesPutThem) {
    struct Case {
        Rid id, callee;
        uint16_t entry, ret;
    };
    for (const Case& c : {Case{Rid::ui_show_picture_with_palette_cga, Rid::gfx_set_mode_control_cga, 0x0004, 0x0010},
                          Case{Rid::ui_draw_picture, Rid::gfx_draw_rle_bitmap_cga, 0x0214, 0x0222}}) {
        SCOPED_TRACE(Cga::addr[size_t(c.id)].name);
        M m;
        std::vector<uint16_t> returns;
        m.fake(c.callee).action = [&m, &returns] { returns.push_back(m.word(cpu_regs.SS, cpu_regs.SP)); };
        EntryCharge charge;
        ASSERT_TRUE(m.call(c.id, {Far{0x0040, 0x6000}}).returned);
        EXPECT_EQ(returns, std::vector<uint16_t>{c.ret});
        EXPECT_EQ(charge.offsets(), (std::vector<uint16_t>{c.entry, c.ret}));
    }
}

// Its eighteen bytes up to the next entry: the frame, 1 pushed (MOV,
// PUSH), the CALL; then ADD SP, POP BP, RETF.
TEST(CgaPicture, TheDisplaySwitchChargesItsEighteenBytes) {
    M m;
    CallLog log;
    watch(m, log, Rid::gfx_set_mode_control_cga, "w");
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::ui_show_picture_with_palette_cga).returned);
    EXPECT_EQ(log.lines, std::vector<std::string>{"gfx_set_mode_control_cga(0001)"});
    EXPECT_EQ(charge.charges(), (std::vector<uint64_t>{5, 3}));
}

// Those bytes hold a BP frame: the caller's BP is pushed below the return
// address, the 1 below it, and BP comes back.
TEST(CgaPicture, TheDisplaySwitchPushesTheCallersBpBelowItsReturn) {
    const uint16_t saved_bp = uint16_t(M::STACK_TOP - 4 - 2);
    M m;
    m.poke_word(Cga::dgroup, saved_bp, 0xEEEE);
    m.poke_word(Cga::dgroup, uint16_t(saved_bp - 2), 0xEEEE);
    cpu_regs.BP = 0x5A5A;
    const CallResult r = m.call(Rid::ui_show_picture_with_palette_cga);
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(r.regs.BP, 0x5A5A);
    EXPECT_EQ(m.word(Cga::dgroup, saved_bp), 0x5A5A) << "the caller's BP, pushed";
    EXPECT_EQ(m.word(Cga::dgroup, uint16_t(saved_bp - 2)), 0x0001) << "the argument, pushed after it";
}

TEST(CgaPicture, TheBandLines) {
    for (uint16_t phase : {9, 3}) {
        M m;
        m.set_ds_word(Cga::ds::fight_phase, phase);
        CallLog log;
        std::vector<uint64_t> at;
        Fake& line = watch(m, log, Rid::poly_draw_line, "wwwww", [&at] { at.push_back(cpu_cycles); });
        CallStretches stretches(log);
        ASSERT_TRUE(m.call(Rid::ui_draw_band_lines_cga).returned);
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        // Between two lines: the ADD SP, in the groups the counter's step
        // and test, then the five words (a constant MOV and PUSH, a row
        // MOV, ADD and PUSH) and the CALL.
        const uint64_t between = phase == 9 ? 1 + 10 + 1 : 1 + 3 + 12 + 1;
        for (size_t i = 1; i < at.size(); i++) EXPECT_GE(at[i] - at[i - 1], between) << phase << " line " << i;
        std::vector<std::vector<uint16_t>> want;
        if (phase == 9) {
            for (auto [y, c] : {std::pair{141, 4}, {142, 4}, {150, 15}, {151, 15}, {158, 1}, {159, 1}})
                want.push_back({86, uint16_t(y), 233, uint16_t(y), uint16_t(c)});
        } else {
            for (auto [y, c] : {std::pair{88, 0xAAAA}, {104, 0xFFFF}, {120, 0x5555}})
                for (int i = 0; i < 4; i++) want.push_back({15, uint16_t(y + i), 304, uint16_t(y + i), uint16_t(c)});
        }
        ASSERT_EQ(line.count(), want.size());
        for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(args(line, i, 5), want[i]) << phase << " line " << i;
    }
}

// The band lines' blocks: the frame, the phase's test and jump (5); each
// line's pushes and CALL, then its ADD SP; the short layout's JMP to the
// exit; in the groups the counter's MOV and JMP to its test, the test's CMP
// and JLE back to the body before each line and once more after the last,
// the INC after each line; the exit (3).
TEST(CgaPicture, TheBandLinesChargeTheirCounterAsItRuns) {
    std::vector<uint64_t> short_layout = {5};
    for (int i = 0; i < 6; i++) short_layout.insert(short_layout.end(), {11, 1});
    short_layout.insert(short_layout.end(), {1, 3});
    std::vector<uint64_t> groups = {5};
    for (int g = 0; g < 3; g++) {
        groups.insert(groups.end(), {2, 2});
        for (int i = 0; i < 4; i++) groups.insert(groups.end(), {13, 1, 1, 2});
    }
    groups.push_back(3);
    for (uint16_t phase : {9, 3}) {
        M m;
        m.set_ds_word(Cga::ds::fight_phase, phase);
        m.fake(Rid::poly_draw_line);
        std::vector<uint64_t> charges;
        size_t polls = 0;
        {
            PollTrail trail(m.traces);
            EntryCharge charge;
            ASSERT_TRUE(m.call(Rid::ui_draw_band_lines_cga).returned);
            charges = charge.charges();
            polls = trail.polls.size();
        }
        EXPECT_EQ(charges, phase == 9 ? short_layout : groups) << phase;
        EXPECT_EQ(polls, phase == 9 ? 0u : 12u) << phase;
    }
}

// The groups' counter [BP-2] lives in the frame: its test reads it, each
// line's two row pushes load it again (the second y first), and its INC
// after the line reads it once more.
TEST(CgaPicture, TheBandLinesReadTheirCounterAtEachUse) {
    M m;
    m.set_ds_word(Cga::ds::fight_phase, 3);
    Fake& line = m.fake(Rid::poly_draw_line);
    line.action = [] { read_log_detail::seen.push_back({0xFFFFFFFF, 0}); };  // the call's mark
    std::vector<ReadSeen> seen;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::ui_draw_band_lines_cga).returned);
        seen = log.all();
    }
    const uint32_t counter = cpu_linear(Cga::dgroup, uint16_t(RoutineMachine::STACK_TOP - 4 - 2 - 2));
    std::string got;
    for (const ReadSeen& s : seen) got += s.linear == 0xFFFFFFFF ? "|" : s.linear == counter ? "i" : "";
    std::string group;
    for (int i = 0; i < 4; i++) group += "iii|i";
    EXPECT_EQ(got, group + "i" + group + "i" + group + "i");
}

// The overlay load's words: overlay 2, named at 9000h, on disk 7 of set
// 1, and the view bitmap at 6500:0100h, whose pointer is 7000:0010h.
void place_the_overlays_words(M& m) {
    m.set_ds_word(Cga::ds::overlay_number, 2);
    m.set_ds_word(uint16_t(Cga::ds::overlay_names + 4), 0x9000);
    m.set_ds_word(Cga::ds::disk_set_index, 1);
    m.set_ds_word(uint16_t(Cga::ds::disk_table_b + 2), 7);
    m.set_ds_word(Cga::ds::view_buffer, 0x0100);
    m.set_ds_word(uint16_t(Cga::ds::view_buffer + 2), 0x6500);
    m.poke_word(0x6500, 0x0100, 0x0010);
    m.poke_word(0x6500, 0x0102, 0x7000);
}

// In order, each call with the instructions between it and the one before
// charged: the pushes, the argument words removed, the CALL.
TEST(CgaPicture, TheOverlayPictureInItsOrder) {
    M m;
    std::vector<std::string> log;
    std::map<std::string, uint64_t> at;  // the instruction count at each call
    // The calls as the stretches read them, with each one's argument words.
    CallLog calls;
    const std::map<std::string, int> words = {{"prompt", 2}, {"load", 1}, {"save", 1}, {"find", 3}, {"draw", 2},
                                              {"free file", 2}, {"view layout", 1}, {"grab", 2}, {"restore", 1}};
    auto line_of = [&words](const std::string& what) {
        std::string s = what + "(";
        const int n = words.count(what) ? words.at(what) : 0;
        for (int i = 0; i < n; i++) s += i ? ",w" : "w";
        return s + ")";
    };
    auto logged = [&](Rid id, const char* what) -> Fake& {
        Fake& f = m.fake(id);
        f.action = [&log, &at, &calls, &line_of, what] {
            log.push_back(what);
            calls.lines.push_back(line_of(what));
            at[what] = cpu_cycles;
        };
        return f;
    };
    m.set_ds_word(Cga::ds::view_surface_present, 1);
    place_the_overlays_words(m);
    logged(Rid::surf_free_view_buffer, "free view");
    Fake& prompt = logged(Rid::front_load_file_or_prompt, "prompt");
    Fake& load = logged(Rid::mod_load_picture_cga, "load");
    load.action = [&log, &at, &calls, &line_of] {
        log.push_back("load");
        calls.lines.push_back(line_of("load"));
        at["load"] = cpu_cycles;
        cpu_regs.AX = 0x0000, cpu_regs.DX = 0x5800;
    };
    logged(Rid::surf_save_contexts, "save");
    logged(Rid::surf_select_back_buffer, "back buffer");
    Fake& find = logged(Rid::res_find_entry, "find");
    find.action = [&log, &calls, &line_of] {
        log.push_back("find");
        calls.lines.push_back(line_of("find"));
        cpu_regs.AX = 0x0123, cpu_regs.DX = 0x5801;
    };
    Fake& draw = logged(Rid::gfx_draw_rle_bitmap_cga, "draw");
    Fake& free_file = logged(Rid::mem_free, "free file");
    logged(Rid::bout_frame_view_a, "view layout");
    logged(Rid::surf_create_view_buffer, "create view");
    Fake& grab = logged(Rid::gfx_copy_rect_to_bitmap_at_cga, "grab");
    logged(Rid::surf_restore_contexts, "restore");
    {
        EntryCharge charge;
        CallStretches stretches(calls);
        ASSERT_TRUE(m.call(Rid::ui_load_overlay_picture).returned);
        EXPECT_EQ(stretches.uncharged(), std::vector<std::string>{});
        EXPECT_EQ(stretches.short_of_calls(), std::vector<std::string>{});
        ASSERT_FALSE(charge.charges().empty());
        EXPECT_EQ(charge.charges().back(), 4u) << "the restore's argument removed, MOV SP,BP, POP BP, RETF";
    }
    EXPECT_EQ(log, (std::vector<std::string>{"free view", "prompt", "load", "save", "back buffer", "find", "draw",
                                             "free file", "view layout", "create view", "grab", "restore"}));
    EXPECT_EQ(args(prompt, 0, 2), (std::vector<uint16_t>{0x9000, 7}));
    EXPECT_EQ(load.arg(0, 0), 0x9000);
    EXPECT_EQ(args(find, 0, 3), (std::vector<uint16_t>{0x0000, 0x5800, Cga::ds::overlay_entry_name}));
    EXPECT_EQ(args(draw, 0, 2), (std::vector<uint16_t>{0x0123, 0x5801}));
    EXPECT_EQ(args(free_file, 0, 2), (std::vector<uint16_t>{0x0000, 0x5800}));
    EXPECT_EQ(args(grab, 0, 2), (std::vector<uint16_t>{0x0010, 0x7000}));
    EXPECT_EQ(m.ds_word(Cga::ds::draw3d_overlay_picture), 1);
    EXPECT_GE(at["save"] - at["load"], 2u + 3u) << "the pointer kept, the save block pushed";
    EXPECT_GE(at["back buffer"] - at["save"], 2u);
    EXPECT_GE(at["create view"] - at["view layout"], 2u);
    // The grab returns with a plain RETF: its four bytes come off here.
    EXPECT_EQ(at["restore"] - at["grab"], 4u) << "ADD SP,4; LEA; PUSH; CALL";
}

// The overlay load's reads of its data and frame words, named, in order:
// the prompt's disk and name words pushed last first, the name's word again
// for the load, the kept file's segment word before its offset at each
// push (the picture guard reads neither), and the view bitmap's pointer
// pushed segment first.
TEST(CgaPicture, TheOverlayLoadReadsItsWordsAsItPushesThem) {
    M m;
    place_the_overlays_words(m);
    m.fake(Rid::mod_load_picture_cga).action = [] { cpu_regs.AX = 0x0000, cpu_regs.DX = 0x5800; };
    m.fake(Rid::res_find_entry).action = [] { cpu_regs.AX = 0x0123, cpu_regs.DX = 0x5801; };
    for (Rid r : {Rid::front_load_file_or_prompt, Rid::surf_save_contexts, Rid::surf_select_back_buffer,
                  Rid::gfx_draw_rle_bitmap_cga, Rid::mem_free, Rid::bout_frame_view_a, Rid::surf_create_view_buffer,
                  Rid::gfx_copy_rect_to_bitmap_at_cga, Rid::surf_restore_contexts})
        m.fake(r);
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(Rid::ui_load_overlay_picture);
        seen = log.all();
    }
    ASSERT_TRUE(r.returned);
    const uint32_t bp = cpu_linear(r.regs.SS, uint16_t(r.regs.SP - 4 - 2));
    const auto ds = [](uint16_t off) { return cpu_linear(Cga::dgroup, off); };
    const std::pair<uint32_t, const char*> names[] = {
        {ds(Cga::ds::overlay_number), "number"}, {ds(uint16_t(Cga::ds::overlay_names + 4)), "name"},
        {ds(Cga::ds::disk_set_index), "set"}, {ds(uint16_t(Cga::ds::disk_table_b + 2)), "disk"},
        {bp - 2, "file seg"}, {bp - 4, "file off"}, {cpu_linear(0x6500, 0x0100), "bitmap off"},
        {cpu_linear(0x6500, 0x0102), "bitmap seg"}};
    std::vector<std::string> got;
    for (const ReadSeen& s : seen)
        for (const auto& [at, name] : names)
            if (s.linear == at) got.push_back(name);
    EXPECT_EQ(got, (std::vector<std::string>{"set", "disk", "number", "name", "number", "name", "file seg", "file off",
                                             "file seg", "file off", "bitmap seg", "bitmap off"}));
}

// The overlay file as one block of the memory manager at 6000h, with a
// block of two paragraphs of its own at 7000h above it (their table at
// DS:7E40); the picture the look-up gives at `entry` in the file, or in the
// other block.
struct Overlay {
    uint16_t paragraphs;
    uint16_t entry;
    uint16_t width, height;
    std::vector<uint8_t> stream;  // from the header's end
    uint8_t fill = 0;             // the file's other bytes
    bool in_other_block = false;
};

// What the load did: whether it drew and the damaged-file stop's arguments.
struct Loaded {
    bool drawn = false;
    std::vector<uint16_t> stop;
};

Loaded load_overlay(const Overlay& o) {
    constexpr uint16_t FILE = 0x6000, OTHER = 0x7000, TABLE = 0x7E40, NAME = 0x6A20;
    M m;
    m.set_ds_word(Cga::ds::overlay_names, NAME);
    m.set_ds_word(Cga::ds::mem_table_first, TABLE), m.set_ds_word(Cga::ds::mem_table_last, uint16_t(TABLE + 18));
    m.set_ds_word(TABLE + 12, o.paragraphs), m.set_ds_word(TABLE + 14, FILE), m.set_ds_word(TABLE + 16, 2);
    m.set_ds_word(TABLE + 30, 2), m.set_ds_word(TABLE + 32, OTHER), m.set_ds_word(TABLE + 34, 2);
    for (uint32_t i = 0; i < uint32_t(o.paragraphs) << 4; i++) m.poke(FILE, uint16_t(i), {o.fill});
    const uint16_t seg = o.in_other_block ? OTHER : FILE;
    m.poke_word(seg, o.entry, o.width), m.poke_word(seg, uint16_t(o.entry + 2), o.height);
    for (size_t i = 0; i < o.stream.size(); i++) m.poke(seg, uint16_t(o.entry + 16 + i), {o.stream[i]});
    m.fake(Rid::mod_load_picture_cga).action = [] { cpu_regs.AX = 0, cpu_regs.DX = FILE; };
    m.fake(Rid::res_find_entry).action = [&o, seg] { cpu_regs.AX = o.entry, cpu_regs.DX = seg; };
    for (Rid r : {Rid::front_load_file_or_prompt, Rid::surf_save_contexts, Rid::surf_select_back_buffer, Rid::mem_free,
                  Rid::bout_frame_view_a, Rid::surf_create_view_buffer, Rid::gfx_copy_rect_to_bitmap_at_cga,
                  Rid::surf_restore_contexts})
        m.fake(r);
    Fake& draw = m.fake(Rid::gfx_draw_rle_bitmap_cga);
    Fake& fatal = m.fake(Rid::sys_fatal_error);
    EXPECT_TRUE(m.call(Rid::ui_load_overlay_picture).returned);
    Loaded l;
    l.drawn = draw.count() != 0;
    if (fatal.count() != 0) l.stop = {fatal.arg(0, 0), fatal.arg(0, 1)};
    return l;
}

// The overlay's picture is read before the run-length drawer, which trusts
// its stream, lays it down: one whose header or records leave the file's
// block before the end byte, or whose records never end, is the
// damaged-file stop naming the file, and nothing is drawn. The drawer
// reads no height, so a stream longer than the width times the height word
// is drawn.
TEST(CgaPicture, OverlayPictureThatCannotLieInItsFileIsNamedAsDamaged) {
    const std::vector<uint8_t> fits{0x04, 7, 0xFC, 1, 2, 3, 4, 0x00};  // 4 repeated, 4 literal, end
    // Record byte 80h: 128 literals, the first of them 80h again, then the end.
    std::vector<uint8_t> long_literal{0x80, 0x80};
    long_literal.resize(129, 0x55);
    long_literal.push_back(0x00);
    // The largest literal last, its bytes records' bytes if read as such.
    std::vector<uint8_t> literal(130, 0x7F);
    literal.front() = 0x80, literal.back() = 0x00;
    struct Case {
        const char* what;
        Overlay o;
        bool damaged;
    } cases[] = {
        {"a stream that ends in the file", {2, 0x0004, 4, 2, fits}, false},
        {"the last record 80h, its end byte the block's last", {10, uint16_t(160 - 16 - 130), 16, 8, literal}, false},
        {"more bytes than width x the height word", {2, 0x0004, 4, 1, fits}, false},
        {"the end byte the block's last", {2, uint16_t(32 - 16 - fits.size()), 4, 2, fits}, false},
        {"a literal run of 128, the end byte the block's last",
         {10, uint16_t(160 - 16 - long_literal.size()), 128, 1, long_literal}, false},
        {"the end byte past the block", {2, uint16_t(32 - 16 - fits.size() + 1), 4, 2, fits}, true},
        {"a literal run past the block", {2, uint16_t(32 - 16 - 4), 4, 2, fits}, true},
        {"no end byte in the block", {2, 0x0004, 80, 200, {}, 0x7F}, true},
        {"the header past the block", {2, 0x0018, 4, 2, {}}, true},
        {"the picture in a block of its own", {2, 0x0004, 4, 2, fits, 0, true}, true},
        {"a stream that never ends", {0x1000, 0, 0xFFFF, 0xFFFF, {}, 0x01}, true},  // one-byte runs round the segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = load_overlay(c.o);
        EXPECT_EQ(l.drawn, !c.damaged);
        if (c.damaged) EXPECT_EQ(l.stop, (std::vector<uint16_t>{Cga::ds::msg_packed_failed, 0x6A20}));
        else EXPECT_TRUE(l.stop.empty());
    }
}

// The cycles and polls of drawn, dropped and turned-away shapes.
TEST(CgaVideo, PointShapesTakeTheirTimeAndPollOnEachPassIntoTheLoop) { point_shapes_time::check<Cga>(0); }

}  // namespace JABWELL_TEST_ID
