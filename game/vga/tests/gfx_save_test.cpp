// Saving under and putting back, copies from the screen's surface into the
// current one, and the patterned reveal with pattern tables made here.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/kit/testing/block_stamps.h"
#include "game/kit/testing/read_log.h"
#include "game/vga/tests/gfx_blit.h"

namespace JABWELL_TEST_ID {

using namespace gfx_blit;

// A second buffer standing for the screen: the default DrawContext's segment
// and row table (rows of 24 bytes from offset 16, like BUF).
constexpr uint16_t SHOWN_SEG = 0x5800, SHOWN_ROWS = 0x5600;
void select_shown(M& m) {
    for (uint16_t y = 0; y < BUF.height; y++)
        m.poke_word(CS, uint16_t(SHOWN_ROWS + 2 * y), uint16_t(BUF.base + y * BUF.stride));
    m.poke_word(CS, DEFAULT + 2, SHOWN_SEG);
    m.poke_word(CS, DEFAULT + 10, SHOWN_ROWS);
    for (uint16_t i = 0; i < SPAN; i++) m.poke(SHOWN_SEG, i, {uint8_t(0x80 ^ ground(i * 3))});
}
uint8_t shown(const M& m, int x, int y) { return m.byte(SHOWN_SEG, uint16_t(BUF.base + y * BUF.stride + x)); }

TEST(VgaSave, SavedRectangleDrawnBackRestoresIt) {
    M m;
    paint(m);
    select(m, BUF, WINDOW);
    Area before = grab(m);
    put_bitmap(m, 7, 4, 0, 0, 0, 0, std::vector<uint8_t>(28, 0xEE));
    ASSERT_TRUE(m.call(Rid::gfx_save_bitmap_at, {bitmap(), 5, 6}).returned);
    EXPECT_EQ(m.word(BMP_SEG, BMP_OFF + 8), 5);
    EXPECT_EQ(m.word(BMP_SEG, BMP_OFF + 10), 6);
    for (int j = 0; j < 4; j++)
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(m.byte(BMP_SEG, uint16_t(BMP_OFF + 16 + j * 7 + i)), before.at(5 + i, 6 + j));
    // Something drawn over it, then the bitmap put back at its recorded place.
    ASSERT_TRUE(m.call(Rid::gfx_xor_rect, {4, 5, 9, 6, 0x5A}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_xor_rect, {4, 5, 9, 6, 0x5A}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_fill_rect, {5, 6, 7, 4, 0x01}).returned);
    ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap, {bitmap()}).returned);
    EXPECT_EQ(differs(grab(m), before), -1);
}

TEST(VgaSave, EntriesReadTheRectangleTheyName) {
    struct Case {
        Rid id;
        int16_t x, y;  // arguments (origin entry: the origin point)
        uint16_t w, h;
        int want_x, want_y;
        bool records;
    };
    const Case cases[] = {
        {Rid::gfx_save_bitmap_at_origin, 10, 4, 3, 2, 10 - 2, 4 + 1, false},
        {Rid::gfx_save_bitmap, 0, 0, 5, 3, 9, 8, false},
        {Rid::gfx_save_bitmap_at, 3, 3, 0, 2, 0, 0, true},  // width 0: nothing read, the place still recorded
    };
    for (const Case& k : cases) {
        M m;
        paint(m);
        select(m, BUF);
        put_bitmap(m, k.w, k.h, 2, -1, 9, 8, std::vector<uint8_t>(16, 0xEE));
        Area a = grab(m);
        bool two = k.id == Rid::gfx_save_bitmap;
        ASSERT_TRUE((two ? m.call(k.id, {bitmap()}) : m.call(k.id, {bitmap(), k.x, k.y})).returned);
        for (int j = 0; j < k.h; j++)
            for (int i = 0; i < k.w; i++)
                EXPECT_EQ(m.byte(BMP_SEG, uint16_t(BMP_OFF + 16 + j * k.w + i)), a.at(k.want_x + i, k.want_y + j));
        if (k.w == 0) {
            EXPECT_EQ(m.byte(BMP_SEG, BMP_OFF + 16), 0xEE);
        }
        EXPECT_EQ(m.word(BMP_SEG, BMP_OFF + 8), k.records ? uint16_t(k.x) : 9);
        EXPECT_EQ(m.word(BMP_SEG, BMP_OFF + 10), k.records ? uint16_t(k.y) : 8);
    }
}

// The save closes its rows with DEC DX and JG as well: a height of 0 or
// less saves one row, 8000h (whose decrement overflows) among them.
TEST(VgaSave, SaveOfHeightZeroOrLessSavesOneRow) {
    for (const int16_t h : {int16_t(0), int16_t(-1), int16_t(INT16_MIN)}) {
        M m;
        paint(m);
        select(m, BUF);
        put_bitmap(m, 3, uint16_t(h), 0, 0, 0, 0, std::vector<uint8_t>(8, 0xEE));
        Area a = grab(m);
        ASSERT_TRUE(m.call(Rid::gfx_save_bitmap_at, {bitmap(), 4, 2}).returned) << h;
        for (int i = 0; i < 3; i++) EXPECT_EQ(m.byte(BMP_SEG, uint16_t(BMP_OFF + 16 + i)), a.at(4 + i, 2)) << h;
        for (int i = 3; i < 8; i++) EXPECT_EQ(m.byte(BMP_SEG, uint16_t(BMP_OFF + 16 + i)), 0xEE) << h << " " << i;
    }
}

TEST(VgaSave, SaveChargesAndPolls) {
    M m;
    select(m, BUF);
    put_bitmap(m, 5, 3, 0, 0, 1, 1, {});
    cpu_countdown = 1'000'000;
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_save_bitmap, {bitmap()}).returned);
    EXPECT_EQ(cpu_cycles - before, 26 + 3 * (7 + 5) + 6);
    EXPECT_EQ(1'000'000 - cpu_countdown, 2);
}

// Each entry's rows run at the loop's head, 5035, and the last row falls
// into the return at 5046, where the row's 17 bytes end.
TEST(VgaSave, TheRowsAndTheReturnStandWhereTheirBytesPutThem) {
    for (const Rid id : {Rid::gfx_save_bitmap_at_origin, Rid::gfx_save_bitmap_at, Rid::gfx_save_bitmap}) {
        M m;
        select(m, BUF);
        put_bitmap(m, 5, 3, 0, 0, 1, 1, {});
        BlockStamps blocks;
        const CallResult r = id == Rid::gfx_save_bitmap ? m.call(id, {bitmap()}) : m.call(id, {bitmap(), 1, 1});
        ASSERT_TRUE(r.returned);
        EXPECT_EQ(blocks.ips_in(0x5035, 0x504E), (std::vector<uint16_t>{0x5035, 0x5035, 0x5035, 0x5046}));
    }
}

// The set-up takes the height and the row pointer back from the frame, and
// each row x and the width: two rows at each entry.
TEST(VgaSave, TheRowsTakeTheirWordsFromTheFrame) {
    for (const Rid id : {Rid::gfx_save_bitmap_at_origin, Rid::gfx_save_bitmap_at, Rid::gfx_save_bitmap}) {
        M m;
        select(m, BUF);
        put_bitmap(m, 5, 2, 0, 0, 1, 1, {});
        const bool two = id == Rid::gfx_save_bitmap;
        // below the arguments, the far return and BP
        const uint32_t bp = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - (two ? 4 : 8) - 6));
        std::vector<int> seen;
        {
            ReadLog log;
            ASSERT_TRUE((two ? m.call(id, {bitmap()}) : m.call(id, {bitmap(), 1, 1})).returned);
            for (const ReadSeen& r : log.within(bp - 10, bp))
                if (int off = int(r.linear) - int(bp); off != -4) seen.push_back(off);
        }
        EXPECT_EQ(seen, (std::vector<int>{-10, -6, -2, -8, -2, -8})) << int(id);
    }
}

TEST(VgaSave, ScreenRectangleIntoABuffer) {
    M m;
    paint(m);
    select(m, BUF);
    select_shown(m);
    Area want = grab(m);
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 6; i++) want.at(2 + i, 9 + j) = shown(m, 11 + i, 4 + j);
    cpu_countdown = 1'000'000;
    uint64_t before = cpu_cycles;
    ASSERT_TRUE(m.call(Rid::gfx_copy_screen_rect, {11, 4, 2, 9, 6, 3}).returned);
    EXPECT_EQ(differs(grab(m), want), -1);
    EXPECT_EQ(cpu_cycles - before, 19 + 3 * (12 + 6) + 6);
    EXPECT_EQ(1'000'000 - cpu_countdown, 2);
}

// Both screen copies close their rows with DEC DX and JG: a height of 0 or
// less copies one row, -32768 (whose decrement overflows) among them.
TEST(VgaSave, ScreenCopiesOfHeightZeroOrLessCopyOneRow) {
    for (const bool shifted : {false, true})
        for (const int16_t h : {int16_t(0), int16_t(-1), int16_t(INT16_MIN)}) {
            M m;
            paint(m);
            select(m, BUF);
            select_shown(m);
            Area want = grab(m);
            for (int i = 0; i < 6; i++) want.at(2 + i, 9) = shown(m, 11 + i, 4);
            // From the screen: (11 + 5W - 9) / W puts row 4 on row 9 at column 2.
            const CallResult r =
                shifted ? m.call(Rid::gfx_copy_rect_from_screen, {11, 4, 6, h, int16_t(5 * BUF.width - 9)})
                        : m.call(Rid::gfx_copy_screen_rect, {11, 4, 2, 9, 6, h});
            ASSERT_TRUE(r.returned);
            EXPECT_EQ(differs(grab(m), want), -1)
                << (shifted ? "from the screen" : "screen rectangle") << " height " << h;
        }
}

TEST(VgaSave, ScreenRectangleMovedByAShift) {
    const int W = BUF.width;
    struct Case {
        int16_t x, y, shift;
        int dest_x, dest_y;
    } cases[] = {
        {10, 5, 0, 10, 5},                    // q = 0, m = 10
        {10, 5, int16_t(-(5 * W + 10)), 0, 0},  // the buffer's top-left corner
        {3, 2, int16_t(W + 4), 7, 3},          // one row and four columns on
    };
    for (const Case& k : cases) {
        M m;
        paint(m);
        select(m, BUF);
        select_shown(m);
        Area want = grab(m);
        for (int j = 0; j < 2; j++)
            for (int i = 0; i < 4; i++) want.at(k.dest_x + i, k.dest_y + j) = shown(m, k.x + i, k.y + j);
        ASSERT_TRUE(m.call(Rid::gfx_copy_rect_from_screen, {k.x, k.y, 4, 2, k.shift}).returned);
        EXPECT_EQ(differs(grab(m), want), -1) << k.shift;
    }
    // A current width of 0 is the divide-error stop.
    M m;
    select(m, BUF);
    select_shown(m);
    m.poke_word(CS, CURRENT + 24, 0);
    EXPECT_TRUE(m.call(Rid::gfx_copy_rect_from_screen, {1, 1, 2, 2, 0}).stopped);
}

// ------------------------------------------------------------ reveal

const uint8_t PASS_ROWS[12] = {0, 6, 3, 9, 1, 7, 4, 10, 2, 8, 5, 11};  // entry k: the pass while the counter is k
const uint8_t LEAD[8] = {0, 1, 0, 2, 1, 0, 3, 0};
const uint8_t TRAIL[8] = {1, 0, 2, 0, 1, 3, 0, 1};

void write_pattern(M& m) {
    for (int i = 0; i < 12; i++) m.poke(CS, uint16_t(0x44A4 + i), {PASS_ROWS[i]});
    for (int i = 0; i < 8; i++) m.poke(CS, uint16_t(0x44B0 + i), {LEAD[i]});
    for (int i = 0; i < 8; i++) m.poke(CS, uint16_t(0x44B8 + i), {TRAIL[i]});
}

// One row copied to (x, y): w pixels counted from the source row `src`, the
// pattern starting at idx.
void reveal_row(Area& a, int x, int y, int w, const uint8_t* src, int idx) {
    for (int col = 0, left = w;; idx++) {
        int g1 = LEAD[idx & 7];
        left -= g1;
        if (left <= 0) break;
        col += g1;
        a.at(x + col, y) = src[col];
        int g2 = TRAIL[idx & 7];
        left -= g2;
        col += g2;
    }
}

void reveal_reference(Area& a, int x, int y, int w, int h, const std::vector<uint8_t>& px, uint16_t phase) {
    for (int p = 0; p < 12; p++) {
        int r = PASS_ROWS[11 - p];
        for (int j = r, n = 0; j < h; j += 12, n++) reveal_row(a, x, y + j, w, &px[size_t(j * w)], phase + p + n);
    }
}

TEST(VgaReveal, EachPhaseCopiesThePickedPixelsAndEightPhasesBuildThePicture) {
    const int w = 13, h = 14;  // rows 12 and 13 come from the passes that start at 0 and 1
    std::vector<uint8_t> px = pixels(w * h, 5);
    M m;
    paint(m);
    select(m, BUF, Clip{0, 1, 0, 1});  // not read
    write_pattern(m);
    put_bitmap(m, w, h, 0, 0, 0, 0, px);
    Area want = grab(m);
    for (uint16_t phase = 0; phase < 8; phase++) {
        reveal_reference(want, 6, 1, w, h, px, phase);
        if (phase % 2 == 0) {
            ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c_at, {bitmap(), phase, 6, 1}).returned);
        } else {
            m.poke_word(BMP_SEG, BMP_OFF + 8, 6);
            m.poke_word(BMP_SEG, BMP_OFF + 10, 1);
            ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c, {bitmap(), phase}).returned);
        }
        Area got = grab(m);
        ASSERT_EQ(differs(got, want), -1) << "phase " << phase;
        if (phase == 0) save_png(got, "gfx_reveal_phase_0");
    }
    save_png(grab(m), "gfx_reveal_phase_7");
}

TEST(VgaReveal, HeightZeroDrawsNothingAndStillMovesThePhase) {
    M m;
    paint(m);
    select(m, BUF);
    write_pattern(m);
    put_bitmap(m, 8, 0, 0, 0, 2, 2, pixels(8, 1));
    Area before = grab(m);
    cpu_countdown = 1'000'000;
    uint64_t start = cpu_cycles;
    CallResult r = m.call(Rid::gfx_draw_bitmap_variant_c, {bitmap(), 5});
    ASSERT_TRUE(r.returned);
    EXPECT_EQ(differs(grab(m), before), -1);
    EXPECT_EQ(cpu_cycles - start, 26 + 12 * 19 + 6);
    EXPECT_EQ(1'000'000 - cpu_countdown, 11);
    // The phase slot sits above the bitmap pointer and the return address.
    EXPECT_EQ(m.word(DS, uint16_t(r.regs.SP + 4)), 5 + 12);
    const uint32_t inner = Here<Vga>::id_of(Rid::gfx_draw_bitmap_variant_c_inner);
    EXPECT_EQ(std::count(m.traces.begin(), m.traces.end(), inner), 1);
}

// The lead gap's test is signed on the true difference: a width with the top
// bit set leaves no pixel, also where taking a gap of 1 to 3 from 8000h
// would wrap to a positive count.
TEST(VgaReveal, AWidthWithTheTopBitSetDrawsNothing) {
    for (const uint16_t w : {uint16_t(0x8000), uint16_t(0x8001), uint16_t(0x8002), uint16_t(0xFFFF)})
        for (uint16_t phase = 0; phase < 8; phase++) {
            M m;
            paint(m);
            select(m, BUF);
            write_pattern(m);
            put_bitmap(m, w, 1, 0, 0, 2, 2, pixels(16, 3));
            Area before = grab(m);
            uint64_t start = cpu_cycles;
            ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c, {bitmap(), phase}).returned);
            EXPECT_EQ(differs(grab(m), before), -1) << w << " phase " << phase;
            // One row, its first lead gap ending it: 3 + 6 + 4 + 5.
            EXPECT_EQ(cpu_cycles - start, 26 + 12 * 19 + 18 + 6) << w << " phase " << phase;
        }
}

// The common set-up adds the header's height to the row table's start
// twice, each ADD reading it again (the 29 bytes to the inner entry hold
// no form that keeps it in a register), then loads the width; on both
// entries.
TEST(VgaReveal, TheSetUpReadsTheHeightOnceForEachAdd) {
    for (const bool at : {false, true}) {
        M m;
        paint(m);
        select(m, BUF);
        write_pattern(m);
        put_bitmap(m, 1, 1, 0, 0, 2, 2, pixels(1, 3));
        std::vector<ReadSeen> seen;
        {
            ReadLog log;
            const CallResult r = at ? m.call(Rid::gfx_draw_bitmap_variant_c_at, {bitmap(), 0, 2, 2})
                                    : m.call(Rid::gfx_draw_bitmap_variant_c, {bitmap(), 0});
            ASSERT_TRUE(r.returned);
            seen = log.all();
        }
        const uint32_t header = cpu_linear(BMP_SEG, BMP_OFF), table = cpu_linear(CS, uint16_t(CURRENT + 10));
        EXPECT_EQ(read_letters(seen, 0, {{int(table), 't'}, {int(header), 'w'}, {int(header + 2), 'h'}}), "thhw")
            << (at ? "at x, y" : "at the header's place");
    }
}

// The cursor's test loads it into a register and the set-up at 4556 looks
// the table word up through it: 4556's 17 bytes hold its six instructions
// and no reload. The cursor is read once at each test and once by the ADD
// that moves it on.
TEST(VgaReveal, TheCursorsTestLoadServesTheTableLookUp) {
    const int w = 8, h = 3, x = 6, y = 2;
    M m;
    paint(m);
    select(m, BUF);
    write_pattern(m);
    const std::vector<uint8_t> px = pixels(w * h, 4);
    put_bitmap(m, w, h, 0, 0, x, y, px);
    Area want = grab(m);
    reveal_reference(want, x, y, w, h, px, 0);
    const uint32_t cursor = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 6 - 4 - 2 - 18));
    size_t reads = 0;
    {
        ReadLog log;
        ASSERT_TRUE(m.call(Rid::gfx_draw_bitmap_variant_c, {bitmap(), 0}).returned);
        reads = log.within(cursor, cursor + 2).size();
    }
    // Twelve passes, three of them copying a line of the picture (the
    // passes that start at its lines 0, 1 and 2): a test for each such line
    // and each pass's end, an ADD per line.
    EXPECT_EQ(reads, 12u + 3u + 3u);
    EXPECT_EQ(differs(grab(m), want), -1);
}

// The row set-up reads the left edge and the width from the frame, and each
// pass start the width for its first row's source: frame words changed
// between two rows (at the next-row step after the first row copied) move
// the rows after them.
struct FrameWords {
    uint16_t x, width;
};
FrameWords g_new_words{};
bool g_words_changed = false;
void (*g_fixture_insn)(uint16_t) = nullptr;
void change_frame_after_a_row(uint16_t ip) {
    if (ip == 0x458A && !g_words_changed) {
        g_words_changed = true;
        Routine::set_word_at(cpu_regs.SS, uint16_t(cpu_regs.BP - 2), g_new_words.x);
        Routine::set_word_at(cpu_regs.SS, uint16_t(cpu_regs.BP - 8), g_new_words.width);
    }
    g_fixture_insn(ip);
}

TEST(VgaReveal, EachRowTakesTheLeftEdgeAndTheWidthFromTheFrame) {
    // Three rows: the passes copy row 2 (the fourth pass), row 1 (the
    // eighth) and row 0 (the twelfth), each the first of its pass.
    const int w = 8, h = 3, x = 6, y = 2;
    const uint16_t phase = 2;
    const std::vector<uint8_t> px = pixels(w * h, 4);
    for (const FrameWords after : {FrameWords{3, 8}, FrameWords{6, 5}, FrameWords{11, 6}}) {
        M m;
        paint(m);
        select(m, BUF);
        write_pattern(m);
        put_bitmap(m, w, h, 0, 0, x, y, px);
        Area want = grab(m);
        reveal_row(want, x, y + 2, w, &px[2 * w], phase + 3);
        reveal_row(want, after.x, y + 1, after.width, &px[after.width], phase + 7);
        reveal_row(want, after.x, y, after.width, &px[0], phase + 11);
        g_new_words = after, g_words_changed = false;
        g_fixture_insn = cpu_insn_hook, cpu_insn_hook = change_frame_after_a_row;
        const CallResult r = m.call(Rid::gfx_draw_bitmap_variant_c, {bitmap(), phase});
        cpu_insn_hook = g_fixture_insn;
        ASSERT_TRUE(r.returned);
        EXPECT_TRUE(g_words_changed);
        EXPECT_EQ(differs(grab(m), want), -1) << "x " << after.x << " width " << after.width;
    }
}

// A screen copy called on the buffer under a read log, its reads as
// letters: the arguments by number, the frame words -2 p, -4 q, -6 r, and
// with `cells` the current context's G T W and the screen's g t. False
// when the call did not return.
bool copy_letters(Rid id, const std::vector<uint16_t>& a, bool cells, std::string& seen) {
    M m;
    paint(m);
    select(m, BUF);
    const uint32_t args = cpu_linear(Vga::dgroup, uint16_t(M::STACK_TOP - 2 * a.size()));
    const uint32_t bp = args - 4 - 2;
    const uint32_t cur = cpu_linear(CS, CURRENT), def = cpu_linear(CS, DEFAULT);
    ReadLog log;
    const CallResult r =
        a.size() == 6 ? m.call(id, {a[0], a[1], a[2], a[3], a[4], a[5]}) : m.call(id, {a[0], a[1], a[2], a[3], a[4]});
    for (const ReadSeen& s : log.all()) {
        if (s.linear >= args && s.linear < args + 2 * a.size()) seen += char('0' + (s.linear - args) / 2);
        else if (s.linear == bp - 2) seen += 'p';
        else if (s.linear == bp - 4) seen += 'q';
        else if (s.linear == bp - 6) seen += 'r';
        else if (!cells) continue;
        else if (s.linear == cur + 2) seen += 'G';
        else if (s.linear == cur + 10) seen += 'T';
        else if (s.linear == cur + 24) seen += 'W';
        else if (s.linear == def + 2) seen += 'g';
        else if (s.linear == def + 10) seen += 't';
    }
    return r.returned;
}

// The screen copies hold no register for the columns or the width: each
// row reads them from the arguments, after the row pointer word from the
// frame (the source's, then the target's), and moves both pointers on in
// place. The set-up reads only what it uses.
TEST(VgaSave, ScreenCopiesReadTheirColumnsAndWidthAtEachRow) {
    struct Case {
        Rid id;
        std::vector<uint16_t> args;
        std::string reads;  // arguments by number, the frame words -2 p, -4 q, -6 r
    };
    const Case cases[] = {
        {Rid::gfx_copy_screen_rect, {11, 4, 2, 9, 6, 2}, "135" "p0q24pq" "p0q24pq" "r"},  // r: DS popped
        {Rid::gfx_copy_rect_from_screen, {11, 4, 6, 2, 0}, "014p3" "2q0rpqr" "2q0rpqr"},
    };
    for (const Case& c : cases) {
        std::string seen;
        ASSERT_TRUE(copy_letters(c.id, c.args, false, seen));
        EXPECT_EQ(seen, c.reads) << int(c.id);
    }
}

// The set-ups take the contexts' cells and the arguments in their steps'
// order: the copy from the screen loads both segments before x, the two
// table cells after y, and the shift after them, just before the width it
// divides by.
TEST(VgaSave, ScreenCopiesSetUpInTheirStepsOrder) {
    struct Case {
        Rid id;
        std::vector<uint16_t> args;
        std::string reads;  // arguments by number; G T W the current cells, g t the screen's; p q r the frame
    };
    const Case cases[] = {
        {Rid::gfx_copy_screen_rect, {11, 4, 2, 9, 6, 2}, "1t3T" "Gg" "5" "p0q24pq" "p0q24pq" "r"},
        {Rid::gfx_copy_rect_from_screen, {11, 4, 6, 2, 0}, "Gg" "0" "1tT" "4W" "p" "3" "2q0rpqr" "2q0rpqr"},
    };
    for (const Case& c : cases) {
        std::string seen;
        ASSERT_TRUE(copy_letters(c.id, c.args, true, seen));
        EXPECT_EQ(seen, c.reads) << int(c.id);
    }
}

}  // namespace
