// Pixels, clears, rectangle fills and XORs of the CGA program against a
// per-pixel model on the screen (through the CGA frame builder) and on a
// surface with an odd number of bytes a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/cga/tests/cga_screen.h"
#include "game/common/tests/entry_charge.h"
#include "game/common/tests/first_tick.h"
#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/call_log.h"
#include "game/kit/testing/read_log.h"
#include "game/common/geometry/draw_context.h"

namespace JABWELL_TEST_ID {

using namespace cga_test;

// The pixel a pattern word gives at (x, y): the high byte on even rows.
int pattern_pixel(uint16_t pattern, int x, int y) {
    const uint8_t b = (y & 1) ? uint8_t(pattern) : uint8_t(pattern >> 8);
    return (b >> (6 - 2 * (x & 3))) & 3;
}

struct Rect {
    int16_t x, y, w, h;
};

// The rectangle cut to the window, x at whole bytes, then filled or XORed.
void model_rect(Image& p, Rect r, uint16_t pattern, Clip c, bool is_xor) {
    const int xl = (uint16_t(c.x0) >> 2) * 4, xr = (uint16_t(c.x1) >> 2) * 4;
    for (int y = std::max<int>(r.y, c.y0); y < std::min<int>(r.y + r.h, c.y1); y++)
        for (int x = std::max<int>(r.x, xl); x < std::min<int>(r.x + r.w, xr); x++) {
            const int v = pattern_pixel(pattern, x, y);
            p.set(x, y, is_xor ? p.get(x, y) ^ v : v);
        }
}

std::string describe(const Surface& s, Rect r, Clip c) {
    return std::string(s.screen ? "screen" : "surface") + " rect " + std::to_string(r.x) + "," +
           std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h) + " clip " +
           std::to_string(c.x0) + "-" + std::to_string(c.x1) + "," + std::to_string(c.y0) + "-" + std::to_string(c.y1);
}

void expect_rect(const Surface& s, Rid id, Rect r, uint16_t pattern, Clip c, bool clipped, bool is_xor,
                 const std::string& png = "") {
    M m;
    prepare(m, s, c);
    paint_ground(m, s);
    Image want = snapshot(m, s);
    model_rect(want, r, pattern, clipped ? c : whole(s), is_xor);
    ASSERT_TRUE(m.call(id, {r.x, r.y, r.w, r.h, pattern}).returned) << describe(s, r, c);
    expect_picture(m, want, describe(s, r, c), png);
}

constexpr int16_t SIZES[] = {1, 2, 3, 4, 5, 7, 33};

TEST(CgaFill, UnclippedFillsAndXorsAtEveryPhaseAndSize) {
    for (const Surface& s : {SURFACE, SCREEN})
        for (bool is_xor : {false, true})
            for (int16_t w : SIZES)
                for (int16_t x = 0; x < 4; x++)
                    for (int16_t y : {2, 5}) {
                        const Rect r{int16_t(x + 4), y, w, 3};
                        if (r.x + r.w > s.width()) continue;
                        const bool png = s.screen && !is_xor && w == 7 && x == 1 && y == 5;
                        expect_rect(s, is_xor ? Rid::gfx_xor_rect_cga : Rid::gfx_fill_rect_cga, r, 0x1BE4, whole(s),
                                    false, is_xor, png ? "fill_rect_7_at_5" : "");
                    }
}

// A rectangle two rows high at (x, 3), w pixels wide, filled or XORed with
// 1B6Ch on the whole surface: whether it returned, and each block's place
// and charge as EntryCharge reads them.
struct Blocks {
    bool returned;
    std::vector<uint16_t> at;
    std::vector<uint64_t> charges;
};
Blocks run_rect(bool is_xor, int16_t x, int16_t w, int16_t y = 3) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    EntryCharge charge;
    const bool returned = m.call(is_xor ? Rid::gfx_xor_rect_cga : Rid::gfx_fill_rect_cga,
                                 {x, y, w, int16_t(2), uint16_t(0x1B6C)})
                              .returned;
    return {returned, charge.offsets(), charge.charges()};
}

// Whole-byte rows (x and the width at whole bytes): the set-up's 42 bytes
// (14, XCHG AL,AH on an even row, the JC past the one-byte rows' JZ), then
// each row the instructions its loop runs: the row's DI, the half count,
// the fill's string stores and byte or the XOR's byte, the exchange, INC BX
// twice, DEC SI and JG; the XOR's word loop charges its own four a word,
// between the row's DI and count (three) and the rest of the row.
// Each way through the fills takes its first row's table entry as MOV BX,[y],
// SHL BX,1 and the ADD of the row table's address: y is read just before
// the table's address, not after it.
TEST(CgaFill, TheFirstRowsEntryReadsYBeforeTheRowTable) {
    const Rect rects[] = {{1, 3, 2, 2}, {0, 2, 8, 2}, {1, 3, 10, 2}, {2, 2, 4, 2}, {0, 3, 6, 2}, {3, 2, 1, 2}};
    for (Rid id : {Rid::gfx_fill_rect_cga, Rid::gfx_xor_rect_cga, Rid::gfx_fill_rect_clipped_cga, Rid::gfx_xor_rect_clipped_cga})
        for (const Rect& r : rects) {
            SCOPED_TRACE(describe(SURFACE, r, whole(SURFACE)) + " at " + std::to_string(M::far_to(id).off));
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            std::vector<ReadSeen> seen;
            CallResult c;
            {
                ReadLog log;
                c = m.call(id, {r.x, r.y, r.w, r.h, 0x1BE4});
                seen = log.all();
            }
            ASSERT_TRUE(c.returned);
            const uint32_t y = cpu_linear(c.regs.SS, c.regs.SP) + 2;
            const uint32_t rows = cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::row_table));
            std::string got;
            for (const ReadSeen& s : seen) got += s.linear == y ? "y" : s.linear == rows ? "R" : "";
            EXPECT_NE(got.find("yR"), std::string::npos) << got;
            EXPECT_EQ(got.find("Ry"), std::string::npos) << got;
        }
}

// The rectangle filled with pattern 1BE4h through `id` on the prepared
// surface within `clip`; the reads it made into `seen`.
CallResult fill_reading(M& m, Rid id, Rect r, Clip clip, std::vector<ReadSeen>& seen) {
    prepare(m, SURFACE, clip);
    ReadLog log;
    const CallResult call = m.call(id, {r.x, r.y, r.w, r.h, 0x1BE4});
    seen = log.all();
    return call;
}

// The rows' set-ups read the frame in their instructions' order, each
// testing the row's parity by TEST byte [BP+8],1 (b): whole bytes only,
// the pattern (MOV AX,[BP+0Eh]), the row's test, the height (MOV SI), y
// and the row table (BX), then the byte count (MOV CX,[BP-0Ch]); edged
// rows, the pattern before the row's test, then y and the row table, then
// each row's count; a column, the test, y and the row table, the height
// (MOV CX); two edge bytes side by side, the test, the height, y and the
// row table.
TEST(CgaFill, TheRowSetUpsReadThePatternFirstAndTheCountLast) {
    const struct {
        Rect r;
        const char* want;
    } cases[] = {{{0, 3, 8, 2}, "PbhyTC"}, {{0, 2, 8, 2}, "PbhyTC"}, {{1, 3, 10, 2}, "PbyTC"},
                 {{1, 2, 7, 2}, "PbyTC"},  {{0, 3, 6, 2}, "PbyTC"},  {{1, 3, 2, 2}, "byTh"},
                 {{2, 2, 4, 2}, "bhyT"}};
    for (Rid id : {Rid::gfx_fill_rect_cga, Rid::gfx_xor_rect_cga, Rid::gfx_fill_rect_clipped_cga, Rid::gfx_xor_rect_clipped_cga})
        for (const auto& c : cases) {
            SCOPED_TRACE(describe(SURFACE, c.r, whole(SURFACE)) + " at " + std::to_string(M::far_to(id).off));
            M m;
            std::vector<ReadSeen> seen;
            const CallResult call = fill_reading(m, id, c.r, whole(SURFACE), seen);
            ASSERT_TRUE(call.returned);
            const uint32_t args = cpu_linear(call.regs.SS, call.regs.SP), bp = args - 6;
            const uint32_t rows = cpu_linear(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::row_table));
            std::string got;
            for (const ReadSeen& s : seen)
                got += s.linear == args + 8 ? "P" : s.linear == args + 2 ? (s.width == 1 ? "b" : "y") : s.linear == args + 6 ? "h"
                     : s.linear == rows ? "T" : s.linear == bp - 0x0C ? "C" : "";
            EXPECT_NE(got.find(c.want), std::string::npos) << got;
        }
}

TEST(CgaFill, WholeByteRowsChargeTheirLoopsInstructions) {
    struct Case {
        int16_t w, y;
        uint64_t set_up, fill, xor_row;
    };
    for (const Case& c : {Case{4, 3, 14, 8, 8}, Case{12, 3, 15, 9, 9}, Case{8, 3, 15, 9, 8}, Case{4, 2, 15, 8, 8},
                          Case{8, 2, 16, 9, 8}})
        for (bool is_xor : {false, true}) {
            SCOPED_TRACE(std::string(is_xor ? "XOR " : "fill ") + std::to_string(c.w) + " at row " + std::to_string(c.y));
            const Blocks b = run_rect(is_xor, 8, c.w, c.y);
            ASSERT_TRUE(b.returned);
            const std::vector<uint64_t>& got = b.charges;
            const uint64_t row = is_xor ? c.xor_row : c.fill;
            // The set-up, each row, the jump to the exit; the fill's REP
            // STOSW adds its words (the half count) to the block after it.
            const uint64_t words = uint64_t(c.w / 4 / 2);
            const std::vector<uint64_t> want = is_xor && c.w > 4
                                                   ? std::vector<uint64_t>{c.set_up, 3, 4, row - 3, 3, 4, row - 3, 1}
                                                   : std::vector<uint64_t>{c.set_up, row, row + words, 1 + words};
            EXPECT_NE(std::search(got.begin(), got.end(), want.begin(), want.end()), got.end()) << ::testing::PrintToString(got);
        }
}

// Rows with edge bytes: each row charges its own (the fill's nine with
// its REP STOSB, the XOR's eight) and its edge bytes' merges (six each
// for the fill, five for the XOR, the left one's INC DI); two edge bytes
// side by side, no whole byte: the row's DI, the two merges, INC DI, INC
// BX twice and LOOP. The XOR's whole bytes run their loop of three (XOR,
// INC DI, LOOP) a byte, after the row's DI, its left edge and MOV CX, and
// before the rest of the row. The rows' set-up: TEST, JNZ, BX and the
// pattern word or the count, six; on an even row the exchanges too.
TEST(CgaFill, EdgedRowsChargeTheirEdgeBytes) {
    struct Case {
        int16_t x, w;
        uint64_t fill, xor_row;
        size_t whole;  // whole bytes a row
        uint64_t even_set_up;
        const char* what;
    };
    const Case cases[] = {{8, 6, 15, 13, 1, 10, "a right edge"},
                          {8, 10, 15, 13, 2, 10, "a right edge after two bytes"},
                          {9, 7, 16, 14, 1, 10, "a left edge"},
                          {9, 11, 16, 14, 2, 10, "a left edge before two bytes"},
                          {9, 9, 22, 19, 1, 13, "both edges around one byte"},
                          {9, 13, 22, 19, 2, 13, "both edges around two bytes"},
                          {9, 5, 18, 16, 0, 12, "both edges side by side"}};
    for (const Case& c : cases)
        for (bool is_xor : {false, true}) {
            SCOPED_TRACE(std::string(is_xor ? "XOR, " : "fill, ") + c.what);
            const Blocks even = run_rect(is_xor, c.x, c.w, 2);
            ASSERT_TRUE(even.returned);
            // The XOR's row up to its byte loop: the row's DI, a left edge's
            // merge and INC DI, MOV CX.
            const uint64_t xor_head = c.whole == 0 ? c.xor_row : 3 + (c.x & 3 ? 6 : 0);
            const std::vector<uint64_t> even_want{c.even_set_up, is_xor ? xor_head : c.fill};
            EXPECT_NE(std::search(even.charges.begin(), even.charges.end(), even_want.begin(), even_want.end()),
                      even.charges.end())
                << "even row " << ::testing::PrintToString(even.charges);
            const Blocks b = run_rect(is_xor, c.x, c.w);
            ASSERT_TRUE(b.returned);
            const std::vector<uint64_t>& got = b.charges;
            std::vector<uint64_t> want{6, is_xor ? xor_head : c.fill};  // the rows' set-up, the first row
            if (is_xor && c.whole != 0) {
                want.insert(want.end(), c.whole, 3);
                want.push_back(c.xor_row - xor_head);
            }
            EXPECT_NE(std::search(got.begin(), got.end(), want.begin(), want.end()), got.end()) << ::testing::PrintToString(got);
        }
}

TEST(CgaFill, ClippedFillsCutAtWholeBytesAndExactRows) {
    // Pixel bounds inside bytes, the surface's own edges, an empty and an inverted window.
    const Clip clips[] = {{5, 27, 2, 9}, {0, 36, 0, 14}, {8, 8, 2, 9}, {12, 4, 2, 9}, {4, 32, 6, 6}};
    const int16_t xs[] = {-5, 2, 3, 4, 5, 6, 21, 23, 25};
    const int16_t ys[] = {-2, 1, 3, 8};
    for (bool is_xor : {false, true})
        for (const Clip& c : clips)
            for (int16_t x : xs)
                for (int16_t y : ys)
                    for (int16_t w : SIZES) {
                        const Rect r{x, y, w, 4};
                        expect_rect(SURFACE, is_xor ? Rid::gfx_xor_rect_clipped_cga : Rid::gfx_fill_rect_clipped_cga,
                                    r, 0xC35A, c, true, is_xor);
                    }
}

TEST(CgaFill, ClippedFillsOnTheScreenEdges) {
    const Clip c{2, 318, 0, 200};  // byte columns 0 to 79: pixels 316 and over are outside
    const Rect rects[] = {{-3, -2, 9, 5}, {313, 196, 12, 9}, {0, 0, 320, 1}, {150, 199, 1, 1}, {1, 10, 2, 0}};
    for (bool is_xor : {false, true})
        for (Rect r : rects)
            expect_rect(SCREEN, is_xor ? Rid::gfx_xor_rect_clipped_cga : Rid::gfx_fill_rect_clipped_cga, r, 0xAAAA,
                        c, true, is_xor, !is_xor && r.x == 313 ? "fill_clipped_corner" : "");
}

TEST(CgaFill, EmptyRectanglesWriteNothing) {
    for (Rid id : {Rid::gfx_fill_rect_cga, Rid::gfx_xor_rect_cga, Rid::gfx_fill_rect_clipped_cga,
                   Rid::gfx_xor_rect_clipped_cga})
        for (Rect r : {Rect{4, 2, 0, 3}, Rect{4, 2, 5, 0}, Rect{4, 2, -3, 3}, Rect{4, 2, 5, -1}}) {
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            ASSERT_TRUE(m.call(id, {r.x, r.y, r.w, r.h, 0xFFFF}).returned);
            EXPECT_TRUE(m.writes().empty()) << describe(SURFACE, r, whole(SURFACE));
        }
}

// Sizes far below zero are not cut into a positive size, at the far edges
// (the sums x + width and y + height compared with the window's) nor at the
// near ones (the size compared with the cut).
TEST(CgaFill, ClippedSizesFarBelowZeroWriteNothing) {
    for (Rid id : {Rid::gfx_fill_rect_clipped_cga, Rid::gfx_xor_rect_clipped_cga})
        for (Rect r : {Rect{0, 0, -32768, 1}, Rect{0, 0, 4, -32768}, Rect{4, 2, -32760, -32760}, Rect{-100, 0, -32700, 1},
                       Rect{0, -50, 4, -32760}}) {
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            ASSERT_TRUE(m.call(id, {r.x, r.y, r.w, r.h, 0xFFFF}).returned);
            EXPECT_TRUE(m.writes().empty()) << describe(SURFACE, r, whole(SURFACE));
        }
}

TEST(CgaFill, XorTwiceLeavesTheSurfaceAsItWas) {
    M m;
    prepare(m, SCREEN, Clip{6, 300, 3, 190});
    paint_ground(m, SCREEN);
    const Image before = snapshot(m, SCREEN);
    for (Rid id : {Rid::gfx_xor_rect_clipped_cga, Rid::gfx_xor_rect_cga})
        for (int i = 0; i < 2; i++) ASSERT_TRUE(m.call(id, {int16_t(3), int16_t(1), int16_t(41), int16_t(9), 0x5AC3}).returned);
    EXPECT_EQ(first_difference(snapshot(m, SCREEN), before), -1);
}

TEST(CgaFill, ClippedCallsLeaveTheClippedArgumentsBehind) {
    M m;
    prepare(m, SURFACE, Clip{5, 27, 2, 9});
    // x 2 cut to 4 (the byte bound), y 0 to 2; width 30 to 20, height 12 to 7; case 4 counts no height.
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_clipped_cga, {int16_t(2), int16_t(0), int16_t(30), int16_t(12), 0xFFFF}).returned);
    const uint16_t args = uint16_t(M::STACK_TOP - 10);
    EXPECT_EQ(m.word(Cga::dgroup, args), 4);
    EXPECT_EQ(m.word(Cga::dgroup, uint16_t(args + 2)), 2);
    EXPECT_EQ(m.word(Cga::dgroup, uint16_t(args + 4)), 20);
    EXPECT_EQ(m.word(Cga::dgroup, uint16_t(args + 6)), 7);
    // Case 12 counts the height word down to 0.
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_clipped_cga, {int16_t(6), int16_t(3), int16_t(10), int16_t(3), 0xFFFF}).returned);
    EXPECT_EQ(m.word(Cga::dgroup, uint16_t(args + 6)), 0);
}

TEST(CgaFill, TheLeftCutPassesTheResumeEntry) {
    M m;
    prepare(m, SURFACE, Clip{8, 36, 0, 14});
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_clipped_cga, {int16_t(1), int16_t(0), int16_t(12), int16_t(2), 0xFFFF}).returned);
    const uint32_t resume = Here<Cga>::id_of(Rid::gfx_fill_rect_clipped_resume_cga);
    EXPECT_NE(std::find(m.traces.begin(), m.traces.end(), resume), m.traces.end());
    m.traces.clear();
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_clipped_cga, {int16_t(9), int16_t(0), int16_t(12), int16_t(2), 0xFFFF}).returned);
    EXPECT_EQ(std::find(m.traces.begin(), m.traces.end(), resume), m.traces.end());
}

// The clip reads each bound and the argument words its steps read: the
// left bound, then its one SUB AX,[BP+6] for both its test and the pixels
// cut off (then the cut's SUB on the width); the right bound, then x and
// width (and the width again where it cuts); the top bound, then its one
// SUB for its test and the rows cut off (then the height's SUB); the
// bottom's y + height - clip y max: y and height, then the bound (and the
// height again where it cuts).
TEST(CgaFill, TheClipReadsEachArgumentOnceForItsTest) {
    const struct {
        Clip clip;
        Rect r;
        const char* want;
    } cases[] = {
        {{8, 36, 0, 14}, {1, 0, 12, 2}, "Lxw" "Rxw" "Ty" "yhB"},       // the left cut
        {{8, 36, 4, 14}, {9, 1, 12, 4}, "Lx" "Rxw" "Tyh" "yhB"},       // the top cut
        {{8, 36, 4, 14}, {1, 1, 40, 20}, "Lxw" "Rxww" "Tyh" "yhBh"},   // every bound cuts
        {{8, 36, 0, 14}, {9, 0, 12, 2}, "Lx" "Rxw" "Ty" "yhB"},        // nothing cut
    };
    for (Rid id : {Rid::gfx_fill_rect_clipped_cga, Rid::gfx_xor_rect_clipped_cga})
        for (const auto& c : cases) {
            SCOPED_TRACE(describe(SURFACE, c.r, c.clip) + " at " + std::to_string(M::far_to(id).off));
            M m;
            std::vector<ReadSeen> seen;
            const CallResult call = fill_reading(m, id, c.r, c.clip, seen);
            ASSERT_TRUE(call.returned);
            const uint32_t args = cpu_linear(call.regs.SS, call.regs.SP);
            const uint32_t ctx = cpu_linear(code_seg(), Cga::cs::ctx_current);
            std::string got;
            for (const ReadSeen& s : seen)
                got += s.linear == ctx + draw_ctx::clip_x_min   ? "L"
                     : s.linear == ctx + draw_ctx::clip_x_max ? "R"
                     : s.linear == ctx + draw_ctx::clip_y_min ? "T"
                     : s.linear == ctx + draw_ctx::clip_y_max ? "B"
                     : s.linear == args                       ? "x"
                     : s.linear == args + 2                   ? "y"
                     : s.linear == args + 4                   ? "w"
                     : s.linear == args + 6                   ? "h"
                                                              : "";
            // The body's reads follow.
            EXPECT_EQ(got.substr(0, std::string(c.want).size()), c.want) << got;
        }
}

// The fill's cases 2, 8 (case 12 with one byte goes on there) and 10
// reach the column fill's own entry at 47B1h and report it once; the other
// cases do not reach it.
TEST(CgaFill, TheColumnCasesPassTheColumnEntry) {
    const struct {
        const char* what;
        int16_t x, w;
        bool column;
    } cases[] = {{"case 2", 8, 2, true},   {"case 12 as case 8", 11, 1, true}, {"case 10", 9, 2, true},
                 {"case 4", 8, 4, false},  {"case 12", 9, 7, false},         {"case 14", 9, 9, false}};
    const uint32_t column = Here<Cga>::id_of(Rid::gfx_fill_column_cga);
    for (Rid id : {Rid::gfx_fill_rect_cga, Rid::gfx_fill_rect_clipped_cga})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(routine_name<Cga>(id)) + ", " + c.what);
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            ASSERT_TRUE(m.call(id, {c.x, int16_t(2), c.w, int16_t(3), 0x1BE4}).returned);
            EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), column), c.column ? 1 : 0);
        }
}

// ---- The entries inside the fill body, run in a fill frame a stand-in builds.

constexpr int FIRST_COLUMN = -16, LEFT_KEEP = -5, RIGHT_KEEP = -6, RIGHT_PAT = -10, COUNT = -12;
struct Entry {
    uint16_t dx, ax, cx, di;
    uint16_t column;  // [BP-16]
    uint8_t left_keep, right_keep;
    uint16_t right_pattern;
};
Entry entry_state;
RoutineFn entry_target;

// Builds the fill frame as the fill does, sets the registers and the locals,
// and runs on into the entry under test (a jump: its exit returns to the caller).
void frame_then_entry() {
    Here<Cga> R{Rid::gfx_fill_rect_cga};
    R.enter(0);
    R.push_regs(Reg::SI, Reg::DI);
    cpu_regs.SP = uint16_t(cpu_regs.SP - 12);
    R.set_local(FIRST_COLUMN, entry_state.column);
    R.set_local_byte(LEFT_KEEP, entry_state.left_keep);
    R.set_local_byte(RIGHT_KEEP, entry_state.right_keep);
    R.set_local(RIGHT_PAT, entry_state.right_pattern);
    R.set_local(COUNT, 0x1234);
    cpu_regs.ES = SURFACE.seg;
    cpu_regs.DX = entry_state.dx, cpu_regs.AX = entry_state.ax, cpu_regs.CX = entry_state.cx,
    cpu_regs.DI = entry_state.di;
    entry_target();
}

TEST(CgaFill, TheColumnEntryFillsOneColumnAndReturnsToTheFillsCaller) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    Image want = snapshot(m, SURFACE);
    // Column 2, rows 3 to 6, keep the left two pixels; pattern 0F on even rows, F0 on odd ones (DX swapped on even y).
    for (int y = 3; y < 7; y++) {
        const uint16_t at = uint16_t(SURFACE.row(y) + 2);
        want.bytes[at] = uint8_t((want.bytes[at] & 0xF0) | ((y & 1) ? 0x0F : 0x0F));
    }
    entry_state = Entry{0x0F0F, 0xF000, 0, 0, 2, 0, 0, 0};
    entry_target = Cga::fn[size_t(Rid::gfx_fill_column_cga)];
    m.install(Rid::gfx_fill_rect_cga, frame_then_entry);
    CallResult r = m.call(Rid::gfx_fill_rect_cga, {int16_t(0), int16_t(3), int16_t(0), int16_t(4), 0});
    ASSERT_TRUE(r.returned);
    expect_picture(m, want, "column entry");
}

// The column's rows are counted by a LOOP at their foot: a height of 1 takes
// one row, a height of 0 a first row and 65535 more, each a read-modify-write
// of its byte in the pixel segment.
TEST(CgaFill, TheColumnEntryTestsItsCountAfterEachRow) {
    for (const int16_t height : {1, 0}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        entry_state = Entry{0x0F0F, 0xF000, 0, 0, 2, 0, 0, 0};
        entry_target = Cga::fn[size_t(Rid::gfx_fill_column_cga)];
        m.install(Rid::gfx_fill_rect_cga, frame_then_entry);
        size_t rows = 0;
        CallResult r;
        {
            ReadLog log;
            r = m.call(Rid::gfx_fill_rect_cga, {int16_t(0), int16_t(3), int16_t(0), height, 0});
            for (const ReadSeen& s : log.all())
                rows += s.width == 1 && s.linear >= cpu_linear(SURFACE.seg, 0) && s.linear < cpu_linear(SURFACE.seg, 0) + 0x10000;
        }
        ASSERT_TRUE(r.returned) << height;
        EXPECT_EQ(rows, height == 1 ? 1u : 0x10000u) << height;
    }
}

TEST(CgaFill, TheStrayColumnEntryAddsClToAStackByteFirst) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    paint_ground(m, SURFACE);
    Image want = snapshot(m, SURFACE);
    // DX 00F0h OR the right pattern 0C0Ch, keeps 30h OR 03h: AH = 33h, AL = CCh, DX = 0CFCh AND CCCCh = 0CCCh.
    for (int y = 2; y < 5; y++) {
        const uint16_t at = uint16_t(SURFACE.row(y) + 1);
        const uint8_t v = (y & 1) ? 0xCC : 0x0C;  // even rows take DH after the swap
        want.bytes[at] = uint8_t((want.bytes[at] & 0x33) | v);
    }
    // DI chosen so that BP + DI - 07AAh is the count local [BP-12].
    const uint16_t di = uint16_t(0x07AA - 12);
    entry_state = Entry{0x00F0, 0, 0x0005, di, 1, 0x30, 0x03, 0x0C0C};
    entry_target = Cga::fn[size_t(Rid::gfx_fill_column_stray_cga)];
    m.install(Rid::gfx_fill_rect_cga, frame_then_entry);
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_cga, {int16_t(0), int16_t(2), int16_t(0), int16_t(3), 0}).returned);
    expect_picture(m, want, "stray column entry");
    const uint16_t bp = uint16_t(M::STACK_TOP - 10 - 4 - 2);  // below the arguments, CS:IP and the saved BP
    EXPECT_EQ(m.byte(Cga::dgroup, uint16_t(bp + COUNT)), 0x34 + 5) << "the count's low byte took CL";
}

// Both edges in one byte: MOV DX, MOV AH, two ORs, MOV AL,AH and NOT AL,
// two ANDs and the jump back to the column fill, nine instructions in the
// fill's case 10 and the XOR's; the stray entry has its ADD in place of the
// load of DX. Then the column's six and, on an even row, its XCHG DH,DL;
// three rows of eight (MOV DI, ADD DI, AND, OR, XCHG, INC BX twice, LOOP;
// the XOR's seven with its one XOR), its jump to the exit and the exit's five.
TEST(CgaFill, TheCombineOfBothEdgesChargesNineInstructions) {
    const std::vector<uint64_t> want = {9, 7, 8, 8, 8, 1, 5}, xor_want = {9, 7, 7, 7, 7, 1, 5};
    auto tail = [&want](const EntryCharge& c) {
        std::vector<uint64_t> v = c.charges();
        return v.size() < want.size() ? v : std::vector<uint64_t>(v.end() - std::ptrdiff_t(want.size()), v.end());
    };
    for (Rid id : {Rid::gfx_fill_rect_cga, Rid::gfx_xor_rect_cga}) {
        M m;
        prepare(m, SURFACE, whole(SURFACE));
        EntryCharge charge;
        ASSERT_TRUE(m.call(id, {int16_t(5), int16_t(2), int16_t(2), int16_t(3), 0x1BE4}).returned);
        EXPECT_EQ(tail(charge), id == Rid::gfx_xor_rect_cga ? xor_want : want) << routine_name<Cga>(id);
    }
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    entry_state = Entry{0x00F0, 0, 0x0005, uint16_t(0x07AA - 12), 1, 0x30, 0x03, 0x0C0C};
    entry_target = Cga::fn[size_t(Rid::gfx_fill_column_stray_cga)];
    m.install(Rid::gfx_fill_rect_cga, frame_then_entry);
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect_cga, {int16_t(0), int16_t(2), int16_t(0), int16_t(3), 0}).returned);
    EXPECT_EQ(charge.charges(), want) << "stray entry";
}

// The entries' frames (PUSH BP, MOV BP,SP, PUSH SI, PUSH DI, SUB SP,0Ch:
// the eight bytes from 466Ah to 4672h), the clipped ones' left bound after
// them (to 461Ch), and every way to the exit: the clip's jump at 4667h
// (8B1Dh), the column loop's at 47D8h (8C93h), the forward jumps of the
// row loops that lie before the last case, which runs on into the exit
// (one byte's rows 474Bh and 8C07h, the right edge's 47A8h and 8C69h, the
// left edge's 4839h and 8CF5h), and the side-by-side rows' jump back to it
// (48F4h, 8DA8h); the combine (case 10)
// jumps back to the column loop (47B1h, 8C6Fh), case 12 with one byte
// back to case 8 (47ABh, 8C6Ch), and the body's size tests, which cannot
// reach the exit, back to the clip's jump to it, a poll each.
TEST(CgaFill, TheEntriesChargeTheirFramesAndEveryWayReachesTheExit) {
    struct Case {
        const char* what;
        int16_t x, w;
        bool jumps;                  // the block before the exit is a jump's
        uint16_t fill_jump, xor_jump;  // its offset; 0: the entry's
        uint16_t fill_poll, xor_poll;  // a poll besides the rows'; 0: none
        bool clipped_out;
    };
    const Case cases[] = {
        {"case 2", 4, 1, true, 0x47D8, 0x8C93, 0, 0, false},
        {"case 10", 5, 2, true, 0x47D8, 0x8C93, 0x47B1, 0x8C6F, false},
        {"case 12 as case 8", 2, 2, true, 0x47D8, 0x8C93, 0x47AB, 0x8C6C, false},
        {"case 4", 4, 4, true, 0x474B, 0x8C07, 0, 0, false},
        {"case 6", 4, 10, true, 0x47A8, 0x8C69, 0, 0, false},
        {"case 12", 5, 11, true, 0x4839, 0x8CF5, 0, 0, false},
        {"case 14", 5, 12, false, 0, 0, 0, 0, false},
        {"case 14 side by side", 5, 5, true, 0x48F4, 0x8DA8, 0x489D, 0x8D57, false},
        {"right of the window", 300, 8, true, 0x4667, 0x8B1D, 0, 0, true},
        {"no width", 4, 0, true, 0x4667, 0x8B1D, 0x4667, 0x8B1D, false},
        {"a width below zero", 4, -3, true, 0x4667, 0x8B1D, 0x4667, 0x8B1D, false},
    };
    struct Entry {
        Rid id;
        bool is_xor, clipped;
    };
    const Entry entries[] = {{Rid::gfx_fill_rect_cga, false, false},
                             {Rid::gfx_fill_rect_clipped_cga, false, true},
                             {Rid::gfx_xor_rect_cga, true, false},
                             {Rid::gfx_xor_rect_clipped_cga, true, true}};
    for (const Entry& e : entries)
        for (const Case& c : cases) {
            if (c.clipped_out && !e.clipped) continue;
            SCOPED_TRACE(std::string(routine_name<Cga>(e.id)) + ", " + c.what);
            M m;
            prepare(m, SURFACE, Clip{0, 64, 0, 14});
            PollTrail trail(m.traces);
            EntryCharge charge;
            ASSERT_TRUE(m.call(e.id, {c.x, int16_t(2), c.w, int16_t(3), 0x1BE4}).returned);
            EXPECT_EQ(charge.cycles(), e.clipped ? 11u : 5u);
            const std::vector<uint64_t> charges = charge.charges();
            const std::vector<uint16_t> offsets = charge.offsets();
            ASSERT_GE(charges.size(), 3u);
            const uint16_t jump = e.is_xor ? c.xor_jump : c.fill_jump;
            // The fill's whole bytes are a string store, charged in the block after them.
            const bool repeats = !e.is_xor && (c.w == 4 || c.w == 10 || c.w == 11 || c.w == 12);
            if (c.jumps && !repeats) {
                EXPECT_EQ(charges[charges.size() - 2], 1u);
            }
            if (c.jumps) {
                EXPECT_EQ(offsets[offsets.size() - 2], jump != 0 ? jump : M::far_to(e.id).off);
            }
            if (c.jumps || !repeats) {
                EXPECT_EQ(charges.back(), 5u);
            }
            const uint16_t poll = e.is_xor ? c.xor_poll : c.fill_poll;
            std::vector<uint16_t> targets;
            for (const auto& p : trail.polls) targets.push_back(p.target);
            if (poll != 0) {
                EXPECT_EQ(std::count(targets.begin(), targets.end(), poll), 1) << poll;
            }
        }
}

// Each shape's blocks inside the body, two odd rows, where the bytes
// between the named places put them: the computed jump at its own place
// (46E1h, 8B97h); the column's set-up at its start (47B1h, 8C6Fh) and its
// rows 21 bytes on (47C6h, 8C84h); each row loop's
// rows at its head; case 12's set-up past its DEC and JZ (47F6h, 8CB1h);
// the XOR's word and byte loops at their heads and the rest of a row where
// their last pass runs on; the JMPs to the exit after the rows that lie
// before it (the fill's odd whole rows, whose 23 bytes hold two layouts
// that put their JMP apart, stand at the entry, outside the body).
TEST(CgaFill, EachShapesRowsStandWhereTheBytesPutThem) {
    struct Case {
        const char* what;
        int16_t x, w;
        std::vector<uint16_t> fill, xor_;  // the blocks in the body, then the polls
        std::vector<uint16_t> fill_polls, xor_polls;
    };
    const Case cases[] = {
        {"one column", 4, 1, {0x4672, 0x46E1, 0x46F6, 0x47B1, 0x47C6, 0x47C6, 0x47D8, 0x489D},
         {0x8B28, 0x8B97, 0x8BAC, 0x8C6F, 0x8C84, 0x8C84, 0x8C93, 0x8D57}, {0x47C6}, {0x8C84}},
        {"one whole byte", 4, 4, {0x4672, 0x46E1, 0x46FF, 0x473D, 0x473D, 0x474B, 0x489D},
         {0x8B28, 0x8B97, 0x8BB5, 0x8BF8, 0x8BF8, 0x8C07, 0x8D57}, {0x473D}, {0x8BF8}},
        {"three whole bytes", 4, 12, {0x4672, 0x46E1, 0x46FF, 0x474F, 0x474F, 0x489D},
         {0x8B28, 0x8B97, 0x8BB5, 0x8C0A, 0x8C13, 0x8C1A, 0x8C0A, 0x8C13, 0x8C1A, 0x8C23, 0x8D57}, {0x474F}, {0x8C0A}},
        {"two whole bytes", 4, 8, {0x4672, 0x46E1, 0x46FF, 0x4729, 0x4729, 0x473A, 0x489D},
         {0x8B28, 0x8B97, 0x8BB5, 0x8BDF, 0x8BE8, 0x8BEF, 0x8BDF, 0x8BE8, 0x8BEF, 0x8BF5, 0x8D57}, {0x4729}, {0x8BDF}},
        {"a whole byte, right edge", 4, 6, {0x4672, 0x46E1, 0x4766, 0x4783, 0x4783, 0x47A8, 0x489D},
         {0x8B28, 0x8B97, 0x8C26, 0x8C43, 0x8C4C, 0x8C52, 0x8C43, 0x8C4C, 0x8C52, 0x8C69, 0x8D57}, {0x4783}, {0x8C43}},
        {"left edge, a whole byte", 5, 7, {0x4672, 0x46E1, 0x47F1, 0x47F6, 0x4813, 0x4813, 0x4839, 0x489D},
         {0x8B28, 0x8B97, 0x8CAC, 0x8CB1, 0x8CCE, 0x8CE6, 0x8CEC, 0x8CCE, 0x8CE6, 0x8CEC, 0x8CF5, 0x8D57}, {0x4813}, {0x8CCE}},
        {"both edges around a whole byte", 5, 8, {0x4672, 0x46E1, 0x483C, 0x4841, 0x4866, 0x4866, 0x489D},
         {0x8B28, 0x8B97, 0x8CF8, 0x8CFD, 0x8D22, 0x8D3A, 0x8D40, 0x8D22, 0x8D3A, 0x8D40, 0x8D57}, {0x4866}, {0x8D22}},
        {"both edges side by side", 5, 5, {0x4672, 0x46E1, 0x483C, 0x48A4, 0x48C7, 0x48C7, 0x48F4, 0x489D},
         {0x8B28, 0x8B97, 0x8CF8, 0x8D5E, 0x8D81, 0x8D81, 0x8DA8, 0x8D57}, {0x48C7, 0x489D}, {0x8D81, 0x8D57}},
    };
    for (const Case& c : cases)
        for (const bool is_xor : {false, true}) {
            SCOPED_TRACE(std::string(is_xor ? "XOR, " : "fill, ") + c.what);
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            std::vector<uint16_t> ips, targets;
            {
                BlockStamps blocks;
                PollTrail trail(m.traces);
                ASSERT_TRUE(m.call(is_xor ? Rid::gfx_xor_rect_cga : Rid::gfx_fill_rect_cga,
                                   {c.x, int16_t(3), c.w, int16_t(2), uint16_t(0x1B6C)})
                                .returned);
                ips = is_xor ? blocks.ips_in(0x8B28, 0x8DAA) : blocks.ips_in(0x4672, 0x48F6);
                for (const auto& p : trail.polls) targets.push_back(p.target);
            }
            EXPECT_EQ(ips, is_xor ? c.xor_ : c.fill);
            EXPECT_EQ(targets, is_xor ? c.xor_polls : c.fill_polls);
        }
}

// The body's size tests by path: CLD, CMP and JLE for the width, CMP and
// JLE for the height, then the jump at 4667h (8B1Dh) and the exit. The
// body's first block is charged at the body (4672h, 8B28h), whichever
// entry ran it.
TEST(CgaFill, TheSizeTestsChargeThePathTaken) {
    struct Case {
        int16_t w, h;
        std::vector<uint64_t> tail;
    };
    const Case cases[] = {{0, 3, {3, 1, 5}}, {-4, 0, {3, 1, 5}}, {4, 0, {3, 2, 1, 5}}, {4, -1, {3, 2, 1, 5}}};
    for (const Rid id : {Rid::gfx_fill_rect_cga, Rid::gfx_fill_rect_clipped_cga, Rid::gfx_xor_rect_cga,
                         Rid::gfx_xor_rect_clipped_cga})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(routine_name<Cga>(id)) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
            M m;
            prepare(m, SURFACE, Clip{0, 64, 0, 14});
            EntryCharge charge;
            ASSERT_TRUE(m.call(id, {int16_t(4), int16_t(2), c.w, c.h, 0x1BE4}).returned);
            const std::vector<uint64_t> charges = charge.charges();
            ASSERT_GT(charges.size(), c.tail.size());
            EXPECT_EQ(std::vector<uint64_t>(charges.end() - long(c.tail.size()), charges.end()), c.tail);
            const bool is_xor = id == Rid::gfx_xor_rect_cga || id == Rid::gfx_xor_rect_clipped_cga;
            EXPECT_EQ(charge.offsets()[charges.size() - c.tail.size()], is_xor ? 0x8B28 : 0x4672);
        }
}

// The clipped entries' clip by path, up to the body (4672h, 8B28h) or out
// through the jump at 4667h (8B1Dh) and the exit: the frame and the left
// bound (11), a cut left from 461Ch (3); the right bound: clip x max,
// shifted twice, against x and the width, and its jump (6), a cut right
// (3); the top's test (4) and cut (4); the bottom's test (5) and cut (3).
TEST(CgaFill, TheClipChargesEachBoundOnItsPath) {
    const struct {
        const char* what;
        int16_t x, y, w, h;
        std::vector<uint64_t> charges;
    } cases[] = {
        {"inside", 12, 4, 8, 2, {11, 6, 4, 5}},
        {"cut left", 4, 4, 12, 2, {11, 3, 6, 4, 5}},
        {"cut right", 24, 4, 10, 2, {11, 6, 3, 4, 5}},
        {"cut at the top", 12, 0, 8, 4, {11, 6, 4, 4, 5}},
        {"cut at the bottom", 12, 8, 8, 4, {11, 6, 4, 5, 3}},
        {"right of the window", 30, 4, 4, 2, {11, 6, 3, 1, 5}},
    };
    for (const Rid id : {Rid::gfx_fill_rect_clipped_cga, Rid::gfx_xor_rect_clipped_cga})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(routine_name<Cga>(id)) + ", " + c.what);
            M m;
            prepare(m, SURFACE, Clip{8, 28, 2, 9});
            EntryCharge charge;
            ASSERT_TRUE(m.call(id, {c.x, c.y, c.w, c.h, 0x1BE4}).returned);
            const std::vector<uint64_t> all = charge.charges();
            const std::vector<uint16_t> at = charge.offsets();
            const uint16_t body = id == Rid::gfx_xor_rect_clipped_cga ? 0x8B28 : 0x4672;
            const size_t n = size_t(std::find(at.begin(), at.end(), body) - at.begin());
            EXPECT_EQ(std::vector<uint64_t>(all.begin(), all.begin() + long(std::min(n, all.size()))), c.charges)
                << ::testing::PrintToString(all);
            // The left cut 24 bytes past the entry (461Ch, 8AD2h), the
            // right bound eight past it, where the left bound's jump over
            // the cut lands too.
            const bool is_xor = id == Rid::gfx_xor_rect_clipped_cga;
            const uint16_t cut = is_xor ? 0x8AD2 : 0x461C, right = is_xor ? 0x8ADA : 0x4624;
            const bool cut_left = c.x < 8;
            ASSERT_GE(at.size(), 3u);
            EXPECT_EQ(at[0], M::far_to(id).off);
            EXPECT_EQ(std::vector<uint16_t>(at.begin() + 1, at.begin() + (cut_left ? 3 : 2)),
                      cut_left ? (std::vector<uint16_t>{cut, right}) : (std::vector<uint16_t>{right}));
        }
}

// The computed jump is charged at its own place (46E1h, 8B97h, the case
// table just past it), and each case of the table charges its first block
// where the case begins, and so do case 14's rows past its count test and
// its side-by-side rows; case 12 with one byte goes on at case 8's loads.
TEST(CgaFill, TheCasesChargeTheirFirstBlocksWhereTheyBegin) {
    struct Case {
        int16_t x, w;
        std::vector<uint16_t> fill, xor_places;  // after the body's first block, in order
        const char* what;
    };
    const Case cases[] = {
        {8, 2, {0x46F6}, {0x8BAC}, "case 2"},
        {8, 4, {0x46FF}, {0x8BB5}, "case 4"},
        {8, 6, {0x4766}, {0x8C26}, "case 6"},
        {9, 2, {0x47DB}, {0x8C96}, "case 10"},
        {9, 7, {0x47F1}, {0x8CAC}, "case 12"},
        {11, 1, {0x47F1, 0x47AB}, {0x8CAC, 0x8C6C}, "case 12 with one byte"},
        {9, 9, {0x483C, 0x4841}, {0x8CF8, 0x8CFD}, "case 14"},
        {9, 5, {0x483C, 0x48A4}, {0x8CF8, 0x8D5E}, "case 14 side by side"},
    };
    for (const Case& c : cases)
        for (bool is_xor : {false, true}) {
            SCOPED_TRACE(std::string(is_xor ? "XOR, " : "fill, ") + c.what);
            const Blocks b = run_rect(is_xor, c.x, c.w);
            ASSERT_TRUE(b.returned);
            const std::vector<uint16_t>& at = b.at;
            std::vector<uint16_t> want{uint16_t(is_xor ? 0x8B28 : 0x4672), uint16_t(is_xor ? 0x8B97 : 0x46E1)};
            const std::vector<uint16_t>& places = is_xor ? c.xor_places : c.fill;
            want.insert(want.end(), places.begin(), places.end());
            std::vector<uint16_t> named;  // the blocks charged at the body's and the cases' places
            for (uint16_t ip : at)
                if (std::find(want.begin(), want.end(), ip) != want.end() &&
                    (named.empty() || named.back() != ip))
                    named.push_back(ip);
            EXPECT_EQ(named, want) << ::testing::PrintToString(at);
        }
}

// The body's set-up from 4672h (8B28h) to the case's first block, by
// shape: the size tests (5), ES, the case word, the first column and the
// left phase's test (10), the count (6, its store 2), the right phase's
// test (3: the end kept through the shifts, AND, JZ), each edge's mask
// work (9) and the jump through the table (3). Whole bytes alone need at
// least 27 of them.
TEST(CgaFill, TheBodysSetUpChargesEveryTestOnItsPath) {
    struct Case {
        int16_t x, w;
        uint64_t set_up;
        const char* what;
    };
    const Case cases[] = {{8, 4, 29, "case 4"},  {8, 2, 36, "case 2"},  {8, 6, 38, "case 6"},
                          {9, 2, 45, "case 10"}, {9, 7, 38, "case 12"}, {9, 9, 47, "case 14"}};
    for (const Case& c : cases)
        for (bool is_xor : {false, true}) {
            SCOPED_TRACE(std::string(is_xor ? "XOR, " : "fill, ") + c.what);
            const Blocks b = run_rect(is_xor, c.x, c.w);
            ASSERT_TRUE(b.returned);
            const uint16_t entry = M::far_to(is_xor ? Rid::gfx_xor_rect_cga : Rid::gfx_fill_rect_cga).off;
            const auto body = std::find(b.at.begin(), b.at.end(), uint16_t(is_xor ? 0x8B28 : 0x4672));
            ASSERT_NE(body, b.at.end());
            // The body's first block, then its blocks at the entry's place
            // and the jump's, up to the case's first block at its own place.
            const uint16_t jump = is_xor ? 0x8B97 : 0x46E1;
            uint64_t total = 0;
            for (size_t j = size_t(body - b.at.begin()); j < b.at.size(); j++) {
                if (j > size_t(body - b.at.begin()) && b.at[j] != entry && b.at[j] != jump) break;
                total += b.charges[j];
            }
            EXPECT_EQ(total, c.set_up) << ::testing::PrintToString(b.charges);
        }
}

TEST(CgaFill, TheStrayStopEntryStopsBeforeAnyEffect) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));
    CallResult r = m.call(Rid::gfx_fill_stray_stop_cga);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(m.writes().empty());
}

// ---- Pixels.

TEST(CgaPixel, ClippedPixelsTestByteColumnsAndKeepTheColourUnmasked) {
    struct Case {
        int16_t x, y;
        uint16_t colour;
        Clip clip;
        bool drawn;
    };
    const Case cases[] = {
        {319, 199, 3, {0, 320, 0, 200}, true},   // the last byte of the last odd row: 3F3Fh
        {320, 0, 3, {0, 320, 0, 200}, false},
        {-1, 5, 3, {0, 320, 0, 200}, false},     // byte column -1
        {7, 5, 2, {0, 320, 0, 200}, true},       // colour 2 at phase 3
        {9, 6, 7, {0, 320, 0, 200}, true},       // 7 spills into pixel 0 of the byte
        {8, 6, 2, {9, 20, 0, 200}, true},        // inside the byte window though left of pixel 9
        {20, 6, 2, {9, 22, 0, 200}, false},      // byte 5 is past the window's byte bound
        {10, 4, 1, {0, 320, 5, 9}, false},
        {10, 9, 1, {0, 320, 5, 9}, false},
        {10, 8, 1, {0, 320, 5, 9}, true},
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, c.clip);
        paint_ground(m, SCREEN);
        Image want = snapshot(m, SCREEN);
        if (c.drawn) {
            uint8_t& b = want.bytes.at(uint16_t(SCREEN.row(c.y) + (c.x >> 2)));
            const int sh = 6 - 2 * (c.x & 3);
            b = uint8_t((b & ~(3 << sh)) | uint8_t(c.colour << sh));
        }
        ASSERT_TRUE(m.call(Rid::gfx_put_pixel_clipped_cga, {c.x, c.y, c.colour}).returned);
        expect_picture(m, want, "pixel " + std::to_string(c.x) + "," + std::to_string(c.y));
    }
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    ASSERT_TRUE(m.call(Rid::gfx_put_pixel_clipped_cga, {int16_t(319), int16_t(199), 3}).returned);
    EXPECT_EQ(m.writes(), (ByteRanges{{RoutineMachine::lin(0xB800, 0x3F3F), 1}}));
}

// The pixel's reads of ordinary memory, named, in order: its arguments, the
// current context's cells, the row's word and the two tables (the stack's
// saved words left out).
std::vector<std::string> pixel_reads(M& m, Rid id, int16_t x, int16_t y) {
    std::vector<ReadSeen> seen;
    CallResult r;
    {
        ReadLog log;
        r = m.call(id, {x, y, 2});
        seen = log.all();
    }
    EXPECT_TRUE(r.returned);
    const uint32_t args = cpu_linear(r.regs.SS, r.regs.SP), cells = cpu_linear(code_seg(), Cga::cs::ctx_current);
    const uint32_t shifts = cpu_linear(Cga::dgroup, Cga::ds::pixel_shifts), keeps = cpu_linear(Cga::dgroup, Cga::ds::pixel_keep_masks);
    std::vector<std::string> names;
    for (const ReadSeen& s : seen) {
        const uint32_t a = s.linear;
        if (a == args) names.push_back("x");
        else if (a == args + 2) names.push_back("y");
        else if (a == args + 4) names.push_back(s.width == 1 ? "colour byte" : "colour");
        else if (a == cells + draw_ctx::target_segment) names.push_back("target");
        else if (a == cells + draw_ctx::row_table) names.push_back("rows");
        else if (a >= cells + draw_ctx::clip_x_min && a <= cells + draw_ctx::clip_y_max)
            names.push_back("clip" + std::to_string((a - cells - draw_ctx::clip_x_min) / 2));
        else if (a >= shifts && a < shifts + 4) names.push_back("shift");
        else if (a >= keeps && a < keeps + 4) names.push_back("keep");
        else if (a - cpu_linear(code_seg(), 0) < 0x10000) names.push_back("row");  // the row table's word
    }
    return names;
}

// Both pixels run one body, which reads x twice, y, the row, the target,
// the colour's low byte alone before its shift and the keep mask; the
// clipped pixel reads y only once both column tests pass.
TEST(CgaPixel, ThePixelsReadTheirArgumentsAndTablesInTheirOrder) {
    const std::vector<std::string> body = {"x", "x", "y", "rows", "row", "target", "colour byte", "shift", "keep"};
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    EXPECT_EQ(pixel_reads(m, Rid::gfx_put_pixel_cga, 9, 6), body);
    std::vector<std::string> clipped = {"x", "clip0", "clip1", "y", "clip2", "clip3"};
    clipped.insert(clipped.end(), body.begin(), body.end());
    EXPECT_EQ(pixel_reads(m, Rid::gfx_put_pixel_clipped_cga, 9, 6), clipped);
    EXPECT_EQ(pixel_reads(m, Rid::gfx_put_pixel_clipped_cga, -4, 6), (std::vector<std::string>{"x", "clip0"}));
    EXPECT_EQ(pixel_reads(m, Rid::gfx_put_pixel_clipped_cga, 320, 6), (std::vector<std::string>{"x", "clip0", "clip1"}));
}

TEST(CgaPixel, UnclippedPixelsWriteWhereverTheyAreSent) {
    for (int16_t x : {0, 5, 35, 36, 40})
        for (uint16_t colour : {0, 2, 3, 5}) {
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            paint_ground(m, SURFACE);
            Image want = snapshot(m, SURFACE);
            uint8_t& b = want.bytes.at(uint16_t(SURFACE.row(3) + (x >> 2)));
            const int sh = 6 - 2 * (x & 3);
            b = uint8_t((b & ~(3 << sh)) | uint8_t(colour << sh));
            EntryCharge charge;
            ASSERT_TRUE(m.call(Rid::gfx_put_pixel_cga, {x, int16_t(3), colour}).returned);
            expect_picture(m, want, "pixel at " + std::to_string(x));
            // One run: the frame's four, the 17 instructions of the byte's
            // address, the shift and the merge, and the exit's four.
            EXPECT_EQ(charge.offsets(), std::vector<uint16_t>{0x6F7D});
            EXPECT_EQ(charge.cycles(), 25u);
        }
}

// The clipped pixel's tests by path: the frame's four with x's load, two
// SARs, CMP and JL (9); CMP and JGE (2); y's load, CMP and JL (3); CMP and
// JL (2) into the unclipped pixel's body (17); the exit's POP DI, SI, BP
// and RETF (4) on every way out.
TEST(CgaPixel, TheClippedPixelChargesEachTestOnItsWayOut) {
    struct Case {
        int16_t x, y;
        std::vector<uint64_t> charges;
        std::vector<uint16_t> places;  // where the 43 bytes to the exit at 6F79h put each
        const char* what;
    };
    const Clip c{8, 40, 2, 6};
    const Case cases[] = {{4, 3, {9, 4}, {0x6F4E, 0x6F79}, "left of the window"},
                          {40, 3, {9, 2, 4}, {0x6F4E, 0x6F61, 0x6F79}, "right of it"},
                          {12, 1, {9, 2, 3, 4}, {0x6F4E, 0x6F61, 0x6F68, 0x6F79}, "above it"},
                          {12, 6, {9, 2, 3, 2, 4}, {0x6F4E, 0x6F61, 0x6F68, 0x6F72, 0x6F79}, "below it"},
                          // on into the unclipped pixel's body past its frame,
                          // and its exit four bytes before 6FBAh
                          {12, 3, {9, 2, 3, 2, 17, 4}, {0x6F4E, 0x6F61, 0x6F68, 0x6F72, 0x6F82, 0x6FB6}, "inside"}};
    for (const Case& k : cases) {
        M m;
        prepare(m, SURFACE, c);
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_put_pixel_clipped_cga, {k.x, k.y, 3}).returned) << k.what;
        EXPECT_EQ(charge.charges(), k.charges) << k.what;
        EXPECT_EQ(charge.offsets(), k.places) << k.what;
    }
}

// A damaged pixel shift table: the colour moves by the whole count (its
// low five bits, as every shift by CL), so a count of 8 or more leaves no
// bit of it, and only the keep mask's clearing shows.
TEST(CgaPixel, BothPixelsShiftByTheTablesWholeCount) {
    struct Case {
        uint8_t count;
        uint8_t value;  // colour 5 shifted as a byte
    };
    const Case cases[] = {{0, 0x05}, {1, 0x0A}, {7, 0x80}, {8, 0}, {9, 0}, {15, 0}, {31, 0}, {32, 0x05}, {33, 0x0A}, {255, 0}};
    for (Rid rid : {Rid::gfx_put_pixel_cga, Rid::gfx_put_pixel_clipped_cga})
        for (const Case& c : cases) {
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            paint_ground(m, SURFACE);
            m.poke(Cga::dgroup, uint16_t(Cga::ds::pixel_shifts + 1), {c.count});
            m.poke(SURFACE.seg, uint16_t(SURFACE.row(3) + 1), {0x30});  // pixel 1 alone set
            Image want = snapshot(m, SURFACE);
            want.bytes.at(uint16_t(SURFACE.row(3) + 1)) = c.value;
            ASSERT_TRUE(m.call(rid, {int16_t(5), int16_t(3), 5}).returned);
            expect_picture(m, want, std::string(Cga::addr[size_t(rid)].name) + " count " + std::to_string(c.count));
        }
}

// ---- Clears.

TEST(CgaClear, TheScreenClearAlternatesTheWordsBytesAndSkipsTheGaps) {
    M m;
    prepare(m, SURFACE, whole(SURFACE));  // the current context plays no part
    paint_ground(m, SCREEN);
    Image want = snapshot(m, SCREEN);
    for (int y = 0; y < 200; y++)
        for (int col = 0; col < 80; col++) want.bytes[uint16_t(SCREEN.row(y) + col)] = (col & 1) ? 0x12 : 0x34;
    ScreenAccesses accesses;
    CallResult r = m.call(Rid::gfx_clear_screen_cga, {0x1234});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(accesses.count, 16000u);
    expect_picture(m, want, "clear", "clear_screen");
    EXPECT_EQ(m.byte(0xB800, 0x1F40), ground(0x1F40));
    EXPECT_EQ(r.regs.ES, 0xB800);
    EXPECT_EQ(r.regs.CX, 0);
}

// The screen clear's fifteen instructions: the frame and ES, AX, DI and CX
// with the first REP STOSW (9); DI, CX and the second (3); POP DI, POP BP
// and RETF (3). Each block after a REP also holds its 4000 words and the
// card's waits for them, alike for both banks.
TEST(CgaClear, TheScreenClearChargesItsInstructions) {
    M m;
    EntryCharge charge;
    ASSERT_TRUE(m.call(Rid::gfx_clear_screen_cga, {0x1234}).returned);
    const std::vector<uint64_t> c = charge.charges();
    ASSERT_EQ(c.size(), 3u) << ::testing::PrintToString(c);
    EXPECT_EQ(c[0], 9u);
    EXPECT_GE(c[1], 3u + 4000u);
    EXPECT_EQ(c[2], c[1]) << "the second bank's three, words and waits, as the first's";
    // The 31 bytes from 42FEh put the second bank's DI at 4312h and POP DI
    // at 431Ah.
    EXPECT_EQ(charge.offsets(), (std::vector<uint16_t>{0x42FE, 0x4312, 0x431A}));
}

// The window clear: the frame's four and its set-up (16), the XCHG AL,AH
// that only an even first row runs (1), each row's eight (the row's offset
// from its pointer, the first column, the count, REP STOSB, the pointer's
// step, the exchange, DEC DX and JG), the exit's four (POP DI, SI, BP,
// RETF). A window of no bytes a row has no stores.
TEST(CgaClear, TheWindowClearChargesItsRowsAndItsExit) {
    struct Case {
        int16_t y0;
        std::vector<uint64_t> charges;
    };
    const Case cases[] = {
        {2, {16, 1, 8, 8, 8, 4}},  // even: the exchange, three rows
        {3, {16, 8, 8, 4}},        // odd: no exchange, two rows
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SURFACE, Clip{8, 8, c.y0, 5});
        EntryCharge charge;
        ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window_cga, {0x1234}).returned);
        EXPECT_EQ(charge.charges(), c.charges) << "first row " << c.y0;
        EXPECT_TRUE(m.writes().empty());
    }
}

// The window clear's set-up reads the colour after ES, the row count (the
// maximum, then the minimum it takes off, which stays the first row), then
// the row table's address once and the byte count (the maximum, then the
// minimum); each row reads its row pointer's word and the first column
// again, no register being left for it.
TEST(CgaClear, TheWindowClearReadsItsCellsWhereItsStepsDo) {
    for (int16_t y0 : {2, 3}) {
        M m;
        prepare(m, SURFACE, Clip{8, 20, y0, int16_t(y0 + 2)});
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window_cga, {0x1234}).returned);
            seen = log.all();
        }
        const uint32_t ctx = cpu_linear(code_seg(), Cga::cs::ctx_current);
        const uint16_t table = m.word(code_seg(), uint16_t(Cga::cs::ctx_current + draw_ctx::row_table));
        std::string got;
        for (const ReadSeen& s : seen) {
            const uint32_t at = s.linear;
            got += at == ctx + draw_ctx::target_segment ? "E"
                 : at == cpu_linear(cpu_regs.SS, uint16_t(RoutineMachine::STACK_TOP - 2)) ? "P"
                 : at == ctx + draw_ctx::clip_y_min ? "m" : at == ctx + draw_ctx::clip_y_max ? "M"
                 : at == ctx + draw_ctx::row_table ? "T" : at == ctx + draw_ctx::clip_x_max ? "X"
                 : at == ctx + draw_ctx::clip_x_min ? "x"
                 : at == cpu_linear(code_seg(), uint16_t(table + 2 * y0)) ||
                           at == cpu_linear(code_seg(), uint16_t(table + 2 * y0 + 2)) ? "r" : "";
        }
        EXPECT_EQ(got, "EPMmTXx" "rx" "rx") << "first row " << y0;
    }
}

TEST(CgaClear, TheWindowClearFillsWholeBytesByRowParity) {
    // The rows close with DEC and JG: a window of 8000h rows (y max -32768
    // over y min 0), whose decrement overflows, fills one row.
    const Clip clips[] = {{5, 27, 3, 5}, {0, 36, 0, 14}, {8, 20, 10, 10}, {8, 8, 2, 9},
                          {12, 4, 2, 9}, {1, 3, 4, 6},  {8, 20, 0, INT16_MIN}};
    for (const Surface& s : {SURFACE, SCREEN})
        for (const Clip& c : clips) {
            M m;
            prepare(m, s, c);
            paint_ground(m, s);
            Image want = snapshot(m, s);
            const int b0 = uint16_t(c.x0) >> 2, b1 = uint16_t(c.x1) >> 2;
            const int y_end = std::max<int>(c.y1, c.y0 + 1);  // one row at least
            for (int y = c.y0; y < y_end; y++)
                for (int col = b0; col < b1; col++) want.bytes[uint16_t(s.row(y) + col)] = (y & 1) ? 0x55 : 0xAA;
            ASSERT_TRUE(m.call(Rid::gfx_clear_clip_window_cga, {0xAA55}).returned);
            expect_picture(m, want, describe(s, Rect{0, 0, 0, 0}, c),
                           s.screen && c.x0 == 5 ? "clear_window" : "");
        }
}

// ---- B800h accesses, which the card's wait makes the game's timing.

TEST(CgaFill, ScreenAccessesAreTheGames) {
    struct Case {
        Rid id;
        Rect r;
        uint32_t accesses;
    };
    const Case cases[] = {
        {Rid::gfx_fill_rect_cga, {1, 0, 10, 3}, 3 * 5},   // left and right merged, one byte stored
        {Rid::gfx_fill_rect_cga, {1, 0, 2, 4}, 4 * 2},    // one byte merged a row
        {Rid::gfx_fill_rect_cga, {0, 0, 20, 2}, 2 * 5},   // whole bytes: two words and a byte
        {Rid::gfx_xor_rect_cga, {0, 0, 16, 2}, 2 * 8},    // two word XORs a row
        {Rid::gfx_xor_rect_cga, {2, 0, 10, 2}, 2 * 6},    // a merged byte, two byte XORs
    };
    for (const Case& c : cases) {
        M m;
        prepare(m, SCREEN, whole(SCREEN));
        ScreenAccesses accesses;
        ASSERT_TRUE(m.call(c.id, {c.r.x, c.r.y, c.r.w, c.r.h, 0x5555}).returned);
        EXPECT_EQ(accesses.count, c.accesses) << describe(SCREEN, c.r, whole(SCREEN));
    }
    M m;
    prepare(m, SCREEN, whole(SCREEN));
    ScreenAccesses accesses;
    ASSERT_TRUE(m.call(Rid::gfx_put_pixel_clipped_cga, {int16_t(3), int16_t(3), 1}).returned);
    EXPECT_EQ(accesses.count, 2u);
}

}  // namespace JABWELL_TEST_ID

namespace JABWELL_TEST_ID {

// Each shape's row loop polls at its own head, the fill's and the XOR's,
// from the clipped entry and the unclipped one; every way out is the common
// exit's five instructions, ADD SP,0Ch leaving its flags. An empty
// rectangle leaves through it at once.
TEST(CgaFill, RowLoopsPollAtTheirHeadsAndTheExitAddsItsFlags) {
    struct Case {
        const char* what;
        int16_t x, w;
        uint16_t fill_head, xor_head;
        bool fill_repeats;  // the fill's last row ends with a repeated store, charged after its block
    };
    const Case cases[] = {
        {"one whole byte", 4, 4, 0x473D, 0x8BF8, false},
        {"three whole bytes", 4, 12, 0x474F, 0x8C0A, true},
        {"two whole bytes", 4, 8, 0x4729, 0x8BDF, true},
        {"whole bytes, right edge", 4, 10, 0x4783, 0x8C43, true},
        {"left edge, whole bytes", 5, 11, 0x4813, 0x8CCE, true},
        {"both edges around whole bytes", 5, 12, 0x4866, 0x8D22, true},
        {"both edges side by side", 5, 5, 0x48C7, 0x8D81, false},
        {"empty", 4, 0, 0, 0, false},
    };
    // ADD SP,0Ch on the frame under the fixture's stack: the five argument
    // words, the far return, BP, SI, DI and the twelve bytes of locals.
    const uint16_t before = uint16_t(M::STACK_TOP - 10 - 4 - 2 - 4 - 12), after = uint16_t(before + 12);
    auto parity = [](uint8_t b) { return uint8_t(__builtin_parity(b) == 0); };
    const uint8_t want_flags[] = {uint8_t(after < before), uint8_t(after == 0), uint8_t(after >> 15), 0,
                                  parity(uint8_t(after)), uint8_t(((before ^ 12 ^ after) & 0x10) != 0)};
    struct Entry {
        Rid id;
        bool is_xor;
    };
    const Entry entries[] = {{Rid::gfx_fill_rect_cga, false},
                             {Rid::gfx_fill_rect_clipped_cga, false},
                             {Rid::gfx_xor_rect_cga, true},
                             {Rid::gfx_xor_rect_clipped_cga, true}};
    for (const Entry& e : entries)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(routine_name<Cga>(e.id)) + ", " + c.what);
            M m;
            prepare(m, SURFACE, whole(SURFACE));
            // Flags each the other way from the addition's.
            cpu_regs.CF = !want_flags[0], cpu_regs.ZF = !want_flags[1], cpu_regs.SF = !want_flags[2];
            cpu_regs.OF = 1, cpu_regs.PF = !want_flags[4], cpu_regs.AF = !want_flags[5];
            PollTrail trail(m.traces);
            EntryCharge charge;
            CallResult r = m.call(e.id, {c.x, int16_t(2), c.w, int16_t(3), 0x1BE4});
            ASSERT_TRUE(r.returned);
            const uint16_t head = e.is_xor ? c.xor_head : c.fill_head, exit = e.is_xor ? 0x8D57 : 0x489D;
            std::vector<uint16_t> targets;
            for (const auto& p : trail.polls) targets.push_back(p.target);
            if (head != 0) {
                EXPECT_EQ(std::count(targets.begin(), targets.end(), head), 2) << "two rows after the first";
            }
            EXPECT_EQ(std::count(targets.begin(), targets.end(), M::far_to(e.id).off), 0) << "none at the entry";
            ASSERT_FALSE(charge.offsets().empty());
            EXPECT_EQ(charge.offsets().back(), exit);
            if (e.is_xor || !c.fill_repeats) {
                EXPECT_EQ(charge.charges().back(), 5u);
            }
            const uint8_t got_flags[] = {r.regs.CF, r.regs.ZF, r.regs.SF, r.regs.OF, r.regs.PF, r.regs.AF};
            for (int i = 0; i < 6; i++) EXPECT_EQ(got_flags[i], want_flags[i]) << "CF ZF SF OF PF AF"[3 * i];
        }
}

}  // namespace JABWELL_TEST_ID
